// The error list: buttons, modal answer, macro playback, printing and links.
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/F_Erreurs.h"
#include "forms/U_AideEnLigne_Ouvrir.h"
#include "forms/U_ServicesImpression.h"
#include "forms/U_Test.h"
#include "forms/mdBUTTONS.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ErreursTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        KWELog::CreerFichierLog(FTemp.path(), QStringLiteral("erreurs_test.rpt"));
        KWEParametre::Initialiser({});
        ChargerMacros();
        ServicesImpression::EnregistrerImprimerTexte(
            [this](const QString& titre, const QString&, const QString&, const QStringList& lignes, bool) {
                FTitre = titre;
                FLignes = lignes;
                ++FImpressions;
            });
        // xdg-open stand-in: writes its argument into a file, beside it first and renamed once
        // whole (the program runs on its own: the test reads the file as soon as it is there).
        FAncienPath = qgetenv("PATH");
        const QString script = FTemp.filePath(QStringLiteral("xdg-open"));
        kwetest::WriteFile(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1/ouvert.part' && mv -f '%1/ouvert.part' '%1/ouvert.txt'\n")
                                       .arg(FTemp.path()).toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", FTemp.path().toLocal8Bit() + ":" + FAncienPath);
    }
    void TearDown() override
    {
        ServicesImpression::EnregistrerImprimerTexte({});
        KWEParametre::Initialiser({});
        ChargerMacros();
        qputenv("PATH", FAncienPath);
    }
    QString Ouvert()
    {
        const QString f = FTemp.filePath(QStringLiteral("ouvert.txt"));
        return kwetest::AttendreFichier(f) ? QString::fromUtf8(kwetest::ReadFile(f)) : QString();
    }

    QTemporaryDir FTemp;
    QByteArray FAncienPath;
    QString FTitre;
    QStringList FLignes;
    int FImpressions = 0;
};

// Clicks the named button of the modal window once it is shown.
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> CliquerPlusTard(const QString& nomBouton)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("erreurs-") + nomBouton,
        std::vector<kwetest::TEtapeX>{kwetest::QuandModale<TFormErreurs>(QStringLiteral("the error list"), [nomBouton](TFormErreurs& f) {
            auto* b = f.findChild<QPushButton*>(nomBouton);
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        })});
}

TEST_F(ErreursTest, BoutonContinuerEtReponse)
{
    TFormErreurs f;
    auto* continuer = f.findChild<TXPBitBtn*>(QStringLiteral("BitBtnContinuer"));
    auto* fermer = f.findChild<TXPBitBtn*>(QStringLiteral("BitBtnFermer"));
    ASSERT_TRUE(continuer && fermer);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Contrôles"));
    EXPECT_FALSE(f.BoutonContinuer());
    EXPECT_EQ(fermer->Caption(), QStringLiteral("&Fermer"));
    f.SetBoutonContinuer(true);
    EXPECT_TRUE(f.BoutonContinuer());
    EXPECT_EQ(fermer->Caption(), QStringLiteral("A&nnuler"));

    struct Cas {
        const char* bouton;
        bool attendu;
    };
    for (const Cas c : {Cas{"BitBtnContinuer", true}, Cas{"BitBtnFermer", false}}) {
        f.ListBoxErreurs()->addItem(QStringLiteral("Compte 411 inconnu"));
        const auto scenario = CliquerPlusTard(QString::fromLatin1(c.bouton));
        EXPECT_EQ(f.AfficherFeuille(), c.attendu) << c.bouton;
        EXPECT_TRUE(scenario->Reussi()) << c.bouton;
    }
}

// Escape in the list presses the cancel button ("&Fermer", or "A&nnuler" beside "&Continuer").
TEST_F(ErreursTest, EchapPresseFermer)
{
    TFormErreurs f;
    for (bool continuer : {false, true}) {
        f.SetBoutonContinuer(continuer);
        f.ListBoxErreurs()->addItem(QStringLiteral("Compte 411 inconnu"));
        bool vu = false;
        kwetest::TScenarioX scenario(QStringLiteral("erreurs-echap"), {{QStringLiteral("the error list"),
                                                                       [&] { return QApplication::activeModalWidget() == &f; }, [&] {
                                                                           vu = true;
                                                                           QTest::keyClick(f.ListBoxErreurs(), Qt::Key_Escape);
                                                                           if (f.isVisible())
                                                                               f.SetModalResult(mrOk);   // Escape did nothing
                                                                       }}});
        EXPECT_FALSE(f.AfficherFeuille()) << continuer;
        EXPECT_TRUE(scenario.Reussi());
        EXPECT_TRUE(vu);
    }
}

TEST_F(ErreursTest, SousMacroRepondSansUtilisateur)
{
    const QString script = FTemp.filePath(QStringLiteral("script.mac"));
    kwetest::WriteFile(script, "#FORMINCONNUE\r\nTIMER 0\r\n");
    KWEParametre::Initialiser({QStringLiteral("/MACRO=") + script});
    ChargerMacros();
    ASSERT_TRUE(EstMacroEnCours());

    TFormErreurs vide;
    EXPECT_TRUE(vide.AfficherFeuille());

    TFormErreurs pleine;
    pleine.ListBoxErreurs()->addItem(QStringLiteral("Ligne \"1\""));
    pleine.ListBoxErreurs()->addItem(QStringLiteral("Ligne 2"));
    EXPECT_FALSE(pleine.AfficherFeuille());
    EXPECT_FALSE(pleine.isVisible());
    const QStringList rapport = CompteRenduMacro();
    EXPECT_TRUE(rapport.contains(QStringLiteral("Ligne 1")));
    EXPECT_TRUE(rapport.contains(QStringLiteral("Ligne 2")));
}

TEST_F(ErreursTest, ImprimerLesLignes)
{
    TFormErreurs f;
    f.ListBoxErreurs()->addItems({QStringLiteral("a"), QStringLiteral("b")});
    f.show();
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("BitBtnImprimer")), Qt::LeftButton);
    EXPECT_EQ(FImpressions, 1);
    EXPECT_EQ(FTitre, QStringLiteral("Contrôles"));
    EXPECT_EQ(FLignes, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ErreursTest, DoubleClicOuvreSeulementUnLienSur)
{
    const QString document = FTemp.filePath(QStringLiteral("rapport.pdf"));
    kwetest::WriteFile(document, "%PDF-1.4");
    const QString programme = FTemp.filePath(QStringLiteral("piege.sh"));
    kwetest::WriteFile(programme, "#!/bin/sh\n");

    struct Cas {
        const char* nom;
        QString lien;
        QString attendu;   // what xdg-open receives; empty: nothing opened
    };
    const std::vector<Cas> cas = {
        {"document_existant", document, document},
        {"adresse_https", QStringLiteral("https://exemple.test/aide?x=1"), QStringLiteral("https://exemple.test/aide?x=1")},
        {"programme_refuse", programme, QString()},
        {"commande_refusee", QStringLiteral("rm -rf /tmp/x"), QString()},
        {"fichier_absent", FTemp.filePath(QStringLiteral("absent.pdf")), QString()},
        {"dossier_refuse", FTemp.path(), QString()},
        {"autre_schema_refuse", QStringLiteral("ftp://exemple.test/x"), QString()},
    };
    for (const auto& c : cas) {
        QFile::remove(FTemp.filePath(QStringLiteral("ouvert.txt")));
        TFormErreurs f;
        f.ListBoxErreurs()->addItems({QStringLiteral("sans lien"), QStringLiteral("avec lien")});
        QMap<int, QString> liens{{1, c.lien}};
        f.AlimenterDictionnaireLienErreur(&liens);
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QListWidget* liste = f.ListBoxErreurs();
        // The line without a link does nothing.
        // A double click is a press, a release, then the double-click event on the same line.
        // Two separate clicks come first: QTest stamps each release a double-click interval
        // after the press before it, so two clicks never pair up, whatever the wall clock says.
        for (int ligne : {0, 1}) {
            const QPoint centre = liste->visualItemRect(liste->item(ligne)).center();
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, centre);
            QCoreApplication::processEvents();
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, centre);
        }
        if (c.attendu.isEmpty()) {
            QTest::qWait(300);
            EXPECT_FALSE(QFile::exists(FTemp.filePath(QStringLiteral("ouvert.txt")))) << c.nom;
        } else {
            EXPECT_EQ(Ouvert(), c.attendu) << c.nom;
        }
    }
}

TEST_F(ErreursTest, DictionnaireRemplaceParUneCopie)
{
    TFormErreurs f;
    QMap<int, QString> a{{0, QStringLiteral("x")}};
    f.AlimenterDictionnaireLienErreur(&a);
    a.insert(1, QStringLiteral("y"));
    EXPECT_EQ(f.DictionnaireLienErreur().size(), 1);
    f.AlimenterDictionnaireLienErreur(nullptr);
    EXPECT_EQ(f.DictionnaireLienErreur().value(0), QStringLiteral("x"));
}

}   // namespace
