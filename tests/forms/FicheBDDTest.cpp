// The data-window base form: placement saved at hide and restored at show, off-screen positions,
// the caption suffix, the '.' key, the keyed add's counting statement and the keyed add itself.
#include "core/U_KWERegistre.h"
#include "forms/F_AjoutEnreg.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_FicheBDD_Donnees.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kRacine = QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres");

class FicheBDD : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("KWE_REGISTRE", FTemp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("KWE_REGISTRE");
        EnregistrerDonneesFicheBDD(nullptr);
    }
    static QString Lire(const QString& nom, const QString& valeur)
    {
        return KWERegistre::Lire(HKEY_CURRENT_USER, kRacine + QStringLiteral("\\") + nom, valeur);
    }
    static void Ecrire(const QString& nom, const QString& valeur, int n)
    {
        KWERegistre::Ecrire(HKEY_CURRENT_USER, kRacine + QStringLiteral("\\") + nom, valeur, QString::number(n));
    }
    QTemporaryDir FTemp;
};

std::unique_ptr<TFicheBDD> Fenetre(const QString& nom)
{
    auto f = std::make_unique<TFicheBDD>();
    f->setObjectName(nom);
    f->SetGererMacros(false);
    f->SetRacineBaseRegistre(kRacine);
    f->resize(300, 200);
    return f;
}

TEST_F(FicheBDD, HidingWritesStatePositionAndSize)
{
    auto f = Fenetre(QStringLiteral("FormEssaiPlacement"));
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->move(40, 30);
    f->resize(320, 240);
    f->hide();
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("WindowState")), QStringLiteral("0"));
    // The position of the window's inside, as it is restored.
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("Left")), QString::number(f->geometry().x()));
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("Top")), QString::number(f->geometry().y()));
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("Width")), QStringLiteral("320"));
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("Height")), QStringLiteral("240"));

    // Shown again, the window takes that placement back.
    auto g = Fenetre(QStringLiteral("FormEssaiPlacement"));
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    EXPECT_EQ(g->size(), QSize(320, 240));
    EXPECT_EQ(g->pos(), f->pos());
}

// Saving then loading a placement gives the same placement, session after session: the frame
// that the window system adds around the window is not counted into the saved position.
TEST_F(FicheBDD, PlacementIdentiqueDeSessionEnSession)
{
    QRect attendue;
    for (int session = 1; session <= 3; ++session) {
        auto f = Fenetre(QStringLiteral("FormEssaiSessions"));
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        if (session == 1) {
            f->setGeometry(120, 140, 420, 260);
            QCoreApplication::processEvents();
            attendue = f->geometry();
        }
        EXPECT_EQ(f->geometry(), attendue) << "session " << session;
        f->hide();
    }
}

// A window never starts minimised, whether it was hidden while minimised or older settings
// hold the minimised state.
struct CasMinimise {
    const char* nom;
    bool cacheeMinimisee;   // else: the state 1 written in the settings
};

void PrintTo(const CasMinimise& c, std::ostream* os)
{
    *os << c.nom;
}

class DemarrageMinimise : public FicheBDD, public ::testing::WithParamInterface<CasMinimise> {};

TEST_P(DemarrageMinimise, JamaisMinimise)
{
    const CasMinimise& c = GetParam();
    const QString nom = QStringLiteral("FormEssaiMinimise");
    if (c.cacheeMinimisee) {
        auto f = Fenetre(nom);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->setGeometry(60, 70, 330, 210);
        f->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        f->hide();
        EXPECT_EQ(Lire(nom, QStringLiteral("WindowState")), QStringLiteral("0"));
    } else {
        Ecrire(nom, QStringLiteral("WindowState"), 1);
        Ecrire(nom, QStringLiteral("Left"), 60);
        Ecrire(nom, QStringLiteral("Top"), 70);
        Ecrire(nom, QStringLiteral("Width"), 330);
        Ecrire(nom, QStringLiteral("Height"), 210);
    }
    auto g = Fenetre(nom);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    EXPECT_FALSE(g->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(g->size(), QSize(330, 210));
}

INSTANTIATE_TEST_SUITE_P(Cas, DemarrageMinimise,
                         ::testing::Values(CasMinimise{"cachee_minimisee", true}, CasMinimise{"etat_minimise_enregistre", false}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST_F(FicheBDD, MaximisedWindowSavesOnlyItsState)
{
    auto f = Fenetre(QStringLiteral("FormEssaiMax"));
    Ecrire(f->objectName(), QStringLiteral("Left"), 11);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->setWindowState(Qt::WindowMaximized);
    f->hide();
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("WindowState")), QStringLiteral("2"));
    EXPECT_EQ(Lire(f->objectName(), QStringLiteral("Left")), QStringLiteral("11"));
}

TEST_F(FicheBDD, MenuWindowNeverSavedOpensMaximised)
{
    auto menu = Fenetre(QStringLiteral("FormMenuEssai"));
    menu->ChargerCoordonnees(true);
    EXPECT_TRUE(menu->windowState() & Qt::WindowMaximized);
    auto autre = Fenetre(QStringLiteral("FormEssaiNormal"));
    autre->ChargerCoordonnees(true);
    EXPECT_FALSE(autre->windowState() & Qt::WindowMaximized);
}

struct CasPosition {
    const char* nom;
    int gauche;   // offset from the desktop's left (or, with depuisDroite, from its width)
    int haut;
    bool depuisDroite;
    bool depuisBas;
    bool horsEcran;
};

void PrintTo(const CasPosition& c, std::ostream* os)
{
    *os << c.nom;
}

class PositionHorsEcran : public FicheBDD, public ::testing::WithParamInterface<CasPosition> {};

TEST_P(PositionHorsEcran, IgnoredAndCentredOrApplied)
{
    const CasPosition c = GetParam();
    const QRect bureau = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    auto f = Fenetre(QStringLiteral("FormEssaiHorsEcran"));
    const QSize taille(300, 200);
    f->resize(taille);
    const int L = c.depuisDroite ? bureau.width() - taille.width() + c.gauche : bureau.left() + c.gauche;
    const int T = c.depuisBas ? bureau.height() - taille.height() + c.haut : bureau.top() + c.haut;
    Ecrire(f->objectName(), QStringLiteral("WindowState"), 0);
    Ecrire(f->objectName(), QStringLiteral("Left"), L);
    Ecrire(f->objectName(), QStringLiteral("Top"), T);
    Ecrire(f->objectName(), QStringLiteral("Width"), 250);
    Ecrire(f->objectName(), QStringLiteral("Height"), 150);
    f->ChargerCoordonnees(true);
    if (c.horsEcran) {
        EXPECT_EQ(f->size(), taille) << "the stored size is not applied";
        EXPECT_EQ(f->pos(), QPoint(ecran.width() / 2 - taille.width() / 2, ecran.height() / 2 - taille.height() / 2));
    } else {
        EXPECT_EQ(f->size(), QSize(250, 150));
        EXPECT_EQ(f->pos(), QPoint(L, T));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PositionHorsEcran,
    ::testing::Values(CasPosition{"inside", 10, 10, false, false, false},
                      CasPosition{"left_7_px_out_is_tolerated", -7, 10, false, false, false},
                      CasPosition{"left_8_px_out", -8, 10, false, false, true},
                      CasPosition{"right_7_px_past_width_is_tolerated", 7, 10, true, false, false},
                      CasPosition{"right_8_px_past_width", 8, 10, true, false, true},
                      CasPosition{"above_top", 10, -1, false, false, true},
                      CasPosition{"bottom_exactly_at_height", 10, 0, false, true, false},
                      CasPosition{"bottom_past_height", 10, 1, false, true, true}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(FicheBDD, SavedZeroSizeKeepsDesignedSizeAndCentres)
{
    // Centring applies with one monitor, which is what the offscreen platform has.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    auto f = Fenetre(QStringLiteral("FormEssaiTailleNulle"));
    Ecrire(f->objectName(), QStringLiteral("Left"), 5);
    Ecrire(f->objectName(), QStringLiteral("Top"), 5);
    Ecrire(f->objectName(), QStringLiteral("Width"), 0);
    Ecrire(f->objectName(), QStringLiteral("Height"), 180);
    f->ChargerCoordonnees(true);
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f->size(), QSize(300, 200));
    EXPECT_EQ(f->pos(), QPoint(ecran.width() / 2 - 150, ecran.height() / 2 - 100));
}

TEST_F(FicheBDD, CaptionSuffix)
{
    struct Cas {
        QString titre, suffixe, attendu;
    };
    const Cas cas[] = {
        {QStringLiteral("Salariés - 2023"), QStringLiteral("2024"), QStringLiteral("Salariés - 2024")},
        {QStringLiteral("Salariés - 2023"), QString(), QStringLiteral("Salariés")},
        {QStringLiteral("Salariés"), QStringLiteral("X"), QStringLiteral("Salariés - X")},
        {QStringLiteral("A - B - C"), QStringLiteral("D"), QStringLiteral("A - D")},
    };
    TFicheBDD f;
    for (const Cas& c : cas) {
        f.setWindowTitle(c.titre);
        f.MAJTitre(c.suffixe);
        EXPECT_EQ(f.windowTitle(), c.attendu) << c.titre.toStdString();
    }
}

TEST_F(FicheBDD, PointKeyTypesComma)
{
    TFicheBDD f;
    f.setObjectName(QStringLiteral("FormEssaiPoint"));
    f.SetGererMacros(false);
    auto* edit = new QLineEdit(&f);
    f.SetGererTouchePoint(true);
    bool evenementForme = false;
    f.OnKeyPress = [&](QChar& c) { evenementForme = evenementForme || c == QLatin1Char('.'); };
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    edit->setFocus();
    QTest::keyClicks(edit, "12.5");
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
    EXPECT_FALSE(evenementForme) << "the form's own key-press handling is skipped for '.'";
    f.SetGererTouchePoint(false);
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), QStringLiteral("12,5."));
}

// ---- Keyed add ----

struct CasRequete {
    const char* nom;
    TFieldType type;
    QString code;
    QString filtre;
    QString attendu;
};

void PrintTo(const CasRequete& c, std::ostream* os)
{
    *os << c.nom;
}

class RequeteComptage : public ::testing::TestWithParam<CasRequete> {};

TEST_P(RequeteComptage, CodeIsALiteral)
{
    const CasRequete c = GetParam();
    TKWEMemTable table;
    TField* champ = table.AddField(QStringLiteral("SAL_CODE"), c.type, 20);
    table.SetFilter(c.filtre);
    table.SetFiltered(!c.filtre.isEmpty());
    const QString clause = c.filtre.isEmpty() ? QString() : QStringLiteral("AND ") + c.filtre;
    EXPECT_EQ(TFicheBDD::RequeteComptage(QStringLiteral("SALARIE"), *champ, c.code, clause), c.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, RequeteComptage,
    ::testing::Values(
        CasRequete{"integer_unquoted", ftInteger, QStringLiteral("42"), QString(),
                   QStringLiteral("SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = 42) ")},
        CasRequete{"text_quoted", ftString, QStringLiteral("DUPONT"), QString(),
                   QStringLiteral("SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = \"DUPONT\") ")},
        CasRequete{"single_quote_in_code", ftString, QStringLiteral("X') OR (1=1"), QString(),
                   QStringLiteral("SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = \"X') OR (1=1\") ")},
        CasRequete{"double_quote_in_code_is_doubled", ftString, QStringLiteral("X\") OR (\"1"), QString(),
                   QStringLiteral("SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = \"X\"\") OR (\"\"1\") ")},
        CasRequete{"clause_appended", ftString, QStringLiteral("A"), QStringLiteral("ACTIF = TRUE"),
                   QStringLiteral("SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = \"A\") AND ACTIF = TRUE")}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(RequeteComptageNoms, BadNamesAndNonIntegerCodesRaise)
{
    TKWEMemTable table;
    TField* entier = table.AddField(QStringLiteral("NUM"), ftInteger);
    EXPECT_THROW(TFicheBDD::RequeteComptage(QStringLiteral("T; DROP TABLE X"), *entier, QStringLiteral("1"), QString()),
                 Exception);
    EXPECT_ANY_THROW(TFicheBDD::RequeteComptage(QStringLiteral("T"), *entier, QStringLiteral("1 OR 1=1"), QString()));
}

// A data layer that records the counting statements and answers a fixed count.
class DonneesFausses : public TFicheBDDDonnees {
public:
    explicit DonneesFausses(int nb, QStringList& requetes) : FNb(nb), FRequetes(requetes) {}
    QString NomTable(const TDataSet&) const override { return QStringLiteral("SALARIE"); }
    QString NomBase(const TDataSet&) const override { return QStringLiteral("DB_ESSAI"); }
    void ChangerBase(TDataSet&, const QString&) override {}
    void Rafraichir(TDataSet&) override {}
    void OuvrirRapide(TDataSet& t) override { t.Open(); }
    int Compter(const QString& base, const QString& requete) override
    {
        FRequetes << base + QStringLiteral(": ") + requete;
        return FNb;
    }

private:
    int FNb;
    QStringList& FRequetes;
};

// Types the code into the add dialog once it is shown and presses OK (or Escape).
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> RepondreAjout(const QString& code, bool valider)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("ajout-") + code,
        std::vector<kwetest::TEtapeX>{kwetest::QuandModale<TFormAjoutEnreg>(QStringLiteral("the add dialog"), [code, valider](TFormAjoutEnreg& dialogue) {
            QTest::keyClicks(dialogue.MaskEditClePrimaire(), code);
            if (valider)
                QTest::mouseClick(dialogue.BitBtnOK(), Qt::LeftButton);
            else
                QTest::mouseClick(dialogue.BitBtnAnnuler(), Qt::LeftButton);
        })});
}

class AjouterFiche : public FicheBDD {
protected:
    void SetUp() override
    {
        FicheBDD::SetUp();
        FCode = FTable.AddField(QStringLiteral("SAL_CODE"), ftString, 10);
        FTable.AddField(QStringLiteral("SAL_NOM"), ftString, 30);
        FTable.AddField(QStringLiteral("ACTIF"), ftBoolean);
        FTable.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("SAL_CODE"), ixPrimary | ixUnique);
        FTable.Open();
        FTable.SetIndexName(QStringLiteral("PrimaryKey"));
        for (const char* code : {"DUPONT", "MARTIN"}) {
            FTable.Append();
            FCode->SetAsString(QString::fromUtf8(code));
            FTable.Post();
        }
        FFiche.setObjectName(QStringLiteral("FormEssaiAjout"));
        FFiche.SetGererMacros(false);
        FEdit.Edit = new QLineEdit(&FFiche);
        FEdit.Champ = FCode;
        FFiche.DeclarerTable(FTable);
    }
    TKWEMemTable FTable;
    TField* FCode = nullptr;
    TFicheBDD FFiche;
    TEditCle FEdit;
    QStringList FRequetes;
};

TEST_F(AjouterFiche, NewCodeStartsARecordHoldingIt)
{
    EnregistrerDonneesFicheBDD(std::make_unique<DonneesFausses>(0, FRequetes));
    const auto ajout = RepondreAjout(QStringLiteral("durand"), true);
    ASSERT_TRUE(FFiche.Ajouter(&FTable, &FEdit, false));
    EXPECT_EQ(FTable.State(), dsInsert);
    EXPECT_EQ(FCode->AsString(), QStringLiteral("DURAND"));
    EXPECT_EQ(FRequetes, QStringList{QStringLiteral(
                             "DB_ESSAI: SELECT COUNT(*) AS NB FROM SALARIE WHERE (SAL_CODE = \"DURAND\") ")});
}

TEST_F(AjouterFiche, ExistingCodeIsRefusedAndReached)
{
    EnregistrerDonneesFicheBDD(std::make_unique<DonneesFausses>(1, FRequetes));
    ChargerMacros();
    FTable.First();
    const auto ajout = RepondreAjout(QStringLiteral("MARTIN"), true);
    // The warning box comes next, whenever a busy machine shows it: answer it.
    kwetest::RepondeurBoites repondeur;
    EXPECT_FALSE(FFiche.Ajouter(&FTable, &FEdit, false));
    EXPECT_EQ(repondeur.Messages.size(), 1);
    EXPECT_EQ(FTable.State(), dsBrowse);
    EXPECT_EQ(FCode->AsString(), QStringLiteral("MARTIN"));
    EXPECT_EQ(FTable.RecordCount(), 2);
}

TEST_F(AjouterFiche, CancelledDialogLeavesTableUntouched)
{
    EnregistrerDonneesFicheBDD(std::make_unique<DonneesFausses>(0, FRequetes));
    const auto ajout = RepondreAjout(QStringLiteral("X"), false);
    EXPECT_FALSE(FFiche.Ajouter(&FTable, &FEdit, false));
    EXPECT_EQ(FTable.State(), dsBrowse);
    EXPECT_TRUE(FRequetes.isEmpty());
}

TEST_F(AjouterFiche, FilterClauseTurnsQuotedBooleansIntoWords)
{
    FTable.SetFilter(QStringLiteral("ACTIF = 'True' AND SAL_NOM = 'X'"));
    FTable.SetFiltered(true);
    EnregistrerDonneesFicheBDD(std::make_unique<DonneesFausses>(0, FRequetes));
    const auto ajout = RepondreAjout(QStringLiteral("B"), true);
    ASSERT_TRUE(FFiche.Ajouter(&FTable, &FEdit, true));
    ASSERT_EQ(FRequetes.size(), 1);
    EXPECT_TRUE(FRequetes[0].endsWith(QStringLiteral("(SAL_CODE = \"B\") AND ACTIF = TRUE AND SAL_NOM = \"X\"")))
        << FRequetes[0].toStdString();
}

TEST_F(AjouterFiche, MissingTableOrEditRaises)
{
    EXPECT_THROW(
        {
            try {
                FFiche.Ajouter(nullptr, &FEdit, false);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("TFicheBDD.Ajouter : \"Table\" non affectée !"));
                throw;
            }
        },
        Exception);
    EXPECT_THROW(
        {
            try {
                FFiche.Ajouter(&FTable, nullptr, false);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("TFicheBDD.Ajouter : \"DbEdit\" non affecté !"));
                throw;
            }
        },
        Exception);
}

TEST_F(AjouterFiche, HideClosesMemoryTablesButTag2)
{
    TKWEMemTable memoire, gardee;
    for (TKWEMemTable* t : {&memoire, &gardee}) {
        t->AddField(QStringLiteral("A"), ftInteger);
        t->Open();
    }
    FFiche.DeclarerKbmMemTable(memoire);
    FFiche.DeclarerKbmMemTable(gardee, -2);
    EnregistrerDonneesFicheBDD(std::make_unique<DonneesFausses>(0, FRequetes));
    FFiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFiche));
    FTable.Edit();
    FCode->SetAsString(QStringLiteral("DUPOND"));
    FFiche.hide();
    EXPECT_EQ(FTable.State(), dsBrowse) << "the pending edit is posted";
    EXPECT_TRUE(FTable.Active()) << "tables stay open until destruction";
    EXPECT_FALSE(memoire.Active());
    EXPECT_TRUE(gardee.Active());
}

}   // namespace
