// Benchmark of lettering: TLettrage letters then unletters a group of 10,000 lines of one account
// (200 batches of 50 codes each way) on the test fixture's dossier (Jet stand-in, a SQLite file),
// then the same with the online copy on the private MariaDB (KWE_MARIADB_* set, as ./test does).
// Beside each, the lower bound measured in the same run: the same UPDATE statements of the batches
// sent raw (sqlite3 on the dossier file, the MariaDB client on the copy) in one transaction per
// side. Prints the figures; never fails on a time.
// Usage: LettrageBench [lines] [runs]
#include "accounting/ecritures/U_Lettrage.h"
#include "core/U_KWEDemarrage.h"
#include "tests/accounting/BancLettrage.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <mysql.h>
#include <sqlite3.h>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// The batch conditions of the lines 1..Lignes, 50 codes each.
QStringList Lots(int Lignes, const QString& Colonne)
{
    // A batch is closed at 50 conditions or at the last line, so a remainder is not lost: 120
    // lines give batches 1 to 50, 51 to 100 and 101 to 120. Zero lines give an empty list.
    QStringList lots, conditions;
    for (int i = 1; i <= Lignes; ++i) {
        conditions << QStringLiteral("(%1 = %2)").arg(Colonne).arg(i);
        if (conditions.size() == 50 || i == Lignes) {
            lots << conditions.join(QStringLiteral(" OR "));
            conditions.clear();
        }
    }
    return lots;
}

// Lettering then unlettering, as raw statements of each side's own dialect.
QStringList RequetesBrutes(int Lignes, const QString& Colonne, bool Copie)
{
    // The lettering statements all come before the unlettering ones, the same order as the two
    // calls in Passe: 10,000 lines give 200 of each, 400 in all. Run to the end, they leave the
    // lines unlettered.
    QStringList r;
    // The dossier file holds dates as day numbers counted from 1899-12-30, the copy as SQL dates.
    // That is why the cleared date further down is 0 on one side and '1899-12-30' on the other.
    const QString date = Copie ? QStringLiteral("'2024-02-01'") : QString::number(45323);   // 01/02/2024
    for (const QString& lot : Lots(Lignes, Colonne))
        r << QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = 'AA', LE_LET_PARTIEL = 0, LE_DATE_LET = %1 WHERE %2")
                 .arg(date, lot);
    for (const QString& lot : Lots(Lignes, Colonne))
        r << QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = '', LE_LET_PARTIEL = 0, LE_DATE_LET = %1, LE_LETP1 = 0 "
                            "WHERE %2")
                 .arg(Copie ? QStringLiteral("'1899-12-30'") : QStringLiteral("0"), lot);
    return r;
}

// Returns the seconds spent from BEGIN to COMMIT; opening and closing the file stay outside. A
// failing statement is reported on stderr and the run goes on with the next one.
double BrutSQLite(const QString& Fichier, const QStringList& Requetes)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    const auto debut = Horloge::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& sql : Requetes) {
        char* erreur = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erreur) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s\n", erreur ? erreur : "?");
            // The message was allocated by SQLite, so it has to go back through sqlite3_free.
            sqlite3_free(erreur);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = Secondes(debut);
    sqlite3_close(db);
    return s;
}

// Connecting is not timed. If it fails, the reason is printed and 0 is returned, which the caller
// adds to the SQLite time.
double BrutMariaDB(const kwetest::TServeurMariaDB& Serveur, const QString& Schema, const QStringList& Requetes)
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                            Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(), unsigned(Serveur.Port),
                            nullptr, 0)) {
        std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
        mysql_close(m);
        return 0;
    }
    const auto debut = Horloge::now();
    mysql_query(m, "START TRANSACTION");
    for (const QString& sql : Requetes)
        if (mysql_query(m, sql.toUtf8().constData()) != 0)
            std::fprintf(stderr, "mariadb: %s\n", mysql_error(m));
    mysql_query(m, "COMMIT");
    const double s = Secondes(debut);
    mysql_close(m);
    return s;
}

// Inserts the lines inside one transaction block per base, so the preparation does not commit line
// by line. The copy's block is opened and ended only when Copie is true.
void AjouterLignes(int Lignes, bool Copie)
{
    TKWEDataBase& dossier = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    dossier.DebutBlocTransactionnel(false);
    TKWEDataBase* copie = DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA();
    if (Copie)
        copie->DebutBlocTransactionnel(false);
    // Codes run from 1 to Lignes, the same range that Lots and the group in Passe use. The amount
    // 10 changes side with the parity of i, so an even number of lines has equal totals on both
    // sides.
    for (int i = 1; i <= Lignes; ++i)
        kwecompta::AjouterLigne(i, QStringLiteral("411000"), 1 + i % 28, 1 + i % 6, i % 2 ? 10 : 0, i % 2 ? 0 : 10);
    dossier.FinBlocTransactionnel();
    if (Copie)
        copie->FinBlocTransactionnel();
}

// One run: the module's time and the raw bound.
void Passe(int Lignes, const std::optional<kwetest::TServeurMariaDB>& Serveur)
{
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetLettrage(), kwecompta::DescriptionComptaDossierLettrage());
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    // Declared after banc, so it is destroyed first, while the bench whose root folder it was
    // given still exists.
    std::unique_ptr<kwebases::TBaseConstruite> copie;
    if (Serveur) {
        copie = std::make_unique<kwebases::TBaseConstruite>(kwecompta::DescriptionCopieLettrage(),
                                                            kwebases::TMoteurBase::MariaDB, banc.Racine(), *Serveur);
        copie->Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
        kwecompta::ExecuterDossier(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});
    }
    // The lines go in after the copy is bound, so both bases can receive them before the first
    // clock starts.
    AjouterLignes(Lignes, bool(copie));
    TDictionnaireLeCodeDate groupe;
    for (int i = 1; i <= Lignes; ++i)
        groupe[i] = EncodeDate(2024, 2, 1);
    TLettrage l(QStringLiteral("411000"), Currency(), -1, 0);
    auto debut = Horloge::now();
    l.LettrerLignes(groupe, Currency());
    const double lettrage = Secondes(debut);
    // A date of 0 is what unlettering is to write, as in the raw statements. The change is made
    // between the two timed calls and counts in neither.
    for (auto& [code, date] : groupe)
        date = 0;
    debut = Horloge::now();
    l.DelettrerLignes(groupe);
    const double delettrage = Secondes(debut);
    // Only the last line is checked, and before the raw statements run: they work on the same file
    // and would hide what the module left there.
    const bool lettre = kwecompta::EtatLigne(Lignes) == QStringLiteral("- 0 0 -");
    double brut = BrutSQLite(banc.BaseDossier().Fichier(), RequetesBrutes(Lignes, QStringLiteral("LE_CODE"), false));
    // The module's time covers both bases in this case, so the two raw times are added to form a
    // bound of the same scope. On the copy the dossier's line code is looked up in LE_CODE_MDB.
    if (copie)
        brut += BrutMariaDB(*Serveur, copie->Schema(), RequetesBrutes(Lignes, QStringLiteral("LE_CODE_MDB"), true));
    const double module = lettrage + delettrage;
    std::printf("  %-22s lettering %.3f s + unlettering %.3f s = %.3f s, raw %.3f s, ratio %.2f%s\n",
                copie ? "with the MariaDB copy:" : "dossier only:", lettrage, delettrage, module, brut,
                brut > 0 ? module / brut : 0.0, lettre ? "" : " (lines left lettered!)");
    if (copie)
        DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Qt chooses its platform plugin when the application object is built, so this must come
    // first; it lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lignes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    const auto serveur = kwetest::ServeurMariaDB();
    // Adding 49 rounds the division up: 10,000 lines make 200 batches, 10,001 make 201.
    std::printf("Lettering: %d lines of one account, %d batches each way\n", lignes, (lignes + 49) / 50);
    for (int p = 0; p < passes; ++p) {
        std::printf("run %d\n", p + 1);
        Passe(lignes, std::nullopt);
        if (serveur)
            Passe(lignes, serveur);
        else
            std::printf("  no MariaDB server (KWE_MARIADB_* unset): the copy is not measured\n");
    }
    return 0;
}
