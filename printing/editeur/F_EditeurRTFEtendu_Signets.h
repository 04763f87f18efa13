// Bookmark routines of the rich-text editor: showing or hiding them, a name taken from the
// selection, inserting one as " NAME " typed at the cursor.
#pragma once
#include <QString>

class TWPRichText;

// Bookmarks shown or hidden in the document, which is laid out again; nothing without a document.
void AfficherSignetsRTF(TWPRichText* RichText, bool Visible);
// The selection's trimmed text in capitals, empty without a non-blank selection; with a name the
// selection is dropped and the cursor put at its start.
QString NomSignetSelectionRTF(TWPRichText* RichText);
// A new bookmark Nom holding " Nom " at the cursor, then the visibility applied; nothing when a
// bookmark of that name exists. True when it was inserted.
bool InsererSignetRTF(TWPRichText* RichText, const QString& Nom, bool Visible);
