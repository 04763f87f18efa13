// The stand-in client service's maintenance side: a connection to a MariaDB/MySQL server with an
// administrator's account, on which it checks the server kind, creates accounts and creates or
// brings up to date the bases a description file versions. Names that reach SQL text (accounts,
// bases) are checked against a short set of characters; values are escaped by the client library.
#pragma once
#include <QString>
#include <memory>
#include <optional>

class TMaintenanceOxaClient {
public:
    ~TMaintenanceOxaClient();
    TMaintenanceOxaClient(const TMaintenanceOxaClient&) = delete;
    TMaintenanceOxaClient& operator=(const TMaintenanceOxaClient&) = delete;

    // Connects to "host" or "host:port" (3306 by default); null with Erreur set on a refusal.
    static std::unique_ptr<TMaintenanceOxaClient> Connecter(const QString& Utilisateur, const QString& MotDePasse,
                                                            const QString& Serveur, QString& Erreur);

    bool EstMariaDB();
    bool CreerUtilisateur(const QString& Login, const QString& MotDePasse, QString& Erreur);
    // Whether the base is missing or behind the version of its description file.
    bool MajNecessaire(const QString& Base, const QString& FichierDescription, QString& Erreur);
    // Creation (the base must not exist) or update (it must): runs the dump, then records the
    // description's version. An update with nothing to do succeeds; one without a dump fails.
    bool CreerBase(const QString& Base, const QString& FichierDescription, const QString& FichierDump, QString& Erreur);
    bool MettreAJourBase(const QString& Base, const QString& FichierDescription, const QString& FichierDump, QString& Erreur);

private:
    TMaintenanceOxaClient() = default;
    // What the three base operations check first: a valid base name, a readable description
    // giving a version, whether the base exists. Nothing (Erreur set) when one of them fails.
    struct TEtatBaseMaintenance {
        int Voulue;
        bool Existe;
    };
    std::optional<TEtatBaseMaintenance> LireEtatBase(const QString& Base, const QString& FichierDescription,
                                                     QString& Erreur);
    struct TDonnees;
    std::unique_ptr<TDonnees> D;
};

// The version a description file gives ("[Base]" section, "Version=" a number from 0), or nothing
// when the text is not one.
std::optional<int> VersionDescriptionOxaClient(const QByteArray& Texte);
// Account and base names the maintenance side accepts in SQL text.
bool NomUtilisateurMaintenanceValide(const QString& Nom);
bool NomBaseMaintenanceValide(const QString& Nom);
