// The declaration steps of the progress run against the stand-in progress service (in process
// and over loopback): each value's due date and the filing its search finds under the step's
// filter, read back after Applique.
#include "accounting/avancement/U_AvancementCompta_Declarations.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"

using kwetest::TTransportOxaClient;

namespace {

// A test builds its filings and hands them, with a fiscal year, to an AlimenterEcheances step,
// which leaves its values pending in Avc. Valeurs then applies them and reads them back from the
// service, so an expected line covers both the computed dates and the trip through the service.
// Values add up within a test: a second call to Valeurs returns the earlier ones too.
class AvancementDeclarationsTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the client connects. The ASSERTs below are fatal, so
        // when connecting or choosing the dossier fails, googletest skips the test body.
        BancServicesOxaClientTest::SetUp();
        Avc = std::make_unique<oxa::TAvancementOxaClient>();
        ASSERT_TRUE(Avc->Connecter(QStringLiteral("JDUPONT"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"), QStringLiteral("OXA")));
        ASSERT_TRUE(Avc->DefinirCodeDossier(QStringLiteral("D001")));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the client is destroyed while the base fixture is still up.
        Avc.reset();
        BancServicesOxaClientTest::TearDown();
    }
    // "CodeProd AAAAMM DatePrevue [DateRealisation]" of the values applied, sorted.
    QStringList Valeurs()
    {
        // EXPECT and not ASSERT, because googletest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(Avc->Applique());
        QStringList l;
        for (int i = 0;; ++i) {
            // No count is asked for: the first null value ends the loop.
            const auto v = Avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(i);
            if (!v)
                break;
            QStringList champs{v->CodeProd(), v->AAAAMM(), v->DatePrevue(), v->DateRealisation()};
            // A null QString equals an empty one, so both kinds go. A value without a filing date
            // therefore gives a shorter line, such as "2571 - 2ème acompte 202312 20231215".
            champs.removeAll(QString());
            l << champs.join(u' ');
        }
        l.sort();
        return l;
    }
    static QStringList Tri(QStringList l)
    {
        // Same sort as in Valeurs, so expected lines can be written in reading order and accented
        // codes land in the same place on both sides.
        l.sort();
        return l;
    }
    std::unique_ptr<oxa::TAvancementOxaClient> Avc;
};

const TExerciceAvancement KExerciceCivil{QDate(2024, 1, 1), QDate(2024, 12, 31)};
// Some due dates depend on the closing date: the DAS2 falls on 30/04/2025 for the calendar year
// above and on 28/09/2024 for this one.
const TExerciceAvancement KExerciceDecale{QDate(2023, 7, 1), QDate(2024, 6, 30)};

TEnvoiEDI Envoi(int Code, const char* Rof, const char* TypeEdi, const char* TypeDecl, QDate Periode, QDate Date, int Millesime = 0,
                const char* Dest = "DGI")
{
    // The aggregate is filled by position and its order differs from the parameters': Rof is the
    // second argument but the eighth field. The number derives from the code (3 gives "N3"), and
    // the "A" and "P" texts are the same for every filing built here.
    return TEnvoiEDI{Code, QStringLiteral("N%1").arg(Code), Periode, Date, QString::fromLatin1(TypeEdi), QString::fromLatin1(TypeDecl),
                     QString::fromLatin1(Dest), QString::fromLatin1(Rof), u"A"_qs, u"P"_qs, Millesime};
}

TEST_P(AvancementDeclarationsTest, ImpotSocieteAvecLEnvoiDuSolde)
{
    // The instalment is found by its period, the first day of the due month. The balance has no
    // period and is found by its year, 2024.
    TEnvoisEDI envois({Envoi(1, "IS", "P", "1", QDate(2023, 9, 1), QDate(2023, 9, 14)), Envoi(2, "IS", "P", "S", QDate(), QDate(2024, 10, 2), 2024),
                       // Outside the filter: not taken for the second instalment.
                       Envoi(3, "TS", "P", "2", QDate(2023, 12, 1), QDate(2023, 12, 10))});
    AlimenterEcheancesIS(*Avc, envois, KExerciceDecale);
    // Four instalments for the fiscal year, four for the next one, and the 2572 due on 15/10/2024
    // after the closing of 30/06/2024. Filing 3 has the type and period of the December 2023
    // instalment, so a date on that line would mean that the form filter was lost.
    EXPECT_EQ(Valeurs(), Tri({u"2571 - 1er acompte 202309 20230915 20230914"_qs, u"2571 - 2ème acompte 202312 20231215"_qs,
                              u"2571 - 3ème acompte 202403 20240315"_qs, u"2571 - 4ème acompte 202406 20240615"_qs,
                              u"2571 - 1er acompte 202409 20240915"_qs, u"2571 - 2ème acompte 202412 20241215"_qs,
                              u"2572 202410 20241015 20241002"_qs, u"2571 - 3ème acompte 202503 20250315"_qs,
                              u"2571 - 4ème acompte 202506 20250615"_qs}));
    EXPECT_TRUE(Avc->ListErreur().isEmpty()) << Avc->ListErreur().join(u'|').toStdString();
}

TEST_P(AvancementDeclarationsTest, TaxeSurLesSalairesRythmeInconnuSeulementLAnnuel)
{
    TEnvoisEDI envois({Envoi(1, "TS", "P", "S", QDate(2024, 1, 1), QDate(2025, 1, 9))});
    // With 2 as the last argument no monthly or quarterly value comes out. The filing is matched
    // on the first day of the year, 01/01/2024, while the value is filed under the month of its
    // due date, 202501.
    AlimenterEcheancesTS(*Avc, envois, KExerciceCivil, 2);
    EXPECT_EQ(Valeurs(), (QStringList{u"2502 - Annuel 202501 20250115 20250109"_qs}));
}

TEST_P(AvancementDeclarationsTest, TVASimplifieeAcomptesSousLeFiltreA)
{
    // An instalment filing carries the month before the due month: June 2024 serves the one due on
    // 15/07/2024. November would serve December in the same way, but type X instead of A leaves
    // that instalment undated.
    TEnvoisEDI envois({Envoi(1, "TVA", "T", "A", QDate(2024, 6, 1), QDate(2024, 7, 10)),
                       Envoi(2, "TVA", "T", "X", QDate(2024, 11, 1), QDate(2024, 12, 1)),
                       Envoi(3, "TVA", "T", "N", QDate(2024, 1, 1), QDate(2025, 4, 20))});
    AlimenterEcheancesTVA(*Avc, envois, KExerciceCivil, u"ST"_qs, u"BIC"_qs, {});
    EXPECT_EQ(Valeurs(), Tri({u"TVA (3514 Acompte) 202407 20240715 20240710"_qs, u"TVA (3514 Acompte) 202412 20241215"_qs,
                              u"TVA (3514 Acompte) 202507 20250715"_qs, u"TVA (3514 Acompte) 202512 20251215"_qs,
                              u"TVA (3517-S) 202504 20250430 20250420"_qs}));
}

TEST_P(AvancementDeclarationsTest, LiasseDecaleeEtTableauxOG)
{
    // Filings are matched on the closing date: 30/06/2024 for the tax return, 30/06/2023 for the
    // OG tables of the year before. No OG filing has the period 30/06/2024, so the tables due on
    // 15/10/2024 stay undated.
    TEnvoisEDI envois({Envoi(1, "LIA", "F", "", QDate(2024, 6, 30), QDate(2024, 10, 1)),
                       Envoi(2, "OG", "F", "", QDate(2023, 6, 30), QDate(2023, 10, 3), 0, "OGA75")});
    AlimenterEcheancesLiasses(*Avc, envois, KExerciceDecale, u"Liasse fiscale(2031)"_qs, true);
    EXPECT_EQ(Valeurs(), Tri({u"Liasse fiscale(2031) 202410 20241015 20241001"_qs, u"Tableaux OG 202310 20231015 20231003"_qs,
                              u"Tableaux OG 202410 20241015"_qs}));
}

TEST_P(AvancementDeclarationsTest, TGAPEtTVVI)
{
    // Filing 2 has the right period for the October 2025 instalment but the form TGAP2, while the
    // step is given TGAP1, so that value gets no date. The TVVI filing has no period and is found
    // by its year.
    TEnvoisEDI envois({Envoi(1, "TGAP1", "", "A", QDate(2024, 10, 31), QDate(2024, 10, 20)),
                       Envoi(2, "TGAP2", "", "A", QDate(2025, 10, 31), QDate(2025, 10, 20)),
                       Envoi(3, "TVVI", "P", "D", QDate(), QDate(2024, 5, 2), 2024)});
    AlimenterEcheancesTGAP(*Avc, envois, KExerciceCivil, u"TGAP1"_qs);
    AlimenterEcheancesTVVI(*Avc, envois, KExerciceCivil);
    EXPECT_EQ(Valeurs(), Tri({u"TGAP(2020) - acompte 202410 20241031 20241020"_qs, u"TGAP(2020) - acompte 202510 20251031"_qs,
                              u"TGAPD(2020) 202505 20250531"_qs, u"TVVI(2746) 202405 20240515 20240502"_qs,
                              u"TVVI(2746) 202505 20250515"_qs}));
}

TEST_P(AvancementDeclarationsTest, CETSousLeSeuilRienAuSeuilSeptCodes)
{
    // Filings 1 and 2 share form, type and period, so only the direction of the search decides
    // between 10 and 12 June.
    TEnvoisEDI envois({Envoi(1, "CVAE", "P", "1", QDate(2024, 6, 1), QDate(2024, 6, 10)), Envoi(2, "CVAE", "P", "1", QDate(2024, 6, 1), QDate(2024, 6, 12)),
                       Envoi(3, "CVAE", "P", "D", QDate(2025, 1, 1), QDate(2025, 4, 2))});
    const auto date1327 = [](int y) { return y == 2024 ? u"15/05/2025"_qs : QString(); };
    const auto date1332 = [](int) { return u"xx"_qs; };
    // Against the due date 30/04/2025, 10/04/2024 is more than a year old and 12/05/2024 is less;
    // the latter is the date expected on the 1447 line.
    const QStringList dates1447{u"pas une date"_qs, u"10/04/2024"_qs, u"12/05/2024"_qs};

    // Empties the call journal so that the checks below count only calls made by this step.
    Controle().ViderJournal();
    // The raw amount counts ten-thousandths: 4999999900 is 499,999.99, one cent under the
    // threshold. The second call passes exactly 500,000, which is enough.
    AlimenterEcheancesCET(*Avc, envois, KExerciceCivil, Currency::FromRaw(4999999900), dates1447, date1327, date1332);
    EXPECT_TRUE(Appels(QStringLiteral("AjouteFamille")).empty());
    EXPECT_TRUE(Valeurs().isEmpty());

    AlimenterEcheancesCET(*Avc, envois, KExerciceCivil, Currency(500000), dates1447, date1327, date1332);
    // Seven codes for nine values: the two 1329AC instalments come back for the next year under
    // the same codes.
    EXPECT_EQ(Appels(QStringLiteral("AjouteCode")).size(), 7u);
    // The highest code during the step; the 1329DEF of 2024 found with the next year's period.
    EXPECT_EQ(Valeurs(), Tri({u"1329AC - 1er acompte 202406 20240615 20240612"_qs, u"1329AC - 2nd acompte 202409 20240915"_qs,
                              u"1329DEF 202504 20250430 20250402"_qs, u"1330CVAE 202504 20250430"_qs, u"1447/1447M 202504 20250430 20240512"_qs,
                              u"1327/1327S 202512 20251231 20250515"_qs, u"1332/1332S 202512 20251231"_qs,
                              u"1329AC - 1er acompte 202506 20250615"_qs, u"1329AC - 2nd acompte 202509 20250915"_qs}));
    // Ascending order afterwards.
    const TEnvoiEDI* premier = envois.Chercher([](const TEnvoiEDI& f) { return f.TypeDecl == QLatin1String("1"); });
    // Fatal because the next line dereferences the pointer. Filing 2 also has type "1", so getting
    // code 1 shows that the step put the index back in ascending order.
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(premier->Code, 1);
}

TEST_P(AvancementDeclarationsTest, DAS2AnnuleeParUneDateTropAncienneOuIllisible)
{
    // Without filings, the outcome rests on the form's dates alone.
    TEnvoisEDI envois({});
    Controle().ViderJournal();
    // S = 01/01/2024: the limit is 01/01/2022.
    for (const QStringList& faitLe : {QStringList{u"31/12/2021"_qs}, QStringList{u"pas une date"_qs}, QStringList{QString()}, QStringList{},
                                      QStringList{u"pas une date"_qs, u"31/12/2021"_qs}})
        AlimenterEcheancesDAS2(*Avc, envois, KExerciceCivil, faitLe);
    // The journal covers all five calls of the loop: a refused date stops the step before it
    // declares its family, not just before it sends the value.
    EXPECT_TRUE(Appels(QStringLiteral("AjouteFamille")).empty());
    EXPECT_TRUE(Valeurs().isEmpty());
}

TEST_P(AvancementDeclarationsTest, DAS2DateDuFormulaireDansLAnneeDeLEcheance)
{
    // Filed on 01/03/2025, a date different from the form's 20/03/2025, so the result tells which
    // of the two was used.
    TEnvoisEDI envois({Envoi(1, "X", "A", "D", QDate(2024, 12, 31), QDate(2025, 3, 1))});
    AlimenterEcheancesDAS2(*Avc, envois, KExerciceCivil, {u"20/03/2025"_qs});
    // The form's date replaces the filing's; the other fields come from the filing.
    EXPECT_EQ(Valeurs(), (QStringList{u"DAS2 202504 20250430 20250320"_qs}));
    EXPECT_EQ(Appels(QStringLiteral("AjouteDestinataire")).size(), 2u);
}

TEST_P(AvancementDeclarationsTest, DAS2LaPremiereDateRecevableDesLignesDuFormulaire)
{
    TEnvoisEDI envois({});
    // A text that is no date and a date before the limit 01/01/2022 are passed over; the first
    // date at or after the limit is the filing date, the one after it is not read.
    AlimenterEcheancesDAS2(*Avc, envois, KExerciceCivil, {u"abc"_qs, u"31/12/2021"_qs, u"20/03/2025"_qs, u"21/03/2025"_qs});
    EXPECT_EQ(Valeurs(), (QStringList{u"DAS2 202504 20250430 20250320"_qs}));
}

TEST_P(AvancementDeclarationsTest, DAS2AncienneDateLaissePasserLaValeurSansDate)
{
    TEnvoisEDI envois({});
    // The year starts on 01/07/2023, so the limit is 01/07/2021 and a date equal to it is still
    // accepted. The value is sent, but without that date.
    AlimenterEcheancesDAS2(*Avc, envois, KExerciceDecale, {u"01/07/2021"_qs});
    // E + 90 days for a year not ending on 31 December; the date is not within the year before.
    EXPECT_EQ(Valeurs(), (QStringList{u"DAS2 202409 20240928"_qs}));
}

TEST_P(AvancementDeclarationsTest, TVSSelonLaReformeEtLeFormulaire)
{
    // Fiscal year from 01/10/2015: D0 2015 before the reform (due 30/11/2015), D0 2016 after it
    // (due 15/01/2018, beyond L).
    const TExerciceAvancement ex{QDate(2015, 10, 1), QDate(2016, 9, 30)};
    // The unreadable text does not cancel the value, as it does for the DAS2: the line is expected
    // with 30/09/2015, the day before the fiscal year starts.
    AlimenterEcheancesTVS(*Avc, ex, [](int y) { return y == 2015 ? 1 : 0; }, u"pas une date"_qs);
    EXPECT_EQ(Valeurs(), (QStringList{u"TVS(2855) 201511 20151130 20150930"_qs}));
    AlimenterEcheancesTVS(*Avc, KExerciceCivil, [](int) { return 1; }, u"10/01/2025"_qs);
    // The first line is left from the previous step. In the second, the readable form date
    // 10/01/2025 is used as it stands.
    EXPECT_EQ(Valeurs(), Tri({u"TVS(2855) 201511 20151130 20150930"_qs, u"TVS(2855) 202501 20250115 20250110"_qs}));
}

TEST_P(AvancementDeclarationsTest, Dividendes2561Puis2777SousRCM)
{
    // Filing 3 matches the dividend of 10/09/2024 by type and period but is filed under IS, which
    // makes it the probe for the RCM filter.
    TEnvoisEDI envois({Envoi(1, "RCM", "P", "D", QDate(2024, 6, 20), QDate(2024, 7, 5)), Envoi(2, "IS", "A", "", QDate(2024, 12, 31), QDate(2025, 1, 5), 0, "I"),
                       Envoi(3, "IS", "P", "D", QDate(2024, 9, 10), QDate(2024, 10, 1))});
    // A 2777 is due on the 15th of the month after the payment: 20/06/2024 gives 15/07/2024. For
    // the 2561, the function's 01/02/2025 takes precedence over the 05/01/2025 of filing 2.
    AlimenterEcheancesDividendes(*Avc, envois, KExerciceCivil, [](int y) { return y == 2024 ? QDate(2025, 2, 1) : QDate(); },
                                 {QDate(2024, 6, 20), QDate(2024, 9, 10), QDate(2025, 12, 2)});
    // The 2561 filing date is the generation's; the 2777 of September finds nothing under "RCM*";
    // December 2025's is due beyond L.
    EXPECT_EQ(Valeurs(), Tri({u"DIV(2561) 202502 20250215 20250201"_qs, u"DIV(2777) 202407 20240715 20240705"_qs,
                              u"DIV(2777) 202410 20241015"_qs}));
}

// TEST_P bodies run only through an instantiation. Each one runs once per transport and must give
// the same values on both.
INSTANTIATE_TEST_SUITE_P(Transports, AvancementDeclarationsTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace
