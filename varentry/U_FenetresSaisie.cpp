#include "varentry/U_FenetresSaisie.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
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
constexpr int ChromeTitre = 130;

int LargeurTitre(const QWidget& Dialogue)
{
    QFont police = QApplication::font();
    police.setBold(true);
    return QFontMetrics(police).horizontalAdvance(Dialogue.windowTitle()) + ChromeTitre;
}

void AjusterColonnes(QFileDialog& Dialogue)
{
    if (auto* liste = Dialogue.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* entete = liste->header();
        const QFontMetrics fm(entete->font());
        for (int i = 0; i < entete->count(); ++i) {
            const QString titre = entete->model()->headerData(i, Qt::Horizontal).toString();
            // The title, the sort mark and the section's margins.
            const int largeur = fm.horizontalAdvance(titre) + 40;
            if (entete->sectionSize(i) < largeur)
                entete->resizeSection(i, largeur);
        }
    }
    if (auto* cote = Dialogue.findChild<QListView*>(QStringLiteral("sidebar"))) {
        const QFontMetrics fm(cote->font());
        int largeur = 0;
        for (int r = 0; r < cote->model()->rowCount(); ++r)
            largeur = std::max(largeur, fm.horizontalAdvance(cote->model()->index(r, 0).data().toString()));
        largeur += cote->iconSize().width() + 40;
        cote->setMinimumWidth(largeur);
        if (auto* separateur = Dialogue.findChild<QSplitter*>(QStringLiteral("splitter"))) {
            QList<int> tailles = separateur->sizes();
            if (tailles.size() == 2 && tailles[0] < largeur) {
                tailles[1] -= largeur - tailles[0];
                tailles[0] = largeur;
                separateur->setSizes(tailles);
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
        if (watched == &FDialogue && event->type() == QEvent::Show)
            QTimer::singleShot(0, &FDialogue, [d = &FDialogue] { AjusterColonnes(*d); });
        return QObject::eventFilter(watched, event);
    }

private:
    QFileDialog& FDialogue;
};

}   // namespace

void FixerTailleDialogueSaisie(QWidget& Dialogue, int LargeurMin, int HauteurMin)
{
    const Qt::WindowFlags drapeaux = (Dialogue.windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint))
        | Qt::MSWindowsFixedSizeDialogHint;
    if (drapeaux != Dialogue.windowFlags())
        Dialogue.setWindowFlags(drapeaux);
    if (QLayout* l = Dialogue.layout())
        l->activate();
    const QSize voulue = Dialogue.sizeHint().expandedTo(Dialogue.minimumSizeHint());
    Dialogue.setFixedSize(std::max({LargeurMin, voulue.width(), LargeurTitre(Dialogue)}),
                          std::max(HauteurMin, voulue.height()));
}

void AjusterColonnesDialogueFichier(QFileDialog& Dialogue)
{
    Dialogue.installEventFilter(new TAjustementDialogueFichier(Dialogue));
}
