// The e-signature launcher against a stand-in client program (a script that records its arguments,
// the password file it finds beside the PDF and that file's mode, then exits with a chosen code):
// the installation folder and run number read from the user's settings, the "Sceller les
// documents" box offered exactly when the client is installed, the password line, the exit code,
// a client given up behind the waiting window, and the preview's PDF output sealed or not.
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "forms/F_Attente.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Registre.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/U_Quenset.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/ProgrammeEnregistreur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdio>
#include <variant>

namespace {

// What the stand-in client does besides recording its arguments: the password file beside the
// PDF named by -CHEMIN_REP= copied as "mdpdoc" and its mode as "mode", the PDF's first bytes as
// "entete" (each written beside, then renamed).
const QByteArray KLignesClientQuenset =
    "p=''\n"
    "for a in \"$@\"; do case \"$a\" in -CHEMIN_REP=*) p=\"${a#-CHEMIN_REP=}\";; esac; done\n"
    "m=\"$(dirname \"$p\")/MdpDoc.ini\"\n"
    "if [ -f \"$m\" ]; then cp \"$m\" \"$d/mdpdoc.part\" && mv -f \"$d/mdpdoc.part\" \"$d/mdpdoc\";"
    " stat -c %a \"$m\" > \"$d/mode\"; fi\n"
    "head -c 5 \"$p\" > \"$d/entete\"\n";

const QString KCleClient = QStringLiteral("SOFTWARE\\KWESuite\\KWEQuenset");

// A value of the client's settings key: a text, an integer, or none (the value removed).
using TValeurQuenset = std::variant<std::monostate, QString, int>;

void EcrireQuenset(const QString& Nom, const TValeurQuenset& Valeur)
{
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(KCleClient, true));
    if (const auto* t = std::get_if<QString>(&Valeur))
        reg.WriteString(Nom, *t);
    else if (const auto* n = std::get_if<int>(&Valeur))
        reg.WriteInteger(Nom, *n);
    else
        reg.DeleteValue(Nom);
}

QString LireFichierTexte(const QString& Chemin) { return AnsiToString(kwetest::ReadFile(Chemin)); }

class Quenset : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("registre"))));
        qputenv("TMPDIR", QFile::encodeName(FDossier.path()));
        ASSERT_TRUE(QDir(FDossier.path()).mkpath(QStringLiteral("Etats édités")));
        // The log the sealing error sends to (given back after the case).
        ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_quenset.rpt"), true));
        OublierRepInstallQuenset();
    }
    void TearDown() override { OublierRepInstallQuenset(); }
    // The stand-in client installed: its folder in "RepInstall", run number "Session" 7.
    std::unique_ptr<kwetest::TProgrammeEnregistreur> Installer(int CodeRetour, const QByteArray& Lignes = KLignesClientQuenset)
    {
        auto client = std::make_unique<kwetest::TProgrammeEnregistreur>(QStringLiteral("KWEQuensetClt"), CodeRetour, Lignes);
        EcrireQuenset(QStringLiteral("RepInstall"), client->Dossier());
        EcrireQuenset(QStringLiteral("Session"), QStringLiteral("7"));
        return client;
    }
    // A PDF file in a folder whose name, like the file's, holds a blank and accents.
    QString Pdf(const QString& Nom = QStringLiteral("Etat été.pdf")) const
    {
        const QString f = QDir(FDossier.filePath(QStringLiteral("Etats édités"))).filePath(Nom);
        kwetest::WriteFile(f, "%PDF-1.4\n%%EOF\n");
        return f;
    }
    static QString Lu(const kwetest::TProgrammeEnregistreur& Client, const char* Nom)
    {
        return LireFichierTexte(QDir(Client.Dossier()).filePath(QString::fromLatin1(Nom)));
    }
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
};

struct CasSession {
    const char* Nom;
    TValeurQuenset Valeur;
    qint64 Attendu;
};

TEST_F(Quenset, NumeroDeSessionEtDossierDInstallation)
{
    // No key at all: no client, run number 1.
    EXPECT_FALSE(RepInstallQuensetTrouve());
    EXPECT_EQ(NumeroSessionQuenset(), 1);
    const CasSession cas[] = {
        {"valeur absente", std::monostate{}, 1},
        {"texte qui n'est pas un nombre", QStringLiteral("sept"), 1},
        {"texte vide", QString(), 1},
        {"texte 7", QStringLiteral("7"), 8},
        {"texte entouré de blancs", QStringLiteral(" 41 "), 42},
        {"entier 7", 7, 8},
        {"entier 0", 0, 1},
    };
    for (const CasSession& c : cas) {
        EcrireQuenset(QStringLiteral("Session"), c.Valeur);
        EXPECT_EQ(NumeroSessionQuenset(), c.Attendu) << c.Nom;
    }
    // The key without "RepInstall", or with an empty one: not found.
    EXPECT_FALSE(RepInstallQuensetTrouve());
    EcrireQuenset(QStringLiteral("RepInstall"), QString());
    EXPECT_FALSE(RepInstallQuensetTrouve());
    EcrireQuenset(QStringLiteral("RepInstall"), QStringLiteral("C:\\Program Files\\KWEQuenset"));
    EXPECT_TRUE(RepInstallQuensetTrouve());
    EXPECT_EQ(RepInstallQuenset(), QStringLiteral("C:\\Program Files\\KWEQuenset"));
    // Found once, it is kept until the program ends.
    EcrireQuenset(QStringLiteral("RepInstall"), std::monostate{});
    EXPECT_TRUE(RepInstallQuensetTrouve());
    OublierRepInstallQuenset();
    EXPECT_FALSE(RepInstallQuensetTrouve());
}

// The box is offered at each show exactly when the folder is found; printing alone cannot be
// sealed. (No printer on the test machine: the print box is enabled by hand, as a printer would.)
TEST_F(Quenset, CaseScellerOfferteAvecLeClientEtRefuseeAvecLImpressionSeule)
{
    TFormChoixImpression d;
    bool offerte = true;
    kwetest::TScenarioX sans(QStringLiteral("choix-sans-client"), {kwetest::QuandVisible(QStringLiteral("the print choice"), d, [&] {
                                 offerte = d.findChild<QCheckBox*>(QStringLiteral("CheckBoxCertifier"))->isEnabled();
                                 d.SetModalResult(mrCancel);
                             })});
    d.ShowModal();
    EXPECT_TRUE(sans.Reussi());
    EXPECT_FALSE(offerte);
    EXPECT_FALSE(d.Certifier());

    const auto client = Installer(2);
    kwetest::RepondeurBoites repondeur;
    bool resteOuvert = false;
    kwetest::TScenarioX avec(QStringLiteral("choix-avec-client"), {kwetest::QuandVisible(QStringLiteral("the print choice"), d, [&] {
                                 auto* sceller = d.findChild<QCheckBox*>(QStringLiteral("CheckBoxCertifier"));
                                 offerte = sceller->isEnabled();
                                 auto* imprimer = d.findChild<QCheckBox*>(QStringLiteral("CheckBoxImprimer"));
                                 imprimer->setEnabled(true);
                                 QTest::mouseClick(imprimer, Qt::LeftButton, {}, QPoint(6, imprimer->height() / 2));
                                 QTest::mouseClick(sceller, Qt::LeftButton, {}, QPoint(6, sceller->height() / 2));
                                 QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BitBtnGenerer")), Qt::LeftButton);
                                 resteOuvert = d.isVisible();
                                 if (d.isVisible())
                                     d.SetModalResult(mrCancel);
                             })});
    d.ShowModal();
    EXPECT_TRUE(avec.Reussi());
    EXPECT_TRUE(offerte);
    EXPECT_TRUE(resteOuvert);
    EXPECT_EQ(repondeur.Messages,
              QStringList{QStringLiteral("L'option \"Certifier/Signer\" est compatible avec les sélections \"Classer dans la GED - Envoyer "
                                         "par e-mail - Enregister au format PDF\" !")});
    EXPECT_EQ(d.ChoixUtilImpression(), TChoixUtilImpression{cuiAucun});
}

struct CasScellement {
    const char* Nom;
    const char* Proprietaire;
    const char* Utilisateur;
    const char* Cle;          // "CleMotDePasse" setting, empty: the default key (0x5B)
    int CodeRetour;
    const char* LigneAttendue;   // the password line ("" when the call fails)
};

// The sealing error's message: the file, then the cause, then where the log is.
QString MessageScellement(const QString& Fichier, const QString& Cause)
{
    return QStringLiteral("KWEQuenset : erreur lors de la procédure de certification du fichier \"%1\"\r\n%2\r\n"
                          "Le détail est dans le journal \"%3\".")
        .arg(Fichier, Cause, KWELog::ObtenirNomFichierErreurEnCours());
}

// A process that no longer runs: gone, or a zombie its new parent has not waited for yet.
bool ProcessusTermine(pid_t Pid)
{
    if (::kill(Pid, 0) != 0)
        return true;
    const QByteArray stat = kwetest::ReadFile(QStringLiteral("/proc/%1/stat").arg(Pid));
    const qsizetype fin = stat.lastIndexOf(')');
    return fin < 0 || stat.mid(fin + 2, 1) == "Z";
}

// Waits (within a generous bound) until the process no longer runs.
bool AttendreFinProcessus(pid_t Pid)
{
    return QTest::qWaitFor([Pid] { return ProcessusTermine(Pid); }, kwetest::KDelaiGenereuxMs);
}

// A stand-in client that starts a child of its own, then hangs: the child's process id in
// "enfant", then its own in "pid" (each written beside, then renamed), the sign that it has started.
const QByteArray KLignesClientSuspendu =
    "sleep 300 &\n"
    "echo $! > \"$d/enfant.part\" && mv -f \"$d/enfant.part\" \"$d/enfant\"\n"
    "echo $$ > \"$d/pid.part\" && mv -f \"$d/pid.part\" \"$d/pid\"\n"
    "wait\n";

// The client's command line, the password file as the client finds it (worked examples of the
// scrambled form: each byte of the Windows-1252 text XOR the key, in upper-case hexadecimal), and
// the exit code: 2 sealed, anything else the sealing error.
TEST_F(Quenset, LeClientRecoitLeCheminLaSessionEtLeMotDePasse)
{
    const CasScellement cas[] = {
        // "ZXLM" = 5A 58 4C 4D, XOR 5B: 01 03 17 16.
        {"mot de passe du propriétaire", "ZXLM", "abc", "", 2, "DOC_Etat été.pdf=#01031716"},
        // "abc" = 61 62 63, XOR 5B: 3A 39 38.
        {"sans propriétaire, celui de l'utilisateur", "", "abc", "", 2, "DOC_Etat été.pdf=#3A3938"},
        // "été" = E9 74 E9, XOR 5B: B2 2F B2.
        {"texte Windows-1252", "été", "", "", 2, "DOC_Etat été.pdf=#B22FB2"},
        {"aucun mot de passe", "", "", "", 2, "DOC_Etat été.pdf=#"},
        // The key of the setting: "abc" XOR 20 = 41 42 43.
        {"clé du réglage", "abc", "", "0x20", 2, "DOC_Etat été.pdf=#414243"},
        {"client terminé par 0", "ZXLM", "", "", 0, ""},
        {"client terminé par 1", "ZXLM", "", "", 1, ""},
    };
    for (const CasScellement& c : cas) {
        const auto client = Installer(c.CodeRetour);
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\MERIL-TASKA\\Global\\Quenset"), true));
        reg.WriteString(QStringLiteral("CleMotDePasse"), QString::fromLatin1(c.Cle));
        const QString pdf = Pdf();
        const bool succes = c.CodeRetour == 2;
        try {
            EXPECT_TRUE(CertifierFichier(pdf, QString::fromUtf8(c.Proprietaire), QString::fromUtf8(c.Utilisateur))) << c.Nom;
            EXPECT_TRUE(succes) << c.Nom;
        } catch (const EGestionKWEQuenset& e) {
            EXPECT_FALSE(succes) << c.Nom;
            EXPECT_EQ(e.Message(),
                      MessageScellement(QStringLiteral("Etat été.pdf"),
                                        QStringLiteral("Le client de signature s'est terminé sans sceller le fichier (code de sortie %1).")
                                            .arg(c.CodeRetour)))
                << c.Nom;
        }
        EXPECT_EQ(client->NbLancements(), 1) << c.Nom;
        EXPECT_EQ(client->Arguments(), (QStringList{QStringLiteral("-CHEMIN_REP=") + pdf, QStringLiteral("-SESSION=8"),
                                                    QStringLiteral("-FORCE_CERTIF=1")}))
            << c.Nom;
        // Written whole before the client started, readable by the user only, gone once it ended.
        EXPECT_EQ(Lu(*client, "entete"), QStringLiteral("%PDF-")) << c.Nom;
        EXPECT_EQ(Lu(*client, "mode").trimmed(), QStringLiteral("600")) << c.Nom;
        if (succes)
            EXPECT_EQ(Lu(*client, "mdpdoc"), QStringLiteral("[MDPDOC]\r\n%1\r\n").arg(QString::fromUtf8(c.LigneAttendue))) << c.Nom;
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(pdf).dir().filePath(QStringLiteral("MdpDoc.ini")))) << c.Nom;
        // The PDF stays as written, sealed or not.
        EXPECT_EQ(kwetest::ReadFile(pdf), QByteArray("%PDF-1.4\n%%EOF\n")) << c.Nom;
        OublierRepInstallQuenset();
    }
}

// A path holding quotes and blanks reaches the client as one argument; a folder without the client,
// or without a setting, fails with the sealing error.
TEST_F(Quenset, CheminQuelconqueEtClientAbsent)
{
    {
        const auto client = Installer(2);
        const QString pdf = Pdf(QStringLiteral("a \"b\" -SESSION=9.pdf"));
        EXPECT_TRUE(CertifierFichier(pdf, QStringLiteral("x"), QString()));
        EXPECT_EQ(client->Arguments(), (QStringList{QStringLiteral("-CHEMIN_REP=") + pdf, QStringLiteral("-SESSION=8"),
                                                    QStringLiteral("-FORCE_CERTIF=1")}));
    }
    OublierRepInstallQuenset();
    QTemporaryDir vide;
    EcrireQuenset(QStringLiteral("RepInstall"), vide.path());
    EXPECT_THROW(CertifierFichier(Pdf(), QStringLiteral("x"), QString()), EGestionKWEQuenset);
    OublierRepInstallQuenset();
    EcrireQuenset(QStringLiteral("RepInstall"), std::monostate{});
    EXPECT_THROW(CertifierFichier(Pdf(), QStringLiteral("x"), QString()), EGestionKWEQuenset);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Pdf()).dir().filePath(QStringLiteral("MdpDoc.ini"))));
}

// A client that started a child and hangs: the waiting window shows; once the client has started
// (its process id written), Escape gives it up: the client and its child are stopped, the sealing
// fails saying so, and the password file goes.
TEST_F(Quenset, ClientAbandonneDerriereLaFenetreDAttente)
{
    const auto client = Installer(2, KLignesClientSuspendu);
    const QString pid = QDir(client->Dossier()).filePath(QStringLiteral("pid"));
    const QString pdf = Pdf();
    QString texte;
    kwetest::TScenarioX attente(QStringLiteral("scellement-abandonne"),
                                {{QStringLiteral("the waiting window, the client started"),
                                  [&pid] {
                                      auto* f = kwetest::ModaleActive<TFormAttente>();
                                      return f && f->TraitementEnCours() && QFileInfo::exists(pid);
                                  },
                                  [&texte] {
                                      auto* f = kwetest::ModaleActive<TFormAttente>();
                                      texte = f->LabelAttente->text();
                                      QTest::keyClick(f, Qt::Key_Escape);
                                  }}},
                                kwetest::KDelaiGenereuxMs);
    try {
        CertifierFichier(pdf, QStringLiteral("x"), QString());
        ADD_FAILURE() << "sealed";
    } catch (const EGestionKWEQuenset& e) {
        EXPECT_EQ(e.Message(), MessageScellement(QStringLiteral("Etat été.pdf"),
                                                 QStringLiteral("Vous avez abandonné le scellement : le client de signature a été arrêté.")));
    }
    EXPECT_TRUE(attente.Reussi());
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Scellement du fichier \"Etat été.pdf\" en cours..."))) << texte.toStdString();
    for (const char* nom : {"pid", "enfant"}) {
        const pid_t p = Lu(*client, nom).trimmed().toInt();
        ASSERT_GT(p, 0) << nom;
        EXPECT_TRUE(AttendreFinProcessus(p)) << nom;
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(pdf).dir().filePath(QStringLiteral("MdpDoc.ini"))));
}

// A client past its time-out is stopped with its child and the sealing fails, saying so; the
// password file goes. The client must have started before its time is up: on a loaded machine
// the case tries again with a longer time-out.
TEST_F(Quenset, ClientArreteAuDelai)
{
    const auto client = Installer(2, KLignesClientSuspendu);
    const QString pid = QDir(client->Dossier()).filePath(QStringLiteral("pid"));
    const QString pdf = Pdf();
    QString message;
    const int delai = kwetest::DoublerDelaiJusquAPret(1500, [&](int Delai) {
        QFile::remove(pid);
        FixerDelaiAttenteQuensetMs(Delai);
        // The waiting window shows meanwhile and closes with the wait.
        kwetest::TScenarioX attente(QStringLiteral("scellement-delai"), {}, kwetest::KDelaiGenereuxMs);
        try {
            CertifierFichier(pdf, QStringLiteral("x"), QString());
        } catch (const EGestionKWEQuenset& e) {
            message = e.Message();
        }
        EXPECT_TRUE(attente.Reussi());
        return QFileInfo::exists(pid);
    });
    FixerDelaiAttenteQuensetMs(0);
    EXPECT_EQ(message, MessageScellement(QStringLiteral("Etat été.pdf"),
                                         QStringLiteral("Le client de signature ne s'est pas terminé dans le délai de %1 : il a été arrêté.")
                                             .arg(delai % 1000 == 0 ? QStringLiteral("%1 s").arg(delai / 1000)
                                                                    : QStringLiteral("%1 ms").arg(delai))));
    for (const char* nom : {"pid", "enfant"}) {
        const pid_t p = Lu(*client, nom).trimmed().toInt();
        ASSERT_GT(p, 0) << nom;
        EXPECT_TRUE(AttendreFinProcessus(p)) << nom;
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(pdf).dir().filePath(QStringLiteral("MdpDoc.ini"))));
}

struct CasCause {
    const char* Nom;
    const char* Lignes;   // the stand-in client's lines; nullptr: no client program in its folder
    bool Installe;        // "RepInstall" set
    const char* Cause;    // %1: the client's program file
};

// Whatever went wrong, the box says it in the person's words and where the log is, and the log
// holds it too.
TEST_F(Quenset, LaBoiteNommeLaCauseEtLeJournal)
{
    const CasCause cas[] = {
        {"aucun client installé", "", false,
         "Aucun client de signature n'est installé (réglage \"RepInstall\" absent de SOFTWARE\\KWESuite\\KWEQuenset)."},
        {"client absent du dossier", nullptr, true, "Le client de signature \"%1\" n'a pas pu être lancé (%2)."},
        {"code de sortie", "exit 3", true, "Le client de signature s'est terminé sans sceller le fichier (code de sortie 3)."},
        {"signal", "kill -TERM $$", true, "Le client de signature s'est arrêté anormalement (signal 15, SIGTERM)."},
    };
    for (const CasCause& c : cas) {
        OublierRepInstallQuenset();
        EcrireQuenset(QStringLiteral("RepInstall"), std::monostate{});
        std::unique_ptr<kwetest::TProgrammeEnregistreur> client;
        QTemporaryDir vide;
        QString cause = QString::fromUtf8(c.Cause);
        if (c.Lignes) {
            client = Installer(2, c.Lignes);
            if (!c.Installe)
                EcrireQuenset(QStringLiteral("RepInstall"), std::monostate{});
        } else {
            EcrireQuenset(QStringLiteral("RepInstall"), vide.path());
            cause = cause.arg(QDir(vide.path()).filePath(QStringLiteral("KWEQuensetClt")));
        }
        QString message;
        try {
            CertifierFichier(Pdf(), QStringLiteral("x"), QString());
        } catch (const EGestionKWEQuenset& e) {
            message = e.Message();
        }
        if (!c.Lignes) {
            // The system's words for a missing program come after the path.
            EXPECT_TRUE(message.contains(cause.section(QStringLiteral("(%2)"), 0, 0))) << c.Nom << ": " << message.toStdString();
            cause = message.section(QStringLiteral("\r\n"), 1, 1);
        }
        EXPECT_EQ(message, MessageScellement(QStringLiteral("Etat été.pdf"), cause)) << c.Nom;
        EXPECT_TRUE(AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())).contains(cause)) << c.Nom;
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(Pdf()).dir().filePath(QStringLiteral("MdpDoc.ini")))) << c.Nom;
    }
}

// A password file that is no longer the one this seal wrote (another program wrote over it while
// the client ran) is left where it is.
TEST_F(Quenset, SeulLeFichierDesMotsDePasseEcritEstRetire)
{
    const auto client = Installer(2, "m=\"$(dirname \"${1#-CHEMIN_REP=}\")/MdpDoc.ini\"\nprintf '[MDPDOC]\\r\\nDOC_autre.pdf=#00\\r\\n' > \"$m\"\n");
    const QString pdf = Pdf();
    EXPECT_TRUE(CertifierFichier(pdf, QStringLiteral("x"), QString()));
    EXPECT_EQ(kwetest::ReadFile(QFileInfo(pdf).dir().filePath(QStringLiteral("MdpDoc.ini"))), QByteArray("[MDPDOC]\r\nDOC_autre.pdf=#00\r\n"));
}

// The first seal of the two, in a second process: seals KWE_TEST_QUENSET_PDF with the owner
// password KWE_TEST_QUENSET_MDP; 0 when sealed.
KWE_PROCESSUS_ENFANT(QuensetSecondScellement)
{
    try {
        return CertifierFichier(qEnvironmentVariable("KWE_TEST_QUENSET_PDF"), qEnvironmentVariable("KWE_TEST_QUENSET_MDP"), QString()) ? 0
                                                                                                                                   : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Two seals into one folder at once (two programs): the second waits behind its waiting window
// for the first to end, and each client finds its own password in "MdpDoc.ini" from its start to
// its end; both are sealed and no password file is left.
TEST_F(Quenset, DeuxScellementsDansUnDossier)
{
    // Notes the password file at its start ("debut-<pdf>") and at its end ("fin-<pdf>"); the
    // first one ("A.pdf") holds until the file "suite" exists.
    const auto client = Installer(2,
                                  "p=''\n"
                                  "for a in \"$@\"; do case \"$a\" in -CHEMIN_REP=*) p=\"${a#-CHEMIN_REP=}\";; esac; done\n"
                                  "m=\"$(dirname \"$p\")/MdpDoc.ini\"; n=\"$(basename \"$p\")\"\n"
                                  "cp \"$m\" \"$d/debut.part\"; mv -f \"$d/debut.part\" \"$d/debut-$n\"\n"
                                  "if [ \"$n\" = A.pdf ]; then i=0; while [ ! -e \"$d/suite\" ] && [ $i -lt 1200 ]; do sleep 0.1; "
                                  "i=$((i+1)); done; fi\n"
                                  "cp \"$m\" \"$d/fin.part\"; mv -f \"$d/fin.part\" \"$d/fin-$n\"\n");
    const QDir d(client->Dossier());
    const QString pdfA = Pdf(QStringLiteral("A.pdf")), pdfB = Pdf(QStringLiteral("B.pdf"));
    QProcess premier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("QuensetSecondScellement"));
    env.insert(QStringLiteral("KWE_TEST_QUENSET_PDF"), pdfA);
    env.insert(QStringLiteral("KWE_TEST_QUENSET_MDP"), QStringLiteral("mdpA"));
    premier.setProcessEnvironment(env);
    premier.setProcessChannelMode(QProcess::ForwardedChannels);
    premier.start(QCoreApplication::applicationFilePath(), QStringList());
    ASSERT_TRUE(kwetest::AttendreFichier(d.filePath(QStringLiteral("debut-A.pdf"))));

    // The second seal waits for the first: once its window says so, the first client may end.
    QString texte;
    kwetest::TScenarioX attente(QStringLiteral("scellements-concurrents"),
                                {{QStringLiteral("the wait for the other seal"),
                                  [] {
                                      auto* f = kwetest::ModaleActive<TFormAttente>();
                                      return f && f->TraitementEnCours()
                                             && f->LabelAttente->text().startsWith(QStringLiteral("Un autre scellement"));
                                  },
                                  [&] {
                                      texte = kwetest::ModaleActive<TFormAttente>()->LabelAttente->text();
                                      kwetest::WriteFile(d.filePath(QStringLiteral("suite")), QByteArray());
                                  }}},
                                kwetest::KDelaiGenereuxMs);
    EXPECT_TRUE(CertifierFichier(pdfB, QStringLiteral("mdpB"), QString()));
    EXPECT_TRUE(attente.Reussi());
    EXPECT_EQ(texte.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Un autre scellement utilise le dossier \"%1\" : attente de sa fin...").arg(QFileInfo(pdfA).absolutePath()));
    ASSERT_TRUE(premier.state() == QProcess::NotRunning || premier.waitForFinished(kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(premier.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(premier.exitCode(), 0);
    // "mdpA" = 6D 64 70 41, XOR 5B: 36 3F 2B 1A; "mdpB" = 6D 64 70 42: 36 3F 2B 19.
    const QString ligneA = QStringLiteral("[MDPDOC]\r\nDOC_A.pdf=#363F2B1A\r\n"), ligneB = QStringLiteral("[MDPDOC]\r\nDOC_B.pdf=#363F2B19\r\n");
    EXPECT_EQ(Lu(*client, "debut-A.pdf"), ligneA);
    EXPECT_EQ(Lu(*client, "fin-A.pdf"), ligneA);
    EXPECT_EQ(Lu(*client, "debut-B.pdf"), ligneB);
    EXPECT_EQ(Lu(*client, "fin-B.pdf"), ligneB);
    EXPECT_EQ(client->NbLancements(), 2);
    for (const char* reste : {"MdpDoc.ini", "MdpDoc.ldb"})
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(pdfA).dir().filePath(QString::fromLatin1(reste)))) << reste;
}

// The preview's PDF output seals the file it wrote when asked, with the framework's owner password
// (or, without one, the user's as the file applies it, trimmed): the client gets the whole PDF; a
// client that fails raises the sealing error to the caller and leaves the PDF.
TEST_F(Quenset, SortiePDFDeLApercuScellee)
{
    TRapport r;
    r.Titre = QStringLiteral("Balance");
    TBande* b = r.AjouterBande(TTypeBandeRapport::Titre, QStringLiteral("Titre"));
    b->Hauteur = 20;
    b->Ajouter<TEtiquetteRapport>(QStringLiteral("Texte"))->Texte = QStringLiteral("Balance scellée");
    r.Prepare();
    const QString pdf = QDir(FDossier.filePath(QStringLiteral("Etats édités"))).filePath(QStringLiteral("Balance.pdf"));
    struct Cas {
        const char* Nom;
        bool SansProprietaire;
        const char* Ligne;
    };
    // "ZXLM", the owner password by default: 01 03 17 16; "clef" = 63 6C 65 66, XOR 5B: 38 37 3E 3D.
    for (const Cas& c : {Cas{"mot de passe du propriétaire", false, "DOC_Balance.pdf=#01031716"},
                         Cas{"sans propriétaire", true, "DOC_Balance.pdf=#38373E3D"}}) {
        OublierMotDePassePDF();
        if (c.SansProprietaire)
            DefinirMotDePassePDF(QString());
        const auto client = Installer(2);
        TFormPrevisuGen f;
        f.SetQuickRepActif(&r);
        EXPECT_TRUE(f.ExportQuickRepFichierPDF(QStringLiteral(" clef "), pdf, false, true, false)) << c.Nom;
        EXPECT_EQ(Lu(*client, "entete"), QStringLiteral("%PDF-")) << c.Nom;
        EXPECT_EQ(Lu(*client, "mdpdoc"), QStringLiteral("[MDPDOC]\r\n%1\r\n").arg(QString::fromLatin1(c.Ligne))) << c.Nom;
        OublierRepInstallQuenset();
    }
    OublierMotDePassePDF();
    const auto client = Installer(0);
    TFormPrevisuGen f;
    f.SetQuickRepActif(&r);
    EXPECT_THROW(f.ExportQuickRepFichierPDF(QString(), pdf, false, true, false), EGestionKWEQuenset);
    EXPECT_EQ(client->NbLancements(), 1);
    EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-"));
}

// Another user's seal into a shared folder holds its lock file, which this user may not write: this
// seal waits for it (here until its time-out, the other never ending) rather than failing on the
// file's rights, and starts no client.
TEST_F(Quenset, LeVerrouDUnAutreUtilisateurSAttend)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acts as two users: needs to run as root";
    const auto client = Installer(2);
    ASSERT_TRUE(RepInstallQuensetTrouve());   // read now: the settings are root's own
    // A folder every user may write, reached through the case's folder.
    QFile::setPermissions(FDossier.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QTemporaryDir partage(FDossier.filePath(QStringLiteral("partage-XXXXXX")));
    ASSERT_TRUE(partage.isValid());
    QFile::setPermissions(partage.path(), QFileDevice::Permissions(0x7777));   // rwx for everyone
    const QString pdf = QDir(partage.path()).filePath(QStringLiteral("A.pdf"));
    kwetest::WriteFile(pdf, "%PDF-1.4\n%%EOF\n");
    // The other user's seal: its lock file, readable by all, written by its owner only.
    const QByteArray verrou = QFile::encodeName(QDir(partage.path()).filePath(QStringLiteral("MdpDoc.ldb")));
    const int autre = ::open(verrou.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(autre, 0);
    ASSERT_EQ(::fchmod(autre, 0644), 0);
    ASSERT_EQ(::flock(autre, LOCK_EX | LOCK_NB), 0);
    FixerDelaiAttenteQuensetMs(1000);
    QString message;
    {
        kwetest::TScenarioX attente(QStringLiteral("verrou-autre-utilisateur"), {}, kwetest::KDelaiGenereuxMs);
        // This user is "nobody".
        ASSERT_EQ(::seteuid(65534), 0);
        try {
            CertifierFichier(pdf, QStringLiteral("x"), QString());
        } catch (const EGestionKWEQuenset& e) {
            message = e.Message();
        }
        if (::seteuid(0) != 0)
            std::abort();
        EXPECT_TRUE(attente.Reussi());
    }
    FixerDelaiAttenteQuensetMs(0);
    ::close(autre);
    EXPECT_EQ(message.section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("Un autre scellement dans le dossier \"%1\" ne s'est pas terminé dans le délai de 1 s.").arg(partage.path()));
    EXPECT_EQ(client->NbLancements(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(partage.path()).filePath(QStringLiteral("MdpDoc.ini"))));
}

// With the PDF file and the mail both chosen with the seal, the mail attachment's seal failing
// leaves the PDF file to write and seal: the box then names the output not made with its cause,
// and the one made with its file.
TEST_F(Quenset, LeFichierPDFEstEcritQuandLeScellementDuMailEchoue)
{
    TRapport r;
    r.Titre = QStringLiteral("Balance");
    TBande* b = r.AjouterBande(TTypeBandeRapport::Titre, QStringLiteral("Titre"));
    b->Hauteur = 20;
    b->Ajouter<TEtiquetteRapport>(QStringLiteral("Texte"))->Texte = QStringLiteral("Balance scellée");
    r.Prepare();
    ASSERT_TRUE(QDir(FDossier.path()).mkpath(QStringLiteral("sorties")));
    const QString pdf = QDir(FDossier.filePath(QStringLiteral("sorties"))).filePath(QStringLiteral("Balance.pdf"));
    // Seals what is in "sorties" (the PDF file), fails on anything else (the mail attachment).
    const auto client = Installer(2, "case \"$1\" in */sorties/*) ;; *) exit 1;; esac\n");
    TFormPrevisuGen f;
    f.SetQuickRepActif(&r);
    int mails = 0;
    f.SurMailClick = [&](TFormPrevisuGen*, const QString&, const QString&) { ++mails; };
    kwetest::TScenarioX choix(QStringLiteral("choix-pdf-et-mail-scelles"),
                              {kwetest::QuandModale<TFormChoixImpression>(QStringLiteral("the print choice"), [&](TFormChoixImpression& d) {
                                  for (const char* nom : {"CheckBoxPDF", "CheckBoxMail", "CheckBoxCertifier"})
                                      QTest::mouseClick(d.findChild<QCheckBox*>(QString::fromLatin1(nom)), Qt::LeftButton, {}, QPoint(6, 6));
                                  auto* chemin = d.findChild<QLineEdit*>(QStringLiteral("EditCheminNomPDF"));
                                  chemin->selectAll();
                                  QTest::keyClick(chemin, Qt::Key_Delete);
                                  QTest::keyClicks(chemin, pdf);
                                  QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BitBtnGenerer")), Qt::LeftButton);
                              })},
                              kwetest::KDelaiGenereuxMs);
    QString message;
    try {
        f.Imprimer();
    } catch (const EGestionKWEQuenset& e) {
        message = e.Message();
    }
    EXPECT_TRUE(choix.Reussi());
    EXPECT_EQ(message, QStringLiteral("Les sorties suivantes n'ont pas été faites :\r\n- Envoi par e-mail : %1\r\nFaites : Enregistrement au "
                                      "format PDF (\"%2\").")
                           .arg(MessageScellement(QStringLiteral("Balance.pdf"),
                                                  QStringLiteral("Le client de signature s'est terminé sans sceller le fichier (code de "
                                                                 "sortie 1).")),
                                pdf));
    EXPECT_EQ(mails, 0);
    EXPECT_EQ(client->NbLancements(), 2);
    EXPECT_EQ(client->Arguments().value(0), QStringLiteral("-CHEMIN_REP=") + pdf);
    EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-"));
}

}   // namespace
