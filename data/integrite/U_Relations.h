// The referential integrity the client keeps for databases that declare no foreign keys: a rule
// set (TIntegritesBase) holds one or more nodes per table (TTableIntegrite), each naming its key
// columns and the dependent tables whose rows hang on that key. Deleting a row deletes its
// dependants first, at every depth; changing a key carries the new key to every level.
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Object.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TKWEDataBase;

class TTableIntegrite : public TObject {
public:
    TTableIntegrite(const QString& NomBaseDeDonnees, const QString& NomTableTR, const QString& IndexTR,
                    const QString& ChampRenommeDetailTR, std::vector<TFieldType> TypeChampsTR,
                    std::vector<TTableIntegrite*> TablesTR);

    // Deletes the rows matching the value groups (values joined by "£¤") and their dependants.
    void Supprimer(const QStringList& ValeursASupp, TTableIntegrite* TableIntegriteParent);
    // Rewrites a key (values joined by "£¤") in this table and, when this node is the one whose
    // row changed (no parent), in the reference columns of its direct dependants.
    void Modifier(const QString& ValeurOrigine, const QString& NouvelleValeur, TTableIntegrite* TableIntegriteParent);

    QString NomBase;
    QString NomTable;
    QString IndexTable;            // key columns, ";"-separated
    QString ChampRenommeDetail;    // this table's columns holding the parent's key, when named otherwise
    std::vector<TFieldType> TypeChamps;
    std::vector<TTableIntegrite*> ListeTablesReliees;   // not owned

    // Rows of a parent key read per statement when the dependants are deleted.
    static constexpr int KTaillePage = 200;

private:
    QStringList ColonnesSous(TTableIntegrite* Parent) const;
    std::vector<TFieldType> TypesSous(TTableIntegrite* Parent) const;
    QString ConstruireClauseWhere(const QStringList& Groupes, TTableIntegrite* Parent) const;
    TKWEDataBase& Base() const;
};

class TIntegritesBase : public TObject {
public:
    // Requires a connected database; the database owns the rule set it is given.
    explicit TIntegritesBase(TKWEDataBase& KWEDataBase);
    ~TIntegritesBase() override;

    // Builds a rule set on a connected database and hands it to the database, which keeps it
    // until it closes (a previous rule set is freed).
    template <class TRegles>
    static TRegles& Creer(TKWEDataBase& KWEDataBase);

    TKWEDataBase& DataBase() const { return FDataBase; }
    // The node registered under a key (a table name, or a table name followed by "__2"...).
    TTableIntegrite* Noeud(const QString& Cle) const;
    // The nodes, sorted by name.
    const std::map<QString, std::unique_ptr<TTableIntegrite>>& ListeTablesIntegrite() const
    {
        return FListeTablesIntegrite;
    }

protected:
    // Creates and registers the node of the table named by Cle (up to its first "__"), with the
    // table's primary key and its column types, and the given dependants (leaves first).
    TTableIntegrite* AjouterRelation(const QString& Cle, const std::vector<TTableIntegrite*>& Tables,
                                           const QString& ChampRenommeDetail = QString());

private:
    TKWEDataBase& FDataBase;
    std::map<QString, std::unique_ptr<TTableIntegrite>> FListeTablesIntegrite;   // key upper-cased
};

// The transaction block of a cascade: Travail runs inside the engine's block. The caller that
// finds no block running opens one and is the only one to close it: committed when the work
// succeeds, dropped when it fails. A call made inside a running block leaves that block to its
// owner, failure or not.
void ExecuterDansBlocTransactionnel(TKWEDataBase& Base, const std::function<void()>& Travail);

#include "data/noyau/U_KWEDataBase.h"

template <class TRegles>
TRegles& TIntegritesBase::Creer(TKWEDataBase& KWEDataBase)
{
    auto regles = std::make_unique<TRegles>(KWEDataBase);
    TRegles& r = *regles;
    KWEDataBase.SetRelationsIntegrites(std::move(regles));
    return r;
}
