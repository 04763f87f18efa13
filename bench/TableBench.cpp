// Benchmark of the table dataset on the SQLite engine and on the Jet stand-in: a table of 100,000
// rows of 20 columns opened in full, opened in part and then read row by row, 10,000 key searches
// on the primary key, and a batch copy (append) of every row into an empty table. Beside them, in
// the same run, the same reads and inserts on the raw sqlite3 library with prepared statements, as
// the lower bound. Prints the figures (process CPU time); never fails on a time. Then, on the
// SQLite engine, the table is opened in full and closed ten times, and the resident size of the
// process is printed beside the one before the first open and the bound the README states.
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBatchMove.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/jet/U_KWEBddJet.h"
#include "platform/db/KWEMemTable_Blocs.h"
#include "platform/jet/JetBase.h"
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// IDs run from 0 to KLignes - 1, and the random searches draw their keys from that same range, so
// each search is for a row that exists.
constexpr int KLignes = 100000;
constexpr int KRecherches = 10000;

// CPU time used by the whole process, in milliseconds: 2 s and 500,000,000 ns give 2500.0. Time
// spent waiting, for the disk for instance, does not count, and only the difference between two
// calls has a meaning.
double Maintenant()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// ID, CODE, six texts, six integers, six floats: 20 columns.
QString Colonnes(bool Jet)
{
    // The order of the columns matters: Remplir inserts by position, without naming them. ID is
    // parameter 1, CODE 2, the texts 3 to 8, the integers 9 to 14 and the floats 15 to 20.
    QStringList c{QStringLiteral("ID LONG NOT NULL"), QStringLiteral("CODE TEXT(10)")};
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("T%1 TEXT(20)").arg(i);
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("N%1 LONG").arg(i);
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("F%1 DOUBLE").arg(i);
    // Both engines get the same column types, so the parameter changes nothing in the result.
    Q_UNUSED(Jet);
    return c.join(QStringLiteral(", "));
}

// Describes SRC and DST in the text form given to the engines through DB_BENCH.STRUCT. Names,
// order and sizes repeat those of Colonnes, so a column changed in one has to be changed in the
// other.
QByteArray Structure()
{
    QByteArray s = "#STRUCTURE VERSION: 1\r\n";
    for (const char* t : {"SRC", "DST"}) {
        s += QByteArray(t) + ";ID;INTEGER;4;N;O;\r\n";
        s += QByteArray(t) + ";CODE;VARCHAR;10;O;N;\r\n";
        for (int i = 1; i <= 6; ++i)
            s += QByteArray(t) + ";T" + QByteArray::number(i) + ";VARCHAR;20;O;N;\r\n";
        for (int i = 1; i <= 6; ++i)
            s += QByteArray(t) + ";N" + QByteArray::number(i) + ";INTEGER;4;O;N;\r\n";
        for (int i = 1; i <= 6; ++i)
            s += QByteArray(t) + ";F" + QByteArray::number(i) + ";FLOAT;8;O;N;\r\n";
    }
    // The index names must agree with the DDL built in main: PrimaryKey on both tables, IdxCode on
    // SRC alone. Table also selects PrimaryKey by that name.
    s += "#INDEX\r\nSRC;PrimaryKey;P;ID;A;\r\nSRC;IdxCode;D;CODE;A;\r\nDST;PrimaryKey;P;ID;A;\r\n"
         "#TABLES\r\nSRC\r\nDST\r\n";
    return s;
}

// Fills SRC with prepared inserts in one transaction (also the raw insert bound).
double Remplir(sqlite3* b, const char* Table)
{
    const double t0 = Maintenant();
    // A single transaction for all the rows; otherwise SQLite would commit after each insert and
    // the commits would dominate the time.
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    // A table name cannot be a bound parameter, hence the concatenation. The 20 question marks
    // must equal the number of columns.
    const QByteArray sql = QByteArray("INSERT INTO ") + Table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sqlite3_prepare_v2(b, sql.constData(), -1, &s, nullptr);
    for (int i = 0; i < KLignes; ++i) {
        sqlite3_bind_int(s, 1, i);
        const QByteArray code = QByteArray("C") + QByteArray::number(i);
        sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        for (int k = 0; k < 6; ++k) {
            // The modulo keeps the texts short and repeated: i = 1000 and k = 2 give 1002 % 997 =
            // 5, hence "texte 5". The longest has 9 characters, within the 20 declared.
            const QByteArray t = QByteArray("texte ") + QByteArray::number((i + k) % 997);
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because t is
            // destroyed at the end of this pass, before sqlite3_step reads the value.
            sqlite3_bind_text(s, 3 + k, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            // The largest product is 99,999 x 6 = 599,994, far inside a 32-bit int. Raising
            // KLignes a lot would call for checking this again.
            sqlite3_bind_int(s, 9 + k, i * (k + 1));
            sqlite3_bind_double(s, 15 + k, i / double(k + 2));
        }
        sqlite3_step(s);
        // A statement must be reset before it can be bound and run again. The old bindings survive
        // the reset, but the next row replaces all 20.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    return Maintenant() - t0;
}

// Times in milliseconds from the raw library; Afficher divides the dataset's times by them.
struct TBornes {
    double LectureComplete = 0, LectureIndex = 0, Recherches = 0, Insertion = 0;
};

// Needs SRC already filled and committed, since it reads through a connection of its own. It
// leaves a filled BRUT table behind in the file.
TBornes Brut(const QString& Fichier)
{
    TBornes r;
    sqlite3* b = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &b);
    // Times a whole query, preparation included. Each value is fetched, and texts are converted to
    // QString so that the bound includes the cost of decoding them.
    auto lire = [&](const char* sql) {
        const double t0 = Maintenant();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(b, sql, -1, &s, nullptr);
        qint64 somme = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // Integers and floats both go through the int64 accessor, which truncates 0.5 to
                // 0; the sum only serves to consume the values.
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    somme += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))).size();
                else
                    somme += sqlite3_column_int64(s, c);
            }
        sqlite3_finalize(s);
        // The added term is always zero. It ties the result to the sum, so that the values read
        // count as used.
        return Maintenant() - t0 + double(somme % 2) * 0.0;
    };
    r.LectureComplete = lire("SELECT * FROM SRC");
    // ID and CODE are the columns of SRC's two indexes, which makes this the figure set against
    // the partial opening.
    r.LectureIndex = lire("SELECT ID, CODE FROM SRC");
    {
        const double t0 = Maintenant();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(b, "SELECT * FROM SRC WHERE ID = ?", -1, &s, nullptr);
        // Same fixed seed as in Table, so both sides search the same keys in the same order.
        QRandomGenerator g(7);
        for (int i = 0; i < KRecherches; ++i) {
            sqlite3_bind_int(s, 1, int(g.bounded(KLignes)));
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        r.Recherches = Maintenant() - t0;
    }
    // WHERE 0 copies the columns but no row. A table created this way takes neither the primary
    // key nor the indexes, so the insertion bound includes no index upkeep.
    sqlite3_exec(b, "CREATE TABLE BRUT AS SELECT * FROM SRC WHERE 0", nullptr, nullptr, nullptr);
    r.Insertion = Remplir(b, "BRUT");
    sqlite3_close(b);
    return r;
}

struct TMesures {
    double PremiereOuverture = 0, PremiereOuverturePartielle = 0, OuvertureComplete = 0, OuverturePartielle = 0, LecturePartielle = 0, Recherches = 0, Copie = 0;
};

// The order of the steps counts: the full table stays open for the searches, during the partial
// openings, and then as the source of the copy. DST must be empty on entry because the copy brings
// in the IDs of SRC, so a second call on the same database would meet duplicate keys.
TMesures Table(TKWEDataBase& Base)
{
    TMesures m;
    auto ouvrir = [&](TKWEModeChargement Mode) {
        Base.SupprimerTableIndexEnCache(QStringLiteral("SRC"));
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(&Base);
        t->SetTableName(QStringLiteral("SRC"));
        t->SetIndexName(QStringLiteral("PrimaryKey"));
        t->SetModeChargement(Mode);
        t->SetSauvEnCache(false);
        t->Open();
        return t;
    };
    // The first open of the process also pays for the memory it is the first to touch (faulted
    // in by the system); the engines run one after the other, so it is timed on its own and the
    // opens compared are those that follow it, on memory given back by a closed table.
    double t0 = Maintenant();
    // The table is destroyed at once, so this time covers the closing as well as the opening; the
    // next measurement keeps its table and covers the opening alone.
    ouvrir(mcComplet).reset();
    m.PremiereOuverture = Maintenant() - t0;
    t0 = Maintenant();
    auto complete = ouvrir(mcComplet);
    m.OuvertureComplete = Maintenant() - t0;
    t0 = Maintenant();
    {
        QRandomGenerator g(7);
        int trouves = 0;
        for (int i = 0; i < KRecherches; ++i)
            trouves += complete->FindKey({Variant(int(g.bounded(KLignes)))}) ? 1 : 0;
        // Each key drawn exists, so the count should equal KRecherches. A difference is printed
        // and the run goes on.
        if (trouves != KRecherches)
            std::printf("  (recherches : %d trouvées sur %d)\n", trouves, KRecherches);
    }
    m.Recherches = Maintenant() - t0;
    // Same for the first partial open made while the full copy is held.
    t0 = Maintenant();
    ouvrir(mcPartiel).reset();
    m.PremiereOuverturePartielle = Maintenant() - t0;
    t0 = Maintenant();
    auto partielle = ouvrir(mcPartiel);
    m.OuverturePartielle = Maintenant() - t0;
    t0 = Maintenant();
    {
        // T6 belongs to no index, so reading it asks for more than the key columns. The field is
        // looked up once, outside the timed loop's passes.
        TField* t6 = partielle->FieldByName(QStringLiteral("T6"));
        qint64 somme = 0;
        for (partielle->First(); !partielle->Eof(); partielle->Next())
            somme += t6->AsString().size();
        // Each text has at least 7 characters ("texte 0"), so a zero sum means that no row was
        // read.
        if (somme == 0)
            std::printf("  (lecture vide)\n");
    }
    m.LecturePartielle = Maintenant() - t0;
    // Released before the copy, which then runs with just the full source and the destination
    // open. The destination is opened before the clock starts, so its opening is not charged to
    // the copy.
    partielle.reset();
    auto destination = std::make_unique<TKWETable>();
    destination->SetDataBase(&Base);
    destination->SetTableName(QStringLiteral("DST"));
    destination->SetModeChargement(mcComplet);
    destination->SetSauvEnCache(false);
    destination->Open();
    t0 = Maintenant();
    TKWEBatchMove copie;
    copie.SetSource(complete.get());
    copie.SetDestination(destination.get());
    copie.Mode = batAppend;
    copie.Execute();
    m.Copie = Maintenant() - t0;
    if (copie.NbProbleme > 0)
        std::printf("  (copie : %d problèmes)\n", copie.NbProbleme);
    return m;
}

// Resident size of the process in MiB (/proc/self/statm).
double ResidentMio()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = f.readAll().simplified().split(' ');
    // The second field of statm is the resident size in pages: 25,600 pages of 4,096 bytes give
    // 100 MiB. The result is 0 if the file cannot be read or has too few fields.
    return champs.size() > 1 ? double(champs[1].toULongLong()) * double(sysconf(_SC_PAGESIZE)) / double(1 << 20) : 0;
}

// The table opened in full and closed ten times: the resident size after each close.
void OuverturesRepetees(TKWEDataBase& Base, double Avant)
{
    std::printf("Moteur SQLite, la table ouverte (mcComplet) et fermée 10 fois : taille résidente (Mio)\n");
    // The sum is in bytes, and the shift by 20 turns it into whole MiB.
    std::printf("  avant la 1re ouverture du processus %7.1f ; borne du README : avant + %zu\n  après chaque fermeture :",
                Avant, (KTasGarde + kwememtable::TReserveMorceaux::KPlafondProcessus) >> 20);
    double maximum = 0;
    for (int fois = 0; fois < 10; ++fois) {
        {
            // The inner block destroys the table before the size is read, so each figure describes
            // the process after a closing.
            auto t = std::make_unique<TKWETable>();
            t->SetDataBase(&Base);
            t->SetTableName(QStringLiteral("SRC"));
            t->SetIndexName(QStringLiteral("PrimaryKey"));
            t->SetModeChargement(mcComplet);
            t->SetSauvEnCache(false);
            t->Open();
        }
        const double r = ResidentMio();
        maximum = std::max(maximum, r);
        std::printf(" %.0f", r);
    }
    // Growth of the highest of the ten sizes over Avant, to be compared by eye with the bound
    // printed above; nothing is enforced.
    std::printf("\n  au plus avant + %.1f\n", maximum - Avant);
}

// Each ratio is the dataset's time over the raw one, so x2.00 means twice as slow as sqlite3.
void Afficher(const char* Moteur, const TMesures& m, const TBornes& b)
{
    std::printf("%s, %d lignes x 20 colonnes (ms CPU du processus ; borne sqlite3 préparé ; rapport)\n", Moteur, KLignes);
    std::printf("  1re ouverture (mémoire neuve)    %9.1f ; lecture complète %9.1f ; x%.2f\n", m.PremiereOuverture,
                b.LectureComplete, m.PremiereOuverture / b.LectureComplete);
    std::printf("  ouverture mcComplet              %9.1f ; lecture complète %9.1f ; x%.2f\n", m.OuvertureComplete,
                b.LectureComplete, m.OuvertureComplete / b.LectureComplete);
    // The two ratios point in opposite directions. With a partial opening of 50 ms, an index read
    // of 20 ms and a full opening of 400 ms, the line shows x2.50 and then 8.0 times faster.
    std::printf("  ouverture mcPartiel              %9.1f ; lecture des index %8.1f ; x%.2f (x%.1f plus rapide que mcComplet)\n",
                m.OuverturePartielle, b.LectureIndex, m.OuverturePartielle / b.LectureIndex,
                m.OuvertureComplete / m.OuverturePartielle);
    std::printf("  1re ouverture mcPartiel          %9.1f ; lecture des index %8.1f ; x%.2f\n", m.PremiereOuverturePartielle,
                b.LectureIndex, m.PremiereOuverturePartielle / b.LectureIndex);
    // Opening and reading are added here because the raw full read also delivers the rows'
    // contents, which a partial opening alone is not compared on.
    std::printf("  mcPartiel ouverture + lecture    %9.1f ; lecture complète %9.1f ; x%.2f\n",
                m.OuverturePartielle + m.LecturePartielle, b.LectureComplete,
                (m.OuverturePartielle + m.LecturePartielle) / b.LectureComplete);
    std::printf("  %d FindKey sur la clé        %9.1f ; %d SELECT par clé %8.1f ; x%.2f\n", KRecherches, m.Recherches,
                KRecherches, b.Recherches, m.Recherches / b.Recherches);
    std::printf("  copie batAppend vers table vide  %9.1f ; insertions        %9.1f ; x%.2f\n", m.Copie, b.Insertion,
                m.Copie / b.Insertion);
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    TKWEEtatDAL::Instance().Demarrer();
    // The directory is deleted when main returns, after the blocks below have destroyed their
    // connections to the files in it.
    QTemporaryDir dossier;
    QFile f(dossier.path() + QStringLiteral("/DB_BENCH.STRUCT"));
    f.open(QIODevice::WriteOnly);
    f.write(Structure());
    f.close();
    const QString ddlSrc = QStringLiteral("CREATE TABLE SRC (%1, CONSTRAINT PrimaryKey PRIMARY KEY (ID))").arg(Colonnes(false));
    const QString ddlDst = QStringLiteral("CREATE TABLE DST (%1, CONSTRAINT PrimaryKey PRIMARY KEY (ID))").arg(Colonnes(false));
    const QString ddlIdx = QStringLiteral("CREATE INDEX IdxCode ON SRC (CODE)");

    // SQLite engine.
    {
        const QString fichier = dossier.path() + QStringLiteral("/BENCH.DB");
        {
            // This connection only creates the tables; its block ends before the raw library opens
            // the same file to fill SRC.
            auto creation = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_CREATION"), true, QString(), dossier.path(),
                                                   QStringLiteral("DB_BENCH.STRUCT"), QString());
            for (const QString& ddl : {ddlSrc, ddlDst, ddlIdx})
                KWEBdd::CreerRequete(creation.get(), ddl, false)->ExecSQL();
        }
        sqlite3* b = nullptr;
        sqlite3_open(fichier.toUtf8().constData(), &b);
        Remplir(b, "SRC");
        sqlite3_close(b);
        const TBornes bornes = Brut(fichier);
        auto base = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_BENCH"), true, QString(), dossier.path(),
                                           QStringLiteral("DB_BENCH.STRUCT"), QString());
        // Taken before Table makes the first opening of a dataset table, so that the later growth
        // includes everything those openings keep.
        const double avant = ResidentMio();
        Afficher("Moteur SQLite", Table(*base), bornes);
        OuverturesRepetees(*base, avant);
    }
    // Jet stand-in.
    {
        const QString fichier = dossier.path() + QStringLiteral("/D_BENCH.MDB");
        KWEBddJet::CreerFichierBase(fichier);
        auto jet = TJetBase::Ouvrir(fichier);
        for (const QString& ddl : {ddlSrc, ddlDst, ddlIdx})
            jet->Executer(ddl);
        // Filled through the connection jet already holds, which stays open until the end of the
        // block; the COMMIT in Remplir is what lets Brut's separate connection see the rows.
        Remplir(jet->Connexion(), "SRC");
        const TBornes bornes = Brut(fichier);
        auto base = std::make_unique<TKWEDataBase>();
        base->SetName(QStringLiteral("DB_BENCH"));
        base->SetDatabaseName(QStringLiteral("DB_BENCH"));
        base->SetRepertoireStructure(dossier.path());
        base->CreerMoteur(tmkJet, fichier);
        base->Open();
        Afficher("Moteur Jet", Table(*base), bornes);
    }
    // Comes after both engine blocks, so the bases and tables are already destroyed when the
    // shared state is stopped.
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
