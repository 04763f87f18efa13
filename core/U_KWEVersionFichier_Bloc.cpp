// Finding and reading the version block of our executables (see U_KWEVersionFichier_Bloc.h).
#include "core/U_KWEVersionFichier_Bloc.h"

#include <QFile>
#include <QList>

#include <cstring>

// Defined by the generated U_KWEVersionInfo.cpp; weak so that a build without it has no version.
extern "C" {
// When no definition is linked, the address of this weak symbol is null, so it must be tested
// before any read. The text has no separate length: it must end with a zero byte.
extern const char KWEBlocVersion[] __attribute__((weak));
}

namespace {

// Succeeds only for exactly attendu parts, each an unsigned decimal number: with 4 expected,
// "1.2.3" fails on the count and "1.2.x.4" on the conversion. The parts stay as text in parties,
// and the caller converts them.
bool LireNombres(const QByteArray& texte, QList<QByteArray>& parties, int attendu)
{
    parties = texte.split('.');
    if (parties.size() != attendu)
        return false;
    for (const QByteArray& p : parties) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        // The upper bound protects the later cast to uint16_t, which would otherwise turn 70000
        // into 4464 without any error.
        if (!ok || v > 0xFFFF)
            return false;
    }
    return true;
}

}  // namespace

// Shared by both readers, so they look for the same bytes. The pieces are joined at run time, and
// the final line feed makes the text after the marker begin directly with the first line of the
// block.
QByteArray KWEInfosVersionBloc::Marqueur()
{
    QByteArray m;
    m.append('\x01');
    m.append("KWE-BLOC");
    m.append("-VERSION");
    m.append('\x02');
    m.append('\n');
    return m;
}

// Reads "name=value" lines up to "#FIN" and ignores what follows it. One malformed line rejects
// the whole block, and a "#FIXE" line must have been seen before the end line.
std::optional<TKWEBlocVersion> KWEInfosVersionBloc::Analyser(const QByteArray& texte)
{
    const QList<QByteArray> lignes = texte.split('\n');
    TKWEBlocVersion bloc;
    bool fixe = false;
    for (const QByteArray& ligne : lignes) {
        // Tested before the search for "=", since the end line has none and would be refused as
        // malformed.
        if (ligne == "#FIN")
            return fixe ? std::optional<TKWEBlocVersion>(bloc) : std::nullopt;
        const int egal = ligne.indexOf('=');
        // At least one character must stand before "=", so an empty line or "=x" rejects the
        // block.
        if (egal < 1)
            return std::nullopt;
        const QByteArray nom = ligne.left(egal);
        // Only the first "=" separates: "Nom=a=b" gives the value "a=b".
        const QByteArray valeur = ligne.mid(egal + 1);
        if (nom == "#FIXE") {
            QList<QByteArray> parties;
            if (!LireNombres(valeur, parties, 4))
                return std::nullopt;
            // These conversions need no check of their own, because LireNombres has already
            // accepted each part.
            for (int i = 0; i < 4; ++i)
                bloc.Fixe[i] = static_cast<uint16_t>(parties[i].toUInt());
            fixe = true;
        } else if (nom == "#DRAPEAUX") {
            // This line is optional, unlike "#FIXE". The number is read in base 10, so a value
            // written as "0x2" is refused.
            bool ok = false;
            bloc.Drapeaux = valeur.toUInt(&ok);
            if (!ok)
                return std::nullopt;
        } else {
            // Every other name lands here, in file order, and a repeated name is added again.
            bloc.Chaines.emplace_back(QString::fromUtf8(nom), QString::fromUtf8(valeur));
        }
    }
    return std::nullopt;   // no end line: not a block
}

std::optional<TKWEBlocVersion> KWEInfosVersionBloc::BlocExecutable()
{
    if (!KWEBlocVersion)
        return std::nullopt;
    const QByteArray tout(KWEBlocVersion);
    const QByteArray m = Marqueur();
    // The marker must open the linked text; only BlocFichier searches for it at other positions.
    if (!tout.startsWith(m))
        return std::nullopt;
    return Analyser(tout.mid(m.size()));
}

std::optional<TKWEBlocVersion> KWEInfosVersionBloc::BlocFichier(const QString& fichier)
{
    QFile f(fichier);
    if (fichier.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() <= 0)
        return std::nullopt;
    // The mapping lasts no longer than f, so nothing returned may point into it; the text is
    // copied before it is parsed.
    const uchar* donnees = f.map(0, f.size());
    if (!donnees)
        return std::nullopt;
    const qsizetype taille = static_cast<qsizetype>(f.size());
    const QByteArray m = Marqueur();
    const QByteArrayView vue(reinterpret_cast<const char*>(donnees), taille);
    // A marker may turn up in a file without a valid block behind it. When Analyser refuses the
    // text, the search resumes one byte further instead of giving up.
    for (qsizetype pos = vue.indexOf(m); pos >= 0; pos = vue.indexOf(m, pos + 1)) {
        // The block is a C string: it ends at the first zero byte.
        const qsizetype debut = pos + m.size();
        const void* zero = std::memchr(donnees + debut, 0, static_cast<size_t>(taille - debut));
        // Without a zero byte the text runs to the end of the file, and Analyser still decides
        // whether it is a block.
        const qsizetype fin = zero ? static_cast<const uchar*>(zero) - donnees : taille;
        if (auto bloc = Analyser(QByteArray(vue.sliced(debut, fin - debut).data(), fin - debut)))
            return bloc;
    }
    return std::nullopt;
}
