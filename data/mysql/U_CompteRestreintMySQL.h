// The server account on which the statements that come from outside the firm (the web operations
// journal) run against a dossier's MySQL schema: it may read and write the rows of that one
// schema and has no other right (no other schema, no file, no global right), so that what a check
// of such a statement missed still reaches nothing else. The installation makes it
// (CreerCompteRestreintMySQL) with the firm's system account and records it
// (EnregistrerCompteRestreintMySQL, PartagerCompteRestreintMySQL); the MySQL engine reads it
// (LireCompteRestreintMySQL) when it runs such a statement, and runs none without it.
//
// Where it is kept: the password is a secret, never logged, never in the machine's settings
// (which every user of the machine reads):
// - the user's own settings: key "Software\MERIL-TASKA\Global\ComptesRestreintsMySQL\<schema in
//   lower case>", values "Utilisateur" and "MotDePasse" (readable by that user only);
// - the shared file "ComptesRestreintsMySQL.json" in the machine's settings folder (beside the
//   machine's hive: /etc/meril-taska or $KWE_REGISTRE_MACHINE), readable by its owner and its
//   group, the firm's collaborators, and by no other user of the machine: a file others may read
//   or write, or a link, is not used (and logged).
// The user's own account comes first.
#pragma once
#include "platform/win/Registre.h"

#include <QString>
#include <vector>

class TMySQLConnexion;

struct TCompteRestreintMySQL {
    QString Utilisateur;
    QString MotDePasse;
    bool Defini() const { return !Utilisateur.trimmed().isEmpty(); }
};

// The registry key of the account of a schema.
QString CleCompteRestreintMySQL(const QString& Schema);

// The account recorded for the schema in the user's settings, else in the shared file; empty
// when none is. A registry or shared file that cannot be read is logged (never a value) and
// counts as none.
TCompteRestreintMySQL LireCompteRestreintMySQL(const QString& Schema);
// Where accounts are looked for, for a message (the settings' key, the shared file).
QString LieuxComptesRestreintsMySQL(const QString& Schema);

// The shared file of the accounts, in the machine's settings folder.
QString FichierComptesRestreintsPartages();
// Why the account of a schema could not be recorded in the shared file Fichier ("" when it
// could): a link or anything but a regular file at its name, content that is not such a file, a
// folder where this user may not write. Nothing is written.
QString ErreurFichierComptesPartages(const QString& Fichier);
// Records the account of the schema in the shared file Fichier (an empty account removes it; a
// missing file then stays missing), under a lock of the file between processes, through the
// saving routine: the file made readable by its owner and its group only, with its folder's group;
// the temporary files a stopped write of it left are removed under that lock. Raises what fails.
void PartagerCompteRestreintMySQL(const QString& Fichier, const QString& Schema, const TCompteRestreintMySQL& Compte);

// Records the account of the schema in the user's settings (readable by that user only); an
// empty account removes nothing but writes empty values. Registry errors reach the caller.
void EnregistrerCompteRestreintMySQL(const QString& Schema, const TCompteRestreintMySQL& Compte);

// Makes the account anew on the server that Admin reaches (an account holding CREATE USER and the
// right to grant the rows of the schema): any account of that name is dropped first, then
// Utilisateur@'%' is created with the password and granted SELECT, INSERT, UPDATE and DELETE on
// the schema's tables, nothing else. The schema and user names are refused (EMySQL) unless made
// of letters, digits and "_" (user: 32 characters at most, schema: 64).
void CreerCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const TCompteRestreintMySQL& Compte);
// Grants the account made above the same rows of one more schema (a dossier's online copy).
// Names refused as above.
void AccorderSchemaCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const QString& Utilisateur);

// A schema's name as a grant must write it: a grant reads "_" as any one character and "%" as any
// run of them, so that `a_b`.* also grants a1b; each is escaped ("a\_b").
QString NomSchemaDansDroit(const QString& Schema);

// One grant of an account, as the server lists it (SHOW GRANTS), that reaches beyond the schemas
// it names: a schema's name with "_" or "%" unescaped, or a right on every schema (*.*) beyond
// USAGE.
struct TDroitTropLarge {
    QString Droits;    // "SELECT, INSERT, UPDATE, DELETE"
    QString Schema;    // the name as granted, back-quotes removed; empty for *.*
    QString Compte;    // the account as the server writes it ('u'@'h' back-quoted)
    bool Global() const { return Schema.isEmpty(); }
};
// One line the server lists (SHOW GRANTS): true when it grants beyond the schema it names, Droit
// then filled; false for any other line (an exact schema, a table, USAGE, a role, no grant).
bool LireDroitTropLargeMySQL(const QString& Ligne, TDroitTropLarge& Droit);
// The schema a grant's name stands for when each "_" and "%" stands for itself (an escaped one
// already does): the name a correction grants.
QString NomExactDuDroit(const QString& Schema);
// The grants of the account a connection is logged in with that reach beyond the schemas they
// name (never its password, which the list may hold). Raises what the server refuses (EMySQL).
std::vector<TDroitTropLarge> DroitsTropLargesMySQL(TMySQLConnexion& Compte);
// Each grant on a schema's name with a wildcard revoked there and made on the schema of that
// exact name, through Admin (an account that may grant them); a right on every schema is not
// corrected. Raises what the server refuses (EMySQL), the corrections made so far kept.
void CorrigerDroitsMySQL(TMySQLConnexion& Admin, const std::vector<TDroitTropLarge>& Droits);
// The grants' description for a message: "SELECT, ... sur a_b.*; ...".
QString TexteDroitsMySQL(const std::vector<TDroitTropLarge>& Droits);
// Logs in with the account and refuses it (EMySQL, logged) when a grant of it reaches beyond the
// schemas it names: with no account that may grant, an older grant is not corrected.
void VerifierDroitsCompteRestreintMySQL(const QString& Hote, int Port, const TCompteRestreintMySQL& Compte);
