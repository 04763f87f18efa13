/*
 * Turns the rows of a data grid into tab-separated text for the clipboard and draws sort arrows in
 * column titles. For a copy, the visible fields are gathered first, then the dataset itself is
 * moved from record to record while the field objects are read; a guard object puts the position
 * and the grid's drawing back when a static cursor is asked for. For titles, the last character of
 * the caption selects the arrow, and the title cell is then repainted entirely.
 */
#include "forms/U_KWEGrid.h"

#include "core/U_KWEFormater.h"
#include "forms/U_KWEUtilsTheme.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>

namespace {

// One value of the copy: no line break, tab or double quote may reach the clipboard, so that
// each record stays one line and each value one cell.
QString ValeurCopiee(TField& f)
{
    QString v;
    // The type decides the text: booleans give O or N, and currency goes through the amount
    // format. A date displayed as 30/12/1899, day zero of TDateTime, is copied as an empty cell.
    if (f.DataType() == ftBoolean)
        v = f.AsBoolean() ? QStringLiteral("O") : QStringLiteral("N");
    else if (f.DataType() == ftDate || f.DataType() == ftTime || f.DataType() == ftDateTime)
        v = f.Text() == QStringLiteral("30/12/1899") ? QString() : f.Text();
    else if (IsCurrencyType(f.DataType()))
        v = KWEFormater::Nombre(f.AsCurrency().ToDouble(), atcMonnetaire);
    else
        v = f.Text();
    // The pair goes first so that it becomes one space; handled character by character, it would
    // leave two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QLatin1Char('\t'), QLatin1Char(' '));
    v.remove(QLatin1Char('"'));
    return v;
}

// Restores what a static-cursor copy changed, whatever happens during the walk.
class TCopieStatique {
public:
    TCopieStatique(TDBGrid& grille, TDataSet& ds, bool actif) : FGrille(grille), FDs(ds), FActif(actif)
    {
        if (!FActif)
            return;
        // The bookmark is taken before anything moves; an empty dataset has no record to mark.
        FSignet = FDs.IsEmpty() ? NoBookmark : FDs.GetBookmark();
        FDessin = FGrille.DefaultDrawing();
        FDs.DisableControls();
        FGrille.SetDefaultDrawing(false);
    }
    ~TCopieStatique()
    {
        if (!FActif)
            return;
        // An exception leaving a destructor would end the program, and the two calls below must
        // run in any case.
        try {
            if (FSignet != NoBookmark && FDs.BookmarkValid(FSignet))
                FDs.GotoBookmark(FSignet);
        } catch (const Exception&) {
            // The record may have gone meanwhile; the grid stays where the walk ended.
        }
        // Drawing is restored before the controls are enabled, so the grid wakes up in its usual
        // mode and already on the original record.
        FGrille.SetDefaultDrawing(FDessin);
        FDs.EnableControls();
    }
    TCopieStatique(const TCopieStatique&) = delete;
    TCopieStatique& operator=(const TCopieStatique&) = delete;

private:
    TDBGrid& FGrille;
    TDataSet& FDs;
    bool FActif;
    // Stays NoBookmark for an empty dataset, in which case there is nowhere to return to.
    TBookmark FSignet = NoBookmark;
    bool FDessin = true;
};

}   // namespace

QString KWEGrid::TexteDBGrid(TDBGrid& DBGrid, bool CurseurStatic)
{
    TDataSet* ds = DBGrid.DataSet();
    if (!DBGrid.DataSource() || !ds)
        return QString();
    // The grid's fields that a visible column shows, with that column's caption.
    std::vector<TField*> champs;
    QStringList titres;
    // Cells follow the order of the grid's fields, not that of its columns. The break keeps a
    // field shown by two visible columns from being copied twice; the first one gives the caption.
    for (int i = 0; i < DBGrid.FieldCount(); ++i) {
        TField* f = DBGrid.Fields(i);
        for (int c = 0; c < DBGrid.Columns().Count(); ++c) {
            TColumn* col = DBGrid.Columns()[c];
            if (col->Visible() && col->FieldName().compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                champs.push_back(f);
                titres << (col->Title().Caption().isEmpty() ? f->DisplayLabel() : col->Title().Caption());
                break;
            }
        }
    }
    const QString finLigne = QStringLiteral("\r\n");
    QString texte;
    if (DBGrid.Options() & dgTitles)
        texte += titres.join(QLatin1Char('\t')) + finLigne;
    // A closed dataset has no rows to walk, but the title line is still returned.
    if (!ds->Active())
        return texte;
    // Declared before the walk so that its destructor runs on return as well as on an exception.
    TCopieStatique statique(DBGrid, *ds, CurseurStatic);
    // Reads whichever record is current, so the dataset must be positioned before each call.
    auto ligne = [&] {
        QStringList valeurs;
        for (TField* f : champs)
            valeurs << ValeurCopiee(*f);
        texte += valeurs.join(QLatin1Char('\t')) + finLigne;
    };
    TBookmarkList& selection = DBGrid.SelectedRows();
    // The selection counts from two rows up: with a single selected row, the whole dataset is
    // copied. Selected rows come out in the order of the list.
    if ((DBGrid.Options() & dgMultiSelect) && selection.Count() > 1) {
        for (int i = 0; i < selection.Count(); ++i) {
            // A selected record may have disappeared since; it is skipped.
            if (!ds->BookmarkValid(selection[i]))
                continue;
            ds->GotoBookmark(selection[i]);
            ligne();
        }
    } else {
        // Without a static cursor, the dataset stays at its end after this loop.
        ds->First();
        while (!ds->Eof()) {
            ligne();
            ds->Next();
        }
    }
    // A program reading the clipboard as a null-terminated string would stop at such a character.
    texte.remove(QChar(0));
    return texte;
}

void KWEGrid::CopierDBGridDansClipBoard(TDBGrid* DBGrid, bool CurseurStatic)
{
    if (!DBGrid || !DBGrid->DataSource() || !DBGrid->DataSet())
        return;
    // The text is complete before the clipboard is touched, so a failed walk leaves its former
    // contents.
    const QString texte = TexteDBGrid(*DBGrid, CurseurStatic);
    QGuiApplication::clipboard()->setText(texte);
}

void KWEGrid::AfficherIconeColonneTrie(TDBGrid& Grid, QPainter& Canvas, int ACol, bool ColonneTitreEnCours)
{
    TColumn* col = Grid.Columns()[ACol];
    if (!col)
        return;
    const QString titre = col->Title().Caption();
    if (titre.isEmpty())
        return;
    const QChar fin = titre.back();
    if (fin != QLatin1Char('>') && fin != QLatin1Char('<'))
        return;
    // "Nom >" becomes "Nom" with image 0; a final "<" selects image 1. Trimming removes the space
    // left before the mark.
    AjouterImageTitre(Grid, Canvas, ACol, fin == QLatin1Char('>') ? 0 : 1, titre.chopped(1).trimmed(), false,
                      ColonneTitreEnCours);
}

// The two sort arrows of the title row: a small triangle pointing up (A to Z) or down (Z to A).
static void DessinerFleche(QPainter& p, const QRect& zone, int numImage)
{
    // The triangle is 8 wide and 6 high, set 2 pixels in and centred vertically: in a zone 20 high
    // starting at 0, it runs from y = 7 to 13.
    const int x = zone.left() + 2;
    const int y = zone.top() + (zone.height() - 6) / 2;
    QPolygon tri;
    if (numImage == 0)
        tri << QPoint(x, y + 6) << QPoint(x + 8, y + 6) << QPoint(x + 4, y);
    else
        tri << QPoint(x, y) << QPoint(x + 8, y) << QPoint(x + 4, y + 6);
    // Pen and brush are changed without being put back; the caller's save() and restore() see to
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawPolygon(tri);
}

void KWEGrid::AjouterImageTitre(TDBGrid& Grid, QPainter& Canvas, int ACol, int NumImage, const QString& Titre,
                                bool ContourOmbre, bool ColTitreEnCours)
{
    TColumn* col = Grid.Columns()[ACol];
    const QRect cellule = Grid.TitleRect(ACol);
    if (!col || cellule.isEmpty())
        return;
    const QFont police = col->Title().Font();
    const QFontMetrics fm(police);
    const int largeurTitre = fm.horizontalAdvance(Titre.trimmed());
    // A title of 60 pixels needs a cell of 78 when its column is the current one, 82 otherwise.
    // Leaving here, before any painting, keeps what the grid has drawn. An empty title skips the
    // test.
    if (!Titre.trimmed().isEmpty() && cellule.width() < largeurTitre + 18 + (ColTitreEnCours ? 0 : 4))
        return;
    Canvas.save();
    // Covers the title already drawn, sort mark included.
    Canvas.fillRect(cellule, KWEUtilsTheme::ObtenirCouleurFondCellule(atcFixe, Grid.FixedColor(), attDefaut));
    Canvas.setFont(police);
    Canvas.setPen(Qt::black);
    const TAlignment alignement = col->Title().Alignment();
    const QRect texte = cellule.adjusted(2, 0, -2, 0);
    const Qt::Alignment a = alignement == taRightJustify ? Qt::AlignRight
        : alignement == taCenter                        ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    Canvas.drawText(texte, int(a | Qt::AlignVCenter) | Qt::TextSingleLine, Titre);
    if (NumImage >= 0) {
        // For a left-aligned title of 60 in a cell starting at 100, the text begins at 102 and the
        // arrow zone at 166. A centred title puts it 4 pixels past half the text width from the
        // middle.
        int x = 0;
        if (alignement == taRightJustify)
            x = cellule.right() - 12;
        else if (alignement == taCenter)
            x = cellule.center().x() + largeurTitre / 2 + 4;
        else
            x = texte.left() + largeurTitre + 4;
        DessinerFleche(Canvas, QRect(x, cellule.top(), 12, cellule.height()), NumImage);
    }
    if (ContourOmbre) {
        // Light lines at the top and left and darker ones at the bottom and right give the relief;
        // the darker ones are drawn last and win the shared corners.
        const QRect r = cellule.adjusted(0, 0, -1, -1);
        Canvas.setPen(Qt::white);
        Canvas.drawLine(r.topLeft(), r.topRight());
        Canvas.drawLine(r.topLeft(), r.bottomLeft());
        Canvas.setPen(QColor(0xAC, 0xA8, 0x99));   // 10070188
        Canvas.drawLine(r.bottomLeft(), r.bottomRight());
        Canvas.drawLine(r.topRight(), r.bottomRight());
    }
    Canvas.restore();
}
