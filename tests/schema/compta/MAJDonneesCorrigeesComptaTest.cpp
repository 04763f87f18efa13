// The data corrections of the accounting dossier base at its later versions: report selections,
// free-field flags, print settings, reciprocal accounts, partial lettering, first-year currency and
// the corrections of the MySQL copies.
#include "common/D_BDDCommun.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJDonneesCorrigeesCompta.h"
#include "schema/compta/U_MAJComptaOutils.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <optional>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Of the five seeded rows, those starting with SELECTION=C2900, SELECTION=C2901 and
// SELECTION=C2902 go, whatever follows the code (";a", "B" or nothing). C2903 stays, and so does
// "X SELECTION=C2900": the match is anchored at the start of IM_INFO, not searched for inside it.
TEST(MAJDonneesCorrigeesModeles, DeletesTheSelectionsOfTheThreeModels)
{
    TBancMAJCompta banc;
    const QString base = banc.ConstruireDossier(kwemajcompta::DescriptionDossierComptaRecente());
    kwemajcompta::AjouterTablesCompteurCompta(base);
    {
        // The connection is local to this block, so it is released before the step opens the same
        // base.
        auto b = TJetBase::Ouvrir(base);
        for (const char* i : {"SELECTION=C2900;a", "SELECTION=C2901B", "SELECTION=C2902", "SELECTION=C2903", "X SELECTION=C2900"})
            b->Executer(QStringLiteral("INSERT INTO INFOS_MODELE (MOD_CODE, IM_INFO) VALUES (1, '%1')").arg(QLatin1String(i)));
    }
    // A fatal assertion inside a helper leaves the helper but not the test. The wrapper stops the
    // test as well, so the reads below do not judge a step that failed half way.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajModel2021")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT IM_INFO FROM INFOS_MODELE ORDER BY IM_INFO")),
              (QStringList{QStringLiteral("SELECTION=C2903"), QStringLiteral("X SELECTION=C2900")}));
}

// ---- Free-field flags ----

TEST(MAJDonneesCorrigeesChampLibre, BatchesTheCodesBy150AsLiterals)
{
    // The codes run from 400000 to 400150, one more than a batch of 150 holds, so a second
    // statement must exist and carry exactly one code. A change of batch size changes this count
    // and the expectations below with it.
    QStringList codes;
    for (int i = 0; i < 151; ++i)
        codes << QStringLiteral("4%1").arg(i, 5, 10, QLatin1Char('0'));
    // Index 3 falls in the first batch. The statement writes its codes between double quotes, so a
    // quote inside a code has to be doubled; left single, it would end the literal early.
    codes[3] = QStringLiteral("O\"K");
    const QStringList r = InstructionsChampLibreCompta(QStringLiteral("CPT_CH_LIBRE1"), codes);
    ASSERT_EQ(r.size(), 2);
    // 150 codes are separated by 149 commas. The count works because neither the codes nor the
    // one-column SET clause bring a comma of their own.
    EXPECT_EQ(r[0].count(QLatin1Char(',')), 149);
    EXPECT_TRUE(r[0].contains(QStringLiteral("\"O\"\"K\""))) << r[0].toStdString();
    EXPECT_EQ(r[1], QStringLiteral("UPDATE COMPTE SET CPT_CH_LIBRE1 = True WHERE CPT_CODE IN (\"400150\")"));
}

// Both cases run on the same rows and differ by Gestion alone. Apres ends with one element more
// than the accounts: the number of B accounts marked for field 1 and not for field 2.
struct CasChampLibre {
    std::string Nom;
    bool Gestion;
    QStringList Apres;   // CPT_CODE|CH1|CH2 of the first accounts
};
KWE_CAS_NOMME(CasChampLibre, Nom)

class MAJDonneesCorrigeesChampLibreCas : public ::testing::TestWithParam<CasChampLibre> {};

// The step turns values found on entry lines into flags on accounts. Each account here gets a
// single line with a single filled field, so the flags read afterwards have one possible cause.
TEST_P(MAJDonneesCorrigeesChampLibreCas, MarksTheAccountsCarryingFreeFieldValues)
{
    const CasChampLibre& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // With this at false, the second case expects no flag for field 2 either: the setting of field
    // 1 governs the whole step.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("PARAMETRE_SAISIE"), {{QStringLiteral("PS_CHAMP_LIBRE1_GESTION"), c.Gestion}}));
    // Both flags are written as false rather than left out, so that a -1 read later can come from
    // the step alone.
    const auto compte = [&](const QString& Code) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), Code}, {QStringLiteral("CPT_CH_LIBRE1"), false}, {QStringLiteral("CPT_CH_LIBRE2"), false}}));
    };
    // The current and archived tables differ by their column prefix, LE or HLE, while CPT_CODE has
    // none. The unused field is stored as empty text, not omitted, so the step has to tell an
    // empty value from a filled one.
    const auto ligne = [&](const char* Table, const char* Prefixe, const QString& Code, const char* V1, const char* V2) {
        d.Lignes.push_back(LigneMAJCompta(QLatin1String(Table), {{QStringLiteral("CPT_CODE"), Code},
                                                                {QLatin1String(Prefixe) + QStringLiteral("_CHAMP_LIBRE1"), QLatin1String(V1)},
                                                                {QLatin1String(Prefixe) + QStringLiteral("_CHAMP_LIBRE2"), QLatin1String(V2)}}));
    };
    // A'4 holds an apostrophe, to check that such a code survives the way from the entry line to
    // the list of codes in the update.
    for (const char* code : {"A1", "A2", "A3", "A'4"})
        compte(QLatin1String(code));
    ligne("HISTO_LIGNE_ECRITURE", "HLE", QStringLiteral("A1"), "x", "");   // archived, field 1 only: not marked
    ligne("LIGNE_ECRITURE", "LE", QStringLiteral("A2"), "x", "");          // current, field 1 only: field 1
    ligne("HISTO_LIGNE_ECRITURE", "HLE", QStringLiteral("A3"), "", "y");   // archived, field 2: both
    ligne("LIGNE_ECRITURE", "LE", QStringLiteral("A'4"), "", "y");         // current, field 2: both
    // 151 more accounts to mark: two statements.
    for (int i = 0; i < 151; ++i) {
        // Gives B000 to B150. If the second batch were lost, the count read below would be 150
        // instead of 151.
        const QString code = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        compte(code);
        ligne("LIGNE_ECRITURE", "LE", code, "v", "");
    }
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCptChampLibre")));
    // Jet's wildcard is * and its true reads back as -1. A'4 leads the expected lists because the
    // apostrophe sorts before the digit 1.
    QStringList lu = banc.LireDossier(QStringLiteral("SELECT CPT_CODE, CPT_CH_LIBRE1, CPT_CH_LIBRE2 FROM COMPTE WHERE CPT_CODE LIKE 'A*' ORDER BY CPT_CODE"));
    lu << banc.LireDossier(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_CODE LIKE 'B*' AND CPT_CH_LIBRE1 = TRUE AND CPT_CH_LIBRE2 = FALSE"));
    EXPECT_EQ(lu, c.Apres);
}

INSTANTIATE_TEST_SUITE_P(ChampsLibres, MAJDonneesCorrigeesChampLibreCas,
                         ::testing::Values(CasChampLibre{"gestion_active", true,
                                                         {QStringLiteral("A'4|-1|-1"), QStringLiteral("A1|0|0"), QStringLiteral("A2|-1|0"),
                                                          QStringLiteral("A3|-1|-1"), QStringLiteral("151")}},
                                           CasChampLibre{"gestion_inactive", false,
                                                         {QStringLiteral("A'4|0|0"), QStringLiteral("A1|0|0"), QStringLiteral("A2|0|0"),
                                                          QStringLiteral("A3|0|0"), QStringLiteral("0")}}),
                         kwetest::NomDuCas());

// ---- Print settings, reciprocal accounts ----

TEST(MAJDonneesCorrigeesEditions, DeletesTheSettingsWhoseNameIsLongerThan125)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // The lengths 125, 126 and 5 frame the limit: 125 is still kept and 126 is the first to go, so
    // a comparison off by one would show on row 1 or row 2.
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAM_EDITION_DA"), {{QStringLiteral("PED_CODE"), 1}, {QStringLiteral("PED_NOM"), QString(125, QLatin1Char('n'))}}),
                LigneMAJCompta(QStringLiteral("PARAM_EDITION_DA"), {{QStringLiteral("PED_CODE"), 2}, {QStringLiteral("PED_NOM"), QString(126, QLatin1Char('n'))}}),
                LigneMAJCompta(QStringLiteral("PARAM_EDITION_DA"), {{QStringLiteral("PED_CODE"), 3}, {QStringLiteral("PED_NOM"), QStringLiteral("court")}})};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajDoublonDossierAnnuel")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT PED_CODE FROM PARAM_EDITION_DA ORDER BY PED_CODE")), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

// The two steps run in turn on one base, which is read once at the end. The first completes
// CR_CAB_PARA on the reciprocal accounts; the second looks up the CR_CODE of a detail among those
// accounts and writes the CR_NUM it finds.
TEST(MAJDonneesCorrigeesReciprocite, FillsTheFirmCodeAndCopiesTheNumbers)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // Cab is a QVariant so that a row can hold either an empty string, as for number 11, or no
    // value, as for number 22. Both count as missing and become 01, while XX is kept.
    const auto cr = [&](int Code, int Num, const QVariant& Cab) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE_RECIPROQUE"), {{QStringLiteral("CR_CODE"), Code}, {QStringLiteral("CR_NUM"), Num}, {QStringLiteral("CR_CAB_PARA"), Cab}}));
    };
    const auto detail = [&](int Num, int Code) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("DETAIL_CR_POINTAGE"), {{QStringLiteral("DP_NUM"), Num}, {QStringLiteral("CR_CODE"), Code}, {QStringLiteral("CR_NUM"), 0}}));
    };
    cr(1, 11, QString());
    cr(1, 99, QStringLiteral("XX"));   // a second row of code 1: the first met counts
    cr(2, 22, QVariant());
    // Two details share code 1, so one account has to serve several rows: both receive 11, and
    // neither receives the 99 of the later row.
    detail(1, 1);
    detail(2, 1);
    detail(3, 2);
    detail(4, 3);   // no reciprocal account: unchanged
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCabinetReciprocite")));
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajTransfertCRCodeDetailCRPointage")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT CR_NUM, CR_CAB_PARA FROM COMPTE_RECIPROQUE ORDER BY CR_NUM")),
              (QStringList{QStringLiteral("11|01"), QStringLiteral("22|01"), QStringLiteral("99|XX")}));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT DP_NUM, CR_NUM FROM DETAIL_CR_POINTAGE ORDER BY DP_NUM")),
              (QStringList{QStringLiteral("1|11"), QStringLiteral("2|11"), QStringLiteral("3|22"), QStringLiteral("4|0")}));
}

// On MariaDB a block goes to the server as a batch at its end. When one of its statements is
// refused once (here by a trigger, as a lock time-out would), the step leaves with the error and
// the statements the block still held are dropped: none of them reaches the server later, when
// the step's base is closed and would send them again.
struct CasBlocDonneesMariaDB {
    std::string Nom;
    QString Classe;
    QString Declencheur;   // the trigger that refuses one statement of the block
    QString Lecture;       // ECR_CODE|value or DP_NUM|CR_NUM, in order
    QStringList Apres;
};
KWE_CAS_NOMME(CasBlocDonneesMariaDB, Nom)

class MAJDonneesCorrigeesBlocMariaDB : public ::testing::TestWithParam<CasBlocDonneesMariaDB> {};

// The order matters: build the rows, install the trigger, bind the step to this base, let it fail,
// destroy it, then read through a new connection. A read made before the step is destroyed would
// miss whatever is sent while its base closes.
TEST_P(MAJDonneesCorrigeesBlocMariaDB, AFailedBlockSendsNothingMoreWhenTheBaseCloses)
{
    const CasBlocDonneesMariaDB& c = GetParam();
    // The macro introduces mariadb_opt, which is kept as an optional because the base builder
    // takes the server in that form.
    KWE_EXIGER_MARIADB(mariadb);
    std::optional<kwetest::TServeurMariaDB> serveur = mariadb_opt;
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // One set of rows serves both cases. Codes 1 to 3 give the numbers 11, 22 and 33 against
    // details still at 0. The entries are dated 1 to 3 June 2023, inside the period the MySQL
    // corrections touch, and have ECR_EXT true so that clearing it fires the second trigger.
    for (int code = 1; code <= 3; ++code) {
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE_RECIPROQUE"), {{QStringLiteral("CR_CODE"), code}, {QStringLiteral("CR_NUM"), code * 11}}));
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("DETAIL_CR_POINTAGE"), {{QStringLiteral("DP_NUM"), code}, {QStringLiteral("CR_CODE"), code}, {QStringLiteral("CR_NUM"), 0}}));
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_DATE_SAI"), QDate(2023, 6, code)}, {QStringLiteral("ECR_EXT"), true}}));
    }
    kwebases::TBaseConstruite base(d, kwebases::TMoteurBase::MariaDB, banc.RepDossier(), serveur);
    // The trigger notes its refusal in a user variable of the session, which a rollback does not
    // undo. The same statement sent again on that connection would therefore pass and change its
    // row, which is how a late send would be seen.
    base.Brut(c.Declencheur);
    // Whatever base the step asks for, it is connected to the one built above. The lambda holds
    // base by reference, so base must outlive the step.
    DefinirLiaisonsBasesMAJ({}, [&](const QString&, const QString&, TKWEDataBase* Base, const QString&) {
        base.Lier(*Base);
        return true;
    });
    // The step is created by hand rather than through banc.Executer, so that the test decides when
    // it is destroyed.
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(c.Classe, banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_ANY_THROW(etape->Executer());
    // Destroying the step closes its base, the moment at which statements still held could go out.
    // It has to come before the read.
    etape.reset();
    auto lue = base.Ouvrir();
    QStringList lu;
    // Columns are read by position because the two cases select different ones. An ECR_TRANS
    // without a value reads as empty text, hence "1|" in the second case.
    for (auto q = RequeteMAJCompta(*lue, c.Lecture); !q->Eof(); q->Next())
        lu << q->Fields()[0]->AsString() + QLatin1Char('|') + q->Fields()[1]->AsString();
    EXPECT_EQ(lu, c.Apres);
}

// In the first case, a late send of the two updates that followed the refused one would turn 2|0
// and 3|0 into 2|22 and 3|33.
INSTANTIATE_TEST_SUITE_P(
    Etapes, MAJDonneesCorrigeesBlocMariaDB,
    ::testing::Values(
        // The first update is refused once; it and the two after it stay unsent.
        CasBlocDonneesMariaDB{"numeros_pointage", QStringLiteral("TMajTransfertCRCodeDetailCRPointage"),
                              QStringLiteral("CREATE TRIGGER refus_pointage BEFORE UPDATE ON DETAIL_CR_POINTAGE FOR EACH ROW BEGIN IF NEW.CR_CODE = 1 AND "
                                             "@refus_pointage IS NULL THEN SET @refus_pointage = 1; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END"),
                              QStringLiteral("SELECT DP_NUM, CR_NUM FROM DETAIL_CR_POINTAGE ORDER BY DP_NUM"),
                              {QStringLiteral("1|0"), QStringLiteral("2|0"), QStringLiteral("3|0")}},
        // The entries' update is refused once; it and the date corrections after it stay unsent.
        CasBlocDonneesMariaDB{"corrections_mysql", QStringLiteral("TMajCorrectionKWEQueryBuilder"),
                              QStringLiteral("CREATE TRIGGER refus_ecriture BEFORE UPDATE ON ECRITURE FOR EACH ROW BEGIN IF NEW.ECR_EXT = 0 AND "
                                             "@refus_ecriture IS NULL THEN SET @refus_ecriture = 1; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END"),
                              QStringLiteral("SELECT ECR_CODE, ECR_TRANS FROM ECRITURE ORDER BY ECR_CODE"),
                              {QStringLiteral("1|"), QStringLiteral("2|"), QStringLiteral("3|")}}),
    kwetest::NomDuCas());

// ---- Partial lettering ----

struct CasLettragePartiel {
    std::string Nom;
    QString Cabinet;   // CAB_LET_PARTIEL
    bool Dossier;      // TMP_PAR_LET_PARTIEL
    // The former setting is 0 or 1, while the step writes C, O or N.
    QString Avant;     // PAR_LET_PARTIEL
    QString Apres;
};
KWE_CAS_NOMME(CasLettragePartiel, Nom)

class MAJDonneesCorrigeesLettragePartiel : public ::testing::TestWithParam<CasLettragePartiel> {};

// The result is C when the dossier's former flag agrees with the firm's setting, and otherwise the
// dossier's own choice as O or N. A firm at O gives C for a dossier at true and N for one at
// false; a firm at N gives O for true and C for false.
TEST_P(MAJDonneesCorrigeesLettragePartiel, FollowsTheFirmWhenTheFormerSettingAgreed)
{
    const CasLettragePartiel& c = GetParam();
    TBancMAJCompta banc;
    QList<int> attentes;
    // The waits between probes are recorded instead of slept through, so the test runs at once and
    // can still count them.
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    kwebases::TDescriptionBase compta = kwemajcompta::DescriptionCabinetCompta();
    compta.Lignes = {LigneMAJCompta(QStringLiteral("CABINET_PARAMETRE"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")}, {QStringLiteral("CAB_LET_PARTIEL"), c.Cabinet}})};
    // The firm's setting is reached through this alias, so it must be bound before the step runs.
    banc.LierAlias(QStringLiteral("DB_C_COMPTA"), banc.ConstruireCommune(compta));
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE_COMPTA"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_LET_PARTIEL"), c.Avant}})};
    const QString base = banc.ConstruireDossier(d);
    {
        auto b = TJetBase::Ouvrir(base);
        // The built schema has no such column, otherwise adding it would fail. The step compares
        // this flag with the firm's setting, so it must exist before the step starts.
        b->Executer(QStringLiteral("ALTER TABLE PARAMETRE_COMPTA ADD COLUMN TMP_PAR_LET_PARTIEL BIT"));
        b->Executer(QStringLiteral("UPDATE PARAMETRE_COMPTA SET TMP_PAR_LET_PARTIEL = %1").arg(c.Dossier ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    }
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajGestLettragePartiel")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT PAR_LET_PARTIEL FROM PARAMETRE_COMPTA")), QStringList{c.Apres});
    // An empty list means that the first probe succeeded.
    EXPECT_TRUE(attentes.isEmpty());
}

// In the last case, the firm at N and the dossier at true would give O by the rule above. The
// value N is kept instead, because a setting already in the new form is not converted again, which
// also makes a second run harmless to it.
INSTANTIATE_TEST_SUITE_P(LettragesPartiels, MAJDonneesCorrigeesLettragePartiel,
                         ::testing::Values(CasLettragePartiel{"cabinet_oui_dossier_oui", QStringLiteral("O"), true, QStringLiteral("1"), QStringLiteral("C")},
                                           CasLettragePartiel{"cabinet_oui_dossier_non", QStringLiteral("O"), false, QStringLiteral("0"), QStringLiteral("N")},
                                           CasLettragePartiel{"cabinet_non_dossier_oui", QStringLiteral("N"), true, QStringLiteral("1"), QStringLiteral("O")},
                                           CasLettragePartiel{"cabinet_non_dossier_non", QStringLiteral("N"), false, QStringLiteral("0"), QStringLiteral("C")},
                                           CasLettragePartiel{"deja_trois_etats", QStringLiteral("N"), true, QStringLiteral("N"), QStringLiteral("N")}),
                         kwetest::NomDuCas());

// The dossier base is left without TMP_PAR_LET_PARTIEL, the column that the test above adds by
// hand.
TEST(MAJDonneesCorrigeesLettragePartielSonde, ThreeFailedProbesThenTheOpeningRaises)
{
    TBancMAJCompta banc;
    QList<int> attentes;
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    banc.LierAlias(QStringLiteral("DB_C_COMPTA"), banc.ConstruireCommune(kwemajcompta::DescriptionCabinetCompta()));
    banc.ConstruireDossier(kwemajcompta::DescriptionDossierComptaRecente());
    EXPECT_ANY_THROW(banc.Executer(QStringLiteral("TMajGestLettragePartiel")));
    // One wait of 1000 ms follows each of the three failed probes before the error comes out. An
    // error raised at once, or a fourth probe with its wait, would change this list.
    EXPECT_EQ(attentes, (QList<int>{1000, 1000, 1000}));
}

// ---- First-year currency ----

struct CasMonnaie {
    std::string Nom;
    QString Monnaie;
    // An invalid value stands for a start date of zero, which the test writes itself.
    QVariant Debut;
    QString Apres;
};
KWE_CAS_NOMME(CasMonnaie, Nom)

class MAJDonneesCorrigeesMonnaie : public ::testing::TestWithParam<CasMonnaie> {};

// E is written when the currency is empty and the first year has a real start date. An empty
// currency with a zero date stays empty, and F is not replaced.
TEST_P(MAJDonneesCorrigeesMonnaie, SetsEurosWhenTheCurrencyIsMissing)
{
    const CasMonnaie& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    d.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE_COMPTA"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_MON_EX1"), c.Monnaie}, {QStringLiteral("PAR_DEB_EX1"), c.Debut}})};
    const QString base = banc.ConstruireDossier(d);
    // In Jet, 0 is a stored date (30 December 1899) and not a null, so this case checks that the
    // step treats zero as no date.
    if (!c.Debut.isValid())
        TJetBase::Ouvrir(base)->Executer(QStringLiteral("UPDATE PARAMETRE_COMPTA SET PAR_DEB_EX1 = 0"));
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajControlePAR_MON_EX1")));
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT PAR_MON_EX1 FROM PARAMETRE_COMPTA")), QStringList{c.Apres});
}

INSTANTIATE_TEST_SUITE_P(Monnaies, MAJDonneesCorrigeesMonnaie,
                         ::testing::Values(CasMonnaie{"vide_avec_debut", QString(), QDate(2020, 1, 1), QStringLiteral("E")},
                                           CasMonnaie{"vide_debut_zero", QString(), QVariant(), QString()},
                                           CasMonnaie{"renseignee", QStringLiteral("F"), QDate(2020, 1, 1), QStringLiteral("F")}),
                         kwetest::NomDuCas());

// ---- SQL builder corrections ----

TEST(MAJDonneesCorrigeesQueryBuilder, ChangesNothingOutsideMySQL)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // The entry is dated 15 June 2023 with its flags set, which is a row the step does correct on
    // MariaDB. That it stays as it was is therefore due to the engine, not to the date.
    d.Lignes = {LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_DATE_SAI"), QDate(2023, 6, 15)}, {QStringLiteral("ECR_EXT"), true}}),
                LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 1}, {QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("LE_LETP1"), true}})};
    const QString base = banc.ConstruireDossier(d);
    // The state of the whole base is compared before and after, so a change in a table this test
    // does not fill would show too.
    const QStringList avant = kwemajcommun::EtatBaseMAJCommun(base);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCorrectionKWEQueryBuilder")));
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), avant);
}

// ---- SQL builder corrections on each engine ----

struct CasQueryBuilderMoteur {
    std::string Nom;
    kwebases::TMoteurBase Moteur;
    QStringList Apres;   // ECR_CODE|ECR_EXT|LE_LETP1|LE_LET_PARTIEL|LE_CONV
};
KWE_CAS_NOMME(CasQueryBuilderMoteur, Nom)

class MAJDonneesCorrigeesQueryBuilderMoteur : public ::testing::TestWithParam<CasQueryBuilderMoteur> {};

// The same rows are built on three engines. The step must recognise the engine from the base it is
// given, since nothing else in the test tells it.
TEST_P(MAJDonneesCorrigeesQueryBuilderMoteur, ClearsTheFlagsOfJuneAndJulyOnlyOnMySQL)
{
    const CasQueryBuilderMoteur& c = GetParam();
    // The macro's own variables end with the inner block, so the server is copied into this
    // optional, which stays empty for Jet and SQLite.
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(mariadb);
        serveur = mariadb_opt;
    }
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    int n = 0;
    // The dates sit on both sides of each bound: 31 May is out, 1 June and 30 July are in, 31 July
    // is out.
    for (const QDate& jour : {QDate(2023, 5, 31), QDate(2023, 6, 1), QDate(2023, 7, 30), QDate(2023, 7, 31)}) {
        ++n;
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), n}, {QStringLiteral("ECR_DATE_SAI"), jour}, {QStringLiteral("ECR_EXT"), true}}));
        // The line takes the code of its entry, so the join below returns one row per entry. Its
        // three flags start at true, and a 0 read later comes from the step.
        d.Lignes.push_back(LigneMAJCompta(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), n}, {QStringLiteral("ECR_CODE"), n}, {QStringLiteral("LE_LETP1"), true},
                                                                           {QStringLiteral("LE_LET_PARTIEL"), true}, {QStringLiteral("LE_CONV"), true}}));
    }
    kwebases::TBaseConstruite base(d, c.Moteur, banc.RepDossier(), serveur);
    DefinirLiaisonsBasesMAJ({}, [&](const QString&, const QString&, TKWEDataBase* Base, const QString&) {
        base.Lier(*Base);
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCorrectionKWEQueryBuilder")));
    auto lue = base.Ouvrir();
    QStringList lu;
    // ECR_CODE exists in both tables and needs its alias. Reading the flags with AsBoolean gives 1
    // or 0 on the three engines, where Jet's raw value for true would be -1, so the expected lists
    // can share one form.
    for (auto q = RequeteMAJCompta(*lue, QStringLiteral("SELECT E.ECR_CODE, ECR_EXT, LE_LETP1, LE_LET_PARTIEL, LE_CONV FROM ECRITURE E INNER JOIN LIGNE_ECRITURE L "
                                                       "ON E.ECR_CODE = L.ECR_CODE ORDER BY E.ECR_CODE"));
         !q->Eof(); q->Next())
        lu << QStringLiteral("%1|%2|%3|%4|%5")
                  .arg(q->FieldByName(QStringLiteral("ECR_CODE"))->AsInteger())
                  .arg(q->FieldByName(QStringLiteral("ECR_EXT"))->AsBoolean())
                  .arg(q->FieldByName(QStringLiteral("LE_LETP1"))->AsBoolean())
                  .arg(q->FieldByName(QStringLiteral("LE_LET_PARTIEL"))->AsBoolean())
                  .arg(q->FieldByName(QStringLiteral("LE_CONV"))->AsBoolean());
    EXPECT_EQ(lu, c.Apres);
}

// On MariaDB, entries 2 and 3 lose ECR_EXT on the entry and the three flags on its line together,
// hence 2|0|0|0|0, while entries 1 and 4 keep the four.
INSTANTIATE_TEST_SUITE_P(
    Moteurs, MAJDonneesCorrigeesQueryBuilderMoteur,
    ::testing::Values(CasQueryBuilderMoteur{"jet_inchange", kwebases::TMoteurBase::Jet,
                                            {QStringLiteral("1|1|1|1|1"), QStringLiteral("2|1|1|1|1"), QStringLiteral("3|1|1|1|1"), QStringLiteral("4|1|1|1|1")}},
                      CasQueryBuilderMoteur{"sqlite_inchange", kwebases::TMoteurBase::SQLite,
                                            {QStringLiteral("1|1|1|1|1"), QStringLiteral("2|1|1|1|1"), QStringLiteral("3|1|1|1|1"), QStringLiteral("4|1|1|1|1")}},
                      // From 1 June to 30 July; the entry of 31 July keeps its flags.
                      CasQueryBuilderMoteur{"mariadb_juin_juillet", kwebases::TMoteurBase::MariaDB,
                                            {QStringLiteral("1|1|1|1|1"), QStringLiteral("2|0|0|0|0"), QStringLiteral("3|0|0|0|0"), QStringLiteral("4|1|1|1|1")}}),
    kwetest::NomDuCas());

}   // namespace
