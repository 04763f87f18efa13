// How a dossier's databases are named: a database file (Jet ".mdb", SQLite ".DB") and the schema
// that holds it on a MySQL/MariaDB server, its version table and its description file
// (KWEGestionBdd); and the technical tables a server schema needs, created when missing, with the
// check that the server reached through the client service is MariaDB (KWEGestionBddSQL).
#pragma once
#include <QString>
#include <functional>
#include <memory>

class TKWEDataBase;

class KWEGestionBdd {
public:
    KWEGestionBdd() = delete;

    // "compta.ini", "sepaie.ini" or "dsn.ini" for a name whose part before its first "_" is
    // COMPTA, SEPAIE or DSN (any case); otherwise the name as passed followed by ".ini".
    static QString NomFichierDescription(const QString& NomBaseDeDonnes);
    // "VERSION_" followed by the name cut before its first "." and after its last "_".
    static QString ObtenirNomTableVersionAvecSuffixe(const QString& NomBase);
};

// The client service's maintenance connection, as far as the MariaDB check needs it. The client
// service's dialogue layer registers the maker of these objects at start-up; tests register a
// fake.
class IConnexionMaintenance {
public:
    virtual ~IConnexionMaintenance() = default;
    virtual bool ConnectMaintenance(const QString& Login, const QString& Mdp, const QString& Serveur) = 0;
    virtual bool IsMariaDb() = 0;
    virtual QString GetMessageErreurComplet() = 0;
};
// Returns null when no dialogue with the client service can be made (the maker has shown why).
using TFabriqueConnexionMaintenance = std::function<std::unique_ptr<IConnexionMaintenance>()>;
void DefinirFabriqueConnexionMaintenance(TFabriqueConnexionMaintenance Fabrique);

class KWEGestionBddSQL {
public:
    KWEGestionBddSQL() = delete;

    // The server schema of the database file NomBaseJet (a bare name or a path) of dossier DosCode.
    static QString ObtenirNomSchema(const QString& NomBaseJet, const QString& DosCode);

    // Each creates its table in the database's schema when the table is missing; the database's
    // engine must be the MySQL engine (EGestion otherwise). The description table also receives
    // the description file, which must exist.
    static void CreerTableDescription(TKWEDataBase* KWEDataBase, const QString& FichierDescription);
    static void CreerTableParametre(TKWEDataBase* KWEDataBase);
    static void CreerTableModeleParam(TKWEDataBase* KWEDataBase);
    static void CreerTableVersion(TKWEDataBase* KWEDataBase, const QString& NomTableVersion);

    // Opens a maintenance connection to the server through the client service; whether the
    // server is MariaDB. EGestion when no dialogue can be made or the connection is refused.
    static bool ConnexionMariaDB(const QString& Login, const QString& Mdp, const QString& Serveur);

    // The statement that stores a description text (read from its file) in the description table.
    static QString SQLInsertionDescription(const QString& Texte);

    // The creation statements of the technical tables, as sent to the server.
    static QString SQLCreationDescription();
    static QString SQLCreationParametre();
    static QString SQLCreationModeleParam();
    static QString SQLCreationVersion(const QString& NomTableVersion);
};
