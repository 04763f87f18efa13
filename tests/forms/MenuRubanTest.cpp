// Ribbon: pinned and floating states driven by the mouse, the stored state, scaled sizes,
// scrolling of wide pages, names of the generated controls, group buttons and the screenshot.
#include "core/U_KWERegistre.h"
#include "forms/U_KWEForm.h"
#include "forms/U_KWEMenuBouton.h"
#include "forms/U_KWEMenuRuban.h"
#include "platform/win/Registre.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QString kValeur = QStringLiteral("MenuFlottant");

QString MenuFlottantStocke()
{
    return KWERegistre::Lire(HKEY_CURRENT_USER, TKWEMenuRuban::CleRegistre(), kValeur);
}

// A window built the way the suite's main windows are: the ribbon at the top of a vertical
// layout, the work area below it. The ribbon's first page holds a "Dossier" group of three large
// buttons, a separator, a vertical group of three small buttons and an "Editions" group whose
// button is a split button with a drop-down menu.
class FenetreRuban : public QWidget {
public:
    explicit FenetreRuban(int largeur = 900)
    {
        setObjectName(QStringLiteral("FormMenuCompta"));
        resize(largeur, 420);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        Actions = new TActionManager(this);
        auto icone = [](QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); };
        const struct {
            const char* nom;
            const char* libelle;
            QStyle::StandardPixmap icone;
        } definitions[] = {
            {"ActionKWEBoutonOuvrir", "Ouvrir un dossier", QStyle::SP_DialogOpenButton},
            {"ActionKWEBoutonSaisie", "Saisie", QStyle::SP_FileDialogDetailedView},
            {"ActionKWEBoutonImprimer", "Imprimer", QStyle::SP_DialogSaveButton},
            {"ActionKWEBoutonCopier", "Copier", QStyle::SP_FileIcon},
            {"ActionKWEBoutonColler", "Coller", QStyle::SP_FileLinkIcon},
            {"ActionKWEBoutonSupprimer", "Supprimer", QStyle::SP_TrashIcon},
            {"ActionKWEBoutonGrandLivre", "Grand livre", QStyle::SP_FileDialogListView},
        };
        for (const auto& d : definitions) {
            auto* a = new TActionKWEBouton;
            a->setObjectName(QString::fromUtf8(d.nom));
            a->setText(QString::fromUtf8(d.libelle));
            a->SetImageIndex(Actions->Images()->Add(icone(d.icone)));
            Actions->LargeImages()->Add(icone(d.icone));
            Actions->AjouterAction(a);
        }
        Ruban = new TKWEMenuRuban(this);
        Ruban->setObjectName(QStringLiteral("KWEMenuRuban"));
        Ruban->SetActionManager(Actions);
        l->addWidget(Ruban);
        Contenu = new QTextEdit(this);
        Contenu->setObjectName(QStringLiteral("Contenu"));
        Contenu->setPlainText(QStringLiteral("Zone de travail"));
        l->addWidget(Contenu);

        Accueil = Ruban->AjouterPage(QStringLiteral("Accueil"));
        Dossier = new TKWEMenuConteneurHorizontal(Accueil, Actions);
        Dossier->setObjectName(QStringLiteral("GroupeDossier"));
        Dossier->SetTitre(QStringLiteral("Dossier"));
        Accueil->Inserer(Dossier);
        for (const char* nom : {"ActionKWEBoutonOuvrir", "ActionKWEBoutonSaisie", "ActionKWEBoutonImprimer"})
            TKWEMenuUtil::CreerBouton(Dossier, Actions->TrouverAction(QString::fromUtf8(nom)), Actions);
        Separateur = new TKWEMenuSeparateur(Accueil);
        Separateur->setObjectName(TKWEMenuUtil::ObtenirNomSeparateur(this));
        Accueil->Inserer(Separateur);
        Presse = new TKWEMenuConteneurHorizontal(Accueil, Actions);
        Presse->SetTitre(QStringLiteral("Presse-papiers"));
        Accueil->Inserer(Presse);
        Pile = new TKWEMenuConteneurVertical(Presse, Actions);
        Pile->setObjectName(TKWEMenuUtil::ObtenirNomConteneurV(this));
        Presse->Inserer(Pile);
        for (const char* nom : {"ActionKWEBoutonCopier", "ActionKWEBoutonColler", "ActionKWEBoutonSupprimer"})
            TKWEMenuUtil::CreerBouton(Pile, Actions->TrouverAction(QString::fromUtf8(nom)), Actions);
        Editions = new TKWEMenuConteneurHorizontal(Accueil, Actions);
        Editions->SetTitre(QStringLiteral("Editions"));
        Accueil->Inserer(Editions);
        Split = TKWEMenuUtil::CreerBouton(Editions, Actions->TrouverAction(QStringLiteral("ActionKWEBoutonGrandLivre")), Actions);
        Split->SetStyle(bsSplitButton);
        Menu = new QMenu(this);
        Menu->addAction(QStringLiteral("Grand livre"));
        Menu->addAction(QStringLiteral("Balance"));
        Split->SetDropDownMenu(Menu);

        Ruban->AjouterPage(QStringLiteral("Saisie"));
        Ruban->addTab(new QWidget, QStringLiteral("Editions"));   // its row comes when it is shown
    }

    TActionManager* Actions;
    TKWEMenuRuban* Ruban;
    QTextEdit* Contenu;
    TKWEMenuConteneurHorizontal* Accueil;
    TKWEMenuConteneurHorizontal* Dossier;
    TKWEMenuSeparateur* Separateur;
    TKWEMenuConteneurHorizontal* Presse;
    TKWEMenuConteneurVertical* Pile;
    TKWEMenuConteneurHorizontal* Editions;
    TKWEMenuBouton* Split;
    QMenu* Menu;
};

class MenuRuban : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRegistre.isValid());
        qputenv("KWE_REGISTRE", FRegistre.path().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }

    static void Montrer(QWidget& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(20);
    }
    static void Cliquer(QWidget* w, QPoint pos = QPoint())
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, pos.isNull() ? w->rect().center() : pos);
        QCoreApplication::processEvents();
    }
    // Point of the ribbon's tab Index, in the ribbon's tab row.
    static QPoint CentreOnglet(TKWEMenuRuban* r, int index) { return r->tabBar()->tabRect(index).center(); }
    static void Attendre() { QTest::qWait(30); }

    QTemporaryDir FRegistre;
};

TEST_F(MenuRuban, CaptureDuRuban)
{
    FenetreRuban f;
    Montrer(f);
    const QImage image = f.grab().toImage();
    const QString chemin = kwetest::OutputDir() + QStringLiteral("/ruban.png");
    ASSERT_TRUE(image.save(chemin));
    // Floating, unfolded over the work area.
    Cliquer(f.Ruban->VirtualImage);
    Cliquer(f.Ruban->tabBar(), CentreOnglet(f.Ruban, 0));
    Attendre();
    ASSERT_TRUE(f.grab().save(kwetest::OutputDir() + QStringLiteral("/ruban_flottant_deplie.png")));
    Cliquer(f.Contenu->viewport());
    Attendre();
    ASSERT_TRUE(f.grab().save(kwetest::OutputDir() + QStringLiteral("/ruban_flottant_replie.png")));
}


// Which of the ribbon's controls is at a point of the window (the ribbon lies over the work area
// when it unfolds).
bool RubanAuPoint(QWidget& f, TKWEMenuRuban* r, QPoint p)
{
    for (QWidget* w = f.childAt(p); w; w = w->parentWidget())
        if (w == r)
            return true;
    return false;
}

TEST_F(MenuRuban, EpingleEtClicsBasculentEntreFixeEtFlottant)
{
    FenetreRuban f;
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    ASSERT_EQ(r->EtatRuban(), terFixe);
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(f.Contenu->y(), 120);
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 137);
    EXPECT_EQ(r->VirtualImage->geometry(), QRect(r->width() - 18, 5, 18, 18));

    // Pinned: a press in the work area changes nothing.
    Cliquer(f.Contenu->viewport());
    EXPECT_EQ(r->height(), 120);

    // The pin: floating, folded to its tab row; the padding keeps that row's place.
    Cliquer(r->VirtualImage);
    Attendre();
    EXPECT_EQ(r->EtatRuban(), terFlottant);
    EXPECT_EQ(r->height(), 30);
    ASSERT_NE(r->OverlayPadding(), nullptr);
    EXPECT_EQ(r->OverlayPadding()->height(), 30);
    EXPECT_EQ(f.layout()->indexOf(r->OverlayPadding()), 0);
    EXPECT_EQ(f.layout()->indexOf(r), -1);
    EXPECT_EQ(f.Contenu->y(), 30);
    EXPECT_EQ(r->geometry(), QRect(0, 0, f.width(), 30));
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 138);
    EXPECT_EQ(MenuFlottantStocke(), QStringLiteral("1"));

    // A click on a tab unfolds it over the work area, which stays where it is.
    Cliquer(r->tabBar(), CentreOnglet(r, 1));
    Attendre();
    EXPECT_EQ(r->currentIndex(), 1);
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 350);
    EXPECT_EQ(f.Contenu->y(), 30);
    EXPECT_TRUE(RubanAuPoint(f, r, QPoint(400, 100)));
    EXPECT_TRUE(r->hasFocus() || r->isAncestorOf(QApplication::focusWidget()));

    // A press elsewhere in the application folds it back.
    Cliquer(f.Contenu->viewport(), QPoint(300, 250));
    Attendre();
    EXPECT_EQ(r->height(), 30);
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 138);
    EXPECT_FALSE(RubanAuPoint(f, r, QPoint(400, 100)));

    // Resizing the window: the floating ribbon keeps the window's width.
    f.resize(700, 420);
    Attendre();
    EXPECT_EQ(r->geometry(), QRect(0, 0, 700, 30));

    // The pin again: pinned, back in the layout at full height.
    Cliquer(r->VirtualImage);
    Attendre();
    EXPECT_EQ(r->EtatRuban(), terFixe);
    EXPECT_EQ(r->OverlayPadding(), nullptr);
    EXPECT_EQ(f.layout()->indexOf(r), 0);
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(f.Contenu->y(), 120);
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 137);
    EXPECT_EQ(MenuFlottantStocke(), QStringLiteral("0"));
}

TEST_F(MenuRuban, DoubleClicSurLesOngletsBascule)
{
    FenetreRuban f;
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    QTest::mouseDClick(r->tabBar(), Qt::LeftButton, {}, CentreOnglet(r, 0));
    Attendre();
    EXPECT_EQ(r->EtatRuban(), terFlottant);
    EXPECT_EQ(r->height(), 30);
    EXPECT_EQ(f.Contenu->y(), 30);
    // A second double click, not the end of the first: QTest stamps each mouse event after the
    // last one, so no wall-clock pause is needed between the two.
    QTest::mouseDClick(r->tabBar(), Qt::LeftButton, {}, CentreOnglet(r, 0));
    Attendre();
    EXPECT_EQ(r->EtatRuban(), terFixe);
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(f.Contenu->y(), 120);
}

TEST_F(MenuRuban, EtatFlottantStockeAppliqueAuPremierClic)
{
    KWERegistre::Ecrire(HKEY_CURRENT_USER, TKWEMenuRuban::CleRegistre(), kValeur, QStringLiteral("1"));
    FenetreRuban f;
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    // Until the first click the ribbon keeps the pinned layout.
    EXPECT_EQ(r->EtatRuban(), terFlottant);
    EXPECT_TRUE(r->PremierPassage());
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(r->OverlayPadding(), nullptr);
    EXPECT_EQ(f.Contenu->y(), 120);
    // A resize keeps it so.
    f.resize(800, 400);
    Attendre();
    EXPECT_EQ(r->height(), 120);

    Cliquer(r->tabBar(), CentreOnglet(r, 0));
    Attendre();
    EXPECT_FALSE(r->PremierPassage());
    EXPECT_EQ(r->EtatRuban(), terFlottant);
    ASSERT_NE(r->OverlayPadding(), nullptr);
    EXPECT_EQ(f.Contenu->y(), 30);
    EXPECT_EQ(r->height(), 120);   // unfolded over the work area
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 350);
    EXPECT_EQ(MenuFlottantStocke(), QStringLiteral("1"));
}

TEST_F(MenuRuban, LectureDeLEtatStocke)
{
    struct Cas {
        const char* nom;
        bool entier;          // stored as a 32-bit value
        const char* texte;    // nullptr: no value
        int valeur;
        bool flottant;
    };
    const Cas cas[] = {
        {"absent", false, nullptr, 0, false},
        {"texte_1", false, "1", 0, true},
        {"texte_0", false, "0", 0, false},
        {"texte_True", false, "True", 0, true},
        {"texte_moins_1", false, "-1", 0, true},
        {"texte_illisible", false, "oui", 0, false},
        {"entier_1", true, nullptr, 1, true},
        {"entier_0", true, nullptr, 0, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        {
            TRegistry reg(HKEY_CURRENT_USER);
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\") + TKWEMenuRuban::CleRegistre(), true));
            reg.DeleteValue(kValeur);
            if (c.entier)
                reg.WriteInteger(kValeur, c.valeur);
            else if (c.texte)
                reg.WriteString(kValeur, QString::fromUtf8(c.texte));
        }
        EXPECT_EQ(TKWEMenuRuban::LireMenuFlottant(), c.flottant);
        QWidget parent;
        TKWEMenuRuban r(&parent);
        EXPECT_EQ(r.EtatRuban(), c.flottant ? terFlottant : terFixe);
    }
}

TEST_F(MenuRuban, TaillesALEchelleDeLaDensite)
{
    struct Cas {
        int dpi;
        int complet, reduit, conteneur, pas, limite;
    };
    // 95 × 144 / 96 = 142.5 and 30 × 120 / 96 = 37.5: halves go to the even neighbour.
    for (const Cas& c : {Cas{96, 120, 30, 88, 95, 180}, Cas{144, 180, 45, 132, 142, 270},
                         Cas{120, 150, 38, 110, 119, 225}, Cas{106, 132, 33, 97, 105, 199}}) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(TKWEMenuRuban::Echelle(TKWEMenuRuban::kHauteurComplete, c.dpi), c.complet);
        EXPECT_EQ(TKWEMenuRuban::Echelle(TKWEMenuRuban::kHauteurReduite, c.dpi), c.reduit);
        EXPECT_EQ(TKWEMenuRuban::Echelle(TKWEMenuRuban::kHauteurConteneurDefilant, c.dpi), c.conteneur);
        EXPECT_EQ(TKWEMenuRuban::Echelle(TKWEMenuRuban::kPasDefilement, c.dpi), c.pas);
        EXPECT_EQ(TKWEMenuRuban::Echelle(TKWEMenuRuban::kLimiteDefilement, c.dpi), c.limite);
    }
}

TEST_F(MenuRuban, FormulaireA144PpP)
{
    TKWEForm f;
    auto* l = new QVBoxLayout(&f);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* r = new TKWEMenuRuban(&f);
    l->addWidget(r);
    r->AjouterPage(QStringLiteral("Accueil"));
    auto* contenu = new QTextEdit(&f);
    l->addWidget(contenu);
    f.resize(600, 400);
    Montrer(f);
    // The form moves to a 144 dpi screen.
    f.ScaleForPPI(144);
    Attendre();
    ASSERT_EQ(f.PixelsPerInch(), 144);
    EXPECT_EQ(r->PixelsParPouce(), 144);
    EXPECT_EQ(r->height(), 180);
    Cliquer(r->VirtualImage);
    Attendre();
    EXPECT_EQ(r->height(), 45);
    ASSERT_NE(r->OverlayPadding(), nullptr);
    EXPECT_EQ(r->OverlayPadding()->height(), 45);
    EXPECT_EQ(contenu->y(), 45);
}

TEST_F(MenuRuban, GroupesTropLargesDefilent)
{
    FenetreRuban f(300);
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    TKWEMenuConteneurHorizontal* rangee = r->ConteneurPage(0);
    ASSERT_EQ(rangee, f.Accueil);
    const int largeur = f.Dossier->width() + f.Presse->width() + f.Editions->width();
    EXPECT_EQ(r->WidthBtn(), largeur);
    ASSERT_GT(r->WidthBtn(), r->width());
    EXPECT_TRUE(r->PanelNavig->isVisible());
    EXPECT_TRUE(rangee->AlignementPersonnalise);
    EXPECT_EQ(rangee->geometry(), QRect(0, 0, 2500, 88));
    // The scroll panel leaves the pin in sight.
    EXPECT_EQ(f.childAt(r->VirtualImage->geometry().center()), r->VirtualImage);

    // Left does nothing at the start; right moves by 95 while the row's left is beyond
    // 180 − WidthBtn.
    Cliquer(r->VirtualImageDecalGauche);
    EXPECT_EQ(rangee->x(), 0);
    int attendu = 0;
    for (int i = 0; i < 10; ++i) {
        Cliquer(r->VirtualImageDecalDroite);
        if (attendu > 180 - largeur)
            attendu -= 95;
        EXPECT_EQ(rangee->x(), attendu) << "clic " << i;
    }
    EXPECT_LE(rangee->x(), 180 - largeur);
    EXPECT_GT(rangee->x() + 95, 180 - largeur);
    // Back to the left: no clamp at 0 other than the "left below 0" test.
    while (rangee->x() < 0) {
        const int avant = rangee->x();
        Cliquer(r->VirtualImageDecalGauche);
        EXPECT_EQ(rangee->x(), avant + 95);
    }
    // Folding and unfolding a floating ribbon leaves the row as it was.
    Cliquer(r->VirtualImage);
    Cliquer(r->tabBar(), CentreOnglet(r, 0));
    Attendre();
    EXPECT_EQ(rangee->geometry(), QRect(0, 0, 2500, 88));
    Cliquer(r->VirtualImage);
    Attendre();
    // Widening the window hides the panel; the row fills its page again.
    f.resize(1000, 420);
    Attendre();
    EXPECT_FALSE(r->PanelNavig->isVisible());
    EXPECT_FALSE(rangee->AlignementPersonnalise);
    EXPECT_EQ(rangee->geometry(), rangee->parentWidget()->rect());
}

TEST_F(MenuRuban, NomsDesControles)
{
    QWidget proprietaire;
    auto* existant = new QWidget(&proprietaire);
    existant->setObjectName(QStringLiteral("kwemenuseparateur"));   // case is ignored
    auto* existant1 = new QWidget(existant);
    existant1->setObjectName(QStringLiteral("Groupe"));
    auto* existant2 = new QWidget(existant);
    existant2->setObjectName(QStringLiteral("Groupe1"));
    auto* rangee = new QWidget(&proprietaire);
    rangee->setObjectName(QStringLiteral("KWEMenuConteneurHorizontal3"));
    struct Cas {
        const char* nom;
        QString obtenu;
        const char* attendu;
    };
    const Cas cas[] = {
        {"sans_proprietaire", TKWEMenuUtil::ObtenirNom(nullptr, QStringLiteral("Groupe")), "Groupe"},
        {"libre", TKWEMenuUtil::ObtenirNom(&proprietaire, QStringLiteral("Libre")), "Libre"},
        {"premier_entier_libre", TKWEMenuUtil::ObtenirNom(&proprietaire, QStringLiteral("Groupe")), "Groupe2"},
        {"separateur_casse_ignoree", TKWEMenuUtil::ObtenirNomSeparateur(&proprietaire), "KWEMenuSeparateur1"},
        {"conteneur_vertical", TKWEMenuUtil::ObtenirNomConteneurV(&proprietaire), "KWEMenuConteneurVertical"},
        {"conteneur_horizontal_non_unique", TKWEMenuUtil::ObtenirNomConteneurH(3), "KWEMenuConteneurHorizontal3"},
        {"bouton", TKWEMenuUtil::ObtenirNomBouton(&proprietaire, QStringLiteral("ActionKWEBoutonImprimer")), "KWEMenuBoutonImprimer"},
        {"bouton_prefixe_toute_casse", TKWEMenuUtil::ObtenirNomBouton(&proprietaire, QStringLiteral("actionkweboutonImprimer")), "KWEMenuBoutonImprimer"},
        {"bouton_prefixe_au_milieu", TKWEMenuUtil::ObtenirNomBouton(&proprietaire, QStringLiteral("MonActionKWEBoutonEtat")), "KWEMenuBoutonMonEtat"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(c.obtenu, QString::fromUtf8(c.attendu)) << c.nom;

    // A second button for ActionKWEBoutonImprimer in the same window.
    FenetreRuban f;
    EXPECT_NE(f.findChild<TKWEMenuBouton*>(QStringLiteral("KWEMenuBoutonImprimer")), nullptr);
    TKWEMenuBouton* second = TKWEMenuUtil::CreerBouton(
        f.Editions, f.Actions->TrouverAction(QStringLiteral("ActionKWEBoutonImprimer")), f.Actions);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("KWEMenuBoutonImprimer1"));
    EXPECT_EQ(f.Accueil->objectName(), QStringLiteral("KWEMenuConteneurHorizontal0"));
}

TEST_F(MenuRuban, BoutonsDesGroupes)
{
    FenetreRuban f;
    Montrer(f);
    auto* grand = f.findChild<TKWEMenuBouton*>(QStringLiteral("KWEMenuBoutonSaisie"));
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(grand->parentWidget(), f.Dossier);
    EXPECT_EQ(grand->Images(), f.Actions->LargeImages());
    EXPECT_EQ(grand->ImageAlignment(), iaTop);
    EXPECT_EQ(grand->ImageMargins(), QMargins(0, 10, 0, 0));
    EXPECT_TRUE(grand->WordWrap());
    EXPECT_EQ(grand->text(), QStringLiteral("Saisie"));

    const char* petits[] = {"KWEMenuBoutonCopier", "KWEMenuBoutonColler", "KWEMenuBoutonSupprimer"};
    int bas = 0;
    for (const char* nom : petits) {
        auto* b = f.findChild<TKWEMenuBouton*>(QString::fromUtf8(nom));
        ASSERT_NE(b, nullptr) << nom;
        EXPECT_EQ(b->parentWidget(), f.Pile);
        EXPECT_EQ(b->Images(), f.Actions->Images());
        EXPECT_EQ(b->ImageAlignment(), iaLeft);
        EXPECT_EQ(b->ImageMargins(), QMargins(5, 0, 0, 0));
        // A third of the group's room each, less the spacing: the three fit, in order.
        EXPECT_EQ(b->height(), f.Pile->HauteurBouton()) << nom;
        EXPECT_GT(b->y(), bas - 1) << nom;
        bas = b->geometry().bottom();
    }
    EXPECT_LE(bas, f.Pile->height());

    // A click on a group button runs its action.
    QSignalSpy declenche(f.Actions->TrouverAction(QStringLiteral("ActionKWEBoutonColler")), &QAction::triggered);
    Cliquer(f.findChild<TKWEMenuBouton*>(QStringLiteral("KWEMenuBoutonColler")));
    EXPECT_EQ(declenche.count(), 1);
}

TEST_F(MenuRuban, BoutonPartageOuvreSonMenuEtIgnoreLeClicQuiLeFerme)
{
    FenetreRuban f;
    Montrer(f);
    TKWEMenuBouton* b = f.Split;
    QAction* action = b->Action();
    QSignalSpy declenche(action, &QAction::triggered);
    QStringList ordre;
    QObject::connect(action, &QAction::triggered, [&] { ordre << QStringLiteral("action"); });
    QPoint position;
    QObject::connect(f.Menu, &QMenu::aboutToShow, [&] {
        ordre << QStringLiteral("menu");
        QTimer::singleShot(20, f.Menu, [&] {
            position = f.Menu->pos();
            f.Menu->close();
        });
    });
    EXPECT_EQ(b->TickOuvertureMenu(), 0);
    Cliquer(b);
    EXPECT_EQ(ordre, (QStringList{QStringLiteral("action"), QStringLiteral("menu")}));
    EXPECT_EQ(position, b->mapToGlobal(b->rect().bottomLeft()));
    EXPECT_GT(b->TickOuvertureMenu(), 0);

    // The press that closed the menu does not press the button again. (A machine too busy to
    // press within the 100 ms opens the menu again and retries.)
    bool verifie = false;
    int attendus = 1;
    for (int essai = 0; essai < 5 && !verifie; ++essai) {
        const qint64 ferme = b->TickOuvertureMenu();
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
        const bool aTemps = TKWEMenuBouton::Tick() - ferme <= 100;
        if (aTemps) {
            EXPECT_FALSE(b->isDown());
            verifie = true;
        }
        QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
        QCoreApplication::processEvents();
        if (!aTemps)
            ++attendus;   // a late press is a click like any other, and opened the menu again
    }
    ASSERT_TRUE(verifie);
    EXPECT_EQ(declenche.count(), attendus);
    EXPECT_EQ(ordre.count(QStringLiteral("menu")), attendus);

    // Later presses do.
    QTest::qWait(120);
    Cliquer(b);
    EXPECT_EQ(declenche.count(), attendus + 1);
    EXPECT_EQ(ordre.count(QStringLiteral("menu")), attendus + 1);
}

TEST_F(MenuRuban, ClicsDansLeRubanDeplieNeLeReplientPas)
{
    FenetreRuban f;
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    Cliquer(r->VirtualImage);
    Cliquer(r->tabBar(), CentreOnglet(r, 0));
    Attendre();
    ASSERT_EQ(r->height(), 120);
    QSignalSpy declenche(f.Actions->TrouverAction(QStringLiteral("ActionKWEBoutonSaisie")), &QAction::triggered);
    Cliquer(f.findChild<TKWEMenuBouton*>(QStringLiteral("KWEMenuBoutonSaisie")));
    EXPECT_EQ(declenche.count(), 1);
    EXPECT_EQ(r->height(), 120);
    // The title strip of a group, a separator, the page's free space.
    Cliquer(f.Dossier, QPoint(f.Dossier->width() / 2, f.Dossier->height() - 4));
    Cliquer(f.Separateur);
    Cliquer(f.Accueil, QPoint(f.Accueil->width() - 20, 20));
    EXPECT_EQ(r->height(), 120);
    EXPECT_EQ(r->VirtualImage->ImageIndex(), 350);
}

TEST_F(MenuRuban, PageAfficheeRecoitSaRangee)
{
    FenetreRuban f;
    Montrer(f);
    TKWEMenuRuban* r = f.Ruban;
    EXPECT_EQ(r->ConteneurPage(2), nullptr);
    Cliquer(r->tabBar(), CentreOnglet(r, 2));
    Attendre();
    EXPECT_EQ(r->currentIndex(), 2);
    TKWEMenuConteneurHorizontal* rangee = r->ConteneurPage(2);
    ASSERT_NE(rangee, nullptr);
    EXPECT_EQ(rangee->objectName(), QStringLiteral("KWEMenuConteneurHorizontal2"));
    EXPECT_EQ(rangee->ActionManager(), f.Actions);
    EXPECT_EQ(rangee->geometry(), r->widget(2)->rect());
}

TEST_F(MenuRuban, ActionGlisseeSurUnGroupe)
{
    FenetreRuban f;
    Montrer(f);
    TAction* copier = f.Actions->TrouverAction(QStringLiteral("ActionKWEBoutonCopier"));
    const int avant = f.Dossier->findChildren<TKWEMenuBouton*>().size();

    std::unique_ptr<QMimeData> etrangeres(new QMimeData);
    etrangeres->setText(QStringLiteral("ActionKWEBoutonCopier"));
    std::unique_ptr<QMimeData> inconnue(new QMimeData);
    inconnue->setData(TActionManager::MimeAction(), "ActionKWEBoutonInconnue");
    for (QMimeData* refusee : {etrangeres.get(), inconnue.get()}) {
        QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, refusee, Qt::LeftButton, {});
        QApplication::sendEvent(f.Dossier, &entree);
        EXPECT_FALSE(entree.isAccepted());
        QDropEvent depot(QPointF(5, 5), Qt::CopyAction, refusee, Qt::LeftButton, {});
        QApplication::sendEvent(f.Dossier, &depot);
    }
    EXPECT_EQ(f.Dossier->findChildren<TKWEMenuBouton*>().size(), avant);

    std::unique_ptr<QMimeData> donnees(TActionManager::CreerDonneesGlisser(copier));
    QDragEnterEvent entree(QPoint(5, 5), Qt::CopyAction, donnees.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.Dossier, &entree);
    EXPECT_TRUE(entree.isAccepted());
    QDropEvent depot(QPointF(5, 5), Qt::CopyAction, donnees.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.Dossier, &depot);
    EXPECT_TRUE(depot.isAccepted());
    auto* nouveau = f.findChild<TKWEMenuBouton*>(QStringLiteral("KWEMenuBoutonCopier1"));
    ASSERT_NE(nouveau, nullptr);
    EXPECT_EQ(nouveau->parentWidget(), f.Dossier);
    EXPECT_EQ(nouveau->Action(), copier);
    EXPECT_EQ(nouveau->Images(), f.Actions->LargeImages());
    EXPECT_EQ(f.Dossier->layout()->indexOf(nouveau), f.Dossier->layout()->count() - 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(nouveau->isVisible());
}

// Pixels of the drawing: the split arrow, the separator line and the line under the ribbon.
TEST_F(MenuRuban, Dessin)
{
    FenetreRuban f;
    Montrer(f);
    const QColor texte = f.Split->palette().color(QPalette::ButtonText);
    const QImage b = f.Split->grab().toImage();
    const int cx = b.width() / 2;
    const int h = b.height();
    // Lines of 7, 5, 3 and 1 pixels ending 8 pixels above the bottom edge.
    for (int i = 0; i < 4; ++i) {
        const int y = h - 11 + i;
        const int demi = 3 - i;
        SCOPED_TRACE(y);
        for (int x = cx - demi; x <= cx + demi; ++x)
            EXPECT_EQ(b.pixelColor(x, y), texte) << x;
        EXPECT_NE(b.pixelColor(cx - demi - 1, y), texte);
        EXPECT_NE(b.pixelColor(cx + demi + 1, y), texte);
    }
    EXPECT_NE(b.pixelColor(cx, h - 7), texte);

    const QImage ruban = f.Ruban->grab().toImage();
    const QColor panneau = f.Ruban->palette().color(QPalette::Button);
    const QColor bordure = f.Ruban->palette().color(QPalette::Mid);
    const QPoint sep = f.Separateur->mapTo(f.Ruban, QPoint(2, f.Separateur->height() / 2));
    EXPECT_EQ(ruban.pixelColor(sep).rgb(), bordure.rgb());
    EXPECT_EQ(ruban.pixelColor(sep + QPoint(-2, 0)).rgb(), panneau.rgb());
    // The bottom line: the panel colour at 90 % of its luminance.
    const QColor ligne = ruban.pixelColor(ruban.width() / 2, ruban.height() - 1);
    EXPECT_NEAR(ligne.lightnessF(), panneau.lightnessF() * 0.9, 0.01);
    EXPECT_EQ(ligne.hslHue(), panneau.hslHue());
    EXPECT_EQ(ruban.pixelColor(ruban.width() / 2, ruban.height() - 2).rgb(), panneau.rgb());
}

}
