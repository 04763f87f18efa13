// The output-choice dialog driven with real clicks and keys: refused choices with their
// messages, the answer set, the choices remembered in the registry and loaded again.
#include "printing/apercu/F_ChoixImpression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kwetest::RepondeurBoites;

template <class T>
T* Controle(QWidget& w, const char* nom)
{
    T* c = w.findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(c, nullptr) << nom;
    return c;
}

void Cliquer(QWidget& w, const char* nom)
{
    auto* b = Controle<QAbstractButton>(w, nom);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << nom;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void Saisir(QWidget& w, const char* nom, const QString& texte)
{
    auto* e = Controle<QLineEdit>(w, nom);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texte);
}

// Shows the dialog modally and runs Actions inside its modal loop; the dialog's result.
int Executer(TFormChoixImpression& d, const std::function<void()>& Actions)
{
    kwetest::TScenarioX scenario(QStringLiteral("choix-impression"), {kwetest::QuandVisible(QStringLiteral("the print choice"), d, [&] {
                                     Actions();
                                     if (d.isVisible())
                                         d.SetModalResult(mrCancel);
                                 })});
    const int r = d.ShowModal();
    EXPECT_TRUE(scenario.Reussi());
    return r;
}

class ChoixImpression : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        QDir(FDossier.path()).mkpath(QStringLiteral("pdf"));
    }
    QString DossierPDF() const { return FDossier.filePath(QStringLiteral("pdf")); }
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
};

TEST_F(ChoixImpression, ChoixVideRefuseEtAnnulerRendAucun)
{
    TFormChoixImpression d;
    RepondeurBoites repondeur;
    bool resteOuvert = false;
    const int r = Executer(d, [&] {
        Cliquer(d, "BitBtnGenerer");
        resteOuvert = d.isVisible();
        Cliquer(d, "BitBtnAnnuler");
    });
    EXPECT_TRUE(resteOuvert);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous devez au moins sélectionner un choix !")});
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(d.ChoixUtilImpression(), TChoixUtilImpression{cuiAucun});
    // No e-signature client here: the seal cannot be chosen.
    EXPECT_FALSE(Controle<QCheckBox>(d, "CheckBoxCertifier")->isEnabled());
    EXPECT_FALSE(d.Certifier());
}

TEST_F(ChoixImpression, LesDerniersChoixSontRecharges)
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\PYMCompta\\ChoixImpression");
    {
        TFormChoixImpression d;
        d.SetCheminEtats(cle);
        d.ActiverGED(true);
        d.SetNomDocument(QStringLiteral("Balance"));
        const int r = Executer(d, [&] {
            Cliquer(d, "CheckBoxPDF");
            Cliquer(d, "CheckBoxMail");
            Cliquer(d, "CheckBoxGED");
            Cliquer(d, "RadioButtonGEDManuel");
            Saisir(d, "EditCheminNomPDF", DossierPDF() + QStringLiteral("/Balance N.pdf"));
            Saisir(d, "EditMDP", QStringLiteral("abc"));
            Cliquer(d, "BitBtnGenerer");
        });
        ASSERT_EQ(r, mrOk);
        EXPECT_EQ(d.ChoixUtilImpression(),
                  (TChoixUtilImpression{cuiPDF, cuiEMail, cuiGEDAutreDossier, cuiGEDManuelle}));
        EXPECT_EQ(d.MotDePasse(), QStringLiteral("abc"));
        EXPECT_EQ(d.NomDocument(), QStringLiteral("Balance N"));   // follows the PDF name
    }
    TFormChoixImpression d;
    d.SetCheminEtats(cle);
    d.ActiverGED(true);
    d.SetNomDocument(QStringLiteral("Grand livre"));
    bool pdf = false, mail = false, ged = false, manuel = false, imprimer = true;
    QString chemin, mdp = QStringLiteral("?");
    Executer(d, [&] {
        pdf = Controle<QCheckBox>(d, "CheckBoxPDF")->isChecked();
        mail = Controle<QCheckBox>(d, "CheckBoxMail")->isChecked();
        ged = Controle<QCheckBox>(d, "CheckBoxGED")->isChecked();
        manuel = Controle<QRadioButton>(d, "RadioButtonGEDManuel")->isChecked();
        imprimer = Controle<QCheckBox>(d, "CheckBoxImprimer")->isChecked();
        chemin = d.CheminNomDuPDF();
        mdp = Controle<QLineEdit>(d, "EditMDP")->text();
        Cliquer(d, "BitBtnAnnuler");
    });
    EXPECT_TRUE(pdf);
    EXPECT_TRUE(mail);
    EXPECT_TRUE(ged);
    EXPECT_TRUE(manuel);
    EXPECT_FALSE(imprimer);
    EXPECT_EQ(chemin, DossierPDF() + QStringLiteral("/Grand livre.pdf"));
    EXPECT_EQ(mdp, QString());   // the password is never remembered
    EXPECT_EQ(d.ChoixUtilImpression(), TChoixUtilImpression{cuiAucun});
}

struct CasChemin {
    const char* nom;
    const char* relatif;   // appended to the test folder; "!" + text = the text itself
    const char* message;
};

TEST_F(ChoixImpression, CheminPDFControle)
{
    const CasChemin cas[] = {
        {"nom sans dossier", "!Balance.pdf", "Vous devez renseigner le chemin d'enregistrement du fichier PDF !"},
        {"dossier absent", "/absent/Balance.pdf", "Le chemin d'enregistrement du fichier PDF n'existe pas !"},
        {"dossier sans nom de fichier", "/pdf/", "Vous devez renseigner le nom du fichier PDF !"},
    };
    for (const auto& c : cas) {
        TFormChoixImpression d;
        RepondeurBoites repondeur;
        const QString relatif = QString::fromUtf8(c.relatif);
        const QString chemin = relatif.startsWith(QLatin1Char('!')) ? relatif.mid(1) : FDossier.path() + relatif;
        bool resteOuvert = false;
        Executer(d, [&] {
            Cliquer(d, "CheckBoxPDF");
            Saisir(d, "EditCheminNomPDF", chemin);
            Cliquer(d, "BitBtnGenerer");
            resteOuvert = d.isVisible();
        });
        EXPECT_TRUE(resteOuvert) << c.nom;
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8(c.message)}) << c.nom;
    }
}

TEST_F(ChoixImpression, NomDuDocumentEtCheminSeSuivent)
{
    TFormChoixImpression d;
    QString chemin, nom;
    Executer(d, [&] {
        Cliquer(d, "CheckBoxPDF");
        Saisir(d, "EditCheminNomPDF", DossierPDF() + QStringLiteral("/Etat.pdf"));
        nom = d.NomDocument();
        Saisir(d, "EditNomDoc", QStringLiteral("Bilan: 2026"));
        chemin = d.CheminNomDuPDF();
    });
    EXPECT_EQ(nom, QStringLiteral("Etat"));
    EXPECT_EQ(chemin, DossierPDF() + QStringLiteral("/Bilan 2026.pdf"));   // no colon in a file name
}

TEST_F(ChoixImpression, GEDDesactiveeSansGestionnaire)
{
    TFormChoixImpression d;
    bool active = true;
    Executer(d, [&] { active = Controle<QCheckBox>(d, "CheckBoxGED")->isEnabled(); });
    EXPECT_FALSE(active);
}

}  // namespace
