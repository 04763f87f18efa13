// The amount edit and label driven by real key events on the offscreen platform.
#include "forms/U_EditMonnaie.h"
#include "forms/U_KWEUtilsStyle.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/rtl/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using kwetest::RepondeurBoites;

// A window holding the amount edit and a second edit to move the focus to.
struct Fenetre {
    QWidget w;
    TEditMonnaie* edit;
    QLineEdit* autre;
    Fenetre()
    {
        auto* lay = new QVBoxLayout(&w);
        edit = new TEditMonnaie(&w);
        edit->setObjectName(QStringLiteral("EditMontant"));
        autre = new QLineEdit(&w);
        lay->addWidget(edit);
        lay->addWidget(autre);
        w.resize(220, 80);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        autre->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    void Entrer()
    {
        edit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(edit->hasFocus());
    }
    void Sortir()
    {
        autre->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_FALSE(edit->hasFocus());
    }
};

Currency CEditMonnaie(const char* texte)
{
    return StrToCurr(QString::fromLatin1(texte));
}

}

TEST(EditMonnaie, ThirdDecimalIsRefusedAndLeavingCommits)
{
    Fenetre f;
    f.Entrer();
    QTest::keyClicks(f.edit, "5,253");
    EXPECT_EQ(f.edit->text(), QStringLiteral("5,25"));
    f.Sortir();
    EXPECT_EQ(f.edit->Montant(), CEditMonnaie("5,25"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("5,25"));
}

struct CasFrappeEditMonnaie {
    const char* nom;
    bool gestionVide;
    bool quatreDecimales;
    const char* touches;
    const char* texteAttendu;
};
KWE_CAS_NOMME(CasFrappeEditMonnaie, nom)

class EditMonnaieFrappe : public ::testing::TestWithParam<CasFrappeEditMonnaie> {};

TEST_P(EditMonnaieFrappe, FiltersKeystrokes)
{
    const CasFrappeEditMonnaie& cas = GetParam();
    Fenetre f;
    f.edit->SetGestionVide(cas.gestionVide);
    f.edit->SetQuatreDecimales(cas.quatreDecimales);
    f.edit->SetMontant(cas.gestionVide ? Currency::Empty() : Currency(0));
    f.Entrer();
    QTest::keyClicks(f.edit, cas.touches);
    EXPECT_EQ(f.edit->text(), QString::fromLatin1(cas.texteAttendu));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EditMonnaieFrappe,
    ::testing::Values(
        // Empty edit: the separator alone becomes "0," with the caret after it.
        CasFrappeEditMonnaie{"VirguleSurVide", true, false, ",", "0,"},
        // Whole text selected on entry ("0"): same rule.
        CasFrappeEditMonnaie{"VirguleSurToutSelectionne", false, false, ",", "0,"},
        CasFrappeEditMonnaie{"PointDevientVirgule", true, false, "3.5", "3,5"},
        CasFrappeEditMonnaie{"SecondeVirguleRefusee", true, false, "1,2,3", "1,23"},
        CasFrappeEditMonnaie{"MoinsAuDebut", true, false, "-12", "-12"},
        CasFrappeEditMonnaie{"MoinsAilleursRefuse", true, false, "12-", "12"},
        CasFrappeEditMonnaie{"LettresEtOperateursRefuses", true, false, "1a+2*", "12"},
        CasFrappeEditMonnaie{"QuatreDecimales", true, true, "1,23456", "1,2345"}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(EditMonnaie, CommaOnEmptyEditPutsCaretAtEnd)
{
    Fenetre f;
    f.edit->SetGestionVide(true);
    f.edit->SetMontant(Currency::Empty());
    f.Entrer();
    ASSERT_EQ(f.edit->text(), QString());
    QTest::keyClick(f.edit, Qt::Key_Comma, Qt::NoModifier);
    EXPECT_EQ(f.edit->text(), QStringLiteral("0,"));
    EXPECT_EQ(f.edit->cursorPosition(), 2);
    QTest::keyClick(f.edit, '7');
    EXPECT_EQ(f.edit->text(), QStringLiteral("0,7"));
}

TEST(EditMonnaie, FourDecimalsAreShownWithFour)
{
    Fenetre f;
    f.edit->SetQuatreDecimales(true);
    f.Entrer();
    QTest::keyClicks(f.edit, "1,2345");
    f.Sortir();
    EXPECT_EQ(f.edit->Montant(), CEditMonnaie("1,2345"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("1,2345"));
}

TEST(EditMonnaie, F12FormulaEnterGivesResult)
{
    Fenetre f;
    f.Entrer();
    QTest::keyClick(f.edit, Qt::Key_F12);
    EXPECT_TRUE(f.edit->ModeOp());
    EXPECT_EQ(f.edit->maxLength(), 64);
    EXPECT_EQ(f.edit->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0x80));
    QTest::keyClicks(f.edit, "2*(3+4)");
    EXPECT_EQ(f.edit->text(), QStringLiteral("2*(3+4)"));
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(f.edit->Montant(), Currency(14));
    EXPECT_FALSE(f.edit->ModeOp());
    EXPECT_EQ(f.edit->maxLength(), 15);
    EXPECT_EQ(f.edit->text(), QStringLiteral("14,00"));
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("14,00"));
}

TEST(EditMonnaie, BadFormulaWarnsAndGivesZero)
{
    RepondeurBoites repondeur;
    Fenetre f;
    f.edit->SetMontant(Currency(9));
    f.Entrer();
    QTest::keyClick(f.edit, Qt::Key_F12);
    QTest::keyClicks(f.edit, "2*(3+");
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Erreur de syntaxe !")});
    EXPECT_EQ(f.edit->Montant(), Currency(0));
    EXPECT_FALSE(f.edit->ModeOp());
}

TEST(EditMonnaie, EmptiedTextGivesEmptyAmountOrZero)
{
    for (bool gestionVide : {true, false}) {
        SCOPED_TRACE(gestionVide);
        Fenetre f;
        f.edit->SetGestionVide(gestionVide);
        f.edit->SetMontant(Currency(12));
        f.Entrer();
        EXPECT_EQ(f.edit->selectedText(), QStringLiteral("12"));
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        EXPECT_EQ(f.edit->text(), QString());
        f.Sortir();
        if (gestionVide) {
            EXPECT_EQ(f.edit->Montant(), Currency::Empty());
            EXPECT_EQ(f.edit->text(), QString());
        } else {
            EXPECT_EQ(f.edit->Montant(), Currency(0));
            EXPECT_EQ(f.edit->text(), QStringLiteral("0,00"));
        }
    }
}

TEST(EditMonnaie, TextThatIsNoAmountWarnsAndKeepsAmount)
{
    RepondeurBoites repondeur;
    TEditMonnaie edit;
    edit.SetMontant(CEditMonnaie("3,5"));
    edit.setText(QStringLiteral("12,3,4"));
    edit.Valider();
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Attention: montant incorrect !")});
    EXPECT_EQ(edit.Montant(), CEditMonnaie("3,5"));
}

TEST(EditMonnaie, ShowsAmountBySettings)
{
    TEditMonnaie edit;
    edit.SetMontant(CEditMonnaie("-1234,5"));
    EXPECT_EQ(edit.text(), QStringLiteral("-1 234,50"));
    EXPECT_EQ(edit.TexteSansFormat(), QStringLiteral("-1234,50"));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
    edit.SetMontant(CEditMonnaie("0,5"));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::blue));
    edit.SetAffCentimes(false);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));   // 0,5 rounded half away from zero
    edit.SetAffCentimes(true);
    edit.SetMontant(Currency(0));
    edit.SetVideAZero(true);
    EXPECT_EQ(edit.text(), QString());
    edit.SetEnabled(false);
    EXPECT_EQ(edit.palette().color(QPalette::Text), CouleurVCL(clInactiveCaption));
}

TEST(EditMonnaie, AmountBeingTypedIsCleaned)
{
    struct Cas {
        const char* texte;
        const char* montant;
        const char* nettoye;
    };
    // "1 234,5": the blank is removed, then the comma becomes the decimal point.
    for (const Cas& c : {Cas{"1 234,5", "1234,5", "1234.5"}, Cas{"-0,12345", "-0,1235", "-0.12345"},
                         Cas{"7", "7", "7"}, Cas{"", "0", ""}}) {
        SCOPED_TRACE(c.texte);
        TEditMonnaie edit;
        edit.setText(QString::fromUtf8(c.texte));
        EXPECT_EQ(edit.MontantEnCoursSaisie(), CEditMonnaie(c.montant));
        EXPECT_EQ(edit.TexteNumeriqueEnCoursSaisie(), QString::fromUtf8(c.nettoye));
        EXPECT_EQ(edit.Montant(), Currency(0));
    }
}

TEST(EditMonnaie, MacroSaisirTakesLocaleAmount)
{
    TEditMonnaie edit;
    edit.MacroSaisir(QStringLiteral("1234,56"));
    EXPECT_EQ(edit.Montant(), CEditMonnaie("1234,56"));
    EXPECT_THROW(edit.MacroSaisir(QStringLiteral("ABC")), EConvertError);
}

TEST(LabelMonnaie, ZeroShownOnlyWithAffZero)
{
    TLabelMonnaie label;
    label.SetAffZero(false);
    label.SetMontant(Currency(0));
    EXPECT_EQ(label.text(), QString());
    label.SetAffZero(true);
    EXPECT_EQ(label.text(), QStringLiteral(" 0,00 "));
    label.SetQuatreDecimales(true);
    label.SetMontant(CEditMonnaie("-2,5"));
    EXPECT_EQ(label.text(), QStringLiteral(" -2,5000 "));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::red));
    label.SetGestionVide(true);
    label.SetMontant(Currency::Empty());
    EXPECT_EQ(label.text(), QString());
}

TEST(EditMonnaie, Screenshot)
{
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* positif = new TEditMonnaie(&w);
    positif->SetMontant(CEditMonnaie("1234,56"));
    auto* negatif = new TEditMonnaie(&w);
    negatif->SetMontant(CEditMonnaie("-78,9"));
    auto* calcul = new TEditMonnaie(&w);
    calcul->SetModeOp(true);
    calcul->setText(QStringLiteral("2*(3+4)"));
    auto* label = new TLabelMonnaie(&w);
    label->SetMontant(CEditMonnaie("42"));
    label->setMinimumHeight(24);
    for (QWidget* c : {static_cast<QWidget*>(positif), static_cast<QWidget*>(negatif),
                       static_cast<QWidget*>(calcul), static_cast<QWidget*>(label)})
        lay->addWidget(c);
    w.resize(220, 140);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString chemin = kwetest::OutputDir() + QStringLiteral("/editmonnaie.png");
    ASSERT_TRUE(w.grab().save(chemin));
}
