// The statement engine on real files: the dossier 01 D1 of the accounting bench (N from
// 01/07/2023 to 30/06/2024, N-1 from 01/07/2022), its extra-accounting values and budget lines,
// and grouping codes typed into the personal statement base. The balance is either given by hand
// (CalculBalance off) or computed from entry lines of N. Checked: validity per forms' year,
// columns beyond the periods, division by zero in one column, extra-accounting values and their
// marks, a cycle between codes, the error list of a run with windows, the result table of
// "DB_TEMP" with its budget columns, the memory table of a run without windows.
#include "accounting/donnees/D_BDDPlaq.h"
#include "accounting/etats/U_GenPlaq_GenerationES.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/DateTime.h"
#include "forms/F_Attente.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "forms/Progression.h"
#include "tests/accounting/BancCompta.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/platform_report/OutilsPdf.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace kwecompta;

namespace testgenerationes {

// A financial year running from 1 July of A1 to 30 June of A2, the limits of the bench's dossier.
TPeriode Periode(int A1, int A2) { return {EncodeDate(A1, 7, 1), EncodeDate(A2, 6, 30)}; }
const TPeriode KN = Periode(2023, 2024);
const TPeriode KNm1 = Periode(2022, 2023);
const TPeriode KNm2 = Periode(2021, 2022);
const TPeriode KNm3 = Periode(2020, 2021);

// Serves for both the reference base and the personal base, which differ here by name, engine and
// place. The tables of states and controls hold just their code column, as the tests type nothing
// into them.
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
    // The stored version is taken from the description's own VersionStructure, so the two agree
    // whatever its value.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

TDescriptionBase Dossier()
{
    TDescriptionBase d = DescriptionComptaDossierBalance();
    // The budget lines get the account, year, month and amount columns that the budget test fills
    // in.
    AjouterColonnes(d, QStringLiteral("BUDGET"), QStringLiteral("BU_CPT:T13 BU_ANNEE:L BU_MOIS:L BU_MT:F"));
    QString colonnes = QStringLiteral("EC_CODE:T32 EC_MOIS:L EC_LIB:T255");
    // EC_V0 to EC_V10 are built in a loop. The tests use EC_V0 for N and EC_V2 for N-2.
    for (int j = 0; j <= 10; ++j)
        colonnes += QStringLiteral(" EC_V%1:C").arg(j);
    d.Tables.push_back({QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("the extra-accounting values"),
                        QStringLiteral("EC_CODE;EC_MOIS"), colonnes});
    // EXT: a value typed for N only, with its text.
    d.Lignes.push_back(Ligne(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QStringLiteral("EXT")},
                                                                {QStringLiteral("EC_MOIS"), 0},
                                                                {QStringLiteral("EC_LIB"), QStringLiteral("Texte saisi")},
                                                                {QStringLiteral("EC_V0"), 999.0}}));
    return d;
}

// Goes through the alias of the open dossier, so it can be called once SetUp has opened it.
void ExecuterSQLDossier(const QString& Sql) { KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), Sql); }

class GenerationES : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are saved before they are replaced, for TearDown to put back. Registry
        // and data then live in the test's private folder, apart from the settings of the user
        // running the tests.
        for (const char* v : {"KWE_REGISTRE", "XDG_DATA_HOME"})
            FEnvironnement.push_back({v, qgetenv(v)});
        qputenv("KWE_REGISTRE", QFile::encodeName(FPrive.filePath(QStringLiteral("registre"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FPrive.filePath(QStringLiteral("donnees"))));
        // The bench comes first: the common folder and the root folder that the other bases are
        // built in belong to it.
        FBanc = std::make_unique<TBancCompta>(DescriptionComptaCabinetCycles(), Dossier());
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        const QString base = FBanc->Commun() + QStringLiteral("/Base");
        // The reference base stands in the "Base" subfolder under SQLite, the personal one in the
        // common folder itself under Jet. The structure file of the personal base is then written
        // beside the reference base.
        FReference = std::make_unique<kwebases::TBaseConstruite>(DescriptionPlaq(QStringLiteral("C_PLAQZX")),
                                                                  kwebases::TMoteurBase::SQLite, base);
        const TDescriptionBase pers = DescriptionPlaq(QStringLiteral("C_PLAQPERS"));
        FPersonnelle = std::make_unique<kwebases::TBaseConstruite>(pers, kwebases::TMoteurBase::Jet, FBanc->Commun());
        kwetest::WriteFile(base + QLatin1Char('/') + pers.FichierStructure(), kwebases::StructureBase(pers));
        // Set before the statement bases are opened, so that the folder of the states is already
        // the private one.
        ParametrageCommun().RepEtat = FPrive.filePath(QStringLiteral("Etats"));
        DataModuleBDDPlaq()->OuvrirCommun(false);
        FTemp = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet,
                                                            FBanc->Racine());
        // Binds the data module's temporary connection to the base just built. The result tables
        // that the tests read through "DB_TEMP" are written there.
        FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
        // Charges under 6, products under 7.
        Code("CHARGES", "F[6...]");
        // A balance is debit minus credit, so products come out negative from the range and the
        // minus sign makes them positive: a credit of 300 gives 300. RESULTAT can then subtract
        // CHARGES directly.
        Code("PRODUITS", "-F[7...]");
        Code("RESULTAT", "R[PRODUITS]-R[CHARGES]");
        // The clause is attached with no operator before it. It limits the forms' years for which
        // the formula counts.
        Code("VALIDE", "F[6...]@VALIDE[2018,2020]");
        // The divisor keeps its negative sign, unlike PRODUITS, and is 0 in N-1 of the balance
        // given by hand.
        Code("RATIO", "F[6...]/F[7...]");
        // The typed digit 2 adds to the column: N reads N-2 and N-1 reads N-3.
        Code("ANTERIEUR", "R2[CHARGES]+1");
        // The same range as CHARGES, but this code has a typed value in EXTRA_COMPTABLE, so that
        // the two ways of filling a cell can be compared.
        Code("EXT", "F[6...]");
        // BOUCLE_A and BOUCLE_B refer to each other, and FAUX refers to a code that is not
        // inserted. They do no harm to a run that does not ask for them.
        Code("BOUCLE_A", "R[BOUCLE_B]+1");
        Code("BOUCLE_B", "R[BOUCLE_A]+1");
        Code("FAUX", "R[INCONNU]");
        FourchettesParDefaut(FFourchettes);
    }
    void TearDown() override
    {
        // Connections are let go before the bases under them: the statement module first, then the
        // temporary connection and its base. The bench goes last, since the other bases stand in
        // its folders.
        LibererDataModuleBDDPlaq();
        DataModuleBDDCommun()->DatabaseTEMP()->Close();
        FTemp.reset();
        FPersonnelle.reset();
        FReference.reset();
        FBanc.reset();
        for (const auto& [nom, valeur] : FEnvironnement)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
    }
    // A grouping code of the personal base (bound: the fixture's literals read brackets as names).
    void Code(const char* RegCode, const char* Formule, const char* Stat = "", bool NonConvert = false)
    {
        // The values go in as parameters, so a formula such as "F[6...]" reaches the table with
        // its brackets untouched.
        auto q = KWEBdd::CreerRequete(DataModuleBDDPlaq()->DatabaseC_PLAQPERS(),
                                      QStringLiteral("INSERT INTO REGROUPEMENT (REG_CODE, REG_STAT, REG_FORMULE, REG_NON_CONVERT) "
                                                     "VALUES (:REG_CODE, :REG_STAT, :REG_FORMULE, :REG_NON_CONVERT)"),
                                      false);
        q->ParamByName(QStringLiteral("REG_CODE")).SetAsString(QString::fromLatin1(RegCode));
        q->ParamByName(QStringLiteral("REG_STAT")).SetAsString(QString::fromLatin1(Stat));
        q->ParamByName(QStringLiteral("REG_FORMULE")).SetAsString(QString::fromLatin1(Formule));
        q->ParamByName(QStringLiteral("REG_NON_CONVERT")).SetAsBoolean(NonConvert);
        q->ExecSQL();
        // Lets the open table see the new row. Tests also add codes after SetUp and run the engine
        // straight away.
        KWEBdd::RafraichirTables({DataModuleBDDPlaq()->TableRegroupementPers()});
    }
    // An engine over a balance given by hand: 601000 and 706000 in each period given
    // (charges 100 x (period + 1), products 300 in N and none in N-1).
    std::unique_ptr<TGenerationES> Moteur(std::initializer_list<TPeriode> Periodes)
    {
        auto g = std::make_unique<TGenerationES>();
        // Without this the engine would work out the balance from the entries instead of using the
        // figures written below.
        g->CalculBalance = false;
        // Errors are thrown to the caller in this mode. Tests that want a list of errors and a
        // result table set it back to false.
        g->SansProgression = true;
        // Periods not given stay empty, and the engine answers 0 in their columns. The list must
        // not be longer than TPeriodes; the callers pass one to four periods.
        TPeriodes p{};
        size_t i = 0;
        for (const TPeriode& x : Periodes)
            p[i++] = x;
        g->SetPeriodes(p);
        TTableMemBalArc& b = g->CreationTableBalArc()->TableMemBalArc();
        const int c6 = b.Ajouter(QStringLiteral("601000")), c7 = b.Ajouter(QStringLiteral("706000"));
        for (int k = 0; k < int(i); ++k) {
            // Charges are thus 100, 200, 300 and 400 from N back to N-3, a different figure in
            // each period, so a value read in the wrong column shows.
            b.Ecrire(c6, k, Currency(100 * (k + 1)), cdcDebit);
            // Products are missing from N-1 alone and are 300 again in N-2 and N-3. That gap is
            // what makes RATIO divide by zero in one column.
            b.Ecrire(c7, k, Currency(k == 1 ? 0 : 300), cdcCredit);
        }
        return g;
    }
    // The five columns of a code in the cache.
    static QString Colonnes(TGenerationES& g, const QString& Code)
    {
        // Reads the cache without computing anything. A code that was not reached gives
        // "<absent>", which makes a failed comparison readable.
        const int i = g.RegroupCalc().IndexOf(Code);
        if (i < 0)
            return QStringLiteral("<absent>");
        QStringList r;
        for (int k = 0; k < 5; ++k)
            r << CurrToStr(g.RegroupCalc().LireSolde(i, k));
        return r.join(QLatin1Char(' '));
    }
    // Writes one entry with a single line, so entries are not balanced. Year and month go to
    // ECRITURE, the day to LIGNE_ECRITURE.
    void Ligne(const char* Compte, double Debit, double Credit, TDateTime D)
    {
        int a, m, j;
        DecodeDate(D, a, m, j);
        // The same number serves as the key of the entry and of its line, and the budget test
        // draws its keys from this counter too.
        ++FNb;
        ExecuterSQLDossier(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_REF) VALUES "
                                          "(%1, %2, %3, \"AC\", \"P\")")
                               .arg(FNb)
                               .arg(a)
                               .arg(m));
        // Numbers put in by arg use a decimal point whatever the locale, as the SQL text needs:
        // 120.5 stays 120.5.
        ExecuterSQLDossier(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV) "
                                          "VALUES (%1, %1, %2, \"%3\", %4, %5)")
                               .arg(FNb)
                               .arg(j)
                               .arg(QString::fromLatin1(Compte))
                               .arg(Debit)
                               .arg(Credit));
    }

    // Declared first and therefore destroyed last, after the members whose files or settings may
    // lie in it.
    QTemporaryDir FPrive;
    std::vector<std::pair<const char*, QByteArray>> FEnvironnement;
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FReference, FPersonnelle, FTemp;
    TFourchettes FFourchettes;
    int FNb = 0;
};

// The forms' year goes down by one with each column: 2021 is outside 2018 to 2020, so N is 0,
// while 2020, 2019 and 2018 let 200, 300 and 400 through. The fifth column has no period.
TEST_F(GenerationES, UneValiditeDe2018A2020AvecLeMillesime2021Vaut0EnNEtSeCalculeEnNMoins1ANMoins3)
{
    auto g = Moteur({KN, KNm1, KNm2, KNm3});
    g->Millesime = 2021;
    g->ListeRegroup().Add(QStringLiteral("VALIDE"));
    g->Executer();
    EXPECT_EQ(Colonnes(*g, QStringLiteral("VALIDE")), QStringLiteral("0 200 300 400 0"));
}

// In the last three columns ANTERIEUR is 0 and not 1: a column with no period is not computed at
// all, so the constant does not count. In N and N-1 the formula is computed and just the missing
// reference is worth 0.
TEST_F(GenerationES, AvecDeuxPeriodesLesColonnesSuivantesEtLeursReferencesValent0)
{
    auto g = Moteur({KN, KNm1});
    g->ListeRegroup().Add(QStringLiteral("CHARGES"));
    g->ListeRegroup().Add(QStringLiteral("ANTERIEUR"));
    g->Executer();
    EXPECT_EQ(Colonnes(*g, QStringLiteral("CHARGES")), QStringLiteral("100 200 0 0 0"));
    // R2[CHARGES] reads N-2 in N, N-3 in N-1: both beyond the periods.
    EXPECT_EQ(Colonnes(*g, QStringLiteral("ANTERIEUR")), QStringLiteral("1 1 0 0 0"));
}

// The run has no windows, where an error normally ends it. A zero divisor is an exception to this:
// that cell becomes 0 and the other column keeps its value.
TEST_F(GenerationES, UneDivisionParZeroEnNMoins1Vaut0LaSeulement)
{
    auto g = Moteur({KN, KNm1});
    g->ListeRegroup().Add(QStringLiteral("RATIO"));
    g->Executer();
    // N: 100 / -300 rounded to the cent; N-1: 200 / 0.
    EXPECT_EQ(Colonnes(*g, QStringLiteral("RATIO")), QStringLiteral("-0,33 0 0 0 0"));
}

TEST_F(GenerationES, LesReferencesSontCalculeesUneFoisEtGardeesDansLeCache)
{
    auto g = Moteur({KN, KNm1});
    // RESULTAT alone is asked for. PRODUITS and CHARGES enter the cache because its formula refers
    // to them: 300 - 100 = 200 in N, 0 - 200 = -200 in N-1.
    g->ListeRegroup().Add(QStringLiteral("RESULTAT"));
    g->Executer();
    EXPECT_EQ(Colonnes(*g, QStringLiteral("RESULTAT")), QStringLiteral("200 -200 0 0 0"));
    EXPECT_EQ(Colonnes(*g, QStringLiteral("PRODUITS")), QStringLiteral("300 0 0 0 0"));
    EXPECT_EQ(Colonnes(*g, QStringLiteral("CHARGES")), QStringLiteral("100 200 0 0 0"));
}

TEST_F(GenerationES, UneValeurExtraComptableRemplaceNEtMarqueLaCellule)
{
    auto g = Moteur({KN, KNm1});
    g->ListeRegroup().Add(QStringLiteral("EXT"));
    g->Executer();
    // The value typed for N takes the place of the 100 computed from the balance. EC_V1 was not
    // filled, so N-1 keeps its computed 200.
    EXPECT_EQ(Colonnes(*g, QStringLiteral("EXT")), QStringLiteral("999 200 0 0 0"));
    // A run without windows leaves its results in this memory table. ASSERT stops the test here,
    // since the lines below read through the pointer.
    ASSERT_NE(g->KbmMemTableTemp(), nullptr);
    TKWEMemTable& t = *g->KbmMemTableTemp();
    ASSERT_TRUE(t.Locate(QStringLiteral("REG_CODE"), QStringLiteral("EXT"), {}));
    // A replaced value shows this mark instead of the display form of the formula, which no longer
    // explains the amount.
    EXPECT_EQ(t.FieldByName(QStringLiteral("FORMULE"))->AsString(), QStringLiteral("#CHAMP_DESTINATION"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("TEXTE"))->AsString(), QStringLiteral("Texte saisi"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("EXTRA_COMPTABLE"))->AsString(), QStringLiteral("EXT"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("N"))->AsCurrency(), Currency(999));
    EXPECT_EQ(t.FieldByName(QStringLiteral("N-1"))->AsCurrency(), Currency(200));
    // The budget column stays null, not 0, because the run is not a budget one.
    EXPECT_TRUE(t.FieldByName(QStringLiteral("B"))->IsNull());
    // One line for the cell and one for the typed text, each giving the column and then the code.
    EXPECT_EQ(g->ListeRubStat().Text(), QStringLiteral("N;EXT\r\nTEXTE;EXT\r\n"));
}

// N-2 of the bench is kept in francs: 655,957 F typed for it make 100 euros, unless the
// statistic code is marked not to be converted.
TEST_F(GenerationES, UneValeurSaisieEnFrancsEstConvertieSaufPourUneStatistiqueNonConvertible)
{
    // These rows are keyed by statistic code, so they reach the grouping codes through REG_STAT
    // and not through REG_CODE. The value goes into EC_V2, the column of N-2, and the text is left
    // empty.
    for (const char* stat : {"ST_CONV", "ST_NONCONV"})
        ExecuterSQLDossier(QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_MOIS, EC_LIB, EC_V2) VALUES (\"%1\", 0, \"\", "
                                          "655.957)")
                               .arg(QString::fromLatin1(stat)));
    Code("CONV", "F[6...]", "ST_CONV");
    Code("NONCONV", "F[6...]", "ST_NONCONV", true);
    // Three periods are needed for N-2 to exist. Its computed value would be 300, so neither
    // expected result can come from the balance.
    auto g = Moteur({KN, KNm1, KNm2});
    g->ListeRegroup().Add(QStringLiteral("CONV"));
    g->ListeRegroup().Add(QStringLiteral("NONCONV"));
    g->Executer();
    // 655.957 francs divided by 6.55957 make 100 euros. The second code keeps the amount as typed.
    EXPECT_EQ(Colonnes(*g, QStringLiteral("CONV")), QStringLiteral("100 200 100 0 0"));
    EXPECT_EQ(Colonnes(*g, QStringLiteral("NONCONV")), QStringLiteral("100 200 655,957 0 0"));
    // With an empty text there is no "TEXTE" line, unlike the EXT case.
    EXPECT_EQ(g->ListeRubStat().Text(), QStringLiteral("N-2;CONV\r\nN-2;NONCONV\r\n"));
}

TEST_F(GenerationES, SansValeursExtraComptablesNEstCalcule)
{
    auto g = Moteur({KN, KNm1});
    // The row of EXT is still in the dossier. With this flag N goes back to the 100 of the
    // balance, the display form of the formula returns and no cell is marked.
    g->IgnorerExtraComptable = true;
    g->ListeRegroup().Add(QStringLiteral("EXT"));
    g->Executer();
    EXPECT_EQ(Colonnes(*g, QStringLiteral("EXT")), QStringLiteral("100 200 0 0 0"));
    TKWEMemTable& t = *g->KbmMemTableTemp();
    ASSERT_TRUE(t.Locate(QStringLiteral("REG_CODE"), QStringLiteral("EXT"), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("FORMULE"))->AsString(), QStringLiteral("[N;6zzzzzzzzzzzz]"));
    EXPECT_EQ(g->ListeRubStat().Count(), 0);
}

// BOUCLE_A needs BOUCLE_B, which needs BOUCLE_A again while it is still being computed. The engine
// must stop there instead of calling itself without end.
TEST_F(GenerationES, UnCycleEntreDeuxCodesEstRefuseEnNommantLeCode)
{
    auto g = Moteur({KN});
    g->ListeRegroup().Add(QStringLiteral("BOUCLE_A"));
    try {
        g->Executer();
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        // The text after the first carriage return is left out of the comparison.
        EXPECT_EQ(e.Message().section(QLatin1Char('\r'), 0, 0), QStringLiteral("Formule incorrecte \"BOUCLE_A\""))
            << e.Message().toStdString();
    }
}

TEST_F(GenerationES, SansFenetresLaPremiereErreurArreteLeCalcul)
{
    auto g = Moteur({KN});
    // The list is sorted: FAUX comes before RATIO.
    g->ListeRegroup().Add(QStringLiteral("RATIO"));
    // Added after RATIO on purpose: had the order of entry counted, RATIO would be in the cache
    // when the error comes.
    g->ListeRegroup().Add(QStringLiteral("FAUX"));
    EXPECT_THROW(g->Executer(), EGestion);
    EXPECT_EQ(g->RegroupCalc().IndexOf(QStringLiteral("RATIO")), -1);
    // The memory table is not made available when the calculation stops.
    EXPECT_EQ(g->KbmMemTableTemp(), nullptr);
}

// A run with windows over the balance computed from the entries of N: the error is listed, the
// other codes computed and written to the result table.
TEST_F(GenerationES, AvecFenetresUneErreurEstListeeEtLesAutresCodesEcrits)
{
    // The accounts of the two entry lines have to be in the chart, as this run starts from the
    // dossier and not from figures given by hand.
    for (const char* code : {"601000", "706000"})
        ExecuterSQLDossier(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ACT) VALUES (\"%1\", \"Compte %1\", "
                                          "FALSE, \"N\")")
                               .arg(QString::fromLatin1(code)));
    Ligne("601000", 120.5, 0, EncodeDate(2023, 9, 1));
    Ligne("706000", 0, 400, EncodeDate(2023, 10, 1));
    // Made without Moteur, so CalculBalance keeps its default and the entries are really summed.
    TGenerationES g;
    g.CreationTableBalArc()->GestionSansAttente = true;
    g.CreationTableBalArc()->ForcerCalculBalance = true;
    // N alone is given, which makes the N-1 column of the result table 0.
    g.SetPeriodes({KN, TPeriode(), TPeriode(), TPeriode(), TPeriode()});
    g.NomTable = QStringLiteral("TMP_ETAT");
    for (const char* c : {"FAUX", "RESULTAT", "BOUCLE_A"})
        g.ListeRegroup().Add(QString::fromLatin1(c));
    g.Executer();
    // Two errors for three codes, in the sorted order of the list and not in the order of entry:
    // BOUCLE_A comes before FAUX.
    ASSERT_EQ(g.ListeErreurs().Count(), 2) << g.ListeErreurs().Text().toStdString();
    EXPECT_TRUE(g.ListeErreurs()[0].startsWith(QStringLiteral("Formule incorrecte \"BOUCLE_A\"")));
    // Errors met while computing end with the code in small letters. Those met while writing the
    // table, in the tests below, keep its capitals.
    EXPECT_TRUE(g.ListeErreurs()[0].endsWith(QStringLiteral(" [boucle_a]")));
    EXPECT_TRUE(g.ListeErreurs()[1].startsWith(QStringLiteral("Regroupement \"INCONNU\" non trouvé !")));
    EXPECT_TRUE(g.ListeErreurs()[1].endsWith(QStringLiteral(" [faux]")));
    // N-1 needs square brackets, or it would be read as N minus 1.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                  QStringLiteral("SELECT REG_CODE, FORMULE, EXTRA_COMPTABLE, N, [N-1] FROM TMP_ETAT ORDER BY REG_CODE"));
    QStringList lignes;
    for (; !q->Eof(); q->Next())
        lignes << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(), q->Fields()[2]->AsString(),
                           CurrToStr(q->Fields()[3]->AsCurrency()), CurrToStr(q->Fields()[4]->AsCurrency()));
    // CHARGES and PRODUITS have rows although nobody asked for them, since references are written
    // too. The codes in error have none. 400 - 120.5 = 279.5.
    EXPECT_EQ(lignes.join(QLatin1Char('\n')),
              QStringLiteral("CHARGES|[N;6zzzzzzzzzzzz]|CHARGES|120,5|0\n"
                             "PRODUITS|-[N;7zzzzzzzzzzzz]|PRODUITS|400|0\n"
                             "RESULTAT|[N;PRODUITS]-[N;CHARGES]|RESULTAT|279,5|0"));
}

// Rows that fail while the result table is written: every failure is listed once, no box is
// shown, and the rows written before them are rolled back with the rest.
TEST_F(GenerationES, DesLignesEnEchecSontListeesEtLaTableResteVide)
{
    auto g = Moteur({KN, KNm1});
    // Puts back the windows that Moteur turned off: errors are then collected in ListeErreurs and
    // the results go to the table called NomTable.
    g->SansProgression = false;
    g->NomTable = QStringLiteral("TMP_ETAT");
    for (const char* c : {"CHARGES", "PRODUITS", "RESULTAT"})
        g->ListeRegroup().Add(QString::fromLatin1(c));
    // Each formula is read from the base once while the codes are computed; asked again while the
    // table is written, those of PRODUITS and RESULTAT are refused.
    std::map<QString, int> demandes;
    // Called when the engine needs a formula. Returning false lets it read the one in the base, so
    // the first round computes normal values and the refusal falls in the second, during writing.
    g->SurDemandeFormule = [&](const QString& Code, QString&, QString&) {
        if (++demandes[Code] > 1 && Code != QStringLiteral("CHARGES"))
            throw EGestion(QStringLiteral("Formule indisponible"));
        return false;
    };
    // Must exist before the run starts in order to catch the boxes that might open. An empty list
    // of messages then shows that there were none.
    kwetest::RepondeurBoites boites;
    g->Executer();
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    // Writing goes on after the failure of PRODUITS, otherwise RESULTAT would not be listed.
    EXPECT_EQ(g->ListeErreurs().Text(), QStringLiteral("Formule indisponible [PRODUITS]\r\nFormule indisponible [RESULTAT]\r\n"));
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT COUNT(*) FROM TMP_ETAT"));
    // The row of CHARGES raised no error, yet it is gone: one failing row is enough to undo them
    // all. The table itself exists, or the query would fail.
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
}

// The temporary base on a small file system that fills up once the codes are computed, while the
// result table is written: no box shows, the rows' failures are listed and nothing is left written.
TEST_F(GenerationES, SurUnDisquePleinLaTableResultatNEstPasEcriteEtLesEchecsSontListes)
{
    // One mebibyte, small enough to be filled quickly. Declared before the engine and the query,
    // so it outlives both.
    kwetest::TDisquePlein disque(1024 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    // The temporary base of SetUp is closed and replaced by one built on the small disk, and the
    // connection has to be bound again to the new file.
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
    FTemp = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, disque.Chemin());
    FTemp->Lier(*DataModuleBDDCommun()->DatabaseTEMP());
    auto g = Moteur({KN, KNm1});
    g->SansProgression = false;
    g->NomTable = QStringLiteral("TMP_ETAT");
    for (const char* c : {"CHARGES", "PRODUITS", "RESULTAT"})
        g->ListeRegroup().Add(QString::fromLatin1(c));
    // The formula of the first code asked again: the table is being written, the disk fills up.
    std::map<QString, int> demandes;
    g->SurDemandeFormule = [&](const QString& Code, QString&, QString&) {
        // The second request for CHARGES marks the start of writing. No exception is thrown from
        // here, so the failures come from the database itself when it stores the rows.
        if (++demandes[Code] == 2 && Code == QStringLiteral("CHARGES"))
            disque.Remplir();
        return false;
    };
    kwetest::RepondeurBoites boites;
    g->Executer();
    // A message box would be shown from inside the run, so its absence is checked before the list
    // of errors.
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    // One line per row, each with the engine's cause and the code.
    ASSERT_EQ(g->ListeErreurs().Count(), 3) << g->ListeErreurs().Text().toStdString();
    const QStringList codes{QStringLiteral("CHARGES"), QStringLiteral("PRODUITS"), QStringLiteral("RESULTAT")};
    for (int k = 0; k < 3; ++k) {
        // This is the text SQLite gives when it cannot extend its file, followed by the code of
        // the row.
        EXPECT_TRUE(g->ListeErreurs()[k].startsWith(QStringLiteral("database or disk is full"))) << g->ListeErreurs()[k].toStdString();
        EXPECT_TRUE(g->ListeErreurs()[k].endsWith(QStringLiteral(" [%1]").arg(codes[k]))) << g->ListeErreurs()[k].toStdString();
    }
    // Space is given back before the table is read, so that a count of 0 speaks for the rows and
    // not for a query short of room.
    disque.Vider();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT COUNT(*) FROM TMP_ETAT"));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
    // The query, the connection and the base are released in this order before the small disk goes
    // away at the end of the test. TearDown then finds FTemp already empty, which reset accepts.
    q.reset();
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
    FTemp.reset();
}

TEST_F(GenerationES, LesColonnesBudgetairesLisentLaPeriode0EtSesDecalages)
{
    // With N from 07/2023 to 06/2024, the first two rows fall in B (100 + 20 = 120), 09/2025 falls
    // in B+2 (50) and 09/2022 in B-1 (7). No row lies in B+1, which must stay 0.
    for (const auto& [compte, annee, mois, montant] : std::vector<std::tuple<const char*, int, int, int>>{
             {"601000", 2023, 9, 100}, {"601000", 2024, 2, 20}, {"601000", 2025, 9, 50}, {"601000", 2022, 9, 7}})
        ExecuterSQLDossier(QStringLiteral("INSERT INTO BUDGET (BUD_CODE, BU_CPT, BU_ANNEE, BU_MOIS, BU_MT) VALUES (%1, \"%2\", "
                                          "%3, %4, %5)")
                               .arg(++FNb)
                               .arg(QString::fromLatin1(compte))
                               .arg(annee)
                               .arg(mois)
                               .arg(montant));
    ExecuterSQLDossier(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL, CPT_ACT) VALUES (\"601000\", \"Achats\", "
                                      "FALSE, \"N\")"));
    auto g = Moteur({KN, KNm1});
    g->SansProgression = false;
    // Without this flag the budget columns are left null, as the EXT test shows for B.
    g->Budgetaire = true;
    g->NomTable = QStringLiteral("TMP_BUDGET");
    g->ListeRegroup().Add(QStringLiteral("CHARGES"));
    g->Executer();
    EXPECT_EQ(g->ListeErreurs().Count(), 0) << g->ListeErreurs().Text().toStdString();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                  QStringLiteral("SELECT N, [B+2], [B+1], B, [B-1], [B-2] FROM TMP_BUDGET WHERE REG_CODE = \"CHARGES\""));
    ASSERT_FALSE(q->Eof());
    QStringList r;
    // Six fields in the order of the SELECT. N comes from the balance given by hand and not from
    // the budget: 100.
    for (int i = 0; i < 6; ++i)
        r << CurrToStr(q->Fields()[i]->AsCurrency());
    // B: 09/2023 and 02/2024; B+2: 07/2025 to 06/2026; B-1: N-1; B-2: no second period here.
    EXPECT_EQ(r.join(QLatin1Char(' ')), QStringLiteral("100 50 0 120 7 0"));
}

TEST_F(GenerationES, UnNomDeTableQuiNEstPasUnIdentifiantEstRefuse)
{
    auto g = Moteur({KN});
    g->SansProgression = false;
    // The name goes into the text of SQL statements, so it has to be a plain identifier. This one
    // would end the statement and start another.
    g->NomTable = QStringLiteral("TMP_X (A TEXT); DROP TABLE VERSION; --");
    g->ListeRegroup().Add(QStringLiteral("CHARGES"));
    kwetest::RepondeurBoites boites;
    // The waiting window shows the refusal and ends the run.
    EXPECT_ANY_THROW(g->Executer());
    EXPECT_TRUE(boites.Messages.join(QLatin1Char('|')).contains(
        QStringLiteral("Nom de table incorrect \"TMP_X (A TEXT); DROP TABLE VERSION; --\" !")))
        << boites.Messages.join(QLatin1Char('|')).toStdString();
    // COUNT gives a row even for an empty table, so what matters is that VERSION can still be
    // queried.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT COUNT(*) FROM VERSION"));
    EXPECT_FALSE(q->Eof());
}

TEST_F(GenerationES, MAJRegroupCalcFixeUneCelluleEtLaNote)
{
    auto g = Moteur({KN, KNm1});
    // CA is not in the base and no run takes place: the call itself creates the code in the cache.
    // The text before the semicolon names the column, and the last argument says whether the cell
    // is noted in ListeRubStat.
    g->MAJRegroupCalc(QStringLiteral("N-1;CA"), Currency(42), true);
    g->MAJRegroupCalc(QStringLiteral("N;CA"), Currency(7), false);
    // The second call leaves the 42 of the first in place, and the columns not set read 0.
    EXPECT_EQ(Colonnes(*g, QStringLiteral("CA")), QStringLiteral("7 42 0 0 0"));
    EXPECT_EQ(g->ListeRubStat().Text(), QStringLiteral("N-1;CA\r\n"));
    // False means that the line was already in the list. The pair N;CA is accepted because its
    // call above did not ask for a note.
    EXPECT_FALSE(g->AjouterListeRubStat(QStringLiteral("N-1;CA")));
    EXPECT_TRUE(g->AjouterListeRubStat(QStringLiteral("N;CA")));
}

}   // namespace testgenerationes

// ---- Under a real X server (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox) ----

namespace testgenerationesx {

using testgenerationes::GenerationES;

// Filled in from the formula callback while the run is going on. The value -1 means that no
// capture was made, and 0 is the result the test expects from a successful one.
struct TFenetresVues {
    QString Progression, Attente, TexteAttente;
    int CaptureProgression = -1, CaptureAttente = -1;
};

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class GenerationESX : public GenerationES {};

// The formula of CA is asked while the codes are computed (progress window) and again while the
// result table is written (waiting window); the second time it is refused: no box shows, the
// row's error is listed and the table is left empty.
TEST_F(GenerationESX, FenetresALEcranEtErreurDeLigneListeeSansBoite)
{
    // Checked before anything is prepared: without a real display the captures could not be made.
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const QString dossier = kwetest::OutputDir();
    auto g = Moteur({testgenerationes::KN, testgenerationes::KNm1});
    g->SansProgression = false;
    g->NomTable = QStringLiteral("TMP_ETAT_X");
    // CA has no row in the base, so its formula has to come from the callback.
    g->ListeRegroup().Add(QStringLiteral("CA"));
    g->ListeRegroup().Add(QStringLiteral("RESULTAT"));
    TFenetresVues vues;
    int appels = 0;
    // Returning true tells the engine to use the formula and statistic code given here. RESULTAT
    // and the codes it refers to get false and are read from the base.
    g->SurDemandeFormule = [&](const QString& Code, QString& Formule, QString& Stat) {
        if (Code != QStringLiteral("CA"))
            return false;
        // The callback runs in the middle of the run, when its windows are on screen. The title
        // saved at the first sight of each window keeps it from being captured twice.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<TFormProgression*>(w); p && p->isVisible() && vues.Progression.isEmpty()) {
                vues.Progression = p->windowTitle();
                vues.CaptureProgression = kwetest::CaptureEcran(dossier + QStringLiteral("/etat-progression.png"), 0);
            }
            if (auto* a = qobject_cast<TFormAttente*>(w); a && a->isVisible() && vues.Attente.isEmpty()) {
                vues.Attente = a->windowTitle();
                vues.TexteAttente = a->LabelAttente->text();
                vues.CaptureAttente = kwetest::CaptureEcran(dossier + QStringLiteral("/etat-attente.png"), 0);
            }
        }
        // Comes after the search for windows, so the waiting window has been seen before the
        // second call refuses the formula.
        if (++appels > 1)
            throw EGestion(QStringLiteral("Formule indisponible"));
        Formule = QStringLiteral("F[7...]");
        Stat.clear();
        return true;
    };
    // No box is expected: one that would open is closed by the guard, which fails the test.
    kwetest::TScenarioX garde(QStringLiteral("etat-erreur-ligne"), {});
    g->Executer();
    EXPECT_TRUE(garde.Reussi());
    EXPECT_EQ(vues.Progression, QStringLiteral("Chargement des regroupements en cours..."));
    EXPECT_EQ(vues.CaptureProgression, 0);
    EXPECT_EQ(vues.Attente, QStringLiteral("Traitement en cours..."));
    EXPECT_EQ(vues.TexteAttente, QStringLiteral("Ecriture des données calculées..."));
    EXPECT_EQ(vues.CaptureAttente, 0);
    EXPECT_TRUE(kwetest::FenetresModalesOuvertes().isEmpty());
    EXPECT_EQ(g->ListeErreurs().Text(), QStringLiteral("Formule indisponible [CA]\r\n"));
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT COUNT(*) FROM TMP_ETAT_X"));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 0);
}

}   // namespace testgenerationesx

// ---- The result table printed through a small layout ----

namespace testgenerationespdf {

using testgenerationes::GenerationES;

// A page header with the title, a detail band with the code and the columns N and N-1 as amounts.
void EcrireEtatResultats(const QString& Fichier)
{
    QFile f(Fichier);
    // ASSERT leaves this function but not the test that called it, which goes on to the printing.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    TFichierCDE fichier(f);
    TEnregHeader entete;
    entete._TypeAcces = taNormal;
    entete._NomEtat = QStringLiteral("Regroupements");
    EcrireHeaderCDE(fichier, entete);
    std::vector<std::shared_ptr<TCComposant>> enfants;
    // Bands are written to the file at once, while labels and fields wait in the list above. The
    // file thus holds the header, then the bands, then what stands on them.
    const auto bande = [&](TTypeBande Type, const QString& Nom, int Top, int Hauteur) {
        auto b = std::make_shared<TCBande>();
        b->SetTypeBande(Type);
        b->SetBounds(0, Top, 748, Hauteur);
        b->Color = clBlanc;
        b->Nom = Nom;
        b->Ecrire(fichier);
    };
    // Positions count from the top of the page, so Top repeats that of the band. With an offset of
    // 1 and a height of 14, a text fits in the detail band of 16.
    const auto texte = [&](std::shared_ptr<TCLabel> l, int X, int Top) {
        l->Font.Name = QStringLiteral("DejaVu Sans");
        l->Font.Size = 9;
        l->Transparent = true;
        l->SetBounds(X, Top + 1, 150, 14);
        enfants.push_back(l);
    };
    bande(tbHautDePage, QStringLiteral("ENTETE"), 0, 30);
    auto titre = std::make_shared<TCLabel>();
    titre->Caption = QStringLiteral("Etat des regroupements");
    texte(titre, 10, 0);
    bande(tbDetail, QStringLiteral("DETAIL"), 30, 16);
    auto code = std::make_shared<TCRubrique>();
    // The code is the name of a field of the query given to the printing engine, as are N and N-1
    // below.
    code->SetCode(QStringLiteral("REG_CODE"));
    code->TypeChamp = code->TypeChampOrg = tcAlphaNum;
    texte(code, 10, 30);
    // Fields are 150 wide and 160 apart, at 200 and 360, so the amounts do not overlap.
    int x = 200;
    for (const char* colonne : {"N", "N-1"}) {
        auto r = std::make_shared<TCRubrique>();
        r->SetCode(QString::fromLatin1(colonne));
        r->TypeChamp = r->TypeChampOrg = tcMonnetaire;
        // Amounts are aligned on the right, so their decimals line up from row to row.
        r->Alignment = taRightJustify;
        texte(r, x, 30);
        x += 160;
    }
    for (const auto& c : enfants)
        c->Ecrire(fichier);
}

// Uses the very fixture class of the first namespace through the using line, as GoogleTest
// requires of tests that share a suite name.
TEST_F(GenerationES, LaTableDeResultatsImprimeeMontreLesMontantsALaFrancaise)
{
    auto g = Moteur({testgenerationes::KN, testgenerationes::KNm1});
    // Charges of N brought to 1 234,5 and products to 12 000.
    TTableMemBalArc& b = g->CreationTableBalArc()->TableMemBalArc();
    // Replaces the 100 written by Moteur for N. N-1 keeps its 200, which is why the second amount
    // column shows 200,00 for charges.
    b.Ecrire(b.IndexOf(QStringLiteral("601000")), 0, Currency::FromDouble(1234.5), cdcDebit);
    b.Ecrire(b.IndexOf(QStringLiteral("706000")), 0, Currency(12000), cdcCredit);
    g->SansProgression = false;
    g->NomTable = QStringLiteral("TMP_ETAT_PDF");
    g->ListeRegroup().Add(QStringLiteral("RESULTAT"));
    g->Executer();
    const QString etat = FPrive.filePath(QStringLiteral("RESULTATS.cde"));
    EcrireEtatResultats(etat);
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT REG_CODE, N, [N-1] FROM TMP_ETAT_PDF ORDER BY REG_CODE"));
    const QString pdf = kwetest::OutputDir() + QStringLiteral("/etat-regroupements.pdf");
    // A file left by an earlier run must not be read in place of the one expected now.
    QFile::remove(pdf);
    TImpressionCDE moteur(true);
    moteur.SetFichierSource(etat);
    // The query is passed as a plain pointer, so it has to live until the printing is done.
    moteur.SetDonnees(q.get());
    moteur.DestImp = diPDF;
    moteur.FichierDestination = pdf;
    moteur.Executer();
    const QString texte = outilspdf::Texte(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("Etat des regroupements"))) << texte.toStdString();
    // RESULTAT = 12 000 - 1 234,50 in N, -200 in N-1, each on its code's line.
    QStringList lignes;
    // The lines kept are those that start with one of the three codes. The word boundary rejects
    // longer codes, and simplified turns runs of white space, including non-breaking spaces, into
    // single blanks, so the column gaps do not matter.
    for (const QString& l : texte.split(QLatin1Char('\n')))
        if (l.contains(QRegularExpression(QStringLiteral("^\\s*(CHARGES|PRODUITS|RESULTAT)\\b"))))
            lignes << l.simplified();
    // Checked first, so that a page without the rows fails with the whole text printed.
    ASSERT_GE(lignes.size(), 3) << texte.toStdString();
    EXPECT_EQ(lignes.mid(0, 3).join(QLatin1Char('|')),
              QStringLiteral("CHARGES 1 234,50 200,00|PRODUITS 12 000,00 0,00|RESULTAT 10 765,50 -200,00"))
        << texte.toStdString();
}

}   // namespace testgenerationespdf
