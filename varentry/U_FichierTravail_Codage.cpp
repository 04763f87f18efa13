// The encoding of a work file's bytes and their text: Windows-1252, or UTF-8 (with or without its
// byte-order mark) whose stray bytes are Windows-1252 characters. Judged on the whole file, so
// that one byte typed in another encoding never turns every accented name of the file.
#include "varentry/U_FichierTravail.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>

namespace {

// The UTF-8 byte-order mark that spreadsheet programs put before a file saved "in UTF-8".
constexpr char MarqueUtf8[] = "\xEF\xBB\xBF";

bool Suite(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// The length of the well-formed UTF-8 sequence of several bytes that begins at p (the sequences
// of the Unicode standard: no overlong form, no surrogate, nothing beyond U+10FFFF, nothing cut
// short), and its character; 0 when none begins there.
qsizetype SequenceUtf8(const unsigned char* p, const unsigned char* fin, char32_t& Code)
{
    const unsigned char c = *p;
    qsizetype longueur = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        longueur = 2;
        Code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        longueur = 3;
        Code = c & 0x0F;
        if (c == 0xE0)
            min2 = 0xA0;   // overlong below U+0800
        else if (c == 0xED)
            max2 = 0x9F;   // the surrogates U+D800..U+DFFF
    } else if (c >= 0xF0 && c <= 0xF4) {
        longueur = 4;
        Code = c & 0x07;
        if (c == 0xF0)
            min2 = 0x90;   // overlong below U+10000
        else if (c == 0xF4)
            max2 = 0x8F;   // beyond U+10FFFF
    } else {
        return 0;   // a continuation byte alone, C0, C1, F5..FF
    }
    if (fin - p < longueur || p[1] < min2 || p[1] > max2)
        return 0;
    for (qsizetype i = 1; i < longueur; ++i) {
        if (!Suite(p[i]))
            return 0;
        Code = (Code << 6) | (p[i] & 0x3F);
    }
    return longueur;
}

bool IndefiniEnWindows1252(unsigned char c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// What the bytes beyond ASCII of a file are, read as UTF-8.
struct TLectureUtf8 {
    qsizetype Sures = 0;        // well-formed sequences that Windows-1252 text does not plausibly make
    qsizetype Invalides = 0;    // places that are no UTF-8: runs of bytes that are no part of a well-formed sequence
    bool Windows1252 = false;   // a well-formed sequence that Windows-1252 text plausibly makes
    bool NonAscii = false;
};

TLectureUtf8 LireUtf8(QByteArrayView Octets)
{
    TLectureUtf8 l;
    const auto* p = reinterpret_cast<const unsigned char*>(Octets.data());
    const auto* const fin = p + Octets.size();
    bool invalide = false;   // the byte before was a stray one
    while (p < fin) {
        if (*p < 0x80) {
            invalide = false;
            ++p;
            continue;
        }
        l.NonAscii = true;
        char32_t code = 0;
        const qsizetype longueur = SequenceUtf8(p, fin, code);
        if (longueur == 0) {
            // A sequence cut short ("€" cut after two bytes) is one place.
            if (!invalide)
                ++l.Invalides;
            invalide = true;
            ++p;
            continue;
        }
        invalide = false;
        // In Windows-1252 a sequence of two bytes is a capital letter with an accent followed by
        // a symbol ("Ã©" for "é"), one of four bytes "ð".."ô" followed by three symbols, and one
        // holding a byte that Windows-1252 leaves undefined no text at all: no text holds them.
        // One of three bytes is a small letter with an accent followed by two symbols: UTF-8
        // when it gives a character Windows-1252 has ("’" is "â€™" there); Windows-1252 when the
        // letter is followed by a no-break space or a Latin-1 symbol and the UTF-8 reading gives
        // a character Windows-1252 cannot write ("é£¤", the line break of a label after an
        // accented letter, is "騤"; "é »" is "頻"); neither otherwise ("â€¯", a narrow no-break
        // space).
        bool sure = longueur != 3;
        for (qsizetype i = 1; i < longueur; ++i)
            sure = sure || IndefiniEnWindows1252(p[i]);
        if (!sure) {
            const bool ecrit = code <= 0xFFFF && CharToAnsiByte(QChar(char16_t(code))) >= 0;
            if (ecrit)
                sure = true;
            else if (p[1] >= 0xA0)
                l.Windows1252 = true;
        }
        if (sure)
            ++l.Sures;
        p += longueur;
    }
    return l;
}

// UTF-8, each byte that is no part of a well-formed sequence taken as its Windows-1252 character.
QString DecoderUtf8(QByteArrayView Octets)
{
    const auto* debut = reinterpret_cast<const unsigned char*>(Octets.data());
    const auto* const fin = debut + Octets.size();
    QString texte(Octets.size(), Qt::Uninitialized);
    QChar* sortie = texte.data();
    qsizetype n = 0;
    for (const unsigned char* p = debut; p < fin;) {
        if (*p < 0x80) {
            sortie[n++] = QChar(char16_t(*p++));
            continue;
        }
        char32_t code = 0;
        const qsizetype longueur = SequenceUtf8(p, fin, code);
        if (longueur == 0) {
            sortie[n++] = AnsiByteToChar(*p++);
            continue;
        }
        if (code > 0xFFFF) {
            sortie[n++] = QChar(QChar::highSurrogate(code));
            sortie[n++] = QChar(QChar::lowSurrogate(code));
        } else {
            sortie[n++] = QChar(char16_t(code));
        }
        p += longueur;
    }
    texte.truncate(n);
    return texte;
}

}   // namespace

TCodageFichierTravail CodageFichierTravail(const QByteArray& Octets)
{
    if (Octets.startsWith(MarqueUtf8))
        return TCodageFichierTravail::Utf8AvecMarque;
    // UTF-16 with its mark, or without it: the header's first characters are ASCII, so every
    // other byte of the first ones is zero.
    if (Octets.startsWith("\xFF\xFE") || Octets.startsWith("\xFE\xFF")
        || (Octets.size() >= 4 && ((Octets[1] == 0 && Octets[3] == 0 && Octets[0] != 0)
                                   || (Octets[0] == 0 && Octets[2] == 0 && Octets[1] != 0))))
        return TCodageFichierTravail::Utf16;
    // UTF-8 when nearly all its bytes beyond ASCII are: at least one sequence that Windows-1252
    // text would not make, as many such sequences as places that are no UTF-8 or more (a word
    // typed in Windows-1252, a byte FF, a last character cut short), and none that Windows-1252
    // text makes.
    const TLectureUtf8 l = LireUtf8(Octets);
    if (!l.NonAscii || l.Windows1252 || l.Sures == 0 || l.Invalides > l.Sures)
        return TCodageFichierTravail::Windows1252;
    return TCodageFichierTravail::Utf8;
}

QString TexteFichierTravail(const QByteArray& Octets, TCodageFichierTravail Codage)
{
    switch (Codage) {
    case TCodageFichierTravail::Windows1252:
        return AnsiToString(Octets);
    case TCodageFichierTravail::Utf8AvecMarque:
    case TCodageFichierTravail::Utf8: {
        const QByteArrayView texte = Codage == TCodageFichierTravail::Utf8AvecMarque
            ? QByteArrayView(Octets).sliced(qsizetype(sizeof MarqueUtf8 - 1))
            : QByteArrayView(Octets);
        // Well-formed throughout (the usual case): the library's decoder, faster.
        if (IsWellFormedUtf8(texte))
            return QString::fromUtf8(texte);
        return DecoderUtf8(texte);
    }
    case TCodageFichierTravail::Utf16:
        break;
    }
    return QString();
}

bool EstUtf8Valide(QByteArrayView Octets)
{
    // Checked without decoding: a Windows-1252 file fails at its first accented letter.
    return IsWellFormedUtf8(Octets);
}
