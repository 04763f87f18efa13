// Lettering: the entry lines of one account that settle each other share a code of one to four
// letters ("A" ... "ZZZZ", then "A" again), given by the account's CPT_DER_LET. TLettrage letters a
// group of lines under a new code (booking an automatic counter-entry first for a remainder),
// extends or opens a partial group, removes lines or whole groups from their lettering, and keeps
// the partial flag, the flag of a group with a line after year N and the lettering date right.
// Every change goes to the dossier base and, when the dossier is published in real time, to its
// online copy (lines addressed by LE_CODE_MDB); the changes of one call run in one transaction on
// each side, so that a failure leaves neither side half lettered. Codes reach statements only as
// literals rendered by the data layer. Main thread only (it works on the accounting data module).
#pragma once
#include "common/U_UtilsGestion_Exercices.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TKWEDataBase;
class TKWEMemTable;
class TKWEQuery;
class IGenererEcriture;

// A group to letter: line code (LE_CODE) -> lettering date of the line; enumerated by code.
using TDictionnaireLeCodeDate = std::map<int, TDateTime>;

// Partial lettering is allowed: PAR_LET_PARTIEL "O", or "C" with the firm's CAB_LET_PARTIEL "O".
bool LettragePartielAutorise();
// Every partial lettering of the dossier wiped (code, partial and late flags), on the online copy
// too when it is connected, whatever its publication mode.
void SupprimerLettragesPartiels();
// The code after Code (read in upper case): "" and "ZZZZ" give "A", "AZ" gives "BA", "ZZ" gives
// "AAA". A code of five characters or more raises EGestion.
QString IncrementerCodeLettrage(const QString& Code);
// The date of the automatic counter-entry of a group: today when PAR_CONTR_DATE is "J" and today
// is not later than the day after the end of year N+1; else the latest line date of the group as
// the base holds it (the null date for an empty group).
TDateTime DateLettrageGroupe(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet);

// The entry builder of the automatic counter-entry: one builder writing to the dossier base,
// made for each counter-entry. Registered at start-up by the unit that provides the builder
// (tests register their own); without one, a counter-entry raises EGestion.
using TCreateurGenerateurContrepartie = std::function<std::shared_ptr<IGenererEcriture>()>;
void DefinirCreateurGenerateurContrepartie(TCreateurGenerateurContrepartie Createur);

// A group waiting in the queue of a TLettrage (a copy of the caller's group).
class TListeALettrer : public TObject {
public:
    TListeALettrer(const TDictionnaireLeCodeDate& DictionaryLCodeDate, Currency V, bool Partiel,
                   const QString& LettrePart)
        : FDictionaryLeCodeDate(DictionaryLCodeDate), FValeur(V), FLettragePartiel(Partiel),
          FLettrePartielActuelle(LettrePart)
    {
    }
    TDictionnaireLeCodeDate FDictionaryLeCodeDate;
    Currency FValeur;                  // remainder for the counter-entry
    bool FLettragePartiel = false;
    QString FLettrePartielActuelle;    // partial group to extend; empty for a new one
};

class TLettrage : public TObject {
public:
    // One account.
    TLettrage(const QString& Compte, Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage);
    // Account ranges: the lines after year N on lettrable accounts are read once here.
    TLettrage(const TFourchettes& FourCompte, Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage);
    // A list of accounts (not owned), in range mode when one of the ranges has a start.
    TLettrage(TStringList* ListeComptes, const TFourchettes& FourCompte, Currency SeuilTolerance, int CodeContrep,
              TDateTime DateFinLettrage);
    ~TLettrage() override;
    TLettrage(const TLettrage&) = delete;
    TLettrage& operator=(const TLettrage&) = delete;

    // The connections a caller lends while it holds a transaction on them (a synchronisation run
    // in a thread of its own): the statements of every call go to Dossier and join that
    // transaction, the account's last code is read and moved by statement, and nothing of the
    // data module is used or read again. Copie: the online copy's connection written alongside,
    // null for none. Without this call: the data module's DB_D_COMPTA and online copy, each call
    // in transactions of its own. The automatic counter-entry is not available on lent
    // connections (it is an entry of its own); removals still read the partial-lettering setting
    // from the data module.
    void TravaillerSurBases(TKWEDataBase* Dossier, TKWEDataBase* Copie);
    bool SurBasesPretees() const { return FBaseDossier != nullptr; }

    const QString& CptCode() const { return FCptCode; }
    void SetCptCode(const QString& Valeur) { FCptCode = Valeur; }
    // Reading it creates the VAT-on-receipts table when the switch is on.
    bool AffecterTVAEncDec();
    void SetAffecterTVAEncDec(bool Valeur) { FAffecterTVAEncDec = Valeur; }
    bool AutoriserGenerationTVAEncDec() const { return FAutoriserGenerationTVAEncDec; }
    void SetAutoriserGenerationTVAEncDec(bool Valeur) { FAutoriserGenerationTVAEncDec = Valeur; }
    const TFourchettes& Fourchettes() const { return FFourchettes; }
    Currency Seuil() const { return FSeuil; }
    // The line code of the last automatic counter-entry.
    int CodeContrepartie() const { return FCodeContrepartie; }
    bool FourchetteDeComptes() const { return FFourchetteDeComptes; }
    // The queue of groups to letter (account code, group); only in list or range mode.
    std::vector<std::pair<QString, std::unique_ptr<TListeALettrer>>>* ListeLettrage() const
    {
        return FListeLettrage.get();
    }
    // The VAT-on-receipts table (LECODE, CPTCODE, JNLNATURE, LECODEFACTURE, MULTIREGLT), or null.
    TKWEMemTable* kbmMemTableTVAEncDec() const { return FkbmMemTableTVAEncDec.get(); }

    // CPT_DER_LET of the account; EGestion "Compte "X" non trouvé !" when it is missing.
    QString DernierLettrage();
    // Gives the account its next code (its reminder level back to 0) and returns it: the code is
    // read and moved by statement in the call's transaction, the account's row locked first, so
    // that two workstations lettering one account always get two codes.
    QString IncDernierLettrage();
    // Letters a complete group under a new code; a non-zero remainder is booked first as an
    // automatic counter-entry whose line joins the group. An empty group changes nothing.
    void LettrerLignes(TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, Currency SommeContrepartie);
    // Adds the lines to the partial group CodeLettre, or opens a new one when it is empty; the
    // group becomes complete when it holds two lines or more and balances.
    void LettrerLignesPartiel(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, const QString& CodeLettre);
    // Removes the lines from their lettering; one-line partial groups of the account are then
    // dissolved when partial lettering is allowed.
    void DelettrerLignes(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet);
    void DelettrerLignePartiel(int CodeLE);
    // Removes whole groups given by their codes separated by ";" on the list's accounts (150 per
    // statement) and on the account or ranges; a blank Groupe does nothing.
    void DelettrerGroupe(const QString& Groupe, bool RafraichirTableLigneEcriture);
    // Books the automatic counter-entry of a remainder and adds its lettered line to the group.
    void Contrepartie(TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, Currency Somme);
    // EGestion "Compte X non trouvé ou non lettrable" for a missing or non-lettrable CptCode.
    virtual void Lettrage();
    // Letters every queued group of CptCode, in order, and takes it off the queue.
    virtual void LettrageContinu();
    void CreerTableTVAEncDec();
    // For a caller whose own transaction of the dossier is not committed yet: the online copy's
    // statements are kept in Differees (not owned) instead of being sent, and the caller sends
    // them after its commit (EnvoyerCopieLettrageDifferee). Null: sent in the call's transaction.
    void DiffererCopie(QStringList* Differees) { FCopieDifferee = Differees; }

protected:
    // Every action statement of the object goes through these two (on DB_D_COMPTA, and on the
    // online copy, where a failure is also written to the error log).
    virtual void ExecuterSurDossier(const QString& Requete);
    virtual void ExecuterSurCopie(const QString& Requete);

private:
    class TTransactions;

    void Initialiser(Currency SeuilTolerance, int CodeContrep, TDateTime DateFinLettrage);
    void ChargerListeLE_NP1();
    // CPT_DER_LET as the base holds it (inside the call's transaction).
    QString DernierLettrageEnBase() const;
    QString ClauseComptes(const QString& Prefixe) const;
    QString ClauseDateFin() const;
    static QString ClauseGroupes(const QString& Groupe);
    void EcrireLettrage(const TDictionnaireLeCodeDate& DictionaryLeCodeDateLet, const QString& Code, bool Partiel,
                        bool CodeExistant);
    void LierFacturesReglements(const QStringList& Factures, const QStringList& Reglements);
    void CompleterGroupePartiel(const QString& Code, bool Copie);
    void RangerGroupesPartiels(bool Copie);
    void EffacerGroupes(const QString& ClauseCompte, const QString& ClauseCodes, bool Copie);
    // Runs Travail in the transactions of this call (joined when one is already open), the
    // copy's only when it follows; both rolled back on failure.
    void EnTransaction(bool Copie, const std::function<void()>& Travail);
    // An opened query on the dossier (the lent connection, or DB_D_COMPTA).
    std::unique_ptr<TKWEQuery> Lire(const QString& Sql) const;
    // Whether the online copy is written: the lent copy, or the dossier's publication.
    bool AvecCopie() const;
    QString FCptCode;
    bool FFourchetteDeComptes = false;
    bool FAffecterTVAEncDec = false;
    bool FAutoriserGenerationTVAEncDec = false;
    TFourchettes FFourchettes{};
    Currency FSeuil;
    int FCodeContrepartie = -1;
    std::unique_ptr<std::set<int>> ListeLE_NP1;   // lines after year N (range mode)
    TStringList* ListeCompte = nullptr;           // not owned
    TDateTime DateFin = 0;                         // 0: no upper limit
    std::unique_ptr<std::vector<std::pair<QString, std::unique_ptr<TListeALettrer>>>> FListeLettrage;
    std::unique_ptr<TKWEMemTable> FkbmMemTableTVAEncDec;
    TTransactions* FTransactions = nullptr;        // those of the call under way
    bool FLignesARafraichir = false;               // LIGNE_ECRITURE to read again at its end
    bool FCompteARafraichir = false;               // COMPTE to read again at its end
    TKWEDataBase* FBaseDossier = nullptr;          // lent connections (not owned), or null
    TKWEDataBase* FBaseCopie = nullptr;
    QStringList* FCopieDifferee = nullptr;         // not owned
};

// The online statements a TLettrage kept (DiffererCopie) sent in one transaction of the online
// copy; raises what the copy raises, after rolling back.
void EnvoyerCopieLettrageDifferee(const QStringList& Requetes);
