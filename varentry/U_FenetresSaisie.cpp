#include "varentry/U_FenetresSaisie.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QScreen>
#include <QStyle>
#include <QScrollBar>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

// Room the title bar takes beside the caption: the window's icon, its buttons and margins.
constexpr int ChromeTitreDialogueSaisie = 130;

int LargeurTitreDialogueSaisie(const QWidget& Dialogue)
{
    QFont police = QApplication::font();
    police.setBold(true);
    return QFontMetrics(police).horizontalAdvance(Dialogue.windowTitle()) + ChromeTitreDialogueSaisie;
}

void AjusterColonnesDialogueFichierMaintenant(QFileDialog& Dialogue)
{
    int largeurListe = 0;
    if (auto* liste = Dialogue.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* entete = liste->header();
        const QFontMetrics fm(entete->font());
        for (int i = 0; i < entete->count(); ++i) {
            const QString titre = entete->model()->headerData(i, Qt::Horizontal).toString();
            // The title with the sort mark and the section's margins, and the texts of the
            // files listed (the name column keeps its own width).
            int largeur = fm.horizontalAdvance(titre) + 40;
            if (i > 0)
                largeur = std::max(largeur, static_cast<const QAbstractItemView*>(liste)->sizeHintForColumn(i) + 12);
            if (entete->sectionSize(i) < largeur)
                entete->resizeSection(i, largeur);
            if (!entete->isSectionHidden(i))
                largeurListe += entete->sectionSize(i);
        }
        largeurListe += liste->verticalScrollBar()->sizeHint().width() + 2 * liste->frameWidth();
    }
    if (auto* cote = Dialogue.findChild<QListView*>(QStringLiteral("sidebar"))) {
        const QFontMetrics fm(cote->font());
        int largeur = 0;
        for (int r = 0; r < cote->model()->rowCount(); ++r)
            largeur = std::max(largeur, fm.horizontalAdvance(cote->model()->index(r, 0).data().toString()));
        largeur += cote->iconSize().width() + 40;
        cote->setMinimumWidth(largeur);
        if (auto* separateur = Dialogue.findChild<QSplitter*>(QStringLiteral("splitter"))) {
            // The dialog widened so that the side panel and every column of the list show.
            const QList<int> tailles = separateur->sizes();
            if (tailles.size() == 2 && (tailles[0] < largeur || tailles[1] < largeurListe)) {
                QList<int> voulues{std::max(tailles[0], largeur), std::max(tailles[1], largeurListe)};
                const int largeurVoulue = Dialogue.width() + (voulues[0] - tailles[0]) + (voulues[1] - tailles[1]);
                int largeurDialogue = largeurVoulue;
                const QWidget* parent = Dialogue.parentWidget();
                if (const QScreen* ecran = parent && parent->screen() ? parent->screen() : Dialogue.screen())
                    largeurDialogue = std::min(largeurDialogue, ecran->availableGeometry().width()
                                                                    - (Dialogue.frameGeometry().width() - Dialogue.width()));
                // Held to the screen: the list gives up what the screen lacks (its columns scroll),
                // else the panes would widen the dialog again past the screen's edge.
                voulues[1] = std::max(tailles[1], voulues[1] - (largeurVoulue - largeurDialogue));
                // Widened, then centred again on the screen of its parent: the place the
                // window manager reports while it maps the dialog is not yet its own (a dialog
                // moved to it could open with its title bar above the screen).
                Dialogue.resize(largeurDialogue, Dialogue.height());
                CentrerDialogueSaisie(Dialogue, Dialogue.parentWidget());
                QTimer::singleShot(0, separateur, [separateur, voulues, d = &Dialogue] {
                    const int avant = d->width();
                    separateur->setSizes(voulues);
                    if (d->width() != avant)
                        CentrerDialogueSaisie(*d, d->parentWidget());
                });
            }
        }
    }
}

class TAjustementDialogueFichier : public QObject {
public:
    explicit TAjustementDialogueFichier(QFileDialog& Dialogue) : QObject(&Dialogue), FDialogue(Dialogue) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the dialog restored its own state, which sets the columns' widths.
        if (watched == &FDialogue && event->type() == QEvent::Show) {
            QTimer::singleShot(0, &FDialogue, [d = &FDialogue] { AjusterColonnesDialogueFichierMaintenant(*d); });
            // Once the folder is read, for the texts of its files.
            if (!FConnecte)
                if (auto* modele = FDialogue.findChild<QFileSystemModel*>()) {
                    FConnecte = true;
                    connect(modele, &QFileSystemModel::directoryLoaded, &FDialogue, [d = &FDialogue] {
                        QTimer::singleShot(0, d, [d] { AjusterColonnesDialogueFichierMaintenant(*d); });
                    });
                }
        }
        // A name typed with its completion list open and confirmed with Enter closes the dialog
        // but not the list, which would then take the first keys typed in the window below.
        if (watched == &FDialogue && event->type() == QEvent::Hide)
            for (QCompleter* c : FDialogue.findChildren<QCompleter*>())
                if (QAbstractItemView* liste = c->popup(); liste && liste->isVisible())
                    liste->hide();
        return QObject::eventFilter(watched, event);
    }

private:
    QFileDialog& FDialogue;
    bool FConnecte = false;
};

}   // namespace

void FixerTailleDialogueSaisie(QWidget& Dialogue, int LargeurMin, int HauteurMin)
{
    // Only a title and a close button in the title bar.
    const Qt::WindowFlags drapeaux = (Dialogue.windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint))
        | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (drapeaux != Dialogue.windowFlags())
        Dialogue.setWindowFlags(drapeaux);
    if (QLayout* l = Dialogue.layout())
        l->activate();
    const QSize voulue = Dialogue.sizeHint().expandedTo(Dialogue.minimumSizeHint());
    Dialogue.setFixedSize(std::max({LargeurMin, voulue.width(), LargeurTitreDialogueSaisie(Dialogue)}),
                          std::max(HauteurMin, voulue.height()));
}

void CentrerDialogueSaisie(QWidget& Dialogue, const QWidget* Reference)
{
    const QScreen* ecran = Reference && Reference->screen() ? Reference->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    const QRect zone = ecran->availableGeometry();
    if (!Dialogue.testAttribute(Qt::WA_WState_Created) || Dialogue.size().isEmpty())
        Dialogue.adjustSize();
    // The title bar above the window: known once it was shown, else its usual height. The place
    // given is the window's, the title bar above it inside the screen, whether the window
    // manager takes it as the window's place or as its frame's.
    int titre = Dialogue.geometry().top() - Dialogue.frameGeometry().top();
    if (titre <= 0)
        titre = Dialogue.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &Dialogue);
    // Centred by its frame (its place is the frame's), the borders on either side included.
    const int largeur = std::max(Dialogue.width(), Dialogue.frameGeometry().width());
    const int x = zone.left() + std::max(0, (zone.width() - largeur) / 2);
    const int y = zone.top() + std::max(0, (zone.height() - Dialogue.height() - titre) / 2) + titre;
    Dialogue.move(x, y);
}

void AjusterColonnesDialogueFichier(QFileDialog& Dialogue)
{
    Dialogue.installEventFilter(new TAjustementDialogueFichier(Dialogue));
}
