// The report system fields of the open dossier, on the fixture bases: dossier 01 D1 (M. DUPONT
// Jean, year N 01/07/2023-30/06/2024, N-1 and N-2 recorded, SIREN 987654321, NIC 12345, associate
// Paul, reviewed to 31/12/2023, result a profit of 150) and 01 D2 (SARL BETA, no associate).
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_ChampsSysteme.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Builds the Jet bases with the extra rows of the system fields. The three descriptions have one
// type, so the compiler would not notice two of them swapped, and the two calls below take them in
// different orders: firm's accounts before dossier's accounts in the first, the reverse in the
// second.
kwebases::TBasesCommunesOuvertes OuvrirBasesChampsSysteme()
{
    kwebases::TDescriptionBase c = kwebases::DescriptionCommun(), cc = kwebases::DescriptionComptaCabinet(),
                               cd = kwebases::DescriptionComptaDossier();
    // Completes the descriptions in place, so it has to come before the bases are built from them.
    kwebases::AjouterChampsSysteme(c, cc, cd);
    return kwebases::TBasesCommunesOuvertes(kwebases::TMoteurBase::Jet, std::nullopt, c, cd, cc);
}

class ChampsSystemeBases : public ::testing::Test {
protected:
    // FBases is a member initialised with the fixture, so the bases already exist when this runs.
    void SetUp() override
    {
        DefinirApplisEnCours(TAppli{aCompta});
        // The code that NOM_COLLABO turns into a name: the nom_collabo case expects "Julie MARTIN"
        // for it.
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
    }
    // Both dossiers belong to firm 01, so a test names just the dossier. It must be called before
    // any evaluation, which reads the dossier that is open.
    static void Ouvrir(const QString& Dos) { kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), Dos); }
    // Through the report engine's hook of its dynamic fields, as a printed layout evaluates them.
    static void EvaluerDyna(TCDyna& Champ, const QString& Code, QChar Monnaie)
    {
        Champ.SetCode(Code);
        // The periods are loaded again at each evaluation, so they are those of the dossier open
        // at that moment and not of an earlier one.
        TPeriodes periodes;
        ChargerPeriodesExercices(periodes);
        // The hook holds a reference to the local periodes, so the evaluation has to take place
        // before this function returns. Evaluating the same field later needs a new call, which
        // installs a new hook with its own periods.
        Champ.SurEvaluer = [&periodes, Monnaie](TCChampDynamique* c) { EvaluerChampSysteme(*c, periodes, Monnaie); };
        Champ.Evaluer();
    }
    // Uses a new field each time, so no value left by an earlier code can be mistaken for the
    // result. Tests that need the number rather than the text call EvaluerDyna with a field of
    // their own.
    static QString Evaluer(const QString& Code, QChar Monnaie)
    {
        TCDyna champ;
        EvaluerDyna(champ, Code, Monnaie);
        return champ.EnChaine();
    }
    // Initialised before SetUp and destroyed after TearDown, so the bases are there for the whole
    // of each test.
    kwebases::TBasesCommunesOuvertes FBases{OuvrirBasesChampsSysteme()};
};

// One field evaluated in one dossier and one print currency. An empty Attendu means the field is
// known but prints nothing, which differs from "#REF", the answer to a code that is not
// recognised.
struct CasChampSysteme {
    const char* Nom;
    QString Dossier;
    QString Code;
    QChar Monnaie;
    QString Attendu;
};
KWE_CAS_NOMME(CasChampSysteme, Nom)

class ChampSystemeDossier : public ChampsSystemeBases, public ::testing::WithParamInterface<CasChampSysteme> {};

// Opens the dossier of the case, then compares the printed text. The bases are rebuilt for each
// case, so the cases do not depend on their order.
TEST_P(ChampSystemeDossier, DonneLaValeurAttendue)
{
    const CasChampSysteme& c = GetParam();
    Ouvrir(c.Dossier);
    EXPECT_EQ(Evaluer(c.Code, c.Monnaie), c.Attendu);
}

// Shared by the table below and by the tests after it, so they stand at namespace level ahead of
// both.
const QString KD1Champs = QStringLiteral("D1"), KD2Champs = QStringLiteral("D2");
// The print currency is passed as a letter and is independent of the currency the dossier keeps
// its accounts in.
const QChar KEurosChamps('E'), KFrancsChamps('F');

// Several cases work in pairs, one side printing and the other staying empty: year N has 12
// months, so DATE_FIN_N_12 gives 30/06/2024 and DATE_FIN_N_PAS_12 nothing. NB_JOUR_EX_N is 360,
// twelve times thirty, although the year spans 366 calendar days. SIRET joins the SIREN and the
// NIC, 987654321 and 12345, and a number after the code picks one character of it, so SIRET10
// gives "1" while positions 0 and 20 and the letter X give nothing. In francs, MONNAIE and
// MONNAIE_CONV swap: "francs" for the first, "euros" for the second.
INSTANTIATE_TEST_SUITE_P(
    ChampsSysteme, ChampSystemeDossier,
    ::testing::Values(
        // Codes are compared with their case.
        CasChampSysteme{"date_en_minuscules", KD1Champs, QStringLiteral("date"), KEurosChamps, QStringLiteral("#REF")},
        CasChampSysteme{"code_inconnu", KD1Champs, QStringLiteral("PAS_UN_CHAMP"), KEurosChamps, QStringLiteral("#REF")},
        CasChampSysteme{"tenue_francs_en_francs", KD1Champs, QStringLiteral("TENUE_FRANCS"), KFrancsChamps, QStringLiteral("X")},
        CasChampSysteme{"tenue_francs_en_euros", KD1Champs, QStringLiteral("TENUE_FRANCS"), KEurosChamps, QString()},
        CasChampSysteme{"taux_conv_en_francs", KD1Champs, QStringLiteral("TAUX_CONV"), KFrancsChamps, QStringLiteral("6,55957")},
        CasChampSysteme{"monnaie_en_francs", KD1Champs, QStringLiteral("MONNAIE"), KFrancsChamps, QStringLiteral("francs")},
        CasChampSysteme{"monnaie_conv_en_francs", KD1Champs, QStringLiteral("MONNAIE_CONV"), KFrancsChamps, QStringLiteral("euros")},
        CasChampSysteme{"code_nom_dossier", KD1Champs, QStringLiteral("CODE_NOM_DOSSIER"), KEurosChamps, QStringLiteral(" 01 D1 - M. DUPONT Jean")},
        CasChampSysteme{"debut_fin_edition", KD1Champs, QStringLiteral("DATE_DEB_FIN_EDITION"), KEurosChamps,
                        QStringLiteral("Du 01/07/2023 au 30/06/2024")},
        CasChampSysteme{"date_dex_n1", KD1Champs, QStringLiteral("DATE_DEX_N1"), KEurosChamps, QStringLiteral("01/07/2022")},
        // N-3 has no dates: the null date prints empty.
        CasChampSysteme{"date_dex_n3_non_enregistre", KD1Champs, QStringLiteral("DATE_DEX_N3"), KEurosChamps, QString()},
        CasChampSysteme{"fin_n_pas_12_sur_12_mois", KD1Champs, QStringLiteral("DATE_FIN_N_PAS_12"), KEurosChamps, QString()},
        CasChampSysteme{"fin_n_12_sur_12_mois", KD1Champs, QStringLiteral("DATE_FIN_N_12"), KEurosChamps, QStringLiteral("30/06/2024")},
        CasChampSysteme{"nb_mois_ex_n", KD1Champs, QStringLiteral("NB_MOIS_EX_N"), KEurosChamps, QStringLiteral("12")},
        CasChampSysteme{"nb_jour_ex_n", KD1Champs, QStringLiteral("NB_JOUR_EX_N"), KEurosChamps, QStringLiteral("360")},
        CasChampSysteme{"nb_mois_ex_n3_sans_debut", KD1Champs, QStringLiteral("NB_MOIS_EX_N3"), KEurosChamps, QStringLiteral("0")},
        CasChampSysteme{"situation_revision_en_cours", KD1Champs, QStringLiteral("SITUATION"), KEurosChamps, QStringLiteral("Situation")},
        CasChampSysteme{"edition_provisoire", KD1Champs, QStringLiteral("EDITION_PROVISOIRE"), KEurosChamps, QStringLiteral("Edition provisoire")},
        CasChampSysteme{"resultat_benefice", KD1Champs, QStringLiteral("RESULTAT_EX"), KEurosChamps, QStringLiteral("Bénéficiaire")},
        CasChampSysteme{"siret", KD1Champs, QStringLiteral("SIRET"), KEurosChamps, QStringLiteral("98765432112345")},
        // The tenth character is the NIC's first; beyond fourteen, nothing.
        CasChampSysteme{"siret10", KD1Champs, QStringLiteral("SIRET10"), KEurosChamps, QStringLiteral("1")},
        CasChampSysteme{"siret20", KD1Champs, QStringLiteral("SIRET20"), KEurosChamps, QString()},
        CasChampSysteme{"siret0", KD1Champs, QStringLiteral("SIRET0"), KEurosChamps, QString()},
        CasChampSysteme{"siretx", KD1Champs, QStringLiteral("SIRETX"), KEurosChamps, QString()},
        CasChampSysteme{"ape4", KD1Champs, QStringLiteral("APE4"), KEurosChamps, QStringLiteral("0")},
        CasChampSysteme{"frp_rec", KD1Champs, QStringLiteral("FRP_REC"), KEurosChamps, QStringLiteral("ABCDEFG")},
        CasChampSysteme{"frp_num_dos", KD1Champs, QStringLiteral("FRP_NUM_DOS"), KEurosChamps, QStringLiteral("123456")},
        CasChampSysteme{"frp_cle", KD1Champs, QStringLiteral("FRP_CLE"), KEurosChamps, QStringLiteral("XY")},
        CasChampSysteme{"adresse_1", KD1Champs, QStringLiteral("ADRESSE_1"), KEurosChamps, QStringLiteral("3 rue Neuve")},
        CasChampSysteme{"adresse_4", KD1Champs, QStringLiteral("ADRESSE_4"), KEurosChamps, QStringLiteral("38000 GRENOBLE")},
        CasChampSysteme{"statut_rs", KD1Champs, QStringLiteral("STATUT_RS"), KEurosChamps, QStringLiteral("SARL M. DUPONT Jean")},
        CasChampSysteme{"tva_intracom", KD1Champs, QStringLiteral("TVA_INTRACOM"), KEurosChamps, QStringLiteral("FR42987654321")},
        CasChampSysteme{"reg_rn", KD1Champs, QStringLiteral("REG_RN"), KEurosChamps, QStringLiteral("X")},
        CasChampSysteme{"reg_ca3_regime_reel", KD1Champs, QStringLiteral("REG_CA3"), KEurosChamps, QStringLiteral("1")},
        CasChampSysteme{"champ_libre_2", KD1Champs, QStringLiteral("CHAMP_LIBRE_2"), KEurosChamps, QStringLiteral("libre deux")},
        CasChampSysteme{"cab_expert_avec_associe", KD1Champs, QStringLiteral("CAB_EXPERT"), KEurosChamps, QStringLiteral("Paul")},
        CasChampSysteme{"cab_expert_sans_associe", KD2Champs, QStringLiteral("CAB_EXPERT"), KEurosChamps, QStringLiteral("Mme Expert")},
        CasChampSysteme{"cab_l2", KD1Champs, QStringLiteral("CAB_L2"), KEurosChamps, QStringLiteral("12 rue des Lilas")},
        CasChampSysteme{"cab_siret", KD1Champs, QStringLiteral("CAB_SIRET"), KEurosChamps, QStringLiteral("12345678900012")},
        CasChampSysteme{"cab_num_agr_oga", KD1Champs, QStringLiteral("CAB_NUM_AGR_OGA"), KEurosChamps, QStringLiteral("AGR-01")},
        CasChampSysteme{"cab_date_agr_oga_nulle", KD1Champs, QStringLiteral("CAB_DATE_AGR_OGA"), KEurosChamps, QString()},
        CasChampSysteme{"nom_collabo", KD1Champs, QStringLiteral("NOM_COLLABO"), KEurosChamps, QStringLiteral("Julie MARTIN")},
        CasChampSysteme{"societe_mere", KD2Champs, QStringLiteral("SOCIETE_MERE"), KEurosChamps, QStringLiteral("X")},
        // Without OGA the field keeps "#REF".
        CasChampSysteme{"oga_num_agrement_sans_oga", KD1Champs, QStringLiteral("OGA_NUM_AGREMENT"), KEurosChamps, QStringLiteral("#REF")},
        CasChampSysteme{"nb_parts_actions", KD1Champs, QStringLiteral("NB_PARTS_ACTIONS"), KEurosChamps, QStringLiteral("500")},
        CasChampSysteme{"rof_tva", KD1Champs, QStringLiteral("ROF"), KEurosChamps, QStringLiteral("TVA-7")},
        CasChampSysteme{"cab_nom", KD1Champs, QStringLiteral("CAB_NOM"), KEurosChamps, QStringLiteral("Cabinet Martin")},
        CasChampSysteme{"adr_email_cab", KD1Champs, QStringLiteral("ADR_EMAIL_CAB"), KEurosChamps, QStringLiteral("contact@cabinet.fr")},
        CasChampSysteme{"nom_dossier_pp", KD1Champs, QStringLiteral("NOM_DOSSIER_PP"), KEurosChamps, QStringLiteral("M. Jean DUPONT")},
        CasChampSysteme{"societe_fille_non", KD1Champs, QStringLiteral("SOCIETE_FILLE"), KEurosChamps, QString()},
        CasChampSysteme{"cee2", KD1Champs, QStringLiteral("CEE2"), KEurosChamps, QStringLiteral("2")},
        CasChampSysteme{"reg_ca12_regime_reel", KD1Champs, QStringLiteral("REG_CA12"), KEurosChamps, QString()},
        CasChampSysteme{"lib_statut", KD1Champs, QStringLiteral("LIB_STATUT"), KEurosChamps,
                        QStringLiteral("Société à responsabilité limitée")},
        CasChampSysteme{"statut_sans_statut", KD2Champs, QStringLiteral("STATUT"), KEurosChamps, QString()},
        CasChampSysteme{"date_fex_n", KD2Champs, QStringLiteral("DATE_FEX_N"), KEurosChamps, QStringLiteral("28/02/2023")},
        CasChampSysteme{"exprimer_monnaie_en_francs", KD1Champs, QStringLiteral("EXPRIMER_MONNAIE"), KFrancsChamps,
                        QStringLiteral("Etat exprimé en Euros")}),
    kwetest::NomDuCas());

// The OGA is changed directly in the dossier's base while the dossier stays open, so the field
// must read the current row and not a value kept from the opening or from the previous evaluation.
TEST_F(ChampsSystemeBases, AvecUnOGALeNumeroDAgrementEstLu)
{
    Ouvrir(QStringLiteral("D1"));
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_ID_OGA = \"OGA1\""));
    EXPECT_EQ(Evaluer(QStringLiteral("OGA_NUM_AGREMENT"), KEurosChamps), QStringLiteral("AGREMENT-1"));
    // With this code the field falls back to "#REF", the same answer as in the case without OGA,
    // and not to the AGREMENT-1 read just before.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_ID_OGA = \"OGA9\""));
    EXPECT_EQ(Evaluer(QStringLiteral("OGA_NUM_AGREMENT"), KEurosChamps), QStringLiteral("#REF"));
}

// A client company's user who is not a collaborator does not see the firm's name.
TEST_F(ChampsSystemeBases, LeNomDuCabinetEstCacheAuClient)
{
    Ouvrir(QStringLiteral("D1"));
    // Client mode is set once the dossier is open and names that same dossier.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    EXPECT_EQ(Evaluer(QStringLiteral("CAB_NOM"), KEurosChamps), QString());
    // The restriction bears on CAB_NOM alone here: CAB_L1 still prints the very same text in
    // client mode.
    EXPECT_EQ(Evaluer(QStringLiteral("CAB_L1"), KEurosChamps), QStringLiteral("Cabinet Martin"));
    // Client mode stays on. The collaborator flag by itself is enough to bring the name back.
    DataModuleBDDCommun()->AccesCollabDalvis = true;
    EXPECT_EQ(Evaluer(QStringLiteral("CAB_NOM"), KEurosChamps), QStringLiteral("Cabinet Martin"));
}

// Rates and counts reach the field as numbers.
TEST_F(ChampsSystemeBases, LesTauxEtLesComptesSontDesNombres)
{
    Ouvrir(QStringLiteral("D1"));
    // taux is evaluated twice on purpose: the second call must replace both the hook and the value
    // of the first.
    TCDyna taux, mois;
    EvaluerDyna(taux, QStringLiteral("TAUX_CONV"), KFrancsChamps);
    EXPECT_DOUBLE_EQ(taux.EnDecimal(), 6.55957);
    // In euros the rate is the inverse, 1 / 6.55957. Fifteen digits keep 0.152449017237410, about
    // 4e-16 from the expected value. That is more than the four units in the last place
    // EXPECT_DOUBLE_EQ allows, about 1.1e-16 here, hence a tolerance.
    EvaluerDyna(taux, QStringLiteral("TAUX_CONV"), KEurosChamps);
    // The field keeps its value as text, fifteen significant digits.
    EXPECT_NEAR(taux.EnDecimal(), 0.1524490172374104, 1e-14);
    // N-1 runs from 01/07/2022 to 30/06/2023, hence twelve months.
    EvaluerDyna(mois, QStringLiteral("NB_MOIS_N1"), KEurosChamps);
    EXPECT_DOUBLE_EQ(mois.EnDecimal(), 12);
}

// The value as text with the current year's currency (D2 keeps its accounts in francs).
TEST_F(ChampsSystemeBases, ValeurChampSystemePrendLaMonnaieDeLExercice)
{
    // ValeurChampSysteme takes no currency, so it has to find it from the open dossier.
    // TENUE_FRANCS shows which one it took: it prints "X" in francs and nothing in euros.
    Ouvrir(QStringLiteral("D2"));
    EXPECT_EQ(ValeurChampSysteme(QStringLiteral("TENUE_FRANCS")), QStringLiteral("X"));
    EXPECT_EQ(ValeurChampSysteme(QStringLiteral("NOM_DOSSIER")), QStringLiteral("SARL BETA"));
    // The code is compared with its case on this path too, as in the table of cases.
    EXPECT_EQ(ValeurChampSysteme(QStringLiteral("Nom_Dossier")), QStringLiteral("#REF"));
}

// The clock fields: the value reads in its stated format and lies between the clock read just
// before and just after the evaluation (each reading cut to what the format shows).
struct CasHorlogeChampSysteme {
    const char* Nom;
    QString Code;
    // Serves to read the printed value back and to check its length, so it must have exactly as
    // many characters as the value printed.
    QString Format;   // as QDateTime reads it
};
KWE_CAS_NOMME(CasHorlogeChampSysteme, Nom)

class HorlogeChampSysteme : public ChampsSystemeBases, public ::testing::WithParamInterface<CasHorlogeChampSysteme> {};

// The expected value cannot be fixed in advance, so it is bracketed by two clock readings.
TEST_P(HorlogeChampSysteme, DonneLHeureDeLEvaluationDansSonFormat)
{
    const CasHorlogeChampSysteme& c = GetParam();
    Ouvrir(KD1Champs);
    // Writes the moment in the format and reads it back, which drops what the format does not
    // show. With hh:mm:ss, 14:05:09.730 becomes 14:05:09 on a default date, so it compares
    // correctly with a printed value read the same way.
    auto projeter = [&c](const QDateTime& Moment) {
        return QDateTime::fromString(Moment.toString(c.Format), c.Format);
    };
    // An evaluation across midnight (the projected "after" below "before") is made again.
    QDateTime avant, apres;
    QString valeur;
    // The first pass always runs, before the two readings have a value to project. With the hour
    // alone, a start at 23:59:59 and an end at 00:00:00 project in the wrong order, so the
    // evaluation is repeated, three passes at most.
    for (int essai = 0; essai < 3 && (essai == 0 || projeter(apres) < projeter(avant)); ++essai) {
        avant = QDateTime::currentDateTime();
        valeur = Evaluer(c.Code, KEurosChamps);
        apres = QDateTime::currentDateTime();
    }
    const QDateTime lue = QDateTime::fromString(valeur, c.Format);
    // An unreadable text gives an invalid date, which would make the comparisons below
    // meaningless.
    ASSERT_TRUE(lue.isValid()) << valeur.toStdString();
    // Leading zeros are required: 05/03/2024 has ten characters, as dd/MM/yyyy does.
    EXPECT_EQ(valeur.size(), c.Format.size()) << valeur.toStdString();
    // Both bounds are inclusive, because the two readings and the value often fall within the same
    // second or day.
    EXPECT_LE(projeter(avant), lue) << valeur.toStdString();
    EXPECT_LE(lue, projeter(apres)) << valeur.toStdString();
}

// HEURE is the format without a date, and so the one that needs the midnight retry. The other two
// keep the date and stay in order.
INSTANTIATE_TEST_SUITE_P(
    ChampsSysteme, HorlogeChampSysteme,
    ::testing::Values(CasHorlogeChampSysteme{"date", QStringLiteral("DATE"), QStringLiteral("dd/MM/yyyy")},
                      CasHorlogeChampSysteme{"heure", QStringLiteral("HEURE"), QStringLiteral("hh:mm:ss")},
                      CasHorlogeChampSysteme{"date_heure", QStringLiteral("DATE_HEURE"),
                                             QStringLiteral("dd/MM/yyyy - hh:mm:ss")}),
    kwetest::NomDuCas());

}   // namespace
