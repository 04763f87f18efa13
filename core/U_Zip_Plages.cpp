// Central directory of a zip archive, read for the places of its entries (classic and Zip64
// records). Every count and offset is checked against the file before it is used.
#include "core/U_Zip_Plages.h"
#include <QByteArray>
#include <QIODevice>
#include <algorithm>

namespace {

constexpr quint32 KSignatureFin = 0x06054b50;
constexpr quint32 KSignatureLocalisateur64 = 0x07064b50;
constexpr quint32 KSignatureFin64 = 0x06064b50;
constexpr quint32 KSignatureCentrale = 0x02014b50;
constexpr quint32 KSignatureLocale = 0x04034b50;
constexpr qsizetype KTailleFin = 22;
constexpr qsizetype KTailleCentrale = 46;
constexpr qsizetype KTailleLocale = 30;

// Reads octets bytes at position as a little-endian number: the loop starts at the highest byte
// and shifts it up as the lower ones come in. The bytes 50 4B 05 06 give 0x06, 0x0605, 0x06054b,
// then 0x06054b50. It checks no bounds, so callers must first make sure that the field lies inside
// b.
quint64 Lire(const QByteArray& b, qsizetype position, int octets)
{
    quint64 v = 0;
    for (int i = octets - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[position + i]);
    return v;
}

bool LireBloc(QIODevice& f, quint64 position, quint64 taille, QByteArray& bloc)
{
    const quint64 tailleFichier = quint64(f.size());
    // The size is compared with what remains after position, as position + taille could wrap
    // around on values read from the archive. With a file of 100 bytes, position 90 and taille 20
    // are refused because 20 exceeds 10.
    if (position > tailleFichier || taille > tailleFichier - position || !f.seek(qint64(position)))
        return false;
    bloc = f.read(qint64(taille));
    // A short read counts as a failure, so the fixed offsets used on bloc afterwards stay inside
    // it.
    return quint64(bloc.size()) == taille;
}

struct TRepertoire {
    quint64 Nombre = 0;
    quint64 Taille = 0;
    quint64 Position = 0;
};

// The end record nearest the end of the file, and the Zip64 record it points to when a field
// is saturated.
bool LireFin(QIODevice& f, TRepertoire& r)
{
    const quint64 tailleFichier = quint64(f.size());
    if (tailleFichier < quint64(KTailleFin))
        return false;
    // The end record takes 22 bytes and may be followed by a comment of up to 65535 bytes, so its
    // start lies within this tail.
    const quint64 queue = std::min<quint64>(tailleFichier, KTailleFin + 65535);
    QByteArray b;
    if (!LireBloc(f, tailleFichier - queue, queue, b))
        return false;
    for (qsizetype p = b.size() - KTailleFin; p >= 0; --p) {
        if (Lire(b, p, 4) != KSignatureFin)
            continue;
        r.Nombre = Lire(b, p + 10, 2);
        r.Taille = Lire(b, p + 12, 4);
        r.Position = Lire(b, p + 16, 4);
        if (r.Nombre != 0xFFFF && r.Taille != 0xFFFFFFFF && r.Position != 0xFFFFFFFF)
            return true;
        // Zip64: the locator just before the end record gives the place of the Zip64 end record.
        const quint64 fin = tailleFichier - queue + quint64(p);
        QByteArray l, z;
        // The locator takes the 20 bytes before the end record; testing fin first keeps the
        // unsigned subtraction from wrapping.
        if (fin < 20 || !LireBloc(f, fin - 20, 20, l) || Lire(l, 0, 4) != KSignatureLocalisateur64)
            return false;
        if (!LireBloc(f, Lire(l, 8, 8), 56, z) || Lire(z, 0, 4) != KSignatureFin64)
            return false;
        // All three values come from the Zip64 record, including those that were not saturated in
        // the classic one.
        r.Nombre = Lire(z, 32, 8);
        r.Taille = Lire(z, 40, 8);
        r.Position = Lire(z, 48, 8);
        return true;
    }
    return false;
}

// The Zip64 values of a central record (extra field 0x0001), in place of the saturated ones.
bool LireExtra64(const QByteArray& extra, quint64& taille, quint64& tailleCompressee, quint64& position)
{
    qsizetype p = 0;
    // The extra field is a run of blocks, each made of a 2-byte identifier, a 2-byte length and
    // its data; unknown blocks are skipped by their length.
    while (p + 4 <= extra.size()) {
        const quint64 id = Lire(extra, p, 2);
        const qsizetype n = qsizetype(Lire(extra, p + 2, 2));
        if (p + 4 + n > extra.size())
            return false;
        if (id == 0x0001) {
            qsizetype q = p + 4;
            // The order is fixed, and a value is present only when its classic field is saturated.
            // If position alone is saturated, it is therefore the first 8 bytes of the block; q
            // advances only past values really read.
            for (quint64* v : {&taille, &tailleCompressee, &position}) {
                if (*v != 0xFFFFFFFF)
                    continue;
                if (q + 8 > p + 4 + n)
                    return false;
                *v = Lire(extra, q, 8);
                q += 8;
            }
            return true;
        }
        p += 4 + n;
    }
    // Without a Zip64 block, the record is usable only if none of its fields announced one.
    return taille != 0xFFFFFFFF && tailleCompressee != 0xFFFFFFFF && position != 0xFFFFFFFF;
}

} // namespace

bool LirePlagesEntreesZip(QIODevice& Archive, std::vector<TPlageEntreeZip>& Plages)
{
    // After a false result, Plages may hold the ranges read before the failure.
    Plages.clear();
    TRepertoire r;
    if (!LireFin(Archive, r))
        return false;
    QByteArray rep;
    if (!LireBloc(Archive, r.Position, r.Taille, rep))
        return false;
    // Each record takes 46 bytes at least: the count cannot exceed what the directory holds.
    if (r.Nombre > quint64(rep.size() / KTailleCentrale))
        return false;
    const quint64 tailleFichier = quint64(Archive.size());
    Plages.reserve(size_t(r.Nombre));
    qsizetype p = 0;
    for (quint64 i = 0; i < r.Nombre; ++i) {
        if (p + KTailleCentrale > rep.size() || Lire(rep, p, 4) != KSignatureCentrale)
            return false;
        quint64 tailleCompressee = Lire(rep, p + 20, 4);
        quint64 taille = Lire(rep, p + 24, 4);
        const qsizetype nom = qsizetype(Lire(rep, p + 28, 2));
        const qsizetype extra = qsizetype(Lire(rep, p + 30, 2));
        const qsizetype commentaire = qsizetype(Lire(rep, p + 32, 2));
        quint64 position = Lire(rep, p + 42, 4);
        // The three variable parts are checked together before mid, which would silently shorten
        // an extra field running past the end.
        if (p + KTailleCentrale + nom + extra + commentaire > rep.size())
            return false;
        if (!LireExtra64(rep.mid(p + KTailleCentrale + nom, extra), taille, tailleCompressee, position))
            return false;
        p += KTailleCentrale + nom + extra + commentaire;

        QByteArray locale;
        if (!LireBloc(Archive, position, KTailleLocale, locale) || Lire(locale, 0, 4) != KSignatureLocale)
            return false;
        // The local header has its own name and extra lengths, which may differ from the central
        // record's, so they are read again. An entry at 0 with a 5-byte name, no extra field and
        // 10 compressed bytes covers 0 to 45, end excluded.
        const quint64 entete = KTailleLocale + Lire(locale, 26, 2) + Lire(locale, 28, 2);
        // LireBloc has already kept position inside the file and entete is small, so once
        // tailleCompressee is bounded the sum cannot wrap.
        if (tailleCompressee > tailleFichier || position + entete + tailleCompressee > tailleFichier)
            return false;
        Plages.push_back({position, position + entete + tailleCompressee});
    }
    return true;
}

// The list is taken by value, so sorting leaves the caller's order alone.
bool PlagesSeChevauchent(std::vector<TPlageEntreeZip> Plages)
{
    std::sort(Plages.begin(), Plages.end(),
              [](const TPlageEntreeZip& a, const TPlageEntreeZip& b) { return a.Debut < b.Debut; });
    // Once sorted by start, comparing neighbours is enough: a range that reaches a later one also
    // reaches the one just after it. Ranges that merely touch, such as 0 to 45 and 45 to 80, do
    // not overlap, while two records naming the same local header do.
    for (size_t i = 1; i < Plages.size(); ++i)
        if (Plages[i].Debut < Plages[i - 1].Fin)
            return true;
    return false;
}
