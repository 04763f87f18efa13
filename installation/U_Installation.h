// A firm's installation made in one folder from the delivered descriptions (installation/bases):
//   Commun/           the commons: C_COMMUN.MDB, C_COMPTA.MDB, C_PAIE.MDB, C_PAIEZX.MDB
//   Commun/Base/      the structure file of every base, the version scripts ("DB_<section>.ver",
//                     "donnees.ver"), the reference bases a new dossier is made from (D_COMPTA.MDB,
//                     D_IMMO.MDB, D_REVISION.MDB, D_PAIE.MDB) and the models of the per-user
//                     temporary base (TEMP.DB, and TEMP.MDB for payroll), and empty copies of the
//                     commons (C_COMMUN.MDB, C_PAIE.MDB, C_COMPTA.MDB) that a new environment's
//                     commons folder is filled from
//   Compta/, Paie/    the accounting and payroll data folders, empty
//   Temp/, Etats/     the environment's temporary and reports folders
//   Programme/        the program folder
//   installation.kwe  the configuration file a program is started with ("/FICHIERCONFIG=<file>")
// Every base is at the version the program expects, and its script declares that version, so
// that a start finds its scripts and has nothing to update. With a MariaDB server, a dossier's
// schema ("compta_<dossier>") and its online copy ("d_<dossier>") are made there too, with a
// restricted account limited to those two schemas. With the commons on the server, the commons'
// schema ("prod_commun", the name the binding gives C_COMMUN, C_COMPTA and C_PAIE on MySQL) is
// made from the same descriptions and rows, each base's version in its own table (VERSION_COMMUN,
// VERSION_COMPTA, VERSION_PAIE), with a restricted account limited to that schema and recorded in
// the user's own settings; installation.kwe then names the server ("AdrSrvDonnees=hote:port"), so
// that a program started on it binds its commons there. The Jet commons stay in Commun/: the
// payroll program on its own and the per-user reference copy (C_PAIEZX) read them.
#pragma once
#include "installation/U_DescriptionBase.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The delivered descriptions, read from the texts the library carries (EGestion for a faulty one).
const std::vector<TDescriptionBase>& DescriptionsLivrees();
// The delivered description of a base (EGestion "Base "..." non décrite !" when there is none), at
// the structure version the program expects, its VERSION table holding that version only.
TDescriptionBase DescriptionLivree(const QString& Nom);

struct TServeurInstallation {
    QString Hote;
    int Port = 3306;
    QString Administrateur;
    QString MotDePasse;                            // never logged nor written
    QString Dossier = QStringLiteral("modele");    // schemas compta_<dossier> and d_<dossier>
    QString CompteRestreint = QStringLiteral("kwe_dossiers");
    bool Communs = false;                          // the commons on the server too
    QString CompteCommuns = QStringLiteral("kwe_communs");
};

struct TRapportInstallation {
    bool DejaComplete = false;   // nothing was changed: the folder holds this installation whole
    QStringList Crees;           // files and schemas made
    QStringList Schemas;         // the schemas made on the server (also in Crees)
    QString CompteRestreint;     // the restricted account made (recorded in the user's settings and
                                 // the machine's shared file of accounts)
    QString CompteCommuns;       // the commons' restricted account made (the same)
};

// The commons' schema on a MySQL server, as the binding names it.
QString SchemaCommunsServeur();
// The commons as one schema: C_COMMUN, then the tables of C_COMPTA and of C_PAIE it lacks (a table
// both hold gets the columns it lacks; its rows are the first base's), each base's VERSION table
// under its suffixed name (VERSION_COMMUN...), the rows as the file installation writes them.
TDescriptionBase DescriptionCommunsServeur();
// A dossier's accounting base as a schema of the server: the delivered D_COMPTA, its version in
// the suffixed table VERSION_COMPTA, where the programs and the update read and write it there.
TDescriptionBase DescriptionDossierServeur();

class TInstallationCabinet {
public:
    explicit TInstallationCabinet(const QString& Racine);

    QString Racine() const { return FRacine; }
    QString RepCommun() const { return FRacine + QStringLiteral("/Commun"); }
    QString RepBase() const { return RepCommun() + QStringLiteral("/Base"); }
    QString RepCompta() const { return FRacine + QStringLiteral("/Compta"); }
    QString RepPaie() const { return FRacine + QStringLiteral("/Paie"); }
    QString RepTemporaire() const { return FRacine + QStringLiteral("/Temp"); }
    QString RepProgramme() const { return FRacine + QStringLiteral("/Programme"); }
    QString RepEtat() const { return FRacine + QStringLiteral("/Etats"); }
    QString FichierConfiguration() const { return FRacine + QStringLiteral("/installation.kwe"); }

    // Makes the installation. A folder that already holds every file of this installation, the
    // same, is left alone (DejaComplete). A folder holding any of its files otherwise (another
    // installation, or a part of one) is refused with EGestion "Le dossier "..." contient déjà une
    // installation (<file> diffère|absent) : rien n'a été modifié.", nothing touched. A failure midway
    // removes what this run made and raises. Serveur: the schemas and the restricted accounts;
    // their state is read before anything is made: a schema present while the folder is new, or
    // one this user's settings hold no working account for (the commons'), is another
    // installation's and is refused (EGestion "Le schéma "..." existe déjà sur le serveur : rien n'y
    // a été modifié."), as is an account of that name already on the server; a complete folder
    // whose schemas are all there is left alone (DejaComplete).
    TRapportInstallation Installer(const std::optional<TServeurInstallation>& Serveur = std::nullopt);

private:
    struct TFichierTexte {
        QString Chemin;
        QByteArray Contenu;
    };
    struct TBaseFichier {
        QString Nom;
        QString Fichier;
        bool SQLite = false;
    };
    std::vector<TFichierTexte> FichiersTexte(const std::optional<TServeurInstallation>& Serveur) const;
    std::vector<TBaseFichier> BasesFichiers() const;

    QString FRacine;
};
