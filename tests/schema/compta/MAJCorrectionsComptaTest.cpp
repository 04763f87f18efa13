// The corrections of the accounting dossier base: report selections, the levy of dividends, basket
// marks, building codes, rows whose counter is 0, parked lettering codes and labels, and the dossier
// password copied into the parameters.
#include "common/D_BDDCommun.h"
#include "core/U_KWELog.h"
#include "platform/jet/DAO.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJCorrectionsCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Runs a step object on a DAO database opened on the file, in three ordered moves: the step is
// handed the database, does its work, then gives it back. It serves steps a test builds itself,
// whereas banc.Executer is given the step's class name.
void ExecuterSurDAOCorrection(TExecuterDB& Etape, const QString& Fichier)
{
    Etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
    Etape.Executer();
    Etape.RendreDB();
}

// Five selections go in and two must stay. "C2079A;z" shares its first characters with two of the
// deleted codes, so matching on the prefix C2079A would remove too much. "C2079FCEM2" has no ";"
// part, so a code must also be recognised when nothing follows it.
TEST(MAJCorrectionsComptaModeles, DeletesTheThreeObsoleteSelections)
{
    TBancMAJCompta banc;
    const QString base = banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    kwemajcompta::AjouterTablesCompteurCompta(base);
    auto b = TJetBase::Ouvrir(base);
    for (const char* i : {"SELECTION=C2079ASDM_P1;x", "SELECTION=C2079AM3_DET;y", "SELECTION=C2079FCEM2", "SELECTION=C2079A;z", "SELECTION=C2072C5"})
        b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (1, '%1')").arg(QLatin1String(i)));
    // Lets go of the test's own connection before the step works on the same file; the other tests
    // do this with an inner block.
    b.reset();
    // A fatal failure inside a helper only returns from that helper, so the macro is what ends the
    // test here instead of letting it read a base the step did not finish.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajModel042016")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT IM_INFO FROM INFOS_MODELE ORDER BY IM_INFO")),
              (QStringList{QStringLiteral("SELECTION=C2072C5"), QStringLiteral("SELECTION=C2079A;z")}));
}

// The payment date decides, and the limit is inclusive: 31/12/2017 keeps 15.5, while 01/01/2018
// and 30/06/2019 both go to 17.2.
TEST(MAJCorrectionsComptaDividendes, SetsTheLevyOfDividendsPaidFrom2018)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    for (const QDate& j : {QDate(2017, 12, 31), QDate(2018, 1, 1), QDate(2019, 6, 30)})
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("DIVIDENDE"), {{QStringLiteral("DIV_PAIEMENT"), j}, {QStringLiteral("DIV_PRVT_SOCIAUX"), 15.5}}));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMaj27772018")));
    // Sorting on the payment date lines the three rates up with the dates of the loop above.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT DIV_PRVT_SOCIAUX FROM DIVIDENDE ORDER BY DIV_PAIEMENT")),
              (QStringList{QStringLiteral("15.5"), QStringLiteral("17.2"), QStringLiteral("17.2")}));
}

// A mark of 'O' turns the entry's origin, ECR_STATUT, into 6 and its ECR_VERIF into 'O'. Entry 1
// goes from 0/N to 6/O. Entry 2 carries 'X', which is not such a mark, and stays at 1/N.
TEST(MAJCorrectionsComptaPaniere, CarriesTheBasketMarksIntoOriginAndVerification)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // The starting values differ from the converted ones on purpose: the history row has status 0
    // with 'O' already set, so a step that wrongly converted it would show up as a status of 6.
    d.Lignes = {LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_STATUT"), 0}, {QStringLiteral("ECR_VERIF"), QStringLiteral("N")}}),
                LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2}, {QStringLiteral("ECR_STATUT"), 1}, {QStringLiteral("ECR_VERIF"), QStringLiteral("N")}}),
                LigneMAJCompta(QStringLiteral("HISTO_ECRITURE"), {{QStringLiteral("HE_CODE"), 1}, {QStringLiteral("HE_STATUT"), 0}, {QStringLiteral("HE_VERIF"), QStringLiteral("O")}})};
    const QString base = banc.ConstruireDossier(d);
    {
        auto b = TJetBase::Ouvrir(base);
        // The basket column is added by hand to ECRITURE alone, after the base is built, so that
        // one table has it and the other does not.
        b->Executer(QStringLiteral("ALTER TABLE ECRITURE ADD COLUMN ECR_VERIF_PANIERE TEXT(1)"));
        b->Executer(QStringLiteral("UPDATE ECRITURE SET ECR_VERIF_PANIERE = 'O' WHERE ECR_CODE = 1"));
        b->Executer(QStringLiteral("UPDATE ECRITURE SET ECR_VERIF_PANIERE = 'X' WHERE ECR_CODE = 2"));
    }
    // HISTO_ECRITURE has no basket column: left alone.
    TMajSuppChampsECR_HE_VERIF_PANIERE etape;
    // The missing column in the history table must not surface as an exception: the step has to
    // pass over that table and still finish ECRITURE.
    ASSERT_NO_THROW(ExecuterSurDAOCorrection(etape, base));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ECR_CODE, ECR_STATUT, ECR_VERIF FROM ECRITURE ORDER BY ECR_CODE")),
              (QStringList{QStringLiteral("1|6|O"), QStringLiteral("2|1|N")}));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT HE_STATUT, HE_VERIF FROM HISTO_ECRITURE")), QStringList{QStringLiteral("0|O")});
}

// One building and the boxes ticked on it. The order of Vrais has no effect on the result, since
// it only sets column values; which box wins is decided by the step's own lists.
struct CasImmeuble {
    std::string Nom;
    QStringList Vrais;
    QString Apres;   // SPE|AMORT|NATURE_A|NATURE_B
};
KWE_CAS_NOMME(CasImmeuble, Nom)

class MAJCorrectionsComptaImmeubles : public ::testing::TestWithParam<CasImmeuble> {};

// Each ticked box belongs to a list that feeds one of four code columns, and the first true box of
// a list gives the code. A list without a ticked box leaves its column NULL.
TEST_P(MAJCorrectionsComptaImmeubles, RecodesTheFirstTrueBoxOfEachList)
{
    const CasImmeuble& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // Only the boxes named by the case are written; the other columns of the row are left out of
    // the insert.
    std::vector<std::pair<QString, QVariant>> v{{QStringLiteral("IMM_CODE"), 7}};
    for (const QString& col : c.Vrais)
        v.emplace_back(col, true);
    // Building 8 has no box ticked and acts as a control: its four codes must still be NULL, so a
    // step that wrote a default or spilled over from building 7 would be caught.
    d.Lignes = {LigneMAJCompta(QStringLiteral("IMMEUBLE"), v), LigneMAJCompta(QStringLiteral("IMMEUBLE"), {{QStringLiteral("IMM_CODE"), 8}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajConversionInfosImmeubles")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT IMM_CODE, IMM_DEDUCTION_SPE, IMM_DEDUCTION_AMORT, IMM_NATURE_A, IMM_NATURE_B FROM IMMEUBLE ORDER BY IMM_CODE")),
              (QStringList{QStringLiteral("7|") + c.Apres, QStringLiteral("8|NULL|NULL|NULL|NULL")}));
}

// The first case lists IMM_CG before IMM_BA yet expects the code 1, as IMM_BA has priority.
// IMM_SEC gives "AU", a code that cannot be deduced from the column name. The last case ticks five
// boxes for four columns, so two of them compete and one yields no code.
INSTANTIATE_TEST_SUITE_P(
    Immeubles, MAJCorrectionsComptaImmeubles,
    ::testing::Values(CasImmeuble{"ba_avant_cg", {QStringLiteral("IMM_CG"), QStringLiteral("IMM_BA")}, QStringLiteral("1|NULL|NULL|NULL")},
                      CasImmeuble{"sec_donne_au", {QStringLiteral("IMM_SEC")}, QStringLiteral("NULL|NULL|AU|NULL")},
                      CasImmeuble{"une_case_par_liste",
                                  {QStringLiteral("IMM_RZ"), QStringLiteral("IMM_BON"), QStringLiteral("IMM_RCZ"), QStringLiteral("IMM_IMMREP"),
                                   QStringLiteral("IMM_NBA")},
                                  QStringLiteral("10|3|IR|NB")}),
    kwetest::NomDuCas());

// A row stored with counter 0 is replaced by a copy that gets a fresh counter, the other columns
// being carried over unchanged. The row with ARC_CODE 5 is a control, and its NULL amounts must
// stay NULL rather than become 0.
TEST(MAJCorrectionsComptaCompteur, ReinsertsTheRowWhoseCounterIsZero)
{
    TBancMAJCompta banc;
    const QString base = banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    kwemajcompta::AjouterTablesCompteurCompta(base);
    {
        auto b = TJetBase::Ouvrir(base);
        // The 0 is given explicitly, which keeps the counter from numbering the row itself. The
        // account code contains a double quote, so the copy must carry text that could end a
        // quoted SQL literal too early.
        b->Executer(QStringLiteral("INSERT INTO ARCHIVAGE (ARC_CODE, ARC_MOIS, ARC_ANNEE, ARC_DEB, ARC_CRE, ARC_DEB_CUM, ARC_CRE_CUM, CPT_CODE) "
                                   "VALUES (0, 3, 2018, 10.5, 2, 100.25, 20, 'C\"1')"));
        b->Executer(QStringLiteral("INSERT INTO ARCHIVAGE (ARC_CODE, ARC_MOIS, ARC_ANNEE, CPT_CODE) VALUES (5, 4, 2018, '401')"));
        b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (IM_CODE, MOD_CODE, IM_INFO) VALUES (0, 2, 'SELECTION=\"A\"')"));
    }
    // The second pass finds no counter at 0 and must change nothing: a step that inserted again
    // would leave duplicates in the lists read below.
    for (int passage = 0; passage < 2; ++passage) {
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajTableArchivage")));
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajTableInfosModele")));
    }
    // The new counter is chosen by the base, so the test checks only that it is above 0, which
    // reads as 1. Sorting on the month keeps the order independent of that number.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ARC_CODE > 0, ARC_MOIS, ARC_ANNEE, ARC_DEB, ARC_CRE, ARC_DEB_CUM, ARC_CRE_CUM, CPT_CODE FROM ARCHIVAGE ORDER BY ARC_MOIS")),
              (QStringList{QStringLiteral("1|3|2018|10.5|2|100.25|20|C\"1"), QStringLiteral("1|4|2018|NULL|NULL|NULL|NULL|401")}));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT IM_CODE > 0, MOD_CODE, IM_INFO FROM INFOS_MODELE")), QStringList{QStringLiteral("1|2|SELECTION=\"A\"")});
}

// Several rows with counter 0 (a counter column that is not unique): each is put back.
TEST(MAJCorrectionsComptaCompteur, ReinsertsEveryRowWhoseCounterIsZero)
{
    TBancMAJCompta banc;
    const QString base = banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    {
        auto b = TJetBase::Ouvrir(base);
        // The table is created here with IM_CODE as a plain LONG, because two rows at 0 must be
        // able to coexist.
        b->Executer(QStringLiteral("CREATE TABLE INFOS_MODELE (IM_CODE LONG, MOD_CODE LONG, IM_INFO TEXT(255))"));
        b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (IM_CODE, MOD_CODE, IM_INFO) VALUES (0, 1, 'un')"));
        b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (IM_CODE, MOD_CODE, IM_INFO) VALUES (0, 2, 'deux')"));
    }
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajTableInfosModele")));
    // NULL in IM_CODE shows that both rows really were put back: the insert leaves the counter
    // out, and a plain LONG does not number itself. Rows left untouched would still read 0.
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT IM_CODE, MOD_CODE, IM_INFO FROM INFOS_MODELE ORDER BY MOD_CODE")),
              (QStringList{QStringLiteral("NULL|1|un"), QStringLiteral("NULL|2|deux")}));
}

// ---- Lettering codes ----

struct CasLettrage {
    std::string Nom;
    bool UneLigneLettree;
    QStringList Apres;   // LE_CODE|LE_LET
};
KWE_CAS_NOMME(CasLettrage, Nom)

class MAJCorrectionsComptaLettrage : public ::testing::TestWithParam<CasLettrage> {};

TEST_P(MAJCorrectionsComptaLettrage, CopiesTheParkedCodesOnlyWhenNoLineHasOne)
{
    const CasLettrage& c = GetParam();
    TBancMAJCompta banc;
    QList<int> attentes;
    // Replaces the wait between two probes by a recorder, so the test does not sleep and can tell
    // how often the step would have waited.
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 1}, {QStringLiteral("LE_LET"), c.UneLigneLettree ? QStringLiteral("AA") : QString()}}),
                LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 2}})};
    const QString base = banc.ConstruireDossier(d);
    kwemajcompta::AjouterColonnesTemporairesCompta(base);
    TJetBase::Ouvrir(base)->Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET TMP_LE_LET = 'L' & LE_CODE & 'BCD'"));
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TRecupLettrage5Caracteres")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT LE_CODE, LE_LET FROM LIGNE_ECRITURE ORDER BY LE_CODE")), c.Apres);
    // The temporary columns exist, so the first probe succeeds and there is nothing to wait for.
    EXPECT_TRUE(attentes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lettrages, MAJCorrectionsComptaLettrage,
                         ::testing::Values(CasLettrage{"aucune_ligne_lettree", false, {QStringLiteral("1|L1BCD"), QStringLiteral("2|L2BCD")}},
                                           CasLettrage{"une_ligne_deja_lettree", true, {QStringLiteral("1|AA"), QStringLiteral("2|NULL")}}),
                         kwetest::NomDuCas());

TEST(MAJCorrectionsComptaLettrageSonde, ProbesThreeTimesThenGoesOn)
{
    TBancMAJCompta banc;
    QList<int> attentes;
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    // No temporary column: the probe of the first table fails three times, a second's wait between
    // two tries, then the step goes on without a message to its count and copy, which fails.
    EXPECT_ANY_THROW(banc.Executer(QStringLiteral("TRecupLettrage5Caracteres")));
    // Three tries have two gaps between them, hence two waits of 1000 ms; none follows the last
    // failure.
    EXPECT_EQ(attentes, (QList<int>{1000, 1000}));
}

// ---- Labels and lettering after the widening ----

struct CasLibelles {
    std::string Nom;
    int Version;       // the base's version when the step runs
    int Cible;         // "D_COMPTA=" of the script
    // Expected rows of three reads, in this order: the accounts as code, label and last lettering,
    // then the entry lines, then the history line.
    QStringList Apres;
};
KWE_CAS_NOMME(CasLibelles, Nom)

class MAJCorrectionsComptaLibelles : public ::testing::TestWithParam<CasLibelles> {};

TEST_P(MAJCorrectionsComptaLibelles, RestoresLabelsAndAt348TheEmptyLetteringCodes)
{
    const CasLibelles& c = GetParam();
    TBancMAJCompta banc;
    // The step looks for the script under the program's directory, so this must point to the bench
    // before the step runs. The target version reaches the step through that file alone.
    ParametrageCommun().RepProgramme = banc.Rep();
    QDir(banc.Rep()).mkpath(QStringLiteral("Base"));
    // The header line is written in lower case, with spaces around it and after a comment line, so
    // reading the target must tolerate all of that. The section stays #348 in every case, which
    // shows that the target comes from the header and not from the section.
    kwetest::WriteFile(banc.Rep() + QStringLiteral("/Base/DB_D_COMPTA.ver"),
                       QStringLiteral("; script\r\n d_compta = %1\r\n#348\r\nEXE=TMajCptLibLet\r\n").arg(c.Cible).toLatin1());
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    // The accounts cover the three states of a label: empty text for 401, filled for 411 and NULL
    // for 512. The lettering columns likewise mix filled, NULL and empty values.
    d.Lignes = {LigneMAJCompta(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), c.Version}}),
                LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_LIB"), QString()}}),
                LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411")}, {QStringLiteral("CPT_LIB"), QStringLiteral("Clients")},
                                                        {QStringLiteral("CPT_DER_LET"), QStringLiteral("AB")}}),
                LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("512")}}),
                LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 1}, {QStringLiteral("LE_LET"), QStringLiteral("A")}}),
                LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 2}}),
                LigneMAJCompta(QStringLiteral("HISTO_LIGNE_ECRITURE"), {{QStringLiteral("HLE_CODE"), 1}, {QStringLiteral("HLE_LET"), QString()}})};
    const QString base = banc.ConstruireDossier(d);
    kwemajcompta::AjouterColonnesTemporairesCompta(base);
    {
        auto b = TJetBase::Ouvrir(base);
        // The spaces around the parked label must be trimmed: the expected value is
        // "Fournisseurs".
        b->Executer(QStringLiteral("UPDATE COMPTE SET TMP_CPT_LIB = '  Fournisseurs ', TMP_CPT_DER_LET = 'FFFFF' WHERE CPT_CODE = '401'"));
        // Account 411 already has a label and a lettering code, so neither parked value may
        // replace them.
        b->Executer(QStringLiteral("UPDATE COMPTE SET TMP_CPT_LIB = 'Autre', TMP_CPT_DER_LET = 'ZZZZZ' WHERE CPT_CODE = '411'"));
        // A parked label made of spaces counts as none, and the label of 512 stays NULL instead of
        // becoming an empty text.
        b->Executer(QStringLiteral("UPDATE COMPTE SET TMP_CPT_LIB = '   ' WHERE CPT_CODE = '512'"));
        b->Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET TMP_LE_LET = 'LLLLL'"));
        b->Executer(QStringLiteral("UPDATE HISTO_LIGNE_ECRITURE SET TMP_HLE_LET = 'HHHHH'"));
    }
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCptLibLet")));
    QStringList lu = banc.LireDossier(QStringLiteral("SELECT CPT_CODE, CPT_LIB, CPT_DER_LET FROM COMPTE ORDER BY CPT_CODE"));
    lu << banc.LireDossier(QStringLiteral("SELECT LE_CODE, LE_LET FROM LIGNE_ECRITURE ORDER BY LE_CODE"));
    lu << banc.LireDossier(QStringLiteral("SELECT HLE_CODE, HLE_LET FROM HISTO_LIGNE_ECRITURE"));
    EXPECT_EQ(lu, c.Apres);
}

INSTANTIATE_TEST_SUITE_P(
    Libelles, MAJCorrectionsComptaLibelles,
    ::testing::Values(CasLibelles{"de_347_a_350_libelles_seuls", 347, 350,
                                  {QStringLiteral("401|Fournisseurs|NULL"), QStringLiteral("411|Clients|AB"), QStringLiteral("512|NULL|NULL"),
                                   QStringLiteral("1|A"), QStringLiteral("2|NULL"), QStringLiteral("1|")}},
                      CasLibelles{"de_347_a_348_lettrages_vides", 347, 348,
                                  {QStringLiteral("401|Fournisseurs|FFFFF"), QStringLiteral("411|Clients|AB"), QStringLiteral("512|NULL|NULL"),
                                   QStringLiteral("1|A"), QStringLiteral("2|LLLLL"), QStringLiteral("1|HHHHH")}},
                      CasLibelles{"depuis_346_libelles_seuls", 346, 348,
                                  {QStringLiteral("401|Fournisseurs|NULL"), QStringLiteral("411|Clients|AB"), QStringLiteral("512|NULL|NULL"),
                                   QStringLiteral("1|A"), QStringLiteral("2|NULL"), QStringLiteral("1|")}}),
    kwetest::NomDuCas());

TEST(MAJCorrectionsComptaLibellesScript, AScriptWithoutTargetVersionIsCorrupt)
{
    // The key is matched whatever its case, and the spaces around the key and the value are
    // ignored. The "#1" line is passed over, not taken for a version.
    EXPECT_EQ(VersionCibleScriptCompta({QStringLiteral("#1"), QStringLiteral(" D_Compta = 349 ")}), 349);
    try {
        // A target given for another base does not count, so this script has none for the
        // accounting base and must be refused by an exception rather than by some default number.
        VersionCibleScriptCompta({QStringLiteral("#1"), QStringLiteral("D_PAIE=3")});
        FAIL() << "no exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fichier script de mise à jour corrompu !"));
    }
}

// ---- Password ----

struct CasMdpParam {
    // One dossier password set against one prior parameter value; the copy takes place only if the
    // parameter is empty.
    std::string Nom;
    QString MdpDossier;   // DOS_MDP of the dossier's record
    QString Avant;        // PAR_MDP before
    QString Apres;
};
KWE_CAS_NOMME(CasMdpParam, Nom)

class MAJCorrectionsComptaMdp : public ::testing::TestWithParam<CasMdpParam> {};

// The step reads the password from the common base and writes it into the dossier's own base, so
// the common base must be built and bound before the step runs.
TEST_P(MAJCorrectionsComptaMdp, CopiesTheStoredPasswordIntoAnEmptyParameter)
{
    const CasMdpParam& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
    // The description of the common base is extended with the password column, which the DOSSIER
    // row below fills.
    commun.Tables[0].Colonnes += QStringLiteral(" DOS_MDP:T41");
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                              {QStringLiteral("DOS_MDP"), c.MdpDossier}})};
    banc.LierCommun(banc.ConstruireCommune(commun));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_MDP"), c.Avant}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajMdpParamCompta")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT PAR_MDP FROM PARAMETRE")), QStringList{c.Apres});
}

// The copied value holds a double quote and a "#", characters that have a meaning in Jet SQL, to
// show that it arrives unchanged. A parameter already filled wins over the dossier's password, and
// an empty password leaves an empty parameter.
INSTANTIATE_TEST_SUITE_P(Mdp, MAJCorrectionsComptaMdp,
                         ::testing::Values(CasMdpParam{"dossier_sans_mdp", QString(), QString(), QString()},
                                           CasMdpParam{"mdp_copie_tel_quel", QStringLiteral("x\"Y7#"), QString(), QStringLiteral("x\"Y7#")},
                                           CasMdpParam{"parametre_deja_rempli", QStringLiteral("x\"Y7#"), QStringLiteral("ancien"), QStringLiteral("ancien")}),
                         kwetest::NomDuCas());

// The stored dossier password reaches PAR_MDP as a bound value: with the trace on, no log line
// holds it, neither when it is written nor in the failure line of an UPDATE the base refuses (a
// column too short for it).
struct CasMdpTrace {
    std::string Nom;
    bool Paie;            // TMajMdpParamPaie on a payroll year base, else TMajMdpParamCompta
    int TailleColonne;    // PAR_MDP's size
    bool Ecrit;           // PAR_MDP holds the password afterwards
};
KWE_CAS_NOMME(CasMdpTrace, Nom)

class MAJCorrectionsComptaMdpTrace : public ::testing::TestWithParam<CasMdpTrace> {};

// Runs the step through the whole update engine, because the log lines of interest include the one
// written for a failed script line. The same checks serve a successful write and a refused one.
TEST_P(MAJCorrectionsComptaMdpTrace, TheStoredPasswordReachesNoLogLine)
{
    const CasMdpTrace& c = GetParam();
    const QString secret = QStringLiteral("Mdp-Secret-4821");
    TBancMAJCompta banc;
    kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
    commun.Tables[0].Colonnes += QStringLiteral(" DOS_MDP:T41");
    commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                              {QStringLiteral("DOS_MDP"), secret}})};
    banc.LierCommun(banc.ConstruireCommune(commun));
    // The payroll base carries its year in its name, while its script file and the key inside it
    // are named D_PAIE without the year.
    const QString nom = c.Paie ? QStringLiteral("D_PAIE2020") : QStringLiteral("D_COMPTA");
    const QString table = c.Paie ? QStringLiteral("PARAMETRE_PAIE") : QStringLiteral("PARAMETRE");
    kwebases::TDescriptionBase d;
    d.Nom = nom;
    // The tables are described here rather than taken from the shared description, so that the
    // size of PAR_MDP can vary from case to case.
    d.Tables = {{table, QStringLiteral("the password"), QString(), QStringLiteral("PAR_CODE:L PAR_MDP:T%1").arg(c.TailleColonne)},
                {QStringLiteral("VERSION"), QStringLiteral("the update engine"), QString(), QStringLiteral("VER_NUM:L")}};
    d.Lignes = {LigneMAJCompta(table, {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_MDP"), QString()}}),
                LigneMAJCompta(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 1}})};
    const QString fichier = banc.ConstruireDossier(d);
    ParametrageCommun().RepProgramme = banc.Rep();
    QDir().mkpath(banc.Rep() + QStringLiteral("/Base"));
    // The base is at version 1 and the script targets 2 with a single section #2, so exactly one
    // step runs.
    kwetest::WriteFile(banc.Rep() + (c.Paie ? QStringLiteral("/Base/DB_D_PAIE.ver") : QStringLiteral("/Base/DB_D_COMPTA.ver")),
                       (c.Paie ? QByteArray("D_PAIE=2\r\n#2\r\nEXE=TMajMdpParamPaie\r\n") : QByteArray("D_COMPTA=2\r\n#2\r\nEXE=TMajMdpParamCompta\r\n")));
    kwetest::WriteFile(banc.Rep() + QStringLiteral("/Base/donnees.ver"), QByteArray());
    KWELog::CreerFichierLog(banc.Rep(), QStringLiteral("erreurs_mdp.rpt"));
    const bool trace = KWELog::EstActive();
    // The trace has to be on, otherwise a log without the password would prove nothing. Its former
    // state is kept above and put back after the run, as it is shared with the other tests.
    KWELog::DefinirSiActive(true);
    TMiseAJourBase moteur;
    moteur.SetBase(nom);
    moteur.SetRepBase(banc.RepDossier());
    moteur.SetDonnees(banc.Rep() + QStringLiteral("/Base/donnees.ver"));
    moteur.SetCurrVer(1);
    {
        kwetest::RepondeurBoites boites;
        moteur.Executer();
        // Even a refused UPDATE must show no box; the failure is reported through LignesEnEchec
        // and the log.
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('\n')).toStdString();
    }
    KWELog::DefinirSiActive(trace);
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    // Guards the next check: finding the step's SELECT in the log proves that the SQL statements
    // were traced, so the absence of the password means something.
    EXPECT_TRUE(journal.contains(QStringLiteral("SELECT PAR_MDP FROM ") + table)) << "the trace was off:\n" << journal.toStdString();
    EXPECT_FALSE(journal.contains(secret)) << journal.toStdString();
    // After a refusal the parameter is still the empty text it started with, not a password cut to
    // the column's size.
    EXPECT_EQ(banc.Lire(fichier, QStringLiteral("SELECT PAR_MDP FROM ") + table), QStringList{c.Ecrit ? secret : QString()});
    EXPECT_EQ(moteur.LignesEnEchec().size(), c.Ecrit ? 0 : 1) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    // The version goes to 2 in the refused cases too: a failed line is counted but does not hold
    // the base back.
    EXPECT_EQ(banc.Lire(fichier, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

// The password is 15 characters long, so it fits a column of 41 and is refused by a column of 5.
// Each base type goes through both outcomes.
INSTANTIATE_TEST_SUITE_P(Mdp, MAJCorrectionsComptaMdpTrace,
                         ::testing::Values(CasMdpTrace{"compta_ecrit", false, 41, true}, CasMdpTrace{"compta_update_refuse", false, 5, false},
                                           CasMdpTrace{"paie_ecrit", true, 41, true}, CasMdpTrace{"paie_update_refuse", true, 5, false}),
                         kwetest::NomDuCas());

}   // namespace
