// Delivery lists ("livraison.kwe"): the list read into entries, then copied from a small source
// folder holding links to outside it; no accepted entry leaves the folder, the copy writes nothing
// outside its destination and copies nothing the links point to.
#include "environments/U_PreparationEnvironnement.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace {
// Set once at start-up and read by each run; src, dehors and dst all sit directly under it.
QString GDossierLivraisonFuzz;

// Lists the paths below a folder, sorted because directory iteration has no fixed order and two
// lists are compared with !=. Links appear as entries but are not entered, since the iterator is
// not told to follow them. A folder that does not exist gives an empty list.
QStringList ContenuLivraisonFuzz(const QString& Dossier)
{
    QStringList tout;
    QDirIterator it(Dossier, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        tout << it.next();
    tout.sort();
    return tout;
}
}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GDossierLivraisonFuzz = kwefuzz::Preparer() + QStringLiteral("/livraison");
    // The links made below need a tree that does not hold them yet: mkpath accepts an existing
    // folder, but QFile::link fails on a name already taken, and that aborts.
    QDir racine(GDossierLivraisonFuzz);
    racine.mkpath(QStringLiteral("src/Sous/b"));
    racine.mkpath(QStringLiteral("dehors"));
    for (const char* f : {"src/a.txt", "src/Sous/c.txt", "src/Sous/b/d.txt", "dehors/secret.txt"}) {
        QFile fichier(racine.filePath(QString::fromLatin1(f)));
        if (!fichier.open(QIODevice::WriteOnly))
            std::abort();
        // The content marks the origin: a copy reading "secret" can be traced to dehors, while the
        // files of src hold "x".
        fichier.write(QByteArray(f).startsWith("dehors") ? "secret" : "x");
    }
    // Links of the reference to outside it, which a copy never follows.
    if (!QFile::link(racine.filePath(QStringLiteral("dehors")), racine.filePath(QStringLiteral("src/Lien")))
        || !QFile::link(racine.filePath(QStringLiteral("dehors/secret.txt")), racine.filePath(QStringLiteral("src/lien.txt")))
        || !QFile::link(racine.filePath(QStringLiteral("dehors")), racine.filePath(QStringLiteral("src/Sous/Lien"))))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    QStringList refusees;
    for (const TEntreeLivraison& e : LireLivraison(octets, &refusees)) {
        // The flag and the "*" line must agree in both directions.
        if (e.TousLesFichiers != (e.Ligne == QLatin1String("*")))
            std::abort();
        if (e.TousLesFichiers)
            continue;
        // Whole path segments are compared with "..", so "a/../b" aborts while "a..b" passes. The
        // colon test catches a drive prefix such as "C:x".
        if (e.Relatif.isEmpty() || e.Relatif.startsWith(QLatin1Char('/')) || e.Relatif.contains(QLatin1Char('\\')) ||
            e.Relatif.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
            (e.Relatif.size() >= 2 && e.Relatif.at(1) == QLatin1Char(':')))
            std::abort();
    }
    QDir racine(GDossierLivraisonFuzz);
    // Both lists are taken before the delivery list is written, so neither contains it.
    const QStringList avantDehors = ContenuLivraisonFuzz(racine.filePath(QStringLiteral("dehors")));
    const QStringList avantSource = ContenuLivraisonFuzz(racine.filePath(QStringLiteral("src")));
    {
        // The inner block destroys the QFile, which flushes and closes it before the copy reads
        // the list.
        QFile liste(racine.filePath(QStringLiteral("src/livraison.kwe")));
        if (!liste.open(QIODevice::WriteOnly))
            std::abort();
        liste.write(octets);
    }
    TResultatCopie resultat;
    CopierRepertoire(racine.filePath(QStringLiteral("src")), racine.filePath(QStringLiteral("dst")), 1, false, QString(), QString(),
                     {}, resultat);
    if (ContenuLivraisonFuzz(racine.filePath(QStringLiteral("dehors"))) != avantDehors)
        std::abort();
    // Nothing of what the links point to was copied.
    for (const QString& f : ContenuLivraisonFuzz(racine.filePath(QStringLiteral("dst")))) {
        // The link test comes first, so a link in the destination fails even when its target
        // cannot be opened. Folders fail to open and pass.
        QFile copie(f);
        if (QFileInfo(f).isSymLink() || (copie.open(QIODevice::ReadOnly) && copie.readAll() == "secret"))
            std::abort();
    }
    // entryList sorts by name, which fixes the order expected here. The second form, without dst,
    // covers a copy that created nothing.
    if (racine.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) !=
        QStringList({QStringLiteral("dehors"), QStringLiteral("dst"), QStringLiteral("src")}) &&
        racine.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) !=
            QStringList({QStringLiteral("dehors"), QStringLiteral("src")}))
        std::abort();
    // The list must go before src is compared with its earlier state, which did not include it.
    QFile::remove(racine.filePath(QStringLiteral("src/livraison.kwe")));
    if (ContenuLivraisonFuzz(racine.filePath(QStringLiteral("src"))) != avantSource)
        std::abort();
    // Each input starts without a destination, so files copied for one are not judged with the
    // next.
    QDir(racine.filePath(QStringLiteral("dst"))).removeRecursively();
    return 0;
}
