// The exchanges with the document-management program: each in a folder of its own inside the
// user's private folder, so that two processes on one environment never read each other's answers
// (the one whose exchange failed reads nothing); nothing read after a failed exchange; no link
// followed while emptying; password files gone once the program has read them; requests refused
// before writing when an element name is not an XML name or a value holds a NUL; a full disk or a
// link at the request's name leaves what was there.
#include "clientservice/ged/U_Gedorim.h"
#include "tests/clientservice/ged/BancDocumentsGed.h"
#include "tests/clientservice/ged/BancGedorim.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace ged {

using namespace std::string_view_literals;

namespace {

const QString KClientEchangesGed = QStringLiteral("010042");

// Every file (hidden ones too) under a folder, relative paths.
QStringList ContenuEchangesGed(const QString& Dossier)
{
    QStringList l;
    QDirIterator it(Dossier, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        l << QDir(Dossier).relativeFilePath(it.next());
    l.sort();
    return l;
}

// A second process of this binary retrieving one document of client 010042 through the
// stand-in program, in the shared exchanges' folder, with that scenario; it waits for the signal
// file (when given) before its exchange.
std::unique_ptr<QProcess> LancerEnfantEchangesGed(const QString& Echanges, const QByteArray& Scenario, int DelaiMs,
                                                  const QString& Signal = QString())
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("GedEchangeConcurrent"));
    env.insert(QStringLiteral("KWE_GED_ECHANGES"), Echanges);
    env.insert(QStringLiteral("KWE_GED_SCENARIO"), QString::fromUtf8(Scenario));
    env.insert(QStringLiteral("KWE_GED_DELAI"), QString::number(DelaiMs));
    env.insert(QStringLiteral("KWE_GED_SIGNAL"), Signal);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

// The document the second process read ("DAA_ID=<n>" in its output).
QString DocumentLuEchangesGed(QProcess& P)
{
    const QByteArray sortie = P.readAll();
    const qsizetype i = sortie.lastIndexOf("DAA_ID=");
    return i < 0 ? QStringLiteral("?") + QString::fromUtf8(sortie.right(2000)) : QString::fromLatin1(sortie.mid(i + 7).split('\n').first().trimmed());
}

} // namespace

// The second process: the fixture bases of its own, the stand-in's store and the exchanges' folder
// shared with the first.
KWE_PROCESSUS_ENFANT(GedEchangeConcurrent)
{
    BancDocumentsGed banc;
    banc.Ged.RepertoireEchanges = qEnvironmentVariable("KWE_GED_ECHANGES");
    banc.Ged.DelaiAttenteMs = qEnvironmentVariableIntValue("KWE_GED_DELAI");
    banc.Scenario(qgetenv("KWE_GED_SCENARIO"));
    kwetest::RepondeurBoites boites;
    TLecteurIntErreursGed lecteur;
    const QString signal = qEnvironmentVariable("KWE_GED_SIGNAL");
    if (!signal.isEmpty() && !kwetest::AttendreFichier(signal))
        return 3;
    const bool lu = banc.Ged.RecupererDocument();
    for (const QString& m : boites.Messages + lecteur.Lignes)
        std::printf("MESSAGE=%s\n", qPrintable(m));
    std::printf("DAA_ID=%d\n", banc.Ged.DaaID);
    std::fflush(stdout);
    return lu ? 0 : 1;
}

class EchangesGed : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dossier.isValid());
        Magasin = std::make_unique<TServiceOxaClient>(Dossier.filePath(QStringLiteral("oxa.db")));
        Magasin->Executer(QStringLiteral("INSERT INTO ged_plan(dossier, arbogedid, libelle) VALUES (?, 12, 'Factures')"), {KClientEchangesGed});
        D1 = AjouterDocument(QStringLiteral("Facture D001"));
        D2 = AjouterDocument(QStringLiteral("Facture D002"));
    }
    qint64 AjouterDocument(const QString& Nom)
    {
        Magasin->Executer(QStringLiteral("INSERT INTO ged_document(dossier, arbogedid, docnom, contenu) VALUES (?, 12, ?, '%PDF')"),
                          {KClientEchangesGed, Nom});
        return Magasin->Lire(QStringLiteral("SELECT last_insert_rowid()"))[0][0].toLongLong();
    }
    QByteArray Scenario(const QString& Journal, const QByteArray& Lignes) const
    {
        return "Magasin=" + Dossier.filePath(QStringLiteral("oxa.db")).toUtf8() + "\nJournal=" + Journal.toUtf8() + "\n" + Lignes;
    }
    QString Chemin(const QString& Nom) const { return Dossier.filePath(Nom); }

    QTemporaryDir Dossier;
    std::unique_ptr<TServiceOxaClient> Magasin;
    qint64 D1 = 0, D2 = 0;
};

// A is killed at its time-out while B, on the same environment, runs a whole exchange: A reads
// nothing (-1, false), B its own document. A's time-out leaves its program ten times what it
// needs to write its journal on an idle machine (B starts on it) and B the time of its exchange;
// an A whose program was killed before it wrote its journal (a loaded machine) is run again, with
// a B of its own, with twice the time-out.
TEST_F(EchangesGed, DeuxProcessusCeluiDontLEchangeEchoueNeLitRien)
{
    QString echanges, journalA;
    std::unique_ptr<QProcess> a, b;
    kwetest::DoublerDelaiJusquAPret(3000, [&](int Delai) {
        const QString essai = Chemin(QStringLiteral("essai-%1/").arg(Delai));
        echanges = essai + QStringLiteral("tmp/GED");
        journalA = essai + QStringLiteral("journalA/commandes.txt");
        a = LancerEnfantEchangesGed(echanges, Scenario(essai + QStringLiteral("journalA"), "Bloquer=1\n"), Delai);
        b = LancerEnfantEchangesGed(echanges, Scenario(essai + QStringLiteral("journalB"), "Choix.RECUP_DOC=" + QByteArray::number(D2) + "\n"),
                                    60000, essai + QStringLiteral("signal"));
        // B runs its exchange while A's program hangs.
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(journalA) && !a->waitForFinished(20) && t.elapsed() < kwetest::KDelaiGenereuxMs) {
        }
        if (!QFileInfo::exists(journalA)) {
            b->kill();
            b->waitForFinished(60000);
            a->waitForFinished(60000);
            return false;
        }
        kwetest::WriteFile(essai + QStringLiteral("signal"), "go");
        return true;
    });
    ASSERT_TRUE(QFileInfo::exists(journalA)) << a->readAll().toStdString();
    ASSERT_TRUE(b->waitForFinished(60000));
    // (A may have ended already, seen ending while its journal was waited for.)
    ASSERT_TRUE(a->state() == QProcess::NotRunning || a->waitForFinished(60000));
    EXPECT_EQ(b->exitCode(), 0);
    EXPECT_EQ(DocumentLuEchangesGed(*b), QString::number(D2));
    EXPECT_EQ(a->exitCode(), 1);
    EXPECT_EQ(DocumentLuEchangesGed(*a), QStringLiteral("-1")) << "A never takes B's document";
    EXPECT_TRUE(ContenuEchangesGed(echanges).isEmpty()) << ContenuEchangesGed(echanges).join(QLatin1Char(' ')).toStdString();
}

// Two good exchanges overlap: A's program answers, then lingers until B has run a whole exchange;
// each reads its own document and nothing of either is deleted by the other.
TEST_F(EchangesGed, DeuxEchangesQuiSeChevauchentLisentChacunLeSien)
{
    const QString echanges = Chemin(QStringLiteral("tmp/GED"));
    auto a = LancerEnfantEchangesGed(echanges,
                                     Scenario(Chemin(QStringLiteral("journalA")), "AttendreFichier=" + Chemin(QStringLiteral("finB")).toUtf8()
                                                                                      + "\nChoix.RECUP_DOC=" + QByteArray::number(D1) + "\n"),
                                     60000);
    auto b = LancerEnfantEchangesGed(echanges, Scenario(Chemin(QStringLiteral("journalB")), "Choix.RECUP_DOC=" + QByteArray::number(D2) + "\n"),
                                     60000, Chemin(QStringLiteral("signal")));
    ASSERT_TRUE(kwetest::AttendreFichier(Chemin(QStringLiteral("journalA/commandes.txt")))) << a->readAll().toStdString();
    kwetest::WriteFile(Chemin(QStringLiteral("signal")), "go");
    ASSERT_TRUE(b->waitForFinished(60000));
    // A still runs (its program waits for B's end): B's exchange went by while A's was open.
    EXPECT_FALSE(a->waitForFinished(1)) << a->readAll().toStdString();
    kwetest::WriteFile(Chemin(QStringLiteral("finB")), "fin");
    ASSERT_TRUE(a->waitForFinished(60000));
    EXPECT_EQ(b->exitCode(), 0);
    EXPECT_EQ(DocumentLuEchangesGed(*b), QString::number(D2));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(DocumentLuEchangesGed(*a), QString::number(D1));
    EXPECT_TRUE(ContenuEchangesGed(echanges).isEmpty()) << ContenuEchangesGed(echanges).join(QLatin1Char(' ')).toStdString();
}

// The exchanges' folder is made private; each exchange has a folder of its own in it, removed
// with its driver; a folder left by a process that ended is removed at the next exchange.
TEST_F(EchangesGed, DossierPriveEtUnDossierParEchange)
{
    BancGedorimTest banc;
    banc.Ged.RepertoireEchanges = Chemin(QStringLiteral("tmp/GED"));
    banc.AjouterNoeud(QStringLiteral("CABINET"), 3, QStringLiteral("Modèles"));
    banc.Scenario("Choix.PLAN_CLASS=3\n");
    // A folder left by an ended process: its lock is free.
    QDir().mkpath(Chemin(QStringLiteral("tmp/GED/abandonne/Reponse")));
    kwetest::WriteFile(Chemin(QStringLiteral("tmp/GED/abandonne/.verrou")), QByteArray());
    kwetest::WriteFile(Chemin(QStringLiteral("tmp/GED/abandonne/Demande.pass")), "secret");
    ::chmod(QFile::encodeName(Chemin(QStringLiteral("tmp/GED"))).constData(), 0755);
    kwetest::RepondeurBoites boites;
    QString chemin;
    int noeud = -1;
    ASSERT_TRUE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    EXPECT_EQ(noeud, 3);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(Chemin(QStringLiteral("tmp/GED"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "made private";
    const QString premier = QFileInfo(banc.Ged.FichierDemande).absolutePath();
    EXPECT_EQ(QFileInfo(premier).absolutePath(), Chemin(QStringLiteral("tmp/GED")));
    EXPECT_TRUE(banc.Ged.RepertoireReponse.startsWith(premier + QStringLiteral("/Reponse")));
    EXPECT_FALSE(QFileInfo::exists(Chemin(QStringLiteral("tmp/GED/abandonne")))) << "the ended process's folder";
    ASSERT_TRUE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    EXPECT_FALSE(QFileInfo::exists(premier)) << "the earlier exchange's folder goes at the next one";
    EXPECT_NE(QFileInfo(banc.Ged.FichierDemande).absolutePath(), premier);
    EXPECT_EQ(ContenuEchangesGed(Chemin(QStringLiteral("tmp/GED"))).filter(QStringLiteral(".pass")), QStringList());
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
}

// A link planted at the exchanges' folder is refused with a message; its target is untouched and
// nothing is started.
TEST_F(EchangesGed, LienALaPlaceDuDossierDesEchangesRefuse)
{
    BancGedorimTest banc;
    QDir().mkpath(Chemin(QStringLiteral("ailleurs/Reponse")));
    kwetest::WriteFile(Chemin(QStringLiteral("ailleurs/Reponse/a_garder.xml")), "garde");
    QDir().mkpath(Chemin(QStringLiteral("tmp")));
    ASSERT_TRUE(QFile::link(Chemin(QStringLiteral("ailleurs")), Chemin(QStringLiteral("tmp/GED"))));
    banc.Ged.RepertoireEchanges = Chemin(QStringLiteral("tmp/GED"));
    banc.Scenario(QByteArray());
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(banc.Ged.Executer(false));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("n'est pas un répertoire réservé à l'utilisateur"))) << boites.Messages[0].toStdString();
    EXPECT_TRUE(banc.Journal().isEmpty()) << "nothing started";
    EXPECT_EQ(ContenuEchangesGed(Chemin(QStringLiteral("ailleurs"))), QStringList({QStringLiteral("Reponse"), QStringLiteral("Reponse/a_garder.xml")}));
}

// With the names given (no exchanges' folder), a response folder that is a link is neither
// emptied nor read: the files of its target stay.
TEST_F(EchangesGed, DossierDeReponseLienNiVideNiLu)
{
    BancGedorimTest banc;
    banc.Ged.RepertoireEchanges.clear();
    QDir().mkpath(Chemin(QStringLiteral("ailleurs")));
    kwetest::WriteFile(Chemin(QStringLiteral("ailleurs/CLIENT_1.xml")), "<ACTION>CLIENT</ACTION><RETOUR>ERREUR</RETOUR><MESSAGE>x</MESSAGE>");
    QDir(banc.Chemin(QStringLiteral("Reponse"))).removeRecursively();
    ASSERT_TRUE(QFile::link(Chemin(QStringLiteral("ailleurs")), banc.Chemin(QStringLiteral("Reponse"))));
    EXPECT_TRUE(banc.Ged.ListerFichiersReponse().isEmpty()) << "not read through the link";
    banc.Scenario(QByteArray());
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    banc.Ged.Executer(false);
    EXPECT_TRUE(QFile::exists(Chemin(QStringLiteral("ailleurs/CLIENT_1.xml")))) << "the link's target is not emptied";
}

// Emptying an exchange never follows a link planted inside it: the link goes, its target stays.
TEST_F(EchangesGed, ViderUnEchangeNeSuitAucunLien)
{
    BancGedorimTest banc;
    QDir().mkpath(Chemin(QStringLiteral("ailleurs")));
    kwetest::WriteFile(Chemin(QStringLiteral("ailleurs/RECUP_DOC_1.xml")), "garde");
    banc.Scenario(QByteArray());
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(banc.Ged.Executer(false));
    const QString echange = QFileInfo(banc.Ged.FichierDemande).absolutePath();
    ASSERT_TRUE(QFile::link(Chemin(QStringLiteral("ailleurs")), echange + QStringLiteral("/Reponse/lien")));
    ASSERT_TRUE(QFile::link(Chemin(QStringLiteral("ailleurs/RECUP_DOC_1.xml")), echange + QStringLiteral("/Reponse/RECUP_DOC_1.xml")));
    EXPECT_FALSE(banc.Ged.ListerFichiersReponse().contains(echange + QStringLiteral("/Reponse/RECUP_DOC_1.xml"))) << "a link is not read";
    ASSERT_TRUE(banc.Ged.Executer(false));
    EXPECT_FALSE(QFileInfo::exists(echange));
    EXPECT_EQ(kwetest::ReadFile(Chemin(QStringLiteral("ailleurs/RECUP_DOC_1.xml"))), QByteArray("garde"));
}

// After a failed exchange nothing is read, neither its answers nor those of the exchange before.
TEST_F(EchangesGed, RienNEstLuApresUnEchangeEchoue)
{
    BancGedorimTest banc;
    banc.AjouterNoeud(QStringLiteral("CABINET"), 3, QStringLiteral("Modèles"));
    banc.Scenario("Choix.PLAN_CLASS=3\n");
    kwetest::RepondeurBoites boites;
    QString chemin;
    int noeud = -1;
    ASSERT_TRUE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    ASSERT_FALSE(banc.Ged.ListerFichiersReponse().isEmpty());
    banc.Scenario("Bloquer=1\n");
    banc.Ged.DelaiAttenteMs = 1500;
    chemin = QStringLiteral("avant");
    noeud = 77;
    EXPECT_FALSE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    EXPECT_EQ(noeud, 77);
    EXPECT_EQ(chemin, QStringLiteral("avant"));
    EXPECT_TRUE(banc.Ged.ListerFichiersReponse().isEmpty());
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le programme de GED ne répond plus : il a été arrêté.")});
    // A refused check reads nothing either.
    banc.Scenario("Choix.PLAN_CLASS=3\n");
    banc.Ged.User.clear();
    boites.Messages.clear();
    EXPECT_FALSE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    EXPECT_EQ(noeud, 77);
    EXPECT_TRUE(banc.Ged.ListerFichiersReponse().isEmpty());
}

// Programs started without waiting (the store opened on the dossier, the launcher of one
// document) remove their password file once read: none is left once they have ended.
TEST(EchangesGedDetaches, AucunFichierDeMotDePasseNeResteApresLesProgrammes)
{
    BancDocumentsGed banc;
    banc.AjouterNoeud(KClientEchangesGed, 12, QStringLiteral("Factures"));
    const qint64 d = banc.AjouterDocument(KClientEchangesGed, 12, QStringLiteral("Facture"));
    banc.Scenario(QByteArray());
    const QString programmes = banc.Chemin(QStringLiteral("programmes"));
    QDir().mkpath(programmes);
    ASSERT_TRUE(QFile::link(QStringLiteral(KWE_GEDSUPPLEANT), programmes + QStringLiteral("/DOZIR.EXE")));
    ASSERT_TRUE(QFile::link(QStringLiteral(KWE_GEDSUPPLEANT), programmes + QStringLiteral("/DOZir_Lanceur.exe")));
    banc.Ged.CheminProg = programmes + QStringLiteral("/DOZIR.EXE");
    kwetest::RepondeurBoites boites;
    // A program has ended once it is gone or a zombie: its new parent may take a while to reap it.
    const auto termine = [](qint64 Pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
        if (!stat.open(QIODevice::ReadOnly))
            return ::kill(pid_t(Pid), 0) != 0;
        const QByteArray ligne = stat.readAll();
        const qsizetype fin = ligne.lastIndexOf(')');
        return fin < 0 || ligne.mid(fin + 2, 1) == "Z";
    };
    const auto attendreFin = [&](qint64 Pid) {
        QElapsedTimer t;
        t.start();
        while (!termine(Pid) && t.elapsed() < kwetest::KDelaiGenereuxMs)
            QThread::msleep(10);
        return termine(Pid);
    };
    banc.Ged.OuvrirDossierGED(-1);
    ASSERT_GT(banc.Ged.DernierPid(), 0);
    ASSERT_TRUE(attendreFin(banc.Ged.DernierPid()));
    EXPECT_TRUE(banc.Journal().contains(QStringLiteral("-FICHIERPASS="))) << banc.Journal().toStdString();
    EXPECT_EQ(ContenuEchangesGed(banc.Ged.RepertoireEchanges).filter(QStringLiteral(".pass")), QStringList());

    banc.Ged.DaaID = int(d);
    banc.Ged.OuvrirDocument();
    ASSERT_GT(banc.Ged.DernierPid(), 0);
    ASSERT_TRUE(attendreFin(banc.Ged.DernierPid()));
    EXPECT_TRUE(banc.Journal().contains(QStringLiteral("OUVERTURE DAA_ID=") + QString::number(d))) << banc.Journal().toStdString();
    EXPECT_EQ(ContenuEchangesGed(banc.Ged.RepertoireEchanges).filter(QStringLiteral(".pass")), QStringList());
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
}

// A program started without waiting that leaves its password file: the file goes at the next
// exchange of this program.
TEST(EchangesGedDetaches, FichierLaisseParLeProgrammeSupprimeAuProchainEchange)
{
    BancGedorimTest banc;
    banc.Scenario(QByteArray());
    // A program that ends at once without reading anything.
    kwetest::WriteFile(banc.Chemin(QStringLiteral("programme.sh")), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(banc.Chemin(QStringLiteral("programme.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    banc.Ged.CheminProg = banc.Chemin(QStringLiteral("programme.sh"));
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    ASSERT_TRUE(banc.Ged.Executer(true));
    const QString echange = QFileInfo(banc.Ged.FichierDemande).absolutePath();
    EXPECT_TRUE(QFile::exists(echange + QStringLiteral("/Demande.pass")));
    {
        TGedorim autre;
        autre.CheminProg = QStringLiteral(KWE_GEDSUPPLEANT);
        autre.User = banc.Ged.User;
        autre.Pass = banc.Ged.Pass;
        autre.Serveur = banc.Ged.Serveur;
        autre.Base = banc.Ged.Base;
        autre.CodeCabinet = banc.Ged.CodeCabinet;
        autre.CodeDossier = banc.Ged.CodeDossier;
        autre.RepertoireEchanges = banc.Ged.RepertoireEchanges;
        autre.AjouterAction(aFermer);
        ASSERT_TRUE(autre.Executer(false));
    }
    EXPECT_FALSE(QFileInfo::exists(echange)) << "removed at the next exchange";
    EXPECT_EQ(ContenuEchangesGed(banc.Ged.RepertoireEchanges).filter(QStringLiteral(".pass")), QStringList());
}

// Requests whose element names are not XML names, or whose values hold a NUL, are refused with a
// message before anything is written; no request file, no program.
struct TCasDemandeRefuseeGed {
    const char* Nom;
    std::u16string_view Criteres;   // the criteria text, as the caller gives it
    const char* Message;
};
KWE_CAS_NOMME(TCasDemandeRefuseeGed, Nom)

class DemandeRefuseeGed : public testing::TestWithParam<TCasDemandeRefuseeGed> {};

TEST_P(DemandeRefuseeGed, RefuseeAvantEcriture)
{
    BancGedorimTest banc;
    banc.Scenario(QByteArray());
    TAction& a = banc.Ged.AjouterAction(aOuvrirDossierGed);
    a.AjouterParametre(QStringLiteral("ADR_CODE"), QStringLiteral("ABC"));
    a.AjouterCriteres(QString::fromUtf16(GetParam().Criteres.data(), qsizetype(GetParam().Criteres.size())));
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(banc.Ged.Executer(false));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].contains(QString::fromUtf8(GetParam().Message))) << boites.Messages[0].toStdString();
    EXPECT_TRUE(banc.Journal().isEmpty()) << "nothing started";
    EXPECT_EQ(ContenuEchangesGed(banc.Ged.RepertoireEchanges).filter(QStringLiteral("Demande")), QStringList()) << "no request file";
    EXPECT_FALSE(VerifierDemande(banc.Ged.Actions()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DemandeRefuseeGed,
    testing::Values(TCasDemandeRefuseeGed{"nom_avec_blanc", u"Nom client=Dupont"sv, "Le nom d'élément \"Nom client\" de l'action ACCES_GED"},
                    TCasDemandeRefuseeGed{"nom_commencant_par_un_chiffre", u"1TIERS=Dupont"sv, "\"1TIERS\""},
                    TCasDemandeRefuseeGed{"nom_avec_chevron", u"A<B=1"sv, "n'est pas un nom XML"},
                    TCasDemandeRefuseeGed{"nul_dans_la_valeur", u"TIERS=Du\0pont"sv, "contient un caractère nul"},
                    TCasDemandeRefuseeGed{"nul_dans_le_nom", u"TI\0ERS=Dupont"sv, "n'est pas un nom XML"}),
    kwetest::NomDuCas());

TEST(DemandeGed, NomsXMLAcceptes)
{
    for (const char16_t* nom : {u"ADR_CODE", u"DOC_NOMFIC_ORIGINE.DOC_TYPE", u"_x-1", u"Société"})
        EXPECT_TRUE(EstNomElementGed(QString::fromUtf16(nom))) << QString::fromUtf16(nom).toStdString();
    for (const char16_t* nom : {u"", u"Nom client", u"-x", u".x", u"a&b", u"a:b"})
        EXPECT_FALSE(EstNomElementGed(QString::fromUtf16(nom))) << QString::fromUtf16(nom).toStdString();
}

// The request file on a full disk: the earlier file is kept byte for byte and the failure told.
TEST(DemandeGed, DisquePleinGardeLaDemandePrecedente)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    TListeAction petite;
    petite.Ajouter(aFermer);
    const QString fichier = disque.Fichier(QStringLiteral("Demande.xml"));
    QString erreur;
    ASSERT_TRUE(EcrireFichierDemande(petite, fichier, &erreur)) << erreur.toStdString();
    const QByteArray avant = kwetest::ReadFile(fichier);
    TListeAction grande;
    TAction& a = grande.Ajouter(aGererClient);
    for (int i = 0; i < 200; ++i)
        a.AjouterRubrique(QStringLiteral("R%1").arg(i), QString(100, QLatin1Char('x')));
    disque.Remplir(1000);
    EXPECT_FALSE(EcrireFichierDemande(grande, fichier, &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("Le disque est plein."))) << erreur.toStdString();
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral(".remplissage"), QStringLiteral("Demande.xml")}));
}

// An exchange whose folder is on a full disk: refused with the message, nothing started, nothing
// half written left.
TEST(DemandeGed, DisquePleinLEchangeEchoueSansRienLancer)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    BancGedorimTest banc;
    banc.Scenario(QByteArray());
    banc.Ged.RepertoireEchanges = disque.Fichier(QStringLiteral("GED"));
    TAction& a = banc.Ged.AjouterAction(aGererClient);
    for (int i = 0; i < 200; ++i)
        a.AjouterRubrique(QStringLiteral("R%1").arg(i), QString(100, QLatin1Char('x')));
    QDir().mkpath(disque.Fichier(QStringLiteral("GED")));
    disque.Remplir();
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(banc.Ged.Executer(false));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("Le disque est plein."))) << boites.Messages[0].toStdString();
    EXPECT_TRUE(banc.Journal().isEmpty()) << "nothing started";
    EXPECT_TRUE(banc.Ged.ListerFichiersReponse().isEmpty());
    EXPECT_EQ(ContenuEchangesGed(disque.Fichier(QStringLiteral("GED"))).filter(QStringLiteral("Demande")), QStringList());
}

// A link at the request's name, or at the password file's: refused, the link's target untouched.
TEST(DemandeGed, LienALaPlaceDeLaDemandeOuDuMotDePasse)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString victime = dossier.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "intact");
    TListeAction actions;
    actions.Ajouter(aFermer);
    ASSERT_TRUE(QFile::link(victime, dossier.filePath(QStringLiteral("Demande.xml"))));
    QString erreur;
    EXPECT_FALSE(EcrireFichierDemande(actions, dossier.filePath(QStringLiteral("Demande.xml")), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));

    // The names as given: a link planted at the password file's name beside the request.
    BancGedorimTest banc;
    banc.Scenario(QByteArray());
    banc.Ged.RepertoireEchanges.clear();
    ASSERT_TRUE(QFile::link(victime, banc.Chemin(QStringLiteral("Demande.pass"))));
    banc.Ged.AjouterAction(aFermer);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(banc.Ged.Executer(false));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(banc.Journal().isEmpty()) << "nothing started";
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
}

} // namespace ged
