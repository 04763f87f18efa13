// The dossier's portal options on the road of an accounting program, from an installation as the
// set-up delivers it: the firm's client service (the stand-in, in process) gives dossier D1 (D001
// to the service) its "optionNorvik" array, the program runs its start-up routines, opens the
// firm's commons and the published dossier with its online copy (private MariaDB), and the
// opening's web integration runs, answered as a user would. No base is bound, no table opened and
// no option set by the test.
//
// Dossier D1 (year N from 01/07/2023 to 30/06/2024, published in real time) holds account 606000
// (VAT code N20: 20 %, deductible on 445660), line 1 of bank statement 7 (120.00, no account yet)
// and entry 102 taken from the web earlier (512000 debit 25 / 401000 credit 25). Its online copy
// holds web entry 1 waiting (HA 03/2024, "WEB1": 606000 debit 100 / 401000 credit 100), entry 40
// that is the dossier's 102 but says 26, statement 7's line put on 606000 by the client (its
// "CIRB" row) and a third party "Nouveau" on 401000 that the dossier lacks.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "accounting/web/F_ControlRecupWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Erreurs.h"
#include "platform/db/Field.h"
#include "platform/pont/PontNET.h"
#include "schema/U_MAJBase.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace optionsnorvik {

using kwebases::TDescriptionBase;
using kwebases::TLigneBase;
using kwebases::details::J;
using kwecompta::Ligne;

void Remplacer(TLigneBase& L, const QString& Colonne, const QVariant& Valeur)
{
    for (auto& [nom, valeur] : L.Valeurs)
        if (nom.compare(Colonne, Qt::CaseInsensitive) == 0) {
            valeur = Valeur;
            return;
        }
    L.Valeurs.push_back({Colonne, Valeur});
}

// The installation: the firm's accounting commons with statement 7, the reference dossier base
// (a new dossier is copied from it) with the rows above; dossiers D1 and D4 known to the client
// service as D001 and D004; the client service's SQL server.
kweinstallation::TDescriptionsInstallation DescriptionsOptions(const QString& ServeurSQL)
{
    kweinstallation::TDescriptionsInstallation d = kweinstallation::DescriptionsInstallation();
    d.ComptaCabinet = kwecompta::DescriptionComptaCabinetEcrituresLocales();
    kwebases::AjouterTablesLivrees(d.ComptaCabinet, {QStringLiteral("KWE_BANQUE")});
    d.ComptaCabinet.Lignes.push_back(Ligne(QStringLiteral("KWE_BANQUE"), {{QStringLiteral("KWE_CODE"), 7}, {QStringLiteral("KWE_JNL"), QStringLiteral("BQ")},
                                                                       {QStringLiteral("KWE_AVANC"), 0}}));

    TDescriptionBase& r = d.ReferenceCompta;
    r = kwecompta::DescriptionDossierGenEcrSuppression();
    kwebases::CompleterDescription(r, kwecompta::DescriptionComptaDossierBalance());
    std::erase_if(r.Lignes, [](const TLigneBase& l) {
        return QStringList{QStringLiteral("BALANCE"), QStringLiteral("ECRITURE"), QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("HISTO_ECRITURE"),
                           QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("ARCHIVAGE"), QStringLiteral("ECHEANCE")}
            .contains(l.Table);
    });
    for (TLigneBase& l : r.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& [colonne, valeur] : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_ED_DEF"), J(30, 6, 2023)}, {QStringLiteral("PAR_REV_DATE"), J(30, 6, 2024)},
                     {QStringLiteral("PAR_RECALCULER_BALANCE"), QStringLiteral("N")}, {QStringLiteral("PAR_CODE"), 1},
                     {QStringLiteral("PAR_NIV_ANA"), 0}, {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 0},
                     {QStringLiteral("PAR_LONG_CPT"), 6}})
                Remplacer(l, colonne, valeur);
    kwecompta::AjouterColonnes(r, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_LONG_CPT:L"));
    kwecompta::AjouterColonnes(r, QStringLiteral("COMPTE"), QStringLiteral("TVA_CODE:T16"));
    for (const auto& [code, lib, tva] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"606000", "Fournitures", "N20"}, {"445660", "TVA déductible", ""}}) {
        const QString cpt = QString::fromLatin1(code);
        auto compte = std::find_if(r.Lignes.begin(), r.Lignes.end(), [&cpt](const TLigneBase& l) {
            return l.Table == QStringLiteral("COMPTE") && std::any_of(l.Valeurs.begin(), l.Valeurs.end(), [&cpt](const auto& v) {
                       return v.first == QStringLiteral("CPT_CODE") && v.second.toString() == cpt;
                   });
        });
        if (compte == r.Lignes.end())
            compte = r.Lignes.insert(r.Lignes.end(), Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), cpt},
                                                                                       {QStringLiteral("CPT_COL"), false}}));
        Remplacer(*compte, QStringLiteral("CPT_LIB"), QString::fromUtf8(lib));
        Remplacer(*compte, QStringLiteral("TVA_CODE"), QString::fromLatin1(tva));
    }
    kwebases::AjouterTablesLivrees(r, {QStringLiteral("TVA"), QStringLiteral("KWE_BANQUE_LIGNE")});
    r.Lignes.push_back(Ligne(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QStringLiteral("N20")}, {QStringLiteral("TVA_TAUX"), 20.0},
                                                     {QStringLiteral("TVA_CPT_DEDUCTIBLE"), QStringLiteral("445660")},
                                                     {QStringLiteral("TVA_CPT_COLLECTEE"), QStringLiteral("445710")}}));
    r.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("HA")}, {QStringLiteral("JNL_LIB"), QStringLiteral("Achats web")},
                                                         {QStringLiteral("JNL_TYPE"), QStringLiteral("A")}, {QStringLiteral("JNL_NATURE"), 1}}));
    r.Lignes.push_back(Ligne(QStringLiteral("KWE_BANQUE_LIGNE"),
                             {{QStringLiteral("KWE_LI_CODE"), 1}, {QStringLiteral("KWE_CODE"), 7}, {QStringLiteral("KWE_LI_LOT"), 1},
                              {QStringLiteral("KWE_LI_ORDRE"), 1}, {QStringLiteral("KWE_LI_CPT"), QString()}, {QStringLiteral("KWE_LI_PIE"), QStringLiteral("B1")},
                              {QStringLiteral("KWE_LI_LIB"), QStringLiteral("Fournitures")}, {QStringLiteral("KWE_LI_DEB"), 120.0},
                              {QStringLiteral("KWE_LI_DEBM"), 120.0}, {QStringLiteral("KWE_LI_CRE"), 0.0}, {QStringLiteral("KWE_LI_CREM"), 0.0},
                              {QStringLiteral("KWE_LI_NAT"), QStringLiteral("O")}, {QStringLiteral("KWE_LI_NATM"), QStringLiteral("O")},
                              {QStringLiteral("KWE_LI_DAT"), J(12, 3, 2024)}}));
    // Entry 102, taken from the web earlier.
    r.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 102}, {QStringLiteral("ECR_ANNEE"), 2024}, {QStringLiteral("ECR_MOIS"), 3},
                                                          {QStringLiteral("ECR_MON"), QStringLiteral("E")}, {QStringLiteral("JNL_CODE"), QStringLiteral("AC")},
                                                          {QStringLiteral("ECR_REF"), QStringLiteral("LOC102")}, {QStringLiteral("ECR_STATUT"), 0},
                                                          {QStringLiteral("ECR_EXT"), false}}));
    for (const auto& [code, compte, debit, credit] : std::vector<std::tuple<int, const char*, double, double>>{{1020, "512000", 25, 0}, {1021, "401000", 0, 25}})
        r.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), 102}, {QStringLiteral("LE_ORDRE"), code - 1019},
                                  {QStringLiteral("LE_JOUR"), 5}, {QStringLiteral("CPT_CODE"), QString::fromLatin1(compte)},
                                  {QStringLiteral("LE_LIB"), QStringLiteral("Locale 102")}, {QStringLiteral("LE_DEB_ORG"), debit},
                                  {QStringLiteral("LE_CRE_ORG"), credit}, {QStringLiteral("LE_DEB_PIV"), debit}, {QStringLiteral("LE_CRE_PIV"), credit}}));

    // The client service's SQL server; D1 and D4 as the service knows them.
    d.AutresReglages << QStringLiteral("OxaClientSQLServeur=") + ServeurSQL << QStringLiteral("OxaClientSqlBase=OXA");
    for (TLigneBase& l : d.Commun.Lignes)
        if (l.Table == QStringLiteral("DOSSIER")) {
            const QString dossier = l.Valeurs[1].second.toString();
            if (dossier == QStringLiteral("D1") || dossier == QStringLiteral("D4"))
                Remplacer(l, QStringLiteral("ADR_CODE"), QStringLiteral("D00") + dossier.right(1));
            // D4 taxed on the real regime as D1 is.
            if (dossier == QStringLiteral("D4"))
                Remplacer(l, QStringLiteral("DOS_IMP"), QStringLiteral("R"));
        }
    return d;
}

// The online copy of D1 ("d_d1"): what the opening checks (the web flag, the functions and web
// rights, the copy's level), and the rows above. Not published by entries (PAR_BRIVOLA 0).
TDescriptionBase DescriptionCopieOptions()
{
    TDescriptionBase d = kwecompta::DescriptionCopieGenEcr();
    d.Nom = QStringLiteral("D_BRIVOLA");
    d.Schema = QStringLiteral("d_d1");
    kwebases::CompleterDescription(d, kwecompta::DescriptionCopieEnLigneSynchro());
    kwebases::AjouterTablesLivrees(d, {QStringLiteral("PARAMETRE"), QStringLiteral("FONCTION"), QStringLiteral("WUSER_DROIT"), QStringLiteral("VERSION"),
                                       QStringLiteral("JOURNAL"), QStringLiteral("COMPTE"), QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("KWE_BANQUE_INFO"),
                                       QStringLiteral("KWE_BANQUE_RELEVE"), QStringLiteral("TIERS")});
    std::erase_if(d.Lignes, [](const TLigneBase& l) { return l.Table.compare(QStringLiteral("ecriture"), Qt::CaseInsensitive) == 0
                                                             || l.Table.compare(QStringLiteral("ligne_ecriture"), Qt::CaseInsensitive) == 0; });
    d.Lignes.push_back(Ligne(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_BRIVOLA"), 0},
                                                           {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 0}}));
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 319}}));
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("HA")}, {QStringLiteral("JNL_LIB"), QStringLiteral("Achats web")},
                                                         {QStringLiteral("JNL_NATURE"), 1}, {QStringLiteral("JNL_TYPE"), QStringLiteral("A")}}));
    for (const auto& [code, lib] : std::vector<std::pair<const char*, const char*>>{
             {"401000", "Fournisseurs"}, {"512000", "Banque"}, {"606000", "Fournitures"}, {"445660", "TVA déductible"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromUtf8(lib)}, {QStringLiteral("CPT_COL"), false}}));
    for (const auto& [code, ref, mdb] : std::vector<std::tuple<int, const char*, int>>{{1, "WEB1", 0}, {40, "LOC102", 102}})
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                              {QStringLiteral("ECR_MOIS"), 3}, {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                              {QStringLiteral("JNL_CODE"), code == 1 ? QStringLiteral("HA") : QStringLiteral("AC")},
                                                              {QStringLiteral("ECR_REF"), QString::fromLatin1(ref)}, {QStringLiteral("ECR_GED"), QString()},
                                                              {QStringLiteral("ECR_EXT"), 0}, {QStringLiteral("ECR_CODE_MDB"), mdb}}));
    for (const auto& [code, ecr, compte, debit, credit, mdb] : std::vector<std::tuple<int, int, const char*, double, double, int>>{
             {1, 1, "606000", 100, 0, 0}, {2, 1, "401000", 0, 100, 0}, {41, 40, "512000", 26, 0, 1020}, {42, 40, "401000", 0, 26, 1021}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), ecr}, {QStringLiteral("LE_ORDRE"), code % 40},
                                  {QStringLiteral("LE_JOUR"), 12}, {QStringLiteral("LE_PIECE"), QStringLiteral("F%1").arg(ecr)},
                                  {QStringLiteral("CPT_CODE"), QString::fromLatin1(compte)}, {QStringLiteral("LE_LIB"), QStringLiteral("Facture %1").arg(ecr)},
                                  {QStringLiteral("LE_DEB_ORG"), debit}, {QStringLiteral("LE_CRE_ORG"), credit}, {QStringLiteral("LE_DEB_PIV"), debit},
                                  {QStringLiteral("LE_CRE_PIV"), credit}, {QStringLiteral("LE_LET"), QString()}, {QStringLiteral("LE_CODE_MDB"), mdb}}));
    d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"), {{QStringLiteral("SE_CODE"), 1}, {QStringLiteral("SE_FONC_CODE"), QStringLiteral("CIRB")},
                                                               {QStringLiteral("SE_REQUETE"), QStringLiteral("7")}, {QStringLiteral("SE_BASE"), QStringLiteral("DB_D_COMPTA")},
                                                               {QStringLiteral("SE_COMMENTAIRE"), QString()}}));
    d.Lignes.push_back(Ligne(QStringLiteral("KWE_BANQUE_INFO"), {{QStringLiteral("KWE_CODE"), 7}, {QStringLiteral("KWE_LI_CODE"), 1},
                                                                 {QStringLiteral("KWE_DATE"), J(12, 3, 2024)}, {QStringLiteral("KWE_PIECE"), QStringLiteral("B1")},
                                                                 {QStringLiteral("KWE_LIB"), QStringLiteral("Fournitures")}, {QStringLiteral("KWE_CPT"), QStringLiteral("606000")},
                                                                 {QStringLiteral("KWE_DEB"), 120.0}, {QStringLiteral("KWE_CRE"), 0.0},
                                                                 {QStringLiteral("KWE_NOTE"), QString()}, {QStringLiteral("KWE_LIBCPLT"), QString()},
                                                                 {QStringLiteral("KWE_LI_GED"), QString()}}));
    d.Lignes.push_back(Ligne(QStringLiteral("KWE_BANQUE_RELEVE"), {{QStringLiteral("KWE_CODE"), 7}, {QStringLiteral("BQR_LIB"), QStringLiteral("Relevé 7")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("TIER_CODE"), 10}, {QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                       {QStringLiteral("TIER_RS"), QStringLiteral("Nouveau")}, {QStringLiteral("TIER_TEL"), QStringLiteral("0102")}}));
    return d;
}

// The rows of a statement on the open dossier's base, columns joined by "|", rows by ";".
QString LireDossier(const QString& Sql)
{
    QStringList lignes;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql); !q->Eof(); q->Next()) {
        QStringList v;
        for (int i = 0; i < q->FieldCount(); ++i)
            v << q->Fields()[i]->AsString().trimmed();
        lignes << v.join(QLatin1Char('|'));
    }
    return lignes.join(QLatin1Char(';'));
}

// A workstation of the firm running the accounting program: the installation in Racine, dossier
// D1's online copy on Serveur when given, the client service knowing D001 and D004 with their
// portal options; the start-up routines run and the firm's commons open.
class TPosteComptable {
public:
    TPosteComptable(const QString& Racine, const std::optional<kwetest::TServeurMariaDB>& Serveur, const QStringList& OptionsD1,
                    const QStringList& OptionsD4 = {})
        : FServeurSQL(Serveur ? QStringLiteral("%1:%2").arg(Serveur->Hote).arg(Serveur->Port) : QStringLiteral("srv-oxa")),
          FInstallation(Racine, DescriptionsOptions(FServeurSQL)), FService(kwetest::TTransportOxaClient::EnProcessus)
    {
        if (Serveur)
            FCopie = std::make_unique<kwebases::TBaseConstruite>(kweinstallation::DescriptionLivreeAvecLignes(QStringLiteral("D_BRIVOLA"), DescriptionCopieOptions()),
                                                                 kwebases::TMoteurBase::MariaDB, FInstallation.RepBase(), Serveur);
        FInstallation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
        QJsonObject semis = kwetest::DonneesServicesOxaClient();
        semis[QStringLiteral("collaborateurs")] = QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("JMARTIN")},
                                                                         {QStringLiteral("motDePasse"), kwetest::KMotDePasseServicesOxa},
                                                                         {QStringLiteral("societe"), QStringLiteral("CAB1")}}};
        semis[QStringLiteral("dossiers")] = QJsonArray{
            QJsonObject{{QStringLiteral("code"), QStringLiteral("D001")}, {QStringLiteral("adrid"), 101}, {QStringLiteral("societe"), QStringLiteral("CAB1")},
                        {QStringLiteral("valeurs"), QJsonObject{{QStringLiteral("optionNorvik"), OptionsD1.join(QLatin1Char(';'))}}}},
            QJsonObject{{QStringLiteral("code"), QStringLiteral("D004")}, {QStringLiteral("adrid"), 104}, {QStringLiteral("societe"), QStringLiteral("CAB1")},
                        {QStringLiteral("valeurs"), QJsonObject{{QStringLiteral("optionNorvik"), OptionsD4.join(QLatin1Char(';'))}}}}};
        semis[QStringLiteral("parametres")] = QJsonArray{QJsonObject{{QStringLiteral("produit"), 0},
                                                                     {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                                                     {QStringLiteral("valeur"), QStringLiteral("srv")}}};
        if (Serveur)
            semis[QStringLiteral("compteSysteme")] = QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                                                                 {QStringLiteral("login"), Serveur->Utilisateur},
                                                                 {QStringLiteral("motDePasse"), Serveur->MotDePasse}};
        FService.Controle().Semer(semis);
        DefinirPontNET(FService.Pont());

        // The start-up routines, in a family program's order, the client service's among them.
        InitialiserUtilsGestion();
        InitialiserEnvironnements();
        DeclarerMiseAJourBaseSchema();
        oxa::InitialiserDialoguesOxaClient();
        InitialiserComptabilite();
        InitialiserClotureCompta();
        oxa::DefinirIdentifiantsOxaClient(
            {CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
        Ouverts = DataModuleBDDCommun()->CommunValide()
                  && DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(QStringLiteral("JMARTIN"), kwetest::KMotDePasseServicesOxa, FServeurSQL,
                                                                        QStringLiteral("OXA"));
        if (Ouverts)
            DataModuleBDDCompta()->OuvrirCommun(false);
    }
    ~TPosteComptable()
    {
        if (EstDossierOuvert())
            FermerDossierApplis(TAppli{aCompta}, false);
        DataModuleBDDCompta()->FermerCommun();
        DataModuleBDDCommun()->FermerCommun();
        TerminerClotureCompta();
        TerminerComptabilite();
        oxa::DefinirIdentifiantsOxaClient({});
        DefinirPontNET(nullptr);
    }
    TPosteComptable(const TPosteComptable&) = delete;
    TPosteComptable& operator=(const TPosteComptable&) = delete;

    // Opens a dossier for accounting as the program does, with its online copy when asked
    // (OuvrirDossierBrivola: the integration then runs in the opening); the failure's text.
    QString Ouvrir(const QString& Dossier, bool AvecCopie)
    {
        try {
            OuvrirDossierApplis(Dossier, TAppli{aCompta}, false, AvecCopie, true, false, false);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()) + QStringLiteral(" | ")
                   + QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000);
        }
        return QString();
    }
    // The rows of a statement on the online copy, as LireDossier.
    QString LireCopie(const QString& Sql) const
    {
        auto b = FCopie->Ouvrir(QStringLiteral("DB_LECTURE_COPIE"));
        QStringList lignes;
        for (auto q = KWEBdd::CreerRequete(b.get(), Sql); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->FieldCount(); ++i)
                v << q->Fields()[i]->AsString().trimmed();
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes.join(QLatin1Char(';'));
    }
    // The start-up and the commons went through.
    bool Ouverts = false;

private:
    QString FServeurSQL;
    kweinstallation::TInstallation FInstallation;
    kwetest::BancOxaClient FService;
    std::unique_ptr<kwebases::TBaseConstruite> FCopie;
};

// The user during the integration: presses "&Intégrer" in the review window, notes and closes
// the web/local control's window and the reports (caption and lines). A modal window still up
// 30 s after it came (a step that failed leaves the progress window up; a window no one here
// answers) is closed and named in Bloquees, so that the case fails instead of waiting for ever.
class TUtilisateurIntegration {
public:
    TUtilisateurIntegration()
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Regarder(); });
        FMinuterie.start();
    }
    bool RevueVue = false;
    bool ControleMontre = false;
    QList<QStringList> Rapports;
    QStringList Bloquees;

private:
    void Regarder()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* revue = qobject_cast<TFormRecupEcrWeb*>(w); revue && revue != FRevue) {
                FRevue = revue;
                RevueVue = true;
                QTest::mouseClick(revue->BitBtnIntegrer, Qt::LeftButton);
            } else if (auto* controle = qobject_cast<TFormControlRecupWeb*>(w)) {
                ControleMontre = true;
                controle->close();
            } else if (auto* liste = qobject_cast<TFormErreurs*>(w)) {
                QStringList lignes{liste->windowTitle()};
                for (int i = 0; i < liste->ListBoxErreurs()->count(); ++i)
                    lignes << liste->ListBoxErreurs()->item(i)->text();
                Rapports << lignes;
                liste->close();
            }
        }
        QWidget* modale = QApplication::activeModalWidget();
        if (modale != FModale) {
            FModale = modale;
            FDepuis.start();
        } else if (modale && FDepuis.elapsed() > 30000) {
            Bloquees << modale->objectName() + QLatin1Char(' ') + modale->windowTitle();
            modale->close();
            FDepuis.start();
        }
    }
    QTimer FMinuterie;
    QPointer<TFormRecupEcrWeb> FRevue;
    QPointer<QWidget> FModale;
    QElapsedTimer FDepuis;
};

// One dossier's options and what the opening's integration then does. The bank line is read as
// "account|modified debit|modified nature" per line of statement 7.
struct CasOptionsNorvik {
    const char* Nom;
    const char* Options;   // separated by blanks
    bool ComptaEntreprise;
    const char* Produit;   // of the question: "Tessan" or "Norvik"
    bool EcritureWebPrise;
    const char* LignesReleve;
    bool TiersSynchronises;
    bool ControleMontre;
};
KWE_CAS_NOMME(CasOptionsNorvik, Nom)

const char* const KReleveVentile = "606000|100|M;445660|20|A";
const char* const KReleveSansVentilation = "606000|120|O";

const CasOptionsNorvik kCasOptionsNorvik[] = {
    // An enterprise dossier with the bank option integrates its bank lines only, split for VAT.
    {"BanqueSeuleAvecTessan", "_OPTION_TESSAN", true, "Tessan", false, KReleveVentile, false, false},
    // With the enterprise bank option besides, everything.
    {"ToutesLesEcrituresAvecTessanCE", "_OPTION_TESSAN_CE _OPTION_TESSAN", true, "Norvik", true, KReleveVentile, false, false},
    {"TiersAvecBrivola", "_OPTION_BRIVOLA", false, "Norvik", true, KReleveSansVentilation, true, false},
    {"TiersAvecSelvo", "_OPTION_SELVO", false, "Norvik", true, KReleveSansVentilation, true, false},
    // The bank option of a firm's dossier: everything, the bank line split into net and VAT.
    {"VentilationTVAAvecTessan", "_OPTION_TESSAN", false, "Norvik", true, KReleveVentile, false, false},
    // The acquisition product alone: the web/local control runs and shows entry 102's difference.
    {"ControleAcquisitionSeule", "_OPTION_VANDRY", false, "Norvik", true, KReleveSansVentilation, false, true},
    {"SansOption", "", false, "Norvik", true, KReleveSansVentilation, false, false},
};

class OptionsNorvikDossier : public ::testing::TestWithParam<CasOptionsNorvik> {};

TEST_P(OptionsNorvikDossier, LIntegrationDeLOuvertureSuitLesOptionsDuServiceClient)
{
    const CasOptionsNorvik& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QStringList options = QString::fromLatin1(c.Options).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    TPosteComptable poste(racine.path(), serveur, options);
    ASSERT_TRUE(poste.Ouverts) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    // Whether the dossier is kept by the enterprise itself is no portal option.
    DataModuleBDDCompta()->FComptaEntreprise = c.ComptaEntreprise;

    TUtilisateurIntegration utilisateur;
    const QString echec = poste.Ouvrir(QStringLiteral("D1"), true);
    ASSERT_TRUE(echec.isEmpty()) << echec.toStdString();
    ASSERT_TRUE(EstDossierOuvert()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();

    // The options as the service gave them, sorted.
    QStringList triees = options;
    triees.sort();
    EXPECT_EQ(DataModuleBDDCompta()->ListOptionNorvik(), triees);
    ASSERT_FALSE(boites.Messages.isEmpty());
    EXPECT_TRUE(boites.Messages.at(0).endsWith(QStringLiteral(" : \r\nVoulez-vous intégrer les données %1 maintenant ?").arg(QLatin1String(c.Produit))))
        << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(utilisateur.RevueVue);
    EXPECT_TRUE(utilisateur.Bloquees.isEmpty()) << utilisateur.Bloquees.join(QStringLiteral(" | ")).toStdString();
    QStringList rapports;
    for (const QStringList& r : utilisateur.Rapports)
        rapports << r.join(QLatin1Char('/'));
    const std::string vu = (boites.Messages + rapports).join(QStringLiteral(" | ")).toStdString();
    // Web entry 1 taken: the dossier's only purchase entry of the web journal, pointed at online.
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE JNL_CODE = \"HA\"")), c.EcritureWebPrise ? QStringLiteral("1") : QStringLiteral("0"))
        << vu;
    EXPECT_EQ(poste.LireCopie(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = 1 AND ECR_CODE_MDB > 0")),
              c.EcritureWebPrise ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT KWE_LI_CPT, KWE_LI_DEBM, KWE_LI_NATM FROM KWE_BANQUE_LIGNE WHERE KWE_CODE = 7 ORDER BY KWE_LI_ORDRE, "
                                         "KWE_LI_CODE")),
              QString::fromLatin1(c.LignesReleve));
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT CPT_CODE, TIER_RS FROM TIERS WHERE TIER_RS = \"Nouveau\"")),
              c.TiersSynchronises ? QStringLiteral("401000|Nouveau") : QString());
    EXPECT_EQ(utilisateur.ControleMontre, c.ControleMontre);
    // The statement was taken in every mode: its web rows are gone.
    EXPECT_EQ(poste.LireCopie(QStringLiteral("SELECT COUNT(*) FROM KWE_BANQUE_INFO WHERE KWE_CODE = 7")), QStringLiteral("0"));
}
INSTANTIATE_TEST_SUITE_P(Options, OptionsNorvikDossier, ::testing::ValuesIn(kCasOptionsNorvik), kwetest::NomDuCas());

// The options follow the dossier open: D1's while D1 is open, none once it is closed, D4's when D4
// opens next; and none for D1 again when the program has no client service.
TEST(OptionsNorvikDossier, UnSecondDossierNeGardePasLesOptionsDuPremier)
{
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    kwetest::RepondeurBoites boites;
    TPosteComptable poste(racine.path(), std::nullopt, {QStringLiteral("_OPTION_TESSAN"), QStringLiteral("_OPTION_BRIVOLA")},
                          {QStringLiteral("_OPTION_VANDRY")});
    ASSERT_TRUE(poste.Ouverts) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDCompta* compta = DataModuleBDDCompta();

    ASSERT_EQ(poste.Ouvrir(QStringLiteral("D1"), false), QString());
    EXPECT_EQ(compta->ListOptionNorvik(), (QStringList{QStringLiteral("_OPTION_BRIVOLA"), QStringLiteral("_OPTION_TESSAN")}));
    EXPECT_FALSE(compta->Vandry());
    FermerDossierApplis(TAppli{aCompta}, false);
    EXPECT_TRUE(compta->ListOptionNorvik().isEmpty());

    ASSERT_EQ(poste.Ouvrir(QStringLiteral("D4"), false), QString());
    EXPECT_EQ(compta->ListOptionNorvik(), QStringList{QStringLiteral("_OPTION_VANDRY")});
    EXPECT_TRUE(compta->Vandry());
    FermerDossierApplis(TAppli{aCompta}, false);

    // A program without the client service (no endpoint file: nothing registered).
    DefinirFabriqueDialogueOxaClient(nullptr);
    ASSERT_EQ(poste.Ouvrir(QStringLiteral("D1"), false), QString());
    EXPECT_TRUE(compta->ListOptionNorvik().isEmpty());
    EXPECT_FALSE(compta->Vandry());
    FermerDossierApplis(TAppli{aCompta}, false);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
}

}   // namespace optionsnorvik
