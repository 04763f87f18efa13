// The waiting window: runs its processing modally, shows the failures, guards re-entry.
#include "forms/F_Attente.h"
#include "core/U_KWEException.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/rtl/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

using kwetest::RepondeurBoites;

}

TEST(Attente, RunsHandlerOnceInModalWindowThenFreesIt)
{
    TAttente attente;
    attente.setObjectName(QStringLiteral("Attente1"));
    attente.SetTitre(QStringLiteral("Calcul"));
    int appels = 0;
    QObject* emetteur = nullptr;
    bool modale = false;
    QString titre, texte;
    attente.SurTraitement = [&](QObject* Sender) {
        ++appels;
        emetteur = Sender;
        TFormAttente* f = attente.Fenetre();
        ASSERT_NE(f, nullptr);
        modale = QApplication::activeModalWidget() == f && f->isVisible();
        titre = f->windowTitle();
        texte = f->LabelAttente->text();
    };
    attente.Executer();
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(emetteur, &attente);
    EXPECT_TRUE(modale);
    EXPECT_EQ(titre, QStringLiteral("Calcul"));
    EXPECT_EQ(texte, QStringLiteral("Traitement en cours..."));
    EXPECT_EQ(attente.Fenetre(), nullptr);
    // A component runs again once a run has ended.
    attente.Executer();
    EXPECT_EQ(appels, 2);
}

TEST(Attente, ProgressBarShownOnlyWithMaximumAndScreenshot)
{
    TAttente attente;
    bool visibleA0 = true, visibleA10 = false;
    int position = -1;
    attente.SurTraitement = [&](QObject*) {
        TFormAttente* f = attente.Fenetre();
        attente.SetValeurMax(0);
        visibleA0 = f->AdvProgressBar->isVisible();
        attente.SetValeurMax(10);
        attente.SetTexte(QStringLiteral("Préparation de l'impression"));
        for (int i = 1; i <= 4; ++i)
            attente.SetPosition(i);
        visibleA10 = f->AdvProgressBar->isVisible();
        position = f->AdvProgressBar->value();
        EXPECT_EQ(f->LabelAttente->text(), QStringLiteral("Préparation de l'impression"));
        const QString chemin = kwetest::OutputDir() + QStringLiteral("/attente.png");
        EXPECT_TRUE(f->grab().save(chemin));
    };
    attente.Executer();
    EXPECT_FALSE(visibleA0);
    EXPECT_TRUE(visibleA10);
    EXPECT_EQ(position, 4);
}

TEST(Attente, FailingHandlerShowsErrorThenAbortsSilently)
{
    RepondeurBoites repondeur;
    TAttente attente;
    attente.SurTraitement = [](QObject*) { throw Exception(QStringLiteral("Erreur")); };
    bool suiteAtteinte = false;
    auto appelant = [&] {
        attente.Executer();
        suiteAtteinte = true;
    };
    EXPECT_THROW(appelant(), EAbort);
    EXPECT_FALSE(suiteAtteinte);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Erreur")});
    ASSERT_EQ(repondeur.Icones.size(), 1);
    EXPECT_EQ(repondeur.Icones.first(), QMessageBox::Critical);
    EXPECT_EQ(attente.Fenetre(), nullptr);
}

// A handler registered by the program receives the error instead of the error box; once it is
// cleared (and freed) errors go back to the box.
TEST(Attente, RegisteredErrorHandlerTakesTheErrorInsteadOfTheBox)
{
    struct Gestionnaire : TGestionnaireErreurs {
        QStringList* Recus;
        bool* Libere;
        Gestionnaire(QStringList* r, bool* l) : Recus(r), Libere(l) {}
        ~Gestionnaire() override { *Libere = true; }
        void Traiter(const std::exception& E) override { Recus->append(EKWEException::MessageDe(E)); }
    };
    QStringList recus;
    bool libere = false;
    DefinirGestionnaireErreurs(std::make_unique<Gestionnaire>(&recus, &libere));
    ASSERT_NE(GestionnaireErreurs(), nullptr);
    {
        RepondeurBoites repondeur;
        TAttente attente;
        attente.SurTraitement = [](QObject*) { throw Exception(QStringLiteral("Base verrouillée")); };
        EXPECT_THROW(attente.Executer(), EAbort);
        EXPECT_EQ(recus, QStringList{QStringLiteral("Base verrouillée")});
        EXPECT_TRUE(repondeur.Messages.isEmpty());
    }

    DefinirGestionnaireErreurs(nullptr);
    EXPECT_EQ(GestionnaireErreurs(), nullptr);
    EXPECT_TRUE(libere);
    RepondeurBoites repondeur;
    TAttente attente;
    attente.SurTraitement = [](QObject*) { throw Exception(QStringLiteral("Erreur")); };
    EXPECT_THROW(attente.Executer(), EAbort);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Erreur")});
    EXPECT_EQ(recus.size(), 1);
}

TEST(Attente, SilentAbortInHandlerShowsNothing)
{
    RepondeurBoites repondeur;
    TAttente attente;
    attente.SurTraitement = [](QObject*) { throw EAbort(QString()); };
    EXPECT_THROW(attente.Executer(), EAbort);
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

TEST(Attente, CallingItselfRaises)
{
    TAttente attente;
    attente.setObjectName(QStringLiteral("Attente1"));
    QString message;
    attente.SurTraitement = [&](QObject*) {
        try {
            attente.Executer();
        } catch (const Exception& e) {
            message = e.Message();
        }
    };
    attente.Executer();
    EXPECT_EQ(message, QStringLiteral("TAttente.Executer() : Attente1 s'appelle lui-même"));
}

TEST(Attente, WindowOwnerMustBeTAttente)
{
    QObject autre;
    try {
        TFormAttente f(&autre);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TFormAttente.FormCreate() : Le propriétaire de la classe doit être un composant TAttente"));
    }
}

TEST(Attente, OffMainThreadRunsDirectlyWithoutWindow)
{
    TAttente attente;
    std::thread::id threadHandler;
    bool fenetre = true;
    attente.SurTraitement = [&](QObject*) {
        threadHandler = std::this_thread::get_id();
        fenetre = attente.Fenetre() != nullptr;
    };
    std::thread::id threadAppel;
    std::thread t([&] {
        threadAppel = std::this_thread::get_id();
        attente.Executer();
    });
    t.join();
    EXPECT_EQ(threadHandler, threadAppel);
    EXPECT_FALSE(fenetre);
}

TEST(Attente, WithoutHandlerNothingHappens)
{
    TAttente attente;
    EXPECT_NO_THROW(attente.Executer());
    EXPECT_EQ(attente.Fenetre(), nullptr);
}
