// The data migrations of the accounting dossier base: dunning levels, VAT boxes of the 2014 rates,
// the exemption column, the partners' account, groupings, the VAT forms' regime, units and the
// analytic flag of accounts.
#include "common/D_BDDCommun.h"
#include "schema/compta/U_MAJMigrationsCompta.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Builds one row of TVA for the tests below. The OGBIC03 column is fixed at "[6] Exo" in each row
// made here: the VAT box cases do not read it back, and the exemption test relies on it as the
// value to be renumbered. The texts go through QLatin1String, so a code or box passed in has to
// stay within Latin-1.
kwebases::TLigneBase LigneTVAMigration(const char* Code, double Taux, const char* Collectee, const char* CA3, const char* CA12)
{
    return LigneMAJCompta(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QLatin1String(Code)},
                                                 {QStringLiteral("TVA_TAUX"), Taux},
                                                 {QStringLiteral("TVA_CPT_COLLECTEE"), QLatin1String(Collectee)},
                                                 {QStringLiteral("TVA_CA3_COL"), QLatin1String(CA3)},
                                                 {QStringLiteral("TVA_CA12_COL"), QLatin1String(CA12)},
                                                 {QStringLiteral("TVA_COL_OGBIC03"), QStringLiteral("[6] Exo")}});
}

// ---- VAT boxes ----

struct CasTVAMigration {
    // gtest takes a test suffix made of letters, digits and underscores and wants it unique in its
    // suite, so a new case needs a Nom of that form.
    std::string Nom;
    QString Classe;
    // Put into the shared data module, not into the base under test. The "AST " case keeps its
    // trailing blank here on purpose, since the blank is what the case exercises.
    QString Regime;         // the open dossier's VAT regime
    QStringList Apres;      // TVA_CODE|CA3|CA12, by code
};
KWE_CAS_NOMME(CasTVAMigration, Nom)

class MAJMigrationsComptaTVA : public ::testing::TestWithParam<CasTVAMigration> {};

// Runs one migration class over the same seven rates and compares the two boxes of each
// afterwards. As the rows never change between cases, a difference between two results comes from
// the class or from the regime alone.
TEST_P(MAJMigrationsComptaTVA, MovesTheBoxesOfTheRatesForTheRegime)
{
    const CasTVAMigration& c = GetParam();
    TBancMAJCompta banc;
    // The regime has to be in the open dossier's record before Executer runs: with the same class
    // and the same rows, "AST " turns B20 into 01|04 while "ST" turns it into 01|5A.
    DataModuleBDDCommun()->EnregDossier().DOS_REG = c.Regime;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // B20 and B20S differ only by the collected account 44571, which tells a migration that looks
    // at the account from one that does not. C10 and C10B also start from different CA12 boxes,
    // "5B" and "6B", so each can move under one regime and stay under another.
    d.Lignes = {LigneTVAMigration("A196", 19.6, "", "08", "01"), LigneTVAMigration("A7", 7, "", "9B", "01"),
                LigneTVAMigration("B20", 20, "44571", "01", "05"), LigneTVAMigration("B20S", 20, "", "01", "05"),
                LigneTVAMigration("C10", 10, "44571", "01", "5B"), LigneTVAMigration("C10B", 10, "", "01", "6B"),
                LigneTVAMigration("D55", 5.5, "44571", "01", "04")};
    banc.ConstruireDossier(d);
    // A fatal assertion raised inside a helper leaves that helper only. The macro stops the test
    // as well, so the boxes are not compared after a migration that failed.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe));
    // The list comparison depends on order and length, hence the ORDER BY: a missing, extra or
    // misplaced row fails the case as much as a wrong box does.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT TVA_CODE, TVA_CA3_COL, TVA_CA12_COL FROM TVA ORDER BY TVA_CODE")), c.Apres);
}

// With TMajCodeTVA2014 the old rates leave their CA3 boxes, A196 from "08" and A7 from "9B", both
// to "13". TMajCodeTVA201403 leaves those two alone and gives "08" to B20 and "9B" to C10. Its
// CA12 box follows the regime: for C10, "5B" becomes "5A" under ADT and "6C" under ST. B20S and
// C10B, which have no account, keep 01|05 and 01|6B under both. D55 has the account but keeps CA3
// "01"; its CA12 box moves to "5C" under ADT and stays "04" under ST.
INSTANTIATE_TEST_SUITE_P(
    TVA, MAJMigrationsComptaTVA,
    ::testing::Values(
        // Annual simplified regime written with a trailing blank: 20 % "05" to "04", 5.5 % "04" to "5C".
        CasTVAMigration{"tva2014_regime_ast",
                        QStringLiteral("TMajCodeTVA2014"),
                        QStringLiteral("AST "),
                        {QStringLiteral("A196|13|01"), QStringLiteral("A7|13|01"), QStringLiteral("B20|01|04"), QStringLiteral("B20S|01|04"),
                         QStringLiteral("C10|01|5A"), QStringLiteral("C10B|01|6B"), QStringLiteral("D55|01|5C")}},
        // Any other regime: 20 % "05" to "5A", 10 % "6B" to "6C", 5.5 % "04" stays.
        CasTVAMigration{"tva2014_regime_st",
                        QStringLiteral("TMajCodeTVA2014"),
                        QStringLiteral("ST"),
                        {QStringLiteral("A196|13|01"), QStringLiteral("A7|13|01"), QStringLiteral("B20|01|5A"), QStringLiteral("B20S|01|5A"),
                         QStringLiteral("C10|01|5B"), QStringLiteral("C10B|01|6C"), QStringLiteral("D55|01|04")}},
        // Only the codes with a collected-VAT account are set.
        CasTVAMigration{"tva201403_regime_adt",
                        QStringLiteral("TMajCodeTVA201403"),
                        QStringLiteral("ADT"),
                        {QStringLiteral("A196|08|01"), QStringLiteral("A7|9B|01"), QStringLiteral("B20|08|04"), QStringLiteral("B20S|01|05"),
                         QStringLiteral("C10|9B|5A"), QStringLiteral("C10B|01|6B"), QStringLiteral("D55|01|5C")}},
        CasTVAMigration{"tva201403_regime_st",
                        QStringLiteral("TMajCodeTVA201403"),
                        QStringLiteral("ST"),
                        {QStringLiteral("A196|08|01"), QStringLiteral("A7|9B|01"), QStringLiteral("B20|08|5A"), QStringLiteral("B20S|01|05"),
                         QStringLiteral("C10|9B|6C"), QStringLiteral("C10B|01|6B"), QStringLiteral("D55|01|04")}}),
    kwetest::NomDuCas());

// The number in brackets changes and the label after it stays: "[6] Exo" becomes "[8] Exo", while
// a row with another number, "[2] HT", must come out as it went in.
TEST(MAJMigrationsComptaExo, RenumbersTheExemptionColumn)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneTVAMigration("E0", 0, "", "", "")};
    // Built without the helper, which would have written "[6] Exo" here too. This row is the one
    // the migration has to leave alone.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("TVA"), {{QStringLiteral("TVA_CODE"), QStringLiteral("E1")}, {QStringLiteral("TVA_COL_OGBIC03"), QStringLiteral("[2] HT")}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajColOGCodeTVAExo")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT TVA_CODE, TVA_COL_OGBIC03 FROM TVA ORDER BY TVA_CODE")),
              (QStringList{QStringLiteral("E0|[8] Exo"), QStringLiteral("E1|[2] HT")}));
}

// ---- Partners' account ----

struct CasCompteAssocie {
    std::string Nom;
    // Stored as PAR_LONG_CPT. 0 means that the dossier gives no length, and the firm's is then
    // used.
    int LongueurDossier;
    // Stored as CAB_LONG_CPT of firm "01"; it counts only when the dossier's length is 0.
    int LongueurCabinet;
    QString Compte;
};
KWE_CAS_NOMME(CasCompteAssocie, Nom)

class MAJMigrationsComptaAssocie : public ::testing::TestWithParam<CasCompteAssocie> {};

// The account is 457 followed by zeros up to the length found, the dossier's first and then the
// firm's. Three partners cover an empty account, an account never written and one already filled.
TEST_P(MAJMigrationsComptaAssocie, FillsTheEmptyAccountsWith457PaddedToTheLength)
{
    const CasCompteAssocie& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionCabinetCompta();
    // Firm "02" has a length of 10 to catch a lookup that takes the wrong firm: the account would
    // then be 4570000000 instead of 457000.
    compta.Lignes = {LigneMAJCompta(QStringLiteral("CABINET_PARAMETRE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("CAB_LONG_CPT"), c.LongueurCabinet}}),
                     LigneMAJCompta(QStringLiteral("CABINET_PARAMETRE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("02")}, {QStringLiteral("CAB_LONG_CPT"), 10}})};
    // The firm's base is built apart from the dossier and bound to its alias before the migration
    // runs, because the fallback length is read from there.
    banc.LierAlias(QStringLiteral("DB_C_COMPTA"), banc.ConstruireCommune(compta));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Partner 1 has an empty account and partner 2 has no value for the column; both must be
    // filled alike. Partner 3 already has 4551, which must survive whatever the lengths are.
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_LONG_CPT"), c.LongueurDossier}}),
                LigneMAJCompta(QStringLiteral("ASSOCIE"), {{QStringLiteral("ASS_NUM"), 1}, {QStringLiteral("ASS_NUM_CPT"), QString()}}),
                LigneMAJCompta(QStringLiteral("ASSOCIE"), {{QStringLiteral("ASS_NUM"), 2}}),
                LigneMAJCompta(QStringLiteral("ASSOCIE"), {{QStringLiteral("ASS_NUM"), 3}, {QStringLiteral("ASS_NUM_CPT"), QStringLiteral("4551")}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCptAssocie")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ASS_NUM, ASS_NUM_CPT FROM ASSOCIE ORDER BY ASS_NUM")),
              (QStringList{QStringLiteral("1|") + c.Compte, QStringLiteral("2|") + c.Compte, QStringLiteral("3|4551")}));
}

// Length 8 gives 457 and five zeros. With 0 the firm's 6 gives 457 and three zeros, and with 0 on
// both sides nothing is added. A dossier length of 2 is shorter than 457 itself: the account is
// not cut, and the firm's 6 is not used in its place, which would have given 457000.
INSTANTIATE_TEST_SUITE_P(Associes, MAJMigrationsComptaAssocie,
                         ::testing::Values(CasCompteAssocie{"longueur_du_dossier", 8, 6, QStringLiteral("45700000")},
                                           CasCompteAssocie{"longueur_du_cabinet", 0, 6, QStringLiteral("457000")},
                                           CasCompteAssocie{"aucune_longueur", 0, 0, QStringLiteral("457")},
                                           CasCompteAssocie{"longueur_sous_trois", 2, 6, QStringLiteral("457")}),
                         kwetest::NomDuCas());

// ---- Analytic flags ----

TEST(MAJMigrationsComptaAnalytique, SetsTheEmptyFlagsFromTheFlagOfTheClass)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Class 6 is the one class whose flag is on, so an "O" in the result can come from nowhere
    // else. PAR_ANA12345 is a single flag shared by the classes 1 to 5.
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_ANA6"), true},
                                                             {QStringLiteral("PAR_ANA7"), false}, {QStringLiteral("PAR_ANA12345"), false}})};
    // These accounts start with an empty flag. C0001 and ZZ01 begin with a letter and so have no
    // class digit; both are expected at "N".
    for (const char* c : {"601000", "401000", "C0001", "ZZ01", "706000"})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QLatin1String(c)}, {QStringLiteral("CPT_ANA"), QString()}}));
    // The flag is left out of this row rather than set to an empty text. It must be treated in the
    // same way and become "O", as 601000 does.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("602000")}}));
    // An "N" already set in class 6, where an empty flag would turn into "O": it shows that a
    // filled flag is not overwritten.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("603000")}, {QStringLiteral("CPT_ANA"), QStringLiteral("N")}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajAnaCpt")));
    // Digits sort before letters, so C0001 and ZZ01 come last, after 706000.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT CPT_CODE, CPT_ANA FROM COMPTE ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("401000|N"), QStringLiteral("601000|O"), QStringLiteral("602000|O"), QStringLiteral("603000|N"),
                           QStringLiteral("706000|N"), QStringLiteral("C0001|N"), QStringLiteral("ZZ01|N")}));
}

// ---- Units, groupings, VAT forms' regime ----

TEST(MAJMigrationsComptaUnite, CreatesOneUnitPerCodeInUseQuotesAndPercentSignsIncluded)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Numbers the lines from 1 to 6, so that each one has its own ECR_CODE.
    int n = 0;
    // "Kg" comes twice to check that one unit is made of it. The two kinds of quote would break a
    // statement that pastes the text in unescaped, and "%2" would be taken for a placeholder by
    // QString::arg. The empty and the null value must create no unit.
    for (const QVariant& u : {QVariant(QStringLiteral("Kg")), QVariant(QStringLiteral("Kg")), QVariant(QStringLiteral("p\"c'e")), QVariant(QStringLiteral("m%2")), QVariant(QString()), QVariant()})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("ECR_CODE"), ++n}, {QStringLiteral("UN_CODE"), u}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajUnite")));
    // SELECT * also pins the default values and the order of the columns, so a column added to
    // UNITE changes these rows. The code is put in capitals and the label in small letters: "Kg"
    // gives KG and kg.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT * FROM UNITE ORDER BY UN_CODE")),
              (QStringList{QStringLiteral("KG|kg|0|0|999999|0|999999"), QStringLiteral("M%2|m%2|0|0|999999|0|999999"),
                           QStringLiteral("P\"C'E|p\"c'e|0|0|999999|0|999999")}));
}

// A grouping is created for a code that accounts use and REGROUPEMENT does not have, with
// "Regroupement " and the code as its label.
TEST(MAJMigrationsComptaRegroupement, CreatesTheMissingGroupingsOnce)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // R1 exists beforehand with a label of its own, "Mien", which would become "Regroupement R1"
    // if the migration wrote the row again.
    d.Lignes = {LigneMAJCompta(QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QStringLiteral("R1")}, {QStringLiteral("REG_LIBELLE"), QStringLiteral("Mien")}})};
    // R2 is used by two accounts and must give one row. Two blanks, an empty text and a null all
    // count as no grouping.
    const std::vector<std::pair<const char*, QVariant>> comptes = {
        {"401", QStringLiteral("R1")}, {"402", QStringLiteral("R2")}, {"403", QStringLiteral("R2")}, {"404", QStringLiteral("  ")}, {"405", QString()}, {"406", QVariant()}};
    for (const auto& [code, reg] : comptes)
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QLatin1String(code)}, {QStringLiteral("CPT_REGROUP_EC"), reg}}));
    banc.ConstruireDossier(d);
    // The second pass finds R2 already there and must neither fail nor add it again; the result is
    // read after both passes.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRegroup")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT ORDER BY REG_CODE")),
              (QStringList{QStringLiteral("R1|Mien"), QStringLiteral("R2|Regroupement R2")}));
}

TEST(MAJMigrationsComptaCerfa, FillsTheEmptyRegimesWithTheDossiers)
{
    TBancMAJCompta banc;
    // The trailing blank must not reach the forms: the expected value is "RN", without it.
    DataModuleBDDCommun()->EnregDossier().DOS_REG = QStringLiteral("RN ");
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Form 1 has an empty regime and form 2 none at all, and both take the dossier's. Form 3 keeps
    // "ST" although the dossier is at "RN".
    d.Lignes = {LigneMAJCompta(QStringLiteral("CERFA_TVA"), {{QStringLiteral("CT_NUM"), 1}, {QStringLiteral("CT_DOS_REG"), QString()}}),
                LigneMAJCompta(QStringLiteral("CERFA_TVA"), {{QStringLiteral("CT_NUM"), 2}}),
                LigneMAJCompta(QStringLiteral("CERFA_TVA"), {{QStringLiteral("CT_NUM"), 3}, {QStringLiteral("CT_DOS_REG"), QStringLiteral("ST")}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCerfaTVADosReg")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT CT_NUM, CT_DOS_REG FROM CERFA_TVA ORDER BY CT_NUM")),
              (QStringList{QStringLiteral("1|RN"), QStringLiteral("2|RN"), QStringLiteral("3|ST")}));
}

// ---- Dunning levels ----

struct CasNiveauRelance {
    std::string Nom;
    // Stored as PAR_REL_DOSSIER. When it is false the migration must change no account.
    bool ComptabiliteDuCabinet;
    QStringList Apres;   // CPT_CODE|CPT_NIV_REL
};
KWE_CAS_NOMME(CasNiveauRelance, Nom)

class MAJMigrationsComptaRelance : public ::testing::TestWithParam<CasNiveauRelance> {};

// A dossier row of the common base names an account through CPT_CODE, and its DOS_NIV_REL goes to
// the account of that code in the firm's own books, provided the account is a client one.
TEST_P(MAJMigrationsComptaRelance, CopiesTheDossiersLevelToTheFirmsClientAccounts)
{
    const CasNiveauRelance& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
    // Dossier A carries level 3 for C0001. Dossier B has no level, which must arrive as 0 on
    // C0002. Dossier C points to F0001, whose category is not C, so its level 2 must go nowhere.
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("A")},
                                                              {QStringLiteral("CPT_CODE"), QStringLiteral("C0001")}, {QStringLiteral("DOS_NIV_REL"), 3}}),
                     LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("B")},
                                                              {QStringLiteral("CPT_CODE"), QStringLiteral("C0002")}}),
                     LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("C")},
                                                              {QStringLiteral("CPT_CODE"), QStringLiteral("F0001")}, {QStringLiteral("DOS_NIV_REL"), 2}})};
    banc.ConstruireCommune(commun);
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_REL_DOSSIER"), c.ComptabiliteDuCabinet}})};
    // The accounts start at 9, a level no dossier has, so an account still at 9 was not touched.
    // C0003 is a client account that no dossier names. The category is the first letter of the
    // code.
    for (const char* cpt : {"C0001", "C0002", "C0003", "F0001"})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QLatin1String(cpt)},
                                                                   {QStringLiteral("CPT_CATEG"), QString(QLatin1Char(cpt[0]))},
                                                                   {QStringLiteral("CPT_NIV_REL"), 9}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecupDOS_NIV_REL")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT CPT_CODE, CPT_NIV_REL FROM COMPTE ORDER BY CPT_CODE")), c.Apres);
}

// With the option on, C0001 goes from 9 to 3 and C0002 from 9 to 0, while C0003 and F0001 stay at
// 9. With it off, the same dossiers leave the four accounts at 9.
INSTANTIATE_TEST_SUITE_P(Relances, MAJMigrationsComptaRelance,
                         ::testing::Values(CasNiveauRelance{"comptabilite_du_cabinet", true,
                                                            {QStringLiteral("C0001|3"), QStringLiteral("C0002|0"), QStringLiteral("C0003|9"),
                                                             QStringLiteral("F0001|9")}},
                                           CasNiveauRelance{"dossier_ordinaire", false,
                                                            {QStringLiteral("C0001|9"), QStringLiteral("C0002|9"), QStringLiteral("C0003|9"),
                                                             QStringLiteral("F0001|9")}}),
                         kwetest::NomDuCas());

}   // namespace
