/*
 * Turns UTF-8 octets into QStrings that lie one after another in a shared reference-counted block.
 * Decoder writes a short text straight into the free end of the current block through
 * DecoderUtf8Strict, and moves the free end only once that has succeeded. An empty, long or
 * refused text, or a failed allocation, goes to QString::fromUtf8 instead. The block counts one
 * reference for the object and one for each text, so either may go first. Nothing is locked.
 */
#include "platform/db/KWEMemTable_Textes.h"
#include <algorithm>
#include <utility>

namespace kwememtable {

namespace {

bool OctetDeSuiteUtf8(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// U+FDD0 to U+FDEF, and the last two code points of every plane.
bool NonCaractereUnicode(char32_t c)
{
    // The mask drops the plane and the lowest bit, so one test catches U+FFFE, U+FFFF, U+1FFFE and
    // so on.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}   // namespace

char16_t* DecoderUtf8Strict(const char* Utf8, qsizetype Octets, char16_t* Sortie)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Utf8);
    const unsigned char* const fin = p + Octets;
    // QString::fromUtf8 drops a byte-order mark at the start.
    if (Octets >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return nullptr;
    while (p < fin) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *Sortie++ = c;
            ++p;
            continue;
        }
        char32_t u = 0;
        // C0 and C1 could only start overlong ASCII; they end in the last branch, as does a stray
        // continuation octet.
        if (c >= 0xC2 && c <= 0xDF) {
            if (fin - p < 2 || !OctetDeSuiteUtf8(p[1]))
                return nullptr;
            // C3 A9 gives 3 << 6 | 0x29 = U+00E9.
            u = char32_t(c & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (fin - p < 3 || !OctetDeSuiteUtf8(p[1]) || !OctetDeSuiteUtf8(p[2]))
                return nullptr;
            // No overlong form, no surrogate.
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
                return nullptr;
            u = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (fin - p < 4 || !OctetDeSuiteUtf8(p[1]) || !OctetDeSuiteUtf8(p[2]) || !OctetDeSuiteUtf8(p[3]))
                return nullptr;
            // No overlong form, nothing beyond U+10FFFF.
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
                return nullptr;
            u = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            p += 4;
        } else {
            return nullptr;
        }
        if (NonCaractereUnicode(u))
            return nullptr;
        // U+1F600 leaves 0xF600, hence D83D then DE00: two units for four octets, within the room
        // of one per octet.
        if (u >= 0x10000) {
            u -= 0x10000;
            *Sortie++ = char16_t(0xD800 + (u >> 10));
            *Sortie++ = char16_t(0xDC00 + (u & 0x3FF));
        } else {
            *Sortie++ = char16_t(u);
        }
    }
    return Sortie;
}

// The reference passes over uncounted; the source is left as if new, so its destructor frees
// nothing.
TBlocTextes::TBlocTextes(TBlocTextes&& Autre) noexcept
    : FBloc(std::exchange(Autre.FBloc, nullptr)), FLibre(std::exchange(Autre.FLibre, nullptr)),
      FReste(std::exchange(Autre.FReste, 0)), FTailleSuivante(std::exchange(Autre.FTailleSuivante, KPremierBloc))
{
}

TBlocTextes& TBlocTextes::operator=(TBlocTextes&& Autre) noexcept
{
    if (this != &Autre) {
        Lacher();
        FBloc = std::exchange(Autre.FBloc, nullptr);
        FLibre = std::exchange(Autre.FLibre, nullptr);
        FReste = std::exchange(Autre.FReste, 0);
        FTailleSuivante = std::exchange(Autre.FTailleSuivante, KPremierBloc);
    }
    return *this;
}

void TBlocTextes::Lacher()
{
    if (FBloc && !FBloc->deref())
        TDonnees::deallocate(FBloc);
    FBloc = nullptr;
    FLibre = nullptr;
    FReste = 0;
}

QString TBlocTextes::Decoder(const char* Utf8, qsizetype Octets, qsizetype Taille)
{
    const auto seul = [&] {
        QString t = QString::fromUtf8(Utf8, Octets);
        if (Taille > 0 && t.size() > Taille)
            t.truncate(Taille);
        return t;
    };
    if (Octets <= 0 || Octets > KTexteCourtMax)
        return seul();
    // At most one character per octet, and the terminating null that QString keeps after its text.
    if (FReste < Octets + 1) {
        Lacher();
        const qsizetype taille = std::max(FTailleSuivante, Octets + 1);
        FTailleSuivante = std::min(FTailleSuivante * 2, KBlocMax);
        auto [bloc, donnees] = TDonnees::allocate(taille);
        if (!bloc)
            return seul();
        FBloc = bloc;
        FLibre = donnees;
        FReste = taille;
    }
    char16_t* const debut = FLibre;
    const char16_t* fin = DecoderUtf8Strict(Utf8, Octets, debut);
    // FLibre has not moved, so the next text overwrites whatever was half written.
    if (!fin)
        return seul();
    qsizetype n = fin - debut;
    if (Taille > 0 && n > Taille)
        n = Taille;
    debut[n] = u'\0';
    FLibre += n + 1;
    FReste -= n + 1;
    // Counted before the QString is built, as DataPointer adopts a reference without adding one.
    // "été" (5 octets) takes 4 of 64 characters, leaving 60.
    FBloc->ref();
    return QString(QString::DataPointer(FBloc, debut, n));
}

}   // namespace kwememtable
