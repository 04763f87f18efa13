// Keyboard component of a window: F7 / F8 move to the previous / next record of a data source or
// node of a tree view (with Shift: the first / last one), and, when Entree is on, Enter moves the
// focus to the next control (except in a memo or on a button). It takes the window's key preview
// and chains the window's own key handlers after its own.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QTreeView;
class TDataSource;
class TForm;

enum TTypeDeplacement { tdFirst, tdPrior, tdNext, tdLast };

using TDeplacementEnreg = std::function<void(QObject* Sender, TTypeDeplacement TypeDeplacement)>;

// Thrown by a SurAvantDeplacementEnreg handler to abandon the move quietly (the record stays).
struct EAbandonDeplacement {};

class TGestionClavier : public QObject {
    Q_OBJECT
public:
    // Owner: the window whose keys are handled (also the Qt parent).
    explicit TGestionClavier(TForm* AOwner);
    ~TGestionClavier() override;

    TDataSource* DataSource = nullptr;   // not owned
    QPointer<QTreeView> TreeView;        // not owned
    bool Entree = false;
    TDeplacementEnreg SurAvantDeplacementEnreg;
    TDeplacementEnreg SurApresDeplacementEnreg;

private:
    void GestKeyDown(int& key, Qt::KeyboardModifiers shift);
    void GestKeyPress(QChar& key);
    bool EntreeApplicable() const;
    void DeplacerEnreg(TTypeDeplacement type);
    void DeplacerNoeud(bool suivant, bool extremite);

    TForm* FOwner;
    // The owner seen as a plain object, cleared once it is gone: the handlers are given back only
    // to a window that still is one (not to one whose own part its destruction has already run).
    QPointer<QObject> FGardienOwner;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> AncGestKeyDown;
    std::function<void(QChar& key)> AncGestKeyPress;
};
