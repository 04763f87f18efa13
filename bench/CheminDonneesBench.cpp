// Benchmark of the data path on the SQLite engine and on the Jet stand-in, with a table of 100,000
// rows of 10 columns: a table dataset filled by Append / Post in one transaction block, a table
// opened in full and read row by row (every field), a table opened in part (the key only) alone and
// then read row by row, opened in part and closed at once, a full open alone, and a grouped SUM
// query. Beside them, in the same run, the raw sqlite3 bounds: prepared inserts in one transaction
// into a table of the same shape, a plain SELECT of every column (each value read by its type), a
// SELECT of the key column, the reads a partial load makes (the key column, then the rows by
// batches of 50 keys on one prepared statement; and the key column, then the rows of a reader
// walking on, by ranges of the key that double from 50 to 800 rows, as the engines fetch them for
// dense integer keys), and the same grouped SUM. Three rounds in one process: prints each figure's
// best round beside the best bound, and their ratio; for the partial read, also the median and the
// worst of the ratios of each round's figure to the same round's SELECT. Then a table of a key, a 40-character accented
// label and two amounts read to the end in part and in full beside its plain SELECT, with the memory
// each open holds; and a table of movements (texts, amounts, dates with their time, Yes/No) on a new
// file each round, filled and read beside its bounds. Process CPU time; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/db/KWEMemTable_Blocs.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sqlite3.h>

namespace {

constexpr int KLignes = 100000;
constexpr int KTours = 3;

double Maintenant()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

const char* const KColonnes = "ID LONG NOT NULL, CODE TEXT(10), NOM TEXT(30), G LONG, M DOUBLE, N2 LONG, D DATETIME, "
                              "T2 TEXT(20), F2 DOUBLE, B BIT";

QByteArray Structure()
{
    QByteArray s = "#STRUCTURE VERSION: 1\r\n";
    for (const char* t : {"T", "V", "W"})
        s += QByteArray(t) + ";ID;INTEGER;4;N;O;\r\n" + t + ";CODE;VARCHAR;10;O;N;\r\n" + t + ";NOM;VARCHAR;30;O;N;\r\n" + t
             + ";G;INTEGER;4;O;N;\r\n" + t + ";M;FLOAT;8;O;N;\r\n" + t + ";N2;INTEGER;4;O;N;\r\n" + t
             + ";D;DATETIME;8;O;N;\r\n" + t + ";T2;VARCHAR;20;O;N;\r\n" + t + ";F2;FLOAT;8;O;N;\r\n" + t
             + ";B;BOOLEAN;1;O;N;\r\n";
    s += "#INDEX\r\nT;PrimaryKey;P;ID;A;\r\nV;PrimaryKey;P;ID;A;\r\nW;PrimaryKey;P;ID;A;\r\n#TABLES\r\nT\r\nV\r\nW\r\n";
    return s;
}

constexpr double KNonMesure = 1e300;

// Best of the rounds.
struct TMeilleur {
    double Ms = KNonMesure;
    double Dernier = KNonMesure;   // the last round's
    void Garder(double v)
    {
        Ms = std::min(Ms, v);
        Dernier = v;
    }
};

// A figure and its bound measured in the same round, round after round: the ratio's median and
// worst over the rounds (a loaded machine slows a round's figure and bound alike).
struct TRapports {
    std::vector<double> Valeurs;
    void Garder(double Ms, double Borne)
    {
        if (Ms < KNonMesure && Borne > 0 && Borne < KNonMesure)
            Valeurs.push_back(Ms / Borne);
    }
    double Mediane() const
    {
        std::vector<double> v = Valeurs;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Pire() const { return Valeurs.empty() ? 0 : *std::max_element(Valeurs.begin(), Valeurs.end()); }
    // "médiane x2.91, pire x3.05 sur 10 tours (visé x3 : oui)"; with an aim for the worst round
    // apart, "(visé x2.5, pire x3 : oui)".
    void Imprimer(const char* Nom, double Vise, double VisePire = 0) const
    {
        if (Valeurs.empty())
            return;
        const bool atteint = Mediane() <= Vise && Pire() <= (VisePire > 0 ? VisePire : Vise);
        std::printf("  %-34s médiane x%.2f, pire x%.2f sur %zu tours (visé x%g", Nom, Mediane(), Pire(), Valeurs.size(),
                    Vise);
        if (VisePire > 0)
            std::printf(", pire x%g", VisePire);
        std::printf(" : %s)\n", atteint ? "oui" : "non");
    }
    // Each round's ratio, in the order of the rounds.
    void ImprimerTours() const
    {
        std::printf("  %-34s", "    dans l'ordre des tours");
        for (const double v : Valeurs)
            std::printf(" x%.2f", v);
        std::printf("\n");
    }
};

struct TBornes {
    TMeilleur Insertion, LectureComplete, LectureCle, LectureParLots, LectureParPlages, Somme;
};

struct TMesures {
    TMeilleur Remplissage, CompleteEtLecture, Complete, Partielle, PartielleEtLecture, PartielleEtFermeture, Somme;
};

// Raw prepared inserts of the rows in one transaction into table W, emptied first (not timed).
double InsererBrut(sqlite3* b)
{
    sqlite3_exec(b, "DELETE FROM W", nullptr, nullptr, nullptr);
    const double t0 = Maintenant();
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, "INSERT INTO W VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)", -1, &s, nullptr);
    for (int i = 0; i < KLignes; ++i) {
        const QByteArray code = QStringLiteral("C%1").arg(i).toUtf8();
        const QByteArray nom = QStringLiteral("Nom %1").arg(i % 997).toUtf8();
        sqlite3_bind_int(s, 1, i);
        sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, i % 100);
        sqlite3_bind_double(s, 5, (i % 1000) / 4.0);
        sqlite3_bind_int(s, 6, i * 3);
        sqlite3_bind_double(s, 7, 45292.0 + i % 365);
        sqlite3_bind_text(s, 8, "texte", -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 9, i / 8.0);
        sqlite3_bind_int(s, 10, i % 2 == 0);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    return Maintenant() - t0;
}

// Every value of the statement's current row read by its type; a check sum of them.
qint64 LireLigneBrute(sqlite3_stmt* s, int Colonnes)
{
    qint64 controle = 0;
    for (int c = 0; c < Colonnes; ++c)
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_TEXT:
            controle += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c)).size();
            break;
        case SQLITE_FLOAT: controle += qint64(sqlite3_column_double(s, c)); break;
        case SQLITE_INTEGER: controle += sqlite3_column_int64(s, c); break;
        default: break;
        }
    return controle;
}

// A plain SELECT, every value of every row read by its type.
[[gnu::noinline]] double LireBrut(sqlite3* b, const char* Sql)
{
    const double t0 = Maintenant();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, Sql, -1, &s, nullptr);
    qint64 controle = 0;
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        controle += LireLigneBrute(s, n);
    sqlite3_finalize(s);
    if (controle == 0)
        std::printf("  (lecture brute vide)\n");
    return Maintenant() - t0;
}

// The key column, as the statement gives it.
std::vector<qint64> LireCles(sqlite3* b, const char* Sql)
{
    std::vector<qint64> cles;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, Sql, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        cles.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return cles;
}

// The reads of a partial load: the key column, then the rows by batches of the engines' size
// (50 keys a statement, "(ID=?) OR (ID=?) ...", prepared once), every value read by its type.
double LireParLotsBrut(sqlite3* b)
{
    constexpr int KLot = 50;
    const double t0 = Maintenant();
    const std::vector<qint64> cles = LireCles(b, "SELECT ID FROM T");
    QByteArray sql = "SELECT * FROM T WHERE ";
    for (int n = 0; n < KLot; ++n)
        sql += n ? " OR (ID=?)" : "(ID=?)";
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, sql.constData(), -1, &s, nullptr);
    qint64 controle = 0;
    const int colonnes = sqlite3_column_count(s);
    for (size_t debut = 0; debut < cles.size(); debut += KLot) {
        for (int n = 0; n < KLot; ++n) {
            if (debut + size_t(n) < cles.size())
                sqlite3_bind_int64(s, n + 1, cles[debut + size_t(n)]);
            else
                sqlite3_bind_null(s, n + 1);
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            controle += LireLigneBrute(s, colonnes);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (controle == 0)
        std::printf("  (lecture par lots vide)\n");
    return Maintenant() - t0;
}

// The reads of a partial load walked to the end on dense integer keys: the key column, then the
// rows by ranges of the key ("ID>=? AND ID<=?", prepared once) of 50 rows, then twice as many up
// to 800, every value read by its type.
double LireParPlagesBrut(sqlite3* b)
{
    const double t0 = Maintenant();
    const std::vector<qint64> cles = LireCles(b, "SELECT ID FROM T ORDER BY ID");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b, "SELECT * FROM T WHERE ID>=? AND ID<=? ORDER BY ID", -1, &s, nullptr);
    qint64 controle = 0;
    const int colonnes = sqlite3_column_count(s);
    size_t lot = 50;
    for (size_t debut = 0; debut < cles.size(); debut += lot, lot = std::min<size_t>(lot * 2, 800)) {
        const size_t fin = std::min(cles.size(), debut + lot) - 1;
        sqlite3_bind_int64(s, 1, cles[debut]);
        sqlite3_bind_int64(s, 2, cles[fin]);
        while (sqlite3_step(s) == SQLITE_ROW)
            controle += LireLigneBrute(s, colonnes);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    if (controle == 0)
        std::printf("  (lecture par plages vide)\n");
    return Maintenant() - t0;
}

void Bornes(sqlite3* b, TBornes& r)
{
    r.Insertion.Garder(InsererBrut(b));
    r.LectureComplete.Garder(LireBrut(b, "SELECT * FROM T"));
    r.LectureCle.Garder(LireBrut(b, "SELECT ID FROM T"));
    r.LectureParLots.Garder(LireParLotsBrut(b));
    r.LectureParPlages.Garder(LireParPlagesBrut(b));
    r.Somme.Garder(LireBrut(b, "SELECT G, SUM(M) FROM T GROUP BY G"));
}

std::unique_ptr<TKWETable> Ouvrir(TKWEDataBase& Base, const char* Table, TKWEModeChargement Mode)
{
    Base.SupprimerTableIndexEnCache(QString::fromLatin1(Table));
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(&Base);
    t->SetTableName(QString::fromLatin1(Table));
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->SetModeChargement(Mode);
    t->SetSauvEnCache(false);
    t->Open();
    return t;
}

// Append / Post of every row on a table dataset, in one transaction block.
void Remplir(TKWEDataBase& Base, TKWETable& t)
{
    TField* c[10];
    for (int i = 0; i < 10; ++i)
        c[i] = t.Fields()[i];
    const TDateTime jour = EncodeDate(2024, 1, 1);
    Base.DebutBlocTransactionnel(true);
    for (int i = 0; i < KLignes; ++i) {
        t.Append();
        c[0]->SetAsInteger(i);
        c[1]->SetAsString(QStringLiteral("C%1").arg(i));
        c[2]->SetAsString(QStringLiteral("Nom %1").arg(i % 997));
        c[3]->SetAsInteger(i % 100);
        c[4]->SetAsFloat((i % 1000) / 4.0);
        c[5]->SetAsInteger(i * 3);
        c[6]->SetAsDateTime(jour + i % 365);
        c[7]->SetAsString(QStringLiteral("texte"));
        c[8]->SetAsFloat(i / 8.0);
        c[9]->SetAsBoolean(i % 2 == 0);
        t.Post();
    }
    Base.FinBlocTransactionnel();
}

// Every field of every row read by its type.
void LireTout(TDataSet& t)
{
    std::vector<TField*> champs;
    for (int i = 0; i < t.FieldCount(); ++i)
        champs.push_back(t.Fields()[i]);
    qint64 controle = 0;
    int lignes = 0;
    for (t.First(); !t.Eof(); t.Next(), ++lignes)
        for (TField* f : champs)
            switch (f->DataType()) {
            case ftString:
            case ftWideString:
            case ftMemo:
            case ftWideMemo: controle += f->AsString().size(); break;
            case ftFloat:
            case ftCurrency:
            case ftDateTime:
            case ftDate: controle += qint64(f->AsFloat()); break;
            case ftBoolean: controle += f->AsBoolean() ? 1 : 0; break;
            default: controle += f->AsInteger(); break;
            }
    if (lignes != KLignes || controle == 0)
        std::printf("  (lecture : %d lignes)\n", lignes);
}

// The operations measured, all of them or the one named (to profile it).
void Mesurer(TKWEDataBase& Base, TMesures& m, const QString& Seule)
{
    const auto faire = [&Seule](const char* Nom) {
        return Seule.isEmpty() || Seule == QLatin1String(Nom)
               || (Seule == QLatin1String("partielle-bornee") && QLatin1String(Nom) == QLatin1String("partielle"));
    };
    if (faire("remplissage")) {
        KWEBdd::CreerRequete(&Base, QStringLiteral("DELETE FROM V"), false)->ExecSQL();
        auto v = Ouvrir(Base, "V", mcComplet);
        const double t0 = Maintenant();
        Remplir(Base, *v);
        m.Remplissage.Garder(Maintenant() - t0);
    }
    if (faire("complete")) {
        const double t0 = Maintenant();
        {
            auto t = Ouvrir(Base, "T", mcComplet);
            m.Complete.Garder(Maintenant() - t0);
            LireTout(*t);
        }
        m.CompleteEtLecture.Garder(Maintenant() - t0);
    }
    for (const auto& [nom, mode] : {std::pair{"complete-seule", mcComplet}, std::pair{"partielle-seule", mcPartiel}})
        if (!Seule.isEmpty() && Seule == QLatin1String(nom)) {
            const double t0 = Maintenant();
            Ouvrir(Base, "T", mode).reset();
            (mode == mcComplet ? m.Complete : m.Partielle).Garder(Maintenant() - t0);
        }
    if (faire("partielle")) {
        const double t0 = Maintenant();
        {
            auto t = Ouvrir(Base, "T", mcPartiel);
            m.Partielle.Garder(Maintenant() - t0);
            LireTout(*t);
        }
        m.PartielleEtLecture.Garder(Maintenant() - t0);
        // Opened in part and closed at once: the keys loaded, then freed.
        const double t1 = Maintenant();
        Ouvrir(Base, "T", mcPartiel).reset();
        m.PartielleEtFermeture.Garder(Maintenant() - t1);
    }
    if (faire("somme")) {
        const double t0 = Maintenant();
        {
            auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT G, SUM(M) AS S FROM T GROUP BY G"));
            if (q->RecordCount() != 100)
                std::printf("  (somme : %d groupes)\n", q->RecordCount());
        }
        m.Somme.Garder(Maintenant() - t0);
    }
}

// One round: the bounds (all of them, or the plain SELECT alone beside the partial read), then
// the operations.
void Tour(sqlite3* Brut, TKWEDataBase& Base, TBornes& b, TMesures& m, const QString& Seule)
{
    if (Seule.isEmpty())
        Bornes(Brut, b);
    else if (Seule == QLatin1String("partielle-bornee"))
        b.LectureComplete.Garder(LireBrut(Brut, "SELECT * FROM T"));
    Mesurer(Base, m, Seule);
}

// A figure beside its bound; with an aim (Vise > 0), whether the ratio meets it.
void Ligne(const char* Nom, double Ms, const char* NomBorne, double Borne, double Vise)
{
    if (Ms >= KNonMesure)
        return;
    if (Borne >= KNonMesure) {
        std::printf("  %-34s %8.1f\n", Nom, Ms);
        return;
    }
    const double rapport = Ms / Borne;
    std::printf("  %-34s %8.1f ; %-24s %8.1f ; x%5.2f", Nom, Ms, NomBorne, Borne, rapport);
    if (Vise > 0)
        std::printf(" (visé x%g : %s)", Vise, rapport <= Vise ? "oui" : "non");
    std::printf("\n");
}

void Afficher(const char* Moteur, int Tours, const TMesures& m, const TBornes& b, const TRapports& Partielle)
{
    std::printf("%s, %d lignes x 10 colonnes, meilleur de %d tours (ms CPU du processus ; borne sqlite3 ; rapport)\n",
                Moteur, KLignes, Tours);
    Ligne("remplissage Append/Post en bloc", m.Remplissage.Ms, "insertions préparées", b.Insertion.Ms, 3);
    Ligne("mcComplet ouverture + lecture", m.CompleteEtLecture.Ms, "SELECT de tout", b.LectureComplete.Ms, 3);
    Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "SELECT de tout", b.LectureComplete.Ms, 3);
    Partielle.Imprimer("  tour par tour", 3);
    Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "clé puis lots de 50", b.LectureParLots.Ms, 3);
    Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "clé puis plages 50 à 800", b.LectureParPlages.Ms, 3);
    Ligne("requête SUM groupée", m.Somme.Ms, "même requête", b.Somme.Ms, 3);
    Ligne("mcComplet ouverture seule", m.Complete.Ms, "SELECT de tout", b.LectureComplete.Ms, 0);
    Ligne("mcPartiel ouverture seule", m.Partielle.Ms, "SELECT de la clé", b.LectureCle.Ms, 0);
    Ligne("mcPartiel ouverture + fermeture", m.PartielleEtFermeture.Ms, "SELECT de la clé", b.LectureCle.Ms, 0);
    if (m.Complete.Ms < KNonMesure && m.Partielle.Ms < KNonMesure)
        std::printf("  mcPartiel x%.1f plus rapide que mcComplet (visé x5 : %s)\n", m.Complete.Ms / m.Partielle.Ms,
                    m.Complete.Ms >= 5 * m.Partielle.Ms ? "oui" : "non");
}

// A logical base on a file of the Jet stand-in, its structure file in Dossier.
std::unique_ptr<TKWEDataBase> BaseJet(const QString& Fichier, const QString& Nom, const QString& Dossier)
{
    auto base = std::make_unique<TKWEDataBase>();
    base->SetName(Nom);
    base->SetDatabaseName(Nom);
    base->SetRepertoireStructure(Dossier);
    base->CreerMoteur(tmkJet, Fichier);
    base->Open();
    return base;
}

// ---- The entry lines as a dossier holds them ----
// The table above has 10 columns; the tables a dossier opens in part (entries, entry lines) have
// three or four times as many, which a full open copies and a partial open does not.

const char* const KLignesEcriture = "LIGNE_ECRITURE";

// Every column of the delivered table given a value of its type, the counter key numbered in order.
void RemplirLarge(TKWEDataBase& Base, TKWETable& t, const QString& Cle)
{
    const TDateTime jour = EncodeDate(2024, 1, 1);
    Base.DebutBlocTransactionnel(true);
    for (int i = 0; i < KLignes; ++i) {
        t.Append();
        for (int c = 0; c < t.FieldCount(); ++c) {
            TField* f = t.Fields()[c];
            if (f->DataType() == ftAutoInc || f->FieldName() == Cle) {
                f->SetAsInteger(i + 1);
                continue;
            }
            switch (f->DataType()) {
            case ftString:
            case ftWideString: f->SetAsString(QStringLiteral("%1%2").arg(c).arg(i % 1000).left(std::max(1, f->Size()))); break;
            case ftMemo:
            case ftWideMemo: f->SetAsString(QStringLiteral("note %1").arg(i % 50)); break;
            case ftFloat:
            case ftCurrency:
            case ftBCD: f->SetAsFloat((i % 1000) / 4.0); break;
            case ftDate:
            case ftDateTime: f->SetAsDateTime(jour + i % 365); break;
            case ftBoolean: f->SetAsBoolean(i % 2 == 0); break;
            default: f->SetAsInteger(i % 30000); break;
            }
        }
        t.Post();
    }
    Base.FinBlocTransactionnel();
}

struct TMesuresLarges {
    TMeilleur LectureComplete, LectureCle, Complete, CompleteEtLecture, Partielle, PartielleEtLecture;
};

void MesurerLarge(TKWEDataBase& Base, sqlite3* Brut, const QString& Cle, TMesuresLarges& m)
{
    const QByteArray tout = QByteArray("SELECT * FROM ") + KLignesEcriture;
    const QByteArray cle = "SELECT " + Cle.toLatin1() + " FROM " + KLignesEcriture;
    m.LectureComplete.Garder(LireBrut(Brut, tout.constData()));
    m.LectureCle.Garder(LireBrut(Brut, cle.constData()));
    for (const TKWEModeChargement mode : {mcComplet, mcPartiel}) {
        TMeilleur& ouverture = mode == mcComplet ? m.Complete : m.Partielle;
        TMeilleur& lecture = mode == mcComplet ? m.CompleteEtLecture : m.PartielleEtLecture;
        const double t0 = Maintenant();
        auto t = Ouvrir(Base, KLignesEcriture, mode);
        ouverture.Garder(Maintenant() - t0);
        LireTout(*t);
        t.reset();
        lecture.Garder(Maintenant() - t0);
    }
}

void AfficherLarge(const char* Moteur, int Colonnes, const TMesuresLarges& m)
{
    std::printf("%s, %s livrée (%d lignes x %d colonnes), meilleur de %d tours\n", Moteur, KLignesEcriture, KLignes,
                Colonnes, KTours);
    Ligne("mcComplet ouverture + lecture", m.CompleteEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 3);
    Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 3);
    Ligne("mcComplet ouverture seule", m.Complete.Ms, "SELECT de tout", m.LectureComplete.Ms, 0);
    Ligne("mcPartiel ouverture seule", m.Partielle.Ms, "SELECT de la clé", m.LectureCle.Ms, 0);
    if (m.Complete.Ms < KNonMesure && m.Partielle.Ms < KNonMesure)
        std::printf("  mcPartiel x%.1f plus rapide que mcComplet (visé x5 : %s)\n", m.Complete.Ms / m.Partielle.Ms,
                    m.Complete.Ms >= 5 * m.Partielle.Ms ? "oui" : "non");
}

// The delivered entry lines' table, on SQLite and on the Jet stand-in, built and filled, then measured.
void Large(const QString& Dossier, int Tours, bool OuverturePartielleSeule)
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("LIGNES");
    const TDescriptionBase livree = DescriptionLivree(QStringLiteral("D_COMPTA"));
    d.Tables = {*livree.Table(QString::fromLatin1(KLignesEcriture))};
    const QString cle = d.Tables[0].Cle;
    const int colonnes = int(ColonnesDe(d.Tables[0]).size());
    {
        QFile f(Dossier + QStringLiteral("/DB_LIGNES.STRUCT"));
        f.open(QIODevice::WriteOnly);
        f.write(StructureBase(d));
    }
    const QStringList ddl = CreationJet(d.Tables[0]);
    const auto mesurer = [&](TKWEDataBase& Base, sqlite3* Brut) {
        TMesuresLarges m;
        for (int tour = 0; tour < Tours; ++tour)
            if (OuverturePartielleSeule) {
                const double t0 = Maintenant();
                Ouvrir(Base, KLignesEcriture, mcPartiel).reset();
                m.Partielle.Garder(Maintenant() - t0);
            } else {
                MesurerLarge(Base, Brut, cle, m);
            }
        return m;
    };
    {
        const QString fichier = Dossier + QStringLiteral("/LIGNES.DB");
        auto base = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_LIGNES"), true, QString(), Dossier,
                                           QStringLiteral("DB_LIGNES.STRUCT"), QString());
        for (const QString& sql : ddl)
            KWEBdd::CreerRequete(base.get(), sql, false)->ExecSQL();
        {
            auto t = Ouvrir(*base, KLignesEcriture, mcComplet);
            RemplirLarge(*base, *t, cle);
        }
        sqlite3* brut = nullptr;
        sqlite3_open(fichier.toUtf8().constData(), &brut);
        const TMesuresLarges m = mesurer(*base, brut);
        sqlite3_close(brut);
        AfficherLarge("Moteur SQLite", colonnes, m);
    }
    {
        const QString fichier = Dossier + QStringLiteral("/D_LIGNES.MDB");
        KWEBddJet::CreerFichierBase(fichier);
        auto jet = TJetBase::Ouvrir(fichier);
        for (const QString& sql : ddl)
            jet->Executer(sql);
        auto base = BaseJet(fichier, QStringLiteral("DB_LIGNES"), Dossier);
        {
            auto t = Ouvrir(*base, KLignesEcriture, mcComplet);
            RemplirLarge(*base, *t, cle);
        }
        const TMesuresLarges m = mesurer(*base, jet->Connexion());
        AfficherLarge("Moteur Jet", colonnes, m);
    }
}

// ---- A table of labels and amounts ----
// 100,000 rows of a key, a 40-character label holding an accented letter and two currency
// columns: read to the end opened in part and in full beside the plain SELECT of the same rows,
// and the memory each holds once read to the end.

const char* const KMontants = "MONTANT";

// The octets in use: the heap's blocks (those mapped apart too) and the chunks the in-memory
// tables hold (their rows and index nodes).
double TasEnUsage()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd + kwememtable::TReserveMorceaux::Processus().Pretes());
}

struct TMesuresMontants {
    TMeilleur LectureComplete, CompleteEtLecture, PartielleEtLecture;
    TRapports RapportsComplets, RapportsPartiels;   // round by round, beside the round's SELECT
    double TasComplet = 0, TasPartiel = 0;   // MiB held by the table read to the end (the last round's)
};

void RemplirMontants(TKWEDataBase& Base, TKWETable& t)
{
    TField* id = t.FieldByName(QStringLiteral("ID"));
    TField* libelle = t.FieldByName(QStringLiteral("LIBELLE"));
    TField* m1 = t.FieldByName(QStringLiteral("M1"));
    TField* m2 = t.FieldByName(QStringLiteral("M2"));
    Base.DebutBlocTransactionnel(true);
    for (int i = 0; i < KLignes; ++i) {
        t.Append();
        id->SetAsInteger(i + 1);
        libelle->SetAsString(QStringLiteral("Écriture de régularisation n° %1").arg(i, 6, 10, QLatin1Char('0')).leftJustified(40, QLatin1Char('.')));
        m1->SetAsCurrency(Currency::FromDouble((i % 100000) / 100.0 + 0.25));
        m2->SetAsCurrency(Currency::FromDouble(-(i % 7919) / 4.0));
        t.Post();
    }
    Base.FinBlocTransactionnel();
}

void MesurerMontants(TKWEDataBase& Base, sqlite3* Brut, TMesuresMontants& m)
{
    m.LectureComplete.Garder(LireBrut(Brut, "SELECT * FROM MONTANT"));
    for (const TKWEModeChargement mode : {mcComplet, mcPartiel}) {
        const double tas = TasEnUsage();
        const double t0 = Maintenant();
        auto t = Ouvrir(Base, KMontants, mode);
        LireTout(*t);
        (mode == mcComplet ? m.CompleteEtLecture : m.PartielleEtLecture).Garder(Maintenant() - t0);
        (mode == mcComplet ? m.TasComplet : m.TasPartiel) = (TasEnUsage() - tas) / (1024.0 * 1024.0);
    }
    m.RapportsComplets.Garder(m.CompleteEtLecture.Dernier, m.LectureComplete.Dernier);
    m.RapportsPartiels.Garder(m.PartielleEtLecture.Dernier, m.LectureComplete.Dernier);
}

void Montants(const QString& Dossier, int Tours)
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("MONTANTS");
    d.Tables = {TTableBase{QString::fromLatin1(KMontants), QString(), QStringLiteral("ID"),
                           QStringLiteral("ID:L LIBELLE:T40 M1:C M2:C")}};
    {
        QFile f(Dossier + QStringLiteral("/DB_MONTANTS.STRUCT"));
        f.open(QIODevice::WriteOnly);
        f.write(StructureBase(d));
    }
    const QStringList ddl = CreationJet(d.Tables[0]);
    const auto afficher = [Tours](const char* Moteur, const TMesuresMontants& m) {
        std::printf("%s, %s (%d lignes : clé, libellé de 40 caractères accentué, 2 montants), meilleur de %d tours\n",
                    Moteur, KMontants, KLignes, Tours);
        Ligne("mcComplet ouverture + lecture", m.CompleteEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 3);
        m.RapportsComplets.Imprimer("  tour par tour", 3);
        Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 3);
        m.RapportsPartiels.Imprimer("  tour par tour", 3);
        std::printf("  mémoire tenue lue jusqu'au bout : mcPartiel %.1f Mio ; mcComplet %.1f Mio (visé : pas plus : %s)\n",
                    m.TasPartiel, m.TasComplet, m.TasPartiel <= m.TasComplet ? "oui" : "non");
    };
    {
        const QString fichier = Dossier + QStringLiteral("/MONTANTS.DB");
        auto base = KWEBdd::CreerConnexion(fichier, d.NomLogique(), true, QString(), Dossier, d.FichierStructure(), QString());
        for (const QString& sql : ddl)
            KWEBdd::CreerRequete(base.get(), sql, false)->ExecSQL();
        {
            auto t = Ouvrir(*base, KMontants, mcComplet);
            RemplirMontants(*base, *t);
        }
        sqlite3* brut = nullptr;
        sqlite3_open(fichier.toUtf8().constData(), &brut);
        TMesuresMontants m;
        for (int tour = 0; tour < Tours; ++tour)
            MesurerMontants(*base, brut, m);
        sqlite3_close(brut);
        afficher("Moteur SQLite", m);
    }
    {
        const QString fichier = Dossier + QStringLiteral("/D_MONTANTS.MDB");
        KWEBddJet::CreerFichierBase(fichier);
        auto jet = TJetBase::Ouvrir(fichier);
        for (const QString& sql : ddl)
            jet->Executer(sql);
        auto base = BaseJet(fichier, d.NomLogique(), Dossier);
        {
            auto t = Ouvrir(*base, KMontants, mcComplet);
            RemplirMontants(*base, *t);
        }
        TMesuresMontants m;
        for (int tour = 0; tour < Tours; ++tour)
            MesurerMontants(*base, jet->Connexion(), m);
        afficher("Moteur Jet", m);
    }
}

// ---- A table of movements ----
// 100,000 rows of a key, a code, an accented label of 21 to 26 characters, a group, two whole
// numbers, two amounts, a date with its time and a Yes/No, on a new file each round: filled
// through Append / Post in one block beside prepared inserts of the same rows into a table of the
// same shape, then read to the end in full, then opened in part and read to the end, beside the
// best of three plain SELECTs of every column (texts decoded) of the same file. Each round's
// figures are divided by that round's bounds.

const char* const KMouvements = "MOUVEMENT";
const char* const KMouvementsBruts = "MOUVEMENT_BRUT";
const char* const KColonnesMouvements =
    "ID:L CODE:T10 LIB:T40 GRP:T4 QTE:L RANG:L MONTANT:C PRIX:C DATE_OP:D ACTIF:B";

// The row i's values, the same through the table layer and raw.
struct TMouvement {
    int Id, Qte, Rang;
    QString Code, Lib, Grp;
    Currency Montant, Prix;
    TDateTime DateOp;
    bool Actif;
    explicit TMouvement(int i)
        : Id(i + 1), Qte(i % 1000 - 300), Rang(i % 97), Code(QStringLiteral("MV%1").arg(i, 6, 10, QLatin1Char('0'))),
          // "Opération réglée n° " and 1 to 6 digits: 21 to 26 characters.
          Lib(QStringLiteral("Opération réglée n° %1").arg((i * 7) % 1000000)),
          Grp(QStringLiteral("G%1").arg(i % 50, 2, 10, QLatin1Char('0'))),
          Montant(Currency::FromRaw(int64_t(i % 100000) * 3700 - 250000000)), Prix(Currency::FromRaw(int64_t(i % 7919) * 2500)),
          DateOp(EncodeDate(2024, 1, 1) + i % 365 + EncodeTime((i * 13) % 1440 / 60, (i * 13) % 60, i % 60, 0)),
          Actif(i % 3 != 0)
    {
    }
};

// Every row's values, made once.
const std::vector<TMouvement>& LesMouvements()
{
    static const std::vector<TMouvement> lignes = [] {
        std::vector<TMouvement> l;
        l.reserve(KLignes);
        for (int i = 0; i < KLignes; ++i)
            l.emplace_back(i);
        return l;
    }();
    return lignes;
}

[[gnu::noinline]] void RemplirMouvements(TKWEDataBase& Base, TKWETable& t)
{
    TField* c[10];
    for (int i = 0; i < 10; ++i)
        c[i] = t.Fields()[i];
    Base.DebutBlocTransactionnel(true);
    for (const TMouvement& m : LesMouvements()) {
        t.Append();
        c[0]->SetAsInteger(m.Id);
        c[1]->SetAsString(m.Code);
        c[2]->SetAsString(m.Lib);
        c[3]->SetAsString(m.Grp);
        c[4]->SetAsInteger(m.Qte);
        c[5]->SetAsInteger(m.Rang);
        c[6]->SetAsCurrency(m.Montant);
        c[7]->SetAsCurrency(m.Prix);
        c[8]->SetAsDateTime(m.DateOp);
        c[9]->SetAsBoolean(m.Actif);
        t.Post();
    }
    Base.FinBlocTransactionnel();
}

// How the engine stores the columns: the storage type of each column of a row (a date as a number
// or as the text "yyyy-MM-dd HH:mm:ss"), and a Yes of ACTIF.
struct TStockage {
    std::vector<int> Types;
    int64_t Oui = 1;
    bool Lu = false;
};

TStockage StockageDe(sqlite3* b, const char* Table)
{
    TStockage r;
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = QByteArray("SELECT * FROM ") + Table + " WHERE ACTIF <> 0 LIMIT 1";
    sqlite3_prepare_v2(b, sql.constData(), -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            r.Types.push_back(sqlite3_column_type(s, c));
        r.Oui = sqlite3_column_int64(s, 9);
        r.Lu = true;
    }
    sqlite3_finalize(s);
    r.Types.resize(10, SQLITE_NULL);
    return r;
}

// The same rows by prepared inserts in one transaction, each value bound as the engine stores its
// column.
[[gnu::noinline]] double InsererMouvementsBruts(sqlite3* b, const TStockage& Stockage)
{
    const std::vector<int>& Types = Stockage.Types;
    const double t0 = Maintenant();
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO ") + KMouvementsBruts + " VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)";
    sqlite3_prepare_v2(b, sql.constData(), -1, &s, nullptr);
    const auto reel = [&](int c, double v, int64_t entier) {
        if (Types[size_t(c)] == SQLITE_INTEGER)
            sqlite3_bind_int64(s, c + 1, entier);
        else
            sqlite3_bind_double(s, c + 1, v);
    };
    for (const TMouvement& m : LesMouvements()) {
        const QByteArray code = m.Code.toUtf8(), lib = m.Lib.toUtf8(), grp = m.Grp.toUtf8();
        sqlite3_bind_int(s, 1, m.Id);
        sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, lib.constData(), int(lib.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, grp.constData(), int(grp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 5, m.Qte);
        sqlite3_bind_int(s, 6, m.Rang);
        reel(6, m.Montant.ToDouble(), m.Montant.Raw());
        reel(7, m.Prix.ToDouble(), m.Prix.Raw());
        if (Types[8] == SQLITE_TEXT) {
            int a = 0, mo = 0, j = 0, h = 0, mi = 0, se = 0, ms = 0;
            DecodeDateTime(m.DateOp, a, mo, j, h, mi, se, ms);
            char date[24];
            const int n = std::snprintf(date, sizeof(date), "%04d-%02d-%02d %02d:%02d:%02d", a, mo, j, h, mi, se);
            sqlite3_bind_text(s, 9, date, n, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(s, 9, m.DateOp);
        }
        sqlite3_bind_int64(s, 10, m.Actif ? Stockage.Oui : 0);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    return Maintenant() - t0;
}

struct TMesuresMouvements {
    TMeilleur Insertion, Remplissage, LectureComplete, CompleteEtLecture, PartielleEtLecture;
    TRapports RapportsRemplissage, RapportsComplets, RapportsPartiels;
    double TasComplet = 0, TasPartiel = 0;
    TStockage Stockage;   // read after the first fill
};

// One round on a base just made, its file open raw as Brut: the fill and its bound (in the order
// the round's parity gives), the full read, then the partial read between the plain SELECTs.
// Opened in part, read to the end and closed (a function of its own, for a profiler to find).
[[gnu::noinline]] void LireMouvementsEnPartie(TKWEDataBase& Base)
{
    auto t = Ouvrir(Base, KMouvements, mcPartiel);
    LireTout(*t);
}

// Seule: "remplissage", the fill alone each round; "partielle", the partial read alone each round
// after a first fill (to profile them).
void MesurerMouvements(TKWEDataBase& Base, sqlite3* Brut, int Tour, TMesuresMouvements& m, const QString& Seule)
{
    const auto remplir = [&] {
        auto t = Ouvrir(Base, KMouvements, mcComplet);
        const double t0 = Maintenant();
        RemplirMouvements(Base, *t);
        m.Remplissage.Garder(Maintenant() - t0);
    };
    const auto inserer = [&] { m.Insertion.Garder(InsererMouvementsBruts(Brut, m.Stockage)); };
    if (Seule == QLatin1String("remplissage") || (Seule == QLatin1String("partielle") && Tour == 0))
        remplir();
    if (Seule == QLatin1String("partielle")) {
        const double t0 = Maintenant();
        LireMouvementsEnPartie(Base);
        m.PartielleEtLecture.Garder(Maintenant() - t0);
        LireBrut(Brut, "SELECT * FROM MOUVEMENT");
    }
    if (!Seule.isEmpty())
        return;
    // The bound binds the values as the first fill stored them.
    if (Tour % 2 == 0 || !m.Stockage.Lu) {
        remplir();
        if (!m.Stockage.Lu)
            m.Stockage = StockageDe(Brut, KMouvements);
        inserer();
    } else {
        inserer();
        remplir();
    }
    const QByteArray tout = QByteArray("SELECT * FROM ") + KMouvements;
    double select = KNonMesure;
    const auto borne = [&] { select = std::min(select, LireBrut(Brut, tout.constData())); };
    for (const TKWEModeChargement mode : {mcComplet, mcPartiel}) {
        if (mode == mcPartiel)
            borne();
        const double tas = TasEnUsage();
        const double t0 = Maintenant();
        {
            auto t = Ouvrir(Base, KMouvements, mode);
            LireTout(*t);
            (mode == mcComplet ? m.CompleteEtLecture : m.PartielleEtLecture).Garder(Maintenant() - t0);
            (mode == mcComplet ? m.TasComplet : m.TasPartiel) = (TasEnUsage() - tas) / (1024.0 * 1024.0);
        }
    }
    borne();
    borne();
    m.LectureComplete.Garder(select);
    m.RapportsRemplissage.Garder(m.Remplissage.Dernier, m.Insertion.Dernier);
    m.RapportsComplets.Garder(m.CompleteEtLecture.Dernier, select);
    m.RapportsPartiels.Garder(m.PartielleEtLecture.Dernier, select);
}

void Mouvements(const QString& Dossier, int Tours, const QString& Seule)
{
    LesMouvements();
    TDescriptionBase d;
    d.Nom = QStringLiteral("MOUVEMENTS");
    for (const char* t : {KMouvements, KMouvementsBruts})
        d.Tables.push_back(TTableBase{QString::fromLatin1(t), QString(), QStringLiteral("ID"), QString::fromLatin1(KColonnesMouvements)});
    {
        QFile f(Dossier + QStringLiteral("/DB_MOUVEMENTS.STRUCT"));
        f.open(QIODevice::WriteOnly);
        f.write(StructureBase(d));
    }
    QStringList ddl;
    for (const TTableBase& t : d.Tables)
        ddl << CreationJet(t);
    const auto afficher = [Tours, &Seule](const char* Moteur, const TMesuresMouvements& m) {
        std::printf("%s, %s (%d lignes : clé, code, libellé accentué de 21 à 26 caractères, groupe, 2 entiers, "
                    "2 montants, date et heure, oui/non ; un fichier neuf par tour), meilleur de %d tours\n",
                    Moteur, KMouvements, KLignes, Tours);
        Ligne("remplissage Append/Post en bloc", m.Remplissage.Ms, "insertions préparées", m.Insertion.Ms, 2.5);
        m.RapportsRemplissage.Imprimer("  tour par tour", 2.5);
        m.RapportsRemplissage.ImprimerTours();
        Ligne("mcComplet ouverture + lecture", m.CompleteEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 3);
        m.RapportsComplets.Imprimer("  tour par tour", 3);
        Ligne("mcPartiel ouverture + lecture", m.PartielleEtLecture.Ms, "SELECT de tout", m.LectureComplete.Ms, 2.5);
        m.RapportsPartiels.Imprimer("  tour par tour", 2.5, 3);
        m.RapportsPartiels.ImprimerTours();
        if (Seule.isEmpty())
            std::printf("  mémoire tenue lue jusqu'au bout : mcPartiel %.1f Mio ; mcComplet %.1f Mio\n", m.TasPartiel,
                        m.TasComplet);
    };
    // KWE_BANC_MOTEUR=SQLite or Jet: that engine alone.
    const QString moteur = qEnvironmentVariable("KWE_BANC_MOTEUR");
    if (moteur.isEmpty() || moteur == QLatin1String("SQLite")) {
        TMesuresMouvements m;
        // The partial read profiled alone goes on reading the file of the first round.
        const int fichiers = Seule == QLatin1String("partielle") ? 1 : Tours;
        for (int tour = 0; tour < fichiers; ++tour) {
            const QString fichier = Dossier + QStringLiteral("/MOUVEMENTS_%1.DB").arg(tour);
            {
                auto base = KWEBdd::CreerConnexion(fichier, d.NomLogique(), true, QString(), Dossier, d.FichierStructure(),
                                                   QString());
                for (const QString& sql : ddl)
                    KWEBdd::CreerRequete(base.get(), sql, false)->ExecSQL();
                sqlite3* brut = nullptr;
                sqlite3_open(fichier.toUtf8().constData(), &brut);
                for (int n = 0; n < Tours / fichiers; ++n)
                    MesurerMouvements(*base, brut, tour + n, m, Seule);
                sqlite3_close(brut);
            }
            QFile::remove(fichier);
        }
        afficher("Moteur SQLite", m);
    }
    if (moteur.isEmpty() || moteur == QLatin1String("Jet")) {
        TMesuresMouvements m;
        const int fichiers = Seule == QLatin1String("partielle") ? 1 : Tours;
        for (int tour = 0; tour < fichiers; ++tour) {
            const QString fichier = Dossier + QStringLiteral("/D_MOUVEMENTS_%1.MDB").arg(tour);
            KWEBddJet::CreerFichierBase(fichier);
            {
                auto jet = TJetBase::Ouvrir(fichier);
                for (const QString& sql : ddl)
                    jet->Executer(sql);
                auto base = BaseJet(fichier, d.NomLogique(), Dossier);
                for (int n = 0; n < Tours / fichiers; ++n)
                    MesurerMouvements(*base, jet->Connexion(), tour + n, m, Seule);
            }
            QFile::remove(fichier);
        }
        afficher("Moteur Jet", m);
    }
}

}   // namespace

// CheminDonneesBench [remplissage|complete|partielle|somme|complete-seule|partielle-seule|large|
// large-partielle-seule|partielle-bornee|montants|mouvements|mouvements-remplissage|
// mouvements-partielle] [tours]: with an operation named, only that one runs (an open alone for
// complete-seule, partielle-seule and large-partielle-seule), ten rounds or the number given,
// without the bounds (to profile it); "partielle-bornee" runs the partial read beside the plain
// SELECT, "montants" the table of labels and amounts alone and "mouvements" the table of movements
// alone, with their bounds, each printing the ratio's median and worst over the rounds;
// "mouvements-remplissage" and "mouvements-partielle" that table's fill or partial read alone (on
// the engine KWE_BANC_MOTEUR names, SQLite or Jet, else on both).
int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    const QString seule = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int tours = seule.isEmpty() ? KTours : argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    TKWEEtatDAL::Instance().Demarrer();
    QTemporaryDir dossier;
    if (seule == QLatin1String("montants")) {
        Montants(dossier.path(), tours);
        TKWEEtatDAL::Instance().Arreter();
        return 0;
    }
    if (seule.startsWith(QLatin1String("mouvements"))) {
        Mouvements(dossier.path(), tours, seule.mid(int(std::strlen("mouvements-"))));
        TKWEEtatDAL::Instance().Arreter();
        return 0;
    }
    {
        QFile f(dossier.path() + QStringLiteral("/DB_BENCH.STRUCT"));
        f.open(QIODevice::WriteOnly);
        f.write(Structure());
    }
    QStringList ddl;
    for (const char* t : {"T", "V", "W"})
        ddl << QStringLiteral("CREATE TABLE %1 (%2, CONSTRAINT PrimaryKey PRIMARY KEY (ID))").arg(QLatin1String(t), QLatin1String(KColonnes));
    // SQLite engine.
    {
        const QString fichier = dossier.path() + QStringLiteral("/BENCH.DB");
        auto base = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_BENCH"), true, QString(), dossier.path(),
                                           QStringLiteral("DB_BENCH.STRUCT"), QString());
        for (const QString& d : ddl)
            KWEBdd::CreerRequete(base.get(), d, false)->ExecSQL();
        {
            auto t = Ouvrir(*base, "T", mcComplet);
            Remplir(*base, *t);
        }
        sqlite3* brut = nullptr;
        sqlite3_open(fichier.toUtf8().constData(), &brut);
        TBornes bornes;
        TMesures mesures;
        TRapports partielle;
        for (int tour = 0; tour < tours; ++tour) {
            Tour(brut, *base, bornes, mesures, seule);
            partielle.Garder(mesures.PartielleEtLecture.Dernier, bornes.LectureComplete.Dernier);
        }
        sqlite3_close(brut);
        Afficher("Moteur SQLite", tours, mesures, bornes, partielle);
    }
    // Jet stand-in: the raw bound runs on the stand-in's own connection to the file.
    {
        const QString fichier = dossier.path() + QStringLiteral("/D_BENCH.MDB");
        KWEBddJet::CreerFichierBase(fichier);
        auto jet = TJetBase::Ouvrir(fichier);
        for (const QString& d : ddl)
            jet->Executer(d);
        auto base = BaseJet(fichier, QStringLiteral("DB_BENCH"), dossier.path());
        {
            auto t = Ouvrir(*base, "T", mcComplet);
            Remplir(*base, *t);
        }
        TBornes bornes;
        TMesures mesures;
        TRapports partielle;
        for (int tour = 0; tour < tours; ++tour) {
            Tour(jet->Connexion(), *base, bornes, mesures, seule);
            partielle.Garder(mesures.PartielleEtLecture.Dernier, bornes.LectureComplete.Dernier);
        }
        Afficher("Moteur Jet", tours, mesures, bornes, partielle);
    }
    if (seule.isEmpty() || seule == QLatin1String("large") || seule == QLatin1String("large-partielle-seule"))
        Large(dossier.path(), seule.isEmpty() || seule == QLatin1String("large") ? KTours : tours,
              seule == QLatin1String("large-partielle-seule"));
    if (seule.isEmpty()) {
        Montants(dossier.path(), KTours);
        Mouvements(dossier.path(), KTours, QString());
    }
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
