// Stands for the subset of DAO (the Jet automation engine) that the schema update and the Jet
// file maintenance use: opening a base (exclusive, read-only, "MS ACCESS;PWD=..."), Execute,
// table definitions with their fields and indexes (read, append, delete, rename, field
// properties DefaultValue / Required / AllowZeroLength), relations with cascades, a recordset
// with FindFirst, compaction, repair and the base password. On Linux the base is a SQLite file
// (JetBase.h); the collections are read afresh on each call, so a Refresh is implicit; names are
// compared ignoring case. Relations are kept in the system table MSysRelations and enforced by
// triggers; a field's properties are kept in its column definition.
#pragma once
#include "platform/jet/JetBase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// Field types (DAO's DataTypeEnum values).
enum TDAOType {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
    dbGUID = 15,
};
constexpr int dbAutoIncrField = 16;                  // field attribute
constexpr int dbRelationUpdateCascade = 256;         // relation attributes
constexpr int dbRelationDeleteCascade = 4096;

struct TDAOField {
    QString Name;
    int Type = dbText;
    int Size = 50;                 // characters of a text field
    bool Required = false;
    bool AllowZeroLength = true;
    QString DefaultValue;          // a Jet expression ("0", "\"abc\""); empty: none
    int Attributes = 0;
};

struct TDAOIndex {
    QString Name;
    QStringList Fields;
    QList<bool> Descending;   // per field, true when it sorts descending; a missing entry is ascending
    bool Primary = false;
    bool Unique = false;
};

struct TDAOTableDef {
    QString Name;
    std::vector<TDAOField> Fields;
    std::vector<TDAOIndex> Indexes;
    int IndiceChamp(const QString& Nom) const;   // -1 when absent
    int IndiceIndex(const QString& Nom) const;
};

struct TDAORelation {
    QString Name;
    QString Table;           // the table whose key is referred to
    QString ForeignTable;    // the table that refers to it
    int Attributes = 0;
    QList<QPair<QString, QString>> Fields;   // (field of Table, ForeignName in ForeignTable)
};

// Rows of a query or a table, with a current row and FindFirst on a Jet criterion.
class TDAORecordset {
public:
    bool Eof() const { return FPosition >= static_cast<qsizetype>(FResultat.Lignes.size()); }
    bool NoMatch() const { return FNoMatch; }
    qsizetype RecordCount() const { return static_cast<qsizetype>(FResultat.Lignes.size()); }
    void MoveFirst() { FPosition = 0; }
    void MoveNext() { ++FPosition; }
    QVariant Value(const QString& Champ) const;
    // Goes to the first row that meets the Jet criterion ("CODE = 'A1' AND NUM > 2"); NoMatch
    // tells when none does (the current row is then unchanged).
    void FindFirst(const QString& Critere);

private:
    friend class TDAODatabase;
    std::shared_ptr<TJetBase> FBase;
    QString FSource;
    TJetResultat FResultat;
    qsizetype FPosition = 0;
    bool FNoMatch = false;
};

class TDAODatabase {
public:
    explicit TDAODatabase(std::shared_ptr<TJetBase> Base) : FBase(std::move(Base)) {}
    const QString& Name() const { return FBase->Chemin(); }
    TJetBase& Base() { return *FBase; }

    // Runs a Jet action statement; EDatabaseError on failure.
    void Execute(const QString& Requete);
    int RecordsAffected() const { return FLignesTouchees; }
    // A table name ("CLIENT") or a Jet SELECT.
    TDAORecordset OpenRecordset(const QString& Source);

    // ---- Table definitions (user tables; system tables MSys... are left out) ----
    std::vector<TDAOTableDef> TableDefs() const;
    QStringList TableNames() const;   // the names of TableDefs, in their order, without reading the fields
    int IndiceTable(const QString& Nom) const;   // -1 when absent
    TDAOTableDef TableDef(const QString& Nom) const;   // EDatabaseError when absent
    void AppendTableDef(const TDAOTableDef& Table);
    void DeleteTableDef(const QString& Nom);
    void RenameTableDef(const QString& Nom, const QString& NouveauNom);
    void AppendField(const QString& Table, const TDAOField& Champ);
    void DeleteField(const QString& Table, const QString& Champ);
    void RenameField(const QString& Table, const QString& Champ, const QString& NouveauNom);
    // DefaultValue, Required and AllowZeroLength of an existing field. Setting Required or a
    // forbidden empty text is refused while rows break the rule.
    void SetFieldProperties(const QString& Table, const QString& Champ, const QString& DefaultValue, bool Required,
                            bool AllowZeroLength);
    void AppendIndex(const QString& Table, const TDAOIndex& Index);
    void DeleteIndex(const QString& Table, const QString& Index);

    // ---- Relations ----
    std::vector<TDAORelation> Relations() const;
    int IndiceRelation(const QString& Nom) const;
    void AppendRelation(const TDAORelation& Relation);
    void DeleteRelation(const QString& Nom);

    void NewPassword(const QString& Ancien, const QString& Nouveau) { FBase->ChangerMotDePasse(Ancien, Nouveau); }

private:
    TDAOTableDef DefinitionTable(const QString& NomTable, const QString& Sql) const;
    void EcrireDefinitionTable(const QString& Table, const QString& Sql);
    // DeleteIndex of the primary key declared with the table; false when Index is not that key.
    bool SupprimerCleDeclaree(const QString& Table, const QString& Index);
    std::shared_ptr<TJetBase> FBase;
    int FLignesTouchees = 0;
};

class TDAODBEngine {
public:
    // Connect: empty, or "MS ACCESS;PWD=<password>" (";pwd=<password>" is accepted too).
    static std::unique_ptr<TDAODatabase> OpenDatabase(const QString& Chemin, bool Exclusif = false, bool LectureSeule = false,
                                                      const QString& Connect = QString());
    static std::unique_ptr<TDAODatabase> CreateDatabase(const QString& Chemin, const QString& MotDePasse = QString());
    // Compacts Source into Destination; Connect as OpenDatabase's ("...;pwd=<password>").
    static void CompactDatabase(const QString& Source, const QString& Destination, const QString& Connect = QString());
    static void RepairDatabase(const QString& Chemin, const QString& Connect = QString());
    // The password of a connect text.
    static QString MotDePasse(const QString& Connect);

private:
    TDAODBEngine() = delete;
};
