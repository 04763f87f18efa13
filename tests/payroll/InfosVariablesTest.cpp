// A payroll variable through its levels (rubrique, general by month, fund, agreement,
// establishment, activity), and the variables writer that stores only what differs from the level
// above, on a firm's folders and a dossier's 2024 base built from the fixtures.
#include "payroll/routines/U_GestionVariable.h"
#include "payroll/routines/U_ModuleInfosVariables.h"

#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/U_DemarragePaie.h"
#include "platform/db/Field.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kwepaie::LignePaie;

// Runs Action and gives back the text of the Exception it raises, or "<aucune>" when it ends
// normally, so a refusal that fails to come shows up as a text mismatch. Another exception type is
// not caught here and fails the test by itself.
QString Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<aucune>");
}

// An element that is not set reads "vide", which keeps it apart from a stored zero. In the rows of
// these tests, element 0 is VAR_BASE_SAL, 1 is VAR_TX_SAL, 2 is VAR_MT_SAL and 5 is VAR_MT_PAT.
// Amounts come out with a decimal comma, so 1.5 in a row is expected as "1,5".
QString Montant(const TInfosVariable& I, int Element)
{
    return I.ZeroNull[size_t(Element)] ? QStringLiteral("vide") : CurrToStr(I.Montants[size_t(Element)]);
}

class VariablesPaie : public ::testing::Test {
protected:
    // Builds what the tests have in common: a bench, the declared module, then the rows of the
    // reference and common files. No dossier is open yet, so a test can still add rows of its own
    // before it calls OuvrirDossier.
    void SetUp() override
    {
        FBanc = std::make_unique<kwepaie::TBancModulePaie>();
        kwepaie::TBancModulePaie::DeclarerModulePaie();
        InitialiserPaie();
        // Type "3" and input "F" are the two values that the test on rubrique 100 relies on; the
        // rubriques below have neither.
        ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB, RUB_TYPE_CHARGE, RUB_SAI_TYPE) VALUES (100, \"Congés\", \"3\", \"F\")"));
        // The labels follow the code, so "Rubrique 200" in an expectation means that the label
        // came from this lowest level and that no level above replaced it.
        for (int rub : {110, 120, 200})
            ZX(QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_LIB) VALUES (%1, \"Rubrique %1\")").arg(rub));
        // A fund has to exist here before it can be queried: "URSSAF" is accepted, while "X" is
        // refused in the test on absent funds.
        Perso(QStringLiteral("INSERT INTO TYPE_BORDEREAU (TB_CODE) VALUES (\"URSSAF\")"));
    }
    // The bench goes here, while FAttente, whose address was given to OuvrirCommun, is still
    // alive. Left to the destructor, the members would go in reverse order and FAttente would
    // disappear first.
    void TearDown() override { FBanc.reset(); }
    void ZX(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieReference(), Sql); }
    void Perso(const QString& Sql) { FBanc->Executer(FBanc->FichierPaieCommun(), Sql); }
    // The dossier D1 at 2024 with establishment E1 (progress Avancement), E2 and activity 7 of E1.
    void OuvrirDossier(std::vector<kwebases::TLigneBase> Lignes = {}, const QString& Avancement = QString())
    {
        // The fixed rows come after the caller's, so each test passes just its own VARIABLE rows.
        // Avancement is empty by default; the writer's refusals use it to mark a period as
        // validated.
        Lignes.push_back(kwepaie::LigneEtablissementPaie(QStringLiteral("E1"), {{"ETA_AVANC", Avancement}}));
        Lignes.push_back(kwepaie::LigneEtablissementPaie(QStringLiteral("E2")));
        Lignes.push_back(kwepaie::LigneActivitePaie(7, QStringLiteral("E1")));
        // The name of the 2024 file is kept because the CRDS test hands it to the update step and
        // reads the result from it.
        FFichierAnnee = FBanc->BaseAnnee(2024, std::move(Lignes));
        // The common base is opened first, then the year is set, and the dossier comes last.
        DataModuleBDDPaie()->OuvrirCommun(&FAttente);
        DataModuleBDDPaie()->SetMillesime(2024);
        // ASSERT_TRUE leaves only this helper when it fails, so the calling test carries on and
        // its later failures may merely follow from this one.
        ASSERT_TRUE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    }
    // The dossier's rows of a variable: "ETA/ACT/period" and the columns asked.
    static QStringList Lignes(int Rub, const QString& Colonnes)
    {
        QStringList l;
        // Sorting by activity first puts the establishment rows (ACT_CODE 0) before those of
        // activity 7, and tests pick rows by index on that basis. ETA_CODE is not part of the
        // sort.
        for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_PAIE"),
                                           QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_PERIODE, %1 FROM VARIABLE WHERE VAR_CODE = %2 "
                                                          "ORDER BY ACT_CODE, VAR_PERIODE")
                                               .arg(Colonnes)
                                               .arg(Rub));
             !q->Eof(); q->Next()) {
            QStringList v;
            // A null column is written "NULL" and an empty text leaves nothing between the bars,
            // so the tests can tell "E1|0|11|" (empty label) from a label that is not set.
            for (int i = 0; i < q->FieldCount(); ++i)
                v << (q->Fields()[i]->IsNull() ? QStringLiteral("NULL") : q->Fields()[i]->AsString());
            l << v.join(QLatin1Char('|'));
        }
        return l;
    }
    // Builds a VARIABLE row from its four key columns, then appends the others. The callers give
    // an establishment row its code and activity 0, and an activity row an empty establishment
    // code and the activity's number.
    static kwebases::TLigneBase Variable(const QString& Eta, int Act, int Rub, int Periode, std::vector<std::pair<QString, QVariant>> Autres)
    {
        kwebases::TLigneBase l = LignePaie(QStringLiteral("VARIABLE"), {{"ETA_CODE", Eta}, {"ACT_CODE", Act}, {"VAR_CODE", Rub}, {"VAR_PERIODE", Periode}});
        for (auto& v : Autres)
            l.Valeurs.push_back(std::move(v));
        return l;
    }

    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
    QString FFichierAnnee;
};

// ---- Information through the levels ----

TEST_F(VariablesPaie, UnePeriodeLitLeMoisLePlusRecentQuiNeLaDepassePas)
{
    // Two rows, for months 3 and 7, frame the periods asked below: 5 falls between them and takes
    // March, 8 takes July.
    Perso(QStringLiteral("INSERT INTO VARIABLE (VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_TX_SAL, VAR_LIB) VALUES (200, 2024, 3, 1.5, \"Mars\")"));
    Perso(QStringLiteral("INSERT INTO VARIABLE (VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_TX_SAL, VAR_LIB) VALUES (200, 2024, 7, 2.5, \"Juillet\")"));
    OuvrirDossier();
    TModuleInfosVariables& c = ModuleInfosVariables();
    const TInfosVariable mai = c.InfosVariableGenerale(200, 2024, 5);
    EXPECT_EQ(Montant(mai, 1), QStringLiteral("1,5"));
    EXPECT_EQ(mai.VarLib, QStringLiteral("Mars"));
    EXPECT_EQ(mai.VarCode, 200);
    EXPECT_EQ(Montant(c.InfosVariableGenerale(200, 2024, 8), 1), QStringLiteral("2,5"));
    // Period 2 precedes both rows, so the rate stays unset instead of reading as zero or borrowing
    // March.
    EXPECT_EQ(Montant(c.InfosVariableGenerale(200, 2024, 2), 1), QStringLiteral("vide"));
    // Periods 5, 8 and 2 have been asked so far, hence three. Any further period queried above
    // this line would change the count.
    EXPECT_EQ(c.NbDataModules(), 3);
    c.InfosVariableGenerale(200, 2024, 5);
    EXPECT_EQ(c.NbDataModules(), 3) << "one module per period and year";
}

TEST_F(VariablesPaie, TypeDeChargeTroisEtCaisseAbsente)
{
    OuvrirDossier();
    TModuleInfosVariables& c = ModuleInfosVariables();
    // The inserted row states just the type, the input mode and the label. The two rules and the
    // 100 of element 7 are expected without any column of that row giving them.
    const TInfosVariable r = c.InfosRubrique(100);
    EXPECT_TRUE(r.RegleDixieme);
    EXPECT_TRUE(r.RegleMaintien);
    EXPECT_EQ(Montant(r, 7), QStringLiteral("100"));
    EXPECT_EQ(r.VarNat, QLatin1Char('F'));
    EXPECT_EQ(r.VarLib, QStringLiteral("Congés"));
    // An unknown fund or agreement raises an error; the query does not fall back on the level
    // below. The second call passes an empty fund, so its message can concern the agreement alone.
    EXPECT_EQ(Message([&] { c.InfosVariableCaisse(200, 2024, 5, QStringLiteral("X")); }), QStringLiteral("La caisse \"X\" n'existe pas !"));
    EXPECT_EQ(Message([&] { c.InfosVariableConventionnelle(200, 2024, 5, QStringLiteral("CC9"), QString()); }),
              QStringLiteral("Le paramètre conventionnel \"CC9\" n'existe pas !"));
}

TEST_F(VariablesPaie, CaisseEtConvention)
{
    Perso(QStringLiteral("INSERT INTO VAR_CAISSE (TB_CODE, VARC_CODE, VARC_ANNEE, VARC_MOIS, VARC_TX_SAL, VARC_CRDS) VALUES (\"URSSAF\", 200, 2024, 1, 7, TRUE)"));
    // The stored label ends with a blank and is expected back as "Maladie", trimmed.
    Perso(QStringLiteral("INSERT INTO LIGNE_CAISSE (TB_CODE, RUB_CODE, PODC_LIB) VALUES (\"URSSAF\", 200, \"Maladie \")"));
    Perso(QStringLiteral("INSERT INTO PARAMETRE_CONVENTIONNEL (PC_CODE) VALUES (\"CC1\")"));
    // The agreement has one row without a fund and one for "URSSAF". Each fills a different
    // column, which shows whether both are applied.
    Perso(QStringLiteral("INSERT INTO VARIABLE_CONVENTIONNELLE (PC_CODE, TB_CODE, VC_CODE, VC_ANNEE, VC_MOIS, VC_MT_PAT) VALUES (\"CC1\", \"\", 200, 2024, 1, 12)"));
    Perso(QStringLiteral("INSERT INTO VARIABLE_CONVENTIONNELLE (PC_CODE, TB_CODE, VC_CODE, VC_ANNEE, VC_MOIS, VC_TX_SAL) VALUES (\"CC1\", \"URSSAF\", 200, 2024, 1, 8)"));
    OuvrirDossier();
    TModuleInfosVariables& c = ModuleInfosVariables();
    const TInfosVariable f = c.InfosVariableCaisse(200, 2024, 5, QStringLiteral("URSSAF"));
    EXPECT_EQ(Montant(f, 1), QStringLiteral("7"));
    EXPECT_TRUE(f.CRDS);
    EXPECT_EQ(f.VarLib, QStringLiteral("Maladie"));
    // Rate 8 comes from the agreement's "URSSAF" row and takes the place of the fund's 7; amount
    // 12 comes from the row without a fund. A query that read just one of the two rows would miss
    // one of these values.
    const TInfosVariable a = c.InfosVariableConventionnelle(200, 2024, 5, QStringLiteral("CC1"), QStringLiteral("URSSAF"));
    EXPECT_EQ(Montant(a, 1), QStringLiteral("8"));
    EXPECT_EQ(Montant(a, 5), QStringLiteral("12"));
}

// A grid for the employee base and a rate on the establishment's row; a value for element 0 on
// the activity's row clears the grid. A one-blank label shows a blank.
TEST_F(VariablesPaie, EtablissementPuisActivite)
{
    OuvrirDossier({Variable(QStringLiteral("E1"), 0, 200, 5, {{"GRI_BASE_SAL", "G1"}, {"VAR_TX_SAL", 3}, {"VAR_LIB", " "}}),
                   Variable(QString(), 7, 200, 5, {{"VAR_BASE_SAL", 1000}}),
                   Variable(QStringLiteral("E2"), 0, 200, 5, {{"VAR_LIB", ""}, {"VAR_MT_SAL", 4}})});
    TModuleInfosVariables& c = ModuleInfosVariables();
    const TInfosVariable e = c.InfosVariableEtablissement(200, 2024, 5, QStringLiteral("E1"), QString(), QString(), nullptr, false);
    // A grid stands in for the amount: element 0 has code G1 and no value of its own.
    EXPECT_EQ(Montant(e, 0), QStringLiteral("vide"));
    EXPECT_EQ(e.GriCode[0], QStringLiteral("G1"));
    EXPECT_EQ(Montant(e, 1), QStringLiteral("3"));
    EXPECT_EQ(e.VarLib, QStringLiteral(" "));
    const TInfosVariable e2 = c.InfosVariableEtablissement(200, 2024, 5, QStringLiteral("E2"), QString(), QString(), nullptr, false);
    EXPECT_EQ(e2.VarLib, QStringLiteral("Rubrique 200")) << "an empty label inherits";
    EXPECT_EQ(Montant(e2, 2), QStringLiteral("4"));
    // The last argument set to true leaves out the row of the level asked, so E1's grid G1 must
    // not appear.
    const TInfosVariable sup = c.InfosVariableEtablissement(200, 2024, 5, QStringLiteral("E1"), QString(), QString(), nullptr, true);
    EXPECT_EQ(sup.GriCode[0], QString()) << "the level above";
    // The list holds 300 and not 200, and E1's row for 200 is then left out, whereas nullptr above
    // let it through. The list is passed by address and must outlive the call.
    const QStringList autres{QStringLiteral("300")};
    EXPECT_EQ(c.InfosVariableEtablissement(200, 2024, 5, QStringLiteral("E1"), QString(), QString(), &autres, false).GriCode[0], QString());
    // Only the activity is given; its establishment E1 is found from the activity's row. Base 1000
    // is the activity's own and removes G1, while rate 3, absent from the activity's row, still
    // comes from E1.
    const TInfosVariable a = c.InfosVariableActivite(200, 2024, 5, 7, false);
    EXPECT_EQ(Montant(a, 0), QStringLiteral("1000"));
    EXPECT_EQ(a.GriCode[0], QString());
    EXPECT_EQ(Montant(a, 1), QStringLiteral("3"));
    const TInfosVariable as = c.InfosVariableActivite(200, 2024, 5, 7, true);
    EXPECT_EQ(as.GriCode[0], QStringLiteral("G1")) << "the establishment's row applies to the activity's level above";
}

TEST(VariablesPaieSansDossier, LesNiveauxDuDossierDemandentUnDossierOuvert)
{
    kwepaie::TBancModulePaie banc;
    kwepaie::TBancModulePaie::DeclarerModulePaie();
    InitialiserPaie();
    TAttente attente;
    // The common base is open but no dossier is, so the refusals below concern the dossier levels
    // alone. Each level has its own message, and both come although this test inserts no rubrique
    // 200.
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    TModuleInfosVariables& c = ModuleInfosVariables();
    EXPECT_EQ(Message([&] { c.InfosVariableEtablissement(200, 2024, 5, QStringLiteral("E1"), QString(), QString(), nullptr, false); }),
              QStringLiteral("Variables d'établissement indisponibles sans dossier ouvert !"));
    EXPECT_EQ(Message([&] { c.InfosVariableActivite(200, 2024, 5, 7, false); }),
              QStringLiteral("Variables d'activités indisponibles sans dossier ouvert !"));
}

// ---- The writer ----

// The activity enters its establishment's value: nothing is stored; another value is stored from
// the period on.
TEST_F(VariablesPaie, UneValeurEgaleACelleDeLEtablissementNEstPasEcrite)
{
    // All twelve periods hold 1000, so the activity inherits the same base whichever period is
    // written.
    std::vector<kwebases::TLigneBase> lignes;
    for (int p = 1; p <= 12; ++p)
        lignes.push_back(Variable(QStringLiteral("E1"), 0, 200, p, {{"VAR_BASE_SAL", 1000}}));
    OuvrirDossier(lignes);
    TGestionVariable g;
    // The writer numbers elements one higher than Montants: 0 is the label, 1 the base
    // (Montants[0]) and 2 the rate (Montants[1]). The first argument is the activity, with 0 for
    // the establishment itself. The call returns true even when there is nothing to store.
    EXPECT_TRUE(g.MAJVariable(7, 200, 5, 1, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("1000"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(200, QStringLiteral("VAR_BASE_SAL")).size(), 12) << "only the establishment's rows";
    EXPECT_TRUE(g.MAJVariable(7, 200, 5, 1, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("1500,5"), false,
                              QLatin1Char('A'), QString()));
    const QStringList l = Lignes(200, QStringLiteral("VAR_BASE_SAL, VAR_NAT, VAR_ORIGINE"));
    // 12 establishment rows plus 8 activity rows, for periods 5 to 12.
    ASSERT_EQ(l.size(), 20);
    // Index 12 is the first row of activity 7 and index 19 its last. The leading bar comes from
    // the empty ETA_CODE of an activity row; F and A are the nature and origin passed to the
    // writer.
    EXPECT_EQ(l.at(12), QStringLiteral("|7|5|1500,5|F|A"));
    EXPECT_EQ(l.at(19), QStringLiteral("|7|12|1500,5|F|A"));
}

// Nature "T" at period 5 rewrites 5 and deletes 6 to 12; another nature writes 5 to 12.
TEST_F(VariablesPaie, NatureTemporaireNEcritQueLaPeriode)
{
    OuvrirDossier();
    TGestionVariable g;
    ASSERT_TRUE(g.MAJVariable(0, 200, 5, 2, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("2,5"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(200, QStringLiteral("VAR_TX_SAL")).size(), 8);
    // The value changes along with the nature, so the single row left shows both that period 5 was
    // rewritten and that the seven later rows went.
    ASSERT_TRUE(g.MAJVariable(0, 200, 5, 2, QStringLiteral("E1"), QStringLiteral("T"), QString(), QStringLiteral("3"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(200, QStringLiteral("VAR_TX_SAL, VAR_NAT")), QStringList{QStringLiteral("E1|0|5|3|T")});
}

// Rubrique 110 with nothing to store still gets rows outside quick entry; 120 none. The inherited
// label is stored empty.
TEST_F(VariablesPaie, LesRubriques100A119OntToujoursDesLignes)
{
    OuvrirDossier();
    TGestionVariable g;
    ASSERT_TRUE(g.MAJVariable(0, 110, 11, 0, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("Rubrique 110"), false,
                              QLatin1Char('A'), QString()));
    // Nothing follows the last bar: the label equals the inherited one and is stored as an empty
    // text, not as null, which would read "NULL". Starting at period 11 gives two rows.
    EXPECT_EQ(Lignes(110, QStringLiteral("VAR_LIB")), (QStringList{QStringLiteral("E1|0|11|"), QStringLiteral("E1|0|12|")}));
    ASSERT_TRUE(g.MAJVariable(0, 120, 11, 0, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("Rubrique 120"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_TRUE(Lignes(120, QStringLiteral("VAR_LIB")).isEmpty());
    // The setting stays on this writer for the rest of the test, so both calls below run in quick
    // entry.
    g.SetSaisieRapide(true);
    ASSERT_TRUE(g.MAJVariable(0, 110, 11, 0, QStringLiteral("E1"), QStringLiteral("F"), QString(), QString(), false, QLatin1Char('A'), QString()));
    EXPECT_TRUE(Lignes(110, QStringLiteral("VAR_LIB")).isEmpty()) << "quick entry: the rows go";
    // Quick entry does not stop a real difference from being stored: "Autre" is not the inherited
    // "Rubrique 120", so periods 11 and 12 are written.
    ASSERT_TRUE(g.MAJVariable(0, 120, 11, 0, QStringLiteral("E1"), QStringLiteral("F"), QString(), QStringLiteral("Autre"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(120, QStringLiteral("VAR_LIB")), (QStringList{QStringLiteral("E1|0|11|Autre"), QStringLiteral("E1|0|12|Autre")}));
}

// "@ORIGINE" keeps the stored grid and empties the base; element 11 takes "true" in any case.
TEST_F(VariablesPaie, OrigineGardeLaGrille)
{
    // Period 12 is the last one, so each write below touches a single row and the expectations
    // stay at one line.
    OuvrirDossier({Variable(QStringLiteral("E1"), 0, 200, 12, {{"GRI_BASE_SAL", "G1"}})});
    TGestionVariable g;
    // The value "5" is passed together with the grid marker and is not stored: the grid wins and
    // VAR_BASE_SAL stays null.
    ASSERT_TRUE(g.MAJVariable(0, 200, 12, 1, QStringLiteral("E1"), QStringLiteral("F"), QStringLiteral("@ORIGINE"), QStringLiteral("5"), false,
                              QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(200, QStringLiteral("GRI_BASE_SAL, VAR_BASE_SAL")), QStringList{QStringLiteral("E1|0|12|G1|NULL")});
    // Writing another element with the marker must leave G1 in place as well. The stored boolean
    // reads back as "Vrai".
    ASSERT_TRUE(g.MAJVariable(0, 200, 12, 11, QStringLiteral("E1"), QStringLiteral("F"), QStringLiteral("@ORIGINE"), QStringLiteral("true"),
                              false, QLatin1Char('A'), QString()));
    EXPECT_EQ(Lignes(200, QStringLiteral("GRI_BASE_SAL, VAR_REGLE_DIXIEME")), QStringList{QStringLiteral("E1|0|12|G1|Vrai")});
}

TEST_F(VariablesPaie, RefusDuWriter)
{
    // The position in the text is the period: the fifth letter, V, marks period 5 as validated.
    // Period 6 lies past the end and counts as open, since the calls below for period 6 are
    // refused for other reasons.
    OuvrirDossier({}, QStringLiteral("FFFFV"));
    TGestionVariable g;
    // Keeps the establishment, period, element, value and ignore flag as the parts that vary; the
    // rest is fixed to an establishment-level write on rubrique 200.
    auto ecrire = [&](const QString& Eta, int Periode, int Element, const QString& Valeur, bool Ignorer) {
        return g.MAJVariable(0, 200, Periode, Element, Eta, QStringLiteral("F"), QString(), Valeur, Ignorer, QLatin1Char('A'), QString());
    };
    EXPECT_EQ(Message([&] { ecrire(QStringLiteral("E1"), 5, 1, QStringLiteral("1"), false); }),
              QStringLiteral("L'établissement \"E1\" est validé pour la période 5 !"));
    // With the ignore flag set, the same validated period gives false in place of the error.
    EXPECT_FALSE(ecrire(QStringLiteral("E1"), 5, 1, QStringLiteral("1"), true));
    EXPECT_EQ(Message([&] { ecrire(QStringLiteral("E9"), 6, 1, QStringLiteral("1"), false); }), QStringLiteral("L'établissement \"E9\" n'existe pas !"));
    EXPECT_EQ(Message([&] { ecrire(QStringLiteral("E1"), 6, 2, QStringLiteral("abc"), false); }), QStringLiteral("Valeur numérique attendu \"abc\""));
    // The quotes belong to the code looked up. If they ended the text inside a query, the
    // condition ""="" would hold for every row, an establishment would be found and the refusal
    // would not come.
    EXPECT_EQ(Message([&] { ecrire(QStringLiteral("E1\" OR \"\"=\""), 6, 1, QStringLiteral("1"), false); }),
              QStringLiteral("L'établissement \"E1\" OR \"\"=\"\" n'existe pas !"));
    // Checked once after all the refusals, so none of them may leave a row behind.
    EXPECT_TRUE(Lignes(200, QStringLiteral("VAR_LIB")).isEmpty());
}

// The update steps write through the payroll services: the establishment's base from period 1.
TEST_F(VariablesPaie, LesEtapesDeMiseAJourEcriventParLesServices)
{
    OuvrirDossier();
    // Starting at period 1 gives the twelve rows counted below.
    ServicesPaieMAJ().MAJVariable(7, 200, 1, 1, QStringLiteral("E1"), QStringLiteral("F"), QStringLiteral("1"), QStringLiteral("A"));
    EXPECT_EQ(Lignes(200, QStringLiteral("VAR_BASE_SAL")).size(), 12);
    // An empty second argument is accepted although this test inserts no family for rubrique 200.
    EXPECT_TRUE(ServicesPaieMAJ().TypeRubrique(200, QString()));
}

// The update step that marks the CRDS of the supplementary-cover variables asks the rubrique
// families of the real services (the step's own tests use a stand-in).
TEST_F(VariablesPaie, LEtapeCRDS2012InterrogeLesVraisServices)
{
    // Rubrique 200 is in the family the step looks for, and 110 is the counter-example with
    // another value of the same family code.
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (1, 200, \"TYPCAISSE\", \"MUTUELLE\")"));
    ZX(QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, RUB_CODE, FAM_CODE, FR_VALEUR) VALUES (2, 110, \"TYPCAISSE\", \"URSSAF\")"));
    // Both rows start at false, so a true value at the end can only come from the step.
    OuvrirDossier({Variable(QStringLiteral("E1"), 0, 200, 5, {{"VAR_CRDS", false}}), Variable(QStringLiteral("E1"), 0, 110, 5, {{"VAR_CRDS", false}})});
    // The structure folder and file name are set before the engine is created on the data file.
    // Both links below share this setup.
    auto lier = [this](TKWEDataBase* Base, const QString& Fichier) {
        Base->SetRepertoireStructure(FBanc->RepBase());
        Base->SetNomFichierStruct(QStringLiteral("DB_D_PAIE.STRUCT"));
        Base->CreerMoteur(tmkJet, Fichier);
    };
    DeclarerMiseAJourBaseSchema();
    // The two callbacks hold lier by reference, so they are valid only while this test body runs;
    // the step has to be executed within it.
    DefinirLiaisonsBasesMAJ([&](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { lier(Base, Fichier); },
                            [&](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                lier(Base, Fichier);
                                return true;
                            });
    // The step is created by its class name, and the result is checked before use because an
    // unknown name would leave nothing to run.
    auto etape = TExecuter::Creer(QStringLiteral("TMajD_PAIE_CRDS2012"), FFichierAnnee);
    ASSERT_TRUE(etape);
    etape->Executer();
    // Reads the year's file through the bench, with no recourse to Lignes and the open dossier.
    // 110 staying "Faux" shows that the step filters by family and does not mark every row.
    EXPECT_EQ(FBanc->Lire(FFichierAnnee, QStringLiteral("SELECT VAR_CODE, VAR_CRDS FROM VARIABLE ORDER BY VAR_CODE")),
              (QStringList{QStringLiteral("110|Faux"), QStringLiteral("200|Vrai")}));
}

}   // namespace
