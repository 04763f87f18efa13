// A base built from a description on the engine of a parameterised case (TCas::Moteur: Jet,
// SQLite, or the run's MariaDB server, skipped without one), and the tables of it opened in a
// given mode, outside the table cache: the fixture of the cases that compare a table read in part
// with the same table read in full.
#pragma once

#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kwetest {

// Table Nom of Base opened in Mode on its primary key, outside the table cache.
inline std::unique_ptr<TKWETable> OuvrirTableHorsCache(TKWEDataBase& Base, const QString& Nom, TKWEModeChargement Mode)
{
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(&Base);
    t->SetTableName(Nom);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->SetModeChargement(Mode);
    t->SetSauvEnCache(false);
    t->Open();
    return t;
}

template <class TCas>
class TTableSurMoteur : public ::testing::TestWithParam<TCas> {
protected:
    // The base the cases run on.
    virtual kwebases::TDescriptionBase Description() const = 0;

    void SetUp() override
    {
        TKWEEtatDAL::Instance().Demarrer();
        const kwebases::TMoteurBase moteur = this->GetParam().Moteur;
        if (moteur == kwebases::TMoteurBase::MariaDB) {
            KWE_EXIGER_MARIADB(serveur);
            Construite = std::make_unique<kwebases::TBaseConstruite>(Description(), moteur, Dossier.path(), serveur);
        } else
            Construite = std::make_unique<kwebases::TBaseConstruite>(Description(), moteur, Dossier.path());
        Base = Construite->Ouvrir();
    }
    void TearDown() override
    {
        Base.reset();
        Construite.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    std::unique_ptr<TKWETable> OuvrirTable(const QString& Nom, TKWEModeChargement Mode)
    {
        return OuvrirTableHorsCache(*Base, Nom, Mode);
    }

    QTemporaryDir Dossier;
    std::unique_ptr<kwebases::TBaseConstruite> Construite;
    std::unique_ptr<TKWEDataBase> Base;
};

}   // namespace kwetest
