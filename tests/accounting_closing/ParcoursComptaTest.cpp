// The road of an accounting program, from an installation as the set-up delivers it and through
// what the program calls only: its start-up routines in order, the opening of the firm's commons
// and of its accounting commons, the opening of a dossier for accounting, the entry builders,
// lettering, the dossier's closing and the commons' closing. No base is bound and no table opened
// by the test.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDPlaq.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "accounting/etats/U_GenPlaq_GenerationES.h"
#include "clientservice/U_DialogueOxaClientAvancement.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "core/U_Cryptage.h"
#include "platform/pont/PontNET.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/accounting_closing/BancAvancementCompta.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

// The installation of a firm whose dossier bases are those the entry builders and lettering write
// (every column of entries, lines, due dates, balance, accounts; 411ABC and 512000 lettrable), the
// firm's accounting settings with the conversion-gap accounts. Dossier D1 (year N from 01/07/2023
// to 30/06/2024, final edition 30/06/2023) is new: its base comes from the reference folder.
kwebases::TDescriptionBase DescriptionCopieParcoursCompta();

// Where the road's bases lie: files only; the dossier published, its online copy on the server
// (made by the installation command); the commons and the dossier's base on the server too.
enum class TLieuParcours { JetSeul, CopieEnLigneMariaDB, CommunsEtDossierMariaDB };
const char* NomLieu(TLieuParcours Lieu)
{
    return Lieu == TLieuParcours::JetSeul ? "JetSeul" : Lieu == TLieuParcours::CopieEnLigneMariaDB ? "CopieEnLigneMariaDB" : "CommunsEtDossierMariaDB";
}
// A row of the table prints as its name.
void PrintTo(TLieuParcours Lieu, std::ostream* os) { *os << NomLieu(Lieu); }

kweinstallation::TDescriptionsInstallation DescriptionsParcoursCompta(TLieuParcours Lieu,
                                                                      const std::optional<kwetest::TServeurMariaDB>& Serveur)
{
    kweinstallation::TDescriptionsInstallation d = kweinstallation::DescriptionsInstallation();
    d.ComptaCabinet = kwecompta::DescriptionComptaCabinetEcrituresLocales();
    // What the entry builders and lettering write, with what the dossier's opening and the closing's
    // progress run read.
    d.ReferenceCompta = kwecompta::DescriptionDossierGenEcrSuppression();
    kwebases::CompleterDescription(d.ReferenceCompta, kwecompta::DescriptionComptaDossierBalance());
    kwebases::CompleterDescription(d.ReferenceCompta, kweavancement::Dossier());
    kwebases::CompleterDescription(d.ComptaCabinet, kweavancement::Cabinet());
    for (TLigneBase& l : d.ComptaCabinet.Lignes)
        if (l.Table == QStringLiteral("PARAMETRAGE"))
            l.Valeurs.push_back({QStringLiteral("PAR_AVANCEMENT"), true});
    // The review guide's base with its questions, and the statements' commons.
    d.ReferenceRevision = kweavancement::Revision();
    kwebases::CompleterDescription(d.ReferenceRevision, kweinstallation::DescriptionBaseVersion(QStringLiteral("D_REVISION")));
    // The firm's statement definitions, in its statement base as delivered: the products, the
    // charges and the result.
    kwebases::TDescriptionBase plaq;
    plaq.Nom = QStringLiteral("C_PLAQPERS");
    for (const auto& [code, formule] : std::vector<std::pair<const char*, const char*>>{
             {"PRODUITS", "-F[7...]"}, {"CHARGES", "F[6...]"}, {"RESULTAT", "R[PRODUITS]-R[CHARGES]"}})
        plaq.Lignes.push_back({QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QString::fromLatin1(code)},
                                                                {QStringLiteral("REG_STAT"), QString()},
                                                                {QStringLiteral("REG_FORMULE"), QString::fromLatin1(formule)},
                                                                {QStringLiteral("REG_NON_CONVERT"), false}}});
    d.LignesAutresCommuns.push_back(plaq);
    // The maker's reference statement definitions, which the installation does not deliver.
    d.ReferencesSQLite.push_back(kweavancement::Plaq(QStringLiteral("C_PLAQZX")));
    // The client service's SQL base, as the firm types it; its server is the one the command made
    // the dossier's online copy on, else the firm's own (which the stand-in reports reachable).
    d.AutresReglages << QStringLiteral("OxaClientSqlBase=OXA");
    if (Lieu == TLieuParcours::JetSeul)
        d.AutresReglages << QStringLiteral("OxaClientSQLServeur=srv-oxa");
    else {
        d.Serveur = kweinstallation::ServeurInstallation(*Serveur, QStringLiteral("D1"), Lieu == TLieuParcours::CommunsEtDossierMariaDB);
        d.CopieEnLigne = DescriptionCopieParcoursCompta();
    }
    // Dossier D1 is known to the client service as D001.
    for (TLigneBase& l : d.Commun.Lignes)
        if (l.Table == QStringLiteral("DOSSIER") && l.Valeurs[1].second.toString() == QStringLiteral("D1"))
            for (auto& v : l.Valeurs)
                if (v.first == QStringLiteral("ADR_CODE"))
                    v.second = QStringLiteral("D001");
    // The tables and columns the opening reads beyond the fixtures' (the entry settings, the banks'
    // payment mode, the VAT review settings...) are the installation's own, as delivered.
    // A new dossier's base holds no movement: neither entries nor balance amounts.
    std::erase_if(d.ReferenceCompta.Lignes, [](const TLigneBase& l) {
        return QStringList{QStringLiteral("BALANCE"), QStringLiteral("ECRITURE"), QStringLiteral("LIGNE_ECRITURE"),
                           QStringLiteral("HISTO_ECRITURE"), QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("ARCHIVAGE"),
                           QStringLiteral("ECHEANCE")}
            .contains(l.Table);
    });
    for (TLigneBase& l : d.ReferenceCompta.Lignes) {
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_ED_DEF"), kwebases::details::J(30, 6, 2023)},
                     {QStringLiteral("PAR_REV_DATE"), kwebases::details::J(30, 6, 2024)},
                     {QStringLiteral("PAR_RECALCULER_BALANCE"), QStringLiteral("N")},
                     {QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_NIV_ANA"), 0},
                     {QStringLiteral("PAR_RETIRER_CTS"), false},
                     {QStringLiteral("PAR_LET_PARTIEL"), QStringLiteral("O")},
                     {QStringLiteral("PAR_CONTR_DATE"), QStringLiteral("N")},
                     {QStringLiteral("PAR_CONTR_JNL"), QStringLiteral("OD")},
                     {QStringLiteral("PAR_CPT_ECART_DEB"), QStringLiteral("658000")},
                     {QStringLiteral("PAR_CPT_ECART_CRE"), QStringLiteral("758000")},
                     // Published in real time: each change reaches the online copy after its commit.
                     {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 0}}) {
                auto i = std::find_if(l.Valeurs.begin(), l.Valeurs.end(), [&](const auto& e) { return e.first == v.first; });
                if (i != l.Valeurs.end())
                    i->second = v.second;
                else
                    l.Valeurs.push_back(v);
            }
        if (l.Table == QStringLiteral("COMPTE"))
            l.Valeurs.push_back({QStringLiteral("CPT_LETTRABLE"), QStringLiteral("O")});
    }
    // The lettering gaps' accounts.
    for (const char* c : {"658000", "758000"})
        d.ReferenceCompta.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                                       {QStringLiteral("CPT_LIB"), QString::fromLatin1(c)},
                                                                       {QStringLiteral("CPT_COL"), false},
                                                                       {QStringLiteral("CPT_LETTRABLE"), QStringLiteral("N")}}});
    return d;
}

// The rows the firm's publication of dossier D1 leaves in its online copy ("d_d1", which the
// installation command made): the web flag and publication mode, the journals and accounts, no web
// entry waiting; the tables are the delivered description's (the fixtures name what they fill).
kwebases::TDescriptionBase DescriptionCopieParcoursCompta()
{
    kwebases::TDescriptionBase d = kwecompta::DescriptionCopieGenEcr();
    d.Nom = QStringLiteral("D_BRIVOLA");
    d.Schema = QStringLiteral("d_d1");
    kwebases::CompleterDescription(d, kwecompta::DescriptionCopieEnLigneSynchro());
    kwebases::TDescriptionBase web;
    web.Tables = {{QStringLiteral("parametre"), QStringLiteral("the web flag"), QStringLiteral("par_code"),
                   QStringLiteral("par_code:L par_brivola:L par_mode_publication_selvo:L")},
                  {QStringLiteral("fonction"), QStringLiteral("the functions of the copy"), QStringLiteral("fonc_code"),
                   QStringLiteral("fonc_code:T4")},
                  {QStringLiteral("wuser_droit"), QStringLiteral("the web users' rights"), QStringLiteral("wuser_id;wuserdrt_code"),
                   QStringLiteral("wuser_id:L wuserdrt_code:T4 wuserdrt_i_type:L")},
                  {QStringLiteral("ligne_ecriture"), QString(), QString(), QStringLiteral("le_let_partiel:L le_letp1:L")},
                  {QStringLiteral("tache"), QString(), QString(), QStringLiteral("ta_termine:L ta_sujet:T64 ta_note:M")},
                  // At the level of the last step of the copy's update: the opening finds it up to date.
                  {QStringLiteral("version"), QStringLiteral("the copy's level"), QStringLiteral("ver_num"), QStringLiteral("ver_num:L")}};
    web.Lignes = {{QStringLiteral("parametre"), {{QStringLiteral("par_code"), 1}, {QStringLiteral("par_brivola"), 1},
                                                 {QStringLiteral("par_mode_publication_selvo"), 0}}},
                  {QStringLiteral("version"), {{QStringLiteral("ver_num"), 319}}}};
    kwebases::CompleterDescription(d, web);
    return d;
}

// The rows of a statement on the open dossier's base, columns joined by "|".
QStringList LireDossier(const QString& Sql)
{
    QStringList lignes;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql); !q->Eof(); q->Next()) {
        QStringList v;
        for (int i = 0; i < q->FieldCount(); ++i)
            v << (q->Fields()[i]->IsNull() ? QStringLiteral("NULL") : q->Fields()[i]->AsString().trimmed());
        lignes << v.join(QLatin1Char('|'));
    }
    return lignes;
}

// Passes an entry through a builder (the direct one or the memory one): its lines (account, debit,
// credit) on day Jour of the month; the N+1 warning accepted, every other control expected to pass.
void PasserEcriture(IGenererEcriture& G, const QString& Jnl, int Annee, int Mois, int Jour, const QString& Ref,
                    const std::vector<std::tuple<const char*, double, double>>& Lignes)
{
    G.SetMethodeErreurEcriture([](TErreurEcriture& e) {
        if (e == eeSupN)
            e = eeOk;
    });
    ASSERT_EQ(G.InitEcriture(Annee, uint8_t(Mois), QLatin1Char('E'), Jnl, false, Ref, QString(), TEcrStatut::tesDefaut, 0, 0), eeOk);
    for (const auto& [cpt, deb, cre] : Lignes)
        ASSERT_EQ(G._AjouterLigne(uint8_t(Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), Currency::FromDouble(deb),
                                  Currency::FromDouble(cre), QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(),
                                  QString(), QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk)
            << cpt;
    ASSERT_EQ(G.Valider(false), eeOk);
}

// The firm's client service (the stand-in), which knows collaborator JMARTIN and dossier D001 and
// reports the SQL server reachable, with the system account of Serveur when given, its bridge
// installed; then the start-up routines in a family program's order and the client service's
// login of the collaborator.
void DemarrerProgrammeCompta(kwetest::BancOxaClient& Service, const std::optional<kwetest::TServeurMariaDB>& Serveur)
{
    QJsonObject semis = kwetest::DonneesServicesOxaClient();
    semis[QStringLiteral("collaborateurs")] = QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("JMARTIN")},
                                                                     {QStringLiteral("motDePasse"), kwetest::KMotDePasseServicesOxa},
                                                                     {QStringLiteral("societe"), QStringLiteral("CAB1")}}};
    semis[QStringLiteral("parametres")] = QJsonArray{QJsonObject{{QStringLiteral("produit"), 0},
                                                                 {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                                                 {QStringLiteral("valeur"), QStringLiteral("srv")}}};
    if (Serveur)
        semis[QStringLiteral("compteSysteme")] = QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                                                             {QStringLiteral("login"), Serveur->Utilisateur},
                                                             {QStringLiteral("motDePasse"), Serveur->MotDePasse}};
    Service.Controle().Semer(semis);
    DefinirPontNET(Service.Pont());
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    oxa::InitialiserDialoguesOxaClient();
    InitialiserComptabilite();
    InitialiserClotureCompta();
    oxa::DefinirIdentifiantsOxaClient(
        {CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
}

// The road on the Jet stand-in alone, and with the dossier's online copy on the private MariaDB
// server (the dossier is published: the opening connects the copy, every change reaches it).
class ParcoursCompta : public ::testing::TestWithParam<TLieuParcours> {};

TEST_P(ParcoursCompta, UnProgrammeDeComptabiliteOuvreUnDossierYPasseSesEcrituresPuisFerme)
{
    const bool enLigne = GetParam() != TLieuParcours::JetSeul;
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (enLigne) {
        serveur = kwetest::ServeurMariaDB();
        if (!serveur) {
            if (qEnvironmentVariableIsSet("KWE_SERVEURS_REQUIS"))
                FAIL() << "KWE_MARIADB_HOST/PORT are not set although ./test started this run";
            GTEST_SKIP() << "No MariaDB server: run ./test, which starts a private one for the tests";
        }
    }
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QString serveurSQL = enLigne ? QStringLiteral("%1:%2").arg(serveur->Hote).arg(serveur->Port) : QStringLiteral("srv-oxa");
    // The installation as the command makes it, with the dossier's online copy on the server.
    const kweinstallation::TInstallation installation(racine.path(), DescriptionsParcoursCompta(GetParam(), serveur));
    auto lireCopie = [&](const QString& Sql) {
        auto b = std::make_unique<TKWEDataBase>();
        b->SetName(QStringLiteral("DB_LECTURE_COPIE"));
        kwebases::TBaseConstruite::LierBase(*b, b->Name(), installation.RepBase(), QStringLiteral("DB_D_BRIVOLA.STRUCT"),
                                            kwebases::TMoteurBase::MariaDB, QString(), QStringLiteral("d_d1"), serveur);
        QStringList lignes;
        for (auto q = KWEBdd::CreerRequete(b.get(), Sql); !q->Eof(); q->Next()) {
            QStringList v;
            for (int i = 0; i < q->FieldCount(); ++i)
                v << (q->Fields()[i]->IsNull() ? QStringLiteral("NULL") : q->Fields()[i]->AsString().trimmed());
            lignes << v.join(QLatin1Char('|'));
        }
        return lignes;
    };

    // The program as the workstation starts it.
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };

    // The firm's client service (the stand-in, in process), which knows collaborator JMARTIN and
    // dossier D001; 1. the start-up routines.
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    DemarrerProgrammeCompta(service, serveur);

    // 2. The firm's commons, then its accounting commons.
    DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    // The collaborator's login through the client service, which gives the system account.
    ASSERT_TRUE(DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(QStringLiteral("JMARTIN"), kwetest::KMotDePasseServicesOxa,
                                                                    serveurSQL, QStringLiteral("OXA")))
        << messages();
    DataModuleBDDCompta()->OuvrirCommun(false);
    DataModuleBDDPlaq()->OuvrirCommun(false);

    // 3. Dossier D1 for accounting with its review guide: its bases made from the reference folder.
    try {
        OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta, aORI}, false, enLigne, true, false, false);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages() << "\n"
               << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    }
    ASSERT_TRUE(EstDossierOuvert()) << messages();
    const QString dossier = QDir(installation.RepCompta()).filePath(ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("D1")));
    // Its bases: files from the reference folder, or the dossier's schema on the server.
    EXPECT_EQ(QDir(dossier).entryList({QStringLiteral("*.MDB")}, QDir::Files, QDir::Name),
              GetParam() == TLieuParcours::CommunsEtDossierMariaDB
                  ? QStringList()
                  : (QStringList{QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_REVISION.MDB")}));
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL*>(DataModuleBDDCompta()->DatabaseD_COMPTA()->Moteur()) != nullptr,
              GetParam() == TLieuParcours::CommunsEtDossierMariaDB);
    EXPECT_TRUE(DataModuleBDDGuideRev()->DatabaseD_REVISION()->Connected());
    EXPECT_EQ(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Connected(), enLigne) << messages();

    // 4. An entry of the memory builder, synchronised into the dossier base.
    {
        TGenererEcritureLocale locale(tmgeMonoEcriture);
        PasserEcriture(locale, QStringLiteral("OD"), 2023, 11, 10, QStringLiteral("LOCALE"), {{"607000", 80, 0}, {"401100", 0, 80}});
        ASSERT_FALSE(HasFatalFailure());
        locale.Synchroniser(false, locale.Ecriture().ECR_CODE);
    }
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"LOCALE\"")), QStringList{"1"}) << messages();

    // 5. A sale and its payment by the direct builder.
    {
        TGenererEcriture vente, reglement;
        PasserEcriture(vente, QStringLiteral("VT"), 2023, 9, 15, QString(), {{"411ABC", 120, 0}, {"706000", 0, 120}});
        PasserEcriture(reglement, QStringLiteral("BQ"), 2023, 10, 15, QString(), {{"512000", 120, 0}, {"411ABC", 0, 120}});
    }
    ASSERT_FALSE(HasFatalFailure());
    const QStringList clients = LireDossier(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411ABC\" ORDER BY LE_CODE"));
    ASSERT_EQ(clients.size(), 2) << clients.join(QLatin1Char(',')).toStdString();

    // 6. The two client lines lettered, then unlettered.
    TLettrage lettrage(QStringLiteral("411ABC"), Currency(), -1, 0);
    TDictionnaireLeCodeDate groupe{{clients[0].toInt(), EncodeDate(2023, 9, 15)}, {clients[1].toInt(), EncodeDate(2023, 10, 15)}};
    lettrage.LettrerLignes(groupe, Currency());
    const QStringList lettres =
        LireDossier(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411ABC\" ORDER BY LE_CODE"));
    ASSERT_EQ(lettres.size(), 2);
    EXPECT_FALSE(lettres[0].isEmpty());
    EXPECT_EQ(lettres[0], lettres[1]);
    lettrage.DelettrerGroupe(lettres[0], true);
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411ABC\" ORDER BY LE_CODE")),
              (QStringList{QString(), QString()}));

    // The supplier's invoice of the memory builder, paid 0.50 short by the direct builder and
    // lettered with the gap booked as a counter-entry (the direct builder's balance update after a
    // synchronisation).
    {
        TGenererEcriture reglement;
        PasserEcriture(reglement, QStringLiteral("BQ"), 2023, 12, 20, QStringLiteral("REGL"), {{"401100", 79.5, 0}, {"512000", 0, 79.5}});
    }
    ASSERT_FALSE(HasFatalFailure());
    const QStringList fournisseur = LireDossier(
        QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE CPT_CODE = \"401100\" AND (LE_DEB_PIV <> 0 OR LE_CRE_PIV <> 0) ORDER BY LE_CODE"));
    ASSERT_EQ(fournisseur.size(), 2) << fournisseur.join(QLatin1Char(',')).toStdString();
    TLettrage lettrageFournisseur(QStringLiteral("401100"), Currency(), -1, 0);
    TDictionnaireLeCodeDate groupeFournisseur{{fournisseur[0].toInt(), EncodeDate(2023, 11, 10)},
                                              {fournisseur[1].toInt(), EncodeDate(2023, 12, 20)}};
    lettrageFournisseur.LettrerLignes(groupeFournisseur, Currency::FromDouble(-0.5));
    EXPECT_GT(lettrageFournisseur.CodeContrepartie(), 0);
    const QStringList lettresFournisseur =
        LireDossier(QStringLiteral("SELECT DISTINCT LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = \"401100\" AND (LE_DEB_PIV <> 0 OR "
                                   "LE_CRE_PIV <> 0)"));
    EXPECT_EQ(lettresFournisseur.size(), 1) << lettresFournisseur.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(lettresFournisseur.value(0).isEmpty());

    // 7. The balance equals the lines, account by account.
    const QStringList lignes = LireDossier(
        QStringLiteral("SELECT CPT_CODE, SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE GROUP BY CPT_CODE ORDER BY CPT_CODE"));
    ASSERT_EQ(lignes.size(), 6) << lignes.join(QLatin1Char(',')).toStdString();
    for (const QString& l : lignes) {
        const QString compte = l.section(QLatin1Char('|'), 0, 0);
        // An amount never moved may be stored empty: it reads as 0.
        QString balance = LireDossier(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"")
                                          .arg(compte))
                              .value(0);
        balance.replace(QStringLiteral("NULL"), QStringLiteral("0"));
        EXPECT_EQ(balance, l) << compte.toStdString();
    }

    // The online copy holds what the dossier holds: the entries, their lines, unlettered.
    if (enLigne) {
        EXPECT_EQ(lireCopie(QStringLiteral("SELECT COUNT(*) FROM ecriture")), QStringList{"5"}) << messages();
        EXPECT_EQ(lireCopie(QStringLiteral("SELECT cpt_code, SUM(le_deb_piv), SUM(le_cre_piv) FROM ligne_ecriture GROUP BY cpt_code "
                                           "ORDER BY cpt_code")),
                  lignes);
        EXPECT_EQ(lireCopie(QStringLiteral("SELECT cpt_code, le_let FROM ligne_ecriture WHERE le_let <> '' ORDER BY le_code_mdb")),
                  LireDossier(QStringLiteral("SELECT CPT_CODE, LE_LET FROM LIGNE_ECRITURE WHERE LE_LET <> \"\" ORDER BY LE_CODE")));
    }

    // 8. A period balance: the year N (as the balance holds it) and September 2023 (the sale's month);
    // then a small statement.
    TParametresBalancePeriodes parametres;
    parametres.Periodes[0] = TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2024, 6, 30));
    parametres.Periodes[1] = TPeriode(EncodeDate(2023, 9, 1), EncodeDate(2023, 9, 30));
    FourchettesParDefaut(parametres.Fourchettes);
    ASSERT_TRUE(ConstructeurBalancePeriodes());
    const std::unique_ptr<TTableMemBalArc> periodes = ConstructeurBalancePeriodes()->Construire(parametres);
    auto montants = [&periodes](const char* Compte, int P) {
        const int i = periodes->IndexOf(QString::fromLatin1(Compte));
        return i < 0 ? QStringLiteral("<absent>")
                     : CurrToStr(periodes->Lire(i, P, cdcDebit)) + QLatin1Char('/') + CurrToStr(periodes->Lire(i, P, cdcCredit));
    };
    for (const auto& [compte, n, septembre] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"411ABC", "120/120", "120/0"}, {"706000", "0/120", "0/120"}, {"512000", "120/79,5", "0/0"},
             {"607000", "80/0", "0/0"}, {"401100", "80/80", "0/0"}, {"758000", "0/0,5", "0/0"}}) {
        EXPECT_EQ(montants(compte, 0), QString::fromLatin1(n)) << compte;
        EXPECT_EQ(montants(compte, 1), QString::fromLatin1(septembre)) << compte;
    }

    // A small statement from the firm's definitions over the dossier's balance: the result of the year N.
    {
        TGenerationES etat;
        etat.SansProgression = true;
        TPeriodes periodesEtat{};
        periodesEtat[0] = parametres.Periodes[0];
        etat.SetPeriodes(periodesEtat);
        etat.ListeRegroup().Add(QStringLiteral("RESULTAT"));
        etat.Executer();
        auto valeur = [&etat](const char* Code) {
            const int i = etat.RegroupCalc().IndexOf(QString::fromLatin1(Code));
            return i < 0 ? QStringLiteral("<absent>") : CurrToStr(etat.RegroupCalc().LireSolde(i, 0));
        };
        EXPECT_EQ(valeur("PRODUITS"), QStringLiteral("120,5"));
        EXPECT_EQ(valeur("CHARGES"), QStringLiteral("80"));
        EXPECT_EQ(valeur("RESULTAT"), QStringLiteral("40,5"));
    }

    // 9. The dossier's closing with its progress fed to the client service, then the commons'.
    FermerDossierApplis(TAppli{aCompta, aORI}, true);
    {
        oxa::TAvancementOxaClient lecture;
        ASSERT_TRUE(lecture.Connecter(QStringLiteral("JMARTIN"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"),
                                      QStringLiteral("OXA")));
        ASSERT_TRUE(lecture.DefinirCodeDossier(QStringLiteral("D001")));
        QStringList tableau;
        for (int i = 0;; ++i) {
            const auto v = lecture.Proxy()->RecupererValeurNonSupprimeeAvecParcours(i);
            if (!v)
                break;
            tableau << QStringList{v->CodeProd(), v->AAAAMM(), v->Journal(), QString::number(double(v->Montant()))}.join(u' ');
        }
        // The entry lines of the year by month and journal: the memory builder's entry, the sale, the
        // payments, the lettering's counter-entry (two lines each).
        for (const char* ligne : {"NBECR 202311 OD 2", "NBECR 202309 VT 2", "NBECR 202310 BQ 2", "NBECR 202312 BQ 2", "NBECR 202312 OD 2"})
            EXPECT_TRUE(tableau.contains(QString::fromLatin1(ligne))) << ligne << " | " << tableau.join(u',').toStdString();
    }
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
    DataModuleBDDPlaq()->FermerCommun();
    DataModuleBDDCompta()->FermerCommun();
    DataModuleBDDCommun()->FermerCommun();
    EXPECT_FALSE(DataModuleBDDCommun()->DatabaseC_COMMUN()->Connected());
    EXPECT_TRUE(boites.Messages.isEmpty()) << messages();
    // The error log holds the start's notes only: every base found its version script and its
    // data file, nothing failed.
    EXPECT_EQ(kweinstallation::TInstallation::EchecsJournal(), QStringList());
    TerminerClotureCompta();
    TerminerComptabilite();
    oxa::DefinirIdentifiantsOxaClient({});
    DefinirPontNET(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ParcoursCompta,
                         ::testing::Values(TLieuParcours::JetSeul, TLieuParcours::CopieEnLigneMariaDB,
                                           TLieuParcours::CommunsEtDossierMariaDB),
                         [](const ::testing::TestParamInfo<TLieuParcours>& i) { return std::string(NomLieu(i.param)); });

// A published dossier whose online copy's server does not answer (the firm's installation.kwe,
// edited, names a port of the server where nothing listens): the opening tells the administrator
// where that server was read, the setting, the configuration file the program was started with,
// the host and the port, not a window such a program never reads.
TEST(ParcoursComptaCopieInjoignable, LaBoiteNommeLeReglageSonFichierEtLeServeur)
{
    KWE_EXIGER_MARIADB(mariadb);
    KWE_TEST_ISOLE();
    // The wait for the server comes before the box; its own cases are ServeurArreteMySQL's.
    const kwetest::TAttenteServeurBornee attente(1);
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const kweinstallation::TInstallation installation(racine.path(), DescriptionsParcoursCompta(TLieuParcours::CopieEnLigneMariaDB, mariadb_opt));
    QString configuration = DecoderFichierConfiguration(kwetest::ReadFile(installation.FichierConfiguration()));
    ASSERT_TRUE(configuration.contains(QStringLiteral("OxaClientSQLServeur=%1:%2").arg(mariadb.Hote).arg(mariadb.Port)));
    configuration.replace(QRegularExpression(QStringLiteral("OxaClientSQLServeur=[^\r\n]*")), QStringLiteral("OxaClientSQLServeur=127.0.0.1:1"));
    kwetest::WriteFile(installation.FichierConfiguration(), EncoderFichierConfiguration(configuration));

    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    DemarrerProgrammeCompta(service, mariadb_opt);
    DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    ASSERT_TRUE(DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(QStringLiteral("JMARTIN"), kwetest::KMotDePasseServicesOxa,
                                                                    QStringLiteral("127.0.0.1:1"), QStringLiteral("OXA")))
        << messages();
    DataModuleBDDCompta()->OuvrirCommun(false);
    try {
        OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta, aORI}, false, true, true, false, false);
    } catch (const std::exception& e) {
        // The dossier may be refused whole: the box said why before.
        boites.Messages << QString::fromUtf8(e.what());
    }
    const QStringList boitesCopie = boites.Messages.filter(QStringLiteral("Erreur lors de la connexion à la base de données du dossier accessible"));
    ASSERT_EQ(boitesCopie.size(), 1) << messages();
    for (const QString& attendu : {QStringLiteral("réglage \"OxaClientSQLServeur\""), QStringLiteral("\"%1\"").arg(installation.FichierConfiguration()),
                                   QStringLiteral("serveur MySQL \"127.0.0.1\", port 1,")})
        EXPECT_TRUE(boitesCopie.first().contains(attendu)) << attendu.toStdString() << "\n" << messages();
    EXPECT_FALSE(boitesCopie.first().contains(QStringLiteral("Onglet OxaClient"))) << messages();
    if (EstDossierOuvert())
        FermerDossierApplis(TAppli{aCompta, aORI}, true);
    DataModuleBDDCompta()->FermerCommun();
    DataModuleBDDCommun()->FermerCommun();
    TerminerClotureCompta();
    TerminerComptabilite();
    oxa::DefinirIdentifiantsOxaClient({});
    DefinirPontNET(nullptr);
}

}   // namespace
