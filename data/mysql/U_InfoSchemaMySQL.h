// A cache of the column names and sizes and of the index names of the tables of one database
// held on a MySQL/MariaDB server, so that a schema update step can ask about many columns and
// indexes with one statement per table. A table is read from the server the first time it is
// asked about, then answered from memory for the object's life: never refreshed, never forgotten.
// Names are kept upper-cased and compared ignoring case.
#pragma once
#include <QString>
#include <memory>

class TKWEDataBase;
class TKWEMemTable;

class TInfoSchemaMySQL {
public:
    // The database is not owned.
    explicit TInfoSchemaMySQL(TKWEDataBase* Database);
    ~TInfoSchemaMySQL();
    TInfoSchemaMySQL(const TInfoSchemaMySQL&) = delete;
    TInfoSchemaMySQL& operator=(const TInfoSchemaMySQL&) = delete;

    // Whether the table has the column (read from the server when no column of it is cached).
    bool AjouterChampMySQLNonExiste(const QString& NomTable, const QString& NomChamp);
    // Whether the table has the index (read from the server when no index of it is cached).
    bool AjouterIndexMySQLNonExiste(const QString& NomTable, const QString& NomIndex);
    // The size of a cached column, 0 when it is not cached; never reads the server.
    int LongueurChampMySQL(const QString& NomTable, const QString& NomChamp);

    // The two in-memory tables (TABLE_NAME, COLUMN_NAME, COLUMN_LENGTH) and (TABLE_NAME, INDEX_NAME).
    TKWEMemTable& TableChamps() { return *FChamps; }
    TKWEMemTable& TableIndex() { return *FIndex; }

private:
    QString NomSchema() const;
    TKWEDataBase* FDatabase;
    std::unique_ptr<TKWEMemTable> FChamps;
    std::unique_ptr<TKWEMemTable> FIndex;
};
