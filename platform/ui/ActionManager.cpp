/*
 * Keeps actions and their pictures together and lets an action travel through a drag by name. The
 * manager owns its actions and two image lists; an action reaches the small list through its
 * parent, so it finds pictures only once it has been added. A drag carries just the object name,
 * which the receiving manager looks up among its own actions.
 */
#include "platform/ui/ActionManager.h"

#include <QMimeData>

TImageList::TImageList(QObject* AOwner, int Largeur, int Hauteur)
    : QObject(AOwner), FTaille(Largeur, Hauteur)
{
}

void TImageList::SetTaille(int Largeur, int Hauteur)
{
    // The pictures are dropped, so indexes handed out by Add before this call no longer hold.
    FIcones.clear();
    FTaille = QSize(Largeur, Hauteur);
}

int TImageList::Add(const QIcon& Icone)
{
    FIcones.append(Icone);
    return int(FIcones.size()) - 1;
}

QIcon TImageList::Icone(int Index) const
{
    if (Index < 0 || Index >= FIcones.size())
        return QIcon();
    return FIcones.at(Index);
}

QPixmap TImageList::Pixmap(int Index, QIcon::Mode Mode, qreal Ratio) const
{
    const QIcon icone = Icone(Index);
    if (icone.isNull())
        return QPixmap();
    QPixmap pm = icone.pixmap(FTaille, Ratio, Mode);
    // An icon may yield a drawing smaller than asked. In a 32 x 32 list at ratio 2, a 16 x 16
    // drawing is scaled to 64 x 64 pixels and then marked with the ratio, which makes it 32 x 32
    // on screen.
    if (pm.deviceIndependentSize().toSize() != FTaille) {
        pm = pm.scaled(FTaille * Ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pm.setDevicePixelRatio(Ratio);
    }
    return pm;
}

TAction::TAction(QObject* AOwner) : QAction(AOwner) {}

TImageList* TAction::Images() const
{
    const auto* manager = qobject_cast<const TActionManager*>(parent());
    return manager ? manager->Images() : nullptr;
}

TActionManager::TActionManager(QObject* AOwner)
    : QObject(AOwner), FImages(new TImageList(this, 16, 16)), FLargeImages(new TImageList(this, 32, 32))
{
}

void TActionManager::AjouterAction(TAction* Action)
{
    if (!Action || FActions.contains(Action))
        return;
    Action->setParent(this);
    FActions.append(Action);
    // An action deleted elsewhere leaves the list, so no dangling pointer stays in it.
    connect(Action, &QObject::destroyed, this, [this, Action] { FActions.removeAll(Action); });
}

TAction* TActionManager::TrouverAction(const QString& Nom) const
{
    if (Nom.isEmpty())
        return nullptr;
    for (TAction* a : FActions)
        if (a->objectName().compare(Nom, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}

QString TActionManager::MimeAction()
{
    return QStringLiteral("application/x-kwe-action");
}

QMimeData* TActionManager::CreerDonneesGlisser(const TAction* Action)
{
    auto* donnees = new QMimeData;
    donnees->setData(MimeAction(), Action ? Action->objectName().toUtf8() : QByteArray());
    return donnees;
}

TAction* TActionManager::ActionGlissee(const QMimeData* Donnees) const
{
    if (!Donnees || !Donnees->hasFormat(MimeAction()))
        return nullptr;
    return TrouverAction(QString::fromUtf8(Donnees->data(MimeAction())));
}
