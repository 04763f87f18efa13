// What the two entry builders share over IGenererEcriture: the entry and its cached lines, the
// properties, the line and entry controls, the public forms of adding and changing a line, the
// line queries, the header's and lines' records, the lists of a line and their loading, the
// analytic steps, the IN block and the line's columns on the online copy; each builder keeps how
// it stores (the dossier base at once, or memory tables handed to a synchroniser), reached
// through pure virtual steps. The rules that differ between the two are named hooks.
// Main thread only.
#pragma once
#include "accounting/donnees/U_ReglesCompte.h"
#include "accounting/ecritures/U_IGenererEcriture.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TDataSet;
class TKWETable;
struct TMouvementBalance;
class TKWEDataBase;
class TCacheEcheanceEcriture;
class TCacheAnalytiqueEcriture;

// One balance movement of an account (amounts already signed).
struct TMouvementLigne {
    QString CPT_CODE;
    Currency Debit, Credit;
    TDateTime Date = 0;
    bool operator==(const TMouvementLigne&) const = default;
};

// What a stored line moved on the balance and what its rewrite moves, for the balance effect of
// a rewritten line.
struct TEtatLigneBalance {
    QString CPT_CODE;
    Currency DebPiv, CrePiv;
    TDateTime Date = 0;
};

// The balance effect of a line rewritten from Ancienne to Nouvelle: when the account changes or
// the date crosses the review date or the end of year N, the old movement taken back and the new
// one made; otherwise, when the pivot amounts changed, their difference on the account at the new
// date; otherwise nothing.
std::vector<TMouvementLigne> MouvementsLigneReecrite(const TEtatLigneBalance& Ancienne,
                                                     const TEtatLigneBalance& Nouvelle, TDateTime DateRevision,
                                                     TDateTime FinExercice);

// A date column's value on the online copy (a date-time alone would read as a number).
struct TDateEnLigne {
    TDateTime Valeur = 0;
};

// The columns of an entry line on the online copy, in the order of its statements, each given to
// Valeur(Nom, value) with an int, a QString, a Currency, a TDateEnLigne or a bool (the pivot
// amounts DebPiv and CrePiv): LE_QTE2 and UN_CODE2 with AvecQte2, LE_DATE_LET with
// AvecDateLettrage.
template <class FValeur>
void ParcourirColonnesLigneEnLigne(const TLigneEcriture& L, Currency DebPiv, Currency CrePiv, bool AvecQte2,
                                   bool AvecDateLettrage, FValeur&& Valeur)
{
    Valeur("LE_JOUR", int(L.LE_JOUR));
    Valeur("LE_PIECE", L.LE_PIECE);
    Valeur("LE_LIB", L.LE_LIB);
    Valeur("LE_LET", L.LE_LET);
    Valeur("LE_LETP1", L.LE_LETP1);
    Valeur("LE_ANC", TDateEnLigne{L.LE_ANC});
    Valeur("LE_RAPP", TDateEnLigne{L.LE_RAPP});
    Valeur("LE_DEB_ORG", L.LE_DEB_ORG);
    Valeur("LE_CRE_ORG", L.LE_CRE_ORG);
    Valeur("LE_DEB_PIV", DebPiv);
    Valeur("LE_CRE_PIV", CrePiv);
    Valeur("LE_VAL_ECR", L.LE_VAL_ECR);
    Valeur("LE_FOLIO", L.LE_FOLIO);
    Valeur("LE_BQE_DOSSIER", L.LE_BQE_DOSSIER);
    Valeur("LE_BQE_TIERS", L.LE_BQE_TIERS);
    Valeur("LE_REGL", L.LE_REGL.isNull() ? QString() : QString(L.LE_REGL));
    Valeur("LE_ORDRE", L.LE_ORDRE);
    Valeur("LE_QTE", L.LE_QTE);
    Valeur("UN_CODE", L.UN_CODE);
    Valeur("LE_CPT_TRF", L.LE_CPT_TRF);
    Valeur("CPT_CODE", L.CPT_CODE);
    Valeur("TVA_CODE", L.TVA_CODE);
    Valeur("LE_GED", L.LE_GED);
    Valeur("LE_LET_PARTIEL", L.LE_LET_PARTIEL);
    if (AvecQte2) {
        Valeur("LE_QTE2", L.LE_QTE2);
        Valeur("UN_CODE2", L.UN_CODE2);
    }
    if (AvecDateLettrage)
        Valeur("LE_DATE_LET", TDateEnLigne{L.LE_DATE_LET});
    Valeur("LE_FACTURE", L.LE_FACTURE);
}

// The names of those columns.
QStringList ColonnesLigneEnLigne(bool AvecQte2, bool AvecDateLettrage);

class TGenererEcritureBase : public IGenererEcriture {
public:
    ~TGenererEcritureBase() override;
    TGenererEcritureBase(const TGenererEcritureBase&) = delete;
    TGenererEcritureBase& operator=(const TGenererEcritureBase&) = delete;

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
    bool AutoriserCreationCptSansFct() const { return FAutoriserCreationCptSansFct; }
    // The online copy of a published dossier holds the current entry / a correction of it waits
    // on the web (the firm refused its deletion there): read from the copy once per entry (both
    // false for a dossier not published).
    bool EcrBrivolaExiste();
    void SetEcrBrivolaExiste(bool v) { FEcrBrivolaExiste = v; }
    bool EcrBrivolaSupprime();
    void SetEcrBrivolaSupprime(bool v) { FEcrBrivolaSupprime = v; }
    // Balance movements of the entry leave the online copy alone when it is not (or no longer) there.
    bool IgnorerSynchroMySQL();
    // A movement applied at once on the data module's tables: the balance upkeep with MAJBalance,
    // else the de-revision alone.
    void AppliquerMouvement(const TMouvementBalance& Mouvement);

    // ---- Line queries ----
    bool IndiceLigneExiste(int IndiceLigne) override;
    int NumLigneTVA() override;
    Currency MontantLigne(int NumLigne) override;
    int NumLigneTiers() override;
    int NumLigneRacineCpt(const QString& Racine, int Position) override;

    // ---- Errors and controls ----
    void MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture) override;
    // The handler assigned, else the default one; the code is what the handler leaves.
    void TraiterErreurEcriture(TErreurEcriture& ErreurEcriture);
    // The date check of the entry routines (eeSupN records the N+1 warning); eeOk without controls.
    TErreurEcriture ControlerDate(uint16_t J, uint16_t M, uint16_t A, const QString& JnlCode);
    TErreurEcriture ControlerEcriture();
    TErreurEcriture ControlerLigne(const TLigneEcriture& Ligne);
    // The creation right of the account's category ("CCCC" client, "CCCF" supplier, "CCCG" other).
    bool AutoriserCreationCompte(const QString& Compte) override;
    // Double quotes become blanks and tabs go, in the label, the piece and the invoice.
    static TLigneEcriture ControlerChaineEnregEcr(TLigneEcriture Ligne);

    // ---- Public forms of adding and changing a line ----
    // The amounts rounded, the account trimmed and upper-cased, the line put last.
    TErreurEcriture AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                 const QString& LeLib, const QString& LeLet, bool LeLetP1, TDateTime LeRapp,
                                 TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
                                 int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl,
                                 const QString& TvaCode, Currency LeQte, const QString& UnCode,
                                 const QString& LeCptTrf, const QString& LeGed, double LeTaux, TDateTime LeDateTva,
                                 const QString& LeNote, bool LeLetPartiel, const QString& LeChampLibre1,
                                 const QString& LeChampLibre2, Currency LeQte2, const QString& UnCode2,
                                 TDateTime LeDateLet, const QString& LeInfosEic, int OrigineAnaLECode) override;
    TErreurEcriture _AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                  const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
                                  const QString& TvaCode, double LeTaux, TDateTime LeDateTva, QChar LeRegl,
                                  Currency LeQte, const QString& UnCode, const QString& LeGed, const QString& LeNote,
                                  bool LeLetPartiel, Currency LeQte2, const QString& UnCode2,
                                  const QString& LeInfosEic) override;
    // The line of CptCode1, the VAT line when CptTVA is given, and the counterpart on CptCode2.
    TErreurEcriture Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib,
                                 Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode1, const QString& CptCode2,
                                 const QString& CptTVA, const QString& TVACode, const QString& LePieceTVA,
                                 const QString& LeFactureTVA, const QString& LeLibTVA, Currency LeDebOrgTVA,
                                 Currency LeCreOrgTVA);
    // Each replaces one field of the line at Index and goes through ModifierEnregLigne; the
    // amounts and the account are taken as given, neither rounded nor upper-cased.
    TErreurEcriture ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece, const QString& LeLib,
                                  Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode, const QString& TvaCode,
                                  Currency LeQte, const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                  const QString& UnCode2);
    TErreurEcriture ModifierJourLigne(int Index, uint8_t LeJour);
    TErreurEcriture ModifierPieceLigne(int Index, const QString& LePiece);
    TErreurEcriture ModifierFactureLigne(int Index, const QString& LeFacture);
    TErreurEcriture ModifierLibelleLigne(int Index, const QString& LeLibelle);
    TErreurEcriture ModifierGedLigne(int Index, const QString& LeGed);
    TErreurEcriture ModifierReglementLigne(int Index, QChar LeRegl) override;
    void ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne) override;
    // The lists of the lines of an entry loaded partially.
    void CplmtChgmtEcr() override;

    // ---- Entry ----
    // The change of the header keeping its document reference (the full change is each builder's).
    using IGenererEcriture::ModifierEcriture;
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                     const QString& EcrRef, int EcrTypeFacture) override;
    // Loads the stored entry EcrCode, with its lines' lists or (partially) without; the memory
    // builder reloads it from its memory tables with RechargementLocal.
    void ChargerEcriture(int EcrCode, bool RechargementLocal) override;
    void ChargerEcriturePartiel(int EcrCode, bool RechargementLocal) override;
    // Copies the loaded entry back to the online copy after the firm refused its deletion there,
    // its lines unlettered, with the client's task "Annulation de suppression.": the header, each
    // line's account and line, each line's balance movement.
    void CopierDansBrivola();

    // ---- Links, notes and document references ----
    // Each a text column of the entry's or the line's row (ECR_URL / LE_URL, ECR_NOTE / LE_NOTE,
    // ECR_GED / LE_GED) written the builder's way; links and documents also on the online copy
    // with SynchroSelvo, notes never.
    void AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override;
    void AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override;
    void AjouterNoteEcriture(const QString& CodeNote, int Code) override;
    void AjouterNoteLigneEcriture(const QString& CodeNote, int Code) override;
    void AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override;
    void AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override;
    // What a builder defers to the entry's validation it writes in these; by default it defers
    // nothing (the memory builder's synchroniser writes them).
    void ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA) override;
    void ValiderUrls() override;
    void ValiderNotes() override;
    void ValiderLiensGED() override;
    void ValiderInfosEcriture() override;

    // ---- Due dates, analytic lines, lettering ----
    // The short form: no settling entry, no bank codes.
    void _AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl = QLatin1Char('R'));
    void SupprimerEcheances(int NumLgn) override;
    // Gives line NumLgn an empty analytic list.
    void CreerListeAnalytique(int NumLgn) override;
    // Appends one analytic item to line NumLgn (its list created when missing): its amounts in the
    // year's currency computed at the line's date (day cut to the month), all four rounded; the
    // line's account noted for the analytic settings.
    void AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                           const QString& SecLib, Currency AnaDebOrg, Currency AnaCreOrg, bool ModeRapide,
                           Currency AnaQte, Currency AnaQte2) override;
    // A positive or zero amount is a debit, a negative one a credit of its absolute value.
    void _AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2, const QString& SecAna3,
                            Currency MontantOrg, Currency AnaQte, Currency AnaQte2);
    // The group LeLet of the account loses its lettering in the cached lines and, but in IN mode,
    // in the dossier base.
    void SupprimerLettrage(const QString& CptCode, const QString& LeLet);
    // A line's lettering dropped: a partial one on the stored line LeCode alone, a group through
    // SupprimerLettrage (the texts are copies: the call clears the cached records it names).
    void DelettrerLigne(QString CptCode, QString LeLet, bool Partiel, int LeCode);
    // Every lettered line of the entry loses its lettering: a partially lettered one alone, in the
    // base (whatever the mode) and in its cached record, so that a later rewrite of the line does
    // not letter it again; any other through SupprimerLettrage with its whole group.
    void SupprimerTousLesLettrages();

protected:
    explicit TGenererEcritureBase(bool FaireSynchronisationDefaut);

    // How each builder loads an entry (see ChargerEcriture).
    virtual void Charger(int EcrCode, bool Partiel, bool RechargementLocal) = 0;
    // After a load, the loaded entry's journal noted as its pieces' one when the builder does so.
    void NoterJournalCharge();
    // How each builder copies the header (its online code noted) and one line with its account to
    // the online copy.
    virtual void CopierEnteteEnLigne() = 0;
    virtual void CopierLigneEnLigne(const TLigneEcriture& Copie) = 0;
    // A piece formatted with the journal the entry had before its last header change takes the
    // current journal ("YYMM-JNL -": the year's last two digits, the month, the journal on four
    // characters), after one message for the pass over the lines, which ends at the last line
    // (Index is the line's). The former journal is taken as it is, empty while no header change is
    // known (a piece formatted with a blank journal then takes the current one); nothing is renamed
    // nor said when the two prefixes are the same.
    void RenommerPieceAncienJournal(TLigneEcriture& Ligne, int Index);
    static QString PrefixePiece(int Annee, int Mois, const QString& Journal);
    // The automatic split after a line is stored or changed (RepartirAnalytiqueAutomatique): with
    // Analytique and without NePasCalculerAna, for a line without an analytic item whose account
    // carries analytics; in IN mode only where AnalytiqueEnModeIN allows it.
    void CalculerAnalytiqueLigne(const TLigneEcriture& Ligne);
    // A line rewritten from Ancienne to Nouvelle: a changed amount (debit minus credit) drops the
    // reconciliation; a changed amount or account drops the lettering of a lettered line (true).
    static bool PreparerLigneModifiee(const TLigneEcriture& Ancienne, TLigneEcriture& Nouvelle);
    // The line at Index, changed by Changer, goes through ModifierEnregLigne.
    TErreurEcriture ModifierChampLigne(int Index, const std::function<void(TLigneEcriture&)>& Changer);
    // The line put in the cached lines at IndexInsert, or last when IndexInsert is out of range.
    void InsererLigneCache(const TLigneEcriture& Ligne, int IndexInsert);
    // The text columns of an entry or a line.
    enum class TTexteEcriture { Url, Note, Ged };
    // The column of the text for an entry's row or (DeLigne) a line's.
    static const char* ColonneTexte(TTexteEcriture Genre, bool DeLigne);
    // How each builder writes a text column of the row Code.
    virtual void EcrireTexteEcriture(TTexteEcriture Genre, bool DeLigne, const QString& Texte, int Code,
                                     bool SynchroSelvo) = 0;

    // ---- The rules that differ between the builders ----
    // Whether a line dated on the other side of the end of N than the entry's first line is
    // refused ("à cheval sur N et N+1").
    virtual bool RefuserEcritureAChevalNNp1() = 0;
    // Whether a line's eeSupN is dropped; DejaAverti tells whether the N+1 warning had been given
    // for the entry before this line was checked.
    virtual bool IgnorerAvertissementNp1Ligne(bool DejaAverti) const = 0;
    // Whether loading an entry makes its own journal the one its pieces were formatted with (so
    // that only a later change of that entry's journal renames them).
    virtual bool JournalOrigineAuChargement() const = 0;
    // Whether a line entered in IN mode (no stored line) gets the automatic split.
    virtual bool AnalytiqueEnModeIN() const = 0;
    // A new, empty due-date or analytic list of the builder's kind.
    virtual std::shared_ptr<IListeEcheances> NouvelleListeEcheances() const = 0;
    virtual std::shared_ptr<IListeAnalytique> NouvelleListeAnalytique() const = 0;

    // ---- Balance movements ----
    // A movement of the entry's lines on CptCode (amounts signed by the caller): the online copy
    // left alone as IgnorerSynchroMySQL says, the N+1 review visas kept with IgnorerRazVisasRevNp1,
    // the account marked used, the review visas reset as RazVisasMouvementsLignes says.
    TMouvementBalance MouvementLigne(const QString& CptCode, Currency Debit, Currency Credit, TDateTime Date);
    // The stored movement of each cached line, times Signe (-1 at the entry's old period, 1 at its
    // new one), dated in the entry's period: a stored day beyond the month's last is cut to it, in
    // the stored row and in the cached line. A line without its stored row raises "Ligne écriture
    // %d non trouvée !" with MAJBalance and is passed over without.
    void MajBalanceLignes(int Signe);
    // How each builder reaches its stored lines (the dossier's table, or its memory table) and
    // applies a replayed line's movement (at once, or pending for its synchroniser).
    virtual TDataSet& TableLignesStockees() = 0;
    virtual void MouvementerLigneRejouee(const TMouvementBalance& Mouvement) = 0;
    // Whether a line's movement resets the review visas it invalidates.
    virtual bool RazVisasMouvementsLignes() const = 0;

    // An amount rounded as money (KWEFormater::ArrondiMonnetaire).
    static Currency Arrondi(Currency C);
    // The line at NumLgn, to change in place; EGestion when there is none.
    TLigneEcriture& LigneModifiable(int NumLgn);
    // The input checks that always raise (EGestion), whatever Controles is.
    void ControlerSaisieLigne(const TLigneEcriture& Ligne);
    void DeterminerEtatBrivola();
    // The line's date in the entry's period, its day cut to the month's last.
    TDateTime DateLigneCoupee(int Jour) const;
    // An entry moved from one period to the other moves its balance when the two first days lie
    // on different sides of the review date or of the end of the current year (any change of
    // year or month when either period is unset).
    static bool PeriodeDeplacee(int AncAnnee, int AncMois, int Annee, int Mois);
    // The analytic split a line gets by itself: the account's automatic key, else with
    // SaisieAnaAuto the default key "#ANA" (created on demand, noted in ListMsgGen), else with
    // AfficherSaisieAna the analytic split window.
    void RepartirAnalytiqueAutomatique(const TLigneEcriture& Ligne);
    // What a builder does beside the line's list once an analytic item is added (nothing by default).
    virtual void AnalytiqueAjoutee(const TLigneEcriture& Ligne, const TAnalytique& Item);
    // How each builder splits a line by a key, and opens the analytic split window on it.
    virtual void RepartirAnalytiqueSelonCle(const TLigneEcriture& Ligne, const QString& Cle) = 0;
    virtual void OuvrirSaisieAnalytique(const TLigneEcriture& Ligne) = 0;
    // The accounts the entry's analytic lines went to; a line noted without its account gives the
    // account its stored row has (the first such row only, with PremiereLigneSeulement).
    std::set<QString> ComptesLignesAnalytiques(bool PremiereLigneSeulement) const;
    // The account carries analytics (CPT_ANA "O") and, for an account of classes 1 to 5, a client
    // or a supplier, so does the dossier (PAR_ANA12345); rows left as they are when already so.
    static void MarquerCompteAnalytique(TKWETable& Comptes, TKWETable& Parametres, const QString& Compte);
    // Creates the default analytic key "#ANA" (100 % on section "#ANA") when it is missing.
    static void CreerCleAnalytiqueDefaut();
    // The conversion-gap line's account and side for a gap Ecart (debit minus credit in the
    // year's currency, not zero): the setting of the side (EGestion "Compte non renseigné !" when
    // empty) completed with zeros, created when missing; its label in Libelle.
    QString CompteEcartConversion(Currency Ecart, Currency& Debit, Currency& Credit, QString& Libelle);
    // How each builder creates an account a line or the conversion gap needs.
    virtual void CreerCompteManquant(const QString& Code, const QString& Libelle) = 0;
    // Appends Code to COMPTE (Comptes, open) with the defaults of a new account, the firm's VAT
    // settings read once per builder; a failed write leaves no row half-written; EGestion
    // "Impossible de créer le compte !" when the row cannot be found afterwards.
    void AjouterNouveauCompte(TKWETable& Comptes, const QString& Code, const QString& Libelle);
    // What follows an account created from a line: a collaborator without the creation right noted
    // in the log (Origine names the routine); then with GenCompteAuto a line in ListMsgGen, else
    // the account window registered at start-up until the account is saved (a log line when none
    // is registered).
    void CompleterCompteCree(TKWETable& Comptes, const QString& Code, const QString& Libelle, const QString& Origine);
    // FLigneEcartConv describes the gap line just written.
    void NoterLigneEcartConv(int Code, int Ordre, int Jour, const QString& Compte, const QString& Libelle,
                             Currency Debit, Currency Credit);
    // The own connection of one of the builder's threads, named Prefixe and ten letters or digits,
    // bound by Liaison (on the calling thread; the thread opens it).
    static std::unique_ptr<TKWEDataBase> CreerBaseDeFil(const QString& Prefixe,
                                                       const std::function<void(TKWEDataBase&)>& Liaison);
    // Appends the entry's block to the IN file.
    void EcrireFichierIN();
    // The header record of an entry given by the caller, dated today for the online copy.
    static TEcriture EnteteSaisie(int EcrCode, int EcrCodeMySQL, int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                  const QString& JnlCode, bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                  TEcrStatut EcrStatut, int EcrEic, int EcrTypFacture);
    // The columns of an ECRITURE row (in insert or edit state) the caller's header gives, with the
    // entering collaborator and today; with Origine (a new row) also the creating collaborator,
    // today and the origin.
    static void EcrireChampsEntete(TDataSet& Table, int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                   bool EcrExt, const QString& EcrRef, const QString& EcrGed, int EcrTypFacture,
                                   bool Origine, TEcrStatut EcrStatut);
    // The header read from the current row of an ECRITURE dataset (ECR_EIC and ECR_TYPE_FACT with
    // AvecEicEtFacture).
    static TEcriture LireEnteteEcriture(TDataSet& Entete, int EcrCode, bool AvecEicEtFacture);
    // The fields of a line read from the current row of a LIGNE_ECRITURE dataset (LE_INFOS_EIC
    // with AvecInfosEic, LE_CPT_TRF with AvecCompteTransfert); no lists.
    static std::unique_ptr<TLigneEcriture> LireLigneEcriture(TDataSet& Ligne, bool AvecInfosEic,
                                                             bool AvecCompteTransfert);
    // The stored due dates and analytic lines of the entry's lines, read once per load.
    struct TCachesChargement {
        std::unique_ptr<TCacheEcheanceEcriture> Echeances;
        std::unique_ptr<TCacheAnalytiqueEcriture> Analytique;
        // The dossier's due-date and analytic settings, read once per load.
        bool ParametresLus = false, GestionEcheances = false, AvecAnalytique = false;
        TCachesChargement();
        ~TCachesChargement();
    };
    // The line's due-date list (due dates managed, client or supplier account) and analytic list
    // (dossier with analytics) loaded from the caches; otherwise none.
    void ChargerListesLigne(TLigneEcriture& Ligne, TCachesChargement& Caches);

    TEcriture FEcriture;
    std::vector<std::unique_ptr<TLigneEcriture>> ListeLigneEcr;
    QString JnlOrg;
    bool AvertNp1 = false;
    // The lock date of the entry's journal, read by its first date check and kept for the entry
    // (its lines are checked against it): forgotten when another entry starts or is loaded.
    struct TBlocageLu {
        QString Journal;
        TDateTime Date = 0;
        bool Lue = false;
    };
    TBlocageLu FBlocageLu;
    void OublierDateBlocage() { FBlocageLu.Lue = false; }
    bool MsgPieceKWEAfficher = false;   // the piece message was shown during this pass over the lines
    TLigneEcartConv FLigneEcartConv;
    int FDerNumEcrValidee = -1;
    bool FInitBrivola = false, FEcrBrivolaExiste = false, FEcrBrivolaSupprime = false, FChargementPartiel = false;
    std::map<int, QString> ListeCompteLigneAna;
    std::optional<TReglagesTVANouveauCompte> FReglagesTVANouveauCompte;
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
