// Filling an environment's folders from a reference environment, on real folders: the commons
// folder from Base, the delivery list with its three forms, refused entries, whole-folder copies
// with the plaquette bases, names found without case, failures reported.
#include "environments/U_PreparationEnvironnement.h"

#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder, removed with the fixture, in which a reference tree is
// written, a copy is run, and the result is judged twice: by the files found in the destination
// and by the TResultatCopie, which gathers the count of copied files and the error texts. Paths in
// the tests are relative to that folder and go through Chemin.
class PreparationEnvironnement : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes to paths built on a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(FDossierPreparation.isValid()); }
    QString Chemin(const QString& Relatif) const { return FDossierPreparation.filePath(Relatif); }
    // The default content serves where the name alone matters; a test gives its own content when
    // it must tell which source a copy came from.
    void Fichier(const QString& Relatif, const QByteArray& Contenu = "x") const
    {
        kwetest::WriteFile(Chemin(Relatif), Contenu);
    }
    // Every file under a folder, relative, sorted.
    QStringList Arborescence(const QString& Relatif) const
    {
        // Hidden files are included so that a leftover of that kind would show up. Empty folders
        // do not appear, and folders reached through a link are not entered, since the iterator is
        // not told to follow links; a link to a file is listed like a file.
        QStringList fichiers;
        const QString racine = Chemin(Relatif);
        QDirIterator it(racine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            fichiers << QDir(racine).relativeFilePath(it.next());
        // The iterator promises no order. The sort is case-sensitive, capitals before small
        // letters, and lists written by hand must follow it: "Sous/a.txt" comes before
        // "livraison.kwe", and "C_PAIE.MDB" before "C_PaieZX.mdb".
        fichiers.sort();
        return fichiers;
    }

private:
    QTemporaryDir FDossierPreparation;
};

// The flag after the destination decides what arrives besides the Base folder: with true, the two
// databases at the top plus the payroll and .inr files; with false, Base alone.
TEST_F(PreparationEnvironnement, LesCommunsRecoiventBaseLesDeuxBasesEtLesFichiersDePaie)
{
    // The reference: programs without Base, commons with two databases, a payroll file and other files.
    Fichier(QStringLiteral("ref/Commun/C_COMMUN.MDB"), "reference commun pleine");
    // Written in small letters here but expected as "C_PAIE.MDB", the spelling it has in Base.
    Fichier(QStringLiteral("ref/Commun/c_paie.mdb"), "reference paie pleine");
    Fichier(QStringLiteral("ref/Commun/C_PaieZX.mdb"), "paiezx");
    Fichier(QStringLiteral("ref/Commun/supplements.inr"), "inr");
    // Belongs to no copied kind, so it must be absent from the new folder.
    Fichier(QStringLiteral("ref/Commun/Autre.txt"));
    // The content "vide" differs from the "pleine" of the databases above, which tells an empty
    // base from a filled one after the copy.
    for (const char* nom : {"C_COMMUN.MDB", "C_PAIE.MDB", "C_COMPTA.MDB", "C_REVISION.MDB", "C_GRPERS.MDB", "C_PLAQPERS.MDB"})
        Fichier(QStringLiteral("ref/Commun/Base/") + QString::fromLatin1(nom), "vide");
    Fichier(QStringLiteral("ref/Commun/Base/prod_commun.ini"), "ini");
    // The programs folder exists but has no Base, so the one beside the commons has to be used.
    QDir().mkpath(Chemin(QStringLiteral("ref/Exe")));
    // Already in sorted order, because the last check compares it as it stands.
    const QStringList base = {QStringLiteral("Base/C_COMMUN.MDB"), QStringLiteral("Base/C_COMPTA.MDB"),
                              QStringLiteral("Base/C_GRPERS.MDB"), QStringLiteral("Base/C_PAIE.MDB"),
                              QStringLiteral("Base/C_PLAQPERS.MDB"), QStringLiteral("Base/C_REVISION.MDB"),
                              QStringLiteral("Base/prod_commun.ini")};

    TResultatCopie fichiers;
    PreparerRepertoireCommuns(Chemin(QStringLiteral("ref/Exe")), Chemin(QStringLiteral("ref/Commun")),
                              Chemin(QStringLiteral("nouveau/Commun")), true, fichiers);
    EXPECT_TRUE(fichiers.Reussie()) << fichiers.Erreurs.join(QLatin1Char('\n')).toStdString();
    // Seven files from Base and four at the top, eleven in all.
    QStringList attendu = base;
    attendu << QStringLiteral("C_COMMUN.MDB") << QStringLiteral("C_PAIE.MDB") << QStringLiteral("C_PaieZX.mdb")
            << QStringLiteral("supplements.inr");
    attendu.sort();
    EXPECT_EQ(Arborescence(QStringLiteral("nouveau/Commun")), attendu);
    // The top-level database comes from Base: a new environment must not start with the
    // reference's data.
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("nouveau/Commun/C_COMMUN.MDB"))), QByteArray("vide"));

    TResultatCopie serveurs;
    PreparerRepertoireCommuns(Chemin(QStringLiteral("ref/Exe")), Chemin(QStringLiteral("ref/Commun")),
                              Chemin(QStringLiteral("sql/Commun")), false, serveurs);
    EXPECT_TRUE(serveurs.Reussie());
    EXPECT_EQ(Arborescence(QStringLiteral("sql/Commun")), base);
}

TEST_F(PreparationEnvironnement, LaListeDeLivraisonCopieSesTroisFormesPuisElleMeme)
{
    // Holds the three forms and a blank line: "Sous\*" takes a folder with its subfolders, "*" the
    // files directly in the source, and the last line a single file. Both separators are accepted.
    Fichier(QStringLiteral("src/livraison.kwe"), "Sous\\*\r\n\r\n*\r\nDossier/Fichier.dat\r\n");
    Fichier(QStringLiteral("src/Sous/a.txt"));
    Fichier(QStringLiteral("src/Sous/b/c.txt"));
    Fichier(QStringLiteral("src/racine.exe"));
    // The case differs from the list's "Dossier/Fichier.dat"; the file is still found, and the
    // copy takes the list's spelling.
    Fichier(QStringLiteral("src/dossier/FICHIER.DAT"));
    // This file and the next are named by no line, and "*" does not go down into folders, so
    // neither may arrive.
    Fichier(QStringLiteral("src/dossier/non_liste.dat"));
    Fichier(QStringLiteral("src/NonListe/z.txt"));
    std::vector<int> pas;
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("src")), Chemin(QStringLiteral("dst")), 7, false, QString(), QString(),
                     [&](int p) { pas.push_back(p); }, r);
    EXPECT_TRUE(r.Reussie()) << r.Erreurs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Arborescence(QStringLiteral("dst")),
              (QStringList{QStringLiteral("Dossier/Fichier.dat"), QStringLiteral("Sous/a.txt"), QStringLiteral("Sous/b/c.txt"),
                           QStringLiteral("livraison.kwe"), QStringLiteral("racine.exe")}));
    // Three entries give three steps. The 7 passed above is the weight of a folder entry and comes
    // back once, although Sous holds two files; the other two count 1 each. The blank line and the
    // copy of the list itself add no step.
    EXPECT_EQ(pas, (std::vector<int>{7, 1, 1}));
}

// One line of a delivery list with its verdict. Relatif is compared for accepted lines only, so
// refused rows leave it empty.
struct CasEntreeLivraison {
    const char* Nom;
    const char* Ligne;
    bool Acceptee;
    const char* Relatif;
};
KWE_CAS_NOMME(CasEntreeLivraison, Nom)

class EntreeLivraison : public ::testing::TestWithParam<CasEntreeLivraison> {};

TEST_P(EntreeLivraison, EstAccepteeOuRefusee)
{
    const CasEntreeLivraison& cas = GetParam();
    QStringList refusees;
    // The line ending is added here, which keeps the rows readable. One line must give either one
    // entry or one refusal, not both and not neither.
    const QList<TEntreeLivraison> entrees = LireLivraison(QByteArray(cas.Ligne) + "\r\n", &refusees);
    // Fatal on purpose: first() below needs an entry in the list.
    ASSERT_EQ(entrees.size(), cas.Acceptee ? 1 : 0);
    EXPECT_EQ(refusees.size(), cas.Acceptee ? 0 : 1);
    if (cas.Acceptee)
        EXPECT_EQ(entrees.first().Relatif, QString::fromUtf8(cas.Relatif));
}

// Accepted lines come out with slashes and without the final "\*", so "*" alone gives an empty
// path, the source folder itself. Refused are the lines that leave the source: "a/../../x" goes
// down one level and up two, ending beside it. Absolute paths, drives and network shares are
// refused too, and so is "**", which is none of the three forms.
INSTANTIATE_TEST_SUITE_P(Lignes, EntreeLivraison,
                         ::testing::Values(CasEntreeLivraison{"sous_dossier", "Sous\\*", true, "Sous"},
                                           CasEntreeLivraison{"tout", "*", true, ""},
                                           CasEntreeLivraison{"fichier_profond", "a\\b\\c.dll", true, "a/b/c.dll"},
                                           CasEntreeLivraison{"remonte", "..\\x", false, ""},
                                           CasEntreeLivraison{"remonte_au_milieu", "a/../../x", false, ""},
                                           CasEntreeLivraison{"absolu_posix", "/etc/passwd", false, ""},
                                           CasEntreeLivraison{"absolu_windows", "C:\\Windows", false, ""},
                                           CasEntreeLivraison{"unc", "\\\\srv\\partage", false, ""},
                                           CasEntreeLivraison{"etoiles_seules", "**", false, ""}),
                         kwetest::NomDuCas());

TEST_F(PreparationEnvironnement, UneEntreeQuiRemonteEstSignaleeEtRienNeSortDuRepertoire)
{
    // Placed beside src, exactly where "..\secret.txt" leads, so following the entry would find a
    // real file.
    Fichier(QStringLiteral("secret.txt"));
    Fichier(QStringLiteral("src/livraison.kwe"), "..\\secret.txt\r\nok.txt\r\n");
    Fichier(QStringLiteral("src/ok.txt"));
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("src")), Chemin(QStringLiteral("dst")), 1, false, QString(), QString(), {}, r);
    // The refusal is one error quoting the entry as it was written, and it does not stop the rest:
    // ok.txt and the list are still copied.
    ASSERT_EQ(r.Erreurs.size(), 1);
    EXPECT_TRUE(r.Erreurs.first().contains(QStringLiteral("..\\secret.txt"))) << r.Erreurs.first().toStdString();
    EXPECT_EQ(Arborescence(QStringLiteral("dst")), (QStringList{QStringLiteral("livraison.kwe"), QStringLiteral("ok.txt")}));
    // Seen from dst the entry leads to this same place, so a started copy could have left its
    // working file here.
    EXPECT_FALSE(QFileInfo::exists(Chemin(QStringLiteral("secret.txt.copie-en-cours"))));
}

TEST_F(PreparationEnvironnement, UneCopieQuiEchoueEstSignalee)
{
    Fichier(QStringLiteral("src/livraison.kwe"), "a.txt\r\nSous\\*\r\n");
    Fichier(QStringLiteral("src/a.txt"));
    Fichier(QStringLiteral("src/Sous/b.txt"));
    // The destination is a file: nothing can be written under it.
    Fichier(QStringLiteral("dst"), "fichier");
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("src")), Chemin(QStringLiteral("dst")), 1, false, QString(), QString(), {}, r);
    EXPECT_FALSE(r.Reussie());
    EXPECT_EQ(r.Fichiers, 0);
    // One error for a.txt, one for Sous and one for the list itself: a failure does not end the
    // copy, each remaining item is tried and reported.
    EXPECT_EQ(r.Erreurs.size(), 3) << r.Erreurs.join(QLatin1Char('\n')).toStdString();
    // The file standing in the way is neither replaced nor emptied.
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("dst"))), QByteArray("fichier"));
}

TEST_F(PreparationEnvironnement, UnFichierManquantDeLaListeEstSignale)
{
    Fichier(QStringLiteral("src/livraison.kwe"), "a.txt\r\nmanquant.txt\r\n");
    Fichier(QStringLiteral("src/a.txt"));
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("src")), Chemin(QStringLiteral("dst")), 1, false, QString(), QString(), {}, r);
    // The missing file costs one error; the file listed before it and the list still arrive.
    ASSERT_EQ(r.Erreurs.size(), 1);
    EXPECT_TRUE(r.Erreurs.first().contains(QStringLiteral("manquant.txt")));
    EXPECT_EQ(Arborescence(QStringLiteral("dst")), (QStringList{QStringLiteral("a.txt"), QStringLiteral("livraison.kwe")}));
}

// Links are never followed: those of the reference are reported and skipped (their targets,
// outside the reference, are not copied), those already in the environment being prepared are
// not written through (the folders they point to are left as they were).
class LiensPreparation : public PreparationEnvironnement {
protected:
    // Sets up two groups of link targets. "dehors" is pointed to from the reference and must not
    // be copied; "victimes" is pointed to from the new environment and must not be written. The
    // contents are unlike those of the other files, so a copy can be recognised under whatever
    // name it took.
    void SetUp() override
    {
        PreparationEnvironnement::SetUp();
        Fichier(QStringLiteral("dehors/secret.txt"), "secret");
        Fichier(QStringLiteral("dehors/dossier/interne.txt"), "interne");
        Fichier(QStringLiteral("victimes/victime.txt"), "victime");
        // Left empty: a file written through a link to this folder would then appear in the
        // listing.
        QDir().mkpath(Chemin(QStringLiteral("victimes/dossier")));
        // Taken once the files exist and before a test adds its links; VerifierRienAuDehors
        // compares with these two lists.
        FAvantDehors = Arborescence(QStringLiteral("dehors"));
        FAvantVictimes = Arborescence(QStringLiteral("victimes"));
    }
    void Lien(const QString& Cible, const QString& Nom) const
    {
        // QFile::link does not create missing folders, so the parent of the link is made first.
        QDir().mkpath(QFileInfo(Chemin(Nom)).absolutePath());
        ASSERT_TRUE(QFile::link(Chemin(Cible), Chemin(Nom))) << Nom.toStdString();
    }
    // Nothing outside the new environment changed, nothing of the links' targets was copied.
    void VerifierRienAuDehors(const QString& Nouveau) const
    {
        EXPECT_EQ(Arborescence(QStringLiteral("dehors")), FAvantDehors);
        EXPECT_EQ(Arborescence(QStringLiteral("victimes")), FAvantVictimes);
        // The listing compares names alone; an overwritten file would keep its name, hence the
        // check of its content.
        EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("victimes/victime.txt"))), QByteArray("victime"));
        // Reading a file link in the new tree gives its target's content. The links to "victimes"
        // kept there read "victime", which passes, while a link or a copy leading to "dehors"
        // would fail.
        QDirIterator it(Chemin(Nouveau), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QByteArray contenu = kwetest::ReadFile(f);
            EXPECT_NE(contenu, QByteArray("secret")) << f.toStdString();
            EXPECT_NE(contenu, QByteArray("interne")) << f.toStdString();
        }
    }
    // Counts the errors worded with "lien symbolique" and leaves the others out, so it can be
    // lower than Erreurs.size().
    static int Liens(const TResultatCopie& r)
    {
        return int(r.Erreurs.filter(QStringLiteral("lien symbolique")).size());
    }
    QStringList FAvantDehors, FAvantVictimes;
};

TEST_F(LiensPreparation, LaListeDeLivraisonNeSuitAucunLien)
{
    // Each line meets a link in another way: the listed folder is one, the listed file is one, "*"
    // comes across one, Sous holds some, and "Vers\Fichier.dat" passes through one on its way.
    Fichier(QStringLiteral("src/livraison.kwe"), "Lien\\*\r\nlienfichier.txt\r\n*\r\nSous\\*\r\nVers\\Fichier.dat\r\n");
    Lien(QStringLiteral("dehors/dossier"), QStringLiteral("src/Lien"));
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("src/lienfichier.txt"));
    Fichier(QStringLiteral("src/racine.exe"), "exe");
    Fichier(QStringLiteral("src/Sous/a.txt"), "a");
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("src/Sous/b.txt"));
    Lien(QStringLiteral("dehors/dossier"), QStringLiteral("src/Sous/interne"));
    Lien(QStringLiteral("dehors"), QStringLiteral("src/Vers"));
    // The environment being prepared already holds links: to a file and to a folder elsewhere.
    Lien(QStringLiteral("victimes/victime.txt"), QStringLiteral("dst/racine.exe"));
    Lien(QStringLiteral("victimes/dossier"), QStringLiteral("dst/Sous"));
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("src")), Chemin(QStringLiteral("dst")), 1, false, QString(), QString(), {}, r);
    VerifierRienAuDehors(QStringLiteral("dst"));
    EXPECT_FALSE(r.Reussie());
    // Lien, lienfichier.txt (as an entry and in "*"), Vers; Sous refused as a link in dst.
    EXPECT_GE(Liens(r), 5) << r.Erreurs.join(QLatin1Char('\n')).toStdString();
    // The link already in the new environment keeps its target: the copy of racine.exe neither
    // wrote through it nor replaced it.
    EXPECT_EQ(QFileInfo(Chemin(QStringLiteral("dst/racine.exe"))).symLinkTarget(), Chemin(QStringLiteral("victimes/victime.txt")));
    EXPECT_TRUE(QFileInfo(Chemin(QStringLiteral("dst/livraison.kwe"))).isFile());
}

TEST_F(LiensPreparation, LeRepertoireEntierEtLesCommunsNeSuiventAucunLien)
{
    Fichier(QStringLiteral("ref/Etats/e.cde"), "e");
    Fichier(QStringLiteral("ref/Etats/perso/p.cde"), "p");
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("ref/Etats/lien.cde"));
    Lien(QStringLiteral("dehors/dossier"), QStringLiteral("ref/Etats/lienperso"));
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("ref/Etats/perso/q.cde"));
    Fichier(QStringLiteral("ref/Commun/C_PlaqA.mdb"), "plaq");
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("ref/Commun/C_PlaqLien.mdb"));
    // The destination's perso folder is itself a link, so p.cde must not be written through it
    // into "victimes".
    Lien(QStringLiteral("victimes/dossier"), QStringLiteral("new/Etats/perso"));
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("ref/Etats")), Chemin(QStringLiteral("new/Etats")), 1, true,
                     Chemin(QStringLiteral("ref/Commun")), Chemin(QStringLiteral("new/Commun")), {}, r);
    VerifierRienAuDehors(QStringLiteral("new"));
    // Links are skipped one by one: the ordinary files beside them still arrive, among the states
    // as among the plaquette bases.
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("new/Etats/e.cde"))), QByteArray("e"));
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("new/Commun/C_PlaqA.mdb"))), QByteArray("plaq"));
    EXPECT_GE(Liens(r), 3) << r.Erreurs.join(QLatin1Char('\n')).toStdString();

    // The commons: a link in the reference Base folder, a link at a common base's name.
    Fichier(QStringLiteral("refc/Commun/C_COMMUN.MDB"), "plein");
    Fichier(QStringLiteral("refc/Commun/Base/C_COMMUN.MDB"), "vide");
    Lien(QStringLiteral("dehors/secret.txt"), QStringLiteral("refc/Commun/Base/lien.ini"));
    Lien(QStringLiteral("dehors/dossier"), QStringLiteral("refc/Commun/Base/Sous"));
    Lien(QStringLiteral("victimes/victime.txt"), QStringLiteral("newc/Commun/C_COMMUN.MDB"));
    TResultatCopie c;
    PreparerRepertoireCommuns(Chemin(QStringLiteral("refc/Exe")), Chemin(QStringLiteral("refc/Commun")),
                              Chemin(QStringLiteral("newc/Commun")), true, c);
    VerifierRienAuDehors(QStringLiteral("newc"));
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("newc/Commun/Base/C_COMMUN.MDB"))), QByteArray("vide"));
    // The two counted are lien.ini and Sous in the reference Base. The third error concerns the
    // destination's C_COMMUN.MDB and is worded differently, which is why the total is checked
    // apart.
    EXPECT_EQ(Liens(c), 2) << c.Erreurs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(c.Erreurs.size(), 3) << "and the base not written through the link at its name";
}

TEST_F(PreparationEnvironnement, LeRepertoireEntierPrendLesBasesDePlaquetteEtLeMemeRepertoireNeCopieRien)
{
    Fichier(QStringLiteral("ref/Etats/perso/p.cde"));
    Fichier(QStringLiteral("ref/Etats/e.cde"));
    Fichier(QStringLiteral("ref/Commun/C_PlaqA.mdb"));
    Fichier(QStringLiteral("ref/Commun/c_plaqb.MDB"));
    Fichier(QStringLiteral("ref/Commun/C_COMMUN.MDB"));
    const TComptageCopie compte = CompterFichiersACopier(QString(), false, Chemin(QStringLiteral("ref/Etats")), true, true, true,
                                                         Chemin(QStringLiteral("ref/Commun")));
    // The file directly in Etats, the average of 1 for its perso subfolder, and the two plaquette
    // bases, matched without case. C_COMMUN.MDB is no plaquette base and is left out.
    EXPECT_EQ(compte.Total, 1 + 1 + 2);
    EXPECT_EQ(compte.MoyenneEtats, 1);
    int avance = 0;
    TResultatCopie r;
    CopierRepertoire(Chemin(QStringLiteral("ref/Etats")), Chemin(QStringLiteral("new/Etats")), compte.MoyenneEtats, true,
                     Chemin(QStringLiteral("ref/Commun")), Chemin(QStringLiteral("new/Commun")), [&](int p) { avance += p; }, r);
    EXPECT_TRUE(r.Reussie());
    // The steps must add up to the total counted beforehand, otherwise a progress display would
    // stop short or run over.
    EXPECT_EQ(avance, compte.Total);
    EXPECT_EQ(Arborescence(QStringLiteral("new")),
              (QStringList{QStringLiteral("Commun/C_PlaqA.mdb"), QStringLiteral("Commun/c_plaqb.MDB"),
                           QStringLiteral("Etats/e.cde"), QStringLiteral("Etats/perso/p.cde")}));

    TResultatCopie meme;
    // Where file names are case-sensitive this path names a folder that does not exist. The copy
    // must still take it for the same folder as the source, so it creates nothing and copies
    // nothing.
    const QString memeEnCapitales = Chemin(QStringLiteral("ref/Etats")).toUpper();
    CopierRepertoire(Chemin(QStringLiteral("ref/Etats")), memeEnCapitales, 1, true, QString(), QString(), {}, meme);
    EXPECT_FALSE(QFileInfo::exists(memeEnCapitales));
    EXPECT_EQ(meme.Fichiers, 0);
    // A folder that does not exist counts as empty, while one holding nothing but subfolders, as
    // "new" does, is not.
    EXPECT_TRUE(RepertoireVide(Chemin(QStringLiteral("vide_inexistant"))));
    EXPECT_FALSE(RepertoireVide(Chemin(QStringLiteral("new"))));
}

}   // namespace
