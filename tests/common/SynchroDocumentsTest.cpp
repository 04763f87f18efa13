// The synchronisation of a dossier's folder with the loopback data service: names the server gives
// as a table, then an opening and a closing against the service's files, binary ones included.
#include "common/U_UtilsGestion_SynchroDocuments.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the name table. An empty Extensions admits any extension, and an empty Attendu means
// that the name is refused.
struct CasNomSynchro {
    const char* Nom;
    QString NomServeur;
    QStringList Extensions;
    QString Attendu;
};
KWE_CAS_NOMME(CasNomSynchro, Nom)

class NomSynchroTable : public ::testing::TestWithParam<CasNomSynchro> {};

TEST_P(NomSynchroTable, DonneUnFichierDuDossierOuRien)
{
    // The function is static and takes the extension list as an argument, so the rule is checked
    // without a service or a folder.
    EXPECT_EQ(TSynchroDocuments::NomFichierAdmis(GetParam().NomServeur, GetParam().Extensions), GetParam().Attendu);
}

// Extensions are written in lower case and without the dot. The row "A.CMT" shows that they are
// compared without regard to case, while the admitted name keeps its own case.
const QStringList KExtensionsSynchroTest{QStringLiteral("det"), QStringLiteral("cmt")};

// A full path is not refused as such: "C:\Dossiers\D1\a.det" is reduced to "a.det". A path that
// climbs with ".." gives nothing, even though its last part "x.det" would pass alone. "det" has no
// dot and so no extension, and "a.det/" names a folder. The "." row uses an empty list, so the
// refusal there cannot come from the extension.
INSTANTIATE_TEST_SUITE_P(
    Noms, NomSynchroTable,
    ::testing::Values(CasNomSynchro{"nom_simple", "a.det", KExtensionsSynchroTest, "a.det"},
                      CasNomSynchro{"extension_en_majuscules", "A.CMT", KExtensionsSynchroTest, "A.CMT"},
                      CasNomSynchro{"chemin_du_serveur_reduit", "C:\\Dossiers\\D1\\a.det", KExtensionsSynchroTest, "a.det"},
                      CasNomSynchro{"remontee_refusee", "../x.det", KExtensionsSynchroTest, ""},
                      CasNomSynchro{"remontee_windows_refusee", "sous\\..\\..\\x.det", KExtensionsSynchroTest, ""},
                      CasNomSynchro{"autre_extension_refusee", "x.txt", KExtensionsSynchroTest, ""},
                      CasNomSynchro{"sans_extension_refuse", "det", KExtensionsSynchroTest, ""},
                      CasNomSynchro{"dossier_refuse", "a.det/", KExtensionsSynchroTest, ""},
                      CasNomSynchro{"point_refuse", ".", QStringList(), ""},
                      CasNomSynchro{"toute_extension_sans_liste", "x.txt", QStringList(), "x.txt"}),
    kwetest::NomDuCas());

// The closing is called after an opening that failed, so its check of the engine must not depend
// on a folder having been opened. Each message starts with the direction that was asked for.
TEST(SynchroDocumentsSansMoteur, LesDeuxSensLeDisent)
{
    TSynchroDocuments s(KExtensionsSynchroTest, nullptr);
    try {
        s.OuvertureDossier(QStringLiteral("/tmp"));
        // Reached only when nothing was thrown; without it a silent return would pass the test.
        ADD_FAILURE() << "ouverture sans moteur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ouverture dossier: aucun moteur web service n'a été défini pour la "
                                              "synchronisation des fichiers."));
    }
    try {
        s.FermetureDossier();
        ADD_FAILURE() << "fermeture sans moteur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fermeture dossier: aucun moteur web service n'a été défini pour la "
                                              "synchronisation des fichiers."));
    }
}

// Every byte value, for the binary files.
QByteArray OctetsBinairesSynchro()
{
    // The result is 512 bytes long, the 256 values twice over. It holds zero bytes in the middle
    // as well as at the start, so a text conversion that stops at a zero or alters a value above
    // 127 changes the content.
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b + b;
}

// Runs each test against a fresh loopback peer and a fresh temporary root. The registry paths, the
// database folder and the dossier folder D1 lie under that root, and the peer keeps the server's
// files and records the requests that Fermetures reads back.
class SynchroDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy set in the environment could catch the requests meant for the loopback address.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        // The registry variables are set before the engine is registered and the connection
        // created, so whatever those steps read is already redirected to the temporary root.
        qputenv("KWE_REGISTRE", QFile::encodeName(FRacine.filePath(QStringLiteral("hkcu"))));
        qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(FRacine.filePath(QStringLiteral("hklm"))));
        EnregistrerMoteurWebService();
        // The callback is static but captures this fixture, which is why TearDown must clear it
        // before the object goes away.
        TInterfaceServiceDonnees::AfficherAvertissement = [this](const QString& t) { FAvertissements << t; };
        // The peer must exist before the connection, which is built from its Url().
        FPair = std::make_unique<kwetest::PairServiceDonnees>(KCle, QStringLiteral("!Qv_Hastre_$8461"));
        FBase = KWEBdd::CreerConnexionWebService(FPair->Url(), QStringLiteral("D_COMPTA"), FRacine.path(),
                                                 QStringLiteral("DB_D_COMPTA.STRUCT"), false);
        FMoteur = dynamic_cast<TKWEMoteurWebService*>(FBase->Moteur());
        // A failed cast would be dereferenced on the next line. A fatal failure in SetUp skips the
        // test body, yet TearDown still runs.
        ASSERT_NE(FMoteur, nullptr);
        // Peer and engine need the same key, or neither could read the names and contents the
        // other encrypts.
        FMoteur->SetCleEncryptage(KCle);
        QDir(FRacine.path()).mkdir(QStringLiteral("D1"));
    }
    void TearDown() override
    {
        // The connection goes before the peer it talks to. FMoteur comes from this connection and
        // must not be used afterwards.
        FBase.reset();
        FPair.reset();
        TInterfaceServiceDonnees::AfficherAvertissement = nullptr;
        qunsetenv("KWE_REGISTRE");
        qunsetenv("KWE_REGISTRE_MACHINE");
    }
    QString Local(const QString& Nom) const { return FRacine.filePath(QStringLiteral("D1/") + Nom); }
    // Gives the bytes of a file as the peer holds it. The marker "<absent>" tells a missing file
    // from an empty one, and the count comes first because at() throws on an unknown name.
    QByteArray Serveur(const QString& Nom) const
    {
        const auto fichiers = FPair->Fichiers();
        return fichiers.count(Nom) ? StringToAnsi(fichiers.at(Nom)) : QByteArray("<absent>");
    }
    // The closing requests: the names to delete and the name sent, per request.
    std::vector<std::pair<QStringList, QString>> Fermetures() const
    {
        // Keeps the order in which the peer received the requests, which the closing tests compare
        // as well as the content.
        std::vector<std::pair<QStringList, QString>> r;
        for (const kwetest::TRequeteService& q : FPair->Requetes()) {
            if (q.Action != QLatin1String("SynchroFermetureDossier"))
                continue;
            const QJsonObject corps = QJsonDocument::fromJson(q.Corps.toUtf8()).object();
            QStringList fs;
            for (const QJsonValue& f : corps.value(QStringLiteral("Fs")).toArray())
                fs << FPair->Dechiffrer(f.toString());
            // A request without a file has no usable "Cf" object. Qt then yields an empty object
            // and an empty string, so the name stays empty and nothing is passed to Dechiffrer.
            const QString nm = corps.value(QStringLiteral("Cf")).toObject().value(QStringLiteral("Nm")).toString();
            r.emplace_back(fs, nm.isEmpty() ? QString() : FPair->Dechiffrer(nm));
        }
        return r;
    }

    const QString KCle = QStringLiteral("ABCDEFGHIJKLMNOP");
    // Declared before the peer and the connection, so it is destroyed, and its folder deleted,
    // after them.
    QTemporaryDir FRacine;
    std::unique_ptr<kwetest::PairServiceDonnees> FPair;
    std::unique_ptr<TKWEDataBase> FBase;
    TKWEMoteurWebService* FMoteur = nullptr;
    QStringList FAvertissements;
};

TEST_F(SynchroDocumentsTest, OuvertureRecupereSupprimeEtGardeLesAutresFichiers)
{
    const QByteArray binaire = OctetsBinairesSynchro();
    FPair->DeposerFichier(QStringLiteral("bilan.det"), AnsiToString(binaire));
    FPair->DeposerFichier(QStringLiteral("garde.cmt"), QStringLiteral("identique é"));
    FPair->DeposerFichier(QStringLiteral("../x.det"), QStringLiteral("hors du dossier"));
    // The local copy is written in the ANSI code page, as the server's text is. In UTF-8 the "é"
    // would take other bytes, and the file would count as changed.
    kwetest::WriteFile(Local(QStringLiteral("garde.cmt")), StringToAnsi(QStringLiteral("identique é")));
    kwetest::WriteFile(Local(QStringLiteral("inconnu.det")), "le serveur ne l'a pas");
    kwetest::WriteFile(Local(QStringLiteral("notes.txt")), "jamais touché");
    TSynchroDocuments s(KExtensionsSynchroTest, FMoteur);

    s.OuvertureDossier(FRacine.filePath(QStringLiteral("D1")));

    // The folder was given without a final slash and is kept with one.
    EXPECT_EQ(s.Repertoire(), FRacine.filePath(QStringLiteral("D1/")));
    EXPECT_EQ(kwetest::ReadFile(Local(QStringLiteral("bilan.det"))), binaire);
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("inconnu.det"))));
    EXPECT_EQ(kwetest::ReadFile(Local(QStringLiteral("notes.txt"))), "jamais touché");
    // This is where "../x.det" would land if it were joined to D1 as it stands.
    EXPECT_FALSE(QFileInfo::exists(FRacine.filePath(QStringLiteral("x.det"))));
    // Only the changed file was fetched: the unchanged one and the refused name were not.
    EXPECT_EQ(FPair->Nombre(QStringLiteral("SynchroRecuperationFichier")), 1);
    const QString md5Binaire = QString::fromLatin1(QCryptographicHash::hash(binaire, QCryptographicHash::Md5).toHex());
    // An entry is the full local path, "=", then the MD5 in lower-case hexadecimal. The list is
    // compared in order: the file already present comes before the fetched one. The print of
    // bilan.det is computed here independently of EmpreinteFichier.
    EXPECT_EQ(s.Empreintes(),
              (QStringList{Local(QStringLiteral("garde.cmt")) + "=" +
                               TSynchroDocuments::EmpreinteFichier(Local(QStringLiteral("garde.cmt"))),
                           Local(QStringLiteral("bilan.det")) + "=" + md5Binaire}));
    EXPECT_TRUE(FAvertissements.isEmpty()) << FAvertissements.join(QLatin1Char('\n')).toStdString();
}

// A link planted in the dossier folder under a name the server sends is never written through:
// its target keeps its content, the link stays, and the synchronisation stops with the cause.
TEST_F(SynchroDocumentsTest, UnLienAuNomDUnFichierNEstJamaisEcritAuTravers)
{
    FPair->DeposerFichier(QStringLiteral("bilan.det"), QStringLiteral("contenu du serveur"));
    const QString victime = FRacine.filePath(QStringLiteral("ailleurs/victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    ASSERT_TRUE(QFile::link(victime, Local(QStringLiteral("bilan.det"))));
    TSynchroDocuments s(KExtensionsSynchroTest, FMoteur);
    // Must be alive before the opening, since it collects the message box that the failure raises.
    kwetest::RepondeurBoites boites;
    EXPECT_THROW(s.OuvertureDossier(FRacine.filePath(QStringLiteral("D1"))), EAbort);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    EXPECT_EQ(QFileInfo(Local(QStringLiteral("bilan.det"))).symLinkTarget(), victime);
    // ELOOP is the system error for a symbolic link met where links are not followed, so the
    // message shows that the link itself stopped the write.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Impossible d'écrire le fichier \"%1\" : %2")
                                               .arg(Local(QStringLiteral("bilan.det")), TFichierSur::Cause(ELOOP))});
    // Hidden entries are listed too, so a temporary file left behind by the failed write would
    // show.
    EXPECT_EQ(QDir(FRacine.filePath(QStringLiteral("D1"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("bilan.det")});
}

// On a full disk the file the server sends does not replace the one in the folder: the old one
// stays byte for byte, and the synchronisation stops with "Le disque est plein.".
TEST_F(SynchroDocumentsTest, UnDisquePleinGardeLAncienFichier)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString dossier = disque.Fichier(QStringLiteral("D1"));
    ASSERT_TRUE(QDir().mkpath(dossier));
    // The old file holds 3000 bytes and the new one 200 characters. An overwrite in place could
    // fit into the room of the old content and destroy it, whereas a separate copy needs free
    // space.
    const QByteArray ancien(3000, 'a');
    kwetest::WriteFile(dossier + QStringLiteral("/bilan.det"), ancien);
    FPair->DeposerFichier(QStringLiteral("bilan.det"), QString(200, QLatin1Char('n')));
    // Filled only now, because the folder and the old file had to be written first.
    disque.Remplir();
    TSynchroDocuments s(KExtensionsSynchroTest, FMoteur);
    kwetest::RepondeurBoites boites;
    EXPECT_THROW(s.OuvertureDossier(dossier), EAbort);
    EXPECT_EQ(kwetest::ReadFile(dossier + QStringLiteral("/bilan.det")), ancien);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages.front().endsWith(QStringLiteral("Le disque est plein."))) << boites.Messages.front().toStdString();
    disque.Vider();
    EXPECT_EQ(QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("bilan.det")});
}

TEST_F(SynchroDocumentsTest, FermetureEnvoieLesNouveauxEtLesSuppressionsAvecLePremier)
{
    FPair->DeposerFichier(QStringLiteral("efface.det"), QStringLiteral("a"));
    FPair->DeposerFichier(QStringLiteral("efface2.cmt"), QStringLiteral("b"));
    FPair->DeposerFichier(QStringLiteral("garde.cmt"), QStringLiteral("c"));
    FPair->DeposerFichier(QStringLiteral("change.det"), QStringLiteral("d"));
    TSynchroDocuments s(KExtensionsSynchroTest, FMoteur);
    // A path that already ends with a slash is accepted too. D1 is empty at this point, so the
    // four files are fetched.
    s.OuvertureDossier(FRacine.filePath(QStringLiteral("D1")) + QLatin1Char('/'));
    // These four prints are the state from which the deletions and changes below are made, so the
    // test stops if one is missing.
    ASSERT_EQ(s.Empreintes().size(), 4);
    QFile::remove(Local(QStringLiteral("efface.det")));
    QFile::remove(Local(QStringLiteral("efface2.cmt")));
    kwetest::WriteFile(Local(QStringLiteral("change.det")), "d modifié");
    const QByteArray binaire = OctetsBinairesSynchro();
    kwetest::WriteFile(Local(QStringLiteral("nouveau.cmt")), binaire);
    kwetest::WriteFile(Local(QStringLiteral("notes.txt")), "jamais envoyé");

    s.FermetureDossier();

    // Two deletions and two files to send make two requests. Both deleted names travel with
    // change.det, and the request for nouveau.cmt repeats none of them. The unchanged garde.cmt
    // and the unfollowed notes.txt cause no request.
    const std::vector<std::pair<QStringList, QString>> attendues{
        {{"efface.det", "efface2.cmt"}, "change.det"}, {{}, "nouveau.cmt"}};
    EXPECT_EQ(Fermetures(), attendues);
    EXPECT_EQ(Serveur(QStringLiteral("nouveau.cmt")), binaire);
    EXPECT_EQ(Serveur(QStringLiteral("change.det")), "d modifié");
    EXPECT_EQ(Serveur(QStringLiteral("garde.cmt")), "c");
    EXPECT_EQ(Serveur(QStringLiteral("efface.det")), "<absent>");
    EXPECT_EQ(Serveur(QStringLiteral("notes.txt")), "<absent>");
}

// With no file to carry the deletions, a request is still sent for them alone, with an empty file
// name.
TEST_F(SynchroDocumentsTest, FermetureSansEnvoiNEnvoieQueLesSuppressions)
{
    FPair->DeposerFichier(QStringLiteral("efface.det"), QStringLiteral("a"));
    FPair->DeposerFichier(QStringLiteral("garde.det"), QStringLiteral("b"));
    TSynchroDocuments s(KExtensionsSynchroTest, FMoteur);
    s.OuvertureDossier(FRacine.filePath(QStringLiteral("D1")));
    QFile::remove(Local(QStringLiteral("efface.det")));
    s.FermetureDossier();
    const std::vector<std::pair<QStringList, QString>> attendues{{{"efface.det"}, ""}};
    EXPECT_EQ(Fermetures(), attendues);
    // Nothing changed since: nothing is sent.
    s.OuvertureDossier(FRacine.filePath(QStringLiteral("D1")));
    // The same object serves a second round. The new opening must replace the earlier prints, or
    // efface.det would be reported as deleted again.
    s.FermetureDossier();
    EXPECT_EQ(Fermetures().size(), 1u);
}

}   // namespace
