// The pages of the account form on a real dossier base, driven by key and mouse events while the
// form is modal: leaving the number (payment plan, forced amounts, defaults), the box against
// keeping the opening-balance detail, the grouping key filter, the reminder level, the analytic
// box with its question and the deletion of the analytic rows at saving (on each engine, and on
// the online copy on the private MariaDB), the budget group, the quantity and free-field tabs.
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "forms/U_EditMonnaie_DB.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kwecompta;
using namespace kwemodifcompte;

namespace {

// A real mouse click instead of a call to the handler, so saving goes through the button as it
// does for a user. Each script whose Executer is expected to return true ends with it.
void CliquerOk(TFormModifCompte& F) { QTest::mouseClick(F.BitBtnOk, Qt::LeftButton); }

// The modal form active, so that focus changes reach its controls as a user's would.
void Activer(TFormModifCompte& F)
{
    F.activateWindow();
    // Activation is asynchronous, so it is waited for. A timeout marks the test as failed but lets
    // the script go on, since this is an expectation and not an assertion.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&F));
}

// Types a number into the number edit and leaves it for the label, as a user would.
void TaperNumero(TFormModifCompte& F, const QString& Numero)
{
    Activer(F);
    F.EditCompte->setFocus(Qt::TabFocusReason);
    F.EditCompte->selectAll();
    // With the whole text selected, one Backspace empties the edit, so the keys that follow make
    // up the complete number.
    QTest::keyClick(F.EditCompte, Qt::Key_Backspace);
    QTest::keyClicks(F.EditCompte, Numero);
    // Moving the focus away is what triggers the form's work on the number. A caller must
    // therefore read groups, tabs or fields after this helper returns, not between the keys.
    F.DBEditCPT_LIB->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Asks the tab bar and not the page: a page that is not the current one is hidden even when its
// tab is shown. A page absent from the control has index -1, for which the answer is false.
bool OngletMontre(TFormModifCompte& F, QWidget* Onglet)
{
    return F.PageControlModifCpt->isTabVisible(F.PageControlModifCpt->indexOf(Onglet));
}

// ---- Account tab ----

TEST(OngletCompte, CollectifCompatible)
{
    // The cases fix the rule by its edges: a number in C goes with a 41 collective and one in F
    // does not; a numeric account must begin with its collective's root (401100 under 401, not
    // 512000); an account without a collective is accepted.
    EXPECT_TRUE(CollectifCompatible(QStringLiteral("C0001"), QStringLiteral("41 CLIENTS")));
    EXPECT_FALSE(CollectifCompatible(QStringLiteral("F0001"), QStringLiteral("41 CLIENTS")));
    EXPECT_TRUE(CollectifCompatible(QStringLiteral("401100"), QStringLiteral("401")));
    EXPECT_FALSE(CollectifCompatible(QStringLiteral("512000"), QStringLiteral("401")));
    EXPECT_TRUE(CollectifCompatible(QStringLiteral("512000"), QString()));
}

// The longest root wins, but no root longer than six characters is tried. 4010001 gets the label
// of 401000 although a row matches all seven of its characters; 4019999 falls back to 401, 409 to
// 40, and 512000 finds nothing and gives an empty label.
TEST(OngletCompte, LibelleRacineDeSixCaracteresADeux)
{
    // An in-memory table with the two fields the lookup needs, so this test opens no dossier base.
    TKWEMemTable racines;
    racines.AddField(QStringLiteral("RR_RAC"), ftString, 13);
    racines.AddField(QStringLiteral("RR_LIB"), ftString, 50);
    racines.Open();
    for (const auto& [rac, lib] : {std::pair{"40", "Fournisseurs"}, std::pair{"401", "Fournisseurs de biens"},
                                   std::pair{"401000", "Fournisseurs six"}, std::pair{"4010001", "Sept caractères"}}) {
        racines.Append();
        racines.FieldByName(QStringLiteral("RR_RAC"))->SetAsString(QString::fromLatin1(rac));
        // The label is read as UTF-8 because one of them has an accent; the roots are plain
        // digits, for which Latin-1 gives the same text.
        racines.FieldByName(QStringLiteral("RR_LIB"))->SetAsString(QString::fromUtf8(lib));
        racines.Post();
    }
    EXPECT_EQ(LibelleRacineDans(racines, QStringLiteral("4010001")), QStringLiteral("Fournisseurs six"));
    EXPECT_EQ(LibelleRacineDans(racines, QStringLiteral("4019999")), QStringLiteral("Fournisseurs de biens"));
    EXPECT_EQ(LibelleRacineDans(racines, QStringLiteral("409")), QStringLiteral("Fournisseurs"));
    EXPECT_EQ(LibelleRacineDans(racines, QStringLiteral("512000")), QString());
}

// One number to type and whether the payment plan group must then be shown.
struct CasPlanEcheancier {
    // Becomes part of the test's name, so it must be unique in the suite and hold nothing but
    // letters, digits and underscores, as gtest requires.
    const char* Nom;
    const char* Numero;
    bool Montre;
};
KWE_CAS_NOMME(CasPlanEcheancier, Nom)

class PlanEcheancier : public ::testing::TestWithParam<CasPlanEcheancier> {};

// A new account: the group follows the number typed.
TEST_P(PlanEcheancier, SelonLeNumero)
{
    const CasPlanEcheancier& c = GetParam();
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    // Starts as the opposite of what is expected, so a script that did not run to its end fails
    // the case instead of passing by luck.
    bool montre = !c.Montre;
    // An empty number with true opens the form on a new account; elsewhere a number with false
    // opens it on that existing account.
    b.Executer(QString(), true, [&](TFormModifCompte& f) {
        TaperNumero(f, QString::fromLatin1(c.Numero));
        // Visibility is asked relative to the page, so the answer does not depend on which tab is
        // in front.
        montre = f.GroupBoxPlanEch->isVisibleTo(f.TabSheetCompte);
    });
    EXPECT_EQ(montre, c.Montre);
}

// Supplier and client roots show the group, whether the number is a short one such as 4011 or a
// third-party code such as C0042; a bank number hides it.
INSTANTIATE_TEST_SUITE_P(Cas, PlanEcheancier,
                         ::testing::Values(CasPlanEcheancier{"Fournisseur4011", "4011", true},
                                           CasPlanEcheancier{"Client41100", "41100", true},
                                           CasPlanEcheancier{"TiersClient", "C0042", true},
                                           CasPlanEcheancier{"Banque512", "512", false}),
                         kwetest::NomDuCas());

// Leaving the number of an account outside the group clears its stored plan; a supplier shows
// its plan with its label (401300 has no validated entry: it may be renumbered).
TEST(OngletCompte, PlanEcheancierEffaceEnSortieDeNumero)
{
    BancModifCompte b;
    // No WHERE clause: every account gets the plan, so 401300 has one to lose whatever the base
    // held before.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_PEC_CODE = \"P30\""));
    // Comptes is already open when the row is changed directly in the base; it is read again so
    // that the form starts from the new value.
    b.Comptes.Refresh();
    kwetest::RepondeurBoites r;
    QString plan, libelle;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        // Read before the number changes, while the stored code P30 still has its label on screen.
        libelle = f.LabelPlanEch->text();
        TaperNumero(f, QStringLiteral("512100"));
        // Read before OK: the plan is already cleared in the edited record on leaving the number,
        // not at saving.
        plan = f.Table()->FieldByName(QStringLiteral("CPT_PEC_CODE"))->AsString();
        EXPECT_FALSE(f.GroupBoxPlanEch->isVisibleTo(f.TabSheetCompte));
        CliquerOk(f);
    }));
    EXPECT_EQ(libelle, QStringLiteral("30 jours"));
    EXPECT_TRUE(plan.isEmpty());
    // The number typed as 512100 is stored as 51210000, filled with zeros to eight characters, so
    // queries after a save must use the long form.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_PEC_CODE FROM COMPTE WHERE CPT_CODE = \"51210000\"")), QString());
}

// A client with forced amounts keeps its number, with the warning, on each exit.
TEST(OngletCompte, MontantsForcesGardentLeNumero)
{
    BancModifCompte b;
    // One forced amount on C0001 is enough to lock the number; the value 50 plays no part in the
    // checks.
    b.Sql(QStringLiteral("INSERT INTO CLT_MT_FORCE (CMF_CPT, CMF_MONTANT) VALUES (\"C0001\", 50)"));
    kwetest::RepondeurBoites r;
    QString numero;
    b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        f.EditCompte->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        TaperNumero(f, QStringLiteral("C0002"));
        // Taken once the edit has been left: C0002 was typed, but the exit has already put the
        // stored number back.
        numero = f.EditCompte->text();
    });
    EXPECT_EQ(numero, QStringLiteral("C0001"));
    // An assertion, because the next line indexes the list and must not run on an empty one. Just
    // the first warning is compared, as the edit may be left more than once.
    ASSERT_FALSE(r.Messages.isEmpty());
    EXPECT_EQ(r.Messages[0], QStringLiteral("Le compte client a un (des) montant(s) forcé(s) de renseigné(s). \r\nPour modifier le "
                                            "compte, vous devez supprimer ces montants dans les prélèvements clients !"));
}

// One existing account and whether the box must be shown for it.
struct CasDetailRAN {
    const char* Nom;
    const char* Numero;
    bool Montre;
};
KWE_CAS_NOMME(CasDetailRAN, Nom)

class PasDetailRAN : public ::testing::TestWithParam<CasDetailRAN> {};

// Every account is given the same two settings first, so the number alone makes the difference
// between the cases.
TEST_P(PasDetailRAN, CompteLettrable)
{
    const CasDetailRAN& c = GetParam();
    BancModifCompte b;
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_LETTRABLE = \"O\", CPT_LET_NON_RAN = True"));
    b.Comptes.Refresh();
    bool montre = !c.Montre, coche = false;
    b.Executer(QString::fromLatin1(c.Numero), false, [&](TFormModifCompte& f) {
        montre = f.CheckBoxPasDetailRAN->isVisibleTo(f.TabSheetCompte);
        coche = f.CheckBoxPasDetailRAN->isChecked();
    });
    EXPECT_EQ(montre, c.Montre);
    // The tick is compared just where the box is shown; for a hidden box its state carries no
    // meaning here.
    if (c.Montre)
        EXPECT_TRUE(coche);
}

// The setting CPT_LETTRABLE is not enough by itself: a 401 account shows the box, while a class 6
// account and third-party codes in C or F, all with the same setting, do not.
INSTANTIATE_TEST_SUITE_P(Cas, PasDetailRAN,
                         ::testing::Values(CasDetailRAN{"Fournisseur401", "401100", true},
                                           CasDetailRAN{"Charge601", "601000", false},
                                           CasDetailRAN{"Client", "C0001", false},
                                           CasDetailRAN{"TiersFournisseur", "F0009", false}),
                         kwetest::NomDuCas());

// The filter works key by key: "a" and "b" pass, the space becomes "_" and "-" is dropped, so the
// four keys "a b-" leave the three characters "a_b".
TEST(OngletCompte, EspaceDuRegroupementDevientSouligne)
{
    BancModifCompte b;
    QString texte;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        Activer(f);
        f.DBEditCPT_REGROUP_EC->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.DBEditCPT_REGROUP_EC, QStringLiteral("a b-"));
        texte = f.DBEditCPT_REGROUP_EC->text();
    });
    EXPECT_EQ(texte, QStringLiteral("a_b"));
}

// ---- Reminder tab ----

TEST(OngletRelance, NiveauStockeZeroMontreUnEtEcritUn)
{
    // Zero is a stored value with no entry of its own in the box: the form shows it as 1. The test
    // follows it through to the base, where the saved row must hold 1 as well.
    BancModifCompte b;
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_NIV_REL = 0"));
    b.Comptes.Refresh();
    QString affiche;
    bool montre = false;
    EXPECT_TRUE(b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        Activer(f);
        montre = OngletMontre(f, f.TabSheetRelanceClient);
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetRelanceClient);
        affiche = f.ComboBoxNiveauRelance->currentText();
        // The box is entered and left without a key being typed, as when a user tabs through the
        // page; this must be enough for the displayed 1 to replace the stored 0.
        f.ComboBoxNiveauRelance->setFocus(Qt::TabFocusReason);
        f.DBEditSeuilRelance->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        CliquerOk(f);
    }));
    EXPECT_TRUE(montre);
    EXPECT_EQ(affiche, QStringLiteral("1"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_NIV_REL FROM COMPTE WHERE CPT_CODE = \"C0001\"")), QStringLiteral("1"));
}

TEST(OngletRelance, SansRelanceEcritDixEtTexteIncorrectRefuse)
{
    BancModifCompte b;
    // A starting level of 3 differs from both the 1 shown after the refusal and the 10 written at
    // the end, so each step can be told from the others.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_NIV_REL = 3"));
    b.Comptes.Refresh();
    kwetest::RepondeurBoites r;
    QString apresErreur;
    EXPECT_TRUE(b.Executer(QStringLiteral("C0001"), false, [&](TFormModifCompte& f) {
        Activer(f);
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetRelanceClient);
        // The combo box is editable, so the keys must go to its inner line edit.
        QLineEdit* texte = f.ComboBoxNiveauRelance->lineEdit();
        // A level that is not in the list: refused, "1" shown, nothing written.
        f.ComboBoxNiveauRelance->setFocus(Qt::TabFocusReason);
        // Selecting the old text first makes "12" replace it; otherwise the keys would be added to
        // the level already shown.
        texte->selectAll();
        QTest::keyClicks(texte, QStringLiteral("12"));
        f.DBEditSeuilRelance->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        apresErreur = f.ComboBoxNiveauRelance->currentText();
        // The display and the record differ at this point: the box has gone back to 1 while the
        // field keeps 3, because a refused text is not written.
        EXPECT_EQ(f.Table()->FieldByName(QStringLiteral("CPT_NIV_REL"))->AsInteger(), 3);
        // Any letter chooses "Sans relance" (the window active again after the box).
        Activer(f);
        f.ComboBoxNiveauRelance->setFocus(Qt::TabFocusReason);
        // One key selects the whole entry, and the exit that follows turns it into the value 10 in
        // the record.
        QTest::keyClick(texte, Qt::Key_S);
        f.DBEditSeuilRelance->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        CliquerOk(f);
    }));
    // The exact list, not just its first item: the second exit, with a valid choice, must raise no
    // message.
    EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Niveau \"12\" incorrect")});
    EXPECT_EQ(apresErreur, QStringLiteral("1"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_NIV_REL FROM COMPTE WHERE CPT_CODE = \"C0001\"")), QStringLiteral("10"));
}

// ---- Analytic tab ----

int NbAnalytique(BancModifCompte& B, int LeCode)
{
    return B.Valeur(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE WHERE LE_CODE = %1").arg(LeCode)).toInt();
}

// Leaving the number sets CPT_ANA to O and ticks the box without any action on the analytic page.
// The untick then takes effect at once, and the saved row must hold the user's N and not the
// default O.
TEST(OngletAnalytique, NouveauCompteDUneClasseAnalytiquePasseEnO)
{
    BancModifCompte b(DossierAnalytique());
    kwetest::RepondeurBoites r;
    QString ana, apres;
    EXPECT_TRUE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        TaperNumero(f, QStringLiteral("401500"));
        ana = f.Table()->FieldByName(QStringLiteral("CPT_ANA"))->AsString();
        EXPECT_TRUE(f.CheckBoxGestionAnalytique->isChecked());
        // Unticking a new account asks nothing.
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetBudAna);
        // The field is read just after the click, so N shows that the record follows the box
        // before saving.
        QTest::mouseClick(f.CheckBoxGestionAnalytique, Qt::LeftButton);
        apres = f.Table()->FieldByName(QStringLiteral("CPT_ANA"))->AsString();
        f.DBEditCPT_LIB->setFocus();
        // A new account starts without a label, so one is typed before OK.
        QTest::keyClicks(f.DBEditCPT_LIB, QStringLiteral("Fournisseur"));
        CliquerOk(f);
    }));
    EXPECT_EQ(ana, QStringLiteral("O"));
    EXPECT_EQ(apres, QStringLiteral("N"));
    // No box may have opened. On failure the texts are joined into the output, which tells which
    // question or error came up.
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_ANA FROM COMPTE WHERE CPT_CODE = \"40150000\"")), QStringLiteral("N"));
}

// Compared word for word by the tests of both answers, line breaks included, so a change to the
// form's wording must be made here too.
const QString KQuestionAnalytique = QStringLiteral(
    "ATTENTION ! Vous venez de retirer un compte de la gestion analytique\r\nCette opération va supprimer toute la saisie analytique "
    "sur ce compte.\r\nVoulez vous continuer ?");

TEST(OngletAnalytique, NonGardeLaGestionEtLesLignes)
{
    BancModifCompte b(DossierAnalytique());
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"401300\""));
    b.Comptes.Refresh();
    // The answer is given as the button's caption, with its mnemonic sign.
    kwetest::RepondeurBoites r(QStringLiteral("&Non"));
    bool coche = false;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetBudAna);
        QTest::mouseClick(f.CheckBoxGestionAnalytique, Qt::LeftButton);
        // The question is answered while the click is being handled, so the box is already back in
        // its final state here.
        coche = f.CheckBoxGestionAnalytique->isChecked();
        CliquerOk(f);
    }));
    EXPECT_EQ(r.Messages, QStringList{KQuestionAnalytique});
    EXPECT_TRUE(coche);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_ANA FROM COMPTE WHERE CPT_CODE = \"401300\"")), QStringLiteral("O"));
    EXPECT_EQ(NbAnalytique(b, 2), 2);
}

// The parameter is the engine on which the bench builds the dossier base; the script and the
// expected counts are the same for each.
class SuppressionAnalytique : public ::testing::TestWithParam<kwebases::TMoteurBase> {};

// Yes and save: the rows of the account's lines go, those of the other accounts stay, whatever
// the engine of the dossier base.
TEST_P(SuppressionAnalytique, OuiEtEnregistrementSuppriment)
{
    BancModifCompte b(DossierAnalytique(), GetParam());
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"401300\""));
    b.Comptes.Refresh();
    kwetest::RepondeurBoites r(QStringLiteral("&Oui"));
    int avantSauvegarde = -1;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetBudAna);
        QTest::mouseClick(f.CheckBoxGestionAnalytique, Qt::LeftButton);
        // Counted between the answer and OK: the two rows must still be there, because "Yes" just
        // records the choice and the deletion belongs to the save.
        avantSauvegarde = NbAnalytique(b, 2);
        CliquerOk(f);
    }));
    EXPECT_EQ(r.Messages, QStringList{KQuestionAnalytique});
    EXPECT_EQ(avantSauvegarde, 2);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CPT_ANA FROM COMPTE WHERE CPT_CODE = \"401300\"")), QStringLiteral("N"));
    EXPECT_EQ(NbAnalytique(b, 2), 0);
    // The other accounts' lines keep their two rows and one row, which a deletion without a filter
    // on the account would have removed.
    EXPECT_EQ(NbAnalytique(b, 1), 2);
    EXPECT_EQ(NbAnalytique(b, 3), 1);
    // The entry lines themselves stay.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, SuppressionAnalytique,
                         ::testing::Values(kwebases::TMoteurBase::Jet, kwebases::TMoteurBase::SQLite),
                         [](const ::testing::TestParamInfo<kwebases::TMoteurBase>& i) {
                             // Two engines, so one test is enough. A third would also be named
                             // SQLite, and gtest rejects duplicate names: extend this when adding
                             // one to the list.
                             return std::string(i.param == kwebases::TMoteurBase::Jet ? "Jet" : "SQLite");
                         });

// The dossier base itself on MariaDB.
TEST(SuppressionAnalytiqueMariaDB, BaseDuDossier)
{
    // Must come first, since it provides the server object that the bench is then built on.
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b(DossierAnalytique(), kwebases::TMoteurBase::MariaDB, serveur);
    // Called directly, without the form or its question: this case is about the deletion on this
    // engine, with the same counts expected as on the two others.
    SupprimerAnalytiqueCompte(QStringLiteral("401300"));
    EXPECT_EQ(NbAnalytique(b, 2), 0);
    EXPECT_EQ(NbAnalytique(b, 1), 2);
    EXPECT_EQ(NbAnalytique(b, 3), 1);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE")), QStringLiteral("3"));
}

// Describes the two tables the online deletion works on. The analytic table holds no account
// number, just the code of its line, so the rows of an account can be found only by going through
// ligne_ecriture.
TDescriptionBase CopieAnalytique()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables.push_back({QStringLiteral("ligne_ecriture"), QStringLiteral("online"), QStringLiteral("le_code"),
                        QStringLiteral("le_code:L cpt_code:T13 le_code_mdb:L")});
    d.Tables.push_back({QStringLiteral("analytique"), QStringLiteral("online"), QStringLiteral("ana_code"),
                        QStringLiteral("ana_code:L le_code:L")});
    return d;
}

class CopieAnalytiqueEnLigne : public ::testing::Test {
protected:
    // Reads the first field of the first row through the same connection as the deletion itself.
    // The marker text keeps a query without rows apart from one that returns an empty value.
    static QString EnLigne(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }
};

// The online copy loses the rows of the account's lines in its own transaction.
TEST_F(CopieAnalytiqueEnLigne, SuppressionSurLaCopie)
{
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b(DossierAnalytique());
    // Built inside the bench's folder and declared after the bench, so it is destroyed before it.
    kwebases::TBaseConstruite copie(CopieAnalytique(), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    // From here on the data module's online connection leads to this copy, which is how the
    // deletion reaches it without being given a base.
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    // The online lines have codes of their own, 21 and 22, and carry the local codes 2 and 3 in
    // the last column. A deletion that used local codes against the online analytic table would
    // miss its rows.
    copie.Brut(QStringLiteral("INSERT INTO ligne_ecriture VALUES (21, '401300', 2), (22, '512000', 3)"));
    copie.Brut(QStringLiteral("INSERT INTO analytique VALUES (1, 21), (2, 21), (3, 22)"));
    kwetest::RepondeurBoites r;
    SupprimerAnalytiqueCompte(QStringLiteral("401300"));
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM analytique WHERE le_code = 21")), QStringLiteral("0"));
    EXPECT_EQ(EnLigne(QStringLiteral("SELECT COUNT(*) FROM analytique WHERE le_code = 22")), QStringLiteral("1"));
    EXPECT_EQ(NbAnalytique(b, 2), 0);
    // The connection belongs to the data module, not to the copy, so it is closed before the copy
    // is destroyed.
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// A copy that fails is a warning; the local deletion stands.
TEST_F(CopieAnalytiqueEnLigne, EchecDeLaCopieEstUnAvertissement)
{
    KWE_EXIGER_MARIADB(serveur);
    BancModifCompte b(DossierAnalytique());
    kwebases::TBaseConstruite copie(CopieAnalytique(), kwebases::TMoteurBase::MariaDB, b.FBanc.Racine(), serveur);
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    // With the table gone the server still answers, but the deletion fails there, which is the
    // failure wanted here.
    copie.Brut(QStringLiteral("DROP TABLE analytique"));
    kwetest::RepondeurBoites r;
    SupprimerAnalytiqueCompte(QStringLiteral("401300"));
    // Exactly one warning, and an assertion because the next line reads it. Just its opening
    // sentence is compared; what follows it may vary.
    ASSERT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages[0].startsWith(QStringLiteral("Erreur lors de la suppression de l'analytique du compte web !")));
    // The local rows are gone although the online part failed: the two deletions do not stand or
    // fall together.
    EXPECT_EQ(NbAnalytique(b, 2), 0);
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// Without the right "CBGT" the budget group stays hidden even in a dossier with budgets.
TEST(OngletAnalytique, BudgetSansDroitCBGTCache)
{
    BancModifCompte b;
    // With a budget in the dossier, the missing right is what remains to hide the group.
    b.Sql(QStringLiteral("INSERT INTO BUDGET (BUD_CODE) VALUES (1)"));
    // The current user is state shared through the data module. It is changed before the form
    // opens and put back at the end, so that later tests do not run under this user.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
    bool budget = true;
    b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) { budget = f.GroupBoxBudget->isVisibleTo(f.TabSheetBudAna); });
    EXPECT_FALSE(budget);
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("ADMIN");
}

// ---- Quantity and free-field tabs ----

struct CasQuantite {
    // Names the case for gtest, under the same limits as in the other tables of cases.
    const char* Nom;
    const char* Numero;
    bool Montre;
};
KWE_CAS_NOMME(CasQuantite, Nom)

class OngletQuantite : public ::testing::TestWithParam<CasQuantite> {};

// A new account is used, so the tab must follow the number as typed and not a stored setting.
TEST_P(OngletQuantite, SelonLePremierCaractere)
{
    const CasQuantite& c = GetParam();
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    bool montre = !c.Montre;
    b.Executer(QString(), true, [&](TFormModifCompte& f) {
        TaperNumero(f, QString::fromLatin1(c.Numero));
        montre = OngletMontre(f, f.TabSheetQuantite);
    });
    EXPECT_EQ(montre, c.Montre);
}

// A leading digit is not enough: 0123 hides the tab, as do the third-party codes in C and F, while
// 601200 shows it.
INSTANTIATE_TEST_SUITE_P(Cas, OngletQuantite,
                         ::testing::Values(CasQuantite{"Achats", "601200", true}, CasQuantite{"Client", "C0050", false},
                                           CasQuantite{"Fournisseur", "F0050", false}, CasQuantite{"Zero", "0123", false}),
                         kwetest::NomDuCas());

// A setting of a free field, an account number and whether the field applies to it.
struct CasChampLibre {
    const char* Nom;
    const char* Types;
    const char* Numero;
    bool Applicable;
};
KWE_CAS_NOMME(CasChampLibre, Nom)

class ChampLibre : public ::testing::TestWithParam<CasChampLibre> {};

// Tests the rule by itself, without a base or a form; the tests of the tab further down cover its
// use on screen.
TEST_P(ChampLibre, Applicable)
{
    const CasChampLibre& c = GetParam();
    EXPECT_EQ(ChampLibreApplicableTypes(QString::fromLatin1(c.Types), QString::fromLatin1(c.Numero)), c.Applicable);
}

// "CP" covers classes 6 and 7 but not 4, and "B" does the reverse for 401000 and 601000. An empty
// setting applies to no account here, rather than to all of them.
INSTANTIATE_TEST_SUITE_P(Cas, ChampLibre,
                         ::testing::Values(CasChampLibre{"ChargeClasse6", "CP", "601000", true},
                                           CasChampLibre{"ProduitClasse7", "CP", "706000", true},
                                           CasChampLibre{"TiersClasse4", "CP", "401000", false},
                                           CasChampLibre{"BilanClasse4", "B", "401000", true},
                                           CasChampLibre{"BilanPasClasse6", "B", "601000", false},
                                           CasChampLibre{"ReglageVide", "", "601000", false}),
                         kwetest::NomDuCas());

// The free-field settings of the dossier, read as the dossier opening does.
void OuvrirParametreSaisie()
{
    // An open table would keep the rows it has already read, so it is closed before being opened
    // again. Call this after any change to PARAMETRE_SAISIE and before the form opens.
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE_SAISIE();
    if (p->Active())
        p->Close();
    p->Open();
}

// An account without movements switches its free field off without a question, and the save
// clears nothing in its lines.
TEST(OngletChampsLibres, CompteSansMouvementSansQuestion)
{
    BancModifCompte b;
    // CPT_ACT is forced to N although the base has an entry line holding a free-field text. The
    // form must go by the flag and ask nothing, and the line must keep its text.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_CH_LIBRE2 = True, CPT_ACT = \"N\" WHERE CPT_CODE = \"512000\""));
    b.Comptes.Refresh();
    OuvrirParametreSaisie();
    kwetest::RepondeurBoites r;
    // Each flag starts as the opposite of its expected value, so nothing passes if the script does
    // not run.
    bool montre = false, un = true, deux = false;
    QString nature;
    EXPECT_TRUE(b.Executer(QStringLiteral("512000"), false, [&](TFormModifCompte& f) {
        montre = OngletMontre(f, f.TabSheetChampsLibres);
        un = f.CheckBoxChampLibre1->isEnabled();
        deux = f.CheckBoxChampLibre2->isChecked();
        nature = f.LabelNatureChampLibre2->text();
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetChampsLibres);
        // One click on "No" for the whole account must clear the tick of field 2 in the saved row.
        QTest::mouseClick(f.RadioCompteConcerneNon, Qt::LeftButton);
        CliquerOk(f);
    }));
    EXPECT_TRUE(montre);
    EXPECT_FALSE(un);   // field 1 is for classes 6 and 7
    EXPECT_TRUE(deux);
    EXPECT_EQ(nature, QStringLiteral("Nature du champ : Montant"));
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join(QLatin1Char('|')).toStdString();
    // Asked as a count, so the expected text does not depend on how an engine writes a boolean.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE = \"512000\" AND CPT_CH_LIBRE2 = False")),
              QStringLiteral("1"));
    // The text in the entry line survives: switching the field off changes the account and not
    // what was entered before.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT LE_CHAMP_LIBRE2 FROM LIGNE_ECRITURE WHERE LE_CODE = 3")), QStringLiteral("libre 2"));
}

// Without the management of free field 1 the tab stays hidden, even where field 2 applies.
TEST(OngletChampsLibres, SansGestionDuChampUnCache)
{
    BancModifCompte b;
    // Changed before the settings table is opened, otherwise the form could work from the previous
    // value. The account is one for which field 2 applies, as the test above shows.
    b.Sql(QStringLiteral("UPDATE PARAMETRE_SAISIE SET PS_CHAMP_LIBRE1_GESTION = False"));
    OuvrirParametreSaisie();
    bool montre = true;
    b.Executer(QStringLiteral("512000"), false, [&](TFormModifCompte& f) { montre = OngletMontre(f, f.TabSheetChampsLibres); });
    EXPECT_FALSE(montre);
}

// Unticking the ticked units' grid rows: the same unit on both quantities is refused.
TEST(OngletQuantite, MemeUniteSurLesDeuxQuantitesRefusee)
{
    BancModifCompte b;
    // Quantities are switched on for the account so that its units can be edited.
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_QTE = \"O\" WHERE CPT_CODE = \"601000\""));
    b.Comptes.Refresh();
    kwetest::RepondeurBoites r;
    QStringList unites1, unites2;
    EXPECT_TRUE(b.Executer(QStringLiteral("601000"), false, [&](TFormModifCompte& f) {
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetQuantite);
        // An assertion inside the script leaves the script, not the test. It is needed here
        // because item() returns a null pointer for a row that does not exist.
        ASSERT_EQ(f.GridUnites1->rowCount(), 3);
        EXPECT_EQ(f.GridUnites1->item(0, 0)->text(), QStringLiteral("Y"));   // KG stored for quantity 1
        // KG on quantity 2 too: refused; L on quantity 2: kept.
        f.CocherUnite(f.GridUnites2, 0);
        // Both grids list the units in the same order, so row 0 is KG and row 1 is L in each.
        f.CocherUnite(f.GridUnites2, 1);
        // The refused tick has been taken back, so saving cannot write KG for the second quantity.
        EXPECT_EQ(f.GridUnites2->item(0, 0)->text(), QStringLiteral("N"));
        CliquerOk(f);
    }));
    // One message for two ticks: KG was refused and L went through in silence.
    EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Impossible de sélectionner la même unité pour les deux quantités !")});
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT UN_CODE FROM UNITE_COMPTE WHERE CPT_CODE = \"601000\" AND UC_NUM_QTE = 1")),
              QStringLiteral("KG"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT UN_CODE FROM UNITE_COMPTE WHERE CPT_CODE = \"601000\" AND UC_NUM_QTE = 2")),
              QStringLiteral("L"));
}

// ---- Fixed-asset tab ----

TEST(OngletImmobilisation, ParametresEnregistresAvecLeCompte)
{
    BancModifCompte b;
    kwetest::RepondeurBoites r;
    bool montre = false;
    EXPECT_TRUE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        // The fixed-asset tab depends on the number, so this must come before anything is done on
        // its page.
        TaperNumero(f, QStringLiteral("215400"));
        montre = OngletMontre(f, f.TabSheetImmobilisation);
        f.DBEditCPT_LIB->setFocus();
        QTest::keyClicks(f.DBEditCPT_LIB, QStringLiteral("Materiel"));
        f.PageControlModifCpt->setCurrentWidget(f.TabSheetImmobilisation);
        TFrameParamCompteImmo::TCote& eco = f.FrameParamCompteImmo->Cote(TTypeImmo::ECO);
        // The first mode is the one stored as "L" in the base.
        QTest::mouseClick(eco.Modes[0], Qt::LeftButton);
        eco.EditAnnee->setFocus(Qt::TabFocusReason);
        eco.EditAnnee->selectAll();
        // Just the duration is typed. The rate is worked out from it: 100 / 4 years = 25, which
        // the last query checks together with the duration.
        QTest::keyClicks(eco.EditAnnee, QStringLiteral("4"));
        f.DBEditCPT_LIB->setFocus(Qt::TabFocusReason);
        CliquerOk(f);
    }));
    EXPECT_TRUE(montre);
    // The settings row is found under 21540000, the number as completed by the form, so the two
    // tables agree on the key of the new account.
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT PCI_ECO_MODE FROM PARAM_COMPTE_IMMO WHERE CPT_CODE = \"21540000\"")), QStringLiteral("L"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAM_COMPTE_IMMO WHERE CPT_CODE = \"21540000\" AND PCI_ECO_TAUX = 25 "
                                      "AND PCI_ECO_DUREE = 4")),
              QStringLiteral("1"));
}

}   // namespace

// Ctrl+Tab, Ctrl+Shift+Tab and the arrows of the tab bar only ever show a tab the account's bar
// shows: a page the form hides is reached by no key, so nothing typed there is saved.
struct CasOngletsCaches {
    // Names the case; the number beside it is that of an existing account, opened for editing.
    const char* Nom;
    const char* Numero;
};
KWE_CAS_NOMME(CasOngletsCaches, Nom)

class OngletsCaches : public ::testing::TestWithParam<CasOngletsCaches> {};

TEST_P(OngletsCaches, AucuneToucheNAtteintUnOngletCache)
{
    BancModifCompte b;
    // One list gathers the hidden tabs at the start, the other any hidden tab that a key managed
    // to bring to the front; the first must not be empty and the second must be.
    QStringList atteints, caches;
    b.Executer(QString::fromLatin1(GetParam().Numero), false, [&](TFormModifCompte& f) {
        Activer(f);
        QTabWidget* p = f.PageControlModifCpt;
        for (int i = 0; i < p->count(); ++i)
            if (!p->isTabVisible(i))
                caches << p->tabText(i);
        // Run after each key and not once at the end, since a hidden tab passed on the way would
        // otherwise go unseen.
        auto noter = [&] {
            if (!p->isTabVisible(p->currentIndex()))
                atteints << p->tabText(p->currentIndex());
        };
        // Twice the number of tabs, hidden ones included, so the walk goes past the last tab and
        // round again however many are shown.
        for (int i = 0; i < 2 * p->count(); ++i) {
            // The key goes to the page in front, which changes as the walk advances, so it is
            // looked up again at each step.
            QTest::keyClick(p->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
            noter();
        }
        for (int i = 0; i < 2 * p->count(); ++i) {
            // Qt reports Shift+Tab as Backtab, so sending Tab with the Shift modifier would not be
            // the same key event.
            QTest::keyClick(p->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            noter();
        }
        // The arrows, End and Home change tabs only when the bar itself has the focus; the page in
        // front would take them otherwise.
        p->tabBar()->setFocus();
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_End,
                          Qt::Key_Home}) {
            QTest::keyClick(p->tabBar(), k);
            noter();
        }
    });
    EXPECT_FALSE(caches.isEmpty()) << "the account shows every tab: the case proves nothing";
    EXPECT_TRUE(atteints.isEmpty()) << atteints.join(QStringLiteral(", ")).toStdString();
}

// Each account must have at least one hidden tab, or its case fails on the check above. A supplier
// and a client are used because the form chooses their tabs by the number.
const CasOngletsCaches KCasOngletsCaches[] = {{"FournisseurSansTVA", "401100"}, {"Client", "C0001"}};
INSTANTIATE_TEST_SUITE_P(Comptes, OngletsCaches, ::testing::ValuesIn(KCasOngletsCaches), kwetest::NomDuCas());
