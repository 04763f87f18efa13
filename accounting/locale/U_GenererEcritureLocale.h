// The memory entry builder: entries are built in two memory tables shaped like ECRITURE and
// LIGNE_ECRITURE, with pending lists for what those tables cannot hold, every new row under a
// temporary negative code; a synchroniser later writes them into the dossier base.
// Main thread only.
#pragma once
#include "accounting/analytique/U_SynchronisationSaisieAna.h"
#include "accounting/donnees/U_ReglesCompte.h"
// The account window opened on an account created from a line (TFicheCompteCreee).
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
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

// One pending balance movement (amounts already signed by the caller).
struct TInfoBalance {
    QString CPT_CODE;
    Currency ECR_DEBIT, ECR_CREDIT;
    TDateTime DATE_ECRITURE = 0;
    bool IGNORER_RAZ_VISAS_REV_NP1 = false;
    bool IGNORER_SYNCHRO_MYSQL = false;
    bool ACTIVER_COMPTE = false;
    TTypeActionBalance TypeActionBalance = ttmbBalance;
};

class TGenererEcritureLocale : public IGenererEcriture, public ISynchronisationSaisieAna {
public:
    explicit TGenererEcritureLocale(TModeGenerationEcriture Mode);
    ~TGenererEcritureLocale() override;
    TGenererEcritureLocale(const TGenererEcritureLocale&) = delete;
    TGenererEcritureLocale& operator=(const TGenererEcritureLocale&) = delete;

    // ---- Interface ----
    // ---- Properties ----
    TEcriture Ecriture() const override;
    TLigneEcriture Lignes(int Index) const override;   // a copy (its lists shared)
    int NbLignes() const override;
    bool ChargementPartiel() const override;
    Currency Solde() const override;
    TThreadBalanceCpt* ThreadBalanceCpt() const override;
    void SetThreadBalanceCpt(TThreadBalanceCpt* Value) override;
    TMethodeErreurEcriture MethodeErreurEcriture() const override;
    void SetMethodeErreurEcriture(TMethodeErreurEcriture Value) override;
    TSurChargerEcriture SurChargerEcriture() const override;
    void SetSurChargerEcriture(TSurChargerEcriture Value) override;
    void SetGestionEcartConv(bool Value) override;
    bool RazVisasRevCompte() const override;
    void SetRazVisasRevCompte(bool Value) override;
    void SetBalanceThreadSecondaire(bool Value) override;
    TLigneEcartConv LigneEcartConv() const override;
    bool MAJBalance() const override;
    void SetMAJBalance(bool Value) override;
    bool Controles() const override;
    void SetControles(bool Value) override;
    bool Analytique() const override;
    void SetAnalytique(bool Value) override;
    void SetFaireSynchronisation(bool Value) override;
    void SetAutoriserCreationCptSansFct(bool Value) override;
    TNotifyEvent SurAvantValiderECRITURE() const override;
    void SetSurAvantValiderECRITURE(TNotifyEvent Value) override;
    TNotifyEvent SurAvantValiderLIGNE_ECRITURE() const override;
    void SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value) override;

    // ---- Lines ----
    bool IndiceLigneExiste(int IndiceLigne) override;
    int NumLigneTVA() override;
    Currency MontantLigne(int NumLigne) override;
    int NumLigneTiers() override;
    int NumLigneRacineCpt(const QString& Racine, int Position) override;
    TErreurEcriture ModifierReglementLigne(int Index, QChar LeRegl) override;
    TErreurEcriture ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne) override;

    // ---- Entry ----
    TErreurEcriture InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                         bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                         TEcrStatut EcrStatut, int EcrTypFacture, int EcrEic) override;
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                             const QString& EcrRef, int EcrTypeFacture) override;
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                             const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture) override;
    TErreurEcriture InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne) override;
    TErreurEcriture AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert) override;
    TErreurEcriture AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                         const QString& LeLib, const QString& LeLet, bool LeLetP1, TDateTime LeRapp,
                                         TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
                                         int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl,
                                         const QString& TvaCode, Currency LeQte, const QString& UnCode,
                                         const QString& LeCptTrf, const QString& LeGed, double LeTaux,
                                         TDateTime LeDateTva, const QString& LeNote, bool LeLetPartiel,
                                         const QString& LeChampLibre1, const QString& LeChampLibre2, Currency LeQte2,
                                         const QString& UnCode2, TDateTime LeDateLet, const QString& LeInfosEic,
                                         int OrigineAnaLECode) override;
    TErreurEcriture _AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                          const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                          const QString& CptCode, const QString& TvaCode, double LeTaux,
                                          TDateTime LeDateTva, QChar LeRegl, Currency LeQte, const QString& UnCode,
                                          const QString& LeGed, const QString& LeNote, bool LeLetPartiel,
                                          Currency LeQte2, const QString& UnCode2, const QString& LeInfosEic) override;
    void AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                                   const QString& SecLib, Currency AnaDebOrg, Currency AnaCreOrg, bool ModeRapide,
                                   Currency AnaQte, Currency AnaQte2) override;
    TErreurEcriture Valider(bool MajAutoCollaborateur) override;
    bool AutoriserCreationCompte(const QString& Compte) override;
    void Annuler() override;
    void ChargerEcriture(int EcrCode, bool RechargementLocal) override;
    void CplmtChgmtEcr() override;
    void SupprimerEcheances(int NumLgn) override;
    void AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                                 int EchBqeTiers, QChar EchRegl, bool ModeRapide) override;
    void ReinitialiserCache(bool ViderObjetsASynchro) override;
    void ChargerEcriturePartiel(int EcrCode, bool RechargementLocal) override;
    void MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture) override;
    void MajVisasRevCompte() override;
    void SupprimerEnregLigne(int NumLgn) override;
    void ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne) override;

    // ---- VAT split, links, notes, documents, entry information ----
    void AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                  const QString& CodeTVA, Currency Montant, TDateTime DateTaux) override;
    void ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA) override;
    void AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override;
    void AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override;
    void ValiderUrls() override;
    void AjouterNoteEcriture(const QString& CodeNote, int Code) override;
    void AjouterNoteLigneEcriture(const QString& CodeNote, int Code) override;
    void ValiderNotes() override;
    void AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override;
    void AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override;
    void ValiderLiensGED() override;
    void AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa, uint16_t ASa,
                                      uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour, uint16_t MoisDuJour,
                                      uint16_t JourDuJour, const QString& CollVal, const QString& CollSai,
                                      const QString& CodeCollaborateurEnCours) override;
    void ValiderInfosEcriture() override;

    // ---- Lettering, analytics, balance, supervision ----
    // Queues a lettering request for the synchroniser; the result is always empty.
    QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                    const QString& CodeLettrage, bool LettragePartiel) override;
    void MAJParametrageAnalytique() override;
    Currency ObtenirSoldePivot() override;
    bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) override;
    // Gives line NumLgn an empty analytic list.
    void CreerListeAnalytique(int NumLgn) override;

    // ---- Line changes ----
    // Each replaces one field of the line at Index and goes through ModifierEnregLigne.
    TErreurEcriture ModifierJourLigne(int Index, uint8_t LeJour);
    TErreurEcriture ModifierPieceLigne(int Index, const QString& LePiece);
    TErreurEcriture ModifierFactureLigne(int Index, const QString& LeFacture);
    TErreurEcriture ModifierGedLigne(int Index, const QString& LeGed);
    TErreurEcriture ModifierLibelleLigne(int Index, const QString& LeLibelle);
    // The amounts and the account are taken as given, neither rounded nor upper-cased.
    TErreurEcriture ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece, const QString& LeLib,
                                  Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode, const QString& TvaCode,
                                  Currency LeQte, const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                  const QString& UnCode2);
    // True, after a warning, when a VAT-on-receipts split is pending for the line and the account
    // change takes it out of the client side or out of the supplier side.
    bool TesterEncaissementBloquant(const QString& CptCodeSrc, const QString& CptCodeDest, int LeCode);
    bool ObtenirLigneListeRepartTVAASynchro(int LeCode) const;

    // ---- Due dates and analytic lines (copies go to the pending lists) ----
    // The short form: no settling entry, no bank codes.
    void _AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl = QLatin1Char('R'));
    // A positive or zero amount is a debit, a negative one a credit of its absolute value.
    void _AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2, const QString& SecAna3,
                            Currency MontantOrg, Currency AnaQte, Currency AnaQte2);
    // The line's analytic split when it has none: the account's automatic key, else with
    // SaisieAnaAuto the default key "#ANA" (created on demand), else with AfficherSaisieAna the
    // analytic split window.
    void CalculerAnalytiqueLigne(const TLigneEcriture& Ligne);
    // Review rows of the periodic charges and the securities to give the line's real code.
    void AjouterPeriodiqueAMettreAJour(int LeCode);
    void AjouterVMPAMettreAJour(int LeCode);
    // The sections the entry's analytic lines touched (null before the first one).
    TKWEMemTable* TableSectionDerevASynchro() { return KbmMemTableSectionDerevASynchro.get(); }
    const std::map<int, QString>& CompteLigneAna() const { return ListeCompteLigneAna; }

    // ---- Own properties ----
    bool GenCompteAuto() const { return FGenCompteAuto; }
    void SetGenCompteAuto(bool v) { FGenCompteAuto = v; }
    bool SaisieAnaAuto() const { return FSaisieAnaAuto; }
    void SetSaisieAnaAuto(bool v) { FSaisieAnaAuto = v; }
    QStringList* ListMsgGen() const { return FListMsgGen; }
    void SetListMsgGen(QStringList* v) { FListMsgGen = v; }
    Currency SommeDebit() const;
    Currency SommeCredit() const;
    int DerNumEcrValidee() const { return FDerNumEcrValidee; }
    bool ExportIN() const { return !FFichierIN.isEmpty(); }
    const QString& FichierIN() const { return FFichierIN; }
    void SetFichierIN(const QString& v) { FFichierIN = v; }
    bool SaisieMasque() const { return FSaisieMasque; }
    void SetSaisieMasque(bool v) { FSaisieMasque = v; }
    bool AfficherSaisieAna() const { return FAfficherSaisieAna; }
    void SetAfficherSaisieAna(bool v) { FAfficherSaisieAna = v; }
    bool NePasCalculerAna() const { return FNePasCalculerAna; }
    void SetNePasCalculerAna(bool v) { FNePasCalculerAna = v; }
    bool CreerCompte() const { return FCreerCompte; }
    void SetCreerCompte(bool v) { FCreerCompte = v; }
    bool IgnorerRazVisasRevNp1() const { return FIgnorerRazVisasRevNp1; }
    void SetIgnorerRazVisasRevNp1(bool v) { FIgnorerRazVisasRevNp1 = v; }
    bool GestionEcartConv() const { return FGestionEcartConv; }
    bool FaireSynchronisation() const { return FFaireSynchronisation; }
    bool BalanceThreadSecondaire() const { return FBalanceThreadSecondaire; }
    // The online copy of a published dossier has the current entry / the firm refused its deletion
    // on the web: read from the copy once per entry (both false for a dossier not published).
    bool EcrBrivolaExiste();
    void SetEcrBrivolaExiste(bool v) { FEcrBrivolaExiste = v; }
    bool EcrBrivolaSupprime();
    void SetEcrBrivolaSupprime(bool v) { FEcrBrivolaSupprime = v; }
    // Balance movements of the entry leave the online copy alone when it was deleted there or is
    // not there.
    bool IgnorerSynchroMySQL() { return EcrBrivolaSupprime() || !EcrBrivolaExiste(); }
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

    // ---- Temporary codes ----
    // Each new entry, line and due date takes the next code below the last one given (-4 first).
    int NouveauCodeEcriture() { return --EcrCodeMinimum; }
    int NouveauCodeLigne() { return --LeCodeMinimum; }
    int NouveauCodeEcheance() { return --EchCodeMinimum; }

    // ---- Balance ----
    // Records one movement of an account: at once through the data module (balance or
    // de-revision), or appended to the pending movements.
    void AjouterMouvementBalance(const QString& CptCode, bool IgnorerSynchroMySQL, Currency Debit, Currency Credit,
                                 TDateTime DateEcr, bool IgnorerRazVisasNp1, bool ActiverCompte, bool Immediat);
    // The credit-side net of the account's pending movements.
    Currency ObtenirMontantBalanceASynchro(const QString& CptCode) const;
    // The real code the synchroniser registered under EcrCode gave the entry (or the line LeCode),
    // once it has finished; the code itself when there is none.
    int ObtenirEcrCodeDistant(int EcrCode);
    int ObtenirLeCodeDistant(int EcrCode, int LeCode);

    // ---- Lettering ----
    // Clears the lettering LeLet of the account on the entry's lines (list records only) and, but
    // in IN mode, the group in the dossier base.
    void SupprimerLettrage(const QString& CptCode, const QString& LeLet);
    // Every lettered line of the entry loses its lettering: partial lettering line by line, the
    // other groups through SupprimerLettrage.
    void SupprimerTousLesLettrages();

    // ---- Review visas ----
    // Clears the review visas of the lines' accounts (dated in Annee/Mois by their day) as the
    // balance upkeep does, the N+1 ones always; under the raw balance table's own lock.
    // EGestion "Compte "X" non trouvé !" for an account without balance row (the rows posted
    // before stay changed).
    // The tables it works on are those of the data module, on the connection they are bound to.
    static void RazVisasRevComptes(int Annee, int Mois, const std::vector<TLigneEcriture>& Lignes);
    // How the review-visa thread binds its own connection to the dossier base (by default the
    // open dossier's D_COMPTA); the previous binding is returned.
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
    // Queues the copy of the current stored entry into the online copy and records the refused
    // deletion as a task. EGestion "Copie d'écriture impossible. <reason>" when the dossier is
    // not published, the entry not loaded, already on the copy or its journal not there; nothing
    // queued then.
    void CopierDansBrivola();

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

    // ---- Errors and controls ----
    // The assigned handler, else the default one; the code is what the handler leaves.
    void TraiterErreurEcriture(TErreurEcriture& ErreurEcriture);
    TErreurEcriture ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode);
    TErreurEcriture ControlerEcriture();

    TErreurEcriture _InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                  int EcrTypFacture, int EcrEic);

    TErreurEcriture Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib,
                                 Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode1, const QString& CptCode2,
                                 const QString& CptTVA, const QString& TVACode, const QString& LePieceTVA,
                                 const QString& LeFactureTVA, const QString& LeLibTVA, Currency LeDebOrgTVA,
                                 Currency LeCreOrgTVA);
    TErreurEcriture ControlerLigne(const TLigneEcriture& Ligne);
    // Double quotes become blanks and tabs go, in the label, the piece and the invoice.
    static TLigneEcriture ControlerChaineEnregEcr(TLigneEcriture Ligne);

private:
    // The line at NumLgn, to change in place; EGestion when there is none.
    TLigneEcriture& LigneModifiable(int NumLgn);
    // The index of the line with that code; -1 when none.
    int IndiceLigneParCode(int LeCode) const;
    void RepartirAnalytiqueParCle(const TLigneEcriture& Ligne, const QString& Cle);
    void CreerCleAnalytiqueDefaut();
    // A copy of the reviewed sections, indexed on the section chain, on first use.
    void CreerTableSectionDerev();
    // The input checks that always raise (EGestion), whatever Controles is.
    void ControlerSaisieLigne(const TLigneEcriture& Ligne);
    TErreurEcriture EnregistrerLigneLocale(TLigneEcriture& Ligne);
    // The text of a column of the memory row with that code; nothing without the row.
    void EcrireTexteLocal(TKWEMemTable& Table, const char* ChampCode, int Code, const char* Champ, const QString& Texte,
                          bool SynchroSelvo);
    // Appends the entry's block to the IN file.
    void EcrireFichierIN();
    // The memory rows' LE_ORDRE numbered again by day, order and code.
    void ClassementEcriture();
    // Each line's pivot amounts, times Facteur (-1 removes, 1 adds), as pending balance movements
    // at the line's date in the entry's current period.
    void MouvementerBalanceLignes(int Facteur);
    // An entry moved from one period to the other moves its balance when the two first days lie
    // on different sides of the review date or of the end of the current year (any change of
    // year or month when either period is unset).
    static bool PeriodeDeplacee(int AncAnnee, int AncMois, int Annee, int Mois);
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
    // The entry EcrCode read from the dossier base (or, for a reload, from the memory tables)
    // into the header and the line list; a partial load gives the lines no lists.
    void ChargerEcritureLocale(int EcrCode, bool Partiel, bool RechargementLocal);
    // The stored due dates and analytic lines of the entry's lines, read once per load.
    struct TCachesChargement {
        std::unique_ptr<TCacheEcheanceEcriture> Echeances;
        std::unique_ptr<TCacheAnalytiqueEcriture> Analytique;
    };
    // The line's due-date list (due dates managed, client or supplier account) and analytic list
    // (dossier with analytics) loaded from the caches; otherwise none.
    void ChargerListesLigne(TLigneEcriture& Ligne, TCachesChargement& Caches);
    void DeterminerEtatBrivola();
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
    TMethodeErreurEcriture FMethodeErreurEcriture;
    TNotifyEvent FSurAvantValiderECRITURE;
    TNotifyEvent FSurAvantValiderLIGNE_ECRITURE;
    TSurChargerEcriture FSurChargerEcriture;
    QStringList* FListMsgGen = nullptr;   // the caller's
    bool FMAJBalance = true, FControles = true, FAnalytique = true, FCreerCompte = false, FSaisieMasque = false,
         FAfficherSaisieAna = false, FGestionEcartConv = true, FEcrBrivolaSupprime = false, FEcrBrivolaExiste = false,
         FInitBrivola = false, FIgnorerRazVisasRevNp1 = false, FNePasCalculerAna = false, FChargementPartiel = false,
         FRazVisasRevCompte = true, FGenCompteAuto = false, FSaisieAnaAuto = false;
    int FDerNumEcrValidee = -1;
    QString FFichierIN;
    QString JnlOrg;
    bool MsgPieceKWEAfficher = false;   // the piece message was shown during this pass over the lines
    // The dossier's VAT-on-receipts settings, read at the first account created.
    std::optional<TReglagesTVANouveauCompte> FReglagesTVANouveauCompte;
    std::vector<std::unique_ptr<TLigneEcriture>> ListeLigneEcr;
    bool AvertNp1 = false;
    TLigneEcartConv FLigneEcartConv;
    bool FBalanceThreadSecondaire = false;
    bool FAutoriserCreationCptSansFct = true;
    TThreadBalanceCpt* FThreadBalanceCpt = nullptr;   // stored only; see the destructor
    std::map<int, QString> ListeCompteLigneAna;
    std::vector<TAnalytique> ListeAnalytiqueASynchro;
    std::vector<TEcritureSelvo> ListeEcritureSelvoASynchro;
    std::vector<TLigneEcritureSelvo> ListeLigneEcritureSelvoASynchro;
    TEcriture FEcriture;
    int EcrCodeMinimum = -3, LeCodeMinimum = -3, EchCodeMinimum = -3;
    bool FFaireSynchronisation = true;
    TModeGenerationEcriture ModeDeGeneration;
    std::map<int, std::unique_ptr<ISynchroniserEcritureLocale>> DictionnaireSynchroEnCours;
};
