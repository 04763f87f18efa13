/*
 * Builds a QTextDocument from RTF text in one pass, and finds bookmarks again in a finished
 * document. The scan keeps a stack of group states: braces push and pop it, and control words
 * change its top or are routed by the destination stored there. Text collects in a buffer with one
 * character format and goes into the document when that buffer is flushed, so a change of
 * character format has to flush first. Paragraph ends, rows and cells are only noted when met, and
 * the next block or cell is opened when more content needs it. Bookmarks travel as anchor names on
 * the character formats, which is where the lookup functions read them back.
 */
#include "core/U_KWERTF.h"
#include "platform/rtl/CodePage.h"
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <algorithm>
#include <vector>

namespace {

bool EstHexa(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// ASCII only, unlike QChar::isLetter: an accented letter right after a control word ends the word
// and is read as text.
bool EstLettreAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// ASCII digits only, because LireControle computes the value by subtracting u'0'; digits of other
// scripts would give wrong numbers.
bool EstChiffreRTF(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Characters that are no text of a paragraph: controls other than the tab, and the marks the
// document uses for its own structure (paragraph and frame separators, embedded objects).
bool EstCaractereInterdit(QChar c)
{
    // U+2028 is not in the list, so the line separator that \line sends through Texte is kept.
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC;
}

constexpr int LongueurMotMax = 32;
constexpr int DemiPointsMax = 3276;        // 1638 points, the largest size word processors offer
constexpr int TwipsMax = 31680;            // 22 inches: widths and spacings beyond are clamped
constexpr double TwipsParPixel = 15.0;     // 1440 twips per inch, 96 pixels per inch

// Where the plain characters of a group go. Caractere and FermerGroupe choose their action by it,
// and only Texte lets anything reach the document.
enum class Destination { Texte, TableFontes, TableCouleurs, SignetDebut, SignetFin, Ignoree };

// What a group inherits from its parent and gets back when it closes.
struct EtatRTF {
    Destination Dest = Destination::Texte;
    // May hold a number the font table does not define; FormatCaracteres then names no font.
    int Fonte = -1;          // index in the font table, -1 = default font
    int DemiPoints = 24;     // RTF's default size: 12 points
    bool Gras = false;
    bool Italique = false;
    bool Souligne = false;
    bool Barre = false;
    int Couleur = 0;         // index in the colour table, 0 = automatic
    Qt::Alignment Alignement = Qt::AlignLeft;
    int Interligne = 0;      // \sl: twips, negative = exact height, 0 = single
    bool SautPageAvant = false;
    bool DansTable = false;  // \intbl: the paragraph belongs to a table cell
    int OctetsParUnicode = 1;   // \ucN: fallback characters that follow a \uN
};

// Reads one text, once: Lire empties the document but not the reader's own tables and flags, so a
// second text needs a new instance.
class LecteurRTF {
public:
    LecteurRTF(const QString& rtf, QTextDocument& doc) : FRtf(rtf), FDoc(doc), FCurseur(&doc) {}

    void Lire()
    {
        FDoc.clear();
        FCurseur = QTextCursor(&FDoc);
        // The base state, which FermerGroupe keeps on the stack so that Courant() has an entry to
        // return even with unbalanced braces.
        FPile.push_back(EtatRTF());
        const qsizetype n = FRtf.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = FRtf.at(i);
            if (c == QLatin1Char('{')) {
                // Bookmarks and formats may change at a brace, so the text gathered so far goes in
                // with the format it started with.
                ViderTexte();
                // The new group starts as a copy of its parent. Past the limit nothing is pushed
                // and the group is only counted, so that its closing brace lowers the count
                // instead of removing the state of an enclosing group.
                if (FPile.size() < size_t(KWERTF::ProfondeurMax))
                    FPile.push_back(FPile.back());
                else
                    ++FGroupesIgnores;   // too deep: skipped with everything inside
                FDestinationEtoilee = false;
                FASauter = 0;
                ++i;
            } else if (c == QLatin1Char('}')) {
                ViderTexte();
                FermerGroupe();
                ++i;
            } else if (FGroupesIgnores > 0) {
                ++i;
            } else if (c == QLatin1Char('\\')) {
                i = LireControle(i + 1);
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i;   // raw line breaks are not content
            } else {
                Caractere(c);
                ++i;
            }
        }
        ViderTexte();
        // A paragraph ended by the final \par keeps its format; text after the last \par forms
        // the last paragraph.
        if (!FParagraphePendant)
            FCurseur.setBlockFormat(FormatParagraphe(Courant()));
    }

private:
    EtatRTF& Courant() { return FPile.back(); }

    // A closing brace completes whatever the group was collecting: a font name without its
    // semicolon, or a bookmark name. This must happen before the pop, while the group's own
    // destination can still be read.
    void FermerGroupe()
    {
        if (FGroupesIgnores > 0) {
            --FGroupesIgnores;
            return;
        }
        switch (Courant().Dest) {
        case Destination::TableFontes:
            ValiderFonte();
            break;
        case Destination::SignetDebut:
            OuvrirSignet();
            break;
        case Destination::SignetFin:
            FermerSignet();
            break;
        default:
            break;
        }
        // An extra closing brace never removes the document's own state.
        if (FPile.size() > 1)
            FPile.pop_back();
        FDestinationEtoilee = false;
        FASauter = 0;   // fallback characters of a \u never cross a group's end
    }

    // Reads a control word or symbol starting after the backslash; returns the next position.
    qsizetype LireControle(qsizetype i)
    {
        // For "\fs24 x" the word is "fs", the parameter 24, the blank is swallowed and the
        // position of "x" is returned.
        const qsizetype n = FRtf.size();
        if (i >= n)
            return i;
        if (!EstLettreAscii(FRtf.at(i)))
            return LireSymbole(i);
        qsizetype j = i;
        while (j < n && EstLettreAscii(FRtf.at(j)))
            ++j;
        // A word longer than any RTF word is no word: its letters are consumed, nothing is done.
        const bool motValide = j - i <= LongueurMotMax;
        const QString mot = motValide ? FRtf.mid(i, j - i) : QString();
        bool aParam = false;
        int param = 0;
        if (j < n && (FRtf.at(j) == QLatin1Char('-') || EstChiffreRTF(FRtf.at(j)))) {
            const bool negatif = FRtf.at(j) == QLatin1Char('-');
            qsizetype k = j + (negatif ? 1 : 0);
            const qsizetype debut = k;
            qint64 valeur = 0;
            while (k < n && EstChiffreRTF(FRtf.at(k))) {
                // Every digit is consumed; the value stops growing past the range of an int.
                if (valeur <= qint64(INT_MAX))
                    valeur = valeur * 10 + (FRtf.at(k).unicode() - u'0');
                ++k;
            }
            // A minus sign with no digit after it is not a parameter: j stays on it and the sign
            // is read next as ordinary text.
            if (k > debut) {
                // The last multiplication may have gone past INT_MAX, which qint64 still holds:
                // 99999999999 ends as 2147483647. Negating that also fits in an int.
                valeur = std::min(valeur, qint64(INT_MAX));
                param = int(negatif ? -valeur : valeur);
                aParam = true;
                j = k;
            }
        }
        if (j < n && FRtf.at(j) == QLatin1Char(' '))
            ++j;   // the delimiting blank belongs to the control word
        if (!motValide)
            return j;
        // Handled before MotControle, so the bytes are skipped whatever the destination; braces or
        // backslashes among them would otherwise upset the group stack. A length beyond the end of
        // the text stops at the end.
        if (mot == QLatin1String("bin") && aParam && param > 0)
            return j + std::min<qsizetype>(n - j, param);   // raw binary data: never text
        MotControle(mot, aParam, param);
        return j;
    }

    qsizetype LireSymbole(qsizetype i)
    {
        const QChar c = FRtf.at(i);
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            Caractere(c);
            return i + 1;
        case u'~':
            Caractere(QChar(0x00A0));
            return i + 1;
        case u'_':
            Caractere(QChar(0x2011));
            return i + 1;
        case u'-':
            return i + 1;   // optional hyphen: not shown
        case u'*':
            FDestinationEtoilee = true;
            return i + 1;
        // A backslash before a line break acts as \par, whereas a bare line break is ignored by
        // Lire.
        case u'\r':
        case u'\n':
            ViderTexte();
            Paragraphe();
            return i + 1;
        case u'\'': {
            // Both hexadecimal digits are required. Without them only the \' is consumed and what
            // follows is read as text.
            const bool ok = i + 2 < FRtf.size() && EstHexa(FRtf.at(i + 1)) && EstHexa(FRtf.at(i + 2));
            if (ok) {
                // "\'e9" gives byte 233, decoded on its own as one ANSI character.
                const int octet = QStringView(FRtf).mid(i + 1, 2).toInt(nullptr, 16);
                Caractere(AnsiByteToChar(static_cast<unsigned char>(octet)));
                return i + 3;
            }
            return i + 1;
        }
        default:
            return i + 1;
        }
    }

    // The order of the tests matters. Known destinations come before the \* test, so that
    // {\*\bkmkstart name} opens a bookmark while an unknown starred word has its group skipped.
    // Words that match no branch, such as those in an ignored group, have no effect.
    void MotControle(const QString& mot, bool aParam, int param)
    {
        EtatRTF& e = Courant();
        // A word that follows \u replaces one fallback character.
        if (FASauter > 0 && mot != QLatin1String("u")) {
            --FASauter;
            return;
        }
        // \b and \b1 switch a property on, \b0 switches it off.
        const bool active = !aParam || param != 0;
        if (mot == QLatin1String("fonttbl")) {
            e.Dest = Destination::TableFontes;
        } else if (mot == QLatin1String("colortbl")) {
            e.Dest = Destination::TableCouleurs;
        } else if (mot == QLatin1String("bkmkstart") || mot == QLatin1String("bkmkend")) {
            // A bookmark counts only in document text; inside another destination its name is
            // dropped.
            e.Dest = e.Dest == Destination::Texte
                         ? (mot == QLatin1String("bkmkstart") ? Destination::SignetDebut : Destination::SignetFin)
                         : Destination::Ignoree;
            FNomSignet.clear();
        } else if (mot == QLatin1String("stylesheet") || mot == QLatin1String("info")
                   || mot == QLatin1String("pict") || mot == QLatin1String("header")
                   || mot == QLatin1String("footer") || mot == QLatin1String("headerl")
                   || mot == QLatin1String("headerr") || mot == QLatin1String("footerl")
                   || mot == QLatin1String("footerr") || mot == QLatin1String("footnote")
                   || mot == QLatin1String("object") || mot == QLatin1String("listtable")
                   || mot == QLatin1String("listoverridetable") || mot == QLatin1String("pntext")
                   || mot == QLatin1String("fldinst") || mot == QLatin1String("xe")
                   || mot == QLatin1String("tc") || mot == QLatin1String("headerf")
                   || mot == QLatin1String("footerf")) {
            // Groups nested in this one inherit the value when Lire copies the state, and the
            // parent's destination returns at the closing brace.
            e.Dest = Destination::Ignoree;
        } else if (FDestinationEtoilee) {
            // An optional destination that this reader does not know: skip the whole group.
            e.Dest = Destination::Ignoree;
        } else if (e.Dest == Destination::TableFontes) {
            // Starts a font entry. Caractere gathers the name that follows, and ValiderFonte
            // stores the pair.
            if (mot == QLatin1String("f") && aParam)
                FFonteEnCours = param;
        } else if (e.Dest == Destination::TableCouleurs) {
            if (mot == QLatin1String("red"))
                FRouge = std::clamp(param, 0, 255);
            else if (mot == QLatin1String("green"))
                FVert = std::clamp(param, 0, 255);
            else if (mot == QLatin1String("blue"))
                FBleu = std::clamp(param, 0, 255);
            // Set by any word of the entry, so that an explicit black differs from an entry left
            // empty.
            FCouleurDefinie = true;
        } else if (e.Dest == Destination::Texte) {
            MotTexte(e, mot, aParam, param, active);
        }
        FDestinationEtoilee = false;
    }

    // Called only while the destination is Texte. Words that alter the character format flush the
    // buffer first; alignment and spacing need no flush, as they are read when the paragraph ends.
    void MotTexte(EtatRTF& e, const QString& mot, bool aParam, int param, bool active)
    {
        if (mot == QLatin1String("par")) {
            ViderTexte();
            Paragraphe();
        } else if (mot == QLatin1String("page")) {
            ViderTexte();
            Paragraphe();
            // Must follow Paragraphe: its PreparerBloc may open a pending block and would hand the
            // page break to the paragraph being ended instead of the next one.
            FSautPageSuivant = true;
        } else if (mot == QLatin1String("line")) {
            Texte(QChar(QChar::LineSeparator));
        } else if (mot == QLatin1String("tab")) {
            Texte(QLatin1Char('\t'));
        } else if (mot == QLatin1String("pard")) {
            // The buffered text has to go in at the present cursor, because clearing DansTable
            // lets PreparerBloc move the cursor out of the table.
            ViderTexte();
            e.Alignement = Qt::AlignLeft;
            e.Interligne = 0;
            e.SautPageAvant = false;
            e.DansTable = false;
        } else if (mot == QLatin1String("ql")) {
            e.Alignement = Qt::AlignLeft;
        } else if (mot == QLatin1String("qr")) {
            e.Alignement = Qt::AlignRight;
        } else if (mot == QLatin1String("qc")) {
            e.Alignement = Qt::AlignHCenter;
        } else if (mot == QLatin1String("qj")) {
            e.Alignement = Qt::AlignJustify;
        } else if (mot == QLatin1String("sl") && aParam) {
            e.Interligne = std::clamp(param, -TwipsMax, TwipsMax);
        } else if (mot == QLatin1String("pagebb")) {
            e.SautPageAvant = active;
        } else if (mot == QLatin1String("intbl")) {
            e.DansTable = true;
        } else if (mot == QLatin1String("trowd")) {
            FBordsCellules.clear();
        } else if (mot == QLatin1String("cellx") && aParam) {
            // Right edges of the cells in twips, not widths; DemarrerTable takes the differences.
            // Edges beyond the column limit are dropped.
            if (FBordsCellules.size() < size_t(KWERTF::ColonnesMax))
                FBordsCellules.push_back(std::clamp(param, 0, TwipsMax));
        } else if (mot == QLatin1String("cell")) {
            ViderTexte();
            FinCellule();
        } else if (mot == QLatin1String("row")) {
            // The row is only marked closed. AssurerCellule appends the next one when content for
            // it arrives, so the table gets no empty row at its end.
            ViderTexte();
            if (FTable)
                FLigneFermee = true;
        } else if (mot == QLatin1String("nestcell")) {
            // Tables inside a cell are read as paragraphs of the outer cell.
            ViderTexte();
            Paragraphe();
        } else if (mot == QLatin1String("plain")) {
            ViderTexte();
            const EtatRTF defaut;
            e.Fonte = defaut.Fonte;
            e.DemiPoints = defaut.DemiPoints;
            e.Gras = e.Italique = e.Souligne = e.Barre = false;
            e.Couleur = 0;
        } else if (mot == QLatin1String("b")) {
            ViderTexte();
            e.Gras = active;
        } else if (mot == QLatin1String("i")) {
            ViderTexte();
            e.Italique = active;
        } else if (mot == QLatin1String("ul")) {
            ViderTexte();
            e.Souligne = active;
        } else if (mot == QLatin1String("ulnone")) {
            ViderTexte();
            e.Souligne = false;
        } else if (mot == QLatin1String("strike")) {
            ViderTexte();
            e.Barre = active;
        } else if (mot == QLatin1String("fs") && aParam && param > 0) {
            ViderTexte();
            e.DemiPoints = std::min(param, DemiPointsMax);
        } else if (mot == QLatin1String("f") && aParam) {
            ViderTexte();
            e.Fonte = param;
        } else if (mot == QLatin1String("cf") && aParam) {
            ViderTexte();
            e.Couleur = param;
        } else if (mot == QLatin1String("uc") && aParam && param >= 0) {
            e.OctetsParUnicode = std::min(param, 8);
        } else if (mot == QLatin1String("u") && aParam) {
            Texte(QChar(char16_t(std::clamp(param, -32768, 65535) & 0xFFFF)));
            FASauter = e.OctetsParUnicode;
        } else if (mot == QLatin1String("emdash")) {
            Texte(QChar(0x2014));
        } else if (mot == QLatin1String("endash")) {
            Texte(QChar(0x2013));
        } else if (mot == QLatin1String("lquote")) {
            Texte(QChar(0x2018));
        } else if (mot == QLatin1String("rquote")) {
            Texte(QChar(0x2019));
        } else if (mot == QLatin1String("ldblquote")) {
            Texte(QChar(0x201C));
        } else if (mot == QLatin1String("rdblquote")) {
            Texte(QChar(0x201D));
        } else if (mot == QLatin1String("bullet")) {
            Texte(QChar(0x2022));
        }
    }

    // A plain character of the RTF text.
    void Caractere(QChar c)
    {
        // Tested before the destination, so a skipped character is lost wherever it would have
        // gone.
        if (FASauter > 0) {
            --FASauter;
            return;
        }
        switch (Courant().Dest) {
        case Destination::Texte:
            Texte(c);
            break;
        case Destination::TableFontes:
            if (c == QLatin1Char(';'))
                ValiderFonte();
            else
                FNomFonte += c;
            break;
        case Destination::TableCouleurs:
            if (c == QLatin1Char(';')) {
                // Entries are numbered by position. In ";\red255\green0\blue0;" entry 0 is an
                // invalid QColor, meaning automatic, and entry 1 is red.
                FCouleurs.append(FCouleurDefinie ? QColor(FRouge, FVert, FBleu) : QColor());
                FRouge = FVert = FBleu = 0;
                FCouleurDefinie = false;
            }
            break;
        case Destination::SignetDebut:
        case Destination::SignetFin:
            FNomSignet += c;
            break;
        case Destination::Ignoree:
            break;
        }
    }

    // Runs at the semicolon and again when the group closes. The second run finds number -1 and an
    // empty name and stores nothing. A number defined twice keeps the later name.
    void ValiderFonte()
    {
        const QString nom = FNomFonte.trimmed();
        if (FFonteEnCours >= 0 && !nom.isEmpty())
            FFontes.insert(FFonteEnCours, nom);
        FNomFonte.clear();
        FFonteEnCours = -1;
    }

    // From here on, new text carries the name until FermerSignet removes it. Several bookmarks can
    // be open at once and may overlap, since they form a list and not a stack. A bookmark around
    // no text leaves no trace in the document.
    void OuvrirSignet()
    {
        const QString nom = FNomSignet.trimmed();
        if (!nom.isEmpty() && !FSignetsOuverts.contains(nom))
            FSignetsOuverts.append(nom);
        FNomSignet.clear();
    }

    void FermerSignet()
    {
        FSignetsOuverts.removeAll(FNomSignet.trimmed());
        FNomSignet.clear();
    }

    // ---- Tables ----

    // Before text or a paragraph end: enters, goes on in or leaves the table as the paragraph's
    // \intbl says, then opens the paragraph left pending by the previous \par.
    void PreparerBloc()
    {
        // The table is settled before the pending paragraph, since starting or leaving a table
        // clears FParagraphePendant; the other order would insert an extra empty block.
        if (Courant().DansTable)
            AssurerCellule();
        else if (FTable)
            QuitterTable();
        if (FParagraphePendant) {
            FCurseur.insertBlock();
            FParagraphePendant = false;
            FBlocSautPage = FSautPageSuivant;
            FSautPageSuivant = false;
        }
    }

    // Puts the cursor in the cell that is to receive content: starts a table, a new row or the
    // next cell. If none of these is due, the cursor is already in the right cell and stays there.
    void AssurerCellule()
    {
        if (!FTable) {
            DemarrerTable();
        } else if (FLigneFermee) {
            FTable->appendRows(1);
            ++FLigne;
            FColonne = 0;
            FLigneFermee = false;
            FCelluleSuivante = false;
            // A row that defines more cells widens the whole table; one with fewer leaves the
            // columns as they are.
            const int colonnes = std::min<int>(int(FBordsCellules.size()), KWERTF::ColonnesMax);
            if (colonnes > FTable->columns())
                FTable->appendColumns(colonnes - FTable->columns());
            FCurseur = FTable->cellAt(FLigne, 0).lastCursorPosition();
        } else if (FCelluleSuivante) {
            // The cell after the last one ended: a column more, up to the limit; past it the
            // text of extra cells goes on in the last cell.
            if (FColonne >= FTable->columns()) {
                if (FTable->columns() < KWERTF::ColonnesMax)
                    FTable->appendColumns(1);
                // With 2 columns and FColonne at 2, the appended column makes 3 and the index
                // stays 2. At the limit it falls back to the last column.
                FColonne = FTable->columns() - 1;
            }
            FCelluleSuivante = false;
            FCurseur = FTable->cellAt(FLigne, FColonne).lastCursorPosition();
        }
    }

    void DemarrerTable()
    {
        // At least one column, even when no \cellx came before the text.
        const int colonnes = std::clamp<int>(int(FBordsCellules.size()), 1, KWERTF::ColonnesMax);
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(2);
        // False only when no edge was given, in which case no widths are set.
        if (int(FBordsCellules.size()) == colonnes) {
            QList<QTextLength> largeurs;
            int precedent = 0;
            for (int bord : FBordsCellules) {
                const int largeur = bord - precedent;
                // Edges that do not increase give no usable width, so all widths are dropped and
                // the layout chooses them. Edges 1500 and 4500 give 1500 and 3000 twips, that is
                // 100 and 200 pixels.
                if (largeur <= 0) {
                    largeurs.clear();
                    break;
                }
                largeurs.append(QTextLength(QTextLength::FixedLength, largeur / TwipsParPixel));
                precedent = bord;
            }
            tf.setColumnWidthConstraints(largeurs);
        }
        if (FParagraphePendant) {
            // The table follows the paragraph closed by the last \par.
            FParagraphePendant = false;
        } else if (!FCurseur.block().text().isEmpty()) {
            // Text not ended by \par is still waiting for its paragraph format, and the cursor is
            // about to leave it.
            FCurseur.setBlockFormat(FormatParagraphe(Courant()));
        }
        // insertTable moves the cursor into the first cell, matching the row and column set to 0
        // below.
        FTable = FCurseur.insertTable(1, colonnes, tf);
        FLigne = 0;
        FColonne = 0;
        FLigneFermee = false;
        FCelluleSuivante = false;
    }

    void FinCellule()
    {
        if (Courant().Dest != Destination::Texte)
            return;
        AssurerCellule();   // a \cell without \intbl still ends a cell
        if (FParagraphePendant) {
            // "text\par\cell": the \cell ends an empty last paragraph of the cell.
            FCurseur.insertBlock();
            FParagraphePendant = false;
        }
        // The last paragraph of a cell has no \par of its own, so the \cell gives it its format.
        FCurseur.setBlockFormat(FormatParagraphe(Courant()));
        FBlocSautPage = false;
        // May now equal the column count. AssurerCellule settles that only if another cell begins,
        // so the last \cell of a row adds no column. Two \cell in a row still leave an empty cell,
        // as the second one moves on before ending it.
        ++FColonne;
        FCelluleSuivante = true;
    }

    void QuitterTable()
    {
        // Qt keeps a block after a table, and this is its first position. As that block already
        // exists, the pending flag is cleared so that no further one is inserted.
        FCurseur.setPosition(FTable->lastPosition() + 1);
        FTable = nullptr;
        FParagraphePendant = false;
    }

    // ---- Text ----

    // Text of the document, gathered until the format or the paragraph changes.
    void Texte(QChar c)
    {
        if (Courant().Dest != Destination::Texte || EstCaractereInterdit(c))
            return;
        // Comes before the character is stored, so that the cursor stands in the right block or
        // cell by the time ViderTexte inserts the buffer.
        PreparerBloc();
        // The format is fixed by the first character; later changes reach the text only after a
        // flush.
        if (FTampon.isEmpty())
            FFormatTampon = FormatCaracteres(Courant());
        FTampon += c;
    }

    void ViderTexte()
    {
        if (FTampon.isEmpty())
            return;
        FCurseur.insertText(FTampon, FFormatTampon);
        FTampon.clear();
    }

    // Formats the current block but leaves the next one pending, so a final \par adds no empty
    // paragraph. In "a\par\par b" the second \par opens and ends an empty block, which gives three
    // blocks.
    void Paragraphe()
    {
        if (Courant().Dest != Destination::Texte)
            return;
        PreparerBloc();
        FCurseur.setBlockFormat(FormatParagraphe(Courant()));
        FParagraphePendant = true;
    }

    QTextCharFormat FormatCaracteres(const EtatRTF& e) const
    {
        QTextCharFormat f;
        // Text without \f keeps the document's default font and names none.
        const auto it = e.Fonte >= 0 ? FFontes.constFind(e.Fonte) : FFontes.constEnd();
        if (it != FFontes.constEnd())
            f.setFontFamilies(QStringList{*it});
        // \fs counts half points: 24 gives 12 points.
        f.setFontPointSize(e.DemiPoints / 2.0);
        f.setFontWeight(e.Gras ? QFont::Bold : QFont::Normal);
        f.setFontItalic(e.Italique);
        f.setFontUnderline(e.Souligne);
        f.setFontStrikeOut(e.Barre);
        // Index 0, an index outside the table and an automatic entry all leave the text without a
        // colour of its own.
        if (e.Couleur > 0 && e.Couleur < FCouleurs.size() && FCouleurs.at(e.Couleur).isValid())
            f.setForeground(FCouleurs.at(e.Couleur));
        // These names are the only record of bookmarks in the document; ListeSignets and
        // PositionSignet depend on them.
        if (!FSignetsOuverts.isEmpty())
            f.setAnchorNames(FSignetsOuverts);
        return f;
    }

    QTextBlockFormat FormatParagraphe(const EtatRTF& e) const
    {
        QTextBlockFormat f;
        f.setAlignment(e.Alignement);
        // \sl360 asks for at least 24 pixels, \sl-360 for exactly 24, and 0 leaves the line height
        // unset.
        if (e.Interligne > 0)
            f.setLineHeight(e.Interligne / TwipsParPixel, QTextBlockFormat::MinimumHeight);
        else if (e.Interligne < 0)
            f.setLineHeight(-e.Interligne / TwipsParPixel, QTextBlockFormat::FixedHeight);
        if (e.SautPageAvant || FBlocSautPage)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return f;
    }

    // A reference, not a copy: the text must outlive the reader.
    const QString& FRtf;
    QTextDocument& FDoc;
    QTextCursor FCurseur;
    std::vector<EtatRTF> FPile;
    int FGroupesIgnores = 0;
    bool FDestinationEtoilee = false;
    bool FParagraphePendant = false;
    // Set by \page; PreparerBloc moves it to FBlocSautPage when it opens the next block.
    bool FSautPageSuivant = false;
    bool FBlocSautPage = false;
    int FASauter = 0;
    QString FTampon;
    QTextCharFormat FFormatTampon;
    QHash<int, QString> FFontes;
    int FFonteEnCours = -1;
    QString FNomFonte;
    QList<QColor> FCouleurs;
    int FRouge = 0, FVert = 0, FBleu = 0;
    bool FCouleurDefinie = false;
    QString FNomSignet;
    QStringList FSignetsOuverts;
    std::vector<int> FBordsCellules;
    // Null outside a table. The document owns the table; this is only a pointer to it.
    QTextTable* FTable = nullptr;
    int FLigne = 0;
    int FColonne = 0;
    bool FLigneFermee = false;
    // A \cell has ended the cell under the cursor, and FColonne already points to the one after
    // it.
    bool FCelluleSuivante = false;
};

} // namespace

// Looks only at the opening characters after any leading white space; an empty text gives false.
bool KWERTF::EstRTF(const QString& Texte)
{
    qsizetype i = 0;
    while (i < Texte.size() && Texte.at(i).isSpace())
        ++i;
    return QStringView(Texte).mid(i).startsWith(QLatin1String("{\\rtf"));
}

// Replaces the whole content of Document and does not call EstRTF: plain text passed here would
// lose its line breaks.
void KWERTF::Charger(const QString& Rtf, QTextDocument& Document)
{
    LecteurRTF(Rtf, Document).Lire();
}

// Names come in order of first appearance. One bookmark can span several fragments or blocks,
// hence the duplicate test.
QStringList KWERTF::ListeSignets(const QTextDocument& Document)
{
    QStringList noms;
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (const QString& nom : it.fragment().charFormat().anchorNames())
                if (!noms.contains(nom))
                    noms.append(nom);
    return noms;
}

// Returns the start and the position just after the end, or -1 and -1 when the name is absent.
// Fragments at 5 with length 3 and at 10 with length 4 give 5 and 14, so whatever lies between
// them is included.
QPair<int, int> KWERTF::PositionSignet(const QTextDocument& Document, const QString& Nom)
{
    int debut = -1;
    int fin = -1;
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().anchorNames().contains(Nom))
                continue;
            if (debut < 0)
                debut = f.position();
            fin = f.position() + f.length();
        }
    }
    return {debut, fin};
}
