// The report sheet and the state entry window, driven like a user: keys and mouse clicks go to
// the window through Qt's event system (offscreen), the values are read back from the fields and
// the layout files written and read again.
#include "printing/miseenpage/U_CreationComposants_Modification.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_ChoixEnreg.h"
#include "core/U_KWEParametre.h"
#include "forms/U_Test.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QStringDecoder>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A designer's sheet: selection only.
class FeuilleTest : public TCFenetre {
public:
    // Last component the sheet asked to select; the test sheet only observes it and doesn't own
    // it.
    TCComposant* Selection = nullptr;
    void ChangerSelection(TCComposant* CC, bool) override { Selection = CC; }
};

class SaisieTest : public TCModification {
public:
    // Number of times the window validated, by which the tests tell a confirmed closing from a
    // cancelled or silent one.
    int Validations = 0;

protected:
    // Takes the place of the real validation, so closing the window with changes does nothing but
    // count.
    void ValiderModifications() override { ++Validations; }
};

// Makes a field 90 wide and 17 high at a position of the sheet. The value is given as raw text and
// shown according to the type: "0" in a tcMonnetaire field reads "0,00".
std::shared_ptr<TCRubrique> Rubrique(const QString& Code, TNiveauTab Niveau, TTypeChamp Type, int X, int Y,
                                     const QString& Valeur = QStringLiteral("0"))
{
    auto r = std::make_shared<TCRubrique>();
    r->SetCode(Code);
    r->NiveauTab = Niveau;
    r->TypeChamp = Type;
    r->SetBounds(X, Y, 90, 17);
    r->SetEnChaine(Valeur);
    return r;
}

// The state of the tests, in sheet coordinates: a page band holding A B on one row, C below,
// the amount X with its running total TOTAL = [X]*2 (showing 300 for X at 100), a date D, an
// interactive field I; a detail band below with another field of code X.
void ConstruireEtat(TCFenetre& F)
{
    // Both bands are added before any field: the fields carry sheet coordinates only, and the
    // tests later look them up among the children of the bands.
    auto Page = std::make_shared<TCBande>();
    F.AffilierComposant(Page);
    auto Detail = std::make_shared<TCBande>();
    Detail->SetTypeBande(tbDetail);
    Detail->Nom = QStringLiteral("Lignes");
    F.AffilierComposant(Detail);
    F.AffilierComposant(Rubrique(QStringLiteral("A"), ntModif, tcMonnetaire, 100, 100));
    F.AffilierComposant(Rubrique(QStringLiteral("B"), ntModif, tcMonnetaire, 300, 103));
    F.AffilierComposant(Rubrique(QStringLiteral("C"), ntModif, tcAlphaNum, 100, 200, QStringLiteral("texte")));
    F.AffilierComposant(Rubrique(QStringLiteral("X"), ntModif, tcNumerique, 100, 300, QStringLiteral("100")));
    auto Total = std::make_shared<TCCalcul>();
    Total->SetCode(QStringLiteral("TOTAL"));
    Total->TypeChamp = tcNumerique;
    Total->TypeCalcul = tcSomme;
    Total->SetRegle(QStringLiteral("[X]*2"));
    Total->SetBounds(300, 300, 90, 17);
    // Deliberately not [X]*2, which would be 200. When X goes from 100 to 150, a total that
    // follows the difference gives 400, while one computed afresh would give 300.
    Total->SetEnChaine(QStringLiteral("300"));
    F.AffilierComposant(Total);
    F.AffilierComposant(Rubrique(QStringLiteral("D"), ntModif, tcDate2, 100, 400));
    F.AffilierComposant(Rubrique(QStringLiteral("I"), ntInter, tcNumerique, 300, 400));
    // At y 1110 this field falls in the detail band. It has the code of the X above but the level
    // ntDispo, so Tab skips it although it must follow the value of the other.
    F.AffilierComposant(Rubrique(QStringLiteral("X"), ntDispo, tcNumerique, 100, 1110, QStringLiteral("100")));
}

// Each test gets a temporary folder with its own log and a layout file written from a test sheet.
// Ouvrir reads that file back, so every value seen in the window has gone through saving and
// loading. A test that needs another layout overwrites FEtat before it opens the window.
class FenetreSaisie : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // Saved before it is replaced. From here on, temporary files that honour TMPDIR go to the
        // folder of the test and disappear with it.
        FTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        // The name has to be read before the new log is created on the next line, which changes
        // the current one.
        FLogPrecedent = KWELog::ObtenirNomFichierErreurEnCours();
        ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_saisie.rpt")));
        KWEParametre::Initialiser({});
        ChargerMacros();
        FEtat = FDossier.filePath(QStringLiteral("saisie.cde"));
        FeuilleTest f;
        ConstruireEtat(f);
        f.EnregistrerFeuille(FEtat);
    }
    void TearDown() override
    {
        // The log goes back to the file it had: the next tests may read it.
        if (!FLogPrecedent.isEmpty()) {
            const QFileInfo Log(FLogPrecedent);
            KWELog::CreerFichierLog(Log.absolutePath(), Log.fileName(), true);
        } else {
            KWELog::CreerFichierLog(QString());   // no log before: none after, never one in a removed folder
        }
        // A null array means the variable did not exist, which is different from an empty value:
        // it is then removed rather than set to nothing.
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    // The entry window on the state, shown and active, selection on the first field.
    std::unique_ptr<SaisieTest> Ouvrir()
    {
        auto f = std::make_unique<SaisieTest>();
        f->resize(820, 700);
        f->show();
        f->activateWindow();
        // Key events go to the focus widget, and there is none until the window is active, hence
        // the wait. EXPECT is used because this function returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get(), kwetest::KDelaiGenereuxMs));
        f->RecupererSurFeuille(FEtat);
        // Loading comes first, then the focus goes to the view, so that the first key of a test is
        // handled by the sheet.
        f->Vue()->setFocus();
        return f;
    }
    // A key as the user presses it: to the widget that has the focus.
    static void Touche(int Key, Qt::KeyboardModifiers Mod = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        // ASSERT leaves only this helper, not the test that called it; the test goes on with its
        // next line.
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key(Key), Mod);
    }
    static void Taper(const QString& Texte)
    {
        // The focus is read again for each character because the first one may open the edit line:
        // of "12.5", the view receives "1" and the edit line the rest. Only Latin-1 characters can
        // be typed this way.
        for (QChar c : Texte) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            QTest::keyClick(w, c.toLatin1());
        }
    }
    // Code of the selected field, or an empty string while there is no selector.
    static QString Courant(SaisieTest& f) { return f.Selecteur() ? f.Selecteur()->Rubrique()->Code() : QString(); }
    // Finds the field of a given code, band after band; Rang, from 0, chooses among those that
    // share it: for X, 0 is the page band's and 1 the detail band's. Returns null if there is
    // none, which most callers don't test.
    static TCRubrique* Champ(SaisieTest& f, const QString& Code, int Rang = 0)
    {
        int n = 0;
        for (int i = 1; i <= f.FondDePage().NbComposants(); ++i) {
            TListeComposants& e = f.FondDePage().Bande(i)->ComposantsEnfants();
            // n++ is reached only once the type and the code match, so it counts the matching
            // fields and not all the components.
            for (int j = 1; j <= e.NbComposants(); ++j)
                if (auto* r = dynamic_cast<TCRubrique*>(e.LComposant(j)); r && r->Code() == Code && n++ == Rang)
                    return r;
        }
        return nullptr;
    }
    // The first computed field of the page band; the layout of the tests has a single one.
    static TCCalcul* Total(SaisieTest& f)
    {
        TListeComposants& e = f.FondDePage().Bande(1)->ComposantsEnfants();
        for (int j = 1; j <= e.NbComposants(); ++j)
            if (auto* c = dynamic_cast<TCCalcul*>(e.LComposant(j)))
                return c;
        return nullptr;
    }
    // A click in the middle of a field, at the window's zoom.
    static void Cliquer(SaisieTest& f, TCComposant* C)
    {
        // VersEcran turns sheet coordinates into view pixels, so the click lands on the field
        // whatever the zoom.
        QTest::mouseClick(f.Vue(), Qt::LeftButton, Qt::NoModifier, f.VersEcran(C->BoundsRect()).center());
    }
    // Deleted with its contents when the fixture is destroyed, that is after TearDown has moved
    // the log and TMPDIR out of it.
    QTemporaryDir FDossier;
    QString FLogPrecedent;
    QByteArray FTmpdir;
    QString FEtat;
};


TEST_F(FenetreSaisie, TabulationDansLOrdreDeLectureEtRetourAuDebut)
{
    auto f = Ouvrir();
    EXPECT_EQ(Champ(*f, QStringLiteral("B"))->Caption, QStringLiteral("0,00"));
    EXPECT_EQ(Courant(*f), QStringLiteral("A"));   // the first modifiable field
    QStringList Vus;
    // Five presses for five modifiable fields, starting on the first: the last one shows the
    // return to the beginning.
    for (int i = 0; i < 5; ++i) {
        Touche(Qt::Key_Tab);
        Vus << Courant(*f);
    }
    // B is 3 pixels lower than A: the same row. I is interactive, never reached by Tab.
    EXPECT_EQ(Vus, (QStringList{"B", "C", "X", "D", "A"}));
    // Backwards the order wraps too: from A, the first field, to D, the last.
    Touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Courant(*f), QStringLiteral("D"));
    // Ctrl+Tab goes to the interactive fields; from there Tab finds the modifiable ones again.
    Touche(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Courant(*f), QStringLiteral("I"));
    Touche(Qt::Key_Tab);
    EXPECT_EQ(Courant(*f), QStringLiteral("A"));
}

// One gap between L1 and L2 and the field that Tab must then reach; nom is the suffix of the test
// name.
struct CasLigne {
    const char* nom;
    int ecart;
    const char* apres;   // the field after L1 with Tab
};
KWE_CAS_NOMME(CasLigne, nom)

class LigneTabulation : public ::testing::TestWithParam<CasLigne> {};

TEST_P(LigneTabulation, ToleranceDeCinqPixels)
{
    // L1 at (100, 100), L2 to its left lower by the gap, L3 to its right one row down.
    FeuilleTest f;
    f.AffilierComposant(std::make_shared<TCBande>());
    // The fields are only in this list, not on the sheet: the tab order is worked out from the
    // list passed as argument.
    TListeComposants Liste;
    auto L1 = Rubrique(QStringLiteral("L1"), ntModif, tcNumerique, 100, 100);
    // With a gap of 5, L2 is on the row of L1 and, being to its left, comes before it, so L3
    // follows. With 6 it starts the next row, at y 106, ahead of L3 at 150.
    auto L2 = Rubrique(QStringLiteral("L2"), ntModif, tcNumerique, 50, 100 + GetParam().ecart);
    auto L3 = Rubrique(QStringLiteral("L3"), ntModif, tcNumerique, 300, 150);
    for (auto& r : {L1, L2, L3})
        Liste.Ajoute(r);
    auto* Suivant = dynamic_cast<TCRubrique*>(f.FocaliserAvecTabulation(L1.get(), Liste, ntModif, false));
    ASSERT_NE(Suivant, nullptr);
    EXPECT_EQ(Suivant->Code(), QString::fromLatin1(GetParam().apres));
    // The method both returns the next field and selects it through ChangerSelection, which is
    // what FeuilleTest records.
    EXPECT_EQ(f.Selection, Suivant);
}

INSTANTIATE_TEST_SUITE_P(, LigneTabulation,
                         ::testing::Values(CasLigne{"CinqPixelsMemeLigneAvantDonc_L3", 5, "L3"},
                                           CasLigne{"SixPixelsLigneSuivante_L2", 6, "L2"}),
                         [](const auto& i) { return std::string(i.param.nom); });

TEST_F(FenetreSaisie, FlechesVersLeChampLePlusProche)
{
    auto f = Ouvrir();
    Touche(Qt::Key_Right);
    EXPECT_EQ(Courant(*f), QStringLiteral("B"));
    // Straight down from B lies I; C, nearer in height, is far across (across counts double).
    Touche(Qt::Key_Down);
    EXPECT_EQ(Courant(*f), QStringLiteral("I"));
    Touche(Qt::Key_Up);
    EXPECT_EQ(Courant(*f), QStringLiteral("B"));
    Touche(Qt::Key_Left);
    EXPECT_EQ(Courant(*f), QStringLiteral("A"));
    Touche(Qt::Key_Left);
    EXPECT_EQ(Courant(*f), QStringLiteral("A"));   // nothing to the left
    Touche(Qt::Key_Down);
    EXPECT_EQ(Courant(*f), QStringLiteral("C"));
    // The mouse reaches an interactive field directly, although Tab alone never does.
    Cliquer(*f, Champ(*f, QStringLiteral("I")));
    EXPECT_EQ(Courant(*f), QStringLiteral("I"));
}

TEST_F(FenetreSaisie, MontantTapeAvecUnPointAfficheUneVirgule)
{
    auto f = Ouvrir();
    // Typing on a selected field opens the edit line and replaces the old value: no trace of the
    // "0" is left in the text read below.
    Taper(QStringLiteral("12.5"));
    auto* Edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->text(), QStringLiteral("12,5"));
    Taper(QStringLiteral("ab"));   // letters are refused
    EXPECT_EQ(Edit->text(), QStringLiteral("12,5"));
    Touche(Qt::Key_Return);
    TCRubrique* A = Champ(*f, QStringLiteral("A"));
    // EnChaine keeps the value as typed, while Caption is the display form with the two decimals
    // of an amount.
    EXPECT_EQ(A->EnChaine(), QStringLiteral("12,5"));
    EXPECT_EQ(A->Caption, QStringLiteral("12,50"));
    EXPECT_TRUE(A->Modifie());
    EXPECT_TRUE(f->EtatModifie());
    // The edit line is hidden at the end of the entry, not destroyed, so the pointer taken earlier
    // can still be used.
    EXPECT_FALSE(Edit->isVisible());
}

TEST_F(FenetreSaisie, LeCumulSuitLeChampModifieEtLaValeurSePropage)
{
    auto f = Ouvrir();
    Cliquer(*f, Champ(*f, QStringLiteral("X")));
    ASSERT_EQ(Courant(*f), QStringLiteral("X"));
    // Checks the starting value first: loading the layout must not have recomputed the total.
    EXPECT_EQ(Total(*f)->EnChaine(), QStringLiteral("300"));
    Taper(QStringLiteral("150"));
    Touche(Qt::Key_Tab);
    // 300 + 150*2 - 100*2
    EXPECT_EQ(Total(*f)->EnChaine(), QStringLiteral("400"));
    // Leaving the field with Tab validates it, and the value also goes to the other field of the
    // same code, in the detail band.
    EXPECT_EQ(Champ(*f, QStringLiteral("X"), 1)->EnChaine(), QStringLiteral("150"));
    EXPECT_EQ(Courant(*f), QStringLiteral("D"));
}

TEST_F(FenetreSaisie, DateTapeeEnChiffres)
{
    auto f = Ouvrir();
    Cliquer(*f, Champ(*f, QStringLiteral("D")));
    Taper(QStringLiteral("120524"));
    auto* Edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(Edit, nullptr);
    // The slashes are inserted during typing. The year stays on two digits in the edit line and
    // gets four in the display once validated.
    EXPECT_EQ(Edit->text(), QStringLiteral("12/05/24"));
    Touche(Qt::Key_Return);
    EXPECT_EQ(Champ(*f, QStringLiteral("D"))->Caption, QStringLiteral("12/05/2024"));
}

TEST_F(FenetreSaisie, CalculatriceEtEchappement)
{
    auto f = Ouvrir();
    // F12 opens the edit line as a calculator, where operators are accepted; Return stores the
    // result, 100 * 3 / 4 = 75.
    Touche(Qt::Key_F12);
    Taper(QStringLiteral("100*3/4"));
    Touche(Qt::Key_Return);
    EXPECT_EQ(Champ(*f, QStringLiteral("A"))->EnChaine(), QStringLiteral("75"));

    Touche(Qt::Key_Tab);
    ASSERT_EQ(Courant(*f), QStringLiteral("B"));
    Taper(QStringLiteral("99"));
    // Escape during an entry drops the typed text: the value and the modified mark stay as they
    // were.
    Touche(Qt::Key_Escape);
    TCRubrique* B = Champ(*f, QStringLiteral("B"));
    EXPECT_EQ(B->EnChaine(), QStringLiteral("0"));
    EXPECT_FALSE(B->Modifie());
    // Out of the calculator "*" is refused.
    Touche(Qt::Key_F2);
    Taper(QStringLiteral("2*3"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("23"));
}

TEST_F(FenetreSaisie, ZoomBorneEntreMoitieEtDouble)
{
    auto f = Ouvrir();
    const int Reference = f->HauteurModif();
    ASSERT_GT(Reference, 0);
    const auto Hauteur = [&] { return f->VersEcran(f->FondDePage().Bande(1)->BoundsRect()).height(); };
    // More presses than needed, to show that the zoom stops at its limit.
    for (int i = 0; i < 10; ++i)
        Touche(Qt::Key_F3);
    // The last step may go past half the reference height, but by less than a factor of 0.8: for
    // 1000, the result lies above 400 and at most 501, the 1 being for rounding.
    EXPECT_LE(Hauteur(), Reference / 2 + 1);
    EXPECT_GT(Hauteur(), Reference * 0.8 / 2);
    for (int i = 0; i < 20; ++i)
        Touche(Qt::Key_F4);
    // The same at the other end, with a factor of 1.25: for 1000, from 1999 to below 2500. Twenty
    // presses because the way starts from the smallest zoom.
    EXPECT_GE(Hauteur(), 2 * Reference - 1);
    EXPECT_LT(Hauteur(), 2 * Reference * 1.25);
}

TEST_F(FenetreSaisie, FermetureSansModificationNeDemandeRien)
{
    auto f = Ouvrir();
    // A question would be closed by the guard, which fails the test.
    kwetest::TScenarioX garde(QStringLiteral("fermeture-sans-question"), {}, 2000);
    // F8 closes the window and sets the direction to next. With nothing modified, the direction is
    // given although nothing is saved.
    Touche(Qt::Key_F8);
    EXPECT_TRUE(garde.Reussi());
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->Enregistre());
    EXPECT_EQ(f->Direction(), dSuivant);
    EXPECT_EQ(f->Validations, 0);
}

TEST_F(FenetreSaisie, QuestionALaFermetureAnnulerPuisOui)
{
    auto f = Ouvrir();
    Taper(QStringLiteral("5"));
    Touche(Qt::Key_Return);
    int Rafraichi = 0;
    // Counts over both attempts below; the final value of 1 shows that the cancelled closing did
    // not trigger a refresh.
    f->SurRafraichissement = [&](TCModification*) { ++Rafraichi; };
    // The scenario has to exist before the key is sent: the question is modal, so the key press
    // returns only once the box has been answered. Buttons are found by their exact text,
    // including the "&" of the shortcut.
    auto Repondre = [](const char* Bouton) {
        return std::make_unique<kwetest::TScenarioX>(
            QStringLiteral("question-fermeture"), std::vector<kwetest::TEtapeX>{kwetest::QuandBoite(QStringLiteral("the question"), [Bouton](QMessageBox& boite) {
                EXPECT_EQ(boite.text(), QStringLiteral("Voulez-vous valider les modifications ?"));
                for (QAbstractButton* b : boite.buttons())
                    if (b->text() == QString::fromUtf8(Bouton))
                        QTest::mouseClick(b, Qt::LeftButton);
            })});
    };
    auto question = Repondre("Annuler");
    Touche(Qt::Key_Escape);
    EXPECT_TRUE(question->Reussi());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Validations, 0);

    // After the box closes, the window must be active with the focus on the view again, or the
    // next key would have no receiver.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), kwetest::KDelaiGenereuxMs));
    f->Vue()->setFocus();
    question = Repondre("&Oui");
    // F7 closes like F8 but with the direction set to previous.
    Touche(Qt::Key_F7);
    EXPECT_TRUE(question->Reussi());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->Validations, 1);
    EXPECT_TRUE(f->Enregistre());
    EXPECT_EQ(Rafraichi, 1);
    EXPECT_EQ(f->Direction(), dPrecedent);
}

// What the user sees after typing in two cells: written to the test output folder.
TEST_F(FenetreSaisie, CaptureDeLaFenetre)
{
    auto f = Ouvrir();
    Taper(QStringLiteral("12.5"));
    Touche(Qt::Key_Tab);
    Cliquer(*f, Champ(*f, QStringLiteral("X")));
    Taper(QStringLiteral("150"));
    // X is still being edited at this point, so the picture shows an open edit line next to a
    // validated amount.
    const QImage Image = f->grab().toImage();
    EXPECT_GT(Image.width(), 700);
    const QString Dossier = kwetest::OutputDir();
    EXPECT_TRUE(Image.save(Dossier + QStringLiteral("/fenetre_saisie.png")));
    // QFile::copy refuses to overwrite, so the file of an earlier run has to go first.
    QFile::remove(Dossier + QStringLiteral("/fenetre_saisie.cde"));
    EXPECT_TRUE(QFile::copy(FEtat, Dossier + QStringLiteral("/fenetre_saisie.cde")));
}

TEST_F(FenetreSaisie, DoubleClicSurLaCaseEtChampInteractifNonModifiable)
{
    auto f = Ouvrir();
    ASSERT_NE(f->Selecteur(), nullptr);
    // The selector is a widget laid over the selected field, so the double click is sent to it and
    // not to the view.
    QTest::mouseDClick(f->Selecteur(), Qt::LeftButton);
    EXPECT_TRUE(f->Selecteur()->ModeEdition());
    // While a field is being edited, Escape ends only the entry; outside an entry it closes the
    // window.
    Touche(Qt::Key_Escape);
    EXPECT_FALSE(f->Selecteur()->ModeEdition());
    int DblClics = 0;
    // Set after the first double click, so the count concerns the interactive field alone.
    f->SurCaseDblClick = [&](TCCase*) { ++DblClics; };
    Cliquer(*f, Champ(*f, QStringLiteral("I")));
    QTest::mouseDClick(f->Selecteur(), Qt::LeftButton);
    EXPECT_EQ(DblClics, 1);
    Touche(Qt::Key_F2);   // an interactive field is never edited
    EXPECT_FALSE(f->Selecteur()->ModeEdition());
}

TEST_F(FenetreSaisie, NombreIllisibleRestaureLAncienneValeur)
{
    auto f = Ouvrir();
    QString Message;
    kwetest::TScenarioX boite(QStringLiteral("nombre-illisible"), {kwetest::QuandBoite(QStringLiteral("the conversion error"), [&](QMessageBox& b) {
                                  Message = b.text();
                                  QTest::keyClick(&b, Qt::Key_Return);
                              })});
    // Each key is acceptable on its own and each point becomes a comma; the text fails only as a
    // whole, when Return converts it.
    Taper(QStringLiteral("1.2.3"));
    Touche(Qt::Key_Return);
    EXPECT_TRUE(boite.Reussi());
    EXPECT_EQ(Message, QStringLiteral("Erreur de conversion (1,2,3) !"));
    TCRubrique* A = Champ(*f, QStringLiteral("A"));
    EXPECT_EQ(A->EnChaine(), QStringLiteral("0"));
    // The old value is back, yet the field stays marked as modified after the failed entry.
    EXPECT_TRUE(A->Modifie());
}

TEST_F(FenetreSaisie, BulleDAideEtValeursParCode)
{
    auto f = Ouvrir();
    // Asked for the field that becomes current; an empty string means no help for it.
    f->SurEditHint = [](TCRubrique* r) { return r->Code() == QLatin1String("B") ? QStringLiteral("Montant brut") : QString(); };
    Touche(Qt::Key_Tab);
    ASSERT_EQ(Courant(*f), QStringLiteral("B"));
    EXPECT_EQ(f->Selecteur()->toolTip(), QStringLiteral("Montant brut"));
    Touche(Qt::Key_F2);
    auto* Bulle = f->Vue()->findChild<QLabel*>(QStringLiteral("FenetreHint"));
    ASSERT_NE(Bulle, nullptr);
    EXPECT_TRUE(Bulle->isVisible());
    EXPECT_EQ(Bulle->text(), QStringLiteral("Montant brut"));
    // QRect's bottom() is the last row inside the rectangle, so + 1 gives the edge; the bubble
    // then ends 6 pixels above the edit line.
    EXPECT_EQ(Bulle->geometry().bottom() + 1 + 6, f->Selecteur()->Edit().geometry().top());
    Touche(Qt::Key_Escape);
    EXPECT_FALSE(Bulle->isVisible());

    // The window's own routines, codes with or without brackets; both fields X are set.
    EXPECT_EQ(f->ValeurDecimalRubrique(QStringLiteral("[X]")), 100.0);
    // The last argument makes the call add to the value instead of replacing it: 100 + 20 = 120.
    f->EnDecimalRubrique(QStringLiteral("[X]"), 20, true);
    EXPECT_EQ(Champ(*f, QStringLiteral("X"))->EnChaine(), QStringLiteral("120"));
    EXPECT_TRUE(f->EtatModifie());
    f->EnChaineRubrique(QStringLiteral("C"), QStringLiteral("autre"));
    EXPECT_EQ(Champ(*f, QStringLiteral("C"))->Caption, QStringLiteral("autre"));
    // An unknown code reads as zero and raises no error.
    EXPECT_EQ(f->ValeurDecimalRubrique(QStringLiteral("INCONNU")), 0.0);
    // A formula of the sheet computed again from scratch: the running total adds once.
    f->LancerCalculs();
    // 300 + 120 * 2: the total was still at 300, so setting X through the routine had not moved
    // it. The amount is added once although two fields have the code X.
    EXPECT_EQ(Total(*f)->EnChaine(), QStringLiteral("540"));
}

TEST_F(FenetreSaisie, BoutonDeLEtat)
{
    {
        FeuilleTest Etat;
        ConstruireEtat(Etat);
        auto Bouton = std::make_shared<TCBouton>();
        Bouton->Libelle = QStringLiteral("Calculer");
        Bouton->SetBounds(500, 500, 80, 24);
        Etat.AffilierComposant(Bouton);
        Etat.EnregistrerFeuille(FEtat);
    }
    // Opened without Ouvrir: this test sends only mouse events, so it needs neither the active
    // window nor the focus.
    auto f = std::make_unique<SaisieTest>();
    QString Clique;
    f->SurClickBoutons = [&](TCBouton* b) { Clique = b->Libelle; };
    f->resize(820, 700);
    f->show();
    f->RecupererSurFeuille(FEtat);
    TCComposant* Bouton = nullptr;
    TListeComposants& Enfants = f->FondDePage().Bande(1)->ComposantsEnfants();
    for (int i = 1; i <= Enfants.NbComposants(); ++i)
        if (dynamic_cast<TCBouton*>(Enfants.LComposant(i)))
            Bouton = Enfants.LComposant(i);
    ASSERT_NE(Bouton, nullptr);
    // The click goes to the view at the place of the button, and the view has to find the
    // component under it.
    QTest::mouseClick(f->Vue(), Qt::LeftButton, Qt::NoModifier, f->VersEcran(Bouton->BoundsRect()).center());
    EXPECT_EQ(Clique, QStringLiteral("Calculer"));
    EXPECT_EQ(Courant(*f), QStringLiteral("A"));   // the selection stays
}

// A field declared "@DB_CHOIX;SALARIE;NOM" offers the names of the table: the key D opens the
// chooser on D, the row chosen becomes the value; Backspace empties the field.
TEST_F(FenetreSaisie, ListeDeChoixDepuisLaBase)
{
    InitialiserKWEBdd();
    // The layout refers to the connection only by the name DB_CHOIX, so the two must match and the
    // connection must stay open until the end of the test.
    std::unique_ptr<TKWEDataBase> Base = KWEBdd::CreerConnexion(FDossier.filePath(QStringLiteral("CHOIX.DB")),
                                                                QStringLiteral("DB_CHOIX"), true, QString(),
                                                                FDossier.path(), QString(), QString());
    // "Bernard" comes before "Durand", so a chooser that stayed on its first row would give the
    // wrong name.
    for (const char* Sql : {"CREATE TABLE SALARIE (NOM VARCHAR(40))", "INSERT INTO SALARIE VALUES ('Bernard')",
                            "INSERT INTO SALARIE VALUES ('Durand')", "INSERT INTO SALARIE VALUES ('Martin')"})
        KWEBdd::CreerRequete(Base.get(), QString::fromLatin1(Sql), false)->ExecSQL();
    {
        FeuilleTest Etat;
        Etat.AffilierComposant(std::make_shared<TCBande>());
        // The starting value isn't in the table, so it can't be mistaken for a choice.
        auto Nom = Rubrique(QStringLiteral("NOM"), ntModif, tcPersonnalise, 100, 100, QStringLiteral("Dupont"));
        Nom->FormatPerso = QStringLiteral("@DB_CHOIX;SALARIE;NOM");
        Etat.AffilierComposant(Nom);
        Etat.EnregistrerFeuille(FEtat);
    }
    auto f = Ouvrir();
    ASSERT_EQ(Courant(*f), QStringLiteral("NOM"));
    QString Recherche;
    kwetest::TScenarioX choix(QStringLiteral("choix-possibles"), {kwetest::QuandModale<TFormChoixEnreg>(QStringLiteral("the chooser"), [&](TFormChoixEnreg& c) {
                                  EXPECT_EQ(c.windowTitle(), QStringLiteral("Choix possibles"));
                                  // The text is copied while the chooser exists; it shows that the
                                  // key which opened it was passed on as the search.
                                  Recherche = c.EditIdent()->text();
                                  QTest::mouseClick(c.BitBtnOK(), Qt::LeftButton);
                              })});
    Touche(Qt::Key_F2);
    EXPECT_EQ(f->Selecteur()->Edit().toolTip(),
              QStringLiteral("Pour accéder à la liste des choix possible appuyer sur la barre d'espacement"));
    // The key isn't written in the edit line: it opens the modal chooser, and Taper returns once
    // the scenario has closed it.
    Taper(QStringLiteral("D"));
    EXPECT_TRUE(choix.Reussi());
    EXPECT_EQ(Recherche, QStringLiteral("D"));
    TCRubrique* Nom = Champ(*f, QStringLiteral("NOM"));
    EXPECT_EQ(Nom->EnChaine(), QStringLiteral("Durand"));
    EXPECT_FALSE(f->Selecteur()->ModeEdition());

    // The chooser took the activation, so the window has to regain it before more keys are sent.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), kwetest::KDelaiGenereuxMs));
    Touche(Qt::Key_F2);
    Touche(Qt::Key_Backspace);
    Touche(Qt::Key_Return);
    EXPECT_EQ(Nom->EnChaine(), QString());
}

// A list of choices whose table or column is not a plain name never reaches the database.
TEST_F(FenetreSaisie, ListeDeChoixAuNomIncorrectRefusee)
{
    {
        FeuilleTest Etat;
        Etat.AffilierComposant(std::make_shared<TCBande>());
        auto Nom = Rubrique(QStringLiteral("NOM"), ntModif, tcPersonnalise, 100, 100, QStringLiteral("x"));
        // The parts are separated by semicolons, so the column here is "N FROM T", which isn't a
        // plain name because of its spaces. No connection named DB_X is opened in this test.
        Nom->FormatPerso = QStringLiteral("@DB_X;T;N FROM T;--");
        Etat.AffilierComposant(Nom);
        Etat.EnregistrerFeuille(FEtat);
    }
    auto f = Ouvrir();
    Touche(Qt::Key_F2);
    QChar c = QLatin1Char('a');
    // Called directly and not through a key press, because Qt doesn't support exceptions thrown
    // out of its event handlers.
    EXPECT_THROW(f->Selecteur()->Edit().FiltrerCaractere(c), Exception);
    Touche(Qt::Key_Escape);
}

}  // namespace

// The entry window on a real X server, for a person driving it with xdotool: started as
//   KWE_TEST_ENFANT=FenetreSaisieX11 KWE_ETAT=<layout> QT_QPA_PLATFORM=xcb test_printing
// it shows the window on the layout and ends when the window closes (F8), printing the values.
KWE_PROCESSUS_ENFANT(FenetreSaisieX11)
{
    SaisieTest f;
    // Set before the window is shown, so that closing it never leads to a validation.
    f.FermeOp = foJamaisValider;
    f.resize(820, 700);
    f.show();
    f.RecupererSurFeuille(qEnvironmentVariable("KWE_ETAT"));
    f.Vue()->setFocus();
    // Connected before the event loop starts: the end of the dialog is what makes exec() return
    // and lets the values be printed.
    QObject::connect(&f, &QDialog::finished, qApp, &QCoreApplication::quit);
    QApplication::exec();
    for (int i = 1; i <= f.ListeRubriques().NbComposants(); ++i) {
        // The cast is unchecked and relies on this list holding only fields; the loop below relies
        // in the same way on the list of computed fields.
        auto* r = static_cast<TCRubrique*>(f.ListeRubriques().LComposant(i));
        // Prints the displayed form of the value, one code=value pair per line on standard output,
        // with the fields first and the totals after them.
        printf("%s=%s\n", qPrintable(r->Code()), qPrintable(r->Caption));
    }
    for (int i = 1; i <= f.ListeCalcul().NbComposants(); ++i) {
        auto* c = static_cast<TCCalcul*>(f.ListeCalcul().LComposant(i));
        printf("%s=%s\n", qPrintable(c->Code()), qPrintable(c->Caption));
    }
    return 0;
}
