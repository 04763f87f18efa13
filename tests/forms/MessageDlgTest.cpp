// The logged message box: French buttons, modal answers, logging, worker threads.
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "tests/fixtures/TestSupport.h"

#include "tests/fixtures/ScenarioX.h"
#include <QAbstractButton>
#include <QFontMetrics>
#include <QApplication>
#include <QMessageBox>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

class MessageDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        ASSERT_TRUE(KWELog::CreerFichierLog(FTemp.path(), QStringLiteral("erreurs_dlg.rpt")));
        KWEParametre::Initialiser({});
        ChargerMacros();   // no script: boxes are shown
    }
    QString Log() const
    {
        // The log is written in the ANSI code page.
        QStringDecoder ansi("windows-1252");
        return ansi(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    QTemporaryDir FTemp;
};

QStringList Libelles(const QMessageBox* boite)
{
    QStringList l;
    for (QAbstractButton* b : boite->buttons())
        l << b->text();
    l.sort();
    return l;
}

TEST_F(MessageDlg, WorkerThreadShowsNothingLogsAndAnswersOk)
{
    int resultat = -1;
    uint16_t resultatProcedure = 0;
    std::thread t([&] {
        resultat = KweMessageDlg::Afficher(QStringLiteral("Depuis un thread"), mtConfirmation, mbYesNo, 0, mrNo);
        resultatProcedure = AfficherMessageDlg(QStringLiteral("Encore"), mtError, TMsgDlgButtons{mbOK});
    });
    t.join();
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(resultatProcedure, uint16_t(mrOk));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
    EXPECT_TRUE(Log().contains(QStringLiteral("_MessageDlg -> Depuis un thread")));
    EXPECT_TRUE(Log().contains(QStringLiteral("_MessageDlg -> Encore")));
}

TEST_F(MessageDlg, ModalBoxHasFrenchButtonsAndReturnsTheClickedResult)
{
    struct Cas {
        TMsgDlgType type;
        TMsgDlgButtons boutons;
        const char* titre;
        QStringList libelles;
        const char* clic;   // caption clicked, or "" for Escape
        int attendu;
    };
    const Cas cas[] = {
        {mtConfirmation, mbYesNo, "Confirmation", {"&Non", "&Oui"}, "&Non", mrNo},
        {mtConfirmation, mbYesNo, "Confirmation", {"&Non", "&Oui"}, "", mrNo},
        {mtWarning, mbOKCancel, "Avertissement", {"Annuler", "OK"}, "", mrCancel},
        {mtError, mbAbortRetryIgnore, "Erreur", {"&Abandonner", "&Ignorer", "&Réessayer"}, "&Réessayer", mrRetry},
        {mtInformation, TMsgDlgButtons{mbOK}, "Information", {"OK"}, "OK", mrOk},
        {mtConfirmation, mbYesNoCancel, "Confirmation", {"&Non", "&Oui", "Annuler"}, "&Oui", mrYes},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(n);
        const QString message = QStringLiteral("Question numéro %1").arg(++n);
        QString titre;
        QStringList libelles;
        kwetest::TScenarioX scenario(QStringLiteral("question-%1").arg(n), {kwetest::QuandBoite(QStringLiteral("the box"), [&](QMessageBox& boite) {
                                         titre = boite.windowTitle();
                                         libelles = Libelles(&boite);
                                         if (*c.clic == 0) {
                                             QTest::keyClick(&boite, Qt::Key_Escape);
                                             return;
                                         }
                                         for (QAbstractButton* b : boite.buttons())
                                             if (b->text() == QString::fromUtf8(c.clic))
                                                 QTest::mouseClick(b, Qt::LeftButton);
                                     })});
        EXPECT_EQ(KweMessageDlg::Afficher(message, c.type, c.boutons), c.attendu);
        EXPECT_TRUE(scenario.Reussi());
        EXPECT_EQ(titre, QString::fromUtf8(c.titre));
        QStringList attendus = c.libelles;
        attendus.sort();
        EXPECT_EQ(libelles, attendus);
        EXPECT_TRUE(Log().contains(QStringLiteral("KweMessageDlg.Afficher -> ") + message));
    }
}

TEST_F(MessageDlg, AfficherFMTFormatsTheMessage)
{
    QString texte;
    kwetest::TScenarioX scenario(QStringLiteral("fmt"), {kwetest::QuandBoite(QStringLiteral("the box"), [&](QMessageBox& boite) {
                                     texte = boite.text();
                                     QTest::keyClick(&boite, Qt::Key_Return);
                                 })});
    EXPECT_EQ(KweMessageDlg::AfficherFMT(QStringLiteral("Fichier \"%s\" : %d lignes"),
                                         {QStringLiteral("paie.csv"), 12}, mtInformation, TMsgDlgButtons{mbOK}),
              mrOk);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(texte, QStringLiteral("Fichier \"paie.csv\" : 12 lignes"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Fichier \"paie.csv\" : 12 lignes")));
}

// A short message does not cut the caption: the box is wider than "Avertissement" and the title
// bar's buttons.
TEST_F(MessageDlg, UnMessageCourtLaisseLeTitreEntier)
{
    int largeur = 0;
    QString titre;
    kwetest::TScenarioX scenario(QStringLiteral("message-court"), {kwetest::QuandBoite(QStringLiteral("the box"), [&](QMessageBox& boite) {
                                     largeur = boite.width();
                                     titre = boite.windowTitle();
                                     QTest::keyClick(&boite, Qt::Key_Return);
                                 })});
    KweMessageDlg::Afficher(QStringLiteral("Non."), mtWarning, TMsgDlgButtons{mbOK});
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(titre, QStringLiteral("Avertissement"));
    QFont gras = QApplication::font();
    gras.setBold(true);
    EXPECT_GE(largeur, QFontMetrics(gras).horizontalAdvance(titre) + 120) << largeur;
}

}  // namespace
