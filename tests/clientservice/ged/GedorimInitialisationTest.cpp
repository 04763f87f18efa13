// The driver's settings taken from the run: firm 01 and dossier G2 of the fixture bases, the
// client service's identifiers, the program's folder and the waiting time-out setting.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWERegistre.h"
#include "tests/clientservice/ged/BancFichesGed.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ged {

// A private registry for the time-out setting, given back at the end.
class InitialisationGedorim : public testing::Test {
protected:
    // Both registry variables and the temporary folder are pointed into FDossier before a test
    // builds its bench, since Initialiser() reads them. The three identifiers set last come back
    // in the first test as Pass, Serveur and Base.
    void SetUp() override
    {
        FAncienRegistre = qgetenv("KWE_REGISTRE");
        FAncienRegistreMachine = qgetenv("KWE_REGISTRE_MACHINE");
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("hklm")).toLocal8Bit());
        ParametrageCommun().RepTemporaire = FDossier.filePath(QStringLiteral("tmp"));
        oxa::DefinirIdentifiantsOxaClient({QStringLiteral("mdp-stocke"), QStringLiteral("srv-oxa"), QStringLiteral("base-oxa")});
    }
    void TearDown() override
    {
        qputenv("KWE_REGISTRE", FAncienRegistre);
        qputenv("KWE_REGISTRE_MACHINE", FAncienRegistreMachine);
    }
    QString Chemin(const QString& Nom) const { return FDossier.filePath(Nom); }

private:
    // The folder is removed when the fixture is destroyed, which is after TearDown() has given the
    // registry variables back.
    QTemporaryDir FDossier;
    QByteArray FAncienRegistre, FAncienRegistreMachine;
};

TEST_F(InitialisationGedorim, ReglagesDuDossierOuvertEtDuServiceClient)
{
    TBancFichesGed banc(QStringLiteral("G2"));
    QDir().mkpath(Chemin(QStringLiteral("ged")));
    // The name is written in small letters on purpose: on a file system that tells case apart, the
    // path found must be the one on disk. The content is arbitrary, because nothing starts the
    // program here.
    kwetest::WriteFile(Chemin(QStringLiteral("ged/dozir.exe")), "programme");
    DefinirRepertoireProgrammeGed([this] { return Chemin(QStringLiteral("ged")); });
    TGedorim& g = banc.Ged;
    g.Initialiser();
    EXPECT_EQ(g.User, CodeCollaborateurEnCours());
    EXPECT_EQ(g.Pass, QStringLiteral("mdp-stocke"));
    EXPECT_EQ(g.Serveur, QStringLiteral("srv-oxa"));
    EXPECT_EQ(g.Base, QStringLiteral("base-oxa"));
    EXPECT_EQ(g.CheminProg, Chemin(QStringLiteral("ged/dozir.exe"))) << "found without case";
    // The exchanges go to the user's own folder in the environment's temporary folder; each
    // exchange names its files there.
    EXPECT_EQ(g.RepertoireEchanges, Chemin(QStringLiteral("tmp/GED-%1").arg(::geteuid())));
    EXPECT_TRUE(g.FichierDemande.isEmpty());
    EXPECT_TRUE(g.RepertoireReponse.isEmpty());
    EXPECT_EQ(g.CodeCabinet, QStringLiteral("01"));
    EXPECT_EQ(g.CodeDossier, QStringLiteral("G2"));
    // The client code comes from the dossier's record. ObtenirCodeClient() returns this field when
    // it is filled, so both lines must agree.
    EXPECT_EQ(g.AdrCodeEnCours, QStringLiteral("ADRG2"));
    EXPECT_EQ(g.ObtenirCodeClient(), QStringLiteral("ADRG2"));
    // An existing client is an expected answer once the dossier has a client code, so its error
    // number is ignored from the start. The next test shows the opposite case, where the list
    // stays empty.
    EXPECT_EQ(g.LstErreurIgnore, QStringList{QStringLiteral("000103")}) << "the dossier has a client code";
    EXPECT_EQ(g.DelaiAttenteMs, 8 * 3600 * 1000) << "long by default";
}

TEST_F(InitialisationGedorim, SansDossierDuProgrammeLaVerificationRefuse)
{
    TBancFichesGed banc(QStringLiteral("G1"));
    banc.Ged.Initialiser();
    EXPECT_TRUE(banc.Ged.CheminProg.isEmpty()) << "never looked for in the current folder";
    // An empty user has a refusal message of its own. Filling it lets the check get as far as the
    // program's path, whose empty value shows as "" in the message.
    banc.Ged.User = QStringLiteral("DUP");   // no collaborator is connected in this test
    EXPECT_EQ(banc.Ged.VerifierParametres(), QStringLiteral("Fichier introuvable ! \"\""));
    EXPECT_TRUE(banc.Ged.LstErreurIgnore.isEmpty()) << "G1 has no client code, firm 01 no client-service server";
}

// One row gives the two registry values and the delay expected from them. A null pointer leaves
// the value unwritten, which is not the same case as writing "0" or an unreadable word.
struct TCasDelaiGed {
    const char* Nom;
    const char* Utilisateur;   // nullptr: no value
    const char* Machine;
    int AttenduMs;
};
KWE_CAS_NOMME(TCasDelaiGed, Nom)

class DelaiGedorim : public InitialisationGedorim, public testing::WithParamInterface<TCasDelaiGed> {};

// The values must be written before Initialiser(), which turns the setting from minutes into
// milliseconds. They land in the private registry that the inherited SetUp() put in place, so one
// case cannot see the values of another.
TEST_P(DelaiGedorim, DelaiDAttenteDuReglage)
{
    const TCasDelaiGed& c = GetParam();
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\GED");
    if (c.Utilisateur)
        KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("DelaiAttenteMinutes"), QString::fromLatin1(c.Utilisateur));
    if (c.Machine)
        KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("DelaiAttenteMinutes"), QString::fromLatin1(c.Machine));
    TBancFichesGed banc(QStringLiteral("G1"));
    banc.Ged.Initialiser();
    EXPECT_EQ(banc.Ged.DelaiAttenteMs, c.AttenduMs);
}

// The user's value wins over the machine's: 30 and 90 give 30 minutes, or 1,800,000 ms. A word or
// a zero falls back to the eight-hour default. 100000 minutes would be 6,000,000,000 ms, more than
// a 32-bit int holds, and is brought down to one day, 86,400,000 ms. Each name becomes part of a
// test name, so it must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cas, DelaiGedorim,
                         testing::Values(TCasDelaiGed{"utilisateur_d_abord", "30", "90", 30 * 60 * 1000},
                                         TCasDelaiGed{"machine_sinon", nullptr, "90", 90 * 60 * 1000},
                                         TCasDelaiGed{"illisible_valeur_longue", "bientot", nullptr, 8 * 3600 * 1000},
                                         TCasDelaiGed{"zero_valeur_longue", "0", nullptr, 8 * 3600 * 1000},
                                         TCasDelaiGed{"au_plus_un_jour", "100000", nullptr, 24 * 3600 * 1000}),
                         kwetest::NomDuCas());

} // namespace ged
