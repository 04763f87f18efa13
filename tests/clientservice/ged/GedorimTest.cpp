// The document-management driver: its checks and their warnings, the program's argument list,
// the exchange with the stand-in program (waiting, killed at the time-out), the reading of the
// responses (ignored error numbers, document values) and the client code.
#include "clientservice/ged/U_Gedorim.h"
#include "tests/clientservice/ged/BancGedorim.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>

namespace ged {

struct TCasVerificationGedorim {
    const char* Nom;
    // A plain function pointer is enough because the lambdas capture nothing. Each one spoils a
    // single setting of a bench that is otherwise complete, so the message can only come from that
    // setting.
    void (*Modifier)(TGedorim&);
    const char* Attendu;
};
KWE_CAS_NOMME(TCasVerificationGedorim, Nom)

class VerificationGedorim : public testing::TestWithParam<TCasVerificationGedorim> {};

// Each refusal must come before any effect: one warning, no program started, no request file
// written and no response read.
TEST_P(VerificationGedorim, AvertitEtNeLanceRien)
{
    BancGedorimTest banc;
    banc.Scenario(QByteArray());
    // This answer stands for one left by an earlier exchange. It is really on the disk, so the
    // empty list at the end proves that the refusal keeps it from being taken for a new one.
    kwetest::WriteFile(banc.Chemin(QStringLiteral("Reponse/CLIENT_1.xml")), "<ACTION>CLIENT</ACTION><RETOUR>OK</RETOUR>");
    GetParam().Modifier(banc.Ged);
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(banc.Ged.Executer(false));
    // One message exactly: the check reports the first fault and stops. The assertion also
    // protects the access to element 0.
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QString::fromUtf8(GetParam().Attendu));
    EXPECT_TRUE(banc.Journal().isEmpty()) << "nothing started";
    EXPECT_FALSE(QFile::exists(banc.Ged.FichierDemande));
    EXPECT_TRUE(banc.Ged.ListerFichiersReponse().isEmpty()) << "earlier answers are never read after a refusal";
}

// The texts are compared whole, including the two carriage returns. In "programme_nom_seul" a bare
// program name is refused as not found.
INSTANTIATE_TEST_SUITE_P(
    Cas, VerificationGedorim,
    testing::Values(
        TCasVerificationGedorim{"serveur_vide", [](TGedorim& g) { g.Serveur.clear(); },
                                "Le nom du serveur n'est pas renseigné !\r\rVeuillez vérifier le paramétrage de la GED."},
        TCasVerificationGedorim{"base_vide", [](TGedorim& g) { g.Base.clear(); },
                                "Le nom de la base n'est pas renseigné !\r\rVeuillez vérifier le paramétrage de la GED."},
        TCasVerificationGedorim{"utilisateur_vide", [](TGedorim& g) { g.User.clear(); }, "Le code utilisateur n'est pas renseigné !"},
        TCasVerificationGedorim{"programme_nom_seul", [](TGedorim& g) { g.CheminProg = QStringLiteral("DOZIR.EXE"); },
                                "Fichier introuvable ! \"DOZIR.EXE\""},
        TCasVerificationGedorim{"dossier_vide", [](TGedorim& g) { g.CodeDossier.clear(); }, "Le code du dossier n'est pas renseigné !"},
        TCasVerificationGedorim{"cabinet_vide", [](TGedorim& g) { g.CodeCabinet.clear(); }, "Le code du cabinet n'est pas renseigné !"}),
    kwetest::NomDuCas());

TEST(Gedorim, EchangeAvecLeProgrammeEtArgumentsDansLOrdre)
{
    BancGedorimTest banc;
    // Each scenario line gives an action, an error number and its text. The answers are then read
    // from files named after the action, such as BANQUE_1.xml.
    banc.Scenario("Erreur.CLIENT=000103;Le client existe\nErreur.BANQUE=000300;RIB invalide\n");
    banc.Ged.LstErreurIgnore << QStringLiteral("000103");
    banc.Ged.AjouterAction(aGererClient).AjouterParametre(QStringLiteral("ADR_CODE"), banc.Ged.ObtenirCodeClient());
    banc.Ged.AjouterAction(aBanque).AjouterParametre(vtmCreerModif);
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    // True means that the exchange took place, not that every action succeeded: here it is
    // returned although two responses carry errors.
    ASSERT_TRUE(banc.Ged.Executer(false));
    // The file name is joined straight to the folder, so RepertoireReponse must end with a
    // separator once the exchange has run.
    EXPECT_EQ(LireTexteErreurBanque(LireFichierReponse(banc.Ged.RepertoireReponse + QStringLiteral("BANQUE_1.xml"))),
              QStringLiteral("RIB invalide"));
    EXPECT_TRUE(banc.Ged.ExisteErreurReponse(QStringLiteral("BANQUE_1.xml")));
    EXPECT_TRUE(boites.Messages.isEmpty());
    // The journal is cut at spaces, so the count of six holds only while the paths of the bench
    // contain none.
    const QStringList commande = banc.Journal().trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(commande.size(), 6);
    const char* prefixes[] = {"-USER=DUP", "-FICHIERPASS=", "-SERVEUR=srv", "-BASE=oxa", "-DEMANDE=", "-REPONSE="};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(commande[i].startsWith(QLatin1String(prefixes[i]))) << commande[i].toStdString();
    // The password goes through a file whose path is the only thing on the command line, where
    // other users of the machine could read it.
    EXPECT_FALSE(banc.Journal().contains(QStringLiteral("secret")));
    // "-FICHIERPASS=" is 13 characters long, so mid(13) leaves the path alone.
    EXPECT_FALSE(QFile::exists(commande[1].mid(13))) << "the password file is removed after the exchange";
    EXPECT_FALSE(banc.Ged.ExisteErreurReponse(QStringLiteral("CLIENT_1.xml"))) << "000103 is ignored";
    // Ignoring an error number changes the yes-or-no answer of ExisteErreurReponse() only;
    // ErreursReponse() still lists the text.
    EXPECT_EQ(banc.Ged.ErreursReponse(QStringLiteral("CLIENT_1.xml")), QStringList{QStringLiteral("ERREUR: Le client existe")});
    // An empty name gathers the errors of all the responses. BANQUE comes before CLIENT although
    // it was asked second, so the order is not that of the requests.
    EXPECT_EQ(banc.Ged.ErreursReponse(QString()),
              QStringList({QStringLiteral("ERREUR: RIB invalide"), QStringLiteral("ERREUR: Le client existe")}));
    EXPECT_FALSE(banc.Ged.ExisteErreurReponse(QStringLiteral("FERME_1.xml")));
}

// A program that never ends is killed at the time-out. It notes its command line as soon as it
// starts: one killed before it could (a loaded machine) is given twice the time again.
TEST(Gedorim, ProgrammeBloqueArreteAuDelai)
{
    // The bench and the results live outside the lambda because the checks after the loop need
    // those of the last attempt.
    std::unique_ptr<BancGedorimTest> banc;
    bool execute = true;
    QStringList messages;
    kwetest::DoublerDelaiJusquAPret(1500, [&](int Delai) {
        banc.reset();   // before the next one: each gives back the scenario variable it found
        banc = std::make_unique<BancGedorimTest>();
        banc->Scenario("Bloquer=1\n");
        banc->Ged.DelaiAttenteMs = Delai;
        banc->Ged.AjouterAction(aFermer);
        kwetest::RepondeurBoites boites;
        execute = banc->Ged.Executer(false);
        // The texts are copied out because boites disappears at the end of each attempt.
        messages = boites.Messages;
        // This value only says whether the attempt counts, that is whether the program had time to
        // start. Whether it was stopped correctly is judged afterwards.
        return banc->Journal().contains(QStringLiteral("-DEMANDE="));
    });
    EXPECT_FALSE(execute);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Le programme de GED ne répond plus : il a été arrêté."));
    // kill() gives zero and negative numbers a special meaning, a group of processes, so a missing
    // pid would make the next check meaningless.
    ASSERT_GT(banc->Ged.DernierPid(), 0);
    // Signal 0 sends nothing and only tests that the process exists. A killed process not yet
    // waited for would still be found, so this also requires the driver to have collected it.
    EXPECT_NE(::kill(pid_t(banc->Ged.DernierPid()), 0), 0) << "the program was killed";
    EXPECT_TRUE(banc->Journal().contains(QStringLiteral("-DEMANDE=")));
}

TEST(Gedorim, ReponseDocumentEtCodeClient)
{
    BancGedorimTest banc;
    // Each call overwrites the same response file, so the second reading starts from fields
    // already filled by the first.
    const auto ecrire = [&](const QByteArray& contenu) {
        kwetest::WriteFile(banc.Chemin(QStringLiteral("Reponse/RECUP_DOC_1.xml")), contenu);
    };
    // The entity &amp; must come back as a plain &, while the tab between the levels of the tree
    // path must be kept as it is.
    ecrire("<ACTION>RECUP_DOC</ACTION><RETOUR>OK</RETOUR><DAA_ID>42</DAA_ID><DOC_NOM>Bilan &amp; annexe</DOC_NOM>"
           "<ARBOGED_CH>Clients\tBilans</ARBOGED_CH>");
    banc.Ged.LireReponseDocument(aRecupDoc, QStringLiteral("RECUP_DOC_1.xml"), true);
    EXPECT_EQ(banc.Ged.DaaID, 42);
    EXPECT_EQ(banc.Ged.DocNom, QStringLiteral("Bilan & annexe"));
    EXPECT_EQ(banc.Ged.ArbogedCH, QStringLiteral("Clients\tBilans"));
    EXPECT_EQ(banc.Ged.ArbogedID, 0) << "no ARBOGED_ID tag";
    // One unreadable number spoils both identifiers: DaaID becomes -1 and so does ArbogedID, where
    // a merely absent tag gave 0 above.
    ecrire("<ACTION>RECUP_DOC</ACTION><RETOUR>OK</RETOUR><DAA_ID>x</DAA_ID>");
    banc.Ged.LireReponseDocument(aRecupDoc, QStringLiteral("RECUP_DOC_1.xml"), true);
    EXPECT_EQ(banc.Ged.DaaID, -1);
    EXPECT_EQ(banc.Ged.ArbogedID, -1);

    // The root is put in front unless the path already starts with it, so formatting twice does
    // not double it. An empty path gives the root alone.
    EXPECT_EQ(TGedorim::FormaterArbogedCH(QStringLiteral("Clients")), QStringLiteral("Racine\tClients"));
    EXPECT_EQ(TGedorim::FormaterArbogedCH(QString()), QStringLiteral("Racine"));
    EXPECT_EQ(TGedorim::FormaterArbogedCH(QStringLiteral("Racine\tX")), QStringLiteral("Racine\tX"));
    EXPECT_EQ(banc.Ged.ObtenirCodeClient(), QStringLiteral("ABC"));
    // CodeJointForce puts 01 in front of ABC. It stays true for the last check, which shows that a
    // filled AdrCodeEnCours wins over both forms and is returned without a prefix.
    banc.Ged.CodeJointForce = true;
    EXPECT_EQ(banc.Ged.ObtenirCodeClient(), QStringLiteral("01ABC"));
    banc.Ged.AdrCodeEnCours = QStringLiteral("C9");
    EXPECT_EQ(banc.Ged.ObtenirCodeClient(), QStringLiteral("C9"));
}

} // namespace ged
