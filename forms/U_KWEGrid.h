// Grid services: the rows of a data grid copied to the clipboard as tab-separated text, and the
// title of a grid column drawn with a sort arrow (a title ending in ">" sorts A to Z, "<" Z to A).
#pragma once
#include <QString>

class QPainter;
class TDBGrid;

class KWEGrid {
public:
    KWEGrid() = delete;

    // Puts the grid's rows on the clipboard (nothing without a data source or a dataset). With
    // CurseurStatic the current record comes back afterwards and the grid does not follow the
    // walk (controls disabled, default drawing off), also after a failure.
    static void CopierDBGridDansClipBoard(TDBGrid* DBGrid, bool CurseurStatic);
    // The text that CopierDBGridDansClipBoard puts on the clipboard: a title line when the grid
    // shows titles, then one line per row, cells separated by tabs, lines ended by CR LF.
    static QString TexteDBGrid(TDBGrid& DBGrid, bool CurseurStatic);

    // Draws, on the painter of the grid's title row, the title of column ACol without its
    // trailing ">" or "<" and the matching arrow; nothing for a title without one.
    static void AfficherIconeColonneTrie(TDBGrid& Grid, QPainter& Canvas, int ACol, bool ColonneTitreEnCours);
    // Draws Titre in the title cell of column ACol with image NumImage (0: A to Z, 1: Z to A, -1:
    // none) placed after the text; nothing when the cell is too narrow for the title and the
    // image. ContourOmbre adds a raised border.
    static void AjouterImageTitre(TDBGrid& Grid, QPainter& Canvas, int ACol, int NumImage, const QString& Titre,
                                  bool ContourOmbre, bool ColTitreEnCours);
};
