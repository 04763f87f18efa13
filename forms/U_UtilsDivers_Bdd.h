// Flat routines over the database toolbox (KWEBdd): same arguments, same order, same result.
#pragma once
#include <QString>
#include <memory>

class TKWEDataBase;
class TKWEDataSet;
class TKWEQuery;

bool EstTableVide(TKWEDataSet& Table);                                        // KWEBdd.EstTableVide
void AjouterEnreg(TKWEDataSet& Table, int NbEnregTables);                     // KWEBdd.AjouterEnreg
std::unique_ptr<TKWEQuery> CreerRequete(const QString& BDD, const QString& Requete, bool Ouvrir = true,
                                        bool PCheck = true, bool VolImportant = false, bool ForcerSynchrone = false,
                                        bool ForcerEnvoiRequete = false);     // KWEBdd.CreerRequete (alias)
std::unique_ptr<TKWEQuery> CreerRequete(TKWEDataBase* Base, const QString& Requete);   // opened
int CompterNbEnregRequete(const QString& BDD, const QString& Requete);        // KWEBdd.CompterNbEnregRequete
void ExecuterSQL(const QString& BDD, const QString& Requete, bool ForcerSynchrone = false);
void ExecuterSQL(TKWEDataBase* Base, const QString& Requete);                 // KWEBdd.ExecuterSQL (object)
void RafraichirRequete(TKWEQuery& Query, const QString& Requete);             // KWEBdd.RafraichirRequete
bool DetruireTableTemp(const QString& NomBDD, const QString& NomTable);       // KWEBdd.DetruireTableTemp
std::unique_ptr<TKWEDataBase> CreerConnexion(const QString& DataBase, const QString& Nom, bool Ouvrir,
                                             const QString& Mdp, const QString& RepFichStruct,
                                             const QString& FichStruct, const QString& Utilisateur);
// "PARAMETRE_COMPTA" when that table exists in the base, else "PARAMETRE_PAIE" when it exists,
// else "PARAMETRE".
QString NomTableParametre(TKWEDataBase* Base);
