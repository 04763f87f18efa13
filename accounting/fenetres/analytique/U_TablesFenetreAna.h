// The tables and data sources of an analytic window, owned by a child object of the window: the
// window's base class closes its declared tables in its destructor, so they must outlive it, and
// a child goes after the window's own destructors have run. Sources go before their tables.
#pragma once
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSource.h"

#include <QObject>
#include <memory>
#include <vector>

class TTablesFenetreAna : public QObject {
public:
    explicit TTablesFenetreAna(QObject* Fenetre) : QObject(Fenetre) {}
    ~TTablesFenetreAna() override
    {
        FSources.clear();
        FTables.clear();
    }
    TKWETable* Creer()
    {
        FTables.push_back(std::make_unique<TKWETable>());
        return FTables.back().get();
    }
    TDataSource* CreerSource(TKWETable* Table)
    {
        FSources.push_back(std::make_unique<TDataSource>());
        FSources.back()->SetDataSet(Table);
        return FSources.back().get();
    }

private:
    std::vector<std::unique_ptr<TKWETable>> FTables;
    std::vector<std::unique_ptr<TDataSource>> FSources;
};
