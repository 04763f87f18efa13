// The formula of a grouping code fetched from the statement bases on real files (the reference
// C_PLAQZX.DB and the personal C_PLAQPERS.MDB in the accounting bench's commons): ranks filled in
// a model's formula and statistic code, the rank reference read from the dossier's extra-
// accounting values, normalisation, the validity clause removed on request, the statistic code
// defaulted or ignored, the caller's formula event, and an unknown code.
#include "accounting/donnees/D_BDDPlaq.h"
#include "accounting/etats/U_GenPlaq.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "platform/win/Registre.h"
#include "platform/db/Field.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

// Both statement bases, reference and personal, share this one table layout. Only the VERSION row
// is seeded here, so callers add their own grouping rows before the description is handed to
// TBaseConstruite.
TDescriptionBase DescriptionPlaq(const QString& Nom)
{
    TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {
        {QStringLiteral("ETAT"), QStringLiteral("TrouverTableEtat"), QStringLiteral("ETA_CODE"), QStringLiteral("ETA_CODE:T20")},
        {QStringLiteral("REGROUPEMENT"), QStringLiteral("the grouping formulas"), QStringLiteral("REG_CODE"),
         QStringLiteral("REG_CODE:T30 REG_LIB:T50 REG_STAT:T32 REG_FORMULE:M REG_NON_CONVERT:B")},
        {QStringLiteral("CONTROLE"), QStringLiteral("TrouverTableControle"), QStringLiteral("CON_CODE"), QStringLiteral("CON_CODE:T20")},
        {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")},
    };
    // The stored version is taken from the description itself, so the two cannot drift apart when
    // the structure version changes.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

// Appends one grouping row to the description passed by reference. REG_LIB and REG_NON_CONVERT are
// left out of the row, and the texts are decoded as UTF-8.
void Regroupement(TDescriptionBase& d, const char* Code, const char* Stat, const char* Formule)
{
    d.Lignes.push_back(Ligne(QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QString::fromUtf8(Code)},
                                                             {QStringLiteral("REG_STAT"), QString::fromUtf8(Stat)},
                                                             {QStringLiteral("REG_FORMULE"), QString::fromUtf8(Formule)}}));
}

// CA with a validity clause over two lines, an empty formula.
TDescriptionBase ReferencePlaq()
{
    TDescriptionBase d = DescriptionPlaq(QStringLiteral("C_PLAQZX"));
    // The two rows mirror each other: CA has a formula but no statistic code, which exercises the
    // fallback to the code itself, while VIDE has a statistic code but no formula.
    Regroupement(d, "CA", "", "R[A]\r\n+@VALIDE[2019,2024]");
    Regroupement(d, "VIDE", "SV", "");
    return d;
}

// The dossier base with its extra-accounting values: the rank text of rank 12.
TDescriptionBase DossierExtraComptable()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    d.Tables.push_back({QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("the extra-accounting values"),
                        QStringLiteral("EC_CODE;EC_MOIS"), QStringLiteral("EC_CODE:T32 EC_MOIS:L EC_LIB:T255")});
    // The key is what the model's R[72CA1#RANG] becomes once # is filled with rank 12, written
    // °012. The value is itself a formula fragment, so it must still be normalised, from R[Z] to
    // R0[Z].
    d.Lignes.push_back(Ligne(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("72CA1°012RANG")},
                                                                {QStringLiteral("EC_MOIS"), 0},
                                                                {QStringLiteral("EC_LIB"), QStringLiteral("R[Z]")}}));
    return d;
}

// The amount calculations are stubbed with a default Currency because the tests compare formula
// texts and statistic codes, not computed amounts.
class TGenerationPlaq : public TGeneration {
public:
    Currency CalcFonction(const QString&) override { return Currency(); }
    Currency CalcFourchette(int, const QString&, const QString&, bool, int) override { return Currency(); }
    Currency CalcRegroupement(int, const QString&) override { return Currency(); }
};

class FormuleRegroupementPlaq : public ::testing::Test {
protected:
    // The order matters: the environment is redirected before the bench is created, the bench
    // supplies the folder in which both statement bases are built, and the statement data module
    // is opened only once those bases exist.
    void SetUp() override
    {
        // An unset variable is saved as a null QByteArray, which TearDown tells apart from one
        // that was set but empty.
        for (const char* v : {"KWE_REGISTRE", "XDG_DATA_HOME"})
            FEnvironnement.push_back({v, qgetenv(v)});
        qputenv("KWE_REGISTRE", QFile::encodeName(FPrive.filePath(QStringLiteral("registre"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FPrive.filePath(QStringLiteral("donnees"))));
        FBanc = std::make_unique<TBancCompta>(DescriptionComptaCabinetCycles(), DossierExtraComptable());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        const QString base = FBanc->Commun() + QStringLiteral("/Base");
        FReference = std::make_unique<kwebases::TBaseConstruite>(ReferencePlaq(), kwebases::TMoteurBase::SQLite, base);
        const TDescriptionBase pers = DescriptionPlaq(QStringLiteral("C_PLAQPERS"));
        FPersonnelle = std::make_unique<kwebases::TBaseConstruite>(pers, kwebases::TMoteurBase::Jet, FBanc->Commun());
        // The personal base lives directly in the commons folder, but its structure file is
        // written to the Base subfolder, next to the reference base.
        kwetest::WriteFile(base + QLatin1Char('/') + pers.FichierStructure(), kwebases::StructureBase(pers));
        ParametrageCommun().RepEtat = FPrive.filePath(QStringLiteral("Etats"));
        DataModuleBDDPlaq()->OuvrirCommun(false);
        // The model of ranked codes in the personal base, its formula bound (the fixture's
        // literals read brackets as names).
        auto q = KWEBdd::CreerRequete(DataModuleBDDPlaq()->DatabaseC_PLAQPERS(),
                                      QStringLiteral("INSERT INTO REGROUPEMENT (REG_CODE, REG_STAT, REG_FORMULE) VALUES "
                                                     "(:REG_CODE, :REG_STAT, :REG_FORMULE)"),
                                      false);
        // The # marks the place of the rank, so this single row answers for both B°012X and
        // B°120X.
        q->ParamByName(QStringLiteral("REG_CODE")).SetAsString(QStringLiteral("B#X"));
        q->ParamByName(QStringLiteral("REG_STAT")).SetAsString(QStringLiteral("ST#"));
        // Each term tests a different way of filling in the rank. For rank 12, X## gives X°12, Y#
        // gives Y°012, [#] gives the bare number 12, and the last term is replaced by the text
        // read from the extra-accounting values.
        q->ParamByName(QStringLiteral("REG_FORMULE")).SetAsString(QStringLiteral("R[X##]-R[Y#]*[#]+R[72CA1#RANG]"));
        q->ExecSQL();
        // The row was inserted through a separate query after the module had been opened, so the
        // module's table is refreshed before the tests look the code up.
        KWEBdd::RafraichirTables({DataModuleBDDPlaq()->TableRegroupementPers()});
    }
    // Releases in reverse order of SetUp: the data module goes before the bases it opened, and the
    // bench whose folder holds them goes last. The final check fails a test if a message box was
    // recorded, including during the release.
    void TearDown() override
    {
        LibererDataModuleBDDPlaq();
        FPersonnelle.reset();
        FReference.reset();
        FBanc.reset();
        for (const auto& [nom, valeur] : FEnvironnement)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        EXPECT_TRUE(FBoites.Messages.isEmpty()) << FBoites.Messages.join(QLatin1Char('|')).toStdString();
    }

    // Declared first, so destroyed last: the directory that holds the redirected registry and data
    // paths outlives the other members.
    QTemporaryDir FPrive;
    std::vector<std::pair<const char*, QByteArray>> FEnvironnement;
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FReference, FPersonnelle;
    kwetest::RepondeurBoites FBoites;
    // GoogleTest builds a new fixture for each test, so flags, list entries and the event set on
    // this object do not carry over. It is constructed before SetUp runs, hence before the bases
    // are open.
    TGenerationPlaq FGeneration;
};

// The requested code B°012X matches the model B#X with rank 12. The last term looks up
// 72CA1°012RANG, finds R[Z] and ends as R0[Z]; the statistic code ST# is filled in the same way.
TEST_F(FormuleRegroupementPlaq, LeRang12RemplitLeModeleEtLitLeTexteDeRang)
{
    QString stat;
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("B°012X"), stat, false),
              QStringLiteral("R0[X°12]-R0[Y°012]*12+R0[Z]"));
    EXPECT_EQ(stat, QStringLiteral("ST°012"));
}

// No row exists for 72CA1°120RANG, so the last term falls back to the rank itself, °120. With
// three digits, X## and Y# both give the °120 form, unlike rank 12.
TEST_F(FormuleRegroupementPlaq, LeRang120SansTexteDeRangDonneLeRangEntier)
{
    QString stat;
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("B°120X"), stat, false),
              QStringLiteral("R0[X°120]-R0[Y°120]*120+°120"));
    EXPECT_EQ(stat, QStringLiteral("ST°120"));
}

// The line break stored in the formula disappears in both calls. With the last argument true, only
// the clause is cut: the + before it stays, so the result ends with an operator.
TEST_F(FormuleRegroupementPlaq, LaClauseDeValiditeEstRetireeSurDemandeEtLeCodeDevientSaStatistique)
{
    QString stat;
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("CA"), stat, false), QStringLiteral("R0[A]+@VALIDE[2019,2024]"));
    EXPECT_EQ(stat, QStringLiteral("CA"));
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("CA"), stat, true), QStringLiteral("R0[A]+"));
}

TEST_F(FormuleRegroupementPlaq, UneFormuleVideVaut0)
{
    QString stat;
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("VIDE"), stat, false), QStringLiteral("0"));
    EXPECT_EQ(stat, QStringLiteral("SV"));
}

// Covers two ways of emptying the statistic code. The first flag acts without any list entry,
// while the second empties it for VIDE, which is in ListeRegroup, and leaves CA, which is not
// listed, with its default.
TEST_F(FormuleRegroupementPlaq, LesValeursExtraComptablesIgnoreesVidentLaStatistique)
{
    QString stat;
    FGeneration.IgnorerExtraComptable = true;
    FGeneration.FormuleRegroupement(QStringLiteral("VIDE"), stat, false);
    EXPECT_EQ(stat, QString());
    FGeneration.IgnorerExtraComptable = false;
    FGeneration.IgnorerExtraComptable1Niveau = true;
    FGeneration.ListeRegroup().Add(QStringLiteral("VIDE"));
    FGeneration.FormuleRegroupement(QStringLiteral("VIDE"), stat, false);
    EXPECT_EQ(stat, QString());
    // The previous call left stat empty, so reading CA here proves that this call wrote it.
    FGeneration.FormuleRegroupement(QStringLiteral("CA"), stat, false);
    EXPECT_EQ(stat, QStringLiteral("CA"));
}

// AUTRE is in neither base, so its formula can only come from the event. That text is still
// normalised: F gains its 0 and the dots become a run of z, as the upper end of the prefix 6.
// Returning false for VIDE sends the search back to the bases.
TEST_F(FormuleRegroupementPlaq, LEvenementDeLAppelantFournitLaFormule)
{
    FGeneration.SurDemandeFormule = [](const QString& Code, QString& Formule, QString& Stat) {
        if (Code != QStringLiteral("AUTRE"))
            return false;
        Formule = QStringLiteral("F[6...]");
        Stat = QStringLiteral("S1");
        return true;
    };
    QString stat;
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("AUTRE"), stat, false), QStringLiteral("F0[6zzzzzzzzzzzz]"));
    EXPECT_EQ(stat, QStringLiteral("S1"));
    EXPECT_EQ(FGeneration.FormuleRegroupement(QStringLiteral("VIDE"), stat, false), QStringLiteral("0"));
}

TEST_F(FormuleRegroupementPlaq, UnCodeInconnuEstRefuse)
{
    QString stat;
    // The exception is caught by hand because its message is compared, including the quoted code.
    // ADD_FAILURE covers the case where the call returns normally.
    try {
        FGeneration.FormuleRegroupement(QStringLiteral("INCONNU"), stat, false);
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Regroupement \"INCONNU\" non trouvé !"));
    }
}

}   // namespace
