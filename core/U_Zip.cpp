/*
 * Makes and extracts zip archives through libzip, and gzip files through zlib. A new archive
 * passes through a TArchiveNeuve: OuvrirArchiveNeuve ties libzip to a temporary file, entries are
 * queued, and FermerArchiveNeuve has them compressed and then puts the result in place. Extraction
 * first checks the password, the entry names and the configured limits, then writes each file
 * through its own TFichierSur. The warning handler and the limits set by the program are shared by
 * the whole process. Creation failures are thrown as exceptions, while extraction reports its
 * refusals through AvertirZip and returns false.
 */
#include "core/U_Zip.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "core/U_Zip_Plages.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <zip.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// A static local is built on first use, so a handler can be set even from another file's static
// initialisation.
KWEZip::TSurAvertissement& Afficheur()
{
    static KWEZip::TSurAvertissement afficheur;
    return afficheur;
}

// The log entry is written first and does not depend on a handler being set, so a warning leaves a
// trace even when nothing displays it.
void AvertirZip(const QString& message)
{
    KWELog::Signaler(QStringLiteral("KWEZip : ") + message);
    if (Afficheur())
        Afficheur()(message);
}

// Paths read from settings may use either separator.
QString Normaliser(const QString& chemin)
{
    QString s = chemin;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// zip_discard drops pending changes without writing them. Any early return or exception before
// zip_close therefore abandons a new archive instead of completing it halfway.
struct FermerZip {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, FermerZip>;

struct FermerFichierZip {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using FichierZipPtr = std::unique_ptr<zip_file_t, FermerFichierZip>;

// Where libzip writes a new archive: the temporary file of a TFichierSur, at the places libzip asks
// for (it goes back to complete each entry's header). An archive is always made anew here, so it
// is never read back; it takes its name's place only at TFichierSur::Valider.
struct TDestinationZip {
    // Owned here and closed by the destructor; -1 means not opened yet. Copying is forbidden
    // because two owners would close the same descriptor, and because libzip holds this object's
    // address.
    int Fd = -1;
    zip_error_t Erreur;
    int Numero = 0;          // the first system error
    bool Retiree = false;    // libzip asked for the archive's removal (it holds no entry)
    TDestinationZip() { zip_error_init(&Erreur); }
    ~TDestinationZip()
    {
        zip_error_fini(&Erreur);
        if (Fd >= 0)
            ::close(Fd);
    }
    TDestinationZip(const TDestinationZip&) = delete;
    TDestinationZip& operator=(const TDestinationZip&) = delete;
};

// libzip calls this for every operation on the destination, with `etat` pointing to the
// TDestinationZip. A failure is stored in Erreur and answered with -1; libzip then fetches the
// details through ZIP_SOURCE_ERROR.
zip_int64_t RappelDestinationZip(void* etat, void* donnees, zip_uint64_t taille, zip_source_cmd_t commande)
{
    auto* d = static_cast<TDestinationZip*>(etat);
    const auto echec = [d](int code, int numero) {
        zip_error_set(&d->Erreur, code, numero);
        if (d->Numero == 0)
            d->Numero = numero;
        return zip_int64_t(-1);
    };
    switch (commande) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // libzip takes a read error with ENOENT as "no such file", which together with ZIP_CREATE
    // makes it start an empty archive instead of trying to read one.
    case ZIP_SOURCE_STAT: return echec(ZIP_ER_READ, ENOENT);   // nothing there yet: made anew
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&d->Erreur, donnees, taille);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
        // Writing starts from an empty file at offset 0, so nothing from an earlier attempt can
        // remain after the new content.
        if (::ftruncate(d->Fd, 0) != 0 || ::lseek(d->Fd, 0, SEEK_SET) < 0)
            return echec(ZIP_ER_WRITE, errno);
        d->Retiree = false;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const char* p = static_cast<const char*>(donnees);
        zip_uint64_t fait = 0;
        // write may accept fewer bytes than asked, so the loop resumes at p + fait: if 3000 of
        // 8000 bytes go through, the next call offers the other 5000. An interrupted call is
        // retried, and a write of zero bytes counts as an I/O error, since looping on it might
        // never end.
        while (fait < taille) {
            const ssize_t n = ::write(d->Fd, p + fait, size_t(taille - fait));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return echec(ZIP_ER_WRITE, n < 0 ? errno : EIO);
            fait += zip_uint64_t(n);
        }
        return zip_int64_t(taille);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // The macro checks that libzip passed a block large enough for the seek arguments;
        // otherwise it sets Erreur itself and gives null, hence the plain -1.
        const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, donnees, taille, &d->Erreur);
        if (!args)
            return -1;
        if (::lseek(d->Fd, off_t(args->offset), args->whence) < 0)
            return echec(ZIP_ER_SEEK, errno);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t position = ::lseek(d->Fd, 0, SEEK_CUR);
        return position < 0 ? echec(ZIP_ER_TELL, errno) : zip_int64_t(position);
    }
    case ZIP_SOURCE_COMMIT_WRITE: return 0;   // put in place by TFichierSur::Valider
    case ZIP_SOURCE_ROLLBACK_WRITE: {
        // The result is ignored on purpose: the archive has already been given up, and the
        // temporary file does not take the final name without Valider.
        const int vide = ::ftruncate(d->Fd, 0);
        Q_UNUSED(vide);
        return 0;
    }
    // Only noted here. FermerArchiveNeuve removes the file, once zip_close has succeeded.
    case ZIP_SOURCE_REMOVE: d->Retiree = true; return 0;
    default: return echec(ZIP_ER_OPNOTSUPP, 0);   // reading: never asked, the archive is new
    }
}

// A new archive for a file name: libzip writes it into the temporary file of Sortie.
struct TArchiveNeuve {
    // Members are destroyed in reverse order: the zip is discarded, then the descriptor is closed,
    // then the temporary file's owner goes. Keep this order of declaration, since each one uses
    // those above it.
    std::unique_ptr<TFichierSur> Sortie;
    TDestinationZip Destination;
    ZipPtr Zip;   // closed before the destination it writes to
};

// Opens a new archive to replace Fichier; false with the cause (a link at the name, a folder that
// cannot take a file, ...), nothing written.
bool OuvrirArchiveNeuve(const QString& Fichier, TArchiveNeuve& A, QString& Cause)
{
    try {
        A.Sortie = std::make_unique<TFichierSur>(Fichier);
    } catch (const Exception& e) {
        Cause = e.Message();
        return false;
    }
    // libzip writes through a descriptor of its own on the temporary file. O_NOFOLLOW makes the
    // opening fail if a link stands at that path, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    A.Destination.Fd = ::open(QFile::encodeName(A.Sortie->CheminTemporaire()).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (A.Destination.Fd < 0) {
        Cause = TFichierSur::Cause(errno);
        return false;
    }
    zip_error_t erreur;
    zip_error_init(&erreur);
    // The source keeps the address of A.Destination, so A has to stay where it is until its Zip is
    // closed or discarded. The deleted copy operations of TDestinationZip also prevent a
    // TArchiveNeuve from being copied or moved.
    zip_source_t* source = zip_source_function_create(RappelDestinationZip, &A.Destination, &erreur);
    zip_t* z = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &erreur) : nullptr;
    if (!z) {
        // zip_open_from_source takes over the source only when it succeeds; after a failure it
        // still has to be freed here.
        if (source)
            zip_source_free(source);
        Cause = QString::fromUtf8(zip_error_strerror(&erreur));
        zip_error_fini(&erreur);
        return false;
    }
    zip_error_fini(&erreur);
    A.Zip.reset(z);
    return true;
}

// Writes the archive and puts it in its name's place; false with the cause (a full disk, ...),
// the file of that name then as it was. An archive without entries removes the file of that name,
// as libzip does.
bool FermerArchiveNeuve(TArchiveNeuve& A, QString& Cause)
{
    // The real work happens in this call: libzip reads the queued sources, compresses them and
    // writes through RappelDestinationZip. On failure the handle stays valid, so its error text
    // can still be read and ZipPtr discards it later.
    if (zip_close(A.Zip.get()) < 0) {
        Cause = A.Destination.Numero != 0 ? TFichierSur::Cause(A.Destination.Numero)
                                          : QString::fromUtf8(zip_strerror(A.Zip.get()));
        return false;
    }
    // A successful zip_close has already freed the handle, so letting ZipPtr discard it as well
    // would free it twice.
    A.Zip.release();   // closed: nothing left to discard
    if (A.Destination.Retiree) {
        // The path is copied before Sortie goes away, because it belongs to that object. Sortie is
        // dropped without Valider, so no empty archive takes the name. A file that was not there
        // to begin with (ENOENT) counts as removed.
        const QString chemin = A.Sortie->Chemin();
        A.Sortie.reset();
        if (::unlink(QFile::encodeName(chemin).constData()) != 0 && errno != ENOENT) {
            Cause = TFichierSur::Cause(errno);
            return false;
        }
        return true;
    }
    try {
        A.Sortie->Valider();
    } catch (const Exception& e) {
        Cause = e.Message();
        return false;
    }
    return true;
}

// Gives a null pointer when the file cannot be opened as an archive. The libzip code is not passed
// on, so callers can only tell success from failure.
ZipPtr OuvrirLecture(const QString& fichier)
{
    int erreur = 0;
    return ZipPtr(zip_open(QFile::encodeName(fichier).constData(), ZIP_RDONLY, &erreur));
}

// Whether the password opens the first entry (any password opens an archive without entries
// or whose first entry is not encrypted).
bool MotDePasseOuvrePremiereEntree(zip_t* z, const QString& motDePasse)
{
    if (zip_get_num_entries(z, 0) <= 0)
        return true;
    const QByteArray mdp = StringToAnsi(motDePasse);
    FichierZipPtr f(zip_fopen_index_encrypted(z, 0, 0, mdp.isEmpty() ? nullptr : mdp.constData()));
    if (!f)
        return false;
    // The classic encryption's check byte lets one wrong password in 256 through: read a little
    // so that the deflate stream or the checksum catches it.
    char tampon[4096];
    zip_int64_t n = 0;
    // The entry is read to its end because libzip compares the checksum only there: 0 then means
    // that the content is intact, and a negative value that decryption, inflation or the checksum
    // failed.
    while ((n = zip_fread(f.get(), tampon, sizeof tampon)) > 0) {
    }
    return n == 0;
}

// An entry name is safe when it stays below the destination: no absolute name, no drive, no
// ".." step.
bool NomEntreeSur(const QString& nom)
{
    // Backslashes are turned first, so "..\x" is caught like "../x". Steps are compared whole:
    // "a/../b" is refused while "a..b" passes. A colon in second place covers "C:/x" as well as
    // "C:x".
    const QString n = Normaliser(nom);
    if (n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return false;
    const QStringList parties = n.split(QLatin1Char('/'));
    return !parties.contains(QStringLiteral(".."));
}

bool EstDansDossier(const QString& dossierCanonique, const QString& chemin)
{
    // The added slash keeps a neighbour with the same beginning out: for "/data/out",
    // "/data/out/a" is inside but "/data/output" is not. Both paths must already be in absolute,
    // resolved form, since only text is compared.
    return chemin == dossierCanonique || chemin.startsWith(dossierCanonique + QLatin1Char('/'));
}

// Whether every existing step of the folder `relatif` below the destination stays inside it:
// a step that is a link leading elsewhere (or nowhere) would have folders made outside.
bool DossiersRestentDedans(const QString& racine, const QString& relatif)
{
    QString chemin = racine;
    for (const QString& pas : relatif.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        chemin += QLatin1Char('/') + pas;
        const QFileInfo info(chemin);
        // exists() follows links and is false for one that leads nowhere, so isSymLink() is asked
        // too. Such a link has an empty canonical path, which the next test refuses.
        if (!info.exists() && !info.isSymLink())
            return true;   // the rest is made new, below this step
        if (info.isSymLink() && !EstDansDossier(racine, info.canonicalFilePath()))
            return false;
    }
    return true;
}

// Limits set by the program through DefinirLimitesExtraction; while empty, LimitesExtraction reads
// the settings store.
std::optional<TLimitesExtractionZip>& LimitesDonnees()
{
    static std::optional<TLimitesExtractionZip> limites;
    return limites;
}

const QString KCleZip = QStringLiteral("Software\\MERIL-TASKA\\Global\\Zip");

// A limit of the settings store: the current user's value, else the machine's; a value that
// is not a positive number keeps the default.
qint64 LireLimite(const QString& nom, qint64 defaut)
{
    for (HKEY cle : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        bool ok = false;
        // An absent or non-numeric value fails the conversion, and 0 or a negative one is passed
        // over too. With "0" for the user and "500" for the machine, the result is 500.
        const qint64 v = KWERegistre::Lire(cle, KCleZip, nom).trimmed().toLongLong(&ok);
        if (ok && v > 0)
            return v;
    }
    return defaut;
}

// Why the archive goes beyond the limits; empty when it does not. Read from the sizes that the
// archive declares and from the places of its entries; what is written is counted again.
QString DepassementLimites(zip_t* z, const QString& archive, const TLimitesExtractionZip& limites)
{
    // Checks run from the cheapest to the dearest: the entry count, then each declared size, then
    // a second reading of the file for the places of the entries. The first limit passed gives the
    // text, which ExtraireArchive inserts into its warning.
    const zip_int64_t nombre = zip_get_num_entries(z, 0);
    if (nombre > limites.NombreEntreesMax)
        return Format(QStringLiteral("plus de %d entrées"), {limites.NombreEntreesMax});
    qint64 total = 0;
    for (zip_int64_t i = 0; i < nombre; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_COMP_SIZE))
            return QStringLiteral("taille d'une entrée illisible");
        const QString nom = QString::fromUtf8(st.name ? st.name : "");
        // Comparing with what is left avoids an overflow in total + st.size when an entry declares
        // a huge size. With a limit of 100 and 80 already counted, an entry of 30 exceeds the
        // remaining 20 and is refused. Since total never passes the limit, the difference does not
        // become negative.
        if (st.size > zip_uint64_t(limites.TailleTotaleMax - total))
            return Format(QStringLiteral("plus de %d octets à extraire"), {limites.TailleTotaleMax});
        total += qint64(st.size);
        // Entries up to TailleSansTaux are exempt from the ratio, as small files can compress very
        // well without giving much data. The division is on whole numbers and refuses at the limit
        // itself: 5000 bytes from 10 give 500, refused when the limit is 500. A compressed size of
        // 0 counts as 1 to avoid dividing by zero.
        if (qint64(st.size) > limites.TailleSansTaux
            && st.size / std::max<zip_uint64_t>(st.comp_size, 1) >= zip_uint64_t(limites.TauxCompressionMax))
            return Format(QStringLiteral("l'entrée \"%s\" est compressée plus de %d fois"),
                          {nom, limites.TauxCompressionMax});
    }
    QFile f(archive);
    std::vector<TPlageEntreeZip> plages;
    // The directory is read again by separate code, and its entry count must equal libzip's;
    // otherwise the ranges examined might not describe the entries that will be extracted.
    if (!f.open(QIODevice::ReadOnly) || !LirePlagesEntreesZip(f, plages) || qint64(plages.size()) != nombre)
        return QStringLiteral("répertoire de l'archive illisible");
    // Entries that share the same compressed bytes can make a small archive yield far more data
    // than its own size suggests, so an overlap is enough to refuse it.
    if (PlagesSeChevauchent(plages))
        return QStringLiteral("des entrées partagent leurs données");
    return QString();
}

// Passed to libzip as the state of its progress callback. It holds only addresses, so the two
// handlers and the list must outlive the zip_close that uses them.
struct TProgression {
    const KWEZip::TSurProgressionGlobal* Global = nullptr;
    const KWEZip::TSurProgressionFichier* Fichier = nullptr;
    const std::vector<QString>* Fichiers = nullptr;
    int Courant = -1;
};

void SurProgressionZip(zip_t*, double avancement, void* etat)
{
    auto* p = static_cast<TProgression*>(etat);
    if (*p->Global)
        (*p->Global)(avancement * 100.0);
    if (!*p->Fichier || p->Fichiers->empty())
        return;
    // libzip gives every entry an equal share of the overall progress.
    const double n = double(p->Fichiers->size());
    // With 4 files and an overall progress of 0.6, 0.6 * 4 = 2.4 gives index 2 at 40 %. At 1.0 the
    // product would give index 4, so it is held at 3, whose progress then comes out as 100 %.
    const int index = std::min(int(avancement * n), int(p->Fichiers->size()) - 1);
    // On moving to another file, the previous one is first reported at 100 %, since its last
    // report may have stopped short. Courant is -1 until a first file has been reported.
    if (index != p->Courant && p->Courant >= 0)
        (*p->Fichier)((*p->Fichiers)[size_t(p->Courant)], 100.0);
    p->Courant = index;
    (*p->Fichier)((*p->Fichiers)[size_t(index)], (avancement * n - index) * 100.0);
}

bool CorrespondMasqueZip(const QString& nom, const QString& masque)
{
    // The expression made from the mask is anchored at both ends, so the mask has to cover the
    // whole name: "*.txt" does not match "a.txt.bak". Case is ignored.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(masque),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(nom).hasMatch();
}

} // namespace

void KWEZip::DefinirSurAvertissement(TSurAvertissement afficheur) { Afficheur() = std::move(afficheur); }

TLimitesExtractionZip KWEZip::LimitesExtraction()
{
    // Limits set by the program replace the settings entirely. Otherwise the store is read at each
    // call, so a changed setting applies to the next extraction; TailleSansTaux is not read from
    // it and keeps its default.
    if (LimitesDonnees())
        return *LimitesDonnees();
    TLimitesExtractionZip l;
    l.TailleTotaleMax = LireLimite(QStringLiteral("TailleMaxExtraction"), l.TailleTotaleMax);
    l.TauxCompressionMax = LireLimite(QStringLiteral("TauxCompressionMax"), l.TauxCompressionMax);
    l.NombreEntreesMax = LireLimite(QStringLiteral("NombreEntreesMax"), l.NombreEntreesMax);
    return l;
}

void KWEZip::DefinirLimitesExtraction(std::optional<TLimitesExtractionZip> Limites)
{
    // An empty optional goes back to the limits of the settings store.
    LimitesDonnees() = Limites;
}

QString KWEZip::GetZipExtension() { return QStringLiteral(".zip"); }

QString KWEZip::AjouterExtensionZip(const QString& NomFichier) { return NomFichier + GetZipExtension(); }

// Queues each file that matches the masks, then has everything compressed at closing. It returns
// true or throws: there is no partial result, and one unreadable file abandons the whole archive.
// SurProgressionErreur is told the cause before the exception for failures on files and at
// closing, but not when the archive cannot be created.
bool KWEZip::ArchiverFichiers(const QString& FichierZip, const TStringList& ListeFichiersArch,
                              const QString& MotDePasse, const QString& Commentaire,
                              const QString& CheminRelatif, bool ArchiverRepertoire,
                              const TStringList* FichiersAExclure,
                              const TSurProgressionGlobal& SurProgressionGlobal,
                              const TSurProgressionFichier& SurProgressionFichier,
                              const TSurProgressionErreur& SurProgressionErreur)
{
    // Written beside the archive's name and put in its place once whole: a failure leaves the old
    // archive as it was, and a link at the name is never written through.
    TArchiveNeuve archive;
    QString cause;
    if (!OuvrirArchiveNeuve(Normaliser(FichierZip), archive, cause)) {
        KWELog::Signaler(QStringLiteral("KWEZip.ArchiverFichiers : ") + FichierZip + QStringLiteral(" : ") + cause);
        throw Exception(QStringLiteral("Création de l'archive zip impossible !"));
    }
    ZipPtr& z = archive.Zip;
    const QByteArray mdp = StringToAnsi(MotDePasse);
    const QByteArray commentaire = StringToAnsi(Commentaire);
    // The zip format stores the comment's length in 16 bits; without the cap, a length of 65536
    // would turn into 0 in the conversion.
    if (!commentaire.isEmpty())
        zip_set_archive_comment(z.get(), commentaire.constData(), zip_uint16_t(std::min<qsizetype>(commentaire.size(), 65535)));

    QStringList exclusions;
    if (FichiersAExclure)
        for (int i = 0; i < FichiersAExclure->Count(); ++i)
            if (!(*FichiersAExclure)[i].isEmpty())
                exclusions << Normaliser((*FichiersAExclure)[i]);
    const QString base = CheminRelatif.isEmpty() ? QString() : QDir::cleanPath(Normaliser(CheminRelatif));

    // Always ends in an exception, so the code after a call can rely on the tested value being
    // valid. Unwinding then discards the archive before it has been put in place.
    auto echec = [&](const QString& fichier, const QString& raison) {
        KWELog::Signaler(QStringLiteral("KWEZip.ArchiverFichiers : ") + fichier + QStringLiteral(" : ") + raison);
        if (SurProgressionErreur)
            SurProgressionErreur(fichier, raison);
        throw Exception(QStringLiteral("Compression du fichier impossible !"));
    };

    std::vector<QString> fichiers;
    for (int i = 0; i < ListeFichiersArch.Count(); ++i) {
        const QString masque = Normaliser(ListeFichiersArch[i]);
        if (masque.isEmpty())
            continue;
        const QFileInfo info(masque);
        QDir dossier = info.dir();
        // Wildcards count in the last step of the path only, and subfolders are not searched.
        // Sorting by name gives the entries a stable order. A mask without any match is an error,
        // whereas a mask whose files are all excluded adds nothing and goes on.
        const QStringList noms = dossier.entryList({info.fileName()},
                                                   QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (noms.isEmpty())
            echec(masque, QStringLiteral("aucun fichier ne correspond"));
        for (const QString& nom : noms) {
            const QString chemin = QDir::cleanPath(dossier.absoluteFilePath(nom));
            // Each exclusion is tried on the bare name and on the full path, so both "*.tmp" and a
            // complete path can be given.
            const bool exclu = std::any_of(exclusions.begin(), exclusions.end(), [&](const QString& m) {
                return CorrespondMasqueZip(nom, m) || CorrespondMasqueZip(chemin, m);
            });
            if (exclu)
                continue;
            // With CheminRelatif "/data/export", the file "/data/export/2020/a.txt" is stored as
            // "2020/a.txt", while "/tmp/b.txt", outside it, becomes "tmp/b.txt". Without
            // ArchiverRepertoire only "a.txt" remains. Leading slashes go because entry names must
            // be relative, as NomEntreeSur demands on extraction.
            QString stocke = nom;
            if (ArchiverRepertoire) {
                stocke = chemin;
                if (!base.isEmpty() && EstDansDossier(QDir(base).absolutePath(), chemin))
                    stocke = QDir(base).relativeFilePath(chemin);
                while (stocke.startsWith(QLatin1Char('/')))
                    stocke.remove(0, 1);
            }
            // The source only records the path: the content is read during zip_close. The file
            // must therefore stay in place until then, and a reading error shows up in
            // FermerArchiveNeuve.
            zip_source_t* source = zip_source_file(z.get(), QFile::encodeName(chemin).constData(), 0, -1);
            if (!source)
                echec(chemin, QString::fromUtf8(zip_strerror(z.get())));
            // Once added, the source belongs to the archive and must not be freed here; only a
            // refused one still does. With ZIP_FL_OVERWRITE, a file whose stored name is already
            // present takes the place of the earlier entry.
            const zip_int64_t index = zip_file_add(z.get(), stocke.toUtf8().constData(), source,
                                                   ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
                echec(chemin, QString::fromUtf8(zip_strerror(z.get())));
            }
            // Level 1 is deflate's fastest setting, trading some size for speed.
            zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
            if (!mdp.isEmpty()
                && zip_file_set_encryption(z.get(), zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, mdp.constData()) < 0)
                echec(chemin, QString::fromUtf8(zip_strerror(z.get())));
            fichiers.push_back(chemin);
        }
    }

    TProgression progression{&SurProgressionGlobal, &SurProgressionFichier, &fichiers};
    // The step of 0.01 limits the calls to about one per percent. `progression` is a local
    // variable and has to live until FermerArchiveNeuve returns, because the callback runs inside
    // it.
    if (SurProgressionGlobal || SurProgressionFichier)
        zip_register_progress_callback_with_state(z.get(), 0.01, SurProgressionZip, nullptr, &progression);
    if (!FermerArchiveNeuve(archive, cause))
        echec(FichierZip, cause);
    // A file gets its 100 % when the next one begins; the last has no successor, so it is
    // completed here.
    if (SurProgressionFichier && progression.Courant >= 0)
        SurProgressionFichier(fichiers[size_t(progression.Courant)], 100.0);
    return true;
}

// Archives a single file or mask under the rules of ArchiverFichiers, without exclusions or
// progress handlers.
bool KWEZip::ArchiverFichier(const QString& FichierZip, const QString& FichierAArchiver, const QString& MotDePasse,
                             const QString& Commentaire, const QString& CheminRelatif, bool ArchiverRepertoire)
{
    TStringList liste;
    liste.Add(FichierAArchiver);
    return ArchiverFichiers(FichierZip, liste, MotDePasse, Commentaire, CheminRelatif, ArchiverRepertoire);
}

// Refuses the whole archive when a check made beforehand fails; the destination folder may have
// been created by then, but no entry is written. Once writing has begun, an entry that fails is
// logged and the next ones still go ahead. The result is true only if nothing failed, and the user
// gets one general warning instead of one per file.
bool KWEZip::ExtraireArchive(const QString& FichierZip, const QString& CheminDecompression,
                             const QString& MotDePasse, bool AvecArborescence)
{
    const QString archive = Normaliser(FichierZip);
    if (!QFileInfo::exists(archive)) {
        AvertirZip(Format(QStringLiteral("Le fichier de compression \"%s\" n'existe pas !"), {FichierZip}));
        return false;
    }
    const QString destination = Normaliser(CheminDecompression);
    if (destination.isEmpty() || !QDir().mkpath(destination)) {
        AvertirZip(Format(QStringLiteral("Impossible de créer le répertoire de décompression \"%s\" !"),
                       {CheminDecompression}));
        return false;
    }
    ZipPtr z = OuvrirLecture(archive);
    if (!z) {
        AvertirZip(Format(QStringLiteral("Le fichier \"%s\" n'est pas une archive !"), {FichierZip}));
        return false;
    }
    // Without a password this test is skipped; encrypted entries then fail to open one by one in
    // the loop below.
    if (!MotDePasse.isEmpty() && !MotDePasseOuvrePremiereEntree(z.get(), MotDePasse)) {
        AvertirZip(QStringLiteral("Mot de passe de l'archive incorrect !"));
        return false;
    }
    // Resolved only after mkpath, because the canonical path of a folder that does not exist is
    // empty. The later containment tests compare against this link-free form.
    const QString racine = QFileInfo(destination).canonicalFilePath();
    const zip_int64_t nombre = zip_get_num_entries(z.get(), 0);

    // Every name is checked before anything is written.
    for (zip_int64_t i = 0; i < nombre; ++i) {
        const char* brut = zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString nom = brut ? QString::fromUtf8(brut) : QString();
        if (nom.isEmpty() || !NomEntreeSur(nom)) {
            AvertirZip(Format(QStringLiteral("L'archive \"%s\" contient un chemin non autorisé : \"%s\" !"),
                           {FichierZip, nom}));
            return false;
        }
    }

    // Taken once, so that the check beforehand and the counting during writing use the same
    // figures even if the settings change meanwhile.
    const TLimitesExtractionZip limites = LimitesExtraction();
    const QString depassement = DepassementLimites(z.get(), archive, limites);
    if (!depassement.isEmpty()) {
        AvertirZip(Format(QStringLiteral("L'archive \"%s\" n'est pas extraite : %s !"), {FichierZip, depassement}));
        return false;
    }

    const QByteArray mdp = StringToAnsi(MotDePasse);
    bool toutExtrait = true;
    qint64 totalEcrit = 0;
    for (zip_int64_t i = 0; i < nombre; ++i) {
        const QString nom = Normaliser(QString::fromUtf8(zip_get_name(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
        const bool estDossier = nom.endsWith(QLatin1Char('/'));
        if (estDossier && !AvecArborescence)
            continue;
        // Without the folder tree, "a/b.txt" goes to "b.txt" directly below the destination. Two
        // entries with the same last step then share one target, and the later one replaces the
        // earlier.
        const QString relatif = AvecArborescence ? nom : QFileInfo(nom).fileName();
        const QString cible = QDir::cleanPath(racine + QLatin1Char('/') + relatif);
        const QString parent = estDossier ? cible : QFileInfo(cible).path();
        // The order matters: mkpath follows links, so the existing steps are examined before
        // anything is created. The canonical path of the resulting parent is then checked again,
        // once it exists.
        if (!DossiersRestentDedans(racine, QFileInfo(relatif).path()) || !QDir().mkpath(parent)
            || !EstDansDossier(racine, QFileInfo(parent).canonicalFilePath())) {
            // A folder of the destination that is a link leading elsewhere, or that cannot be made.
            KWELog::Signaler(QStringLiteral("KWEZip.ExtraireArchive : ") + nom + QStringLiteral(" : dossier refusé"));
            toutExtrait = false;
            continue;
        }
        if (estDossier)
            continue;
        // A link standing where the file goes is removed: the file replaces it, and nothing is
        // ever written where the link leads.
        if (QFileInfo(cible).isSymLink() && !QFile::remove(cible)) {
            KWELog::Signaler(QStringLiteral("KWEZip.ExtraireArchive : ") + nom + QStringLiteral(" : lien non remplacé"));
            toutExtrait = false;
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(z.get(), zip_uint64_t(i), 0, &st);
        FichierZipPtr f(zip_fopen_index_encrypted(z.get(), zip_uint64_t(i), 0, mdp.isEmpty() ? nullptr : mdp.constData()));
        bool ok = bool(f);
        QString raison;
        try {
            // Written beside and renamed once whole; a file of that name stays as it was on a failure.
            TFichierSur sortie(cible);
            char tampon[65536];
            zip_int64_t n = 0;
            qint64 ecrit = 0;
            while (ok && (n = zip_fread(f.get(), tampon, sizeof tampon)) > 0) {
                // An entry that gives more than it declares is not what was checked above.
                ecrit += n;
                totalEcrit += n;
                if (quint64(ecrit) > st.size || totalEcrit > limites.TailleTotaleMax) {
                    raison = QStringLiteral("taille déclarée dépassée");
                    ok = false;
                    break;
                }
                sortie.Ecrire(QByteArrayView(tampon, qsizetype(n)));
            }
            // Only 0 is a proper end, reached after libzip has compared the checksum; a negative
            // value means damaged data or a wrong password. Valider comes after this test, so a
            // damaged entry does not replace an existing file.
            ok = ok && n == 0;
            if (ok)
                sortie.Valider();
        } catch (const Exception& e) {
            raison = e.Message();
            ok = false;
        }
        if (!ok) {
            KWELog::Signaler(QStringLiteral("KWEZip.ExtraireArchive : ") + nom + QStringLiteral(" : ")
                             + (raison.isEmpty() ? QString::fromUtf8(zip_strerror(z.get())) : raison));
            toutExtrait = false;
        }
    }
    if (!toutExtrait)
        AvertirZip(Format(QStringLiteral("Certains fichiers de l'archive \"%s\" n'ont pas pu être extraits !"), {FichierZip}));
    return toutExtrait;
}

bool KWEZip::ExtraireArchiveEnMemoire(const QString&, QByteArray&, const QString&)
{
    AvertirZip(QStringLiteral("Code non pris en charge !"));
    return false;
}

// Looks only at the first two bytes, the signature with which zip records begin. A file shorter
// than that gives false, and so does an archive with other data in front. A file that cannot be
// opened throws instead of returning false.
bool KWEZip::EstFichierZip(const QString& Fichier)
{
    QFile f(Normaliser(Fichier));
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(Format(QStringLiteral("Impossible d'ouvrir le fichier \"%s\" : %s"), {Fichier, f.errorString()}));
    return f.read(2) == "PK";
}

// Looks at the first entry only and drops its folders: "dir/a.txt" gives "a.txt", and a folder
// entry "dir/" gives an empty text. A missing file or an archive without entries also gives an
// empty text, without a warning.
QString KWEZip::RetournerNomFichierDansZip(const QString& FichierZip)
{
    const QString archive = Normaliser(FichierZip);
    if (!QFileInfo::exists(archive))
        return QString();
    ZipPtr z = OuvrirLecture(archive);
    if (!z) {
        AvertirZip(Format(QStringLiteral("Le fichier \"%s\" n'est pas une archive !"), {FichierZip}));
        return QString();
    }
    if (zip_get_num_entries(z.get(), 0) <= 0)
        return QString();
    const QString nom = Normaliser(QString::fromUtf8(zip_get_name(z.get(), 0, ZIP_FL_ENC_GUESS)));
    return nom.mid(nom.lastIndexOf(QLatin1Char('/')) + 1);
}

// Stays silent: a missing file or one that is not an archive is simply false. True does not prove
// that a password is needed, as an unencrypted first entry accepts any.
bool KWEZip::TesterMotDePasseZip(const QString& FichierZip, const QString& MotDePasse)
{
    const QString archive = Normaliser(FichierZip);
    if (!QFileInfo::exists(archive))
        return false;
    ZipPtr z = OuvrirLecture(archive);
    return z && MotDePasseOuvrePremiereEntree(z.get(), MotDePasse);
}

// Makes an archive of one file beside the source, named by appending Extension to its path.
// Failures are thrown, and an existing archive of that name is then left as it was.
void KWEZip::CompresserFichier(const QString& NomFichierSource, const QString& SourceEnregistrement,
                               const QString& Extension)
{
    const QString source = Normaliser(NomFichierSource);
    TArchiveNeuve archive;
    QString cause;
    if (!OuvrirArchiveNeuve(source + Extension, archive, cause))
        throw EFCreateError(Format(QStringLiteral("Impossible de créer le fichier \"%s\" : %s"), {source + Extension, cause}));
    ZipPtr& z = archive.Zip;
    const QString chemin = QFileInfo(source).absoluteFilePath();
    const QString base = QDir::cleanPath(QDir(Normaliser(SourceEnregistrement)).absolutePath());
    // With SourceEnregistrement "/data", the source "/data/kwe/a.txt" is stored as "kwe/a.txt".
    // Outside that folder the full path is kept, without its leading slash.
    QString stocke = EstDansDossier(base, chemin) ? QDir(base).relativeFilePath(chemin) : chemin;
    while (stocke.startsWith(QLatin1Char('/')))
        stocke.remove(0, 1);
    zip_source_t* src = zip_source_file(z.get(), QFile::encodeName(chemin).constData(), 0, -1);
    if (!src || zip_file_add(z.get(), stocke.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
        if (src)
            zip_source_free(src);
        throw EInOutError(Format(QStringLiteral("Impossible d'archiver \"%s\" : %s"),
                                 {NomFichierSource, QString::fromUtf8(zip_strerror(z.get()))}));
    }
    if (!FermerArchiveNeuve(archive, cause))
        throw EInOutError(Format(QStringLiteral("Impossible d'archiver \"%s\" : %s"), {NomFichierSource, cause}));
}

void KWEZip::CompresserFichierGZIP(const QString& NomFichierSource, const QString& NomFichierDest)
{
    QFile source(Normaliser(NomFichierSource));
    if (!source.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(QStringLiteral("Impossible d'ouvrir le fichier \"%s\" : %s"),
                                 {NomFichierSource, source.errorString()}));
    // Written beside the destination and renamed over it once complete (never through a link at
    // its name): a failure leaves the old destination as it was, and a destination that is the
    // source itself is read whole before it is replaced.
    TFichierSur dest(Normaliser(NomFichierDest));
    z_stream flux{};
    // windowBits 15 + 16: the gzip wrapper around the deflate stream.
    if (deflateInit2(&flux, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EInOutError(QStringLiteral("Compression gzip impossible"));
    // From here on deflateEnd runs on each way out, including the exceptions thrown by reading or
    // by dest.Ecrire.
    std::unique_ptr<z_stream, int (*)(z_stream*)> garde(&flux, deflateEnd);
    QByteArray entree;
    QByteArray sortie(65536, '\0');
    int mode = Z_NO_FLUSH;
    do {
        entree = source.read(65536);
        // An empty block means either the end of the file or a failed read; only the error state
        // tells them apart, and taking a failure for the end would produce a shortened but valid
        // gzip file.
        if (entree.isEmpty() && source.error() != QFileDevice::NoError)
            throw EInOutError(source.errorString());
        // Z_FINISH goes with the last block. An empty source reaches it at the first pass, which
        // still writes a complete gzip file with no content.
        mode = source.atEnd() || entree.isEmpty() ? Z_FINISH : Z_NO_FLUSH;
        flux.next_in = reinterpret_cast<Bytef*>(entree.data());
        flux.avail_in = uInt(entree.size());
        // A completely filled output buffer means that zlib may hold more, so deflate is called
        // again with the same mode. Space left over shows that the input block is used up and,
        // with Z_FINISH, that the stream and its trailer are complete.
        do {
            flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
            flux.avail_out = uInt(sortie.size());
            deflate(&flux, mode);
            const qint64 produit = sortie.size() - qint64(flux.avail_out);
            dest.Ecrire(QByteArrayView(sortie.constData(), produit));
        } while (flux.avail_out == 0);
    } while (mode != Z_FINISH);
    dest.Valider();
}

// Tells whether a zip archive holds an entry whose last step contains ".gz": "dir/a.gz" and
// "a.gz.old" both count. The search stops at the first one. A missing file gives false silently,
// while a file that is not an archive also raises a warning.
bool KWEZip::VerifierPresenceGZ(const QString& Fichier)
{
    const QString archive = Normaliser(Fichier);
    if (!QFileInfo::exists(archive))
        return false;
    ZipPtr z = OuvrirLecture(archive);
    if (!z) {
        AvertirZip(Format(QStringLiteral("Le fichier \"%s\" n'est pas une archive !"), {Fichier}));
        return false;
    }
    const zip_int64_t nombre = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < nombre; ++i)
        if (CorrespondMasqueZip(QFileInfo(Normaliser(QString::fromUtf8(zip_get_name(z.get(), zip_uint64_t(i),
                                                                                 ZIP_FL_ENC_GUESS))))
                                 .fileName(),
                             QStringLiteral("*.gz*")))
            return true;
    return false;
}
