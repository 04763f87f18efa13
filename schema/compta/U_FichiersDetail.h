// The detail files of the tax forms (".det"), kept in a dossier's folder and read and written by
// the statements: line 1 is the header (an instruction text, "#", the column definitions separated
// by ";", then optionally "|" and the recovery buttons), each following line one record of
// ";"-separated values.
//
// A file keeps its text encoding: a byte-order mark decides it (UTF-8, UTF-16 little or big
// endian) and is written back; without one the file is Windows-1252. Lines end with CR LF when
// written (CR LF, LF or a lone CR are read); a final line end adds no line. A file is rewritten
// through the saving routine (TFichierSur): beside itself, then renamed over the old one, so a
// failure (a full disk) leaves it as it was; a link at its name is neither read nor written
// through (the dossier folder is shared).
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

enum class TEncodageDetail { Ansi, Utf8, Utf16LE, Utf16BE };

struct TFichierDetail {
    TEncodageDetail Encodage = TEncodageDetail::Ansi;
    QStringList Lignes;
};

// The lines of a detail file's bytes. EInOutError when the bytes after a byte-order mark are not
// valid text of that encoding (such a file is never rewritten).
TFichierDetail DecoderFichierDetail(const QByteArray& Octets);
// The bytes of a detail file: the mark of its encoding, then each line followed by CR LF.
QByteArray EncoderFichierDetail(const TFichierDetail& Fichier);
// Reads a file; EInOutError when it cannot be read or decoded, or its name is a link.
TFichierDetail LireFichierDetail(const QString& Chemin);
// Writes the file beside its name and renames it over the old one (permissions kept);
// EInOutError with the cause on failure (a link at the name included), the old file then
// unchanged.
void EcrireFichierDetail(const QString& Chemin, const TFichierDetail& Fichier);
// Reads the file, hands its lines to Modifier and, when it answers true, writes them back in the
// file's own encoding; the result is Modifier's.
bool ModifierFichierDetail(const QString& Chemin, const std::function<bool(QStringList& Lignes)>& Modifier);

// The column names of a header line: the text before the first "|", after the first "#" when
// there is one, split at ";"; the name of a definition is the text after its first ")", trimmed,
// up to the first blank, without a leading "-" (empty without ")"). A ";" that ends the text ends
// the last definition and adds no column.
QStringList ColonnesEnteteDetail(const QString& Entete);
// The number of values of a record: its ";" + 1, a final ";" ending the last value (as the
// rewritten records end) rather than opening one more.
int NombreValeursDetail(const QString& Ligne);

// Brings the lines of a detail file to the columns of its template's header. False when nothing
// changes: a header with the template's columns (same count, every template column present, names
// compared without regard to case) leaves the file as it is, whatever its records. Otherwise
// line 1 becomes the template's; when the first
// record's value count is not the template's but is the file's own column count, every record is
// written again in template order (each value followed by ";", a column the file lacks empty,
// a column the template lacks dropped; a blank line stays blank). EGestion "Le fichier "<Nom>"
// comporte trop de différence pour être mis à jour !" when the first record matches neither.
bool AlignerColonnesDetail(QStringList& Lignes, const QString& EnteteModele, const QString& Nom);

// Replaces line 1 by the header (a file without lines gets it as its only line).
void RemplacerEnteteDetail(QStringList& Lignes, const QString& Entete);

// Adds the two rate columns "(Taux n°6) AUT3" and "(Taux n°7) AUT4" after the column " AUT2 DOUBLE;"
// of a management-centre detail file, and the values "0;0" at their place in every record (a
// record shorter than the columns before them is completed with empty values; a blank line stays
// blank). False, lines unchanged, without lines, without " AUT2 DOUBLE;" in line 1, or when it
// already holds " AUT3 DOUBLE;".
bool AjouterTauxDetailOG(QStringList& Lignes);

// Removes every line (line 1 included) whose text before the first ";" (the whole line without
// one) equals Valeur; false when none does.
bool SupprimerLignesDetail(QStringList& Lignes, const QString& Valeur);

// The year folder and the template name of a dossier detail file "<form>_DET<n>-1_<year>.det":
// the name up to its first "-" followed by "-1.det", and the four characters after the first "_"
// that follows that "-". False when the name has no "-" or the year is not four digits.
bool ModeleFichierDetail(const QString& NomFichier, QString& Annee, QString& NomModele);
