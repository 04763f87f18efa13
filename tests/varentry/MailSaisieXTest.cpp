// "Valider" with "Envoi par mail" ticked on a desktop that has no mail program, under a real X
// server (QT_QPA_PLATFORM=xcb), driven by xdotool as a user would: an amount typed, the box ticked
// with the mouse, Alt+V. The file is written, then the system's own xdg-email finds no mail
// program and a box says where the file was written and that it went to no mail program; Return
// closes it and the window. Screenshots of the window and the box go to the test output folder.
// Skipped on the offscreen platform, and on a machine where xdg-email does find a mail program.
#include "tests/fixtures/ScenarioX.h"
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the system's xdg-email answers here for a message with an attachment (3: no mail program).
int CodeXdgEmail(const QString& Fichier)
{
    QProcess p;
    p.start(QStringLiteral("xdg-email"), {QStringLiteral("--subject"), QStringLiteral("S"), QStringLiteral("--attach"), Fichier});
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

class MailSaisieX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kwetest::ServeurXDisponible())
            GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        ASSERT_TRUE(FDossier.isValid());
        FAncienNavigateur = qgetenv("BROWSER");
        qunsetenv("BROWSER");
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture(QStringLiteral("fenetre_entree.csv"))));
        if (const int code = CodeXdgEmail(Chemin("variables.csv")); code != 3)
            GTEST_SKIP() << "xdg-email answers " << code << " here: the desktop has a mail program, or no xdg-email";
        QDir().mkpath(kwetest::OutputDir() + QStringLiteral("/mail-saisie"));
        // No macro: the box is shown, as the user meets it.
        ChargerMacros(QStringLiteral("/sans/script.mac"));
    }
    void TearDown() override
    {
        qunsetenv("KWE_REGISTRE");
        if (!FAncienNavigateur.isNull())
            qputenv("BROWSER", FAncienNavigateur);
    }
    QString Chemin(const QString& Nom) const { return QDir(FDossier.path()).filePath(Nom); }

    QTemporaryDir FDossier;
    QByteArray FAncienNavigateur;
};

TEST_F(MailSaisieX, SansProgrammeDeMessagerieLaBoiteLeDitApresLEnregistrement)
{
    TFormSaisieVariationAppliqueAutonome variation;
    TFormSaisieRapideLibPiedBulletinAutonome libelle;
    TFormEditionSaisieRapideVariableAutonome edition;
    TFormSaisieRapideVariablesAutonome fenetre;
    fenetre.RepertoireFichiers = FDossier.path();
    fenetre.DefinirFiches(&variation, &libelle, &edition);
    TKWEMemTable& table = fenetre.kbmMemTableSR();
    const QString captures = QStringLiteral("mail-saisie/");
    QString texte;
    kwetest::TScenarioX scenario(
        QStringLiteral("mail-sans-programme"),
        {{QStringLiteral("the window on its employees, then 5 typed in Aubert's base"),
          [&] {
              return fenetre.isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(fenetre) && table.Active()
                  && table.RecordCount() == 3;
          },
          [&] {
              ASSERT_EQ(table.FieldByName(QStringLiteral("SAL_NOM"))->AsString(), QStringLiteral("Aubert"));
              kwetest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("5")});
              kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Return")});
          }},
         {QStringLiteral("5 stored, then \"Envoi par mail\" clicked and Alt+V"),
          [&] { return table.FieldByName(QStringLiteral("100_1"))->AsCurrency() == Currency(5); },
          [&] {
              auto* mail = FindComponentAs<QCheckBox>(&fenetre, "CheckBoxEnvoiParMail");
              ASSERT_TRUE(mail);
              const QPoint p = mail->mapToGlobal(QPoint(8, mail->height() / 2));
              kwetest::XDoTool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                                QStringLiteral("1")});
              QTest::qWaitFor([mail] { return mail->isChecked(); }, 10000);
              EXPECT_TRUE(mail->isChecked());
              kwetest::CaptureEcran(captures + QStringLiteral("fenetre-avant-valider.png"));
              kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("alt+v")});
          }},
         kwetest::QuandBoiteAuClavier(QStringLiteral("the box of the mail not handed over, then Return"), QStringLiteral("Return"),
                                      &texte, captures + QStringLiteral("boite-mail-non-transmis.png"))});
    EXPECT_EQ(fenetre.ShowModal(), mrOk);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(texte, TFormSaisieRapideVariablesAutonome::MessageMailNonTransmis(
                         Chemin("variables.csv"), QStringLiteral("aucun programme de messagerie n'est configuré sur ce poste")));
    // Written before the box: Aubert's base is 5.
    EXPECT_TRUE(kwetest::ReadFile(Chemin("variables.csv")).contains("\r\n#000010;Aubert;Paul;30/12/1899;#02;5;;6;;\r\n"));
}

}   // namespace
