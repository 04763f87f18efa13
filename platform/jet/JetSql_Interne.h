// Shared pieces of the Jet statement translation (JetSql.cpp and JetSql_Definitions.cpp).
#pragma once
#include "platform/db/SqlTokenizer.h"

#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace jetsql {

[[noreturn]] void Refuser(const QString& raison, const QString& requete);
bool EstMotCle(const TSqlTokens& t, qsizetype i);
// A name: a word that is no keyword, or a bracketed or back-quoted name.
bool EstNom(const TSqlTokens& t, qsizetype i);
// The name of a name token without its brackets or back-quotes.
QString NomSimple(const TSqlTokens& t, qsizetype i);
QString NomJet(const QString& nom);
// Last token of the statement before a final ";".
qsizetype FinInstruction(const TSqlTokens& t);
// The first word mot among tokens [de, a), outside parentheses unless profondeurZero is false; -1.
qsizetype ChercherMot(const TSqlTokens& t, qsizetype de, qsizetype a, QStringView mot, bool profondeurZero = true);

// The items of the parenthesised list from token ouvrante to token fermante, cut at its
// top-level commas: token ranges [debut, fin).
std::vector<std::pair<qsizetype, qsizetype>> ElementsListe(const TSqlTokens& t, qsizetype ouvrante, qsizetype fermante);
// Whether the item of a table definition starting at token i is a table constraint, not a column.
bool EstContrainteTable(const TSqlTokens& t, qsizetype i);

// Table and index definitions.
QString TraduireCreateTable(const QString& s);
QString TraduireAlterTable(const QString& s);
QString TraduireCreateIndex(const QString& s);
QString TraduireDropIndex(const QString& s);

} // namespace jetsql
