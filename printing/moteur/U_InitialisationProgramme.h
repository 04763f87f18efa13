// Start-up wiring shared by every program of the family: the layers below leave hooks for what
// needs windows or printing (warning boxes, macro script, rich-text module, theme, text
// listings, the connection-problem dialog, PDF protection defaults); this fills them all.
//
// What a program's main() does, in this order:
//   1. TApplication application(argc, argv); QApplication::setApplicationName(...);
//      (the command line, read by KWEParametre on first use, is then known)
//   2. InitialiserServicesProgramme();   // the hooks below, and the PDF protection defaults
//   3. InitialiserUniteDemarrage();      // rich-text module, default font, then the start-up
//                                        // sequence (log, trace warning, theme, macros...),
//                                        // which calls the hooks set in 2
//   4. the program's windows;
//   5. ViderProtectionPDF() before returning (the owner password is emptied at the end).
#pragma once

// Registers, in the core and forms layers:
// - the printing services of the windows (text listings through TQRTexte) and the preview
//   window of TQRTexte (OuvrirPrevisuGen) and of the data windows' reports;
// - the connection-problem dialog of the web-service engine (TFormErreurServeur);
// - the start-up hooks: rich-text module (TDataModuleRTF), theme module (TDataModuleTheme),
//   macro script (ChargerMacros), warning box (KweMessageDlg, OK only);
// - the message boxes of KWEExecuter (warning or information) and of KWEZip (warning);
// - the display of an exception that escapes an event handler (AfficherErreurNonTraitee);
// then sets the PDF protection defaults from the command line (InitialiserProtectionPDF).
// Calling it again registers the same things again.
void InitialiserServicesProgramme();
