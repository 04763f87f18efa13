// The data grid of the data windows: the platform grid plus a copy menu on its top-left cell
// ("Copier dans Excel", "Copier dans presse papier") with an export icon, sort arrows drawn in the
// titles, scroll bars that can be hidden, and the right-button rule (a right press first moves
// the current cell as a left press would; a grid whose Tag is 123 ignores the right button).
// The copy to a spreadsheet writes an .xlsx file in the user's temporary folder and hands it to
// the desktop (xdg-open), where the original drove the spreadsheet application.
#pragma once
#include "platform/ui/DBGrid.h"

#include <QIcon>
#include <QStringList>
#include <functional>

class QAction;

namespace U_FicheBDD {

class TDBGrid : public ::TDBGrid {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Adds dgTitleClick (every data-window grid takes title clicks).
    void Loaded();
    // Does nothing while the grid is being copied.
    void Repaint() override;
    // "Copier dans presse papier": the rows on the clipboard, under a waiting window.
    void CopierDansPressePapier();
    // "Copier dans Excel": the clipboard copy, then the rows written to a workbook that the
    // desktop opens. Any failure shows "Echec de l'ouverture de l'application Excel !".
    void CopierVersExcel();

    bool CopieEnCours() const { return FCopieEnCours; }
    bool CacherScrollBars() const { return FCacherScrollBars; }
    void SetCacherScrollBars(bool value);
    bool GestionIconeTrieAuto = false;
    QMenu* PopupMenuCopier() const { return FPopupMenuCopier; }
    const QIcon& Icone() const { return FIcone; }

    // Writes tab-separated lines (the clipboard's form) to an .xlsx file, one cell per value:
    // numbers written in the French form become numbers, everything else stays text. Raises
    // Exception when the file cannot be written or has too many rows.
    static void EcrireClasseur(const QString& fichier, const QStringList& lignes);
    // Hands the written workbook to the desktop; tests replace it. Returns false when the
    // document could not be handed over.
    static inline std::function<bool(const QString& fichier)> OuvrirClasseur;

protected:
    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& client) override;
    void AfterDrawCell(QPainter& canvas, const QRect& rect, TGridCoord cell) override;

private:
    void ExporterClasseur();

    QMenu* FPopupMenuCopier = nullptr;   // Qt parent: this
    QIcon FIcone;
    bool FCopieEnCours = false;
    bool FCacherScrollBars = false;
    Qt::ScrollBarPolicy FPolitiqueH = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy FPolitiqueV = Qt::ScrollBarAsNeeded;
};

}   // namespace U_FicheBDD

// Copies a grid to the clipboard as the data windows do for Ctrl+C: through the grid's own copy
// when it is a data-window grid, else straight with KWEGrid under the waiting window.
void CopierGrillePressePapier(::TDBGrid* Grille);
