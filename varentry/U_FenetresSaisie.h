// Sizes of the quick-entry application's dialogs: a dialog of fixed size (no maximise, no
// stretch) wide enough for its caption in the window's title bar, and the file dialog's columns
// and side panel wide enough for their French titles.
#pragma once

class QFileDialog;
class QWidget;

// Fixes the dialog's size: its layout's size, at least LargeurMin x HauteurMin pixels and wide
// enough for its caption (with the title bar's buttons); no maximise or minimise button. Called
// again when the caption changes (the flags are then left as they are).
void FixerTailleDialogueSaisie(QWidget& Dialogue, int LargeurMin, int HauteurMin = 0);
// Each time the dialog shows: its list's columns as wide as their titles (and their usual
// width), its side panel as wide as its places' names; a dialog widened for them stays centred.
void AjusterColonnesDialogueFichier(QFileDialog& Dialogue);
// Places a dialog about to be shown in the middle of the screen's free area (the screen of
// Reference, else the primary one), its title bar never above the screen's top, whatever the
// place of a window below it.
void CentrerDialogueSaisie(QWidget& Dialogue, const QWidget* Reference = nullptr);
