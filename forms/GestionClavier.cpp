/*
 * Puts keyboard handlers of its own in front of those of a window. The constructor saves the
 * window's two handlers and installs its own, which treat the key first and then call the saved
 * ones with whatever is left of it. Handlers assigned to the window later replace these, so the
 * window's own must be set before the component is created. F7 and F8 act on the data set and on
 * the tree view in turn, and either may be absent.
 */
#include "forms/GestionClavier.h"

#include "forms/U_KWEInfosFenetre.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeView>

TGestionClavier::TGestionClavier(TForm* AOwner) : QObject(AOwner), FOwner(AOwner), FGardienOwner(AOwner)
{
    if (!FOwner)
        return;
    FOwner->SetKeyPreview(true);
    AncGestKeyDown = FOwner->OnKeyDown;
    AncGestKeyPress = FOwner->OnKeyPress;
    FOwner->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { GestKeyDown(key, shift); };
    FOwner->OnKeyPress = [this](QChar& key) { GestKeyPress(key); };
}

TGestionClavier::~TGestionClavier()
{
    // The window keeps its own handlers when the component goes before it. When the component goes
    // with its window (a child destroyed by the window's destruction), the window's own part is
    // already destroyed and nothing is given back.
    if (auto* owner = FGardienOwner ? dynamic_cast<TForm*>(FGardienOwner.data()) : nullptr) {
        owner->OnKeyDown = AncGestKeyDown;
        owner->OnKeyPress = AncGestKeyPress;
    }
}

// Enter breaks the line in a multi-line editor and may press a button, so both keep it. With no
// focused widget the casts give null and Entree alone decides.
bool TGestionClavier::EntreeApplicable() const
{
    if (!Entree)
        return false;
    QWidget* actif = QApplication::focusWidget();
    return !qobject_cast<QTextEdit*>(actif) && !qobject_cast<QPlainTextEdit*>(actif)
        && !qobject_cast<QAbstractButton*>(actif);
}

// Nothing happens without an open data set. EAbandonDeplacement ends the move before the
// after-handler is reached; another exception passes on to the caller.
void TGestionClavier::DeplacerEnreg(TTypeDeplacement type)
{
    TDataSet* ds = DataSource ? DataSource->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    if (SurAvantDeplacementEnreg) {
        try {
            SurAvantDeplacementEnreg(this, type);
        } catch (const EAbandonDeplacement&) {
            return;
        }
    }
    switch (type) {
    case tdFirst: ds->First(); break;
    case tdPrior: ds->Prior(); break;
    case tdNext: ds->Next(); break;
    case tdLast: ds->Last(); break;
    }
    if (SurApresDeplacementEnreg)
        SurApresDeplacementEnreg(this, type);
}

void TGestionClavier::DeplacerNoeud(bool suivant, bool extremite)
{
    if (!TreeView || !TreeView->model() || !TreeView->currentIndex().isValid())
        return;
    QModelIndex cible;
    if (!extremite) {
        cible = suivant ? TreeView->indexBelow(TreeView->currentIndex()) : TreeView->indexAbove(TreeView->currentIndex());
    } else if (!suivant) {
        cible = TreeView->model()->index(0, 0);
    } else {
        // The last node shown: down from the last top-level node through expanded children.
        QAbstractItemModel* m = TreeView->model();
        cible = m->index(m->rowCount() - 1, 0);
        // With top-level nodes A and B, B expanded over b1 and b2, the walk starts at B and ends
        // at b2.
        for (QModelIndex dessous = TreeView->indexBelow(cible); dessous.isValid(); dessous = TreeView->indexBelow(cible))
            cible = dessous;
    }
    // Past either end, or in an empty tree, the target is invalid and the current node stays.
    if (cible.isValid())
        TreeView->setCurrentIndex(cible);
}

void TGestionClavier::GestKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const bool maj = shift & Qt::ShiftModifier;
    if (key == Qt::Key_F7 || key == Qt::Key_F8) {
        const bool suivant = key == Qt::Key_F8;
        DeplacerEnreg(suivant ? (maj ? tdLast : tdNext) : (maj ? tdFirst : tdPrior));
        DeplacerNoeud(suivant, maj);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && EntreeApplicable()) {
        // The saved handler below then receives 0; F7 and F8 are passed on to it unchanged.
        key = 0;
        KWEInfosFenetre::FocaliserSuivant(FOwner, true);
    }
    if (AncGestKeyDown)
        AncGestKeyDown(key, shift);
}

void TGestionClavier::GestKeyPress(QChar& key)
{
    if (key == QLatin1Char('\r') && EntreeApplicable())
        key = QChar();
    if (AncGestKeyPress)
        AncGestKeyPress(key);
}
