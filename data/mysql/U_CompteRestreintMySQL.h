// The server account on which the statements that come from outside the firm (the web operations
// journal) run against a dossier's MySQL schema: it may read and write the rows of that one
// schema and has no other right (no other schema, no file, no global right), so that what a check
// of such a statement missed still reaches nothing else. The installation makes it
// (CreerCompteRestreintMySQL) with the firm's system account and records it
// (EnregistrerCompteRestreintMySQL); the MySQL engine reads it (LireCompteRestreintMySQL) when it
// runs such a statement, and uses its own connection otherwise.
//
// Settings: key "Software\MERIL-TASKA\Global\ComptesRestreintsMySQL\<schema in lower case>",
// values "Utilisateur" and "MotDePasse", in the user's own settings only: the password is a
// secret, so it is never written to the machine's settings (which every user of the machine
// reads), and never logged.
#pragma once
#include "platform/win/Registre.h"

#include <QString>

class TMySQLConnexion;

struct TCompteRestreintMySQL {
    QString Utilisateur;
    QString MotDePasse;
    bool Defini() const { return !Utilisateur.trimmed().isEmpty(); }
};

// The registry key of the account of a schema.
QString CleCompteRestreintMySQL(const QString& Schema);

// The account recorded for the schema in the user's settings; empty when none is. A
// registry that cannot be read is logged (never a value) and counts as none.
TCompteRestreintMySQL LireCompteRestreintMySQL(const QString& Schema);

// Records the account of the schema in the user's settings (readable by that user only); an
// empty account removes nothing but writes empty values. Registry errors reach the caller.
void EnregistrerCompteRestreintMySQL(const QString& Schema, const TCompteRestreintMySQL& Compte);

// Makes the account anew on the server that Admin reaches (an account holding CREATE USER and the
// right to grant the rows of the schema): any account of that name is dropped first, then
// Utilisateur@'%' is created with the password and granted SELECT, INSERT, UPDATE and DELETE on
// the schema's tables, nothing else. The schema and user names are refused (EMySQL) unless made
// of letters, digits and "_" (user: 32 characters at most, schema: 64).
void CreerCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const TCompteRestreintMySQL& Compte);
