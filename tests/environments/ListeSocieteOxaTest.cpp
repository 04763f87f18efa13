// The company chooser, offscreen, with the client service absent, unreachable or answering.
#include "environments/F_ListeSocieteOxa.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "forms/mdBUTTONS.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A connection of the client service that only answers the calls of the chooser.
class TConnexionListeSocieteTest : public TIConnexionFactice {
public:
    // Answers set by a test: Accessible is what MySqlAccessible returns, Connecte what both forms
    // of Connecter return.
    bool Accessible = true, Connecte = true;
    // Copied with the object, unlike the two counters below: a change made here reaches only the
    // connections created afterwards.
    TArrayOfKWESociete Societes;
    // Shared by the copies: the calls of the list and the objects freed.
    std::shared_ptr<int> AppelsListe = std::make_shared<int>(0), Liberations = std::make_shared<int>(0);
    // Has to be written out, because declaring the copy constructor removes the implicit default
    // one.
    TConnexionListeSocieteTest() = default;
    TConnexionListeSocieteTest(const TConnexionListeSocieteTest&) = default;
    // Counts the end of any copy, and of the fixture's own object too, but that one lives until
    // the test is over and so does not show in the totals checked.
    ~TConnexionListeSocieteTest() override { ++*Liberations; }

    QString GetMessageErreur() const override { return QString(); }
    QString GetMessageErreurComplet() const override { return QString(); }
    bool Connecter(const QString&, const QString&, const QString&, const QString&) override { return Connecte; }
    QString GetServeur() const override { return QString(); }
    QString GetDatabase() const override { return QString(); }
    bool Connecter() override { return Connecte; }
    bool MySqlAccessible() override { return Accessible; }
    TArrayOfKWESociete ListeCabinetsAutorises() override
    {
        // Counted so that a test can tell a list that was never requested from one that came back
        // empty.
        ++*AppelsListe;
        return Societes;
    }
};

TKWESociete SocieteListeTest(const QString& Code, const QString& Nom, const QString& CodeProduction)
{
    TKWESociete s;
    s.Code = Code;
    s.Nom = Nom;
    s.CodeProductionCompta = CodeProduction;
    return s;
}

// What the chooser showed, read when it opens, and closed with a click on OK.
struct TVueListeSocieteTest {
    // Copied as text while the window is open, so the checks need no tree item after it closes.
    QStringList Lignes;   // "code|name"
    QString Courante;
    bool Ouverte = false;
};

// Runs the chooser to its end. AfficherFeuille blocks until the window closes, so a timer started
// beforehand reads the rows and clicks OK from inside the modal loop. The captured references stay
// valid because the call returns before this function does.
TVueListeSocieteTest OuvrirEtValiderListeSociete(TFormListeSocieteOXA& Fiche, bool& Resultat)
{
    TVueListeSocieteTest vue;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        // Waits until the chooser itself is the active modal window, and acts only once.
        if (QApplication::activeModalWidget() != &Fiche || vue.Ouverte)
            return;
        vue.Ouverte = true;
        for (int i = 0; i < Fiche.ListViewSociete->topLevelItemCount(); ++i)
            vue.Lignes << Fiche.ListViewSociete->topLevelItem(i)->text(0) + QLatin1Char('|') +
                              Fiche.ListViewSociete->topLevelItem(i)->text(1);
        // Without a current row, Courante stays empty.
        if (QTreeWidgetItem* c = Fiche.ListViewSociete->currentItem())
            vue.Courante = c->text(0);
        QTest::mouseClick(Fiche.BitBtnOK, Qt::LeftButton);
    });
    minuterie.start(20);
    Resultat = Fiche.AfficherFeuille();
    return vue;
}

// CodeSocieteOxa gives access to a value shared by all the tests, so it is cleared before and
// after each one; a code left by an earlier test would otherwise pass for one stored by the
// chooser.
class ListeSocieteOxa : public ::testing::Test {
protected:
    void SetUp() override { CodeSocieteOxa().clear(); }
    void TearDown() override { CodeSocieteOxa().clear(); }
    // Registers a maker that hands out FConnexion's answers (a fresh object sharing them).
    void DeclarerServiceListeSociete()
    {
        DefinirFabriqueDialogueOxaClient([this](TClasseDialogueOxaClient Classe, bool) -> std::unique_ptr<TDialogueOxaClient> {
            // Other classes of the service get null; only the connection is provided and counted.
            if (Classe != TClasseDialogueOxaClient::IConnexion)
                return nullptr;
            ++FCreations;
            // The copy takes the current answers and shares the counters, so the test can still
            // read them through FConnexion after the chooser has freed its object.
            return std::make_unique<TConnexionListeSocieteTest>(FConnexion);
        });
    }
    TConnexionListeSocieteTest FConnexion;
    int FCreations = 0;
};

TEST_F(ListeSocieteOxa, SansServiceLaListeEstVideEtOKNeStockeRien)
{
    TFormListeSocieteOXA fiche;
    bool resultat = false;
    const TVueListeSocieteTest vue = OuvrirEtValiderListeSociete(fiche, resultat);
    EXPECT_TRUE(vue.Ouverte);
    // True only says that OK was clicked: with an empty list, the code stays empty all the same.
    EXPECT_TRUE(resultat);
    EXPECT_TRUE(vue.Lignes.isEmpty());
    EXPECT_EQ(CodeSocieteOxa(), QString());
    EXPECT_EQ(fiche.windowTitle(), QStringLiteral("Liste sociétés"));
}

TEST_F(ListeSocieteOxa, ServiceInjoignableOuConnexionRefuseeDonnentUneListeVideEtLiberentLaConnexion)
{
    // A company that would be listed if the service were asked, so the empty list below comes from
    // the failure and not from a lack of data.
    FConnexion.Societes = {SocieteListeTest(QStringLiteral("S1"), QStringLiteral("Alpha"), QStringLiteral("CP1"))};
    DeclarerServiceListeSociete();
    // First a service that cannot be reached although it would accept the connection, then one
    // that can be reached but refuses it. In both cases the list must not be requested.
    for (const auto& [accessible, connecte] : {std::pair{false, true}, std::pair{true, false}}) {
        FConnexion.Accessible = accessible;
        FConnexion.Connecte = connecte;
        TFormListeSocieteOXA fiche;
        bool resultat = false;
        const TVueListeSocieteTest vue = OuvrirEtValiderListeSociete(fiche, resultat);
        EXPECT_TRUE(resultat);
        EXPECT_TRUE(vue.Lignes.isEmpty()) << accessible << connecte;
        EXPECT_EQ(*FConnexion.AppelsListe, 0);
        EXPECT_EQ(CodeSocieteOxa(), QString());
    }
    // One connection for each of the two openings, both freed even though they failed.
    EXPECT_EQ(*FConnexion.Liberations, 2);
}

TEST_F(ListeSocieteOxa, SeulesLesSocietesAvecCodeDeProductionSontListeesEtLaPremiereEstRetenue)
{
    // S0 has a production code made of spaces and S4 has none: both are left out. S2 becomes the
    // first row shown, hence the current one, and OK stores it without any click in the list.
    FConnexion.Societes = {SocieteListeTest(QStringLiteral("S0"), QStringLiteral("Sans production"), QStringLiteral("   ")),
                           SocieteListeTest(QStringLiteral("S2"), QStringLiteral("Beta"), QStringLiteral("CP2")),
                           SocieteListeTest(QStringLiteral("S3"), QStringLiteral("Gamma"), QStringLiteral("CP3")),
                           SocieteListeTest(QStringLiteral("S4"), QStringLiteral("Vide"), QString())};
    DeclarerServiceListeSociete();
    TFormListeSocieteOXA fiche;
    bool resultat = false;
    const TVueListeSocieteTest vue = OuvrirEtValiderListeSociete(fiche, resultat);
    EXPECT_TRUE(resultat);
    EXPECT_EQ(vue.Lignes, (QStringList{QStringLiteral("S2|Beta"), QStringLiteral("S3|Gamma")}));
    EXPECT_EQ(vue.Courante, QStringLiteral("S2"));
    EXPECT_EQ(CodeSocieteOxa(), QStringLiteral("S2"));
    // One connection and one request are enough for an opening.
    EXPECT_EQ(FCreations, 1);
    EXPECT_EQ(*FConnexion.AppelsListe, 1);
}

// The colour drawn in a row of the list, right of its text (inside the "Nom" cell).
QColor CouleurLigneListeSociete(TFormListeSocieteOXA& Fiche, int Ligne)
{
    QTreeWidget* liste = Fiche.ListViewSociete;
    const QRect r = liste->visualItemRect(liste->topLevelItem(Ligne));
    // The viewport is grabbed, not the whole list, because visualItemRect gives coordinates in the
    // viewport.
    const QImage image = liste->viewport()->grab().toImage();
    // 12 pixels in from the right edge and halfway down the row, to read the background and not a
    // letter or a border.
    return image.pixelColor(r.right() - 12, r.center().y());
}

bool CouleursProchesListeSociete(const QColor& a, const QColor& b)
{
    // Each channel may differ by up to 7, so a small difference in drawing does not fail the test.
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

// The selected company is drawn highlighted with and without the focus, a click in "Nom" selects
// the row without scrolling the list sideways, and OK stores the company seen selected.
TEST_F(ListeSocieteOxa, LaSelectionResteVisibleEtUnClicDansNomNeDefilePas)
{
    FConnexion.Societes = {SocieteListeTest(QStringLiteral("S1"), QStringLiteral("Alpha"), QStringLiteral("CP1")),
                           SocieteListeTest(QStringLiteral("S2"), QStringLiteral("Beta et compagnie réunis"), QStringLiteral("CP2")),
                           SocieteListeTest(QStringLiteral("S3"), QStringLiteral("Gamma"), QStringLiteral("CP3"))};
    DeclarerServiceListeSociete();
    TFormListeSocieteOXA fiche;
    QColor surligne, fond, avecFocus, sansFocus, autreLigne;
    int defilement = -1;
    bool vu = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &fiche || vu)
            return;
        vu = true;
        QTreeWidget* liste = fiche.ListViewSociete;
        // The active highlight is the reference for both readings, so a selection that turns grey
        // when the list loses the focus fails.
        surligne = liste->palette().color(QPalette::Active, QPalette::Highlight);
        fond = liste->palette().color(QPalette::Active, QPalette::Base);
        const QRect r = liste->visualItemRect(liste->topLevelItem(1));
        // Clicks 20 pixels inside the second column, on the row with the longest name, where
        // bringing the cell fully into view could scroll the list sideways.
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, QPoint(liste->columnWidth(0) + 20, r.center().y()));
        defilement = liste->horizontalScrollBar()->value();
        avecFocus = CouleurLigneListeSociete(fiche, 1);
        // Row 2 is not selected and serves as a control: it must keep the base colour, which shows
        // that the highlight belongs to the selected row.
        autreLigne = CouleurLigneListeSociete(fiche, 2);
        fiche.BitBtnOK->setFocus();
        // Lets the change of focus be handled before the second image is taken.
        QApplication::processEvents();
        sansFocus = CouleurLigneListeSociete(fiche, 1);
        QTest::mouseClick(fiche.BitBtnOK, Qt::LeftButton);
    });
    minuterie.start(20);
    EXPECT_TRUE(fiche.AfficherFeuille());
    ASSERT_TRUE(vu);
    EXPECT_FALSE(fiche.LabelAucuneSociete->isVisible());
    EXPECT_EQ(defilement, 0);
    EXPECT_TRUE(CouleursProchesListeSociete(avecFocus, surligne)) << avecFocus.name().toStdString();
    EXPECT_TRUE(CouleursProchesListeSociete(sansFocus, surligne)) << sansFocus.name().toStdString();
    EXPECT_TRUE(CouleursProchesListeSociete(autreLigne, fond)) << autreLigne.name().toStdString();
    // S2 is the clicked row; S1, the first one, would mean that the click had not counted.
    EXPECT_EQ(CodeSocieteOxa(), QStringLiteral("S2"));
}

// An empty list says why; Escape closes the window as its close box does: nothing is stored.
TEST_F(ListeSocieteOxa, ListeVideExpliqueeEtEchapFermeSansRienStocker)
{
    TFormListeSocieteOXA fiche;
    bool vu = false, explication = false;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &fiche || vu)
            return;
        vu = true;
        // Read while the window is open, since isVisible is false for a child of a hidden window.
        explication = fiche.LabelAucuneSociete->isVisible() && !fiche.LabelAucuneSociete->text().isEmpty();
        // The key goes to the list, not to the window, so this also checks that the list does not
        // keep Escape for itself.
        QTest::keyClick(fiche.ListViewSociete, Qt::Key_Escape);
    });
    minuterie.start(20);
    EXPECT_FALSE(fiche.AfficherFeuille());
    EXPECT_TRUE(vu);
    EXPECT_TRUE(explication);
    EXPECT_EQ(CodeSocieteOxa(), QString());
}

}   // namespace
