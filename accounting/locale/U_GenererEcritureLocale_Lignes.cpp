// Adding lines to the memory builder's entry: the public forms, the clean-up, the input checks,
// the line control, the memory row with its pivot amounts and balance movement, the queries.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ChampsLigneEcriture.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_KweMessageDlg.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"

#include <algorithm>

namespace {

TDateTime DateLigne(const TEcriture& E, int Jour)
{
    return EncodeDate(E.ECR_ANNEE, E.ECR_MOIS, std::min(Jour, KWEDateHeure::NbJoursMois(E.ECR_MOIS, E.ECR_ANNEE)));
}

void Nettoyer(QString& S)
{
    S.replace(QLatin1Char('"'), QLatin1Char(' '));
    S.remove(QLatin1Char('\t'));
}

}  // namespace

TLigneEcriture TGenererEcritureLocale::ControlerChaineEnregEcr(TLigneEcriture Ligne)
{
    Nettoyer(Ligne.LE_LIB);
    Nettoyer(Ligne.LE_PIECE);
    Nettoyer(Ligne.LE_FACTURE);
    return Ligne;
}

TErreurEcriture TGenererEcritureLocale::AjouterLigne(
    uint8_t LeJour, const QString& LePiece, const QString& LeFacture, const QString& LeLib, const QString& LeLet,
    bool LeLetP1, TDateTime LeRapp, TDateTime LeAnc, Currency LeDebOrg, Currency LeCreOrg, const QString& CptCode,
    int LeFolio, int LeValEcr, int LeBqeDossier, int LeBqeTiers, QChar LeRegl, const QString& TvaCode, Currency LeQte,
    const QString& UnCode, const QString& LeCptTrf, const QString& LeGed, double LeTaux, TDateTime LeDateTva,
    const QString& LeNote, bool LeLetPartiel, const QString& LeChampLibre1, const QString& LeChampLibre2,
    Currency LeQte2, const QString& UnCode2, TDateTime LeDateLet, const QString& LeInfosEic, int OrigineAnaLECode)
{
    TLigneEcriture l;
    l.LE_CODE = KCodeVide;
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_FACTURE = LeFacture;
    l.LE_LIB = LeLib;
    l.LE_LET = LeLet;
    l.LE_LETP1 = LeLetP1;
    l.LE_RAPP = LeRapp;
    l.LE_ANC = LeAnc;
    l.LE_DEB_ORG = KWEFormater::ArrondiMonnetaire(LeDebOrg.ToDouble());
    l.LE_CRE_ORG = KWEFormater::ArrondiMonnetaire(LeCreOrg.ToDouble());
    l.CPT_CODE = CptCode.trimmed().toUpper();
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
    l.LE_ORDRE = NbLignes();
    l.Origine_Ana_LE_CODE = OrigineAnaLECode;
    return AjouterEnregLigne(l, -1);
}

TErreurEcriture TGenererEcritureLocale::_AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                      const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                      const QString& CptCode, const QString& TvaCode, double LeTaux,
                                                      TDateTime LeDateTva, QChar LeRegl, Currency LeQte,
                                                      const QString& UnCode, const QString& LeGed,
                                                      const QString& LeNote, bool LeLetPartiel, Currency LeQte2,
                                                      const QString& UnCode2, const QString& LeInfosEic)
{
    return AjouterLigne(LeJour, LePiece, LeFacture, LeLib, QString(), false, 0, 0, LeDebOrg, LeCreOrg, CptCode, 0, 0, 0,
                        0, LeRegl, TvaCode, LeQte, UnCode, QString(), LeGed, LeTaux, LeDateTva, LeNote, LeLetPartiel,
                        QString(), QString(), LeQte2, UnCode2, 0, LeInfosEic, -1);
}

TErreurEcriture TGenererEcritureLocale::AjouterEnregLigne(const TLigneEcriture& EnregLigne, int IndexInsert)
{
    TLigneEcriture l = ControlerChaineEnregEcr(EnregLigne);
    const TErreurEcriture r = ExportIN() ? ControlerLigne(l) : EnregistrerLigneLocale(l);
    if (r != eeOk)
        return r;
    l.LE_CODE = ExportIN() ? KCodeExportIN
                           : KbmMemTableLigneEcritureLocal.FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
    auto copie = std::make_unique<TLigneEcriture>(l);
    if (IndexInsert >= 0 && size_t(IndexInsert) <= ListeLigneEcr.size())
        ListeLigneEcr.insert(ListeLigneEcr.begin() + IndexInsert, std::move(copie));
    else
        ListeLigneEcr.push_back(std::move(copie));
    // In IN mode the dossier base may be closed: no key can then be read.
    if (!ExportIN() || DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected())
        CalculerAnalytiqueLigne(l);
    return r;
}

TErreurEcriture TGenererEcritureLocale::InsererEnregLigne(int Index, const TLigneEcriture& EnregLigne)
{
    const TErreurEcriture r = AjouterEnregLigne(EnregLigne, Index);
    if (r != eeOk)
        return r;
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    for (size_t i = size_t(Index) + 1; i < ListeLigneEcr.size(); ++i) {
        TLigneEcriture& l = *ListeLigneEcr[i];
        ++l.LE_ORDRE;
        if (!ExportIN() && t.Locate(QStringLiteral("LE_CODE"), Variant(l.LE_CODE), {})) {
            t.Edit();
            t.FieldByName(QStringLiteral("LE_ORDRE"))->SetAsInteger(l.LE_ORDRE);
            t.Post();
        }
    }
    return r;
}

TErreurEcriture TGenererEcritureLocale::Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                     const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                     const QString& CptCode1, const QString& CptCode2,
                                                     const QString& CptTVA, const QString& TVACode,
                                                     const QString& LePieceTVA, const QString& LeFactureTVA,
                                                     const QString& LeLibTVA, Currency LeDebOrgTVA,
                                                     Currency LeCreOrgTVA)
{
    const QChar R = QLatin1Char('R');
    TErreurEcriture r = _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeDebOrg, LeCreOrg, CptCode1, TVACode, 1, 0, R,
                                      Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                                      QString());
    if (r != eeOk)
        return r;
    if (!CptTVA.isEmpty()) {
        r = _AjouterLigne(LeJour, LePieceTVA, LeFactureTVA, LeLibTVA, LeDebOrgTVA, LeCreOrgTVA, CptTVA, QString(), 1, 0,
                          R, Currency(), QString(), QString(), QString(), false, Currency(), QString(), QString());
        if (r != eeOk)
            return r;
    }
    return _AjouterLigne(LeJour, LePiece, LeFacture, LeLib, LeCreOrg + LeCreOrgTVA, LeDebOrg + LeDebOrgTVA, CptCode2,
                         QString(), 1, 0, R, Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                         QString());
}

void TGenererEcritureLocale::ControlerSaisieLigne(const TLigneEcriture& Ligne)
{
    const int a = FEcriture.ECR_ANNEE, m = FEcriture.ECR_MOIS, j = Ligne.LE_JOUR;
    if (!KWEDateHeure::VerifDate(a, m, j))
        throw EGestion(QString::asprintf("Date incorrecte (%.2d/%.2d/%.2d) !", j, m, a));
    const TDateTime date = EncodeDate(a, m, j);
    if (date < DateDebutExerciceEnCours())
        throw EGestion(QStringLiteral("La date d'une écriture ne peut être inférieure à l'exercice en cours !"));
    const bool deb = Ligne.LE_DEB_ORG != Currency(), cre = Ligne.LE_CRE_ORG != Currency();
    if (!FSaisieMasque && !deb && !cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne sans débit ni crédit !"));
    if (deb && cre)
        throw EGestion(QStringLiteral("Impossible d'enregistrer une ligne avec débit et crédit !"));
    if (!ListeLigneEcr.empty()) {
        const TDateTime fin = DateFinExerciceEnCours();
        const TDateTime premiere = DateLigne(FEcriture, ListeLigneEcr.front()->LE_JOUR);
        if ((premiere <= fin) != (date <= fin))
            throw EGestion(QStringLiteral("Impossible de créer une écriture à cheval sur N et N+1 !"));
    }
}

TErreurEcriture TGenererEcritureLocale::ControlerLigne(const TLigneEcriture& Ligne)
{
    if (!FControles)
        return eeOk;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const Variant cpt(Ligne.CPT_CODE);
    TErreurEcriture r = eeOk;
    if (dm->TableCOLLECTIF()->Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeColInterdit;
    else if (!dm->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), cpt, {}))
        r = eeCptCodeNonTrouve;
    if (r == eeOk) {
        // The N+1 warning is given once per entry.
        const bool dejaAverti = AvertNp1;
        r = ControlerDate(Ligne.LE_JOUR, FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE, FEcriture.JNL_CODE);
        if (r == eeSupN && dejaAverti)
            r = eeOk;
    }
    if (r == eeOk) {
        TKWETable* j = dm->TableJOURNAL();
        if (!j->Locate(QStringLiteral("JNL_CODE"), Variant(FEcriture.JNL_CODE), {}))
            throw EGestion(QStringLiteral("Journal \"%1\" non trouvé !").arg(FEcriture.JNL_CODE));
        r = ControlerNatureJournalLigne(j->FieldByName(QStringLiteral("JNL_NATURE"))->AsInteger(), Ligne.CPT_CODE,
                                        Ligne.LE_DEB_ORG, Ligne.LE_CRE_ORG);
    }
    if (r != eeOk)
        TraiterErreurEcriture(r);
    return r;
}

bool TGenererEcritureLocale::AutoriserCreationCompte(const QString& Compte)
{
    const QChar c = CategorieCompte(Compte);
    const QString code = c == QLatin1Char('C') ? QStringLiteral("CCCC")
                         : c == QLatin1Char('F') ? QStringLiteral("CCCF")
                                                 : QStringLiteral("CCCG");
    return AccesFonction(CodeCollaborateurEnCours(), code, CodeDossierEnCours());
}

TErreurEcriture TGenererEcritureLocale::EnregistrerLigneLocale(TLigneEcriture& Ligne)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    if (FCreerCompte) {
        const Variant cpt(Ligne.CPT_CODE);
        if (!dm->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), cpt, {})
            && !dm->TableCOLLECTIF()->Locate(QStringLiteral("CPT_CODE"), cpt, {})) {
            if (!(FGenCompteAuto || FAutoriserCreationCptSansFct || AutoriserCreationCompte(Ligne.CPT_CODE)))
                return eeCptInterdit;
            CreerCompteLigne(Ligne.CPT_CODE, QString());
        }
    }
    ControlerSaisieLigne(Ligne);
    const TErreurEcriture r = ControlerLigne(Ligne);
    if (r != eeOk)
        return r;
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    const bool nouvelle = Ligne.LE_CODE == KCodeVide;
    int code = Ligne.LE_CODE;
    QString ancCompte;
    Currency ancDebPiv, ancCrePiv;
    TDateTime ancDate = 0;
    bool ancAvantRevision = false, ancDansExercice = false;
    // Read only for a line rewritten: a new line needs neither date.
    TDateTime revision = 0, fin = 0;
    if (nouvelle) {
        code = NouveauCodeLigne();
        t.Append();
    } else {
        if (!t.Locate(QStringLiteral("LE_CODE"), Variant(code), {}))
            throw EGestion(QString::asprintf("Ligne %d non trouvée", code));
        ancCompte = f("CPT_CODE")->AsString();
        ancDebPiv = f("LE_DEB_PIV")->AsCurrency();
        ancCrePiv = f("LE_CRE_PIV")->AsCurrency();
        ancDate = DateLigne(FEcriture, f("LE_JOUR")->AsInteger());
        revision = DateRevision();
        fin = DateFinExerciceEnCours();
        ancAvantRevision = ancDate <= revision;
        ancDansExercice = ancDate <= fin;
        t.Edit();
    }
    const TDateTime date = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, Ligne.LE_JOUR);
    Currency debPiv = Ligne.LE_DEB_ORG, crePiv = Ligne.LE_CRE_ORG;
    // A failed write leaves the row as it was: a new row is dropped, an existing one keeps its
    // old values instead of staying half-written in edit state.
    try {
        if (nouvelle)
            f("LE_CODE")->SetAsInteger(code);
        EcrireChampsLigneEcriture(t, FEcriture, Ligne, date, true, debPiv, crePiv);
        if (FSurAvantValiderLIGNE_ECRITURE)
            FSurAvantValiderLIGNE_ECRITURE(this);
        t.Post();
    } catch (...) {
        if (t.State() != dsBrowse)
            t.Cancel();
        throw;
    }
    t.Locate(QStringLiteral("LE_CODE"), Variant(code), {});
    KWELog::Ecrire(QStringLiteral("Resynchronisation de la ligne d'écriture"));
    if (EcrBrivolaExiste()) {
        PreparerCompteSelvo(Ligne.CPT_CODE);
        PreparerLigneEcritureSelvo(Ligne, debPiv, crePiv);
    }
    auto mouvement = [this](const QString& Cpt, Currency Deb, Currency Cre, TDateTime Date) {
        AjouterMouvementBalance(Cpt, IgnorerSynchroMySQL(), Deb, Cre, Date, FIgnorerRazVisasRevNp1, true, false);
    };
    if (nouvelle) {
        mouvement(Ligne.CPT_CODE, debPiv, crePiv, date);
    } else if (ancCompte != Ligne.CPT_CODE || ancAvantRevision != (date <= revision) || ancDansExercice != (date <= fin)) {
        mouvement(ancCompte, Currency() - ancDebPiv, Currency() - ancCrePiv, ancDate);
        mouvement(Ligne.CPT_CODE, debPiv, crePiv, date);
    } else if (debPiv != ancDebPiv || crePiv != ancCrePiv) {
        mouvement(Ligne.CPT_CODE, debPiv - ancDebPiv, crePiv - ancCrePiv, date);
    }
    return eeOk;
}

void TGenererEcritureLocale::CreerCompteLigne(const QString& Code, const QString& Libelle)
{
    TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
    const std::vector<TKWETable*> verrou{&comptes};
    if (!FReglagesTVANouveauCompte)
        FReglagesTVANouveauCompte = LireReglagesTVANouveauCompte();
    const TDefautsNouveauCompte defauts = DefautsNouveauCompte(Code, *FReglagesTVANouveauCompte);
    if (!comptes.Active())
        comptes.Open();
    KWEBdd::BloquerTables(verrou);
    try {
        comptes.Append();
        try {
            comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(Code);
            comptes.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(defauts.Categorie));
            comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(Libelle);
            comptes.FieldByName(QStringLiteral("CPT_TYPE_TVA"))->SetAsString(defauts.TypeTVA);
            comptes.FieldByName(QStringLiteral("CPT_LETTRABLE"))->SetAsString(defauts.Lettrable);
            comptes.Post();
        } catch (...) {
            if (comptes.State() != dsBrowse)
                comptes.Cancel();
            throw;
        }
        if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(Code), {}))
            throw EGestion(QStringLiteral("Impossible de créer le compte !"));
    } catch (...) {
        KWEBdd::DebloquerTables(verrou);
        throw;
    }
    KWEBdd::DebloquerTables(verrou);
    if (!AutoriserCreationCompte(Code))
        KWELog::Ecrire(QStringLiteral("TGenererEcritureLocale.CreerCompteLigne"),
                       QStringLiteral("Compte %1 créé sans le droit de création par le collaborateur %2")
                           .arg(Code, CodeCollaborateurEnCours()));
    if (FGenCompteAuto) {
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Compte Créé: [%1] %2").arg(Code, Libelle));
        return;
    }
    const TFicheCompteCreee fiche = FicheCompteCreee();
    if (!fiche) {
        KWELog::Ecrire(QStringLiteral("TGenererEcritureLocale.CreerCompteLigne"),
                       QStringLiteral("Compte Créé: [%1] %2").arg(Code, Libelle));
        return;
    }
    while (!fiche(comptes, FAutoriserCreationCptSansFct))
        KweMessageDlg::Afficher(QStringLiteral("Vous devez impérativement valider le compte !"), mtWarning,
                                TMsgDlgButtons{mbOK});
}

bool TGenererEcritureLocale::IndiceLigneExiste(int IndiceLigne) { return IndiceLigne >= 0 && IndiceLigne < NbLignes(); }

Currency TGenererEcritureLocale::MontantLigne(int NumLigne)
{
    if (!IndiceLigneExiste(NumLigne))
        return Currency();
    const TLigneEcriture& l = *ListeLigneEcr[size_t(NumLigne)];
    return l.LE_CRE_ORG != Currency() ? l.LE_CRE_ORG : l.LE_DEB_ORG;
}

int TGenererEcritureLocale::NumLigneTVA()
{
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (ListeLigneEcr[i]->CPT_CODE.startsWith(QLatin1String("445")))
            return int(i);
    return -1;
}

int TGenererEcritureLocale::NumLigneTiers()
{
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i) {
        const QChar c = CategorieCompte(ListeLigneEcr[i]->CPT_CODE);
        if (c == QLatin1Char('C') || c == QLatin1Char('F'))
            return int(i);
    }
    return -1;
}

int TGenererEcritureLocale::NumLigneRacineCpt(const QString& Racine, int Position)
{
    int vu = 0;
    const int voulu = std::max(Position, 1);
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i) {
        const QString& cpt = ListeLigneEcr[i]->CPT_CODE;
        if (cpt.length() < Racine.length() || !cpt.startsWith(Racine))
            continue;
        if (++vu == voulu)
            return int(i);
    }
    return -1;
}

Currency TGenererEcritureLocale::ObtenirSoldePivot()
{
    TKWEMemTable& t = KbmMemTableLigneEcritureLocal;
    if (t.RecordCount() == 0)
        return Currency();
    return t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
}
