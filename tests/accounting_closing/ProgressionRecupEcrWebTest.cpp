// The integration progress window: the handler runs once per showing even when it opens a modal
// error list, the window closes itself when the handler returns, stays up at 0 without handler or
// after a failure of the handler, and its caption names the product the data go into.
#include "accounting/web/F_ProgressionRecupEcrWeb.h"

#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "forms/F_Erreurs.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <functional>
#include <memory>

namespace {

// Runs Action on each tick of a 20 ms timer while the test's modal loops turn.
class TSurveillant {
public:
    explicit TSurveillant(std::function<void()> Action) : FAction(std::move(Action))
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { FAction(); });
        FMinuterie.start();
    }

private:
    std::function<void()> FAction;
    QTimer FMinuterie;
};

// Keeps the errors handed to the program's error display.
class TErreursNotees : public TGestionnaireErreurs {
public:
    explicit TErreursNotees(QStringList& Messages) : FMessages(Messages) {}
    void Traiter(const std::exception& E) override { FMessages << EKWEException::MessageDe(E); }

private:
    QStringList& FMessages;
};

QAbstractButton* BoutonNomme(QWidget* Fenetre, const QString& Texte)
{
    for (QAbstractButton* b : Fenetre->findChildren<QAbstractButton*>())
        if (b->isVisible() && QString(b->text()).remove(QLatin1Char('&')) == Texte)
            return b;
    return nullptr;
}

TEST(ProgressionRecupEcrWeb, TraitementOuvrantUneListeDErreursLanceUneSeuleFois)
{
    TFormProgressionRecupEcrWeb fenetre;
    int lancements = 0;
    QObject* emetteur = nullptr;
    int positionVue = -1;
    fenetre.FSurTraitement = [&](QObject* Sender) {
        ++lancements;
        emetteur = Sender;
        fenetre.SetMaxBarreEcritures(3);
        for (int i = 0; i < 3; ++i)
            fenetre.SetPositionBarreEcritures(fenetre.PositionBarreEcritures() + 1);
        positionVue = fenetre.AdvProgressBarEcritures->value();
        TFormErreurs liste;
        liste.ListBoxErreurs()->addItem(QStringLiteral("Compte 401000 introuvable"));
        liste.AfficherFeuille();
    };
    // The user closes the error list with its button, then nothing more: the window must close
    // by itself.
    bool listeFermee = false;
    TSurveillant utilisateur([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* liste = qobject_cast<TFormErreurs*>(w); liste && liste->isVisible())
                if (QAbstractButton* b = BoutonNomme(liste, QStringLiteral("Fermer"))) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    listeFermee = true;
                }
    });
    std::optional<kwetest::TScenarioX> garde(std::in_place, QStringLiteral("progression-liste"), std::vector<kwetest::TEtapeX>{});
    fenetre.Executer();
    EXPECT_TRUE(garde->Reussi());
    EXPECT_TRUE(listeFermee);
    EXPECT_EQ(lancements, 1);
    EXPECT_EQ(emetteur, &fenetre);
    EXPECT_EQ(positionVue, 3);
    EXPECT_FALSE(fenetre.isVisible());

    // A new showing runs the handler again, once.
    garde.emplace(QStringLiteral("progression-liste-encore"), std::vector<kwetest::TEtapeX>{});
    fenetre.Executer();
    EXPECT_TRUE(garde->Reussi());
    EXPECT_EQ(lancements, 2);
}

TEST(ProgressionRecupEcrWeb, SansTraitementLesBarresRestentAZeroJusquALaFermeture)
{
    TFormProgressionRecupEcrWeb fenetre;
    bool vueOuverte = false;
    int tours = 0;
    TSurveillant utilisateur([&] {
        if (!fenetre.isVisible() || ++tours < 10)
            return;
        // Still up after 200 ms, all bars at 0, default labels; the user then closes it with the
        // title bar's button (the window has no Cancel button: Escape leaves it up).
        vueOuverte = true;
        for (QProgressBar* b : {fenetre.AdvProgressBarEcritures, fenetre.AdvProgressBarLettrage, fenetre.AdvProgressBarRapp})
            EXPECT_EQ(b->value(), 0) << b->objectName().toStdString();
        EXPECT_EQ(fenetre.LabelEcritures->text(), QStringLiteral("Intégration des écritures..."));
        EXPECT_EQ(fenetre.LabelSynchroLettrage->text(), QStringLiteral("Synchronisation du lettrage..."));
        EXPECT_EQ(fenetre.LabelSynchroRapp->text(), QStringLiteral("Synchronisation du rapprochement bancaire..."));
        fenetre.close();
    });
    kwetest::TScenarioX garde(QStringLiteral("progression-sans-traitement"), {});
    fenetre.Executer();
    EXPECT_TRUE(garde.Reussi());
    EXPECT_TRUE(vueOuverte);
    EXPECT_GE(tours, 10);
}

TEST(ProgressionRecupEcrWeb, UneErreurDuTraitementVaAuGestionnaireEtLaFenetreReste)
{
    QStringList erreurs;
    DefinirGestionnaireErreurs(std::make_unique<TErreursNotees>(erreurs));
    TFormProgressionRecupEcrWeb fenetre;
    fenetre.FSurTraitement = [&](QObject*) {
        fenetre.SetIntituleLettrage(QStringLiteral("Lettrage du compte 411000"));
        throw EGestion(QStringLiteral("Journal AC bloqué"));
    };
    bool restee = false;
    int tours = 0;
    TSurveillant utilisateur([&] {
        if (!fenetre.isVisible() || erreurs.isEmpty() || ++tours < 10)
            return;
        restee = true;
        EXPECT_EQ(fenetre.LabelSynchroLettrage->text(), QStringLiteral("Lettrage du compte 411000"));
        fenetre.close();
    });
    kwetest::TScenarioX garde(QStringLiteral("progression-erreur"), {});
    fenetre.Executer();
    EXPECT_TRUE(garde.Reussi());
    DefinirGestionnaireErreurs(nullptr);
    EXPECT_TRUE(restee);
    ASSERT_EQ(erreurs.size(), 1);
    EXPECT_TRUE(erreurs.front().contains(QStringLiteral("Journal AC bloqué"))) << erreurs.front().toStdString();
    EXPECT_EQ(fenetre.IntituleLettrage(), QStringLiteral("Lettrage du compte 411000"));
}

struct TCasTitre {
    const char* Nom;
    bool AccesClient;
    const char16_t* Titre;
};
KWE_CAS_NOMME(TCasTitre, Nom)

class ProgressionRecupEcrWebTitre : public ::testing::TestWithParam<TCasTitre> {};

TEST_P(ProgressionRecupEcrWebTitre, NommeLeProduitQuiRecoitLesDonnees)
{
    const bool ancien = DataModuleBDDCommun()->ModeAccesClient();
    const QString ancienDossier = DataModuleBDDCommun()->CodeDossierAccesClient();
    DataModuleBDDCommun()->DefinirModeAccesClient(GetParam().AccesClient, QStringLiteral("D001"));
    TFormProgressionRecupEcrWeb fenetre;
    DataModuleBDDCommun()->DefinirModeAccesClient(ancien, ancienDossier);
    EXPECT_EQ(fenetre.windowTitle(), QString::fromUtf16(GetParam().Titre));
    EXPECT_EQ(fenetre.objectName(), QStringLiteral("FormProgressionRecupEcrWeb"));
}

INSTANTIATE_TEST_SUITE_P(
    Produits, ProgressionRecupEcrWebTitre,
    ::testing::Values(TCasTitre{"Cabinet", false, u"Intégration des données d'Norvik dans Dravel"},
                      TCasTitre{"AccesClient", true, u"Intégration des données d'Norvik dans Dravel Entreprise"}),
    kwetest::NomDuCas());

}   // namespace
