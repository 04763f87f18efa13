// Due dates, analytic lines and automatic analytics of the memory entry builder's lines, on a real
// dossier base: the lists in memory, their copies pending for the synchroniser, the repartition
// keys and the default key, the analytic settings.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Classes 6 carry analytic; 607000 and 622000 are analytic accounts, 607000 on key K3 (three
// rows 33.33/33.33/33.34, automatic), 622000 on key K2 (50/40, automatic); 706000 analytic
// without key; K0 is automatic without rows, KM a manual key.
class AnalytiqueLocale : public ::testing::Test {
protected:
    // Builds the bench from the two shared descriptions, then adds what these tests need in a
    // fixed order: year and settings first, the rows by SQL next, the tables opened and refreshed
    // after them, and the builder last, so that it starts on a finished dossier.
    AnalytiqueLocale() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        // Year N runs from 1 March 2022 to 28 February 2023, so the June 2022 entries of Init fall
        // inside it, and PAR_ED_DEF below is the day before it begins.
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        // The rows go straight to the base by SQL. The percentages matter: K3 adds up to 33.33 +
        // 33.33 + 33.34 = 100, while K2 stops at 50 + 40 = 90, so that a rest of 10 is left to
        // place. PAR_ANA12345 starts at FALSE because the settings tests watch whether it is
        // raised.
        for (const char* sql :
             {"UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_NIV_ANA = 3, PAR_ANA6 = TRUE, "
              "PAR_ANA7 = TRUE, PAR_ANA12345 = FALSE",
              "UPDATE COMPTE SET CPT_ANA = \"O\", CR_CODE = \"K3\" WHERE CPT_CODE = \"607000\"",
              "UPDATE COMPTE SET CPT_ANA = \"O\", CR_CODE = \"K2\" WHERE CPT_CODE = \"622000\"",
              "UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"706000\"",
              "INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES (\"K3\", \"Trois\", TRUE)",
              "INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES (\"K2\", \"Deux\", TRUE)",
              "INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES (\"K0\", \"Vide\", TRUE)",
              "INSERT INTO CLE_REPARTITION (CR_CODE, CR_LIB, CR_AUTO) VALUES (\"KM\", \"Manuelle\", FALSE)",
              "INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_REPARTITION) VALUES (\"K3\", \"A\", 33.33)",
              "INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_REPARTITION) VALUES (\"K3\", \"B\", 33.33)",
              "INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_REPARTITION) VALUES (\"K3\", \"C\", 33.34)",
              "INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_N2, LR_REPARTITION) VALUES (\"K2\", \"P\", \"1\", 50)",
              "INSERT INTO LIGNE_REPARTITION (CR_CODE, LR_N1, LR_N2, LR_REPARTITION) VALUES (\"K2\", \"Q\", \"2\", 40)"})
            TBancCompta::Executer(FBanc.BaseDossier(), QString::fromUtf8(sql));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()})
            if (!t->Active())
                t->Open();
        // The SQL above did not pass through these table objects, so COMPTE and PARAMETRE are
        // refreshed; the tests that change COMPTE by SQL later refresh it again for the same
        // reason.
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TablePARAMETRE()});
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetListMsgGen(&Messages);
        G->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
    }
    TErreurEcriture Init()
    {
        return G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                               TEcrStatut::tesDefaut, 0, 0);
    }
    // Adds a line on day 5 at rate 1 with settlement mode R. The callers fill one side only, Deb
    // or Cre. The builder may split the line in the same call, so a test that wants to give its
    // own analytic lines turns SetAnalytique off first.
    TErreurEcriture AjouterL(const char* Cpt, Currency Deb, Currency Cre)
    {
        return G->_AjouterLigne(5, QString(), QString(), QStringLiteral("Libellé"), Deb, Cre, QString::fromLatin1(Cpt),
                                QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(), QString(), false,
                                Currency(), QString(), QString());
    }
    // The analytic items of line Index as "N1/N2/N3 D|C amount".
    QStringList Analytique(int Index) const
    {
        QStringList r;
        // A line without a list and a line with an empty list both come back as an empty
        // QStringList here; a test that must tell them apart has to look at ListeAnalytique
        // itself.
        const TLigneEcriture l = G->Lignes(Index);
        if (!l.ListeAnalytique)
            return r;
        for (int i = 0; i < l.ListeAnalytique->Count(); ++i) {
            const TAnalytique a = l.ListeAnalytique->Analytique(i);
            // The side comes from ANA_DEB alone: a non-zero debit prints D, and anything else
            // prints C with ANA_CRE. A credit of 50 on V/1 gives "V/1/ C 50", where the empty
            // third level still leaves its slash.
            const bool debit = a.ANA_DEB != Currency();
            r << QStringLiteral("%1/%2/%3 %4 %5")
                     .arg(a.ANA_N1, a.ANA_N2, a.ANA_N3, debit ? QStringLiteral("D") : QStringLiteral("C"),
                          CurrToStr(debit ? a.ANA_DEB : a.ANA_CRE));
        }
        return r;
    }
    int Compter(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), Sql);
        return q->Fields()[0]->AsInteger();
    }
    // Members are destroyed in reverse order: G goes first, then the lists it points to or fills,
    // and the bench with its bases last. Keep G after the others.
    TBancCompta FBanc;
    QStringList Messages;
    std::vector<TErreurEcriture> Codes;   // the control codes, instead of a message box
    std::unique_ptr<TGenererEcritureLocale> G;
};

// ---- Due dates ----

TEST_F(AnalytiqueLocale, EcheancesCodeesDeMoinsQuatreEnDescendantQuelleQueSoitLaLigne)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("411ABC", Currency(100), Currency()), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(100)), eeOk);
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 15), Currency::FromDouble(60.004));
    G->AjouterEcheance(1, EncodeDate(2022, 8, 1), Currency(40), 0, 3, 4, QLatin1Char('C'), true);
    G->_AjouterEcheance(0, EncodeDate(2022, 9, 1), Currency(40), QLatin1Char('V'));
    const TLigneEcriture l0 = G->Lignes(0);
    ASSERT_TRUE(l0.ListeEcheances);
    ASSERT_EQ(l0.ListeEcheances->Count(), 2);
    EXPECT_EQ(l0.ListeEcheances->Echeances(0).ECH_CODE, -4);
    EXPECT_EQ(l0.ListeEcheances->Echeances(0).ECH_MONTANT, Currency(60));   // rounded to the cent
    EXPECT_EQ(l0.ListeEcheances->Echeances(0).ECH_REGL, QLatin1Char('R'));
    EXPECT_EQ(l0.ListeEcheances->Echeances(0).LE_CODE, l0.LE_CODE);
    EXPECT_EQ(l0.ListeEcheances->Echeances(1).ECH_CODE, -6);
    EXPECT_EQ(l0.ListeEcheances->Echeances(1).ECH_REGL, QLatin1Char('V'));
    const TLigneEcriture l1 = G->Lignes(1);
    EXPECT_EQ(l1.ListeEcheances->Echeances(0).ECH_CODE, -5);
    EXPECT_EQ(l1.ListeEcheances->Echeances(0).ECH_BQE_TIERS, 4);
    // Pending copies in the order given; removing the line's due dates leaves them there.
    ASSERT_EQ(G->EcheancesASynchro().size(), 3u);
    EXPECT_EQ(G->EcheancesASynchro()[1].ECH_CODE, -5);
    EXPECT_EQ(G->EcheancesASynchro()[1].LE_CODE, l1.LE_CODE);
    G->SupprimerEcheances(0);
    EXPECT_FALSE(G->Lignes(0).ListeEcheances);
    EXPECT_EQ(G->EcheancesASynchro().size(), 3u);
    // Nothing was written to the dossier base.
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM ECHEANCE")), 0);
}

TEST_F(AnalytiqueLocale, EnModeINUneSecondeEcheanceEstRefusee)
{
    G->SetFichierIN(FBanc.Racine() + QStringLiteral("/ECR.IN"));
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("411ABC", Currency(100), Currency()), eeOk);
    G->_AjouterEcheance(0, EncodeDate(2022, 7, 15), Currency(60));
    try {
        G->_AjouterEcheance(0, EncodeDate(2022, 8, 15), Currency(40));
        // FAIL leaves the test at once, so the checks after the try run only if the second due
        // date was refused.
        FAIL() << "seconde échéance acceptée";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dans un export IN il est impossible d'avoir plusieurs échéances !"));
    }
    EXPECT_EQ(G->Lignes(0).ListeEcheances->Count(), 1);
    EXPECT_TRUE(G->Lignes(0).ListeEcheances->ExportIN());
}

TEST_F(AnalytiqueLocale, EcheanceSurUnIndiceSansLigneLeve)
{
    ASSERT_EQ(Init(), eeOk);
    // Init opens an entry without lines, so index 0 is already out of range; the exception must
    // come before anything is queued.
    EXPECT_THROW(G->_AjouterEcheance(0, EncodeDate(2022, 7, 15), Currency(60)), EGestion);
    EXPECT_TRUE(G->EcheancesASynchro().empty());
}

// ---- Analytic lines given by the caller ----

TEST_F(AnalytiqueLocale, MontantNegatifDonneUnCreditEtLaSectionEstNotee)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(50)), eeOk);
    // _AjouterAnalytique takes one signed amount and picks the side from the sign: -50 becomes a
    // credit of 50 with no debit. The 2 that follows is the quantity.
    G->_AjouterAnalytique(0, QStringLiteral("V"), QStringLiteral("1"), QString(), Currency(-50), Currency(2), Currency());
    EXPECT_EQ(Analytique(0), QStringList{QStringLiteral("V/1/ C 50")});
    const TAnalytique a = G->Lignes(0).ListeAnalytique->Analytique(0);
    EXPECT_EQ(a.ANA_CODE, 0);
    EXPECT_EQ(a.LE_CODE, G->Lignes(0).LE_CODE);
    EXPECT_EQ(a.ANA_CRE_PIV, Currency(50));
    EXPECT_EQ(a.ANA_QTE, Currency(2));
    ASSERT_EQ(G->AnalytiqueASynchro().size(), 1u);
    EXPECT_EQ(G->AnalytiqueASynchro()[0].ANA_CRE, Currency(50));
    ASSERT_TRUE(G->TableSectionDerevASynchro());
    TKWEMemTable& s = *G->TableSectionDerevASynchro();
    EXPECT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(s.FieldByName(QStringLiteral("SECR_N1"))->AsString(), QStringLiteral("V"));
    // The same section again is listed once.
    G->_AjouterAnalytique(0, QStringLiteral("V"), QStringLiteral("1"), QString(), Currency(-1), Currency(), Currency());
    EXPECT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(G->CompteLigneAna().at(G->Lignes(0).LE_CODE), QStringLiteral("706000"));
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE")), 0);
}

TEST_F(AnalytiqueLocale, DebitEtCreditEnsembleOuNulsRefuses)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(50)), eeOk);
    // The builder refuses 1 and 1 as well as 0 and 0 with the same text: exactly one side has to
    // be filled. AjouterAnalytique takes the two sides apart, so unlike the signed form it can be
    // handed both.
    for (const auto& [deb, cre] : {std::pair{Currency(1), Currency(1)}, std::pair{Currency(), Currency()}}) {
        try {
            G->AjouterAnalytique(0, QStringLiteral("V"), QString(), QString(), QString(), deb, cre, false, Currency(),
                                 Currency());
            ADD_FAILURE() << "accepté";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Analytique : impossible de renseigner le débit et le crédit !"));
        }
    }
    EXPECT_TRUE(G->AnalytiqueASynchro().empty());
}

// ---- Automatic analytics ----

struct TCasCle {
    const char* Nom;
    const char* Compte;
    Currency Debit, Credit;
    QStringList Attendu;
};
KWE_CAS_NOMME(TCasCle, Nom)

class CleAutomatique : public AnalytiqueLocale, public ::testing::WithParamInterface<TCasCle> {};

// No analytic method is called: the split happens inside _AjouterLigne, from the key stored on the
// account. An empty Messages shows that the key was found and the default one was not needed.
TEST_P(CleAutomatique, RepartitLaLigneAjoutee)
{
    const TCasCle& c = GetParam();
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL(c.Compte, c.Debit, c.Credit), eeOk);
    EXPECT_EQ(Analytique(0), c.Attendu);
    EXPECT_EQ(G->AnalytiqueASynchro().size(), size_t(c.Attendu.size()));
    EXPECT_TRUE(Messages.isEmpty());
}

// On 100, K3 gives 33.33, 33.33 and 33.34 with nothing left. K2 gives 50 and 40, and the missing
// 10 becomes a third item on the section of the last row, Q/2, beside the 40 instead of added to
// it. The items thus add up to the line's amount in both cases.
INSTANTIATE_TEST_SUITE_P(
    Cles, CleAutomatique,
    ::testing::Values(
        TCasCle{"tiers_egaux_au_debit", "607000", Currency(100), Currency(),
                {QStringLiteral("A// D 33,33"), QStringLiteral("B// D 33,33"), QStringLiteral("C// D 33,34")}},
        TCasCle{"reste_sur_la_derniere_ligne_de_cle_au_credit", "622000", Currency(), Currency(100),
                {QStringLiteral("P/1/ C 50"), QStringLiteral("Q/2/ C 40"), QStringLiteral("Q/2/ C 10")}}),
    kwetest::NomDuCas());

TEST_F(AnalytiqueLocale, CleSansLigneDonneToutLeMontantSansSection)
{
    // K0 is automatic but has no rows, so there is no last row to take a section from: the rest is
    // the whole 80 and lands in one item with three empty levels.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE COMPTE SET CR_CODE = \"K0\" WHERE CPT_CODE = \"706000\""));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()});
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(80)), eeOk);
    EXPECT_EQ(Analytique(0), QStringList{QStringLiteral("// C 80")});
}

TEST_F(AnalytiqueLocale, SansCleAvecSaisieAutoLaCleParDefautEstCreeeUneFois)
{
    // 706000 has no key; with this switch on, the builder falls back on '#ANA', which it creates
    // with one row of 100 when the first line needs it. The second line reuses that key, hence one
    // stored key but two messages, one for each line.
    G->SetSaisieAnaAuto(true);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(80)), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(20)), eeOk);
    EXPECT_EQ(Analytique(0), QStringList{QStringLiteral("#ANA// C 80")});
    EXPECT_EQ(Analytique(1), QStringList{QStringLiteral("#ANA// C 20")});
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM CLE_REPARTITION WHERE CR_CODE = '#ANA'")), 1);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM LIGNE_REPARTITION WHERE CR_CODE = '#ANA' AND "
                                     "LR_REPARTITION = 100 AND LR_N1 = '#ANA'")),
              1);
    const QString message = QStringLiteral("Aucune clé de répartition automatique trouvé pour le compte '706000', "
                                           "utilisation de la clé par défaut '#ANA'");
    EXPECT_EQ(Messages, (QStringList{message, message}));
}

TEST_F(AnalytiqueLocale, CleManuelleSansSaisieAutoNeRepartitRien)
{
    // KM exists but its CR_AUTO is FALSE, and SetSaisieAnaAuto is not called. The line then stays
    // without items, and the fallback key '#ANA' is not created either.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE COMPTE SET CR_CODE = \"KM\" WHERE CPT_CODE = \"706000\""));
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE()});
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(80)), eeOk);
    EXPECT_TRUE(Analytique(0).isEmpty());
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM CLE_REPARTITION WHERE CR_CODE = '#ANA'")), 0);
}

TEST_F(AnalytiqueLocale, LigneQuiADejaDeLAnalytiqueNEstPasRepartie)
{
    ASSERT_EQ(Init(), eeOk);
    TLigneEcriture l;
    l.LE_CODE = KCodeVide;
    l.LE_JOUR = 5;
    l.LE_DEB_ORG = Currency(100);
    l.CPT_CODE = QStringLiteral("607000");
    l.LE_REGL = QLatin1Char('R');
    l.LE_TAUX = 1;
    // The account is on K3, which would give A, B and C. The list has to be attached before
    // AjouterEnregLigne, since that call does the split; finding Z there, the builder leaves it as
    // it is and queues no copy.
    auto liste = std::make_shared<TListeAnalytiqueLocale>();
    liste->AjouterEnregCache({-1, 0, QStringLiteral("Z"), QString(), QString(), Currency(100), Currency(),
                              Currency(100), Currency(), Currency(), Currency()});
    l.ListeAnalytique = liste;
    ASSERT_EQ(G->AjouterEnregLigne(l, -1), eeOk);
    EXPECT_EQ(Analytique(0), QStringList{QStringLiteral("Z// D 100")});
    EXPECT_TRUE(G->AnalytiqueASynchro().empty());
}

TEST_F(AnalytiqueLocale, NePasCalculerAnaOuAnalytiqueFauxLaissentLaLigneSansAnalytique)
{
    ASSERT_EQ(Init(), eeOk);
    // Each switch is tried alone: the first line is added with only NePasCalculerAna on, which is
    // set back before Analytique is turned off for the second. On 607000 the default settings
    // would split both.
    G->SetNePasCalculerAna(true);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    G->SetNePasCalculerAna(false);
    G->SetAnalytique(false);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    EXPECT_TRUE(Analytique(0).isEmpty());
    EXPECT_TRUE(Analytique(1).isEmpty());
}

// ---- Analytic settings ----

TEST_F(AnalytiqueLocale, ParametrageMarqueLesComptesAnalytiquesEtLesClassesUnACinq)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("445660", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(10)), eeOk);
    G->_AjouterAnalytique(0, QStringLiteral("S"), QString(), QString(), Currency(10), Currency(), Currency());
    G->_AjouterAnalytique(1, QStringLiteral("S"), QString(), QString(), Currency(-10), Currency(), Currency());
    G->MAJParametrageAnalytique();
    // The fixture already sets CPT_ANA on 622000, so the count of 2 depends on the call marking
    // 445660. That account is in class 4, which also raises PAR_ANA12345; an account in class 6
    // does not, as the next test shows with 607000.
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_ANA = 'O' AND CPT_CODE IN "
                                     "('445660', '622000')")),
              2);
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE WHERE PAR_ANA12345 = TRUE")), 1);
}

TEST_F(AnalytiqueLocale, ParametrageSansCompteDeClasseUnACinqLaisseLeParametre)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    G->_AjouterAnalytique(0, QStringLiteral("S"), QString(), QString(), Currency(10), Currency(), Currency());
    G->MAJParametrageAnalytique();
    EXPECT_EQ(Compter(QStringLiteral("SELECT COUNT(*) FROM PARAMETRE WHERE PAR_ANA12345 = TRUE")), 0);
}

// ---- Other pending items ----

TEST_F(AnalytiqueLocale, RepartitionTVAEtRevisionsMisesEnAttente)
{
    G->SetAnalytique(false);
    ASSERT_EQ(Init(), eeOk);
    ASSERT_EQ(AjouterL("706000", Currency(), Currency(120)), eeOk);
    // The split is given by line index and stored with the line's code; the two calls after it
    // take codes directly and queue them as given, -9 included, though no line here has that code.
    G->AjouterRepartTVA(0, tedEncaissement, QStringLiteral("V"), QStringLiteral("T20"), Currency(20),
                        EncodeDate(2022, 6, 1));
    G->AjouterPeriodiqueAMettreAJour(G->Lignes(0).LE_CODE);
    G->AjouterVMPAMettreAJour(-9);
    ASSERT_EQ(G->RepartTVAASynchro().size(), 1u);
    const TRepartitionTVA& r = G->RepartTVAASynchro()[0];
    EXPECT_EQ(r.LE_CODE, G->Lignes(0).LE_CODE);
    EXPECT_EQ(r.OPERATION, QStringLiteral("V"));
    EXPECT_EQ(r.TVA_CODE, QStringLiteral("T20"));
    EXPECT_EQ(r.MT, Currency(20));
    EXPECT_EQ(r.DATE_TAUX, EncodeDate(2022, 6, 1));
    EXPECT_EQ(G->ChargePeriodiqueAMaj(), std::vector<int>{G->Lignes(0).LE_CODE});
    EXPECT_EQ(G->VMPAMaj(), std::vector<int>{-9});
}

}  // namespace
