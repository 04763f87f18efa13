#include "forms/U_KWEDialogueFichier.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The file model's size and date columns, written in French.
class TModeleFichiersFrancais : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int ColonneTaille = 1, ColonneDate = 3;
        auto* fichiers = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers || (index.column() != ColonneTaille && index.column() != ColonneDate))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = fichiers->fileInfo(mapToSource(index.siblingAtColumn(0)));
        const QLocale francais(QLocale::French, QLocale::France);
        if (index.column() == ColonneDate)
            return francais.toString(info.lastModified(), QLocale::ShortFormat);
        if (info.isDir())
            return QIdentityProxyModel::data(index, role);
        return francais.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat);
    }
};

}   // namespace

void FranciserDialogueFichier(QFileDialog& Dialogue)
{
    Dialogue.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialogue.setProxyModel(new TModeleFichiersFrancais(&Dialogue));
}
