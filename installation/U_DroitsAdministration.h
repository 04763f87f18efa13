// What the installation asks of the server's administration account, read from the account's own
// grants (the lines of SHOW GRANTS, those of the roles it has on included) before anything is
// made, so that an account that lacks a right is refused in words, nothing made, rather than by the
// server halfway (a schema made, then removed).
// The installation makes schemas with their tables, indexes and rows, removes them when it fails,
// makes accounts and gives them the rows of those schemas: on each schema it makes, the account
// needs CREATE, DROP, INDEX, SELECT, INSERT, UPDATE, DELETE and GRANT OPTION, held on every schema
// ("*.*") or on a pattern of names that takes the schema in (`compta\_%`, as the server matches
// it); and CREATE USER, and the reading of the server's accounts (SELECT on mysql.user, mysql.* or
// *.*). Rights on a table or a column give nothing here but that reading.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// One line of SHOW GRANTS that gives rights on a level ("GRANT ... ON <schema>.<table> TO ...").
struct TDroitAccorde {
    QStringList Droits;          // upper case, as the server names them: "SELECT", "CREATE USER",
                                 // "ALL PRIVILEGES" (for "ALL" too); a column's list left out
    QString Schema;              // "*" for every schema, else the name as the server keeps it (a
                                 // pattern: "_" and "%" match, "\" takes the next character as it is)
    QString Table;               // "*" for a whole schema
    bool Transmissible = false;  // WITH GRANT OPTION
};

// Reads one line of SHOW GRANTS (MariaDB and MySQL forms); false for a line that gives no rights
// on a schema or a table (a role given, a proxy, a default role) or that is not such a line.
bool LireDroitAccorde(const QString& Ligne, TDroitAccorde& Droit);

// Whether the schema name matches the pattern of a grant (case ignored, as on a server that folds
// table names to lower case).
bool SchemaCorrespondAuDroit(const QString& Schema, const QString& Motif);

// A right the account lacks, with the schemas it lacks it on (empty for a right on the server).
struct TDroitManquant {
    QString Texte;            // in the person's words, with the server's names of the rights
    QStringList Schemas;
};

// What the grants lack for an installation that makes the schemas Schemas.
std::vector<TDroitManquant> DroitsManquantsInstallation(const std::vector<TDroitAccorde>& Droits, const QStringList& Schemas);

// The refusal's text for the account (Compte: "'name'@'host'", as CURRENT_USER() gives it made a
// literal) on the server Serveur ("host:port"), naming each right it lacks and what to do.
QString TexteDroitsManquants(const QString& Administrateur, const QString& Compte, const QString& Serveur,
                             const std::vector<TDroitManquant>& Manquants);
