// KWEFichier on real files in a temporary folder: wildcards, reading ANSI text, UTF-8 detection,
// searching with attribute masks and forbidden extensions, deleting, cleaning names.
#include "core/U_KWEFichier.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a new temporary folder, which QTemporaryDir deletes together with the fixture, so
// files left by one test can't be seen by the next.
class KWEFichierTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on an invalid
    // folder path.
    void SetUp() override { ASSERT_TRUE(FDossier.isValid()); }
    // The name is appended as it is, without checking that it exists, so masks, subfolder paths
    // and absent files can go through here too.
    QString Chemin(const QString& nom) const { return FDossier.path() + QLatin1Char('/') + nom; }
    // The single default byte suits tests that look at names alone. Tests on content pass their
    // own bytes.
    void Ecrire(const QString& nom, const QByteArray& octets = QByteArray("x"))
    {
        kwetest::WriteFile(Chemin(nom), octets);
    }
    // mkpath also succeeds when the folder is already there. ASSERT_TRUE needs a function
    // returning void, and leaves this helper rather than the calling test.
    void CreerDossier(const QString& nom) { ASSERT_TRUE(QDir(FDossier.path()).mkpath(nom)); }
    // Comparing QStringList values checks the order of the entries as well as their presence.
    static QStringList Textes(const TStringList& l) { return l.ToQStringList(); }

    QTemporaryDir FDossier;
};

TEST_F(KWEFichierTest, ExisteAvecEtSansJoker)
{
    Ecrire(QStringLiteral("Compta.TXT"));
    CreerDossier(QStringLiteral("sousdossier"));
    CreerDossier(QStringLiteral("vide"));
    // A "*" switches Existe from a plain file test to a search through the folder's entries. The
    // search ignores case and counts folders, so "*.txt" finds Compta.TXT, while the plain name
    // "compta.txt" does not.
    const struct {
        QString Fichier;
        bool Attendu;
    } cas[] = {
        {Chemin(QStringLiteral("*.txt")), true},          // case ignored by the mask
        {Chemin(QStringLiteral("comp*")), true},
        {Chemin(QStringLiteral("sous*")), true},          // only a folder matches: it counts
        {Chemin(QStringLiteral("*.csv")), false},
        {Chemin(QStringLiteral("vide/*")), false},        // "." and ".." are not entries
        {Chemin(QStringLiteral("absent/*")), false},
        {Chemin(QStringLiteral("Compta.TXT")), true},
        {Chemin(QStringLiteral("compta.txt")), false},    // a plain name keeps its case
        {Chemin(QStringLiteral("sousdossier")), false},   // a folder is no file
        {Chemin(QStringLiteral("Compta.TX?")), false},    // "?" is no wildcard here
        {QDir::toNativeSeparators(FDossier.path()).replace(QLatin1Char('/'), QLatin1Char('\\'))
             + QStringLiteral("\\Compta.TXT"),
         true},                                           // backslashes accepted
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEFichier::Existe(c.Fichier), c.Attendu) << c.Fichier.toStdString();
}

TEST_F(KWEFichierTest, LireFichierEtCompterNombreLignes)
{
    // CR LF, LF and CR each end a line, and the text comes back joined with CR LF without the last
    // line end. "un\r\n\r\n" holds the lines "un" and "", so it reads as "un\r\n" and counts 2.
    // The bytes are read as CP1252, where E9 is "é" and 80 is "€".
    const struct {
        const char* Nom;
        QByteArray Octets;
        QString Texte;
        int Lignes;
    } cas[] = {
        {"fins_melangees", QByteArray("un\r\ndeux\ntrois\rquatre"), QStringLiteral("un\r\ndeux\r\ntrois\r\nquatre"), 4},
        {"fin_finale", QByteArray("un\r\n"), QStringLiteral("un"), 1},
        {"ligne_vide_finale", QByteArray("un\r\n\r\n"), QStringLiteral("un\r\n"), 2},
        {"vide", QByteArray(), QString(), 0},
        {"ansi", QByteArray("caf\xE9 \x80"), QStringLiteral("café €"), 1},
    };
    for (const auto& c : cas) {
        const QString nom = QString::fromUtf8(c.Nom);
        Ecrire(nom, c.Octets);
        EXPECT_EQ(KWEFichier::LireFichier(Chemin(nom)), c.Texte) << c.Nom;
        EXPECT_EQ(KWEFichier::CompterNombreLignes(Chemin(nom)), c.Lignes) << c.Nom;
    }
    // For both calls a missing file is the same as an empty one, whereas EstFichierUTF8 throws on
    // it.
    EXPECT_EQ(KWEFichier::LireFichier(Chemin(QStringLiteral("absent"))), QString());
    EXPECT_EQ(KWEFichier::CompterNombreLignes(Chemin(QStringLiteral("absent"))), 0);
}

TEST(KWEFichier, ExtraireNomSansExtension)
{
    // The cut is made at the last dot, provided it comes after the last separator, "/" or "\\". So
    // "archive.tar.gz" loses ".gz" alone, and the folder part is kept in the result.
    const struct {
        const char* Fichier;
        const char* Attendu;
    } cas[] = {
        {"/srv/dossier/fichier.txt", "/srv/dossier/fichier"},
        {"archive.tar.gz", "archive.tar"},
        {"C:\\a.b\\c", "C:\\a.b\\c"},   // the dot is in the folder part
        {"/srv/a.b/c", "/srv/a.b/c"},
        {"sans", "sans"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEFichier::ExtraireNomSansExtension(QString::fromUtf8(c.Fichier)),
                  QString::fromUtf8(c.Attendu))
            << c.Fichier;
}

TEST_F(KWEFichierTest, EstFichierUTF8)
{
    // The answer comes from weighing signs, not from validating the text: UTF-8 pairs are counted
    // against bytes that contradict UTF-8. Pure ASCII has no pair and gives false, although it is
    // valid UTF-8. In "a_cheval" the 127 letters put C3 last in the first block and A9 first in
    // the second.
    const struct {
        const char* Nom;
        QByteArray Octets;
        bool Attendu;
    } cas[] = {
        {"utf8", QByteArray("caf\xC3\xA9"), true},
        {"ascii", QByteArray("rien que de l'ASCII"), false},
        // CP1252 "n°": an ASCII byte before a continuation byte is a non-UTF-8 sign.
        {"ansi", QByteArray("n\xB0 1 et caf\xE9"), false},
        // One UTF-8 sign against one other sign: at least as many, so UTF-8.
        {"egalite", QByteArray("n\xB0 caf\xC3\xA9"), true},
        // The only UTF-8 pair straddles two 128-byte blocks: it is not looked at.
        {"a_cheval", QByteArray(127, 'a') + QByteArray("\xC3\xA9"), false},
    };
    for (const auto& c : cas) {
        Ecrire(QString::fromUtf8(c.Nom), c.Octets);
        EXPECT_EQ(KWEFichier::EstFichierUTF8(Chemin(QString::fromUtf8(c.Nom))), c.Attendu) << c.Nom;
    }
    // No answer would be right for a file that can't be opened, so the call throws instead of
    // returning false.
    EXPECT_THROW(KWEFichier::EstFichierUTF8(Chemin(QStringLiteral("absent"))), EFOpenError);
}

TEST_F(KWEFichierTest, ChercherSelonAttributsEtExtensionsInterdites)
{
    // "a.tmpx" is there to show that an extension is compared whole, and ".cache" to follow a
    // hidden file through the different masks.
    for (const char* nom : {"b.tmp", "a.tmpx", "c.TXT", ".cache"})
        Ecrire(QString::fromUtf8(nom));
    CreerDossier(QStringLiteral("sous"));
    const QString d = FDossier.path();

    TStringList fichiers;
    // Without an attribute mask, hidden files are listed and folders are not. The folder is
    // accepted with or without a separator at its end.
    KWEFichier::Chercher(d + QLatin1Char('/'), QStringLiteral("*"), fichiers);
    EXPECT_EQ(Textes(fichiers), (QStringList{d + "/.cache", d + "/a.tmpx", d + "/b.tmp", d + "/c.TXT"}));

    TStringList avecDossiers;
    // An explicit mask replaces the default one: faDirectory brings in "sous" but loses the hidden
    // ".cache". Ordinary files are listed under either mask.
    KWEFichier::Chercher(d, QStringLiteral("*"), KWEFichier::faDirectory, avecDossiers);
    EXPECT_EQ(Textes(avecDossiers), (QStringList{d + "/a.tmpx", d + "/b.tmp", d + "/c.TXT", d + "/sous"}));

    // The list is not emptied first, and the filter applies to all of it.
    TStringList filtres;
    filtres.Add(QStringLiteral("/ailleurs/ancien.Tmp"));
    filtres.Add(QStringLiteral("/ailleurs/garde.txt"));
    // The forbidden ".TMP" ignores case, so it removes the earlier "ancien.Tmp" as well as the
    // "b.tmp" just found. Entries that were already in the list stay ahead of the new ones. A
    // backslash also serves as the final separator.
    KWEFichier::Chercher(d + QLatin1Char('\\'), QStringLiteral("*.*"), filtres, {QStringLiteral(".TMP")});
    EXPECT_EQ(Textes(filtres), (QStringList{QStringLiteral("/ailleurs/garde.txt"), d + "/.cache",
                                            d + "/a.tmpx", d + "/c.TXT"}));

    TStringList absent;
    // A missing folder adds nothing and raises nothing.
    KWEFichier::Chercher(d + QStringLiteral("/absent"), QStringLiteral("*"), absent);
    EXPECT_EQ(absent.Count(), 0);
}

// Names that Linux allows and Windows does not: a "*" in the name is matched by the mask's
// wildcard like any other character.
TEST_F(KWEFichierTest, ChercherUnNomTenantUneEtoile)
{
    for (const char* nom : {"D_PAIE***2019.MDB", "D_PAIE2021.MDB", "D_PAIE*.LDB", "X*Y.MDB"})
        Ecrire(QString::fromUtf8(nom));
    const QString d = FDossier.path();
    // One "*" in the mask covers a run of any characters, so "d_paie*2019.mdb" spans the three
    // stars in the name. Unlike in Existe, "?" is a wildcard here and stands for one character, in
    // this case the star of "X*Y.MDB".
    const struct {
        const char* Masque;
        QStringList Attendu;
    } cas[] = {
        {"D_PAIE*.MDB", {d + "/D_PAIE***2019.MDB", d + "/D_PAIE2021.MDB"}},
        {"d_paie*2019.mdb", {d + "/D_PAIE***2019.MDB"}},
        {"*.LDB", {d + "/D_PAIE*.LDB"}},
        {"X?Y.MDB", {d + "/X*Y.MDB"}},
        {"X*.MDB", {d + "/X*Y.MDB"}},
    };
    for (const auto& c : cas) {
        // Chercher appends to the list it is given, so each mask needs a new one.
        TStringList trouves;
        KWEFichier::Chercher(d, QString::fromUtf8(c.Masque), trouves);
        EXPECT_EQ(Textes(trouves), c.Attendu) << c.Masque;
    }
}

TEST_F(KWEFichierTest, SupprimerSelonExtensionAvecOuSansPoint)
{
    // The files are written again on each pass because the previous one deleted two of them.
    for (const char* ext : {"tmp", ".tmp"}) {
        Ecrire(QStringLiteral("a.tmp"));
        Ecrire(QStringLiteral("b.TMP"));
        Ecrire(QStringLiteral("c.tmpx"));
        // The dot is optional and case is ignored, but the extension must match whole, so "c.tmpx"
        // survives "tmp".
        EXPECT_TRUE(KWEFichier::SupprimerSelonExtension(FDossier.path(), QString::fromUtf8(ext))) << ext;
        EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("a.tmp")))) << ext;
        EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("b.TMP")))) << ext;
        EXPECT_TRUE(QFile::exists(Chemin(QStringLiteral("c.tmpx")))) << ext;
    }
    // Nothing left to delete is a success; a folder that matches is a failure.
    EXPECT_TRUE(KWEFichier::SupprimerSelonExtension(FDossier.path(), QStringLiteral("tmp")));
    CreerDossier(QStringLiteral("d.bak"));
    Ecrire(QStringLiteral("e.log"));
    // A false result does not mean that nothing was done: e.log is gone while d.bak is still
    // there. Callers can't take it as a sign that the folder is unchanged.
    EXPECT_FALSE(KWEFichier::SupprimerSelonExtension(FDossier.path(),
                                                     QStringList{QStringLiteral("log"), QStringLiteral("bak")}));
    EXPECT_FALSE(QFile::exists(Chemin(QStringLiteral("e.log"))));
    EXPECT_TRUE(QDir(Chemin(QStringLiteral("d.bak"))).exists());
    // Without the folder attribute the folder is not picked at all.
    EXPECT_TRUE(KWEFichier::SupprimerSelonExtension(FDossier.path(), KWEFichier::AttributsFichier,
                                                    QStringLiteral("bak")));

    // An empty extension and a lone dot name nothing to select by. They are refused with an
    // exception before they could be taken for a mask.
    EXPECT_THROW(KWEFichier::SupprimerSelonExtension(FDossier.path(), QString()), ERangeError);
    EXPECT_THROW(KWEFichier::SupprimerSelonExtension(FDossier.path(), QStringLiteral(".")), ERangeError);
}

TEST_F(KWEFichierTest, SupprimerFichiersPuisLeDossierVide)
{
    CreerDossier(QStringLiteral("travail"));
    Ecrire(QStringLiteral("travail/a.log"));
    Ecrire(QStringLiteral("travail/b.log"));
    Ecrire(QStringLiteral("travail/garde.txt"));
    const QString travail = Chemin(QStringLiteral("travail"));

    // The last argument asks for the folder itself to be removed, which happens if the deletion
    // leaves it empty. Here garde.txt does not match "*.log" and so holds it back.
    KWEFichier::SupprimerFichiers(travail, QStringLiteral("*.log"), true);
    EXPECT_FALSE(QFile::exists(travail + QStringLiteral("/a.log")));
    EXPECT_TRUE(QFile::exists(travail + QStringLiteral("/garde.txt")));
    EXPECT_TRUE(QDir(travail).exists());   // not empty: kept

    // "*" takes the remaining garde.txt, so this time the folder is empty and goes too.
    KWEFichier::SupprimerFichiers(travail + QLatin1Char('/'), QStringLiteral("*"), true);
    EXPECT_FALSE(QDir(travail).exists());
    // A missing folder is no error.
    KWEFichier::SupprimerFichiers(travail, QStringLiteral("*"), true);
}

TEST(KWEFichier, CaracteresInterdits)
{
    EXPECT_EQ(KWEFichier::RemplacerCaracteresInterdit(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"), QStringLiteral("_")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
    EXPECT_EQ(KWEFichier::RemplacerCaracteresInterdit(QStringLiteral("x:y"), QString()), QStringLiteral("xy"));
    EXPECT_EQ(KWEFichier::SupprimerCaracteresInterdit(QStringLiteral("a:b<c>d|e\"f/g\\h?i*j")),
              QStringLiteral("abcdefghij"));
    // CR LF is removed as a pair. A CR or LF standing alone is left in place, so the result can
    // still contain line breaks.
    EXPECT_EQ(KWEFichier::SupprimerCaracteresInterdit(QStringLiteral("l1\r\nl2\rl3\nl4")),
              QStringLiteral("l1l2\rl3\nl4"));
}

}  // namespace
