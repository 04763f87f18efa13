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
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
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
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QJsonArray>
#include <functional>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

// The installation of a firm whose dossier bases are those the entry builders and lettering write
// (every column of entries, lines, due dates, balance, accounts; 411ABC and 512000 lettrable), the
// firm's accounting settings with the conversion-gap accounts. Dossier D1 (year N from 01/07/2023
// to 30/06/2024, final edition 30/06/2023) is new: its base comes from the reference folder.
kweinstallation::TDescriptionsInstallation DescriptionsParcoursCompta(const QString& ServeurSQL)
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
    // The firm's statement definitions: the products, the charges and the result.
    kwebases::TDescriptionBase plaq = kweavancement::Plaq(QStringLiteral("C_PLAQPERS"));
    for (const auto& [code, formule] : std::vector<std::pair<const char*, const char*>>{
             {"PRODUITS", "-F[7...]"}, {"CHARGES", "F[6...]"}, {"RESULTAT", "R[PRODUITS]-R[CHARGES]"}})
        plaq.Lignes.push_back({QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QString::fromLatin1(code)},
                                                                {QStringLiteral("REG_STAT"), QString()},
                                                                {QStringLiteral("REG_FORMULE"), QString::fromLatin1(formule)},
                                                                {QStringLiteral("REG_NON_CONVERT"), false}}});
    d.AutresCommuns.push_back(plaq);
    d.ReferencesSQLite.push_back(kweavancement::Plaq(QStringLiteral("C_PLAQZX")));
    // The client service's SQL server, which the stand-in reports reachable.
    d.AutresReglages << QStringLiteral("OxaClientSQLServeur=") + ServeurSQL << QStringLiteral("OxaClientSqlBase=OXA");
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

// The online copy of dossier D1 ("d_d1") as the firm's server holds it: what the builders and
// lettering write there, the web flag and publication mode, the functions and web rights, no web
// entry waiting.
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

// The road on the Jet stand-in alone, and with the dossier's online copy on the private MariaDB
// server (the dossier is published: the opening connects the copy, every change reaches it).
class ParcoursCompta : public ::testing::TestWithParam<bool> {};

TEST_P(ParcoursCompta, UnProgrammeDeComptabiliteOuvreUnDossierYPasseSesEcrituresPuisFerme)
{
    const bool enLigne = GetParam();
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
    const kweinstallation::TInstallation installation(racine.path(), DescriptionsParcoursCompta(serveurSQL));
    // The online copy the firm's server holds, made from the delivered description with the
    // fixture's rows, its structure in the "Base" folder.
    std::unique_ptr<kwebases::TBaseConstruite> copie;
    if (enLigne)
        copie = std::make_unique<kwebases::TBaseConstruite>(
            kweinstallation::DescriptionLivreeAvecLignes(QStringLiteral("D_BRIVOLA"), DescriptionCopieParcoursCompta()),
            kwebases::TMoteurBase::MariaDB, installation.RepBase(), serveur);
    auto lireCopie = [&copie](const QString& Sql) {
        auto b = copie->Ouvrir(QStringLiteral("DB_LECTURE_COPIE"));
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
    // dossier D001.
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    QJsonObject semis = kwetest::DonneesServicesOxaClient();
    semis[QStringLiteral("collaborateurs")] = QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("JMARTIN")},
                                                                     {QStringLiteral("motDePasse"), kwetest::KMotDePasseServicesOxa},
                                                                     {QStringLiteral("societe"), QStringLiteral("CAB1")}}};
    semis[QStringLiteral("parametres")] = QJsonArray{QJsonObject{{QStringLiteral("produit"), 0},
                                                                 {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                                                 {QStringLiteral("valeur"), QStringLiteral("srv")}}};
    if (enLigne)
        semis[QStringLiteral("compteSysteme")] = QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                                                             {QStringLiteral("login"), serveur->Utilisateur},
                                                             {QStringLiteral("motDePasse"), serveur->MotDePasse}};
    service.Controle().Semer(semis);
    DefinirPontNET(service.Pont());

    // 1. The start-up routines, in a family program's order.
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    oxa::InitialiserDialoguesOxaClient();
    InitialiserComptabilite();
    InitialiserClotureCompta();
    // The client service's login of the collaborator.
    oxa::DefinirIdentifiantsOxaClient(
        {CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});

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
    EXPECT_EQ(QDir(dossier).entryList({QStringLiteral("*.MDB")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_REVISION.MDB")}));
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
    // Every base the start opened found its version script and its data file.
    EXPECT_FALSE(QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(QStringLiteral("non trouvé")))
        << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    TerminerClotureCompta();
    TerminerComptabilite();
    oxa::DefinirIdentifiantsOxaClient({});
    DefinirPontNET(nullptr);
}

// The road with the commons and the dossier on the private MariaDB server, as the installation
// command makes them ("--mariadb ... --dossier ... --communs-sur-serveur"); the firm's client
// service gives the system account. The dossier's base is the server's schema, never a file: the
// memory builder's run, the direct builder and its balance, lettering, the period balance and the
// result work there as on a file.
TEST(ParcoursComptaServeur, CommunsEtDossierSurMariaDBUnProgrammeYPasseSesEcrituresPuisFerme)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    // The commons' schema has one name on a server: one installation at a time on it.
    kwebases::TVerrouSchema verrou(SchemaCommunsServeur(), serveur.Port);
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QString code = QStringLiteral("R%1").arg(QCoreApplication::applicationPid() % 100000);
    TMySQLConnexion admin;
    admin.Hote = serveur.Hote;
    admin.Port = serveur.Port;
    admin.Utilisateur = serveur.Utilisateur;
    admin.MotDePasse = serveur.MotDePasse;
    TServeurInstallation demande;
    demande.Hote = serveur.Hote;
    demande.Port = serveur.Port;
    demande.Administrateur = serveur.Utilisateur;
    demande.MotDePasse = serveur.MotDePasse;
    demande.Dossier = code.toLower();
    demande.CompteRestreint = QStringLiteral("kwe_d") + code.toLower();
    demande.CompteCommuns = QStringLiteral("kwe_c") + code.toLower();
    demande.Communs = true;
    auto nettoyer = [&] {
        for (const QString& schema : {SchemaCommunsServeur(), QStringLiteral("compta_") + demande.Dossier, QStringLiteral("d_") + demande.Dossier})
            admin.Executer(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(schema));
        for (const QString& compte : {demande.CompteRestreint, demande.CompteCommuns})
            admin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(compte));
    };
    nettoyer();
    struct TFin {
        std::function<void()> F;
        ~TFin() { F(); }
    } fin{nettoyer};
    // The settings of the workstation's user (the accounts the command records) before the command.
    qputenv("KWE_REGISTRE", QFile::encodeName(racine.path() + QStringLiteral("/hkcu")));
    const QString serveurSQL = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    kweinstallation::TDescriptionsInstallation descriptions = DescriptionsParcoursCompta(serveurSQL);
    // The firm's dossier is the one the command made on the server; the statements' commons stay
    // files of the commons folder only on a file installation.
    for (kwebases::TDescriptionBase* d : {&descriptions.Commun, &descriptions.ComptaCabinet})
        for (TLigneBase& l : d->Lignes)
            for (auto& v : l.Valeurs)
                if (v.first == QStringLiteral("DOS_CODE") && v.second.toString() == QStringLiteral("D1"))
                    v.second = code;
    descriptions.AutresCommuns.clear();
    const kweinstallation::TInstallation installation(racine.path(), descriptions, serveur, demande);
    ASSERT_FALSE(HasFailure());

    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    QJsonObject semis = kwetest::DonneesServicesOxaClient();
    semis[QStringLiteral("collaborateurs")] = QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("JMARTIN")},
                                                                     {QStringLiteral("motDePasse"), kwetest::KMotDePasseServicesOxa},
                                                                     {QStringLiteral("societe"), QStringLiteral("CAB1")}}};
    semis[QStringLiteral("parametres")] = QJsonArray{QJsonObject{{QStringLiteral("produit"), 0},
                                                                 {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                                                 {QStringLiteral("valeur"), QStringLiteral("srv")}}};
    semis[QStringLiteral("compteSysteme")] = QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                                                         {QStringLiteral("login"), serveur.Utilisateur},
                                                         {QStringLiteral("motDePasse"), serveur.MotDePasse}};
    service.Controle().Semer(semis);
    DefinirPontNET(service.Pont());
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    oxa::InitialiserDialoguesOxaClient();
    InitialiserComptabilite();
    InitialiserClotureCompta();
    oxa::DefinirIdentifiantsOxaClient(
        {CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages() << "\n"
               << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    ASSERT_TRUE(dynamic_cast<TKWEMoteurMySQL*>(DataModuleBDDCommun()->DatabaseC_COMMUN()->Moteur()));
    ASSERT_TRUE(DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(QStringLiteral("JMARTIN"), kwetest::KMotDePasseServicesOxa,
                                                                    serveurSQL, QStringLiteral("OXA")))
        << messages();
    DataModuleBDDCompta()->OuvrirCommun(false);

    // The dossier, on the server.
    try {
        OuvrirDossierApplis(code, TAppli{aCompta}, false, false, true, false, false);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages() << "\n"
               << QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).right(3000).toStdString();
    }
    ASSERT_TRUE(EstDossierOuvert()) << messages();
    const auto* dossier = dynamic_cast<TKWEMoteurMySQL*>(DataModuleBDDCompta()->DatabaseD_COMPTA()->Moteur());
    ASSERT_TRUE(dossier);
    EXPECT_EQ(dossier->NomBaseDeDonnees().toLower(), QStringLiteral("compta_") + demande.Dossier);
    EXPECT_TRUE(ExisteBaseDossierMySQL(QString()));
    EXPECT_TRUE(QDir(QDir(installation.RepCompta()).filePath(ConcatenerCodeCabDos(QStringLiteral("01"), code)))
                    .entryList({QStringLiteral("*.MDB")}, QDir::Files)
                    .isEmpty());

    // An entry of the memory builder, synchronised into the dossier's schema.
    {
        TGenererEcritureLocale locale(tmgeMonoEcriture);
        PasserEcriture(locale, QStringLiteral("OD"), 2023, 11, 10, QStringLiteral("LOCALE"), {{"607000", 80, 0}, {"401100", 0, 80}});
        ASSERT_FALSE(HasFatalFailure());
        locale.Synchroniser(false, locale.Ecriture().ECR_CODE);
    }
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_REF = \"LOCALE\"")), QStringList{"1"}) << messages();
    // A sale and its payment by the direct builder, the payment's balance through the worker.
    {
        TGenererEcriture vente, reglement;
        reglement.SetBalanceThreadSecondaire(true);
        PasserEcriture(vente, QStringLiteral("VT"), 2023, 9, 15, QString(), {{"411ABC", 120, 0}, {"706000", 0, 120}});
        PasserEcriture(reglement, QStringLiteral("BQ"), 2023, 10, 15, QString(), {{"512000", 120, 0}, {"411ABC", 0, 120}});
        ASSERT_NE(reglement.ThreadBalanceCpt(), nullptr);
        reglement.ThreadBalanceCpt()->AttendreFin();
    }
    ASSERT_FALSE(HasFatalFailure());
    // The client's two lines lettered.
    const QStringList clients = LireDossier(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411ABC\" ORDER BY LE_CODE"));
    ASSERT_EQ(clients.size(), 2) << clients.join(QLatin1Char(',')).toStdString();
    TLettrage lettrage(QStringLiteral("411ABC"), Currency(), -1, 0);
    TDictionnaireLeCodeDate groupe{{clients[0].toInt(), EncodeDate(2023, 9, 15)}, {clients[1].toInt(), EncodeDate(2023, 10, 15)}};
    lettrage.LettrerLignes(groupe, Currency());
    const QStringList lettres = LireDossier(QStringLiteral("SELECT LE_LET FROM LIGNE_ECRITURE WHERE CPT_CODE = \"411ABC\" ORDER BY LE_CODE"));
    ASSERT_EQ(lettres.size(), 2);
    EXPECT_FALSE(lettres[0].isEmpty());
    EXPECT_EQ(lettres[0], lettres[1]);

    // The balance equals the lines, account by account.
    const QStringList lignes = LireDossier(
        QStringLiteral("SELECT CPT_CODE, SUM(LE_DEB_PIV), SUM(LE_CRE_PIV) FROM LIGNE_ECRITURE GROUP BY CPT_CODE ORDER BY CPT_CODE"));
    ASSERT_EQ(lignes.size(), 5) << lignes.join(QLatin1Char(',')).toStdString();
    auto montant = [](QString m) { return CurrToStr(Currency::FromDouble(m.replace(QLatin1Char(','), QLatin1Char('.')).toDouble())); };
    for (const QString& l : lignes) {
        const QString compte = l.section(QLatin1Char('|'), 0, 0);
        const QStringList balance =
            LireDossier(QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE = \"%1\"").arg(compte)).value(0).split(QLatin1Char('|'));
        ASSERT_EQ(balance.size(), 2) << compte.toStdString();
        EXPECT_EQ(montant(balance[0]) + QLatin1Char('/') + montant(balance[1]),
                  montant(l.section(QLatin1Char('|'), 1, 1)) + QLatin1Char('/') + montant(l.section(QLatin1Char('|'), 2, 2)))
            << compte.toStdString();
    }
    EXPECT_EQ(LireDossier(QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE")), QStringList{"0"});

    // The period balance of the year N and of September 2023, then the result of N from the balance.
    TParametresBalancePeriodes parametres;
    parametres.Periodes[0] = TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2024, 6, 30));
    parametres.Periodes[1] = TPeriode(EncodeDate(2023, 9, 1), EncodeDate(2023, 9, 30));
    FourchettesParDefaut(parametres.Fourchettes);
    ASSERT_TRUE(ConstructeurBalancePeriodes());
    const std::unique_ptr<TTableMemBalArc> periodes = ConstructeurBalancePeriodes()->Construire(parametres);
    auto totaux = [&periodes](const char* Compte, int P) {
        const int i = periodes->IndexOf(QString::fromLatin1(Compte));
        return i < 0 ? QStringLiteral("<absent>")
                     : CurrToStr(periodes->Lire(i, P, cdcDebit)) + QLatin1Char('/') + CurrToStr(periodes->Lire(i, P, cdcCredit));
    };
    for (const auto& [compte, n, septembre] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"411ABC", "120/120", "120/0"}, {"706000", "0/120", "0/120"}, {"512000", "120/0", "0/0"},
             {"607000", "80/0", "0/0"}, {"401100", "0/80", "0/0"}}) {
        EXPECT_EQ(totaux(compte, 0), QString::fromLatin1(n)) << compte;
        EXPECT_EQ(totaux(compte, 1), QString::fromLatin1(septembre)) << compte;
    }
    // A profit of 40: the debit less the credit of the classes 6 to 8.
    EXPECT_EQ(CurrToStr(ResultatExercice(false)), QStringLiteral("-40"));

    // The dossier's closing, then the commons'.
    FermerDossierApplis(TAppli{aCompta}, true);
    EXPECT_FALSE(EstDossierOuvert());
    DataModuleBDDCompta()->FermerCommun();
    DataModuleBDDCommun()->FermerCommun();
    EXPECT_TRUE(boites.Messages.isEmpty()) << messages();
    TerminerClotureCompta();
    TerminerComptabilite();
    oxa::DefinirIdentifiantsOxaClient({});
    DefinirPontNET(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ParcoursCompta, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "CopieEnLigneMariaDB" : "JetSeul"; });

}   // namespace
