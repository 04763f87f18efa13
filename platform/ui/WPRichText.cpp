/*
 * Runs a text editor whose layout is computed for a pretend paint device, so that changing the
 * device's dpi zooms fonts, widths and heights together. SetZoom swaps the device, and Reformater
 * redoes the layout, the bookmark highlights and the display. Bookmarks exist only as anchor names
 * on character formats: PositionSignet finds them by walking the document's fragments, and
 * insertion, jumps, removal, highlighting and typing rely on it. The table methods work on the
 * table around the text cursor and convert between twips and pixels at 96 dpi.
 */
#include "platform/ui/WPRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextTable>
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {

// A twip is 1/1440 inch, so at 96 dpi a pixel is 1440 / 96 = 15 twips.
constexpr double TwipsParPixel = 15.0;

// A device of no surface whose resolution is the screen's 96 dpi times the zoom: the document is
// laid out for it and drawn on the widget, which scales everything by the zoom.
class TPeripheriqueZoom : public QPaintDevice {
public:
    // A zoom of 150 gives 96 * 150 / 100 = 144 dpi; the lower bound of 1 keeps metric() from
    // dividing by zero.
    explicit TPeripheriqueZoom(int zoom) : FDpi(std::max(1, 96 * zoom / 100)) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return FDpi;
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            // Millimetres at 25.4 per inch, in integers: at 96 dpi, 254000 / 960 = 264.
            return 1000 * 254 / (10 * FDpi);
        case PdmNumColors:
            return 0x7FFFFFFF;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int FDpi;
};

} // namespace

TWPRichText::TWPRichText(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    AppliquerPeripherique();
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (FSignetsVisibles)
            MettreAJourSignets();
    });
}

TWPRichText::~TWPRichText()
{
    // The layout must not keep the device once it is gone.
    if (document() && document()->documentLayout())
        document()->documentLayout()->setPaintDevice(nullptr);
}

void TWPRichText::AppliquerPeripherique()
{
    auto nouveau = std::make_unique<TPeripheriqueZoom>(FZoom);
    // The layout takes the new device before the move frees the old one, so it never points to a
    // dead device.
    document()->documentLayout()->setPaintDevice(nouveau.get());
    FPeripherique = std::move(nouveau);
}

void TWPRichText::SetZoom(int Pourcentage)
{
    FZoom = std::max(1, Pourcentage);
    AppliquerPeripherique();
    Reformater();
    if (SurZoom)
        SurZoom();
}

void TWPRichText::Reformater()
{
    if (document()->documentLayout()->paintDevice() != FPeripherique.get())
        AppliquerPeripherique();   // a new document came with a layout of its own
    document()->markContentsDirty(0, document()->characterCount());
    MettreAJourSignets();
    viewport()->update();
}

void TWPRichText::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        const int pas = e->angleDelta().y() > 0 ? 10 : -10;
        // Wheel zoom stays between 10 and 500, while SetZoom itself only raises values below 1.
        SetZoom(std::clamp(FZoom + pas, 10, 500));
        e->accept();
        return;
    }
    QTextEdit::wheelEvent(e);
}

void TWPRichText::keyPressEvent(QKeyEvent* e)
{
    const QTextCursor c = textCursor();
    const QStringList noms = c.charFormat().anchorNames();
    // Typed text takes the format at the caret, which would extend a bookmark ending there, so
    // names that end at the caret are dropped. With a bookmark over 10 to 15, text typed at 15
    // stays outside and text typed at 12 joins it. Keys without text, such as arrows, and typing
    // over a selection skip this step.
    if (!e->text().isEmpty() && !c.hasSelection() && !noms.isEmpty()) {
        QStringList restants;
        for (const QString& nom : noms)
            if (PositionSignet(nom).second != c.position())
                restants << nom;
        if (restants.size() != noms.size()) {
            QTextCharFormat f = c.charFormat();
            f.setAnchorNames(restants);
            if (restants.isEmpty())
                f.clearProperty(QTextFormat::AnchorName);
            // Without a selection this changes only the format of the next insertion, not text
            // already present.
            setCurrentCharFormat(f);
        }
    }
    QTextEdit::keyPressEvent(e);
}

void TWPRichText::SetOptionsAffichage(int Options)
{
    FOptions = Options;
    QTextOption o = document()->defaultTextOption();
    QTextOption::Flags f = o.flags();
    // Only these two bits act on the display; the whole value is still kept for OptionsAffichage.
    f.setFlag(QTextOption::ShowLineAndParagraphSeparators, Options & OptionMarquesParagraphe);
    f.setFlag(QTextOption::ShowTabsAndSpaces, Options & OptionTabulations);
    o.setFlags(f);
    document()->setDefaultTextOption(o);
    Reformater();
}

// ---- Bookmarks ----

void TWPRichText::SetSignetsVisibles(bool Visibles)
{
    FSignetsVisibles = Visibles;
    Reformater();
}

// Names come in document order, each once, even when formatting inside a bookmark splits its text
// into several fragments.
QStringList TWPRichText::ListeSignets() const
{
    QStringList noms;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (const QString& nom : it.fragment().charFormat().anchorNames())
                if (!noms.contains(nom))
                    noms.append(nom);
    return noms;
}

// The span runs from the start of the first fragment with the name to the end of the last:
// fragments at 10-14 and 14-20 give (10, 20). The end is exclusive.
QPair<int, int> TWPRichText::PositionSignet(const QString& Nom) const
{
    int debut = -1;
    int fin = -1;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().anchorNames().contains(Nom))
                continue;
            if (debut < 0)
                debut = f.position();
            fin = f.position() + f.length();
        }
    return {debut, fin};
}

// Extra selections belong to the view, so this neither alters the document nor raises textChanged,
// whose handler calls it. With bookmarks hidden, the empty list wipes the old highlights.
void TWPRichText::MettreAJourSignets()
{
    QList<QTextEdit::ExtraSelection> marques;
    if (FSignetsVisibles) {
        for (const QString& nom : ListeSignets()) {
            const auto p = PositionSignet(nom);
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(document());
            s.cursor.setPosition(p.first);
            s.cursor.setPosition(p.second, QTextCursor::KeepAnchor);
            s.format.setBackground(QColor(200, 220, 255));
            s.format.setForeground(QColor(0, 0, 160));
            marques.append(s);
        }
    }
    setExtraSelections(marques);
}

bool TWPRichText::InsererSignet(const QString& Nom, const QString& Texte)
{
    if (Nom.isEmpty() || SignetExiste(Nom) || Texte.isEmpty())
        return false;
    QTextCursor c = textCursor();
    QTextCharFormat f = c.charFormat();
    QTextCharFormat marque = f;
    // This replaces all names in the copied format, so text inserted inside another bookmark
    // carries only Nom.
    marque.setAnchorNames(QStringList{Nom});
    c.insertText(Texte, marque);
    // What is typed next is no longer part of the bookmark.
    QTextCharFormat suite = f;
    suite.setAnchorNames(QStringList());
    suite.clearProperty(QTextFormat::AnchorName);
    c.setCharFormat(suite);
    setTextCursor(c);
    setCurrentCharFormat(suite);
    MettreAJourSignets();
    return true;
}

bool TWPRichText::AllerAuSignet(const QString& Nom)
{
    const auto p = PositionSignet(Nom);
    if (p.first < 0)
        return false;
    QTextCursor c(document());
    c.setPosition(p.first);
    setTextCursor(c);
    ensureCursorVisible();
    viewport()->update();
    return true;
}

bool TWPRichText::SupprimerSignet(const QString& Nom)
{
    const auto p = PositionSignet(Nom);
    if (p.first < 0)
        return false;
    QTextCursor c(document());
    c.setPosition(p.first);
    c.setPosition(p.second, QTextCursor::KeepAnchor);
    // The name lives only on this text, so removing the text removes the bookmark.
    c.removeSelectedText();
    setTextCursor(c);
    MettreAJourSignets();
    return true;
}

// ---- Tables ----

QTextTable* TWPRichText::TableCourante() const
{
    return textCursor().currentTable();
}

void TWPRichText::CellulesSelectionnees(int& Ligne, int& NbLignes, int& Colonne, int& NbColonnes) const
{
    // Outside a table all four stay 0. A selection over several cells reports its rectangle;
    // otherwise the cursor's cell counts with its spans: a cell at row 1, column 0 merged over two
    // columns gives 1, 1, 0, 2.
    Ligne = NbLignes = Colonne = NbColonnes = 0;
    QTextTable* t = TableCourante();
    if (!t)
        return;
    const QTextCursor c = textCursor();
    if (c.hasComplexSelection()) {
        c.selectedTableCells(&Ligne, &NbLignes, &Colonne, &NbColonnes);
        return;
    }
    const QTextTableCell cell = t->cellAt(c);
    Ligne = cell.row();
    Colonne = cell.column();
    NbLignes = cell.rowSpan();
    NbColonnes = cell.columnSpan();
}

bool TWPRichText::FractionnerTable()
{
    QTextTable* t = TableCourante();
    if (!t)
        return false;
    const int ligne = t->cellAt(textCursor()).row();
    // A split at row 0 would leave no first table. With 5 rows and the cursor in row 2, rows 0 and
    // 1 stay and 3 rows move.
    if (ligne <= 0)
        return false;
    const int lignes = t->rows() - ligne;
    const int colonnes = t->columns();
    // The cells from the cursor's row on, kept one by one...
    QList<QTextDocumentFragment> cellules;
    for (int r = ligne; r < t->rows(); ++r)
        for (int col = 0; col < colonnes; ++col) {
            const QTextTableCell cell = t->cellAt(r, col);
            QTextCursor s = cell.firstCursorPosition();
            s.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cellules.append(s.selection());
        }
    const QTextTableFormat format = t->format();
    QTextCursor c(document());
    // The edit block makes the removal and the rebuilding a single undo step. The cells were
    // copied beforehand because removeRows deletes their text.
    c.beginEditBlock();
    t->removeRows(ligne, lignes);
    // ...come back in a second table after an empty paragraph.
    c.setPosition(t->lastPosition() + 1);
    c.insertBlock();
    QTextTable* seconde = c.insertTable(lignes, colonnes, format);
    for (int i = 0; i < cellules.size(); ++i) {
        // Cells were saved row by row, so with 3 columns item 4 goes to row 1, column 1.
        QTextCursor dans = seconde->cellAt(i / colonnes, i % colonnes).firstCursorPosition();
        dans.insertFragment(cellules.at(i));
    }
    c.endEditBlock();
    setTextCursor(seconde->cellAt(0, 0).firstCursorPosition());
    return true;
}

int TWPRichText::LargeurColonneTwips(int Colonne) const
{
    QTextTable* t = TableCourante();
    if (!t || Colonne < 0 || Colonne >= t->columns())
        return 0;
    const QList<QTextLength> l = t->format().columnWidthConstraints();
    // Fixed widths are stored in pixels at 96 dpi whatever the zoom, so 100 gives 1500 twips.
    if (Colonne < l.size() && l.at(Colonne).type() == QTextLength::FixedLength)
        return qRound(l.at(Colonne).rawValue() * TwipsParPixel);
    // The shown width, back at 100 %.
    const QTextTableCell cell = t->cellAt(0, Colonne);
    const QRectF r = document()->documentLayout()->blockBoundingRect(
        document()->findBlock(cell.firstPosition()));
    // A column shown 150 pixels wide at 150 % is 150 * 15 * 100 / 150 = 1500 twips.
    return qRound(r.width() * TwipsParPixel * 100.0 / FZoom);
}

void TWPRichText::SetLargeurColonneTwips(int Colonne, int Twips)
{
    QTextTable* t = TableCourante();
    if (!t || Colonne < 0 || Colonne >= t->columns())
        return;
    QTextTableFormat f = t->format();
    QList<QTextLength> l = f.columnWidthConstraints();
    // Columns without a constraint get a variable one, so fixing this column leaves their widths
    // automatic.
    while (l.size() < t->columns())
        l.append(QTextLength());
    l[Colonne] = QTextLength(QTextLength::FixedLength, std::max(1, Twips) / TwipsParPixel);
    f.setColumnWidthConstraints(l);
    t->setFormat(f);
    Reformater();
}

int TWPRichText::HauteurLigneTwips() const
{
    const QTextBlockFormat f = textCursor().blockFormat();
    return f.lineHeightType() == QTextBlockFormat::FixedHeight ? qRound(f.lineHeight() * TwipsParPixel) : 0;
}

void TWPRichText::SetHauteurLignesTwips(int Ligne, int NbLignes, int Twips)
{
    QTextTable* t = TableCourante();
    if (!t)
        return;
    QTextCursor c(document());
    c.beginEditBlock();
    // Rows past the table's end are ignored. 300 twips become a fixed height of 20 pixels; zero or
    // a negative value returns to single spacing.
    for (int r = Ligne; r < Ligne + NbLignes && r < t->rows(); ++r)
        for (int col = 0; col < t->columns(); ++col) {
            const QTextTableCell cell = t->cellAt(r, col);
            for (QTextBlock b = document()->findBlock(cell.firstPosition());
                 b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
                QTextCursor bc(b);
                // setBlockFormat replaces the whole format, so the height is changed on a copy of
                // the block's own, which keeps alignment and margins.
                QTextBlockFormat bf = b.blockFormat();
                if (Twips > 0)
                    bf.setLineHeight(Twips / TwipsParPixel, QTextBlockFormat::FixedHeight);
                else
                    bf.setLineHeight(0, QTextBlockFormat::SingleHeight);
                bc.setBlockFormat(bf);
            }
        }
    c.endEditBlock();
}
