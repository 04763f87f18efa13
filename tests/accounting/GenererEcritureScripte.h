// A scripted entry builder for the windows and routines that call IGenererEcriture: it writes
// nothing, notes every call with its arguments, keeps the header and lines it was given (so that
// Ecriture, Lignes and NbLignes read back what the caller built) and answers each control with
// the next scripted code of that operation (eeOk when none is left).
#pragma once
#include "accounting/ecritures/U_IGenererEcriture.h"

#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kwecompta {

// The due dates of a line, in memory only.
class TListeEcheancesMemoire : public IListeEcheances {
public:
    // Owned by value. Ajouter, AjouterEnregCache, SetCount and the two clearing calls are what
    // change its length, so an index stays good until one of them runs.
    std::vector<TEcheance> Elements;
    // Line code stamped on the due dates that Ajouter builds. Changing it later does not restamp
    // those already in Elements.
    int FLeCode = 0;
    bool FExportIN = false;

    void Clear() override { Elements.clear(); }
    // A negative count is treated as 0 and empties the list. Growing adds default-built elements
    // for SetEcheances to fill, shrinking drops the tail.
    void SetCount(int Value) override { Elements.resize(std::max(0, Value)); }
    int Count() const override { return int(Elements.size()); }
    void SetLeCode(int Value) override { FLeCode = Value; }
    int LeCode() const override { return FLeCode; }
    void SetExportIN(bool Value) override { FExportIN = Value; }
    bool ExportIN() const override { return FExportIN; }
    // The index is checked by at(), so a position outside the list throws std::out_of_range
    // instead of enlarging it. A negative Idx becomes a huge size_t and throws as well.
    void SetEcheances(int Idx, const TEcheance& Value) override { Elements.at(size_t(Idx)) = Value; }
    TEcheance Echeances(int Idx) const override { return Elements.at(size_t(Idx)); }
    // Stores the record exactly as given, including its own line code, whereas Ajouter takes that
    // code from FLeCode.
    void AjouterEnregCache(const TEcheance& Echeance) override { Elements.push_back(Echeance); }
    void Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier, int EchBqeTiers,
                 QChar EchRegl, bool /*ModeRapide*/, int EchCode) override
    {
        // The braces fill TEcheance by position, so this order must follow the order of its
        // members. FLeCode is read at this moment, which is why SetLeCode has to come before the
        // first Ajouter.
        Elements.push_back({FLeCode, EchCode, EchDate, EchMontant, EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl});
    }
    void Modifier(int Idx, const TEcheance& Echeance) override { SetEcheances(Idx, Echeance); }
    // Only takes over the line code. Elements is left as it was and the cache argument is ignored,
    // so a test that needs loaded due dates fills the list itself.
    void ChargerEcheances(int LgnEcr, TCacheEcriture*) override { FLeCode = LgnEcr; }
    void ToutSupprimer() override { Elements.clear(); }
};

// The analytic lines of a line, in memory only.
class TListeAnalytiqueMemoire : public IListeAnalytique {
public:
    // Same storage scheme as the due dates: the vector order is the index the callers use.
    std::vector<TAnalytique> Elements;
    int FLeCode = 0;
    bool FExportIN = false;

    void Clear() override { Elements.clear(); }
    // Negative counts give an empty list, and added positions hold default-built elements until
    // SetAnalytique replaces them.
    void SetCount(int Value) override { Elements.resize(std::max(0, Value)); }
    int Count() const override { return int(Elements.size()); }
    void SetLeCode(int Value) override { FLeCode = Value; }
    int LeCode() const override { return FLeCode; }
    void SetExportIN(bool Value) override { FExportIN = Value; }
    bool ExportIN() const override { return FExportIN; }
    // at() makes a position outside the list throw, so a wrong index in the calling code shows up
    // as an exception in the test.
    void SetAnalytique(int Idx, const TAnalytique& Value) override { Elements.at(size_t(Idx)) = Value; }
    TAnalytique Analytique(int Idx) const override { return Elements.at(size_t(Idx)); }
    void AjouterEnregCache(const TAnalytique& Analytique) override { Elements.push_back(Analytique); }
    void Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3, Currency AnaDebOrg,
                 Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv, bool, Currency AnaQte,
                 Currency AnaQte2) override
    {
        // Filled by position, so the order must match the members of TAnalytique. The line code
        // comes from the list and KCodeVide marks the analytic line as having no code of its own
        // yet. The unnamed bool parameter has no effect here.
        Elements.push_back({FLeCode, KCodeVide, AnaN1, AnaN2, AnaN3, AnaDebOrg, AnaCreOrg, AnaDebPiv, AnaCrePiv,
                            AnaQte, AnaQte2});
    }
    void Modifier(int Idx, const TAnalytique& Analytique) override { SetAnalytique(Idx, Analytique); }
    // Num must be the position of an existing element. The elements after it move down by one, so
    // a caller deleting several should go from the highest position to the lowest.
    void Supprimer(int Num) override { Elements.erase(Elements.begin() + Num); }
    // Takes the line code only; no analytic line is read or removed.
    void ChargerAnalytique(int LgnEcr, TCacheEcriture*) override { FLeCode = LgnEcr; }
    void ToutSupprimer() override { Elements.clear(); }
};

// Operations follow one path: Noter records the call first, then the change is made. Those
// returning a TErreurEcriture make it through Repondre, which can refuse it; the void ones make it
// at once. Property getters and setters are not recorded, so they never appear in Appels. The
// state members are public so that a test can prepare an entry directly or inspect what the
// setters received.
class TGenererEcritureScripte : public IGenererEcriture {
public:
    // One recorded call. Arguments are texts in the order chosen by the recording method, which
    // may leave some parameters out or reorder them, so check its Noter line before asserting on a
    // position.
    struct TAppel {
        QString Operation;
        QStringList Arguments;
    };

    // ---- What the test reads ----
    std::vector<TAppel> Appels;
    // The names of the calls, in order.
    QStringList Operations() const
    {
        // Refused calls are listed too, because recording happens before the scripted answer is
        // looked up.
        QStringList l;
        for (const TAppel& a : Appels)
            l << a.Operation;
        return l;
    }
    // The first call of that operation; throws when there is none.
    const TAppel& Appel(const QString& Operation) const
    {
        // Returns a reference into Appels. Any later recorded call may reallocate the vector and
        // leave it dangling, so read it before calling the builder again, or copy it.
        for (const TAppel& a : Appels)
            if (a.Operation == Operation)
                return a;
        throw std::out_of_range(("no call of " + Operation).toStdString());
    }
    int NbAppels(const QString& Operation) const
    {
        // Gives 0 for an operation that was not called, where Appel throws; use this one to assert
        // that something did not happen.
        return int(std::count_if(Appels.begin(), Appels.end(),
                                 [&](const TAppel& a) { return a.Operation == Operation; }));
    }

    // ---- What the test scripts ----
    // The codes the controls return, by operation ("Valider", "InitEcriture", "AjouterLigne",
    // "ModifierEcriture", "AjouterEnregLigne"...), one per call; eeOk once a queue is empty.
    std::map<QString, std::deque<TErreurEcriture>> Reponses;
    // The lettering codes AjouterLettrage returns in turn; the code given when none is left.
    std::deque<QString> ReponsesLettrage;
    // ControlerCompteSupervise's answers in turn; false when none is left.
    std::deque<bool> ReponsesSupervision;
    // The code Valider gives the header when it succeeds (then incremented).
    int ProchainEcrCode = 1;
    // Returned as is by ObtenirSoldePivot. It is not computed from the lines, so the test sets it
    // when the caller depends on it.
    Currency SoldePivot;

    // ---- State kept from the calls ----
    TEcriture FEcriture;
    // Lines in display order; the position in this vector is the line number that the operations
    // take. LE_ORDRE is a separate field and is not renumbered on insertion or removal.
    std::vector<TLigneEcriture> FLignes;
    // Nothing in this class sets it to true, ChargerEcriturePartiel included. A test of a partial
    // load sets it, then CplmtChgmtEcr clears it.
    bool FChargementPartiel = false;
    // Not owned: it is kept and handed back, and never deleted here.
    TThreadBalanceCpt* FThreadBalanceCpt = nullptr;
    // Called by Repondre with each scripted code other than eeOk. When it is empty, the refusal is
    // returned unchanged.
    TMethodeErreurEcriture FMethodeErreurEcriture;
    TSurChargerEcriture FSurChargerEcriture;
    // These switches are only stored. Turning FControles or FAnalytique off, for example, changes
    // no answer and blocks no line; those without a getter are read by the test straight from the
    // member.
    bool FGestionEcartConv = false, FRazVisasRevCompte = false, FBalanceThreadSecondaire = false;
    bool FMAJBalance = true, FControles = true, FAnalytique = true, FFaireSynchronisation = true;
    bool FAutoriserCreationCptSansFct = false;
    // Has a getter but no setter, so the test fills it before the caller reads it.
    TLigneEcartConv FLigneEcartConv;
    // Kept for the test, which can call them itself. Valider does not fire them.
    TNotifyEvent FSurAvantValiderECRITURE, FSurAvantValiderLIGNE_ECRITURE;
    // Grows with each AjouterRepartTVA. Annuler, InitEcriture and ReinitialiserCache do not empty
    // it.
    std::vector<TRepartitionTVA> RepartitionsTVA;

    // ---- Properties ----
    TEcriture Ecriture() const override { return FEcriture; }
    // Throws std::out_of_range for an index outside the lines, including any index when there is
    // none.
    TLigneEcriture Lignes(int Index) const override { return FLignes.at(size_t(Index)); }
    // A zero year means that no entry is open, and the answer is then -1 even if FLignes holds
    // lines. With an open entry and no line it is 0, so callers can tell the two apart. A test
    // that fills FLignes by hand must also set ECR_ANNEE.
    int NbLignes() const override { return FEcriture.ECR_ANNEE == 0 ? -1 : int(FLignes.size()); }
    bool ChargementPartiel() const override { return FChargementPartiel; }
    Currency Solde() const override
    {
        // Debits minus credits in the original-currency fields. Lines of 120 debit, 100 credit and
        // 20 credit give 0; without the last one the result is 20, a positive value meaning too
        // much debit.
        Currency s;
        for (const TLigneEcriture& l : FLignes)
            s = s + l.LE_DEB_ORG - l.LE_CRE_ORG;
        return s;
    }
    TThreadBalanceCpt* ThreadBalanceCpt() const override { return FThreadBalanceCpt; }
    void SetThreadBalanceCpt(TThreadBalanceCpt* Value) override { FThreadBalanceCpt = Value; }
    TMethodeErreurEcriture MethodeErreurEcriture() const override { return FMethodeErreurEcriture; }
    void SetMethodeErreurEcriture(TMethodeErreurEcriture Value) override { FMethodeErreurEcriture = std::move(Value); }
    TSurChargerEcriture SurChargerEcriture() const override { return FSurChargerEcriture; }
    void SetSurChargerEcriture(TSurChargerEcriture Value) override { FSurChargerEcriture = std::move(Value); }
    void SetGestionEcartConv(bool Value) override { FGestionEcartConv = Value; }
    bool RazVisasRevCompte() const override { return FRazVisasRevCompte; }
    void SetRazVisasRevCompte(bool Value) override { FRazVisasRevCompte = Value; }
    void SetBalanceThreadSecondaire(bool Value) override { FBalanceThreadSecondaire = Value; }
    TLigneEcartConv LigneEcartConv() const override { return FLigneEcartConv; }
    bool MAJBalance() const override { return FMAJBalance; }
    void SetMAJBalance(bool Value) override { FMAJBalance = Value; }
    bool Controles() const override { return FControles; }
    void SetControles(bool Value) override { FControles = Value; }
    bool Analytique() const override { return FAnalytique; }
    void SetAnalytique(bool Value) override { FAnalytique = Value; }
    void SetFaireSynchronisation(bool Value) override { FFaireSynchronisation = Value; }
    void SetAutoriserCreationCptSansFct(bool Value) override { FAutoriserCreationCptSansFct = Value; }
    TNotifyEvent SurAvantValiderECRITURE() const override { return FSurAvantValiderECRITURE; }
    void SetSurAvantValiderECRITURE(TNotifyEvent Value) override { FSurAvantValiderECRITURE = std::move(Value); }
    TNotifyEvent SurAvantValiderLIGNE_ECRITURE() const override { return FSurAvantValiderLIGNE_ECRITURE; }
    void SetSurAvantValiderLIGNE_ECRITURE(TNotifyEvent Value) override
    {
        FSurAvantValiderLIGNE_ECRITURE = std::move(Value);
    }

    // ---- Lines ----
    bool IndiceLigneExiste(int IndiceLigne) override
    {
        // Recorded although it is a simple question, so the caller's checks show up in Operations
        // between its changes.
        Noter("IndiceLigneExiste", {T(IndiceLigne)});
        return IndiceLigne >= 0 && IndiceLigne < int(FLignes.size());
    }
    int NumLigneTVA() override
    {
        Noter("NumLigneTVA", {});
        // Goes through the private search and not through NumLigneRacineCpt, so a single call is
        // recorded. Gives the first matching line, or -1.
        return NumLigneRacine(QStringLiteral("445"));
    }
    Currency MontantLigne(int NumLigne) override
    {
        Noter("MontantLigne", {T(NumLigne)});
        // The signed amount of one line: a credit of 100 reads as -100. The call is already
        // recorded when at() throws on a bad line number.
        const TLigneEcriture& l = FLignes.at(size_t(NumLigne));
        return l.LE_DEB_ORG - l.LE_CRE_ORG;
    }
    int NumLigneTiers() override
    {
        Noter("NumLigneTiers", {});
        // The first class 4 account that is not a 445 one. With accounts 607, 44566 and 401 the
        // answer is 2, since 44566 is skipped. -1 when there is none.
        for (size_t i = 0; i < FLignes.size(); ++i)
            if (FLignes[i].CPT_CODE.startsWith(QLatin1Char('4')) && !FLignes[i].CPT_CODE.startsWith(QStringLiteral("445")))
                return int(i);
        return -1;
    }
    int NumLigneRacineCpt(const QString& Racine, int Position) override
    {
        Noter("NumLigneRacineCpt", {Racine, T(Position)});
        // Position counts the matches from 1. The && only increments trouvees on a match: with
        // 401, 607 and 411, root "4" and Position 2, the counter reaches 2 at index 2, which is
        // returned. A Position of 0 or less, or above the number of matches, gives -1.
        int trouvees = 0;
        for (size_t i = 0; i < FLignes.size(); ++i)
            if (FLignes[i].CPT_CODE.startsWith(Racine) && ++trouvees == Position)
                return int(i);
        return -1;
    }
    TErreurEcriture ModifierReglementLigne(int Index, QChar LeRegl) override
    {
        Noter("ModifierReglementLigne", {T(Index), LeRegl});
        // The index is checked inside the change, so a refused call with a bad index returns its
        // code without throwing.
        return Repondre("ModifierReglementLigne", [&] { FLignes.at(size_t(Index)).LE_REGL = LeRegl; });
    }
    TErreurEcriture ModifierEnregLigne(int Index, const TLigneEcriture& EnregLigne) override
    {
        // Of the line, only the account is recorded; the other fields are read back through Lignes
        // once the change is accepted.
        Noter("ModifierEnregLigne", {T(Index), EnregLigne.CPT_CODE});
        return Repondre("ModifierEnregLigne", [&] { FLignes.at(size_t(Index)) = EnregLigne; });
    }

    // ---- Entry ----
    TErreurEcriture InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode, bool EcrExt,
                                 const QString& EcrRef, const QString& EcrGed, TEcrStatut EcrStatut, int EcrTypFacture,
                                 int EcrEic) override
    {
        // Recorded with the full int year and the status as its ordinal, before any refusal. A
        // test can thus check the arguments of an InitEcriture that failed.
        Noter("InitEcriture", {T(EcrAnnee), T(EcrMois), EcrMon, JnlCode, T(EcrExt), EcrRef, EcrGed,
                               T(OrdinalEcrStatut(EcrStatut)), T(EcrTypFacture), T(EcrEic)});
        // The header and lines are cleared inside the change, so a refused InitEcriture leaves the
        // previous entry whole.
        return Repondre("InitEcriture", [&] {
            FEcriture = TEcriture{};
            FLignes.clear();
            FEcriture.ECR_ANNEE = uint16_t(EcrAnnee);
            FEcriture.ECR_MOIS = EcrMois;
            FEcriture.ECR_MON = EcrMon;
            FEcriture.JNL_CODE = JnlCode;
            FEcriture.ECR_EXT = EcrExt;
            FEcriture.ECR_REF = EcrRef;
            FEcriture.ECR_GED = EcrGed;
            FEcriture.ECR_STATUT = EcrStatut;
            FEcriture.ECR_TYPE_FACT = EcrTypFacture;
            FEcriture.ECR_EIC = EcrEic;
            // The new entry has no code until Valider succeeds; KCodeVide is how callers see that
            // it is not yet saved.
            FEcriture.ECR_CODE = KCodeVide;
        });
    }
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                     const QString& EcrRef, int EcrTypeFacture) override
    {
        // Passes the current ECR_GED so that the document code survives the change. The call is
        // recorded once, under the same name as the longer form and with its seven arguments.
        return ModifierEcriture(EcrAnnee, EcrMois, JnlCode, EcrExt, EcrRef, FEcriture.ECR_GED, EcrTypeFacture);
    }
    TErreurEcriture ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                     const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture) override
    {
        Noter("ModifierEcriture", {T(EcrAnnee), T(EcrMois), JnlCode, T(EcrExt), EcrRef, EcrGed, T(EcrTypeFacture)});
        // Replaces only these header fields. The lines, the entry code, the currency and the
        // status stay as they were, unlike with InitEcriture.
        return Repondre("ModifierEcriture", [&] {
            FEcriture.ECR_ANNEE = uint16_t(EcrAnnee);
            FEcriture.ECR_MOIS = EcrMois;
            FEcriture.JNL_CODE = JnlCode;
            FEcriture.ECR_EXT = EcrExt;
            FEcriture.ECR_REF = EcrRef;
            FEcriture.ECR_GED = EcrGed;
            FEcriture.ECR_TYPE_FACT = EcrTypeFacture;
        });
    }
    TErreurEcriture InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne) override
    {
        Noter("InsererEnregLigne", {T(Index), EnregLigne.CPT_CODE});
        // Index must lie between 0 and the number of lines; the upper bound appends. Following
        // lines move up by one and keep their LE_ORDRE.
        return Repondre("InsererEnregLigne", [&] { FLignes.insert(FLignes.begin() + Index, EnregLigne); });
    }
    TErreurEcriture AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert) override
    {
        Noter("AjouterEnregLigne", {EnregLigne.CPT_CODE, T(IndexInsert)});
        // An IndexInsert that names an existing line inserts before it; any other value appends.
        // With 3 lines, 1 inserts in second place, while -1 and 3 both add at the end. LE_ORDRE is
        // kept as the caller set it.
        return Repondre("AjouterEnregLigne", [&] {
            if (IndexInsert >= 0 && IndexInsert < int(FLignes.size()))
                FLignes.insert(FLignes.begin() + IndexInsert, EnregLigne);
            else
                FLignes.push_back(EnregLigne);
        });
    }
    TErreurEcriture AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib,
                                 const QString& LeLet, bool LeLetP1, TDateTime LeRapp, TDateTime LeAnc,
                                 Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode, int LeFolio,
                                 int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl, const QString& TvaCode,
                                 Currency LeQte, const QString& UnCode, const QString& LeCptTrf, const QString& LeGed,
                                 double LeTaux, TDateTime LeDateTva, const QString& LeNote, bool LeLetPartiel,
                                 const QString& LeChampLibre1, const QString& LeChampLibre2, Currency LeQte2,
                                 const QString& UnCode2, TDateTime LeDateLet, const QString& LeInfosEic,
                                 int OrigineAnaLECode) override
    {
        // Only these seven values are recorded, with the account placed before the amounts. Check
        // the other parameters on the stored line through Lignes.
        Noter("AjouterLigne", {T(LeJour), LePiece, LeFacture, LeLib, CptCode, CurrToStr(LeDebOrg), CurrToStr(LeCreOrg)});
        TLigneEcriture l;
        // A line built here has no code of its own, so the analytic and due date lists later
        // created for it start from KCodeVide too.
        l.LE_CODE = KCodeVide;
        l.LE_JOUR = LeJour;
        l.LE_PIECE = LePiece;
        l.LE_FACTURE = LeFacture;
        l.LE_LIB = LeLib;
        l.LE_LET = LeLet;
        l.LE_LETP1 = LeLetP1;
        l.LE_RAPP = LeRapp;
        l.LE_ANC = LeAnc;
        l.LE_DEB_ORG = LeDebOrg;
        l.LE_CRE_ORG = LeCreOrg;
        l.CPT_CODE = CptCode;
        l.LE_FOLIO = LeFolio;
        l.LE_VAL_ECR = LeValEcr;
        l.LE_BQE_DOSSIER = LeBqeDossier;
        l.LE_BQE_TIERS = LeBqeTiers;
        l.LE_REGL = LeRegl;
        l.TVA_CODE = TvaCode;
        l.LE_QTE = LeQte;
        l.UN_CODE = UnCode;
        l.LE_CPT_TRF = LeCptTrf;
        l.LE_GED = LeGed;
        l.LE_TAUX = LeTaux;
        l.LE_DATE_TVA = LeDateTva;
        l.LE_NOTE = LeNote;
        l.LE_LET_PARTIEL = LeLetPartiel;
        l.LE_CHAMP_LIBRE1 = LeChampLibre1;
        l.LE_CHAMP_LIBRE2 = LeChampLibre2;
        l.LE_QTE2 = LeQte2;
        l.UN_CODE2 = UnCode2;
        l.LE_DATE_LET = LeDateLet;
        l.LE_INFOS_EIC = LeInfosEic;
        l.Origine_Ana_LE_CODE = OrigineAnaLECode;
        return Repondre("AjouterLigne", [&] {
            // Computed when the line is really appended: the third line gets 3, and a refused line
            // uses up no number.
            l.LE_ORDRE = int(FLignes.size()) + 1;
            FLignes.push_back(l);
        });
    }
    TErreurEcriture _AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                  const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
                                  const QString& TvaCode, double LeTaux, TDateTime LeDateTva, QChar LeRegl,
                                  Currency LeQte, const QString& UnCode, const QString& LeGed, const QString& LeNote,
                                  bool LeLetPartiel, Currency LeQte2, const QString& UnCode2,
                                  const QString& LeInfosEic) override
    {
        // Shares the recording and the scripted answers of AjouterLigne: look for "AjouterLigne"
        // in Appels and Reponses, as "_AjouterLigne" is never used as a name. Lettering,
        // reconciliation, folio, bank, transfer account and free fields get empty or zero values.
        return AjouterLigne(LeJour, LePiece, LeFacture, LeLib, QString(), false, 0, 0, LeDebOrg, LeCreOrg, CptCode, 0, 0,
                            0, 0, LeRegl, TvaCode, LeQte, UnCode, QString(), LeGed, LeTaux, LeDateTva, LeNote,
                            LeLetPartiel, QString(), QString(), LeQte2, UnCode2, 0, LeInfosEic, 0);
    }
    void AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                           const QString& SecLib, Currency AnaDebOrg, Currency AnaCreOrg, bool ModeRapide,
                           Currency AnaQte, Currency AnaQte2) override
    {
        // SecLib and the mode are visible only in this record, while the two quantities are
        // visible only in the stored analytic line.
        Noter("AjouterAnalytique", {T(NumLgn), AnaN1, AnaN2, AnaN3, SecLib, CurrToStr(AnaDebOrg), CurrToStr(AnaCreOrg),
                                    T(ModeRapide)});
        TLigneEcriture& l = FLignes.at(size_t(NumLgn));
        // The list is created on the first analytic line and reused afterwards, so successive
        // calls add up.
        if (!l.ListeAnalytique)
            CreerListe(l);
        // The original amounts are passed a second time as the pivot amounts: no conversion is
        // made, so a test in a foreign currency sees equal figures on both sides.
        l.ListeAnalytique->Ajouter(AnaN1, AnaN2, AnaN3, AnaDebOrg, AnaCreOrg, AnaDebOrg, AnaCreOrg, ModeRapide, AnaQte,
                                   AnaQte2);
    }
    TErreurEcriture Valider(bool MajAutoCollaborateur) override
    {
        Noter("Valider", {T(MajAutoCollaborateur)});
        // Uses the counter only on success: with the initial value, two accepted calls give 1 then
        // 2, and a refusal between them changes nothing. The header and lines stay readable
        // afterwards, and the lines keep their own codes.
        return Repondre("Valider", [&] { FEcriture.ECR_CODE = ProchainEcrCode++; });
    }
    bool AutoriserCreationCompte(const QString& Compte) override
    {
        Noter("AutoriserCreationCompte", {Compte});
        // Turns the scripted code into a yes or no: true when nothing is scripted or the error
        // handler resets the code to eeOk, false for a code that stands. The empty change is there
        // because there is no state to alter.
        return Repondre("AutoriserCreationCompte", [] {}) == eeOk;
    }
    void Annuler() override
    {
        Noter("Annuler", {});
        // Drops the entry under construction, but keeps the recorded calls, the scripted answers
        // and ProchainEcrCode, so a scenario can go on after a cancellation.
        FEcriture = TEcriture{};
        FLignes.clear();
    }
    void ChargerEcriture(int EcrCode, bool RechargementLocal) override
    {
        // Loads nothing: FEcriture and FLignes keep what they hold. A test that needs a loaded
        // entry puts it there beforehand.
        Noter("ChargerEcriture", {T(EcrCode), T(RechargementLocal)});
    }
    void CplmtChgmtEcr() override
    {
        Noter("CplmtChgmtEcr", {});
        FChargementPartiel = false;
    }
    void SupprimerEcheances(int NumLgn) override
    {
        Noter("SupprimerEcheances", {T(NumLgn)});
        // Releases the list instead of emptying it, so the next AjouterEcheance makes a new one
        // stamped with the line's current code.
        FLignes.at(size_t(NumLgn)).ListeEcheances.reset();
    }
    void AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                         int EchBqeTiers, QChar EchRegl, bool ModeRapide) override
    {
        // The two bank codes are left out of the record; read them from the stored due date.
        Noter("AjouterEcheance", {T(NumLgn), T(EchDate), CurrToStr(EchMontant), T(EchValEcr), EchRegl, T(ModeRapide)});
        TLigneEcriture& l = FLignes.at(size_t(NumLgn));
        if (!l.ListeEcheances) {
            auto liste = std::make_shared<TListeEcheancesMemoire>();
            // The code has to be set before Ajouter below, which copies it into the due date.
            liste->SetLeCode(l.LE_CODE);
            l.ListeEcheances = liste;
        }
        l.ListeEcheances->Ajouter(EchDate, EchMontant, EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl, ModeRapide,
                                  KCodeVide);
    }
    void ReinitialiserCache(bool ViderObjetsASynchro) override
    {
        Noter("ReinitialiserCache", {T(ViderObjetsASynchro)});
        // Has the same effect on the entry as Annuler; the recorded name is what tells a test
        // which one the caller chose.
        FEcriture = TEcriture{};
        FLignes.clear();
    }
    void ChargerEcriturePartiel(int EcrCode, bool RechargementLocal) override
    {
        Noter("ChargerEcriturePartiel", {T(EcrCode), T(RechargementLocal)});
    }
    void MethodeErreurEcritureDefaut(TErreurEcriture& ErreurEcriture) override
    {
        // Records the code as a number and leaves the reference untouched. If a handler delegates
        // to this method, the refusal therefore stands.
        Noter("MethodeErreurEcritureDefaut", {T(int(ErreurEcriture))});
    }
    void MajVisasRevCompte() override { Noter("MajVisasRevCompte", {}); }
    void SupprimerEnregLigne(int NumLgn) override
    {
        Noter("SupprimerEnregLigne", {T(NumLgn)});
        // NumLgn must be an existing line. Later lines move down by one, so line numbers kept by
        // the caller past that point no longer match, and LE_ORDRE keeps its gap.
        FLignes.erase(FLignes.begin() + NumLgn);
    }
    void ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne) override
    {
        Noter("ModifierEnregLigneCache", {T(Index), Ligne.CPT_CODE});
        // Unlike ModifierEnregLigne, this takes no scripted answer: the line is replaced whatever
        // Reponses contains.
        FLignes.at(size_t(Index)) = Ligne;
    }

    // ---- VAT split, links, notes, documents, entry information ----
    void AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation, const QString& CodeTVA,
                          Currency Montant, TDateTime DateTaux) override
    {
        Noter("AjouterRepartTVA", {T(NumLgn), T(int(TypeTVA)), Operation, CodeTVA, CurrToStr(Montant), T(DateTaux)});
        // Keeps the code of the line and not its number. Lines made by AjouterLigne carry
        // KCodeVide, so their splits cannot be told apart by that code.
        RepartitionsTVA.push_back({FLignes.at(size_t(NumLgn)).LE_CODE, Operation, CodeTVA, Montant, DateTaux, TypeTVA});
    }
    void ValiderRepartTVA(int LeCode, TTypeTVAEncaissDecaiss TypeTVA) override
    {
        Noter("ValiderRepartTVA", {T(LeCode), T(int(TypeTVA))});
    }
    void AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override
    {
        // Links, notes and documents exist only as recorded calls; neither the header nor the
        // lines are changed by them.
        Noter("AjouterUrlEcriture", {CodeURL, T(Code), T(SynchroSelvo)});
    }
    void AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo) override
    {
        Noter("AjouterUrlLigneEcriture", {CodeURL, T(Code), T(SynchroSelvo)});
    }
    void ValiderUrls() override { Noter("ValiderUrls", {}); }
    void AjouterNoteEcriture(const QString& CodeNote, int Code) override
    {
        Noter("AjouterNoteEcriture", {CodeNote, T(Code)});
    }
    void AjouterNoteLigneEcriture(const QString& CodeNote, int Code) override
    {
        Noter("AjouterNoteLigneEcriture", {CodeNote, T(Code)});
    }
    void ValiderNotes() override { Noter("ValiderNotes", {}); }
    void AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override
    {
        Noter("AjouterGEDEcriture", {CodeGED, T(Code), T(SynchroSelvo)});
    }
    void AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo) override
    {
        Noter("AjouterGEDLigneEcriture", {CodeGED, T(Code), T(SynchroSelvo)});
    }
    void ValiderLiensGED() override { Noter("ValiderLiensGED", {}); }
    void AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa, uint16_t ASa,
                              uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour, uint16_t MoisDuJour,
                              uint16_t JourDuJour, const QString& CollVal, const QString& CollSai,
                              const QString& CodeCollaborateurEnCours) override
    {
        // Recorded in parameter order, so the two dates and the current day each take three
        // consecutive positions, year first.
        Noter("AjouterInfosEcriture", {T(CodeECR), T(NFec), T(AVa), T(MVa), T(JVa), T(ASa), T(MSa), T(JSa),
                                       T(AnneeDuJour), T(MoisDuJour), T(JourDuJour), CollVal, CollSai,
                                       CodeCollaborateurEnCours});
    }
    void ValiderInfosEcriture() override { Noter("ValiderInfosEcriture", {}); }

    // ---- Lettering, analytics, balance, supervision ----
    QString AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                            const QString& CodeLettrage, bool LettragePartiel) override
    {
        QStringList lignes;
        // A std::map is walked in key order, so the text does not depend on the order in which the
        // caller added the lines. Codes 15 and 12 dated 45001 and 45000 give "12=45000;15=45001".
        for (const auto& [code, date] : ListeLeCode)
            lignes << QStringLiteral("%1=%2").arg(code).arg(date);
        Noter("AjouterLettrage", {Compte, lignes.join(QLatin1Char(';')), CodeLettrage, T(LettragePartiel)});
        // With no scripted code the caller gets its own code back, even an empty one. The lines in
        // FLignes are not lettered here.
        if (ReponsesLettrage.empty())
            return CodeLettrage;
        QString r = ReponsesLettrage.front();
        ReponsesLettrage.pop_front();
        return r;
    }
    void MAJParametrageAnalytique() override { Noter("MAJParametrageAnalytique", {}); }
    Currency ObtenirSoldePivot() override
    {
        Noter("ObtenirSoldePivot", {});
        return SoldePivot;
    }
    bool ControlerCompteSupervise(int EcrCode, bool AfficherMessage) override
    {
        Noter("ControlerCompteSupervise", {T(EcrCode), T(AfficherMessage)});
        // Has its own queue because the answer is a bool; Reponses and the error handler play no
        // part.
        if (ReponsesSupervision.empty())
            return false;
        const bool r = ReponsesSupervision.front();
        ReponsesSupervision.pop_front();
        return r;
    }
    void CreerListeAnalytique(int NumLgn) override
    {
        Noter("CreerListeAnalytique", {T(NumLgn)});
        // Always installs a new empty list, replacing any the line already had, whereas
        // AjouterAnalytique creates one only when it is missing.
        CreerListe(FLignes.at(size_t(NumLgn)));
    }

private:
    static QString T(int v) { return QString::number(v); }
    // Twelve significant digits keep the time part of a date: 45123.75 stays "45123.75", where the
    // default of six would give "45123.8".
    static QString T(double v) { return QString::number(v, 'g', 12); }
    static QString T(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString T(uint8_t v) { return QString::number(v); }
    static QString T(uint16_t v) { return QString::number(v); }

    // The name must be the same text as the one given to Repondre, since tests use it both to find
    // calls and to script answers.
    void Noter(const char* Operation, QStringList Arguments)
    {
        Appels.push_back({QString::fromLatin1(Operation), std::move(Arguments)});
    }
    // The next scripted code of the operation; the change is applied only when it is eeOk, and
    // a code other than eeOk goes through MethodeErreurEcriture (which may reset it), as the
    // builders report a control.
    template <class F>
    TErreurEcriture Repondre(const char* Operation, F Appliquer)
    {
        TErreurEcriture r = eeOk;
        auto it = Reponses.find(QString::fromLatin1(Operation));
        // A missing queue and an exhausted one are treated alike and leave eeOk. The code is
        // removed before the handler runs, so it is used up even if the handler overrides it.
        if (it != Reponses.end() && !it->second.empty()) {
            r = it->second.front();
            it->second.pop_front();
        }
        // The handler works on r itself. If it sets eeOk, the test below applies the change and
        // the caller sees a success; otherwise the state is untouched and the code is returned.
        if (r != eeOk && FMethodeErreurEcriture)
            FMethodeErreurEcriture(r);
        if (r == eeOk)
            Appliquer();
        return r;
    }
    int NumLigneRacine(const QString& Racine) const
    {
        // Records nothing, so public methods can use it without adding a second call to Appels.
        for (size_t i = 0; i < FLignes.size(); ++i)
            if (FLignes[i].CPT_CODE.startsWith(Racine))
                return int(i);
        return -1;
    }
    static void CreerListe(TLigneEcriture& l)
    {
        auto liste = std::make_shared<TListeAnalytiqueMemoire>();
        // Copies the line's code at creation. Changing LE_CODE afterwards does not update the
        // list.
        liste->SetLeCode(l.LE_CODE);
        l.ListeAnalytique = liste;
    }
};

}  // namespace kwecompta
