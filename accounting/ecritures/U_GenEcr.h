// The direct entry builder: the entry header and each line are written into the open dossier base
// as they are given (and, for a published dossier, into its online copy at once), every stored
// line moving its account's balance, directly or through the builder's balance worker. It offers
// the same interface and the same control rules as the memory builder.
// Main thread only (the balance worker excepted).
#pragma once
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "data/noyau/U_TransactionBase.h"

#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TKWETable;
class TKWEDataBase;
class TKWERequeteRepetee;

class TGenererEcriture : public IGenererEcriture {
public:
    TGenererEcriture();
    ~TGenererEcriture() override;
    TGenererEcriture(const TGenererEcriture&) = delete;
    TGenererEcriture& operator=(const TGenererEcriture&) = delete;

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
    // Letters the stored lines of the account (partially under CodeLettrage, or as a complete
    // group); the account's last letter code.
    QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                    const QString& CodeLettrage, bool LettragePartiel) override;
    void MAJParametrageAnalytique() override;
    Currency ObtenirSoldePivot() override;
    bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) override;
    // Gives line NumLgn an empty analytic list.
    void CreerListeAnalytique(int NumLgn) override;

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
    bool BalanceThreadSecondaire() const { return FBalanceThreadSecondaire; }
    bool AutoriserCreationCptSansFct() const { return FAutoriserCreationCptSansFct; }
    // The online copy of a published dossier holds the current entry / a correction of it waits
    // on the web: read from the copy once per entry (both false for a dossier not published).
    bool EcrBrivolaExiste();
    bool EcrBrivolaSupprime();
    // Balance movements of the entry leave the online copy alone when it is not (or no longer) there.
    bool IgnorerSynchroMySQL();

    // ---- Controls ----
    // The handler assigned, else the default one; the code is what the handler leaves.
    void TraiterErreurEcriture(TErreurEcriture& ErreurEcriture);
    TErreurEcriture ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode);
    TErreurEcriture ControlerEcriture();
    TErreurEcriture ControlerLigne(const TLigneEcriture& Ligne);

    // ---- Short forms and single-field changes ----
    TErreurEcriture _InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                  int EcrTypFacture);
    TErreurEcriture Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib,
                                 Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode1, const QString& CptCode2,
                                 const QString& CptTVA, const QString& TVACode, const QString& LePieceTVA,
                                 const QString& LeFactureTVA, const QString& LeLibTVA, Currency LeDebOrgTVA,
                                 Currency LeCreOrgTVA);
    TErreurEcriture ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece, const QString& LeLib,
                                  Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode, const QString& TvaCode,
                                  Currency LeQte, const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                  const QString& UnCode2);
    TErreurEcriture ModifierJourLigne(int Index, uint8_t LeJour);
    TErreurEcriture ModifierPieceLigne(int Index, const QString& LePiece);
    TErreurEcriture ModifierFactureLigne(int Index, const QString& LeFacture);
    TErreurEcriture ModifierLibelleLigne(int Index, const QString& LeLibelle);
    TErreurEcriture ModifierGedLigne(int Index, const QString& LeGed);
    void _AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl = QLatin1Char('R'));
    void _AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2, const QString& SecAna3,
                            Currency MontantOrg, Currency AnaQte, Currency AnaQte2);
    // Double quotes become blanks and tabs go, in the label, the piece and the invoice.
    static TLigneEcriture ControlerChaineEnregEcr(TLigneEcriture Ligne);

    // ---- Lettering ----
    // The group LeLet of the account loses its lettering, in the base and in the cached lines.
    void SupprimerLettrage(const QString& CptCode, const QString& LeLet);

    // ---- Balance ----
    // One balance movement of a stored line: at once, or handed to the worker when
    // BalanceThreadSecondaire (the account activated here first).
    void MajBalanceCompte(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr,
                          bool IgnorerSynchroMySQL, bool IgnorerRazVisasNp1);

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
    // DateExtourne, or the entry's first line's day when 0: whole or not at all. A line or a
    // validation refused (a question answered No) stores nothing, renames nothing, and its code
    // is the result; eeEcritureInexistante for an entry without lines.
    static TErreurEcriture ExtournerEcriture(int EcrCode, TDateTime DateExtourne);
    // How the online renumbering's own connection is bound (by default to the open dossier's online
    // copy); tests bind it to their server. The previous binding is returned.
    using TLiaisonBaseClassement = std::function<void(TKWEDataBase&)>;
    static TLiaisonBaseClassement DefinirLiaisonBaseClassement(TLiaisonBaseClassement Liaison);
    // Copies the loaded entry back to the online copy after its deletion there was refused, with
    // the client's task "Annulation de suppression." in both bases.
    void CopierDansBrivola();

private:
    // The input checks that always raise (EGestion), whatever Controles is.
    void ControlerSaisieLigne(const TLigneEcriture& Ligne);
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
    // Each cached line's stored movement, times Signe, days cut to the header's month.
    void MajBalanceLignes(int Signe);
    bool PeriodeChangee(int AncAnnee, int AncMois, int Annee, int Mois) const;
    void MouvementImmediat(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr);
    void CreerCompteAutomatique(const QString& CptCode, const QString& Libelle);
    void VentilerAnalytique(const TLigneEcriture& Ligne);
    void CreerCleAnalytiqueDefaut();
    void DeterminerEtatBrivola();
    // ---- Validation (U_GenEcr_Validation.cpp) ----
    void EcrireFichierIN();
    // LE_ORDRE renumbered by day, previous order and code; only the rows whose order changes are
    // written, locally at once and on the online copy by a thread of the dossier.
    void ClassementEcriture();
    void GenererEcartConversion();
    // The sum of LE_DEB_PIV - LE_CRE_PIV of the entry's stored lines, gap rows left out.
    Currency SoldePivotLignesEnBase();
    // A gap row stored by an earlier validation is removed with its balance movement.
    void SupprimerEcartsConversionEnBase();
    void TerminerValidation();
    // Valider's steps, in the entry's transaction.
    TErreurEcriture ValiderDansTransaction(bool MajAutoCollaborateur);
    // Annuler's steps, in the entry's transaction.
    void AnnulerDansTransaction();
    // ---- The entry's transaction ----
    // An entry stored in a dossier on a file engine (header, lines, due dates, analytic rows,
    // balance movements applied with their lines, not by the worker) is one transaction of the
    // dossier base, so one durable commit: opened
    // when the entry is begun, committed once it is validated or cancelled, or when the next
    // entry begins or the builder goes (what was written then stays, as each write did alone). A
    // transaction the caller holds is joined and left to it.
    void OuvrirTransactionEcriture();
    // Waits for the balance worker's movements, then commits (the data lock must not be held).
    void ValiderTransactionEcriture();
    // ---- Loading (U_GenEcr_Chargement.cpp) ----
    void Charger(int EcrCode, bool Partiel);
    // The line's due-date list (due dates managed, client or supplier account) and analytic list
    // (dossier with analytics), read from the entry's caches built on first use.
    struct TCachesChargement {
        std::unique_ptr<TCacheEcheanceEcriture> Echeances;
        std::unique_ptr<TCacheAnalytiqueEcriture> Analytique;
        // The dossier's due-date and analytic settings, read once per load.
        bool ParametresLus = false, GestionEcheances = false, AvecAnalytique = false;
    };
    void ChargerListesLigne(TLigneEcriture& Ligne, TCachesChargement& Caches);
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
    // The online line insert, prepared once (its text never changes) for the online base it was
    // made for.
    std::unique_ptr<TKWERequeteRepetee> FInsertionLigneEnLigne;
    TKWEDataBase* FBaseInsertionLigneEnLigne = nullptr;
    [[noreturn]] static void NonDisponible(const char* Operation);
    // Held while the builder works on the data module's tables, when a worker exists.
    std::unique_lock<std::recursive_mutex> VerrouDonnees();

    TEcriture FEcriture;
    std::vector<std::unique_ptr<TLigneEcriture>> LE;
    QString JnlOrg;
    bool AvertNp1 = false;
    TLigneEcartConv FLigneEcartConv;
    int FDerNumEcrValidee = -1;
    bool FInitBrivola = false, FEcrBrivolaExiste = false, FEcrBrivolaSupprime = false, FChargementPartiel = false;
    // The dossier's VAT-on-receipts settings, read at the first account created.
    std::optional<TReglagesTVANouveauCompte> FReglagesTVANouveauCompte;
    bool MsgPieceKWEAfficher = false;
    std::map<int, QString> ListeCompteLigneAna;
    // The journal whose type was read for the current entry, and that type.
    QString FJournalType, FTypeJournal;
    bool FTypeJournalLu = false;
    // The VAT-on-receipts splits waiting for ValiderRepartTVA (written as bound statements).
    std::vector<TRepartitionTVA> ListeRepartTVA;
    std::unique_ptr<TThreadBalanceCpt> FThreadBalanceCptPossede;
    std::unique_ptr<TTransactionBase> FTransactionEcriture;
    TThreadBalanceCpt* FThreadBalanceCpt = nullptr;
    TMethodeErreurEcriture FMethodeErreurEcriture;
    TNotifyEvent FSurAvantValiderECRITURE;
    TNotifyEvent FSurAvantValiderLIGNE_ECRITURE;
    TSurChargerEcriture FSurChargerEcriture;
    QStringList* FListMsgGen = nullptr;   // the caller's
    QString FFichierIN;
    bool FMAJBalance = true, FControles = true, FAnalytique = true, FGestionEcartConv = true, FRazVisasRevCompte = true,
         FAutoriserCreationCptSansFct = true, FCreerCompte = false, FSaisieMasque = false, FAfficherSaisieAna = false,
         FNePasCalculerAna = false, FIgnorerRazVisasRevNp1 = false, FGenCompteAuto = false, FSaisieAnaAuto = false,
         FBalanceThreadSecondaire = false, FFaireSynchronisation = false;
};
