// The readers of the update files: the version script of a base ("DB_<section>.ver") and the data
// file "donnees.ver". Both are Windows-1252 text whose lines end with CR LF or LF. The readers
// only parse: what a line asks for goes to a receiver (the update engine, or a recording one),
// and a data-file section becomes the list of statements that load it. Values of the data file
// reach a statement only as checked literals, names only as checked identifiers.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

// The lines of a Windows-1252 text file (CR LF or LF ends a line, a final line end adds no line).
// EInOutError when the file cannot be read.
QStringList LireLignesAnsi(const QString& Fichier);
QStringList DecouperLignesAnsi(const QByteArray& Octets);
// The existing file of that folder whose name matches the name of Chemin whatever its case; Chemin
// itself when none does. Either separator is accepted in Chemin.
QString TrouverFichierSansCasse(const QString& Chemin);

// The last version a script declares for a section: the first line that, without its blanks and
// upper-cased, holds NomSection + "=" gives the integer after its first "=". EGestion "Fichier
// script de mise à jour corrompu !" without such a line; EConvertError for a non-number.
int DerniereVersionScript(const QStringList& Lignes, const QString& NomSection);

// What the lines of a script ask for, in order.
class IRecepteurScriptMAJ {
public:
    virtual ~IRecepteurScriptMAJ() = default;
    // A section header met after the start one.
    virtual void SurSection(int Version) = 0;
    // A command: Commande is "MAJ=", "CHG=", "SQL=", "DAO=", "FCT=" or "EXE="; Argument the rest.
    virtual void SurCommande(const QString& Commande, const QString& Argument) = 0;
};

// The index of the line after the header "#Version"; EGestion "La version "%d" de la section
// "%s" est introuvable !" when there is none.
qsizetype DebutSectionScript(const QStringList& Lignes, int Version, const QString& NomSection);
// Reads the lines from Debut to the end and hands each header and command to the receiver. A line
// of unknown command raises EGestion "Type de commande de script erronnée "%s" !", a header that is
// no number the conversion error.
void ParcourirScript(const QStringList& Lignes, qsizetype Debut, IRecepteurScriptMAJ& Recepteur);

// The statements that load the section @Table of the data file: for MAJ= (Insertion) one INSERT
// per row, for CHG= one UPDATE per row, each with its row's text (for the waiting window).
// EGestion "Section "%s" non trouvée !" when the section is missing; EGestion for a table name,
// or a column name of a section that has rows, outside letters, digits and "_", or a MAJ= row that
// is not a list of literals. A column line with no row after it gives no statement.
struct TInstructionDonnees {
    QString Requete;
    QString Ligne;
    QString Colonnes;            // the column list of the statement
    bool ValeursLiees = false;   // MAJ=: the row's literals read as values (ValeursLigneDonnees)
    QVariantList Valeurs;
};
std::vector<TInstructionDonnees> InstructionsSectionDonnees(const QStringList& Lignes, const QString& Table,
                                                            bool Insertion);
// The same, each statement handed to Traiter as soon as its row is read (a refused row raises
// after the rows before it have been handed on).
void ParcourirSectionDonnees(const QStringList& Lignes, const QString& Table, bool Insertion,
                             const std::function<void(const TInstructionDonnees&)>& Traiter);

// The values of a MAJ= row of literals (separated by ","): texts, integers, decimals, NULL, TRUE
// (-1) and FALSE (0), as Jet reads them; false for a row holding a date or anything else, whose
// statement then runs as written.
bool ValeursLigneDonnees(const QString& Ligne, QVariantList& Valeurs);

// A text as a Jet literal: between double quotes, inner double quotes doubled.
QString LitteralTexteMAJ(const QString& Texte);
// Whether the name is made only of letters, digits and "_" and is not empty.
bool EstIdentifiantMAJ(const QString& Nom);
