/*
 * Checks what the management layer answers through its process-wide hooks, with and without
 * something registered: the dialogue maker, the document store, the environment operations, and
 * the program's name and stop hook. Two small doubles play the registered side. The hooks are
 * shared by the whole binary, so a test first puts the one it studies in a known state, registers
 * its double or lambda where it needs one, then calls the layer's functions and compares the
 * answers.
 */
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_Programme.h"
#include "core/U_EGestion.h"

#include <gtest/gtest.h>

namespace {

// A bookkeeping-link dialogue that answers what the test sets.
class TLiaisonTulDoubleContrat : public TLiaisonTul {
public:
    QString GetMessageErreur() const override { return QString(); }
    QString GetMessageErreurComplet() const override { return QString(); }
    bool Connecter() override { return true; }
    bool VerifierTulActif() override { return true; }
};

class TMagasinDoubleContrat : public TMagasinDocuments {
public:
    // Public so that the test can see a write made through DefinirProgrammeGed arrive here.
    int Valeur = 7;
    int ObtenirProgrammeGed(bool) override { return Valeur; }
    void DefinirProgrammeGed(int v) override { Valeur = v; }
    void LirePlanClassement(const QString&, QString&, int&, bool&) override {}
    QString FormaterCheminPlanClassement(const QString& Chemin) override { return Chemin; }
    int ArchiverDocumentsGed(const QString&, const QStringList&, int, TDateTime) override { return -1; }
};

}   // namespace

TEST(ContratServiceClient, SansFabriqueEnregistreeAucunDialogueNEstFait)
{
    DefinirFabriqueDialogueOxaClient(nullptr);
    EXPECT_FALSE(FabriqueDialogueOxaClientDefinie());
    EXPECT_EQ(CreerDialogueOxaClient(TClasseDialogueOxaClient::IConnexion), nullptr);

    QList<std::pair<TClasseDialogueOxaClient, bool>> demandes;
    DefinirFabriqueDialogueOxaClient([&](TClasseDialogueOxaClient Classe, bool Silencieux) -> std::unique_ptr<TDialogueOxaClient> {
        demandes.append({Classe, Silencieux});
        if (Classe == TClasseDialogueOxaClient::LiaisonTul)
            return std::make_unique<TLiaisonTulDoubleContrat>();
        return nullptr;
    });
    auto liaison = CreerDialogueOxaClientDe<TLiaisonTul>(TClasseDialogueOxaClient::LiaisonTul, true);
    ASSERT_NE(liaison, nullptr);
    EXPECT_TRUE(liaison->VerifierTulActif());
    // The maker's null comes back as null. The second argument is left out here, and demandes[1]
    // shows that it then reaches the maker as false.
    EXPECT_EQ(CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion), nullptr);
    // A dialogue of another class than the one asked is refused, not cast.
    EXPECT_EQ(CreerDialogueOxaClientDe<TKWEERP>(TClasseDialogueOxaClient::LiaisonTul), nullptr);
    // Three requests, the refused one included: the class is checked on the dialogue the maker
    // returned, after the call.
    ASSERT_EQ(demandes.size(), 3);
    EXPECT_TRUE(demandes[0].second);
    EXPECT_FALSE(demandes[1].second);
    // The maker refers to the local demandes, so it is removed before that list goes.
    DefinirFabriqueDialogueOxaClient(nullptr);
}

TEST(ContratServiceClient, LeProgrammeGedSuitLeMagasinEnregistreSinonUneValeurDuProcessus)
{
    DefinirMagasinDocuments(nullptr);
    // Without a store the value is kept by the process. The 0 written here is found again at the
    // end, which proves that the 2 went to the store alone.
    DefinirProgrammeGed(0);
    EXPECT_EQ(ObtenirProgrammeGed(), 0);
    TMagasinDoubleContrat magasin;
    DefinirMagasinDocuments(&magasin);
    EXPECT_EQ(ObtenirProgrammeGed(true), 7);
    DefinirProgrammeGed(2);
    EXPECT_EQ(magasin.Valeur, 2);
    DefinirMagasinDocuments(nullptr);
    EXPECT_EQ(ObtenirProgrammeGed(), 0);
}

TEST(ContratEnvironnement, SansGestionnaireAucunEnvironnementNExiste)
{
    DefinirOperationsEnvironnement(nullptr);
    IOperationsEnvironnement& env = OperationsEnvironnement();
    EXPECT_EQ(env.ObtenirNumeroEnvParDefaut(false), -1);
    EXPECT_TRUE(env.RecupererEnvironnement(QStringLiteral("0")).Numero.isEmpty());
    TKWEEnvironnement oxa;
    // Filled beforehand so that the emptying by EstExisteDansOxa can be seen.
    oxa.Numero = QStringLiteral("9");
    EXPECT_FALSE(env.EstExisteDansOxa(QStringLiteral("0"), oxa));
    EXPECT_TRUE(oxa.Numero.isEmpty());
    try {
        env.ActiverEnvironnement(4);
        ADD_FAILURE();
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("L'environnement n°4 n'existe pas !"));
    }
}

TEST(ProgrammeLogique, LeNomDeclareDecideSansTenirCompteDeLaCasseEtLArretPasseParLeCrochet)
{
    // Quotes are taken off and the name is put in lower case.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("\"PymPaie.EXE\""));
    EXPECT_EQ(KWEProgramme::NomExecutable(), QStringLiteral("pympaie.exe"));
    EXPECT_TRUE(KWEProgramme::EstExecutable(QStringLiteral("PYMPAIE.exe")));
    EXPECT_FALSE(KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")));
    // An empty declaration gives back the running binary's own name.
    KWEProgramme::DeclarerNomExecutable(QString());
    EXPECT_EQ(KWEProgramme::NomExecutable(), QStringLiteral("test_common"));

    int code = -1;
    // With a hook set, Arreter calls it with the code and returns, so the test goes on.
    KWEProgramme::DefinirArret([&](int c) { code = c; });
    KWEProgramme::Arreter(3);
    EXPECT_EQ(code, 3);
}
