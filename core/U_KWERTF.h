// Reads and writes rich text (RTF) over a QTextDocument, for the rich-text memos, the comment zones
// and the text editor: paragraphs with their alignment, line spacing and page breaks, the
// character formatting bold, italic, underline, strike-out, font name, font size and colour,
// tables (rows of cells with their widths) and bookmarks. "\'hh" bytes are Windows-1252 characters
// and "\uN" UTF-16 units; unknown destinations (pictures, style sheets, fields' instructions...)
// are skipped, unknown control words ignored.
//
// A bookmark lives in the document as the text it covers: every fragment of that text carries the
// bookmark's name among the anchor names of its character format. A bookmark that covers no text
// has nothing to carry it and is dropped on reading.
//
// RTF is outside input: the reader never recurses, keeps at most ProfondeurMax nested groups (the
// content of deeper groups is skipped), reads at most 32 letters of a control word, clamps
// numbers to the range of their use and keeps at most ColonnesMax cells per table row.
#pragma once
#include <QPair>
#include <QString>
#include <QStringList>

class QTextDocument;

class KWERTF {
public:
    KWERTF() = delete;

    static constexpr int ProfondeurMax = 256;
    static constexpr int ColonnesMax = 63;
    // Width of the text between the margins of an A4 page with 1420-twip margins: the width that
    // tables of no fixed column width share when written.
    static constexpr int LargeurTexteTwips = 11906 - 2 * 1420;

    // True when the text begins with "{\rtf" (after leading blanks and line breaks).
    static bool EstRTF(const QString& Texte);
    // Replaces the document's content with the rich text. A final "\par" closes the last
    // paragraph without opening an empty one (as rich-edit controls read it). Missing closing
    // braces are tolerated, extra ones ignored.
    static void Charger(const QString& Rtf, QTextDocument& Document);
    // The document as RTF (ANSI code page 1252, "\par" and CR LF after each paragraph).
    static QString Generer(const QTextDocument& Document);

    // Names of the document's bookmarks, in the order where they start.
    static QStringList ListeSignets(const QTextDocument& Document);
    // Start and end positions of the bookmark's text; (-1, -1) when there is no such bookmark.
    static QPair<int, int> PositionSignet(const QTextDocument& Document, const QString& Nom);
};
