// The journal of a write in place: its bytes (a journal cut while written reads as incomplete, a
// changed byte as damaged), its folder (the user's own, private) and what the next opening makes
// of a journal left beside a file: completed, dropped, set aside or refused, never through a link.
#include "tests/fixtures/TestSupport.h"

#include "core/U_KWEJournalEcriture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TJournalEcriture JournalExemple()
{
    TJournalEcriture j;
    j.Chemin = "/partage/paie/variables.csv";
    j.Peripherique = 0x0803;
    j.Inode = 1234567;
    j.Ancien = QByteArray("en-tete\r\n#1;ancien;1001;\r\n#2;reste;\r\n");
    j.Nouveau = QByteArray("en-tete\r\n#1;nouveau;1;\r\n");
    return j;
}

TEST(JournalEcritureOctetsTest, RelitCeQuIlEcrit)
{
    const TJournalEcriture j = JournalExemple();
    TJournalEcriture lu;
    ASSERT_EQ(KWEJournalEcriture::Decoder(KWEJournalEcriture::Encoder(j), lu), TEtatJournal::Complet);
    EXPECT_EQ(lu.Chemin, j.Chemin);
    EXPECT_EQ(lu.Peripherique, j.Peripherique);
    EXPECT_EQ(lu.Inode, j.Inode);
    EXPECT_EQ(lu.Ancien, j.Ancien);
    EXPECT_EQ(lu.Nouveau, j.Nouveau);
    // Empty contents too (a file emptied, or written from nothing).
    TJournalEcriture vide = j;
    vide.Ancien.clear();
    vide.Nouveau.clear();
    ASSERT_EQ(KWEJournalEcriture::Decoder(KWEJournalEcriture::Encoder(vide), lu), TEtatJournal::Complet);
    EXPECT_TRUE(lu.Ancien.isEmpty() && lu.Nouveau.isEmpty());
}

// A journal cut anywhere while it was written (every prefix, the empty one included) is
// incomplete: the file it names was not touched yet.
TEST(JournalEcritureOctetsTest, ChaquePrefixeEstIncomplet)
{
    const QByteArray octets = KWEJournalEcriture::Encoder(JournalExemple());
    for (qsizetype n = 0; n < octets.size(); ++n) {
        TJournalEcriture lu;
        EXPECT_EQ(KWEJournalEcriture::Decoder(octets.first(n), lu), TEtatJournal::Incomplet) << n;
        EXPECT_TRUE(lu.Chemin.isEmpty());
    }
}

// Any changed byte, a byte more, another mark: damaged (never taken for a journal to complete,
// nor for one cut while written).
TEST(JournalEcritureOctetsTest, ChaqueOctetChangeEstEndommage)
{
    const QByteArray octets = KWEJournalEcriture::Encoder(JournalExemple());
    for (qsizetype i = 0; i < octets.size(); ++i) {
        QByteArray change = octets;
        change[i] = char(change[i] ^ 0x01);
        TJournalEcriture lu;
        EXPECT_EQ(KWEJournalEcriture::Decoder(change, lu), TEtatJournal::Endommage) << i;
    }
    TJournalEcriture lu;
    EXPECT_EQ(KWEJournalEcriture::Decoder(octets + 'x', lu), TEtatJournal::Endommage);
    EXPECT_EQ(KWEJournalEcriture::Decoder(QByteArray("PAS UN JOURNAL DU TOUT"), lu), TEtatJournal::Endommage);
    EXPECT_EQ(KWEJournalEcriture::Decoder(QByteArray("KWEJ0"), lu), TEtatJournal::Endommage);
}

// ---- On disk ----

class JournalEcritureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees")));
        FFichier = Chemin("v.csv");
        kwetest::WriteFile(FFichier, FAncien);
    }
    void TearDown() override
    {
        KWEJournalEcriture::DefinirPointArret(nullptr);
        if (FAncienXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FAncienXdg);
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    // The journal a write of FNouveau would leave just before it touches the file.
    QByteArray JournalDe(const QString& Fichier) const
    {
        struct stat etat {};
        EXPECT_EQ(::stat(QFile::encodeName(Fichier).constData(), &etat), 0);
        TJournalEcriture j;
        j.Chemin = QFile::encodeName(QDir::cleanPath(QFileInfo(Fichier).absoluteFilePath()));
        j.Peripherique = etat.st_dev;
        j.Inode = etat.st_ino;
        j.Ancien = FAncien;
        j.Nouveau = FNouveau;
        return KWEJournalEcriture::Encoder(j);
    }
    void PoserJournal(const QByteArray& Octets)
    {
        ASSERT_TRUE(QDir().mkpath(KWEJournalEcriture::Repertoire()));
        ::chmod(QFile::encodeName(KWEJournalEcriture::Repertoire()).constData(), 0700);
        ::chmod(QFile::encodeName(Chemin("donnees/meril-taska")).constData(), 0700);
        kwetest::WriteFile(KWEJournalEcriture::CheminJournal(FFichier), Octets);
    }

    QTemporaryDir FDossier;
    QByteArray FAncienXdg;
    QString FFichier;
    const QByteArray FAncien = QByteArray("en-tete\r\n#1;ancien;1001;\r\n#2;deuxieme ligne plus longue;\r\n");
    const QByteArray FNouveau = QByteArray("en-tete\r\n#1;nouveau;1;\r\n");
};

// The write: the file holds the new content, no journal is left, the folder is the user's own
// and private, and the journal was so while it lived (read at the step where it is whole).
TEST_F(JournalEcritureTest, EcritSurPlaceParUnJournalPrive)
{
    static struct stat GEtatJournal;
    static bool GVu;
    GVu = false;
    static QByteArray GJournal;
    GJournal = QFile::encodeName(KWEJournalEcriture::CheminJournal(FFichier));
    KWEJournalEcriture::DefinirPointArret([](const char* Etape) {
        if (std::strcmp(Etape, "journal-ecrit") == 0)
            GVu = ::lstat(GJournal.constData(), &GEtatJournal) == 0;
    });
    int erreur = -1;
    bool journalImpossible = true, restaure = true;
    ASSERT_TRUE(KWEJournalEcriture::EcrireSurPlace(FFichier, FNouveau, erreur, journalImpossible, restaure));
    EXPECT_EQ(kwetest::ReadFile(FFichier), FNouveau);
    ASSERT_TRUE(GVu);
    EXPECT_TRUE(S_ISREG(GEtatJournal.st_mode));
    EXPECT_EQ(GEtatJournal.st_mode & 0777, 0600u);
    EXPECT_EQ(GEtatJournal.st_uid, ::geteuid());
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(KWEJournalEcriture::Repertoire()).constData(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFile::exists(KWEJournalEcriture::CheminJournal(FFichier)));
    EXPECT_EQ(KWEJournalEcriture::Repertoire(), Chemin("donnees/meril-taska/journaux"));
}

// A journals' folder that others may write, or a link in its place: no journal is written there,
// and the file is left untouched.
TEST_F(JournalEcritureTest, DossierDesJournauxNonPriveRefuse)
{
    for (const bool lien : {false, true}) {
        SCOPED_TRACE(lien ? "link" : "group-writable");
        QDir(Chemin("donnees")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Chemin("donnees/meril-taska")));
        if (lien) {
            ASSERT_TRUE(QDir().mkpath(Chemin("ailleurs")));
            ASSERT_TRUE(QFile::link(Chemin("ailleurs"), KWEJournalEcriture::Repertoire()));
        } else {
            ASSERT_TRUE(QDir().mkpath(KWEJournalEcriture::Repertoire()));
            ASSERT_EQ(::chmod(QFile::encodeName(KWEJournalEcriture::Repertoire()).constData(), 0777), 0);
        }
        int erreur = 0;
        bool journalImpossible = false, restaure = false;
        EXPECT_FALSE(KWEJournalEcriture::EcrireSurPlace(FFichier, FNouveau, erreur, journalImpossible, restaure));
        EXPECT_TRUE(journalImpossible);
        EXPECT_EQ(kwetest::ReadFile(FFichier), FAncien);
        EXPECT_TRUE(QDir(Chemin("ailleurs")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The opening before a file is read: what a journal left beside it gives.
struct CasReprise {
    const char* Nom;
    enum TJournal { Aucun, Complet, Coupe, Endommage, FichierRemplace, JournalLien, FichierLien } Journal;
    QByteArray Contenu;          // the file's content at the opening ("ancien", "nouveau", "melange")
    TRepriseJournal Reprise;
    const char* ContenuApres;    // the file's content after the opening
    bool JournalReste;           // the journal still at its place after the opening
};
KWE_CAS_NOMME(CasReprise, Nom)

class RepriseJournalTest : public JournalEcritureTest, public ::testing::WithParamInterface<CasReprise> {};

TEST_P(RepriseJournalTest, ApresOuverture)
{
    const CasReprise& cas = GetParam();
    auto contenu = [&](const QByteArray& nom) {
        return nom == "nouveau" ? FNouveau : nom == "melange" ? FNouveau + FAncien.mid(FNouveau.size()) : FAncien;
    };
    kwetest::WriteFile(FFichier, contenu(cas.Contenu));
    const QByteArray journal = JournalDe(FFichier);
    switch (cas.Journal) {
    case CasReprise::Aucun:
        break;
    case CasReprise::Complet:
        PoserJournal(journal);
        break;
    case CasReprise::Coupe:
        PoserJournal(journal.first(journal.size() / 2));
        break;
    case CasReprise::Endommage: {
        QByteArray change = journal;
        change[change.size() - 40] = char(change[change.size() - 40] ^ 0x20);
        PoserJournal(change);
        break;
    }
    case CasReprise::FichierRemplace: {
        PoserJournal(journal);
        // Another file at the path (a new inode, same content).
        const QByteArray octets = kwetest::ReadFile(FFichier);
        kwetest::WriteFile(Chemin("autre.csv"), octets);
        ASSERT_EQ(::rename(QFile::encodeName(Chemin("autre.csv")).constData(), QFile::encodeName(FFichier).constData()), 0);
        break;
    }
    case CasReprise::JournalLien:
        // The journal's name is a link to a file the user can write: never followed.
        PoserJournal(QByteArray());
        QFile::remove(KWEJournalEcriture::CheminJournal(FFichier));
        kwetest::WriteFile(Chemin("cible"), journal);
        ASSERT_TRUE(QFile::link(Chemin("cible"), KWEJournalEcriture::CheminJournal(FFichier)));
        break;
    case CasReprise::FichierLien: {
        // The file's name became a link: the journal is not written through it.
        PoserJournal(journal);
        const QByteArray octets = kwetest::ReadFile(FFichier);
        kwetest::WriteFile(Chemin("cible"), octets);
        QFile::remove(FFichier);
        ASSERT_TRUE(QFile::link(Chemin("cible"), FFichier));
        break;
    }
    }
    int erreur = 0;
    QString nomJournal;
    EXPECT_EQ(KWEJournalEcriture::Reprendre(FFichier, erreur, nomJournal, 200), cas.Reprise);
    EXPECT_EQ(kwetest::ReadFile(FFichier), contenu(cas.ContenuApres));
    EXPECT_EQ(QFileInfo::exists(KWEJournalEcriture::CheminJournal(FFichier)), cas.JournalReste);
    if (cas.Journal == CasReprise::FichierRemplace) {
        EXPECT_EQ(nomJournal, KWEJournalEcriture::CheminJournalEcarte(FFichier));
        EXPECT_EQ(kwetest::ReadFile(nomJournal), journal);
    }
    if (cas.Journal == CasReprise::JournalLien || cas.Journal == CasReprise::FichierLien)
        EXPECT_EQ(kwetest::ReadFile(Chemin("cible")), cas.Journal == CasReprise::JournalLien ? journal : FAncien);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, RepriseJournalTest,
    ::testing::Values(
        CasReprise{"SansJournal", CasReprise::Aucun, "ancien", TRepriseJournal::Aucune, "ancien", false},
        // Killed between the new content and the cut: completed.
        CasReprise{"CompletFichierMelange", CasReprise::Complet, "melange", TRepriseJournal::Achevee, "nouveau", false},
        // Killed before the file was touched, the journal whole: completed all the same.
        CasReprise{"CompletFichierAncien", CasReprise::Complet, "ancien", TRepriseJournal::Achevee, "nouveau", false},
        CasReprise{"CompletFichierNouveau", CasReprise::Complet, "nouveau", TRepriseJournal::Achevee, "nouveau", false},
        // Killed while the journal was written: the file untouched, the journal dropped.
        CasReprise{"JournalCoupe", CasReprise::Coupe, "ancien", TRepriseJournal::AvantModification, "ancien", false},
        // A damaged journal: the file, maybe half written, is left as it is and not opened.
        CasReprise{"JournalEndommage", CasReprise::Endommage, "melange", TRepriseJournal::Endommagee, "melange", true},
        // Another file at the path: the journal is not its own, set aside.
        CasReprise{"FichierRemplace", CasReprise::FichierRemplace, "ancien", TRepriseJournal::Ecartee, "ancien", false},
        CasReprise{"JournalEstUnLien", CasReprise::JournalLien, "melange", TRepriseJournal::Endommagee, "melange", true},
        CasReprise{"FichierEstUnLien", CasReprise::FichierLien, "ancien", TRepriseJournal::Impossible, "ancien", true}),
    kwetest::NomDuCas());

// A journal that a write running in another program holds: the opening waits for it, then says
// it could not complete it rather than read the file meanwhile.
TEST_F(JournalEcritureTest, JournalTenuParUneEcritureEnCours)
{
    kwetest::WriteFile(FFichier, FNouveau + FAncien.mid(FNouveau.size()));
    PoserJournal(JournalDe(FFichier));
    const int fd = ::open(QFile::encodeName(KWEJournalEcriture::CheminJournal(FFichier)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    int erreur = 0;
    QString nom;
    EXPECT_EQ(KWEJournalEcriture::Reprendre(FFichier, erreur, nom, 100), TRepriseJournal::Impossible);
    EXPECT_EQ(erreur, EWOULDBLOCK);
    ::close(fd);
    EXPECT_EQ(KWEJournalEcriture::Reprendre(FFichier, erreur, nom, 100), TRepriseJournal::Achevee);
    EXPECT_EQ(kwetest::ReadFile(FFichier), FNouveau);
}

}   // namespace
