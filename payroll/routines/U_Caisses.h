// The firm's fund data kept in step with the maker's: the common copy (C_PAIE) refreshed from the
// reference base (C_PAIEZX) when the payroll commons open, the dossier's remittance bodies and
// fund rubriques when a dossier opens, and the fund update files (".cai") of the payroll-parameter
// update. Rows whose version is 0 are the firm's own and are never overwritten. Every value read
// from a file or a base is bound. Main thread.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/rtl/Variant.h"

// The fund-data version of the reference base (first row of its VERSION_CAISSE).
int VersionCaisseReference();
// Refreshes the common fund types, fund lines, DUCS labels and fund rates from the reference base
// when its version is above the common one, then raises the common version.
void MAJDonneesCaisses();
// Copies the common remittance body BdxCode into the dossier's rows of that code (none added);
// from pay year 2015 on, the fund type "#URS_ALSMO" becomes "URSSAF".
void MAJBordereauDossier(const QString& BdxCode);
// Attaches the rubriques the maker added to its funds since the dossier's fund version to every
// establishment using that fund and not having the rubrique on any fund; one log line each.
void AjouterNouvellesRubriquesCaisses();
// Applies the fund update file Fichier (Windows-1252, records C, L, R, T) to the tables of the base
// named BDD. False with a message when the file is missing. A "T" or "R" line whose number fields
// do not convert raises EConvertError; the lines before it stay applied.
bool MAJCaissesDepuisFichier(const QString& Fichier, QStringList& Messages, const QString& BDD);

// ---- Reading a fund update file ----
// One column written by a record.
struct TColonneCaisse {
    QString Nom;
    Variant Valeur;
};
// What one record asks: the table, its key, the columns set on the row found or added, the
// columns a new row starts with, the message it adds.
struct TEnregistrementCaisse {
    QChar Type;
    QString Table;
    std::vector<TColonneCaisse> Cles;
    std::vector<TColonneCaisse> Colonnes;
    std::vector<TColonneCaisse> Nouvelle;
    QString Message;
};
// Reads one line of a fund update file; false for a kind other than C, L, R, T (the line is
// skipped). Raises EConvertError for a number field of "R" or "T" that is not one.
bool LireEnregistrementCaisse(const QString& Ligne, TEnregistrementCaisse& Enreg);
