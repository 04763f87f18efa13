// A dossier opened and closed for a set of applications: the dossier parts of the accounting,
// fixed-asset, review-guide and payroll data modules (registered by their subsystems; tests
// register doubles), their closing, the dossier's application letters, its creation on the
// MySQL dossier server through the client service, and its mark as moved there. The opening
// itself, which checks dossier passwords, is in environments/U_OuvertureDossier.h. Main thread.
#pragma once
#include "common/U_ListeAppli.h"

#include <QString>

class TAttente;

// The accounting data module's dossier (bases DB_D_COMPTA and the web copy).
class TModuleDonneesComptaDossier {
public:
    virtual ~TModuleDonneesComptaDossier() = default;
    // Opens the dossier's accounting bases; false when they could not be opened.
    virtual bool OuvrirDossier(const QString& CodeDossier, bool Script, bool OuvrirDossierBrivola,
                               bool LeverErreurSiPasOuvert, bool VerifierReparerCompacterSiBesoin) = 0;
    // Closes them; AvecAvancement feeds the progress board.
    virtual void FermerDossier(bool AvecAvancement) = 0;
    // Opens the firm's common accounting base DB_C_COMPTA for a program that does not keep it
    // open (payroll); GestionAttente shows the waiting window. Raises when it cannot be opened.
    virtual void OuvrirCommun(bool GestionAttente) = 0;
    // Closes what OuvrirCommun opened.
    virtual void FermerCommun() = 0;
};

// The fixed-asset and review-guide data modules: one base each, opened once accounting is open.
class TModuleDonneesBaseDossier {
public:
    virtual ~TModuleDonneesBaseDossier() = default;
    virtual bool OuvrirBase(bool VerifierReparerCompacterSiBesoin) = 0;
    virtual void FermerDossier() = 0;
};

// The payroll data module's commons and dossier (bases of the payroll year Millesime).
class TModuleDonneesPaieDossier {
public:
    virtual ~TModuleDonneesPaieDossier() = default;
    // Opens the firm's payroll commons (reference and personal parameter bases, with the funds
    // refresh and the payroll-parameter update under their guard, then the public-holiday
    // manager). AttenteOuverture is a caller's waiting component to report progress in; null: the
    // module's own waiting window. The dossier opening calls it before OuvrirDossier when the
    // commons are not open; raises when they cannot be opened.
    virtual void OuvrirCommun(TAttente* AttenteOuverture) = 0;
    // Whether the commons are open.
    virtual bool EstCommunOuvert() const = 0;
    // Closes them (the closing of the common bases calls it while they are open).
    virtual void FermerCommun() = 0;
    virtual bool OuvrirDossier(const QString& CodeDossier, bool Script, bool LeverErreurSiPasOuvert,
                               bool VerifierReparerCompacterSiBesoin) = 0;
    virtual void FermerDossier() = 0;
    // The payroll year; 0 when none is chosen.
    virtual int Millesime() const = 0;
    // Chooses the payroll year whose bases the next opening opens.
    virtual void DefinirMillesime(int Millesime) = 0;
};

// The highest pay year among the files "D_PAIE<year>.MDB" (names matched without case) of the
// dossier folder <payroll data folder>/CodeCabDos; 0 when the folder holds none or does not exist,
// and when no payroll data folder is set (the current folder is never searched instead).
// A matching name whose characters 7 to 10 do not read as an integer raises EConvertError.
int DernierMillesimeDossier(const QString& CodeCabDos);

// The registered modules (not owned); a missing one cannot open its part of a dossier.
struct TModulesDonneesDossier {
    TModuleDonneesComptaDossier* Compta = nullptr;
    TModuleDonneesBaseDossier* Immo = nullptr;
    TModuleDonneesBaseDossier* Revision = nullptr;
    TModuleDonneesPaieDossier* Paie = nullptr;
};
void DefinirModulesDonneesDossier(const TModulesDonneesDossier& Modules);
const TModulesDonneesDossier& ModulesDonneesDossier();

// Closes the dossier for Applis (the running applications when empty): accounting (feeding the
// progress board only with GererAvancement and aORI in the set), fixed assets, review guide,
// payroll; then the common data module forgets the dossier.
void FermerDossierApplis(TAppli Applis, bool GererAvancement);

// Creates the dossier's schema on the dossier server through the client service and writes a
// report "<temporary folder>/<dossier>-RapportMigration.log" (the secrets of the parameter string
// masked), kept only when <RepCommun>/RapportMigrationDossier.kwe exists. Never raises.
void CreerDossierSQL(const QString& CodeDossier);
// The report's path for a dossier.
QString FichierRapportCreationDossierSQL(const QString& CodeDossier);

// Sets DOS_MIGRE of the dossier when its base exists on the dossier server (codes bound).
void MarquerDossierMigre(const QString& CodeCabinet, const QString& CodeDossier);

// Adds to DOS_APPLI the letters of Applis it lacks ("C" accounting and annual statements, "I"
// fixed assets, "P" payroll). EGestion "Dossier "<firm+dossier>" non trouvé !" for an unknown one.
void AjouterApplicationsDossier(const QString& CodeCabinet, const QString& CodeDossier, TAppli Applis);
