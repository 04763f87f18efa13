// The waiting window of a wait behind another writer, under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox): a close that reaches the window the moment it is
// shown, before its wait has started, then Escape pressed through the X server. A wait the person
// may give up is given up in words; one that must end goes on with its window on the screen (as
// the X server sees it) until what it waits for comes, Escape doing nothing. Never a wait without
// its window.
#include "forms/F_Attente.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Posts a close to the waiting window the moment it is shown.
class TFermetureALAffichage : public QObject {
public:
    TFermetureALAffichage() { qApp->installEventFilter(this); }
    ~TFermetureALAffichage() override { qApp->removeEventFilter(this); }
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

TEST_P(AttenteFermeeAvantSonTraitementX, AbandonneeEnMotsOuPoursuivieALEcran)
{
    if (!kwetest::ServeurXDisponible())
        GTEST_SKIP() << "needs a real X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    const CasFermeeX& c = GetParam();
    std::optional<TAttenteSansAbandon> sansAbandon;
    if (c.SansAbandon)
        sansAbandon.emplace();
    TFermetureALAffichage fermeture;
    int sansFenetre = 0, vuesALEcran = 0, essaisApresEchap = 0;
    bool echap = false;
    QElapsedTimer t, apresEchap;
    t.start();
    std::optional<QString> abandon;
    try {
        AttendreDerriereFenetreAttente(
            {[] { return QStringLiteral("Attente d'un autre poste..."); }, [] { return QStringLiteral("Attente du dossier abandonnée."); }},
            [&] {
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
