// The listing preview of a firm working with the client service: the dossier's client record is
// asked of a test connection dialogue, and a record without identifier there takes the filing
// handler away; a failing exchange is reported as a management error.
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// What the test dialogue answers, and what it was asked.
struct TReponsesOxaEdition {
    // By default each step answers yes, so a case turns off just the step it is about.
    bool MySql = true, Connexion = true, Nomade = true;
    // Empty unless a case sets it: the client record then has no identifier.
    QString AdrId;
    bool Echec = false;
    QStringList Appels;
};

// Each answer is logged before it is given, so the list shows how far the exchange went even when
// the step says no or throws. The answers live outside the dialogue because the maker hands it
// over as a unique_ptr: the test can still read them once the dialogue is gone.
class TConnexionOxaEdition : public TIConnexionFactice {
public:
    explicit TConnexionOxaEdition(TReponsesOxaEdition& Reponses) : FReponses(Reponses) {}
    bool MySqlAccessible() override
    {
        FReponses.Appels << QStringLiteral("MySqlAccessible");
        return FReponses.MySql;
    }
    bool Connecter() override
    {
        FReponses.Appels << QStringLiteral("Connecter");
        return FReponses.Connexion;
    }
    bool BaseOxaClientNomade() override
    {
        FReponses.Appels << QStringLiteral("BaseOxaClientNomade");
        return FReponses.Nomade;
    }
    TypeIDossier GetDossier(const QString& AdrCode) override
    {
        FReponses.Appels << QStringLiteral("GetDossier ") + AdrCode;
        // A plain standard exception, not an EGestion, so that the test can tell that the form
        // converted it.
        if (FReponses.Echec)
            throw std::runtime_error("service injoignable");
        TypeIDossier d;
        d.Code = AdrCode;
        d.AdrId = FReponses.AdrId;
        return d;
    }

private:
    TReponsesOxaEdition& FReponses;
};

struct CasOxaEdition {
    const char* Nom;
    bool CabinetOxa;    // the client service's SQL server is set for firm 01 ("O")
    bool Fabrique;      // a dialogue maker is registered
    TReponsesOxaEdition Reponses;
    // False means that the preview has lost its filing handler, which takes a complete exchange
    // and a record without identifier.
    bool ClassementGarde;
    QStringList AppelsAttendus;
};
KWE_CAS_NOMME(CasOxaEdition, Nom)

TReponsesOxaEdition ReponsesOxaEdition(bool MySql, bool Connexion, bool Nomade, const char* AdrId)
{
    TReponsesOxaEdition r;
    r.MySql = MySql;
    r.Connexion = Connexion;
    r.Nomade = Nomade;
    r.AdrId = QString::fromLatin1(AdrId);
    return r;
}

// The full exchange in its order. A step is asked after the one before it said yes, so the shorter
// lists in the table are the beginnings of this one.
const QStringList KAppelsCompletsOxaEdition{"MySqlAccessible", "Connecter", "BaseOxaClientNomade", "GetDossier ADRD1"};

class FicheBDDEditionOxaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client service answered at the common base's opening: firm 01 keeps its "O".
        DataModuleBDDCommun()->DefinirServeurOxaAccessible(true);
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    }
    // Registers the test dialogue for the connection class (the state restorer removes it).
    void EnregistrerDialogue()
    {
        // Each request gets a new dialogue, but all write to the same FReponses of the fixture.
        // Other classes get null, as if they had no dialogue.
        DefinirFabriqueDialogueOxaClient([this](TClasseDialogueOxaClient Classe, bool) -> std::unique_ptr<TDialogueOxaClient> {
            if (Classe != TClasseDialogueOxaClient::IConnexion)
                return nullptr;
            return std::make_unique<TConnexionOxaEdition>(FReponses);
        });
    }
    // The preview prepared with a filing handler; whether it still has one.
    bool ClassementApresPreparation()
    {
        TFicheBDDEdition fiche;
        TFormPrevisuGen previsu;
        // The handler does nothing: the test looks at its presence alone.
        previsu.SetSurGEDClick([](TFormPrevisuGen*, const QString&, TChoixUtilImpression, bool) {});
        fiche.PreparerPrevisualisation(&previsu);
        // The dossier's mail address is filled in whether the filing handler stays or goes. When
        // the service throws, the exception leaves before this check.
        EXPECT_EQ(previsu.AdresseEMailDest, QStringLiteral("d1@client.fr"));
        return static_cast<bool>(previsu.SurGEDClick());
    }
    // Built before SetUp runs, so the bases are there when the dossier is opened.
    kwebases::TBasesCommunesOuvertes FBasesOxaEdition{kwebases::TMoteurBase::SQLite};
    TReponsesOxaEdition FReponses;
};

class OxaEditionTable : public FicheBDDEditionOxaTest, public ::testing::WithParamInterface<CasOxaEdition> {};

TEST_P(OxaEditionTable, LaFicheClientSansIdentifiantRetireLeClassement)
{
    const CasOxaEdition& c = GetParam();
    // An empty server name puts the firm outside the client service: the case expects no call at
    // all although a maker is registered.
    ParametrageCommun().OxaClientSQLServeur = c.CabinetOxa ? QStringLiteral("srv-oxa") : QString();
    FReponses = c.Reponses;
    if (c.Fabrique)
        EnregistrerDialogue();
    EXPECT_EQ(ClassementApresPreparation(), c.ClassementGarde);
    EXPECT_EQ(FReponses.Appels, c.AppelsAttendus);
}

// The first two cases differ by the identifier alone, "" against "42", and show that it decides.
// In the others the exchange stops early or does not start, and the handler stays even though the
// identifier is empty: an unanswered question takes nothing away.
INSTANTIATE_TEST_SUITE_P(
    Reponses, OxaEditionTable,
    ::testing::Values(
        CasOxaEdition{"fiche_sans_identifiant", true, true, ReponsesOxaEdition(true, true, true, ""), false, KAppelsCompletsOxaEdition},
        CasOxaEdition{"fiche_avec_identifiant", true, true, ReponsesOxaEdition(true, true, true, "42"), true, KAppelsCompletsOxaEdition},
        CasOxaEdition{"cabinet_hors_service_client", false, true, ReponsesOxaEdition(true, true, true, ""), true, {}},
        CasOxaEdition{"sans_dialogue", true, false, ReponsesOxaEdition(true, true, true, ""), true, {}},
        CasOxaEdition{"serveur_inaccessible", true, true, ReponsesOxaEdition(false, true, true, ""), true, {"MySqlAccessible"}},
        CasOxaEdition{"connexion_refusee", true, true, ReponsesOxaEdition(true, false, true, ""), true,
                      {"MySqlAccessible", "Connecter"}},
        CasOxaEdition{"base_non_nomade", true, true, ReponsesOxaEdition(true, true, false, ""), true,
                      {"MySqlAccessible", "Connecter", "BaseOxaClientNomade"}}),
    kwetest::NomDuCas());

TEST_F(FicheBDDEditionOxaTest, UnEchecDuServiceDevientUneErreurDeGestion)
{
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    // The other answers keep their defaults, so the exchange passes the three checks and fails in
    // GetDossier.
    FReponses.Echec = true;
    EnregistrerDialogue();
    try {
        ClassementApresPreparation();
        ADD_FAILURE() << "the failure was not reported";
    } catch (const EGestion& e) {
        // The text of the original exception is appended to the form's own message, so the user
        // still sees the cause.
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur lors de la communication avec OxaClient ! service injoignable"));
    }
}

} // namespace
