/*
 * Exercises TFichierSur in real temporary folders and on a small disk that can be filled, to show
 * that a rewrite either replaces the whole file or leaves it as it was. New contents go to a
 * hidden temporary file beside the target until validation, so the tests look at the target's
 * bytes and also list its folder for leftovers. Links, folders and pipes met at the name are
 * refused with a precise errno. The last group covers appending, which respects a lock held on the
 * file and brings it back to its former length when the disk fills up.
 */
#include "platform/rtl/FichierSur.h"

#include "platform/rtl/Exception.h"

#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link at the name is described itself instead of what it points to. The mask
// drops the file type and keeps the permission bits. No mode is negative, so a failed lookup (-1)
// cannot match an expected one.
int ModeDe(const QString& chemin)
{
    struct stat e {};
    if (::lstat(QFile::encodeName(chemin).constData(), &e) != 0)
        return -1;
    return int(e.st_mode & 07777);
}

// The names a folder holds, hidden ones included.
QStringList Contenu(const QString& dossier)
{
    // Hidden is needed because the temporary files begin with a dot, and System because Qt leaves
    // pipes out without it. Sorting by name lets whole listings be compared.
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FichierSur, EcritUnNouveauFichierEtRemplaceUnAncienEnGardantSonMode)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("données.csv"));
    // Starts at -1 so that reading 0 afterwards proves a success sets the code.
    int erreur = -1;
    ASSERT_TRUE(TFichierSur::Enregistrer(f, "premier", erreur));
    EXPECT_EQ(erreur, 0);
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("premier"));
    // Sets a known mode by hand, which the next rewrite has to carry over to the file that takes
    // this one's place.
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0640), 0);
    ASSERT_TRUE(TFichierSur::Enregistrer(f, "second, plus long", erreur));
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("second, plus long"));
    EXPECT_EQ(ModeDe(f), 0640);
    // A mode asked for never widens the one of the file replaced.
    ASSERT_TRUE(TFichierSur::Enregistrer(f, "troisième", erreur, 0600));
    // The old mode 0640 limited by the requested 0600 gives 0600: the group loses its read bit.
    EXPECT_EQ(ModeDe(f), 0600);
    EXPECT_EQ(Contenu(d.path()), QStringList{QStringLiteral("données.csv")});   // no temporary file left
}

// What stands at the name, or as the folder, and is never written through.
struct CasNomRefuse {
    const char* Nom;
    const char* Cible;     // what the name is made of: "lien-fichier", "lien-dossier", "dossier", "fifo"
    bool DossierLien;      // the file's folder is itself a link to another one
    // The errno expected from both Enregistrer and Copier; Cause turns the same value into the
    // text looked for in the exception.
    int Erreur;
};
KWE_CAS_NOMME(CasNomRefuse, Nom)

class FichierSurNomRefuse : public ::testing::TestWithParam<CasNomRefuse> {};

// Puts each refused name through three entries, Enregistrer, Copier and EnregistrerOuLever, then
// verifies that the victim in the other folder kept its bytes and gained no neighbour.
TEST_P(FichierSurNomRefuse, NiEcritNiCopieAuTraversEtLaisseLaCibleIntacte)
{
    const CasNomRefuse& c = GetParam();
    QTemporaryDir d;
    const QString ailleurs = d.filePath(QStringLiteral("ailleurs"));
    const QString partage = d.filePath(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    ASSERT_TRUE(QDir().mkpath(partage));
    const QString victime = QDir(ailleurs).filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    QString dossier = partage;
    // Here the folder is the link, so victim.txt is an ordinary file reached through it. A look at
    // the last part of the path alone would not notice.
    if (c.DossierLien) {
        dossier = d.filePath(QStringLiteral("lien-dossier"));
        ASSERT_TRUE(QFile::link(ailleurs, dossier));
    }
    QString nom = QDir(dossier).filePath(QStringLiteral("victime.txt"));
    const QString cible = QString::fromUtf8(c.Cible);
    if (cible == QLatin1String("lien-fichier")) {
        nom = QDir(dossier).filePath(QStringLiteral("bilan.det"));
        ASSERT_TRUE(QFile::link(victime, nom));
    } else if (cible == QLatin1String("lien-dossier")) {
        nom = QDir(dossier).filePath(QStringLiteral("Reponse"));
        ASSERT_TRUE(QFile::link(ailleurs, nom));
    } else if (cible == QLatin1String("dossier")) {
        nom = QDir(dossier).filePath(QStringLiteral("sous"));
        ASSERT_TRUE(QDir().mkpath(nom));
    } else if (cible == QLatin1String("fifo")) {
        // Opening a pipe for writing normally waits for a reader, and none comes here. If this
        // case hangs instead of failing, the pipe was opened before its type was known.
        nom = QDir(dossier).filePath(QStringLiteral("tube"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(nom).constData(), 0600), 0);
    }
    // Taken once the case is set up, so that a difference at the end can only come from the calls
    // under test.
    const QStringList avant = Contenu(ailleurs);

    int erreur = 0;
    EXPECT_FALSE(TFichierSur::Enregistrer(nom, "écrasé", erreur));
    EXPECT_EQ(erreur, c.Erreur);
    // The source is an ordinary readable file, so the refusal of the copy comes from the
    // destination.
    const QString source = d.filePath(QStringLiteral("source.txt"));
    kwetest::WriteFile(source, "copie");
    EXPECT_FALSE(TFichierSur::Copier(source, nom, erreur));
    EXPECT_EQ(erreur, c.Erreur);
    try {
        TFichierSur::EnregistrerOuLever(nom, "écrasé");
        // Records the failure without leaving the test, so the checks on the victim below still
        // run.
        ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().contains(TFichierSur::Cause(c.Erreur))) << e.Message().toStdString();
    }

    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    EXPECT_EQ(Contenu(ailleurs), avant);
    // Only the .tmp names are compared, since this folder may also hold the link, folder or pipe
    // made for the case.
    EXPECT_EQ(Contenu(partage).filter(QStringLiteral(".tmp")), QStringList());
}

// A link gives ELOOP even when it leads to a folder, and EISDIR is kept for a real folder: the
// name is judged before what it points to.
INSTANTIATE_TEST_SUITE_P(
    Noms, FichierSurNomRefuse,
    ::testing::Values(CasNomRefuse{"lien_vers_un_fichier", "lien-fichier", false, ELOOP},
                      CasNomRefuse{"lien_vers_un_dossier", "lien-dossier", false, ELOOP},
                      CasNomRefuse{"dossier_au_nom", "dossier", false, EISDIR},
                      CasNomRefuse{"tube_nomme", "fifo", false, EINVAL},
                      CasNomRefuse{"dossier_qui_est_un_lien", "", true, ELOOP}),
    kwetest::NomDuCas());

// Covers the reading side: a source that is a link is refused by Copier, which must not create the
// destination either, and by Lire.
TEST(FichierSur, NeCopieNiNeLitUneSourceQuiEstUnLien)
{
    QTemporaryDir d;
    const QString secret = d.filePath(QStringLiteral("secret.txt"));
    kwetest::WriteFile(secret, "secret");
    const QString lien = d.filePath(QStringLiteral("base.mdb"));
    ASSERT_TRUE(QFile::link(secret, lien));
    int erreur = 0;
    EXPECT_FALSE(TFichierSur::Copier(lien, d.filePath(QStringLiteral("copie.mdb")), erreur));
    EXPECT_EQ(erreur, ELOOP);
    EXPECT_FALSE(QFileInfo::exists(d.filePath(QStringLiteral("copie.mdb"))));
    // Filled beforehand, so that finding it empty shows a failed read clears the buffer and leaves
    // no stale bytes to be taken for contents.
    QByteArray lu = "x";
    EXPECT_FALSE(TFichierSur::Lire(lien, lu, erreur));
    EXPECT_EQ(erreur, ELOOP);
    EXPECT_TRUE(lu.isEmpty());
    // The same file read by its own name succeeds, so the two failures above were due to the link.
    ASSERT_TRUE(TFichierSur::Lire(secret, lu, erreur));
    EXPECT_EQ(lu, QByteArray("secret"));
}

TEST(FichierSur, UneCopieGardeLeModeDeSaSourceDesSonPremierOctet)
{
    QTemporaryDir d;
    const QString base = d.filePath(QStringLiteral("D_COMPTA.MDB"));
    // 300 KiB of binary data. The loop stores i * 7 cut to a byte, which runs through all 256
    // values (i = 37 gives 259, kept as 3), so a stop at a zero byte or a changed line break would
    // show.
    QByteArray gros(300 * 1024, '\0');
    for (int i = 0; i < gros.size(); ++i)
        gros[i] = char(i * 7);
    kwetest::WriteFile(base, gros);
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0600), 0);
    const QString copie = d.filePath(QStringLiteral("D_COMPTA.AOK"));
    // The old copy is readable by everyone (0644) while the source is private (0600). The new copy
    // must end at 0600, or the copy would expose what the source protects.
    kwetest::WriteFile(copie, "ancienne copie lisible par tous");
    ASSERT_EQ(::chmod(QFile::encodeName(copie).constData(), 0644), 0);
    int erreur = 0;
    ASSERT_TRUE(TFichierSur::Copier(base, copie, erreur)) << erreur;
    EXPECT_EQ(kwetest::ReadFile(copie), gros);
    EXPECT_EQ(ModeDe(copie), 0600);
}

TEST(FichierSur, UnDisquePleinLaisseLeFichierTelQuelEtDitPourquoi)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString f = disque.Fichier(QStringLiteral("variables.csv"));
    const QByteArray ancien = "Matricule;Nom\r\n0001;MARTIN\r\n";
    // Written before Remplir, while there is still room; this is the content that each failure
    // below has to leave in place.
    kwetest::WriteFile(f, ancien);
    disque.Remplir();
    // Small and large contents: a small one must fail as surely as a large one.
    for (const qsizetype taille : {qsizetype(10), qsizetype(16 * 1024), qsizetype(200 * 1024)}) {
        int erreur = 0;
        // Ten bytes can wait in a buffer and meet the full disk only when flushed, so success
        // cannot be judged from the write alone. Each size must give false, ENOSPC and the old
        // contents.
        EXPECT_FALSE(TFichierSur::Enregistrer(f, QByteArray(taille, 'n'), erreur)) << taille;
        EXPECT_EQ(erreur, ENOSPC) << taille;
        EXPECT_EQ(kwetest::ReadFile(f), ancien) << taille;
    }
    try {
        TFichierSur s(f);
        // The result of write is ignored, as code handed only a QIODevice might do; the full disk
        // must still come out as an exception by the time Valider is done.
        s.Peripherique()->write(QByteArray(40 * 1024, 'p'));
        s.Valider();
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(f), ancien);
    // A file already on the disk serves as the source, since there is no room left to write
    // another.
    const QString source = disque.Fichier(QStringLiteral(".remplissage"));
    int erreur = 0;
    EXPECT_FALSE(TFichierSur::Copier(source, f, erreur));
    EXPECT_EQ(erreur, ENOSPC);
    EXPECT_EQ(kwetest::ReadFile(f), ancien);
    EXPECT_EQ(Contenu(disque.Chemin()).filter(QStringLiteral(".tmp")), QStringList());
}

TEST(FichierSur, UnFichierNonValideNeRemplaceRien)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("etat.pdf"));
    kwetest::WriteFile(f, "ancien");
    {
        // Valider is not called in this block, so the end of the scope has to remove the temporary
        // file and leave the old contents.
        TFichierSur s(f);
        s.Ecrire("début d'un nouveau");
        EXPECT_TRUE(QFileInfo::exists(s.CheminTemporaire()));
    }   // abandoned: an exception went through, say
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("ancien"));
    EXPECT_EQ(Contenu(d.path()), QStringList{QStringLiteral("etat.pdf")});
    {
        TFichierSur s(f);
        // Writing through the device is an alternative to Ecrire; the pieces follow one another
        // and write returns the bytes taken, 8 then 7. Valider comes after the last one, since it
        // puts the file in place.
        QIODevice* p = s.Peripherique();
        EXPECT_EQ(p->write("nouveau "), 8);
        EXPECT_EQ(p->write("contenu"), 7);
        s.Valider();
    }
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("nouveau contenu"));
}

// What rewrites stopped midway left beside a file (their hidden temporary files, a random name
// each) is removed; the file itself, the temporary files of other files and names of another form
// stay. The routine's own temporary file has that form: one under way is removed too, which is
// why a caller makes sure none is.
TEST(FichierSur, RetireLesTemporairesDesReecrituresArretees)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("installation.kwe"));
    kwetest::WriteFile(f, "ancien");
    // Near misses that must stay: no random part, an empty one, capitals in it, another file's
    // name, no leading dot, and something after .tmp.
    const QStringList autres{QStringLiteral(".installation.kwe.tmp"),     QStringLiteral(".installation.kwe..tmp"),
                             QStringLiteral(".installation.kwe.AB1.tmp"), QStringLiteral(".autre.kwe.ab1.tmp"),
                             QStringLiteral("installation.kwe.ab1.tmp"),  QStringLiteral(".installation.kwe.ab1.tmp.bak")};
    for (const QString& n : autres)
        kwetest::WriteFile(d.filePath(n), "autre");
    kwetest::WriteFile(d.filePath(QStringLiteral(".installation.kwe.k3z9q1.tmp")), "reste");
    TFichierSur s(f);
    s.Ecrire("nouveau");
    ASSERT_TRUE(QFileInfo::exists(s.CheminTemporaire()));
    // Two are removed: the leftover k3z9q1 and the temporary file of s, still being written.
    EXPECT_EQ(TFichierSur::SupprimerTemporairesRestes(f), 2);
    EXPECT_FALSE(QFileInfo::exists(s.CheminTemporaire()));
    // With its temporary file gone, s has nothing to put in place, so it must throw and leave the
    // old file.
    EXPECT_THROW(s.Valider(), Exception);
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("ancien"));
    QStringList restent = autres;
    restent << QStringLiteral("installation.kwe");
    // Contenu answers in name order, so the expected names are sorted too.
    restent.sort();
    EXPECT_EQ(Contenu(d.path()), restent);
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(TFichierSur::SupprimerTemporairesRestes(d.filePath(QStringLiteral("absent/x"))), 0);
}

}   // namespace

namespace {

// The first call creates the file and the second adds after it. The listing shows that no lock or
// temporary file stays beside it.
TEST(FichierSurAjout, CreeLeFichierPuisAjouteALaFin)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("ECR.IN"));
    TFichierSur::Ajouter(f, "1\r\n");
    TFichierSur::Ajouter(f, "3\r\n");
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("1\r\n3\r\n"));
    EXPECT_EQ(Contenu(d.path()), QStringList{QStringLiteral("ECR.IN")});
}

TEST(FichierSurAjout, NAjoutePasAuTraversDUnLienNiDansUnDossier)
{
    QTemporaryDir d;
    const QString cible = d.filePath(QStringLiteral("cible"));
    kwetest::WriteFile(cible, "intact");
    ASSERT_TRUE(QFile::link(cible, d.filePath(QStringLiteral("lien"))));
    // An append opens an existing file, so following the link would change the target; the refusal
    // must come before a byte is written.
    EXPECT_THROW(TFichierSur::Ajouter(d.filePath(QStringLiteral("lien")), "x"), EFCreateError);
    ASSERT_TRUE(QDir(d.path()).mkdir(QStringLiteral("dossier")));
    EXPECT_THROW(TFichierSur::Ajouter(d.filePath(QStringLiteral("dossier")), "x"), EFCreateError);
    EXPECT_EQ(kwetest::ReadFile(cible), QByteArray("intact"));
}

TEST(FichierSurAjout, UnVerrouTenuAilleursFaitEchouerApresLeDelai)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("ECR.IN"));
    kwetest::WriteFile(f, "avant");
    // Another holder of the file's lock (another process would hold it the same way).
    const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file, not to the process, so this second descriptor conflicts with
    // the one Ajouter opens even within one process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The last argument limits the wait for the lock. When it runs out the call throws and adds
    // nothing.
    EXPECT_THROW(TFichierSur::Ajouter(f, "après", TFichierSur::ModeParDefaut, 200), EWriteError);
    ::close(fd);
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("avant"));
    // Closing the descriptor released the lock, so the same file accepts an append again.
    TFichierSur::Ajouter(f, "+");
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("avant+"));
}

TEST(FichierSurAjout, UnDisquePleinRameneLeFichierASaLongueur)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString f = disque.Fichier(QStringLiteral("ECR.IN"));
    TFichierSur::Ajouter(f, "bloc 1\r\n");
    disque.Remplir(100);
    try {
        // Part of these 64 KiB may reach the disk before room runs out. Those bytes must be cut
        // off again, leaving the 8 bytes of the first block.
        TFichierSur::Ajouter(f, QByteArray(64 * 1024, 'x'));
        FAIL() << "ajout accepté sur un disque plein";
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(f), QByteArray("bloc 1\r\n"));
}

}  // namespace
