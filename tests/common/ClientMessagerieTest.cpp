// The bridge to the family's mail-client program, with a recording stand-in program declared as
// installed: the request file against a golden one, several recipients in one launch, the private
// request folder; then the bridge as this system has it (never installed) and EnvoyerMail through a
// recording xdg-email first on PATH. Every test works in a temporary folder of its own (TMPDIR).
#include "common/U_ClientMessagerie.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEDemarrage.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/ProgrammeEnregistreur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The stand-in mail client: keeps a copy of the request files it was given (folder "recu" beside
// it), then marks Demande.ini as processed.
const QByteArray KLignesClientMessagerieFactice =
    "demande=''\nfor a in \"$@\"; do case \"$a\" in -DEMANDE=*) demande=\"${a#-DEMANDE=}\";; "
    "/DEMANDE=*) demande=\"${a#/DEMANDE=}\";; esac; done\n"
    "r=\"$(dirname \"$demande\")\"\nmkdir -p \"$d/recu\"\ncp \"$r\"/Demande*.ini \"$d/recu/\"\n"
    "cp \"$r/Demande.pass\" \"$d/recu/\"\nstat -c %a \"$r/Demande.pass\" > \"$d/recu/mode\"\n"
    "printf 'ETAT=TRAITE\\r\\n' >> \"$r/Demande.ini\"\n";

// Points TMPDIR at a folder of the test's own, so that requests never land in the user's real
// temporary folder, and puts the variable back afterwards.
class ClientMessagerieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FAncienTmpdir = qgetenv("TMPDIR");
        // qgetenv returns an empty value both for an unset and for an empty variable. This flag
        // tells them apart, so TearDown can remove TMPDIR instead of leaving it empty.
        FAvaitTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    }
    void TearDown() override
    {
        if (FAvaitTmpdir)
            qputenv("TMPDIR", FAncienTmpdir);
        else
            qunsetenv("TMPDIR");
    }
    void Installer(const kwetest::TProgrammeEnregistreur& Programme, bool VersionSQL)
    {
        TClientMessagerieVireo::DefinirInstallation(TInstallationClientMessagerie{
            Programme.Chemin(), QStringLiteral("u"), QStringLiteral("Secret"), QStringLiteral("srv"), QStringLiteral("b"),
            VersionSQL});
    }
    QTemporaryDir FTemp;
    QByteArray FAncienTmpdir;
    bool FAvaitTmpdir = false;
};

TEST_F(ClientMessagerieTest, UnDestinataireDonneLaDemandeDeReference)
{
    kwetest::TProgrammeEnregistreur programme(QStringLiteral("vireo"), 0, KLignesClientMessagerieFactice);
    Installer(programme, false);
    // Noted to prove that the program is started in its own folder without moving the current
    // directory of the application.
    const QString courant = QDir::currentPath();
    // The arguments hold what the request format must transform: an accent, a line break, a tab,
    // and blanks around the attachment's path.
    EXPECT_TRUE(TClientMessagerieVireo::EnvoyerParClientMessagerie(
        QStringLiteral("a@x.fr"), QStringLiteral("Relevé"), QStringLiteral("Bonjour\r\nCi-joint\tle relevé"),
        QStringLiteral("  /srv/a.pdf ")));
    EXPECT_EQ(kwetest::ReadFile(programme.Dossier() + QStringLiteral("/recu/Demande.ini")),
              QByteArray("[SRVMAIL]\r\nMODE=EXTERNE\r\nACTION=ENVOI\r\nDEST=?<TAB>a@x.fr<TAB>a@x.fr<TAB>a@x.fr<RC>\r\n"
                         "SUJET=Relev\xe9\r\nCORPS=Bonjour<RC>Ci-joint<TAB>le relev\xe9\r\nFIC_JOINT=/srv/a.pdf;\r\n"
                         "AUTO=NON\r\n"));
    const QString dossier = TClientMessagerieVireo::DossierDemandes();
    EXPECT_EQ(dossier, QDir(ObtenirRepertoireTemp()).filePath(QStringLiteral("ClientMessagerie")));
    // No read right for the group or for others on the folder that receives the password file.
    EXPECT_EQ(QFileInfo(dossier).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The password is in a file only the user can read, removed once the program ended.
    EXPECT_EQ(programme.Arguments(), (QStringList{"/UTILISATEUR=u", "/FICHIERPASSE=" + dossier + "/Demande.pass",
                                                  "/DEMANDE=" + dossier + "/Demande.ini", "/MULTIPLE=NON"}));
    EXPECT_EQ(kwetest::ReadFile(programme.Dossier() + QStringLiteral("/recu/Demande.pass")), QByteArray("Secret"));
    EXPECT_EQ(kwetest::ReadFile(programme.Dossier() + QStringLiteral("/recu/mode")).trimmed(), QByteArray("600"));
    EXPECT_FALSE(QFileInfo::exists(dossier + QStringLiteral("/Demande.pass")));
    // Compared in canonical form, since a temporary path that goes through a link would otherwise
    // differ as text.
    EXPECT_EQ(programme.DossierDeTravail(), QFileInfo(programme.Dossier()).canonicalFilePath());
    EXPECT_EQ(QDir::currentPath(), courant);
}

TEST_F(ClientMessagerieTest, DeuxDestinatairesUnLancementSurLeMasque)
{
    kwetest::TProgrammeEnregistreur programme(QStringLiteral("vireo"), 0, KLignesClientMessagerieFactice);
    Installer(programme, true);
    // A file of another program, in the temporary folder itself. It must still be there at the
    // end.
    kwetest::WriteFile(QDir(ObtenirRepertoireTemp()).filePath(QStringLiteral("x.ini")), "autre programme");
    const QString dossier = TClientMessagerieVireo::DossierDemandes();
    // A request left by an earlier sending. The program is given the mask Demande*.ini, so a
    // leftover not removed before the launch would be sent again.
    kwetest::WriteFile(QDir(dossier).filePath(QStringLiteral("Demande7.ini")), "ancienne demande");
    EXPECT_TRUE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr;b@y.fr"), QStringLiteral("S"),
                                                                   QString(), QString()));
    EXPECT_EQ(programme.NbLancements(), 1);
    // entryList sorts by name, so the order is fixed. Demande7.ini is absent, which shows the old
    // request was cleared before the program started.
    EXPECT_EQ(QDir(programme.Dossier() + QStringLiteral("/recu")).entryList({QStringLiteral("*.ini")}, QDir::Files),
              (QStringList{"Demande.ini", "Demande1.ini"}));
    EXPECT_TRUE(kwetest::ReadFile(programme.Dossier() + QStringLiteral("/recu/Demande1.ini"))
                    .contains("DEST=?<TAB>b@y.fr<TAB>b@y.fr<TAB>b@y.fr<RC>\r\n"));
    // Several requests are passed as a mask with -MULTIPLE=OUI, where a single one is named in
    // full with -MULTIPLE=NON.
    EXPECT_EQ(programme.Arguments(), (QStringList{"-USER=u", "-FICHIERPASS=" + dossier + "/Demande.pass", "-SERVEUR=srv",
                                                  "-BASE=b", "-DEMANDE=" + dossier + "/Demande*.ini", "-MULTIPLE=OUI"}));
    // In the SQL form the password is written in lower case; the other form keeps "Secret" as
    // declared.
    EXPECT_EQ(kwetest::ReadFile(programme.Dossier() + QStringLiteral("/recu/Demande.pass")), QByteArray("secret"));
    // Arguments can be seen in the process list, so the password must not appear there in either
    // case.
    for (const QString& a : programme.Arguments())
        EXPECT_FALSE(a.contains(QStringLiteral("secret"), Qt::CaseInsensitive)) << a.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(ObtenirRepertoireTemp()).filePath(QStringLiteral("x.ini"))));
}

TEST_F(ClientMessagerieTest, SansTraitementLaReponseEstFausse)
{
    // A program that ends without marking the request, then one that is missing.
    kwetest::TProgrammeEnregistreur programme(QStringLiteral("vireo"), 0);
    Installer(programme, true);
    // The program ends with code 0, but without ETAT=TRAITE in the request the sending counts as
    // failed: the exit code alone is not enough.
    EXPECT_FALSE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"),
                                                                    QString(), QString()));
    EXPECT_EQ(programme.NbLancements(), 1);
    // Only the path is given, and it names a file that does not exist in a folder that does.
    TClientMessagerieVireo::DefinirInstallation(TInstallationClientMessagerie{programme.Dossier() + "/absent"});
    // Must exist before the call, to answer the message box and keep its text.
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"),
                                                                    QString(), QString()));
    EXPECT_EQ(boites.Messages, QStringList{"Fichier introuvable ! \"" + programme.Dossier() + "/absent\""});
}

// No program is declared here. The sending is refused before anything is written, so the user gets
// one message and no request file appears.
TEST_F(ClientMessagerieTest, NonInstalleLeDitEtRepondFaux)
{
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(TClientMessagerieVireo::ClientMessagerieParDefaut());
    EXPECT_FALSE(TClientMessagerieVireo::ClientMessagerieInstalle());
    EXPECT_FALSE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"),
                                                                    QString(), QString()));
    EXPECT_EQ(boites.Messages, QStringList{"Le client de messagerie n'est pas installé !"});
    EXPECT_FALSE(QFileInfo::exists(QDir(ObtenirRepertoireTemp()).filePath(QStringLiteral("ClientMessagerie/Demande.ini"))));
}

// A mail program that never ends is stopped after the bridge's time-out, with a message; the
// windows kept being served meanwhile. The program notes its process id as it starts: one stopped
// before it could (a loaded machine) is given twice the time again.
TEST_F(ClientMessagerieTest, UnProgrammeQuiNeFinitPasEstArreteApresLeDelai)
{
    // Kept outside the lambda so that the program's folder is still there for the checks at the
    // end. Each new attempt replaces the previous program.
    std::unique_ptr<kwetest::TProgrammeEnregistreur> programme;
    bool envoye = true;
    qint64 duree = 0;
    int tours = 0;
    QStringList messages;
    QByteArray pid;
    // Returns the delay of the last attempt, which the duration check needs. The lambda answers
    // true once the process id has been noted.
    const int delai = kwetest::DoublerDelaiJusquAPret(500, [&](int Delai) {
        // The id is written under another name and then renamed, so a partly written file is never
        // read. exec replaces the shell with sleep under the same id, so the id noted is that of
        // the process to be stopped.
        programme = std::make_unique<kwetest::TProgrammeEnregistreur>(
            QStringLiteral("vireo"), 0, "echo $$ > \"$d/pid.part\" && mv \"$d/pid.part\" \"$d/pid\"\nexec sleep 300\n");
        TClientMessagerieVireo::DefinirInstallation(TInstallationClientMessagerie{
            programme->Chemin(), QStringLiteral("u"), QStringLiteral("Secret"), QStringLiteral("srv"), QStringLiteral("b"), true, Delai});
        tours = 0;
        // Ticks only while an event loop runs. With 20 ms between ticks, a 500 ms wait leaves room
        // for about 25, and five are required below.
        QTimer battement;
        QObject::connect(&battement, &QTimer::timeout, [&] { ++tours; });
        battement.start(20);
        // Created anew for each attempt, so the messages checked are those of the last one alone.
        kwetest::RepondeurBoites boites;
        QElapsedTimer chrono;
        chrono.start();
        envoye = TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"), QString(), QString());
        duree = chrono.elapsed();
        messages = boites.Messages;
        pid = kwetest::ReadFile(programme->Dossier() + QStringLiteral("/pid")).trimmed();
        return !pid.isEmpty();
    });
    EXPECT_FALSE(envoye);
    // Both values are in milliseconds. The margin of 20 s covers a slow machine and is still far
    // below the 300 s the program would sleep.
    EXPECT_LT(duree, delai + 20000);
    EXPECT_GE(tours, 5) << "the event loop ran while the program was waited for";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Le client de messagerie ne répond plus : il a été arrêté.")});
    ASSERT_FALSE(pid.isEmpty());
    // Passes when the entry is gone or when its command line is empty, as it is for a process that
    // has ended but has not yet been collected by its parent.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/cmdline"))
                 && !kwetest::ReadFile(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/cmdline")).isEmpty())
        << "the program was stopped";
    EXPECT_FALSE(QFileInfo::exists(TClientMessagerieVireo::DossierDemandes() + QStringLiteral("/Demande.pass")));
}

// The request and password files go through the saving routine: on a full disk nothing is
// started and no empty request is left; a link at the password file's name is never written
// through.
TEST_F(ClientMessagerieTest, UnDisquePleinOuUnLienNeLancentRien)
{
    kwetest::TProgrammeEnregistreur programme(QStringLiteral("vireo"), 0, KLignesClientMessagerieFactice);
    Installer(programme, true);
    const QString victime = FTemp.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    const QString dossier = TClientMessagerieVireo::DossierDemandes();
    // The link takes the exact name of the password file before the sending; writing through it
    // would replace the content of victime.txt.
    ASSERT_TRUE(QFile::link(victime, dossier + QStringLiteral("/Demande.pass")));
    {
        kwetest::RepondeurBoites boites;
        EXPECT_FALSE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"),
                                                                        QString(), QString()));
        // Asserted, not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(boites.Messages.size(), 1);
        // ELOOP is what the system reports when a file is opened without following links and its
        // name is a link.
        EXPECT_TRUE(boites.Messages.front().endsWith(TFichierSur::Cause(ELOOP))) << boites.Messages.front().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    EXPECT_EQ(programme.NbLancements(), 0);
    // Removes the link itself, not the file it points to.
    QFile::remove(dossier + QStringLiteral("/Demande.pass"));

    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    // From here on the requests go to the small disk. TearDown puts TMPDIR back as it does for the
    // other tests.
    qputenv("TMPDIR", QFile::encodeName(disque.Chemin()));
    // The folder is obtained while there is still room, so that the failure comes from writing the
    // files and not from creating the folder.
    const QString plein = TClientMessagerieVireo::DossierDemandes();
    ASSERT_FALSE(plein.isEmpty());
    disque.Remplir();
    {
        kwetest::RepondeurBoites boites;
        EXPECT_FALSE(TClientMessagerieVireo::EnvoyerParClientMessagerie(QStringLiteral("a@x.fr"), QStringLiteral("S"),
                                                                        QString(), QString()));
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_TRUE(boites.Messages.front().endsWith(QStringLiteral("Le disque est plein."))) << boites.Messages.front().toStdString();
    }
    // The counter covers both halves of the test: neither the link nor the full disk led to a
    // launch.
    EXPECT_EQ(programme.NbLancements(), 0);
    disque.Vider();
    // Hidden files are listed too, so a temporary file left by an interrupted save would be found.
    EXPECT_TRUE(QDir(plein).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// ---- EnvoyerMail: the desktop's mail program ----

struct CasEnvoyerMail {
    const char* Nom;
    QString Destinataire;
    bool AvecPieceJointe;
    int CodeRetour;
    bool Attendu;
    QStringList Arguments;   // "<pj>" stands for the attachment's path
};
KWE_CAS_NOMME(CasEnvoyerMail, Nom)

class EnvoyerMailTable : public ClientMessagerieTest, public ::testing::WithParamInterface<CasEnvoyerMail> {};

TEST_P(EnvoyerMailTable, PasseParXdgEmail)
{
    const CasEnvoyerMail& c = GetParam();
    kwetest::TProgrammeEnregistreur xdg(QStringLiteral("xdg-email"), c.CodeRetour, QByteArray(), true);
    // Created for every case, even those that do not attach it. Its folder changes at each run,
    // hence the <pj> mark in the table.
    const QString pj = FTemp.filePath(QStringLiteral("variables.csv"));
    kwetest::WriteFile(pj, "x");
    EXPECT_EQ(EnvoyerMail(c.Destinataire, QStringLiteral("Saisie des variables"), QString(), c.AvecPieceJointe ? pj : QString()),
              c.Attendu);
    // Works on a copy, since the parameter of the case is constant.
    QStringList attendus = c.Arguments;
    attendus.replaceInStrings(QStringLiteral("<pj>"), pj);
    EXPECT_EQ(xdg.Arguments(), attendus);
}

// An empty recipient or attachment leaves its argument out altogether instead of passing an empty
// one. In echec_du_programme the arguments are those of sans_piece_jointe; only the exit code 3
// turns the answer to false.
INSTANTIATE_TEST_SUITE_P(
    Messages, EnvoyerMailTable,
    ::testing::Values(
        CasEnvoyerMail{"piece_jointe_transmise", "a@x.fr", true, 0, true,
                       {"--subject", "Saisie des variables", "--attach", "<pj>", "a@x.fr"}},
        CasEnvoyerMail{"sans_piece_jointe", "a@x.fr", false, 0, true, {"--subject", "Saisie des variables", "a@x.fr"}},
        CasEnvoyerMail{"sans_destinataire", "", true, 0, true, {"--subject", "Saisie des variables", "--attach", "<pj>"}},
        CasEnvoyerMail{"echec_du_programme", "a@x.fr", false, 3, false, {"--subject", "Saisie des variables", "a@x.fr"}}),
    kwetest::NomDuCas());

}   // namespace
