// The waiting window: runs its processing modally, shows the failures, guards re-entry; the main
// thread's wait behind it, which the person gives up with Escape or by closing it, even a close
// that comes before the wait has started (in process, and under a real X server).
#include "forms/F_Attente.h"
#include "core/U_KWEException.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/db/DB.h"
#include "platform/rtl/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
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

// ---- The main thread's wait behind the window ----

namespace {

// The waiting windows shown now.
int FenetresAttenteVisibles()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormAttente*>(w) && w->isVisible())
            ++n;
    return n;
}

TAttenteDerriereFenetre AttenteDe(const QString& Texte)
{
    return {[Texte] { return Texte; }, [] { return QStringLiteral("Attente du dossier abandonnée."); }};
}

enum class TGeste { Echap, Fermeture };

struct CasAbandonAttente {
    const char* Nom;
    TGeste Geste;
    bool SansAbandon;
};
KWE_CAS_NOMME(CasAbandonAttente, Nom)

class AttenteDerriereFenetre : public ::testing::TestWithParam<CasAbandonAttente> {};

}   // namespace

// Escape, or closing the window (its close box, Alt+F4), gives the wait up: raised in words, the
// window gone. While a wait must end (TAttenteSansAbandon) neither does anything, the window shows
// no hint, and the wait ends when what it waits for comes.
TEST_P(AttenteDerriereFenetre, LeGesteAbandonneSaufSiLAttenteDoitFinir)
{
    const CasAbandonAttente& c = GetParam();
    std::optional<TAttenteSansAbandon> sansAbandon;
    if (c.SansAbandon)
        sansAbandon.emplace();
    int essais = 0, essaisApresGeste = 0;
    bool geste = false;
    QString texte;
    const auto essayer = [&] {
        ++essais;
        if (geste)
            ++essaisApresGeste;
        auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget());
        if (f && !geste && f->isVisible()) {
            texte = f->LabelAttente->text();
            geste = true;
            if (c.Geste == TGeste::Echap)
                QTest::keyClick(f, Qt::Key_Escape);
            else
                f->close();
            EXPECT_TRUE(f->isVisible());   // the window goes once its wait has ended
        }
        return essaisApresGeste >= 5;
    };
    std::optional<QString> abandon;
    try {
        AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Attente d'un autre poste, qui enregistre dans le dossier...")),
                                       essayer);
    } catch (const EAttenteAbandonnee& e) {
        abandon = e.Message();
    }
    EXPECT_TRUE(geste);
    QCoreApplication::processEvents();
    EXPECT_EQ(FenetresAttenteVisibles(), 0);
    if (c.SansAbandon) {
        EXPECT_FALSE(abandon.has_value());
        EXPECT_EQ(essaisApresGeste, 5);
        EXPECT_EQ(texte, QStringLiteral("Attente d'un autre poste, qui enregistre dans le dossier..."));
    } else {
        EXPECT_EQ(abandon, QStringLiteral("Attente du dossier abandonnée."));
        EXPECT_LE(essaisApresGeste, 1);
        EXPECT_EQ(texte, QStringLiteral("Attente d'un autre poste, qui enregistre dans le dossier...\nÉchap pour abandonner."));
    }
}

INSTANTIATE_TEST_SUITE_P(Gestes, AttenteDerriereFenetre,
                         ::testing::Values(CasAbandonAttente{"Echap", TGeste::Echap, false},
                                           CasAbandonAttente{"Fermeture", TGeste::Fermeture, false},
                                           CasAbandonAttente{"EchapSansAbandon", TGeste::Echap, true},
                                           CasAbandonAttente{"FermetureSansAbandon", TGeste::Fermeture, true}),
                         kwetest::NomDuCas());

// A wait that ends within a moment shows no window; a longer one shows it on the screen, its
// message read whole on the window's lines, and the events go on meanwhile.
TEST(AttenteDerriereFenetreCourte, FenetreSeulementPourUneAttenteQuiDure)
{
    // Three tries, two short pauses: well within the moment, unless a loaded machine held the
    // process back past it; such a round is not the case checked and is made again.
    int vues = 0;
    for (int tour = 0; tour < 20; ++tour) {
        vues = 0;
        int essais = 0;
        QElapsedTimer duree;
        duree.start();
        AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Courte")), [&] {
            vues += FenetresAttenteVisibles();
            return ++essais == 3;
        });
        if (duree.elapsed() < 100)
            break;
    }
    EXPECT_EQ(vues, 0);

    int minuteries = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] { ++minuteries; });
    minuterie.start(10);
    bool entier = false;
    QElapsedTimer t;
    t.start();
    AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Attente de la synchronisation de ce poste, qui attend elle-même un "
                                                            "autre poste...")),
                                   [&] {
                                       if (auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget())) {
                                           const QLabel* l = f->LabelAttente;
                                           const QRect besoin = l->fontMetrics().boundingRect(
                                               l->contentsRect(), int(l->alignment()) | Qt::TextWordWrap, l->text());
                                           entier = besoin.height() <= l->contentsRect().height()
                                                    && besoin.width() <= l->contentsRect().width() && f->width() == 329
                                                    && f->height() == 65;
                                       }
                                       // Long enough to be shown and to let the timer run a few times.
                                       return (entier && minuteries > 5 && t.elapsed() > 600) || t.elapsed() > kwetest::KDelaiGenereuxMs;
                                   });
    EXPECT_TRUE(entier);
    EXPECT_GT(minuteries, 5);
}

// Inside a waiting window whose processing waits, that window shows the wait (no second window),
// its progress bar hidden meanwhile; its own message and bar come back once the wait has ended.
TEST(AttenteDerriereFenetreImbriquee, LaFenetreDuTraitementMontreLAttente)
{
    TAttente attente;
    QString pendant, apres;
    int fenetres = 0;
    bool barrePendant = true, barreApres = false;
    attente.SurTraitement = [&](QObject*) {
        attente.SetValeurMax(10);
        attente.SetTexte(QStringLiteral("Génération des écritures..."));
        // Its ticks come only once the wait shows in the window (which lets the events go on): the
        // wait's text is read after that, whatever the delays a loaded machine adds.
        int tics = 0;
        QTimer minuterie;
        QObject::connect(&minuterie, &QTimer::timeout, [&] { ++tics; });
        minuterie.start(10);
        QElapsedTimer t;
        t.start();
        AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Attente d'un autre poste...")), [&] {
            if ((t.elapsed() > 400 && tics > 0) || t.elapsed() > kwetest::KDelaiGenereuxMs) {
                pendant = attente.Fenetre()->LabelAttente->text();
                barrePendant = attente.Fenetre()->AdvProgressBar->isVisible();
                fenetres = FenetresAttenteVisibles();
                return true;
            }
            return false;
        });
        apres = attente.Fenetre()->LabelAttente->text();
        barreApres = attente.Fenetre()->AdvProgressBar->isVisible();
    };
    attente.Executer();
    EXPECT_EQ(fenetres, 1);
    EXPECT_EQ(pendant, QStringLiteral("Attente d'un autre poste...\nÉchap pour abandonner."));
    EXPECT_FALSE(barrePendant);
    EXPECT_EQ(apres, QStringLiteral("Génération des écritures..."));
    EXPECT_TRUE(barreApres);
}

// ---- A close that reaches the window before its processing has started ----

namespace {

// Posts a close to each waiting window the moment it is shown: the close reaches it before its
// processing starts, as a close box clicked as soon as the window manager draws it does.
class TFermetureDesLAffichage : public QObject {
public:
    TFermetureDesLAffichage() { qApp->installEventFilter(this); }
    ~TFermetureDesLAffichage() override { qApp->removeEventFilter(this); }
    int Fermetures = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TFormAttente*>(o)) {
            ++Fermetures;
            QCoreApplication::postEvent(o, new QCloseEvent);
        }
        return false;
    }
};

struct CasFermeturePrecoce {
    const char* Nom;
    bool SansAbandon;
};
KWE_CAS_NOMME(CasFermeturePrecoce, Nom)

class AttenteFermeeAvantSonTraitement : public ::testing::TestWithParam<CasFermeturePrecoce> {};

}   // namespace

// The close comes first, then Escape: a wait the person may give up is given up in words at its
// first look, nothing having been taken; one that must end goes on in its window, on the screen at
// every try, until what it waits for comes. Never a wait without its window.
TEST_P(AttenteFermeeAvantSonTraitement, AbandonneeOuPoursuivieDansSaFenetre)
{
    const CasFermeturePrecoce& c = GetParam();
    std::optional<TAttenteSansAbandon> sansAbandon;
    if (c.SansAbandon)
        sansAbandon.emplace();
    TFermetureDesLAffichage fermeture;
    int essais = 0, sansFenetre = 0, essaisApresEchap = 0;
    bool echap = false;
    QElapsedTimer t;
    t.start();
    std::optional<QString> abandon;
    try {
        AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Attente d'un autre poste...")), [&] {
            ++essais;
            auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget());
            // The first tries come before the window is shown (a short wait shows none).
            if (fermeture.Fermetures > 0 && (!f || !f->isVisible()))
                ++sansFenetre;
            if (f && f->isVisible() && f->TraitementEnCours() && !echap) {
                echap = true;
                QTest::keyClick(f, Qt::Key_Escape);
            }
            if (echap)
                ++essaisApresEchap;
            return essaisApresEchap >= 5 || t.elapsed() > kwetest::KDelaiGenereuxMs;
        });
    } catch (const EAttenteAbandonnee& e) {
        abandon = e.Message();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fermeture.Fermetures, 1);
    EXPECT_EQ(sansFenetre, 0);
    EXPECT_EQ(FenetresAttenteVisibles(), 0);
    EXPECT_LT(t.elapsed(), kwetest::KDelaiGenereuxMs);
    if (c.SansAbandon) {
        EXPECT_FALSE(abandon.has_value());
        EXPECT_TRUE(echap);
        EXPECT_EQ(essaisApresEchap, 5);
    } else {
        EXPECT_EQ(abandon, QStringLiteral("Attente du dossier abandonnée."));
        // Given up at the first look, before any Escape was needed.
        EXPECT_LE(essaisApresEchap, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Fermetures, AttenteFermeeAvantSonTraitement,
                         ::testing::Values(CasFermeturePrecoce{"Abandonnable", false}, CasFermeturePrecoce{"SansAbandon", true}),
                         kwetest::NomDuCas());

// A processing whose window is closed before it starts still runs, once, in its window; the
// caller is not told it ran when it did not.
TEST(Attente, FermeeAvantSonTraitementLeTraitementSeFaitDansSaFenetre)
{
    TFermetureDesLAffichage fermeture;
    TAttente attente;
    int appels = 0;
    bool visible = false;
    attente.SurTraitement = [&](QObject*) {
        ++appels;
        visible = attente.Fenetre() && attente.Fenetre()->isVisible();
    };
    attente.Executer();
    EXPECT_EQ(fermeture.Fermetures, 1);
    EXPECT_EQ(appels, 1);
    EXPECT_TRUE(visible);
    QCoreApplication::processEvents();
    EXPECT_EQ(FenetresAttenteVisibles(), 0);
}

// ---- The same under X ----

namespace {

// Whether the X server shows a window of that exact title.
bool VisibleSurLEcran(const QString& Titre)
{
    return kwetest::XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^%1$").arg(Titre)})
           == 0;
}

struct CasFermeeX {
    const char* Nom;
    bool SansAbandon;
};
KWE_CAS_NOMME(CasFermeeX, Nom)

class AttenteFermeeAvantSonTraitementX : public ::testing::TestWithParam<CasFermeeX> {};

}   // namespace

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), the
// close queued from the show, then Escape pressed through the X server: a wait the person may give
// up is given up in words; one that must end goes on with its window on the screen (as the X
// server sees it), Escape doing nothing. Never a wait without its window.
TEST_P(AttenteFermeeAvantSonTraitementX, AbandonneeEnMotsOuPoursuivieALEcran)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    const CasFermeeX& c = GetParam();
    std::optional<TAttenteSansAbandon> sansAbandon;
    if (c.SansAbandon)
        sansAbandon.emplace();
    TFermetureDesLAffichage fermeture;
    int sansFenetre = 0, vuesALEcran = 0, essaisApresEchap = 0;
    bool echap = false;
    QElapsedTimer t, apresEchap;
    t.start();
    std::optional<QString> abandon;
    try {
        AttendreDerriereFenetreAttente(AttenteDe(QStringLiteral("Attente d'un autre poste...")), [&] {
            auto* f = qobject_cast<TFormAttente*>(QApplication::activeModalWidget());
            if (fermeture.Fermetures > 0 && (!f || !f->isVisible()))
                ++sansFenetre;
            if (f && f->isVisible() && f->TraitementEnCours()) {
                if (vuesALEcran == 0 && VisibleSurLEcran(f->windowTitle()))
                    ++vuesALEcran;
                // Escape once the X server's keyboard focus is on the window.
                if (!echap && f->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*f)) {
                    echap = true;
                    EXPECT_EQ(kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
                    apresEchap.start();
                }
            }
            if (echap)
                ++essaisApresEchap;
            // The Escape has had time to arrive.
            return (echap && essaisApresEchap >= 5 && apresEchap.elapsed() > 1000) || t.elapsed() > kwetest::KDelaiGenereuxMs;
        });
    } catch (const EAttenteAbandonnee& e) {
        abandon = e.Message();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fermeture.Fermetures, 1);
    EXPECT_EQ(sansFenetre, 0);
    EXPECT_LT(t.elapsed(), kwetest::KDelaiGenereuxMs);
    EXPECT_EQ(vuesALEcran, 1);
    if (c.SansAbandon) {
        EXPECT_TRUE(echap);
        EXPECT_FALSE(abandon.has_value());
    } else {
        // Given up at its first look: the close was its give-up.
        EXPECT_EQ(abandon, QStringLiteral("Attente du dossier abandonnée."));
    }
}

INSTANTIATE_TEST_SUITE_P(Fermetures, AttenteFermeeAvantSonTraitementX,
                         ::testing::Values(CasFermeeX{"Abandonnable", false}, CasFermeeX{"SansAbandon", true}),
                         kwetest::NomDuCas());
