#include "core/U_WebPostService_Encodage.h"

#include <algorithm>
#include <cstring>

int UTF8::ToUnicode(char16_t* Dest, int MaxDestChars, const char* Source, int SourceBytes)
{
    if (!Source)
        return 0;
    const QString texte = QString::fromUtf8(Source, std::max(SourceBytes, 0));
    const int besoin = int(texte.size());
    if (!Dest || MaxDestChars <= 0)
        return besoin;
    if (besoin > MaxDestChars) {
        Dest[0] = u'\0';
        return 0;
    }
    std::memcpy(Dest, texte.utf16(), size_t(besoin) * sizeof(char16_t));
    Dest[besoin < MaxDestChars ? besoin : MaxDestChars - 1] = u'\0';
    return besoin;
}

QString UTF8::ConvertirEnChaine(const char* S, int Size)
{
    if (!S || Size <= 0)
        return QString();
    const auto* fin = static_cast<const char*>(std::memchr(S, '\0', size_t(Size)));
    return QString::fromUtf8(S, fin ? fin - S : Size);
}

namespace {

struct TPaire {
    char16_t Source[3];   // one or two characters, NUL-terminated
    char16_t Cible;
};

// UTF-8 sequences as ANSI characters -> the character they encode. Order matters: a lone lead
// character (U+00C3, U+00C5) comes after every pair that starts with it.
constexpr TPaire Table[] = {
    {{0xC3, 0xA2}, 0xE2},     // â
    {{0xC3, 0xA9}, 0xE9},     // é
    {{0xC3, 0xA8}, 0xE8},     // è
    {{0xC3, 0xAA}, 0xEA},     // ê
    {{0xC3, 0xAB}, 0xEB},     // ë
    {{0xC3, 0xAE}, 0xEE},     // î
    {{0xC3, 0xAF}, 0xEF},     // ï
    {{0xC3, 0xB4}, 0xF4},     // ô
    {{0xC3, 0xB6}, 0xF6},     // ö
    {{0xC3, 0xB9}, 0xF9},     // ù
    {{0xC3, 0xBB}, 0xFB},     // û
    {{0xC3, 0xBC}, 0xFC},     // ü
    {{0xC3, 0xA7}, 0xE7},     // ç
    {{0xC5, 0x2019}, 0x152},  // Œ
    {{0xC5}, 0x153},          // œ
    {{0xE2, 0xAC}, 0x20AC},   // €
    {{0xC2, 0xB0}, 0xB0},     // °
    {{0xC3, 0x2C}, 0xC2},     // Â
    {{0xC3, 0x2030}, 0xC9},   // É
    {{0xC3, 0x2C6}, 0xC8},    // È
    {{0xC3, 0x160}, 0xCA},    // Ê
    {{0xC3, 0x2039}, 0xCB},   // Ë
    {{0xC3, 0x17D}, 0xCE},    // Î
    {{0xC3, 0x201D}, 0xD4},   // Ô
    {{0xC3, 0x2013}, 0xD6},   // Ö
    {{0xC3, 0x2122}, 0xD9},   // Ù
    {{0xC3, 0x203A}, 0xDB},   // Û
    {{0xC3, 0x153}, 0xDC},    // Ü
    {{0xC3, 0x2021}, 0xC7},   // Ç
    {{0xC3, 0x20AC}, 0xC0},   // À
    {{0xC3}, 0xE0},           // à
};

}   // namespace

QString UTF8::Decoder(const QString& Chaine)
{
    QString resultat = Chaine;
    for (const TPaire& paire : Table) {
        const QString source = QString::fromUtf16(paire.Source);
        // One pass over the text: a target never takes part in a later match of the same pair.
        if (resultat.contains(source))
            resultat.replace(source, QString(QChar(paire.Cible)));
    }
    return resultat;
}
