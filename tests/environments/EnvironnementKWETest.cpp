// The environment manager over private settings hives, without the client service: the merged
// list with its placeholders, the default environment, the sections written and read back.
#include "environments/U_EnvironnementKWE.h"

#include "common/U_EnvironnementContrat.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "platform/rtl/Exception.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The tests write "Repertoires" sections into the settings, obtain the environment manager, and
// compare its list, default number, messages, stored values and the SQL file it rewrites. The
// section without a number stands for the current environment, and the numbered ones supply the
// entries of the list. The manager is a shared instance that keeps its list between calls, so
// sections are written before it is obtained, or before a call that makes it read them again.
class GestionnaireEnvKWETest : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the log is created in the folder that the base
        // fixture provides.
        BancEnvironnementsTest::SetUp();
        KWELog::CreerFichierLog(Dossier(), QStringLiteral("environnements.rpt"));
    }
    static QString JournalEnvKWE()
    {
        // Decoded one byte per character: the accented messages expected by the tests match only
        // if the log is written that way.
        return QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    // Flattens the list to "number:label" strings, so that one comparison checks the order, the
    // numbers, the labels and the placeholders together.
    static QStringList NumerosEnvKWE()
    {
        QStringList l;
        for (const TKWEEnvironnement& e : GestionnaireEnvironnements().ListeEnvironnements())
            l << e.Numero + QLatin1Char(':') + e.Libelle;
        return l;
    }
};


// The list runs from 0 to the highest accepted number, and each gap gets a placeholder: sections 0
// and 3 give four entries, with 1 and 2 not available.
TEST_F(GestionnaireEnvKWETest, SansServiceClientLesSectionsSontCompleteesParDesEnvironnementsNonDisponibles)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Zéro")}});
    EcrireSection(QStringLiteral("Repertoires0"), {{"Libelle", QStringLiteral("Zéro")}});
    EcrireSection(QStringLiteral("Repertoires3"), {{"Libelle", QStringLiteral("Trois")}, {"WinCommun", QStringLiteral("D:\\Suite\\Commun")}});
    EcrireSection(QStringLiteral("Repertoiresx"), {{"Libelle", QStringLiteral("Mauvais")}});
    // Refused as out of range. Since gaps are filled, accepting it after section 3 would add
    // 999,996 placeholders, for numbers 4 to 999999.
    EcrireSection(QStringLiteral("Repertoires1000000"), {{"Libelle", QStringLiteral("Trop loin")}});

    TEnvironnementKWE& g = TEnvironnementKWE::ObtenirInstance();
    EXPECT_TRUE(g.EnvironnementsRecuperes);
    EXPECT_EQ(NumerosEnvKWE(), (QStringList{QStringLiteral("0:Zéro"), QStringLiteral("1:ENVIRONNEMENT NON DISPONIBLE"),
                                            QStringLiteral("2:ENVIRONNEMENT NON DISPONIBLE"), QStringLiteral("3:Trois")}));
    EXPECT_TRUE(g.Existe(QStringLiteral("0")));
    // A placeholder is in the list but does not count as existing. "-1" does not exist either,
    // although RecupererEnvironnement accepts it below as the default.
    EXPECT_FALSE(g.Existe(QStringLiteral("1")));
    EXPECT_FALSE(g.Existe(QStringLiteral("-1")));
    EXPECT_TRUE(g.ExisteEnvNonDisponible());
    EXPECT_EQ(g.IndexEnvironnement(QStringLiteral("3")), 3);
    // The number must be written as it is in the list: "03" is not taken for 3.
    EXPECT_EQ(g.IndexEnvironnement(QStringLiteral("03")), -1);
    // Folders keep the form they were written in.
    EXPECT_EQ(g.RecupererEnvironnement(QStringLiteral("3")).WinCommun, QStringLiteral("D:\\Suite\\Commun"));
    // "-1" is the default environment.
    EXPECT_EQ(g.RecupererEnvironnement(QStringLiteral("-1")).Numero, QStringLiteral("0"));
    try {
        // Beyond the end of the list, the call must raise an error that quotes the requested
        // number; without the failure on the next line, a call that raised nothing would pass
        // unnoticed.
        g.RecupererEnvironnement(QStringLiteral("7"));
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'environnement \"7\" demandé n'existe pas !"));
    }
    const QString journal = JournalEnvKWE();
    EXPECT_TRUE(journal.contains(QStringLiteral("Section d'environnement ignorée : \"Repertoiresx\"."))) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Section d'environnement ignorée : \"Repertoires1000000\".")));
    EXPECT_TRUE(journal.contains(QStringLiteral("La connexion à OxaClient ne s'est pas effectuée !")));

    // A section written in other letters is read with its number.
    EcrireSection(QStringLiteral("repertoires5"), {{"Libelle", QStringLiteral("Cinq")}});
    // The list is compared after the removal, so it shows both changes: 3 has become a
    // placeholder, and the new section 5 extends the list, with 4 filled in as another gap.
    g.SupprimerEnvironnementBDR(3, true);
    EXPECT_EQ(NumerosEnvKWE(), (QStringList{QStringLiteral("0:Zéro"), QStringLiteral("1:ENVIRONNEMENT NON DISPONIBLE"),
                                            QStringLiteral("2:ENVIRONNEMENT NON DISPONIBLE"),
                                            QStringLiteral("3:ENVIRONNEMENT NON DISPONIBLE"),
                                            QStringLiteral("4:ENVIRONNEMENT NON DISPONIBLE"), QStringLiteral("5:Cinq")}));
    // The removal deletes the stored section too, not only the entry in the list.
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires3")));

    // -1 maps to the section name without a number, the one that holds the current environment.
    EXPECT_EQ(EnvironnementKWEUtils::RecupererNomCleEnvRegistre(-1), QStringLiteral("Repertoires"));
    EXPECT_EQ(EnvironnementKWEUtils::RecupererNomCleEnvRegistre(7), QStringLiteral("Repertoires7"));
    EXPECT_TRUE(EnvironnementKWEUtils::ExisteCleEnvDansBDR(5));
    EXPECT_FALSE(EnvironnementKWEUtils::ExisteCleEnvDansBDR(3));
}

// The current section's label "PRODUCTION" is compared with the labels of the numbered sections:
// "Essai" does not match, "Production" does once case is ignored, so the default is 2.
TEST_F(GestionnaireEnvKWETest, LeLibelleDeLaSectionCouranteDesigneLEnvironnementParDefautSansCasse)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("PRODUCTION")}});
    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Essai")}});
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Production")}});
    kwetest::RepondeurBoites boites;
    EXPECT_EQ(GestionnaireEnvironnements().ObtenirNumeroEnvParDefaut(true), 2);
    EXPECT_TRUE(boites.Messages.isEmpty());
    // A match by label leaves the /CONFIG parameter unset, unlike the fallback tested next, which
    // sets it.
    EXPECT_FALSE(KWEParametre::Existe(QStringLiteral("/CONFIG:")));
}

// With no current section there is no label to look for, so the manager falls back to the first
// available environment. Entry 0 is only a placeholder and is passed over, which gives 1. The
// fallback tells the user, copies section 1 into the current section and sets the /CONFIG
// parameter.
TEST_F(GestionnaireEnvKWETest, SansSectionCouranteLePremierDisponibleDevientLEnvironnementCourant)
{
    EcrireSection(QStringLiteral("Repertoires1"),
                  {{"Libelle", QStringLiteral("Un")}, {"WinCommun", QStringLiteral("/srv/un/commun")}, {"Image de fond", QString()}});
    kwetest::RepondeurBoites boites;
    TEnvironnementKWE& g = GestionnaireEnvironnements();
    ASSERT_EQ(NumerosEnvKWE(), (QStringList{QStringLiteral("0:ENVIRONNEMENT NON DISPONIBLE"), QStringLiteral("1:Un")}));
    EXPECT_EQ(g.ObtenirNumeroEnvParDefaut(true), 1);
    // Asserted rather than expected, because the next line reads the first message and must not
    // run on an empty list.
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("L'environnement par défaut n'a pas été identifié. L'environnement nommé "
                                                 "\"Un\" a été pris par défaut."));
    // Environment 1 is now the current one.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("Libelle")), QStringLiteral("Un"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("WinCommun")), QStringLiteral("/srv/un/commun"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')), QStringLiteral("1"));
    // Found by its label from now on, without any message.
    EXPECT_EQ(g.ObtenirNumeroEnvParDefaut(true), 1);
    // The count is still 1: the label "Un" copied into the current section now matches section 1,
    // so the fallback does not run a second time.
    EXPECT_EQ(boites.Messages.size(), 1);
}

TEST_F(GestionnaireEnvKWETest, SansAucunEnvironnementLeDefautEstMoinsUnEtLAvertissementCiteNonTrouve)
{
    kwetest::RepondeurBoites boites;
    TEnvironnementKWE& g = GestionnaireEnvironnements();
    EXPECT_TRUE(g.ListeEnvironnements().empty());
    // The argument decides whether the user is told: both calls return -1, but only the one with
    // true adds a message.
    EXPECT_EQ(g.ObtenirNumeroEnvParDefaut(false), -1);
    EXPECT_TRUE(boites.Messages.isEmpty());
    EXPECT_EQ(g.ObtenirNumeroEnvParDefaut(true), -1);
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("L'environnement par défaut avec le libellé \"NON TROUVE\" n'a pas été identifié."));
    // Without any numbered section there is no range to fill, hence no placeholder.
    EXPECT_FALSE(g.ExisteEnvNonDisponible());
}

// Writes one record, checks the raw stored values, then reads it back. The two directions are not
// symmetrical: some fields lose their trailing separator when written, and some come back empty
// when read.
TEST_F(GestionnaireEnvKWETest, EcritureDUneSectionEtRelecture)
{
    TKWEEnvironnement e;
    e.Libelle = QStringLiteral("Quatre");
    e.WinProgramme = QStringLiteral("D:\\Suite\\Exe\\");
    e.WinCommun = QStringLiteral("/srv/commun/");
    e.WinGestCab = QStringLiteral("D:\\GestCab\\");
    e.SrvSQLCommuns = QStringLiteral("sql1:3306");
    e.DOSMorIx = QStringLiteral("C:\\MORIX\\");
    e.GedorimServeur = QStringLiteral("ged\\");
    e.ImageDeFond = QStringLiteral("fond.jpg");
    e.ProgrammeGED = 2;
    e.WinConfigMaj = true;
    e.VerifierMiseAJour = true;
    e.EstDeployeDansOxaClient = true;
    e.CodeCabCompta = QStringLiteral("CAB");
    e.JsonConfig = QStringLiteral("{}");
    e.SrvSQLCommunsPaie = QStringLiteral("paie:3306");

    TEnvironnementKWE& g = GestionnaireEnvironnements();
    e.Numero = QStringLiteral("4");
    g.AffecterEnvironnementBDR(e, false);
    // The same record is written a second time under -1, which goes to the section without a
    // number, so that the two sections can be compared.
    e.Numero = QStringLiteral("-1");
    g.AffecterEnvironnementBDR(e, false);

    const QString s4 = QStringLiteral("Repertoires4");
    // The deployment flag is true in the record both times, but it is stored only in the current
    // section, not in a numbered one.
    EXPECT_FALSE(ValeurExiste(s4, QStringLiteral("EnvironnementDeployeDansOxa")));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("EnvironnementDeployeDansOxa")), QStringLiteral("1"));
    // WinProgramme, WinCommun and DOSMorIx lose their final separator, whether backslash or slash:
    // "D:\Suite\Exe\" is stored as "D:\Suite\Exe".
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinProgramme")), QStringLiteral("D:\\Suite\\Exe"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinCommun")), QStringLiteral("/srv/commun"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("DOSMorIx")), QStringLiteral("C:\\MORIX"));
    // WinGestCab and GedorimServeur are stored as given, with their trailing backslash.
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinGestCab")), QStringLiteral("D:\\GestCab\\"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("GedorimServeur")), QStringLiteral("ged\\"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("Programme GED")), QStringLiteral("2"));
    // Booleans are stored as "1" or "0". WinRecupParamPerso, which the test leaves unassigned, is
    // still written, as "0".
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinConfigMaj")), QStringLiteral("1"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinRecupParamPerso")), QStringLiteral("0"));
    EXPECT_EQ(LireValeur(s4, QStringLiteral("Verifier mise a jour")), QStringLiteral("1"));
    // The value name differs from the field name: SrvSQLCommuns is stored under WinAdrSrvDonnees.
    EXPECT_EQ(LireValeur(s4, QStringLiteral("WinAdrSrvDonnees")), QStringLiteral("sql1:3306"));

    const TKWEEnvironnement lu = g.LireEnvironnementBDR(4);
    EXPECT_EQ(lu.Numero, QStringLiteral("4"));
    EXPECT_EQ(lu.Libelle, QStringLiteral("Quatre"));
    EXPECT_EQ(lu.WinProgramme, QStringLiteral("D:\\Suite\\Exe"));
    EXPECT_EQ(lu.SrvSQLCommuns, QStringLiteral("sql1:3306"));
    EXPECT_EQ(lu.ProgrammeGED, 2);
    EXPECT_TRUE(lu.WinConfigMaj);
    EXPECT_TRUE(lu.VerifierMiseAJour);
    EXPECT_EQ(lu.ImageDeFond, QStringLiteral("fond.jpg"));
    // WinGestCab was stored, as checked above, yet reading the section leaves it empty. A caller
    // that reads a record and writes it back must not expect this field, or the three below, to
    // have been loaded.
    EXPECT_TRUE(lu.WinGestCab.isEmpty());
    EXPECT_TRUE(lu.CodeCabCompta.isEmpty());
    EXPECT_TRUE(lu.JsonConfig.isEmpty());
    EXPECT_TRUE(lu.SrvSQLCommunsPaie.isEmpty());
    EXPECT_FALSE(lu.EstDeployeDansOxaClient);
    // Even for the current section, where the flag is stored as "1", reading gives false.
    EXPECT_FALSE(g.LireEnvironnementBDR(-1).EstDeployeDansOxaClient);

    // Values stored as integers by another program read the same.
    TRegistry r(HKEY_CURRENT_USER);
    // Opened without creating the key: the section must already exist from the write above, and
    // the writes below need an open key.
    ASSERT_TRUE(r.OpenKey(CleSection(s4), false));
    r.WriteInteger(QStringLiteral("Programme GED"), 0);
    // Text other than a number does not count as true: "oui" reads as false.
    r.WriteString(QStringLiteral("WinConfigMaj"), QStringLiteral("oui"));
    r.CloseKey();
    EXPECT_EQ(g.LireEnvironnementBDR(4).ProgrammeGED, 0);
    EXPECT_FALSE(g.LireEnvironnementBDR(4).WinConfigMaj);
}

// Only the server lines change. The new WinAdrSrvDonnees line is written, the old
// WinAdrSrvDossiers line goes because no server is passed for it, and the unrelated "Autre=1" line
// stays, with the CR LF line ends kept.
TEST_F(GestionnaireEnvKWETest, LeFichierEnvironnementSQLRecoitLesServeurs)
{
    const QString commun = Dossier() + QStringLiteral("/commun");
    kwetest::WriteFile(commun + QStringLiteral("/EnvironnementSQL.kwe"),
                       "Autre=1\r\nWinAdrSrvDossiers=ancien:3306\r\n");
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}, {"WinCommun", commun}});
    GestionnaireEnvironnements().AffecterEnvironnementKWE(2, QStringLiteral("communs:3306"), QString());
    EXPECT_EQ(kwetest::ReadFile(commun + QStringLiteral("/EnvironnementSQL.kwe")),
              QByteArray("Autre=1\r\nWinAdrSrvDonnees=communs:3306\r\n"));
}

// The commons folder's "EnvironnementSQL.kwe" is rewritten through the saving routine: a link at
// its name is never written through, a full disk keeps it byte for byte; both raise.
TEST_F(GestionnaireEnvKWETest, LeFichierEnvironnementSQLNEstJamaisEcritAuTraversNiVide)
{
    const QString commun = Dossier() + QStringLiteral("/commun");
    const QString victime = Dossier() + QStringLiteral("/ailleurs/victime.kwe");
    kwetest::WriteFile(victime, "WinAdrSrvDonnees=victime:3306\r\n");
    // The folder must exist before the link is made, because QFile::link does not create missing
    // parent folders.
    QDir().mkpath(commun);
    ASSERT_TRUE(QFile::link(victime, commun + QStringLiteral("/EnvironnementSQL.kwe")));
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}, {"WinCommun", commun}});
    EXPECT_THROW(GestionnaireEnvironnements().AffecterEnvironnementKWE(2, QStringLiteral("communs:3306"), QString()),
                 EFCreateError);
    // The error alone is not enough: the link's target must also still hold its old server.
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("WinAdrSrvDonnees=victime:3306\r\n"));

    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString plein = disque.Fichier(QStringLiteral("commun"));
    // The 3000 filler bytes make the old file long enough for a truncated or partly rewritten copy
    // to show in the final byte comparison.
    const QByteArray ancien = "Autre=1\r\nWinAdrSrvDossiers=ancien:3306\r\n" + QByteArray(3000, '#') + "\r\n";
    kwetest::WriteFile(plein + QStringLiteral("/EnvironnementSQL.kwe"), ancien);
    EcrireSection(QStringLiteral("Repertoires3"), {{"Libelle", QStringLiteral("Trois")}, {"WinCommun", plein}});
    // The current instance was loaded when only section 2 existed. Releasing it makes the next
    // access build a new one, which finds section 3.
    TEnvironnementKWE::LibererInstance();
    // Filled only now, because the old file had to be written to this disk first.
    disque.Remplir();
    try {
        GestionnaireEnvironnements().AffecterEnvironnementKWE(3, QStringLiteral("communs:3306"), QString());
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(plein + QStringLiteral("/EnvironnementSQL.kwe")), ancien);
}

// The same manager is reached through the interface of the management layer, once
// InitialiserEnvironnements has run. The label "Deux" of the current section matches section 2, so
// the default is 2 here as well.
TEST_F(GestionnaireEnvKWETest, LesOperationsDeLaCoucheDeGestionPassentParLeGestionnaire)
{
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Deux")}});
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}, {"WinAdrSrvDonnees", QStringLiteral("sql:3306")}});
    InitialiserEnvironnements();
    IOperationsEnvironnement& o = OperationsEnvironnement();
    EXPECT_EQ(o.ObtenirNumeroEnvParDefaut(false), 2);
    EXPECT_EQ(o.RecupererEnvironnement(QStringLiteral("2")).Libelle, QStringLiteral("Deux"));
    // An absent environment is refused with the manager's message, never an empty record.
    try {
        o.RecupererEnvironnement(QStringLiteral("9"));
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'environnement \"9\" demandé n'existe pas !"));
    }
    EXPECT_TRUE(o.EnvironnementCommunsSQL());
    TKWEEnvironnement oxa;
    oxa.Numero = QStringLiteral("x");
    // Environment 2 exists in the settings, but this question concerns the client service, which
    // is absent in these tests, so the answer is false rather than an error.
    EXPECT_FALSE(o.EstExisteDansOxa(QStringLiteral("2"), oxa));
    // No section 5 was written, so activating it must raise an error instead of changing the
    // current environment.
    EXPECT_THROW(o.ActiverEnvironnement(5), EGestion);
}
