// Stands for the Jet 4.0 SQL engine's language: statements written in the Jet (Access) dialect
// are translated, token by token (platform/db/SqlTokenizer.h), into SQLite statements that run on
// a connection where the Jet functions, the Jet LIKE and the case-insensitive text order are
// registered (JetFonctions.h). What differs on Linux: the file underneath is a SQLite 3 file.
//
// Translated: [names] and `names`; "double-quoted" texts (always texts, never names); #dates#
// (days since 30/12/1899, the stored form of every date), TRUE (-1) and FALSE (0), each written
// between parentheses so that it never joins what precedes it ("2 -TRUE" is 2 - (-1)); numbers
// beyond a Double's range refused; every arithmetic operator as Jet computes it, in Jet's order
// of operators: "^", "*", "/" (a division of reals), "\" and MOD (on operands rounded half to
// even), "-" between operands and before one, "+" (texts joined, numbers added) and "&", each on
// texts converted whole by the French settings ("%" and an operator without its operands refused,
// named); a value assigned to a column (SET, VALUES, INSERT ... SELECT) stored as Jet stores it (a
// float into a text written "3", not "3.0"); "= NULL" / "<> NULL" after WHERE; TOP n; DISTINCTROW;
// DELETE * FROM and DELETE t.* FROM ... JOIN; UPDATE over joined tables (the table its SET names
// is written, one table only); Jet function names (JetFonctions.h); column types of
// CREATE TABLE and ALTER TABLE ADD (sizes kept and enforced, texts in Jet order, COUNTER,
// YESNO storing a Null as No and taking numbers and Jet's Yes/No texts only, number columns
// holding numbers only, whole numbers taking what rounds into their range); CREATE [UNIQUE] INDEX ... WITH PRIMARY and
// DROP INDEX ... ON, an index being named
// after its table ("T_IX") since SQLite names indexes per file.
// A statement the translation cannot carry raises EDatabaseError.
#pragma once
#include <QString>

class TJetSql {
public:
    static QString VersSQLite(const QString& Requete);
    // The SQLite name of the index NomIndex of table NomTable.
    static QString NomIndexSQLite(const QString& NomTable, const QString& NomIndex);
    // The table whose keys a Jet statement may change (CREATE TABLE t, ALTER TABLE t,
    // CREATE INDEX i ON t, DROP INDEX i ON t), as written without brackets; empty for any other.
    static QString TableDefinie(const QString& Requete);
    // Days since 30/12/1899 of a Jet date literal's text (m/d/yyyy or yyyy-mm-dd, with an
    // optional time); false when the text is no date.
    static bool LireDateJet(const QString& Texte, double& Jours);

private:
    TJetSql() = delete;
};
