// Benchmark of the synchronisation of the memory entry builder: 10,000 entries of 10 lines built
// in memory, then written into the dossier base by one synchroniser (all entries, in a thread of
// its own, waited for): on the Jet stand-in's file, then with the dossier base on the private
// MariaDB (KWE_MARIADB_* set, as ./test does). Beside each, the lower bound measured in the same
// run: the same rows inserted raw in one transaction (sqlite3 prepared statements on the file;
// plain client statements on the server), entries first, their codes read back with one select,
// then the lines. Prints the figures; never fails on a time.
// Usage: SynchroniserEcritureLocaleBench [entries] [lines per entry]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "SqliteBrut.h"
#include "tests/accounting/BancGenererEcritureLocale.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mysql.h>
#include <stdexcept>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbEcritures = 10000, NbLignesParEcriture = 10;
const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

class TSynchroBench : public TSynchroniserEcritureLocale {
public:
    TSynchroBench(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }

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

double BrutSqlite(const QString& Fichier, TKWEMemTable& E, TKWEMemTable& L)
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
        sqlite3_step(il);
        sqlite3_reset(il);
    }
    sqlite3_finalize(il);
    s.Executer("UPDATE ECRITURE SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1");
    s.Executer("COMMIT");
    return Secondes(debut);
}

// ---- Raw MariaDB client ----

QString Litteral(MYSQL* M, TField& F)
{
    if (F.IsNull())
        return QStringLiteral("NULL");
    switch (F.DataType()) {
    case ftInteger: case ftSmallint: case ftWord: case ftBoolean: case ftAutoInc:
        return QString::number(F.AsInteger());
    case ftFloat: case ftCurrency:
        return QString::number(F.AsFloat(), 'f', 4);
    case ftDateTime: case ftDate:
        return QStringLiteral("'1899-12-30 00:00:00' + INTERVAL %1 DAY").arg(qint64(F.AsFloat()));
    default: {
        const QByteArray b = F.AsString().toUtf8();
        QByteArray e(b.size() * 2 + 1, '\0');
        e.resize(int(mysql_real_escape_string(M, e.data(), b.constData(), (unsigned long)b.size())));
        return QLatin1Char('\'') + QString::fromUtf8(e) + QLatin1Char('\'');
    }
    }
}

double BrutMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, TKWEMemTable& E, TKWEMemTable& L)
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port),
                            nullptr, 0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
        mysql_close(m);
        return 0;
    }
    auto envoyer = [m](const QString& Sql) {
        if (mysql_query(m, Sql.toUtf8().constData()) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
    };
    const QStringList ce = Colonnes(E, QStringLiteral("ECR_CODE")), cl = Colonnes(L, QStringLiteral("LE_CODE"));
    const auto debut = THorloge::now();
    envoyer(QStringLiteral("START TRANSACTION"));
    for (E.First(); !E.Eof(); E.Next()) {
        QStringList v;
        for (const QString& c : ce)
            v << (c == QLatin1String("ECR_CODE_TEMP") ? QString::number(E.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger())
                  : c == QLatin1String("ECR_THREADID") ? QStringLiteral("1")
                                                       : Litteral(m, *E.FieldByName(c)));
        envoyer(QStringLiteral("INSERT INTO ecriture (%1) VALUES (%2)").arg(ce.join(QLatin1Char(',')), v.join(QLatin1Char(','))));
    }
    std::map<int, int> codes;
    envoyer(QStringLiteral("SELECT ECR_CODE, ECR_CODE_TEMP FROM ecriture WHERE ECR_THREADID = 1"));
    if (MYSQL_RES* r = mysql_store_result(m)) {
        while (MYSQL_ROW row = mysql_fetch_row(r))
            codes[std::atoi(row[1])] = std::atoi(row[0]);
        mysql_free_result(r);
    }
    for (L.First(); !L.Eof(); L.Next()) {
        QStringList v;
        for (const QString& c : cl)
            v << (c == QLatin1String("ECR_CODE") ? QString::number(codes[L.FieldByName(c)->AsInteger()]) : Litteral(m, *L.FieldByName(c)));
        envoyer(QStringLiteral("INSERT INTO ligne_ecriture (%1) VALUES (%2)").arg(cl.join(QLatin1Char(',')), v.join(QLatin1Char(','))));
    }
    envoyer(QStringLiteral("UPDATE ecriture SET ECR_CODE_TEMP = 0, ECR_THREADID = 0 WHERE ECR_THREADID = 1"));
    envoyer(QStringLiteral("COMMIT"));
    const double s = Secondes(debut);
    mysql_close(m);
    return s;
}

void Passe(const char* Titre, kwebases::TMoteurBase Moteur, std::optional<kwetest::TServeurMariaDB> Serveur)
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales(), Moteur, Serveur);
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
    TGenererEcritureLocale g(tmgeMultiEcriture);
    g.SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
    Construire(g);
    // The same rows, kept for the raw insertion.
    TKWEMemTable e, l;
    e.LoadFromDataSet(g.TableEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));
    l.LoadFromDataSet(g.TableLigneEcritureLocale(), TKWEMemTableCopyTableOptions(mtcpoStructure));

    TRemiseSynchroEcritureLocale r;
    r.Asynchrone = true;
    r.KbmMemTableEcriture = &g.TableEcritureLocale();
    r.KbmMemTableLigneEcriture = &g.TableLigneEcritureLocale();
    r.ListeBalance = &g.BalanceASynchro();
    auto debut = THorloge::now();
    TSynchroBench s(r, banc.BaseDossier());
    s.Executer();
    s.AttendreFin();
    const double synchro = Secondes(debut);
    if (s.ObtenirEcrCodeDistant(-4) <= 0)
        throw std::runtime_error("the synchronisation did not write the entries");
    const double brut = Moteur == kwebases::TMoteurBase::MariaDB
                            ? BrutMariaDB(*Serveur, banc.BaseDossier().Schema(), e, l)
                            : BrutSqlite(banc.BaseDossier().Fichier(), e, l);
    std::printf("  %s: %d entries + %d lines synchronised: %.3f s\n", Titre, e.RecordCount(), l.RecordCount(), synchro);
    std::printf("  %s: lower bound, the same rows inserted raw in one transaction: %.3f s\n", Titre, brut);
    std::printf("  %s: ratio %.1f (aim: 3 or less)\n", Titre, brut > 0 ? synchro / brut : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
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
