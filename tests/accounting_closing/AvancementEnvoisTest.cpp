// What the accounting progress run sends, read back from the stand-in progress service (in
// process and over loopback) after Applique: entry counts per origin with their monthly total,
// invoice counts, counters, key figures per reference plan, closing dates, declaration families,
// and declaration values carrying the state of the filing found under the shared filter.
#include "accounting/avancement/U_AvancementCompta_Envois.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"

using kwetest::TTransportOxaClient;

namespace {

// Each test calls the sending functions on Avc, then compares what the service holds after Valeurs
// has applied the pending values. Some tests also read the journal of calls kept by the
// controller, for texts and call counts that the values do not show. The client lives for one
// test, between the base fixture's SetUp and TearDown.
class AvancementEnvoisTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        BancServicesOxaClientTest::SetUp();
        Avc = std::make_unique<oxa::TAvancementOxaClient>();
        ASSERT_TRUE(Avc->Connecter(QStringLiteral("JDUPONT"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"), QStringLiteral("OXA")));
        ASSERT_TRUE(Avc->DefinirCodeDossier(QStringLiteral("D001")));
    }
    void TearDown() override
    {
        // The client goes first, while the base fixture it was connected under still exists.
        Avc.reset();
        BancServicesOxaClientTest::TearDown();
    }
    // The values applied, each as "CodeProd AAAAMM Journal Montant DatePrevue DateRealisation" (empty
    // texts left out), sorted: the service keeps no order of arrival.
    QStringList Valeurs()
    {
        // Applies whatever is pending at each call, so a test must send everything it expects
        // before calling.
        EXPECT_TRUE(Avc->Applique());
        QStringList l;
        for (int i = 0;; ++i) {
            const auto v = Avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(i);
            if (!v)
                break;
            // The amount is printed even when it is zero, which explains the "0" in the date-only
            // lines. QString::number keeps six significant digits by default: 250.5 comes out
            // whole, but 1234567 would read 1.23457e+06, so test amounts must stay short.
            QStringList champs{v->CodeProd(), v->AAAAMM(), v->Journal(), QString::number(double(v->Montant())), v->DatePrevue(),
                               v->DateRealisation()};
            champs.removeAll(QString());
            l << champs.join(u' ');
        }
        l.sort();
        return l;
    }
    static QStringList Tri(QStringList l)
    {
        // The expected lines need the order that Valeurs gives, because the comparison is made
        // position by position.
        l.sort();
        return l;
    }
    std::unique_ptr<oxa::TAvancementOxaClient> Avc;
};

TEST_P(AvancementEnvoisTest, UneValeurParOrigineEtLeTotalDuMois)
{
    // Each row holds journal, year, month, origin and count. Origins 1, 7 and 3 have a code of
    // their own; 0 and 42 have none and show up only in the total.
    EnvoyerNombresEcritures(*Avc, {{u"AC"_qs, 2024, 3, 0, 4}, {u"AC"_qs, 2024, 3, 1, 3}, {u"AC"_qs, 2024, 3, 7, 2},
                                   {u"AC"_qs, 2024, 4, 0, 5}, {u"BQ"_qs, 2024, 4, 3, 6}, {u"BQ"_qs, 2024, 4, 42, 1}});
    // NBECR adds up every origin of a journal and month: 4 + 3 + 2 = 9 for AC in March, 6 + 1 = 7
    // for BQ in April.
    EXPECT_EQ(Valeurs(), Tri({u"NBECRIMP 202403 AC 3"_qs, u"NBECRROBOT 202403 AC 2"_qs, u"NBECR 202403 AC 9"_qs,
                                      u"NBECR 202404 AC 5"_qs, u"NBECRBQE 202404 BQ 6"_qs, u"NBECR 202404 BQ 7"_qs}));
}

TEST_P(AvancementEnvoisTest, FacturesVerifieesPuisNonVerifiees)
{
    // An empty flag counts as not verified, so January gives 2 + 1 = 3 beside the 4 verified. The
    // zero count of March produces no value at all.
    EnvoyerNombresFactures(*Avc, {{u"O"_qs, 2024, 1, 4}, {u"N"_qs, 2024, 1, 2}, {QString(), 2024, 1, 1}, {u"N"_qs, 2024, 2, 3},
                                  {u"O"_qs, 2024, 3, 0}});
    EXPECT_EQ(Valeurs(), Tri({u"NbRUVUzev 202401 Vérifiées 4"_qs, u"NbRUVUzev 202401 Non vérif. 3"_qs,
                                      u"NbRUVUzev 202402 Non vérif. 3"_qs}));
}

TEST_P(AvancementEnvoisTest, CompteurSansMoisEtDatePrevueNulle)
{
    // 30/12/1899 is day zero of OLE and Delphi dates. Passed explicitly, it is kept as a due date
    // and read back as 18991230; the next call passes no date and its line has none. Both values
    // fall under month 189912, which stands for "no month".
    EnvoyerCompteur(*Avc, u"NB_BQE_TRAIT"_qs, 0, FormaterAAAAMMJJ(QDate(1899, 12, 30)));
    EnvoyerCompteur(*Avc, u"NB_COMPTE_ATT"_qs, 12);
    EXPECT_EQ(Valeurs(), Tri({u"NB_BQE_TRAIT 189912 0 18991230"_qs, u"NB_COMPTE_ATT 189912 12"_qs}));
}

TEST_P(AvancementEnvoisTest, ChiffresClesSelonLePlan)
{
    // The callback answers per grouping name, and nullopt means that there is no amount for it.
    // Both spellings of the added value are accepted, so the test does not depend on which one the
    // plan uses.
    const auto montants = [](const QString& r) -> std::optional<Currency> {
        if (r == QLatin1String("CA"))
            return Currency(1000);
        // Raw amounts have four decimals: 2505000 is 250.5.
        if (r == QLatin1String("VAL_AJOU") || r == QLatin1String("VAL_AJOUTEE"))
            return Currency::FromRaw(2505000);
        return std::nullopt;
    };
    EXPECT_EQ(RegroupementsChiffresCles(u"AGR"_qs).size(), 6);
    EnvoyerChiffresCles(*Avc, u"AGR"_qs, montants);
    const QStringList agr = Valeurs();
    // Six groupings give six values. Those answered with nullopt are still sent, with amount 0.
    EXPECT_EQ(agr, Tri({u"CLE_CA 189912 1000"_qs, u"CLE_VA 189912 250.5"_qs, u"CLE_EB 189912 0"_qs, u"CLE_RN 189912 0"_qs,
                                u"CLE_AUTO 189912 0"_qs, u"CLE_F_ROUL 189912 0"_qs}));
}

TEST_P(AvancementEnvoisTest, ChiffresClesAutrePlanAvecMargeBrute)
{
    EnvoyerChiffresCles(*Avc, u"BIC"_qs, [](const QString& r) -> std::optional<Currency> {
        // The explicit optional gives the conditional a common type, since a Currency and nullopt
        // have none.
        return r == QLatin1String("MARGE_BRUTE_PROD") ? std::optional<Currency>(Currency(7)) : std::nullopt;
    });
    const QStringList l = Valeurs();
    // One value more than for AGR, whose list has no CLE_MB. Only that line is checked by content.
    EXPECT_EQ(l.size(), 7);
    EXPECT_TRUE(l.contains(u"CLE_MB 189912 7"_qs)) << l.join(u'|').toStdString();
}

TEST_P(AvancementEnvoisTest, DatesDeClotureJusquALaPremiereNulle)
{
    // The null date ends the list: 31/12/2021 comes after it and is not sent, although it is
    // valid.
    EnvoyerDatesCloture(*Avc, QDate(2024, 12, 31), {QDate(2023, 12, 31), QDate(), QDate(2021, 12, 31)});
    EXPECT_EQ(Valeurs(), Tri({u"DATE_CLOTURE 202412 0 20241231"_qs, u"DATE_CLOTURE 202312 0 20231231"_qs}));
}

TEST_P(AvancementEnvoisTest, FamillesDeclareesAvecLeursLibelles)
{
    Controle().ViderJournal();
    EXPECT_TRUE(DeclarerFamilleAvancement(*Avc, u"CE_ECR"_qs));
    // An unknown family is reported by the return value alone; the error list is still empty at
    // the end of the test.
    EXPECT_FALSE(DeclarerFamilleAvancement(*Avc, u"CE_INCONNUE"_qs));
    DeclarerFamilleDeclaration(*Avc, u"CE_EDI-IS"_qs, {u"2572"_qs});
    DeclarerFamilleDeclaration(*Avc, u"CE_EDI-TVA"_qs, {u"TVA (3310-CA3)"_qs});
    QStringList ecrites;
    // The operation is tested first, so Arguments[0] is read only for a property write. Integer
    // properties are left out because the comparison is on text.
    for (const auto& a : Controle().Journal())
        if (a.Operation == QLatin1String("SetPropValue") && a.Arguments[0].Type != TTypeValeurNET::Integer)
            ecrites << a.Membre + u'=' + a.Arguments[0].Texte;
    // Checks presence only: other writes and their order are free. The article depends on the tax,
    // "de l'IS" against "de la TVA".
    for (const QString& attendu :
         {u"Libelle=Nombre d'écritures"_qs, u"Libelle=Nb. d'écritures par journaux"_qs, u"Description=Nombre d'écritures par journaux"_qs,
          u"Libelle=IS"_qs, u"Libelle=IS (2572)"_qs, u"Description=Déclaration de l'IS(2572)"_qs,
          u"Description=Déclaration de la TVA (3310-CA3)"_qs})
        EXPECT_TRUE(ecrites.contains(attendu)) << attendu.toStdString() << " / " << ecrites.join(u'|').toStdString();
    EXPECT_TRUE(Avc->ListErreur().isEmpty());
}

TEST_P(AvancementEnvoisTest, LesCodesDeLaLiasseSontDesDeclarationsDes)
{
    // Ten codes whose description takes the plural "des", the OG tables included.
    const QStringList codes{u"Liasse fiscale(2065)"_qs,   u"Liasse fiscale(2031)"_qs, u"Liasse fiscale(2143)"_qs,
                            u"Liasse fiscale(2139)"_qs,   u"Liasse fiscale(2036)"_qs, u"Liasse fiscale(2036/2031)"_qs,
                            u"Liasse fiscale(2035)"_qs,   u"Liasse fiscale(2072-C)"_qs, u"Liasse fiscale(2072-S)"_qs,
                            u"Tableaux OG"_qs};
    // Keeps the connection's calls in SetUp out of the descriptions collected below.
    Controle().ViderJournal();
    DeclarerFamilleDeclaration(*Avc, u"CE_EDI-LIA"_qs, codes);
    QStringList descriptions, libelles;
    for (const auto& a : Controle().Journal())
        if (a.Operation == QLatin1String("SetPropValue") && a.Membre == QLatin1String("Description"))
            descriptions << a.Arguments[0].Texte;
        else if (a.Operation == QLatin1String("SetPropValue") && a.Membre == QLatin1String("Libelle"))
            libelles << a.Arguments[0].Texte;
    QStringList attendues;
    for (const QString& c : codes)
        attendues << u"Déclaration des "_qs + c;
    for (const QString& d : attendues)
        EXPECT_TRUE(descriptions.contains(d)) << d.toStdString() << " / " << descriptions.join(u'|').toStdString();
    // Runs over every description written, so the singular form must not appear even beside the
    // right one.
    for (const QString& d : descriptions)
        EXPECT_FALSE(d.startsWith(u"Déclaration de la"_qs)) << d.toStdString();
    // The label stays the code itself.
    for (const QString& c : codes)
        EXPECT_TRUE(libelles.contains(c)) << c.toStdString();
}

TEST_P(AvancementEnvoisTest, DeclarationPorteLEnvoiTrouveSousLeFiltre)
{
    // All three filings satisfy the search key below, so the filter and the direction of the index
    // alone decide which one is found.
    TEnvoisEDI envois({{1, u"N1"_qs, QDate(2024, 6, 1), QDate(2024, 6, 20), u"P"_qs, u"1"_qs, u"DGI"_qs, u"CVAE"_qs, u"P"_qs, u"A"_qs, 0},
                       {2, u"N2"_qs, QDate(2024, 6, 1), QDate(2024, 6, 25), u"P"_qs, u"1"_qs, u"DGI"_qs, u"CVAE2"_qs, u"T"_qs, u"X"_qs, 0},
                       {3, u"N3"_qs, QDate(2024, 6, 1), QDate(2024, 6, 28), u"P"_qs, u"1"_qs, u"DGI"_qs, u"IS"_qs, u"A"_qs, u"A"_qs, 0}});
    const auto cle = [](const TEnvoiEDI& e) { return e.TypeDecl == QLatin1String("1") && e.Periode == QDate(2024, 6, 1); };
    // The star matches any ending: CVAE and CVAE2 pass, IS does not. Without the filter, filing 3
    // would win with the highest code.
    envois.Filtrer(u"GET_ROF"_qs, {u"CVAE*"_qs});
    // Descending index: the highest code under the filter.
    const TSuiviEnvoi s = TSuiviEnvoi::Lire(envois.Chercher(cle));
    EXPECT_EQ(s.NumInfent, u"N2"_qs);
    // Filing 2 carries "T" and "X" where filing 1 has "P" and "A"; they are read back as the
    // numbers 0 and 3.
    EXPECT_EQ(s.SuiviACS, 0);
    EXPECT_EQ(s.SuiviARS, 3);
    envois.IndexCroissant();
    // The filter still holds after the change of direction: the same key now stops at the lowest
    // code.
    EXPECT_EQ(TSuiviEnvoi::Lire(envois.Chercher(cle)).NumInfent, u"N1"_qs);
    envois.Filtrer(QString(), {});
    // The predicate rejects everything, so Chercher finds nothing and Lire must turn that into
    // empty texts and zeros.
    const TSuiviEnvoi vide = TSuiviEnvoi::Lire(envois.Chercher([](const TEnvoiEDI&) { return false; }));
    EXPECT_TRUE(vide.NumInfent.isEmpty() && vide.DateDeclaration.isEmpty() && vide.SuiviACS == 0 && vide.SuiviARS == 0);

    EnvoyerDeclaration(*Avc, u"1329AC - 1er acompte"_qs, QDate(2024, 6, 15), s);
    EnvoyerDeclaration(*Avc, u"1447/1447M"_qs, QDate(2025, 4, 30), vide, QString());
    // The month comes from the due date, 15/06/2024 giving 202406, and the last field is filing
    // 2's date. The empty follow-up adds no filing date.
    EXPECT_EQ(Valeurs(), Tri({u"1329AC - 1er acompte 202406 0 20240615 20240625"_qs, u"1447/1447M 202504 0 20250430"_qs}));
    // The filing's follow-up reached the service.
    EXPECT_EQ(Appels(QStringLiteral("AjouteDestinataire")).size(), 2u);
}

TEST_P(AvancementEnvoisTest, InitialisationSupprimeLesMoisDeLExerciceEtLesCompteurs)
{
    for (const char* f : {"CE_ECR", "CE_ECR_RUVUZEV", "CE_CPT_ATT", "CE_CLOTURE"})
        DeclarerFamilleAvancement(*Avc, QString::fromLatin1(f));
    // Origin 6 has its own code, NBECRRUVUZEV, so March 2024 gets two values. The January 2026 row
    // lies outside the fiscal year used below.
    EnvoyerNombresEcritures(*Avc, {{u"AC"_qs, 2024, 3, 6, 2}, {u"AC"_qs, 2026, 1, 0, 5}});
    EnvoyerCompteur(*Avc, u"NB_COMPTE_ATT"_qs, 4);
    EnvoyerDatesCloture(*Avc, QDate(2023, 12, 31), {});
    // The values must be on the service before the initialisation, otherwise there would be
    // nothing to delete.
    ASSERT_TRUE(Avc->Applique());

    AlimenterInitialisationValeurs(*Avc, QDate(2025, 2, 3), QDate(2024, 1, 1), QDate(2024, 12, 31));
    // NBECR of March 2024 and the counter NB_COMPTE_ATT are gone. The closing date of 2023 and the
    // entries of 2026 stay because their months are outside 2024; NBECRRUVUZEV stays although its
    // month is inside. DOS_MAJ_AV is new and carries the run date 03/02/2025 as both due and
    // filing date.
    EXPECT_EQ(Valeurs(), Tri({u"DATE_CLOTURE 202312 0 20231231"_qs, u"DOS_MAJ_AV 189912 0 20250203 20250203"_qs, u"NBECR 202601 AC 5"_qs,
                              u"NBECRRUVUZEV 202403 AC 2"_qs}));
    EXPECT_TRUE(Avc->ListErreur().isEmpty()) << Avc->ListErreur().join(u'|').toStdString();
}

// Runs the whole suite once per transport, with the same expected values for both.
INSTANTIATE_TEST_SUITE_P(Transports, AvancementEnvoisTest, testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace
