// Fiscal-year, account-code and currency helpers: the pure rules as tables of worked cases, then
// the rules that read the open dossier, its parameters and the exchange rates on the fixture bases.
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes day, month, year, so the dates in the tables read in French order; EncodeDate wants them
// reversed.
TDateTime JourExo(int Jour, int Mois, int Annee) { return EncodeDate(Annee, Mois, Jour); }

// ---- Joined firm+dossier codes ----

struct CasCodeCabDos {
    const char* Nom;
    QString Cab, Dos, Joint;
};
KWE_CAS_NOMME(CasCodeCabDos, Nom)

class CodeCabDosTable : public ::testing::TestWithParam<CasCodeCabDos> {};

// Checks the joining and the splitting against each other: what ConcatenerCodeCabDos builds must
// come apart into the same two codes.
TEST_P(CodeCabDosTable, SeJoignentEtSeSeparent)
{
    const CasCodeCabDos& c = GetParam();
    EXPECT_EQ(ConcatenerCodeCabDos(c.Cab, c.Dos), c.Joint);
    // The fillers "x" and "y" make sure both outputs are really written by the call.
    QString cab = QStringLiteral("x"), dos = QStringLiteral("y");
    EXPECT_TRUE(SeparerCodeCabDos(c.Joint, cab, dos));
    EXPECT_EQ(cab, c.Cab);
    EXPECT_EQ(dos, c.Dos);
}

// A firm code of one character is glued to the dossier code, "A" and "123" giving "A123". A longer
// one needs the blank, as in "AB 123": without it nothing would tell where the firm code ends.
INSTANTIATE_TEST_SUITE_P(Codes, CodeCabDosTable,
                         ::testing::Values(CasCodeCabDos{"cabinet_d_un_caractere_colle", QStringLiteral("A"),
                                                         QStringLiteral("123"), QStringLiteral("A123")},
                                           CasCodeCabDos{"cabinet_plus_long_separe_par_un_blanc", QStringLiteral("AB"),
                                                         QStringLiteral("123"), QStringLiteral("AB 123")}),
                         kwetest::NomDuCas());

// The false result does not leave the outputs alone: both codes are emptied, so a caller that
// ignores the result does not go on with the previous dossier.
TEST(CodeCabDosSeparation, DesBlancsSeulsDonnentFauxEtVidentLesCodes)
{
    QString cab = QStringLiteral("x"), dos = QStringLiteral("y");
    EXPECT_FALSE(SeparerCodeCabDos(QStringLiteral("   "), cab, dos));
    EXPECT_TRUE(cab.isEmpty());
    EXPECT_TRUE(dos.isEmpty());
}

// ---- Francs and euros ----

struct CasMonnaieFrancEuro {
    const char* Nom;
    // The currency wanted, not the one the amount is in: 'E' turns 655.957 francs into 100 euros.
    QChar Monnaie;
    double Montant, Attendu;
};
KWE_CAS_NOMME(CasMonnaieFrancEuro, Nom)

class ConversionMonnaieTable : public ::testing::TestWithParam<CasMonnaieFrancEuro> {};

TEST_P(ConversionMonnaieTable, ConvertitAuTauxFixeArrondiAuCentime)
{
    const CasMonnaieFrancEuro& c = GetParam();
    EXPECT_EQ(ConvertirMonnaieALaDate(c.Monnaie, JourExo(1, 1, 2001), Currency::FromDouble(c.Montant)),
              Currency::FromDouble(c.Attendu));
}

// The fixed rate is 6.55957 francs for one euro. 100 euros make 655.957 francs, rounded to 655.96;
// one franc makes 0.1524 euro, rounded to 0.15. Going there and back may therefore not return the
// starting amount.
INSTANTIATE_TEST_SUITE_P(
    Monnaies, ConversionMonnaieTable,
    ::testing::Values(CasMonnaieFrancEuro{"francs_en_euros", QLatin1Char('E'), 655.957, 100.0},
                      CasMonnaieFrancEuro{"euros_en_francs", QLatin1Char('F'), 100.0, 655.96},
                      CasMonnaieFrancEuro{"un_franc_fait_quinze_centimes", QLatin1Char('E'), 1.0, 0.15},
                      CasMonnaieFrancEuro{"zero_reste_zero", QLatin1Char('E'), 0.0, 0.0}),
    kwetest::NomDuCas());

// The two functions treat an unknown letter differently: the conversion throws, because a wrong
// amount would be worse than none, while the label falls back on "?".
TEST(ConversionMonnaieRefus, UneAutreLettreEstRefusee)
{
    try {
        ConvertirMonnaieALaDate(QLatin1Char('X'), JourExo(1, 1, 2001), Currency::FromDouble(10));
        FAIL() << "pas d'exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Monnaie \"X\" non supportée !"));
    }
    EXPECT_EQ(LibelleMonnaie(QLatin1Char('E')), QStringLiteral("euros"));
    EXPECT_EQ(LibelleMonnaie(QLatin1Char('F')), QStringLiteral("francs"));
    EXPECT_EQ(LibelleMonnaie(QLatin1Char('U')), QStringLiteral("?"));
}

// ---- Shifted years ----

struct CasDecalage {
    const char* Nom;
    // The bounds of year N, from which the shifted bound is worked out.
    TDateTime DebN, FinN;
    int NbAnnees;
    bool Debut;   // DateDebutExerciceDecalee, else DateFinExerciceDecalee
    TDateTime Attendu;
};
KWE_CAS_NOMME(CasDecalage, Nom)

class ExerciceDecaleTable : public ::testing::TestWithParam<CasDecalage> {};

TEST_P(ExerciceDecaleTable, DonneLaBorneDeLAnneeDecalee)
{
    const CasDecalage& c = GetParam();
    const TPeriode n(c.DebN, c.FinN);
    const TDateTime r = c.Debut ? DateDebutExerciceDecalee(n, c.NbAnnees) : DateFinExerciceDecalee(n, c.NbAnnees);
    // Both sides become calendar days counted from 30/12/1899, the zero of TDateTime. The cast
    // drops the time of day, and a failure prints readable dates instead of day numbers.
    EXPECT_EQ(QDate(1899, 12, 30).addDays(qint64(r)), QDate(1899, 12, 30).addDays(qint64(c.Attendu)));
}

// An end on the last day of a month stays on the last day: 28/02/2023 plus one year is 29/02/2024,
// and 29/02/2024 plus one is 28/02/2025. For a short year, 15/03/2023 to 31/12/2023, the next
// start is the day after its end, 01/01/2024, not 15/03/2024. Two years on adds one more year to
// that day, 01/01/2025. A shift of zero returns N's own bound.
INSTANTIATE_TEST_SUITE_P(
    Annees, ExerciceDecaleTable,
    ::testing::Values(
        CasDecalage{"fin_28_fevrier_devient_29_en_annee_bissextile", JourExo(1, 3, 2022), JourExo(28, 2, 2023), 1,
                    false, JourExo(29, 2, 2024)},
        CasDecalage{"fin_zero_an_est_la_fin_de_N", JourExo(1, 3, 2022), JourExo(28, 2, 2023), 0, false,
                    JourExo(28, 2, 2023)},
        CasDecalage{"fin_29_fevrier_reste_fin_de_mois", JourExo(1, 3, 2023), JourExo(29, 2, 2024), 1, false,
                    JourExo(28, 2, 2025)},
        CasDecalage{"debut_douze_mois_au_premier_deux_ans", JourExo(1, 7, 2023), JourExo(30, 6, 2024), 2, true,
                    JourExo(1, 7, 2025)},
        CasDecalage{"debut_zero_an_est_le_debut_de_N", JourExo(1, 7, 2023), JourExo(30, 6, 2024), 0, true,
                    JourExo(1, 7, 2023)},
        CasDecalage{"debut_exercice_court_un_an_est_le_lendemain_de_N", JourExo(15, 3, 2023), JourExo(31, 12, 2023), 1,
                    true, JourExo(1, 1, 2024)},
        CasDecalage{"debut_exercice_court_deux_ans_decale_le_lendemain", JourExo(15, 3, 2023), JourExo(31, 12, 2023), 2,
                    true, JourExo(1, 1, 2025)}),
    kwetest::NomDuCas());

// ---- Kinds of periods ----

struct CasTypePeriode {
    const char* Nom;
    TPeriode Periode;
    int Attendu;
};
KWE_CAS_NOMME(CasTypePeriode, Nom)

class TypePeriodeTable : public ::testing::TestWithParam<CasTypePeriode> {};

// The order of the tests matters because the cases overlap. A period starting on N's first day
// also lies inside N, and must get 1 rather than 2.
TEST_P(TypePeriodeTable, ClasseLaPeriodeDansLOrdreDesTests)
{
    // N: 01/07/2023-30/06/2024; N-1: 01/07/2022-30/06/2023; N-2: 01/07/2021-30/06/2022.
    std::array<TPeriode, 9> precedents{};
    // Index 0 holds N-1 and index 1 holds N-2. The other entries stay empty, as in a dossier with
    // two earlier years.
    precedents[0] = TPeriode(JourExo(1, 7, 2022), JourExo(30, 6, 2023));
    precedents[1] = TPeriode(JourExo(1, 7, 2021), JourExo(30, 6, 2022));
    EXPECT_EQ(TypePeriode(GetParam().Periode, TPeriode(JourExo(1, 7, 2023), JourExo(30, 6, 2024)), precedents),
              GetParam().Attendu);
}

// Code 5 covers what begins before N without matching an earlier year's start: 15/01/2023 to
// 31/03/2023 lies inside N-1, yet it gets 5 and not 3. Code 6 looks at the start alone, so two
// days from 01/07/2024 are enough.
INSTANTIATE_TEST_SUITE_P(
    Periodes, TypePeriodeTable,
    ::testing::Values(
        CasTypePeriode{"code_0_exactement_N", TPeriode(JourExo(1, 7, 2023), JourExo(30, 6, 2024)), 0},
        CasTypePeriode{"code_1_debut_de_N_autre_fin", TPeriode(JourExo(1, 7, 2023), JourExo(31, 12, 2023)), 1},
        CasTypePeriode{"code_6_lendemain_de_N_quelle_que_soit_la_fin", TPeriode(JourExo(1, 7, 2024), JourExo(2, 7, 2024)), 6},
        CasTypePeriode{"code_4_exactement_N_moins_2", TPeriode(JourExo(1, 7, 2021), JourExo(30, 6, 2022)), 4},
        CasTypePeriode{"code_3_debut_de_N_moins_1_autre_fin", TPeriode(JourExo(1, 7, 2022), JourExo(31, 3, 2023)), 3},
        CasTypePeriode{"code_5_avant_N_hors_exercice", TPeriode(JourExo(15, 1, 2023), JourExo(31, 3, 2023)), 5},
        CasTypePeriode{"code_2_dans_N_sans_borne", TPeriode(JourExo(1, 9, 2023), JourExo(30, 9, 2023)), 2}),
    kwetest::NomDuCas());

// ---- Labels ----

TEST(MajusculesSansAccentsRegle, RetireLesAccentsNommesPuisMetEnMajuscules)
{
    // The cedilla is the exception: the vowels lose their accents, but ç becomes Ç and not C.
    EXPECT_EQ(MajusculesSansAccents(QStringLiteral("àâä èéêë îï ôö ùûü ÿ ç")),
              QStringLiteral("AAA EEEE II OO UUU Y Ç"));
    EXPECT_EQ(RacineCollectif(QStringLiteral("C")), QStringLiteral("41"));
    EXPECT_EQ(RacineCollectif(QStringLiteral("F")), QStringLiteral("40"));
    EXPECT_THROW(RacineCollectif(QString()), EGestion);
    // The ranges are compared as text, hence upper bounds filled with high characters: a code such
    // as "C123" sorts below "Czzz".
    TFourchettes f;
    FourchettesParDefaut(f);
    EXPECT_EQ(f[0].Fin, QStringLiteral("Czzzzzzzzzzzz"));
    EXPECT_EQ(f[2].Deb, QStringLiteral("1"));
    EXPECT_EQ(f[2].Fin, QStringLiteral("999999999999"));
}

// ---- On the fixture bases (dossier 01 D1) ----

class ExercicesDossier : public ::testing::Test {
protected:
    void SetUp() override { kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1")); }
    // Built as a member, so the bases are already open when SetUp opens the dossier on them.
    kwebases::TBasesCommunesOuvertes FBases;
};

// Index 0 is the current year N, 1 is N-1, and so on backwards. The dossier has three years, the
// oldest starting on 01/07/2021.
TEST_F(ExercicesDossier, LesBornesViennentDuDossierEtDesParametres)
{
    EXPECT_EQ(DateDebutExercice(0), JourExo(1, 7, 2023));
    EXPECT_EQ(DateFinExercice(1), JourExo(30, 6, 2023));
    EXPECT_EQ(DateDebutExercice(2), JourExo(1, 7, 2021));
    // An index with no year behind it, 3 or even 10, gives NullDate instead of an error. Callers
    // have to test for it before doing sums with the date.
    EXPECT_EQ(DateDebutExercice(3), NullDate);
    EXPECT_EQ(DateDebutExercice(10), NullDate);
    EXPECT_EQ(IndiceExercice(NullDate), -1);
    // A date later than the end of N still counts as year 0, while one before the oldest year
    // gives -1. The two sides are not symmetrical.
    EXPECT_EQ(IndiceExercice(JourExo(1, 1, 2030)), 0);
    EXPECT_EQ(IndiceExercice(JourExo(15, 8, 2021)), 2);
    EXPECT_EQ(IndiceExercice(JourExo(15, 8, 2010)), -1);
    // August 2021 falls in N-2, which this dossier kept in francs. A date outside the known years
    // is answered in euros.
    EXPECT_EQ(MonnaieALaDate(JourExo(15, 8, 2021)), QLatin1Char('F'));
    EXPECT_EQ(MonnaieALaDate(JourExo(15, 8, 2010)), QLatin1Char('E'));
    TPeriodes p;
    ChargerPeriodesExercices(p);
    EXPECT_EQ(p[1].Deb, JourExo(1, 7, 2022));
    EXPECT_EQ(p[4].Fin, NullDate);
    // These overloads take no reference year and work from the open dossier: N starts on
    // 01/07/2023, so two years on is 01/07/2025.
    EXPECT_EQ(DateDebutExerciceDecalee(2), JourExo(1, 7, 2025));
    EXPECT_EQ(TypePeriode(TPeriode(JourExo(1, 7, 2024), JourExo(31, 12, 2024))), 6);
    EXPECT_EQ(TypePeriode(TPeriode(JourExo(1, 7, 2021), JourExo(30, 6, 2022))), 4);
}

// The second argument picks the language of the label, 0 for the French one and 1 for the other.
// An unknown account gives an empty label, whereas an unknown cumulative account throws.
TEST_F(ExercicesDossier, LibellesDeComptesEtDeCumuls)
{
    EXPECT_EQ(LibelleCompte(QStringLiteral("401000"), 0), QStringLiteral("Fournisseurs"));
    EXPECT_EQ(LibelleCompte(QStringLiteral("401000"), 1), QStringLiteral("Suppliers"));
    EXPECT_EQ(LibelleCompte(QStringLiteral("512000"), 1), QStringLiteral("Banque"));
    EXPECT_EQ(LibelleCompte(QStringLiteral("4112"), 0), QStringLiteral("Clients douteux"));
    EXPECT_EQ(LibelleCompte(QStringLiteral("999"), 0), QString());
    // The dossier labels its collective 41 "CLIENTS": capitals without accents.
    EXPECT_EQ(LibelleCompteCumul(QStringLiteral("041C"), 0), QStringLiteral("COLLECTIF CLIENTS CREDITEURS"));
    // The code reads as 0, then the root 40, then the side: D for debtor, C for creditor.
    EXPECT_EQ(LibelleCompteCumul(QStringLiteral("040D"), 0), QStringLiteral("COLLECTIF FOURNISSEURS DEBITEURS"));
    // 0 41 D 12: the collective 4112.
    EXPECT_EQ(LibelleCompteCumul(QStringLiteral("041D12"), 1), QStringLiteral("Doubtful"));
    // No collective has the root 47, so the code cannot be given a label and is refused by name.
    try {
        LibelleCompteCumul(QStringLiteral("047D"), 0);
        FAIL() << "pas d'exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte de cumul 0 \"047D\" inconnu !"));
    }
    EXPECT_FALSE(ExisteEcritureSimulation());
}

// The added word follows the style of the dossier's own label: "CLIENTS" gives "CREDITEURS" in
// bare capitals, and "Clients" gives "créditeurs" with its accent.
TEST(LibelleCompteCumulMinuscules, UnCollectifEnMinusculesGardeLesAccents)
{
    kwebases::TDescriptionBase compta = kwebases::DescriptionComptaDossier();
    // The description is changed before the bases are built from it. In a COLLECTIF row the first
    // value is the root and the second is the label.
    for (kwebases::TLigneBase& l : compta.Lignes)
        if (l.Table == QLatin1String("COLLECTIF") && l.Valeurs[0].second.toString() == QLatin1String("41"))
            l.Valeurs[1].second = QStringLiteral("Clients");
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::SQLite, std::nullopt, kwebases::DescriptionCommun(),
                                           compta);
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    EXPECT_EQ(LibelleCompteCumul(QStringLiteral("041C"), 0), QStringLiteral("Collectif clients créditeurs"));
}

// ---- Exchange rates (U: 02/01 1.10, 05/01 1.20, 10/01 1.30; G: a single row 0.85) ----

struct CasTauxDevise {
    const char* Nom;
    const char* Code;
    // True asks for the rate of that very day; false lets the search go back to the nearest
    // earlier day.
    bool Exact;
    TDateTime Jour;
    double Attendu;
};
KWE_CAS_NOMME(CasTauxDevise, Nom)

class TauxDeviseTable : public ::testing::TestWithParam<CasTauxDevise> {
protected:
    void SetUp() override { kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1")); }
    kwebases::TBasesCommunesOuvertes FBases;
};

TEST_P(TauxDeviseTable, LitLeTauxDuJourOuDuJourPrecedent)
{
    const CasTauxDevise& c = GetParam();
    EXPECT_DOUBLE_EQ(TauxDevise(QString::fromLatin1(c.Code), c.Exact, c.Jour), c.Attendu);
}

// For U, 08/01 falls back on the rate of 05/01, 1.20. A day before the first rate takes that first
// one, 1.10. With Exact, 06/01 gives 0, which callers must read as "no rate" and not multiply by.
// G has a single row, and its rate is used whatever the day, even when the exact day is asked for.
INSTANTIATE_TEST_SUITE_P(
    Taux, TauxDeviseTable,
    ::testing::Values(CasTauxDevise{"jour_exact_present", "U", true, JourExo(5, 1, 2024), 1.20},
                      CasTauxDevise{"jour_exact_absent_donne_zero", "U", true, JourExo(6, 1, 2024), 0.0},
                      CasTauxDevise{"jour_sans_taux_prend_la_veille_la_plus_proche", "U", false, JourExo(8, 1, 2024), 1.20},
                      CasTauxDevise{"apres_le_dernier_jour_prend_le_dernier", "U", false, JourExo(20, 1, 2024), 1.30},
                      CasTauxDevise{"avant_le_premier_jour_prend_le_premier", "U", false, JourExo(1, 1, 2024), 1.10},
                      CasTauxDevise{"une_seule_ligne_donne_son_taux", "G", true, JourExo(9, 9, 2024), 0.85},
                      CasTauxDevise{"devise_inconnue_donne_zero", "Z", false, JourExo(5, 1, 2024), 0.0}),
    kwetest::NomDuCas());

// The table of rates is shared, so a search must not leave a filter or a moved cursor for the next
// user.
TEST_F(ExercicesDossier, TauxDeviseLaisseLaTableDesPariteCommeElleEtait)
{
    TKWETable* t = DataModuleBDDCommun()->TablePARITES_JOUR();
    t->Open();
    // Placed on the last row, so that a search ending at the top of the table would show up as a
    // changed position.
    t->Last();
    const int position = t->RecNo();
    EXPECT_DOUBLE_EQ(TauxDevise(QStringLiteral("G"), false, JourExo(3, 1, 2024)), 0.85);
    EXPECT_FALSE(t->Filtered());
    // Three rows for U and one for G: a filter left on G would show a single row.
    EXPECT_EQ(t->RecordCount(), 4);
    EXPECT_EQ(t->RecNo(), position);
}

TEST_F(ExercicesDossier, ConvertirDeviseMultiplieParLeTauxOuRefuseSansTaux)
{
    EXPECT_EQ(ConvertirDevise(QLatin1Char('E'), QLatin1Char('U'), JourExo(5, 1, 2024), Currency::FromDouble(100), 0),
              Currency::FromDouble(120));
    EXPECT_EQ(ConvertirDevise(QLatin1Char('E'), QLatin1Char('E'), JourExo(5, 1, 2024), Currency::FromDouble(100), 0),
              Currency::FromDouble(100));
    EXPECT_EQ(ConvertirDevise(QLatin1Char('E'), QLatin1Char('F'), JourExo(5, 1, 2024), Currency::FromDouble(655.957), 0),
              Currency::FromDouble(100));
    // TauxDevise answers 0 for Z. The conversion turns that into a refusal, because multiplying by
    // it would silently give a zero amount.
    try {
        ConvertirDevise(QLatin1Char('E'), QLatin1Char('Z'), JourExo(5, 1, 2024), Currency::FromDouble(100), 0);
        FAIL() << "pas d'exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Monnaie \"Z\" non gérée !"));
    }
}

// ---- Year of a report layout ----

TEST(MillesimeEtatDossiers, SansLeModeleCetteAnneeCEstLAnneeDerniere)
{
    QTemporaryDir rep;
    const int y = QDate::currentDate().year();
    ASSERT_TRUE(QDir(rep.path()).mkpath(QString::number(y)));
    ASSERT_TRUE(QDir(rep.path()).mkpath(QString::number(y - 1)));
    // The extension is in capitals here and in small letters below; both must be found, even on a
    // file system that tells them apart.
    kwetest::WriteFile(QDir(rep.path()).filePath(QStringLiteral("%1/BILAN.CDE").arg(y - 1)), "x");
    ParametrageCommun().RepEtat = rep.path();
    EXPECT_EQ(MillesimeEtat(QStringLiteral("BILAN")), y - 1);
    kwetest::WriteFile(QDir(rep.path()).filePath(QStringLiteral("%1/BILAN.cde").arg(y)), "x");
    EXPECT_EQ(MillesimeEtat(QStringLiteral("BILAN")), y);
}

}   // namespace

namespace {

// Balance of 01 D1: charges 1500 + 250, products 2000, class 8 100 (review: 1600 for 601000).
TEST_F(ExercicesDossier, LeResultatEstCalculePuisReprisDuCache)
{
    EXPECT_EQ(ResultatExercice(false), Currency::FromDouble(-150));
    // Review columns asked for while no review is in progress: the plain columns, from the cache.
    EXPECT_EQ(ResultatExercice(true), Currency::FromDouble(-150));
    // Changes the balance behind the cache's back. The next call must still give -150, which
    // proves that it did not read the table again.
    KWEBdd::CreerRequete(FBases.BaseComptaDossier(),
                         QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 1000 WHERE CPT_CODE = '601000'"), false)
        ->ExecSQL();
    EXPECT_EQ(ResultatExercice(false), Currency::FromDouble(-150));
    // Whoever changes the balance has to lower this flag. The next call then computes 1000 + 250 +
    // 100 - 2000 = -650.
    CacheResultatExercice().ResultatAJour = false;
    EXPECT_EQ(ResultatExercice(false), Currency::FromDouble(-650));
    // From here on a review is in progress, so the argument true takes effect: 1600 + 250 + 100 -
    // 2000 = -50.
    DefinirTestRevisionEnCours([] { return true; });
    EXPECT_EQ(ResultatExercice(true), Currency::FromDouble(-50));
    // The cache holds one result and remembers which columns it came from. Asking for the other
    // kind must compute again, otherwise the next line would get -50 instead of -650.
    EXPECT_TRUE(CacheResultatExercice().ResultatRevision);
    EXPECT_EQ(ResultatExercice(false), Currency::FromDouble(-650));
    // The amount is written in cents without a separator and filled with zeros on the left up to
    // the width: 12.34 becomes 1234, then "001234".
    EXPECT_EQ(ConvertirCobol(6, Currency::FromDouble(12.34)), QStringLiteral("001234"));
}

}   // namespace
