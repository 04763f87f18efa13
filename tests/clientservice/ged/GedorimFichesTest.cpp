// The client, bank, exercise and recipient records the driver sends to the document-management
// program, built from the fixture bases (BasesCommunes_Descriptions.h, AjouterFichesGed) and read
// back field by field against lists worked out from those rows.
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "tests/clientservice/ged/BancFichesGed.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace ged {

namespace {
// The client service as the head-dossier lookup meets it: connected or not, answering a client
// file for ADRG2 or failing.
class TConnexionFichesGed : public TIConnexionFactice {
public:
    // Echoue still connects, since Connecter refuses only for NeSeConnectePas, and the error comes
    // later from GetDossier. The tests can so tell a service that is out of reach, where the
    // record falls back on a local code, from one that breaks during the exchange.
    enum TComportement { Repond, NeSeConnectePas, Echoue };
    explicit TConnexionFichesGed(TComportement Comportement) : FComportement(Comportement) {}
    bool Connecter() override { return FComportement != NeSeConnectePas; }
    TypeIDossier GetDossier(const QString& AdrCode) override
    {
        // This text must come back at the end of the EGestion message checked in
        // EchecDuServiceClientArreteAvecSonMessage, so both have to change together.
        if (FComportement == Echoue)
            throw std::runtime_error("service arrêté");
        TypeIDossier d;
        // A code other than ADRG2 gets a default-built record and no error. OXA-G2 differs from
        // ADRG2 on purpose: the value found in the record shows whether it came from the service
        // or from the dossier's own code.
        if (AdrCode == QLatin1String("ADRG2"))
            d.AdrId = QStringLiteral("OXA-G2");
        return d;
    }

private:
    TComportement FComportement;
};

// Replaces the dialogue factory, so it has to run before the call that builds the record. The
// tests create their bench first and then call this.
void InstallerClientServiceFichesGed(TConnexionFichesGed::TComportement Comportement)
{
    // Comportement is captured by value because the factory is called after this function has
    // returned. Each call hands over a new connection, and both factory arguments are ignored.
    DefinirFabriqueDialogueOxaClient([Comportement](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
        return std::make_unique<TConnexionFichesGed>(Comportement);
    });
}

// The payroll dossier of pay year 2024.
class TPaieFichesGed : public TModuleDonneesPaieDossier {
public:
    bool OuvrirDossier(const QString&, bool, bool, bool) override { return true; }
    void FermerDossier() override {}
    void OuvrirCommun(TAttente*) override {}
    bool EstCommunOuvert() const override { return true; }
    void FermerCommun() override {}
    // The payroll-only exercise test gets its dates from this year: 2024 gives 20240101 to
    // 20241231.
    int Millesime() const override { return 2024; }
    // Building the records may read the pay year but not set it, and a call here fails the running
    // test.
    void DefinirMillesime(int) override { ADD_FAILURE() << "the records never choose the pay year"; }
};

} // namespace

TEST(FicheClientGed, ChampsDuDossierCompletEgalentLaListeDeReference)
{
    TBancFichesGed banc(QStringLiteral("G1"));
    InstallerClientServiceFichesGed(TConnexionFichesGed::Repond);
    banc.Ged.AjouterActionClient(true, false);
    // ASSERT stops the test here when the count is wrong, so Items(0) is read only once the action
    // is known to exist.
    ASSERT_EQ(banc.Ged.Actions().Count(), 1);
    const TAction& a = banc.Ged.Actions().Items(0);
    EXPECT_EQ(a.Action(), aGererClient);
    EXPECT_TRUE(banc.Ged.DossierOK);
    EXPECT_TRUE(banc.Ged.LstErreur.isEmpty());
    // G1 has no ADR_CODE and firm 01 does not work with the central client service.
    EXPECT_EQ(ChampsFicheGed(a.Parametres()),
              (TListeChampsGed{{"TYPE_MAJ", "CREE_MODIF"}, {"ADR_CODE", "01G1"}}));
    // Key of 30002 00550 00001578452: 97 - ((89 x 30002 + 15 x 550 + 3 x 1578452) mod 97) = 23.
    const TListeChampsGed attendu{
        {"SOC_CODE", "SOC1"},
        {"ADR_I_TVA_GROUPE", "1"},
        {"ADR_ID_ASSUJETTI_TVA_GROUPE", "OXA-G2"},
        {"ADR_B_SORTIE_TVA_GROUPE", "TRUE"},
        {"ADR_NUM_TVA_GROUPE", ""},
        {"ADR_NOM", "Société G1 & Fils"},
        {"ADR_PRENOM", ""},
        {"ADR_B_MORALE", "1"},
        {"ADR_ADR1", "5 rue du Port"},
        {"ADR_ADR2", "Quai Nord"},
        {"ADR_ADR3", "Bât. C"},
        {"ADR_VILLE", "NANTES"},
        {"POSTAL_CODE", "44000"},
        {"ADR_TEL1", "0400000001"},
        {"ADR_TEL2", "0600000002"},
        {"ADR_FAX", "0240000003"},
        {"ADR_EMAIL", "d1@client.fr"},
        {"ADR_MEMO_1", "Client fidèle"},
        {"NAF_CODE", "6920Z"},
        {"ADR_JUR_CODE_INSEE", "5499"},
        {"ADR_SIRET", "98765432100017"},
        {"ADR_TYP_REG", "P1"},
        {"ADR_REG_FISCAL", "RN"},
        {"ADR_IMPOSITION", "IS"},
        {"ADR_FRP", "FRP44"},
        {"ADR_CDI", "44"},
        {"ADR_INSP", "101"},
        {"ADR_TVA_REG", "RM"},
        {"ADR_PROFESSION", "Négoce"},
        {"ADR_NUMTVA", "FR45987654321"},
        {"ADR_NUMCOMPTE", "411G1"},
        {"TITRE_LIBELLE", "SAS"},
        {"ADR_CODE_MERE", "MERE1"},
        {"ADR_I_TYPEINT_FISC", "3"},
        {"ADR_B_SSF", "1"},
        {"ADR_DOSSCPTA", "01G1"},
        {"ADR_DOSSPAIE", "01G1"},
        {"ADR_OGA_NUMADHR", "ADH-77"},
        {"ADR_OGA_DATE", "20190101"},
        {"ADR_CODE_OGA", "OGA9"},
        {"ADR_CODE_SIE", "SIE35"},
        {"ADR_CODE_CONSEIL", "CONS1"},
        {"ADR_RIB", "30002 00550 00001578452 23"},
        {"ADR_IBAN", "FR7630002005500000157845Z02"},
        {"ADR_BIC", "CRLYFRPP"},
        {"ADR_NOMBANQ", "Crédit Lyonnais Agence Centre-"},
        {"ADR_AD1BANQ", "8 place Royale"},
        {"ADR_VILLBANQ", "44000 NANTES"},
        {"RUM", "RUM-01&3"},
        {"DATE_RUM", "15/03/2021"},
        {"DATE_FRST", "29/03/2021"},
    };
    // Whole lists are compared, so an extra or missing field fails as surely as a wrong value.
    // ADR_NOMBANQ holds the first 30 characters of the 35-character label "Crédit Lyonnais Agence
    // Centre-Ville". DATE_RUM and DATE_FRST are written dd/mm/yyyy here, while the bank record
    // carries the same dates as yyyymmdd. In the RIB key the weighted sum is 7413784, which leaves
    // 74 modulo 97, and 97 - 74 = 23.
    EXPECT_EQ(ChampsFicheGed(a.Rubriques()), attendu);
    // The value holding "&" is escaped once in the request.
    EXPECT_TRUE(LignesDemande(banc.Ged.Actions()).contains(QStringLiteral("<ADR_NOM>Société G1 &amp; Fils</ADR_NOM>")));
}

// One dossier and one field per row, for values that the complete G1 record doesn't show.
// GoogleTest accepts only letters, digits and underscores in case names and wants them unique in
// the suite, so Nom keeps to that.
struct TCasChampClientGed {
    const char* Nom;
    const char* Dossier;
    const char* Rubrique;
    // An empty string is a different expectation from nullptr: the field is then present with no
    // value.
    const char* Attendu;   // nullptr: the field is absent
};
KWE_CAS_NOMME(TCasChampClientGed, Nom)

class ChampClientGed : public testing::TestWithParam<TCasChampClientGed> {};

TEST_P(ChampClientGed, ValeurDuCas)
{
    const TCasChampClientGed& c = GetParam();
    TBancFichesGed banc(QString::fromLatin1(c.Dossier));
    banc.Ged.AjouterActionClient(true, false);
    ASSERT_EQ(banc.Ged.Actions().Count(), 1);
    // The optional keeps an absent field (nullopt) apart from an empty one, and the two branches
    // below rely on that.
    const std::optional<QString> v = ValeurFicheGed(banc.Ged.Actions().Items(0).Rubriques(), QString::fromLatin1(c.Rubrique));
    if (c.Attendu)
        EXPECT_EQ(v, std::optional<QString>(QString::fromUtf8(c.Attendu)));
    else
        EXPECT_EQ(v, std::nullopt);
}

// The rows fix which gaps drop a field and which leave it empty. Bank zero removes ADR_RIB and
// ADR_IBAN altogether, while a SIREN of eight digits still sends ADR_NUMTVA, with no value.
// ADR_I_TYPEINT_FISC is absent without a tax group and 2 for the head of one; the G1 record, which
// names a head in ADR_CODE_MERE, has 3.
INSTANTIATE_TEST_SUITE_P(
    Cas, ChampClientGed,
    testing::Values(TCasChampClientGed{"nom_vide_donne_dossier_et_code", "0042", "ADR_NOM", "Dossier 0042"},
                    TCasChampClientGed{"siren_de_huit_chiffres_sans_numero_tva", "0042", "ADR_NUMTVA", ""},
                    TCasChampClientGed{"banque_zero_sans_rib", "0042", "ADR_RIB", nullptr},
                    TCasChampClientGed{"banque_zero_sans_iban", "0042", "ADR_IBAN", nullptr},
                    TCasChampClientGed{"groupe_n", "0042", "ADR_I_TVA_GROUPE", "0"},
                    TCasChampClientGed{"groupe_a_numero_du_groupe", "D1", "ADR_NUM_TVA_GROUPE", "FR"},
                    TCasChampClientGed{"personne_physique", "D1", "ADR_B_MORALE", "0"},
                    TCasChampClientGed{"sans_groupe_fiscal", "D1", "ADR_I_TYPEINT_FISC", nullptr},
                    TCasChampClientGed{"mere_de_groupe_fiscal", "D2", "ADR_I_TYPEINT_FISC", "2"}),
    kwetest::NomDuCas());

struct TCasDateOgaGed {
    const char* Nom;
    // The text as it is stored for the dossier, blanks included, before it is read as a year or a
    // date.
    const char* Annee;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasDateOgaGed, Nom)

class DateOgaGed : public testing::TestWithParam<TCasDateOgaGed> {};

TEST_P(DateOgaGed, AnneeOuDateOuRien)
{
    // The accounting module is needed: without it the OGA fields are left out, as the payroll-only
    // test below shows, and there would be no ADR_OGA_DATE to read.
    TBancFichesGed banc(QStringLiteral("0042"), {aCompta}, QString::fromLatin1(GetParam().Annee));
    banc.Ged.AjouterActionClient(false, false);
    EXPECT_EQ(ValeurFicheGed(banc.Ged.Actions().Items(0).Rubriques(), QStringLiteral("ADR_OGA_DATE")),
              std::optional<QString>(QString::fromLatin1(GetParam().Attendu)));
}

// Four digits mean 1 January of that year, so "2019" gives 20190101. A full date is read despite
// the blanks around it. 30/12/1899 is day zero of the Delphi date type and counts as no date.
// "ABCD" has the length of a year but isn't a number. In the last three rows the field stays
// present and empty.
INSTANTIATE_TEST_SUITE_P(Cas, DateOgaGed,
                         testing::Values(TCasDateOgaGed{"annee_seule_premier_janvier", "2019", "20190101"},
                                         TCasDateOgaGed{"date_complete", " 15/03/2020 ", "20200315"},
                                         TCasDateOgaGed{"date_nulle", "30/12/1899", ""},
                                         TCasDateOgaGed{"quatre_lettres", "ABCD", ""},
                                         TCasDateOgaGed{"vide", "", ""}),
                         kwetest::NomDuCas());

TEST(FicheClientGed, SansComptabiliteNiLesChampsOgaNiDossierComptable)
{
    // With payroll alone, the two accounting fields behave differently: ADR_OGA_NUMADHR
    // disappears, while ADR_DOSSCPTA is still sent but empty. ADR_DOSSPAIE keeps the firm code
    // followed by the dossier code, 01 and GP.
    TBancFichesGed banc(QStringLiteral("GP"), {aPaie});
    banc.Ged.AjouterActionClient(true, false);
    const TListeBalise& r = banc.Ged.Actions().Items(0).Rubriques();
    EXPECT_EQ(ValeurFicheGed(r, QStringLiteral("ADR_OGA_NUMADHR")), std::nullopt);
    EXPECT_EQ(ValeurFicheGed(r, QStringLiteral("ADR_DOSSCPTA")), std::optional<QString>(QString()));
    EXPECT_EQ(ValeurFicheGed(r, QStringLiteral("ADR_DOSSPAIE")), std::optional<QString>(QStringLiteral("01GP")));
    EXPECT_TRUE(banc.Ged.EstDossierPaieSeule());
}

TEST(FicheClientGed, DossierMereInconnuRaccourcitLaFicheEtLaSignale)
{
    TBancFichesGed banc(QStringLiteral("G3"));
    InstallerClientServiceFichesGed(TConnexionFichesGed::Repond);
    banc.Ged.AjouterActionClient(true, false);
    // An unknown head dossier is reported through DossierOK and LstErreur and throws nothing, so a
    // caller has to look at both after the call. The record stops after SOC_CODE, the one field it
    // still holds.
    EXPECT_FALSE(banc.Ged.DossierOK);
    ASSERT_EQ(banc.Ged.Actions().Count(), 1) << "the shortened record is sent all the same";
    EXPECT_EQ(ChampsFicheGed(banc.Ged.Actions().Items(0).Rubriques()), (TListeChampsGed{{"SOC_CODE", "SOC1"}}));
    EXPECT_EQ(banc.Ged.LstErreur,
              QStringList{QStringLiteral("Le dossier mère du groupe TVA assujetti sur le dossier G3 \r\nn'existe pas sur "
                                         "OxaClient. La création/mise à jour du dossier est impossible.")});
}

// Comportement has no effect when SansFabrique is true, so the Repond in the last row is only
// there to fill the field.
struct TCasDossierMereGed {
    const char* Nom;
    TConnexionFichesGed::TComportement Comportement;
    bool SansFabrique;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasDossierMereGed, Nom)

class DossierMereGed : public testing::TestWithParam<TCasDossierMereGed> {};

TEST_P(DossierMereGed, IdentifiantDuGroupe)
{
    const TCasDossierMereGed& c = GetParam();
    TBancFichesGed banc(QStringLiteral("G1"));
    // Leaving the factory out and installing one that refuses to connect are two separate paths.
    // Both must end with the head dossier's own code, ADRG2, and neither counts as an error of the
    // service.
    if (!c.SansFabrique)
        InstallerClientServiceFichesGed(c.Comportement);
    banc.Ged.AjouterActionClient(false, false);
    EXPECT_EQ(ValeurFicheGed(banc.Ged.Actions().Items(0).Rubriques(), QStringLiteral("ADR_ID_ASSUJETTI_TVA_GROUPE")),
              std::optional<QString>(QString::fromLatin1(c.Attendu)));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DossierMereGed,
    testing::Values(TCasDossierMereGed{"fiche_du_service_client", TConnexionFichesGed::Repond, false, "OXA-G2"},
                    TCasDossierMereGed{"service_non_connecte_code_du_dossier", TConnexionFichesGed::NeSeConnectePas, false, "ADRG2"},
                    TCasDossierMereGed{"sans_service_code_du_dossier", TConnexionFichesGed::Repond, true, "ADRG2"}),
    kwetest::NomDuCas());

// The head dossier is looked for in the dossier's own firm: firm 03's dossier headed by "G2",
// which only firm 01 has, is headed by no known dossier.
TEST(FicheClientGed, DossierMereChercheDansLeCabinetDuDossier)
{
    // The firm is the last argument, so the OGA year before it has to be given too, though this
    // test doesn't look at it.
    TBancFichesGed banc(QStringLiteral("H1"), {aCompta, aPaie}, QStringLiteral("2019"), QStringLiteral("03"));
    // The row is changed after the bench has been built and before the record is, because the head
    // dossier is read while the client action is being added.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("UPDATE DOSSIER SET DOS_TYPE_AU = 'M', DOS_AU = 'G2' WHERE (CAB_CODE = '03') AND (DOS_CODE = 'H1')"));
    // With no connection, a head dossier that is found gives its own code. A search that strayed
    // into firm 01 would therefore show up as ADRG2 in the field, instead of being hidden behind
    // the service's answer.
    InstallerClientServiceFichesGed(TConnexionFichesGed::NeSeConnectePas);
    banc.Ged.AjouterActionClient(false, false);
    EXPECT_EQ(ValeurFicheGed(banc.Ged.Actions().Items(0).Rubriques(), QStringLiteral("ADR_ID_ASSUJETTI_TVA_GROUPE")), std::nullopt)
        << "not firm 01's ADRG2";
    EXPECT_FALSE(banc.Ged.DossierOK);
    ASSERT_EQ(banc.Ged.LstErreur.size(), 1);
    // The message names the dossier being sent, H1, and not the head dossier G2 that could not be
    // found.
    EXPECT_TRUE(banc.Ged.LstErreur[0].startsWith(QStringLiteral("Le dossier mère du groupe TVA assujetti sur le dossier H1")));
}

TEST(FicheClientGed, EchecDuServiceClientArreteAvecSonMessage)
{
    TBancFichesGed banc(QStringLiteral("G1"));
    // The service connects and then throws, so there is no fallback on ADRG2 as there is when the
    // connection is refused: the whole call is given up.
    InstallerClientServiceFichesGed(TConnexionFichesGed::Echoue);
    try {
        banc.Ged.AjouterActionClient(true, false);
        // Reached only if nothing was thrown. An exception of another type passes the catch below
        // and GoogleTest reports it as a failure, so the test also fixes the type.
        FAIL() << "EGestion expected";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur lors de la communication avec OxaClient ! service arrêté"));
    }
    // The action must not stay in the list half built, otherwise an incomplete record would go out
    // with the next request.
    EXPECT_EQ(banc.Ged.Actions().Count(), 0);
}

TEST(FicheClientGed, SocieteChoisieUneFoisSinonAbandonSilencieux)
{
    TBancFichesGed banc(QStringLiteral("0042"));
    // The bench must start without a company here, because a code already present would keep
    // ChoisirSocieteOxa from being called.
    banc.Ged.CodeSocieteOxa.clear();
    int appels = 0;
    // Returning false means the user gave up. The call then ends with EAbort, the exception that
    // VCL applications don't display, and no action is added. Both callbacks count in the same
    // variable.
    banc.Ged.ChoisirSocieteOxa = [&appels](QString&) {
        ++appels;
        return false;
    };
    EXPECT_THROW(banc.Ged.AjouterActionClient(false, false), EAbort);
    EXPECT_EQ(banc.Ged.Actions().Count(), 0);
    banc.Ged.ChoisirSocieteOxa = [&appels](QString& Code) {
        ++appels;
        Code = QStringLiteral("S7");
        return true;
    };
    banc.Ged.AjouterActionClient(false, false);
    banc.Ged.AjouterActionClient(false, false);
    // Three calls give two questions: the first is refused, the second answers S7, and the third
    // finds S7 already kept. Items(1) below is the record of that third call, so its SOC_CODE
    // shows that the choice was remembered.
    EXPECT_EQ(appels, 2) << "asked again only while no company is chosen";
    EXPECT_EQ(ValeurFicheGed(banc.Ged.Actions().Items(1).Rubriques(), QStringLiteral("SOC_CODE")),
              std::optional<QString>(QStringLiteral("S7")));
}

struct TCasTypeMajGed {
    const char* Nom;
    const char* Dossier;
    bool Forcer;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasTypeMajGed, Nom)

class TypeMajGed : public testing::TestWithParam<TCasTypeMajGed> {};

// Without Forcer, the dossier's client code decides: G2 has one and gives CREE, G1 has none and
// gives CREE_MODIF. Forcer gives CREE_MODIF even for G2.
TEST_P(TypeMajGed, RegleDeMiseAJour)
{
    TBancFichesGed banc(QString::fromLatin1(GetParam().Dossier));
    EXPECT_EQ(TexteTypeMAJ(banc.Ged.TypeMajClient(GetParam().Forcer)), QString::fromLatin1(GetParam().Attendu));
}

INSTANTIATE_TEST_SUITE_P(Cas, TypeMajGed,
                         testing::Values(TCasTypeMajGed{"code_client_connu_cree", "G2", false, "CREE"},
                                         TCasTypeMajGed{"sans_code_client_cree_modif", "G1", false, "CREE_MODIF"},
                                         TCasTypeMajGed{"force_cree_modif", "G2", true, "CREE_MODIF"}),
                         kwetest::NomDuCas());

TEST(BanquesGed, UneActionParBanqueDuCabinetEtSeulesCellesCiMarquees)
{
    TBancFichesGed banc(QStringLiteral("G1"));
    banc.Ged.AjouterActionsBanques(false);
    ASSERT_EQ(banc.Ged.Actions().Count(), 2);
    // The test doesn't rely on the order of the two actions. It sorts them by DEFAUT_B_BANQUE, "1"
    // going to b3 and the rest to b4. If both fell on the same side, one pointer would stay null
    // and the ASSERT after the loop would stop the test before it is used.
    const TAction* b3 = nullptr;
    const TAction* b4 = nullptr;
    for (int i = 0; i < 2; ++i) {
        const TAction& a = banc.Ged.Actions().Items(i);
        EXPECT_EQ(a.Action(), aBanque);
        (ValeurFicheGed(a.Parametres(), QStringLiteral("DEFAUT_B_BANQUE")) == QStringLiteral("1") ? b3 : b4) = &a;
    }
    ASSERT_TRUE(b3 && b4) << "one dossier bank, one other";
    // Compared with the client record, ADR_CODE is the bare dossier code G1 and not 01G1, the RIB
    // parts are joined by dots and not spaces, and the label is sent in full, without the cut at
    // 30 characters.
    EXPECT_EQ(ChampsFicheGed(b3->Parametres()),
              (TListeChampsGed{{"TYPE_MAJ", "CREE_MODIF"},
                               {"ADR_CODE", "G1"},
                               {"REL_RIB", "30002.00550.00001578452.23"},
                               {"REL_IBAN", "FR7630002005500000157845Z02"},
                               {"REL_LIBELLE", "Crédit Lyonnais Agence Centre-Ville"},
                               {"BQ_CLT_DOMICILIATION", "CL Nantes Centre"},
                               {"DEFAUT_B_BANQUE", "1"}}));
    EXPECT_EQ(ChampsFicheGed(b3->Rubriques()), (TListeChampsGed{{"BQ_CLT_ADR1", "8 place Royale"},
                                                                 {"BQ_CLT_ADR2", "Centre"},
                                                                 {"BQ_CLT_ADR3", "Guichet 2"},
                                                                 {"BQ_CLT_CP", "44000"},
                                                                 {"BQ_CLT_VILLE", "NANTES"},
                                                                 {"REL_BIC", "CRLYFRPP"},
                                                                 {"RELTYPE_CODE", ""},
                                                                 {"RUM", "RUM-01&3"},
                                                                 {"DATE_RUM", "20210315"},
                                                                 {"DATE_FRST", "20210329"}}));
    // 30002 00550 12345678901: 97 - ((89 x 30002 + 15 x 550 + 3 x 12345678901) mod 97) = 67.
    EXPECT_EQ(ValeurFicheGed(b4->Parametres(), QStringLiteral("REL_RIB")),
              std::optional<QString>(QStringLiteral("30002.00550.12345678901.67")));
    EXPECT_EQ(ValeurFicheGed(b4->Parametres(), QStringLiteral("BQ_CLT_DOMICILIATION")),
              std::optional<QString>(QStringLiteral("Banque Postale")))
        << "a blank domiciliation gives the label";
    // A bank without a mandate date still sends DATE_RUM, with no value.
    EXPECT_EQ(ValeurFicheGed(b4->Rubriques(), QStringLiteral("DATE_RUM")), std::optional<QString>(QString()));

    // Adding the bank actions also writes to the base: BQE_RECUP_OXA is set on the banks that were
    // sent. The rows are read back in a fixed order so that they can be compared as one list. Bank
    // code 3 exists in firms 01 and 02, so an update that left out the firm would turn 02/3 to 1.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT CAB_CODE, BQE_CODE, BQE_RECUP_OXA FROM BANQUE ORDER BY CAB_CODE, BQE_CODE"));
    QStringList marques;
    for (; !q->Eof(); q->Next())
        marques << q->FieldByName(QStringLiteral("CAB_CODE"))->AsString() + QLatin1Char('/') +
                       q->FieldByName(QStringLiteral("BQE_CODE"))->AsString() + QLatin1Char('=') +
                       (q->FieldByName(QStringLiteral("BQE_RECUP_OXA"))->AsBoolean() ? QLatin1Char('1') : QLatin1Char('0'));
    EXPECT_EQ(marques, (QStringList{QStringLiteral("01/3=1"), QStringLiteral("01/4=1"), QStringLiteral("02/3=0"),
                                   QStringLiteral("03/5=0")}))
        << "another firm's bank of the same dossier code stays unsent";
}

TEST(ExercicesGed, AvecComptabiliteDeNMoinsDeuxANPlusUnEnChaine)
{
    TBancFichesGed banc(QStringLiteral("G1"), {aCompta});
    EXPECT_EQ(DernierExerciceExistant(), tegNM2) << "N-3 has no end date";
    // The years come oldest first, and EXO_CODE_PRECEDENT links them by the end year of the one
    // before: N-2 ends on 30/06/2022, so N-1 carries 2022. N-2 carries an empty code, as N-3 has
    // no dates. Only the closed years have EXO_DATE_CLOTURE, equal to their end date. Year N has
    // no EXO_B_CLOTURE at all, while N+1 sends it as 0. N+1 starts the day after N ends and lasts
    // a year, 01/07/2024 to 30/06/2025.
    banc.Ged.AjouterActionsExercices();
    // Year N of the dossier: 01/07/2023 - 30/06/2024; N-1 and N-2 from the parameter row.
    const std::vector<TListeChampsGed> attendu{
        {{"EXO_DATE_DEB", "20210701"}, {"EXO_DATE_FIN", "20220630"}, {"EXO_B_COURANT", "0"}, {"EXO_B_CLOTURE", "1"},
         {"EXO_DATE_CLOTURE", "20220630"}, {"EXO_CODE_PRECEDENT", ""}},
        {{"EXO_DATE_DEB", "20220701"}, {"EXO_DATE_FIN", "20230630"}, {"EXO_B_COURANT", "0"}, {"EXO_B_CLOTURE", "1"},
         {"EXO_DATE_CLOTURE", "20230630"}, {"EXO_CODE_PRECEDENT", "2022"}},
        {{"EXO_DATE_DEB", "20230701"}, {"EXO_DATE_FIN", "20240630"}, {"EXO_B_COURANT", "1"}, {"EXO_CODE_PRECEDENT", "2023"}},
        {{"EXO_DATE_DEB", "20240701"}, {"EXO_DATE_FIN", "20250630"}, {"EXO_B_COURANT", "0"}, {"EXO_B_CLOTURE", "0"},
         {"EXO_CODE_PRECEDENT", "2024"}},
    };
    // The loop uses the same index in attendu, so the counts have to match before it starts.
    ASSERT_EQ(banc.Ged.Actions().Count(), int(attendu.size()));
    for (int i = 0; i < banc.Ged.Actions().Count(); ++i) {
        const TAction& a = banc.Ged.Actions().Items(i);
        EXPECT_EQ(a.Action(), aExercice);
        EXPECT_EQ(ChampsFicheGed(a.Parametres()), (TListeChampsGed{{"ADR_CODE", "01G1"}, {"TYPE_MAJ", "CREE_MODIF"}}));
        EXPECT_EQ(ChampsFicheGed(a.Rubriques()), attendu[size_t(i)]) << "exercise " << i;
    }
}

TEST(ExercicesGed, DossierPaieSeuleUneAnneeSocialeSansCloture)
{
    TBancFichesGed banc(QStringLiteral("GP"), {aPaie});
    TPaieFichesGed paie;
    TModulesDonneesDossier modules;
    // Only the address of paie is stored, so the object has to stay alive while the exercises are
    // built.
    modules.Paie = &paie;
    DefinirModulesDonneesDossier(modules);
    banc.Ged.AjouterActionsExercices();
    ASSERT_EQ(banc.Ged.Actions().Count(), 1);
    // The year is marked current and carries no closing field and no EXO_CODE_PRECEDENT, since
    // there is no chain of years to follow.
    EXPECT_EQ(ChampsFicheGed(banc.Ged.Actions().Items(0).Rubriques()),
              (TListeChampsGed{{"EXO_DATE_DEB", "20240101"}, {"EXO_DATE_FIN", "20241231"}, {"EXO_B_COURANT", "1"}}));
}

struct TCasExerciceDeDateGed {
    const char* Nom;
    // Only Annee is tested for zero. The order is day, month, year, as in the written dates, while
    // EncodeDate takes the year first.
    int Jour, Mois, Annee;   // 0: the zero date
    TExerciceGED Attendu;
};
KWE_CAS_NOMME(TCasExerciceDeDateGed, Nom)

class ExerciceDeDateGed : public testing::TestWithParam<TCasExerciceDeDateGed> {};

TEST_P(ExerciceDeDateGed, IndexDeLAnneeQuiContientLaDate)
{
    const TCasExerciceDeDateGed& c = GetParam();
    TBancFichesGed banc(QStringLiteral("G1"), {aCompta});
    EXPECT_EQ(int(banc.Ged.ExerciceDeDate(c.Annee ? EncodeDate(c.Annee, c.Mois, c.Jour) : NullDate)), int(c.Attendu));
}

// For G1 the dated years run without a gap from 01/07/2021 to 30/06/2025, and both ends of a year
// belong to it: 30/06/2023 is still N-1 and 01/07/2023 is already N. One day past the end,
// 01/07/2025, gives tegNonAffecte, as do a date before the first dated year and the zero date.
INSTANTIATE_TEST_SUITE_P(Cas, ExerciceDeDateGed,
                         testing::Values(TCasExerciceDeDateGed{"annee_suivante", 15, 8, 2024, tegNP1},
                                         TCasExerciceDeDateGed{"fin_de_l_annee_suivante_incluse", 30, 6, 2025, tegNP1},
                                         TCasExerciceDeDateGed{"debut_de_n_inclus", 1, 7, 2023, tegN},
                                         TCasExerciceDeDateGed{"fin_de_n_moins_un_incluse", 30, 6, 2023, tegNM1},
                                         TCasExerciceDeDateGed{"n_moins_deux", 1, 1, 2022, tegNM2},
                                         TCasExerciceDeDateGed{"annee_sans_dates", 1, 1, 2020, tegNonAffecte},
                                         TCasExerciceDeDateGed{"apres_n_plus_un", 1, 7, 2025, tegNonAffecte},
                                         TCasExerciceDeDateGed{"date_nulle", 0, 0, 0, tegNonAffecte}),
                         kwetest::NomDuCas());

TEST(DestinatairesGed, UneFicheParDestinataireDesQuatreTypes)
{
    TBancFichesGed banc(QStringLiteral("G1"));
    banc.Ged.AjouterActionsDestinataires();
    QStringList codes;
    for (int i = 0; i < banc.Ged.Actions().Count(); ++i)
        codes << *ValeurFicheGed(banc.Ged.Actions().Items(i).Parametres(), QStringLiteral("ADR_CODE"));
    // Sorted so that the test depends on which recipients are sent and not on the order in which
    // they are read.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("CA1"), QStringLiteral("EC1"), QStringLiteral("OG1"), QStringLiteral("SI1")}))
        << "the BQE row is no recipient";
    for (int i = 0; i < banc.Ged.Actions().Count(); ++i) {
        const TAction& a = banc.Ged.Actions().Items(i);
        EXPECT_EQ(a.Action(), aGererClient);
        // Only OG1 is compared field by field. The other three are checked through the sorted
        // lists of codes and genres.
        if (ValeurFicheGed(a.Parametres(), QStringLiteral("ADR_CODE")) != QStringLiteral("OG1"))
            continue;
        EXPECT_EQ(ChampsFicheGed(a.Parametres()), (TListeChampsGed{{"TYPE_MAJ", "CREE_MODIF"}, {"ADR_CODE", "OG1"}}));
        // The record is smaller than a client's: it adds GENRE_CODE and has no tax, group or bank
        // fields. SOC_CODE is 01 here, where the client record has the chosen company SOC1.
        EXPECT_EQ(ChampsFicheGed(a.Rubriques()), (TListeChampsGed{{"SOC_CODE", "01"},
                                                                   {"ADR_NOM", "Dossier OG1"},
                                                                   {"GENRE_CODE", "CGA"},
                                                                   {"ADR_ADR1", "3 allée OG1"},
                                                                   {"ADR_ADR2", "BP 12"},
                                                                   {"ADR_VILLE", "RENNES"},
                                                                   {"POSTAL_CODE", "35000"},
                                                                   {"ADR_TEL1", "0299000000"},
                                                                   {"ADR_FAX", "0299000001"},
                                                                   {"ADR_EMAIL", "og1@dest.fr"},
                                                                   {"ADR_SIRET", "11122233300044"},
                                                                   {"ADR_NUMCOMPTE", "401OG1"}}));
    }
    // The genres are sorted apart from the codes, so this list proves that each of the four types
    // is sent once, not which recipient has which. Only OG1 is tied to its genre, CGA, by the
    // comparison above.
    QStringList genres;
    for (int i = 0; i < banc.Ged.Actions().Count(); ++i)
        genres << *ValeurFicheGed(banc.Ged.Actions().Items(i).Rubriques(), QStringLiteral("GENRE_CODE"));
    genres.sort();
    EXPECT_EQ(genres, (QStringList{QStringLiteral("CAC"), QStringLiteral("CGA"), QStringLiteral("CONF"), QStringLiteral("SIE")}));
}

} // namespace ged
