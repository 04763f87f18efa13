// The progress dialogue over the stand-in client service, in process and over loopback: amount or
// count, the two follow-up entries, failure lines that let the feed go on, values effective at
// Applique; and its routines (period texts, follow-up level, whether the feed applies).
#include "clientservice/U_DialogueOxaClientAvancement.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"

using kwetest::TTransportOxaClient;

namespace {

// Drives the progress dialogue through its public calls and compares the results with what reached
// the service, read back from the call journal of Controle(). In the first group a test connects a
// dialogue, empties the journal where an exact list of writes is expected, makes its calls, then
// checks return values and, after Applique, the values visible through Proxy(). The later groups
// need no service: tables of cases for the period texts and follow-up levels, then
// AvancementActif, which depends on process-wide records in DataModuleBDDCommun and
// ParametrageCommun that must be set before the call.
class DialogueAvancementOxaClientTest : public kwetest::BancServicesOxaClientTest {
protected:
    std::unique_ptr<oxa::TAvancementOxaClient> AvancementConnecte()
    {
        auto a = std::make_unique<oxa::TAvancementOxaClient>();
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and would not
        // compile in a function that returns a pointer. A failed connection is recorded and the
        // caller still receives the object.
        EXPECT_TRUE(a->Connecter(QStringLiteral("JDUPONT"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"), QStringLiteral("OXA")));
        EXPECT_TRUE(a->DefinirCodeDossier(QStringLiteral("D001")));
        return a;
    }
    // The properties written, in order, as "Name=value" (Decimal and texts as their text).
    QStringList Ecritures()
    {
        QStringList l;
        // Duplicates and order are kept, so a caller can compare the exact sequence. An argument
        // that is not Integer gives its Texte, hence a Decimal keeps its four decimals: 12.5 reads
        // "Montant=12.5000".
        for (const auto& a : Controle().Journal())
            if (a.Operation == QLatin1String("SetPropValue"))
                l << a.Membre + QLatin1Char('=') +
                         (a.Arguments[0].Type == TTypeValeurNET::Integer ? QString::number(a.Arguments[0].Entier) : a.Arguments[0].Texte);
        return l;
    }
};

TEST_P(DialogueAvancementOxaClientTest, MontantOuNombreJamaisLesDeux)
{
    auto avc = AvancementConnecte();
    // Ecritures() reads the journal from its start; emptying it here limits the exact list below
    // to the writes of a single call.
    Controle().ViderJournal();
    EXPECT_EQ(avc->AjouterValeur(u"C1"_qs, u"202403"_qs, u"00012"_qs, u"AC"_qs, 5, u"20240410"_qs, u"20240409"_qs, QString(), 0, 0, QString(),
                                 Currency(0)),
              1);
    // Comparing the whole list also proves an absence: with an amount of 0 and a count of 5,
    // NbRealise is written and Montant is not.
    EXPECT_EQ(Ecritures(), (QStringList{u"CodeProd=C1"_qs, u"AAAAMM=202403"_qs, u"Nic=00012"_qs, u"Journal=AC"_qs, u"DatePrevue=20240410"_qs,
                                        u"DateRealisation=20240409"_qs, u"NbRealise=5"_qs}));
    // No follow-up entry without a sender identity.
    EXPECT_TRUE(Appels(QStringLiteral("AjouteDestinataire")).empty());

    Controle().ViderJournal();
    // Currency::FromRaw takes ten-thousandths: 125000 / 10000 = 12.5. The count of 5 is passed as
    // well, and the non-zero amount wins over it.
    avc->AjouterValeur(u"C2"_qs, u"202403"_qs, QString(), QString(), 5, QString(), QString(), QString(), 0, 0, QString(),
                       Currency::FromRaw(125000));
    const QStringList e = Ecritures();
    EXPECT_TRUE(e.contains(u"Montant=12.5000"_qs)) << e.join(u' ').toStdString();
    EXPECT_FALSE(e.filter(u"NbRealise"_qs).size());

    // Values reach the store only at Applique.
    EXPECT_EQ(avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(0), nullptr);
    // ASSERT, here and on the two pointers, because the lines that follow dereference v1 and v2.
    ASSERT_TRUE(avc->Applique());
    const auto v1 = avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(0);
    // Positions start at 0 and follow the order of sending, so C1 is at 0 and C2 at 1.
    const auto v2 = avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(1);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v1->CodeProd(), QStringLiteral("C1"));
    EXPECT_EQ(v1->NbRealise(), 5);
    EXPECT_EQ(v2->CodeProd(), QStringLiteral("C2"));
    EXPECT_DOUBLE_EQ(double(v2->Montant()), 12.5);
    // The 5 given for C2 was dropped in favour of the amount, so the stored count is 0.
    EXPECT_EQ(v2->NbRealise(), 0);
}

TEST_P(DialogueAvancementOxaClientTest, DeuxSuivisPourUnEnvoiIdentifie)
{
    auto avc = AvancementConnecte();
    Controle().ViderJournal();
    // The non-empty sender identity INFENT001 triggers the follow-up entries. The two states that
    // come after it, 4 and 7, go to two separate entries: 4 with TypeSuivi=1 and 7 with
    // TypeSuivi=2, both for DGFIP.
    avc->AjouterValeur(u"TVA"_qs, u"202402"_qs, QString(), QString(), 1, QString(), QString(), u"INFENT001"_qs, 4, 7, u"DGFIP"_qs, Currency(0));
    ASSERT_EQ(Appels(QStringLiteral("AjouteDestinataire")).size(), 2u);
    QStringList suivis;
    for (const QString& w : Ecritures())
        if (w.startsWith(u"TypeSuivi"_qs) || w.startsWith(u"EtatSuivi"_qs) || w.startsWith(u"idInfent"_qs) || w.startsWith(u"Destinataire"_qs) ||
            w.startsWith(u"Info"_qs))
            suivis << w;
    // The prefix test is case sensitive, so "Info" does not match "idInfent". As no Info entry is
    // expected, the list also shows that none was written.
    EXPECT_EQ(suivis, (QStringList{u"idInfent=INFENT001"_qs, u"TypeSuivi=1"_qs, u"EtatSuivi=4"_qs, u"Destinataire=DGFIP"_qs,
                                   u"idInfent=INFENT001"_qs, u"TypeSuivi=2"_qs, u"EtatSuivi=7"_qs, u"Destinataire=DGFIP"_qs}));
    ASSERT_TRUE(avc->Applique());
    // The result counts what was changed: 1 when identity and recipient match an applied entry, 0
    // when the recipient is unknown. Finding nothing is thus distinct from a service failure,
    // which gives 3.
    EXPECT_EQ(avc->ModifierACS(u"INFENT001"_qs, u"DGFIP"_qs, 9, u"reçu"_qs), 1);
    EXPECT_EQ(avc->ModifierARS(u"INFENT001"_qs, u"AUTRE"_qs, 9, QString()), 0);
}

TEST_P(DialogueAvancementOxaClientTest, EchecsNotesDansLOrdreEtLeFluxContinue)
{
    auto avc = AvancementConnecte();
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("AjouteValeur");
    panne.Message = QStringLiteral("refus du service");
    // The planned failure strikes once, so the next call to the same member succeeds without
    // removing it.
    panne.Fois = 1;
    Controle().Planifier(panne);
    EXPECT_EQ(avc->AjouterValeur(u"C1"_qs, u"202403"_qs, QString(), QString(), 1, QString(), QString(), QString(), 0, 0, QString(), Currency(0)),
              3);
    EXPECT_EQ(avc->AjouterValeur(u"C1"_qs, u"202404"_qs, QString(), QString(), 1, QString(), QString(), QString(), 0, 0, QString(), Currency(0)),
              1);
    // The same record is planned again with another member; message and single occurrence carry
    // over.
    panne.Membre = QStringLiteral("SupprimerValeurs");
    Controle().Planifier(panne);
    EXPECT_EQ(avc->SupprimerValeurs(u"FAM"_qs, u"C9"_qs, u"202401"_qs, u"202412"_qs), 3);
    panne.Membre = QStringLiteral("setAcs");
    Controle().Planifier(panne);
    EXPECT_EQ(avc->ModifierACS(u"X"_qs, u"Y"_qs, 1, QString()), 3);
    // Three calls returned 3 but two lines are expected: the setAcs failure is reported by its
    // return value alone. A line holds the method name and its first two arguments, so the period
    // of the refused deletion does not appear.
    EXPECT_EQ(avc->ListErreur(), (QStringList{u"AjouterValeur: C1 | 202403"_qs, u"SupprimerValeurs: FAM | C9"_qs}));
    // The value sent after the failure is applied.
    ASSERT_TRUE(avc->Applique());
    const auto v = avc->Proxy()->RecupererValeurNonSupprimeeAvecParcours(0);
    ASSERT_NE(v, nullptr);
    // The refused 202403 left nothing behind: position 0 already holds 202404.
    EXPECT_EQ(v->AAAAMM(), QStringLiteral("202404"));
}

TEST_P(DialogueAvancementOxaClientTest, FamilleEnvoieLeTypeSousSonNomDistant)
{
    auto avc = AvancementConnecte();
    Controle().ViderJournal();
    EXPECT_TRUE(avc->AjouterFamille(u"FAM"_qs, u"Famille"_qs, 2, 3));
    // The third argument goes out as Type and the fourth as SousType; swapping them would give
    // Type=3 and fail here.
    EXPECT_EQ(Ecritures(), (QStringList{u"Code=FAM"_qs, u"Libelle=Famille"_qs, u"Type=2"_qs, u"SousType=3"_qs}));
    EXPECT_TRUE(avc->AjouterCode(u"FAM"_qs, u"C1"_qs, u"Code un"_qs, QString(), true, false));
    EXPECT_TRUE(avc->Applique());
    // The code is removed before the family that holds it, and each deletion reports one element.
    EXPECT_EQ(avc->SupprimerCode(u"FAM"_qs, u"C1"_qs), 1);
    EXPECT_EQ(avc->SupprimerCodeFamille(u"FAM"_qs), 1);
    // The object made for each call is freed.
    for (const auto& [h, type] : Controle().Objets())
        EXPECT_EQ(type, QStringLiteral("KWEOxaClientCOM.Avancement.KWEAvancement")) << h;
}

INSTANTIATE_TEST_SUITE_P(Transports, DialogueAvancementOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

// Nom becomes the suffix of the generated test name, so it must be unique within its suite and
// limited to letters, digits and underscores.
struct TCasPeriodeAvancement {
    const char* Nom;
    int Annee, Mois, Jour;
    const char* AAAAMMJJ;
    const char* AAAAMM;
};
KWE_CAS_NOMME(TCasPeriodeAvancement, Nom)

class PeriodeAvancementTest : public testing::TestWithParam<TCasPeriodeAvancement> {};

TEST_P(PeriodeAvancementTest, MoisEtJourSurDeuxChiffres)
{
    const auto& c = GetParam();
    EXPECT_EQ(FormaterAAAAMMJJ(c.Annee, c.Mois, c.Jour), QString::fromLatin1(c.AAAAMMJJ));
    EXPECT_EQ(FormaterAAAAMM(c.Annee, c.Mois), QString::fromLatin1(c.AAAAMM));
}

// 2024, 3, 7 must give "20240307", with a zero before both month and day; December 10 covers
// two-digit values that need none.
INSTANTIATE_TEST_SUITE_P(Cas, PeriodeAvancementTest,
                         testing::Values(TCasPeriodeAvancement{"sept_mars", 2024, 3, 7, "20240307", "202403"},
                                         TCasPeriodeAvancement{"janvier", 2025, 1, 31, "20250131", "202501"},
                                         TCasPeriodeAvancement{"decembre", 2023, 12, 10, "20231210", "202312"}),
                         kwetest::NomDuCas());

struct TCasNiveauSuivi {
    const char* Nom;
    const char* Niveau;
    int Attendu;
};
KWE_CAS_NOMME(TCasNiveauSuivi, Nom)

class NiveauSuiviAvancementTest : public testing::TestWithParam<TCasNiveauSuivi> {};

TEST_P(NiveauSuiviAvancementTest, ComparaisonExacte)
{
    EXPECT_EQ(ConvertirNiveauSuivi(QString::fromLatin1(GetParam().Niveau)), GetParam().Attendu);
}

// The comparison covers the whole text and its case: "a" and "AP" give 0 like the empty text,
// although "A" and "P" are known levels.
INSTANTIATE_TEST_SUITE_P(Cas, NiveauSuiviAvancementTest,
                         testing::Values(TCasNiveauSuivi{"A", "A", 1}, TCasNiveauSuivi{"P", "P", 2}, TCasNiveauSuivi{"T", "T", 3},
                                         TCasNiveauSuivi{"a_minuscule", "a", 0}, TCasNiveauSuivi{"vide", "", 0},
                                         TCasNiveauSuivi{"AP", "AP", 0}),
                         kwetest::NomDuCas());

// With no dossier open the answer is false and no base is asked (none is open here: a query
// would raise).
TEST(AvancementActifTest, FauxSansDossierOuvertSansRequete)
{
    DataModuleBDDCommun()->EnregDossier() = TEnregDossier();
    // The firm's flag is set to yes on purpose, so the false answer can come from the empty
    // dossier record and not from the firm.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
    EXPECT_FALSE(AvancementActif());
}

// On the Jet bases: firm 01 with dossier D1 open, PARAMETRAGE of the firm's accounting base.
struct TCasAvancementActif {
    const char* Nom;
    bool CabinetOxa;
    const char* AdrCode;
    bool ParAvancement;
    bool Attendu;
};
KWE_CAS_NOMME(TCasAvancementActif, Nom)

class AvancementActifBasesTest : public testing::TestWithParam<TCasAvancementActif> {
protected:
    void TearDown() override { ParametrageCommun().OxaClientSQLServeur = FServeur; }
    // Read when the fixture is constructed, before the test body replaces the server name.
    // TearDown puts it back because the setting is shared by the whole process.
    QString FServeur = ParametrageCommun().OxaClientSQLServeur;
};

TEST_P(AvancementActifBasesTest, SelonLeCabinetLeCodeEtLeParametrage)
{
    const auto& c = GetParam();
    kwebases::TDescriptionBase compta = kwebases::DescriptionComptaCabinet();
    compta.Tables.push_back({QStringLiteral("PARAMETRAGE"), QStringLiteral("whether the progress feed applies"), QString(),
                             QStringLiteral("PAR_AVANCEMENT:B")});
    // A single row carries the case's flag; AvancementActif reads it from the firm's accounting
    // base.
    compta.Lignes.push_back({QStringLiteral("PARAMETRAGE"), {{QStringLiteral("PAR_AVANCEMENT"), c.ParAvancement}}});
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::Jet, std::nullopt, kwebases::DescriptionCommun(),
                                           kwebases::DescriptionComptaDossier(), compta);
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    // Written after OuvrirDossier, so these values are in force whatever the opening loaded into
    // the records.
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = c.CabinetOxa ? QLatin1Char('O') : QLatin1Char('N');
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QString::fromLatin1(c.AdrCode);
    EXPECT_EQ(AvancementActif(), c.Attendu);
}

// The first case meets every condition and each other case breaks exactly one, so a false answer
// points to its cause. An address code made of three blanks counts as no code.
INSTANTIATE_TEST_SUITE_P(Cas, AvancementActifBasesTest,
                         testing::Values(TCasAvancementActif{"actif", true, "ADRD1", true, true},
                                         TCasAvancementActif{"parametrage_non", true, "ADRD1", false, false},
                                         TCasAvancementActif{"cabinet_sans_service", false, "ADRD1", true, false},
                                         TCasAvancementActif{"code_adresse_blanc", true, "   ", true, false}),
                         kwetest::NomDuCas());

}   // namespace
