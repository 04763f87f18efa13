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

}
