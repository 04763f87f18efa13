// The display name of each program of the family, the main window's caption and the application
// title showing the open firm and dossier, and the environment's background picture in the main
// window. The main window is the one the program declares (TFicheBDD::DefinirFenetrePrincipale);
// the application title is the Qt application display name.
#pragma once
#include <QString>

// The display name of a program ("Marvesse", "Dravel", ...); an empty Executable means the running
// program (its declared executable name). Empty for a program the table does not know.
QString NomApplication(const QString& Executable = QString());
// The name shown in client-access mode when the collaborator has no web accounting access.
extern const QString KNomOffreWebEntreprise;

// What the caption is made of.
struct TEtatTitreApplication {
    QString Libelle;   // the program's display name
    bool DossierOuvert = false;
    QString Cabinet, Dossier, Nom;
    QString Debut, Fin;   // fiscal year N, short date format
    QChar Monnaie;
    bool BasePaieCabinetConnectee = false;
    int MillesimePaie = 0;
    bool MillesimeCloture = false;
    bool BaseComptaCabinetConnectee = false;
    bool ThemeActif = false;
    QString DateRevision;   // empty when none
};
// The caption, by the first situation that applies: no dossier; payroll; accounting firm base
// closed; themed display (two lines, without the label); otherwise.
QString TitreFenetrePrincipale(const TEtatTitreApplication& Etat);

// Sets the main window's caption and the application title from the open firm and dossier;
// changes nothing when the program's display name is empty. The payroll and accounting states are
// read from their logical bases: DB_C_PAIE and DB_C_COMPTA connected, the pay year of DB_D_PAIE
// (the four characters before the first "." of its file name) and its PARAMETRE.PAR_CLOTURE, the
// review date PAR_REV_DATE of DB_D_COMPTA.
void MAJTitreApplication();
// The application title set by MAJTitreApplication.
QString TitreApplication();

// Loads the environment's background picture (ImageFond of the settings) into the main window's
// child named "Image"; a picture that cannot be loaded leaves the former one, silently.
void ChargerImageFond();
