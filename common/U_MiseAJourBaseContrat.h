// What the binding of a base asks of the schema update, as a small interface the update library
// registers at start-up. Until one is registered no script update runs (the binding logs it) and
// no web dossier base is brought up to level. Tests register recording fakes the same way.
#pragma once
#include <QString>
#include <functional>
#include <memory>

class TKWEDataBase;

// The values a script update of one base is started with.
struct TDemandeMiseAJourBase {
    QString Base;               // the base file's name without ".MDB"
    QString Donnees;            // full path of "donnees.ver"
    int CurrVer = 0;            // the version stored in the base
    QString RepBase;            // folder of the base file, without trailing separator
    QString Mdp;                // the base's file password (empty for none)
    QString ServeurSQLCommuns;  // MySQL bases only: the server of the common bases
    QString ServeurSQLDossiers; // MySQL bases only: the server of the dossier bases
};

class IMiseAJourBase {
public:
    virtual ~IMiseAJourBase() = default;
    // The script file of a base, from its update name (C_COMMUN, D_COMPTA, D_PAIE2024...).
    virtual QString FichierVersion(const QString& NomBase) = 0;
    // Runs the script update; failures raise.
    virtual void Executer(const TDemandeMiseAJourBase& Demande) = 0;
};

// Registers the updater (none removes it); the previous one is returned.
std::shared_ptr<IMiseAJourBase> DeclarerMiseAJourBase(std::shared_ptr<IMiseAJourBase> MiseAJour);
std::shared_ptr<IMiseAJourBase> MiseAJourBaseDeclaree();

// Brings the web copy of a dossier's accounting base (open, on MySQL) up to level.
using TMettreANiveauBaseMySQLDossier = std::function<void(TKWEDataBase* Base)>;
TMettreANiveauBaseMySQLDossier DeclarerMettreANiveauBaseMySQLDossier(TMettreANiveauBaseMySQLDossier Routine);
TMettreANiveauBaseMySQLDossier MettreANiveauBaseMySQLDossierDeclaree();
