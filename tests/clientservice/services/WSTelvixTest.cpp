// EDI filing through the filing portal of the stand-in client service: the deposit identifier
// rule, the declaration identifiers of a file, archiving into the history folder, and the whole
// road (credentials from the firm, deposit, GEN_EDI_TDFC rows on Jet, reports of a period) in
// process and over loopback.
#include "clientservice/U_WSTelvix.h"
#include "core/U_KWERegistre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/win/Registre.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"

#include <QDir>
#include <QFileInfo>

using kwetest::TTransportOxaClient;

namespace {

// Checks TWSTelvix from its text rules up to a complete filing. The first groups need neither
// service nor base: identifiers found in a text, kind of deposit, archive name and folder. The
// last group follows the required order: Initialisation reads the credentials, DeposerDocument
// sends the file and records its deposit in DepotsEnCours, RenseignerGUIDDepot writes that deposit
// to the GEN_EDI_TDFC rows and empties the record, and RecupererReponse goes back to those rows to
// fetch the reports. This state is static in the class, so the fixture resets it after each test.
struct TCasDepotTelvix {
    const char* Nom;
    const char* Reponse;
    const char* Identifiant;
};
KWE_CAS_NOMME(TCasDepotTelvix, Nom)

class IdentifiantDepotTelvixTest : public testing::TestWithParam<TCasDepotTelvix> {};

TEST_P(IdentifiantDepotTelvixTest, HuitQuatreQuatreQuatreDouzeEnMajuscules)
{
    // The answer is decoded as UTF-8 because one case holds accented text; the expected identifier
    // is plain ASCII.
    EXPECT_EQ(TWSTelvix::IdentifiantDepot(QString::fromUtf8(GetParam().Reponse)), QString::fromLatin1(GetParam().Identifiant));
}

// An identifier is taken out of the surrounding text, final full stop excluded. Lower case
// letters, or a first group of seven characters instead of eight, give the empty text, the same
// result as an error message.
INSTANTIATE_TEST_SUITE_P(
    Cas, IdentifiantDepotTelvixTest,
    testing::Values(TCasDepotTelvix{"majuscules_seules", "1A2B3C4D-0000-ABCD-9F9F-0123456789AB", "1A2B3C4D-0000-ABCD-9F9F-0123456789AB"},
                    TCasDepotTelvix{"dans_un_texte", "Depot OK : 1A2B3C4D-0000-ABCD-9F9F-0123456789AB.", "1A2B3C4D-0000-ABCD-9F9F-0123456789AB"},
                    TCasDepotTelvix{"minuscules", "1a2b3c4d-0000-abcd-9f9f-0123456789ab", ""},
                    TCasDepotTelvix{"groupe_court", "1A2B3C4-0000-ABCD-9F9F-0123456789AB", ""},
                    TCasDepotTelvix{"message_erreur", "Erreur : authentification refusée", ""}),
    kwetest::NomDuCas());

TEST(DeclarationsTelvixTest, TrieesSansDoublonsInfentPuisBalanc)
{
    // INFENT001 appears twice and is kept once. The lower case infent9 and BALANC without its
    // underscore and suffix are ignored. The result is in alphabetical order, so BALANC_X comes
    // first although the text begins with INFENT001.
    EXPECT_EQ(TWSTelvix::IdentifiantsDeclaration(QStringLiteral("X INFENT001;BALANC_X INFENT001 infent9 BALANC")),
              (QStringList{u"BALANC_X"_qs, u"INFENT001"_qs}));
    EXPECT_TRUE(TWSTelvix::IdentifiantsDeclaration(QStringLiteral("rien ici")).isEmpty());
}

struct TCasTypeTelvix {
    const char* Nom;
    TTypeGenerationEDI Type;
    TTeleProcedureWSTelvix Attendu;
};
KWE_CAS_NOMME(TCasTypeTelvix, Nom)

class TypeTelvixTest : public testing::TestWithParam<TCasTypeTelvix> {};

TEST_P(TypeTelvixTest, GenreDeDepot)
{
    EXPECT_EQ(TWSTelvix::WSJDCTypeToTelvixType(GetParam().Type), GetParam().Attendu);
}

// Several generation types can share one kind of deposit: tgeDUCS is expected under TDFC, as
// tgeEDITDFC is.
INSTANTIATE_TEST_SUITE_P(Cas, TypeTelvixTest,
                         testing::Values(TCasTypeTelvix{"tva", TTypeGenerationEDI::tgeEDITVA, TTeleProcedureWSTelvix::TVA},
                                         TCasTypeTelvix{"paye", TTypeGenerationEDI::tgeEDIPAYE, TTeleProcedureWSTelvix::PAIEMENT},
                                         TCasTypeTelvix{"requete", TTypeGenerationEDI::tgeEDIREQUETE, TTeleProcedureWSTelvix::REQUETE},
                                         TCasTypeTelvix{"part", TTypeGenerationEDI::tgeEDIPART, TTeleProcedureWSTelvix::PART},
                                         TCasTypeTelvix{"ducs_tdfc", TTypeGenerationEDI::tgeDUCS, TTeleProcedureWSTelvix::TDFC},
                                         TCasTypeTelvix{"tdfc", TTypeGenerationEDI::tgeEDITDFC, TTeleProcedureWSTelvix::TDFC}),
                         kwetest::NomDuCas());

TEST(ArchivageTelvixTest, DossierHistoriqueParGenreEtNomHorsDossierRefuse)
{
    QTemporaryDir d;
    // The 59 seconds show that the archive name is cut at the minute and not rounded: 09:05:59
    // gives 0905.
    const QDateTime maintenant(QDate(2024, 3, 7), QTime(9, 5, 59));
    const QString tdfc = d.filePath(QStringLiteral("liasse.edi"));
    kwetest::WriteFile(tdfc, "INFENT001\r\n");
    // ArchiverFichier replaces the path it is given with that of the archive, so a copy is passed
    // and tdfc still names the original place.
    QString chemin = tdfc;
    ASSERT_TRUE(TWSTelvix::ArchiverFichier(chemin, TTeleProcedureWSTelvix::TDFC, maintenant));
    // The Historique/TDFC folders did not exist in this new temporary folder: the call creates
    // them. The name is "#", the date and time to the minute, a hyphen, then the original name.
    EXPECT_EQ(chemin, d.filePath(QStringLiteral("Historique/TDFC/#202403070905-liasse.edi")));
    EXPECT_FALSE(QFile::exists(tdfc));
    EXPECT_EQ(kwetest::ReadFile(chemin), QByteArrayLiteral("INFENT001\r\n"));
    // A kind without history folder: the new name in its own folder.
    const QString ducs = d.filePath(QStringLiteral("ducs.edi"));
    kwetest::WriteFile(ducs, "x");
    chemin = ducs;
    ASSERT_TRUE(TWSTelvix::ArchiverFichier(chemin, TTeleProcedureWSTelvix::DUCS, maintenant));
    EXPECT_EQ(chemin, d.filePath(QStringLiteral("#202403070905-ducs.edi")));
    // The same archive again is refused (no overwrite): the file stays where it was.
    kwetest::WriteFile(ducs, "y");
    chemin = ducs;
    // The same file name within the same minute gives the same archive name, which the previous
    // call has already used.
    EXPECT_FALSE(TWSTelvix::ArchiverFichier(chemin, TTeleProcedureWSTelvix::DUCS, maintenant));
    // On refusal the path is left unchanged, so the caller still knows where the file is.
    EXPECT_EQ(chemin, ducs);
    EXPECT_TRUE(QFile::exists(ducs));
    // A name that designates a folder above is refused.
    chemin = d.filePath(QStringLiteral("sous/.."));
    // With this folder created, "sous/.." designates an existing place, the temporary folder
    // itself; the refusal therefore does not come from a missing path.
    QDir().mkpath(d.filePath(QStringLiteral("sous")));
    EXPECT_FALSE(TWSTelvix::ArchiverFichier(chemin, TTeleProcedureWSTelvix::TDFC, maintenant));
    EXPECT_EQ(chemin, d.filePath(QStringLiteral("sous/..")));
}

// ---- the whole road over the stand-in service and the Jet bases

kwebases::TDescriptionBase CommunTelvixTest(const QString& Reception)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    // Colonnes is one text with blanks between the columns, hence the blank at the start of the
    // addition.
    for (auto& t : d.Tables)
        if (t.Nom == QStringLiteral("CABINET"))
            t.Colonnes += QStringLiteral(" CAB_WS_TELVIX_UTIL:T50 CAB_WS_TELVIX_MDP:T60 CAB_ENVOIMAIL_RECEP:T255");
    // The firm is recognised by the first value of its row, so the shared description must keep
    // the firm's code in first position.
    for (auto& l : d.Lignes)
        if (l.Table == QStringLiteral("CABINET") && l.Valeurs[0].second.toString() == QStringLiteral("01")) {
            l.Valeurs.emplace_back(QStringLiteral("CAB_WS_TELVIX_UTIL"), QStringLiteral("cab-user"));
            // Stored encrypted; the test of the complete filing expects the service to receive
            // "cab-secret" in clear.
            l.Valeurs.emplace_back(QStringLiteral("CAB_WS_TELVIX_MDP"), CrypterMotDePasse(QStringLiteral("cab-secret"), 0xA7, false));
            l.Valeurs.emplace_back(QStringLiteral("CAB_ENVOIMAIL_RECEP"), Reception);
        }
    return d;
}

kwebases::TDescriptionBase ComptaCabinetTelvixTest()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionComptaCabinet();
    d.Tables.push_back({QStringLiteral("GEN_EDI_TDFC"), QStringLiteral("the EDI filings and their deposit identifiers"), QStringLiteral("GET_NUM"),
                        QStringLiteral("GET_NUM:T30 GET_GUID:T40 GET_TYPE_DEPOT:T1 GET_PORTAIL:T1 GET_TYPE_DECL:T1 GET_DATE:D GET_FIC_MOTIF_ARS:T255")});
    // Every row starts with an empty deposit identifier, type and portal, so a value found there
    // later was written by the code under test.
    auto ligne = [](const char* Num, const char* Type, QDate Date) {
        return kwebases::TLigneBase{QStringLiteral("GEN_EDI_TDFC"),
                                    {{QStringLiteral("GET_NUM"), QString::fromLatin1(Num)}, {QStringLiteral("GET_GUID"), QString()},
                                     {QStringLiteral("GET_TYPE_DEPOT"), QString()}, {QStringLiteral("GET_PORTAIL"), QString()},
                                     {QStringLiteral("GET_TYPE_DECL"), QString::fromLatin1(Type)}, {QStringLiteral("GET_DATE"), Date},
                                     {QStringLiteral("GET_FIC_MOTIF_ARS"), QString()}}};
    };
    // The three dates fall in March 2024, which the period queries rely on. INFENT999 is absent
    // from the deposited file and serves as a control: its row must stay untouched.
    d.Lignes.push_back(ligne("INFENT001", "L", QDate(2024, 3, 15)));
    d.Lignes.push_back(ligne("BALANC_X", "L", QDate(2024, 3, 20)));
    d.Lignes.push_back(ligne("INFENT999", "L", QDate(2024, 3, 18)));
    return d;
}

class WSTelvixOxaClientTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        kwetest::BancServicesOxaClientTest::SetUp();
        // The base SetUp has to come first, as Temp is used here, and the path must be known
        // before the bases are created because it is stored in the firm's row.
        Reception = Temp.filePath(QStringLiteral("reception"));
        QDir().mkpath(Reception);
        Bases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::Jet, std::nullopt, CommunTelvixTest(Reception),
                                                                   kwebases::DescriptionComptaDossier(), ComptaCabinetTelvixTest());
        // Needs the open bases: the firm's record is loaded from the row prepared above, with its
        // portal account and reception folder.
        DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
        // The partner's password comes from the registry and not from the firm's row;
        // Initialisation sends both accounts in one call.
        KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global"), QStringLiteral("MotDePassePartenaireTelvix"),
                            QStringLiteral("Partenaire-12"));
    }
    void TearDown() override
    {
        // Drops the static deposits and credentials before the bases close, so that the next test
        // starts from nothing.
        TWSTelvix::Reinitialiser();
        Bases.reset();
        kwetest::BancServicesOxaClientTest::TearDown();
    }
    QString ValeurTDFC(const QString& Num, const QString& Colonne)
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT %1 FROM GEN_EDI_TDFC WHERE GET_NUM = '%2'").arg(Colonne, Num));
        // A missing row gives "<absent>", which keeps it apart from a row whose column is empty.
        return q->Eof() ? QStringLiteral("<absent>") : q->Fields()[0]->AsString();
    }

    QString Reception;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> Bases;
};

TEST_P(WSTelvixOxaClientTest, DepotArchiveIdentifiantsEcritsPuisComptesRendus)
{
    ASSERT_TRUE(TWSTelvix::Initialisation());
    // The partner's account before the firm's.
    const auto ids = Appels(QStringLiteral("ParametrerIdentifiants"));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].Arguments, (TArgumentsNET{TValeurNET::Chaine(u"TELVIX"_qs), TValeurNET::Chaine(u"Partenaire-12"_qs),
                                               TValeurNET::Chaine(u"cab-user"_qs), TValeurNET::Chaine(u"cab-secret"_qs)}));
    // Initialisation leaves an existing, empty record of deposits; without a value would mean that
    // no record is open.
    ASSERT_TRUE(TWSTelvix::DepotsEnCours().has_value());

    // INFENT777 stands on the second line and is not expected among the declarations below: the
    // identifiers come from the first line. The repeated INFENT001 must be counted once.
    const QString depose = EcrireFichier(QStringLiteral("liasse.edi"), QByteArrayLiteral("EDI INFENT001 BALANC_X INFENT001\r\nsuite INFENT777\r\n"));
    QString chemin = depose;
    ASSERT_TRUE(TWSTelvix::DeposerDocument(QStringLiteral("Liasse"), TTeleProcedureWSTelvix::TDFC, chemin, true, true, true));
    EXPECT_EQ(TWSTelvix::MessageDepot(), QStringLiteral("Le fichier est déposé auprès du portail Telvix !"));
    EXPECT_FALSE(QFile::exists(depose));
    // The archive is dated with the current time, so folder, first character and ending are
    // compared instead of the full name.
    EXPECT_EQ(QFileInfo(chemin).absolutePath(), QFileInfo(Temp.filePath(QStringLiteral("Historique/TDFC"))).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(chemin).fileName().startsWith(u"#"_qs));
    EXPECT_TRUE(QFileInfo(chemin).fileName().endsWith(u"-liasse.edi"_qs));
    ASSERT_EQ(TWSTelvix::DepotsEnCours()->size(), 1u);
    // Copied and not referenced: RenseignerGUIDDepot discards the record that owns this key, and
    // the identifier is still needed to check the rows.
    const QString depot = TWSTelvix::DepotsEnCours()->begin()->first;
    // The key is the identifier alone, already extracted from the answer, so extracting it again
    // changes nothing.
    EXPECT_EQ(TWSTelvix::IdentifiantDepot(depot), depot);
    EXPECT_EQ(TWSTelvix::DepotsEnCours()->begin()->second, (QStringList{u"BALANC_X"_qs, u"INFENT001"_qs}));

    // The two rows of the deposit, and no other; a second call writes nothing.
    TWSTelvix::RenseignerGUIDDepot();
    // Once the rows are written the record is gone, which is why a later call has nothing left to
    // write.
    EXPECT_FALSE(TWSTelvix::DepotsEnCours().has_value());
    for (const QString num : {u"INFENT001"_qs, u"BALANC_X"_qs}) {
        EXPECT_EQ(ValeurTDFC(num, QStringLiteral("GET_GUID")), depot) << num.toStdString();
        EXPECT_EQ(ValeurTDFC(num, QStringLiteral("GET_TYPE_DEPOT")), QStringLiteral("P"));
        EXPECT_EQ(ValeurTDFC(num, QStringLiteral("GET_PORTAIL")), QStringLiteral("A"));
    }
    EXPECT_EQ(ValeurTDFC(QStringLiteral("INFENT999"), QStringLiteral("GET_GUID")), QString());
    // A marker replaces the identifier in one row; if the second call wrote again, the marker
    // would be overwritten.
    KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"), QStringLiteral("UPDATE GEN_EDI_TDFC SET GET_GUID = 'X' WHERE GET_NUM = 'INFENT001'"), false)
        ->ExecSQL();
    TWSTelvix::RenseignerGUIDDepot();
    EXPECT_EQ(ValeurTDFC(QStringLiteral("INFENT001"), QStringLiteral("GET_GUID")), QStringLiteral("X"));

    // The reports of March: once per row of the period, into the reception folder.
    KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"), QStringLiteral("UPDATE GEN_EDI_TDFC SET GET_GUID = '%1' WHERE GET_NUM = 'INFENT001'").arg(depot),
                         false)
        ->ExecSQL();
    // Emptied so that the count below covers the March request alone.
    Controle().ViderJournal();
    TWSTelvix::RecupererReponse(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    const auto cr = Appels(QStringLiteral("RecupererCR"));
    ASSERT_EQ(cr.size(), 3u);   // INFENT001 and BALANC_X carry the deposit, INFENT999 an empty identifier
    EXPECT_EQ(cr[0].Arguments, (TArgumentsNET{TValeurNET::Chaine(depot), TValeurNET::Booleen_(true), TValeurNET::Booleen_(true)}));
    for (const char* f : {"INFENT001_ACS.xml", "INFENT001_ARS.xml", "BALANC_X_ACS.xml", "BALANC_X_ARS.xml"})
        EXPECT_TRUE(QFile::exists(QDir(Reception).filePath(QLatin1String(f)))) << f;
    // Nothing of the period before.
    Controle().ViderJournal();
    // The period ends on 29 February and the earliest row is dated 15 March, so no row is selected
    // and the service is not called.
    TWSTelvix::RecupererReponse(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29));
    EXPECT_TRUE(Appels(QStringLiteral("RecupererCR")).empty());
    // The passwords reached no log.
    EXPECT_FALSE(JournalTexte().contains(u"Partenaire-12"_qs));
    EXPECT_FALSE(JournalTexte().contains(u"cab-secret"_qs));
}

TEST_P(WSTelvixOxaClientTest, ReponseEnMinusculesEchoueEtTvaEnAccesWebResteEnPlace)
{
    ASSERT_TRUE(TWSTelvix::Initialisation());
    // The prepared answer holds an identifier in lower case, which IdentifiantDepot does not
    // accept: the filing fails even though the text begins with "ok".
    Controle().Semer(QJsonObject{{u"telvix"_qs, QJsonObject{{u"reponseDepot"_qs, u"ok 1a2b3c4d-0000-abcd-9f9f-0123456789ab"_qs}}}});
    const QString fichier = EcrireFichier(QStringLiteral("tva.edi"), QByteArrayLiteral("INFENT123\r\n"));
    QString chemin = fichier;
    EXPECT_FALSE(TWSTelvix::DeposerDocument(QStringLiteral("TVA"), TTeleProcedureWSTelvix::TDFC, chemin, false, true, true));
    // A failed filing archives nothing: path and file stay as they were, so the same file can be
    // sent again below.
    EXPECT_EQ(chemin, fichier);
    EXPECT_TRUE(QFile::exists(fichier));
    EXPECT_EQ(TWSTelvix::MessageDepot(), QStringLiteral("Dépôt refusé par le portail."));
    // The record exists but holds no deposit, so a failed filing leads to no write in
    // GEN_EDI_TDFC.
    EXPECT_TRUE(TWSTelvix::DepotsEnCours()->empty());
    const QString log = JournalTexte();
    EXPECT_TRUE(log.contains(u"Une erreur est survenue lors de l'appel aux API Telvix"_qs)) << log.toStdString();
    // The log quotes the portal's raw answer, while MessageDepot gives the user a general refusal.
    EXPECT_TRUE(log.contains(u"Erreur DLL COM Telvix : Réponse du portail : ok 1a2b3c4d"_qs)) << log.toStdString();

    // A TVA filing in client web-access mode is deposited and left in place.
    Controle().Semer(QJsonObject{{u"telvix"_qs, QJsonObject{{u"reponseDepot"_qs, QString()}}}});
    // This mode belongs to the shared data module. Together with the TVA kind it makes a
    // successful filing skip the archiving.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    chemin = fichier;
    EXPECT_TRUE(TWSTelvix::DeposerDocument(QStringLiteral("TVA"), TTeleProcedureWSTelvix::TVA, chemin, false, false, true));
    // The unchanged path tells the caller that the file was not moved, despite the success.
    EXPECT_EQ(chemin, fichier);
    EXPECT_TRUE(QFile::exists(fichier));
    // The fixture's TearDown does not undo this mode. The checks above are EXPECT and do not leave
    // the body, so this line is reached when one of them fails.
    DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
}

// Both transports run the same expectations, so the results may not depend on how the service is
// reached.
INSTANTIATE_TEST_SUITE_P(Transports, WSTelvixOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace
