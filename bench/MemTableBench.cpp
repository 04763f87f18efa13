// Benchmark of the in-memory table: load 100,000 rows of 40 fields with two indexes kept up to
// date (field by field with Append / Post, then whole records with AppendRecord one by one and in
// a bulk load), post 10,000 edits that move records in an index, 100,000 FindKey, a sort on
// another index and a full walk; then the same work on a plain std::vector of rows (sorted id
// vectors standing for the indexes) as the lower bound. Prints the figures; never fails on a time.
#include "platform/db/KWEMemTable.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int KRows = 100000;
constexpr int KEdits = 10000;
constexpr int KFinds = 100000;
constexpr int KStrings = 10, KIntegers = 10, KAmounts = 10, KFloats = 5, KDates = 5;   // 40 fields

// Small deterministic generator, so that both runs do the same work.
struct TRandom {
    uint64_t State = 88172645463325252ull;
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return uint32_t(State);
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
};

QString Code(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }

const char* const KNoms[] = {"Dupont", "Durand", "Martin", "Bernard", "Thomas", "Petit", "Robert", "Richard"};

// The 40 values of row i (column 0 is the unique code, column 1 a name, columns 10.. integers).
std::vector<TFieldValue> RowValues(int i, TRandom& rnd)
{
    std::vector<TFieldValue> v;
    v.reserve(40);
    v.emplace_back(Code(i));
    v.emplace_back(QString::fromLatin1(KNoms[rnd.Below(8)]) + QString::number(rnd.Below(1000)));
    for (int k = 2; k < KStrings; ++k)
        v.emplace_back(QStringLiteral("Texte %1").arg(rnd.Below(100000)));
    for (int k = 0; k < KIntegers; ++k)
        v.emplace_back(int64_t(rnd.Below(1000000)));
    for (int k = 0; k < KAmounts; ++k)
        v.emplace_back(int64_t(rnd.Below(100000000)));
    for (int k = 0; k < KFloats; ++k)
        v.emplace_back(double(rnd.Below(1000000)) / 7.0);
    for (int k = 0; k < KDates; ++k)
        v.emplace_back(double(40000 + rnd.Below(10000)));
    return v;
}

using TClock = std::chrono::steady_clock;
double Ms(TClock::time_point since) { return std::chrono::duration<double, std::milli>(TClock::now() - since).count(); }

struct TFigures {
    double Load = 0, Edits = 0, Finds = 0, Sort = 0, Walk = 0, Records = 0, BulkLoad = 0;
    int Found = 0;
};

void DefineTable(TKWEMemTable& t)
{
    for (int k = 0; k < KStrings; ++k)
        t.FieldDefs().Add(QStringLiteral("S%1").arg(k), ftString, 30);
    for (int k = 0; k < KIntegers; ++k)
        t.FieldDefs().Add(QStringLiteral("I%1").arg(k), ftInteger);
    for (int k = 0; k < KAmounts; ++k)
        t.FieldDefs().Add(QStringLiteral("M%1").arg(k), ftCurrency);
    for (int k = 0; k < KFloats; ++k)
        t.FieldDefs().Add(QStringLiteral("F%1").arg(k), ftFloat);
    for (int k = 0; k < KDates; ++k)
        t.FieldDefs().Add(QStringLiteral("D%1").arg(k), ftDate);
    t.IndexDefs().Add("PrimaryKey", "S0", ixPrimary | ixUnique);
    t.IndexDefs().Add("NOM", "S1;I0", ixCaseInsensitive);
}

// The same rows as whole records: AppendRecord one by one, or in a bulk load (indexes sorted once
// at the end).
double LoadRecords(bool bulk)
{
    TKWEMemTable t;
    DefineTable(t);
    t.Open();
    TRandom rnd;
    auto start = TClock::now();
    t.DisableControls();
    if (bulk)
        t.BeginBulkLoad();
    for (int i = 0; i < KRows; ++i) {
        std::vector<TFieldValue> v = RowValues(i, rnd);
        t.AppendRecord(v);
    }
    if (bulk)
        t.EndBulkLoad();
    t.EnableControls();
    const double ms = Ms(start);
    if (t.RecordCount() != KRows)
        std::puts("records missing");
    return ms;
}

TFigures RunTable()
{
    TFigures fig;
    TKWEMemTable t;
    DefineTable(t);
    t.Open();
    std::vector<TField*> fields;
    for (int i = 0; i < t.Fields().Count(); ++i)
        fields.push_back(t.Fields()[i]);

    TRandom rnd;
    auto start = TClock::now();
    t.DisableControls();
    for (int i = 0; i < KRows; ++i) {
        std::vector<TFieldValue> v = RowValues(i, rnd);
        t.Append();
        for (size_t c = 0; c < v.size(); ++c)
            fields[c]->SetData(v[c]);
        t.Post();
    }
    t.EnableControls();
    fig.Load = Ms(start);

    t.SetIndexName("PrimaryKey");
    start = TClock::now();
    for (int e = 0; e < KEdits; ++e) {
        t.SetRecNo(1 + rnd.Below(KRows));
        t.Edit();
        fields[1]->SetData(QStringLiteral("Modifie%1").arg(rnd.Below(100000)));   // moves in NOM
        fields[20]->SetData(int64_t(rnd.Below(100000000)));
        t.Post();
    }
    fig.Edits = Ms(start);

    start = TClock::now();
    for (int f = 0; f < KFinds; ++f)
        fig.Found += t.FindKey({Variant(Code(rnd.Below(KRows)))}) ? 1 : 0;
    fig.Finds = Ms(start);

    start = TClock::now();
    t.SortOn("I1;S2", 0);
    fig.Sort = Ms(start);

    start = TClock::now();
    int64_t sum = 0;
    for (t.First(); !t.Eof(); t.Next())
        sum += fields[11]->AsLargeInt();
    fig.Walk = Ms(start);
    if (sum == 42)
        std::puts("");   // keeps the walk from being optimised away
    fig.Records = LoadRecords(false);
    fig.BulkLoad = LoadRecords(true);
    return fig;
}

TFigures RunVector()
{
    TFigures fig;
    std::vector<std::vector<TFieldValue>> rows;
    TRandom rnd;
    auto start = TClock::now();
    rows.reserve(KRows);
    for (int i = 0; i < KRows; ++i)
        rows.push_back(RowValues(i, rnd));
    // The two "indexes": ids sorted by code, and by name then integer.
    std::vector<int> byCode(KRows), byName(KRows);
    std::iota(byCode.begin(), byCode.end(), 0);
    std::iota(byName.begin(), byName.end(), 0);
    auto codeLess = [&](int a, int b) { return std::get<QString>(rows[size_t(a)][0]) < std::get<QString>(rows[size_t(b)][0]); };
    auto nameLess = [&](int a, int b) {
        int c = QString::compare(std::get<QString>(rows[size_t(a)][1]), std::get<QString>(rows[size_t(b)][1]), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : std::get<int64_t>(rows[size_t(a)][10]) < std::get<int64_t>(rows[size_t(b)][10]);
    };
    std::sort(byCode.begin(), byCode.end(), codeLess);
    std::sort(byName.begin(), byName.end(), nameLess);
    fig.Load = Ms(start);

    start = TClock::now();
    for (int e = 0; e < KEdits; ++e) {
        int id = byCode[size_t(rnd.Below(KRows))];
        rows[size_t(id)][1] = QStringLiteral("Modifie%1").arg(rnd.Below(100000));
        rows[size_t(id)][20] = int64_t(rnd.Below(100000000));
    }
    std::sort(byName.begin(), byName.end(), nameLess);   // the name index brought up to date once
    fig.Edits = Ms(start);

    start = TClock::now();
    for (int f = 0; f < KFinds; ++f) {
        const QString key = Code(rnd.Below(KRows));
        auto it = std::lower_bound(byCode.begin(), byCode.end(), key,
                                   [&](int a, const QString& k) { return std::get<QString>(rows[size_t(a)][0]) < k; });
        fig.Found += it != byCode.end() && std::get<QString>(rows[size_t(*it)][0]) == key ? 1 : 0;
    }
    fig.Finds = Ms(start);

    start = TClock::now();
    std::vector<int> sorted(KRows);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        int64_t x = std::get<int64_t>(rows[size_t(a)][11]), y = std::get<int64_t>(rows[size_t(b)][11]);
        if (x != y)
            return x < y;
        return std::get<QString>(rows[size_t(a)][2]) < std::get<QString>(rows[size_t(b)][2]);
    });
    fig.Sort = Ms(start);

    start = TClock::now();
    int64_t sum = 0;
    for (int id : sorted)
        sum += std::get<int64_t>(rows[size_t(id)][11]);
    fig.Walk = Ms(start);
    if (sum == 42)
        std::puts("");
    return fig;
}

}   // namespace

int main()
{
    std::printf("In-memory table: %d rows x 40 fields, 2 maintained indexes (unique code; name+integer, case-insensitive)\n",
                KRows);
    const TFigures t = RunTable();
    const TFigures v = RunVector();
    std::printf("%-44s %12s %12s\n", "operation", "TKWEMemTable", "std::vector");
    std::printf("%-44s %10.1f ms %10.1f ms\n", "load 100,000 rows (Append/Post, indexes kept)", t.Load, v.Load);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "  same rows, AppendRecord one by one", t.Records, v.Load);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "  same rows, AppendRecord in a bulk load", t.BulkLoad, v.Load);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "10,000 edits (one moves in the name index)", t.Edits, v.Edits);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "100,000 FindKey on the unique code", t.Finds, v.Finds);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "sort on another order (integer + text)", t.Sort, v.Sort);
    std::printf("%-44s %10.1f ms %10.1f ms\n", "walk every record in that order", t.Walk, v.Walk);
    std::printf("FindKey hits: %d / %d (table), %d / %d (vector)\n", t.Found, KFinds, v.Found, KFinds);
    return 0;
}
