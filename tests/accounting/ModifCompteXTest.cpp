// The account form under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb
// and openbox), driven by xdotool as a user would: an account created from its number to "&OK"
// with Tab, a check that moves to its tab, the balance-sheet question answered No, and the
// navigator; an account changed at the keyboard and saved while another workstation holds the
// dossier file, or while the dossier's MariaDB server is frozen. Screenshots of each tab and each
// step go to the test's output folder.
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBNavigator.h"
#include "tests/accounting/AutrePosteX.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting/BancModifCompte.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/ServeurMariaDBPrive.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iostream>

using namespace kwemodifcompte;

namespace {

[[maybe_unused]] constexpr auto& XDoTool = kwecomptax::XDoTool;

[[maybe_unused]] constexpr auto& Capture = kwecomptax::CaptureEcran;

void Touches(const QStringList& Touches)
{
    for (const QString& t : Touches) {
        EXPECT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), t}), 0) << t.toStdString();
        QTest::qWait(150);
    }
}

void Taper(const QString& Texte)
{
    EXPECT_EQ(XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), Texte}), 0);
    QTest::qWait(200);
}

// Clicks the middle of a widget through the X server.
void Cliquer(QWidget* W)
{
    const QPoint p = W->mapToGlobal(W->rect().center());
    EXPECT_EQ(XDoTool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                       QStringLiteral("1")}),
              0);
    QTest::qWait(300);
}

bool SousX()
{
    return kwecomptax::ServeurX();
}

TEST(ModifCompteX, CreationAuClavierEtOnglets)
{
    if (!SousX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    kwecomptax::TBoiteVue collectif;
    EXPECT_TRUE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        Cliquer(f.EditCompte);
        Taper(QStringLiteral("411800"));
        Touches({QStringLiteral("Tab")});
        Taper(QStringLiteral("Client clavier"));
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_creation_compte.png")), 0);
        // The collective of suppliers on a client number: refused on its tab.
        Cliquer(f.DBEditCPT_CPT_COL);
        Taper(QStringLiteral("40"));
        // The refusal opens when the click reaches the window, which may be seconds later.
        kwecomptax::RepondreAuClavier(collectif, kwetest::OutputDir() + QStringLiteral("/modifcompte_collectif.png"),
                                      QStringLiteral("Return"));
        Cliquer(f.BitBtnOk);
        EXPECT_TRUE(collectif.Attendre());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.DBEditCPT_CPT_COL; }, kwetest::KDelaiGenereuxMs));
        Touches({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        f.ActiverOnglet(TTypePageControlActive::TVA);
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_onglet_tva.png")), 0);
        f.ActiverOnglet(TTypePageControlActive::Compte);
        Cliquer(f.BitBtnOk);
    }));
    EXPECT_EQ(collectif.Texte, QStringLiteral("Le collectif n'est pas compatible avec le compte !"));
    EXPECT_EQ(collectif.CodeCapture, 0);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"41180000\"")), QStringLiteral("Client clavier"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_CATEG FROM COMPTE WHERE CPT_CODE = \"41180000\"")), QStringLiteral("G"));
}

TEST(ModifCompteX, QuestionDuRadicalEtNavigateur)
{
    if (!SousX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    kwecomptax::TBoiteVue question;
    QString apres;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        Cliquer(f.DBEditCPT_ASSIMILE);
        // A root of the reference plan (a radical outside it is refused as the edit is left).
        Taper(QStringLiteral("40"));
        // The mnemonic of "&Non".
        kwecomptax::RepondreAuClavier(question, kwetest::OutputDir() + QStringLiteral("/modifcompte_question_radical.png"),
                                      QStringLiteral("n"));
        Cliquer(f.DBNavigatorCompte->Button(nbNext));
        EXPECT_TRUE(question.Attendre());
        EXPECT_TRUE(f.DBEditCPT_ASSIMILE->text().isEmpty());
        EXPECT_EQ(f.Table()->FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QStringLiteral("601000"));
        // Nothing to refuse now: the move happens, the form shows the next account.
        Cliquer(f.DBNavigatorCompte->Button(nbNext));
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.EditCompte->text() != QStringLiteral("601000"); }, kwetest::KDelaiGenereuxMs));
        apres = f.EditCompte->text();
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_navigateur.png")), 0);
        for (int i = 0; i < f.PageControlModifCpt->count(); ++i)
            if (f.PageControlModifCpt->isTabVisible(i)) {
                f.PageControlModifCpt->setCurrentIndex(i);
                QWidget* page = f.PageControlModifCpt->widget(i);
                EXPECT_EQ(Capture(QStringLiteral("modifcompte_onglet_%1.png").arg(page->objectName())), 0);
                // With the navigator beside it, the page still holds its controls whole.
                for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (w->isVisible())
                        EXPECT_TRUE(page->rect().contains(w->geometry()))
                            << page->objectName().toStdString() << " " << page->width() << "x" << page->height() << " cuts "
                            << w->objectName().toStdString() << " (" << w->geometry().right() << ", " << w->geometry().bottom() << ")";
            }
    });
    EXPECT_EQ(question.Texte, QStringLiteral("ATTENTION ! Un compte de gestion vers un compte de bilan est incompatible ! \r\nEtes vous sûr ?"));
    EXPECT_EQ(question.CodeCapture, 0);
    EXPECT_EQ(apres, QStringLiteral("706000"));
}

// A supplier number typed on a dossier that enters supplier payments (but not client receipts):
// the new account is proposed and saved on VAT on receipts, its VAT tab showing "E".
TEST(ModifCompteX, FournisseurTapeSurEncaissements)
{
    if (!SousX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_ENC_CLIENT = False, PAR_SAISIE_ENC_FOURN = True"));
    DataModuleBDDCompta()->TablePARAMETRE()->Close();
    DataModuleBDDCompta()->TablePARAMETRE()->Open();
    QString typeAffiche;
    EXPECT_TRUE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        Cliquer(f.EditCompte);
        Taper(QStringLiteral("F0200"));
        Touches({QStringLiteral("Tab")});
        Taper(QStringLiteral("Fournisseur clavier"));
        f.ActiverOnglet(TTypePageControlActive::TVA);
        QTest::qWait(300);
        typeAffiche = f.DBComboBoxTYPE_TVA->currentText();
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_fournisseur_sur_encaissements.png")), 0);
        f.ActiverOnglet(TTypePageControlActive::Compte);
        Cliquer(f.BitBtnOk);
    }));
    EXPECT_EQ(typeAffiche, QStringLiteral("E"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_TYPE_TVA FROM COMPTE WHERE CPT_CODE LIKE \"F0200*\"")), QStringLiteral("E"));
}

// An existing account changed at the keyboard and saved (Alt+O) while another workstation holds
// the dossier file: the waiting window shows at once and Escape gives it up; the box says nothing
// was stored and, once answered with Return, the account window is back under the keyboard with
// what was typed; the other workstation done, the same keys store it.
TEST(ModifCompteX, ModificationAuClavierPendantQuUnAutrePosteTientLeDossier)
{
    if (!SousX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    struct TAttentes {
        TAttentes() { InitialiserTourEcritureDossier(); }
        ~TAttentes() { TerminerTourEcritureDossier(); }
    } attentes;
    kwecomptax::TAutrePoste poste(b.FBanc.BaseDossier().Fichier(), b.FBanc.Racine());
    ASSERT_TRUE(poste.Pret());
    const auto libelle = [&] { return b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"601000\"")); };
    kwecomptax::TGuetAttente guet;
    QString message, gardeLibelle, gardeNumero, pendant;
    int captureAttente = -1, captureMessage = -1;
    bool attenteVue = false, revenue = false, fermee = false;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return kwetest::TScenarioX::FocusClavierSur(f); }, kwetest::KDelaiGenereuxMs));
        Cliquer(f.DBEditCPT_LIB);
        Touches({QStringLiteral("ctrl+a")});
        Taper(QStringLiteral("Achats divers"));
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_autre_poste_1_saisie.png")), 0);
        {
            kwetest::TScenarioX attente(
                QStringLiteral("modifcompte-autre-poste"),
                {kwecomptax::QuandFenetreAttente(guet, poste, QStringLiteral("Escape"), QStringLiteral("modifcompte_autre_poste_2_attente.png"),
                                                 &captureAttente),
                 kwetest::QuandBoiteAuClavier(QStringLiteral("the message of the wait given up"), QStringLiteral("Return"), &message,
                                              kwetest::OutputDir() + QStringLiteral("/modifcompte_autre_poste_3_abandon.png"),
                                              &captureMessage)});
            Touches({QStringLiteral("alt+o")});
            attenteVue = attente.Attendre();
        }
        // Back to the window, under the keyboard, with what was typed; nothing stored.
        revenue = QTest::qWaitFor([&] { return f.isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(f); },
                                  kwetest::KDelaiGenereuxMs);
        gardeLibelle = f.DBEditCPT_LIB->text();
        gardeNumero = f.EditCompte->text();
        pendant = libelle();
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_autre_poste_4_apres_abandon.png")), 0);
        EXPECT_TRUE(poste.Terminer());
        Touches({QStringLiteral("alt+o")});
        fermee = QTest::qWaitFor([&] { return !f.isVisible(); }, kwetest::KDelaiGenereuxMs);
    });
    EXPECT_TRUE(attenteVue);
    EXPECT_TRUE(guet.Vue);
    EXPECT_EQ(guet.Titre, QStringLiteral("Patientez"));
    EXPECT_EQ(guet.Texte, QStringLiteral("Attente d'un autre poste, qui enregistre dans le dossier...\nÉchap pour abandonner."));
    EXPECT_TRUE(guet.TexteEntier) << guet.Texte.toStdString();
    EXPECT_EQ(message, QStringLiteral("Enregistrement du compte \"601000\" impossible : vous avez abandonné l'attente d'un autre "
                                      "poste, qui enregistrait dans le dossier. Rien n'a été enregistré, réessayez plus tard."));
    EXPECT_TRUE(revenue);
    EXPECT_EQ(gardeLibelle, QStringLiteral("Achats divers"));
    EXPECT_EQ(gardeNumero, QStringLiteral("601000"));
    EXPECT_EQ(pendant, QStringLiteral("Achats"));
    EXPECT_TRUE(fermee);
    EXPECT_EQ(libelle(), QStringLiteral("Achats divers"));
    for (const int c : {captureAttente, captureMessage})
        if (c != 0)
            std::cout << "screenshot not made (" << c << ")" << std::endl;
}


// The dossier on a private MariaDB server, frozen by its process id (a server that hangs) once the
// account's label has been changed at the keyboard, then OK. The waiting window names the server
// and says it does not answer; Escape gives the wait up (or, left alone, the bound ends it): one box
// in the program's words, then the window as it was typed (number and label, OK usable), nothing
// stored. Once the server goes on, OK saves it. The window's delay and the give-up's are printed.
struct TCasCompteGele {
    std::string Nom;
    bool Abandon;   // Escape; else the bound
};
KWE_CAS_NOMME(TCasCompteGele, Nom)

class ModifCompteGeleX : public ::testing::TestWithParam<TCasCompteGele> {};

TEST_P(ModifCompteGeleX, UneBoiteEtLaSaisieGardee)
{
    if (!SousX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveurDuRun);
    (void)serveurDuRun;
    const TCasCompteGele& cas = GetParam();
    kwetest::TServeurMariaDBPrive prive(QStringList{});
    QString erreur;
    ASSERT_TRUE(prive.Demarrer(erreur)) << erreur.toStdString();
    BancModifCompte b(DossierModif(), kwebases::TMoteurBase::MariaDB, prive.Serveur());
    // The program's wait as its start-up wires it; the bound the case's (KWE_BORNE_SERVEUR_X: the
    // program's 30 s in the repeated runs).
    auto ancienne = TMySQLConnexion::DefinirAttenteServeur(&AttendreServeurDerriereFenetre);
    const auto remise = qScopeGuard([&] { TMySQLConnexion::DefinirAttenteServeur(std::move(ancienne)); });
    bool borneDonnee = false;
    const int borne = cas.Abandon ? 600 : qEnvironmentVariableIntValue("KWE_BORNE_SERVEUR_X", &borneDonnee);
    const kwetest::TAttenteServeurBornee attenteServeur(cas.Abandon || borneDonnee ? borne : 8);
    const auto libelle = [&] { return b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"601000\"")); };
    kwetest::RepondeurBoites boites;
    QString texte, gardeLibelle, gardeNumero, pendant;
    bool fenetreVue = false, okActif = false, revenue = false, fermee = false;
    int capture = -1;
    qint64 fenetreApres = -1, boiteApres = -1;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return kwetest::TScenarioX::FocusClavierSur(f); }, kwetest::KDelaiGenereuxMs));
        Cliquer(f.DBEditCPT_LIB);
        Touches({QStringLiteral("ctrl+a")});
        Taper(QStringLiteral("Achats geles"));
        prive.Geler();
        QElapsedTimer depuisOk, depuisAbandon;
        {
            kwetest::TScenarioX attente(
                QStringLiteral("modifcompte-serveur-gele"),
                {{QStringLiteral("the waiting window"),
                  [] {
                      auto* a = kwetest::ModaleActive<TFormAttente>();
                      return a && a->TraitementEnCours() && a->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*a);
                  },
                  [&] {
                      fenetreApres = depuisOk.elapsed();
                      if (auto* a = kwetest::ModaleActive<TFormAttente>())
                          texte = a->LabelAttente->text();
                      capture = Capture(QStringLiteral("modifcompte_serveur_gele_%1.png").arg(QString::fromStdString(cas.Nom)));
                      depuisAbandon.start();
                      if (cas.Abandon)
                          EXPECT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
                  }}},
                (borne + 30) * 1000);
            depuisOk.start();
            Touches({QStringLiteral("alt+o")});
            fenetreVue = attente.Attendre();
        }
        // One box, answered; nothing more afterwards.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boites.Messages.isEmpty(); }, (borne + 60) * 1000));
        boiteApres = depuisAbandon.isValid() ? depuisAbandon.elapsed() : -1;
        QTest::qWait(3000);
        revenue = QTest::qWaitFor([&] { return f.isActiveWindow(); }, kwetest::KDelaiGenereuxMs);
        gardeLibelle = f.DBEditCPT_LIB->text();
        gardeNumero = f.EditCompte->text();
        okActif = f.BitBtnOk->isEnabled() && f.DBEditCPT_LIB->isEnabled();
        EXPECT_EQ(Capture(QStringLiteral("modifcompte_serveur_gele_%1_apres.png").arg(QString::fromStdString(cas.Nom))), 0);
        // The server goes on: nothing of the save was stored, and OK saves it now.
        prive.Reprendre();
        QElapsedTimer retour;
        retour.start();
        while (pendant.isEmpty() && retour.elapsed() < 60000) {
            try {
                pendant = libelle();
            } catch (const std::exception&) {
                QTest::qWait(200);
            }
        }
        Touches({QStringLiteral("alt+o")});
        fermee = QTest::qWaitFor([&] { return !f.isVisible(); }, kwetest::KDelaiGenereuxMs);
    });
    std::printf("Fenêtre d'attente après %lld ms ; boîte %lld ms après %s\n", static_cast<long long>(fenetreApres),
                static_cast<long long>(boiteApres), cas.Abandon ? "Échap" : "l'apparition de la fenêtre");
    std::fflush(stdout);
    EXPECT_TRUE(fenetreVue);
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Le serveur de données \"%1:%2\" ne répond pas : attente de son retour...")
                                     .arg(prive.Serveur().Hote)
                                     .arg(prive.Serveur().Port)))
        << texte.toStdString();
    EXPECT_EQ(boites.Messages.size(), 1) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    if (!boites.Messages.isEmpty()) {
        const QString m = boites.Messages.first();
        EXPECT_TRUE(m.startsWith(cas.Abandon ? QStringLiteral("Vous avez abandonné l'attente du serveur de données \"")
                                             : QStringLiteral("Le serveur de données \"")))
            << m.toStdString();
    }
    EXPECT_TRUE(revenue);
    EXPECT_EQ(gardeLibelle, QStringLiteral("Achats geles"));
    EXPECT_EQ(gardeNumero, QStringLiteral("601000"));
    EXPECT_TRUE(okActif);
    EXPECT_EQ(pendant, QStringLiteral("Achats"));
    EXPECT_TRUE(fermee);
    EXPECT_EQ(libelle(), QStringLiteral("Achats geles"));
    EXPECT_EQ(capture, 0);
}

INSTANTIATE_TEST_SUITE_P(Gel, ModifCompteGeleX,
                         ::testing::Values(TCasCompteGele{"Echap", true}, TCasCompteGele{"Borne", false}), kwetest::NomDuCas());

}   // namespace
