// The memory entry builder: entries are built in two memory tables shaped like ECRITURE and
// LIGNE_ECRITURE, with pending lists for what those tables cannot hold, every new row under a
// temporary negative code; a synchroniser later writes them into the dossier base.
// Main thread only.
#pragma once
#include "accounting/routines/U_SynchronisationSaisieAna.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_ReglesCompte.h"
// The account window opened on an account created from a line (TFicheCompteCreee).
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_GenererEcritureBase.h"
#include "accounting/locale/U_RemiseSynchroEcritureLocale.h"
#include "platform/db/KWEMemTable.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TKWEDataBase;
class TKWETable;
class TCacheEcheanceEcriture;
class TCacheAnalytiqueEcriture;

enum TModeGenerationEcriture { tmgeMonoEcriture = 0, tmgeMultiEcriture = 1 };
enum TTypeActionBalance { ttmbBalance, ttmbDerev };

// One pending balance movement, as the balance upkeep takes it, and whether the synchroniser
// applies it to the balance or only to the de-revisions.
struct TInfoBalance : TMouvementBalance {
    TTypeActionBalance TypeActionBalance = ttmbBalance;
};

class TGenererEcritureLocale : public TGenererEcritureBase, public ISynchronisationSaisieAna {
public:
    explicit TGenererEcritureLocale(TModeGenerationEcriture Mode);
    ~TGenererEcritureLocale() override;
    TGenererEcritureLocale(const TGenererEcritureLocale&) = delete;
    TGenererEcritureLocale& operator=(const TGenererEcritureLocale&) = delete;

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

    // ---- VAT split and entry information (written by the synchroniser) ----
    void AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                  const QString& CodeTVA, Currency Montant, TDateTime DateTaux) override;
    void AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa, uint16_t ASa,
                                      uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour, uint16_t MoisDuJour,
                                      uint16_t JourDuJour, const QString& CollVal, const QString& CollSai,
                                      const QString& CodeCollaborateurEnCours) override;

    // ---- Lettering, analytics, balance, supervision ----
    // Queues a lettering request for the synchroniser; the result is always empty.
    QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                    const QString& CodeLettrage, bool LettragePartiel) override;
    void MAJParametrageAnalytique() override;
    Currency ObtenirSoldePivot() override;
    bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) override;

    // ---- VAT on receipts ----
    // True, after a warning, when a VAT-on-receipts split is pending for the line and the account
    // change takes it out of the client side or out of the supplier side.
    bool TesterEncaissementBloquant(const QString& CptCodeSrc, const QString& CptCodeDest, int LeCode);
    bool ObtenirLigneListeRepartTVAASynchro(int LeCode) const;

    // ---- Due dates and analytic lines (copies go to the pending lists) ----
    // Review rows of the periodic charges and the securities to give the line's real code.
    void AjouterPeriodiqueAMettreAJour(int LeCode);
    void AjouterVMPAMettreAJour(int LeCode);
    // The sections the entry's analytic lines touched (null before the first one).
    TKWEMemTable* TableSectionDerevASynchro() { return KbmMemTableSectionDerevASynchro.get(); }
    const std::map<int, QString>& CompteLigneAna() const { return ListeCompteLigneAna; }

    // ---- Own properties ----
    TModeGenerationEcriture Mode() const { return ModeDeGeneration; }

    // ---- Memory tables and pending lists (handed over to the synchroniser) ----
    TKWEMemTable& TableEcritureLocale() { return KbmMemTableEcritureLocal; }
    TKWEMemTable& TableLigneEcritureLocale() { return KbmMemTableLigneEcritureLocal; }
    std::vector<TInfoBalance>& BalanceASynchro() { return ListeBalanceASynchro; }
    std::vector<TEcheance>& EcheancesASynchro() { return ListeEcheancesASynchro; }
    std::vector<TAnalytique>& AnalytiqueASynchro() { return ListeAnalytiqueASynchro; }
    std::vector<TRepartitionTVA>& RepartTVAASynchro() { return ListeRepartTVAASynchro; }
    std::vector<TLigneLettrage>& LettrageASynchro() { return ListeLettrageASynchro; }
    std::vector<int>& ChargePeriodiqueAMaj() { return ListeChargePeriodiqueAMaj; }
    std::vector<int>& VMPAMaj() { return ListeVMPAMaj; }
    std::vector<TEcritureSelvo>& EcritureSelvoASynchro() { return ListeEcritureSelvoASynchro; }
    std::vector<TLigneEcritureSelvo>& LigneEcritureSelvoASynchro() { return ListeLigneEcritureSelvoASynchro; }
    std::map<QString, TRequeteSelvo>& CompteSelvo() { return DictionnaireCompteSelvo; }
    // The two statements queued for each line of the online copy: the update of the copy's row
    // of that local code, then its insert when the copy has none; and the columns that insert
    // writes (each set by the parameter of the same name).
    static const QString& TexteMajLigneSelvo();
    static const QString& TexteInsertionLigneSelvo();
    static const QStringList& ColonnesInsertionLigneSelvo();

    // ---- Temporary codes ----
    // Each new entry, line and due date takes the next code below the last one given (-4 first).
    int NouveauCodeEcriture() { return --EcrCodeMinimum; }
    int NouveauCodeLigne() { return --LeCodeMinimum; }
    int NouveauCodeEcheance() { return --EchCodeMinimum; }

    // ---- Balance ----
    // Appends one movement to the pending movements: to the balance with MAJBalance, else to the
    // de-revisions only (the online copy and the account's activation then left alone). A
    // movement applied at once goes through AppliquerMouvement.
    void AjouterMouvementBalance(const TMouvementBalance& Mouvement);
    // The credit-side net of the account's pending movements.
    Currency ObtenirMontantBalanceASynchro(const QString& CptCode) const;
    // The real code the synchroniser registered under EcrCode gave the entry (or the line LeCode),
    // once it has finished; the code itself when there is none.
    int ObtenirEcrCodeDistant(int EcrCode);
    int ObtenirLeCodeDistant(int EcrCode, int LeCode);

    // ---- Review visas ----
    // Clears the review visas of the lines' accounts (dated in Annee/Mois by their day) as the
    // balance upkeep does, the N+1 ones always, with the validations of their cycles: statements
    // on Base, a connection of the calling thread, the dossier's dates read beforehand (Contexte);
    // each line's changes in one transaction. EGestion "Compte "X" non trouvé !" for an account
    // without balance row (the lines before stay changed).
    static void RazVisasRevComptes(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte, int Annee, int Mois,
                                   const std::vector<TLigneEcriture>& Lignes);
    // The same on the main thread through the module's connection; the module's balance and cycle
    // tables are then read again (also after a failure).
    static void RazVisasRevComptes(int Annee, int Mois, const std::vector<TLigneEcriture>& Lignes);
    // The module's balance and cycle tables read again after a visa reset (main thread).
    static void RelireTablesVisas(TDataModuleBDDCompta& Dm);
    // How the review-visa thread binds its own connection to the dossier base (none: the open
    // dossier's D_COMPTA, its path read on the calling thread); the previous binding is returned.
    using TLiaisonBaseVisas = std::function<void(TKWEDataBase&)>;
    static TLiaisonBaseVisas DefinirLiaisonBaseVisas(TLiaisonBaseVisas Liaison);

    // ---- Statements for the online copy (queued for the synchroniser) ----
    // The header's INSERT (with the copy date ECR_BRIVOLA or without) or UPDATE, queued under the
    // entry's code.
    void PreparerInsertEcritureSelvo(const TEcriture& Ecriture, bool AvecDateBrivola);
    void PreparerUpdateEcritureSelvo(const TEcriture& Ecriture);
    // Two statements, queued in this order: the UPDATE of the copy's line, then its INSERT when
    // the copy has none. The entry is a placeholder while it is the last one built, else the
    // copy's code; the line is a placeholder (the last line added when LE_CODE is -1).
    void PreparerLigneEcritureSelvo(const TLigneEcriture& Ligne, Currency DebPiv, Currency CrePiv);
    // The account's INSERT IGNORE, kept once per account (the last one prepared); nothing for an
    // account not in COMPTE.
    void PreparerCompteSelvo(const QString& CptCode);

    // ---- Hand-over to the synchroniser ----
    // Hands the memory tables and pending lists to a new synchroniser registered under EcrCode
    // (0: every entry pending), after freeing the one already there, and starts it.
    void Synchroniser(bool Asynchrone, int EcrCode) override;
    // The progress of the synchroniser registered under EcrCode; finished when there is none.
    TAvancementSynchro ObtenirAvancementSynchro(int EcrCode);
    // Waits for the synchroniser registered under EcrCode if it runs, then frees it.
    void LibererSynchroEcriture(int EcrCode);
    // The current entry takes the real code its synchroniser gave it, in FEcriture and its row.
    void AttendreSynchroEcriture();
    // Waits for every synchroniser still running (on the main thread behind the waiting window):
    // what a window that frees the builder calls as it is asked to close, so that the person can
    // give the wait up (EAttenteAbandonnee, the runs going on) and keep the window. The destructor
    // waits all the same, without giving up.
    void AttendreSynchronisations();

    // Short form of InitEcriture: no reference and no document.
    TErreurEcriture _InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                  int EcrTypFacture, int EcrEic);

protected:
    // Every line is checked against the end of N.
    bool RefuserEcritureAChevalNNp1() override;
    // The N+1 warning is given once per entry.
    bool IgnorerAvertissementNp1Ligne(bool DejaAverti) const override;
    // Loading an entry makes its journal the one its pieces were formatted with.
    bool JournalOrigineAuChargement() const override;
    // In IN mode the line is split in memory, when the dossier base is open to read the keys.
    bool AnalytiqueEnModeIN() const override;
    std::shared_ptr<IListeEcheances> NouvelleListeEcheances() const override;
    std::shared_ptr<IListeAnalytique> NouvelleListeAnalytique() const override;
    // The memory line table; a replayed line's movement is pending; a line's movement always
    // resets the review visas it invalidates.
    TDataSet& TableLignesStockees() override;
    void MouvementerLigneRejouee(const TMouvementBalance& Mouvement) override;
    bool RazVisasMouvementsLignes() const override;
    // The split goes to the line's list and the pending analytic lines.
    void RepartirAnalytiqueSelonCle(const TLigneEcriture& Ligne, const QString& Cle) override;
    void OuvrirSaisieAnalytique(const TLigneEcriture& Ligne) override;
    void CreerCompteManquant(const QString& Code, const QString& Libelle) override;
    // The item also goes to the pending analytic lines, its sections to the reviewed sections.
    void AnalytiqueAjoutee(const TLigneEcriture& Ligne, const TAnalytique& Item) override;
    // The entry EcrCode read from the dossier base (or, for a reload, from the memory tables)
    // into the header and the line list; a partial load gives the lines no lists.
    void Charger(int EcrCode, bool Partiel, bool RechargementLocal) override;
    // Queued for the synchroniser (the copy of the stored entry: EGestion "Copie d'écriture
    // impossible. <reason>" when the dossier is not published, the entry not loaded, already on
    // the copy or its journal not there; nothing queued then).
    void CopierEnteteEnLigne() override;
    void CopierLigneEnLigne(const TLigneEcriture& Copie) override;
    // The column of the memory row with that code (nothing without the row), its statement queued
    // for the online copy with SynchroSelvo.
    void EcrireTexteEcriture(TTexteEcriture Genre, bool DeLigne, const QString& Texte, int Code,
                             bool SynchroSelvo) override;

private:
    // The index of the line with that code; -1 when none.
    int IndiceLigneParCode(int LeCode) const;
    // A copy of the reviewed sections, indexed on the section chain, on first use.
    void CreerTableSectionDerev();
    TErreurEcriture EnregistrerLigneLocale(TLigneEcriture& Ligne);

    // The memory rows' LE_ORDRE numbered again by day, order and code.
    void ClassementEcriture();
    // Appends the account to COMPTE with the defaults of a new account, then lets the account
    // window complete it (or, with GenCompteAuto, notes it in ListMsgGen).
    void CreerCompteLigne(const QString& Code, const QString& Libelle);
    // The conversion-gap line of an entry in another currency than the year's.
    void GenererEcartConversion();
    // The memory header row of a new entry (or the current row of a changed one) written and posted.
    void EcrireEnteteLocale(bool Nouvelle, int EcrCode, int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                            const QString& JnlCode, bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                            TEcrStatut EcrStatut, int EcrEic, int EcrTypFacture);
    TErreurEcriture EnregistrerEntete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                      bool EcrExt, const QString& EcrRef, const QString& EcrGed, bool ControleBlocage,
                                      TEcrStatut EcrStatut, bool Nouvelle, int EcrEic, int EcrTypFacture);
    [[noreturn]] static void NonDisponible(const char* Operation);
    // The UPDATE of one text column of an entry (DeLigne false) or a line of the copy, queued
    // under EcrCode.
    void PreparerLienSelvo(bool DeLigne, const QString& Champ, const QString& Texte, int Code, int EcrCode);

    TKWEMemTable KbmMemTableEcritureLocal;
    TKWEMemTable KbmMemTableLigneEcritureLocal;
    std::unique_ptr<TKWEMemTable> KbmMemTableSectionDerevASynchro;   // null before the first analytic line
    std::map<QString, TRequeteSelvo> DictionnaireCompteSelvo;
    std::vector<TInfoBalance> ListeBalanceASynchro;
    std::vector<TEcheance> ListeEcheancesASynchro;
    std::vector<TRepartitionTVA> ListeRepartTVAASynchro;
    std::vector<TLigneLettrage> ListeLettrageASynchro;
    std::vector<int> ListeChargePeriodiqueAMaj;
    std::vector<int> ListeVMPAMaj;
    // The dossier's VAT-on-receipts settings, read at the first account created.
    std::vector<TAnalytique> ListeAnalytiqueASynchro;
    std::vector<TEcritureSelvo> ListeEcritureSelvoASynchro;
    std::vector<TLigneEcritureSelvo> ListeLigneEcritureSelvoASynchro;
    int EcrCodeMinimum = -3, LeCodeMinimum = -3, EchCodeMinimum = -3;
    TModeGenerationEcriture ModeDeGeneration;
    std::map<int, std::unique_ptr<ISynchroniserEcritureLocale>> DictionnaireSynchroEnCours;
};
