// Benchmark of the synchronisation of the memory entry builder: 10,000 entries of 10 lines, each
// with 2 due dates and 3 analytic lines, built in memory, then written into the dossier base by
// one synchroniser (all entries, in a thread of its own, waited for): on the Jet stand-in's file,
// then with the dossier base on the private MariaDB (KWE_MARIADB_* set, as ./test does) and the
// dossier published to its online copy on the same server. Beside each, the lower bound measured
// in the same run: the same rows inserted raw in one transaction (sqlite3 prepared statements on
// the file; on the server, as the project's repeated statements go there, each statement prepared
// once through the client library and run with its values bound, and the same as plain statement
// texts for comparison), entries first, their codes read back with one select, then the lines,
// read back the same way, then the due dates and the analytic lines; on the server the same again
// into the online copy (the bound clears no line's former due dates or analytic rows, which the
// project does a list of lines at a time). The dossier has the schema's index of the analytic rows
// by line, met by both. The server's counters say how many statements the run sent and how many
// of them went prepared. Prints the figures; never fails on a time.
// With "arriere" first, the backlog instead (server needed for the copy): entries of 4 lines, 2
// due dates and 3 analytic lines written into the dossier (file, then server) while the copy is
// away, all noted owed, then sent to a fresh copy, each in a transaction of the copy and cleared
// in the dossier by its code, with the owed table's index and without it (as dossiers made it
// before; "indexee" leaves that send out); beside them the raw bound doing the same reads and
// commits and writing the same rows with the same values: per entry one transaction of the
// dossier (its file's write lock; on a server its reads locking the rows) in which its header,
// lines, due dates and analytic rows are read inside the clock, one transaction of the copy
// inserting every column the copy shares with the dossier, each table's rows in one prepared
// multi-row insert (the accounts the copy lacks too, as the send adds them), then the indexed
// DELETE of the entry from the owed table and the dossier's commit; the send's copy and the
// bound's are then compared row by row (the run fails when they differ). The server's counters give the
// statements per entry of the send (the copy's; the dossier's too when it is on the server).
// Usage: SynchroniserEcritureLocaleBench [entries] [lines per entry]
//        SynchroniserEcritureLocaleBench arriere [indexee] [fichier|serveur] [backlog sizes...]
//        (default 1000 10000; "fichier" or "serveur" keeps the dossier on the file or on the server)
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "MariaDBBrut.h"
#include "SqliteBrut.h"
#include "tests/accounting/BancGenererEcritureLocale.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <optional>
#include <set>
#include <string_view>

#include <QApplication>
#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mysql.h>
#include <stdexcept>
#include <thread>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbEcritures = 10000, NbLignesParEcriture = 10;
// The backlog sent only through the owed table with its index ("indexee").
bool IndexSeul = false;
constexpr int KEcheancesParEcriture = 2, KAnalytiquesParEcriture = 3;
const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

class TSynchroBench : public TSynchroniserEcritureLocale {
public:
    TSynchroBench(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    void LierBaseSynchroSelvo(TKWEDataBase& Base) override
    {
        if (!Copie)
            throw std::runtime_error("no online copy");
        Copie->Lier(Base, Base.DatabaseName());
    }
    const kwebases::TBaseConstruite* Copie = nullptr;

private:
    const kwebases::TBaseConstruite& FBase;
};

void Construire(TGenererEcritureLocale& g)
{
    for (int i = 0; i < NbEcritures; ++i) {
        if (g.InitEcriture(2022, uint8_t(3 + i % 10), QLatin1Char('E'), QStringLiteral("OD"), false,
                           QStringLiteral("R%1").arg(i), QString(), TEcrStatut::tesDefaut, 0, 0)
            != eeOk)
            throw std::runtime_error("InitEcriture refused");
        for (int j = 0; j < NbLignesParEcriture; ++j) {
            const Currency montant = Currency::FromDouble(double((i + j / 2) % 500) + 0.25);
            const bool debit = j % 2 == 0;
            if (g._AjouterLigne(uint8_t(1 + (i + j) % 28), QStringLiteral("P%1").arg(i), QString(),
                                QStringLiteral("Ligne %1").arg(j), debit ? montant : Currency(),
                                debit ? Currency() : montant, QString::fromLatin1(KComptes[j % 5]), QString(), 1, 0,
                                QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                QString(), QString())
                != eeOk)
                throw std::runtime_error("line refused");
        }
        for (int k = 0; k < KEcheancesParEcriture; ++k)
            g._AjouterEcheance(0, EncodeDate(2022, 7, 1 + k), Currency::FromDouble(10.5 + k));
        for (int k = 0; k < KAnalytiquesParEcriture; ++k)
            g._AjouterAnalytique(1 + k % 2, QStringLiteral("S%1").arg(k), QStringLiteral("B"), QStringLiteral("C"),
                                 Currency::FromDouble(3.25 + k), Currency(), Currency());
        if (g.Valider(false) != eeOk)
            throw std::runtime_error("entry refused");
    }
}

// The columns a row is written with: every data column of the memory table but its code.
QStringList Colonnes(TKWEMemTable& t, const QString& Code)
{
    QStringList c;
    for (int i = 0; i < t.Fields().Count(); ++i)
        if (t.Fields()[i]->FieldName() != Code)
            c << t.Fields()[i]->FieldName();
    return c;
}

// The builder's dossier with the dossier schema's index of the analytic rows by line, which the
// project's replacement of a line's rows and the raw bound's inserts both meet.
kwebases::TDescriptionBase DossierBench()
{
    kwebases::TDescriptionBase d = kwecompta::DescriptionComptaDossierEcrituresLocales();
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QLatin1String("ANALYTIQUE"))
            t.AutresIndex.push_back(QStringLiteral("LE_CODE=LE_CODE"));
    return d;
}

// ---- Raw sqlite3 ----

void Lier(sqlite3_stmt* St, int Rang, TField& F)
{
    if (F.IsNull()) {
        sqlite3_bind_null(St, Rang);
        return;
    }
    switch (F.DataType()) {
    case ftInteger: case ftSmallint: case ftWord: case ftBoolean: case ftAutoInc:
        sqlite3_bind_int(St, Rang, F.AsInteger());
        break;
    case ftFloat: case ftCurrency: case ftDateTime: case ftDate:
        sqlite3_bind_double(St, Rang, F.AsFloat());
        break;
    default: {
        const QByteArray b = F.AsString().toUtf8();
        sqlite3_bind_text(St, Rang, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    }
}

// The pending items kept for the raw insertion.
struct TElements {
    std::vector<TEcheance> Echeances;
    std::vector<TAnalytique> Analytiques;
};

double BrutSqlite(const QString& Fichier, TKWEMemTable& E, TKWEMemTable& L, const TElements& El)
{
    kwebench::TSqlite s(Fichier);
    const QStringList ce = Colonnes(E, QStringLiteral("ECR_CODE")), cl = Colonnes(L, QStringLiteral("LE_CODE"));
    auto marques = [](int n) { QStringList m; for (int i = 0; i < n; ++i) m << QStringLiteral("?"); return m.join(QLatin1Char(',')); };
    const auto debut = THorloge::now();
    s.Executer("BEGIN IMMEDIATE");
    sqlite3_stmt* ie = s.Preparer(QStringLiteral("INSERT INTO ECRITURE (%1) VALUES (%2)").arg(ce.join(QLatin1Char(',')), marques(int(ce.size()))).toUtf8().constData());
    for (E.First(); !E.Eof(); E.Next()) {
        for (int i = 0; i < ce.size(); ++i)
            Lier(ie, i + 1, *E.FieldByName(ce[i]));
        sqlite3_bind_int(ie, int(ce.indexOf(QStringLiteral("ECR_CODE_TEMP"))) + 1, E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger());
        sqlite3_bind_int(ie, int(ce.indexOf(QStringLiteral("ECR_THREADID"))) + 1, 1);
        sqlite3_step(ie);
        sqlite3_reset(ie);
    }
    sqlite3_finalize(ie);
    std::map<int, int> codes;
    sqlite3_stmt* lecture = s.Preparer("SELECT ECR_CODE, ECR_CODE_TEMP FROM ECRITURE WHERE ECR_THREADID = 1");
    while (sqlite3_step(lecture) == SQLITE_ROW)
        codes[sqlite3_column_int(lecture, 1)] = sqlite3_column_int(lecture, 0);
    sqlite3_finalize(lecture);
    sqlite3_stmt* il = s.Preparer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (%1) VALUES (%2)").arg(cl.join(QLatin1Char(',')), marques(int(cl.size()))).toUtf8().constData());
    for (L.First(); !L.Eof(); L.Next()) {
        for (int i = 0; i < cl.size(); ++i)
            Lier(il, i + 1, *L.FieldByName(cl[i]));
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("ECR_CODE"))) + 1, codes[L.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger()]);
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("LE_CODE_TEMP"))) + 1, L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger());
        sqlite3_bind_int(il, int(cl.indexOf(QStringLiteral("LE_THREADID"))) + 1, 1);
        sqlite3_step(il);
        sqlite3_reset(il);
    }
    sqlite3_finalize(il);
    std::map<int, int> lignes;
    lecture = s.Preparer("SELECT LE_CODE, LE_CODE_TEMP FROM LIGNE_ECRITURE WHERE LE_THREADID = 1");
    while (sqlite3_step(lecture) == SQLITE_ROW)
        lignes[sqlite3_column_int(lecture, 1)] = sqlite3_column_int(lecture, 0);
    sqlite3_finalize(lecture);
    sqlite3_stmt* ech = s.Preparer("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_REGL) VALUES (?, ?, ?, ?)");
    for (const TEcheance& e : El.Echeances) {
        sqlite3_bind_int(ech, 1, lignes[e.LE_CODE]);
        sqlite3_bind_double(ech, 2, double(e.ECH_DATE));
        sqlite3_bind_double(ech, 3, e.ECH_MONTANT.ToDouble());
        sqlite3_bind_text(ech, 4, "R", 1, SQLITE_STATIC);
        sqlite3_step(ech);
        sqlite3_reset(ech);
    }
    sqlite3_finalize(ech);
    sqlite3_stmt* ana = s.Preparer("INSERT INTO ANALYTIQUE (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_DEB_PIV, LE_CODE, ANA_QTE, "
                                   "ANA_QTE2) VALUES (?, ?, ?, ?, ?, ?, 0, 0)");
    for (const TAnalytique& a : El.Analytiques) {
        const QByteArray n1 = a.ANA_N1.toUtf8(), n2 = a.ANA_N2.toUtf8(), n3 = a.ANA_N3.toUtf8();
        sqlite3_bind_text(ana, 1, n1.constData(), n1.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ana, 2, n2.constData(), n2.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ana, 3, n3.constData(), n3.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(ana, 4, (a.ANA_DEB + a.ANA_CRE).ToDouble());
        sqlite3_bind_double(ana, 5, (a.ANA_DEB_PIV + a.ANA_CRE_PIV).ToDouble());
        sqlite3_bind_int(ana, 6, lignes[a.LE_CODE]);
        sqlite3_step(ana);
        sqlite3_reset(ana);
    }
    sqlite3_finalize(ana);
    s.Executer("UPDATE LIGNE_ECRITURE SET LE_CODE_TEMP = 0, LE_THREADID = 0 WHERE LE_THREADID = 1");
    s.Executer("UPDATE ECRITURE SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1");
    s.Executer("COMMIT");
    return Secondes(debut);
}

// ---- Raw MariaDB client ----

// A date as the server's text of it (the null date as the zero date).
QString DateBrute(TDateTime D)
{
    if (double(D) == 0)
        return QStringLiteral("0000-00-00 00:00:00");
    int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(D, a, m, j, h, n, s, ms);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", a, m, j, h, n, s);
}

kwebench::TValeurBrute ValeurBrute(TField& F)
{
    using V = kwebench::TValeurBrute;
    if (F.IsNull())
        return V::Null();
    switch (F.DataType()) {
    case ftInteger: case ftSmallint: case ftWord: case ftBoolean: case ftAutoInc:
        return V::Ent(F.AsInteger());
    case ftFloat: case ftCurrency:
        return V::Dec(F.AsFloat());
    case ftDateTime: case ftDate:
        return V::Txt(DateBrute(F.AsDateTime()));
    default:
        return V::Txt(F.AsString());
    }
}

// One client connection to a schema of the server; null when it cannot connect.
MYSQL* Connecter(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port),
                            nullptr, 0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

void Envoyer(MYSQL* M, const QString& Sql)
{
    if (mysql_query(M, Sql.toUtf8().constData()) != 0)
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(M));
}

// The two columns of each row of a select, as a map of the second to the first.
std::map<int, int> LireCodes(MYSQL* M, const QString& Sql)
{
    std::map<int, int> codes;
    Envoyer(M, Sql);
    if (MYSQL_RES* r = mysql_store_result(M)) {
        while (MYSQL_ROW row = mysql_fetch_row(r))
            codes[std::atoi(row[1])] = std::atoi(row[0]);
        mysql_free_result(r);
    }
    return codes;
}

// The server's counters of statements: prepared, run prepared, every statement received, and
// the statements by kind.
struct TCompteursServeur {
    long long Preparees = 0, Executees = 0, Recues = 0, Select = 0, Insert = 0, Update = 0, Delete = 0;
    static TCompteursServeur Lire(MYSQL* M)
    {
        TCompteursServeur c;
        Envoyer(M, QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN ('Com_stmt_prepare', 'Com_stmt_execute', "
                                  "'Questions', 'Com_select', 'Com_insert', 'Com_update', 'Com_delete')"));
        if (MYSQL_RES* r = mysql_store_result(M)) {
            while (MYSQL_ROW row = mysql_fetch_row(r)) {
                const QByteArray nom(row[0]);
                const long long v = std::atoll(row[1]);
                (nom == "Com_stmt_prepare"   ? c.Preparees
                 : nom == "Com_stmt_execute" ? c.Executees
                 : nom == "Com_select"       ? c.Select
                 : nom == "Com_insert"       ? c.Insert
                 : nom == "Com_update"       ? c.Update
                 : nom == "Com_delete"       ? c.Delete
                                             : c.Recues) = v;
            }
            mysql_free_result(r);
        }
        return c;
    }
};

QString Marques(int N)
{
    QStringList m;
    for (int i = 0; i < N; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

// The same rows raw, each side in one transaction: Preparee, each repeated statement prepared once
// and run with its values bound (the project's style on MySQL); else plain texts.
double BrutMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QString& SchemaCopie,
                   TKWEMemTable& E, TKWEMemTable& L, const TElements& El, bool Preparee)
{
    using V = kwebench::TValeurBrute;
    using kwebench::TInstructionBrute;
    MYSQL* m = Connecter(Serveur, Schema);
    if (!m)
        return 0;
    MYSQL* c = SchemaCopie.isEmpty() ? nullptr : Connecter(Serveur, SchemaCopie);
    const QStringList ce = Colonnes(E, QStringLiteral("ECR_CODE")), cl = Colonnes(L, QStringLiteral("LE_CODE"));
    const auto debut = THorloge::now();
    Envoyer(m, QStringLiteral("START TRANSACTION"));
    {
        TInstructionBrute ecriture(m, QStringLiteral("INSERT INTO ecriture (%1) VALUES (%2)").arg(ce.join(QLatin1Char(',')), Marques(int(ce.size()))), Preparee);
        for (E.First(); !E.Eof(); E.Next()) {
            std::vector<V> v;
            for (const QString& col : ce)
                v.push_back(col == QLatin1String("ECR_CODE_TEMP") ? V::Ent(E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger())
                            : col == QLatin1String("ECR_THREADID") ? V::Ent(1)
                                                                   : ValeurBrute(*E.FieldByName(col)));
            ecriture.Executer(v);
        }
    }
    const std::map<int, int> codes = LireCodes(m, QStringLiteral("SELECT ECR_CODE, ECR_CODE_TEMP FROM ecriture WHERE ECR_THREADID = 1"));
    {
        TInstructionBrute ligne(m, QStringLiteral("INSERT INTO ligne_ecriture (%1) VALUES (%2)").arg(cl.join(QLatin1Char(',')), Marques(int(cl.size()))), Preparee);
        for (L.First(); !L.Eof(); L.Next()) {
            std::vector<V> v;
            for (const QString& col : cl)
                v.push_back(col == QLatin1String("ECR_CODE")       ? V::Ent(codes.at(L.FieldByName(col)->AsInteger()))
                            : col == QLatin1String("LE_CODE_TEMP") ? V::Ent(L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger())
                            : col == QLatin1String("LE_THREADID")  ? V::Ent(1)
                                                                   : ValeurBrute(*L.FieldByName(col)));
            ligne.Executer(v);
        }
    }
    const std::map<int, int> lignes = LireCodes(m, QStringLiteral("SELECT LE_CODE, LE_CODE_TEMP FROM ligne_ecriture WHERE LE_THREADID = 1"));
    {
        TInstructionBrute echeance(m, QStringLiteral("INSERT INTO echeance (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_REGL) VALUES (?, ?, ?, 'R')"), Preparee);
        for (const TEcheance& e : El.Echeances)
            echeance.Executer({V::Ent(lignes.at(e.LE_CODE)), V::Txt(DateBrute(e.ECH_DATE)), V::Dec(e.ECH_MONTANT.ToDouble())});
        TInstructionBrute analytique(m, QStringLiteral("INSERT INTO analytique (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_DEB_PIV, LE_CODE, "
                                                       "ANA_QTE, ANA_QTE2) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"), Preparee);
        for (const TAnalytique& a : El.Analytiques)
            analytique.Executer({V::Txt(a.ANA_N1), V::Txt(a.ANA_N2), V::Txt(a.ANA_N3), V::Dec((a.ANA_DEB + a.ANA_CRE).ToDouble()),
                                 V::Dec((a.ANA_DEB_PIV + a.ANA_CRE_PIV).ToDouble()), V::Ent(lignes.at(a.LE_CODE))});
    }
    Envoyer(m, QStringLiteral("UPDATE ligne_ecriture SET LE_CODE_TEMP = 0, LE_THREADID = 0 WHERE LE_THREADID = 1"));
    Envoyer(m, QStringLiteral("UPDATE ecriture SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1"));
    Envoyer(m, QStringLiteral("COMMIT"));
    if (c) {
        // The online copy: entries keyed by their dossier codes, lines under the online entries.
        Envoyer(c, QStringLiteral("START TRANSACTION"));
        {
            TInstructionBrute ecriture(c, QStringLiteral("INSERT INTO ecriture (ecr_annee, ecr_mois, ecr_mon, ecr_ext, ecr_ref, jnl_code, "
                                                         "ecr_ged, ecr_code_mdb, ecr_code_temp, ecr_threadid) VALUES (?, ?, ?, 0, ?, ?, '', ?, ?, 1)"),
                                       Preparee);
            for (E.First(); !E.Eof(); E.Next()) {
                const int temp = E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger();
                auto f = [&](const char* n) { return ValeurBrute(*E.FieldByName(QString::fromLatin1(n))); };
                ecriture.Executer({f("ECR_ANNEE"), f("ECR_MOIS"), f("ECR_MON"), f("ECR_REF"), f("JNL_CODE"), V::Ent(codes.at(temp)), V::Ent(temp)});
            }
        }
        const std::map<int, int> enLigne = LireCodes(c, QStringLiteral("SELECT ecr_code, ecr_code_temp FROM ecriture WHERE ecr_threadid = 1"));
        {
            TInstructionBrute ligne(c, QStringLiteral("INSERT INTO ligne_ecriture (le_jour, le_piece, le_lib, le_deb_org, le_cre_org, le_deb_piv, "
                                                      "le_cre_piv, cpt_code, le_ordre, le_code_mdb, ecr_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                    Preparee);
            for (L.First(); !L.Eof(); L.Next()) {
                auto f = [&](const char* n) { return ValeurBrute(*L.FieldByName(QString::fromLatin1(n))); };
                ligne.Executer({f("LE_JOUR"), f("LE_PIECE"), f("LE_LIB"), f("LE_DEB_ORG"), f("LE_CRE_ORG"), f("LE_DEB_PIV"), f("LE_CRE_PIV"),
                                f("CPT_CODE"), f("LE_ORDRE"), V::Ent(lignes.at(L.FieldByName(QStringLiteral("LE_CODE"))->AsInteger())),
                                V::Ent(enLigne.at(L.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger()))});
            }
        }
        std::map<int, int> lignesEnLigne = LireCodes(c, QStringLiteral("SELECT le_code, le_code_mdb FROM ligne_ecriture"));
        TInstructionBrute echeance(c, QStringLiteral("INSERT INTO echeance (le_code, ech_date, ech_montant, ech_regl, ech_code_mdb) VALUES (?, ?, ?, 'R', 0)"),
                                   Preparee);
        for (const TEcheance& e : El.Echeances)
            echeance.Executer({V::Ent(lignesEnLigne[lignes.at(e.LE_CODE)]), V::Txt(DateBrute(e.ECH_DATE)), V::Dec(e.ECH_MONTANT.ToDouble())});
        TInstructionBrute analytique(c, QStringLiteral("INSERT INTO analytique (ana_n1, ana_n2, ana_n3, ana_deb_org, ana_deb_piv, le_code, ana_qte, "
                                                       "ana_qte2) VALUES (?, ?, ?, ?, ?, ?, 0, 0)"), Preparee);
        for (const TAnalytique& a : El.Analytiques)
            analytique.Executer({V::Txt(a.ANA_N1), V::Txt(a.ANA_N2), V::Txt(a.ANA_N3), V::Dec((a.ANA_DEB + a.ANA_CRE).ToDouble()),
                                 V::Dec((a.ANA_DEB_PIV + a.ANA_CRE_PIV).ToDouble()), V::Ent(lignesEnLigne[lignes.at(a.LE_CODE)])});
        Envoyer(c, QStringLiteral("UPDATE ecriture SET ecr_code_temp = 0, ecr_threadid = 0 WHERE ecr_threadid = 1"));
        Envoyer(c, QStringLiteral("COMMIT"));
    }
    const double s = Secondes(debut);
    mysql_close(m);
    if (c)
        mysql_close(c);
    return s;
}

// What a run of the builder hands to the synchronisation: its entries, lines, balance movements,
// due dates and analytic rows (and, with the copy, its online entries and lines).
TRemiseSynchroEcritureLocale RemiseDe(TGenererEcritureLocale& Generateur, bool Selvo)
{
    TRemiseSynchroEcritureLocale r;
    r.Asynchrone = true;
    r.KbmMemTableEcriture = &Generateur.TableEcritureLocale();
    r.KbmMemTableLigneEcriture = &Generateur.TableLigneEcritureLocale();
    r.ListeBalance = &Generateur.BalanceASynchro();
    r.ListeEcheances = &Generateur.EcheancesASynchro();
    r.ListeAnalytique = &Generateur.AnalytiqueASynchro();
    r.SynchroniserSelvo = Selvo;
    return r;
}

// The bench's dossier opened for writing: its fiscal year, the commons, and the accounts,
// collective accounts and journals the builder reads.
void OuvrirDossierBench(kwecompta::TBancCompta& Banc)
{
    Banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
}

void Passe(const char* Titre, kwebases::TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DossierBench(), Moteur, Serveur);
    OuvrirDossierBench(banc);
    // On the server, the dossier is published in real time to its online copy.
    std::optional<kwebases::TBaseConstruite> copie;
    if (Serveur) {
        copie.emplace(DescriptionCopieEnLigneSynchro(), kwebases::TMoteurBase::MariaDB, banc.Racine(), *Serveur);
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
        p->Close();
        p->Open();
        if (!DossierPublieWeb(false))
            throw std::runtime_error("the dossier is not published");
    }
    TGenererEcritureLocale g(tmgeMultiEcriture);
    g.SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
    Construire(g);
    const TElements elements{g.EcheancesASynchro(), g.AnalytiqueASynchro()};
    // The same rows, kept for the raw insertion.
    TKWEMemTable e, l;
    e.LoadFromDataSet(g.TableEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));
    l.LoadFromDataSet(g.TableLigneEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));

    TRemiseSynchroEcritureLocale r = RemiseDe(g, copie.has_value());
    r.DictionnaireCompteSelvo = &g.CompteSelvo();
    r.ListeEcritureSelvo = &g.EcritureSelvoASynchro();
    r.ListeLigneEcritureSelvo = &g.LigneEcritureSelvoASynchro();
    // The server's counters of statements around the run (the whole server: this run only).
    MYSQL* compteurs = Serveur ? Connecter(*Serveur, QString()) : nullptr;
    const TCompteursServeur avant = compteurs ? TCompteursServeur::Lire(compteurs) : TCompteursServeur();
    auto debut = THorloge::now();
    TSynchroBench s(r, banc.BaseDossier());
    s.Copie = copie ? &*copie : nullptr;
    s.Executer();
    // The time of each step, by its label, read from the run's progress while it goes.
    std::vector<std::pair<QString, double>> etapes;
    auto repere = THorloge::now();
    QString libelle;
    while (s.ObtenirAvancementSynchro().Etat == ttesEnCours) {
        const QString l = s.ObtenirAvancementSynchro().Libelle;
        if (l != libelle) {
            if (!libelle.isEmpty())
                etapes.emplace_back(libelle, Secondes(repere));
            libelle = l;
            repere = THorloge::now();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!libelle.isEmpty())
        etapes.emplace_back(libelle, Secondes(repere));
    s.AttendreFin();
    const double synchro = Secondes(debut);
    for (const auto& [l, d] : etapes)
        std::printf("    %-55s %.3f s\n", l.toUtf8().constData(), d);
    if (compteurs) {
        const TCompteursServeur apres = TCompteursServeur::Lire(compteurs);
        std::printf("  statements received by the server: %lld, of which %lld runs of prepared statements (%lld prepared); "
                    "by kind, prepared runs included: %lld SELECT, %lld INSERT, %lld UPDATE, %lld DELETE\n",
                    apres.Recues - avant.Recues - 1, apres.Executees - avant.Executees, apres.Preparees - avant.Preparees,
                    apres.Select - avant.Select, apres.Insert - avant.Insert, apres.Update - avant.Update,
                    apres.Delete - avant.Delete);
        mysql_close(compteurs);
    }
    if (s.ObtenirEcrCodeDistant(-4) <= 0)
        throw std::runtime_error("the synchronisation did not write the entries");
    double brut = 0;
    if (Moteur == kwebases::TMoteurBase::MariaDB) {
        const QString schemaCopie = copie ? copie->Schema() : QString();
        const double texte = BrutMariaDB(*Serveur, banc.BaseDossier().Schema(), schemaCopie, e, l, elements, false);
        std::printf("  %s: the same rows inserted raw as plain statement texts (for comparison): %.3f s\n", Titre, texte);
        brut = BrutMariaDB(*Serveur, banc.BaseDossier().Schema(), schemaCopie, e, l, elements, true);
    } else {
        brut = BrutSqlite(banc.BaseDossier().Fichier(), e, l, elements);
    }
    std::printf("  %s: %d entries + %d lines + %zu due dates + %zu analytic lines synchronised%s: %.3f s\n", Titre,
                e.RecordCount(), l.RecordCount(), elements.Echeances.size(), elements.Analytiques.size(),
                copie ? " (and copied online)" : "", synchro);
    std::printf("  %s: lower bound, the same rows inserted raw in one transaction%s: %.3f s\n", Titre,
                Moteur == kwebases::TMoteurBase::MariaDB ? ", each repeated statement prepared once and run bound" : "", brut);
    std::printf("  %s: ratio %.1f (aim: 3 or less)\n", Titre, brut > 0 ? synchro / brut : 0.0);
}

// ---- A backlog of owed entries ----

// The codes of the dossier's entries.
std::set<int> LireArriere(TKWEDataBase& Dossier)
{
    std::set<int> codes;
    for (auto q = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT ECR_CODE FROM ECRITURE")); !q->Eof(); q->Next())
        codes.insert(q->Fields()[0]->AsInteger());
    return codes;
}

// The owed table as it is made now (with its index) or as dossiers made it before, all noted.
void NoterArriere(TKWEDataBase& Dossier, const std::set<int>& Codes, bool AvecIndex)
{
    if (KWEBdd::ExisteTable(&Dossier, QStringLiteral("SYNCHRONISATION_WEB")))
        KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("DROP TABLE SYNCHRONISATION_WEB"));
    if (AvecIndex)
        PreparerEcrituresDuesEnLigne(Dossier);
    else
        KWEBdd::ExecuterSQL(&Dossier, QStringLiteral("CREATE TABLE SYNCHRONISATION_WEB (SW_ECR_CODE INTEGER NOT NULL)"));
    NoterEcrituresDuesEnLigne(Dossier, Codes);
}

int CompterDues(TKWEDataBase& Dossier)
{
    auto q = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT COUNT(*) FROM SYNCHRONISATION_WEB"));
    return q->Fields()[0]->AsInteger();
}

// The copy a send goes to: a fresh schema of its own (the bound's too), read by the indexes the
// delivered copy has (an entry's lines, a line's due dates and analytic rows).
kwebases::TDescriptionBase CopieArriere()
{
    kwebases::TDescriptionBase d = kwecompta::DescriptionCopieEnLigneSynchro();
    d.Schema.clear();
    return d;
}

// The raw bound's side of the dossier: the columns of a table, the rows of one entry read by
// statements prepared once (its code bound), each row as the values to bind on the copy, and the
// committed clearing of an entry.
using TRangee = std::vector<kwebench::TValeurBrute>;

class TDossierBrut {
public:
    virtual ~TDossierBrut() = default;
    // The columns of Table, in capitals.
    virtual QStringList Colonnes(const QString& Table) = 0;
    // Sql: a select with one marker "?", the entry's code; Rang: its place among the reads.
    virtual void PreparerLecture(int Rang, const QString& Sql) = 0;
    virtual std::vector<TRangee> Lire(int Rang, int Code) = 0;
    virtual void Solder(int Code) = 0;
    // The dossier's transaction of one entry, as the send holds it: begun before its rows are
    // read, committed once the copy has committed them and the entry is cleared.
    virtual void Debuter() = 0;
    virtual void Valider() = 0;
    // What ends each read of the entry's rows in that transaction (" FOR UPDATE" on a server).
    virtual QString Verrou() const { return QString(); }
};

// On the server: the client library's statements, each value read as the server's text of it
// (binary protocol, the values converted by the client) and bound so on the copy.
class TDossierBrutMariaDB : public TDossierBrut {
public:
    explicit TDossierBrutMariaDB(MYSQL* M) : FDb(M), FSolder(M, QStringLiteral("DELETE FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = ?")) {}
    ~TDossierBrutMariaDB() override
    {
        for (auto& l : FLectures)
            if (l.Instruction)
                mysql_stmt_close(l.Instruction);
    }
    QStringList Colonnes(const QString& Table) override { return ColonnesServeur(FDb, Table); }
    void PreparerLecture(int Rang, const QString& Sql) override
    {
        if (int(FLectures.size()) <= Rang)
            FLectures.resize(size_t(Rang) + 1);
        TLecture& l = FLectures[size_t(Rang)];
        l.Instruction = mysql_stmt_init(FDb);
        const QByteArray u = Sql.toUtf8();
        if (mysql_stmt_prepare(l.Instruction, u.constData(), (unsigned long)u.size()) != 0)
            throw std::runtime_error(mysql_stmt_error(l.Instruction));
        const int n = int(mysql_stmt_field_count(l.Instruction));
        l.Tampons.assign(size_t(n), QByteArray(KTampon, '\0'));
        l.Longueurs.assign(size_t(n), 0);
        l.Nuls.assign(size_t(n), 0);
        l.Resultats.assign(size_t(n), MYSQL_BIND{});
        for (int i = 0; i < n; ++i) {
            MYSQL_BIND& b = l.Resultats[size_t(i)];
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = l.Tampons[size_t(i)].data();
            b.buffer_length = KTampon;
            b.length = &l.Longueurs[size_t(i)];
            b.is_null = &l.Nuls[size_t(i)];
        }
    }
    std::vector<TRangee> Lire(int Rang, int Code) override
    {
        TLecture& l = FLectures[size_t(Rang)];
        long long code = Code;
        MYSQL_BIND p{};
        p.buffer_type = MYSQL_TYPE_LONGLONG;
        p.buffer = &code;
        std::vector<TRangee> rangees;
        if (mysql_stmt_bind_param(l.Instruction, &p) != 0 || mysql_stmt_execute(l.Instruction) != 0
            || mysql_stmt_bind_result(l.Instruction, l.Resultats.data()) != 0 || mysql_stmt_store_result(l.Instruction) != 0)
            throw std::runtime_error(mysql_stmt_error(l.Instruction));
        for (int r; (r = mysql_stmt_fetch(l.Instruction)) == 0 || r == MYSQL_DATA_TRUNCATED;) {
            if (r == MYSQL_DATA_TRUNCATED)
                throw std::runtime_error("a value longer than the bound's buffer");
            TRangee v;
            for (size_t i = 0; i < l.Resultats.size(); ++i)
                v.push_back(l.Nuls[i] ? kwebench::TValeurBrute::Null()
                                      : kwebench::TValeurBrute{kwebench::TValeurBrute::Texte, 0,
                                                               QByteArray(l.Tampons[i].constData(), qsizetype(l.Longueurs[i]))});
            rangees.push_back(std::move(v));
        }
        mysql_stmt_free_result(l.Instruction);
        return rangees;
    }
    void Solder(int Code) override { FSolder.Executer({kwebench::TValeurBrute::Ent(Code)}); }
    void Debuter() override { Envoyer(FDb, QStringLiteral("START TRANSACTION")); }
    void Valider() override { Envoyer(FDb, QStringLiteral("COMMIT")); }
    QString Verrou() const override { return QStringLiteral(" FOR UPDATE"); }

    static QStringList ColonnesServeur(MYSQL* M, const QString& Table)
    {
        QStringList c;
        if (mysql_query(M, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table).toUtf8().constData()) != 0)
            throw std::runtime_error(mysql_error(M));
        if (MYSQL_RES* r = mysql_store_result(M)) {
            for (unsigned i = 0; i < mysql_num_fields(r); ++i)
                c << QString::fromUtf8(mysql_fetch_field_direct(r, i)->name).toUpper();
            mysql_free_result(r);
        }
        return c;
    }

private:
    static constexpr int KTampon = 4096;
    struct TLecture {
        MYSQL_STMT* Instruction = nullptr;
        std::vector<QByteArray> Tampons;
        std::vector<unsigned long> Longueurs;
        std::vector<my_bool> Nuls;
        std::vector<MYSQL_BIND> Resultats;
    };
    MYSQL* FDb;
    std::vector<TLecture> FLectures;
    kwebench::TInstructionBrute FSolder;
};

// On the Jet stand-in's file: sqlite3 statements; each value bound on the copy as the server
// takes it (a date as its text, an amount or a real as its decimal text).
class TDossierBrutFichier : public TDossierBrut {
public:
    explicit TDossierBrutFichier(const QString& Fichier) : FFichier(Fichier)
    {
        FSolder = FFichier.Preparer("DELETE FROM SYNCHRONISATION_WEB WHERE SW_ECR_CODE = ?");
    }
    ~TDossierBrutFichier() override
    {
        for (sqlite3_stmt* s : FLectures)
            sqlite3_finalize(s);
        sqlite3_finalize(FSolder);
    }
    QStringList Colonnes(const QString& Table) override
    {
        QStringList c;
        sqlite3_stmt* s = FFichier.Preparer(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table).toUtf8().constData());
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            c << QString::fromUtf8(sqlite3_column_name(s, i)).toUpper();
        sqlite3_finalize(s);
        return c;
    }
    void PreparerLecture(int Rang, const QString& Sql) override
    {
        if (int(FLectures.size()) <= Rang)
            FLectures.resize(size_t(Rang) + 1, nullptr);
        FLectures[size_t(Rang)] = FFichier.Preparer(Sql.toUtf8().constData());
    }
    std::vector<TRangee> Lire(int Rang, int Code) override
    {
        using V = kwebench::TValeurBrute;
        sqlite3_stmt* s = FLectures[size_t(Rang)];
        sqlite3_bind_int(s, 1, Code);
        std::vector<TRangee> rangees;
        const int n = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            TRangee v;
            for (int i = 0; i < n; ++i) {
                const char* type = sqlite3_column_decltype(s, i);
                const bool date = type && std::string_view(type).find("DATE") != std::string_view::npos;
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_NULL: v.push_back(V::Null()); break;
                case SQLITE_INTEGER:
                    v.push_back(date ? V::Txt(DateBrute(TDateTime(double(sqlite3_column_int64(s, i))))) : V::Ent(sqlite3_column_int64(s, i)));
                    break;
                case SQLITE_FLOAT:
                    v.push_back(date ? V::Txt(DateBrute(TDateTime(sqlite3_column_double(s, i))))
                                     : V{V::Texte, 0, QByteArray::number(sqlite3_column_double(s, i), 'g', 17)});
                    break;
                default:
                    v.push_back(V{V::Texte, 0,
                                  QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i))});
                }
            }
            rangees.push_back(std::move(v));
        }
        sqlite3_reset(s);
        return rangees;
    }
    void Solder(int Code) override
    {
        sqlite3_bind_int(FSolder, 1, Code);
        if (sqlite3_step(FSolder) != SQLITE_DONE)
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(FFichier.Db));
        sqlite3_reset(FSolder);
    }
    // The file's write lock held from the reads to the clearing, as the send's transaction does.
    void Debuter() override { FFichier.Executer("BEGIN IMMEDIATE"); }
    void Valider() override { FFichier.Executer("COMMIT"); }

private:
    kwebench::TSqlite FFichier;
    std::vector<sqlite3_stmt*> FLectures;
    sqlite3_stmt* FSolder = nullptr;
};

// One table of the copy as the bound writes it: the columns it shares with the dossier (its keys
// aside, as the send sets them), the dossier's read of them for one entry, and its multi-row
// inserts, each text prepared once.
class TTableBrute {
public:
    TTableBrute(MYSQL* Copie, TDossierBrut& Dossier, const QString& Table, const QStringList& Exclues)
        : FCopie(Copie), FTable(Table)
    {
        const QStringList dossier = Dossier.Colonnes(Table);
        for (const QString& c : TDossierBrutMariaDB::ColonnesServeur(Copie, Table))
            if (!Exclues.contains(c) && dossier.contains(c))
                Partagees << c;
    }
    // The insert of N rows of the shared columns followed by Fin (the columns the bound sets).
    kwebench::TInstructionBrute& Insertion(int N, const QStringList& Fin)
    {
        auto& i = FInsertions[N];
        if (!i) {
            const QStringList noms = Partagees + Fin;
            QStringList lignes;
            for (int k = 0; k < N; ++k)
                lignes << QLatin1Char('(') + Marques(int(noms.size())) + QLatin1Char(')');
            i = std::make_unique<kwebench::TInstructionBrute>(
                FCopie, QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(FTable, noms.join(QStringLiteral(", ")), lignes.join(QStringLiteral(", "))));
        }
        return *i;
    }
    QStringList Partagees;

private:
    MYSQL* FCopie;
    QString FTable;
    std::map<int, std::unique_ptr<kwebench::TInstructionBrute>> FInsertions;
};

// The raw bound: the send's work done by a hand-written program. Inside its clock: the columns
// the copy shares with the dossier, read once; then per entry, in one transaction of the dossier
// (as the send's: the file's write lock, or on a server reads that lock the rows), its header,
// lines, due dates and analytic rows read from the dossier (one prepared statement each, the
// entry's code bound, by the dossier's indexes), what the copy holds of the entry read (one
// prepared statement), then one transaction of the copy: the header, the lines, the due dates
// and the analytic rows, each table's rows in one prepared multi-row insert of every shared
// column (the copy's codes of the header and lines taken from the inserts, consecutive as the
// server numbers a multi-row insert under its default lock mode; read back with one statement
// otherwise), then the entry's code deleted from the dossier's indexed owed table and the
// dossier's transaction committed.
double BrutArriere(const kwetest::TServeurMariaDB& Serveur, const QString& SchemaCopie, kwebases::TMoteurBase Moteur,
                   const kwebases::TBaseConstruite& Dossier)
{
    using V = kwebench::TValeurBrute;
    MYSQL* c = Connecter(Serveur, SchemaCopie);
    MYSQL* d = Moteur == kwebases::TMoteurBase::MariaDB ? Connecter(Serveur, Dossier.Schema()) : nullptr;
    if (!c || (Moteur == kwebases::TMoteurBase::MariaDB && !d))
        return 0;
    double s = 0;
    const auto debut = THorloge::now();
    {
        // The server's numbering of a multi-row insert (consecutive unless interleaved).
        bool consecutifs = false;
        long long pas = 1;
        Envoyer(c, QStringLiteral("SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment"));
        if (MYSQL_RES* r = mysql_store_result(c)) {
            if (MYSQL_ROW row = mysql_fetch_row(r)) {
                consecutifs = std::atoi(row[0]) <= 1;
                pas = std::atoll(row[1]);
            }
            mysql_free_result(r);
        }
        std::unique_ptr<TDossierBrut> dossier;
        if (d)
            dossier = std::make_unique<TDossierBrutMariaDB>(d);
        else
            dossier = std::make_unique<TDossierBrutFichier>(Dossier.Fichier());
        // The owed codes, read as the send reads them.
        std::vector<int> dues;
        if (d) {
            for (const auto& [k, v] : LireCodes(d, QStringLiteral("SELECT SW_ECR_CODE, SW_ECR_CODE FROM SYNCHRONISATION_WEB")))
                dues.push_back(k);
        } else {
            kwebench::TSqlite f(Dossier.Fichier());
            sqlite3_stmt* q = f.Preparer("SELECT DISTINCT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE");
            while (sqlite3_step(q) == SQLITE_ROW)
                dues.push_back(sqlite3_column_int(q, 0));
            sqlite3_finalize(q);
        }
        TTableBrute entete(c, *dossier, QStringLiteral("ECRITURE"),
                           {QStringLiteral("ECR_CODE"), QStringLiteral("ECR_CODE_MDB"), QStringLiteral("ECR_CODE_TEMP"), QStringLiteral("ECR_THREADID")});
        TTableBrute ligne(c, *dossier, QStringLiteral("LIGNE_ECRITURE"),
                          {QStringLiteral("LE_CODE"), QStringLiteral("LE_CODE_MDB"), QStringLiteral("ECR_CODE"), QStringLiteral("LE_CODE_TEMP"),
                           QStringLiteral("LE_THREADID")});
        TTableBrute echeance(c, *dossier, QStringLiteral("ECHEANCE"),
                             {QStringLiteral("ECH_CODE"), QStringLiteral("ECH_CODE_MDB"), QStringLiteral("LE_CODE"), QStringLiteral("ECH_CODE_TEMP"),
                              QStringLiteral("ECH_THREADID")});
        TTableBrute analytique(c, *dossier, QStringLiteral("ANALYTIQUE"), {QStringLiteral("ANA_CODE"), QStringLiteral("LE_CODE")});
        const auto liste = [](const QStringList& l) { return l.isEmpty() ? QString() : QStringLiteral(", ") + l.join(QStringLiteral(", ")); };
        // Each read gives the shared columns after the codes the bound needs.
        const QString verrou = dossier->Verrou();
        dossier->PreparerLecture(0, QStringLiteral("SELECT ECR_CODE%1 FROM ECRITURE WHERE ECR_CODE = ?").arg(liste(entete.Partagees)) + verrou);
        dossier->PreparerLecture(1, QStringLiteral("SELECT LE_CODE%1 FROM LIGNE_ECRITURE WHERE ECR_CODE = ?").arg(liste(ligne.Partagees)) + verrou);
        dossier->PreparerLecture(2, QStringLiteral("SELECT ECH_CODE, LE_CODE%1 FROM ECHEANCE WHERE LE_CODE IN (SELECT LE_CODE FROM "
                                                   "LIGNE_ECRITURE WHERE ECR_CODE = ?)").arg(liste(echeance.Partagees)) + verrou);
        dossier->PreparerLecture(3, QStringLiteral("SELECT LE_CODE%1 FROM ANALYTIQUE WHERE LE_CODE IN (SELECT LE_CODE FROM "
                                                   "LIGNE_ECRITURE WHERE ECR_CODE = ?)").arg(liste(analytique.Partagees)) + verrou);
        // The accounts: the copy's read once; one the copy lacks is inserted with the entry that
        // names it, every shared column read from the dossier.
        TTableBrute compte(c, *dossier, QStringLiteral("COMPTE"), {QStringLiteral("CPT_CODE")});
        dossier->PreparerLecture(4, QStringLiteral("SELECT CPT_CODE%1 FROM COMPTE WHERE CPT_CODE IN (SELECT CPT_CODE FROM "
                                                   "LIGNE_ECRITURE WHERE ECR_CODE = ?)").arg(liste(compte.Partagees)));
        std::set<QByteArray> comptesEnLigne;
        Envoyer(c, QStringLiteral("SELECT cpt_code FROM compte"));
        if (MYSQL_RES* r = mysql_store_result(c)) {
            while (MYSQL_ROW row = mysql_fetch_row(r))
                comptesEnLigne.insert(QByteArray(row[0]).trimmed().toUpper());
            mysql_free_result(r);
        }
        const qsizetype rangCompte = ligne.Partagees.indexOf(QStringLiteral("CPT_CODE")) + 1;
        kwebench::TInstructionBrute deja(c, QStringLiteral("SELECT ecr_code FROM ecriture WHERE ecr_code_mdb = ?"));
        kwebench::TInstructionBrute codesLignes(c, QStringLiteral("SELECT le_code_mdb, le_code FROM ligne_ecriture WHERE ecr_code = ?"));
        std::map<long long, long long> lignesEnLigne;
        const auto valeurs = [](const std::vector<TRangee>& Rangees, int Sauter, const auto& Fin) {
            std::vector<V> v;
            for (size_t r = 0; r < Rangees.size(); ++r) {
                v.insert(v.end(), Rangees[r].begin() + Sauter, Rangees[r].end());
                Fin(v, r);
            }
            return v;
        };
        const auto entier = [](const V& v) { return v.Genre == V::Entier ? v.Valeur : v.Octets.toLongLong(); };
        for (const int code : dues) {
            dossier->Debuter();
            const std::vector<TRangee> e = dossier->Lire(0, code);
            if (e.empty()) {
                dossier->Valider();
                continue;
            }
            const std::vector<TRangee> l = dossier->Lire(1, code), h = dossier->Lire(2, code), a = dossier->Lire(3, code);
            if (!deja.LireEntiers({V::Ent(code)}).empty())
                throw std::runtime_error("the raw bound expects a fresh copy");
            Envoyer(c, QStringLiteral("START TRANSACTION"));
            kwebench::TInstructionBrute& ie = entete.Insertion(1, {QStringLiteral("ECR_CODE_MDB")});
            ie.Executer(valeurs(e, 1, [&](std::vector<V>& v, size_t) { v.push_back(V::Ent(code)); }));
            const long long enLigne = ie.DernierId();
            lignesEnLigne.clear();
            if (!l.empty()) {
                kwebench::TInstructionBrute& il = ligne.Insertion(int(l.size()), {QStringLiteral("ECR_CODE"), QStringLiteral("LE_CODE_MDB")});
                il.Executer(valeurs(l, 1, [&](std::vector<V>& v, size_t r) {
                    v.push_back(V::Ent(enLigne));
                    v.push_back(V::Ent(entier(l[r][0])));
                }));
                if (consecutifs) {
                    const long long premier = il.DernierId();
                    for (size_t r = 0; r < l.size(); ++r)
                        lignesEnLigne[entier(l[r][0])] = premier + (long long)r * pas;
                } else {
                    for (const auto& r : codesLignes.LireEntiers({V::Ent(enLigne)}))
                        lignesEnLigne[r[0]] = r[1];
                }
            }
            if (!h.empty())
                echeance.Insertion(int(h.size()), {QStringLiteral("LE_CODE"), QStringLiteral("ECH_CODE_MDB")})
                    .Executer(valeurs(h, 2, [&](std::vector<V>& v, size_t r) {
                        v.push_back(V::Ent(lignesEnLigne.at(entier(h[r][1]))));
                        v.push_back(V::Ent(entier(h[r][0])));
                    }));
            if (!a.empty())
                analytique.Insertion(int(a.size()), {QStringLiteral("LE_CODE")})
                    .Executer(valeurs(a, 1, [&](std::vector<V>& v, size_t r) { v.push_back(V::Ent(lignesEnLigne.at(entier(a[r][0])))); }));
            bool manquant = false;
            for (const TRangee& r : l)
                manquant = manquant || (rangCompte > 0 && !comptesEnLigne.count(r[size_t(rangCompte)].Octets.trimmed().toUpper()));
            if (manquant) {
                std::vector<TRangee> nouveaux;
                for (TRangee& r : dossier->Lire(4, code))
                    if (comptesEnLigne.insert(r[0].Octets.trimmed().toUpper()).second)
                        nouveaux.push_back(std::move(r));
                if (!nouveaux.empty())
                    compte.Insertion(int(nouveaux.size()), {QStringLiteral("CPT_CODE")})
                        .Executer(valeurs(nouveaux, 1, [&](std::vector<V>& v, size_t r) { v.push_back(nouveaux[r][0]); }));
            }
            Envoyer(c, QStringLiteral("COMMIT"));
            dossier->Solder(code);
            dossier->Valider();
        }
        s = Secondes(debut);
    }
    mysql_close(c);
    if (d)
        mysql_close(d);
    return s;
}

// The rows of two copies that differ (in either), every column compared but the codes each copy
// gives (a row's own, and the code of its entry or line, compared through its dossier code): the
// bound writes what the send writes.
int EcartsCopies(const kwetest::TServeurMariaDB& Serveur, const QString& A, const QString& B)
{
    MYSQL* m = Connecter(Serveur, A);
    if (!m)
        return -1;
    struct TTable {
        const char* Nom;
        QStringList Codes;   // the copy's codes, left out
        QString Jointure;    // what gives each row its dossier keys
        QStringList Cles;
    };
    const std::vector<TTable> tables{
        {"ecriture", {QStringLiteral("ECR_CODE")}, QString(), {}},
        {"ligne_ecriture", {QStringLiteral("LE_CODE"), QStringLiteral("ECR_CODE")}, QStringLiteral(" JOIN %1.ecriture e ON e.ecr_code = t.ecr_code"),
         {QStringLiteral("e.ecr_code_mdb")}},
        {"echeance", {QStringLiteral("ECH_CODE"), QStringLiteral("LE_CODE")}, QStringLiteral(" JOIN %1.ligne_ecriture l ON l.le_code = t.le_code"),
         {QStringLiteral("l.le_code_mdb")}},
        {"analytique", {QStringLiteral("ANA_CODE"), QStringLiteral("LE_CODE")}, QStringLiteral(" JOIN %1.ligne_ecriture l ON l.le_code = t.le_code"),
         {QStringLiteral("l.le_code_mdb")}},
        {"compte", {}, QString(), {}}};
    int ecarts = 0;
    for (const TTable& t : tables) {
        QStringList colonnes = t.Cles;
        for (const QString& c : TDossierBrutMariaDB::ColonnesServeur(m, QString::fromLatin1(t.Nom)))
            if (!t.Codes.contains(c))
                colonnes << QStringLiteral("t.") + c;
        QStringList egal;
        for (int i = 0; i < colonnes.size(); ++i)
            egal << QStringLiteral("x.c%1 <=> y.c%1").arg(i);
        QStringList alias;
        for (int i = 0; i < colonnes.size(); ++i)
            alias << colonnes[i] + QStringLiteral(" AS c%1").arg(i);
        // The rows of one copy, each with how many times it occurs.
        const auto aliasees = [&](const QString& S) {
            return QStringLiteral("SELECT %1, COUNT(*) AS n FROM %2.%3 t%4 GROUP BY %5")
                .arg(alias.join(QStringLiteral(", ")), S, QString::fromLatin1(t.Nom), t.Jointure.isEmpty() ? QString() : t.Jointure.arg(S), colonnes.join(QStringLiteral(", ")));
        };
        for (const auto& [x, y] : {std::pair(A, B), std::pair(B, A)}) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM (%1) x LEFT JOIN (%2) y ON %3 AND x.n = y.n WHERE y.n IS NULL")
                                    .arg(aliasees(x), aliasees(y), egal.join(QStringLiteral(" AND ")));
            Envoyer(m, sql);
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(r))
                    ecarts += std::atoi(row[0]);
                mysql_free_result(r);
            } else
                ecarts += 1;
        }
    }
    mysql_close(m);
    return ecarts;
}

void Arriere(const char* Titre, kwebases::TMoteurBase Moteur, const kwetest::TServeurMariaDB& Serveur, int N)
{
    using namespace kwecompta;
    // The dossier read by the indexes of the delivered one (an entry's lines, a line's due dates).
    kwebases::TDescriptionBase d = DossierBench();
    kwebases::AjouterIndexLivres(d, QStringLiteral("D_COMPTA"));
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), d, Moteur,
                     Moteur == kwebases::TMoteurBase::MariaDB ? std::optional(Serveur) : std::nullopt);
    OuvrirDossierBench(banc);
    // The entries written while the copy is away (the dossier not published).
    {
        const int ecritures = NbEcritures, lignes = NbLignesParEcriture;
        NbEcritures = N;
        NbLignesParEcriture = 4;
        TGenererEcritureLocale g(tmgeMultiEcriture);
        g.SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
        Construire(g);
        NbEcritures = ecritures;
        NbLignesParEcriture = lignes;
        const TRemiseSynchroEcritureLocale r = RemiseDe(g, false);
        TSynchroBench s(r, banc.BaseDossier());
        s.Executer();
        while (s.ObtenirAvancementSynchro().Etat == ttesEnCours) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        s.AttendreFin();
    }
    TKWEDataBase& dossier = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    const std::set<int> arriere = LireArriere(dossier);
    if (int(arriere.size()) != N)
        throw std::runtime_error("the backlog's entries were not written");
    double figures[2] = {0, 0};
    // The statements the server received during the send with the index (the copy's, and the
    // dossier's when it is on the server too), by kind.
    TCompteursServeur envoyees;
    // The copy the send with the index wrote, compared row by row with the bound's.
    std::optional<kwebases::TBaseConstruite> copieEnvoi;
    for (const bool avecIndex : {true, false}) {
        if (!avecIndex && IndexSeul)
            continue;
        NoterArriere(dossier, arriere, avecIndex);
        std::optional<kwebases::TBaseConstruite> autre;
        kwebases::TBaseConstruite& copie = (avecIndex ? copieEnvoi : autre).emplace(CopieArriere(), kwebases::TMoteurBase::MariaDB,
                                                                                  banc.Racine(), Serveur);
        auto enLigne = std::make_unique<TKWEDataBase>();
        enLigne->SetName(QStringLiteral("DB_COPIE_ARRIERE"));
        copie.Lier(*enLigne, enLigne->Name());
        MYSQL* compteurs = avecIndex ? Connecter(Serveur, QString()) : nullptr;
        const TCompteursServeur avant = compteurs ? TCompteursServeur::Lire(compteurs) : TCompteursServeur();
        const auto debut = THorloge::now();
        EnvoyerEcrituresDuesEnLigne(dossier, *enLigne);
        figures[avecIndex ? 0 : 1] = Secondes(debut);
        if (compteurs) {
            const TCompteursServeur apres = TCompteursServeur::Lire(compteurs);
            envoyees = {apres.Preparees - avant.Preparees, apres.Executees - avant.Executees, apres.Recues - avant.Recues - 1,
                        apres.Select - avant.Select, apres.Insert - avant.Insert, apres.Update - avant.Update,
                        apres.Delete - avant.Delete};
            mysql_close(compteurs);
        }
        if (CompterDues(dossier) != 0)
            throw std::runtime_error("entries stayed owed");
        enLigne->Close();
    }
    NoterArriere(dossier, arriere, true);
    kwebases::TBaseConstruite copieBrute(CopieArriere(), kwebases::TMoteurBase::MariaDB, banc.Racine(), Serveur);
    const double brut = BrutArriere(Serveur, copieBrute.Schema(), Moteur, banc.BaseDossier());
    if (CompterDues(dossier) != 0)
        throw std::runtime_error("the raw bound left entries owed");
    if (const int ecarts = EcartsCopies(Serveur, copieEnvoi->Schema(), copieBrute.Schema()))
        throw std::runtime_error(std::to_string(ecarts) + " rows differ between the send's copy and the bound's");
    const auto parEcriture = [N](double s) { return s * 1000.0 / N; };
    if (IndexSeul)
        std::printf("  %s, backlog of %d entries sent: %.3f s (%.3f ms per entry)\n", Titre, N, figures[0], parEcriture(figures[0]));
    else
        std::printf("  %s, backlog of %d entries sent: %.3f s (%.3f ms per entry); the owed table without its index: "
                    "%.3f s (%.3f ms per entry)\n",
                    Titre, N, figures[0], parEcriture(figures[0]), figures[1], parEcriture(figures[1]));
    std::printf("  %s, backlog of %d: statements received by the server per entry (%s): %.1f, of which %.1f SELECT, "
                "%.1f INSERT, %.1f UPDATE, %.1f DELETE; %.1f prepared\n",
                Titre, N, Moteur == kwebases::TMoteurBase::MariaDB ? "the dossier's and the copy's" : "the copy's",
                double(envoyees.Recues) / N, double(envoyees.Select) / N, double(envoyees.Insert) / N,
                double(envoyees.Update) / N, double(envoyees.Delete) / N, double(envoyees.Preparees) / N);
    std::printf("  %s, backlog of %d: lower bound, the same reads and commits raw (per entry a dossier transaction reading its rows, "
                "one copy transaction writing every shared column of its header, lines, due dates and analytic rows, "
                "then the indexed DELETE and the dossier's commit): %.3f s (%.3f ms per entry); ratio %.1f\n",
                Titre, N, brut, parEcriture(brut), brut > 0 ? figures[0] / brut : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "arriere") {
        std::vector<int> tailles;
        bool surFichier = true, surServeur = true;
        for (int i = 2; i < argc; ++i) {
            if (std::string_view(argv[i]) == "indexee")
                IndexSeul = true;
            else if (std::string_view(argv[i]) == "fichier")
                surServeur = false;
            else if (std::string_view(argv[i]) == "serveur")
                surFichier = false;
            else
                tailles.push_back(std::atoi(argv[i]));
        }
        if (tailles.empty())
            tailles = {1000, 10000};
        const auto serveur = kwetest::ServeurMariaDB();
        if (!serveur) {
            std::printf("  no MariaDB server (KWE_MARIADB_* unset): the backlog needs one for its copy\n");
            return 0;
        }
        try {
            std::printf("Backlog of entries owed to the online copy\n");
            for (const int n : tailles) {
                if (surFichier)
                    Arriere("Jet stand-in file", kwebases::TMoteurBase::Jet, *serveur, n);
                if (surServeur)
                    Arriere("dossier on MariaDB", kwebases::TMoteurBase::MariaDB, *serveur, n);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failure: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc > 1)
        NbEcritures = std::atoi(argv[1]);
    if (argc > 2)
        NbLignesParEcriture = std::max(2, std::atoi(argv[2]) / 2 * 2);
    try {
        std::printf("Synchronisation of the memory entry builder\n");
        Passe("Jet stand-in file", kwebases::TMoteurBase::Jet, std::nullopt);
        if (const auto serveur = kwetest::ServeurMariaDB())
            Passe("dossier on MariaDB", kwebases::TMoteurBase::MariaDB, serveur);
        else
            std::printf("  no MariaDB server (KWE_MARIADB_* unset): the server pass is not measured\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
