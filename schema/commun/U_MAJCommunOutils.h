// What the steps of the common base share: the double-quoted text literal of their statements,
// the path of a base of the common data folder, and the work on a base of that folder bound
// directly (no update, no password, no firm or dossier) under its own logical name.
#pragma once
#include <QString>
#include <functional>

class TKWEDataBase;

// A Jet text literal between double quotes, a double quote inside doubled: a code or a label
// holding a quote stays one value.
QString LitteralMAJCommun(const QString& Texte);
// The file NomFichier of the common data folder (setting RepCommun), found whatever its case.
QString FichierDossierCommunMAJ(const QString& NomFichier);
// A folder of the settings joined with a name, "\" or "/" accepted in the folder.
QString JoindreCheminMAJCommun(const QString& Repertoire, const QString& Nom);
// Binds "DB_MAJ_" + NomLogique to the common data folder's NomFichier, runs Travail, frees it.
void ExecuterSurBaseCommuneMAJ(const QString& NomLogique, const QString& NomFichier,
                               const std::function<void(TKWEDataBase& Base)>& Travail);
