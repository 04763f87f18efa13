// The single-bar and two-bar progress windows.
#include "forms/F_DoubleBarreProgression.h"
#include "forms/Progression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/rtl/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kwetest::RepondeurBoites;

}

TEST(FeuilleProgression, MaximumThreeCallsHandlerThreeTimes)
{
    TFeuilleProgression p;
    p.SetValeurMaxi(3);
    p.SetTexte(QStringLiteral("Fichiers"));
    QList<int> valeurs;
    QList<int> positions;
    bool modale = false;
    p.SurIncrementationValeur = [&](QObject* Sender) {
        EXPECT_EQ(Sender, &p);
        valeurs << p.Valeur();
        positions << p.Fenetre()->AdvProgressBar->value();
        modale = QApplication::activeModalWidget() == p.Fenetre();
        EXPECT_EQ(p.Fenetre()->LabelInfos->text(), QStringLiteral("Fichiers"));
        EXPECT_EQ(p.Fenetre()->windowTitle(), QStringLiteral("Patientez..."));
        EXPECT_FALSE(p.Fenetre()->PanelAnnuler->isVisible());
    };
    p.Executer();
    EXPECT_EQ(valeurs, (QList<int>{1, 2, 3}));
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(modale);
    EXPECT_EQ(p.Fenetre(), nullptr);
    EXPECT_FALSE(p.Annuler());
}

TEST(FeuilleProgression, NoStepsShowsNothing)
{
    for (int maxi : {0, -2}) {
        TFeuilleProgression p;
        p.SetValeurMaxi(maxi);
        int appels = 0;
        p.SurIncrementationValeur = [&](QObject*) { ++appels; };
        p.Executer();
        EXPECT_EQ(appels, 0);
        EXPECT_EQ(p.Fenetre(), nullptr);
    }
}

TEST(FeuilleProgression, CancelDuringStepFiveStopsAfterIt)
{
    // By the "&Annuler" button, then by Escape (the button is the window's Escape button).
    for (bool parEchap : {false, true}) {
        SCOPED_TRACE(parEchap);
        TFeuilleProgression p;
        p.SetValeurMaxi(10);
        p.SetBoutonAnnuler(true);
        QList<int> valeurs;
        p.SurIncrementationValeur = [&](QObject*) {
            valeurs << p.Valeur();
            TFormProgression* f = p.Fenetre();
            EXPECT_TRUE(f->BitBtnAnnuler->isVisible());
            if (p.Valeur() == 5) {
                if (parEchap)
                    QTest::keyClick(f->BitBtnAnnuler, Qt::Key_Escape);
                else
                    QTest::mouseClick(f->BitBtnAnnuler, Qt::LeftButton);
            }
        };
        p.Executer();
        EXPECT_EQ(valeurs, (QList<int>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(p.Annuler());
        EXPECT_EQ(p.Fenetre(), nullptr);
    }
}

TEST(FeuilleProgression, HandlerFailureIsShownAndEndsLoop)
{
    RepondeurBoites repondeur;
    TFeuilleProgression p;
    p.SetValeurMaxi(5);
    int appels = 0;
    p.SurIncrementationValeur = [&](QObject*) {
        if (++appels == 2)
            throw Exception(QStringLiteral("Fichier absent"));
    };
    EXPECT_NO_THROW(p.Executer());
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Fichier absent")});
    EXPECT_EQ(p.Fenetre(), nullptr);
}

TEST(DoubleBarreProgression, BarsSetBeforeRunShowOnWindow)
{
    TDoubleBarreProgression d;
    TFormDoubleBarreProgression* f = d.Fenetre();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Fenêtre de double barre de progression"));
    EXPECT_EQ(d.MaxBarreHaut(), 0);
    EXPECT_EQ(f->ProgressBarreHaut->value(), 0);
    d.SetMaxBarreHaut(7);
    d.SetIntituleHaut(QStringLiteral("Fichiers"));
    EXPECT_EQ(f->ProgressBarreHaut->maximum(), 7);
    EXPECT_EQ(f->LabelHaut->text(), QStringLiteral("Fichiers"));
}

TEST(DoubleBarreProgression, HandlerMovesBarsThenWindowCloses)
{
    TDoubleBarreProgression d;
    d.SetMaxBarreHaut(2);
    d.SetMaxBarreBas(3);
    QObject* emetteur = nullptr;
    bool modale = false;
    d.SurTraitement = [&](QObject* Sender) {
        emetteur = Sender;
        modale = QApplication::activeModalWidget() == d.Fenetre();
        for (int i = 1; i <= 2; ++i) {
            d.SetPositionBarreHaut(i);
            d.SetIntituleHaut(QStringLiteral("Fichier %1").arg(i));
            for (int j = 1; j <= 3; ++j)
                d.SetPositionBarreBas(j);
        }
    };
    d.Executer();
    EXPECT_EQ(emetteur, d.Fenetre());
    EXPECT_TRUE(modale);
    EXPECT_FALSE(d.Fenetre()->isVisible());
    EXPECT_EQ(d.PositionBarreHaut(), 2);
    EXPECT_EQ(d.PositionBarreBas(), 3);
    EXPECT_EQ(d.IntituleHaut(), QStringLiteral("Fichier 2"));
    EXPECT_TRUE(d.Fenetre()->Erreur.isEmpty());
}

TEST(DoubleBarreProgression, HandlerFailureRaisedAfterWindowClosed)
{
    TDoubleBarreProgression d;
    d.SurTraitement = [](QObject*) { throw Exception(QStringLiteral("Fichier absent")); };
    try {
        d.Executer();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fichier absent"));
        EXPECT_FALSE(d.Fenetre()->isVisible());
    }
    // The next run starts with no failure.
    d.SurTraitement = [](QObject*) {};
    EXPECT_NO_THROW(d.Executer());
    EXPECT_TRUE(d.Fenetre()->Erreur.isEmpty());
}
