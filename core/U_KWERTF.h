// Reads and writes rich text (RTF) over a QTextDocument, for the rich-text memos of the
// framework: paragraphs with their alignment and the character formatting bold, italic,
// underline, strike-out, font name, font size and colour. "\'hh" bytes are Windows-1252
// characters and "\uN" UTF-16 units; unknown destinations (pictures, style sheets, fields'
// instructions...) are skipped, unknown control words ignored.
#pragma once
#include <QString>

class QTextDocument;

class KWERTF {
public:
    KWERTF() = delete;

    // True when the text begins with "{\rtf" (after leading blanks and line breaks).
    static bool EstRTF(const QString& Texte);
    // Replaces the document's content with the rich text. A final "\par" closes the last
    // paragraph without opening an empty one (as rich-edit controls read it). Missing closing
    // braces are tolerated, extra ones ignored.
    static void Charger(const QString& Rtf, QTextDocument& Document);
    // The document as RTF (ANSI code page 1252, "\par" and CR LF after each paragraph).
    static QString Generer(const QTextDocument& Document);
};
