// The quick-entry program's start-up as a user meets it: the program itself started offscreen on
// a work file of 4 lines with a macro that validates it, on a screen 640 pixels wide, with no
// client service beside it. The workstation checks run (the 800x600 warning, answered by the
// macro; "Aucune imprimante installée !" in the log when no printer exists) and the program works
// as before: the file is written back and the program ends with code 0.
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef KWE_PROGRAMME_SAISIE
namespace {

TEST(DemarrageSaisieVariables, LesControlesDuPosteTournentEtLeProgrammeMarcheSansServiceClient)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString programme = dossier.filePath(QStringLiteral("SaisieVariables"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KWE_PROGRAMME_SAISIE), programme));
    const QString fichier = dossier.filePath(QStringLiteral("variables.csv"));
    kwetest::WriteFile(fichier, "Code \xe9tablissement;Code salari\xe9;Nom;Pr\xe9nom;Date ent.;Plan de paie;1000_1(Prime);\r\n"
                                "#E1;#100001;DUPONT;Jean;01/03/2019;#01;5,20;\r\n"
                                "#E1;#100002;MARTIN;Paul;01/03/2019;#01;;\r\n"
                                "#E1;#100003;DURAND;Luc;01/03/2019;#01;7;\r\n");
    kwetest::WriteFile(dossier.filePath(QStringLiteral("s.mac")),
                       "#FORMSAISIERAPIDEVARIABLESAUTONOME\r\nBITBTNVALIDER CLIQUER\r\n");
    kwetest::WriteFile(dossier.filePath(QStringLiteral("ecran.json")),
                       "{\"screens\":[{\"name\":\"petit\",\"x\":0,\"y\":0,\"width\":640,\"height\":480,"
                       "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + dossier.filePath(QStringLiteral("ecran.json")));
    env.insert(QStringLiteral("TMPDIR"), dossier.path());
    env.insert(QStringLiteral("KWE_REGISTRE"), dossier.filePath(QStringLiteral("registre")));
    // Qt gives the C locale a day-first short date ("d MMM yyyy").
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dossier.path());
    p.start(programme, {QStringLiteral("/MACRO=") + dossier.filePath(QStringLiteral("s.mac"))});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString journal = QString::fromLatin1(kwetest::ReadFile(dossier.filePath(QStringLiteral("erreurs_saisievariables.rpt"))));
    EXPECT_TRUE(journal.contains(QStringLiteral("ATTENTION : votre affichage doit être configuré en 800x600 pixels pour que "
                                                "l'application fonctionne correctement !")))
        << journal.toStdString();
    EXPECT_FALSE(journal.contains(QStringLiteral("format de date courte"))) << "a day-first format needs no warning";
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        EXPECT_TRUE(journal.contains(QStringLiteral("Aucune imprimante installée !"))) << journal.toStdString();
    // Validated as before: the file written back, the program's lock gone.
    EXPECT_TRUE(kwetest::ReadFile(fichier).startsWith("Code \xe9tablissement;"));
    EXPECT_FALSE(QFile::exists(dossier.filePath(QStringLiteral("variables.UTL"))));
}

}   // namespace
#endif
