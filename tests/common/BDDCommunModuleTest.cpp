// The common data module itself: one per process, created with its defaults and opening nothing,
// its bases and datasets as declared, and the temporary base's file.
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The getter creates the module on its first call and returns the same pointer afterwards. The
// existence check therefore has to come first, and it fails if the process already holds a module.
TEST(ModuleBDDCommun, DeuxAppelsDonnentLeMemeModuleAvecSesValeursParDefaut)
{
    ASSERT_FALSE(DataModuleBDDCommunExiste());
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    EXPECT_EQ(DataModuleBDDCommun(), m);
    EXPECT_TRUE(m->EnregCabinet().CAB_CODE.isEmpty());
    EXPECT_EQ(m->EnregCabinet().CAB_TYPE, QChar());
    EXPECT_FALSE(m->EnregCabinet().CAB_WS_ENVOI);
    EXPECT_TRUE(m->EnregDossier().DOS_CODE.isEmpty());
    EXPECT_EQ(m->EnregDossier().DOS_DEB_EX0, NullDate);
    EXPECT_EQ(m->EnregDossier().DOS_MON_EX0, QChar());
    EXPECT_EQ(m->EnregDossier().DOS_BLOQUE, 0);
    EXPECT_TRUE(m->Collaborateur.isEmpty());
    EXPECT_TRUE(m->BaseTemp.isEmpty());
    EXPECT_EQ(m->NbCollaborateurs(), 0);
    EXPECT_EQ(m->NbRacineReference(), 0);
    EXPECT_EQ(m->NbRacineReferenceNPC(), 0);
    EXPECT_FALSE(m->ModeAccesClient());
    EXPECT_TRUE(m->CodeDossierAccesClient().isEmpty());
    EXPECT_FALSE(m->AccesCollabDalvis);
    EXPECT_TRUE(m->CodeDosProdDeOxaClient.isEmpty());
    EXPECT_TRUE(m->CodeCabProdDeOxaClient.isEmpty());
    EXPECT_TRUE(m->MDPAccesClient().isEmpty());
    EXPECT_FALSE(m->VerifierTulActif);
    EXPECT_FALSE(m->ModeMasque);
    EXPECT_FALSE(m->CommunValide());
    EXPECT_EQ(m->WebUserId, -1);
    EXPECT_FALSE(m->ServeurOxaAccessible());
    EXPECT_FALSE(m->ConnexionCollaborateurViaOxa());
    // The one switch among these defaults that starts on.
    EXPECT_TRUE(m->ConnexionFenetreOxaAuto());
    EXPECT_FALSE(m->ModeSilencieux);
    EXPECT_FALSE(m->GenerationEcritureLocale);
    EXPECT_FALSE(m->MereAssujetti);
    // Nothing is opened at creation.
    EXPECT_FALSE(m->DatabaseC_COMMUN()->Connected());
    EXPECT_FALSE(m->DatabaseTEMP()->Connected());
    EXPECT_FALSE(m->TableDOSSIER()->Active());
    // No engine exists until CreerMoteur or Lier provides one, and asking for the temporary file
    // in that state gives an empty name, not a failure.
    EXPECT_EQ(m->DatabaseTEMP()->Moteur(), nullptr);
    EXPECT_EQ(m->ObtenirFicBaseTemp(), QString());
}

// The parameter is read when the module is created, so a change takes effect only after the module
// has been freed and built again.
TEST(ModuleBDDCommun, LeCommutateurDesCollaborateursWebEstLuALaCreation)
{
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/ACCES_COLLAB_DALVIS"));
    EXPECT_TRUE(DataModuleBDDCommun()->AccesCollabDalvis);
    LibererDataModuleBDDCommun();
    EXPECT_FALSE(DataModuleBDDCommunExiste());
    KWEParametre::ToutSupprimer();
    EXPECT_FALSE(DataModuleBDDCommun()->AccesCollabDalvis);
}

// Checks the declarations in two steps: names and the list of fully loaded tables on the bare
// module, then the index, base and loading mode of the tables once bound to a real file.
TEST(ModuleBDDCommun, BasesEtJeuxDeDonneesDeclares)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    EXPECT_EQ(m->DatabaseC_COMMUN()->DatabaseName(), QStringLiteral("DB_C_COMMUN"));
    EXPECT_EQ(m->DatabaseTEMP()->DatabaseName(), QStringLiteral("DB_TEMP"));
    EXPECT_TRUE(m->MySQLDataBaseDB_OXA_CLIENT()->DatabaseName().isEmpty());
    // Joining the names compares content and order at once, and a failure shows the whole list.
    QStringList completes;
    for (int i = 0; i < m->DatabaseC_COMMUN()->TablesChargeesEnComplet().Count(); ++i)
        completes << m->DatabaseC_COMMUN()->TablesChargeesEnComplet()[i];
    EXPECT_EQ(completes.join(QLatin1Char(',')),
              QStringLiteral("CABINET,COLLABORATEUR,CONTROLESECU,EDI_PAYS,FONCTION,IDENTITE,IMPRIMANTE,INST_FONCTION,"
                             "LETTRE_COMMUN,LIGNE_MODELE_MULTI_TR,MODELE_MULTI_TR,PARAMETRES_APPLICATION,PARITE,PARITES,"
                             "PARITES_JOUR,PLAN_CLASSEMENT,PLAN_REFERENCE,SECURITE,STATUT,SYNCHRONISATION,TAMPON,"
                             "UTILISATEUR,VERSION"));
    // Two tables are opened on an index other than the primary key: DOSSIER_COLLABORATEUR_SECURITE
    // on COL_CAB_DOS and MENU_COMPLEMENTAIRE on MCOMP_ORDRE.
    struct {
        TKWETable* Table;
        const char* Nom;
        const char* Index;
    } tables[] = {{m->TablePLAN_CLASSEMENT(), "PLAN_CLASSEMENT", "PrimaryKey"},
                  {m->TableDOSSIER(), "DOSSIER", "PrimaryKey"},
                  {m->TableDOSSIER_COLLABORATEUR_SECURITE(), "DOSSIER_COLLABORATEUR_SECURITE", "COL_CAB_DOS"},
                  {m->TableDOSSIER_SECU_EVOLUTION(), "DOSSIER_SECU_EVOLUTION", "PrimaryKey"},
                  {m->TableCABINET(), "CABINET", "PrimaryKey"},
                  {m->TableIDENTITE(), "IDENTITE", "PrimaryKey"},
                  {m->TableCOLLABORATEUR(), "COLLABORATEUR", "PrimaryKey"},
                  {m->TablePARITES_JOUR(), "PARITES_JOUR", "PrimaryKey"},
                  {m->TableINST_FONCTION(), "INST_FONCTION", "PrimaryKey"},
                  {m->TableFONCTION(), "FONCTION", "PrimaryKey"},
                  {m->TableSECURITE_FONCTION(), "SECURITE_FONCTION", "PrimaryKey"},
                  {m->TablePLAN_REFERENCE(), "PLAN_REFERENCE", "PrimaryKey"},
                  {m->TableMENU_COMPLEMENTAIRE(), "MENU_COMPLEMENTAIRE", "MCOMP_ORDRE"}};
    // Each opens on the fixture's common base with its index.
    TKWEEtatDAL::Instance().Demarrer();
    QTemporaryDir dossier;
    // Held by a pointer so that it can be destroyed at a chosen moment, after the module and
    // before the data layer stops.
    auto commun = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionCommun(), kwebases::TMoteurBase::SQLite,
                                                              dossier.path());
    commun->Lier(*m->DatabaseC_COMMUN());
    for (const auto& t : tables) {
        EXPECT_EQ(t.Table->TableName(), QString::fromLatin1(t.Nom));
        t.Table->Open();
        EXPECT_EQ(t.Table->IndexName(), QString::fromLatin1(t.Index)) << t.Nom;
        // Compares addresses: each table must be attached to the module's own common base object,
        // not to another one of the same name.
        EXPECT_EQ(t.Table->DataBase(), m->DatabaseC_COMMUN()) << t.Nom;
    }
    // Files are loaded by search, unlike the four tables below. Of those four, only FONCTION is in
    // the base's list above; the other three load completely without being named there.
    EXPECT_EQ(m->TableDOSSIER()->ModeChargement(), mcRecherche);
    EXPECT_EQ(m->TableFONCTION()->ModeChargement(), mcComplet);
    EXPECT_EQ(m->TableSECURITE_FONCTION()->ModeChargement(), mcComplet);
    EXPECT_EQ(m->TableDOSSIER_COLLABORATEUR_SECURITE()->ModeChargement(), mcComplet);
    EXPECT_EQ(m->TableDOSSIER_SECU_EVOLUTION()->ModeChargement(), mcComplet);
    EXPECT_EQ(m->TableDOSSIER()->ChampsPersistants().Count(), 76);
    // With 76 names, index 75 is the last, so this pins the end of the list as well as its length.
    EXPECT_EQ(m->TableDOSSIER()->ChampsPersistants()[75], QStringLiteral("DOS_ETA_PRINCIPAL"));
    for (TKWEMemTable* t : {m->kbmMemTableFONCTION(), m->kbmMemTableSECURITE_FONCTION(),
                            m->kbmMemTableDOSSIER_COLLABORATEUR_SECURITE(), m->KbmMemTableDOSSIER_SECU_EVOLUTION(),
                            m->kbmMemTableRACINE_REFERENCE(), m->kbmMemTableRACINE_REFERENCE_NPC()})
        EXPECT_NE(t, nullptr);
    // The module goes first because its tables are still open on the base that the next line
    // destroys.
    LibererDataModuleBDDCommun();
    commun.reset();
    TKWEEtatDAL::Instance().Arreter();
}

// Binds the temporary base to a built file, then checks that a change made through a second
// connection becomes visible after a refresh.
TEST(ModuleBDDCommun, LeFichierDeLaBaseTemporaireEstConnuUneFoisLiee)
{
    TKWEEtatDAL::Instance().Demarrer();
    {
        // The inner block destroys the folder, the base and the second connection before the data
        // layer is stopped.
        QTemporaryDir dossier;
        kwebases::TBaseConstruite temp(kwebases::DescriptionTemp(), kwebases::TMoteurBase::SQLite, dossier.path());
        TDataModuleBDDCommun* m = DataModuleBDDCommun();
        temp.Lier(*m->DatabaseTEMP());
        EXPECT_EQ(m->ObtenirFicBaseTemp(), temp.Fichier());
        EXPECT_EQ(m->RecupererSourceDBTemp(), temp.Fichier());
        // A table made by another connection is seen after the refresh.
        auto autre = temp.Ouvrir(QStringLiteral("DB_TEMP_AUTRE"));
        // The table is created through the other connection on the same file, so the module's own
        // connection has had no part in it.
        KWEBdd::CreerRequete(autre.get(), QStringLiteral("CREATE TABLE TMP_RECALCUL (TR_NUM LONG)"), false)->ExecSQL();
        m->RafraichirDBTemp();
        EXPECT_TRUE(m->DatabaseTEMP()->Connected());
        // The new table holds no row, so counting it gives 0 once the refreshed connection can see
        // it.
        EXPECT_EQ(KWEBdd::CompterNbEnregTable(m->DatabaseTEMP(), QStringLiteral("TMP_RECALCUL")), 0);
        LibererDataModuleBDDCommun();
    }
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace

namespace {

// A program that ends with the module alive and its bases open: the module is freed at exit,
// before the data layer's own state.
KWE_PROCESSUS_ENFANT(ModuleBDDCommunFinDeProgramme)
{
    try {
        TKWEEtatDAL::Instance().Demarrer();
        // Static, so the folder and the base outlive this function and are still there when the
        // exit cleanup begins. Statics are destroyed in reverse order of construction, so the base
        // goes before the folder that holds it.
        static QTemporaryDir dossier;
        static kwebases::TBaseConstruite commun(kwebases::DescriptionCommun(), kwebases::TMoteurBase::SQLite,
                                                dossier.path());
        TDataModuleBDDCommun* m = DataModuleBDDCommun();
        commun.Lier(*m->DatabaseC_COMMUN());
        m->TableCABINET()->Open();
        // From here the function returns with a table open, the module alive and the data layer
        // running; neither is released by hand, because the release at exit is what the parent
        // test observes.
        m->InitialiserCabinet(QStringLiteral("01"));
    } catch (const std::exception& e) {
        // The reason goes to the error stream, which the parent merges into the output it prints
        // when a check fails.
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs the routine above in a separate process, because what is tested happens after it returns,
// while the process is ending.
TEST(ModuleBDDCommunFin, LeModuleEstLibereALaSortieAvantLaCoucheDeDonnees)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("ModuleBDDCommunFinDeProgramme"));
    p.setProcessEnvironment(env);
    // Both streams are merged so that an exception's text or a sanitizer's report ends up in the
    // output searched below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), QStringList());
    // The time limit also catches a process that finishes its work but hangs during its exit
    // cleanup.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray sortie = p.readAll();
    // A crash during the cleanup shows here as an abnormal exit, apart from the ordinary failure
    // that gives code 1.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sortie.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << sortie.toStdString();
    // A memory report is looked for in the text as well, so use of freed memory at exit is caught
    // by its message and not just by the exit code.
    EXPECT_FALSE(sortie.contains("AddressSanitizer")) << sortie.toStdString();
}

}   // namespace
