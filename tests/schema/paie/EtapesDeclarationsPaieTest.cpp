// The update steps of the annual declaration: the common register's markers and their link to
// the dossier's generations, selections, tax settings, clean-up of fiscal/social rows, the N4DS
// V01X06 conversions and the recoding of conventional status categories.
#include "schema/paie/U_MAJEtapesPaie_Declarations.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Builds an ACTIVITE row tied to its establishment. The exclusion flag is written in each case,
// false by default, so the steps find a definite value and not NULL.
TLigneBase ActiviteDeclarationsPaie(int Act, const char* Eta, bool Exclue = false)
{
    return LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), Act}, {QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)},
                                                  {QStringLiteral("ACT_DADSU_EXCLURE"), Exclue}});
}

// The firm's payroll base before its register of generations was keyed on the generation code:
// rows written then carry no code, which the first step marks.
TDescriptionBase CommunRegistreSansCle()
{
    // Works on a copy of the common description and clears the key of GENERATION_DADSU only, so
    // several register rows can be stored before any of them has a generation code. The other
    // tables keep their keys.
    TDescriptionBase d = DescriptionPaieCommun();
    // The loop variable has to be a reference, otherwise the key would be cleared on a temporary
    // copy and the returned description would not change.
    for (kwebases::TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("GENERATION_DADSU"))
            t.Cle.clear();
    return d;
}

// Shared rows for the steps of the annual declaration. GoogleTest creates a new object for each
// test, so each starts with its own bench and nothing written by one test reaches another. Tests
// that need the register call RegistreCommun themselves; the others run with it empty.
class EtapesDeclarationsPaie : public ::testing::Test {
protected:
    // Generations 5 (nature "04", destination "D") and 6 (nature "01", already one selection);
    // establishment E2 excluded; activity 3 of E2.
    QString ConstruireBase()
    {
        // The two generations are deliberately unequal. Generation 6 already has one fee selection
        // and one tax row, generation 5 has neither, so the steps must fill 5 and leave 6 alone.
        // The year 2015 also matters, since the register rows are matched on it.
        return Banc.BasePaie(
            2015,
            {LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_DADSU_EXCLURE"), false},
                                                           {QStringLiteral("ETA_CODE_TAXE_APP"), QStringLiteral("A1")},
                                                           {QStringLiteral("ETA_CODE_FMT_PROF"), QStringLiteral("F1")},
                                                           {QStringLiteral("ETA_TA_CHOIX"), 1}, {QStringLiteral("ETA_FC_CHOIX"), 2},
                                                           {QStringLiteral("ETA_TA_MTT"), 12.5}, {QStringLiteral("ETA_FC_CDD_MTT"), 0.0},
                                                           {QStringLiteral("ETA_FC_MTT"), 1000.25}}),
             LigneEtablissementPaie(QStringLiteral("E2"), {{QStringLiteral("ETA_DADSU_EXCLURE"), true}}),
             ActiviteDeclarationsPaie(1, "E1"), ActiviteDeclarationsPaie(2, "E1"), ActiviteDeclarationsPaie(3, "E2"),
             ActiviteDeclarationsPaie(4, "E1", true),
             LignePaie(QStringLiteral("HONORAIRE"), {{QStringLiteral("HN_CODE"), 7}, {QStringLiteral("HN_DADSU_EXCLURE"), false}}),
             LignePaie(QStringLiteral("DADS_GENERATION"), {{QStringLiteral("DADS_CODE"), 5}, {QStringLiteral("DADS_TYPE_DEST"), QStringLiteral("D")},
                                                           {QStringLiteral("DADS_NAT_DECL"), QStringLiteral("04")}}),
             LignePaie(QStringLiteral("DADS_GENERATION"), {{QStringLiteral("DADS_CODE"), 6}, {QStringLiteral("DADS_TYPE_DEST"), QStringLiteral("E")},
                                                           {QStringLiteral("DADS_NAT_DECL"), QStringLiteral("01")}}),
             LignePaie(QStringLiteral("DADS_GEN_HONORAIRE"), {{QStringLiteral("DADS_CODE"), 6}, {QStringLiteral("HN_CODE"), 9}}),
             LignePaie(QStringLiteral("DADS_TAXE_ETABLISSEMENT"), {{QStringLiteral("DADS_CODE"), 6}, {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}}),
             LignePaie(QStringLiteral("OPS_ACTIVITE"), {{QStringLiteral("OPS_ID"), 1}, {QStringLiteral("DADS_CODE"), 0}}),
             LignePaie(QStringLiteral("BONIFICATION"), {{QStringLiteral("BON_ID"), 1}, {QStringLiteral("DADS_CODE"), 0}}),
             LignePaie(QStringLiteral("DADS_FISCALE_SOCIALE"), {{QStringLiteral("DADS_CODE"), 5}, {QStringLiteral("ACT_CODE"), 1}}),
             LignePaie(QStringLiteral("DADS_FISCALE_SOCIALE"), {{QStringLiteral("DADS_CODE"), 5}, {QStringLiteral("ACT_CODE"), 3}}),
             LignePaie(QStringLiteral("DADS_FISCALE_SOCIALE"), {{QStringLiteral("DADS_CODE"), 5}, {QStringLiteral("ACT_CODE"), 4}}),
             LignePaie(QStringLiteral("DADS_FISCALE_SOCIALE"), {{QStringLiteral("DADS_CODE"), 6}, {QStringLiteral("ACT_CODE"), 1}})});
    }
    void RegistreCommun()
    {
        // Only the first two rows belong to dossier 12345 of A for 2015. The third differs by firm
        // and dossier, the fourth by year, so they show which columns the match uses. GD_DADS_CODE
        // is left out of the insert because setting it is the job of the first step.
        for (const auto& [nature, cab, dos, annee] :
             {std::tuple{"04", "A", "12345", 2015}, std::tuple{"01", "A", "12345", 2015}, std::tuple{"04", "B", "1", 2015},
              std::tuple{"04", "A", "12345", 2014}})
            Banc.Executer(QStringLiteral("C_PAIE"),
                          QStringLiteral("INSERT INTO GENERATION_DADSU (GD_NAT_DECL, CAB_CODE, DOS_CODE, GD_MILLESIME) "
                                         "VALUES (\"%1\", \"%2\", \"%3\", %4)")
                              .arg(QString::fromLatin1(nature), QString::fromLatin1(cab), QString::fromLatin1(dos))
                              .arg(annee));
    }
    // The bench is built with the register without its key; with the standard description these
    // rows would lack the code that forms the key.
    TBancPaie Banc{TMoteurBase::Jet, CommunRegistreSansCle()};
};

// Two steps work as a chain. The first, on the common base, writes a provisional marker by nature:
// -2 for "04" and -1 for "01". The second, on the dossier, replaces the markers that belong to it
// with the real generation codes. It needs the markers to be there, so the order of the two
// launches matters.
TEST_F(EtapesDeclarationsPaie, TheCommonMarkersAreTakenByTheGenerationOfTheSameNature)
{
    RegistreCommun();
    const QString base = ConstruireBase();
    TBancPaie::Lancer(QStringLiteral("TMajDADSCodeC_PAIE"), Banc.FichierCommun());
    // The sort puts A before B, then the later year first, then nature "04" before "01". The rows
    // therefore read as A 2015 "04", A 2015 "01", A 2014 "04" and B 2015 "04", which gives -2, -1,
    // -2, -2.
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT GD_DADS_CODE FROM GENERATION_DADSU ORDER BY CAB_CODE, DOS_CODE, GD_MILLESIME DESC, GD_NAT_DECL DESC")),
              (QStringList{QStringLiteral("-2"), QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-2")}));

    TBancPaie::Lancer(QStringLiteral("TMajDadsCode"), base);
    // Nature "04" (generation 5) takes the row marked -2 of its firm, dossier and year; nature
    // "01" (generation 6) the row marked -1; another dossier or year keeps its marker.
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT GD_DADS_CODE FROM GENERATION_DADSU ORDER BY CAB_CODE, DOS_CODE, GD_MILLESIME DESC, GD_NAT_DECL DESC")),
              (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("-2"), QStringLiteral("-2")}));
    // The list must hold exactly one entry per step, in launch order. The dossier entry carries A
    // and 12345, the same pair that selects the register rows.
    EXPECT_EQ(Banc.Liaisons, QStringList{QStringLiteral("DB_MAJ_C_PAIE direct C_PAIE.MDB")}
                                 + QStringList{QStringLiteral("DB_MAJ_D_PAIE dossier A|12345")});
}

// A generation counts as having selections as soon as one kind is present: generation 6 has a
// single fee row, so it gets no activities or establishments either. Generation 5 has none and
// receives those not marked as excluded. The clean-up step then relies on these selections.
TEST_F(EtapesDeclarationsPaie, SelectionsAreFilledOnlyForGenerationsWithoutAnyAndUnselectedRowsAreCleanedUp)
{
    const QString base = ConstruireBase();
    TBancPaie::Lancer(QStringLiteral("TMajDadsCode"), base);
    // Activity 4 is left out by its own flag. Activity 3 is selected although its establishment E2
    // is excluded, because only the flag of the activity itself counts at this point.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE, ACT_CODE FROM DADS_GEN_ACTIVITE ORDER BY DADS_CODE, ACT_CODE")),
              (QStringList{QStringLiteral("5|1"), QStringLiteral("5|2"), QStringLiteral("5|3")}));
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE, ETA_CODE FROM DADS_GEN_ETABLISSEMENT")),
              QStringList{QStringLiteral("5|E1")});
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE, HN_CODE FROM DADS_GEN_HONORAIRE ORDER BY DADS_CODE")),
              (QStringList{QStringLiteral("5|7"), QStringLiteral("6|9")}));
    // Both rows had DADS_CODE 0 and are now attached to generation 5. UNION ALL is needed, since a
    // plain UNION would merge the two equal values into one row.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE FROM OPS_ACTIVITE UNION ALL SELECT DADS_CODE FROM BONIFICATION")),
              (QStringList{QStringLiteral("5"), QStringLiteral("5")}));

    // Must run after TMajDadsCode: before it, generation 5 has no selected activity. A row stays
    // only if its activity and the establishment of that activity are both selected, so of the
    // four rows 5|1 remains, and 5|3 goes in spite of its selected activity.
    TBancPaie::Lancer(QStringLiteral("TMajNettoyageDFS"), base);
    // Activity 3 belongs to the excluded establishment, 4 is excluded itself; generation 6
    // selects no activity.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE, ACT_CODE FROM DADS_FISCALE_SOCIALE ORDER BY DADS_CODE, ACT_CODE")),
              QStringList{QStringLiteral("5|1")});

    // Run again: nothing more.
    TBancPaie::Lancer(QStringLiteral("TMajDadsCode"), base);
    // Still activities 1, 2 and 3: generation 5 now has selections, so it is passed over like
    // generation 6.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT COUNT(*) FROM DADS_GEN_ACTIVITE")), QStringList{QStringLiteral("3")});
}

// Each ETA_ tax column is copied to its DTE_ counterpart, one row per establishment, for
// generations that have no tax row yet. The exclusion flag plays no part here: E2 is excluded but
// still gets a row for generation 5.
TEST_F(EtapesDeclarationsPaie, TaxSettingsAreCopiedFromTheEstablishmentsForGenerationsWithoutAny)
{
    const QString base = ConstruireBase();
    TBancPaie::Lancer(QStringLiteral("TMajDadsTaxeEtab"), base);
    // E2 has no tax values, and its numeric columns are written as 0, not NULL. For generation 6
    // the lone E1 row keeps its NULLs and no E2 row is added, so one existing row is enough to
    // skip the generation. The amounts 12.5 and 1000.25 check that decimals survive the copy.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT DADS_CODE, ETA_CODE, DTE_CODE_TAXE_APP, DTE_CODE_FMT_PROF, DTE_TA_CHOIX, "
                                             "DTE_FC_CHOIX, DTE_TA_MTT, DTE_FC_CDD_MTT, DTE_FC_MTT FROM DADS_TAXE_ETABLISSEMENT "
                                             "ORDER BY DADS_CODE, ETA_CODE")),
              (QStringList{QStringLiteral("5|E1|A1|F1|1|2|12.5|0|1000.25"), QStringLiteral("5|E2|||0|0|0|0|0"),
                           QStringLiteral("6|E1|NULL|NULL|NULL|NULL|NULL|NULL|NULL")}));
}

// The new category depends on the old one and on the professional status, while some sickness
// schemes and INSEE codes hold the row back. One table drives the test, with inputs and expected
// result side by side, so a new case needs only one more line.
TEST_F(EtapesDeclarationsPaie, ConventionalStatusCategoriesAreRecodedInOrder)
{
    struct TCasStatutCateg {
        const char* Categ;
        const char* Prof;
        const char* Maladie;
        const char* Insee;
        const char* Attendu;
    };
    // For category 01, status 13 gives 03 and 05 gives 04. For category 02, status 03 gives 05, 02
    // gives 06 and 09 gives 07. The rows with 210x and 220x repeat a status that is converted
    // elsewhere, so only the INSEE code explains why they stay at 02. Category 08 is outside the
    // conversion.
    const TCasStatutCateg cas[] = {
        {"01", "12", "300", "1000", "01"},   // sickness scheme 300: stays
        {"01", "13", "200", "1000", "03"}, {"01", "05", "200", "1000", "04"},
        {"02", "03", "200", "210x", "02"},   // INSEE 210x: stays
        {"02", "03", "200", "1000", "05"}, {"02", "02", "200", "1000", "06"}, {"02", "09", "200", "1000", "07"},
        {"02", "09", "200", "220x", "02"}, {"90", "09", "200", "1000", ""}, {"08", "09", "200", "1000", "08"}};
    std::vector<TLigneBase> lignes;
    // Numbers the activities from 1 in table order. The reading sorts by ACT_CODE, so result n
    // lines up with case n; without this a failure would point to the wrong case.
    int act = 0;
    for (const TCasStatutCateg& c : cas)
        lignes.push_back(LignePaie(QStringLiteral("ACTIVITE"),
                                   {{QStringLiteral("ACT_CODE"), ++act}, {QStringLiteral("ACT_STATUT_CATEG"), QString::fromLatin1(c.Categ)},
                                    {QStringLiteral("ACT_STATUT_PROF"), QString::fromLatin1(c.Prof)},
                                    {QStringLiteral("ACT_REG_RISQ_MALADIE"), QString::fromLatin1(c.Maladie)},
                                    {QStringLiteral("ACT_INSEE"), QString::fromLatin1(c.Insee)}}));
    const QString base = Banc.BasePaie(2015, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajStatutCategConv"), base);
    QStringList attendu;
    for (const TCasStatutCateg& c : cas)
        attendu << QString::fromLatin1(c.Attendu);
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT ACT_STATUT_CATEG FROM ACTIVITE ORDER BY ACT_CODE")), attendu);
}

// Covers defaults for missing values and the replacement of old codes, first in a dossier, then in
// the common base, which has its own step. Codes that have no conversion must pass through
// unchanged.
TEST_F(EtapesDeclarationsPaie, N4DSDefaultsAndCodeConversionsOfADossierAndOfTheCommonBase)
{
    // Each activity lists only the columns that matter to its case. The code is appended last, and
    // V is taken by value so that it can be extended and then moved into the row.
    const auto activite = [](int Act, std::vector<std::pair<QString, QVariant>> V) {
        V.emplace_back(QStringLiteral("ACT_CODE"), Act);
        return LignePaie(QStringLiteral("ACTIVITE"), std::move(V));
    };
    const QString base = Banc.BasePaie(
        2009,
        {activite(1, {{QStringLiteral("ACT_STATUT_PROF"), QStringLiteral("02")}, {QStringLiteral("ACT_CARACT_ACTIVITE"), QStringLiteral("01")},
                      {QStringLiteral("ACT_REG_RISQ_MALADIE"), QString()}, {QStringLiteral("ACT_REG_BASE_OBLIG"), QStringLiteral("200")},
                      {QStringLiteral("ACT_TEF"), QStringLiteral("#")}, {QStringLiteral("ACT_CP_CODE"), QStringLiteral("05")}}),
         activite(2, {{QStringLiteral("ACT_SITUATION_ADMIN"), QString()}, {QStringLiteral("ACT_STATUT_PROF"), QStringLiteral("34")},
                      {QStringLiteral("ACT_CARACT_ACTIVITE"), QStringLiteral("04")}, {QStringLiteral("ACT_MOD_EX_TVL"), QStringLiteral("30")},
                      {QStringLiteral("ACT_REG_RISQ_MALADIE"), QStringLiteral("300")}, {QStringLiteral("ACT_CP_CODE"), QStringLiteral("00")},
                      {QStringLiteral("ACT_CONTRAT_TRAVAIL"), QStringLiteral("28")}}),
         activite(3, {{QStringLiteral("ACT_STATUT_PROF"), QStringLiteral("58")}, {QStringLiteral("ACT_CARACT_ACTIVITE"), QStringLiteral("02")},
                      {QStringLiteral("ACT_REG_RISQ_MALADIE"), QStringLiteral("100")}}),
         activite(4, {{QStringLiteral("ACT_SITUATION_ADMIN"), QStringLiteral("15")}, {QStringLiteral("ACT_STATUT_PROF"), QStringLiteral("02")},
                      {QStringLiteral("ACT_REG_RISQ_MALADIE"), QStringLiteral("100")}}),
         activite(5, {{QStringLiteral("ACT_STATUT_PROF"), QStringLiteral("99")}, {QStringLiteral("ACT_REG_RISQ_MALADIE"), QStringLiteral("100")}}),
         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S1")}, {QStringLiteral("SAL_NB_ENF"), QStringLiteral("90")}}),
         LignePaie(QStringLiteral("SALARIE"), {{QStringLiteral("SAL_CODE"), QStringLiteral("S2")}, {QStringLiteral("SAL_NB_ENF"), QStringLiteral("02")}}),
         LignePaie(QStringLiteral("PARAM_PERIODE"), {{QStringLiteral("PAP_CODE"), 1}, {QStringLiteral("PAP_DADSU_CODE"), QStringLiteral("04")}}),
         LignePaie(QStringLiteral("PARAM_PERIODE"), {{QStringLiteral("PAP_CODE"), 2}, {QStringLiteral("PAP_DADSU_CODE"), QStringLiteral("50")}}),
         LignePaie(QStringLiteral("EVENEMENT_ACTIVITE"), {{QStringLiteral("EVA_ID"), 1}, {QStringLiteral("PAP_DADSU_CODE"), QStringLiteral("63")}}),
         LignePaie(QStringLiteral("SITUATION_PARTICULIERE"), {{QStringLiteral("SP_ID"), 1}, {QStringLiteral("SP_TYPE"), QStringLiteral("31")}})});
    TBancPaie::Lancer(QStringLiteral("TMajN4DSV01X06D_PAIE"), base);
    // The administrative situation is derived from the professional status when it is missing: 02
    // gives 40, 34 gives 42, 58 gives 43 and 99 gives 10. Activity 4 also has status 02 but keeps
    // its 15, so a value already present wins.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT ACT_SITUATION_ADMIN, ACT_MOD_EX_TVL, ACT_CARACT_ACTIVITE, "
                                             "ACT_INTITULE_CONTRAT_TVL, ACT_TEF, ACT_CP_CODE, ACT_REG_RISQ_MALADIE, "
                                             "ACT_REG_RISQ_ACC FROM ACTIVITE ORDER BY ACT_CODE")),
              (QStringList{QStringLiteral("40|10|90|NULL|00|01|200|200"), QStringLiteral("42|30|04|90|NULL|00|300|NULL"),
                           QStringLiteral("43|20|90|NULL|NULL|NULL|100|NULL"), QStringLiteral("15|90|NULL|NULL|NULL|NULL|100|NULL"),
                           QStringLiteral("10|90|NULL|NULL|NULL|NULL|100|NULL")}));
    // The old value 90 becomes 99, while an ordinary number of children such as 02 is left alone.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT SAL_NB_ENF FROM SALARIE ORDER BY SAL_CODE")),
              (QStringList{QStringLiteral("99"), QStringLiteral("02")}));
    // "50" is outside the table and stays.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT PAP_DADSU_CODE FROM PARAM_PERIODE ORDER BY PAP_CODE")),
              (QStringList{QStringLiteral("110"), QStringLiteral("50")}));
    // Events carry the same kind of code as PARAM_PERIODE and are converted too, 63 becoming 206.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT PAP_DADSU_CODE FROM EVENEMENT_ACTIVITE")), QStringList{QStringLiteral("206")});
    // Particular situations have their own conversion, here from 31 to 401.
    EXPECT_EQ(Banc.Lire(base, QStringLiteral("SELECT SP_TYPE FROM SITUATION_PARTICULIERE")), QStringList{QStringLiteral("401")});

    // The first row has an old code, 09, which becomes 100. The second already holds 100 and must
    // stay, so a converted value is not converted again.
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_PERIODE (PAP_CODE, PAP_DADSU_CODE) VALUES (1, \"09\")"));
    Banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_PERIODE (PAP_CODE, PAP_DADSU_CODE) VALUES (2, \"100\")"));
    TBancPaie::Lancer(QStringLiteral("TMajN4DSV01X06C_PAIE"), Banc.FichierCommun());
    EXPECT_EQ(Banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT PAP_DADSU_CODE FROM PARAM_PERIODE ORDER BY PAP_CODE")),
              (QStringList{QStringLiteral("100"), QStringLiteral("100")}));
}

}   // namespace
