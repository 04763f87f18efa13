// Shared helpers of the DAO subset (DAO.cpp, DAO_Relations.cpp).
#pragma once
#include "platform/jet/JetBase.h"
#include "platform/jet/JetSql_Interne.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dao {

// A name quoted for SQLite / for Jet SQL (the translation's own, which refuses a name that would
// end its brackets).
QString Nom(const QString& n);
using jetsql::NomJet;
// A text literal.
QString Texte(const QString& s);
// Rows of a SQLite statement run as it is (schema queries), every value as text.
std::vector<QStringList> Requete(TJetBase& base, const QString& sql);

} // namespace dao
