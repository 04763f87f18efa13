// The update steps of contributions and rubrics: CRDS of 2012, tenth and upkeep rules of 2012,
// default accounts of the return transfer, the collective-agreement variable, the return labels
// and the end of the Alsace-Moselle return.
#include "schema/paie/U_MAJEtapesPaie_Cotisations.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Builds one VARIABLE row from its code and period and appends the columns of Autres behind these
// two. Columns that a test leaves out are not set here, so each test passes the ones its step
// works on.
TLigneBase VariableCotisationsPaie(int Code, int Periode, std::vector<std::pair<QString, QVariant>> Autres = {})
{
    TLigneBase l = LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("VAR_CODE"), Code}, {QStringLiteral("VAR_PERIODE"), Periode}});
    // Autres is a by-value copy, so its pairs can be moved into the row without touching the
    // caller's list.
    for (auto& v : Autres)
        l.Valeurs.push_back(std::move(v));
    return l;
}

// Rubric families come from the bench's service here, not from a table. The step turns them into
// VAR_CRDS: 700 (MUTUELLE) and 701 (RETRAITE_SUP) end as Vrai, 702 (URSSAF) stays Faux. The same
// rows in a 2011 base must come out unchanged, so the year of the base decides whether the step
// acts.
TEST(EtapesCotisationsPaie, CrdsOfADossierFromTheFamiliesOfItsRubricsFrom2012Only)
{
    TBancPaie banc;
    banc.Services->FamillesRubrique[700] = {QStringLiteral("TYPCAISSE=MUTUELLE")};
    banc.Services->FamillesRubrique[701] = {QStringLiteral("TYPCAISSE=RETRAITE_SUP")};
    banc.Services->FamillesRubrique[702] = {QStringLiteral("TYPCAISSE=URSSAF")};
    std::vector<TLigneBase> lignes;
    // Periods 1 and 7 give two rows per rubric, six in all, so a step that flagged just the first
    // period would fail the comparison.
    for (const int code : {700, 701, 702})
        for (const int p : {1, 7})
            lignes.push_back(VariableCotisationsPaie(code, p, {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                               {QStringLiteral("VAR_CRDS"), false}}));
    const QString lecture = QStringLiteral("SELECT VAR_CODE, VAR_PERIODE, VAR_CRDS FROM VARIABLE ORDER BY VAR_CODE, VAR_PERIODE");
    const QString b2011 = banc.BasePaie(2011, lignes), b2013 = banc.BasePaie(2013, lignes);
    const QStringList avant = banc.Lire(b2011, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajD_PAIE_CRDS2012"), b2011);
    EXPECT_EQ(banc.Lire(b2011, lecture), avant);
    TBancPaie::Lancer(QStringLiteral("TMajD_PAIE_CRDS2012"), b2013);
    // Lire returns one string per row, with columns joined by a bar and booleans as Vrai or Faux.
    // Lists are compared in order, which is why the reading sorts by code and period.
    EXPECT_EQ(banc.Lire(b2013, lecture),
              (QStringList{QStringLiteral("700|1|Vrai"), QStringLiteral("700|7|Vrai"), QStringLiteral("701|1|Vrai"),
                           QStringLiteral("701|7|Vrai"), QStringLiteral("702|1|Faux"), QStringLiteral("702|7|Faux")}));
}

// In the common base VARIABLE is dated by year and month. For a cover rubric the step takes the
// latest row before 2012: without CRDS it is copied to January 2012 with the flag set, with CRDS
// nothing is copied. Rows already dated 2012 or later are flagged in place, and the older ones
// keep their flag.
TEST(EtapesCotisationsPaie, CommonCrdsRowsAreCarriedToJanuary2012ForTheCoverRubrics)
{
    TBancPaie banc;
    // One counter serves both bases, so the four FR_ID values run from 1 to 4 without a repeat.
    int id = 0;
    const auto famille = [&](const QString& Base, int Rub, const char* Valeur) {
        banc.Executer(Base, QStringLiteral("INSERT INTO FAMILLE_RUBRIQUE (FR_ID, FAM_CODE, FR_VALEUR, RUB_CODE) VALUES (%1, \"TYPCAISSE\", "
                                           "\"%2\", %3)").arg(++id).arg(QString::fromLatin1(Valeur)).arg(Rub));
    };
    // Rubric 10 has its family only in C_PAIEZX, yet it is expected to get a January 2012 row, so
    // the step has to take families from both bases.
    famille(QStringLiteral("C_PAIEZX"), 10, "PREVOYANCE");
    famille(QStringLiteral("C_PAIE"), 11, "MUTUELLE");
    famille(QStringLiteral("C_PAIE"), 12, "RETRAITE_SUP");
    famille(QStringLiteral("C_PAIE"), 13, "URSSAF");
    // The month goes into VAR_MOIS and also into VAR_TX_SAL, so a copied row still shows which row
    // it came from. QString::arg replaces each occurrence of %1, which puts the code into the
    // label too, as in L10.
    const auto v = [&](int Code, int Annee, int Mois, bool Crds) {
        banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO VARIABLE (VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_CRDS, VAR_TX_SAL, "
                                                               "VAR_LIB) VALUES (%1, %2, %3, %4, %5, \"L%1\")")
                                                    .arg(Code).arg(Annee).arg(Mois).arg(Crds ? "TRUE" : "FALSE").arg(Mois));
    };
    // 10: latest before 2012 without CRDS: copied. 11: latest has CRDS: not copied, its 2013 row gets it.
    // 12: already has January 2012. 13: not a cover rubric.
    v(10, 2010, 3, true), v(10, 2011, 6, false), v(11, 2011, 2, false), v(11, 2011, 9, true), v(11, 2013, 4, false);
    v(12, 2011, 5, false), v(12, 2012, 1, false), v(13, 2011, 8, false);
    // Rubric 12 has a January 2012 row in VARIABLE but none in VAR_CAISSE. Its November 2011 row
    // must still be carried over here, so the two tables are handled independently.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO VAR_CAISSE (TB_CODE, VARC_CODE, VARC_ANNEE, VARC_MOIS, VARC_CRDS, VARC_TX_SAL) "
                                                           "VALUES (\"URSSAF\", 12, 2011, 11, FALSE, 1.5)"));
    const QString lecture = QStringLiteral("SELECT VAR_CODE, VAR_ANNEE, VAR_MOIS, VAR_CRDS, VAR_TX_SAL, VAR_LIB FROM VARIABLE ORDER BY "
                                           "VAR_CODE, VAR_ANNEE, VAR_MOIS");
    // The new row 10|2012|1 holds rate 6, the month of its source, June 2011, and not 3 from the
    // older 2010 row. Row 12|2012|1 keeps its own rate 1 and only gains the flag, which shows it
    // was updated and not replaced by a copy of May 2011.
    const QStringList attendu{QStringLiteral("10|2010|3|Vrai|3|L10"), QStringLiteral("10|2011|6|Faux|6|L10"),
                              QStringLiteral("10|2012|1|Vrai|6|L10"), QStringLiteral("11|2011|2|Faux|2|L11"),
                              QStringLiteral("11|2011|9|Vrai|9|L11"), QStringLiteral("11|2013|4|Vrai|4|L11"),
                              QStringLiteral("12|2011|5|Faux|5|L12"), QStringLiteral("12|2012|1|Vrai|1|L12"),
                              QStringLiteral("13|2011|8|Faux|8|L13")};
    // The second pass finds the January 2012 rows written by the first and must add nothing, so
    // the step can be run again on the same base.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajC_PAIE_CRDS2012"), banc.FichierCommun());
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), lecture), attendu) << "passe " << passe;
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT VARC_CODE, VARC_ANNEE, VARC_MOIS, VARC_CRDS, VARC_TX_SAL FROM "
                                                                     "VAR_CAISSE ORDER BY VARC_ANNEE")),
                  (QStringList{QStringLiteral("12|2011|11|Faux|1.5"), QStringLiteral("12|2012|1|Vrai|1.5")}));
    }
}

// The row of period 1 is the model for the later periods of the same activity, for both rule flags
// and VAR_ELT_8 together. When neither rule is set in period 1, nothing is carried and the later
// rows keep their own values. Only the 2012 base changes.
TEST(EtapesCotisationsPaie, TenthAndUpkeepRulesOfPeriodOneReachTheLaterPeriodsIn2012)
{
    TBancPaie banc;
    const auto v = [](int Act, int Periode, bool Dixieme, bool Maintien, double Elt8) {
        return VariableCotisationsPaie(500, Periode, {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), Act},
                                                      {QStringLiteral("VAR_REGLE_DIXIEME"), Dixieme},
                                                      {QStringLiteral("VAR_REGLE_MAINTIEN"), Maintien}, {QStringLiteral("VAR_ELT_8"), Elt8}});
    };
    // Activity 1 has both rules and 12.5 in period 1, with periods 2 and 12 to be filled. Activity
    // 2 has no rule in period 1 but differs in period 2, so a copy made regardless of the flags
    // would overwrite its Vrai and its 7.
    const std::vector<TLigneBase> lignes{v(1, 1, true, true, 12.5), v(1, 2, false, false, 0), v(1, 12, false, false, 0),
                                         v(2, 1, false, false, 3), v(2, 2, false, true, 7)};
    const QString lecture = QStringLiteral("SELECT ACT_CODE, VAR_PERIODE, VAR_REGLE_DIXIEME, VAR_REGLE_MAINTIEN, VAR_ELT_8 FROM VARIABLE "
                                           "ORDER BY ACT_CODE, VAR_PERIODE");
    const QString b2013 = banc.BasePaie(2013, lignes), b2012 = banc.BasePaie(2012, lignes);
    const QStringList avant = banc.Lire(b2013, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajcoche10emeMaintien"), b2013);
    // The 2013 base holds the same rows, so only its year can explain that nothing moves.
    EXPECT_EQ(banc.Lire(b2013, lecture), avant);
    TBancPaie::Lancer(QStringLiteral("TMajcoche10emeMaintien"), b2012);
    EXPECT_EQ(banc.Lire(b2012, lecture),
              (QStringList{QStringLiteral("1|1|Vrai|Vrai|12.5"), QStringLiteral("1|2|Vrai|Vrai|12.5"), QStringLiteral("1|12|Vrai|Vrai|12.5"),
                           QStringLiteral("2|1|Faux|Faux|3"), QStringLiteral("2|2|Faux|Vrai|7")}));
}

// Rubrics are gathered from the common base and from the reference, and PARAM_OD_DUCS of the
// common base receives one row for each that qualifies. The value # is the default account. Which
// account pairs are filled depends on the rubric: 8190 gets the POD_CHG pair only and its POD_SAL
// pair stays NULL.
TEST(EtapesCotisationsPaie, TransferAccountsDefaultToTheDefaultAccountOncePerRubric)
{
    TBancPaie banc;
    for (const int rub : {2050, 5080, 9000, 3000})
        banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE) VALUES (%1)").arg(rub));
    // 9000 is in both bases and must still give a single row. 9005 and 8190 exist only in the
    // reference, so their rows prove that it is read too.
    for (const int rub : {9005, 8190, 9000})
        banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE) VALUES (%1)").arg(rub));
    // This row exists before the step runs, with 421000 as its credit account. It must survive, so
    // existing rows are completed and not rewritten with defaults.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO PARAM_OD_DUCS (RUB_CODE, POD_CHG_DEB, POD_CHG_CRE) VALUES "
                                                           "(2050, \"\", \"421000\")"));
    const QString lecture = QStringLiteral("SELECT RUB_CODE, POD_CHG_DEB, POD_CHG_CRE, POD_SAL_DEB, POD_SAL_CRE FROM PARAM_OD_DUCS ORDER BY RUB_CODE");
    // 2050: in A and B, already there: its accounts of charges kept, its employee accounts set.
    // 5080: in neither. 3000: in neither. 8190: only in A of the reference (not in B'). 9000, 9005: A and B.
    const QStringList attendu{QStringLiteral("2050||421000|#|#"), QStringLiteral("8190|#|#|NULL|NULL"),
                              QStringLiteral("9000|#|#|#|#"), QStringLiteral("9005|#|#|#|#")};
    for (int passe = 0; passe < 2; ++passe) {
        // The file name given is not that of a base built here. The rows are still expected in
        // C_PAIE, so the step does not depend on this argument.
        TBancPaie::Lancer(QStringLiteral("TMajParamOD"), QStringLiteral("inutilise"));
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), lecture), attendu) << "passe " << passe;
    }
}

// References to variable 2551 are redirected to variable 33, and the element number changes with
// them: element 4 becomes 6 and element 5 becomes 3. This applies both to the operand columns of
// LIGNE_RUBRIQUE and to the text of RUB_FORMULE.
TEST(EtapesCotisationsPaie, CollectiveAgreementOperandsAndFormulasMoveToVariable33)
{
    TBancPaie banc;
    // Each operand is a triple of kind, code and element. The first has the same 2551 and 4 as the
    // second but kind R instead of V, so it must stay as it is: the code alone is not enough to
    // convert.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIGNE_RUBRIQUE (LR_ORDRE, RUB_CODE, LR_F1, LR_R1, LR_E1, LR_F2, LR_R2, "
                                                           "LR_E2, LR_F3, LR_R3, LR_E3) VALUES (1, 100, \"R\", 2551, 4, \"V\", 2551, 4, "
                                                           "\"V\", 2551, 5)"));
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_FORMULE) VALUES (100, \"V4[2551]+V5[2551]*2\")"));
    // 2552 differs from 2551 by one digit and guards against a replacement that matches too
    // loosely.
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO RUBRIQUE (RUB_CODE, RUB_FORMULE) VALUES (101, \"V4[2552]\")"));
    // After the first pass no V operand points to 2551 any more, so the second must leave 33|6 and
    // 33|3 alone and not map the elements again.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajConvCollC_Paie"), banc.FichierCommun());
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT LR_F1, LR_R1, LR_E1, LR_F2, LR_R2, LR_E2, LR_F3, LR_R3, LR_E3 "
                                                                     "FROM LIGNE_RUBRIQUE")),
                  QStringList{QStringLiteral("R|2551|4|V|33|6|V|33|3")});
        // Only the references change inside the formula: V4[2551] becomes V6[33], V5[2551] becomes
        // V3[33], and the operator and the factor 2 stay in place.
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), QStringLiteral("SELECT RUB_CODE, RUB_FORMULE FROM RUBRIQUE ORDER BY RUB_CODE")),
                  (QStringList{QStringLiteral("100|V6[33]+V3[33]*2"), QStringLiteral("101|V4[2552]")}));
    }
}

// Replacement is limited to some values of TB_CODE: the URSSAF label of the common base
// disappears, the ASSEDIC one arrives from the reference, and the IRC label, which the reference
// does not have, is kept.
TEST(EtapesCotisationsPaie, ReturnLabelsAreReplacedByThoseOfTheReference)
{
    TBancPaie banc;
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_PLAF, LD_DEPLAF, "
                                                           "LD_VERSION_CAISSE) VALUES (\"URSSAF\", \"OLD\", \"ancien\", FALSE, FALSE, 1)"));
    banc.Executer(QStringLiteral("C_PAIE"), QStringLiteral("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_PLAF, LD_DEPLAF, "
                                                           "LD_VERSION_CAISSE) VALUES (\"IRC\", \"X\", \"garde\", FALSE, FALSE, 1)"));
    // The doubled quotes inside the SQL string stand for one quote, so the stored label is
    // d"apprentis. It tests that a text holding the string delimiter is copied intact.
    banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO LIBELLE_DUCS (TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, "
                                                             "LD_DEPLAF, LD_VERSION_CAISSE) VALUES (\"ASSEDIC\", \"100\", \"Salaires "
                                                             "d\"\"apprentis\", \"9.99\", TRUE, FALSE, 3)"));
    const QString lecture = QStringLiteral("SELECT TB_CODE, LD_CODE, LD_LIB, LD_FORMAT, LD_PLAF, LD_DEPLAF, LD_VERSION_CAISSE FROM "
                                           "LIBELLE_DUCS ORDER BY TB_CODE");
    const QStringList attendu{QStringLiteral("ASSEDIC|100|Salaires d\"apprentis|9.99|Vrai|Faux|3"),
                              QStringLiteral("IRC|X|garde|NULL|Faux|Faux|1")};
    // The second pass must end with the same two rows, so labels copied by the first are not added
    // twice.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajLibelleDUCS"), banc.FichierCommun());
        EXPECT_EQ(banc.Lire(QStringLiteral("C_PAIE"), lecture), attendu) << "passe " << passe;
    }
}

// From 2015 the code #URS_ALSMO disappears, but not in the same way in both tables: the BORDEREAUX
// row is renamed to URSSAF, while the LIGNE_CAISSE row with that code is deleted. The 2014 base
// must stay as it was.
TEST(EtapesCotisationsPaie, TheAlsaceMoselleReturnIsMergedIntoUrssafFrom2015)
{
    TBancPaie banc;
    const std::vector<TLigneBase> lignes{
        LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("BDX_CODE"), QStringLiteral("B1")},
                                                 {QStringLiteral("TB_CODE"), QStringLiteral("#URS_ALSMO")}}),
        LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("RUB_CODE"), 1},
                                                   {QStringLiteral("TB_CODE"), QStringLiteral("#URS_ALSMO")}}),
        LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("RUB_CODE"), 2},
                                                   {QStringLiteral("TB_CODE"), QStringLiteral("URSSAF")}})};
    const QString b2014 = banc.BasePaie(2014, lignes), b2015 = banc.BasePaie(2015, lignes);
    // Joins the readings of both tables into one list, BORDEREAUX first, so one comparison covers
    // both.
    const auto lire = [&](const QString& b) {
        return banc.Lire(b, QStringLiteral("SELECT TB_CODE FROM BORDEREAUX")) +
               banc.Lire(b, QStringLiteral("SELECT RUB_CODE, TB_CODE FROM LIGNE_CAISSE ORDER BY RUB_CODE"));
    };
    const QStringList avant = lire(b2014);
    TBancPaie::Lancer(QStringLiteral("TMajSupprAlsMo"), b2014);
    EXPECT_EQ(lire(b2014), avant);
    TBancPaie::Lancer(QStringLiteral("TMajSupprAlsMo"), b2015);
    // Rubric 1 had only the removed code and is gone; rubric 2 was already under URSSAF and
    // remains.
    EXPECT_EQ(lire(b2015), (QStringList{QStringLiteral("URSSAF"), QStringLiteral("2|URSSAF")}));
}

// Both steps must run by name without opening a connection, which is how the absence of any change
// is checked.
TEST(EtapesCotisationsPaie, TheEmptyTransferStepsChangeNothing)
{
    TBancPaie banc;
    for (const char* classe : {"TTransfertRubrique", "TTransfertRubriqueC_PAIE"}) {
        TBancPaie::Lancer(QString::fromLatin1(classe), banc.FichierCommun());
        // Liaisons is the bench's list of opened connections. It is not reset between turns of the
        // loop, so it has to be empty after each class.
        EXPECT_TRUE(banc.Liaisons.isEmpty()) << classe;
    }
}

}   // namespace
