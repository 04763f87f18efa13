// Rewriting of statement text from the Jet dialect, in which the whole system writes its SQL, for
// the engine that runs it (Jet itself, SQLite, MySQL). Every rule works on the tokens of the
// statement (platform/db/SqlTokenizer.h): keywords, names and symbols are rewritten, the inside of
// a quoted text, a bracketed name or a comment never is. None of these classes keeps any state.
//
// Where the rules reach further than the plain text search they replace:
// - a literal is a Jet literal: a doubled quote stays inside it and a backslash is an ordinary
//   character ('C:\DATA\' is one complete literal);
// - words are whole words: "=NULLITE" is no NULL test, GROUP_CONCAT( is no CONCAT call, and a
//   name such as [A  B] keeps its blanks;
// - keywords are found in any case and across line ends.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// What a column of the statement's tables is known to hold, for the rewriting of Jet's "+" and of
// the values a statement from outside the firm compares and stores: a text, a number (a float), a
// date, a Yes/No, a whole number, an amount (a currency).
enum class TNatureColonne { Inconnue, Texte, Nombre, Date, Booleen, Entier, Monnaie };
// The nature of a column by its name (upper case, without qualification or quotes).
using TNaturesColonnes = std::function<TNatureColonne(const QString& Colonne)>;
// What the rewriting of a statement from outside the firm knows of one table: the nature of one
// of its columns (the table and the column as the statement names them, unquoted), and its
// columns in their order (empty: not known).
struct TDescriptionTables {
    std::function<TNatureColonne(const QString& Table, const QString& Colonne)> Nature;
    std::function<QStringList(const QString& Table)> Colonnes;
};

class KWEAdaptationSQL {
public:
    // SELECT [words] TOP n <rest> becomes SELECT [words] <rest> LIMIT n. Only the TOP that
    // follows the first word, before the first FROM outside parentheses, is rewritten; an
    // INSERT INTO ... SELECT TOP is left alone.
    static void RemplacerTopEnLimit(QString& Requete);
    // CONCAT(a, b, ...) becomes (a& b& ...): the commas of the call itself become "&", those of
    // nested calls and parentheses stay.
    static void RemplacerConcat(QString& Requete);
    // Blanks outside literals collapsed (the statement trimmed, every blank after a blank
    // deleted); then after the first WHERE: "= NULL" becomes " IS NULL" and "<> NULL"
    // " IS NOT NULL" (the blank before the operator stays); the blanks before the WHERE become one.
    static void RemplacerConditionNull(QString& Requete);
    // The literal patterns of LIKE (a quoted pattern, or every literal of a parenthesised one):
    // "*" becomes "%", "?" becomes "_"; for SQLite "[" and "]" are deleted. A LIKE followed by a
    // name or a parameter is unchanged. An open pattern raises Exception.
    static void RemplacerConditionLike(QString& Requete, bool MoteurSQLite);

protected:
    KWEAdaptationSQL() = default;
};

class Jet2MySQL : public KWEAdaptationSQL {
public:
    using KWEAdaptationSQL::RemplacerTopEnLimit;
    // The complete rewriting: trim and one final ";" dropped, IIF( to IF(, DELETE * FROM,
    // brackets, LIKE, TOP, LEN( to LENGTH(, NZ, Date() to CURDATE(), Jet's text operators
    // (Natures: as RemplacerOperateursTexte), NULL tests, "= FALSE"/"= TRUE" to "= 0"/"= 1",
    // DATEVALUE/DATESERIAL, TIMESERIAL, Jet's date literals. Raises Exception for the cases the
    // rules refuse.
    static void Transformer(QString& Requete, const TNaturesColonnes& Natures);
    static void Transformer(QString& Requete) { Transformer(Requete, TNaturesColonnes()); }
    // The rewriting of a statement from outside the firm (the web journal), whose every
    // expression must mean on MySQL what it means on the Jet stand-in, or be refused (Exception):
    // Transformer's rules, and
    // - "+" and "-" read from left to right as the stand-in computes them, on the natures of
    //   their sides (Natures; a date column is a date): two texts joined, anything else added as
    //   numbers (a text that is no number then fails on the server), a date plus or minus days
    //   (a fraction being a time) by TIMESTAMPADD, a date less a date the days between them, a
    //   number less a date its days taken away; a sum whose sides are of no known nature, two
    //   dates added, a date joined by "&" or in a product are refused;
    // - TRUE as -1 and FALSE as 0 (written so that no sign before them joins them); a Yes/No
    //   column read as -1 or 0 (Null as No), and a value stored into one as No when it is 0 or
    //   Null, Yes otherwise (Jet's texts Yes, No, True, False, On, Off taken);
    // - a text compared with a text in Jet's order (case ignored, accents and final blanks
    //   seen: KCollationTextes), in =, <>, <, >, IN and BETWEEN; a text compared with a number, a
    //   comparison of two values of no known nature, ANY, ALL and SOME refused;
    // - LIKE as Jet matches ("?", "_", "#", "[...]", "[!...]", "*" and "%" at the ends, case
    //   ignored, accents seen) by a REGEXP of the server on a text (LikeEnRegexp); a LIKE of a
    //   value that is no text refused;
    // - "/" a division of reals that fails the statement when its divisor is 0 (the server
    //   makes Null of a quotient of constants by zero, even in its strict mode), a divisor 0
    //   written as such refused;
    // - a value stored into a whole number column rounded half to even, into a currency column
    //   rounded half to even on 1/10000 and refused beyond the currency's range; a date stored
    //   into a column of another kind, or a value of another kind into a date column, refused
    //   (Tables: the natures of the columns written, and the order of a table's columns for an
    //   INSERT without a list of columns);
    // - ROUND half to even, and the whole number arguments of ROUND, LEFT, RIGHT, MID, SUBSTRING,
    //   DATESERIAL and TIMESERIAL rounded half to even; a MID from before the first character, a
    //   Null length or start, a negative or computed number of decimals of ROUND refused;
    // - DATESERIAL of other arguments than integers computed by the server as the stand-in
    //   does (RemplacerDateSerial);
    // - the text each LIKE matches no longer than KLongueurLike, the statement failing on a
    //   longer one (BornerOperandesLike);
    // - LEN as the number of characters (CHAR_LENGTH), never of bytes;
    // - a character outside Unicode's first plane refused (the stand-in counts it as two);
    // - a translation beyond eight times the statement's length (and 4096 characters) refused.
    static void TransformerJournal(QString& Requete, const TNaturesColonnes& Natures, const TDescriptionTables& Tables = {});
    // The collation in which a statement from outside the firm compares its texts: Jet's order
    // (the stand-in's), case ignored, accents and final blanks seen.
    static constexpr const char* KCollationTextes = "utf8mb4_uca1400_nopad_as_ci";
    // The regular expression (PCRE, on a text in a case-sensitive collation) that matches what
    // the Jet pattern (after RemplacerConditionLike: "%" and "_" for "*" and "?") matches as the
    // stand-in matches it: each character of the text against its case-folded form. Raises
    // Exception for a pattern with "*" or "%" inside.
    static QString LikeEnRegexp(const QString& Motif);
    // The arguments of the EXP that fails a statement from outside the firm on a division by
    // zero, on a MID from before the first character, and on a Null where Jet wants a number.
    static constexpr int KDivisionParZero = (1 << 20) + 1;
    static constexpr int KDebutMidIncorrect = (1 << 20) + 2;
    static constexpr int KUtilisationNul = (1 << 20) + 3;
    // Date() as the server's current date (CURDATE()), where MySQL reads DATE() as an error.
    static void RemplacerDateDuJour(QString& Requete);
    // The numbers with a fraction written as arguments of DATESERIAL and TIMESERIAL rounded half
    // to even, as Jet takes them (DATESERIAL(2023.9, 2, 29) is 29/02/2024).
    static void ArrondirArgumentsSerial(QString& Requete);
    // The words of a server's error (its number and message) that the rewriting of a statement
    // from outside the firm provokes on purpose, as the stand-in says them; empty for another.
    static QString MessageErreurJournal(unsigned Code, const QString& Message);
    // The longest text a LIKE of a statement from outside the firm matches on MySQL: the Jet
    // stand-in reads no longer text in such a statement (GardeSQLite.h), and a server matches a
    // pattern over a row's text without checking the statement's time.
    static constexpr int KLongueurLike = 1 << 20;
    // The operand before each LIKE (or NOT LIKE), as MySQL reads its precedence (a value, a call,
    // a group, a qualified name, joined by arithmetic operators), becomes
    // LEFT(operand, IF(LENGTH(operand) > Longueur, EXP(KDepassementLike), Longueur)): the text
    // matched is the operand whole, and an operand longer than Longueur bytes (in its own
    // character set) fails the statement on the server, never matched on a part of it (the
    // server's error is the one EstDepassementLike knows). An operand this cannot read raises
    // Exception.
    static void BornerOperandesLike(QString& Requete, int Longueur);
    // The argument of the EXP that fails a LIKE over too long a text (beyond any double).
    static constexpr int KDepassementLike = 1 << 20;
    // Whether a server's error (its number and message) is the failure of a LIKE over a text
    // longer than its bound (BornerOperandesLike).
    static bool EstDepassementLike(unsigned Code, const QString& Message);
    // Jet's text operators, which MySQL reads as a bitwise AND and a sum of numbers: a & b & c
    // becomes CONCAT_WS('', a, b, c), where a Null operand counts as an empty text, inside
    // IF(COALESCE(a, b, c) IS NULL, NULL, ...) unless an operand is a literal (Null & Null is
    // Null); a + b between texts becomes CONCAT(a, b) (Null when either is Null): a sum of single
    // values none of which is a number, one at least a text that is no number (a literal, a text
    // function, a group that joins texts, a column Natures says holds texts) or all of them text
    // literals. Other sums are left to MySQL. Raises Exception when the writing twice of nested operands would make the text grow
    // beyond eight times its length, or when the parentheses nest beyond 256 levels.
    static void RemplacerOperateursTexte(QString& Requete, const TNaturesColonnes& Natures);
    static void RemplacerOperateursTexte(QString& Requete) { RemplacerOperateursTexte(Requete, TNaturesColonnes()); }
    // The content of every closed quoted literal written with MySQL's escapes: \' \" \\ \t \n \r \0.
    // The literal's value is kept: a doubled quote of the Jet text becomes one escaped quote.
    static void GererCaractereEchappement(QString& Requete);
    // Only the backslashes of every closed quoted literal doubled, for a connection that leaves its
    // literals in the Jet form: the server, which reads a backslash in a literal as an escape,
    // then stores the text as written, and a backslash can never end a literal early.
    static void DoublerBarresObliques(QString& Requete);
    // DELETE * FROM becomes DELETE  FROM (DELETE T.* FROM is kept).
    static void RetirerEtoileDelete(QString& Requete);
    // DATEVALUE of one literal becomes the date the Jet stand-in reads from it (day, month, year;
    // year, month, day; a time after it dropped) as DATESERIAL(y,m,d) (any other DATEVALUE is
    // left as it is, which MySQL does not know); DATESERIAL(y,m,d) with three integers
    // becomes DATE('yyyy-mm-dd') of the date the stand-in gives (DateSerialJet: two-digit years,
    // months and days carried over; 30/12/1899: DATE('0000-00-00')), with other arguments
    // DATE(CONCAT(y, '-', m, '-', d)), or when Journal the stand-in's computation written for
    // the server; MAX(DATESERIAL(...)) is wrapped in DATE(...). A date of a literal outside the
    // years 100 to 9999 raises Exception.
    static void RemplacerDateSerial(QString& Requete, bool Journal = false);
    // NZ(a) becomes IFNULL(a, '') and NZ(a, b) IFNULL(a, b), as the Jet stand-in gives them.
    static void RemplacerNz(QString& Requete);
    // Jet's date literals (#12/31/2024#, #2024-12-31 10:30#, #10:30#: month first) become
    // DATE('2024-12-31'), TIMESTAMP('2024-12-31 10:30:00'), '0000-00-00 10:30:00' (the null date
    // with a time); a literal that is no date, or one outside the years 100 to 9999, raises
    // Exception.
    static void RemplacerDatesJet(QString& Requete);
    // The MySQL date-time of a Jet time of Secondes from the null date: '0-0-0 h:m:s' within its
    // day, 'yyyy-mm-dd hh:mm:ss' beyond. A negative time raises Exception.
    static QString HeureSerial(qint64 Secondes);
    // Date arithmetic of statements from outside the firm, as the Jet stand-in does it: a date is
    // its number of days from 30/12/1899 with the time as a fraction, which before that day is
    // taken away from the (negative) days (29/12/1899 12:00 is -1.5, and -1.5 + 2 is 30/12/1899
    // 12:00). SecondesJet: the server's expression of that number times 86400 for the date-time
    // expression Date (written three times); DateDeSecondesJet: the date-time of such a number
    // of seconds (the expression Secondes written three times).
    static QString SecondesJet(const QString& Date);
    static QString DateDeSecondesJet(const QString& Secondes);
    // Bracketed names become back-quoted names (a back-quote inside doubled; a bracket left open
    // runs to the end of the text): what a bracket holds always reaches the server as one name,
    // never as statement text.
    static void RetirerCrochets(QString& Requete);

private:
    Jet2MySQL() = default;
    // EnRegexp: each LIKE and its pattern written as the server's REGEXP (LikeEnRegexp) on the
    // bounded text in a collation that keeps case and accents.
    static void BornerOperandesLike(QString& Requete, int Longueur, bool EnRegexp);
    static void Transformer(QString& Requete, const TNaturesColonnes& Natures, bool Journal, const TDescriptionTables& Tables);
};

class Jet2SQLite : public KWEAdaptationSQL {
public:
    using KWEAdaptationSQL::RemplacerTopEnLimit;

private:
    Jet2SQLite() = default;
};
