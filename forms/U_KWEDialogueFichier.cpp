/*
 * Adapts Qt's widget file dialog in two ways. A proxy model placed between the file system model
 * and the views rewrites the size, type and date texts as they are asked for, and an event filter
 * widens the columns, then the dialog, when it receives its Show event. Both objects have the
 * dialog as parent and are destroyed with it.
 */
#include "forms/U_KWEDialogueFichier.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// The file model's size and date columns, written in French.
class TModeleFichiersFrancais : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces the displayed text only; other roles, such as icons and alignment, and other
    // columns pass through to the source model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int ColonneTaille = 1, ColonneType = 2, ColonneDate = 3;
        auto* fichiers = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers || index.column() < ColonneTaille || index.column() > ColonneDate)
            return QIdentityProxyModel::data(index, role);
        // fileInfo() understands the source model's indexes only, hence the mapping from the
        // proxy.
        const QFileInfo info = fichiers->fileInfo(mapToSource(index.siblingAtColumn(0)));
        const QLocale francais(QLocale::French, QLocale::France);
        // suffix() is the part after the last dot: "archive.tar.gz" gives "Fichier gz", and a name
        // without a dot gives "Fichier".
        if (index.column() == ColonneType) {
            // Qt's type names ("Folder", "pdf File") have no French translation.
            if (info.isDir())
                return info.isRoot() ? QStringLiteral("Lecteur") : QStringLiteral("Dossier");
            return info.suffix().isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier ") + info.suffix();
        }
        if (index.column() == ColonneDate)
            return francais.toString(info.lastModified(), QLocale::ShortFormat);
        // A folder has no size of its own to format, so the source's text is kept.
        if (info.isDir())
            return QIdentityProxyModel::data(index, role);
        // One decimal, in units of 1024: 1536 bytes are written as 1,5 kilobytes.
        return francais.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
    }
};

// When the dialog shows: each column of the detail view at least as wide as its caption.
class TLargeurColonnesFichiers : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Objet, QEvent* Evenement) override
    {
        // "treeView" is the object name Qt gives the detail view of its own dialog; if it is not
        // found, the dialog shows unchanged.
        if (Evenement->type() == QEvent::Show)
            if (auto* vue = Objet->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                QHeaderView* entete = vue->header();
                const QFontMetrics mesure(entete->font());
                for (int i = 0; i < entete->count(); ++i) {
                    const QString titre = entete->model()->headerData(i, Qt::Horizontal).toString();
                    // Caption, margins and the sort mark.
                    const int largeur = mesure.horizontalAdvance(titre) + 2 * entete->style()->pixelMetric(QStyle::PM_HeaderMargin) + 24;
                    if (entete->sectionSize(i) < largeur)
                        entete->resizeSection(i, largeur);
                }
                // The dialog widens to show every column whole, within the screen, on both sides so
                // that it stays centred where it was placed (pos() is the frame's place).
                const int manque = entete->length() - vue->viewport()->width();
                // The cast holds because the filter is installed on a QFileDialog only.
                auto* dialogue = static_cast<QWidget*>(Objet);
                if (manque > 0) {
                    // A dialog 600 wide lacking 180, with a view frame of 1, goes to 782; its left
                    // edge moves from 500 to 409, half of the 182 gained.
                    int largeur = dialogue->width() + manque + 2 * vue->frameWidth();
                    int gauche = dialogue->pos().x();
                    if (QScreen* ecran = dialogue->screen()) {
                        const QRect zone = ecran->availableGeometry();
                        largeur = std::min(largeur, zone.width() - 40);
                        const int cadre = dialogue->frameGeometry().width() - dialogue->width();
                        gauche -= (largeur - dialogue->width()) / 2;
                        // Keeps the frame inside the screen, the left edge winning if both cannot
                        // fit. QRect::right() is the last pixel, hence the + 1.
                        gauche = std::max(zone.left(), std::min(gauche, zone.right() + 1 - largeur - cadre));
                    }
                    // The screen limit can fall below the present width; the dialog is then left
                    // as it is, never narrowed.
                    if (largeur > dialogue->width()) {
                        dialogue->resize(largeur, dialogue->height());
                        dialogue->move(gauche, dialogue->pos().y());
                    }
                }
            }
        // The event is only observed: the dialog still receives it.
        return QObject::eventFilter(Objet, Evenement);
    }
};

}   // namespace

void FranciserDialogueFichier(QFileDialog& Dialogue)
{
    // Must come first: a native dialog has neither the proxy model nor the tree view that the next
    // two lines rely on.
    Dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialogue.setProxyModel(new TModeleFichiersFrancais(&Dialogue));
    Dialogue.installEventFilter(new TLargeurColonnesFichiers(&Dialogue));
}
