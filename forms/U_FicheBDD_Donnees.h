// What the data windows ask of the data layer: the table and database names of a table dataset,
// refreshing and fast-opening it, moving it to another logical database, and running the
// add-record count statement. The data layer registers its implementation at start-up; without
// one, tables are opened and refreshed as plain in-memory tables and the count statement cannot
// run (the keyed add then raises).
#pragma once
#include <QString>
#include <memory>

class TDataSet;

class TFicheBDDDonnees {
public:
    virtual ~TFicheBDDDonnees() = default;

    // The table a table dataset reads (TKWETable.TableName).
    virtual QString NomTable(const TDataSet& Table) const = 0;
    // The logical database of a table or query dataset (DatabaseName).
    virtual QString NomBase(const TDataSet& DataSet) const = 0;
    // Moves a closed table or query to another logical database.
    virtual void ChangerBase(TDataSet& DataSet, const QString& NomDB) = 0;
    // Re-reads an open table (KWEBdd.RafraichirTables on the one table).
    virtual void Rafraichir(TDataSet& Table) = 0;
    // Opens a closed table in fast mode (TKWETable.FastOpen).
    virtual void OuvrirRapide(TDataSet& Table) = 0;
    // Runs a counting statement on a logical database and returns its integer field "NB".
    virtual int Compter(const QString& NomBase, const QString& Requete) = 0;
};

// The registered implementation (null when none).
TFicheBDDDonnees* DonneesFicheBDD();
// Registers (or, with null, removes) the implementation.
void EnregistrerDonneesFicheBDD(std::unique_ptr<TFicheBDDDonnees> Donnees);
