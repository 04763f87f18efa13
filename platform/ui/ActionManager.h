// Stands for the VCL action manager, its actions and its image lists. An action is a QAction
// that also carries the index of its picture in the image lists of its manager (the VCL's
// ImageIndex); the manager owns its actions and offers a small and a large image list. On Linux
// the manager has no customisation dialog: actions reach a ribbon group either by code or by a
// drag carrying the action's name (MimeAction).
#pragma once
#include <QAction>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class QMimeData;

// A list of pictures of one size, addressed by index.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* AOwner = nullptr, int Largeur = 16, int Hauteur = 16);

    int Width() const { return FTaille.width(); }
    int Height() const { return FTaille.height(); }
    QSize Taille() const { return FTaille; }
    // Empties the list and sets the picture size.
    void SetTaille(int Largeur, int Hauteur);
    int Count() const { return int(FIcones.size()); }
    void Clear() { FIcones.clear(); }
    // Adds a picture; its index.
    int Add(const QIcon& Icone);
    // The picture at Index; a null icon outside the list.
    QIcon Icone(int Index) const;
    // The picture at Index drawn at the list's size (a smaller drawing is scaled up, as the
    // list stretches what it is given); null outside the list.
    QPixmap Pixmap(int Index, QIcon::Mode Mode = QIcon::Normal, qreal Ratio = 1.0) const;

private:
    QSize FTaille;
    QList<QIcon> FIcones;
};

// An action that knows its picture index (−1: none).
class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* AOwner = nullptr);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Index) { FImageIndex = Index; }
    // The small image list of the manager that holds the action; null when none.
    TImageList* Images() const;

private:
    int FImageIndex = -1;
};

class TActionManager : public QObject {
    Q_OBJECT
public:
    explicit TActionManager(QObject* AOwner = nullptr);

    // Small (16 x 16) and large (32 x 32) pictures of the actions, owned by the manager.
    TImageList* Images() const { return FImages; }
    TImageList* LargeImages() const { return FLargeImages; }

    // Takes the action (it becomes a child of the manager).
    void AjouterAction(TAction* Action);
    QList<TAction*> Actions() const { return FActions; }
    // The action whose object name is Nom (case ignored); null when none.
    TAction* TrouverAction(const QString& Nom) const;

    // The drag format of an action: its object name as UTF-8.
    static QString MimeAction();
    // Drag data naming the action.
    static QMimeData* CreerDonneesGlisser(const TAction* Action);
    // The action named by drag data, when it is one of this manager's; null otherwise.
    TAction* ActionGlissee(const QMimeData* Donnees) const;

private:
    TImageList* FImages;
    TImageList* FLargeImages;
    QList<TAction*> FActions;
};
