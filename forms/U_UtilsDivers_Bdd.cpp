// Flat routines over the database toolbox.
#include "forms/U_UtilsDivers_Bdd.h"
#include "data/U_KWEBdd.h"
#include "data/U_KWEDataBase.h"
#include "data/U_KWEQuery.h"

bool EstTableVide(TKWEDataSet& Table) { return KWEBdd::EstTableVide(Table); }

void AjouterEnreg(TKWEDataSet& Table, int NbEnregTables) { KWEBdd::AjouterEnreg(Table, NbEnregTables); }

std::unique_ptr<TKWEQuery> CreerRequete(const QString& BDD, const QString& Requete, bool Ouvrir, bool PCheck,
                                        bool VolImportant, bool ForcerSynchrone, bool ForcerEnvoiRequete)
{
    return KWEBdd::CreerRequete(BDD, Requete, Ouvrir, PCheck, VolImportant, ForcerSynchrone, ForcerEnvoiRequete);
}

std::unique_ptr<TKWEQuery> CreerRequete(TKWEDataBase* Base, const QString& Requete)
{
    return KWEBdd::CreerRequete(Base, Requete, true);
}

int CompterNbEnregRequete(const QString& BDD, const QString& Requete) { return KWEBdd::CompterNbEnregRequete(BDD, Requete); }

void ExecuterSQL(const QString& BDD, const QString& Requete, bool ForcerSynchrone)
{
    KWEBdd::ExecuterSQL(BDD, Requete, ForcerSynchrone);
}

void ExecuterSQL(TKWEDataBase* Base, const QString& Requete) { KWEBdd::ExecuterSQL(Base, Requete); }

void RafraichirRequete(TKWEQuery& Query, const QString& Requete) { KWEBdd::RafraichirRequete(Query, Requete); }

bool DetruireTableTemp(const QString& NomBDD, const QString& NomTable) { return KWEBdd::DetruireTableTemp(NomBDD, NomTable); }

std::unique_ptr<TKWEDataBase> CreerConnexion(const QString& DataBase, const QString& Nom, bool Ouvrir, const QString& Mdp,
                                             const QString& RepFichStruct, const QString& FichStruct,
                                             const QString& Utilisateur)
{
    return KWEBdd::CreerConnexion(DataBase, Nom, Ouvrir, Mdp, RepFichStruct, FichStruct, Utilisateur);
}

QString NomTableParametre(TKWEDataBase* Base)
{
    if (KWEBdd::ExisteTable(Base, QStringLiteral("PARAMETRE_COMPTA")))
        return QStringLiteral("PARAMETRE_COMPTA");
    if (KWEBdd::ExisteTable(Base, QStringLiteral("PARAMETRE_PAIE")))
        return QStringLiteral("PARAMETRE_PAIE");
    return QStringLiteral("PARAMETRE");
}
