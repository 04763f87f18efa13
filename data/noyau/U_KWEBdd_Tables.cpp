// The database toolbox: creation, emptying, refresh and locking of table datasets.
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "platform/db/DB.h"
#include <QThread>
#include <mutex>

namespace {
// Sets up a closed table with what the three CreerTable overloads share. No base is attached here,
// so each caller names one before it opens the table.
std::unique_ptr<TKWETable> NouvelleTable(const QString& Table, const QString& Index, TKWEModeChargement MChargement,
                                         bool VolImportant)
{
    auto t = std::make_unique<TKWETable>();
    t->SetTableName(Table);
    t->SetIndexName(Index);
    t->SetModeChargement(MChargement);
    t->VolumeImportant = VolImportant;
    return t;
}
}   // namespace

// Takes the base as an object. A null Base is logged as an empty name and is still handed to
// SetDataBase. The base is attached before Open, which reads through it.
std::unique_ptr<TKWETable> KWEBdd::CreerTable(TKWEDataBase* Base, const QString& Table, const QString& Index,
                                              bool Ouvrir, TKWEModeChargement MChargement, bool VolImportant)
{
    KWELog::Ecrire(QStringLiteral("CreerTable (Début)"),
                   (Base ? Base->DatabaseName() : QString()) + QLatin1Char('|') + Table + QLatin1Char('|') + Index);
    auto t = NouvelleTable(Table, Index, MChargement, VolImportant);
    t->SetDataBase(Base);
    if (Ouvrir)
        t->Open();
    KWELog::Ecrire(QStringLiteral("CreerTable (Fin)"));
    return t;
}

std::unique_ptr<TKWETable> KWEBdd::CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                              bool Ouvrir, TKWEModeChargement MChargement, bool VolImportant)
{
    KWELog::Ecrire(QStringLiteral("CreerTable (Début)"), BDD + QLatin1Char('|') + Table + QLatin1Char('|') + Index);
    auto t = NouvelleTable(Table, Index, MChargement, VolImportant);
    t->SetDatabaseName(BDD);
    if (Ouvrir)
        t->Open();
    KWELog::Ecrire(QStringLiteral("CreerTable (Fin)"));
    return t;
}

// Same path as the overload by name, with the persistent fields of Champs created between naming
// the base and opening, while the table is still closed.
std::unique_ptr<TKWETable> KWEBdd::CreerTable(const QString& BDD, const QString& Table, const QString& Index,
                                              const QStringList& Champs, bool Ouvrir, TKWEModeChargement MChargement,
                                              bool VolImportant)
{
    KWELog::Ecrire(QStringLiteral("CreerTable (Début)"), BDD + QLatin1Char('|') + Table + QLatin1Char('|') + Index);
    auto t = NouvelleTable(Table, Index, MChargement, VolImportant);
    t->SetDatabaseName(BDD);
    // The base object is found from the name set just above, so this order matters. When the name
    // leads to no base, the exception leaves and the unique_ptr frees the half-built table.
    TKWEDataBase* base = t->DataBase();
    if (!base)
        throw TKWEDALException(QStringLiteral("Base de données \"%1\" inconnue !").arg(BDD));
    base->CreerChampsPersistantsTable(*t, Champs);
    if (Ouvrir)
        t->Open();
    KWELog::Ecrire(QStringLiteral("CreerTable (Fin)"));
    return t;
}

// Empties the table only when EstTableVide finds something in it, then reopens it either way: a
// table that came in closed goes out open.
void KWEBdd::ViderTable(TKWETable& Table)
{
    KWELog::Ecrire(QStringLiteral("ViderTable"), Table.TableName());
    Table.Close();
    if (!EstTableVide(Table))
        Table.EmptyTable();
    Table.Open();
}

// Steps with Next from the current record up to Eof instead of jumping, so the cursor passes over
// every remaining record. Linked controls are switched off meanwhile, and both exits switch them
// on again because each disable needs its enable.
void KWEBdd::ForcerDernierEnreg(TKWETable& Table)
{
    KWELog::Ecrire(QStringLiteral("ForcerDernierEnreg"), Table.TableName());
    Table.DisableControls();
    try {
        while (!Table.Eof())
            Table.Next();
    } catch (...) {
        Table.EnableControls();
        throw;
    }
    Table.EnableControls();
}

// Each table takes one of three ways: a closed one is opened, one that stands on a record is
// refreshed in place, and the rest, or one whose refresh failed, is closed and reopened.
void KWEBdd::RafraichirTables(const std::vector<TKWETable*>& Tables)
{
    KWELog::Ecrire(QStringLiteral("RafraichirTables"), QString::number(Tables.size()));
    for (TKWETable* t : Tables) {
        // The cached index entry goes first, so that the opening or refresh below cannot find the
        // old one.
        if (TKWEDataBase* base = t->DataBase())
            base->SupprimerTableIndexEnCache(t->TableName());
        if (!t->Active()) {
            t->Open();
            continue;
        }
        if (t->RecNo() > 0) {
            try {
                t->Refresh();
                continue;
            } catch (const EAttenteAbandonnee&) {
                // The person gave the read up (or it reached its bound): it is not asked again.
                throw;
            } catch (const std::exception& e) {
                // An ordinary refresh failure is only reported; control then falls through to the
                // close and reopen. A failure of that reopen does leave the method, and the tables
                // after it are not treated.
                KWELog::Signaler(QStringLiteral("RafraichirTables | ") + t->TableName() + QStringLiteral("\r\n")
                                 + QString::fromUtf8(e.what()));
            }
        }
        t->Close();
        t->Open();
    }
}

// The mutex is held for the whole list, waits included, so the locks of two calls never
// interleave: with lists A,B and B,A, the second call starts only once the first has locked both
// its tables.
void KWEBdd::BloquerTables(const std::vector<TKWETable*>& Tables)
{
    std::lock_guard<std::mutex> l(TKWEEtatDAL::Instance().VerrouBloquerTables());
    for (TKWETable* t : Tables) {
        // A table being edited or inserted into is waited for, in steps of 25 ms, before its lock
        // is asked.
        while (t->State() != dsBrowse && t->State() != dsInactive)
            QThread::msleep(25);
        t->Lock();
    }
}

void KWEBdd::DebloquerTables(const std::vector<TKWETable*>& Tables)
{
    // A mutex of its own: unlocking can go ahead while BloquerTables still holds the other one and
    // waits.
    std::lock_guard<std::mutex> l(TKWEEtatDAL::Instance().VerrouDebloquerTables());
    for (TKWETable* t : Tables)
        t->Unlock();
}

// ---- In-memory tables loaded from a statement ----

std::unique_ptr<TKWEMemTable> KWEBdd::CreerTableMemoireRequete(const QString& BDD, const QString& Requete,
                                                              TKWEMemTableCopyTableOptions Options)
{
    // The inner block ends the query's life as soon as its rows are copied. mtcpoStructure is
    // added to whatever the caller asked, because the new memory table has no fields to receive
    // the rows.
    std::unique_ptr<TKWEMemTable> table;
    {
        std::unique_ptr<TKWEQuery> q = CreerRequete(BDD, Requete, true);
        table = std::make_unique<TKWEMemTable>();
        table->LoadFromDataSet(*q, Options | mtcpoStructure);
    }
    table->First();
    return table;
}

std::unique_ptr<TKWEMemTable> KWEBdd::CreerTableMemoireRequete(const QString& BDD, const QString& Requete,
                                                              TKWEMemTableCopyTableOptions Options,
                                                              const QStringList& NomsIndex,
                                                              const QStringList& ChampsIndex,
                                                              const std::vector<TIndexOptions>& OptionsIndex,
                                                              const QString& IndexActif)
{
    // The three lists run in parallel, entry i of each describing index i. Two names with one
    // field list throw here, before the statement is run.
    if (NomsIndex.size() != ChampsIndex.size())
        throw TKWEDALException(QStringLiteral("Le nombre d'index diffère du nombre de champs index !"));
    if (NomsIndex.size() != qsizetype(OptionsIndex.size()))
        throw TKWEDALException(QStringLiteral("Le nombre d'index diffère du nombre d'options d'index !"));
    std::unique_ptr<TKWEMemTable> table = CreerTableMemoireRequete(BDD, Requete, Options);
    for (qsizetype i = 0; i < NomsIndex.size(); ++i)
        table->IndexDefs().Add(NomsIndex[i], ChampsIndex[i], OptionsIndex[size_t(i)]);
    // The definitions are turned into indexes before one is selected by name. First comes last,
    // since the active index may change which row is the first.
    table->UpdateIndexes();
    if (!IndexActif.isEmpty())
        table->SetIndexName(IndexActif);
    table->First();
    return table;
}
