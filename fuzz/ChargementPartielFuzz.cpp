// A table read in part gives what the same table read in full gives, on the Jet stand-in and on
// SQLite: a random table (a key of a text or a whole number, alone or with a second number; up to
// six columns of texts, whole numbers, amounts, floats, dates, Booleans, memos, the structure file
// sometimes giving a column another type than the base's) filled with random rows written by
// another program (keys differing by trailing blanks and tabs; in one mode any value of any kind
// in any column, past the base's checks), then opened in full and in part, the part walked
// forwards, backwards, or from a key found to the end and then from the first row to it. Both
// openings fail, or give the same records in the same order, each field of the same type and
// value: the key as the base holds it, the other texts as each read trims them (the Jet
// stand-in's read in full keeps their trailing blanks, its read in part removes them, but from a
// text of one blank or of a field of one character, before cutting a text to its field's size).
// Anything else escaping, or a difference, aborts.
#include "FuzzSupport.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "platform/db/Field.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

QString GDossierChargementFuzz;
// The case being run, printed with a difference: engine, walk, structure, the table and its rows.
QString GCasChargementFuzz;
sqlite3* GConnexionChargementFuzz = nullptr;

// One column: its kind in the base and in the structure file (T text, L long, C amount, F float,
// D date, B Boolean, M memo), and a text's size.
struct TColonneFuzz {
    QString Nom;
    char Genre = 'T';
    char GenreStructure = 'T';
    int Taille = 10;
};

QString TypeJet(const TColonneFuzz& C)
{
    switch (C.Genre) {
    case 'L': return QStringLiteral("LONG");
    case 'C': return QStringLiteral("CURRENCY");
    case 'F': return QStringLiteral("DOUBLE");
    case 'D': return QStringLiteral("DATETIME");
    case 'B': return QStringLiteral("BIT");
    case 'M': return QStringLiteral("MEMO");
    default: return QStringLiteral("TEXT(%1)").arg(C.Taille);
    }
}

QString TypeStructure(const TColonneFuzz& C)
{
    switch (C.GenreStructure) {
    case 'L': return QStringLiteral("INTEGER;4");
    case 'C': return QStringLiteral("DECIMAL;8");
    case 'F': return QStringLiteral("FLOAT;8");
    case 'D': return QStringLiteral("DATETIME;8");
    case 'B': return QStringLiteral("BOOLEAN;1");
    case 'M': return QStringLiteral("MEMO;0");
    default: return QStringLiteral("VARCHAR;%1").arg(C.Taille);
    }
}

char GenreAuHasard(FuzzedDataProvider& P)
{
    static const char genres[] = {'T', 'L', 'C', 'F', 'D', 'B', 'M'};
    return genres[P.ConsumeIntegralInRange<size_t>(0, sizeof genres - 1)];
}

// A text of the run's alphabet (accents, blanks, a tab, a quote), ending in blanks and tabs.
QString TexteAuHasard(FuzzedDataProvider& P, int TailleMax)
{
    static const QString alphabet = QStringLiteral("aAzZéÉ0159 \t'-çœ€");
    QString t;
    const int n = P.ConsumeIntegralInRange<int>(0, std::max(0, TailleMax));
    for (int i = 0; i < n; ++i)
        t += alphabet[P.ConsumeIntegralInRange<qsizetype>(0, alphabet.size() - 1)];
    return t;
}

// A key text: one of a few codes, then trailing blanks and tabs.
QString CleTexteAuHasard(FuzzedDataProvider& P)
{
    static const char* const codes[] = {"401", "512", "A", "a", "é", "Zoé", "", "600", "401000"};
    QString t = QString::fromUtf8(codes[P.ConsumeIntegralInRange<size_t>(0, std::size(codes) - 1)]);
    const int n = P.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < n; ++i)
        t += P.ConsumeBool() ? QLatin1Char(' ') : QLatin1Char('\t');
    return t;
}

void LierTexte(sqlite3_stmt* S, int I, const QString& T)
{
    const QByteArray u = T.toUtf8();
    sqlite3_bind_text(S, I, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// A value of its column's kind that the base keeps (Etrangere false), or of any kind.
void LierValeur(FuzzedDataProvider& P, sqlite3_stmt* S, int I, const TColonneFuzz& C, bool Etrangere)
{
    if (P.ConsumeIntegralInRange<int>(0, 7) == 0 && C.Genre != 'B') {
        sqlite3_bind_null(S, I);
        return;
    }
    const char genre = Etrangere && P.ConsumeBool() ? GenreAuHasard(P) : C.Genre;
    if (Etrangere && P.ConsumeIntegralInRange<int>(0, 9) == 0) {
        switch (P.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: sqlite3_bind_int64(S, I, P.ConsumeIntegral<int64_t>()); return;
        case 1: {
            const double d = P.ConsumeFloatingPoint<double>();
            sqlite3_bind_double(S, I, std::isfinite(d) ? d : 0.0);
            return;
        }
        case 2: LierTexte(S, I, QString::fromUtf8(P.ConsumeRandomLengthString(40).c_str())); return;
        default: {
            const std::string b = P.ConsumeRandomLengthString(10);
            sqlite3_bind_blob(S, I, b.data(), int(b.size()), SQLITE_TRANSIENT);
            return;
        }
        }
    }
    switch (genre) {
    case 'L': sqlite3_bind_int64(S, I, P.ConsumeIntegralInRange<int64_t>(-2147483648LL, 2147483647LL)); return;
    case 'C':
        if (P.ConsumeBool())
            sqlite3_bind_int64(S, I, P.ConsumeIntegralInRange<int64_t>(-999999999999LL, 999999999999LL));
        else
            sqlite3_bind_double(S, I, double(P.ConsumeIntegralInRange<int64_t>(-99999999999999LL, 99999999999999LL)) / 10000.0);
        return;
    case 'F': {
        const double d = P.ConsumeFloatingPointInRange<double>(-1e12, 1e12);
        sqlite3_bind_double(S, I, d);
        return;
    }
    case 'D': sqlite3_bind_double(S, I, P.ConsumeFloatingPointInRange<double>(-657434.0, 2958465.99)); return;
    case 'B': sqlite3_bind_int(S, I, P.ConsumeBool() ? -1 : 0); return;
    case 'M': LierTexte(S, I, TexteAuHasard(P, 60)); return;
    default: LierTexte(S, I, TexteAuHasard(P, C.Taille)); return;
    }
}

// The records of a reading in the table's order, each field as stored, and the fields' types;
// or the failure's message.
struct TLecture {
    QString Erreur;
    std::vector<TFieldType> Types;
    std::vector<int> Tailles;
    std::vector<std::vector<TFieldValue>> Lignes;
};

std::vector<TFieldValue> Valeurs(TKWETable& T)
{
    std::vector<TFieldValue> v;
    for (int i = 0; i < T.FieldCount(); ++i)
        v.push_back(T.Fields()[i]->GetData());
    return v;
}

// Reads the table in Mode; in part, walked as Parcours says (0 forwards, 1 backwards, 2 from the
// key of the record Depart to the end, then from the first record to it).
TLecture Lire(TKWEDataBase& Base, TKWEModeChargement Mode, int Parcours, size_t Depart,
              const std::vector<std::vector<TFieldValue>>* Complete, const std::vector<int>& Cles)
{
    TLecture l;
    try {
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(&Base);
        t->SetTableName(QStringLiteral("T"));
        t->SetIndexName(QStringLiteral("PrimaryKey"));
        t->SetModeChargement(Mode);
        t->SetSauvEnCache(false);
        t->Open();
        for (int i = 0; i < t->FieldCount(); ++i) {
            l.Types.push_back(t->Fields()[i]->DataType());
            l.Tailles.push_back(t->Fields()[i]->Size());
        }
        const int n = t->RecordCount();
        l.Lignes.resize(size_t(n));
        const auto garder = [&] { l.Lignes.at(size_t(t->RecNo() - 1)) = Valeurs(*t); };
        if (Mode == mcComplet || Parcours == 0 || !Complete || Complete->empty()) {
            for (t->First(); !t->Eof(); t->Next())
                garder();
        } else if (Parcours == 1) {
            for (t->Last(); !t->Bof(); t->Prior())
                garder();
        } else {
            const std::vector<TFieldValue>& depart = (*Complete)[Depart % Complete->size()];
            std::vector<Variant> cle;
            for (const int c : Cles)
                cle.push_back(t->Fields()[c]->StoredValueAsVariant(depart[size_t(c)]));
            if (!t->FindKey(cle))
                std::abort();   // the key of a record read in full
            const int trouve = t->RecNo();
            for (; !t->Eof(); t->Next())
                garder();
            for (t->First(); !t->Eof() && t->RecNo() < trouve; t->Next())
                garder();
        }
    } catch (const std::exception& e) {
        l.Erreur = QString::fromUtf8(e.what());
    }
    return l;
}

// A base of the engine with the structure of the table, its engine connected.
std::unique_ptr<TKWEDataBase> OuvrirBase(int Moteur, const QByteArray& Structure)
{
    const QDir dossier(GDossierChargementFuzz);
    QFile f(dossier.filePath(QStringLiteral("DB_CHARGEMENT.STRUCT")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Structure) != Structure.size())
        std::abort();
    f.close();
    const QString fichier = dossier.filePath(Moteur == 0 ? QStringLiteral("D_CHARGEMENT.MDB") : QStringLiteral("CHARGEMENT.DB"));
    if (Moteur == 0 && !QFile::exists(fichier))
        KWEBddJet::CreerFichierBase(fichier);
    return KWEBdd::CreerConnexion(fichier, Moteur == 0 ? QStringLiteral("DB_CHARGEMENT_JET") : QStringLiteral("DB_CHARGEMENT_SQLITE"),
                                  true, QString(), GDossierChargementFuzz, QStringLiteral("DB_CHARGEMENT.STRUCT"), QString());
}

sqlite3* Connexion(int Moteur, TKWEDataBase& Base)
{
    if (Moteur == 0)
        return TJetBase::Ouvrir(QDir(GDossierChargementFuzz).filePath(QStringLiteral("D_CHARGEMENT.MDB")))->Connexion();
    return dynamic_cast<TKWEMoteurSQLite&>(*Base.Moteur()).Connexion();
}

[[noreturn]] void Ecart(const char* Quoi, const QString& Detail)
{
    std::fprintf(stderr, "partial load differs from the full load: %s: %s\n%s\n", Quoi, Detail.toUtf8().constData(),
                 GCasChargementFuzz.toUtf8().constData());
    sqlite3_stmt* s = nullptr;
    if (GConnexionChargementFuzz && sqlite3_prepare_v2(GConnexionChargementFuzz, "SELECT * FROM T", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                std::fprintf(stderr, "%s%s:%s", i ? " | " : "  ", sqlite3_column_decltype(s, i) ? "" : "?",
                             sqlite3_column_type(s, i) == SQLITE_NULL   ? "NULL"
                             : sqlite3_column_type(s, i) == SQLITE_BLOB ? "<blob>"
                                                                         : reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            std::fprintf(stderr, "\n");
        }
        sqlite3_finalize(s);
    }
    std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GDossierChargementFuzz = kwefuzz::Preparer();
    InitialiserKWEBdd();
    TKWEEtatDAL::Instance().Demarrer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider p(data, size);
    // KWE_FUZZ_MOTEUR ("Jet" or "SQLite") keeps a run on one engine.
    static const QByteArray seul = qgetenv("KWE_FUZZ_MOTEUR");
    const int moteur = p.ConsumeBool() ? 1 : 0;
    if ((seul == "Jet" && moteur != 0) || (seul == "SQLite" && moteur != 1))
        return 0;
    const int parcours = p.ConsumeIntegralInRange<int>(0, 2);
    const bool etrangeres = p.ConsumeBool();
    const bool cleTexte = p.ConsumeBool();
    const bool deuxCles = p.ConsumeBool();
    const int tailleCle = p.ConsumeIntegralInRange<int>(3, 12);
    std::vector<TColonneFuzz> colonnes;
    const int nbColonnes = p.ConsumeIntegralInRange<int>(1, 6);
    for (int i = 0; i < nbColonnes; ++i) {
        TColonneFuzz c;
        c.Nom = QStringLiteral("C%1").arg(i + 1);
        c.Genre = GenreAuHasard(p);
        c.Taille = p.ConsumeIntegralInRange<int>(1, 20);
        c.GenreStructure = etrangeres && p.ConsumeIntegralInRange<int>(0, 7) == 0 ? GenreAuHasard(p) : c.Genre;
        colonnes.push_back(c);
    }
    const int nbLignes = p.ConsumeIntegralInRange<int>(0, 180);

    QByteArray structure = "#STRUCTURE VERSION: 1\r\n";
    structure += cleTexte ? QStringLiteral("T;K1;VARCHAR;%1;N;O;\r\n").arg(tailleCle).toUtf8() : QByteArray("T;K1;INTEGER;4;N;O;\r\n");
    if (deuxCles)
        structure += "T;K2;INTEGER;4;N;O;\r\n";
    for (const TColonneFuzz& c : colonnes)
        structure += QStringLiteral("T;%1;%2;O;N;\r\n").arg(c.Nom, TypeStructure(c)).toUtf8();
    structure += deuxCles ? "#INDEX\r\nT;PrimaryKey;P;K1;A;K2;A;\r\n" : "#INDEX\r\nT;PrimaryKey;P;K1;A;\r\n";
    structure += "#TABLES\r\nT\r\n";
    auto base = OuvrirBase(moteur, structure);
    if (KWEBdd::ExisteTable(base.get(), QStringLiteral("T")))
        KWEBdd::ExecuterSQL(base.get(), QStringLiteral("DROP TABLE T"));
    QStringList ddl{cleTexte ? QStringLiteral("K1 TEXT(%1) NOT NULL").arg(tailleCle) : QStringLiteral("K1 LONG NOT NULL")};
    if (deuxCles)
        ddl << QStringLiteral("K2 LONG NOT NULL");
    for (const TColonneFuzz& c : colonnes)
        ddl << c.Nom + QLatin1Char(' ') + TypeJet(c);
    KWEBdd::ExecuterSQL(base.get(), QStringLiteral("CREATE TABLE T (%1, CONSTRAINT PrimaryKey PRIMARY KEY (%2))")
                                        .arg(ddl.join(QStringLiteral(", ")), deuxCles ? QStringLiteral("K1, K2") : QStringLiteral("K1")));
    base->Moteur()->Rafraichir();

    // The rows, written by a connection that is not the engine's (past the checks, in the mode
    // of values of any kind); a row whose key the base holds already is left out.
    sqlite3* c = Connexion(moteur, *base);
    GConnexionChargementFuzz = c;
    GCasChargementFuzz = QStringLiteral("engine %1, walk %2, values of any kind %3\n%4\nCREATE TABLE T (%5)")
                             .arg(moteur == 0 ? QStringLiteral("Jet") : QStringLiteral("SQLite"))
                             .arg(parcours)
                             .arg(etrangeres)
                             .arg(QString::fromUtf8(structure), ddl.join(QStringLiteral(", ")));
    sqlite3_exec(c, etrangeres ? "PRAGMA ignore_check_constraints = ON" : "PRAGMA ignore_check_constraints = OFF", nullptr,
                 nullptr, nullptr);
    QStringList marques{QStringLiteral("?")};
    if (deuxCles)
        marques << QStringLiteral("?");
    for (size_t i = 0; i < colonnes.size(); ++i)
        marques << QStringLiteral("?");
    const QByteArray insertion = QStringLiteral("INSERT INTO T VALUES (%1)").arg(marques.join(QStringLiteral(", "))).toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c, insertion.constData(), -1, &s, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    for (int l = 0; l < nbLignes && p.remaining_bytes() > 0; ++l) {
        int i = 1;
        if (cleTexte)
            LierTexte(s, i++, CleTexteAuHasard(p).left(tailleCle));
        else
            sqlite3_bind_int64(s, i++, p.ConsumeIntegralInRange<int64_t>(-3, 300));
        if (deuxCles)
            sqlite3_bind_int64(s, i++, p.ConsumeIntegralInRange<int64_t>(0, 2));
        for (const TColonneFuzz& col : colonnes)
            LierValeur(p, s, i++, col, etrangeres);
        sqlite3_step(s);   // a key held already, a value refused: the row is left out
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr);

    std::vector<int> cles{0};
    if (deuxCles)
        cles.push_back(1);
    const TLecture complete = Lire(*base, mcComplet, 0, 0, nullptr, cles);
    const size_t depart = p.ConsumeIntegral<size_t>();
    const TLecture partielle = Lire(*base, mcPartiel, parcours, depart, &complete.Lignes, cles);
    // A value the fields cannot take fails both readings (a read in full names the column, a
    // read in part may give the conversion's own words).
    if (complete.Erreur.isEmpty() != partielle.Erreur.isEmpty())
        Ecart("failure", QStringLiteral("in full \"%1\", in part \"%2\"").arg(complete.Erreur, partielle.Erreur));
    if (!complete.Erreur.isEmpty())
        return 0;
    if (complete.Types != partielle.Types)
        Ecart("types", QString());
    if (complete.Lignes.size() != partielle.Lignes.size())
        Ecart("record count", QStringLiteral("%1 / %2").arg(complete.Lignes.size()).arg(partielle.Lignes.size()));
    const size_t nbCles = cles.size();
    for (size_t l = 0; l < complete.Lignes.size(); ++l)
        for (size_t k = 0; k < complete.Types.size(); ++k) {
            TFieldValue attendue = complete.Lignes[l][k];
            // The Jet stand-in's read in full keeps a text's trailing blanks, its read in part
            // removes them but from a text of one blank or of a field of one character; both cut
            // a text to the field's size, the read in part after trimming it (a text that fills
            // its field may have been cut: either form).
            if (const auto* t = std::get_if<QString>(&attendue); t && moteur == 0 && k >= nbCles
                                                                 && complete.Types[k] == ftString && complete.Tailles[k] > 1
                                                                 && *t != QLatin1String(" ")) {
                if (t->size() == complete.Tailles[k] && partielle.Lignes[l][k] == attendue)
                    continue;
                attendue = TrimRight(*t);
            }
            if (!(partielle.Lignes[l][k] == attendue)) {
                const auto texte = [](const TFieldValue& V) {
                    if (const auto* t = std::get_if<QString>(&V))
                        return QStringLiteral("\"%1\" (%2)").arg(*t, QString::fromLatin1(t->toUtf8().toHex(' ')));
                    if (const auto* i = std::get_if<int64_t>(&V))
                        return QString::number(*i);
                    if (const auto* d = std::get_if<double>(&V))
                        return QString::number(*d, 'g', 17);
                    return IsNullValue(V) ? QStringLiteral("null") : QStringLiteral("?");
                };
                Ecart("value", QStringLiteral("record %1, field %2: in full %3, in part %4")
                                   .arg(l)
                                   .arg(k)
                                   .arg(texte(attendue), texte(partielle.Lignes[l][k])));
            }
        }
    return 0;
}
