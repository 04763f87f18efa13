// In client web-access mode the driver goes through the portal: a document filed is sent to the
// portal under its node; a document opened is fetched, saved in the user's downloads folder and
// handed to the desktop's viewer only when it is an allowed document type.
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include <QDesktopServices>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace ged {

// Receives the addresses the desktop is asked to open.
class RecepteurUrlPortailGed : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    // Qt calls this slot by the name given to setUrlHandler(), so renaming it without changing
    // that string would compile and then receive nothing. On the same thread the call is direct:
    // Urls is already filled when the driver's method returns.
    void Ouvrir(const QUrl& Url) { Urls << Url; }
};

class PortailGedTest : public testing::Test {
protected:
    // The order matters little to Ged, which was built as a member before this runs: it finds the
    // client mode and the portal's address when a method is called, not when it is constructed.
    void SetUp() override
    {
        // A fatal failure here skips the test's body, so no test runs against the real home
        // folder. TearDown() still runs.
        ASSERT_TRUE(FDossier.isValid());
        // qgetenv() gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. TearDown() relies on that difference.
        for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
            FAnciens.emplace_back(v, qgetenv(v));
        // The user's folders are in the test's folder.
        qputenv("HOME", FDossier.path().toLocal8Bit());
        // On Linux, Qt looks in this folder for the user's own names of the standard folders. With
        // none there, the downloads folder is HOME/Downloads, the path that Telechargements()
        // builds.
        qputenv("XDG_CONFIG_HOME", FDossier.filePath(QStringLiteral("config")).toLocal8Bit());
        // The switches are shared by the whole process, so values left by the program's command
        // line or an earlier test are taken out before this test's own are added.
        KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
        // The stub's port is known only at run time, so the address is put together here, once
        // Portail has been constructed.
        KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(Portail.Port()));
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D001"));
        // Files handed to the desktop land in this browser instead.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Ouverts, "setSource");
    }
    void TearDown() override
    {
        // The handlers point at members of this fixture, so they are withdrawn before those are
        // destroyed. The two web ones are set by a single test; withdrawing them when absent does
        // nothing.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        // A variable that did not exist is removed again instead of being left set to an empty
        // text, which some readers treat differently.
        for (const auto& [nom, valeur] : FAnciens)
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
    }
    QString Fichier(const QString& Nom, const QByteArray& Contenu)
    {
        kwetest::WriteFile(FDossier.filePath(Nom), Contenu);
        return FDossier.filePath(Nom);
    }
    QString Telechargements() const { return FDossier.filePath(QStringLiteral("Downloads")); }
    kwetest::BouchonPortail Portail;
    QTextBrowser Ouverts;
    RecepteurUrlPortailGed Navigateur;   // web addresses handed to the desktop
    // Initialiser() is not called on it: the portal's path needs none of the exchange program's
    // settings.
    TGedorim Ged;

private:
    QTemporaryDir FDossier;
    std::vector<std::pair<const char*, QByteArray>> FAnciens;
};

// Three documents cover the rule. 77 has an allowed extension and matching content, 78 has an
// extension that is refused, and 79 is named .pdf but starts with MZ instead of %PDF, so the name
// alone is not enough.
TEST_F(PortailGedTest, DocumentOuvertSeulementSiTypeAutorise)
{
    Portail.AjouterDocumentGED({77, 0, QStringLiteral("Bilan 2024.pdf"), QString(), false, "%PDF-1.4 bilan", {}});
    Portail.AjouterDocumentGED({78, 0, QStringLiteral("lancer.sh"), QString(), false, "#!/bin/sh\nrm -rf ~\n", {}});
    Portail.AjouterDocumentGED({79, 0, QStringLiteral("facture.pdf"), QString(), false, "MZ\x90\x00", {}});
    kwetest::RepondeurBoites boites;
    Ged.DaaID = 77;
    Ged.OuvrirDocument();
    const QString attendu = QDir(Telechargements()).filePath(QStringLiteral("Bilan 2024.pdf"));
    EXPECT_EQ(kwetest::ReadFile(attendu), QByteArray("%PDF-1.4 bilan"));
    EXPECT_EQ(Ouverts.source(), QUrl::fromLocalFile(attendu));
    EXPECT_TRUE(boites.Messages.isEmpty());

    for (int id : {78, 79}) {
        // The list is emptied on each turn so that the comparison proves exactly one message for
        // this document, not one left from the turn before.
        boites.Messages.clear();
        Ged.DaaID = id;
        Ged.OuvrirDocument();
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Erreur lors de la récupération du fichier GED !")}) << id;
        // The browser keeps the last address it was given. Finding the first document's path still
        // there shows that the refused one never reached the desktop.
        EXPECT_EQ(Ouverts.source(), QUrl::fromLocalFile(attendu)) << id << ": nothing else was handed to the desktop";
    }
    // Refusal comes with no copy left behind: the script is not to be found in the downloads
    // folder under its own name.
    EXPECT_FALSE(QFileInfo::exists(QDir(Telechargements()).filePath(QStringLiteral("lancer.sh"))));
}

// A document saved into the downloads folder keeps a file of the same name there (and a link of
// that name, whose target is never written): it takes "name (2).ext", then "name (3).ext".
TEST_F(PortailGedTest, DocumentTelechargeGardeLeFichierDeMemeNom)
{
    Portail.AjouterDocumentGED({77, 0, QStringLiteral("Bilan 2024.pdf"), QString(), false, "%PDF-1.4 bilan", {}});
    QDir().mkpath(Telechargements());
    const QString existant = QDir(Telechargements()).filePath(QStringLiteral("Bilan 2024.pdf"));
    kwetest::WriteFile(existant, "le mien");
    const QString victime = Fichier(QStringLiteral("victime.txt"), "intact");
    // On Unix this makes a symbolic link, so writing to "Bilan 2024 (2).pdf" would change
    // victime.txt. The first name is held by a file and the second by the link, which leaves "(3)"
    // for the download.
    ASSERT_TRUE(QFile::link(victime, QDir(Telechargements()).filePath(QStringLiteral("Bilan 2024 (2).pdf"))));
    kwetest::RepondeurBoites boites;
    Ged.DaaID = 77;
    Ged.OuvrirDocument();
    const QString attendu = QDir(Telechargements()).filePath(QStringLiteral("Bilan 2024 (3).pdf"));
    EXPECT_EQ(kwetest::ReadFile(existant), QByteArray("le mien"));
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    EXPECT_EQ(kwetest::ReadFile(attendu), QByteArray("%PDF-1.4 bilan"));
    EXPECT_EQ(Ouverts.source(), QUrl::fromLocalFile(attendu));
    EXPECT_TRUE(boites.Messages.isEmpty());
}

// Filing is tried by both entries: the manual one succeeds and returns the portal's document
// number, the automatic one is refused and returns -1.
TEST_F(PortailGedTest, ClassementEnvoyeAuPortailSousSonNoeud)
{
    const QString fichier = Fichier(QStringLiteral("releve.pdf"), "%PDF releve");
    kwetest::RepondeurBoites boites;
    // The manual entry takes each file as one text with fields split by semicolons, the path first
    // and then the title. The automatic entry below takes the bare path.
    const int id = Ged.ArchiverDocumentsManu(9, {fichier + QStringLiteral(";Relevé;0")}, tegNonAffecte, 0, true, false);
    // back() on an empty list is undefined, so the test stops here if nothing reached the portal.
    ASSERT_FALSE(Portail.DocumentsGED().empty());
    EXPECT_EQ(id, Portail.DocumentsGED().back().Id);
    // The node travels as text in a form part, hence the comparison with "9" and not with the
    // number.
    EXPECT_EQ(Portail.Requetes().back().Partie("idArboged")->Contenu, "9");
    EXPECT_TRUE(boites.Messages.isEmpty());

    // The portal's answer is prepared before the call. The text of its "Message" field is what the
    // user sees after the fixed beginning of the warning.
    Portail.Planifier({"POST ged/documents", 400, "{\"Message\":\"Dossier plein\"}", 1});
    EXPECT_EQ(Ged.ArchiverDocumentsAuto(9, QString(), {fichier}, tegNonAffecte, 0, true), -1);
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Impossible d'envoyer le document dans la GED : Dossier plein")});
}

// The exchange in client web-access mode opens the portal's document page in the browser: no
// check, no exchange file, and only over HTTPS (plain HTTP on the loopback interface).
TEST_F(PortailGedTest, ExecuterOuvreLaPageGedDuPortail)
{
    RecepteurUrlPortailGed& recepteur = Navigateur;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recepteur, "Ouvrir");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recepteur, "Ouvrir");
    // The file exists beforehand with known content, so a driver that wrote, emptied or deleted it
    // would be noticed in every case below.
    const QString demande = Fichier(QStringLiteral("Demande.xml"), "ancienne demande");
    Ged.FichierDemande = demande;   // everything else of the program's setting is empty
    // The queued action leaves no trace in the expected addresses: they carry CMD=GED whatever was
    // asked.
    Ged.AjouterAction(aFermer);
    const QString locale = QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(Portail.Port());
    struct CasPortailGed {
        const char* Nom;
        QString Portail;
        const char* Cnx;    // nullptr: no "/CNX=" switch
        QString Uuid;
        QString Attendue;   // empty: refused, nothing opened
    };
    // In "ValeursEncodees" the values contain the separators themselves. Unencoded, "a&CMD=X"
    // would add a second CMD parameter; encoded, & becomes %26, = becomes %3D and the space
    // becomes %20, so each stays inside its own value.
    const CasPortailGed cas[] = {
        {"AvecCnx", locale, "cab", QStringLiteral("u-1"), locale + QStringLiteral("?CNX=cab&UUID=u-1&CMD=GED")},
        {"SansCnx", locale, nullptr, QStringLiteral("u-2"), locale + QStringLiteral("?UUID=u-2&CMD=GED")},
        {"ValeursEncodees", locale, "a&CMD=X", QStringLiteral("u 3&x=1"),
         locale + QStringLiteral("?CNX=a%26CMD%3DX&UUID=u%203%26x%3D1&CMD=GED")},
        {"Https", QStringLiteral("https://portail.example.fr/comptabilite/norvik/"), "cab", QStringLiteral("u-4"),
         QStringLiteral("https://portail.example.fr/comptabilite/norvik/?CNX=cab&UUID=u-4&CMD=GED")},
        {"HttpDistantRefuse", QStringLiteral("http://portail.example.fr/comptabilite/norvik/"), "cab", QStringLiteral("u-5"), QString()},
    };
    for (const CasPortailGed& c : cas) {
        SCOPED_TRACE(c.Nom);
        recepteur.Urls.clear();
        KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
        KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), c.Portail);
        // The removal is needed even when nothing is added afterwards: "SansCnx" follows a case
        // that set "cab", which would otherwise still be in the address.
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        if (c.Cnx)
            KWEParametre::Ajouter(QStringLiteral("/CNX="), QString::fromUtf8(c.Cnx));
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        KWEParametre::Ajouter(QStringLiteral("/UUID="), c.Uuid);
        kwetest::RepondeurBoites boites;
        const bool ouvert = Ged.Executer(false);
        EXPECT_EQ(kwetest::ReadFile(demande), QByteArray("ancienne demande")) << "no exchange file is touched";
        // The refused case is plain HTTP to a host other than the loopback one. The message names
        // the host only, without the path or the session values.
        if (c.Attendue.isEmpty()) {
            EXPECT_FALSE(ouvert);
            EXPECT_TRUE(recepteur.Urls.isEmpty());
            EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le portail \"portail.example.fr\" doit être joint en HTTPS !")});
            continue;
        }
        EXPECT_TRUE(ouvert);
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
        // Exactly one address is expected, and the check also protects the access to element 0
        // below.
        ASSERT_EQ(recepteur.Urls.size(), 1);
        // The default text form of a QUrl turns %20 back into a space. The fully encoded form is
        // compared so that the encoding itself is tested.
        EXPECT_EQ(recepteur.Urls[0].toString(QUrl::FullyEncoded), c.Attendue);
    }
}

} // namespace ged

#include "GedorimPortailTest.moc"
