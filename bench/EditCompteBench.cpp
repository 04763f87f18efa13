// Benchmark of the account edit on a chart of accounts (5,000 accounts by default) in a Jet
// stand-in D_COMPTA: the drop-down list loaded for "4", "41" and a label search, and
// VerificationCompte on every account of the chart. Beside each, the lower bound: the same reads
// sent raw through sqlite3 on the same file (the list's SELECT with LIMIT 50, then with the rows
// tied with the 50th kept as Jet's TOP keeps them; per account the key lookup and the
// entry-allowed read). Prints the figures; never fails on a time.
// Usage: EditCompteBench [accounts] [list loads per root]
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

using HorlogeEdit = std::chrono::steady_clock;
double SecondesEdit(HorlogeEdit::time_point Debut) { return std::chrono::duration<double>(HorlogeEdit::now() - Debut).count(); }

QString CompteEditBench(int i) { return QStringLiteral("%1").arg(10000000 + (i * 7919) % 89999999, 8, 10, QLatin1Char('0')); }

kwebases::TDescriptionBase DossierEditBench(int Comptes)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionComptaDossier();
    std::erase_if(d.Tables, [](const kwebases::TTableBase& t) { return t.Nom == QStringLiteral("COMPTE"); });
    std::erase_if(d.Lignes, [](const kwebases::TLigneBase& l) { return l.Table == QStringLiteral("COMPTE"); });
    d.Tables.push_back({QStringLiteral("COMPTE"), QString(), QStringLiteral("CPT_CODE"),
                        QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_COL:B CPT_CATEG:T1 CPT_INTERDIT_SAISIE:B")});
    for (int i = 0; i < Comptes; ++i)
        d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), CompteEditBench(i)},
                                                       {QStringLiteral("CPT_LIB"), (i % 3 ? QStringLiteral("Client ") : QStringLiteral("Fournisseur ")) + QString::number(i)},
                                                       {QStringLiteral("CPT_COL"), false},
                                                       {QStringLiteral("CPT_CATEG"), QStringLiteral("G")},
                                                       {QStringLiteral("CPT_INTERDIT_SAISIE"), false}}});
    return d;
}

struct TBrut {
    sqlite3* Db = nullptr;
    explicit TBrut(const QString& Fichier)
    {
        sqlite3_open(Fichier.toUtf8().constData(), &Db);
        // The stand-in's text columns compare without case: the plain ASCII form of it.
        sqlite3_create_collation(Db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            const int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
            return r != 0 ? r : n1 - n2;
        });
    }
    ~TBrut() { sqlite3_close(Db); }
    // Runs a statement with one text parameter and reads every row; the number of rows.
    int Lire(const char* Sql, const QString& Param)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(Db, Sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(Db));
            return 0;
        }
        const QByteArray p = Param.toUtf8();
        sqlite3_bind_text(s, 1, p.constData(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                (void)sqlite3_column_text(s, c);
            ++n;
        }
        sqlite3_finalize(s);
        return n;
    }
};

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int comptes = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int chargements = argc > 2 ? std::atoi(argv[2]) : 200;
    TKWEEtatDAL::Instance().Demarrer();
    QTemporaryDir dossier;
    ParametrageCommun().RepCommun = dossier.path();
    kwebases::TBaseConstruite commun(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, dossier.path());
    commun.Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());
    DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
    DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D1"), false);
    kwebases::TBaseConstruite compta(DossierEditBench(comptes), kwebases::TMoteurBase::Jet, dossier.path());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    compta.Lier(*m->DatabaseD_COMPTA());
    std::printf("EditCompte: %d accounts, %d list loads per root\n", comptes, chargements);
    {
        QWidget fenetre;
        TEditCompte edit(&fenetre);
        edit.SetRechercheInc(true);
        edit.SetAffListeDeroulante(false);
        TBrut brut(compta.Fichier());
        const char* sqlCode = "SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_CODE LIKE ?1) ORDER BY CPT_CODE LIMIT 50";
        const char* sqlLib = "SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_LIB LIKE ?1) "
                             "ORDER BY (substr(CPT_LIB, 1, 6) = 'client') DESC, CPT_LIB LIMIT 50";
        // The same rows as the list's TOP 50, which keeps the rows tied with the 50th as Jet's TOP
        // does: the count of rows ranked 50 or better, by a ranking of every row that matches.
        const char* sqlCodeEgalites =
            "SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_CODE LIKE ?1) AND (CPT_INTERDIT_SAISIE = 0) ORDER BY CPT_CODE "
            "LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY CPT_CODE) AS R FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_CODE LIKE ?1) "
            "AND (CPT_INTERDIT_SAISIE = 0)) WHERE R <= 50)";
        const char* sqlLibEgalites =
            "SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_LIB LIKE ?1) AND (CPT_INTERDIT_SAISIE = 0) ORDER BY "
            "(substr(CPT_LIB, 1, 6) = 'client') DESC, CPT_LIB LIMIT (SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY "
            "(substr(CPT_LIB, 1, 6) = 'client') DESC, CPT_LIB) AS R FROM COMPTE WHERE (CPT_COL = 0) AND (CPT_LIB LIKE ?1) AND "
            "(CPT_INTERDIT_SAISIE = 0)) WHERE R <= 50)";
        for (const auto& [racine, sql, sqlEgalites, motif] :
             {std::tuple{QStringLiteral("4"), sqlCode, sqlCodeEgalites, QStringLiteral("4%")},
              std::tuple{QStringLiteral("41"), sqlCode, sqlCodeEgalites, QStringLiteral("41%")},
              std::tuple{QStringLiteral("+client"), sqlLib, sqlLibEgalites, QStringLiteral("%client%")}}) {
            auto debut = HorlogeEdit::now();
            for (int i = 0; i < chargements; ++i) {
                edit.ChargerListe(racine);
                edit.ChargerListe(QString());   // another root, so that the next load runs
            }
            const double module = SecondesEdit(debut);
            debut = HorlogeEdit::now();
            int lignes = 0;
            for (int i = 0; i < chargements; ++i)
                lignes = brut.Lire(sql, motif);
            const double b = SecondesEdit(debut);
            debut = HorlogeEdit::now();
            int lignesEgalites = 0;
            for (int i = 0; i < chargements; ++i)
                lignesEgalites = brut.Lire(sqlEgalites, motif);
            const double be = SecondesEdit(debut);
            std::printf("  list \"%s\" (%d rows): module %.3f s, raw sqlite3 %.3f s, ratio %.2f; raw with the rows tied with the 50th "
                        "kept, as the list's TOP (%d rows) %.3f s, ratio %.2f\n",
                        qPrintable(racine), lignes, module, b, b > 0 ? module / b : 0.0, lignesEgalites, be, be > 0 ? module / be : 0.0);
        }
        TKWETable table;
        table.SetDataBase(m->DatabaseD_COMPTA());
        table.SetTableName(QStringLiteral("COMPTE"));
        table.SetIndexName(QStringLiteral("PrimaryKey"));
        table.Open();
        m->TableCOMPTE()->Open();
        auto debut = HorlogeEdit::now();
        int ok = 0;
        for (int i = 0; i < comptes; ++i) {
            edit.setText(CompteEditBench(i));
            ok += edit.VerificationCompte(&table, QString(), false, false, nullptr, 0) ? 1 : 0;
        }
        const double module = SecondesEdit(debut);
        debut = HorlogeEdit::now();
        for (int i = 0; i < comptes; ++i) {
            brut.Lire("SELECT * FROM COMPTE WHERE CPT_CODE = ?1", CompteEditBench(i));
            brut.Lire("SELECT * FROM COMPTE WHERE CPT_CODE = ?1", CompteEditBench(i));
        }
        const double b = SecondesEdit(debut);
        std::printf("  VerificationCompte x %d (%d passed): module %.3f s, raw sqlite3 %.3f s, ratio %.2f\n", comptes, ok,
                    module, b, b > 0 ? module / b : 0.0);
    }
    LibererDataModuleBDDCompta();
    LibererDataModuleBDDCommun();
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
