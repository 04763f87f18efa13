// The document-store dialogue over the stand-in client service, in process and over loopback:
// filing with criteria and creation date, the node of the last filing, fetching and describing a
// filed document, the plan's identifiers and their range, deletions that never raise.
#include "clientservice/U_DialogueOxaClientGed.h"
#include "platform/rtl/DateTime.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"

using kwetest::TTransportOxaClient;

namespace {

class DialogueGedOxaClientTest : public kwetest::BancServicesOxaClientTest {
protected:
    // A document-store dialogue connected as the seeded collaborator, dossier D001 chosen.
    std::unique_ptr<oxa::TRecupKWEGed> GedConnecte(const QString& Dossier = QStringLiteral("D001"))
    {
        auto g = std::make_unique<oxa::TRecupKWEGed>();
        EXPECT_TRUE(g->Connecter(QStringLiteral("JDUPONT"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"), QStringLiteral("OXA")));
        EXPECT_TRUE(g->DefinirCodeDossier(Dossier));
        return g;
    }
};

TEST_P(DialogueGedOxaClientTest, ClassementAvecCriteresEtDateRetrouveParSonIdentifiant)
{
    auto ged = GedConnecte();
    const QString fichier = EcrireFichier(QStringLiteral("facture.pdf"), QByteArrayLiteral("%PDF facture 42"));
    Controle().ViderJournal();
    const QString id = ged->AjouterDocumentAuto(fichier, QStringLiteral("12"), QStringLiteral("Facture 42"), QStringLiteral("ACHAT"),
                                                QStringLiteral("2024"), QStringLiteral(" A = 1 ;;B=2;=3;C"), 1, 0, true);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_NE(id, QStringLiteral("0"));
    EXPECT_EQ(ged->DernierArboGedId(), 12);
    // The criteria in order, "=3" skipped; no creation date for a date of 0.
    std::vector<std::pair<QString, QString>> envoyes;
    for (const auto& a : Appels(QStringLiteral("ajouteCritere")))
        envoyes.emplace_back(a.Arguments[0].Texte, a.Arguments[1].Texte);
    EXPECT_EQ(envoyes, (std::vector<std::pair<QString, QString>>{{u"A"_qs, u"1"_qs}, {u"B"_qs, u"2"_qs}, {u"C"_qs, QString()}}));
    EXPECT_TRUE(Appels(QStringLiteral("ajouteDateHeureCreation")).empty());

    // Found again by its identifier: description, criteria and file.
    const TKWEDocument d = ged->RecupererKWEDocument(id.toInt());
    EXPECT_EQ(d.DocNom, QStringLiteral("Facture 42"));
    EXPECT_EQ(d.ArbogedId, QStringLiteral("12"));
    EXPECT_EQ(d.ExoCode, QStringLiteral("2024"));
    EXPECT_EQ(d.Origine, QStringLiteral("ACHAT"));
    EXPECT_TRUE(d.Diffusable);
    EXPECT_EQ(d.ITypeSignature, 1);
    EXPECT_TRUE(d.DaaId.isEmpty());   // not filled by this read
    const TArrayOfKWECritere criteres = ged->RecupererCriteresDocument(id.toInt());
    ASSERT_EQ(criteres.size(), 3u);
    EXPECT_EQ(criteres[0]->Code(), QStringLiteral("A"));
    EXPECT_EQ(criteres[0]->Valeur(), QStringLiteral("1"));
    EXPECT_EQ(criteres[2]->Code(), QStringLiteral("C"));
    EXPECT_EQ(criteres[2]->Valeur(), QString());
    const QString copie = ged->TrouverDocument(id.toInt());
    ASSERT_FALSE(copie.isEmpty());
    EXPECT_EQ(kwetest::ReadFile(copie), QByteArrayLiteral("%PDF facture 42"));
    EXPECT_EQ(ged->RecupererLibelleAvecDAAID(id.toInt()), QStringLiteral("Factures"));

    // With a date: twelve digits, no seconds.
    Controle().ViderJournal();
    ged->AjouterDocumentManuel(fichier, QStringLiteral("13"), QStringLiteral("Bilan"), QString(), QStringLiteral("2024"), QString(), 0,
                               EncodeDateTime(2024, 3, 7, 9, 5, 41, 0), false, false);
    const auto dates = Appels(QStringLiteral("ajouteDateHeureCreation"));
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0].Arguments[0].Texte, QStringLiteral("202403070905"));
    EXPECT_EQ(ged->DernierArboGedId(), 13);
    EXPECT_EQ(Appels(QStringLiteral("ajouteDocumentManuel")).size(), 1u);
}

TEST_P(DialogueGedOxaClientTest, ReponseZeroRemetLeDernierNoeudAZero)
{
    auto ged = GedConnecte();
    const QString fichier = EcrireFichier(QStringLiteral("a.txt"), QByteArrayLiteral("a"));
    ASSERT_NE(ged->AjouterDocumentAuto(fichier, QStringLiteral("12"), QStringLiteral("a"), QString(), QString(), QString(), 0, 0, false),
              QStringLiteral("0"));
    ASSERT_EQ(ged->DernierArboGedId(), 12);
    // A node outside the plan: the service answers "0", the node passed is not kept.
    EXPECT_EQ(ged->AjouterDocumentAuto(fichier, QStringLiteral("99"), QStringLiteral("a"), QString(), QString(), QString(), 0, 0, false),
              QStringLiteral("0"));
    EXPECT_EQ(ged->DernierArboGedId(), 0);
    // The storage objects are freed, also after a failure.
    for (const auto& [h, type] : Controle().Objets())
        EXPECT_NE(type, QStringLiteral("KWEOxaClientCOM.Ged.KWEDocumentStockage")) << h;
}

TEST_P(DialogueGedOxaClientTest, PlanDeClassementEtSaBorne)
{
    EXPECT_EQ(GedConnecte()->RecupererPlanDeClassementDossier(), (std::vector<int>{12, 13}));
    auto ged = GedConnecte(QStringLiteral("D002"));
    EXPECT_THROW(ged->RecupererPlanDeClassementDossier(), ERangeError);
}

TEST_P(DialogueGedOxaClientTest, ExerciceDateDeFinDAbordEtTraceEnAjout)
{
    auto ged = GedConnecte();
    Controle().ViderJournal();
    EXPECT_EQ(ged->CreerExercice(QStringLiteral("20251231"), QStringLiteral("20250101")), QStringLiteral("2025"));
    const auto appels = Appels(QStringLiteral("creerExercice"));
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].Arguments, (TArgumentsNET{TValeurNET::Chaine(u"20251231"_qs), TValeurNET::Chaine(u"20250101"_qs)}));
    EXPECT_EQ(ged->RecupererAnneeExercice(QStringLiteral("20250614")), QStringLiteral("2025"));
    EXPECT_TRUE(ged->ActiverLogs(Temp.filePath(QStringLiteral("ged.log"))));
    const auto logs = Appels(QStringLiteral("setLog"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].Arguments[1], TValeurNET::Booleen_(false));
}

TEST_P(DialogueGedOxaClientTest, EchecsDonnentLesValeursVidesEtLesSuppressionsZero)
{
    auto ged = GedConnecte();
    const QString fichier = EcrireFichier(QStringLiteral("b.txt"), QByteArrayLiteral("b"));
    const int id = ged->AjouterDocumentAuto(fichier, QStringLiteral("12"), QStringLiteral("b"), QString(), QString(), QString(), 0, 0, false).toInt();
    ASSERT_GT(id, 0);

    // A refused read: the empty description, and the label asked for an empty node.
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("getEnrDocument");
    panne.Message = QStringLiteral("lecture refusée");
    Controle().Planifier(panne);
    Controle().ViderJournal();
    EXPECT_EQ(ged->RecupererKWEDocument(id).DocNom, QString());
    ged->RecupererLibelleAvecDAAID(id);
    const auto libelles = Appels(QStringLiteral("getLibelleFromArbogedid"));
    ASSERT_EQ(libelles.size(), 1u);
    EXPECT_EQ(libelles[0].Arguments[0].Texte, QString());
    Controle().SupprimerPannes();

    // An unknown document: empty path, traced with the service's full text.
    KWELog::DefinirSiActive(true);
    EXPECT_EQ(ged->TrouverDocument(987654), QString());
    EXPECT_TRUE(JournalTexte().contains(QStringLiteral("Erreur de récupération du fichier GED n°987654 : Aucun document n°987654")))
        << JournalTexte().toStdString();
    KWELog::DefinirSiActive(false);

    // Deletions: 0 when the service raises, the count otherwise.
    panne.Membre = QStringLiteral("SupprimerDocuments");
    panne.Message = QStringLiteral("suppression refusée");
    Controle().Planifier(panne);
    EXPECT_EQ(ged->SupprimerDocument(id), 0);
    Controle().SupprimerPannes();
    EXPECT_EQ(ged->SupprimerDocument(id), 1);
    EXPECT_EQ(ged->RecupererKWEDocument(id).DocNom, QString());
}

TEST_P(DialogueGedOxaClientTest, ListeDesNoeudsEtSuppressionParCriteres)
{
    auto ged = GedConnecte();
    const QString fichier = EcrireFichier(QStringLiteral("c.txt"), QByteArrayLiteral("c"));
    const QString f1 = ged->AjouterDocumentAuto(fichier, u"12"_qs, u"Facture 1"_qs, QString(), u"2024"_qs, u"TIERS=DUPONT;PIECE=F1"_qs, 0, 0, false);
    const QString f2 = ged->AjouterDocumentAuto(fichier, u"12"_qs, u"Facture 2"_qs, QString(), u"2024"_qs, u"TIERS=MARTIN"_qs, 0, 0, false);
    const QString b1 = ged->AjouterDocumentAuto(fichier, u"13"_qs, u"Bilan"_qs, QString(), u"2024"_qs, u"TIERS=DUPONT"_qs, 0, 0, false);
    // The list covers the nodes added.
    ASSERT_TRUE(ged->AjouterArbo(13));
    ASSERT_EQ(ged->RecupererNbListInfoDoc(), 1);
    const TKWEDocument d = ged->RecupererInfoDocDansListe(0);
    EXPECT_EQ(d.DaaId, b1);
    EXPECT_EQ(d.DocNom, QStringLiteral("Bilan"));
    EXPECT_EQ(d.ColCode, QStringLiteral("JDUPONT"));
    EXPECT_EQ(d.DateCreation.size(), 12);
    // A position the list does not have gives the empty record.
    EXPECT_EQ(ged->RecupererInfoDocDansListe(5).DaaId, QString());
    ASSERT_TRUE(ged->ViderListeArbo());
    EXPECT_EQ(ged->RecupererNbListInfoDoc(), 0);
    // Name or piece within a node and a year.
    EXPECT_EQ(ged->RecupererDaaIdGedNomOuPiece(u"12"_qs, u"Facture 2"_qs, u"F1"_qs, u"2024"_qs), (std::vector<int>{f1.toInt(), f2.toInt()}));

    // A filter without criterion selects nothing: deleting by it deletes nothing.
    const std::unique_ptr<KWEFiltreCritere> vide = KWEFiltreCritere::Create();
    EXPECT_TRUE(ged->GetDocumentsAvecFiltreCritere(vide.get(), QString()).isEmpty());
    EXPECT_EQ(ged->SupprimerDocumentsAvecFiltreCritere(vide.get()), 0);
    for (const QString& id : {f1, f2, b1})
        EXPECT_FALSE(ged->RecupererKWEDocument(id.toInt()).DocNom.isEmpty()) << "document " << id.toStdString() << " kept";

    // By criteria: the identifiers in order, then their deletion.
    const std::unique_ptr<KWEFiltreCritere> filtre = KWEFiltreCritere::Create();
    ASSERT_TRUE(filtre->AjouterCritere(u"TIERS"_qs, u"DUPONT"_qs));
    EXPECT_EQ(ged->GetDocumentsAvecFiltreCritere(filtre.get(), QString()), (QStringList{f1, b1}));
    EXPECT_EQ(ged->GetDocumentsAvecFiltreCritere(filtre.get(), u"12"_qs), (QStringList{f1}));
    EXPECT_EQ(ged->SupprimerDocumentsAvecFiltreCritere(filtre.get()), 2);
    EXPECT_TRUE(ged->GetDocumentsAvecFiltreCritere(filtre.get(), QString()).isEmpty());
    EXPECT_EQ(ged->RecupererKWEDocument(f2.toInt()).DocNom, QStringLiteral("Facture 2"));
}

INSTANTIATE_TEST_SUITE_P(Transports, DialogueGedOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace
