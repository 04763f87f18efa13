// Flat routines over the database toolbox (KWEBdd): same arguments, same order, same result.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TKWEDataBase;
class TKWEMemTable;
class TKWEDataSet;
class TKWEQuery;
class TKWETable;
enum TKWEModeChargement : int;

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
// KWEBdd.CreerTableMemoireRequete: a new in-memory table loaded from the statement (structure
// included), with or without index lists (name, fields, options) and the current index.
std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete, int Options);
std::unique_ptr<TKWEMemTable> CreerTableMemoireRequete(const QString& BDD, const QString& Requete, int Options,
                                                       const QStringList& NomsIndex, const QStringList& ChampsIndex,
                                                       const std::vector<int>& OptionsIndex, const QString& IndexActif);
// "PARAMETRE_COMPTA" when that table exists in the base, else "PARAMETRE_PAIE" when it exists,
// else "PARAMETRE".
QString NomTableParametre(TKWEDataBase* Base);

// Table datasets (KWEBdd.CreerTable, ViderTable, ForcerDernierEnreg, RafraichirTables,
// BloquerTables, DebloquerTables); a second CreerTable without Ouvrir opens the table.
std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index, bool Ouvrir,
                                      TKWEModeChargement MChargement, bool VolImportant = false);
std::unique_ptr<TKWETable> CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                      TKWEModeChargement MChargement, bool VolImportant = false);
void ViderTable(TKWETable& Table);
void ForcerDernierEnreg(TKWETable& Table);
void RafraichirTables(const std::vector<TKWETable*>& Tables);
void BloquerTables(const std::vector<TKWETable*>& Tables);
void DebloquerTables(const std::vector<TKWETable*>& Tables);

// What the data layer asks of the windows, registered once at start-up: whether a table's owner
// is an anchored data window (TFicheBDD), the waiting windows of batch copies and of Jet
// compactions, and the wait for a database server out of reach.
void BrancherTablesSurFenetres();
// The wait for a database server out of reach (TMySQLConnexion::DefinirAttenteServeur) behind the
// waiting window, which names the server; given up, EAttenteAbandonnee says so in words.
void AttendreServeurDerriereFenetre(const QString& Serveur, const std::function<bool()>& Essayer);
