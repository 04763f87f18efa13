// What the web users write into the operations journal (SYNCHRO_ENREG of the web copy) is read
// here before anything of it reaches the local dossier: a statement is run only when it is one
// UPDATE, INSERT INTO or DELETE FROM on "DB_D_COMPTA" whose every table, in any position (sub-
// queries, joins, parentheses, lists), is one the accounting code writes; the check reads the
// statement as written and again as the dossier's engine will run it, with the project's SQL
// tokenizer. The comments of the rows ("CPLC" account changes, "CCOR" entry numbers) are read
// into values. Needs Qt Core, the tokenizer and the Jet stand-in's reading of dates.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// The dossier tables a journal statement may write: those the accounting code writes itself.
// Upper case, sorted; the one list every check uses.
const QStringList& TablesDossierSynchro();
bool EstTableDossierSynchro(const QString& Table);

// How a statement's text is read: as written (Jet), or as the engine runs it (the SQLite text of
// the Jet stand-in and of SQLite; MySQL's, before the escaping of the literals' content).
enum class TLectureSynchro { Jet, SQLite, MySQL };

// Checks one journal statement as written before it is run on SE_BASE. True when it may run;
// otherwise Motif tells why (in French, for the integration's error list). Refused: another base
// than "DB_D_COMPTA"; anything but one UPDATE, INSERT INTO or DELETE FROM (Jet's "DELETE * FROM"
// and "DELETE T.* FROM T" included); a table, anywhere, outside TablesDossierSynchro or
// qualified by another name; a place the check cannot read as a table where one stands; a
// sub-query where a table stands (a derived table); a bracketed or back-quoted name that is not
// a plain name (letters, digits, "_", blanks); a named sub-query (WITH); a server variable ("@");
// a function outside the few scalar functions journal statements use (no aggregate), or
// qualified by a schema; a "." before a number or a name that starts with a digit; a sequence's
// value (NEXT/PREVIOUS VALUE FOR, NEXTVAL, LASTVAL, SETVAL); a LIKE whose pattern is not one
// literal of at most 64 characters with "*" or "%" at its ends only, or with ESCAPE; more than 8
// LIKE; REGEXP, RLIKE, GLOB, MATCH, SOUNDS; "||" (no Jet operator: SQLite joins texts with it,
// MySQL reads OR); comments, a second statement, an open quote, control characters; two texts
// side by side, which MySQL reads as one.
// As written, before any engine translates it, a statement holds at most 2,000 elements, 64
// operators, 64 function calls and 16 levels of parentheses: beyond, it is refused at once; and
// no literal date before the year 100 or after 9999 (#...#, DATEVALUE or DATESERIAL of
// literals, read as the stand-in reads them), nor the word INTERVAL, nor a name in a list of
// VALUES outside a sub-query (Jet reads it as a parameter, MySQL as the new row's value), nor
// "= NULL" or "<> NULL" followed by an operator (which the rewriting into IS NULL reads otherwise
// on each engine).
bool ControlerInstructionSynchro(const QString& Base, const QString& Requete, QString& Motif);
// The same check of the text an engine runs (TKWEDAL::TexteActionGarde), without the measures
// of the text as written, which the translation may lengthen; in MySQL's text, a function only
// Jet knows (IIF, LEN, NZ, DATESERIAL, TIMESERIAL, DATEVALUE), which the translation left, is
// refused too, and the functions the translation writes for date arithmetic (TIMESTAMPADD,
// TIMESTAMPDIFF, TRUNCATE, DATE_ADD, TO_DAYS, LAST_DAY, ELT, INTERVAL), for the failures it
// provokes (EXP), for Jet's Date() (CURDATE) and Len() (CHAR_LENGTH) are taken there only, as is a REGEXP of one
// literal expression (a LIKE as the translation writes it, counted with the LIKE). Tables, when
// given, receives the tables the statement names (upper case).
bool ControlerTexteMoteurSynchro(const QString& Texte, TLectureSynchro Lecture, QString& Motif,
                                 QStringList* Tables = nullptr);

// A "CPLC" comment: the kind letter, "§" and the account ("C": an account). Without "§" the
// account is what follows the first character. False for an empty comment.
bool LireCommentaireCPLC(const QString& Commentaire, QChar& Genre, QString& Compte);

// A "CCOR" comment: the local entry number; 0 when the text is not a whole number above 0.
int NumeroEcritureCCOR(const QString& Commentaire);

// The deletion of the journal rows an integration consumed: only those codes (never rows added
// on the web meanwhile); empty when there are none.
QString RequeteSuppressionSynchro(const QList<int>& Codes);
