// The account-number edits driven by key events in a shown window, on the accounting bench:
// firm 01 with an account length of 8, the "0"/"9" shortcut of CAB_CPT09, the roots, the length
// limits, leaving the edit (zeros, forbidden characters), the drop-down list and its completion,
// the zero padding of a code, the full check of an account and the right to create one.
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

// C_COMPTA with the edit's firm settings.
TDescriptionBase CabinetEdit(const QString& Cpt09, bool CtrlCpt = false)
{
    // The two columns must be declared before the rows receive values for them. No row is added:
    // the existing CABINET_PARAMETRE rows are completed in place, hence the loop by reference.
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    AjouterColonnes(d, QStringLiteral("CABINET_PARAMETRE"), QStringLiteral("CAB_CPT09:T1 CAB_CTRL_CPT:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("CABINET_PARAMETRE")) {
            l.Valeurs.push_back({QStringLiteral("CAB_CPT09"), Cpt09});
            l.Valeurs.push_back({QStringLiteral("CAB_CTRL_CPT"), CtrlCpt});
        }
    return d;
}

// D_COMPTA with accounts of 8 characters, a forbidden one, a collective and the search switch.
TDescriptionBase DossierEdit(bool RechCpt)
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    // PAR_LONG_CPT is declared but gets no value here; the length of 8 then comes from the firm.
    // The zero-padding test writes 10 into it later to show that the dossier's own length wins.
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_RECH_CPT:B PAR_LONG_CPT:L"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            l.Valeurs.push_back({QStringLiteral("PAR_RECH_CPT"), RechCpt});
    RemplacerTable(d, {QStringLiteral("COMPTE"), QStringLiteral("the account edits"), QStringLiteral("CPT_CODE"),
                       QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_LIB1:T50 CPT_LIB2:T50 CPT_COL:B CPT_QTE:T1 "
                                      "CPT_ASSIMILE:T13 CPT_CATEG:T1 CPT_INTERDIT_SAISIE:B")});
    // The category is computed from the code instead of being passed, so the two can't disagree.
    // Labels are read as UTF-8 because some have accents, while the codes are plain ASCII. An
    // account is neither collective nor forbidden unless the call says so.
    auto compte = [](const char* Code, const char* Lib, bool Col = false, bool Interdit = false) {
        const QString c = QString::fromLatin1(Code);
        return Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), c},
                                                {QStringLiteral("CPT_LIB"), QString::fromUtf8(Lib)},
                                                {QStringLiteral("CPT_COL"), Col},
                                                {QStringLiteral("CPT_CATEG"), QString(CategorieCompte(c))},
                                                {QStringLiteral("CPT_INTERDIT_SAISIE"), Interdit}});
    };
    // The tests rely on this exact set. Three ordinary accounts begin with 41, which gives the
    // three lines of the list; the collective 41 must stay out of it. CA_B and CAXB differ only
    // where the first has "_", so a search that took it for a wildcard would find both. One label
    // contains quotes to check that they are searched as text. Adding an account in 41, 47 or 5
    // can change the expected counts and first matches.
    for (const TLigneBase& l : {compte("40100000", "Fournisseurs"), compte("41100000", "Clients"),
                                compte("41110000", "Clients export"), compte("41200000", "Clients \"douteux\""),
                                compte("51200000", "Banque"), compte("47100000", "Attente", false, true),
                                compte("41", "CLIENTS", true), compte("40000000", "Fournisseurs", true),
                                compte("CDUPONT", "Dupont"), compte("CA_B", "Tiers souligné"), compte("CAXB", "Tiers X"),
                                compte("60100000", "Achats"), compte("12000000", "Résultat")})
        d.Lignes.push_back(l);
    // Only 60100000 has a supervisor, SUP1. 40100000 has a balance row too but with an empty
    // supervisor, so the tests tell "not supervised" from "no balance row".
    for (const auto& [code, sup, supNp1] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"60100000", "SUP1", ""}, {"40100000", "", ""}})
        d.Lignes.push_back(Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                             {QStringLiteral("BAL_DEB_N"), 0.0},
                                                             {QStringLiteral("BAL_CRE_N"), 0.0},
                                                             {QStringLiteral("COL_CODE_SUP"), QString::fromLatin1(sup)},
                                                             {QStringLiteral("COL_CODE_SUP_NP1"), QString::fromLatin1(supNp1)}}));
    // JNL_CF4 is the frequent account for class 4: typing "4" in journal BQ gives 40100000. No
    // such account is set for classes 5 and 8, which leads to the other two outcomes. JNL_RI0
    // forbids the root 7, so 70600000 is refused in this journal.
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("BQ")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Banque")},
                                                         {QStringLiteral("JNL_TYPE"), QStringLiteral("T")},
                                                         {QStringLiteral("JNL_CF4"), QStringLiteral("40100000")},
                                                         {QStringLiteral("JNL_RI0"), QStringLiteral("7")}}));
    return d;
}

// The commons with the rights: JMARTIN's profile COMP lacks CCCG, ADMIN has every function.
TDescriptionBase CommunDroits()
{
    TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    // The functions are declared but no profile row grants them, which is what makes the refusals
    // for JMARTIN possible.
    for (const char* f : {"CCCG", "CCCF"})
        d.Lignes.push_back({QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), QString::fromLatin1(f)},
                                                         {QStringLiteral("FONC_LIB"), QString::fromLatin1(f)}}});
    return d;
}

// The bench with the dossier open, the common accounting base bound, and a window holding an
// edit under test and a second edit to leave it for.
class EditCompteBanc {
public:
    // The order of the arguments matters at the call sites: the shortcut setting, then the search
    // switch, then the reference chart check. A call such as b(QString(), true) turns on the
    // search only.
    explicit EditCompteBanc(const QString& Cpt09 = QString(), bool RechCpt = false, bool CtrlCpt = false)
        : FBanc(CabinetEdit(Cpt09, CtrlCpt), DossierEdit(RechCpt), kwebases::TMoteurBase::Jet, std::nullopt, CommunDroits())
    {
        // The dossier is opened before the edit is built. Without one, an edit has a length of 12
        // and no drop-down list, as the test without a dossier shows, and the tests below would
        // start from the wrong settings.
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCompta()->OuvrirCommun(false);
        DataModuleBDDCompta()->TableJOURNAL()->Open();
        Fenetre.resize(400, 400);
        auto* l = new QVBoxLayout(&Fenetre);
        // Both edits belong to the window, which deletes them, so the raw pointers are never
        // deleted here. Tab follows creation order: the edit under test is created first, so Tab
        // leads from it to Autre.
        Edit = new TEditCompte(&Fenetre);
        Autre = new QLineEdit(&Fenetre);
        Autre->setObjectName(QStringLiteral("Autre"));
        l->addWidget(Edit);
        l->addWidget(Autre);
        l->addStretch();
        Fenetre.show();
        Fenetre.activateWindow();
        // Focus events only arrive in an active window, hence the wait. EXPECT is used because a
        // fatal ASSERT can't return from a constructor; the test goes on after a failure here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
        Edit->setFocus();
    }
    // The launcher is global and a test may set one that captures its local variables by
    // reference. It is removed with the bench so that no later test calls it after those variables
    // are gone.
    ~EditCompteBanc() { DefinirLanceurFicheCompte(nullptr); }
    void Taper(const QString& Texte)
    {
        // One key event per character, so that each goes through the edit's filter as if typed.
        // The text must stay within Latin-1, as toLatin1 gives 0 for other characters.
        for (const QChar c : Texte)
            QTest::keyClick(Edit, c.toLatin1());
    }
    // Runs straight on the dossier's base, without passing through the tables already open.
    void Sql(const QString& Texte) { TBancCompta::Executer(FBanc.BaseDossier(), Texte); }
    // The whole chart, collectives included, as an entry window holds it.
    TKWETable& Comptes()
    {
        // Opened at the first call and kept, so each call returns the same object; a test compares
        // its address with the table the account window receives. The base, table and index are
        // set before opening.
        if (!FComptes) {
            FComptes = std::make_unique<TKWETable>();
            FComptes->SetDataBase(DataModuleBDDCompta()->DatabaseD_COMPTA());
            FComptes->SetTableName(QStringLiteral("COMPTE"));
            FComptes->SetIndexName(QStringLiteral("PrimaryKey"));
            FComptes->Open();
        }
        return *FComptes;
    }
    // Members are destroyed in reverse order. The bench comes first so that it goes last: the
    // window, its edits and the open table are closed while the base still exists.
    TBancCompta FBanc;
    std::unique_ptr<TKWETable> FComptes;
    QWidget Fenetre;
    TEditCompte* Edit = nullptr;
    QLineEdit* Autre = nullptr;
};

// ---- The leading "0"/"9" shortcut ----

struct TCasCpt09 {
    const char* Nom;
    const char* Cpt09;
    char Touche;
    const char* Texte;
    // Caret position after the key: 1 when one character is left, 2 when a letter was put before
    // the digit.
    int Curseur;
};
KWE_CAS_NOMME(TCasCpt09, Nom)

class RaccourciCpt09 : public ::testing::TestWithParam<TCasCpt09> {};

TEST_P(RaccourciCpt09, PremierCaractereTape)
{
    const TCasCpt09& c = GetParam();
    EditCompteBanc b(QString::fromLatin1(c.Cpt09));
    QTest::keyClick(b.Edit, c.Touche);
    EXPECT_EQ(b.Edit->text(), QString::fromLatin1(c.Texte));
    EXPECT_EQ(b.Edit->cursorPosition(), c.Curseur);
}

// With "C" or "F" the digit is replaced by a letter: under "C", 0 gives C and 9 gives F, and "F"
// swaps the two. With "1" or "2" the digit is kept after the letter: under "1", 0 gives C0 and 9
// gives F9, and "2" swaps the letters. An empty or unknown setting leaves the digit as typed.
INSTANTIATE_TEST_SUITE_P(
    CAB_CPT09, RaccourciCpt09,
    ::testing::Values(TCasCpt09{"C_zero_donne_C", "C", '0', "C", 1}, TCasCpt09{"C_neuf_donne_F", "C", '9', "F", 1},
                      TCasCpt09{"F_zero_donne_F", "F", '0', "F", 1}, TCasCpt09{"F_neuf_donne_C", "F", '9', "C", 1},
                      TCasCpt09{"un_zero_donne_C0_curseur_apres", "1", '0', "C0", 2},
                      TCasCpt09{"un_neuf_donne_F9", "1", '9', "F9", 2}, TCasCpt09{"deux_zero_donne_F0", "2", '0', "F0", 2},
                      TCasCpt09{"deux_neuf_donne_C9", "2", '9', "C9", 2},
                      TCasCpt09{"vide_aucun_raccourci", "", '0', "0", 1},
                      TCasCpt09{"autre_valeur_aucun_raccourci", "X", '9', "9", 1},
                      TCasCpt09{"une_minuscule_passe_en_majuscule", "", 'c', "C", 1}),
    kwetest::NomDuCas());

// ---- Lengths and roots ----

struct TCasLongueur {
    const char* Nom;
    const char* Tape;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasLongueur, Nom)

class LongueurNumero : public ::testing::TestWithParam<TCasLongueur> {};

TEST_P(LongueurNumero, LaSaisieSArreteALaLimite)
{
    const TCasLongueur& c = GetParam();
    EditCompteBanc b;
    // The expected texts rest on a length of 8, so the test stops here if the setting is
    // different.
    ASSERT_EQ(b.Edit->Taille(), 8);
    b.Taper(QString::fromLatin1(c.Tape));
    EXPECT_EQ(b.Edit->text(), QString::fromLatin1(c.Attendu));
}

// The first character decides the limit. Sixteen digits starting with 4 stop at 8, those starting
// with 0 or 9 stop at 12, and a letter allows 13, the width of CPT_CODE. A refused character is
// dropped without blocking what follows: "4A1" gives 41, and in "X4" the 4 becomes the first
// character.
INSTANTIATE_TEST_SUITE_P(
    Dossier8, LongueurNumero,
    ::testing::Values(TCasLongueur{"general_a_la_longueur_du_dossier", "4111111111111111", "41111111"},
                      TCasLongueur{"commencant_par_zero_jusqua_12", "0111111111111111", "011111111111"},
                      TCasLongueur{"commencant_par_neuf_jusqua_12", "9111111111111111", "911111111111"},
                      TCasLongueur{"lettre_jusqua_13", "CABCDEFGHIJKLMNOP", "CABCDEFGHIJKL"},
                      TCasLongueur{"lettre_interdite_apres_un_chiffre_general", "4A1", "41"},
                      TCasLongueur{"diese_refuse", "4#1", "41"},
                      TCasLongueur{"premier_caractere_hors_categories", "X4", "4"},
                      TCasLongueur{"tiers_accepte_point_et_souligne", "CA.B_1", "CA.B_1"}),
    kwetest::NomDuCas());

TEST(EditRacine, LesRacinesSeReduisentEtFiltrentLaSaisie)
{
    EditCompteBanc b;
    // The window is the parent, but the edit is a local declared after the bench. It is destroyed
    // first and leaves its parent then, so the window doesn't delete it a second time.
    TEditRacine e(&b.Fenetre);
    // Spaces around a root are removed, and a root already covered by a shorter one is dropped:
    // 411 disappears because 41 accepts everything it would. 512 has no shorter root and stays.
    e.SetListeRacines({QStringLiteral("411"), QStringLiteral(" 41 "), QStringLiteral("512")});
    EXPECT_EQ(e.ListeRacines(), (QStringList{QStringLiteral("41"), QStringLiteral("512")}));
    EXPECT_TRUE(e.ListePremierChar().contains(QStringLiteral("4")));
    // C is accepted although no root begins with it, while 6 is not.
    EXPECT_TRUE(e.ListePremierChar().contains(QStringLiteral("C")));
    EXPECT_FALSE(e.ListePremierChar().contains(QStringLiteral("6")));
    e.SetListeRacines({QStringLiteral("41")});
    e.show();
    e.setFocus();
    QTest::keyClicks(&e, "6");
    EXPECT_EQ(e.text(), QString());
    // The 4 can still lead to 41 and is kept; the 2 would make 42, which no root allows, and is
    // dropped. The 1 then completes the root, and after it the digits are free, so 415 passes.
    QTest::keyClicks(&e, "42");
    EXPECT_EQ(e.text(), QStringLiteral("4"));
    QTest::keyClicks(&e, "1");
    EXPECT_EQ(e.text(), QStringLiteral("41"));
    QTest::keyClicks(&e, "5");
    EXPECT_EQ(e.text(), QStringLiteral("415"));
    // The category takes over from the roots: only C may now come first, and 4 no longer can.
    e.SetCategorieComptes(ccClients);
    EXPECT_EQ(e.ListePremierChar(), QStringList{QStringLiteral("C")});
}

TEST(EditRacine, MarqueursDeRechercheParLibelle)
{
    EditCompteBanc b;
    TEditRacine e(&b.Fenetre);
    e.show();
    e.setFocus();
    QTest::keyClick(&e, '*');
    EXPECT_EQ(e.text(), QStringLiteral("*"));
    // The position is counted from 1 and points to the marker: 1 for "*", 2 for "4+x".
    EXPECT_EQ(e.PosiCarIntitule(), 1);
    // After the marker the text is a label, so "#" and lower-case letters pass although a number
    // refuses the first and capitalises the second.
    QTest::keyClicks(&e, "ab#");
    EXPECT_EQ(e.text(), QStringLiteral("*ab#"));
    e.clear();
    QTest::keyClicks(&e, "4+");
    EXPECT_EQ(e.text(), QStringLiteral("4")) << "le + sans la recherche par libellé";
    // Until this is on, a "+" after a digit is dropped. The text is still "4" here, so typing "+x"
    // gives "4+x".
    e.SetRechercheParLib(true);
    QTest::keyClicks(&e, "+x");
    EXPECT_EQ(e.text(), QStringLiteral("4+x"));
    EXPECT_EQ(e.PosiCarIntitule(), 2);
}

// ---- Leaving the edit ----

TEST(SortieEditCompte, ZerosTerminauxEtCompteExistant)
{
    EditCompteBanc b;
    int sorties = 0;
    b.Edit->OnExit = [&] { ++sorties; };
    b.Taper(QStringLiteral("41"));
    // Tab is sent to the window, which moves the focus along its chain. The edit therefore goes
    // through a real loss of focus, the moment when the number is completed: 41 gets six zeros to
    // reach 8.
    QTest::keyClick(&b.Fenetre, Qt::Key_Tab);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41000000"));
    EXPECT_EQ(sorties, 1);
    EXPECT_TRUE(b.Autre->hasFocus());

    b.Edit->setFocus();
    b.Edit->clear();
    b.Taper(QStringLiteral("4"));
    b.Autre->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("4")) << "un seul caractère n'est jamais complété";

    // When the account has to exist, the edit no longer adds zeros on leaving, and 41 stays as
    // typed.
    b.Edit->SetCptExistant(true);
    b.Edit->setFocus();
    b.Edit->clear();
    b.Taper(QStringLiteral("41"));
    b.Autre->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41"));

    // The counter restarts because the exits above may have raised it; only the exit of the empty
    // field counts here.
    sorties = 0;
    b.Edit->setFocus();
    b.Edit->clear();
    b.Autre->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(sorties, 0) << "un champ vide sort sans son événement";
}

TEST(SortieEditCompte, CaractereInterditGardeLeFocus)
{
    EditCompteBanc b;
    int sorties = 0;
    b.Edit->OnExit = [&] { ++sorties; };
    // Set by code because the keyboard filter drops "#", so typing could not put it there.
    b.Edit->setText(QStringLiteral("4#1"));
    // Created before the key, since the warning opens during the Tab and the responder must
    // already be there to answer and record it.
    kwetest::RepondeurBoites r;
    QTest::keyClick(&b.Fenetre, Qt::Key_Tab);
    EXPECT_EQ(r.Messages, QStringList{QStringLiteral("Caractère interdit dans le numéro de compte !")});
    EXPECT_EQ(r.Icones, QList<QMessageBox::Icon>{QMessageBox::Warning});
    // The focus is back in the edit when the window is active again.
    EXPECT_EQ(b.Fenetre.focusWidget(), b.Edit);
    b.Fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.Fenetre));
    EXPECT_TRUE(b.Edit->hasFocus());
    // A refused exit doesn't count as an exit: OnExit isn't called, and the text is left for the
    // user to correct.
    EXPECT_EQ(sorties, 0);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("4#1"));
}

// ---- The drop-down list ----

TEST(ListeEditCompte, ApresLaPauseLaListeSOuvreEtEntreePrendLaLigne)
{
    // The second argument sets PAR_RECH_CPT, from which the search and the list are turned on.
    EditCompteBanc b(QString(), true);
    ASSERT_TRUE(b.Edit->RechercheInc());
    ASSERT_TRUE(b.Edit->AffListeDeroulante());
    b.Taper(QStringLiteral("41"));
    // Nothing before the pause.
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41"));
    EXPECT_TRUE(b.Edit->TimerRecherche()->isActive());
    EXPECT_EQ(b.Edit->TimerRecherche()->interval(), 175);
    // Runs the event loop until the timer has fired, for 2 seconds at most. The result isn't
    // tested here; on a timeout the checks below fail.
    QTest::qWaitFor([&] { return !b.Edit->TimerRecherche()->isActive(); }, 2000);
    // Completed with the first account, the completion selected.
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41100000"));
    // Two characters were typed and six were added, which makes the 8 of 41100000. Only the added
    // part is selected, so the next key typed replaces it.
    EXPECT_EQ(b.Edit->selectedText(), QStringLiteral("100000"));
    QTreeWidget* l = b.Edit->ColumnListBox();
    // A fatal check, because the pointer is used right after.
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->isVisible());
    // The collective 41 is never listed; the forbidden 47100000 would be (AffCptInterdit).
    ASSERT_EQ(l->topLevelItemCount(), 3);
    // The rows follow the code order, with the code in column 0 and the label in column 1.
    EXPECT_EQ(l->topLevelItem(2)->text(0), QStringLiteral("41200000"));
    EXPECT_EQ(l->topLevelItem(2)->text(1), QStringLiteral("Clients \"douteux\""));
    // The list opens under the edit. QRect::bottom() is the last pixel row inside the edit, so an
    // overlap of up to two rows with the border is accepted.
    EXPECT_GE(l->geometry().top(), b.Edit->geometry().bottom() - 1);
    // Down moves from the completed 41100000 to the next row, and the edit shows its number at
    // once, before it is confirmed.
    QTest::keyClick(b.Edit, Qt::Key_Down);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41110000"));
    QTest::keyClick(b.Edit, Qt::Key_Return);
    EXPECT_TRUE(b.Edit->ValideParToucheEntree());
    EXPECT_FALSE(l->isVisible());
    // Leaving after Enter must keep the chosen number as it is.
    QTest::keyClick(&b.Fenetre, Qt::Key_Tab);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("41110000"));
}

TEST(ListeEditCompte, UnSeulCaractereNEstPasComplete)
{
    EditCompteBanc b(QString(), true);
    b.Taper(QStringLiteral("4"));
    // The pause is left to run out, so the unchanged text shows that one character isn't
    // completed, and not merely that the search hasn't started.
    QTest::qWaitFor([&] { return !b.Edit->TimerRecherche()->isActive(); }, 2000);
    EXPECT_EQ(b.Edit->text(), QStringLiteral("4"));
}

TEST(ListeEditCompte, RechercheParLibelleAvecGuillemetEtJoker)
{
    // ChargerListe is called directly, without keys or timer. It fills the list and returns the
    // code of its first row, or an empty text when nothing matches.
    EditCompteBanc b(QString(), true);
    // Labels containing the typed text, those that begin with it first; a quote or a wildcard
    // typed in the label is searched as such.
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("+client")), QStringLiteral("41100000"));
    // Capitals don't count: "client" is found in three labels. The collective 41, labelled
    // CLIENTS, would be a fourth and is left out.
    EXPECT_EQ(b.Edit->ColumnListBox()->topLevelItemCount(), 3);
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("*\"douteux")), QStringLiteral("41200000"));
    // No label contains a star, so nothing is found. Taken as a wildcard, it would match all the
    // labels.
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("+*")), QString());
    // What stands before the marker limits the code and what follows it the label. "4+export"
    // needs both, so the same label under 5 gives nothing.
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("4+export")), QStringLiteral("41110000"));
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("5+export")), QString());
    // A "_" typed in a code is a character, not a wildcard.
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("CA_")), QStringLiteral("CA_B"));
    // One row only: CAXB would be the second if "_" stood for any character.
    EXPECT_EQ(b.Edit->ColumnListBox()->topLevelItemCount(), 1);
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("47")), QStringLiteral("47100000"));
    // 47100000 is the only account under 471, so hiding the forbidden accounts leaves an empty
    // list.
    b.Edit->SetAffCptInterdit(false);
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("471")), QString());
    // The category filters the label search as well: 51200000 is labelled Banque but isn't a
    // customer, so "+banque" finds nothing.
    b.Edit->SetCategorieComptes(ccClients);
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("+dupont")), QStringLiteral("CDUPONT"));
    EXPECT_EQ(b.Edit->ChargerListe(QStringLiteral("+banque")), QString());
}

TEST(ListeEditCompte, ProprietesLiees)
{
    EditCompteBanc b(QString(), true);
    TEditCompte& e = *b.Edit;
    // Turning the search off also turns off the three settings that depend on it.
    e.SetRechercheInc(false);
    EXPECT_FALSE(e.RechercheParLib());
    EXPECT_FALSE(e.AffListeDeroulante());
    EXPECT_FALSE(e.AffCptInterdit());
    // The list can't come back while the search is off; the call has no effect.
    e.SetAffListeDeroulante(true);
    EXPECT_FALSE(e.AffListeDeroulante());
    // Requiring an existing account turns the search back on, and the label search below turns on
    // the list it needs.
    e.SetCptExistant(true);
    EXPECT_TRUE(e.RechercheInc());
    e.SetRechercheParLib(true);
    EXPECT_TRUE(e.AffListeDeroulante());
    // In the other direction, closing the list takes away the label search and the display of
    // forbidden accounts.
    e.SetAffListeDeroulante(false);
    EXPECT_FALSE(e.RechercheParLib());
    EXPECT_FALSE(e.AffCptInterdit());
}

TEST(ListeEditCompte, SansDossierLaListeEstCacheeEtLaRechercheActive)
{
    // No bench here, so no dossier is open. The length falls back to 12 and no zeros are added.
    QWidget w;
    TEditCompte e(&w);
    EXPECT_TRUE(e.RechercheInc());
    EXPECT_FALSE(e.AffListeDeroulante());
    EXPECT_EQ(e.Taille(), 12);
    EXPECT_FALSE(e.Zeros());
}

// ---- Unit routines ----

TEST(CompleterCompteZeros, ALaLongueurDuDossier)
{
    {
        // The block closes the dossier at its end, so that the last two checks run without one.
        EditCompteBanc b;
        EXPECT_EQ(LongueurCompteDossier(), 8);
        EXPECT_EQ(CompleterCompteZeros(QStringLiteral("4011")), QStringLiteral("40110000"));
        EXPECT_EQ(CompleterCompteZeros(QStringLiteral("C1")), QStringLiteral("C1000000"));
        // Nine characters are already more than 8. The number is returned unchanged, never cut.
        EXPECT_EQ(CompleterCompteZeros(QStringLiteral("401100001")), QStringLiteral("401100001"));
        // The new length applies from the next call, so the setting is read again each time: 4011
        // now gets six zeros.
        b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_LONG_CPT = 10"));
        EXPECT_EQ(CompleterCompteZeros(QStringLiteral("4011")), QStringLiteral("4011000000"));
        EXPECT_EQ(DateRevisionDossier(), EncodeDate(2023, 12, 31));
        // With a dossier open but no PARAMETRE row, the length is 12 and the date 0. This differs
        // from a closed dossier, where the length is -1 and the number is returned without zeros.
        b.Sql(QStringLiteral("DELETE FROM PARAMETRE"));
        EXPECT_EQ(LongueurCompteDossier(), 12);
        EXPECT_EQ(DateRevisionDossier(), 0);
    }
    // Closed dossier.
    EXPECT_EQ(LongueurCompteDossier(), -1);
    EXPECT_EQ(CompleterCompteZeros(QStringLiteral("4011")), QStringLiteral("4011"));
}

// ---- VerificationCompte ----

struct TCasVerification {
    const char* Nom;
    const char* Texte;
    const char* Journal;
    int Jour, Mois, Annee;   // entry date; 0 = none
    bool Attendu;
    const char* Message;     // empty: no box
    // The text after the check. A refusal doesn't undo the completion: "40" ends as 40000000 even
    // though the collective is rejected.
    const char* TexteFinal;
};
KWE_CAS_NOMME(TCasVerification, Nom)

class VerificationCompte : public ::testing::TestWithParam<TCasVerification> {};

TEST_P(VerificationCompte, EtapesDansLOrdre)
{
    const TCasVerification& c = GetParam();
    EditCompteBanc b;
    // The year N runs over 2023. Together with the "N" written below, it makes supervision apply
    // to entries dated in that year.
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2023, 1, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 12, 31);
    b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"N\""));
    DataModuleBDDCompta()->TableCOMPTE()->Refresh();
    b.Edit->setText(QString::fromLatin1(c.Texte));
    kwetest::RepondeurBoites r;
    // Day 0 means no date. EncodeDate isn't called then, because 0/0/0 is not a date.
    const TDateTime date = c.Jour ? EncodeDate(c.Annee, c.Mois, c.Jour) : TDateTime(0);
    EXPECT_EQ(b.Edit->VerificationCompte(&b.Comptes(), QString::fromLatin1(c.Journal), true, false,
                                         &b.Fenetre, date),
              c.Attendu);
    // An empty message expects an empty list, so a box shown in an accepted case also fails the
    // test.
    EXPECT_EQ(r.Messages, *c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
    EXPECT_EQ(b.Edit->text(), QString::fromLatin1(c.TexteFinal));
}

// The order shows in the results. 70600000 isn't in the chart, yet the message is about the root,
// so the journal's roots are checked before the account is looked up. "5" has no frequent account
// and takes the first of its class, 51200000; "8" has neither and fails. 601 is refused on
// 15/10/2023 because of SUP1, but passes on 15/01/2024, after the revision date of 31/12/2023. 606
// is absent and passes as 60600000.
INSTANTIATE_TEST_SUITE_P(
    Etapes, VerificationCompte,
    ::testing::Values(
        TCasVerification{"vide", "", "", 0, 0, 0, true, "", ""},
        TCasVerification{"compte_existant", "51200000", "", 0, 0, 0, true, "", "51200000"},
        TCasVerification{"caractere_interdit", "4#1", "", 0, 0, 0, false, "Caractère interdit dans le numéro de compte !", "4#1"},
        TCasVerification{"compte_frequent_du_journal", "4", "BQ", 0, 0, 0, true, "", "40100000"},
        TCasVerification{"sans_frequent_le_plus_proche", "5", "BQ", 0, 0, 0, true, "", "51200000"},
        TCasVerification{"sans_frequent_ni_compte", "8", "BQ", 0, 0, 0, false,
                         "Compte fréquent n°8 non renseigné et aucun compte de classe 8 trouvé!", "8"},
        TCasVerification{"numero_incorrect", "X1", "", 0, 0, 0, false, "Numéro de compte comptable incorrect !", "X1"},
        TCasVerification{"racine_interdite_du_journal", "70600000", "BQ", 0, 0, 0, false, "Racine de compte interdite !", "70600000"},
        TCasVerification{"collectif", "40", "", 0, 0, 0, false, "Impossible de saisir un collectif !", "40000000"},
        TCasVerification{"saisie_interdite", "471", "", 0, 0, 0, false, "La saisie sur ce compte est interdite !", "47100000"},
        TCasVerification{"supervise_dans_N", "601", "", 15, 10, 2023, false, "Ce compte est supervisé !", "60100000"},
        TCasVerification{"non_supervise", "401", "", 15, 10, 2023, true, "", "40100000"},
        TCasVerification{"apres_la_date_de_revision", "601", "", 15, 1, 2024, true, "", "60100000"},
        TCasVerification{"compte_absent_ajoute", "606", "", 0, 0, 0, true, "", "60600000"}),
    kwetest::NomDuCas());

TEST(VerificationCompteEdit, SuperviseAccepteAvecLeDroitRSUP)
{
    EditCompteBanc b;
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2023, 1, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 12, 31);
    b.Sql(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"N\""));
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    // Same account and same date as the refused supervised case; only the collaborator changes, so
    // the result comes from the right.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("ADMIN");
    b.Edit->setText(QStringLiteral("601"));
    kwetest::RepondeurBoites r;
    EXPECT_TRUE(b.Edit->VerificationCompte(&b.Comptes(), QString(), true, false, &b.Fenetre, EncodeDate(2023, 10, 15)));
    EXPECT_TRUE(r.Messages.isEmpty());
}

TEST(VerificationCompteEdit, CompteAbsentCreeParLaFicheCompte)
{
    EditCompteBanc b;
    TKWETable* comptes = &b.Comptes();
    QString recu;
    // The launcher stands in for the account window. It receives the table on a new row whose code
    // is already completed, may change that code, must post the row and gives back the final
    // number through Numero.
    DefinirLanceurFicheCompte([&](TKWETable& Table, QWidget* Form, QString& Numero) {
        recu = Table.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        EXPECT_EQ(&Table, comptes);
        EXPECT_EQ(Form, &b.Fenetre);
        Table.FieldByName(QStringLiteral("CPT_LIB"))->SetAsString(QStringLiteral("Achats divers"));
        Table.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(QStringLiteral("60610000"));
        Table.Post();
        Numero = QStringLiteral("60610000");
        return true;
    });
    b.Edit->setText(QStringLiteral("606"));
    // The fourth argument is true here, unlike in the cases above, and the absent account goes
    // through the launcher. The edit then shows the number it returned, 60610000, and not the
    // 60600000 it proposed.
    EXPECT_TRUE(b.Edit->VerificationCompte(comptes, QString(), true, true, &b.Fenetre, 0));
    EXPECT_EQ(recu, QStringLiteral("60600000"));
    EXPECT_EQ(b.Edit->text(), QStringLiteral("60610000"));
    // Read from the base by SQL, to check that the row was really written and isn't only in the
    // table's buffer.
    EXPECT_EQ(TBancCompta::Valeur(b.FBanc.BaseDossier(), QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = \"60610000\"")),
              QStringLiteral("Achats divers"));

    // Refused by the window: the check fails, the focus comes back.
    DefinirLanceurFicheCompte([](TKWETable& Table, QWidget*, QString&) {
        // A refusal must also drop the new row, otherwise the table would stay in insertion.
        Table.Cancel();
        return false;
    });
    // The focus is moved away first, so that finding it in the edit at the end proves that the
    // check brought it back.
    b.Autre->setFocus();
    b.Edit->setText(QStringLiteral("607"));
    EXPECT_FALSE(b.Edit->VerificationCompte(comptes, QString(), true, true, &b.Fenetre, 0));
    EXPECT_TRUE(b.Edit->hasFocus());
}

TEST(VerificationCompteEdit, PlanDeReferenceControleParLeCabinet)
{
    // The dossier's chart P1 has the roots 60, 41 and 40.
    for (const bool controle : {false, true}) {
        // A new bench for each turn, because the setting is written into the firm's base when it
        // is built.
        EditCompteBanc b(QString(), false, controle);
        kwetest::RepondeurBoites r;
        b.Edit->setText(QStringLiteral("41100000"));
        EXPECT_TRUE(b.Edit->VerificationCompte(&b.Comptes(), QString(), false, false, nullptr, 0));
        b.Edit->setText(QStringLiteral("51200000"));
        // 51200000 exists in the chart but fits none of the three roots. It passes without the
        // check and is refused with it, while 41100000 passes both times through the root 41.
        EXPECT_EQ(b.Edit->VerificationCompte(&b.Comptes(), QString(), false, false, nullptr, 0), !controle);
        EXPECT_EQ(r.Messages, controle ? QStringList{QStringLiteral("Compte \"51200000\" non présent dans le plan de référence \"P1\" !")}
                                       : QStringList{});
    }
}

// ---- VerificationSecurite ----

struct TCasSecurite {
    const char* Nom;
    const char* Collaborateur;
    const char* Texte;
    bool Attendu;
    const char* Message;
};
KWE_CAS_NOMME(TCasSecurite, Nom)

class VerificationSecurite : public ::testing::TestWithParam<TCasSecurite> {};

TEST_P(VerificationSecurite, DroitDeCreerLeCompte)
{
    const TCasSecurite& c = GetParam();
    EditCompteBanc b;
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    // The rights are loaded first, then the collaborator is chosen; the check takes no name and
    // uses the current one.
    DataModuleBDDCommun()->Collaborateur = QString::fromLatin1(c.Collaborateur);
    b.Edit->setText(QString::fromLatin1(c.Texte));
    kwetest::RepondeurBoites r;
    EXPECT_EQ(b.Edit->VerificationSecurite(), c.Attendu);
    EXPECT_EQ(r.Messages, *c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
}

// The first character picks the right to test: a digit asks for CCCG, C for CCCC and F for CCCF.
// "EditCompte" begins with neither C nor F and is treated as a general account. An empty text
// creates nothing and passes.
INSTANTIATE_TEST_SUITE_P(
    Droits, VerificationSecurite,
    ::testing::Values(
        TCasSecurite{"texte_vide", "JMARTIN", "", true, ""},
        TCasSecurite{"general_sans_CCCG", "JMARTIN", "601000", false,
                     "Votre profil de sécurité ne vous autorise pas à créer des comptes généraux"},
        // The component name typed as a text is no way around the right.
        TCasSecurite{"nom_du_composant_sans_CCCG", "JMARTIN", "EditCompte", false,
                     "Votre profil de sécurité ne vous autorise pas à créer des comptes généraux"},
        TCasSecurite{"client_avec_CCCC", "JMARTIN", "CDURAND", true, ""},
        TCasSecurite{"fournisseur_sans_CCCF", "JMARTIN", "FDURAND", false,
                     "Votre profil de sécurité ne vous autorise pas à créer des comptes fournisseur"},
        TCasSecurite{"client_profil_rien", "BLOQUE", "CDURAND", false,
                     "Votre profil de sécurité ne vous autorise pas à créer des comptes clients"},
        TCasSecurite{"administrateur", "ADMIN", "601000", true, ""}),
    kwetest::NomDuCas());

}   // namespace
