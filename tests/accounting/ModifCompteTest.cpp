// The account form on a real dossier base: the launcher opened on a new or an existing account,
// driven by key and mouse events while it is modal; the defaults of a new account, the checks
// with their messages, tabs and focus, the save with its follow-up writes, the VAT settings of an
// account, the macro playback, and the online copy on the private MariaDB.
#include "accounting/fenetres/comptes/F_AutreCompteHT.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_Test.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBNavigator.h"
#include "platform/jet/JetBase.h"
#include "platform/ui/Form.h"
#include "tests/accounting/BancGenererEcritureLocale.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/accounting/CopieEnLigneMyISAM.h"
#include "tests/accounting/RunTenantLeDossier.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/GuetFenetre.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <chrono>

using namespace kwecompta;
using namespace kwemodifcompte;

namespace {

// Sends one key press and release per character, so the edit's own key handling runs as it would
// for a user, which setText would skip. It does not clear the field first: a caller that wants to
// replace text already there selects it beforehand.
void Taper(QWidget* W, const QString& Texte)
{
    W->setFocus();
    QTest::keyClicks(W, Texte);
}

// A real mouse event rather than a direct call to the validation: a disabled button ignores it, so
// a case that depends on the button being enabled really tests that.
void Ok(TFormModifCompte& F) { QTest::mouseClick(F.BitBtnOk, Qt::LeftButton); }

// Answers the object name of the current page, such as "TabSheetTVA", so that the case tables can
// hold the expected tab as plain text.
QString Onglet(TFormModifCompte& F) { return F.PageControlModifCpt->currentWidget()->objectName(); }

// The control that has (or will have again, once the window is active) the focus.
QString Focus(TFormModifCompte& F) { return F.focusWidget() ? F.focusWidget()->objectName() : QString(); }

// ---- Defaults of a new account ----

struct TCasCreation {
    // Becomes part of the test's name through NomDuCas, so it must be unique in its list and made
    // of ASCII letters, digits and underscores, as GoogleTest requires.
    const char* Nom;
    const char* Numero;
    // Expected CPT_LETTRABLE of the stored row, "O" or "N"; nothing in the test sets it, so it
    // comes from the defaults.
    const char* Lettrable;
    const char* Categorie;
};
KWE_CAS_NOMME(TCasCreation, Nom)

class CreationCompte : public ::testing::TestWithParam<TCasCreation> {};

// Typed by keyboard from the label to "&OK", with the number fixed by the caller (ModifNum False):
// the number stays editable in creation, the row is saved with its default lettering.
TEST_P(CreationCompte, LettrableParDefautEtEnregistre)
{
    // The callback runs while the form is modal and Executer returns after it has closed. What is
    // needed later is therefore copied into locals captured by reference, and the database is read
    // once the form is gone.
    const TCasCreation& c = GetParam();
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    QString titre;
    bool editable = false;
    EXPECT_TRUE(b.Executer(QString::fromLatin1(c.Numero), true, [&](TFormModifCompte& f) {
        titre = f.Caption();
        editable = f.EditCompte->isEnabled();
        // A new client or supplier account gets its number without the first character as its
        // label when the label is entered (the form opens on it): "&OK" is then enabled.
        const bool tiers = QString::fromLatin1(c.Categorie) == QStringLiteral("C");
        // With 411000 or 512100 the label starts empty, so the button is disabled. With C0002 the
        // label is already "0002", the number less its first character, and the button is enabled
        // before a key is typed.
        EXPECT_EQ(f.BitBtnOk->isEnabled(), tiers);
        if (tiers)
            EXPECT_EQ(f.DBEditCPT_LIB->text(), QString::fromLatin1(c.Numero).mid(1));
        // Selects the prefilled label so that typing replaces it. Without this, the text of C0002
        // would be mixed with its "0002" and the stored label would not match below.
        f.DBEditCPT_LIB->selectAll();
        Taper(f.DBEditCPT_LIB, QStringLiteral("Nouveau compte"));
        EXPECT_TRUE(f.BitBtnOk->isEnabled());
        Ok(f);
    }, false));
    EXPECT_EQ(titre, QStringLiteral("Création de compte"));
    EXPECT_TRUE(editable);
    EXPECT_EQ(b.CptCode, QString::fromLatin1(c.Numero));
    // Common tail of the three queries. They read the row back by its number after the form has
    // closed, so they test what was stored and not what the form displayed.
    const QString ou = QStringLiteral(" FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(c.Numero));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LETTRABLE") + ou), QString::fromLatin1(c.Lettrable));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_CATEG") + ou), QString::fromLatin1(c.Categorie));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB") + ou), QStringLiteral("Nouveau compte"));
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
}

// The three accounts keep lettering and category apart: 411000 is "G" and lettered, 512100 is "G"
// and not lettered, C0002 is "C" and lettered. A default drawn from the category alone would fail
// on one of the first two.
INSTANTIATE_TEST_SUITE_P(Defauts, CreationCompte,
                         ::testing::Values(TCasCreation{"client_411", "411000", "O", "G"},
                                           TCasCreation{"banque_512", "512100", "N", "G"},
                                           TCasCreation{"client_C", "C0002", "O", "C"}),
                         kwetest::NomDuCas());

// Three spaces count as an empty label, so "&OK" stays disabled. The callback ends without
// validating, Executer answers false, and the row begun for 411500 must not remain in the table.
TEST(ModifCompte, LibelleDeBlancsLaisseOkInactif)
{
    BancModifCompte b;
    EXPECT_FALSE(b.Executer(QStringLiteral("411500"), true, [&](TFormModifCompte& f) {
        Taper(f.DBEditCPT_LIB, QStringLiteral("   "));
        EXPECT_FALSE(f.BitBtnOk->isEnabled());
    }));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"411500\"")), QStringLiteral("<aucune ligne>"));
}

TEST(ModifCompte, GroupesSelonLesColonnesDeLaTable)
{
    {
        // Default dossier, whose COMPTE table has the optional columns: both groups are offered.
        // isVisibleTo asks whether a widget would show if the given ancestor did, so the answer
        // for the mask group does not depend on which tab is in front.
        BancModifCompte b;
        b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
            EXPECT_TRUE(f.GroupBoxLangues->isVisibleTo(&f));
            f.ActiverOnglet(TTypePageControlActive::TVA);
            EXPECT_TRUE(f.GroupBoxMasque->isVisibleTo(f.TabSheetTVA));
        });
    }
    // The column list is edited as text before the dossier is built from it. Each removed piece
    // starts with its space, which keeps the rest separated by single spaces, and must match
    // KColonnesCompte exactly: QString::remove leaves the text alone when it finds nothing, and
    // the groups would then still be shown.
    QString colonnes = KColonnesCompte;
    colonnes.remove(QStringLiteral(" CPT_LIB1:T50 CPT_LIB2:T50")).remove(QStringLiteral(" CPT_ECR_TYPE:T6"));
    BancModifCompte b(DossierModif(colonnes));
    b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        EXPECT_FALSE(f.GroupBoxLangues->isVisibleTo(&f));
        EXPECT_FALSE(f.GroupBoxMasque->isVisibleTo(f.TabSheetTVA));
    });
}

// ---- Checks ----

struct TCasControleCompte {
    const char* Nom;
    const char* Compte;
    // Runs on the open form just before "&OK" is clicked. It may do nothing when the stored row is
    // already enough to fail the check, as for the unknown VAT code.
    std::function<void(TFormModifCompte&)> Saisie;
    // The whole text, compared as UTF-8 because of its accents. The other fields are object names,
    // numbers and case names in plain ASCII.
    const char* Message;
    const char* Onglet;
    const char* Focus;
};
KWE_CAS_NOMME(TCasControleCompte, Nom)

class ControleCompte : public ::testing::TestWithParam<TCasControleCompte> {};

// Each check refuses with its message, moves to its tab and control, and keeps the form open and
// the stored row as it was.
TEST_P(ControleCompte, RefuseSurSonOngletEtSonControle)
{
    const TCasControleCompte& c = GetParam();
    BancModifCompte b;
    // Prepares the unknown VAT code for the case on 706000. The other cases work on other
    // accounts, so this update does not add a second refusal to them.
    b.Sql(QStringLiteral("UPDATE COMPTE SET TVA_CODE = \"ZZ\" WHERE CPT_CODE = \"706000\""));
    // The label before the attempt, compared again at the end to show that the refusal left the
    // row alone.
    const QString avant = b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(c.Compte)));
    // Two of the cases ask a question instead of just refusing. Answering "Non" turns these
    // questions into refusals, so that one test body serves the whole table.
    kwetest::RepondeurBoites r(QStringLiteral("Non"));
    QString onglet, focus;
    bool ouverte = false;
    EXPECT_FALSE(b.Executer(QString::fromLatin1(c.Compte), false, [&](TFormModifCompte& f) {
        c.Saisie(f);
        Ok(f);
        // Visibility, tab and focus are read here, between the refusal and the end of the
        // callback, because they describe the form while it is still open.
        ouverte = f.isVisible();
        onglet = Onglet(f);
        focus = Focus(f);
    }));
    EXPECT_TRUE(ouverte);
    // Compares the complete list: one message and no other. A check that refused and then let the
    // next one run would add a second message and fail here.
    EXPECT_EQ(r.Messages, QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(onglet, QString::fromLatin1(c.Onglet));
    EXPECT_EQ(focus, QString::fromLatin1(c.Focus));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"%1\"").arg(QString::fromLatin1(c.Compte))), avant);
}

// Each case breaks one rule. For example 601000 is a class 6 account and 401 a class 4 radical,
// hence the question about a balance sheet account; C0001 is a client and "40 FOURN" a supplier
// collective. A new case must not trip an earlier check, since the test expects a single message.
INSTANTIATE_TEST_SUITE_P(
    Controles, ControleCompte,
    ::testing::Values(
        TCasControleCompte{"gestion_vers_bilan_non", "601000",
                     [](TFormModifCompte& f) { Taper(f.DBEditCPT_ASSIMILE, QStringLiteral("401")); },
                     "ATTENTION ! Un compte de gestion vers un compte de bilan est incompatible ! \r\nEtes vous sûr ?",
                     "TabSheetCompte", "DBEditCPT_ASSIMILE"},
        TCasControleCompte{"radical_hors_plan", "401300",
                     [](TFormModifCompte& f) { Taper(f.DBEditCPT_ASSIMILE, QStringLiteral("512")); },
                     "Le radical assimilé ne fait pas partie du plan de référence !", "TabSheetCompte", "DBEditCPT_ASSIMILE"},
        TCasControleCompte{"code_TVA_inconnu", "706000", [](TFormModifCompte&) {}, "Le code TVA n'existe pas !", "TabSheetTVA",
                     "EditTVA_CODE"},
        TCasControleCompte{"collectif_incompatible", "C0001",
                     [](TFormModifCompte& f) { Taper(f.DBEditCPT_CPT_COL, QStringLiteral("40 FOURN")); },
                     "Le collectif n'est pas compatible avec le compte !", "TabSheetCompte", "DBEditCPT_CPT_COL"},
        TCasControleCompte{"renommer_ecritures_validees", "401100",
                     [](TFormModifCompte& f) {
                         f.EditCompte->setText(QStringLiteral("401200"));
                     },
                     "Impossible de modifier un compte possédant des écritures validées ou historisées !", "TabSheetCompte",
                     "EditCompte"},
        TCasControleCompte{"regroupement_inconnu_non", "512000",
                     [](TFormModifCompte& f) { Taper(f.DBEditCPT_REGROUP_EC, QStringLiteral("ZZ")); },
                     "Le code regroupement saisi n'existe pas !\r\nVoulez-vous le créer ?", "TabSheetCompte",
                     "DBEditCPT_REGROUP_EC"}),
    kwetest::NomDuCas());

// F8 moves to the next account in modification through the navigator's check and save: a
// refused check keeps the account, a good change is saved before the move.
TEST(ModifCompte, F8PasseAuCompteSuivantApresLaValidation)
{
    {
        // First half, the refusal: 601000 carries a VAT code that does not exist, so F8 shows the
        // message and the table must still be on 601000.
        BancModifCompte b;
        b.Sql(QStringLiteral("UPDATE COMPTE SET TVA_CODE = \"ZZ\" WHERE CPT_CODE = \"601000\""));
        kwetest::RepondeurBoites r;
        QString reste;
        b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
            QTest::keyClick(f.DBEditCPT_LIB, Qt::Key_F8);
            // Read from the table and not from the edit, since the point is that the current
            // record did not move.
            reste = f.Table()->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        });
        EXPECT_EQ(reste, QStringLiteral("601000"));
        EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Le code TVA n'existe pas !")});
    }
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    QString apres, titre;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->setFocus();
        // Puts the cursor at the end without a selection, so that " bis" is appended: "Achats"
        // becomes "Achats bis". With the text selected, typing would replace the label.
        f.DBEditCPT_LIB->end(false);
        QTest::keyClicks(f.DBEditCPT_LIB, QStringLiteral(" bis"));
        QTest::keyClick(f.DBEditCPT_LIB, Qt::Key_F8);
        // "&OK" is not clicked in this half. The number and the title show that the form now
        // presents the next account, 706000, and the stored label of 601000, read further down,
        // shows that F8 itself saved the change.
        apres = f.EditCompte->text();
        titre = f.windowTitle();
    });
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(apres, QStringLiteral("706000"));
    EXPECT_EQ(titre, QStringLiteral("Modification du compte n° 706000"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"601000\"")), QStringLiteral("Achats bis"));
}

// Answering "Non" to the class question does more than refuse: it empties the radical in the edit
// and also in the record being edited. Both are checked while the form is open, since an edit
// cleared alone would leave "4" in the record for the next save.
TEST(ModifCompte, GestionVersBilanNonVideLeRadical)
{
    BancModifCompte b;
    kwetest::RepondeurBoites r(QStringLiteral("Non"));
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        Taper(f.DBEditCPT_ASSIMILE, QStringLiteral("4"));
        Ok(f);
        EXPECT_TRUE(f.DBEditCPT_ASSIMILE->text().isEmpty());
        EXPECT_EQ(b.Comptes.FieldByName(QStringLiteral("CPT_ASSIMILE"))->AsString(), QString());
    });
    EXPECT_EQ(r.Messages.size(), 1);
}

// Counterpart of the refused renaming of 401100: 401300 may change its number. The label is then
// found under 401400 and nothing remains under 401300, so the row was renamed and not copied.
TEST(ModifCompte, RenommerAvecEcrituresNonValideesAccepte)
{
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.EditCompte->setText(QStringLiteral("401400"));
        Ok(f);
    }));
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"401400\"")), QStringLiteral("Fournisseur brouillard"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"401300\"")), QStringLiteral("<aucune ligne>"));
}

// Runs Action on the first modal window of type T that opens while Corps runs, then closes it
// with its close button.
template <class T>
void SurFenetre(const std::function<void(T&)>& Action, const QString& BoutonFermer, const std::function<void()>& Corps)
{
    // Set at the first match, so that later ticks neither run Action again nor click a second time
    // while the window is closing.
    bool vu = false;
    // Corps blocks inside a modal event loop, so the window can only be driven from an event
    // delivered by that loop. The timer is therefore started before Corps and looks every 20 ms.
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        // The cast gives null for a modal window of another type. When the account form is the
        // active one, the tick is simply skipped until the window of type T opens above it.
        auto* f = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!f || vu)
            return;
        vu = true;
        Action(*f);
        // Without this click the modal loop would go on and Corps would not return.
        QTest::mouseClick(FindComponentAs<QPushButton>(f, BoutonFermer), Qt::LeftButton);
    });
    minuterie.start();
    Corps();
    // Fails when Corps ended without the window having opened; otherwise Action's own checks would
    // be skipped without a trace.
    EXPECT_TRUE(vu);
}

TEST(ModifCompte, RegroupementInconnuOuiOuvreLaFenetrePuisEnregistre)
{
    // Two modal levels are at work: Executer drives the account form, and the click on its "&OK"
    // opens the grouping window, which SurFenetre reads and closes. The click returns once that
    // window is closed, and the save then goes on.
    BancModifCompte b;
    kwetest::RepondeurBoites r(QStringLiteral("Oui"));
    QString codeAjout;
    SurFenetre<TFormGestionRegroupementPC>([&](TFormGestionRegroupementPC& g) { codeAjout = g.CodeAjout(); },
                                           QStringLiteral("BitBtnFermer"), [&] {
                                               EXPECT_TRUE(b.Executer(QStringLiteral("512000"), false, [&](TFormModifCompte& f) {
                                                   Taper(f.DBEditCPT_REGROUP_EC, QStringLiteral("ZZ"));
                                                   Ok(f);
                                               }));
                                           });
    EXPECT_EQ(codeAjout, QStringLiteral("ZZ"));
    // value(0) gives an empty string when there is no message, so a missing question shows as a
    // failed comparison instead of an out-of-range access.
    EXPECT_EQ(r.Messages.value(0), QStringLiteral("Le code regroupement saisi n'existe pas !\r\nVoulez-vous le créer ?"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_REGROUP_EC FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("ZZ"));
}

// "+": the account is saved first, the window opens on it, and the mode chosen there is written at
// the next save.
TEST(ModifCompte, MultiHTEnregistrePuisEcritLeMode)
{
    BancModifCompte b;
    // Turned on before the form opens, so that the form reads the option when it is built.
    b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_GESTION_MULTI_HT = True"));
    kwetest::RepondeurBoites r;
    QString compte;
    SurFenetre<TFormAutreCompteHT>(
        [&](TFormAutreCompteHT& a) {
            compte = FindComponentAs<QLabel>(&a, QStringLiteral("LabelCompte"))->text();
            QTest::mouseClick(FindComponentAs<QRadioButton>(&a, QStringLiteral("RadioButtonManuel")), Qt::LeftButton);
        },
        QStringLiteral("BitBtnFermer"), [&] {
            EXPECT_TRUE(b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
                f.DBEditCPT_LIB->SaisirTexte(QStringLiteral("Client renommé"));
                // Returns only after the window opened by the button has been closed by
                // SurFenetre's timer. The checks that follow therefore see the state after the "+"
                // and before the final "&OK": form still open, new label already in the database.
                QTest::mouseClick(f.BtnMultiHT, Qt::LeftButton);
                EXPECT_TRUE(f.isVisible());
                EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"C0001\"")),
                          QStringLiteral("Client renommé"));
                Ok(f);
            }, true, TTypePageControlActive::TVA));
        });
    EXPECT_EQ(compte, QStringLiteral("C0001"));
    // The choice of the manual mode reaches the row with the last save; Valeur gives the boolean
    // False as "Faux".
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_HT_AUTO FROM COMPTE WHERE CPT_CODE = \"C0001\"")), QStringLiteral("Faux"));
}

// ---- Results of the save ----

TEST(ModifCompte, NumeroEnDoubleGardeLaFicheOuverte)
{
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    // Starts at a value different from the expected 0, so that the check below cannot pass if the
    // callback was not run.
    int resultat = -1;
    EXPECT_FALSE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        Taper(f.EditCompte, QStringLiteral("512000"));
        // Pins the number to exactly 512000, whatever the edit made of the keys typed just before;
        // the duplicate depends on the exact number.
        f.EditCompte->setText(QStringLiteral("512000"));
        Taper(f.DBEditCPT_LIB, QStringLiteral("Doublon"));
        // Called directly instead of through the button, to get its result: 0 means that nothing
        // was saved and the form stays open.
        resultat = f.Valider();
    }));
    EXPECT_EQ(resultat, 0);
    EXPECT_TRUE(r.Messages.contains(QStringLiteral("Le compte indiqué existe déjà !")))
        << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("Banque"));
}

// A row that could not be written changes nothing else: the units and the entry lines' free
// fields of the account already holding the number stay.
TEST(ModifCompte, EchecDeLaLigneNeTouchePasAuxSuites)
{
    // The number typed for the new account already belongs to another one. The units and the entry
    // lines are found by CPT_CODE, so follow-up writes run after the failed row would hit the
    // existing 512000.
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    b.Executer(QString(), true, [&](TFormModifCompte& f) {
        f.EditCompte->setText(QStringLiteral("512000"));
        Taper(f.DBEditCPT_LIB, QStringLiteral("Doublon"));
        // These flags ask for the follow-up writes: units changed, and free field 1 to be removed
        // from the entry lines. Without them the save would have nothing to hold back and the test
        // would prove nothing.
        f.Suivi().ModificationUnite = true;
        f.Suivi().SupprimerChampsLibres = true;
        f.Suivi().ChampLibre1 = false;
        EXPECT_EQ(f.Valider(), 0);
    });
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT UN_CODE FROM UNITE_COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("KG"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT LE_CHAMP_LIBRE1 FROM LIGNE_ECRITURE WHERE CPT_CODE = \"512000\"")),
              QStringLiteral("libre 1"));
}

// Units marked as changed and quantities switched off lead to the deletion of the account's units.
// The "KG" of 512000 must survive, which shows that the deletion is limited to the account being
// saved.
TEST(ModifCompte, QuantitesNonSupprimeLesUnites)
{
    BancModifCompte b;
    EXPECT_TRUE(b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        f.Suivi().ModificationUnite = true;
        f.Suivi().QuantiteOui = false;
        Ok(f);
    }));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT UN_CODE FROM UNITE_COMPTE WHERE CPT_CODE = \"601000\"")), QStringLiteral("<aucune ligne>"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT UN_CODE FROM UNITE_COMPTE WHERE CPT_CODE = \"512000\"")), QStringLiteral("KG"));
}

// Changing F0009 into C0009 changes the category as well as the number. The balance keeps its own
// copy of the category, so both tables are read under the new number, which also proves that the
// balance row followed the renaming.
TEST(ModifCompte, FournisseurDevenuClientReecritLaCategorieDeBalance)
{
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    SCOPED_TRACE(r.Messages.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(b.Executer(QStringLiteral("F0009"), false, [&](TFormModifCompte& f) {
        f.EditCompte->setText(QStringLiteral("C0009"));
        Ok(f);
    }));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_CATEG FROM COMPTE WHERE CPT_CODE = \"C0009\"")), QStringLiteral("C"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_CATEG FROM BALANCE WHERE CPT_CODE = \"C0009\"")), QStringLiteral("C"));
}

// ---- VAT settings ----

struct TCasColonne {
    const char* Nom;
    const char* Compte;
    // Stored in CPT_INTRA_COMM; for 607000 it is what brings columns 7 and 8 back.
    bool IntraComm;
    // The roots handed to the function: "4671" applies to 467100, which begins with it. An empty
    // text means that no root matches.
    const char* RacinesTTC;
    const char* Masquees;   // the hidden columns among 0 to 8 but 3
};
KWE_CAS_NOMME(TCasColonne, Nom)

class ColonneTVA : public ::testing::TestWithParam<TCasColonne> {};

TEST_P(ColonneTVA, ColonnesMasquees)
{
    const TCasColonne& c = GetParam();
    BancModifCompte b;
    // The record is only prepared in memory and dropped by Cancel at the end. It can thus take a
    // number that already exists, such as C0001, without a duplicate being stored.
    b.Comptes.Append();
    b.Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QString::fromLatin1(c.Compte));
    b.Comptes.FieldByName(QStringLiteral("CPT_INTRA_COMM"))->SetAsBoolean(c.IntraComm);
    QString masquees;
    // Column 3 is left out because the function throws on it, as the ColonneNonGeree test shows.
    // The hidden columns are joined as digits in rising order: "01478" reads as 0, 1, 4, 7 and 8
    // hidden, 2, 5 and 6 shown.
    for (int col : {0, 1, 2, 4, 5, 6, 7, 8})
        if (ColonneTVAMasquee(&b.Comptes, col, QString::fromLatin1(c.RacinesTTC), QString(), QString(), QString(), nullptr, nullptr))
            masquees += QString::number(col);
    EXPECT_EQ(masquees, QString::fromLatin1(c.Masquees));
    b.Comptes.Cancel();
}

// The cases work in pairs. 607000 goes from "01278" to "012" when only the reverse charge flag
// changes, so 7 and 8 appear. 467100 goes from "012" to "0145678" when only the root list changes,
// which leaves column 2 as the one shown.
INSTANTIATE_TEST_SUITE_P(
    Colonnes, ColonneTVA,
    ::testing::Values(TCasColonne{"client_compte_ht_sans_code_TVA", "C0001", false, "", "01478"},
                      TCasColonne{"achat_607_sans_CA3_CA12", "607000", false, "", "01278"},
                      TCasColonne{"achat_607_autoliquidation_CA3_CA12", "607000", true, "", "012"},
                      TCasColonne{"vente_706_sans_compte_ht", "706000", false, "", "012"},
                      TCasColonne{"racine_TTC", "467100", false, "4671", "0145678"},
                      TCasColonne{"sans_listes_de_racines", "467100", false, "", "012"}),
    kwetest::NomDuCas());

TEST(ModifCompte, ColonneNonGeree)
{
    // One value in the gap of the supported range, one just past its end and one below it. No
    // table is passed, so the refusal must come from the column number itself.
    for (const int col : {3, 9, -1})
        try {
            ColonneTVAMasquee(nullptr, col, QString(), QString(), QString(), QStringLiteral("601000"), nullptr, nullptr);
            // Reached only when nothing was thrown; it names the column, as the loop does not stop
            // at the first failure.
            ADD_FAILURE() << col;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Colonne non gérée !"));
        }
}

TEST(ModifCompte, OngletTVADuClientEtNombreDeComptesHT)
{
    BancModifCompte b;
    b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_GESTION_MULTI_HT = True"));
    b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        QWidget* t = f.TabSheetTVA;
        EXPECT_TRUE(f.PageControlModifCpt->isTabVisible(f.PageControlModifCpt->indexOf(t)));
        EXPECT_TRUE(f.GroupBoxCompteRef->isVisibleTo(t));
        EXPECT_TRUE(f.GroupBoxMasque->isVisibleTo(t));
        EXPECT_FALSE(f.GroupBoxTVA->isVisibleTo(t));
        // The number in the tooltip is a count: the fixture gives C0001 two net accounts, the
        // 706000 and 707000 that the online copy test also finds. Changing that fixture changes
        // this text.
        EXPECT_EQ(f.BtnMultiHT->toolTip(), QStringLiteral("Multi hors-taxe pour la saisie comptable (2 comptes)"));
        EXPECT_TRUE(f.BtnMultiHT->font().bold());
    }, true, TTypePageControlActive::TVA);
}

TEST(ModifCompte, AutoliquidationMontreCA3EtCA12)
{
    BancModifCompte b;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        QWidget* t = f.TabSheetTVA;
        EXPECT_EQ(Onglet(f), QStringLiteral("TabSheetTVA"));
        EXPECT_FALSE(f.GroupBoxReferences->isVisibleTo(t));
        EXPECT_FALSE(f.GroupBoxCompteRef->isVisibleTo(t));
        // The two checks before the click and the one after it run on the same open form, so they
        // show that the references group follows the box at once, without a save or a new opening.
        QTest::mouseClick(f.CheckBoxIntraComm, Qt::LeftButton);
        EXPECT_TRUE(f.GroupBoxReferences->isVisibleTo(t));
        // The sizes of both drop-down lists are fixed here: adding or removing an entry in one of
        // them requires a change to its number.
        EXPECT_EQ(f.DBComboBoxCA3->count(), 25);
        EXPECT_EQ(f.DBComboBoxCA12->count(), 39);
        Ok(f);
    }, true, TTypePageControlActive::TVA);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_INTRA_COMM FROM COMPTE WHERE CPT_CODE = \"601000\"")), QStringLiteral("Vrai"));
}

TEST(ModifCompte, MasqueInexistantEtChoixSansTVA)
{
    BancModifCompte b;
    // Gives the account a mask code that has no row in ECRITURE_TYPE. The form must show this in
    // the mask edit instead of leaving it blank, and the chooser button must report the same code.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_ECR_TYPE = \"XX\" WHERE CPT_CODE = \"C0001\""));
    {
        // This responder lives in its own block, so it is gone before the second one starts and
        // the two lists of messages stay separate.
        kwetest::RepondeurBoites r;
        b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
            EXPECT_EQ(f.EditMasque->text(), QStringLiteral("!!! Code écriture type inexistant: XX !!!"));
            QTest::mouseClick(f.BtnChoixMasque, Qt::LeftButton);
        }, true, TTypePageControlActive::TVA);
        EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Compte \"XX\" non trouvé !")});
    }
    // The account still has its unknown "XX", yet only the VAT message is expected below: an empty
    // TVA table stops the button before it looks at the mask.
    b.Sql(QStringLiteral("DELETE * FROM TVA"));
    kwetest::RepondeurBoites r2;
    b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) { QTest::mouseClick(f.BtnChoixMasque, Qt::LeftButton); },
               true, TTypePageControlActive::TVA);
    EXPECT_EQ(r2.Messages, QStringList{QStringLiteral("Il n'existe aucun code de TVA de paramétré sur le dossier !")});
}

// The caller's chooser window given to the launcher is the one the mask "..." opens.
TEST(ModifCompte, MasqueChoisiDansLaFenetreDuLanceur)
{
    BancModifCompte b;
    // The mask to be chosen. Its code and its label differ on purpose, so that the end of the test
    // can tell which is displayed and which is stored.
    b.Sql(QStringLiteral("INSERT INTO ECRITURE_TYPE (ET_CODE, ET_LIB, ET_MASQUE_SAISIE) VALUES (\"M1\", \"Achats courants\", True)"));
    // The function "CETY" known to the firm, which keeps no collaborators: everybody holds it.
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    KWEBdd::CreerRequete(commun, QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"CETY\", \"Masques\")"),
                         false)->ExecSQL();
    KWEBdd::CreerRequete(commun, QStringLiteral("DELETE * FROM COLLABORATEUR"), false)->ExecSQL();
    // Rights are kept in memory, so they are reloaded after the two writes to the common base;
    // before this call the changes would have no effect on the checks.
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    // The launcher works on the current record of the table it is given, so the table is placed on
    // 601000 first. An assertion, because going on with another record would drive the form on the
    // wrong account.
    ASSERT_TRUE(b.Comptes.FindKey({Variant(QStringLiteral("601000"))}));
    // Declared before the launcher, which receives its address: locals are destroyed in reverse
    // order, so the chooser outlives the object that points to it.
    TFormChoixEnreg masques;
    TModifCompte lanceur;
    lanceur.SetTableCompte(&b.Comptes);
    lanceur.SetFicheModifMasques(&masques);
    ASSERT_EQ(lanceur.FicheModifMasques(), &masques);
    kwetest::RepondeurBoites r;
    QString titre, texte;
    bool formPilote = false, okActif = false;
    // The chooser opens from inside the form's timer slot, which does not fire again meanwhile.
    QTimer minuterieMasques;
    minuterieMasques.setInterval(20);
    QObject::connect(&minuterieMasques, &QTimer::timeout, [&] {
        // Compares the address and not the type: a chooser built by the form itself would be of
        // the same class, and the test is about this very instance.
        if (QApplication::activeModalWidget() != &masques)
            return;
        titre = masques.windowTitle();
        okActif = masques.BitBtnOK()->isEnabled();
        // A click on a disabled button would leave the window modal for good. Cancelling instead
        // lets the test finish, and okActif then reports the failure.
        QTest::mouseClick(okActif ? masques.BitBtnOK() : masques.BitBtnAnnuler(), Qt::LeftButton);
    });
    minuterieMasques.start();
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TFormModifCompte*>(QApplication::activeModalWidget());
        if (!f || formPilote)
            return;
        formPilote = true;
        f->ActiverOnglet(TTypePageControlActive::TVA);
        // Blocks until the chooser is closed by the other timer, which is why the text can be read
        // on the next line and why one timer could not serve both windows.
        QTest::mouseClick(f->BtnChoixMasque, Qt::LeftButton);
        texte = f->EditMasque->text();
        Ok(*f);
    });
    minuterie.start();
    EXPECT_TRUE(lanceur.Executer(TTypePageControlActive::TVA));
    EXPECT_EQ(titre, QStringLiteral("Choix du masque de saisie"));
    EXPECT_TRUE(okActif);
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    // The edit shows the label "Achats courants", while the account row keeps the code "M1".
    EXPECT_EQ(texte, QStringLiteral("Achats courants"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_ECR_TYPE FROM COMPTE WHERE CPT_CODE = \"601000\"")), QStringLiteral("M1"));
}

// ---- The launcher as the edits' account window ----

TEST(ModifCompte, LanceurDesEditsDeCompte)
{
    // Goes through the account edit instead of the test bench: the number is unknown, so
    // VerificationCompte opens the account form by itself, and no launcher is passed here. The
    // call blocks until that form closes, hence the timer that fills it in.
    BancModifCompte b;
    TEditCompte edit;
    edit.setText(QStringLiteral("606000"));
    bool pilote = false;
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TFormModifCompte*>(QApplication::activeModalWidget());
        if (!f || pilote)
            return;
        pilote = true;
        Taper(f->DBEditCPT_LIB, QStringLiteral("Fournitures"));
        Ok(*f);
    });
    minuterie.start();
    EXPECT_TRUE(edit.VerificationCompte(&b.Comptes, QString(), false, true, nullptr, 0));
    EXPECT_TRUE(pilote);
    // Padded to the firm's account length by the edit before the window opens.
    EXPECT_EQ(edit.text(), QStringLiteral("60600000"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"60600000\"")), QStringLiteral("Fournitures"));
}

// The window an entry builder opens on an account it created from a line: the number is not
// editable there, the creation right is waived as asked, and the label typed is saved.
TEST(ModifCompte, FenetreDUnCompteCreeParUneLigne)
{
    BancModifCompte b;
    // The function answers the hook that was in place, so setting null and then putting the result
    // back is a way to read the registered one. The second call matters: without it, the hook
    // would stay empty for whatever runs next in the process.
    const TFicheCompteCreee fiche = DefinirFicheCompteCreee(nullptr);
    DefinirFicheCompteCreee(fiche);
    // Calling an empty function would throw, so the test stops here if no window was registered.
    ASSERT_TRUE(fiche);
    // The hook receives the whole table and works on its current record, as the launcher does.
    ASSERT_TRUE(b.Comptes.FindKey({Variant(QStringLiteral("601000"))}));
    bool pilote = false, numeroModifiable = true;
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* f = qobject_cast<TFormModifCompte*>(QApplication::activeModalWidget());
        if (!f || pilote)
            return;
        pilote = true;
        numeroModifiable = f->EditCompte->isEnabled();
        Taper(f->DBEditCPT_LIB, QStringLiteral("Cree par la saisie"));
        Ok(*f);
    });
    minuterie.start();
    EXPECT_TRUE(fiche(b.Comptes, true));
    EXPECT_TRUE(pilote);
    EXPECT_FALSE(numeroModifiable);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"601000\"")), QStringLiteral("Cree par la saisie"));
}

// ---- Macro playback ----

TEST(ModifCompte, MacroMemesDroitsEtControles)
{
    BancModifCompte b;
    const QString script = kwetest::OutputDir() + QStringLiteral("/modifcompte_macro.txt");
    // The script names a form that is not the account form. Playback is thus in progress, which is
    // the state under test, while no step of it acts on the account.
    kwetest::WriteFile(script, QByteArray("#FORMINCONNUE\nBOUTON;OK\n"));
    ChargerMacros(script);
    ASSERT_TRUE(EstMacroEnCours());
    // A collaborator without the right to create accounts. Executer must answer false and leave no
    // row, even though no window is there to refuse the entry.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
    b.Comptes.Append();
    b.Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("601500"));
    b.Comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(QStringLiteral("Sans droit"));
    TModifCompte lanceur;
    lanceur.SetTableCompte(&b.Comptes);
    EXPECT_FALSE(lanceur.Executer());
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"601500\"")), QStringLiteral("<aucune ligne>"));
    // With the right, an account failing a check is not saved either; a sound one is.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("ADMIN");
    b.Comptes.Append();
    b.Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("C0005"));
    b.Comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(QStringLiteral("Client"));
    // The same mismatch as in the collectif_incompatible case, a client with a supplier
    // collective, here met without a form: the check must still refuse the save.
    b.Comptes.FieldByName(QStringLiteral("CPT_CPT_COL"))->SetAsString(QStringLiteral("40"));
    EXPECT_FALSE(lanceur.Executer());
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"C0005\"")), QStringLiteral("<aucune ligne>"));
    b.Comptes.Append();
    b.Comptes.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("C0006"));
    b.Comptes.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(QStringLiteral("Client"));
    // The label and the number are the only values given, and "O" is expected for the lettering:
    // the defaults of a new account are applied during playback too.
    EXPECT_TRUE(lanceur.Executer());
    EXPECT_EQ(lanceur.CptCode(), QStringLiteral("C0006"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LETTRABLE FROM COMPTE WHERE CPT_CODE = \"C0006\"")), QStringLiteral("O"));
    // Loading a path that does not exist ends the playback. The macro state belongs to the process
    // and not to the bench, so leaving it on would change how the next tests open their windows.
    ChargerMacros(QStringLiteral("/nonexistent/kwe-no-macro.txt"));
}

// ---- Online copy ----

class CopieEnLigne : public ::testing::Test {
protected:
    // Reads through the program's own online connection, while the seeding goes through
    // copie.Brut. A value found here has therefore been written where the program itself looks.
    // Gives the first field of the first row, or "<aucune ligne>" when there is none.
    QString EnLigne(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }
};

TEST_F(CopieEnLigne, InsertionModificationEtRenumerotation)
{
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b;
    kwebases::TBaseConstruite copie(DescriptionCopieComptes(true), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    // Closed and opened again once the online connection is bound, so that whatever the opening
    // does with the copy runs against this one.
    DataModuleBDDCompta()->TableCOMPTE()->Close();
    DataModuleBDDCompta()->TableCOMPTE()->Open();
    // Gives each linked table a row to be renumbered. COMPTE gets its own row later, with a label,
    // and AUTRE_COMPTE_HT stays empty because its count must be 0 after the creation.
    for (const QString& t : TablesCompteWeb())
        if (t != QStringLiteral("COMPTE") && t != QStringLiteral("AUTRE_COMPTE_HT"))
            copie.Brut(QStringLiteral("INSERT INTO %1 (CPT_CODE) VALUES ('401300')").arg(t));
    kwetest::RepondeurBoites r;
    // Holds a double quote and a backslash, both special inside a MariaDB string. The update
    // further down adds an apostrophe, so each of the three must come through unchanged.
    const QString libelle = QStringLiteral("Achats \"divers\" \\ frais");
    // A creation: inserted with its label intact, no net accounts copied (CPT_HT_AUTO True).
    EXPECT_TRUE(b.Executer(QStringLiteral("C0007"), true, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->SaisirTexte(libelle);
        Ok(f);
    }));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = 'C0007'")), libelle);
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM autre_compte_ht")), QStringLiteral("0"));
    // The update of a changed label.
    copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('401300', 'ancien')"));
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->SaisirTexte(libelle + QStringLiteral("'"));
        f.EditCompte->setText(QStringLiteral("401200"));
        Ok(f);
    }));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401200'")), libelle + QStringLiteral("'"));
    // The net accounts table is skipped since it received no row. In the others exactly one row
    // must carry the new number, so both a missed renaming and a doubled row are caught.
    for (const QString& t : TablesCompteWeb())
        if (t != QStringLiteral("AUTRE_COMPTE_HT"))
            EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CPT_CODE = '401200'").arg(t)), QStringLiteral("1"))
                << t.toStdString();
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM TIERS WHERE CPT_CODE = '401300'")), QStringLiteral("0"));
    // Already online: a warning and no second row.
    b.Comptes.Refresh();
    // Removes the account locally and leaves it online, which makes the next creation valid here
    // and a duplicate there. The table is refreshed on both sides of the deletion, as the
    // statement does not go through it.
    b.Sql(QStringLiteral("DELETE * FROM COMPTE WHERE CPT_CODE = \"C0007\""));
    b.Comptes.Refresh();
    EXPECT_TRUE(b.Executer(QStringLiteral("C0007"), true, [&](TFormModifCompte& f) {
        Taper(f.DBEditCPT_LIB, QStringLiteral("Encore"));
        Ok(f);
    }));
    EXPECT_TRUE(r.Messages.contains(QStringLiteral("Synchro web : Le Compte \"C0007\" existe déjà!")))
        << r.Messages.join(QLatin1Char('|')).toStdString();
    // The online label is still the first one and not "Encore": the existing row was neither
    // replaced nor updated.
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = 'C0007'")), libelle);
    // The connection is closed while the built copy still exists; as a local, copie is destroyed
    // only after this line.
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

TEST_F(CopieEnLigne, SansColonnePosteEtComptesHTCopies)
{
    KWE_EXIGER_MARIADB(serveur);
    QString colonnes = KColonnesCompte;
    colonnes.remove(QStringLiteral(" CPT_POSTE_LIB:T50"));
    BancModifCompte b(DossierModif(colonnes));
    // The online copy has no CPT_POSTE_LIB either: a statement naming it would fail.
    kwebases::TBaseConstruite copie(DescriptionCopieComptes(false), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    // Switches the account to manual net accounts, the case where they are copied online along
    // with the account.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_HT_AUTO = False WHERE CPT_CODE = \"C0001\""));
    copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('C0001', 'x')"));
    // A leftover row that the dossier does not have. The final list is "706000,707000" without
    // 999, so the save replaces the account's online rows instead of adding to them.
    copie.Brut(QStringLiteral("INSERT INTO autre_compte_ht (cpt_code, ach_cpt_code, ach_frequence, ach_ordre) VALUES ('C0001', '999', 1, 1)"));
    DataModuleBDDCompta()->TableCOMPTE()->Close();
    DataModuleBDDCompta()->TableCOMPTE()->Open();
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->SaisirTexte(QStringLiteral("Client \"Un\""));
        Ok(f);
    }));
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = 'C0001'")), QStringLiteral("Client \"Un\""));
    // The order is given inside GROUP_CONCAT because the rows have no order of their own, and the
    // comparison is made on one text.
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT GROUP_CONCAT(ach_cpt_code ORDER BY ach_cpt_code) FROM autre_compte_ht WHERE cpt_code = 'C0001'")),
              QStringLiteral("706000,707000"));
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// A renaming that fails on one of the ten tables: a warning, the copy as it was (the update and
// the renames already run are rolled back together), the local save standing.
TEST_F(CopieEnLigne, EchecDeLaRenumerotationAnnuleToutLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b;
    kwebases::TBaseConstruite copie(DescriptionCopieComptes(true), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('401300', 'ancien')"));
    copie.Brut(QStringLiteral("INSERT INTO BALANCE (CPT_CODE) VALUES ('401300')"));
    // Makes one of the renames fail after the copy has been bound and filled. COMPTE and BALANCE
    // keep their rows, which lets the test check that neither the label nor the number moved.
    copie.Brut(QStringLiteral("DROP TABLE TIERS"));
    DataModuleBDDCompta()->TableCOMPTE()->Close();
    DataModuleBDDCompta()->TableCOMPTE()->Open();
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->SaisirTexte(QStringLiteral("nouveau"));
        f.EditCompte->setText(QStringLiteral("401200"));
        Ok(f);
    }));
    // An assertion because the next line reads the first message, which must exist.
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages[0].startsWith(QStringLiteral("Erreur lors de la mise à jour du compte web !\r\n\r\n")))
        << r.Messages[0].toStdString();
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401300'")), QStringLiteral("ancien"));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM BALANCE WHERE CPT_CODE = '401300'")), QStringLiteral("1"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"401200\"")), QStringLiteral("nouveau"));
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// The copy of the renumbering cases: the ten tables that name an account, and the entries' table
// as a published copy holds it (the copy's opening reads their web dates there).
TDescriptionBase DescriptionCopieRenumerotation()
{
    // The name is compared without regard to case, as the descriptions mix upper and lower case
    // table names.
    TDescriptionBase d = DescriptionCopieComptes(true);
    for (const TTableBase& t : DescriptionCopieEnLigneSynchro().Tables)
        if (t.Nom.compare(QStringLiteral("ecriture"), Qt::CaseInsensitive) == 0)
            d.Tables.push_back(t);
    return d;
}

// The dossier of the renumbering cases: its entries carry their web date, which the copy's opening
// copies when the copy holds none.
TDescriptionBase DossierRenumerotation()
{
    TDescriptionBase d = DossierModif();
    AjouterColonnes(d, QStringLiteral("ECRITURE"), QStringLiteral("ECR_BRIVOLA:D"));
    return d;
}

// A renumbering refused at each of the ten tables of the copy (a trigger refusing its update), on
// a copy created transactional and on one whose tables were MyISAM before its opening (the
// opening's catch-up converts them): the copy stays whole on the old number, the label saved with
// the renumbering included, and the renumbering is owed; once the copy accepts, sending what is
// owed puts every table on the new number, once.
class RenumerotationRefusee : public CopieEnLigne, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(RenumerotationRefusee, LaCopieFinitSurLeNouveauNumero)
{
    KWE_EXIGER_MARIADB(serveur);
    // The position of the refusing table in TablesCompteWeb, and whether the copy starts out as
    // MyISAM, an engine without transactions on which a rollback would undo nothing.
    const auto [indice, myisam] = GetParam();
    const QString table = TablesCompteWeb().at(indice);
    BancModifCompte b(DossierRenumerotation());
    kwebases::TBaseConstruite copie(DescriptionCopieRenumerotation(), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    copie.Brut(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('401300', 'ancien')"));
    // One row per table under the old number, so that "moved" and "not moved" can be told apart
    // for each. The net accounts table also gets its second code.
    for (const QString& t : TablesCompteWeb())
        if (t == QStringLiteral("AUTRE_COMPTE_HT"))
            copie.Brut(QStringLiteral("INSERT INTO autre_compte_ht (cpt_code, ach_cpt_code) VALUES ('401300', '607000')"));
        else if (t != QStringLiteral("COMPTE"))
            copie.Brut(QStringLiteral("INSERT INTO %1 (CPT_CODE) VALUES ('401300')").arg(t));
    // Refuses an update only when it changes the number. A label update alone passes, even when
    // the trigger is on COMPTE, so finding the old label afterwards shows a rollback and not a
    // refused label.
    copie.Brut(QStringLiteral("CREATE TRIGGER refus_renumerotation BEFORE UPDATE ON %1 FOR EACH ROW BEGIN IF NEW.CPT_CODE <> OLD.CPT_CODE "
                              "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END")
                   .arg(table.toLower()));
    // The helper can fail by an assertion of its own, which would only leave the helper. This
    // wrapper makes such a failure end the test as well.
    if (myisam)
        ASSERT_NO_FATAL_FAILURE(OuvrirCopieMyISAM(copie, DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()));
    DataModuleBDDCompta()->TableCOMPTE()->Close();
    DataModuleBDDCompta()->TableCOMPTE()->Open();
    // Lists the tables with exactly one row under the number, in the order of TablesCompteWeb, so
    // the result can be compared with the complete list. A table with two rows drops out of it,
    // which is how a renumbering applied twice would show.
    auto surNumero = [this](const QString& Numero) {
        QStringList tables;
        for (const QString& t : TablesCompteWeb())
            if (EnLigne(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CPT_CODE = '%2'").arg(t.toLower(), Numero)) == QStringLiteral("1"))
                tables << t;
        return tables;
    };
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->SaisirTexte(QStringLiteral("nouveau"));
        f.EditCompte->setText(QStringLiteral("401200"));
        Ok(f);
    }));
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages[0].startsWith(QStringLiteral("Erreur lors de la mise à jour du compte web !"))) << r.Messages[0].toStdString();
    EXPECT_EQ(surNumero(QStringLiteral("401300")), TablesCompteWeb());
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401300'")), QStringLiteral("ancien"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"401200\"")), QStringLiteral("nouveau"));
    // The local save stands under 401200 although the copy refused, and one row in
    // RENUMEROTATION_WEB records the renumbering still to be sent.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM RENUMEROTATION_WEB")), QStringLiteral("1"));
    // Still refused: still owed.
    EXPECT_FALSE(EnvoyerRenumerotationsWebDues());
    EXPECT_EQ(surNumero(QStringLiteral("401300")), TablesCompteWeb());

    copie.Brut(QStringLiteral("DROP TRIGGER refus_renumerotation"));
    EXPECT_TRUE(EnvoyerRenumerotationsWebDues());
    EXPECT_EQ(surNumero(QStringLiteral("401200")), TablesCompteWeb());
    EXPECT_TRUE(surNumero(QStringLiteral("401300")).isEmpty());
    // The debt is cleared once sent, so the same renumbering is not sent again.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM RENUMEROTATION_WEB")), QStringLiteral("0"));
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// Uses the table's name in place of its position. The flag is left out, so two cases that differ
// only by it would get the same name.
std::string NomTableRenumerotee(const ::testing::TestParamInfo<std::tuple<int, bool>>& Info)
{
    return TablesCompteWeb().at(std::get<0>(Info.param)).toStdString();
}

// Range excludes its end, so this gives positions 0 to 9, the ten tables. A table added to
// TablesCompteWeb is covered only if the bound is raised here and in the instantiation below.
INSTANTIATE_TEST_SUITE_P(Tables, RenumerotationRefusee, ::testing::Combine(::testing::Range(0, 10), ::testing::Values(false)),
                         NomTableRenumerotee);
// A separate instantiation and not both flags in one: the names do not show the flag, and
// GoogleTest refuses duplicates within an instantiation.
INSTANTIATE_TEST_SUITE_P(TablesMyISAM, RenumerotationRefusee, ::testing::Combine(::testing::Range(0, 10), ::testing::Values(true)),
                         NomTableRenumerotee);

// ---- The save in the writers' turn ----

struct TCasCompteTour {
    const char* Nom;
    bool Abandonne;   // a bound (300 ms) shorter than the run's hold (2 s)
};
KWE_CAS_NOMME(TCasCompteTour, Nom)

class CompteDansLeTour : public ::testing::TestWithParam<TCasCompteTour> {
protected:
    // The file's own wait for a lock held elsewhere shortened to one second for the bench's
    // connections (the program's 30 s would fail the save with the engine's text).
    CompteDansLeTour() : FAttenteVerrou(TJetBase::DefinirAttenteVerrouMs(1000)) {}
    // Restores both process-wide waits, also when an assertion cut the test short, so that the
    // shortened ones do not reach other tests.
    ~CompteDansLeTour() override
    {
        TJetBase::DefinirAttenteVerrouMs(FAttenteVerrou);
        DefinirAttenteMaxTourEcriture(FBorne);
    }
    int FAttenteVerrou;
    // Read when the fixture is built, before the body may set 300 ms, so that the destructor can
    // put the former bound back.
    std::chrono::milliseconds FBorne = AttenteMaxTourEcriture();
};

// A new account saved while a synchronisation of this process holds the dossier file for 2 s (40 s
// and more in use; the bound, 10 minutes in the program, is 300 ms in the case that gives up, where
// the run holds the file until the save has returned): the save waits behind the waiting window and
// the account is stored; or it gives up after its bound saying why, nothing stored, the window left
// open on what was typed.
TEST_P(CompteDansLeTour, AttendDerriereLaFenetreOuAbandonneEnMots)
{
    const TCasCompteTour& c = GetParam();
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    if (c.Abandonne)
        DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(300));
    bool fenetreAttente = false, resteOuverte = false, runEnCours = false;
    QString libelle;
    QStringList messages;
    qint64 attente = 0;
    b.Executer(QStringLiteral("411500"), true, [&](TFormModifCompte& f) {
        f.DBEditCPT_LIB->selectAll();
        Taper(f.DBEditCPT_LIB, QStringLiteral("Pendant le run"));
        // Watches for the waiting window during the save. It has to start before the click, as
        // that window comes and goes while the click is still blocking.
        kwetest::TGuetFenetre guet(QStringLiteral("FormAttente"));
        {
            // Held until the save has returned when it must give up first.
            TRunTenantLeDossier run(b.FBanc.BaseDossier().Fichier(), c.Abandonne ? kwetest::KDelaiGenereuxMs : 2000);
            // Makes sure that the file is held before the save starts; otherwise the save could
            // slip in first and the test would pass or fail by chance.
            ASSERT_TRUE(run.Pret());
            QElapsedTimer t;
            t.start();
            Ok(f);
            attente = t.elapsed();
            // Read before the block ends, because leaving it destroys the run and its hold. In the
            // case that gives up, it proves that the save returned on its own bound and not
            // because the file became free.
            runEnCours = run.Tient();
        }
        guet.Arreter();
        fenetreAttente = guet.Vue();
        resteOuverte = f.isVisible();
        libelle = f.DBEditCPT_LIB->text();
        messages = r.Messages;
    }, false);
    EXPECT_TRUE(fenetreAttente);
    const QString lib = b.Valeur(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"411500\""));
    if (c.Abandonne) {
        EXPECT_TRUE(runEnCours) << "gave up while the run still held the file";
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
        // The bound is 300 ms and the text says 1 second: a wait shorter than a second is not
        // announced as 0.
        EXPECT_EQ(messages[0], QStringLiteral("Enregistrement du compte \"411500\" impossible : la synchronisation de ce poste "
                                                "est toujours en cours après 1 seconde ! Rien n'a été enregistré, réessayez plus "
                                                "tard."));
        EXPECT_TRUE(resteOuverte);
        EXPECT_EQ(libelle, QStringLiteral("Pendant le run"));
        EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"411500\"")), QStringLiteral("0"))
            << lib.toStdString();
    } else {
        // The file is held for 2000 ms, but part of that may have passed before the clock starts.
        // Half of it is enough to show that the save really waited.
        EXPECT_GE(attente, 1000);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(resteOuverte);
        EXPECT_EQ(lib, QStringLiteral("Pendant le run"));
    }
    // Whether the save went through or gave up, the writers' turn must have been given back; a
    // turn kept would block later writers.
    EXPECT_FALSE(TTourEcritureDossier::Tenu());
}

INSTANTIATE_TEST_SUITE_P(Tour, CompteDansLeTour,
                         ::testing::Values(TCasCompteTour{"Attend", false}, TCasCompteTour{"Abandonne", true}),
                         kwetest::NomDuCas());

}   // namespace
