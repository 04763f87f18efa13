// The direct entry builder: the entry header and each line are written into the open dossier base
// as they are given (and, for a published dossier, into its online copy at once), every stored
// line moving its account's balance, directly or through the builder's balance worker. It offers
// the same interface and shares the same base (controls included) as the memory builder; its own
// rules are the straddle check on "B" journals only and a line in N+1 accepted silently once the
// header gave the warning.
// Main thread only (the balance worker excepted).
#pragma once
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_GenererEcritureBase.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "data/noyau/U_TransactionBase.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class TKWETable;
class TKWEDataBase;
class TKWERequeteRepetee;

class TGenererEcriture : public TGenererEcritureBase {
public:
    TGenererEcriture();
    ~TGenererEcriture() override;
    TGenererEcriture(const TGenererEcriture&) = delete;
    TGenererEcriture& operator=(const TGenererEcriture&) = delete;

    // A worker given by the caller stays the caller's; the one the builder made is ended.
    void SetThreadBalanceCpt(TThreadBalanceCpt* Value) override;

    // ---- Lines ----
    TErreurEcriture ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne) override;

    // ---- Entry ----
    TErreurEcriture InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                         bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                         TEcrStatut EcrStatut, int EcrTypFacture, int EcrEic) override;
    using TGenererEcritureBase::ModifierEcriture;
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                             const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture) override;
    TErreurEcriture InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne) override;
    TErreurEcriture AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert) override;
    TErreurEcriture Valider(bool MajAutoCollaborateur) override;
    void Annuler() override;
    void AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                                 int EchBqeTiers, QChar EchRegl, bool ModeRapide) override;
    void ReinitialiserCache(bool ViderObjetsASynchro) override;
    void MajVisasRevCompte() override;
    void SupprimerEnregLigne(int NumLgn) override;

    // ---- Written at validation: VAT split, links, notes, documents, entry information ----
    void AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                  const QString& CodeTVA, Currency Montant, TDateTime DateTaux) override;
    void ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA) override;
    void ValiderUrls() override;
    void ValiderNotes() override;
    void ValiderLiensGED() override;
    void AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa, uint16_t ASa,
                                      uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour, uint16_t MoisDuJour,
                                      uint16_t JourDuJour, const QString& CollVal, const QString& CollSai,
                                      const QString& CodeCollaborateurEnCours) override;
    void ValiderInfosEcriture() override;

    // ---- Lettering, analytics, balance, supervision ----
    // Letters the stored lines of the account (partially under CodeLettrage, or as a complete
    // group); the account's last letter code.
    QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                    const QString& CodeLettrage, bool LettragePartiel) override;
    void MAJParametrageAnalytique() override;
    Currency ObtenirSoldePivot() override;
    bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) override;
    // ---- Balance ----
    // One balance movement of a stored line: at once, or handed to the worker when
    // BalanceThreadSecondaire (the account activated here first).
    void MajBalanceCompte(const TMouvementBalance& Mouvement);

    // ---- Removal of a stored entry (U_GenEcr_Suppression.cpp), online line order, copy back ----
    using TSurProgression = std::function<void(int Max, int Position)>;
    // Deletes the entry (its lines archived in ECRITURE_SUPPRIMEE, all in one transaction of the
    // dossier base: on a failure nothing of it is removed and the result is eeFichier), or
    // reverses it when its journal is locked (on the 1st of the next month, when asked and
    // accepted) or it was validated. Lock, supervision and reversal boxes are shown here.
    static TErreurEcriture SupprimerOuExtournerEcriture(int EcrCode, bool Forcer, bool Interactif,
                                                        const TSurProgression& SurProgression, bool MajBalance,
                                                        bool ProposerExtourne, bool ReinitialiserORI,
                                                        bool IgnorerRazVisasNp1);
    // The lines alone, archived, unlettered, their analytics and balance movements removed, in
    // one transaction of the dossier base (eeFichier, nothing removed, on a failure); then the
    // online copy's lines in the copy's own transaction.
    static TErreurEcriture SupprimerEcritureArchivee(int EcrCode, bool Delettrer, bool MajBalance,
                                                     const TSurProgression& SurProgression, bool IgnorerRazVisasNp1);
    // Stores the reversal of the entry (references "EXT-" + the old one on both), dated
    // DateExtourne, or the entry's first line's day when 0: the reversal and the renaming are one
    // transaction of the dossier base, whole or not at all. A line or a
    // validation refused (a question answered No) stores nothing, renames nothing, and its code
    // is the result; eeEcritureInexistante for an entry without lines.
    static TErreurEcriture ExtournerEcriture(int EcrCode, TDateTime DateExtourne);
    // How the online renumbering's own connection is bound (by default to the open dossier's online
    // copy); tests bind it to their server. The previous binding is returned.
    using TLiaisonBaseClassement = std::function<void(TKWEDataBase&)>;
    static TLiaisonBaseClassement DefinirLiaisonBaseClassement(TLiaisonBaseClassement Liaison);

    // Short form of InitEcriture: no reference, document or invoice information.
    TErreurEcriture _InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                  int EcrTypFacture);

protected:
    // The straddle check applies to "B" journals only.
    bool RefuserEcritureAChevalNNp1() override;
    // The header has just given (or the loading recorded) the N+1 warning: a line in N+1 is
    // accepted silently.
    bool IgnorerAvertissementNp1Ligne(bool DejaAverti) const override;
    // A load leaves the journal noted at the last header change: pieces formatted with it are
    // still renamed in the loaded entry.
    bool JournalOrigineAuChargement() const override;
    // The split is written against the stored line: in IN mode there is none.
    bool AnalytiqueEnModeIN() const override;
    std::shared_ptr<IListeEcheances> NouvelleListeEcheances() const override;
    std::shared_ptr<IListeAnalytique> NouvelleListeAnalytique() const override;
    // The dossier's LIGNE_ECRITURE; a replayed line's movement applies at once, never through the
    // worker; a line's movement resets the review visas as RazVisasRevCompte says.
    TDataSet& TableLignesStockees() override;
    void MouvementerLigneRejouee(const TMouvementBalance& Mouvement) override;
    bool RazVisasMouvementsLignes() const override;
    // The split is written at once (the line is stored).
    void RepartirAnalytiqueSelonCle(const TLigneEcriture& Ligne, const QString& Cle) override;
    void OuvrirSaisieAnalytique(const TLigneEcriture& Ligne) override;
    void CreerCompteManquant(const QString& Code, const QString& Libelle) override;
    // The header and its lines read from the dossier base (U_GenEcr_Chargement.cpp); there is no
    // local reload.
    void Charger(int EcrCode, bool Partiel, bool RechargementLocal) override;
    // Written on the online copy at once (U_GenEcr_EnLigne.cpp).
    void CopierEnteteEnLigne() override;
    void CopierLigneEnLigne(const TLigneEcriture& Copie) override;
    // Deferred to the validation's passes (U_GenEcr_Liens.cpp).
    void EcrireTexteEcriture(TTexteEcriture Genre, bool DeLigne, const QString& Texte, int Code,
                             bool SynchroSelvo) override;

private:
    // The type of the header's journal, read once per entry and journal (each line checks it).
    const QString& TypeJournalEcriture();
    TErreurEcriture EnregistrerEnTete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                      bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                      bool ControlerBlocage, TEcrStatut EcrStatut, bool Creation, int EcrTypFacture);
    // Stores one line (LE_CODE -1: a new row) and moves the balance (a new line whose movement
    // fails is not kept); the new row's code in LeCodeEcrit.
    TErreurEcriture EnregistrerLigne(const TLigneEcriture& Ligne, int& LeCodeEcrit);
    // Its writes: the row of LIGNE_ECRITURE (table t), its movement, its online twin.
    void EcrireLigneEtMouvement(const TLigneEcriture& Ligne, TKWETable& t, int& LeCodeEcrit);
    void PositionnerEcriture();
    // A stored line's movement: MajBalanceCompte with MAJBalance, else the de-revision alone.
    void MouvementImmediat(const TMouvementBalance& Mouvement);
    void CreerCompteAutomatique(const QString& CptCode, const QString& Libelle);
    // ---- Validation (U_GenEcr_Validation.cpp) ----
    // LE_ORDRE renumbered by day, previous order and code; only the rows whose order changes are
    // written, locally at once and on the online copy by a thread of the dossier.
    void ClassementEcriture();
    void GenererEcartConversion();
    // The sum of LE_DEB_PIV - LE_CRE_PIV of the entry's stored lines, gap rows left out.
    Currency SoldePivotLignesEnBase();
    // A gap row stored by an earlier validation is removed with its balance movement.
    void SupprimerEcartsConversionEnBase();
    void TerminerValidation();
    // Valider's steps, in the entry's transaction: ControlerValidation, then EcrireValidation.
    TErreurEcriture ValiderDansTransaction(bool MajAutoCollaborateur);
    // Annuler's steps, in the entry's transaction.
    void AnnulerDansTransaction();
    // ---- The entry's transaction ----
    // An entry stored in a dossier on any engine (header, lines, due dates, analytic rows,
    // balance movements applied with their lines, the online copy's notes) is one transaction of
    // the dossier base, so one durable commit: opened when the entry is begun, committed once it
    // is validated or cancelled; rolled back when the next entry begins or the builder goes with
    // it still open (not validated). A transaction the caller holds is joined and left to
    // it. With the balance worker, the entry holds the worker's gate from its start to its end (no
    // lot runs meanwhile, and the builder never waits for the worker while it holds it); its
    // movements are handed over once it is committed, the dossier marked for a rebuild until they
    // are applied.
    void OuvrirTransactionEcriture();
    // Commits (the data lock must not be held), then hands the entry's movements to the worker;
    // a failed commit rolls back and hands nothing. On a dossier file the commit carries the
    // movements the worker still owes for the entries before (TThreadBalanceCpt::ReprendreLot),
    // given back to it when the entry is rolled back.
    void ValiderTransactionEcriture();
    // Rolls the open entry's transaction back (nothing when none is open): the copy's too, the
    // worker's gate given back with no movement.
    void AnnulerTransactionEcriture();
    // An entry's transaction still open when another operation begins (the entry never validated):
    // logged and rolled back.
    void AbandonnerEcritureOuverte();
    // After the entry's transaction was rolled back: the module's tables it wrote read again, so
    // that their caches hold none of its rows.
    void OublierEcritureAnnulee();
    // In the entry's transaction: the worker's row of the movements it is owed.
    void MarquerMouvementsDus(TThreadBalanceCpt& Travailleur, const QString& FichierDossier);
    // The worker, made on first use.
    TThreadBalanceCpt* ThreadBalanceCptCree();
public:
    // In a transaction deleting a stored entry, before anything else of it: on a server the
    // entry's header locked, so that the deletion takes the header and then the lines, as the owed
    // send to the online copy does (the two never wait on each other in opposite orders).
    static void VerrouillerEnteteEcriture(int EcrCode);
private:
    // ---- The entry written again whole (U_GenEcr_Reprise.cpp) ----
    // Runs Etape, a step that writes the open entry (a line stored, the validation's writes and
    // commit). When the server ends the entry's transaction meanwhile (a deadlock, a lock wait timed
    // out, the link lost) and the builder holds all that the entry wrote, the transaction is rolled
    // back, the entry written again whole in a new one, its header and lines under the codes they
    // had (RejouerEcriture), and the step run again: up to KEssaisEcriture times in all, a moment
    // apart, before the person is told anything. Otherwise, or after the last try, the
    // interruption goes to the caller (its words, ETransactionInterrompue), the entry rolled back
    // and forgotten.
    // Never called while holding the data lock (VerrouDonnees).
    void Reprendre(const std::function<void()>& Etape);
    // Whether the entry can be written again from what the builder holds.
    bool EcritureRejouable() const;
    // The opening of a new entry (its transaction and header, Ecrire) made again whole when the
    // server ends the builder's own transaction before the caller has the entry: up to
    // KEssaisEcriture times, a moment apart; afterwards the interruption goes to the caller.
    TErreurEcriture OuvrirEcritureReprise(const std::function<TErreurEcriture()>& Ecrire);
    // After the rollback: the entry's header, the accounts it created, its lines with their due
    // dates and analytic rows written again, in a new transaction. A failure other than an
    // interruption rolls it back and leaves the builder without an entry.
    void RejouerEcriture();
    // The write of a line once it is checked: the semaphore held (without the worker), the row,
    // its movement and its online twin.
    void StockerLigne(const TLigneEcriture& Ligne, int& LeCodeEcrit);
    // The validation's checks (and the IN file's write), then its writes in the entry's transaction.
    TErreurEcriture ControlerValidation();
    void EcrireValidation(bool MajAutoCollaborateur);
    static constexpr int KEssaisEcriture = 4;
    // What the entry wrote besides what the builder holds: the accounts it created without a
    // window (code, label), written again with it; anything else it wrote (a loaded entry, a
    // lettering, an account saved from the account window, visas) keeps it from being written again.
    std::vector<std::pair<QString, QString>> FComptesCreesEcriture;
    bool FEcritureNonRejouable = false;
    // The status the entry was created with (the record keeps it only until a header change).
    TEcrStatut FStatutCreation = TEcrStatut::tesDefaut;
    // While the entry is written again: the codes its header and its next line keep.
    int FCodeEcritureImpose = 0, FCodeLigneImpose = 0;
    bool FReprise = false;
    // A header just written with a simulation entry's reference: the dossier's answer kept for
    // the entry's transaction is forgotten.
    void OublierSimulationSiReference(const QString& EcrRef);
    // ---- Deferred links (U_GenEcr_Liens.cpp) ----
    // One deferred change of a text column of an entry or a line: the text and the code are
    // bound, never part of the statement.
    struct TMajDifferee {
        QString Table, Colonne, Cle, Texte;
        int Code = 0;
    };
    struct TInfosEcriture {
        int CodeECR = 0, NFec = 0;
        TDateTime DateVal = 0, DateSai = 0, DateOrg = 0;
        QString CollVal, CollSai, CollOrg;
    };
    // Runs the list on the base, in order; the statements run leave the list (on a failure the
    // failing one and those after it stay).
    static void ExecuterMajDifferees(TKWEDataBase* Base, std::vector<TMajDifferee>& Liste);
    std::vector<TMajDifferee> ListeUpdateUrl, ListeUpdateURLMySQL, ListeUpdateNote, ListeUpdateGED,
        ListeUpdateGEDMySQL;
    std::vector<TInfosEcriture> ListeUpdateInfosEcriture;
    // ---- Online copy (U_GenEcr_EnLigne.cpp) ----
    // With AvecDateBrivola (or in client-access mode) the header carries ECR_BRIVOLA.
    int InsererEcritureEnLigne(bool AvecDateBrivola = false);
    void ModifierEcritureEnLigne();
    // The stored line (its LE_CODE the local row's) with its pivot amounts.
    void InsererLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv);
    void ModifierLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv);
    bool LigneExisteEnLigne(int LeCode);
    // A new line's row on the copy (left by an earlier attempt under the same local code), read
    // once per entry with its copy transaction: the rows from the entry's first new line on.
    bool NouvelleLigneExisteEnLigne(int LeCode);
    // The line's row inserted on the copy (no row of its code there).
    void AjouterLigneEnLigne(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv);
    // ---- The entry's transaction of the online copy (U_GenEcr_EnLigne.cpp) ----
    // With the entry's own dossier transaction, its online writes (header, lines, balance
    // movements sent at its end, one statement per account) are one transaction of the copy,
    // opened at the first of them and committed right after the dossier's commit. The copy
    // refusing one of them rolls its transaction back and notes the entry (and the accounts of
    // its balance movements) owed in the dossier's transaction: the rest of the entry skips the
    // copy, and a later sending rebuilds it whole there. A commit of the copy that fails after
    // the dossier's is noted owed the same way; nothing of the dossier's entry is undone.
    void OuvrirEcritureEnLigne();
    // Runs one online write of the entry (Travail) under these rules; without the entry's
    // transaction, as each write goes alone (a refusal noted owed).
    void EcrireEnLigne(const std::function<void()>& Travail);
    // Before the dossier's commit: the entry's balance movements sent (or noted owed).
    void TerminerEcritureEnLigne();
    // After the dossier's commit: the copy's commit, then the work that waited for it.
    void ValiderEcritureEnLigne();
    // The dossier's commit failed: the copy's transaction rolled back.
    void AnnulerEcritureEnLigne();
    // The copy refused a write (Cause): rolled back, the entry and its accounts owed.
    void RefusEnLigne(const QString& Cause);
    // Run once the entry's copy is committed (at once without a copy transaction).
    void ApresEcritureEnLigne(std::function<void()> Travail);
    std::unique_ptr<TTransactionBase> FTransactionEnLigne;
    bool FEcritureEnLigneOuverte = false;   // the entry's online writes go in one copy transaction
    bool FEcritureDueEnLigne = false;       // the copy refused one: the entry is owed
    std::vector<TLigneBalanceEnLigne> FBalancesEnLigne;
    std::set<QString> FComptesEnLigneVus;
    std::optional<std::set<int>> FLignesEnLigneExistantes;
    std::vector<std::function<void()>> FTravauxApresEnLigne;
    // The entry is noted owed in its dossier transaction when its copy transaction opens, so that
    // a stop between the two commits leaves it owed; once the copy committed it, the note is
    // cleared with the next entry's transaction (or when the builder goes).
    bool FEcritureNoteeDue = false;
    std::vector<int> FEcrituresEnLigneASolder;
    void SolderEcrituresEnLigne();
    // The copy's transaction of the entry opened (the entry noted owed first).
    void OuvrirTransactionEnLigne();
    // The online line insert, prepared once (its text never changes) for the online base it was
    // made for.
    std::unique_ptr<TKWERequeteRepetee> FInsertionLigneEnLigne;
    TKWEDataBase* FBaseInsertionLigneEnLigne = nullptr;
    [[noreturn]] static void NonDisponible(const char* Operation);
    // Held while the builder works on the data module's tables, when a worker exists.
    std::unique_lock<std::recursive_mutex> VerrouDonnees();

    // The dossier's VAT-on-receipts settings, read at the first account created.
    // The journal whose type was read for the current entry, and that type.
    QString FJournalType, FTypeJournal;
    bool FTypeJournalLu = false;
    // The VAT-on-receipts splits waiting for ValiderRepartTVA (written as bound statements).
    std::vector<TRepartitionTVA> ListeRepartTVA;
    std::unique_ptr<TThreadBalanceCpt> FThreadBalanceCptPossede;
    std::unique_ptr<TTransactionBase> FTransactionEcriture;
    // The turn of the dossier's writers, held with the entry's own transaction.
    std::unique_ptr<TTourEcritureDossier> FTourEcriture;
    // The worker whose gate the open entry holds, and the movements it is owed once the entry is
    // committed.
    TThreadBalanceCpt* FTravailleurEcriture = nullptr;
    std::vector<TThreadBalanceCpt::TMouvement> FMouvementsEcriture;
    // The entry runs in a transaction the caller holds.
    bool FTransactionAppelant = false;
    // ---- Movements applied at the commit (a dossier on a server, without the worker) ----
    // In the entry's own transaction on a server, the movements of its stored lines wait for its
    // validation and go in just before its commit, the balance semaphore held from there to the
    // commit only: nobody else sees the lines or the movements before the commit, and the other
    // workstations' entries wait for this one only that long.
    bool MouvementsDifferes() const;
    // The waiting movements applied in their order, under the semaphore (before the commit).
    void AppliquerMouvementsDifferes();
    std::vector<TMouvementBalance> FMouvementsDifferes;
    // The balance semaphore taken by EnregistrerLigne for the line being stored: its movements
    // go to MAJBalance saying so.
    bool FSemaphoreLigneTenu = false;
};
