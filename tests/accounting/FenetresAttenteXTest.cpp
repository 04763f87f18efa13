// The module's waiting windows under a real X server with a window manager (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb and openbox): while the common accounting base opens and while the balance is
// re-classified by cycle, and while the whole balance is rebuilt, the window is on the screen with
// its title and text; a screenshot of the screen is taken each time (import) into the test's
// output folder, a record of the case that a loaded machine may go without.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/U_Comptabilite.h"
#include "common/U_TableMemBalArc.h"
#include "forms/F_Attente.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

struct TFenetreVue {
    QString Titre, Texte;
    bool Visible = false;
    int CodeCapture = -1;
};

// Wraps a waiting component's work: first notes the waiting window on the screen and takes a
// screenshot of the whole screen, then does the work.
void Observer(TAttente& Attente, TFenetreVue& Vue, const QString& Capture)
{
    TSurTraitementAttente travail = Attente.SurTraitement;
    Attente.SurTraitement = [&Vue, travail, Capture](QObject* Sender) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormAttente*>(w); f && f->isVisible()) {
                Vue.Visible = true;
                Vue.Titre = f->windowTitle();
                Vue.Texte = f->LabelAttente->text();
            }
        Vue.CodeCapture = kwetest::CaptureEcran(Capture, 0);
        travail(Sender);
    };
}

TEST(FenetresAttenteComptaX, OuvertureDesCommunsEtMiseAJourDesCyclesALEcran)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb) and import";
    kwecompta::TBancCompta banc;
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    TFenetreVue communs, cycles;
    const QString dossier = kwetest::OutputDir();
    Observer(*m->AttenteOuvrirCommun(), communs, dossier + QStringLiteral("/attente-ouverture-communs.png"));
    Observer(*m->AttenteMAJCycle(), cycles, dossier + QStringLiteral("/attente-mise-a-jour-cycles.png"));
    m->OuvrirCommun(true);
    banc.OuvrirDossierCompta();
    m->MAJCycleBalance();
    EXPECT_TRUE(communs.Visible);
    EXPECT_EQ(communs.Titre, QStringLiteral("Patientez..."));
    EXPECT_EQ(communs.Texte, QStringLiteral("Ouverture des communs (Dravel)..."));
    EXPECT_EQ(communs.CodeCapture, 0);
    EXPECT_TRUE(cycles.Visible);
    EXPECT_EQ(cycles.Titre, QStringLiteral("Mise à jour des cycles..."));
    EXPECT_EQ(cycles.Texte, QStringLiteral("Traitement en cours..."));
    EXPECT_EQ(cycles.CodeCapture, 0);
}

// A period builder that gives no account; it notes the rebuild window's text when it runs.
class TConstructeurVide : public IConstructeurBalancePeriodes {
public:
    std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes&) override
    {
        if (TFormAttente* f = DataModuleBDDCompta()->AttenteCreerBalance()->Fenetre())
            Texte = f->LabelAttente->text();
        return std::make_unique<TTableMemBalArc>();
    }
    QString Texte;
};

TEST(FenetresAttenteComptaX, CreationDeLaBalanceALEcranAvecSesEtapes)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb) and import";
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    m->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    auto constructeur = std::make_shared<TConstructeurVide>();
    DefinirConstructeurBalancePeriodes(constructeur);
    TFenetreVue creation, classement;
    const QString dossier = kwetest::OutputDir();
    Observer(*m->AttenteCreerBalance(), creation, dossier + QStringLiteral("/attente-creation-balance.png"));
    // The re-classification by cycle runs inside the rebuild: its start shows the rebuild's last text.
    QString texteClassement;
    TSurTraitementAttente cycles = m->AttenteMAJCycle()->SurTraitement;
    m->AttenteMAJCycle()->SurTraitement = [&](QObject* Sender) {
        if (TFormAttente* f = m->AttenteCreerBalance()->Fenetre()) {
            texteClassement = f->LabelAttente->text();
            classement.Visible = f->isVisible();
        }
        classement.CodeCapture = kwetest::CaptureEcran(dossier + QStringLiteral("/attente-classement-balance.png"), 0);
        cycles(Sender);
    };
    m->CreerBalance();
    DefinirConstructeurBalancePeriodes(nullptr);
    EXPECT_TRUE(creation.Visible);
    EXPECT_EQ(creation.Titre, QStringLiteral("Patientez..."));
    EXPECT_EQ(creation.Texte, QStringLiteral("Création de la balance..."));
    EXPECT_EQ(creation.CodeCapture, 0);
    EXPECT_EQ(constructeur->Texte, QStringLiteral("Création de la balance..."));
    EXPECT_TRUE(classement.Visible);
    EXPECT_EQ(texteClassement, QStringLiteral("Classement par cycle..."));
    EXPECT_EQ(classement.CodeCapture, 0);
}

}   // namespace
