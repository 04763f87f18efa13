// Document names from the firm's masks: the recorded values, open bounds and ranges as a table, then
// the masks of PLAN_CLASSEMENT expanded with the fixture dossier 01/D1 open, the fall-backs of the
// name, and the filing date.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "common/U_UtilsGestion_Titre.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/BasesCommunes_Descriptions.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using TValeursMasqueTest = std::vector<std::pair<QString, QString>>;

// ---- Recorded values and ranges, without any dossier ----

struct CasDeveloppementMasque {
    const char* Nom;
    TAppli Applis;
    // Recorded in list order, so when two entries name the same code the later one wins.
    TValeursMasqueTest Valeurs;
    QString Masque;
    QString Attendu;
};
KWE_CAS_NOMME(CasDeveloppementMasque, Nom)

class DeveloppementMasqueTable : public ::testing::TestWithParam<CasDeveloppementMasque> {};

TEST_P(DeveloppementMasqueTable, RemplaceLesValeursPuisLesFourchettes)
{
    // Set before the first value is recorded: whether an end such as 9999 counts as open depends
    // on the running applications, and an open end is already emptied when it is stored.
    DefinirApplisEnCours(GetParam().Applis);
    TMasqueDocument m;
    for (const auto& [code, valeur] : GetParam().Valeurs)
        m.AjouterCodeValeur(code, valeur);
    // The empty second argument gives [TITRE] no default, so what replaces it in this table comes
    // from the recorded values.
    EXPECT_EQ(m.DevelopperMasque(GetParam().Masque, QString(), QString()), GetParam().Attendu);
}

// The open end of a section range outside payroll. In payroll the same sixteen letters are an
// ordinary bound and are printed in full.
const QString KZ16Masque = QString(16, QLatin1Char('Z'));

// A range prints "start à end" when both bounds count and differ, one value when they are equal or
// only one counts, and nothing when both are open. Which bounds are open depends on the code: "1"
// is an open start for accounts, so 1 to 409 gives "409", but a real start for regimes, so 1 to
// 9999 gives "1 à 9999" in accounting. In payroll 9999 is an open end for regimes, and the same
// pair gives "1".
INSTANTIATE_TEST_SUITE_P(
    Valeurs, DeveloppementMasqueTable,
    ::testing::Values(
        CasDeveloppementMasque{"fin_de_comptes_ouverte_en_minuscules", TAppli{aCompta},
                               {{"cpt_fin", "czzzzzzzzzzzz"}, {"CPT_DEB", "401"}}, "<[CPT_FIN]> [CPT_FOURCHETTE]", "<> 401"},
        CasDeveloppementMasque{"debut_et_fin_differents", TAppli{aCompta}, {{"CPT_DEB", "401"}, {"CPT_FIN", "409"}},
                               "Comptes [CPT_FOURCHETTE]", "Comptes 401 à 409"},
        CasDeveloppementMasque{"debut_et_fin_egaux", TAppli{aCompta}, {{"CPT_CLID", "411"}, {"CPT_CLIF", "411"}},
                               "[CPT_CLI_FOURCHETTE]", "411"},
        CasDeveloppementMasque{"debut_ouvert_donne_la_fin", TAppli{aCompta}, {{"CPT_DEB", "1"}, {"CPT_FIN", "409"}},
                               "[CPT_FOURCHETTE]", "409"},
        CasDeveloppementMasque{"deux_bornes_ouvertes_donnent_rien", TAppli{aCompta},
                               {{"CPT_FOUD", "f"}, {"CPT_FOUF", "FZZZZZZZZZZZZ"}}, "x[CPT_FOU_FOURCHETTE]x", "xx"},
        CasDeveloppementMasque{"code_en_minuscules_avec_blancs", TAppli{aCompta}, {{"  sal_deb ", "  S01  "}},
                               "[SAL_DEB]", "S01"},
        CasDeveloppementMasque{"code_deja_entre_crochets", TAppli{aCompta}, {{"[jnl_deb]", "AC"}}, "[JNL_DEB]", "AC"},
        CasDeveloppementMasque{"deuxieme_valeur_remplace_la_premiere", TAppli{aCompta}, {{"TITRE", "a"}, {"titre", "b"}},
                               "[TITRE]", "b"},
        CasDeveloppementMasque{"substitut_en_minuscules_intact", TAppli{aCompta}, {{"TITRE", "Balance"}},
                               "[titre] [TITRE]", "[titre] Balance"},
        CasDeveloppementMasque{"regimes_9999_ouvert_en_paie", TAppli{aPaie}, {{"REG_DEB", "1"}, {"REG_FIN", "9999"}},
                               "[REG_FOURCHETTE]", "1"},
        CasDeveloppementMasque{"regimes_9999_borne_hors_paie", TAppli{aCompta}, {{"REG_DEB", "1"}, {"REG_FIN", "9999"}},
                               "[REG_FOURCHETTE]", "1 à 9999"},
        CasDeveloppementMasque{"regimes_zzz_ouvert_hors_paie", TAppli{aCompta}, {{"REG_DEB", "1"}, {"REG_FIN", "ZZZ"}},
                               "[REG_FOURCHETTE]", "1"},
        CasDeveloppementMasque{"sections_16z_ouvert_hors_paie", TAppli{aCompta}, {{"SEC_DEB", "A"}, {"SEC_FIN", KZ16Masque}},
                               "[SEC_FOURCHETTE]", "A"},
        CasDeveloppementMasque{"sections_16z_borne_en_paie", TAppli{aPaie}, {{"SEC_DEB", "A"}, {"SEC_FIN", KZ16Masque}},
                               "[SEC_FOURCHETTE]", "A à " + KZ16Masque},
        CasDeveloppementMasque{"groupes_9999_borne_hors_paie", TAppli{aCompta}, {{"GRP_DEB", "1"}, {"GRP_FIN", "9999"}},
                               "[GRP_FOURCHETTE]", "1 à 9999"},
        CasDeveloppementMasque{"fin_seule", TAppli{aCompta}, {{"TVA_FIN", "T9"}}, "[TVA_FOURCHETTE]", "T9"}),
    kwetest::NomDuCas());

TEST(MasqueDocumentValeurs, LaFinOuverteEstEnregistreeVideEtUneSeuleFoisParCode)
{
    TMasqueDocument m;
    m.AjouterCodeValeur(QStringLiteral("cpt_fin"), QStringLiteral("czzzzzzzzzzzz"));
    m.AjouterCodeValeur(QStringLiteral("TITRE"), QStringLiteral("a"));
    m.AjouterCodeValeur(QStringLiteral(" titre "), QStringLiteral(" b "));
    // The list keeps the place of the first recording and the value of the last. The code is
    // trimmed, put in capitals and bracketed before it is compared, so "TITRE" and " titre " share
    // one entry, and the blanks around " b " are dropped too.
    EXPECT_EQ(m.ListeCodeValeur(), (QStringList{QStringLiteral("[CPT_FIN]="), QStringLiteral("[TITRE]=b")}));
}

TEST(MasqueDocumentValeurs, LeNomParDefautDevientLeTitreSaufValeurEnregistree)
{
    TMasqueDocument m;
    // With nothing recorded for TITRE, the default name fills the placeholder. The second object
    // starts empty as well, so its "Balance" can come only from its own recorded value.
    EXPECT_EQ(m.DevelopperMasque(QStringLiteral("[TITRE]!"), QStringLiteral("Grand livre"), QString()),
              QStringLiteral("Grand livre!"));
    TMasqueDocument n;
    n.AjouterCodeValeur(QStringLiteral("TITRE"), QStringLiteral("Balance"));
    EXPECT_EQ(n.DevelopperMasque(QStringLiteral("[TITRE]!"), QStringLiteral("Grand livre"), QString()),
              QStringLiteral("Balance!"));
}

// ---- With the common base and dossier 01/D1 open (year N 01/07/2023 - 30/06/2024, review date
// 31/12/2023) ----

// Masks of the firm: CCCC a title with the dossier and the end of year N, RSUP a blank mask, TGED
// the accounting placeholders, TSVG the payroll ones.
kwebases::TDescriptionBase DescriptionCommunMasques()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    // Each pair becomes one PLAN_CLASSEMENT row, function code first and mask second. A function
    // that gets no row here, such as TRST, is what the fall-back table further down uses for the
    // case without a mask.
    for (const auto& [fct, masque] :
         {std::pair{"CCCC", "[TITRE] [CODE_DOSSIER] [DATE_FEX_N]"}, std::pair{"RSUP", "   "},
          std::pair{"TGED", "[SITUATION]|[DATE_REV]|[DATE_DEB]|[DATE_FIN]|[CPT_CLIE]|[RS_DOSSIER]|[ANNEE_FEX_N]"},
          std::pair{"TSVG", "[MILLESIME] [DATE_DEB] [DATE_FIN_N] [SITUATION]"}})
        d.Lignes.push_back(kwebases::TLigneBase{QStringLiteral("PLAN_CLASSEMENT"),
                                                {{QStringLiteral("FONC_CODE"), QString::fromLatin1(fct)},
                                                 {QStringLiteral("PC_MASQUE"), QString::fromUtf8(masque)}}});
    return d;
}

class MasqueDocumentDossierTest : public ::testing::Test {
protected:
    // The dossier is opened with accounting running. A test that needs payroll changes the
    // applications afterwards, with the dossier already open.
    void SetUp() override
    {
        DefinirApplisEnCours(TAppli{aCompta});
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    }
    // Members are built before SetUp runs, so the bases described here are in place when it opens
    // the dossier. FMasque comes after FBases and is therefore destroyed before it.
    kwebases::TBasesCommunesOuvertes FBases{kwebases::TMoteurBase::SQLite, std::nullopt, DescriptionCommunMasques()};
    TMasqueDocument FMasque;
};

TEST_F(MasqueDocumentDossierTest, CorrigerOteLaBarreDesDates)
{
    // The last argument decides the form of the date: false keeps 30/06/2024, true removes the
    // bars and gives 30062024. The title and the dossier code are the same in both.
    EXPECT_EQ(FMasque.NomDocument(QStringLiteral("CCCC"), QStringLiteral("Bilan"), false), QStringLiteral("Bilan D1 30/06/2024"));
    EXPECT_EQ(FMasque.NomDocument(QStringLiteral("CCCC"), QStringLiteral("Bilan"), true), QStringLiteral("Bilan D1 30062024"));
}

TEST_F(MasqueDocumentDossierTest, PlaceholdersDuDossierHorsPaieEtValeurEnregistreeGagnante)
{
    // The recorded end replaces [DATE_FIN] alone. [SITUATION] still runs to the review date,
    // 31/12/2023, and [DATE_DEB] still gives the first day of year N. [ANNEE_FEX_N] is 2024
    // because year N ends on 30/06/2024, although it starts in 2023.
    FMasque.AjouterCodeValeur(QStringLiteral("DATE_FIN"), QStringLiteral("15/03/2024"));
    EXPECT_EQ(FMasque.NomDocument(QStringLiteral("TGED"), QString(), false, QStringLiteral("411DUPONT")),
              QStringLiteral("Situation du 01/07/2023 au 31/12/2023|31/12/2023|01/07/2023|15/03/2024|411DUPONT|DUPONT|2024"));
}

TEST_F(MasqueDocumentDossierTest, PlaceholdersDeLaPaieParSesServices)
{
    // Replaces the accounting set chosen by SetUp; with accounting running, [DATE_DEB] and
    // [SITUATION] would be filled from the dossier instead.
    DefinirApplisEnCours(TAppli{aPaie});
    const QString masque = QStringLiteral("[MILLESIME] [DATE_DEB] [DATE_FIN_N] [SITUATION]");
    // Undeclared services leave the payroll placeholders; [SITUATION] is not a payroll one.
    EXPECT_EQ(FMasque.NomDocument(QStringLiteral("TSVG"), QString()), masque);
    // The services are the payroll year, the dates of a period and the test for a revision
    // programme, in that order. They are declared only after the first expectation, which needs
    // them absent.
    DefinirServicesMasqueDocument({[] { return 2024; },
                                   [](int Periode) {
                                       // The period number is used as the month, and day 28 exists
                                       // in every month. Period 1 thus gives the start,
                                       // 01/01/2024, and period 12 the end, 28/12/2024.
                                       return TPeriode(EncodeDate(2024, Periode, 1), EncodeDate(2024, Periode, 28));
                                   },
                                   nullptr});
    EXPECT_EQ(FMasque.NomDocument(QStringLiteral("TSVG"), QString()),
              QStringLiteral("2024 01/01/2024 28/12/2024 [SITUATION]"));
}

struct CasNomDocumentRepli {
    const char* Nom;
    QString FctCode, NomParDefaut;
    bool TitreApplication;   // the expected name is the application title
    // Left empty and not compared when TitreApplication is true: the title is then asked of the
    // application when the test runs, so the table need not hold its text.
    QString Attendu;
};
KWE_CAS_NOMME(CasNomDocumentRepli, Nom)

class NomDocumentRepliTable : public MasqueDocumentDossierTest,
                              public ::testing::WithParamInterface<CasNomDocumentRepli> {};

TEST_P(NomDocumentRepliTable, PrendLeNomParDefautPuisLeLibellePuisLeTitre)
{
    const CasNomDocumentRepli& c = GetParam();
    EXPECT_EQ(FMasque.NomDocument(c.FctCode, c.NomParDefaut), c.TitreApplication ? TitreApplication() : c.Attendu);
}

// A mask made of blanks counts as no mask. The name is then the default name, failing that the
// label of the function, and failing that the application title. For RSUP this gives "Journal"
// when that default is passed and "Fonction RSUP" when the default is empty; ZZZZ and the empty
// code have no label and end at the title.
INSTANTIATE_TEST_SUITE_P(
    Replis, NomDocumentRepliTable,
    ::testing::Values(CasNomDocumentRepli{"masque_blanc_nom_par_defaut", "RSUP", "Journal", false, "Journal"},
                      CasNomDocumentRepli{"masque_blanc_libelle_de_la_fonction", "RSUP", "", false, "Fonction RSUP"},
                      CasNomDocumentRepli{"sans_masque_libelle_de_la_fonction", "TRST", "", false, "Fonction TRST"},
                      CasNomDocumentRepli{"fonction_inconnue_titre_application", "ZZZZ", "", true, ""},
                      CasNomDocumentRepli{"sans_fonction_titre_application", "", "", true, ""}),
    kwetest::NomDuCas());

struct CasDateGed {
    const char* Nom;
    TAppli Applis;
    TValeursMasqueTest Valeurs;
    QString FctCode;
    // 0 stands for no filing date.
    TDateTime Attendu;
};
KWE_CAS_NOMME(CasDateGed, Nom)

class DateGedTable : public MasqueDocumentDossierTest, public ::testing::WithParamInterface<CasDateGed> {};

TEST_P(DateGedTable, FinPuisDebutPuisDateDeRevision)
{
    const CasDateGed& c = GetParam();
    // SetUp has already chosen accounting, so the set of the case must be put in place here,
    // before DateGed is called.
    DefinirApplisEnCours(c.Applis);
    // The comparison with RB01 is exact. The case " RB01 " still gets the review date, which shows
    // that DateGed trims the code before it asks this service.
    DefinirServicesMasqueDocument({nullptr, nullptr, [](const QString& Fct) { return Fct == QLatin1String("RB01"); }});
    for (const auto& [code, valeur] : c.Valeurs)
        FMasque.AjouterCodeValeur(code, valeur);
    EXPECT_EQ(FMasque.DateGed(c.FctCode), c.Attendu);
}

// A readable end wins, even for RB01, which could otherwise take the review date. "bientot" is no
// date, so that case falls back to its start, 01/01/2024. With neither, only a revision programme
// with accounting running gets the review date, 31/12/2023; CCCC, or RB01 under payroll alone,
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateGedTable,
    ::testing::Values(
        CasDateGed{"fin_avant_debut", TAppli{aCompta}, {{"DATE_DEB", "01/01/2024"}, {"DATE_FIN", "31/01/2024"}}, "RB01",
                   EncodeDate(2024, 1, 31)},
        CasDateGed{"sans_fin_le_debut", TAppli{aCompta}, {{"DATE_DEB", "01/01/2024"}}, "CCCC", EncodeDate(2024, 1, 1)},
        CasDateGed{"fin_illisible_le_debut", TAppli{aCompta}, {{"DATE_FIN", "bientot"}, {"DATE_DEB", "01/01/2024"}}, "",
                   EncodeDate(2024, 1, 1)},
        CasDateGed{"rien_hors_programme_de_revision", TAppli{aCompta}, {}, "CCCC", 0},
        CasDateGed{"programme_de_revision_date_de_revision", TAppli{aCompta}, {}, " RB01 ", EncodeDate(2023, 12, 31)},
        CasDateGed{"programme_de_revision_sans_compta", TAppli{aPaie}, {}, "RB01", 0}),
    kwetest::NomDuCas());

}   // namespace
