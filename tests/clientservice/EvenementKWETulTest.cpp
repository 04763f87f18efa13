// The link service's remote event: registration when the handler is assigned, delivery during a
// call with the sender and the statutExport, which are released when the handler returns.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "tests/clientservice/PontEnregistreurNET.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// Gives each test a fresh recording bridge, a proxy created over it and the handle of a status
// object. Events queued on the bridge reach the proxy's handler during the next method call, so a
// test assigns its handler, queues an event, then calls the service.
class EvenementKWETul : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bridge goes in before Create, because the proxy's creation, calls and destruction
        // must land in the journal these tests read.
        DefinirPontNET(Pont);
        Tul = KWETul::Create();
        // NouvelObjet enters the handle in the bridge's table without a journal entry. One release
        // erases it; a second one would raise DestructionsInconnues.
        Statut = Pont->NouvelObjet(QStringLiteral("KWEOxaClientCOM.Tul.statutExport"));
    }
    // The event the service raises during the next call: sender (the service object), statutExport.
    void EmettreDuranteLAppel(int Index)
    {
        // Nothing is sent here: the event waits until the next MethodCall, which takes the reply
        // below first and returns it after the handler has run.
        Pont->EvenementsAEmettre = {{Tul->Handle(), Index, {TValeurNET::Reference(Tul->Handle()), TValeurNET::Reference(Statut)}}};
        Pont->Reponses = {TValeurNET::Booleen_(true)};
    }
    // Catches EPontNET alone, so another exception type still escapes and fails the test. When
    // nothing is thrown the placeholder text comes back, and the comparison shows that the error
    // was missing.
    static QString MessageDe(const std::function<void()>& Appel)
    {
        try {
            Appel();
        } catch (const EPontNET& e) {
            return e.Message();
        }
        return QStringLiteral("(aucune erreur)");
    }

    // Declared before Tul, so it is destroyed after it and can still record the proxy's release.
    std::shared_ptr<TPontEnregistreurNET> Pont = std::make_shared<TPontEnregistreurNET>();
    std::unique_ptr<KWETul> Tul;
    THandleNET Statut = 0;
};

TEST_F(EvenementKWETul, AssignerLeGestionnaireEnregistreLEvenementAvecLIndexZero)
{
    Tul->OnEventStatutExport([](TEventParam&, TEventParam&) {});
    const auto appels = Pont->Appels(QStringLiteral("SetEvent"));
    // Stops here on a wrong count, as the lines below index the first entry.
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].Objet, Tul->Handle());
    EXPECT_EQ(appels[0].Membre, QStringLiteral("EventStatutExport"));
    // For a SetEvent entry the bridge stores the event index in Code.
    EXPECT_EQ(appels[0].Code, 0);
}

TEST_F(EvenementKWETul, LeGestionnaireRecoitLExpediteurEtLeStatutLibereAuRetour)
{
    THandleNET expediteur = 0, statut = 0;
    qint32 encours = 0;
    Tul->OnEventStatutExport([&](TEventParam& aSender, TEventParam& aE) {
        expediteur = aSender.Objet()->Handle();
        // A fatal failure leaves only the lambda; the checks after the call still run.
        ASSERT_NE(aE.ObjetComme<statutExport>(), nullptr);
        statut = aE.Objet()->Handle();
        encours = aE.ObjetComme<statutExport>()->encours();
        EXPECT_EQ(Pont->NombreDestructions(Statut), 0);
    });
    Pont->EvenementsAEmettre = {{Tul->Handle(), 0, {TValeurNET::Reference(Tul->Handle()), TValeurNET::Reference(Statut)}}};
    // The outer call takes its reply before it delivers events, so true answers isTulConfigure and
    // 40 is left for encours() inside the handler.
    Pont->Reponses = {TValeurNET::Booleen_(true), TValeurNET::Entier32(40)};
    EXPECT_TRUE(Tul->isTulConfigure());

    EXPECT_EQ(expediteur, Tul->Handle());
    EXPECT_EQ(statut, Statut);
    EXPECT_EQ(encours, 40);
    EXPECT_EQ(Pont->NombreDestructions(Statut), 1);
    // The sender is the service object itself: its proxy is not released with the wrapper.
    EXPECT_EQ(Pont->NombreDestructions(Tul->Handle()), 0);
    // Copied first, since the proxy no longer exists after the reset.
    const THandleNET tul = Tul->Handle();
    Tul.reset();
    EXPECT_EQ(Pont->NombreDestructions(tul), 1);
    EXPECT_TRUE(Pont->Objets.empty());
    EXPECT_EQ(Pont->DestructionsInconnues, 0);
}

TEST_F(EvenementKWETul, LeStatutEstLibereAussiQuandLeGestionnaireLeve)
{
    Tul->OnEventStatutExport([](TEventParam&, TEventParam&) { throw std::runtime_error("gestionnaire"); });
    EmettreDuranteLAppel(0);
    EXPECT_THROW(Tul->Applique(), std::runtime_error);
    EXPECT_EQ(Pont->NombreDestructions(Statut), 1);
}

TEST_F(EvenementKWETul, IndexAutreQueZeroLeveInvalidEventIndex)
{
    bool appele = false;
    Tul->OnEventStatutExport([&](TEventParam&, TEventParam&) { appele = true; });
    EmettreDuranteLAppel(1);
    EXPECT_EQ(MessageDe([&] { Tul->Applique(); }), QStringLiteral("Invalid Event Index"));
    EXPECT_FALSE(appele);
}

TEST_F(EvenementKWETul, SansGestionnaireLeveUnassignedEvent)
{
    Tul->OnEventStatutExport(nullptr);
    EmettreDuranteLAppel(0);
    EXPECT_EQ(MessageDe([&] { Tul->Applique(); }), QStringLiteral("Unassigned event"));
}

TEST_F(EvenementKWETul, EvenementDUnProxyLibereLeveUnassignedEvent)
{
    Tul->OnEventStatutExport([](TEventParam&, TEventParam&) {});
    const THandleNET ancien = Tul->Handle();
    // The new proxy is created before the old one is released, and handles are never reused, so
    // ancien now names no live proxy.
    Tul = KWETul::Create();
    Pont->EvenementsAEmettre = {{ancien, 0, {TValeurNET::Reference(Tul->Handle()), TValeurNET::Reference(Statut)}}};
    Pont->Reponses = {TValeurNET::Booleen_(true)};
    EXPECT_EQ(MessageDe([&] { Tul->Applique(); }), QStringLiteral("Unassigned event"));
}

TEST_F(EvenementKWETul, EvenementSansSesDeuxArgumentsEstRefuse)
{
    bool appele = false;
    Tul->OnEventStatutExport([&](TEventParam&, TEventParam&) { appele = true; });
    Pont->EvenementsAEmettre = {{Tul->Handle(), 0, {TValeurNET::Reference(Tul->Handle())}}};
    Pont->Reponses = {TValeurNET::Booleen_(true)};
    try {
        Tul->Applique();
        ADD_FAILURE() << "no failure";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::TypeIncompatible);
    }
    EXPECT_FALSE(appele);
}
} // namespace
