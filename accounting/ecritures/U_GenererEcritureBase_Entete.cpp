// The shared base of the entry builders, the entry as a whole: the header's record, columns and
// reading, the loads with the lines' records and lists, the IN block, the copy back to the online
// copy and the conversion gap's account.
#include "accounting/ecritures/U_GenererEcritureBase.h"

#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/U_NumerotationComptes.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_CopieBrivola.h"
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace genecr_base_entete {

// Gives a null QChar for an empty string, since at(0) requires at least one character.
QChar PremierCaractere(const QString& S) { return S.isEmpty() ? QChar() : S.at(0); }

}  // namespace genecr_base_entete

// ---- Entry ----

TErreurEcriture TGenererEcritureBase::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode,
                                                       bool EcrExt, const QString& EcrRef, int EcrTypeFacture)
{
    // This shorter form passes the document reference already in the header, so changing the other
    // columns leaves ECR_GED as it was.
    return ModifierEcriture(EcrAnnee, EcrMois, JnlCode, EcrExt, EcrRef, FEcriture.ECR_GED, EcrTypeFacture);
}

void TGenererEcritureBase::ChargerEcriture(int EcrCode, bool RechargementLocal)
{
    // The false asks for a full load, where ChargerEcriturePartiel passes true. The journal is
    // noted afterwards because NoterJournalCharge reads the header that Charger fills.
    Charger(EcrCode, false, RechargementLocal);
    NoterJournalCharge();
}

void TGenererEcritureBase::ChargerEcriturePartiel(int EcrCode, bool RechargementLocal)
{
    Charger(EcrCode, true, RechargementLocal);
    NoterJournalCharge();
}

// Remembers the journal the entry had when loaded. RenommerPieceAncienJournal later builds the old
// piece prefix from JnlOrg, so this must run before the header's journal is changed.
void TGenererEcritureBase::NoterJournalCharge()
{
    if (!JournalOrigineAuChargement())
        return;
    JnlOrg = FEcriture.JNL_CODE;
    // Rearms the renaming message, so a newly loaded entry can announce its own renaming.
    MsgPieceKWEAfficher = false;
}

// Controls the entry first, then sends the header, then the lines with their balance updates, and
// finally records the task. The callback lets the control ask whether the online entry exists only
// if it needs to know.
void TGenererEcritureBase::CopierDansBrivola()
{
    TCopieBrivola::Controler(FEcriture.ECR_CODE, FEcriture.JNL_CODE, [this] { return EcrBrivolaExiste(); });
    CopierEnteteEnLigne();
    bool lettrage = false;
    for (const auto& l : ListeLigneEcr) {
        // The lettering is cleared on a copy, so the cached line keeps its own code while the
        // online line goes out without one.
        TLigneEcriture copie = *l;
        if (!copie.LE_LET.isEmpty()) {
            copie.LE_LET.clear();
            lettrage = true;
        }
        CopierLigneEnLigne(copie);
        // The balance is updated line by line with the amounts in the entry's currency, at the
        // date formed from the entry's year and month and the line's day.
        TCopieBrivola::MajBalanceEnLigne(l->CPT_CODE, l->LE_DEB_ORG, l->LE_CRE_ORG,
                                         EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, l->LE_JOUR));
    }
    // Created after the loop, because the flag is final only once the last line has been looked
    // at: one lettered line is enough to set it.
    TCopieBrivola::CreerTache(FEcriture.ECR_CODE, lettrage);
}

// ---- Loading ----

TGenererEcritureBase::TCachesChargement::TCachesChargement() = default;
// Defined here, where the headers that declare the cache types are included: a std::unique_ptr
// needs the complete type to destroy what it owns.
TGenererEcritureBase::TCachesChargement::~TCachesChargement() = default;

// Builds a line from the dataset's current row without moving the cursor, so the caller drives the
// loop. The due date and analytic lists stay unset; ChargerListesLigne fills them separately.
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
    // The column is text but the line holds one character: the first is kept, and an empty column
    // gives a null character.
    l->LE_REGL = genecr_base_entete::PremierCaractere(c("LE_REGL")->AsString());
    l->LE_ORDRE = c("LE_ORDRE")->AsInteger();
    l->CPT_CODE = c("CPT_CODE")->AsString();
    l->TVA_CODE = c("TVA_CODE")->AsString();
    l->LE_QTE = c("LE_QTE")->AsCurrency();
    // Looked up only on request, so a caller whose query does not select LE_CPT_TRF can pass
    // false. LE_INFOS_EIC works the same way with its own flag.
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
    // An empty unit is held as a single space, so code comparing units of a loaded line must
    // expect " " and not an empty string. The second unit follows the same rule.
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
    // Both lists are dropped first, so a line that no longer qualifies does not keep lists from an
    // earlier load.
    Ligne.ListeEcheances.reset();
    Ligne.ListeAnalytique.reset();
    // The two settings are read once per caches object, and the later lines of the same load reuse
    // the answers.
    if (!Caches.ParametresLus) {
        Caches.GestionEcheances = GestionEcheances();
        Caches.AvecAnalytique = DossierAvecAnalytique();
        Caches.ParametresLus = true;
    }
    // Due dates are loaded only for third-party accounts. Other lines keep a null list, which code
    // using ListeEcheances has to allow for.
    if (Caches.GestionEcheances && EstCompteTiers(Ligne.CPT_CODE)) {
        // Built at the first line that needs it and keyed by the entry, not the line, so the
        // following lines share it. An entry without a third-party line does not create it.
        if (!Caches.Echeances)
            Caches.Echeances = std::make_unique<TCacheEcheanceEcriture>(FEcriture.ECR_CODE);
        std::shared_ptr<IListeEcheances> liste = NouvelleListeEcheances();
        liste->SetExportIN(ExportIN());
        liste->ChargerEcheances(Ligne.LE_CODE, Caches.Echeances.get());
        Ligne.ListeEcheances = std::move(liste);
    }
    // Unlike due dates, this does not depend on the account: when the dossier uses analytics, the
    // line gets a list even if nothing is found to put in it.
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
    // Completes an entry loaded partially. The flag is lowered first, then the lists are loaded
    // for the lines already in memory; the lines themselves are not read again.
    FChargementPartiel = false;
    // One caches object serves the whole loop, so lines share the settings and the entry's
    // records; it is released on return.
    TCachesChargement caches;
    for (auto& l : ListeLigneEcr)
        ChargerListesLigne(*l, caches);
}

// ---- IN interchange file ----

void TGenererEcritureBase::EcrireFichierIN()
{
    // Plain pointers that own nothing: the lines still belong to ListeLigneEcr, which must not
    // lose a line while the block is being built.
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
    // Builds the header in memory from the entered values and writes nothing to a table.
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
    // The online date starts at today, whereas LireEnteteEcriture takes it from the record.
    e.ECR_BRIVOLA = Date();
    e.ECR_TYPE_FACT = EcrTypFacture;
    return e;
}

// Fills the columns of a record the caller has already put in insert or edit mode; posting is left
// to the caller too.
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
    // The entry collaborator and date are refreshed at each write, so they describe the latest
    // one, while the ECR_COL_ORG and ECR_DATE_ORG pair below is kept apart.
    f("ECR_COL_SAI")->SetAsString(CodeCollaborateurEnCours());
    f("ECR_DATE_SAI")->SetAsDateTime(Date());
    f("ECR_TYPE_FACT")->SetAsInteger(EcrTypFacture);
    // Without Origine the original collaborator, the original date and the status stay untouched,
    // which means that EcrStatut is ignored in that case.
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
    // The code comes from the caller and not from the dataset, so the current row must already be
    // that entry's.
    e.ECR_CODE = EcrCode;
    e.ECR_ANNEE = uint16_t(f("ECR_ANNEE")->AsInteger());
    e.ECR_MOIS = uint8_t(f("ECR_MOIS")->AsInteger());
    e.ECR_MON = genecr_base_entete::PremierCaractere(f("ECR_MON")->AsString());
    e.ECR_EXT = f("ECR_EXT")->AsBoolean();
    e.ECR_REF = f("ECR_REF")->AsString();
    e.JNL_CODE = f("JNL_CODE")->AsString();
    e.ECR_GED = f("ECR_GED")->AsString();
    e.ECR_BRIVOLA = f("ECR_BRIVOLA")->AsDateTime();
    e.ECR_STATUT = ConvertirEnEcrStatut(f("ECR_STATUT")->AsInteger());
    // When the flag is false the two columns are not looked up, and the fields keep the values a
    // new TEcriture starts with.
    if (AvecEicEtFacture) {
        e.ECR_EIC = f("ECR_EIC")->AsInteger();
        e.ECR_TYPE_FACT = f("ECR_TYPE_FACT")->AsInteger();
    }
    return e;
}

// ---- Conversion gap ----

QString TGenererEcritureBase::CompteEcartConversion(Currency Ecart, Currency& Debit, Currency& Credit,
                                                    QString& Libelle)
{
    QString parametre;
    // The sign picks the side and the setting. A gap of 0.03 sets Credit to 0.03, a gap of -0.03
    // sets Debit to 0.03. Only one of the two is written, so the caller must have set the other to
    // zero beforehand.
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
    // A configured account that is missing from the chart is created on the spot.
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(compte), {}))
        CreerCompteManquant(compte, QStringLiteral("Ecart de conversion"));
    // Searching again checks that the creation succeeded and puts the cursor on the account's row,
    // from which the label is read just below.
    if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(compte), {}))
        throw EGestion(QStringLiteral("Compte non renseigné !"));
    Libelle = comptes.FieldByName(QStringLiteral("CPT_LIB"))->AsString();
    return compte;
}

// Keeps the gap line in a member for later use. The amounts go to the year's currency fields only;
// LE_DEB_ORG, LE_CRE_ORG and the remaining fields keep whatever they held.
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
