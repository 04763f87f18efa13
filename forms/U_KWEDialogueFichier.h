// Qt's own file dialog, in French whatever the machine's locale: Qt writes the dates and sizes of
// the listed files in the machine's locale (English on a machine set to "C"), so a model in front
// of the dialog's file model writes them in French. The dialog's texts come from Qt's French
// translations (installed at start-up).
#pragma once

class QFileDialog;

// Gives the dialog the French dates, sizes and types, and columns as wide as their captions;
// call before the dialog is shown.
void FranciserDialogueFichier(QFileDialog& Dialogue);
