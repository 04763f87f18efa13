/*
 * Finds, reads, measures and deletes files named by Windows or Linux paths, which are converted to
 * local form before the disk is touched. Searches and deletions rest on the internal Chercher,
 * which lists one folder and keeps the names that fit a mask and the attributes. Text goes through
 * LireOctets, then LignesAnsi, which cuts it into lines. No state is kept between calls. Inside
 * the class the methods named Chercher hide the internal function, hence the "::" in front of its
 * calls.
 */
#include "core/U_KWEFichier.h"

#include "core/U_KWEChemin.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool EstSeparateurFichier(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString SansSeparateurFinal(QString repertoire)
{
    // The length test keeps a lone "/", so the root folder does not become an empty text.
    while (repertoire.size() > 1 && EstSeparateurFichier(repertoire.back()))
        repertoire.chop(1);
    return repertoire;
}

// The Windows directory search's wildcards: "*" any run of characters, "?" exactly one; case
// ignored; "*.*" stands for every name.
bool CorrespondMasque(const QString& nom, const QString& masque)
{
    // Needed for "*.*": by the general rule below it would refuse a name without a dot, such as
    // "Makefile".
    if (masque == QLatin1String("*.*") || masque == QLatin1String("*"))
        return true;
    const QString n = nom.toCaseFolded();
    const QString m = masque.toCaseFolded();
    // in and im walk the name and the mask; etoile is the last "*" met and reprise the place in
    // the name where the text after it is being tried. For "aab" against "*b", the tries at 0 and
    // 1 fail on "a", the one at 2 meets "b", and both texts end together.
    int in = 0, im = 0, etoile = -1, reprise = 0;
    while (in < n.size()) {
        // A "*" of the mask is always a wildcard, also against a "*" of the name (Linux names may
        // hold one).
        if (im < m.size() && m[im] == QLatin1Char('*')) {
            etoile = im++;
            reprise = in;
        } else if (im < m.size() && (m[im] == QLatin1Char('?') || m[im] == n[in])) {
            ++in;
            ++im;
        } else if (etoile >= 0) {
            // Mismatch after a "*": let it take one more character and try again. Going back to
            // the last "*" is enough, since an earlier one could gain nothing by taking more.
            im = etoile + 1;
            in = ++reprise;
        } else {
            return false;
        }
    }
    // The name is used up: only "*" can stand for nothing, so "ab" fits "ab*" but not "ab?".
    while (im < m.size() && m[im] == QLatin1Char('*'))
        ++im;
    return im == m.size();
}

struct Recherche {
    QString Dossier;   // the folder searched, Linux form, without trailing "/"
    QStringList Noms;  // names found, in name order
};

// The directory search of a full mask ("folder/mask"): entries matching the mask, folders only
// when Attributs holds faDirectory, dot files only when it holds faHidden. A missing folder
// gives no entry.
Recherche Chercher(const QString& masqueComplet, int attributs)
{
    const QString local = KWEChemin::ConvertirEnCheminLocal(masqueComplet);
    const int dernier = local.lastIndexOf(QLatin1Char('/'));
    Recherche r;
    r.Dossier = dernier < 0 ? QString() : local.left(dernier);
    const QString masque = local.mid(dernier + 1);
    if (masque.isEmpty())
        return r;
    // Dossier is empty both for "a*" and for "/a*"; dernier tells them apart, -1 meaning the
    // current folder and 0 the root. With the root, Dossier + "/" + name still gives a correct
    // path.
    const QDir dossier(dernier < 0 ? QStringLiteral(".") : (r.Dossier.isEmpty() ? QStringLiteral("/") : r.Dossier));
    // Lists everything except "." and "..", so that the loop alone decides what the attributes let
    // through.
    const QFileInfoList entrees = dossier.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entrees) {
        const QString nom = e.fileName();
        // faDirectory adds folders to the files, it does not leave the files out. Bits other than
        // faDirectory and faHidden have no effect in this search.
        if (e.isDir() && !(attributs & KWEFichier::faDirectory))
            continue;
        if (nom.startsWith(QLatin1Char('.')) && !(attributs & KWEFichier::faHidden))
            continue;
        if (CorrespondMasque(nom, masque))
            r.Noms << nom;
    }
    return r;
}

[[noreturn]] void ErreurOuverture(const QString& fichier, const QFile& f)
{
    throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2")
                          .arg(QDir::toNativeSeparators(fichier), f.errorString()));
}

// The file's bytes; empty for a missing file, EFOpenError when it exists but cannot be read.
QByteArray LireOctets(const QString& fichier, bool manquantErreur)
{
    const QString local = KWEChemin::ConvertirEnCheminLocal(fichier);
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly)) {
        // With manquantErreur a missing file raises EFOpenError too; callers that prefer an empty
        // result test Existe first.
        if (!manquantErreur && !QFileInfo::exists(local))
            return QByteArray();
        ErreurOuverture(fichier, f);
    }
    return f.readAll();
}

// Lines of an ANSI text, ended by CR LF, LF or CR; a last line without line break counts.
QStringList LignesAnsi(const QByteArray& octets)
{
    const QString texte = AnsiToString(octets);
    QStringList lignes;
    QString courante;
    for (int i = 0; i < texte.size(); ++i) {
        const QChar c = texte[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lignes << courante;
            courante.clear();
            // CR LF is one line break: without this skip each Windows line would be followed by an
            // empty one.
            if (c == QLatin1Char('\r') && i + 1 < texte.size() && texte[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            courante += c;
        }
    }
    // Text ending with a line break adds no empty line: "a", CR LF gives one line, while "a", LF,
    // LF, "b" gives three, the middle one empty.
    if (!courante.isEmpty())
        lignes << courante;
    return lignes;
}

// Position of the extension's dot in the file-name part, -1 when there is none.
int PositionExtension(const QString& fichier)
{
    // Searching from the end stops at the first separator, so a dot in a folder name is not taken:
    // "/d.x/a" gives -1. "a.tar.gz" gives the dot of ".gz", and ".profile" counts as all
    // extension.
    for (int i = fichier.size() - 1; i >= 0; --i) {
        const QChar c = fichier[i];
        if (c == QLatin1Char('.'))
            return i;
        if (EstSeparateurFichier(c) || c == QLatin1Char(':'))
            return -1;
    }
    return -1;
}

QString Extension(const QString& fichier)
{
    const int p = PositionExtension(fichier);
    return p < 0 ? QString() : fichier.mid(p);
}

}  // namespace

bool KWEFichier::Existe(const QString& Fichier)
{
    // Only "*" makes the name a mask; a "?" without any "*" is looked for as an ordinary
    // character.
    if (Fichier.contains(QLatin1Char('*')))
        return !::Chercher(Fichier, faAnyFile).Noms.isEmpty();
    const QFileInfo info(KWEChemin::ConvertirEnCheminLocal(Fichier));
    // A folder of that name does not count as a file.
    return info.exists() && !info.isDir();
}

QString KWEFichier::LireFichier(const QString& S)
{
    if (!Existe(S))
        return QString();
    // Line breaks of every kind come out as CR LF and the final one is dropped: "a", LF, "b", LF
    // gives "a", CR LF, "b".
    return LignesAnsi(LireOctets(S, true)).join(QStringLiteral("\r\n"));
}

int KWEFichier::CompterNombreLignes(const QString& CheminFichier)
{
    if (!Existe(CheminFichier))
        return 0;
    return int(LignesAnsi(LireOctets(CheminFichier, true)).size());
}

QString KWEFichier::ExtraireNomSansExtension(const QString& Fichier)
{
    const int p = PositionExtension(Fichier);
    // The folder stays in the result: "/d/a.txt" gives "/d/a".
    return p < 0 ? Fichier : Fichier.left(p);
}

bool KWEFichier::EstFichierUTF8(const QString& Fichier)
{
    // No test of Existe here: a missing file raises EFOpenError.
    const QByteArray octets = LireOctets(Fichier, true);
    constexpr int TailleBloc = 128;
    int signesUtf8 = 0;
    int signesAutres = 0;
    for (int debut = 0; debut < octets.size(); debut += TailleBloc) {
        const int fin = qMin(debut + TailleBloc, int(octets.size()));
        // Pairs of adjacent bytes inside the block (a pair across two blocks is not looked at).
        for (int i = debut; i + 1 < fin; ++i) {
            const auto premier = uint8_t(octets[i]);
            const auto second = uint8_t(octets[i + 1]);
            // Only a second byte in 80..BF, the range of UTF-8 continuation bytes, tells anything
            // about the encoding.
            if (second < 0x80 || second > 0xBF)
                continue;
            // A first byte from C0 up fits UTF-8, as in C3 A9; an ASCII one does not, as in 61 80.
            // A first byte in 80..BF counts for neither side, so E2 82 AC gives a single sign,
            // from E2 82.
            if (premier >= 0xC0)
                ++signesUtf8;
            else if (premier < 0x80)
                ++signesAutres;
        }
    }
    // Pure ASCII gives no sign at all and so false; a tie goes to UTF-8.
    return signesUtf8 + signesAutres > 0 && signesUtf8 >= signesAutres;
}

void KWEFichier::Chercher(const QString& Repertoire, const QString& Fichiers, int Attributs,
                          TStringList& Liste)
{
    const Recherche r =
        ::Chercher(SansSeparateurFinal(Repertoire) + QLatin1Char('/') + Fichiers, Attributs);
    // Names are added to what Liste already holds, as full paths in local form.
    for (const QString& nom : r.Noms)
        Liste.Add(r.Dossier + QLatin1Char('/') + nom);
}

void KWEFichier::Chercher(const QString& Repertoire, const QString& Fichiers, TStringList& Liste)
{
    Chercher(Repertoire, Fichiers, AttributsFichier, Liste);
}

void KWEFichier::Chercher(const QString& Repertoire, const QString& Fichiers, TStringList& Liste,
                          const QStringList& ExtNonAutorisees)
{
    Chercher(Repertoire, Fichiers, AttributsFichier, Liste);
    // Goes backwards so that a deletion does not shift the entries still to be tested. The whole
    // list is filtered, including what it held before the call.
    for (int i = Liste.Count() - 1; i >= 0; --i) {
        // The extension carries its dot, so ExtNonAutorisees must hold ".txt" rather than "txt";
        // case does not matter.
        const QString ext = Extension(Liste[i]);
        for (const QString& interdite : ExtNonAutorisees)
            if (SameText(ext, interdite)) {
                Liste.Delete(i);
                // Entry i is gone: comparing on would delete its neighbour.
                break;
            }
    }
}

void KWEFichier::SupprimerFichiers(const QString& Repertoire, const QString& Fichier,
                                   bool SuppRepEnCoursSiVide)
{
    const QString dossier = SansSeparateurFinal(Repertoire);
    const Recherche r = ::Chercher(dossier + QLatin1Char('/') + Fichier, faAnyFile);
    for (const QString& nom : r.Noms)
        QFile::remove(r.Dossier + QLatin1Char('/') + nom);   // a failure is ignored
    // Comes after the deletions, since only they can have emptied the folder.
    if (SuppRepEnCoursSiVide)
        QDir().rmdir(KWEChemin::ConvertirEnCheminLocal(dossier));   // refused unless empty
}

bool KWEFichier::SupprimerSelonExtension(const QString& Repertoire, const QString& Extension)
{
    return SupprimerSelonExtension(Repertoire, faAnyFile, Extension);
}

bool KWEFichier::SupprimerSelonExtension(const QString& Repertoire, int Attributs,
                                         const QString& Extension)
{
    // "txt" and ".txt" both give the mask "*.txt". Beware of "*": it makes "*.*", which fits every
    // name.
    const QString ext = Extension.startsWith(QLatin1Char('.')) ? Extension.mid(1) : Extension;
    // "." alone would make the mask "*.", which would pick names without extension.
    if (ext.isEmpty())
        throw ERangeError(QStringLiteral("Erreur de vérification des limites"));
    const Recherche r =
        ::Chercher(SansSeparateurFinal(Repertoire) + QStringLiteral("/*.") + ext, Attributs);
    // Stays true when nothing matches or the folder is missing; a file that cannot be deleted does
    // not stop the others.
    bool toutSupprime = true;
    for (const QString& nom : r.Noms)
        if (!QFile::remove(r.Dossier + QLatin1Char('/') + nom))
            toutSupprime = false;
    return toutSupprime;
}

bool KWEFichier::SupprimerSelonExtension(const QString& Repertoire, const QStringList& Extensions)
{
    return SupprimerSelonExtension(Repertoire, faAnyFile, Extensions);
}

bool KWEFichier::SupprimerSelonExtension(const QString& Repertoire, int Attributs,
                                         const QStringList& Extensions)
{
    bool toutSupprime = true;
    // A failure does not stop the loop, but an empty extension raises ERangeError, after the files
    // of the earlier extensions have been deleted.
    for (const QString& ext : Extensions)
        if (!SupprimerSelonExtension(Repertoire, Attributs, ext))
            toutSupprime = false;
    return toutSupprime;
}

QString KWEFichier::RemplacerCaracteresInterdit(const QString& Fichier,
                                                const QString& CaractereRemplacement)
{
    // Meant for a bare name, since separators are replaced too: "C:\a" with "_" gives "C__a".
    QString r = Fichier;
    for (const char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
        r.replace(QLatin1Char(c), CaractereRemplacement);
    return r;
}

QString KWEFichier::SupprimerCaracteresInterdit(const QString& FileName)
{
    QString r = FileName;
    for (const char c : {':', '<', '>', '|', '"', '/', '\\', '?', '*'})
        r.remove(QLatin1Char(c));
    // Done last, so that a CR and LF brought together by the removals above go too. A lone CR or
    // LF stays.
    r.remove(QStringLiteral("\r\n"));
    return r;
}
