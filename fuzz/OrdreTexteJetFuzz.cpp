// The Jet text order registered on a base's connection, on two texts of a row: it answers what
// the French collator answers (letter case ignored), both ways round, whatever bytes the texts
// hold (invalid UTF-8 included). A different answer is a finding.
//
// Input: the first text, a line feed, the second text (bytes).
#include "fuzz/FuzzSupport.h"
#include "platform/jet/JetFonctions.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace {

sqlite3* BaseOrdreFuzz = nullptr;
sqlite3_stmt* ComparaisonOrdreFuzz = nullptr;

// The sign of a against b in the JET collation.
int SigneOrdreFuzz(const QByteArray& a, const QByteArray& b)
{
    sqlite3_bind_text(ComparaisonOrdreFuzz, 1, a.constData(), int(a.size()), SQLITE_STATIC);
    sqlite3_bind_text(ComparaisonOrdreFuzz, 2, b.constData(), int(b.size()), SQLITE_STATIC);
    int signe = 2;
    if (sqlite3_step(ComparaisonOrdreFuzz) == SQLITE_ROW)
        signe = sqlite3_column_int(ComparaisonOrdreFuzz, 0) ? -1 : (sqlite3_column_int(ComparaisonOrdreFuzz, 1) ? 0 : 1);
    sqlite3_reset(ComparaisonOrdreFuzz);
    sqlite3_clear_bindings(ComparaisonOrdreFuzz);
    return signe;
}

void VerifierOrdreFuzz(const QByteArray& a, const QByteArray& b)
{
    const int attendu = AnsiCompareText(QString::fromUtf8(a), QString::fromUtf8(b));
    const int obtenu = SigneOrdreFuzz(a, b);
    if (obtenu != attendu) {
        std::fprintf(stderr, "ordre Jet %d, collateur %d\n", obtenu, attendu);
        std::abort();
    }
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    if (sqlite3_open(":memory:", &BaseOrdreFuzz) != SQLITE_OK)
        std::abort();
    EnregistrerFonctionsJet(BaseOrdreFuzz);
    if (sqlite3_prepare_v2(BaseOrdreFuzz, "SELECT (?1 COLLATE JET) < ?2, (?1 COLLATE JET) = ?2", -1, &ComparaisonOrdreFuzz,
                           nullptr)
        != SQLITE_OK)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray octets = kwefuzz::Octets(data, size);
    const qsizetype ligne = octets.indexOf('\n');
    const QByteArray a = ligne < 0 ? octets : octets.left(ligne);
    const QByteArray b = ligne < 0 ? QByteArray() : octets.mid(ligne + 1);
    VerifierOrdreFuzz(a, b);
    VerifierOrdreFuzz(b, a);
    return 0;
}
