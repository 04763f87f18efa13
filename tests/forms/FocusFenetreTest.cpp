// Window functions: the next control in tab order, the panel height, bringing a window forward.
#include "forms/U_KWEInfosFenetre.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct FenetreFocus : QWidget {
    QLineEdit* a = new QLineEdit(this);
    QLabel* etiquette = new QLabel(QStringLiteral("pas de focus"), this);
    QLineEdit* inactif = new QLineEdit(this);
    QPushButton* b = new QPushButton(QStringLiteral("B"), this);
    QLineEdit* c = new QLineEdit(this);
    FenetreFocus()
    {
        auto* l = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{a, etiquette, inactif, b, c})
            l->addWidget(w);
        inactif->setEnabled(false);
        a->setObjectName(QStringLiteral("A"));
        b->setObjectName(QStringLiteral("B"));
        c->setObjectName(QStringLiteral("C"));
    }
};

TEST(FocusFenetre, SuivantEtPrecedentEnBoucle)
{
    FenetreFocus f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    struct Cas {
        const char* nom;
        QWidget* depuis;
        bool avant;
        QWidget* attendu;
    };
    const std::vector<Cas> cas = {
        {"a_vers_b_saute_label_et_inactif", f.a, true, f.b},
        {"dernier_vers_premier", f.c, true, f.a},
        {"premier_vers_dernier_en_arriere", f.a, false, f.c},
        {"b_en_arriere_vers_a", f.b, false, f.a},
    };
    for (const auto& c : cas) {
        c.depuis->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.depuis; }, kwetest::KDelaiGenereuxMs)) << c.nom;
        EXPECT_EQ(KWEInfosFenetre::FocaliserSuivant(&f, c.avant), c.attendu) << c.nom;
        EXPECT_EQ(QApplication::focusWidget(), c.attendu) << c.nom;
    }
    EXPECT_EQ(KWEInfosFenetre::FenetreDuControle(f.b), &f);
    EXPECT_EQ(KWEInfosFenetre::FenetreDuControle(&f), &f);
    EXPECT_EQ(KWEInfosFenetre::FenetreDuControle(nullptr), nullptr);
}

TEST(FocusFenetre, SansControleRienEtActivation)
{
    QWidget vide;
    EXPECT_EQ(KWEInfosFenetre::FocaliserSuivant(&vide, true), nullptr);

    FenetreFocus f1, f2;
    f1.show();
    f2.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f2));
    KWEInfosFenetre::ActiverFenetre(f1.c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &f1; }, kwetest::KDelaiGenereuxMs));
    // The offscreen screen has no panel.
    EXPECT_EQ(KWEInfosFenetre::ObtenirHauteurBarreDeTache(), -1);
}

}   // namespace
