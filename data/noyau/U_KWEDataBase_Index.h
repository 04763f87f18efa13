// The index of a database's structure description by table and column (see
// TKWEDataBase::IndexChamps): private to the database's own units.
#pragma once
#include "data/noyau/U_KWEDataBase.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

// What tells that a description table is the one an index was read from: a table written
// through the database drops its index at once; one changed straight through TableStruct() or
// TableIndex() changes at least one of these.
struct TEmpreinteDescription {
    const TKWEMemTable* Table = nullptr;
    bool Active = false;
    int NbLignes = -1;
    QString NomIndex, ChampsIndex;
    bool Filtree = false;

    static TEmpreinteDescription De(const TKWEMemTable& t)
    {
        return {&t, t.Active(), t.Active() ? t.RecordCount() : -1, t.IndexName(), t.IndexFieldNames(), t.Filtered()};
    }
    bool operator==(const TEmpreinteDescription& o) const
    {
        return Table == o.Table && Active == o.Active && NbLignes == o.NbLignes && Filtree == o.Filtree
               && NomIndex == o.NomIndex && ChampsIndex == o.ChampsIndex;
    }
};

// One row of the structure table, as the lookups read it.
struct TLigneStructure {
    QString Champ, Type, Taille, Vide, Null, Defaut;
};

struct TKWEDataBase::TIndexChamps {
    struct TTable {
        std::vector<TLigneStructure> Lignes;   // in the order of the table
        QHash<QString, int> ParChamp;          // the first row of each column name
        QString ChampAutoInc;                  // the first AUTOINC row's column, when named
    };
    TEmpreinteDescription Empreinte;
    QHash<QString, TTable> Tables;   // by TABLE as written
    // For ChampBoolean: by CHAMP as written, whether every row of that name is BOOLEAN.
    QHash<QString, bool> ToutBooleen;

    const TLigneStructure* Ligne(const QString& Table, const QString& Champ) const
    {
        const auto t = Tables.constFind(Table.toUpper());
        if (t == Tables.constEnd())
            return nullptr;
        const auto c = t->ParChamp.constFind(Champ.toUpper());
        return c == t->ParChamp.constEnd() ? nullptr : &t->Lignes[size_t(*c)];
    }
};

struct TKWEDataBase::TIndexIndex {
    TEmpreinteDescription Empreinte;
    // By TABLE upper-cased: index name, PROP, TRI and CHAMPS of each row, in the order of the table.
    QHash<QString, std::vector<std::array<QString, 4>>> Tables;
};
