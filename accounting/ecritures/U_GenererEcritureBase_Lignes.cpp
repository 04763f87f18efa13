// The shared base of the entry builders: the public forms of adding and changing a line, due
// dates and analytic lines in short form, lettering removal, the lists of a loaded line, the IN
// block, the header's record and columns, the automatic analytic split and the conversion gap's
// account.
#include "accounting/ecritures/U_GenererEcritureBase.h"

#include "accounting/analytique/U_UtilsAnalytique.h"
#include "accounting/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace genecr_base_lignes {

void Nettoyer(QString& S)
{
    S.replace(QLatin1Char('"'), QLatin1Char(' '));
    S.remove(QLatin1Char('\t'));
}

Currency Arrondi(Currency C) { return KWEFormater::ArrondiMonnetaire(C.ToDouble()); }

QChar PremierCaractere(const QString& S) { return S.isEmpty() ? QChar() : S.at(0); }

}  // namespace genecr_base_lignes

TLigneEcriture TGenererEcritureBase::ControlerChaineEnregEcr(TLigneEcriture Ligne)
{
    genecr_base_lignes::Nettoyer(Ligne.LE_LIB);
    genecr_base_lignes::Nettoyer(Ligne.LE_PIECE);
    genecr_base_lignes::Nettoyer(Ligne.LE_FACTURE);
    return Ligne;
}

TLigneEcriture& TGenererEcritureBase::LigneModifiable(int NumLgn)
{
    if (NumLgn < 0 || size_t(NumLgn) >= ListeLigneEcr.size())
        throw EGestion(QStringLiteral("Indice de liste hors limites (%1)").arg(NumLgn));
    return *ListeLigneEcr[size_t(NumLgn)];
}

// ---- Adding lines ----

TErreurEcriture TGenererEcritureBase::AjouterLigne(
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
    l.LE_DEB_ORG = genecr_base_lignes::Arrondi(LeDebOrg);
    l.LE_CRE_ORG = genecr_base_lignes::Arrondi(LeCreOrg);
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
    l.LE_ORDRE = int(ListeLigneEcr.size());
    l.Origine_Ana_LE_CODE = OrigineAnaLECode;
    return AjouterEnregLigne(l, -1);
}

TErreurEcriture TGenererEcritureBase::_AjouterLigne(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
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

TErreurEcriture TGenererEcritureBase::Contrepartie(uint8_t LeJour, const QString& LePiece, const QString& LeFacture,
                                                   const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                   const QString& CptCode1, const QString& CptCode2,
                                                   const QString& CptTVA, const QString& TVACode,
                                                   const QString& LePieceTVA, const QString& LeFactureTVA,
                                                   const QString& LeLibTVA, Currency LeDebOrgTVA, Currency LeCreOrgTVA)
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

// ---- Changing a line ----

TErreurEcriture TGenererEcritureBase::ModifierLigne(int Index, uint8_t LeJour, const QString& LePiece,
                                                    const QString& LeLib, Currency LeDebOrg, Currency LeCreOrg,
                                                    const QString& CptCode, const QString& TvaCode, Currency LeQte,
                                                    const QString& UnCode, const QString& LeFacture, Currency LeQte2,
                                                    const QString& UnCode2)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_JOUR = LeJour;
    l.LE_PIECE = LePiece;
    l.LE_LIB = LeLib;
    l.LE_DEB_ORG = LeDebOrg;
    l.LE_CRE_ORG = LeCreOrg;
    l.CPT_CODE = CptCode;
    l.TVA_CODE = TvaCode;
    l.LE_QTE = LeQte;
    l.UN_CODE = UnCode;
    l.LE_FACTURE = LeFacture;
    l.LE_QTE2 = LeQte2;
    l.UN_CODE2 = UnCode2;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierJourLigne(int Index, uint8_t LeJour)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_JOUR = LeJour;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierPieceLigne(int Index, const QString& LePiece)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_PIECE = LePiece;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierFactureLigne(int Index, const QString& LeFacture)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_FACTURE = LeFacture;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierLibelleLigne(int Index, const QString& LeLibelle)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_LIB = LeLibelle;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierGedLigne(int Index, const QString& LeGed)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_GED = LeGed;
    return ModifierEnregLigne(Index, l);
}

TErreurEcriture TGenererEcritureBase::ModifierReglementLigne(int Index, QChar LeRegl)
{
    TLigneEcriture l = Lignes(Index);
    l.LE_REGL = LeRegl;
    return ModifierEnregLigne(Index, l);
}

void TGenererEcritureBase::ModifierEnregLigneCache(int Index, const TLigneEcriture& Ligne)
{
    *ListeLigneEcr.at(size_t(Index)) = Ligne;
}

void TGenererEcritureBase::InsererLigneCache(const TLigneEcriture& Ligne, int IndexInsert)
{
    auto copie = std::make_unique<TLigneEcriture>(Ligne);
    if (IndexInsert >= 0 && size_t(IndexInsert) <= ListeLigneEcr.size())
        ListeLigneEcr.insert(ListeLigneEcr.begin() + IndexInsert, std::move(copie));
    else
        ListeLigneEcr.push_back(std::move(copie));
}

// ---- Entry ----

TErreurEcriture TGenererEcritureBase::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode,
                                                       bool EcrExt, const QString& EcrRef, int EcrTypeFacture)
{
    return ModifierEcriture(EcrAnnee, EcrMois, JnlCode, EcrExt, EcrRef, FEcriture.ECR_GED, EcrTypeFacture);
}

void TGenererEcritureBase::ChargerEcriture(int EcrCode, bool RechargementLocal)
{
    Charger(EcrCode, false, RechargementLocal);
}

void TGenererEcritureBase::ChargerEcriturePartiel(int EcrCode, bool RechargementLocal)
{
    Charger(EcrCode, true, RechargementLocal);
}

void TGenererEcritureBase::CopierDansBrivola()
{
    TCopieBrivola::Controler(FEcriture.ECR_CODE, FEcriture.JNL_CODE, [this] { return EcrBrivolaExiste(); });
    CopierEnteteEnLigne();
    bool lettrage = false;
    for (const auto& l : ListeLigneEcr) {
        TLigneEcriture copie = *l;
        if (!copie.LE_LET.isEmpty()) {
            copie.LE_LET.clear();
            lettrage = true;
        }
        CopierLigneEnLigne(copie);
        TCopieBrivola::MajBalanceEnLigne(l->CPT_CODE, l->LE_DEB_ORG, l->LE_CRE_ORG,
                                         EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, l->LE_JOUR));
    }
    TCopieBrivola::CreerTache(FEcriture.ECR_CODE, lettrage);
}

// ---- Links, notes and document references ----

const char* TGenererEcritureBase::ColonneTexte(TTexteEcriture Genre, bool DeLigne)
{
    switch (Genre) {
    case TTexteEcriture::Url:
        return DeLigne ? "LE_URL" : "ECR_URL";
    case TTexteEcriture::Note:
        return DeLigne ? "LE_NOTE" : "ECR_NOTE";
    case TTexteEcriture::Ged:
        break;
    }
    return DeLigne ? "LE_GED" : "ECR_GED";
}

void TGenererEcritureBase::AjouterUrlEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Url, false, CodeURL, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterUrlLigneEcriture(const QString& CodeURL, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Url, true, CodeURL, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterNoteEcriture(const QString& CodeNote, int Code)
{
    EcrireTexteEcriture(TTexteEcriture::Note, false, CodeNote, Code, false);
}
void TGenererEcritureBase::AjouterNoteLigneEcriture(const QString& CodeNote, int Code)
{
    EcrireTexteEcriture(TTexteEcriture::Note, true, CodeNote, Code, false);
}
void TGenererEcritureBase::AjouterGEDEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Ged, false, CodeGED, Code, SynchroSelvo);
}
void TGenererEcritureBase::AjouterGEDLigneEcriture(const QString& CodeGED, int Code, bool SynchroSelvo)
{
    EcrireTexteEcriture(TTexteEcriture::Ged, true, CodeGED, Code, SynchroSelvo);
}

void TGenererEcritureBase::ValiderRepartTVA(int, TTypeTVAEncaissDecaiss) {}
void TGenererEcritureBase::ValiderUrls() {}
void TGenererEcritureBase::ValiderNotes() {}
void TGenererEcritureBase::ValiderLiensGED() {}
void TGenererEcritureBase::ValiderInfosEcriture() {}

// ---- Due dates and analytic lines in short form ----

void TGenererEcritureBase::_AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, QChar EchRegl)
{
    AjouterEcheance(NumLgn, EchDate, EchMontant, 0, 0, 0, EchRegl, false);
}

void TGenererEcritureBase::SupprimerEcheances(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (!l.ListeEcheances)
        return;
    l.ListeEcheances->ToutSupprimer();
    l.ListeEcheances.reset();
}

void TGenererEcritureBase::_AjouterAnalytique(int NumLgn, const QString& SecAna1, const QString& SecAna2,
                                              const QString& SecAna3, Currency MontantOrg, Currency AnaQte,
                                              Currency AnaQte2)
{
    const bool credit = MontantOrg < Currency();
    AjouterAnalytique(NumLgn, SecAna1, SecAna2, SecAna3, QString(), credit ? Currency() : MontantOrg,
                      credit ? Currency() - MontantOrg : Currency(), false, AnaQte, AnaQte2);
}

void TGenererEcritureBase::CreerListeAnalytique(int NumLgn)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    if (l.ListeAnalytique)
        return;
    std::shared_ptr<IListeAnalytique> liste = NouvelleListeAnalytique();
    liste->SetExportIN(ExportIN());
    liste->SetLeCode(l.LE_CODE);
    l.ListeAnalytique = std::move(liste);
}

void TGenererEcritureBase::AjouterAnalytique(int NumLgn, const QString& AnaN1, const QString& AnaN2,
                                             const QString& AnaN3, const QString&, Currency AnaDebOrg,
                                             Currency AnaCreOrg, bool ModeRapide, Currency AnaQte, Currency AnaQte2)
{
    CreerListeAnalytique(NumLgn);
    TLigneEcriture& l = LigneModifiable(NumLgn);
    Currency debPiv = AnaDebOrg, crePiv = AnaCreOrg;
    const QChar monnaie = MonnaieExerciceEnCours();
    if (FEcriture.ECR_MON != monnaie) {
        const TDateTime date = DateLigneCoupee(l.LE_JOUR);
        debPiv = AnaDebOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaDebOrg, l.LE_TAUX);
        crePiv = AnaCreOrg == Currency() ? Currency()
                                         : ConvertirDevise(monnaie, FEcriture.ECR_MON, date, AnaCreOrg, l.LE_TAUX);
    }
    using genecr_base_lignes::Arrondi;
    l.ListeAnalytique->Ajouter(AnaN1, AnaN2, AnaN3, Arrondi(AnaDebOrg), Arrondi(AnaCreOrg), Arrondi(debPiv),
                               Arrondi(crePiv), ModeRapide, AnaQte, AnaQte2);
    ListeCompteLigneAna.emplace(l.LE_CODE, l.CPT_CODE);
    AnalytiqueAjoutee(l, l.ListeAnalytique->Analytique(l.ListeAnalytique->Count() - 1));
}

void TGenererEcritureBase::AnalytiqueAjoutee(const TLigneEcriture&, const TAnalytique&) {}

void TGenererEcritureBase::CreerCleAnalytiqueDefaut()
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT COUNT(CR_CODE) AS CRDEFAUT FROM CLE_REPARTITION WHERE CR_CODE = "
                                                 "'#ANA'"));
    if (!q->Eof() && q->Fields()[0]->AsInteger() > 0)
        return;
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB) VALUES ('#ANA', 'Clé analytique "
                                       "par défaut')"));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO LIGNE_REPARTITION (LR_REPARTITION, LR_ORDRE, CR_CODE, LR_N1) VALUES "
                                       "(100, 0, '#ANA', '#ANA')"));
}

// ---- Lettering ----

void TGenererEcritureBase::SupprimerLettrage(const QString& CptCode, const QString& LeLet)
{
    for (const auto& l : ListeLigneEcr)
        if (l->CPT_CODE == CptCode && l->LE_LET == LeLet) {
            l->LE_LET.clear();
            l->LE_LETP1 = false;
            l->LE_LET_PARTIEL = false;
        }
    if (ExportIN())
        return;
    TLettrage lettrage(CptCode, Currency(), -1, 0);
    lettrage.DelettrerGroupe(LeLet, true);
}

void TGenererEcritureBase::DelettrerLigne(QString CptCode, QString LeLet, bool Partiel, int LeCode)
{
    if (Partiel) {
        TLettrage lettrage(CptCode, Currency(), -1, 0);
        lettrage.DelettrerLignePartiel(LeCode);
    } else {
        SupprimerLettrage(CptCode, LeLet);
    }
}

bool TGenererEcritureBase::PreparerLigneModifiee(const TLigneEcriture& Ancienne, TLigneEcriture& Nouvelle)
{
    const bool montant = (Ancienne.LE_DEB_ORG - Ancienne.LE_CRE_ORG) != (Nouvelle.LE_DEB_ORG - Nouvelle.LE_CRE_ORG);
    if (montant && Ancienne.LE_RAPP != 0)
        Nouvelle.LE_RAPP = 0;
    const bool delettrer = !Ancienne.LE_LET.isEmpty() && (montant || Ancienne.CPT_CODE != Nouvelle.CPT_CODE);
    if (delettrer) {
        Nouvelle.LE_LET.clear();
        Nouvelle.LE_LETP1 = false;
        Nouvelle.LE_LET_PARTIEL = false;
    }
    return delettrer;
}

// ---- Loading ----

TGenererEcritureBase::TCachesChargement::TCachesChargement() = default;
TGenererEcritureBase::TCachesChargement::~TCachesChargement() = default;

std::unique_ptr<TLigneEcriture> TGenererEcritureBase::LireLigneEcriture(TDataSet& Ligne, bool AvecInfosEic,
                                                                       bool AvecCompteTransfert)
{
    auto c = [&Ligne](const char* n) { return Ligne.FieldByName(QString::fromLatin1(n)); };
    auto l = std::make_unique<TLigneEcriture>();
    l->LE_CODE = c("LE_CODE")->AsInteger();
    l->LE_JOUR = uint8_t(c("LE_JOUR")->AsInteger());
    l->LE_PIECE = c("LE_PIECE")->AsString();
    l->LE_FACTURE = c("LE_FACTURE")->AsString();
    l->LE_LIB = c("LE_LIB")->AsString();
    l->LE_LET = c("LE_LET")->AsString();
    l->LE_LETP1 = c("LE_LETP1")->AsBoolean();
    l->LE_LET_PARTIEL = c("LE_LET_PARTIEL")->AsBoolean();
    l->LE_ANC = c("LE_ANC")->AsDateTime();
    l->LE_RAPP = c("LE_RAPP")->AsDateTime();
    l->LE_DEB_ORG = c("LE_DEB_ORG")->AsCurrency();
    l->LE_CRE_ORG = c("LE_CRE_ORG")->AsCurrency();
    l->LE_VAL_ECR = c("LE_VAL_ECR")->AsInteger();
    l->LE_FOLIO = c("LE_FOLIO")->AsInteger();
    l->LE_BQE_DOSSIER = c("LE_BQE_DOSSIER")->AsInteger();
    l->LE_BQE_TIERS = c("LE_BQE_TIERS")->AsInteger();
    l->LE_REGL = genecr_base_lignes::PremierCaractere(c("LE_REGL")->AsString());
    l->LE_ORDRE = c("LE_ORDRE")->AsInteger();
    l->CPT_CODE = c("CPT_CODE")->AsString();
    l->TVA_CODE = c("TVA_CODE")->AsString();
    l->LE_QTE = c("LE_QTE")->AsCurrency();
    if (AvecCompteTransfert)
        l->LE_CPT_TRF = c("LE_CPT_TRF")->AsString();
    l->LE_CHAMP_LIBRE1 = c("LE_CHAMP_LIBRE1")->AsString();
    l->LE_CHAMP_LIBRE2 = c("LE_CHAMP_LIBRE2")->AsString();
    l->LE_GED = c("LE_GED")->AsString();
    l->LE_TAUX = c("LE_TAUX")->AsFloat();
    l->LE_DATE_TVA = c("LE_DATE_TVA")->AsDateTime();
    l->LE_NOTE = c("LE_NOTE")->AsString();
    l->LE_CONV = c("LE_CONV")->AsBoolean();
    l->UN_CODE = c("UN_CODE")->AsString();
    if (l->UN_CODE.isEmpty())
        l->UN_CODE = QStringLiteral(" ");
    l->LE_QTE2 = c("LE_QTE2")->AsCurrency();
    l->UN_CODE2 = c("UN_CODE2")->AsString();
    if (l->UN_CODE2.isEmpty())
        l->UN_CODE2 = QStringLiteral(" ");
    l->LE_DATE_LET = c("LE_DATE_LET")->AsDateTime();
    if (AvecInfosEic)
        l->LE_INFOS_EIC = c("LE_INFOS_EIC")->AsString();
    return l;
}

void TGenererEcritureBase::ChargerListesLigne(TLigneEcriture& Ligne, TCachesChargement& Caches)
{
    Ligne.ListeEcheances.reset();
    Ligne.ListeAnalytique.reset();
    if (!Caches.ParametresLus) {
        Caches.GestionEcheances = GestionEcheances();
        Caches.AvecAnalytique = DossierAvecAnalytique();
        Caches.ParametresLus = true;
    }
    if (Caches.GestionEcheances && EstCompteTiers(Ligne.CPT_CODE)) {
        if (!Caches.Echeances)
            Caches.Echeances = std::make_unique<TCacheEcheanceEcriture>(FEcriture.ECR_CODE);
        std::shared_ptr<IListeEcheances> liste = NouvelleListeEcheances();
        liste->SetExportIN(ExportIN());
        liste->ChargerEcheances(Ligne.LE_CODE, Caches.Echeances.get());
        Ligne.ListeEcheances = std::move(liste);
    }
    if (Caches.AvecAnalytique) {
        if (!Caches.Analytique)
            Caches.Analytique = std::make_unique<TCacheAnalytiqueEcriture>(FEcriture.ECR_CODE);
        std::shared_ptr<IListeAnalytique> liste = NouvelleListeAnalytique();
        liste->SetExportIN(ExportIN());
        liste->ChargerAnalytique(Ligne.LE_CODE, Caches.Analytique.get());
        Ligne.ListeAnalytique = std::move(liste);
    }
}

void TGenererEcritureBase::CplmtChgmtEcr()
{
    FChargementPartiel = false;
    TCachesChargement caches;
    for (auto& l : ListeLigneEcr)
        ChargerListesLigne(*l, caches);
}

// ---- IN interchange file ----

void TGenererEcritureBase::EcrireFichierIN()
{
    std::vector<TLigneEcriture*> cache;
    cache.reserve(ListeLigneEcr.size());
    for (const auto& l : ListeLigneEcr)
        cache.push_back(l.get());
    TFichierIN::AjouterBloc(FFichierIN, TFichierIN::Bloc(FEcriture, TFichierIN::SourcesDossier(FEcriture.JNL_CODE, cache)));
}

// ---- The entry's header ----

TEcriture TGenererEcritureBase::EnteteSaisie(int EcrCode, int EcrCodeMySQL, int EcrAnnee, uint8_t EcrMois,
                                             QChar EcrMon, const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                             const QString& EcrGed, TEcrStatut EcrStatut, int EcrEic,
                                             int EcrTypFacture)
{
    TEcriture e;
    e.ECR_CODE = EcrCode;
    e.ECR_CODE_MYSQL = EcrCodeMySQL;
    e.ECR_ANNEE = uint16_t(EcrAnnee);
    e.ECR_MOIS = EcrMois;
    e.ECR_MON = EcrMon;
    e.ECR_EXT = EcrExt;
    e.ECR_REF = EcrRef;
    e.JNL_CODE = JnlCode;
    e.ECR_GED = EcrGed;
    e.ECR_STATUT = EcrStatut;
    e.ECR_EIC = EcrEic;
    e.ECR_BRIVOLA = Date();
    e.ECR_TYPE_FACT = EcrTypFacture;
    return e;
}

void TGenererEcritureBase::EcrireChampsEntete(TDataSet& Table, int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                              const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                              const QString& EcrGed, int EcrTypFacture, bool Origine,
                                              TEcrStatut EcrStatut)
{
    auto f = [&Table](const char* n) { return Table.FieldByName(QString::fromLatin1(n)); };
    f("ECR_ANNEE")->SetAsInteger(EcrAnnee);
    f("ECR_MOIS")->SetAsInteger(EcrMois);
    f("ECR_MON")->SetAsString(QString(EcrMon));
    f("ECR_EXT")->SetAsBoolean(EcrExt);
    f("ECR_REF")->SetAsString(EcrRef);
    f("JNL_CODE")->SetAsString(JnlCode);
    f("ECR_GED")->SetAsString(EcrGed);
    f("ECR_COL_SAI")->SetAsString(CodeCollaborateurEnCours());
    f("ECR_DATE_SAI")->SetAsDateTime(Date());
    f("ECR_TYPE_FACT")->SetAsInteger(EcrTypFacture);
    if (!Origine)
        return;
    f("ECR_COL_ORG")->SetAsString(CodeCollaborateurEnCours());
    f("ECR_DATE_ORG")->SetAsDateTime(Date());
    f("ECR_STATUT")->SetAsInteger(int(EcrStatut));
}

TEcriture TGenererEcritureBase::LireEnteteEcriture(TDataSet& Entete, int EcrCode, bool AvecEicEtFacture)
{
    auto f = [&Entete](const char* n) { return Entete.FieldByName(QString::fromLatin1(n)); };
    TEcriture e;
    e.ECR_CODE = EcrCode;
    e.ECR_ANNEE = uint16_t(f("ECR_ANNEE")->AsInteger());
    e.ECR_MOIS = uint8_t(f("ECR_MOIS")->AsInteger());
    e.ECR_MON = genecr_base_lignes::PremierCaractere(f("ECR_MON")->AsString());
    e.ECR_EXT = f("ECR_EXT")->AsBoolean();
    e.ECR_REF = f("ECR_REF")->AsString();
    e.JNL_CODE = f("JNL_CODE")->AsString();
    e.ECR_GED = f("ECR_GED")->AsString();
    e.ECR_BRIVOLA = f("ECR_BRIVOLA")->AsDateTime();
    e.ECR_STATUT = ConvertirEnEcrStatut(f("ECR_STATUT")->AsInteger());
    if (AvecEicEtFacture) {
        e.ECR_EIC = f("ECR_EIC")->AsInteger();
        e.ECR_TYPE_FACT = f("ECR_TYPE_FACT")->AsInteger();
    }
    return e;
}

// ---- Automatic analytics ----

void TGenererEcritureBase::RepartirAnalytiqueAutomatique(const TLigneEcriture& Ligne)
{
    const QString cle = CleRepartitionAutomatique(Ligne.CPT_CODE);
    if (!cle.isEmpty()) {
        RepartirAnalytiqueSelonCle(Ligne, cle);
    } else if (FSaisieAnaAuto) {
        CreerCleAnalytiqueDefaut();
        if (FListMsgGen)
            FListMsgGen->append(QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '%1', "
                                               "utilisation de la clé par défaut '#ANA'")
                                    .arg(Ligne.CPT_CODE));
        RepartirAnalytiqueSelonCle(Ligne, QStringLiteral("#ANA"));
    } else if (FAfficherSaisieAna) {
        OuvrirSaisieAnalytique(Ligne);
    }
}

// ---- Analytic settings ----

std::set<QString> TGenererEcritureBase::ComptesLignesAnalytiques(bool PremiereLigneSeulement) const
{
    std::set<QString> comptes;
    QStringList sansCompte;
    for (const auto& [code, compte] : ListeCompteLigneAna) {
        if (!compte.isEmpty())
            comptes.insert(compte);
        else
            sansCompte.append(QString::number(code));
    }
    if (!sansCompte.isEmpty()) {
        // Line codes are integers rendered here, never outside text.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("SELECT CPT_CODE FROM LIGNE_ECRITURE WHERE (LE_CODE IN (%1))")
                                          .arg(sansCompte.join(QLatin1Char(','))));
        for (; !q->Eof(); q->Next()) {
            comptes.insert(q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
            if (PremiereLigneSeulement)
                break;
        }
    }
    return comptes;
}

void TGenererEcritureBase::MarquerCompteAnalytique(TKWETable& Comptes, TKWETable& Parametres, const QString& Compte)
{
    if (Comptes.Locate(QStringLiteral("CPT_CODE"), Variant(Compte), {})
        && Comptes.FieldByName(QStringLiteral("CPT_ANA"))->AsString() != QStringLiteral("O")) {
        KWEBdd::EditerEnreg(Comptes);
        Comptes.FieldByName(QStringLiteral("CPT_ANA"))->SetAsString(QStringLiteral("O"));
        Comptes.Post();
    }
    const QChar premier = Compte.isEmpty() ? QChar() : Compte.at(0);
    const bool classe12345 = (premier >= QLatin1Char('1') && premier <= QLatin1Char('5'))
                             || premier == QLatin1Char('C') || premier == QLatin1Char('F');
    if (classe12345 && !Parametres.FieldByName(QStringLiteral("PAR_ANA12345"))->AsBoolean()) {
        KWEBdd::EditerEnreg(Parametres);
        Parametres.FieldByName(QStringLiteral("PAR_ANA12345"))->SetAsBoolean(true);
        Parametres.Post();
    }
}

// ---- Conversion gap ----

QString TGenererEcritureBase::CompteEcartConversion(Currency Ecart, Currency& Debit, Currency& Credit,
                                                    QString& Libelle)
{
    QString parametre;
    if (Ecart > Currency()) {
        Credit = Ecart;
        parametre = QStringLiteral("PAR_CPT_EURO_CRE");
    } else {
        Debit = Currency() - Ecart;
        parametre = QStringLiteral("PAR_CPT_EURO_DEB");
    }
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& parametrage = *dm->TablePARAMETRAGE();
    if (!parametrage.Active())
        parametrage.Open();
    const QString reglage = parametrage.FieldByName(parametre)->AsString().trimmed();
    // An empty setting names no account: completing it with zeros would create one.
    if (reglage.isEmpty())
        throw EGestion(QStringLiteral("Compte non renseigné !"));
    const QString compte = CompleterCompteZeros(reglage);
    TKWETable& comptes = *dm->TableCOMPTE();
    if (!comptes.Active())
        comptes.Open();
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(compte), {}))
        CreerCompteManquant(compte, QStringLiteral("Ecart de conversion"));
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(compte), {}))
        throw EGestion(QStringLiteral("Compte non renseigné !"));
    Libelle = comptes.FieldByName(QStringLiteral("CPT_LIB"))->AsString();
    return compte;
}

void TGenererEcritureBase::NoterLigneEcartConv(int Code, int Ordre, int Jour, const QString& Compte,
                                               const QString& Libelle, Currency Debit, Currency Credit)
{
    FLigneEcartConv.LE_CODE = Code;
    FLigneEcartConv.LE_ORDRE = Ordre;
    FLigneEcartConv.LE_JOUR = uint8_t(Jour);
    FLigneEcartConv.CPT_CODE = Compte;
    FLigneEcartConv.LE_LIB = Libelle;
    FLigneEcartConv.LE_DEB_PIV = Debit;
    FLigneEcartConv.LE_CRE_PIV = Credit;
}
