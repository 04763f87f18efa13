// Saving and loading a report sheet: the field index, formulas after the fields they use, the
// zipped form, and a failed save that leaves the previous file as it was.
#include "printing/miseenpage/U_CreationComposants_Fenetre.h"

#include "core/U_KWELog.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for a real sheet window: the selection handler is empty, so the tests fill, save and
// reload a sheet without any selection response.
class Feuille : public TCFenetre {
public:
    void ChangerSelection(TCComposant*, bool) override {}
};

// X and Y are sheet coordinates, which include the 20 pixel margin; a field built at 60 is
// therefore stored at 40 in the file.
template <class T>
std::shared_ptr<T> Champ(const QString& Code, int X, int Y)
{
    auto c = std::make_shared<T>();
    c->SetCode(Code);
    c->SetBounds(X, Y, 80, 17);
    return c;
}

// One page band: a formula placed first, then a merge field, an engine field, a formula from
// the data and a document.
void Remplir(TCFenetre& F)
{
    // The band goes in first, because the fields added after it are later looked up among the
    // children of Bande(1).
    F.AffilierComposant(std::make_shared<TCBande>());
    auto Tot = Champ<TCCalcul>(QStringLiteral("TOT"), 400, 60);
    // The lower-case name and the line break are deliberate input: the sheet gives back [NOM] in
    // capitals with the break kept, while the index joins the rule into [NOM]+1.
    Tot->SetRegle(QStringLiteral("[nom]+\r\n1"));
    F.AffilierComposant(Tot);
    F.AffilierComposant(Champ<TCRubrique>(QStringLiteral("NOM"), 60, 60));
    F.AffilierComposant(Champ<TCDyna>(QStringLiteral("DYN"), 60, 100));
    auto Rep = Champ<TCCalculDyna>(QStringLiteral("REP"), 400, 100);
    Rep->ChampDeFusion = QStringLiteral("FORMULE");
    F.AffilierComposant(Rep);
}

// Points TMPDIR at a subfolder of the test's own folder, so that whatever a save leaves behind in
// temporary storage can be listed, and puts the old value back afterwards.
class FeuilleFichier : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FTmpdir = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(FDossier.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", FDossier.filePath(QStringLiteral("tmp")).toLocal8Bit());
    }
    void TearDown() override
    {
        // A null array means the variable did not exist before the test, which differs from
        // existing with an empty value, so it is removed and not set to empty.
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    QStringList Fichiers(const QString& Sous = QString()) const
    {
        // QDir::Files leaves folders out, so the tmp subfolder does not appear when the main
        // folder is listed.
        return QDir(Sous.isEmpty() ? FDossier.path() : FDossier.filePath(Sous)).entryList(QDir::Files, QDir::Name);
    }
    QTemporaryDir FDossier;
    QByteArray FTmpdir;
};

TEST_F(FeuilleFichier, IndexDesChampsEtFormulesApresLesChamps)
{
    const QString Etat = FDossier.filePath(QStringLiteral("fond.cde"));
    Feuille F;
    Remplir(F);
    F.Indexer = true;
    F.EnregistrerFeuille(Etat);
    // The sheet keeps its path in capitals, yet the index is still looked up on disk under the
    // lower-case name that was passed in.
    EXPECT_EQ(F.NomFichier(), Etat.toUpper());
    // TOT was placed first but is listed after NOM and DYN, since its rule may refer to them. REP
    // appears with its code alone, without the FORMULE merge field.
    EXPECT_EQ(kwetest::ReadFile(FDossier.filePath(QStringLiteral("fond.idx"))),
              QByteArray("TCRUBRIQUE=NOM\r\nTCDYNA=DYN\r\nTCCALCUL=TOT=[NOM]+1\r\nTCCALCULDYNA=REP\r\n"));

    // Read back: the same components at the same places, the formula after the fields.
    TEnregHeader H;
    TListeBandes Bandes;
    TListeComposants Composants;
    ChargerFichierCDE(Etat, H, Bandes, Composants);
    EXPECT_EQ(H._NomEtat, QStringLiteral("Sans titre"));
    EXPECT_EQ(H._Auteur, QStringLiteral("Auteur inconnu"));
    ASSERT_EQ(Bandes.NbComposants(), 1);
    EXPECT_EQ(Bandes.Bande(1)->Left, 0);   // the sheet's 20 pixels are not stored
    QStringList Codes;
    // The lists count from 1. The cast holds because Remplir adds nothing but merge-field kinds
    // besides the band.
    for (int i = 1; i <= Composants.NbComposants(); ++i)
        Codes << static_cast<TCChampDynamique*>(Composants.LComposant(i))->Code();
    EXPECT_EQ(Codes, (QStringList{"NOM", "DYN", "TOT", "REP"}));
    EXPECT_EQ(Composants.LComposant(1)->Left, 40);

    // Reloading onto a sheet adds the 20 pixels back: the stored 40 becomes 60 again.
    Feuille Relue;
    Relue.RecupererSurFeuille(Etat);
    ASSERT_EQ(Relue.FondDePage().NbComposants(), 1);
    TListeComposants& Enfants = Relue.FondDePage().Bande(1)->ComposantsEnfants();
    ASSERT_EQ(Enfants.NbComposants(), 4);
    EXPECT_EQ(Enfants.LComposant(1)->Left, 60);
    EXPECT_EQ(Enfants.LComposant(1)->Top, 60);
    EXPECT_EQ(static_cast<TCCalcul*>(Enfants.LComposant(3))->Regle(), QStringLiteral("[NOM]+\r\n1"));
    Bandes.DetruireComposants();
    Composants.DetruireComposants();
}

TEST_F(FeuilleFichier, SansChampAucunIndexEtLAncienDisparait)
{
    const QString Etat = FDossier.filePath(QStringLiteral("vide.cde"));
    // A stale index is planted beforehand, so the test fails if saving a sheet without fields
    // merely skips writing the index and leaves the old one.
    kwetest::WriteFile(FDossier.filePath(QStringLiteral("vide.idx")), "TCRUBRIQUE=ANCIEN\r\n");
    Feuille F;
    F.AffilierComposant(std::make_shared<TCBande>());
    F.Indexer = true;
    F.EnregistrerFeuille(Etat);
    EXPECT_EQ(Fichiers(), (QStringList{"vide.cde"}));
}

TEST_F(FeuilleFichier, FeuilleCompresseeRelueEtRienNeResteDansLeDossierTemporaire)
{
    const QString Etat = FDossier.filePath(QStringLiteral("zip.cde"));
    Feuille F;
    Remplir(F);
    F.CompresserCDE = true;
    F.EnregistrerFeuille(Etat);
    EXPECT_TRUE(kwetest::ReadFile(Etat).startsWith("PK"));
    EXPECT_EQ(Fichiers(), (QStringList{"zip.cde"}));
    EXPECT_EQ(Fichiers(QStringLiteral("tmp")), QStringList());
    // Nothing tells this second sheet that the file is zipped; the load has to find that out from
    // the file itself.
    Feuille Relue;
    Relue.RecupererSurFeuille(Etat);
    ASSERT_EQ(Relue.FondDePage().NbComposants(), 1);
    EXPECT_EQ(Relue.FondDePage().Bande(1)->ComposantsEnfants().NbComposants(), 4);
}

// A save that fails half-way (a formula too long for its record) leaves the previous file and
// index as they were, plain or zipped.
TEST_F(FeuilleFichier, EnregistrementEchoueGardeLeFichierPrecedent)
{
    for (bool Compresser : {false, true}) {
        SCOPED_TRACE(Compresser);
        const QString Etat = FDossier.filePath(Compresser ? QStringLiteral("z.cde") : QStringLiteral("p.cde"));
        Feuille F;
        Remplir(F);
        F.CompresserCDE = Compresser;
        F.Indexer = true;
        F.EnregistrerFeuille(Etat);
        // The reference is taken after a successful save of the same sheet, so any later
        // difference comes from the failed one.
        const QByteArray Avant = kwetest::ReadFile(Etat);
        const QStringList FichiersAvant = Fichiers();
        auto Long = Champ<TCCalcul>(QStringLiteral("LONG"), 60, 300);
        // One character more than the 512 the formula record can hold. SetRegle accepts it, so the
        // failure comes during the save.
        Long->SetRegle(QString(513, QLatin1Char('1')));
        F.AffilierComposant(Long);
        try {
            F.EnregistrerFeuille(Etat);
            ADD_FAILURE() << "no failure";
        } catch (const EMoteurImpression& e) {
            // Packing such a formula directly reports ceAutreErreur; through the save the caller
            // gets a write failure that names the target file.
            EXPECT_EQ(e.CodeErreur(), ceEcritureImpossible);
            EXPECT_TRUE(e.Message().contains(Etat)) << e.Message().toStdString();
        }
        EXPECT_EQ(kwetest::ReadFile(Etat), Avant);
        EXPECT_EQ(Fichiers(), FichiersAvant);
        EXPECT_EQ(Fichiers(QStringLiteral("tmp")), QStringList());
    }
}

TEST_F(FeuilleFichier, FeuilleViergeEtDeplacementDesComposants)
{
    Feuille F;
    Remplir(F);
    // DYN at 100 would land at 0 and is held at 20, whereas TOT at 60 lies above the 80 threshold
    // and does not move.
    F.RecalculerYComposants(80, -100);
    TListeComposants& Enfants = F.FondDePage().Bande(1)->ComposantsEnfants();
    // Those from 80 down move up 100, never above the first band's top (20).
    EXPECT_EQ(Enfants.LComposant(1)->Top, 60);   // TOT at 60 stays
    // On the sheet the children keep the order they were added in, TOT, NOM, DYN, REP; fields move
    // ahead of formulas only in the saved file.
    EXPECT_EQ(static_cast<TCChampDynamique*>(Enfants.LComposant(3))->Code(), QStringLiteral("DYN"));
    EXPECT_EQ(Enfants.LComposant(3)->Top, 20);
    // Clearing the sheet must also drop the active band, or it would still refer to a band that is
    // no longer on the page.
    F.FeuilleVierge();
    EXPECT_EQ(F.FondDePage().NbComposants(), 0);
    EXPECT_EQ(F.BandeActive(), nullptr);
    EXPECT_FALSE(F.FDP());
}

}  // namespace
