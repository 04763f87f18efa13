// The report models brought up to date with the yearly tax forms (selection lines added, replaced,
// removed and relabelled) and the default home-screen tiles of the dossiers.
#include "schema/compta/U_MAJModelesCompta.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Writes the text of one selection line as it is stored in IM_INFO, with the order as its fifth
// field. The two-text arg fills %1 and %2 in one go, then the next arg fills %3. For example
// C2033A, Bilan and 12 give "SELECTION=C2033A;Bilan;-1;-1;12;;Vrai;;;Vrai".
QString SelectionModeleAttendue(const QString& Code, const QString& Lib, int Ordre)
{
    return QStringLiteral("SELECTION=%1;%2;-1;-1;%3;;Vrai;;;Vrai").arg(Code, Lib).arg(Ordre);
}

// "model|line" of each statement from the order Premier on (labelled "?" but OGBNC00).
QStringList SelectionsOGAttendues(int Modele, int Premier, const QString& Codes)
{
    QStringList r;
    int i = Premier;
    // The order follows the position in the list, and a code given twice gets two lines. From 13,
    // the nineteen OGBNC codes take the orders 13 to 31. From 3, the agricultural list ends at 24,
    // with OGBA03_DET1 at both 7 and 24.
    for (const QString& c : Codes.split(QLatin1Char(',')))
        r << QStringLiteral("%1|").arg(Modele) + SelectionModeleAttendue(c, c == QLatin1String("OGBNC00") ? QStringLiteral("Fiche OG") : QStringLiteral("?"), i++);
    return r;
}

struct CasSelectionsModeles {
    std::string Nom;
    QString Classe;
    // Written to PR_CODE of the dossier's row in the common base. It selects the OG codes written
    // back by TMajModel2013: "BNC" and "AGR" each have a list, and "SCI" has none.
    QString Regime;
    // The position in this vector matters, not just the order inside the line: it settles the
    // IM_CODE sequence by which the result is sorted.
    std::vector<std::pair<int, QString>> Avant;   // (model, line) in writing order
    QStringList Apres;                            // "model|line" by model, then writing order
};
KWE_CAS_NOMME(CasSelectionsModeles, Nom)

class MAJModelesComptaSelections : public ::testing::TestWithParam<CasSelectionsModeles> {};

// Each case writes selection lines into an empty set of models, runs one yearly class and compares
// all the lines left. Three bases take part: the dossier with the lines, the common base with the
// regime and the states base with the labels.
TEST_P(MAJModelesComptaSelections, BringsTheModelsUpToDate)
{
    const CasSelectionsModeles& c = GetParam();
    TBancMAJCompta banc;
    const QString base = banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    kwemajcompta::AjouterTablesCompteurCompta(base);
    {
        // The block ends the life of b before the migration runs, so that the test no longer holds
        // the base it has just filled.
        auto b = TJetBase::Ouvrir(base);
        // The inserts give no IM_CODE: the base numbers the lines itself as they are written,
        // which the final sort depends on. The line is pasted between apostrophes in the
        // statement, so the text of a case must not contain one.
        for (const auto& [modele, ligne] : c.Avant)
            b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (%1, '%2')").arg(modele).arg(ligne));
    }
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
    // The row of the dossier in the common base, the one place where this test states the regime.
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                                {QStringLiteral("PR_CODE"), c.Regime}})};
    banc.LierCommun(banc.ConstruireCommune(commun));
    // Labels are looked up among these four states, and a code missing here is written with "?".
    // That is why OGBNC00 gets "Fiche OG" while OGBNC01 gets "?". The double quotes in the label
    // of C2072C6 must come through unchanged.
    banc.LierAlias(QStringLiteral("DB_C_PLAQZX"),
                   banc.ConstruireCommune(kwemajcompta::DescriptionEtatsMAJCompta({{QStringLiteral("OGBNC00"), QStringLiteral("Fiche OG")},
                                                                                  {QStringLiteral("C2072C6"), QStringLiteral("Annexe \"6\"")},
                                                                                  {QStringLiteral("C2072C8"), QStringLiteral("Annexe 8")},
                                                                                  {QStringLiteral("C2065TER3"), QStringLiteral("Ter 3")}})));
    ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe));
    // Sorting by IM_CODE inside a model checks where a line was written as well as what it says: a
    // line changed in place keeps its rank, and an added one comes last.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT MOD_CODE, IM_INFO FROM INFOS_MODELE ORDER BY MOD_CODE, IM_CODE")), c.Apres);
}

// Old OG lines go in any regime: under "SCI" nothing replaces them, so model 1 ends up empty. In
// the C2072C4_DET2 case, order 5 is reused by C2072C8, C2072C6_DET3 disappears and the detail page
// takes 9 + 1 = 10. The 2014 class adds C2072C9 at 4 + 1 = 5 and leaves the label of C2072C8_DET1
// alone. Codes are matched whole: C2072C50 and C2065TER30 keep their labels although C2072C5 and
// C2065TER3 are refreshed. In 2016, C2072CA1_I12_p3 is relabelled, but C2072CA1_I12_P5 is not.
INSTANTIATE_TEST_SUITE_P(
    Modeles, MAJModelesComptaSelections,
    ::testing::Values(
        // The OG lines are written again after the last other statement; a model without one gets none.
        CasSelectionsModeles{"bnc_apres_l_ordre_12",
                             QStringLiteral("TMajModel2013"),
                             QStringLiteral("BNC"),
                             {{4, SelectionModeleAttendue(QStringLiteral("OGBNC00"), QStringLiteral("x"), 1)},
                              {4, SelectionModeleAttendue(QStringLiteral("OGBNC01"), QStringLiteral("x"), 2)},
                              {4, SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 12)},
                              {5, SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 1)}},
                             QStringList{QStringLiteral("4|") + SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 12)} +
                                 SelectionsOGAttendues(4, 13,
                                                       QStringLiteral("OGBNC00,OGBNC01,OGBNC02,OGBNC03,OGBNC04,OGBNC05,OGBNC05_DET1,OGBNC05_DET2,"
                                                                      "OGBNC05_DET10,OGBNC05_DET3,OGBNC05_DET4,OGBNC05_DET5,OGBNC05_DET6,OGBNC05_DET7,"
                                                                      "OGBNC05_DET8,OGBNC05_DET9,OGBNC06,OGBNC07,OGBNC08")) +
                                 QStringList{QStringLiteral("5|") + SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 1)}},
        // The agricultural list holds OGBA03_DET1 twice.
        CasSelectionsModeles{"agricole_deux_fois_det1",
                             QStringLiteral("TMajModel2013"),
                             QStringLiteral("AGR"),
                             {{6, SelectionModeleAttendue(QStringLiteral("OGBA00"), QStringLiteral("x"), 1)},
                              {6, SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 2)}},
                             QStringList{QStringLiteral("6|") + SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 2)} +
                                 SelectionsOGAttendues(6, 3,
                                                       QStringLiteral("OGBA00,OGBA01,OGBA02,OGBA03,OGBA03_DET1,OGBA03_DET2,OGBA03_DET10,OGBA03_DET3,OGBA03_DET4,"
                                                                      "OGBA03_DET5,OGBA03_DET6,OGBA03_DET7,OGBA03_DET8,OGBA03_DET9,OGBA04,OGBA05,OGBA06,"
                                                                      "OGBA06_DET1,OGBA06_DET3,OGBA06_DET2,OGBA07,OGBA03_DET1"))},
        CasSelectionsModeles{"regime_non_liste",
                             QStringLiteral("TMajModel2013"),
                             QStringLiteral("SCI"),
                             {{1, SelectionModeleAttendue(QStringLiteral("OGBIC00"), QStringLiteral("x"), 1)},
                              {2, SelectionModeleAttendue(QStringLiteral("OGBA01"), QStringLiteral("x"), 3)},
                              {2, SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 4)}},
                             {QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 4)}},
        // Replaced at its order; the detail page after the last line (order 9).
        CasSelectionsModeles{"c2072c4_det2_remplace",
                             QStringLiteral("TMajModel2013"),
                             QStringLiteral("BIC"),
                             {{3, SelectionModeleAttendue(QStringLiteral("C2072C4_DET2"), QStringLiteral("x"), 5)},
                              {3, SelectionModeleAttendue(QStringLiteral("C2072C6_DET3"), QStringLiteral("x"), 6)},
                              {3, SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 9)}},
                             {QStringLiteral("3|") + SelectionModeleAttendue(QStringLiteral("C2072C8"), QStringLiteral("Annexe 8"), 5),
                              QStringLiteral("3|") + SelectionModeleAttendue(QStringLiteral("C2033A"), QStringLiteral("Bilan"), 9),
                              QStringLiteral("3|") + SelectionModeleAttendue(QStringLiteral("C2072C8_DET1"), QStringLiteral("?"), 10)}},
        // A state no longer in ETAT reads "?", its order kept; an empty order becomes 0.
        CasSelectionsModeles{"libelles_rafraichis",
                             QStringLiteral("TMajModel2013"),
                             QStringLiteral("BIC"),
                             {{1, SelectionModeleAttendue(QStringLiteral("C2072C5"), QStringLiteral("Ancien"), 7)},
                              {1, QStringLiteral("SELECTION=C2072C6;Ancien;-1;-1;;;Vrai;;;Vrai")},
                              {1, SelectionModeleAttendue(QStringLiteral("C2072C50"), QStringLiteral("Autre"), 8)}},
                             {QStringLiteral("1|") + SelectionModeleAttendue(QStringLiteral("C2072C5"), QStringLiteral("?"), 7),
                              QStringLiteral("1|") + SelectionModeleAttendue(QStringLiteral("C2072C6"), QStringLiteral("Annexe \"6\""), 0),
                              QStringLiteral("1|") + SelectionModeleAttendue(QStringLiteral("C2072C50"), QStringLiteral("Autre"), 8)}},
        CasSelectionsModeles{"ajouts_2014",
                             QStringLiteral("TMajModel2014"),
                             QStringLiteral("BIC"),
                             {{2, SelectionModeleAttendue(QStringLiteral("C2072C8_DET1"), QStringLiteral("x"), 3)},
                              {2, SelectionModeleAttendue(QStringLiteral("C2065TER3"), QStringLiteral("x"), 4)}},
                             {QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2072C8_DET1"), QStringLiteral("x"), 3),
                              QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2065TER3"), QStringLiteral("Ter 3"), 4),
                              QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2072C9"), QStringLiteral("?"), 5)}},
        CasSelectionsModeles{"libelles_2015",
                             QStringLiteral("TMajModel2015"),
                             QStringLiteral("BIC"),
                             {{2, SelectionModeleAttendue(QStringLiteral("C2065TER3"), QStringLiteral("x"), 4)},
                              {2, SelectionModeleAttendue(QStringLiteral("C2065TER_MERE"), QStringLiteral("x"), 5)},
                              {2, SelectionModeleAttendue(QStringLiteral("C2065TER30"), QStringLiteral("x"), 6)}},
                             {QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2065TER3"), QStringLiteral("Ter 3"), 4),
                              QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2065TER_MERE"), QStringLiteral("?"), 5),
                              QStringLiteral("2|") + SelectionModeleAttendue(QStringLiteral("C2065TER30"), QStringLiteral("x"), 6)}},
        CasSelectionsModeles{"suppressions_2016",
                             QStringLiteral("TMajModel2016"),
                             QStringLiteral("BIC"),
                             {{1, SelectionModeleAttendue(QStringLiteral("C2072SA1_I°001_P2"), QStringLiteral("x"), 1)},
                              {1, SelectionModeleAttendue(QStringLiteral("C2072S4"), QStringLiteral("x"), 2)},
                              {1, SelectionModeleAttendue(QStringLiteral("C2072CA1_I12_p3"), QStringLiteral("x"), 3)},
                              {1, SelectionModeleAttendue(QStringLiteral("C2072CA1_I12_P5"), QStringLiteral("x"), 4)}},
                             {QStringLiteral("1|") + SelectionModeleAttendue(QStringLiteral("C2072CA1_I12_p3"), QStringLiteral("?"), 3),
                              QStringLiteral("1|") + SelectionModeleAttendue(QStringLiteral("C2072CA1_I12_P5"), QStringLiteral("x"), 4)}}),
    kwetest::NomDuCas());

// The same class that updates the models in 2016 also shortens some labels of EXTRA_COMPTABLE. The
// three rows share one label of 15 characters, so the code alone decides which are cut.
TEST(MAJModelesComptaExtraComptable, CutsTheSiretAndLine7LabelsTo9Characters)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // The third code has two digits after the degree sign where the first has three, and it must
    // not be taken for it. The codes go through fromUtf8 because the degree sign takes two bytes
    // in UTF-8, which QLatin1String would turn into two characters.
    for (const char* code : {"72CA81°001SIRET", "72CA2°002L7X", "72CA81°01SIRET"})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), QString::fromUtf8(code)},
                                                                             {QStringLiteral("EC_LIB"), QStringLiteral("123456789012345")},
                                                                             {QStringLiteral("EC_MOIS"), 0}}));
    const QString base = banc.ConstruireDossier(d);
    // TMajModel2016 works on the models too, so the dossier gets the same added tables as in the
    // selection cases, even though this test writes no selection line.
    kwemajcompta::AjouterTablesCompteurCompta(base);
    // The states base is bound with no state in it, as nothing written by this test needs a label
    // from there.
    banc.LierAlias(QStringLiteral("DB_C_PLAQZX"), banc.ConstruireCommune(kwemajcompta::DescriptionEtatsMAJCompta({})));
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajModel2016")));
    // The first nine characters are kept: "123456789012345" becomes "123456789". The third row
    // still has its fifteen.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT EC_CODE, EC_LIB FROM EXTRA_COMPTABLE ORDER BY EC_CODE")),
              (QStringList{QStringLiteral("72CA2°002L7X|123456789"), QStringLiteral("72CA81°001SIRET|123456789"),
                           QStringLiteral("72CA81°01SIRET|123456789012345")}));
}

// ---- Default tiles ----

struct CasTuilesDossier {
    std::string Nom;
    QString Classe;
    // The name also selects the structure of the base. For a name starting with D_PAIE, what
    // follows these six characters is read as the year, so "D_PAIE2020" gives 2020; other names
    // get the accounting structure.
    QString Base;
    // Inserted from order 0 on. A single action here is enough for the migration to add none of
    // its own.
    QStringList Avant;   // actions already there
    QStringList Apres;   // "order|action" by order
};
KWE_CAS_NOMME(CasTuilesDossier, Nom)

class MAJModelesComptaTuiles : public ::testing::TestWithParam<CasTuilesDossier> {};

// The default tiles are meant for a dossier that has none. The test covers an empty table for both
// kinds of dossier and a payroll dossier whose user has already chosen a tile.
TEST_P(MAJModelesComptaTuiles, GivesTheDefaultTilesToADossierWithoutTiles)
{
    const CasTuilesDossier& c = GetParam();
    TBancMAJCompta banc;
    // A payroll year's base is the delivered one (BasesPaie.h), an accounting dossier's the bench's.
    kwebases::TDescriptionBase d = c.Base.startsWith(QLatin1String("D_PAIE")) ? kwepaie::DescriptionPaieDossier(c.Base.mid(6).toInt())
                                                                            : kwemajcompta::DescriptionDossierCompta();
    // The description comes with its own name, which is replaced so that the base is built under
    // the name of the case.
    d.Nom = c.Base;
    const QString base = banc.ConstruireDossier(d);
    // The tile table is added to the base after it is built, and has to be there before the
    // inserts below and before the migration.
    kwemajcompta::AjouterTableTuilesCompta(base);
    {
        auto b = TJetBase::Ouvrir(base);
        // Counts from 0, as the default tiles do, so that a tile already present has the same
        // first order as a default one.
        int ordre = 0;
        for (const QString& a : c.Avant)
            b->Executer(QStringLiteral("INSERT INTO TUILE (TUI_NOM_ACTION, TUI_ORDRE) VALUES ('%1', %2)").arg(a).arg(ordre++));
    }
    // After the first pass the table is no longer empty, so the second must add nothing; otherwise
    // the default tiles would appear twice. The base is passed explicitly here, unlike in the
    // tests above, which give the class alone.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe, base));
    // Reads the base through its path, since it bears the name of the case. TUI_ORDRE sorts as a
    // number: as text, 10 would come before 2 and the accounting list would not match.
    EXPECT_EQ(TBancMAJCompta::Lire(base, QStringLiteral("SELECT TUI_ORDRE, TUI_NOM_ACTION FROM TUILE ORDER BY TUI_ORDRE")), c.Apres);
}

// An empty accounting dossier gets thirteen tiles, 0 to 12, and an empty payroll one gets eight, 0
// to 7; the first two actions are common to both. In the last case ActionCalculBulletin stays
// alone at order 0: the seven other payroll tiles are not added around it, and it is not moved to
// 4, its place among the defaults.
INSTANTIATE_TEST_SUITE_P(
    Tuiles, MAJModelesComptaTuiles,
    ::testing::Values(CasTuilesDossier{"compta_vide",
                                       QStringLiteral("TAjouterTuileParDefautD_Compta"),
                                       QStringLiteral("D_COMPTA"),
                                       {},
                                       {QStringLiteral("0|ActionOuvrirDossier"), QStringLiteral("1|ActionDossier"), QStringLiteral("2|ActionSaisieComptable"),
                                        QStringLiteral("3|ActionRepriseSurExercice"), QStringLiteral("4|ActionPlanComptable"), QStringLiteral("5|ActionRevision"),
                                        QStringLiteral("6|ActionLettrageAutomatique"), QStringLiteral("7|ActionLettrageManuel"),
                                        QStringLiteral("8|ActionRapprochementBanque"), QStringLiteral("9|ActionGenPlaq"),
                                        QStringLiteral("10|ActionEditionProvisoireJournaux"), QStringLiteral("11|ActionEditionGrandLivre"),
                                        QStringLiteral("12|ActionBalanceGenerale")}},
                      CasTuilesDossier{"paie_vide",
                                       QStringLiteral("TAjouterTuileParDefautD_Paie"),
                                       QStringLiteral("D_PAIE2020"),
                                       {},
                                       {QStringLiteral("0|ActionOuvrirDossier"), QStringLiteral("1|ActionDossier"), QStringLiteral("2|ActionParamEtabSalarie"),
                                        QStringLiteral("3|ActionParamVariable"), QStringLiteral("4|ActionCalculBulletin"), QStringLiteral("5|ActionEditionBulletin"),
                                        QStringLiteral("6|ActionJournaldesSalaires"), QStringLiteral("7|ActionValidation")}},
                      CasTuilesDossier{"paie_tuile_utilisateur",
                                       QStringLiteral("TAjouterTuileParDefautD_Paie"),
                                       QStringLiteral("D_PAIE2020"),
                                       {QStringLiteral("ActionCalculBulletin")},
                                       {QStringLiteral("0|ActionCalculBulletin")}}),
    kwetest::NomDuCas());

}   // namespace
