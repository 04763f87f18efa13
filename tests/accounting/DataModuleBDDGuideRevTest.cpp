// The review-guide data module on real files: the accounting bench's commons with the personal
// guide C_GRPERS and the common review settings C_REVISION (Jet stand-in), the reference guide
// C_GRZX.DB (SQLite) in the "Base" folder or not, and the dossier's D_REVISION beside its
// D_COMPTA; the user's data folder private to the test. Which bases are bound, the per-user copy
// deleted on closing, the normal opening of PARAM_TVA and the fast opening of the other tables.
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_EGestion.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

// The four texts are, in order, the table's name, its description, its key and its columns.
TTableBase TableVersion() { return {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")}; }

// Adds the table and its single row together. The number stored is the description's own
// VersionStructure, so a base and a structure text made from the same description agree on the
// version.
void AjouterVersion(TDescriptionBase& d)
{
    d.Tables.push_back(TableVersion());
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
}

// A guide: chapters, letters, questions and the questions of the letters (index ChaQueKey).
TDescriptionBase Guide(const QString& Nom)
{
    TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {
        {QStringLiteral("CHAPITRE"), QStringLiteral("the guide's chapters"), QStringLiteral("CHA_CODE"),
         QStringLiteral("CHA_CODE:T10 CHA_LIB:T50")},
        {QStringLiteral("LETTRE"), QStringLiteral("the guide's letters"), QStringLiteral("LET_CODE"),
         QStringLiteral("LET_CODE:T10 LET_LIB:T50")},
        {QStringLiteral("QUESTION"), QStringLiteral("the guide's questions"), QStringLiteral("QUE_CODE"),
         QStringLiteral("QUE_CODE:T10 QUE_LIB:T100")},
        {QStringLiteral("QUESTION_LETTRE"), QStringLiteral("the questions of the letters"),
         QStringLiteral("LET_CODE;QUE_CODE"), QStringLiteral("LET_CODE:T10 QUE_CODE:T10 CHA_CODE:T10"),
         {QStringLiteral("ChaQueKey=CHA_CODE;QUE_CODE")}},
    };
    // Both guides are built by this function and hold the same chapter A, so the guide's name,
    // stored as the label, is what lets a test tell which base a table object really reads.
    d.Lignes.push_back(Ligne(QStringLiteral("CHAPITRE"), {{QStringLiteral("CHA_CODE"), QStringLiteral("A")},
                                                          {QStringLiteral("CHA_LIB"), Nom}}));
    AjouterVersion(d);
    return d;
}

// Serves for both C_REVISION and D_REVISION, which therefore have the same PARAM_TVA table and the
// same row; the dossier test reads back the root 4457 given here.
TDescriptionBase Revision(const QString& Nom)
{
    TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {{QStringLiteral("PARAM_TVA"), QStringLiteral("the VAT review settings"), QStringLiteral("TP_CODE"),
                 QStringLiteral("TP_CODE:L TP_RAC_TVA_COLL:T13 TP_RAC_TVA_DED:T13")}};
    d.Lignes.push_back(Ligne(QStringLiteral("PARAM_TVA"), {{QStringLiteral("TP_CODE"), 1},
                                                           {QStringLiteral("TP_RAC_TVA_COLL"), QStringLiteral("4457")},
                                                           {QStringLiteral("TP_RAC_TVA_DED"), QStringLiteral("4456")}}));
    AjouterVersion(d);
    return d;
}

// C_COMPTA with the recipients of the notes (DESTINATAIRE_NOTE), read by the guide module.
TDescriptionBase CabinetGuide()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    // The table gets no rows: the tests ask just that it be open, and an empty table can be.
    d.Tables.push_back({QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("the recipients of the review notes"),
                        QStringLiteral("DN_CODE"), QStringLiteral("DN_CODE:L DN_LIB:T50")});
    return d;
}

// Sets up the folders and bases and opens the accounting side, but leaves the review-guide module
// to the tests, which open it in the way they need. The members are public because the tests read
// FPrive and FReference.
class BancGuide {
public:
    explicit BancGuide(bool AvecReference)
    {
        // The old value is kept before it is replaced. A null result means the variable was not
        // set, which the destructor tells apart from a value that was set but empty.
        FAncienXdg = qgetenv("XDG_DATA_HOME");
        // Set before any base is opened, so that the per-user copy of the reference guide lands in
        // the temporary folder and not in the real user's data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FPrive.filePath(QStringLiteral("donnees"))));
        FBanc = std::make_unique<TBancCompta>(CabinetGuide());
        FBanc->OuvrirDossierCompta();
        // DESTINATAIRE_NOTE, which the guide module reads, is in this base, so it is opened ahead
        // of that module's own OuvrirCommun.
        DataModuleBDDCompta()->OuvrirCommun(false);
        const QString base = FBanc->Commun() + QStringLiteral("/Base");
        for (const TDescriptionBase& d : {Guide(QStringLiteral("C_GRPERS")), Revision(QStringLiteral("C_REVISION"))}) {
            FBases.push_back(std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, FBanc->Commun()));
            // The data file goes into the commons folder, while the structure text goes into its
            // "Base" subfolder.
            kwetest::WriteFile(base + QLatin1Char('/') + d.FichierStructure(), kwebases::StructureBase(d));
        }
        const TDescriptionBase dossier = Revision(QStringLiteral("D_REVISION"));
        // The dossier's review base lies in the dossier's folder, but its structure text still
        // goes into the commons' "Base" folder.
        FBases.push_back(std::make_unique<kwebases::TBaseConstruite>(dossier, kwebases::TMoteurBase::Jet, FBanc->DossierCompta()));
        kwetest::WriteFile(base + QLatin1Char('/') + dossier.FichierStructure(), kwebases::StructureBase(dossier));
        if (AvecReference) {
            FReference = std::make_unique<kwebases::TBaseConstruite>(Guide(QStringLiteral("C_GRZX")), kwebases::TMoteurBase::SQLite, base);
        }
    }
    ~BancGuide()
    {
        // The order runs from user to used: the module is freed while its bases still exist, then
        // the bases go, then the bench. FPrive is a member, so its folder is removed after this
        // body has run.
        LibererDataModuleBDDGuideRev();
        FReference.reset();
        FBases.clear();
        FBanc.reset();
        if (FAncienXdg.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FAncienXdg);
        // Checked last, so a box shown while closing counts as well. As a member, Boites exists
        // before the constructor body runs and so also covers the openings made there.
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    QTemporaryDir FPrive;
    QByteArray FAncienXdg;
    std::unique_ptr<TBancCompta> FBanc;
    std::vector<std::unique_ptr<kwebases::TBaseConstruite>> FBases;
    std::unique_ptr<kwebases::TBaseConstruite> FReference;
    // No box is expected; one would fail the test instead of waiting.
    kwetest::RepondeurBoites Boites;
};

TEST(ModuleGuideRev, CommunsLocauxSansGuideDeReferenceNiGuidePersonnel)
{
    BancGuide b(false);
    TDataModuleBDDGuideRev* m = DataModuleBDDGuideRev();
    m->OuvrirCommun();
    EXPECT_FALSE(m->DatabaseC_GRZX()->Connected());
    // The bench does build a C_GRPERS file, yet the base stays closed: without the reference guide
    // the personal one is not opened either.
    EXPECT_FALSE(m->DatabaseC_GRPERS()->Connected());
    EXPECT_TRUE(m->DatabaseC_REVISION()->Connected());
    EXPECT_TRUE(m->CheminBaseGRZX.isEmpty());
    EXPECT_FALSE(m->TableChapitrePERS()->Active());
    EXPECT_FALSE(m->TableChapitreZX()->Active());
    ASSERT_TRUE(m->TableC_PARAM_TVA()->Active());
    EXPECT_TRUE(m->TableC_PARAM_TVA()->TableChargee()) << "opened normally";
    EXPECT_TRUE(m->TableDESTINATAIRE_NOTE()->Active());
    EXPECT_FALSE(m->TableD_PARAM_TVA()->Active()) << "a dossier table";
}

TEST(ModuleGuideRev, AvecLeGuideDeReferenceLaCopieEstSupprimeeALaFermeture)
{
    BancGuide b(true);
    TDataModuleBDDGuideRev* m = DataModuleBDDGuideRev();
    m->OuvrirCommun();
    EXPECT_TRUE(m->DatabaseC_GRZX()->Connected());
    EXPECT_TRUE(m->DatabaseC_GRPERS()->Connected());
    // The path is copied now because FermerCommun clears CheminBaseGRZX, and the test needs it
    // afterwards to see that the file is gone.
    const QString copie = m->CheminBaseGRZX;
    ASSERT_FALSE(copie.isEmpty());
    EXPECT_TRUE(copie.startsWith(b.FPrive.filePath(QStringLiteral("donnees")))) << copie.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copie));
    for (TKWETable* t : m->Tables()) {
        // Tag 1 marks the tables expected to be open after OuvrirCommun; the others, such as the
        // dossier's, are skipped.
        if (m->Tag(t) != 1)
            continue;
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
        // PARAM_TVA opened normally, every other table fast (loaded on first use).
        EXPECT_EQ(t->TableChargee(), t == m->TableC_PARAM_TVA()) << t->Name().toStdString();
    }
    // The lookups must stay after the loop: using a table loads it, and the loop checks that the
    // fast ones are not loaded yet.
    ASSERT_TRUE(m->TableChapitreZX()->FindKey({Variant(QStringLiteral("A"))}));
    EXPECT_EQ(m->TableChapitreZX()->FieldByName(QStringLiteral("CHA_LIB"))->AsString(), QStringLiteral("C_GRZX"));
    ASSERT_TRUE(m->TableChapitrePERS()->FindKey({Variant(QStringLiteral("A"))}));
    EXPECT_EQ(m->TableChapitrePERS()->FieldByName(QStringLiteral("CHA_LIB"))->AsString(), QStringLiteral("C_GRPERS"));
    m->FermerCommun();
    EXPECT_FALSE(QFileInfo::exists(copie));
    EXPECT_TRUE(m->CheminBaseGRZX.isEmpty());
    // Closing deletes the user's copy and must leave the reference file in the "Base" folder where
    // it was.
    EXPECT_TRUE(QFileInfo::exists(b.FReference->Fichier()));
    EXPECT_FALSE(m->DatabaseC_REVISION()->Connected());
}

TEST(ModuleGuideRev, LaBaseDeRevisionDuDossier)
{
    BancGuide b(false);
    TDataModuleBDDGuideRev* m = DataModuleBDDGuideRev();
    m->OuvrirDossier(false);
    EXPECT_TRUE(m->DatabaseD_REVISION()->Connected());
    ASSERT_TRUE(m->TableD_PARAM_TVA()->Active());
    EXPECT_TRUE(m->TableD_PARAM_TVA()->TableChargee()) << "opened normally";
    EXPECT_EQ(m->TableD_PARAM_TVA()->FieldByName(QStringLiteral("TP_RAC_TVA_COLL"))->AsString(), QStringLiteral("4457"));
    m->FermerDossier();
    EXPECT_FALSE(m->DatabaseD_REVISION()->Connected());
}

TEST(ModuleGuideRev, SansDossierComptableOuvert)
{
    // BancGuide would open the accounting dossier in its constructor, so the plain bench is used
    // here.
    TBancCompta banc;   // the dossier base stays unbound
    try {
        DataModuleBDDGuideRev()->OuvrirDossier(false);
        // The message is compared inside the catch, which does not run if nothing is thrown;
        // without this line the test would then pass.
        ADD_FAILURE() << "pas d'erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dossier de comptabilité non ouvert !"));
    }
    // BancGuide's destructor does this in the other tests; here it is done by hand while banc
    // still exists.
    LibererDataModuleBDDGuideRev();
}

}   // namespace
