// Shared helpers of the DAO subset (DAO.cpp, DAO_Relations.cpp).
#pragma once
#include "platform/jet/JetBase.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dao {

// A name quoted for SQLite / for Jet SQL (a name holding "]" is refused).
QString Nom(const QString& n);
QString NomJet(const QString& n);
// A text literal.
QString Texte(const QString& s);
// Rows of a SQLite statement run as it is (schema queries), every value as text.
std::vector<QStringList> Requete(TJetBase& base, const QString& sql);

} // namespace dao
