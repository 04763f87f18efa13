// The description of one base the programs open (a common base, a reference dossier base, a TEMP
// model, a server schema): its tables with their columns, key and other indexes, and the rows a
// fresh installation holds. The installation, the tests and the benchmarks build every base from
// these descriptions; the descriptions themselves are the text files of installation/bases/,
// read by LireDescriptionBase.
//
// Text form (UTF-8, one directive a line, blanks around words ignored, "#" starts a comment line):
//   BASE C_COMMUN                 the base's name (logical name DB_C_COMMUN)
//   VERSION 240                   the structure version the program expects (default 1)
//   TABLE CABINET                 a table; the lines below up to the next TABLE or LIGNE are its own
//   LU the firm record            what reads it (free text)
//   CLE CAB_CODE;DOS_CODE         the key columns
//   COLONNE CAB_CODE T10          a column and its kind: Tn text of n characters (1-255), M memo,
//                                 L long integer, A counter, F float, C currency, B Boolean,
//                                 D date-time
//   INDEX NOM COL1;COL2           another index
//   LIGNE VERSION                 a row of a table described above, and its values:
//   VALEUR VER_NUM 240            integers, "." decimals, O/N Booleans, yyyy-mm-dd dates, texts as
//                                 written to the end of the line (an absent column stays null)
//   ETAPE 2 EXE=TMajIndex...      a line of the version script that brings a base of the version
//                                 before to this one (2 to the base's VERSION): a command MAJ=,
//                                 CHG=, SQL=, DAO=, FCT= or EXE= with its argument; a version's
//                                 lines run in the order given
#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

// A column "NOM:Kn" (see the kinds above), listed in Colonnes separated by blanks.
struct TTableBase {
    QString Nom;
    QString LuPar;                 // what reads the table
    QString Cle;                   // key columns, ";"-separated ("" for none)
    QString Colonnes;              // "CAB_CODE:T10 CAB_RS:T50 ..."
    QStringList AutresIndex = {};  // "NOM=COL1;COL2"
};

// One row: column -> value (QString, int, double, bool, QDate; an absent column stays null).
struct TLigneBase {
    QString Table;
    std::vector<std::pair<QString, QVariant>> Valeurs;
};

// A line of the version script and the version whose section holds it.
struct TEtapeVersion {
    int Version = 0;
    QString Commande;   // "EXE=TMajIndexEcrituresDues"
};

struct TDescriptionBase {
    QString Nom;   // "C_COMMUN": logical name DB_C_COMMUN, structure file DB_C_COMMUN.STRUCT
    std::vector<TTableBase> Tables;
    std::vector<TLigneBase> Lignes;
    int VersionStructure = 1;   // the "#STRUCTURE VERSION" line of the structure file
    QString Schema = {};        // MariaDB: the schema's name when imposed
    std::vector<TEtapeVersion> Etapes = {};   // what the version script runs on an older base

    QString NomLogique() const { return QStringLiteral("DB_") + Nom; }
    QString FichierStructure() const { return NomLogique() + QStringLiteral(".STRUCT"); }
    const TTableBase* Table(const QString& NomTable) const;
};

struct TColonneBase {
    QString Nom;
    QChar Genre;
    int Taille = 0;
};

std::vector<TColonneBase> ColonnesDe(const TTableBase& t);
// The name of a column "NOM:Kn", in upper case.
QString NomColonne(const QString& Colonne);
// Whether the table holds the column (names compared without case).
bool TableAColonne(const TTableBase& t, const QString& Colonne);

// Adds to d the tables of Autre that it lacks (with their rows) and, to the tables both hold, the
// columns d lacks (a counter joins as a plain integer: a table keeps its one key). d's rows stay.
void CompleterDescription(TDescriptionBase& d, const TDescriptionBase& Autre);

// Reads a description in the text form above; Source names it in the messages. EGestion
// "Description de base "<source>", ligne <n> : <cause>" for a line it cannot take (unknown
// directive, a name outside letters, digits and "_", a kind or size out of range, a table or
// column described twice, a key, index or value naming an unknown column, a value that is not of
// its column's kind, a row before any table, a step outside 2 to the base's version or whose line
// is no script command), or "... : nom de base absent" without BASE.
TDescriptionBase LireDescriptionBase(const QByteArray& Texte, const QString& Source);

// The text form of a description (what LireDescriptionBase reads back to the same description).
QByteArray EcrireDescriptionBase(const TDescriptionBase& Description);
