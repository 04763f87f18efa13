// The management readers that read the accounting bases by logical name: account tests, the
// dossier's settings with the firm's when it defers to them, the review helpers, the web
// operations waiting on the web copy and the grouping codes missing from REGROUPEMENT; with the
// accounting data module holding the bases.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/integrite/U_RelationsDravel.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

// The readers under test receive no connection: they find the bases through the shared data
// modules, so a bench or a set of bases has to be open before they are called. Tests on the
// standard dossier share this fixture, while those needing extra tables or columns build their own
// description first. The usual path is to call a reader, change rows by SQL, then call it again to
// see that the answer follows the base. Open databases and the current dossier record are global
// state, which is why the order of opening and closing matters in these tests.
class ParametresDossierFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bench lives for one test: it is built here and released in TearDown, before the next
        // test builds its own. The common base and the dossier are opened before the accounting is
        // initialised.
        FBanc = std::make_unique<TBancCompta>();
        DataModuleBDDCompta()->OuvrirCommun(false);
        FBanc->OuvrirDossierCompta();
        InitialiserComptabilite();
    }
    void TearDown() override { FBanc.reset(); }
    std::unique_ptr<TBancCompta> FBanc;
};

TEST_F(ParametresDossierFixture, LesReglagesDuDossierEtCeuxDuCabinetQuandIlSyRenvoie)
{
    // PAR_ECH "C": the firm's CAB_ECH (true).
    EXPECT_TRUE(GestionEcheances());
    EXPECT_TRUE(GestionQuantites());
    EXPECT_FALSE(GestionMultiHT());
    EXPECT_EQ(ModeRapprochementBancaireDossier(), 2);
    EXPECT_EQ(ModePublicationSelvo(), 1);
    EXPECT_EQ(DateValeurSelvo(), EncodeDate(2024, 3, 15));
    // "C" and the firm's "O"; "C" and the firm's "N".
    EXPECT_TRUE(SaisieSupervisee());
    EXPECT_FALSE(NotesSyntheseAuto());
    EXPECT_FALSE(UtiliseServiceTelvix());
    // The dossier's own values replace the deferring ones, against the firm's: N wins over its O,
    // and O over its N. The four answers below are the reverse of those read above, so a reader
    // that kept its first answer would fail.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_SUPERV = \"N\", PAR_NOTES_SYNTHESE_AUTO = \"O\", "
                                       "PAR_WS_TELVIX_UTIL = \"depot\", PAR_ECH = \"N\""));
    EXPECT_FALSE(SaisieSupervisee());
    EXPECT_TRUE(NotesSyntheseAuto());
    EXPECT_TRUE(UtiliseServiceTelvix());
    EXPECT_FALSE(GestionEcheances());
    // Without a dossier open: the firm's own setting.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE.clear();
    EXPECT_TRUE(SaisieSupervisee());
    EXPECT_FALSE(UtiliseServiceTelvix());
}

TEST_F(ParametresDossierFixture, LesTestsDeComptesEtDeJournaux)
{
    EXPECT_TRUE(EstCompteQuantite(QStringLiteral("401000")));
    EXPECT_FALSE(EstCompteQuantite(QStringLiteral("512000")));
    EXPECT_FALSE(EstCompteQuantite(QStringLiteral("999999")));
    // A code holding a quote reaches the statement bound.
    EXPECT_FALSE(EstCompteQuantite(QStringLiteral("4\" OR \"1\"=\"1")));
    // The variable starts with a value that is not a journal type, to show that the call assigns
    // it. The unknown journal must then empty it, not leave the A of the previous call.
    QString type = QStringLiteral("?");
    TypeJournal(QStringLiteral("AC"), type);
    EXPECT_EQ(type, QStringLiteral("A"));
    TypeJournal(QStringLiteral("ZZ"), type);
    EXPECT_TRUE(type.isEmpty());
    EXPECT_FALSE(ExisteBudget());
    // One row is enough for the answer to change, and the table is looked at again on the second
    // call.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("INSERT INTO BUDGET (BUD_CODE) VALUES (1)"));
    EXPECT_TRUE(ExisteBudget());
}

struct CasPlanReference {
    const char* Nom;
    const char* Compte;
    // Passed as the second argument: the account may then also qualify through the account it is
    // assimilated to. 471000 has no root of its own in the plan, but is accepted through 601000.
    bool AvecAssimile;
    // When true, the test of the new chart is replaced by one that answers yes; when false,
    // nothing is installed.
    bool NouveauPlan;
    bool Attendu;
};
KWE_CAS_NOMME(CasPlanReference, Nom)

class PlanReferenceCompta : public ParametresDossierFixture, public ::testing::WithParamInterface<CasPlanReference> {};

TEST_P(PlanReferenceCompta, LesRacinesDuPlanDuDossier)
{
    const CasPlanReference& c = GetParam();
    // Plan P1: roots 40, 41, 60 (former chart), 1 and 2 (new chart).
    if (c.NouveauPlan)
        DefinirTestNouveauPlanComptable([] { return true; });
    // Both flags act together: the chart chosen above decides which roots count, and AvecAssimile
    // whether a second account is tried.
    EXPECT_EQ(EstComptePlanReference(QString::fromLatin1(c.Compte), c.AvecAssimile), c.Attendu);
}

// A root matches as a prefix: 401000 is accepted by 40 and 121000 by 1. The F and C accounts pass
// without any root, under the former chart for one and the new chart for the other. With the new
// chart in force, 401000 is refused because roots 1 and 2 alone are considered.
INSTANTIATE_TEST_SUITE_P(
    Racines, PlanReferenceCompta,
    ::testing::Values(CasPlanReference{"fournisseur_toujours", "F0001", false, false, true},
                      CasPlanReference{"client_toujours", "C0001", false, true, true},
                      CasPlanReference{"racine_precedente_40", "401000", false, false, true},
                      CasPlanReference{"racine_suivante_60", "601000", false, false, true},
                      CasPlanReference{"hors_racines", "512000", false, false, false},
                      CasPlanReference{"assimile_601000", "471000", true, false, true},
                      CasPlanReference{"sans_assimile", "471000", false, false, false},
                      CasPlanReference{"nouveau_plan_racine_1", "121000", false, true, true},
                      CasPlanReference{"nouveau_plan_sans_la_racine_40", "401000", false, true, false}),
    kwetest::NomDuCas());

TEST_F(ParametresDossierFixture, LesAidesDeRevision)
{
    // Reviewed up to 31/12/2023 within N (01/07/2023 - 30/06/2024).
    EXPECT_TRUE(EstRevisionEnCours());
    EXPECT_FALSE(EstRevisionApresExercice());
    // The date is written as a literal of the Jet dialect. 30/09/2024 lies after the year's end of
    // 30/06/2024: the second answer becomes true, and the first stays true because it is not
    // limited to the year.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1")
                                                         .arg(KWEValSQLJet::Dialecte().LaDate(EncodeDate(2024, 9, 30))));
    EXPECT_TRUE(EstRevisionEnCours());
    EXPECT_TRUE(EstRevisionApresExercice());
}

TEST_F(ParametresDossierFixture, LesOperationsWebEnAttenteSurLaCopieDuDossier)
{
    // With no web copy bound yet, the count is zero and not an error.
    EXPECT_EQ(NbSynchroEnreg(QStringLiteral("CCOR")), 0);
    kwebases::TDescriptionBase copie;
    copie.Nom = QStringLiteral("D_COMPTA_WEB");
    copie.Tables = {{QStringLiteral("synchro_enreg"), QStringLiteral("the web operations"), QStringLiteral("se_code"),
                     QStringLiteral("se_code:L se_fonc_code:T4 se_commentaire:T50")}};
    // Two operations of one function and one of another, so that a count ignoring the function
    // code would give 3 instead of 2 or 1.
    for (const auto& [code, fonc] : std::vector<std::pair<int, const char*>>{{1, "CCOR"}, {2, "CCOR"}, {3, "CSAI"}})
        copie.Lignes.push_back(kwecompta::Ligne(QStringLiteral("synchro_enreg"),
                                                {{QStringLiteral("se_code"), code}, {QStringLiteral("se_fonc_code"), QString::fromLatin1(fonc)}}));
    // The web copy is a SQLite base built under the bench's root, so this test needs no database
    // server.
    kwebases::TBaseConstruite web(copie, kwebases::TMoteurBase::SQLite, FBanc->Racine());
    // The base is attached to the module's own database object, the one NbSynchroEnreg reads; no
    // argument of that function names it.
    web.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_WEB"));
    EXPECT_EQ(NbSynchroEnreg(QStringLiteral("CCOR")), 2);
    EXPECT_EQ(NbSynchroEnreg(QStringLiteral("CSAI")), 1);
    // Taken as part of the statement, this text would make the condition true for all three rows.
    // Zero shows that it is compared whole, as a code.
    EXPECT_EQ(NbSynchroEnreg(QStringLiteral("C\" OR \"1\"=\"1")), 0);
    // The database object belongs to the module and outlives web, which is destroyed at the end of
    // this body. It is closed first so that it does not stay connected to a base that is gone.
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Close();
}

// The review marks of a section: every row of the three codes, through the module's table when
// it is open, else by a statement whose codes are bound.
TEST(SectionsRevueesCompta, LesMarquesDUneSectionSontSupprimees)
{
    // The standard description has to be extended before the bench builds its bases from it, hence
    // a plain test that opens its own bench.
    kwebases::TDescriptionBase dossier = kwecompta::DescriptionComptaDossierCycles();
    dossier.Tables.push_back({QStringLiteral("SECTION_ANA_REV"), QStringLiteral("the review marks of the sections"),
                              QStringLiteral("SECR_CODE"), QStringLiteral("SECR_CODE:L SECR_N1:T10 SECR_N2:T10 SECR_N3:T10"),
                              {QStringLiteral("N1_N2_N3=SECR_N1;SECR_N2;SECR_N3")}});
    // The pairs A/B and D/B appear twice, to show that all their rows go and not just the first
    // one found. A/C shares its first code with a deleted pair and must survive. X"Y carries a
    // quote inside a code.
    for (const auto& [code, n1, n2] : std::vector<std::tuple<int, const char*, const char*>>{
             {1, "A", "B"}, {2, "A", "B"}, {3, "A", "C"}, {4, "X\"Y", "B"}, {5, "D", "B"}, {6, "D", "B"}})
        dossier.Lignes.push_back(kwecompta::Ligne(QStringLiteral("SECTION_ANA_REV"),
                                                  {{QStringLiteral("SECR_CODE"), code}, {QStringLiteral("SECR_N1"), QString::fromLatin1(n1)},
                                                   {QStringLiteral("SECR_N2"), QString::fromLatin1(n2)}, {QStringLiteral("SECR_N3"), QString()}}));
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), dossier);
    banc.OuvrirDossierCompta();
    InitialiserComptabilite();
    // Counts in the base itself, so a deletion made through the module's table is also checked
    // from outside that table.
    auto compter = [&] { return TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM SECTION_ANA_REV")); };
    // The module's table closed: the statement, its codes bound.
    SupprimerSectionAnaRev(QStringLiteral("A"), QStringLiteral("B"), QString());
    // Rows 1 and 2 are gone out of six; row 3 differs by its second code and stays.
    EXPECT_EQ(compter(), QStringLiteral("4"));
    SupprimerSectionAnaRev(QStringLiteral("X\"Y"), QStringLiteral("B"), QString());
    EXPECT_EQ(compter(), QStringLiteral("3"));
    // Open: through it, and it no longer shows them.
    TKWETable* t = DataModuleBDDCompta()->TableSECTION_ANA_REV();
    t->Open();
    SupprimerSectionAnaRev(QStringLiteral("D"), QStringLiteral("B"), QString());
    // Three rows were left, A/C and the two D/B, so one remains. The open table and the base must
    // agree on it.
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(compter(), QStringLiteral("1"));
}

// A review setting: the dossier's value wins, else the firm's (from the bases or from datasets).
TEST(ValeurRevisionCompta, LeDossierPuisLeCabinet)
{
    // There is no bench here to start the data layer, so the test starts it itself and stops it at
    // the end.
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    QTemporaryDir dossier;
    // Builds the same one-table base for the dossier and for the firm, which differ by name and
    // rows alone.
    auto description = [](const QString& Nom, std::vector<std::pair<const char*, const char*>> Lignes) {
        kwebases::TDescriptionBase d;
        d.Nom = Nom;
        d.Tables = {{QStringLiteral("REV_PARAM"), QStringLiteral("the review settings"), QStringLiteral("RP_TYPE"),
                     QStringLiteral("RP_TYPE:T10 RP_VAL:M")}};
        for (const auto& [type, val] : Lignes)
            d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("REV_PARAM"), {{QStringLiteral("RP_TYPE"), QString::fromLatin1(type)},
                                                                             {QStringLiteral("RP_VAL"), QString::fromUtf8(val)}}));
        return d;
    };
    // The dossier has a single row, of type A, whose value is two blanks: it must count as no
    // value at all.
    kwebases::TBaseConstruite revD(description(QStringLiteral("D_REVISION"), {{"A", "  "}}), kwebases::TMoteurBase::Jet, dossier.path());
    kwebases::TBaseConstruite revC(description(QStringLiteral("C_REVISION"), {{"A", "cabinet A"}, {"B", " cabinet B "}}),
                                   kwebases::TMoteurBase::Jet, dossier.path());
    {
        // These handles live in an inner block, so they are released before the data layer is
        // stopped below.
        auto baseD = revD.Ouvrir();
        auto baseC = revC.Ouvrir();
        QString valeur;
        // The dossier's value is blank: the firm's row of type B.
        LireValeurRevision(QStringLiteral("REV_PARAM"), QStringLiteral("RP_VAL"), nullptr, nullptr, true, QStringLiteral("B"),
                           QStringLiteral("RP_TYPE"), valeur);
        // The stored text has a blank on both sides; the value comes back trimmed.
        EXPECT_EQ(valeur, QStringLiteral("cabinet B"));
        // A filter value holding quotes is bound, never pasted.
        LireValeurRevision(QStringLiteral("REV_PARAM"), QStringLiteral("RP_VAL"), nullptr, nullptr, true,
                           QStringLiteral("B\" OR \"1\"=\"1"), QStringLiteral("RP_TYPE"), valeur);
        // The variable still held the previous answer: when no row matches, it is emptied and not
        // left as it was.
        EXPECT_TRUE(valeur.isEmpty());
        KWEBdd::ExecuterSQL(baseD.get(), QStringLiteral("UPDATE REV_PARAM SET RP_VAL = \" du dossier \""));
        LireValeurRevision(QStringLiteral("REV_PARAM"), QStringLiteral("RP_VAL"), nullptr, nullptr, true, QStringLiteral("B"),
                           QStringLiteral("RP_TYPE"), valeur);
        // The dossier's row is of type A while type B was asked for: the filter applies to the
        // firm's rows and not to the dossier's. Its value is trimmed too.
        EXPECT_EQ(valeur, QStringLiteral("du dossier"));
        // Names are checked before they reach a statement.
        EXPECT_THROW(LireValeurRevision(QStringLiteral("REV_PARAM; DROP TABLE REV_PARAM"), QStringLiteral("RP_VAL"), nullptr,
                                        nullptr, false, QString(), QString(), valeur),
                     EGestion);
        // Datasets: the firm's dataset filtered on a Boolean, the filter removed afterwards.
        TKWEMemTable dossierDs, cabinetDs;
        // The datasets have no type column. They carry a Boolean instead, to exercise a filter on
        // a field that is not text.
        for (TKWEMemTable* t : {&dossierDs, &cabinetDs}) {
            t->FieldDefs().Add(QStringLiteral("RP_VAL"), ftString, 30);
            t->FieldDefs().Add(QStringLiteral("RP_ACTIF"), ftBoolean);
            t->Open();
        }
        // The dossier's dataset has a row with an empty value, so the search has to go on to the
        // firm's.
        dossierDs.Append();
        dossierDs.FieldByName(QStringLiteral("RP_VAL"))->SetAsString(QString());
        dossierDs.Post();
        // The inactive row comes first: a read of the first row without the filter would return
        // the wrong value.
        for (const auto& [val, actif] : std::vector<std::pair<const char*, bool>>{{"inactif", false}, {"actif", true}}) {
            cabinetDs.Append();
            cabinetDs.FieldByName(QStringLiteral("RP_VAL"))->SetAsString(QString::fromLatin1(val));
            cabinetDs.FieldByName(QStringLiteral("RP_ACTIF"))->SetAsBoolean(actif);
            cabinetDs.Post();
        }
        // No table name is given because the datasets replace the bases. The filter value arrives
        // as the text True and has to match a Boolean field.
        LireValeurRevision(QString(), QStringLiteral("RP_VAL"), &dossierDs, &cabinetDs, true, QStringLiteral("True"),
                           QStringLiteral("RP_ACTIF"), valeur);
        EXPECT_EQ(valeur, QStringLiteral("actif"));
        // The dataset belongs to the caller, so it must come back unfiltered with both of its rows
        // visible.
        EXPECT_FALSE(cabinetDs.Filtered());
        EXPECT_EQ(cabinetDs.RecordCount(), 2);
    }
    TKWEEtatDAL::Instance().Arreter();
}

TEST(RegroupementsCompta, LesCodesManquantsSontCreesUneFois)
{
    kwebases::TDescriptionBase dossier = kwecompta::DescriptionComptaDossierCycles();
    // The grouping column is added to the account table before the loop below gives its rows a
    // value.
    kwecompta::AjouterColonnes(dossier, QStringLiteral("COMPTE"), QStringLiteral("CPT_REGROUP_EC:T10"));
    dossier.Tables.push_back({QStringLiteral("REGROUPEMENT"), QStringLiteral("the grouping codes"), QStringLiteral("REG_CODE"),
                              QStringLiteral("REG_CODE:T10 REG_LIBELLE:T50")});
    // R1 already exists with a label of its own, which shows later whether an existing code is
    // rewritten.
    dossier.Lignes.push_back(kwecompta::Ligne(QStringLiteral("REGROUPEMENT"), {{QStringLiteral("REG_CODE"), QStringLiteral("R1")},
                                                                               {QStringLiteral("REG_LIBELLE"), QStringLiteral("Existant")}}));
    // Counts the account rows alone, since it advances inside the condition. The first five
    // accounts receive R1, R2, R2, blanks and R3 in that order; past the end of the list, value()
    // gives an empty string, so any further account has no code.
    int i = 0;
    for (kwebases::TLigneBase& l : dossier.Lignes)
        if (l.Table == QStringLiteral("COMPTE"))
            l.Valeurs.push_back({QStringLiteral("CPT_REGROUP_EC"), QStringList{"R1", "R2", "R2", "  ", "R3"}.value(i++)});
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), dossier);
    banc.OuvrirDossierCompta();
    CreerRegroupementsManquants(QStringLiteral("DB_D_COMPTA"));
    // R2 is created once although two accounts carry it, R3 once, and the blank code not at all:
    // with the existing R1, that makes 3.
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM REGROUPEMENT")), QStringLiteral("3"));
    // A created code takes a label made from the code itself.
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT REG_LIBELLE FROM REGROUPEMENT WHERE REG_CODE = \"R2\"")),
              QStringLiteral("Regroupement R2"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT REG_LIBELLE FROM REGROUPEMENT WHERE REG_CODE = \"R1\"")),
              QStringLiteral("Existant"));
    // A second call finds all the codes present and adds nothing, so it can be repeated on the
    // same dossier.
    CreerRegroupementsManquants(QStringLiteral("DB_D_COMPTA"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM REGROUPEMENT")), QStringLiteral("3"));
}

}   // namespace
