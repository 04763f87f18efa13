// A logical database on a real file (Jet stand-in or SQLite) or on the private MariaDB server,
// built from a short declaration of its tables: for each table its key and its columns, each
// column a name and a kind (T text, L long integer, F float, B Boolean). The declaration gives
// both the structure file the database reads and the tables, created through the database's own
// engine in the Jet dialect.
#pragma once
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/jet/U_KWEBddJet.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <memory>
#include <vector>

namespace reglestest {

struct TTableDeclaree {
    QString Nom;
    QString Cle;        // key columns, ";"-separated
    QString Colonnes;   // "NOM:T AUTRE:L ..."
};

inline QByteArray StructureDe(const std::vector<TTableDeclaree>& Tables)
{
    QStringList lignes{QStringLiteral("#STRUCTURE VERSION: 1")};
    QStringList index, noms;
    for (const TTableDeclaree& t : Tables) {
        const QStringList cle = t.Cle.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
            const QString type = genre == QLatin1String("L")   ? QStringLiteral("INTEGER;4")
                                 : genre == QLatin1String("F") ? QStringLiteral("FLOAT;8")
                                 : genre == QLatin1String("B") ? QStringLiteral("BOOLEAN;1")
                                                               : QStringLiteral("VARCHAR;20");
            lignes << QStringLiteral("%1;%2;%3;%4;").arg(t.Nom, nom, type,
                                                         cle.contains(nom) ? QStringLiteral("N;O") : QStringLiteral("O;N"));
        }
        if (!cle.isEmpty()) {
            QString l = t.Nom + QStringLiteral(";PrimaryKey;P;");
            for (const QString& c : cle)
                l += c + QStringLiteral(";A;");
            index << l;
        }
        noms << t.Nom;
    }
    lignes << QStringLiteral("#INDEX") << index << QStringLiteral("#TABLES") << noms;
    return (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The Jet-dialect creation statement of a declared table.
inline QString CreationDe(const TTableDeclaree& t)
{
    QStringList cols;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
        cols << nom + QLatin1Char(' ')
                    + (genre == QLatin1String("L")   ? QStringLiteral("LONG")
                       : genre == QLatin1String("F") ? QStringLiteral("DOUBLE")
                       : genre == QLatin1String("B") ? QStringLiteral("BIT")
                                                     : QStringLiteral("TEXT(20)"));
    }
    QString r = QStringLiteral("CREATE TABLE %1 (%2").arg(t.Nom, cols.join(QStringLiteral(", ")));
    if (!t.Cle.isEmpty())
        r += QStringLiteral(", CONSTRAINT PrimaryKey PRIMARY KEY (%1)").arg(QString(t.Cle).replace(QLatin1Char(';'), QLatin1Char(',')));
    return r + QLatin1Char(')');
}

inline void Executer(TKWEDataBase& Base, const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(&Base, Sql, false);
    q->ExecSQL();
}

// The rows of a Jet-dialect statement, columns joined by "|".
inline QStringList Lire(TKWEDataBase& Base, const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(&Base, Sql, true);
    QStringList lignes;
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList c;
        for (int i = 0; i < q->FieldCount(); ++i)
            c << q->Fields()[i]->AsString();
        lignes << c.join(QLatin1Char('|'));
    }
    return lignes;
}

inline int Compter(TKWEDataBase& Base, const QString& Table)
{
    return Lire(Base, QStringLiteral("SELECT COUNT(*) FROM ") + Table).value(0).toInt();
}

// A connected database named NomLogique on the file Fichier (".MDB": Jet stand-in, ".DB":
// SQLite), its structure file in Dossier, its tables created.
inline std::unique_ptr<TKWEDataBase> CreerBaseFichier(const QString& Dossier, const QString& Fichier,
                                                      const QString& NomLogique,
                                                      const std::vector<TTableDeclaree>& Tables)
{
    InitialiserKWEBdd();
    const QString structure = NomLogique + QStringLiteral(".STRUCT");
    kwetest::WriteFile(QDir(Dossier).filePath(structure), StructureDe(Tables));
    const QString chemin = QDir(Dossier).filePath(Fichier);
    if (Fichier.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive))
        KWEBddJet::CreerFichierBase(chemin);
    auto base = KWEBdd::CreerConnexion(chemin, NomLogique, true, QString(), Dossier, structure, QString());
    base->DebutBlocTransactionnel(false);
    for (const TTableDeclaree& t : Tables)
        Executer(*base, CreationDe(t));
    base->FinBlocTransactionnel();
    return base;
}

}   // namespace reglestest

// ---- On the private MariaDB server ----
#include "tests/fixtures/ServeurMariaDB.h"
#include <mysql.h>

namespace reglestest {

// A schema of the private server, made empty (latin1) on creation and dropped at the end.
class TSchemaMariaDB {
public:
    TSchemaMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Nom) : FNom(Nom)
    {
        FBrute = mysql_init(nullptr);
        mysql_options(FBrute, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(FBrute, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0))
            throw std::runtime_error(mysql_error(FBrute));
        Brut(QStringLiteral("DROP DATABASE IF EXISTS ") + FNom);
        Brut(QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(FNom));
        Brut(QStringLiteral("USE ") + FNom);
    }
    ~TSchemaMariaDB()
    {
        mysql_query(FBrute, (QStringLiteral("DROP DATABASE IF EXISTS ") + FNom).toUtf8().constData());
        mysql_close(FBrute);
    }
    TSchemaMariaDB(const TSchemaMariaDB&) = delete;
    TSchemaMariaDB& operator=(const TSchemaMariaDB&) = delete;

    void Brut(const QString& Sql)
    {
        if (mysql_query(FBrute, Sql.toUtf8().constData()) != 0)
            throw std::runtime_error(Sql.toStdString() + ": " + mysql_error(FBrute));
    }
    // The rows of a statement on this connection, columns joined by "|" ("NULL" for a null).
    QStringList Lire(const QString& Sql)
    {
        Brut(Sql);
        QStringList lignes;
        MYSQL_RES* r = mysql_store_result(FBrute);
        if (!r)
            return lignes;
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW ligne = mysql_fetch_row(r)) {
            const unsigned long* longueurs = mysql_fetch_lengths(r);
            QStringList c;
            for (unsigned i = 0; i < n; ++i)
                c << (ligne[i] ? QString::fromUtf8(ligne[i], qsizetype(longueurs[i])) : QStringLiteral("NULL"));
            lignes << c.join(QLatin1Char('|'));
        }
        mysql_free_result(r);
        return lignes;
    }
    const QString& Nom() const { return FNom; }

private:
    QString FNom;
    MYSQL* FBrute = nullptr;
};

// The MySQL creation statement of a declared table (the MySQL engine creates no tables).
inline QString CreationMySQLDe(const TTableDeclaree& t)
{
    QStringList cols;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
        cols << nom + QLatin1Char(' ')
                    + (genre == QLatin1String("L")   ? QStringLiteral("INT")
                       : genre == QLatin1String("F") ? QStringLiteral("DOUBLE")
                       : genre == QLatin1String("B") ? QStringLiteral("TINYINT(1)")
                                                     : QStringLiteral("VARCHAR(20)"));
    }
    QString r = QStringLiteral("CREATE TABLE %1 (%2").arg(t.Nom, cols.join(QStringLiteral(", ")));
    if (!t.Cle.isEmpty())
        r += QStringLiteral(", PRIMARY KEY (%1)").arg(QString(t.Cle).replace(QLatin1Char(';'), QLatin1Char(',')));
    return r + QLatin1Char(')');
}

// A connected database named NomLogique on the schema, its structure file in Dossier, its
// tables created on the schema.
inline std::unique_ptr<TKWEDataBase> CreerBaseMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Dossier,
                                                      TSchemaMariaDB& Schema, const QString& NomLogique,
                                                      const std::vector<TTableDeclaree>& Tables)
{
    InitialiserKWEBdd();
    for (const TTableDeclaree& t : Tables)
        Schema.Brut(CreationMySQLDe(t));
    const QString structure = NomLogique + QStringLiteral(".STRUCT");
    kwetest::WriteFile(QDir(Dossier).filePath(structure), StructureDe(Tables));
    auto base = KWEBdd::CreerConnexionMariaDB(Schema.Nom(), Serveur.Hote, QString::number(Serveur.Port),
                                              Serveur.Utilisateur, Serveur.MotDePasse, Dossier, structure, false);
    base->SetDatabaseName(NomLogique);
    base->Open();
    return base;
}

}   // namespace reglestest
