// Retrieving documents, creating them from templates, choosing a plan node, searching the
// documents of nodes and opening one: the driver against the stand-in program and its store, the
// dossier's client record built from the fixture bases.
#include "clientservice/ged/U_Gedorim.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "tests/clientservice/ged/BancGedorim.h"
#include "tests/clientservice/ged/BancDocumentsGed.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace ged {

namespace {
// Checks the driver from both ends: what it gives its caller, and the request text the program
// received, which the bench returns as Demande(n), n being the rank of the exchange on that bench.
// The tests fill the store, set a scenario and call the driver; a scenario holds until the next
// one replaces it, so the order of scenarios and calls matters. Searching by node also reads
// review cycles from the firm's accounting base, and two tests take away that base or its table.
// This client code is the one the bench's driver works on, so documents must be stored under it to
// be found.
const QString KClientDocumentsGed = QStringLiteral("010042");
} // namespace

// A multiple selection's answer keeps only documents whose identifier is a number: a ";" in it
// would split the "identifier;name;node" line apart.
TEST(DocumentsGed, SelectionMultipleGardeLesIdentifiantsNumeriques)
{
    // Two PARAMETRE and RUBRIQUE pairs, matched by position. The first, with the identifier ";2",
    // is dropped together with its name; in the second, " 7 " loses its blanks and gives
    // "7;Bilan;Clients".
    const QString reponse = QStringLiteral(
        "<REPONSE><ACTION>"
        "<PARAMETRE><DAA_ID>;2</DAA_ID><ARBOGED_CH>X</ARBOGED_CH></PARAMETRE><RUBRIQUE><DOC_NOM>Faux</DOC_NOM></RUBRIQUE>"
        "<PARAMETRE><DAA_ID> 7 </DAA_ID><ARBOGED_CH>Clients</ARBOGED_CH></PARAMETRE><RUBRIQUE><DOC_NOM>Bilan</DOC_NOM></RUBRIQUE>"
        "</ACTION></REPONSE>");
    bool lisible = false;
    EXPECT_EQ(LireListeMultiDocuments(reponse, false, lisible), QStringList{QStringLiteral("7;Bilan;Clients")});
    EXPECT_TRUE(lisible);
    // An empty list can mean that nothing was kept or that the answer could not be read; lisible
    // tells the two apart. Here the XML is cut short, so it turns false.
    EXPECT_TRUE(LireListeMultiDocuments(QStringLiteral("<REPONSE>"), false, lisible).isEmpty());
    EXPECT_FALSE(lisible);
}

TEST(DocumentsGed, RecuperationDUnOuDePlusieursDocumentsEtAnnulation)
{
    BancDocumentsGed banc;
    banc.AjouterNoeud(KClientDocumentsGed, 12, QStringLiteral("Clients\tFactures"));
    const qint64 d1 = banc.AjouterDocument(KClientDocumentsGed, 12, QStringLiteral("Facture & avoir"));
    const qint64 d2 = banc.AjouterDocument(KClientDocumentsGed, 12, QStringLiteral("Note"), "texte");
    // d2 is put first on purpose: the results must follow the order of the choice, not that of
    // creation, and a single retrieval must take d2.
    banc.Scenario("Choix.RECUP_DOC=" + QByteArray::number(d2) + "," + QByteArray::number(d1) + "\n");
    kwetest::RepondeurBoites boites;

    ASSERT_TRUE(banc.Ged.RecupererDocument());
    EXPECT_EQ(banc.Ged.DaaID, d2);
    EXPECT_EQ(banc.Ged.DocNom, QStringLiteral("Note"));
    EXPECT_EQ(banc.Ged.ArbogedCH, QStringLiteral("Clients\tFactures"));
    EXPECT_EQ(banc.Ged.ArbogedID, 12);
    // The request: the client record, the retrieval, the closing; read back from RECUP_DOC_1.xml.
    QList<QByteArray> actions;
    // An opening ACTION tag carries the name on its own line, so these lines give the sequence of
    // actions; the closing tags do not start the same way. trimmed() removes the CR left by
    // splitting at LF.
    for (const QByteArray& l : banc.Demande(1).split('\n'))
        if (l.startsWith("<ACTION>"))
            actions << l.trimmed();
    EXPECT_EQ(actions, (QList<QByteArray>{"<ACTION>CLIENT", "<ACTION>RECUP_DOC", "<ACTION>FERME"}));
    EXPECT_TRUE(banc.Demande(1).contains("<MULTISELECT>NON</MULTISELECT>\r\n<RECUPERE>NON</RECUPERE>\r\n"));

    QStringList liste{QStringLiteral("ancienne ligne")};
    // The list is replaced, not extended: the old line disappears. With true the names are file
    // names with their extension, with false the bare document names.
    banc.Ged.RecupererMultiDocuments(liste, true);
    EXPECT_EQ(liste, QStringList({QString::number(d2) + QStringLiteral(";Note.txt;Clients\tFactures"),
                                  QString::number(d1) + QStringLiteral(";Facture & avoir.pdf;Clients\tFactures")}));
    banc.Ged.RecupererMultiDocuments(liste, false);
    EXPECT_EQ(liste, QStringList({QString::number(d2) + QStringLiteral(";Note;Clients\tFactures"),
                                  QString::number(d1) + QStringLiteral(";Facture & avoir;Clients\tFactures")}));
    EXPECT_TRUE(boites.Messages.isEmpty());

    banc.Scenario("Annuler.RECUP_DOC=1\n");
    EXPECT_FALSE(banc.Ged.RecupererDocument());
    // A cancel also clears what the earlier retrieval left: DaaID goes from d2 to -1, so a caller
    // cannot take the previous document for the new choice.
    EXPECT_EQ(banc.Ged.DaaID, -1);
    EXPECT_TRUE(banc.Ged.DocNom.isEmpty());
    // Any value other than -1 would do: it shows that a cancel overwrites the caller's variable.
    int modele = 7;
    EXPECT_FALSE(banc.Ged.RecupDaaIdModele(modele));
    EXPECT_EQ(modele, -1);

    // The value is an error number and its text separated by ";"; the text is what reaches the
    // report.
    banc.Scenario("Erreur.RECUP_DOC=000401;Document introuvable\n");
    TLecteurIntErreursGed lecteur;
    EXPECT_FALSE(banc.Ged.RecupererDocument());
    // The client record sent again answers 000103: ignored, but listed with the other errors.
    EXPECT_EQ(lecteur.Lignes, QStringList({QStringLiteral("ERREUR: Le client 010042 existe déjà."), QStringLiteral("ERREUR: Document introuvable")}));
    EXPECT_TRUE(boites.Messages.isEmpty());
}

TEST(DocumentsGed, ModelesEnSerieLaReponseManquanteDonneMoinsUn)
{
    BancDocumentsGed banc;
    banc.AjouterNoeud(KClientDocumentsGed, 12, QStringLiteral("Lettres"));
    const qint64 modele = banc.AjouterDocument(QStringLiteral("CABINET"), 3, QStringLiteral("Lettre de mission"));
    banc.Scenario("SansReponse.CREE_DOC_MODELE_2=1\n");
    kwetest::RepondeurBoites boites;
    const QString m = QString::number(modele);
    QStringList resultat{QStringLiteral("ancien")};
    // Each entry is "key;template;destination node", and -1 as node means no destination. The keys
    // let the caller match results to entries.
    banc.Ged.CreerListeDocumentsModeleAuto(resultat, {QStringLiteral("k1;") + m + QStringLiteral(";12"), QStringLiteral("k2;") + m + QStringLiteral(";-1"),
                                                      QStringLiteral("k3;") + m + QStringLiteral(";-1")},
                                           tegNonAffecte, false);
    ASSERT_EQ(resultat.size(), 3);
    // Identifiers grow with creation, so sorting by them puts the copy made for k1 first and the
    // one for k3 second.
    const auto ids = banc.Magasin().Lire(QStringLiteral("SELECT daaid FROM ged_document WHERE dossier = ? ORDER BY daaid"), {KClientDocumentsGed});
    ASSERT_EQ(ids.size(), 2u) << "the action without response created nothing";
    // The missing answer costs k2 alone its result; k3 keeps its own identifier instead of moving
    // up one place.
    EXPECT_EQ(resultat, QStringList({ids[0][0].toString() + QStringLiteral(";k1"), QStringLiteral("-1;k2"), ids[1][0].toString() + QStringLiteral(";k3")}));
    const QByteArray demande = banc.Demande(1);
    // tegNonAffecte is written as an explicit "<AUCUN>", escaped, in each of the three creations.
    EXPECT_EQ(demande.count("<EXO_CODE>&lt;AUCUN&gt;</EXO_CODE>\r\n"), 3);
    EXPECT_EQ(demande.count("<ARBOGED_ID_DESTINATION>"), 1) << "no destination for -1";
    // MODE occurs twice in a row in the same action, so a reader that kept one value per name
    // would lose one of them.
    EXPECT_TRUE(demande.contains("<MODE>MODELE</MODE>\r\n<MODE>AUTO</MODE>\r\n"));

    // Lifts the missing response, which would otherwise still hold for this bench.
    banc.Scenario(QByteArray());
    int cree = -1;
    ASSERT_TRUE(banc.Ged.CreerDocumentModeleAuto(cree, int(modele), 12, tegN, false));
    EXPECT_EQ(banc.Magasin().Lire(QStringLiteral("SELECT arbogedid FROM ged_document WHERE daaid = ?"), {cree})[0][0].toString(),
              QStringLiteral("12"));
    const QByteArray auto2 = banc.Demande(2);
    // With tegN the year is described by its dates, not by a code: the opposite of the series
    // above.
    EXPECT_FALSE(auto2.contains("<EXO_CODE>"));
    EXPECT_TRUE(auto2.contains("<EXO_DATE_FIN>")) << auto2.toStdString();

    // In this form the template is chosen in the program, not given by the caller, so the scenario
    // has to supply it.
    banc.Scenario("Choix.CREE_DOC_MODELE=" + m.toUtf8() + "\n");
    ASSERT_TRUE(banc.Ged.CreerDocumentModele(12, tmLettreMission, tegN));
    EXPECT_EQ(banc.Ged.DocNom, QStringLiteral("Lettre de mission"));
    // tmLettreMission becomes the MODE of the request, and 12 is sent as ARBOGED_ID, not as a
    // destination node as in the automatic creation.
    EXPECT_TRUE(banc.Demande(3).contains("<ARBOGED_ID>12</ARBOGED_ID>\r\n<MODE>LETTRE_MISSION</MODE>\r\n<ORIGINE>"));
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
}

TEST(DocumentsGed, ChoixDuNoeudRechercheParNoeudsEtOuverture)
{
    BancDocumentsGed banc;
    banc.AjouterNoeud(QStringLiteral("CABINET"), 3, QStringLiteral("Cabinet\tModèles"));
    banc.AjouterNoeud(KClientDocumentsGed, 12, QStringLiteral("Factures"));
    banc.AjouterNoeud(KClientDocumentsGed, 13, QStringLiteral("Bilans"));
    const qint64 d1 = banc.AjouterDocument(KClientDocumentsGed, 12, QStringLiteral("Facture"));
    const qint64 d2 = banc.AjouterDocument(KClientDocumentsGed, 13, QStringLiteral("Bilan & annexe"));
    // Same node number in another dossier: the search below must not bring this document back.
    banc.AjouterDocument(QStringLiteral("AUTRE"), 12, QStringLiteral("Autre client"));
    banc.Scenario("Choix.PLAN_CLASS=3\n");
    kwetest::RepondeurBoites boites;

    // Neither variable starts at an expected result. The 5 is also sent in the request as the
    // current node, before the choice replaces it with 3.
    QString chemin = QStringLiteral("inchangé");
    int noeud = 5;
    // With false the choice is made in the firm's plan: GENRE_B_CLIENT is sent and no client code.
    // With true, further down, the client's ADR_CODE is sent.
    ASSERT_TRUE(banc.Ged.ChoisirPlanClassement(chemin, noeud, false));
    EXPECT_EQ(noeud, 3);
    EXPECT_EQ(chemin, QStringLiteral("Racine\tCabinet\tModèles"));
    EXPECT_TRUE(banc.Demande(1).contains("<GENRE_B_CLIENT>1</GENRE_B_CLIENT>\r\n<ARBOGED_ID>5</ARBOGED_ID>\r\n"));
    EXPECT_FALSE(banc.Demande(1).contains("<ADR_CODE>"));
    banc.Scenario("Annuler.PLAN_CLASS=1\n");
    EXPECT_FALSE(banc.Ged.ChoisirPlanClassement(chemin, noeud, true));
    // A cancelled choice leaves the caller's node at its previous value, unlike RecupDaaIdModele,
    // which sets -1.
    EXPECT_EQ(noeud, 3);
    EXPECT_TRUE(banc.Demande(2).contains("<ADR_CODE>010042</ADR_CODE>"));

    // Node 12 asked twice: its document is listed once; the cycles of each node in order, read from
    // the firm's accounting base.
    banc.Scenario(QByteArray());
    TListePlanClas plans;
    plans.Ajouter({12, QString()});
    plans.Ajouter({13, QString()});
    plans.Ajouter({12, QString()});
    TListeDocument documents;
    banc.Ged.ChercherDocParPlanClas(plans, documents);
    // The count also shows that the document of the other dossier stayed out.
    ASSERT_EQ(documents.Count(), 2);
    EXPECT_EQ(documents.Lire(0).ValeurBalise(QStringLiteral("DAA_ID")), QString::number(d1));
    EXPECT_EQ(documents.Lire(0).Cycles(), QStringLiteral("AC"));
    EXPECT_EQ(documents.Lire(1).ValeurBalise(QStringLiteral("DOC_NOM")), QStringLiteral("Bilan & annexe"));
    EXPECT_EQ(documents.Lire(1).ValeurBalise(QStringLiteral("ARBOGED_ID")), QStringLiteral("13"));
    EXPECT_EQ(documents.Lire(1).Cycles(), QStringLiteral("B"));
    // The identifier is used here as a tag name. No tag is called that, and an unknown name gives
    // an empty string rather than an error.
    EXPECT_EQ(documents.Lire(1).ValeurBalise(QString::number(d2)), QString());
    EXPECT_TRUE(boites.Messages.isEmpty());

    // Opening one document through the launcher beside the program (the stand-in program for both).
    const QString programmes = banc.Chemin(QStringLiteral("programmes"));
    ASSERT_TRUE(QDir().mkpath(programmes));
    ASSERT_TRUE(QFile::link(QStringLiteral(KWE_GEDSUPPLEANT), programmes + QStringLiteral("/DOZIR.EXE")));
    banc.Ged.CheminProg = programmes + QStringLiteral("/DOZIR.EXE");
    banc.Ged.DaaID = 0;
    banc.Ged.OuvrirDocument();
    // The launcher is looked for in the directory of CheminProg, and before the document is
    // checked: DaaID is already 0 here, yet the message is about the file.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Fichier introuvable ! \"") + programmes + QStringLiteral("/DOZir_Lanceur.exe\"")});
    ASSERT_TRUE(QFile::link(QStringLiteral(KWE_GEDSUPPLEANT), programmes + QStringLiteral("/DOZir_Lanceur.exe")));
    boites.Messages.clear();
    banc.Ged.OuvrirDocument();
    // Now that the launcher is present, the same call reaches the check of DaaID, where 0 means no
    // document.
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le document n'est pas renseigné !")});
    boites.Messages.clear();
    banc.Ged.DaaID = int(d2);
    banc.Ged.OuvrirDocument();
    const QString ouverture = QStringLiteral("OUVERTURE DAA_ID=") + QString::number(d2);
    QElapsedTimer lancement;
    lancement.start();
    // OuvrirDocument does not wait for the launcher, so the journal is read every 50 ms until the
    // line appears or the delay runs out.
    while (!banc.Journal().contains(ouverture) && lancement.elapsed() < kwetest::KDelaiGenereuxMs)
        QThread::msleep(50);
    EXPECT_TRUE(banc.Journal().contains(ouverture)) << banc.Journal().toStdString();
    EXPECT_TRUE(banc.Journal().contains(QStringLiteral("-USER=DUP -FICHIERPASS=")));
    // The journal holds the command line: it must show the path of the password file and not the
    // password.
    EXPECT_FALSE(banc.Journal().contains(QStringLiteral("secret")));
    EXPECT_TRUE(boites.Messages.isEmpty());
}

TEST(DocumentsGed, TriParCheminEtLettresDeCycles)
{
    TListeDocument liste;
    // The identifiers 0 to 5 follow this order of insertion, so the result shows where each
    // document moved.
    for (const char* c : {"Racine\tb", "Racine\tAchats", "Z", "Racine", "A", "Racine\tAchats"}) {
        auto d = std::make_unique<TDocument>();
        d->Parametres().Ajouter(std::make_unique<TBalise>(QStringLiteral("ARBOGED_CH"), QString::fromLatin1(c)));
        // The same tag name also goes into the rubrics with another value: ValeurBalise must
        // return the one from the parameters, or the final order would read "champ" everywhere.
        d->Rubriques().Ajouter(std::make_unique<TBalise>(QStringLiteral("ARBOGED_CH"), QStringLiteral("champ")));
        // Count() is read before the document joins the list, so the first one gets 0. After the
        // move below, d no longer owns anything.
        d->Parametres().Ajouter(std::make_unique<TBalise>(QStringLiteral("DAA_ID"), QString::number(liste.Count())));
        liste.Ajouter(std::move(d));
    }
    liste.TrierParPlanClass();
    QStringList ordre;
    for (int i = 0; i < liste.Count(); ++i)
        ordre << liste.Lire(i).ValeurBalise(QStringLiteral("ARBOGED_CH")) + QLatin1Char('#') + liste.Lire(i).ValeurBalise(QStringLiteral("DAA_ID"));
    // A path comes before those that extend it, so "Racine" precedes "Racine\tAchats". Documents
    // with equal paths keep their order of insertion: 1 stays before 5.
    EXPECT_EQ(ordre, QStringList({"A#4", "Racine#3", "Racine\tAchats#1", "Racine\tAchats#5", "Racine\tb#0", "Z#2"}));

    TDocument d;
    for (QChar c : QStringLiteral("BDAB"))
        d.AjouterCycle(c);
    // Letters are kept sorted and without repetition: B, D, A, B gives ABD.
    EXPECT_EQ(d.Cycles(), QStringLiteral("ABD"));
}

// Opening the store on a node or with criteria (the program left running) and previewing a list of
// documents (waited for): the request lines the program receives.
TEST(DocumentsGed, OuvertureDuMagasinEtApercuDUneListeDemandesRecues)
{
    // One call on the driver and what its request must look like: Actions is the complete
    // sequence, in order, while Presents and Absents are only fragments to look for.
    struct CasOuvertureGed {
        const char* Nom;
        std::function<void(TGedorim&)> Appel;
        QList<QByteArray> Actions;
        QList<QByteArray> Presents;   // fragments of the request
        QList<QByteArray> Absents;
    };
    // None of these requests ends with FERME. Node -1 stands for the root and sends neither
    // ARBOGED_ID nor MODE_VISU. In the criteria, blanks around names and values are removed, and
    // an entry lacking its value ("VIDE=") or its name (" =x") is dropped, which leaves DOC_NOM
    // alone. The preview is the one case that does not send the client record first.
    const CasOuvertureGed cas[] = {
        {"DossierSurUnNoeud", [](TGedorim& g) { g.OuvrirDossierGED(12); },
         {"<ACTION>CLIENT", "<ACTION>ACCES_GED"},
         {"<ADR_CODE>010042</ADR_CODE>\r\n<ARBOGED_ID>12</ARBOGED_ID>\r\n<MODE_VISU>1</MODE_VISU>\r\n"},
         {}},
        {"DossierALaRacine", [](TGedorim& g) { g.OuvrirDossierGED(-1); },
         {"<ACTION>CLIENT", "<ACTION>ACCES_GED"},
         {"<ADR_CODE>010042</ADR_CODE>\r\n"},
         {"<ARBOGED_ID>", "<MODE_VISU>"}},
        {"CriteresSansExercice",
         [](TGedorim& g) { g.OuvrirDossierGEDAvecCriteres(QStringLiteral(" DOC_NOM = Bilan & annexe ;VIDE=; =x"), tegNonAffecte); },
         {"<ACTION>CLIENT", "<ACTION>ACCES_GED"},
         {"<ARBOGED_ID></ARBOGED_ID>\r\n<MODE_VISU>1</MODE_VISU>\r\n<EXO_CODE>&lt;AUCUN&gt;</EXO_CODE>\r\n",
          "DOC_NOM", "Bilan &amp; annexe"},
         {"VIDE", "EXO_DATE_DEBUT"}},
        {"ApercuDUneListe", [](TGedorim& g) { g.PreviewListeDocument({QStringLiteral("7"), QStringLiteral("9")}); },
         {"<ACTION>PREVIEW_LISTE_DOC"},
         {"<ADR_CODE>010042</ADR_CODE>\r\n", "<DAA_ID>7</DAA_ID>\r\n<DAA_ID>9</DAA_ID>\r\n"},
         {"<ACTION>CLIENT"}},
    };
    // One bench serves all the cases, so their requests are numbered 1 to 4 in the order of the
    // table.
    BancDocumentsGed banc;
    banc.Scenario(QByteArray());
    kwetest::RepondeurBoites boites;
    int rang = 0;
    for (const CasOuvertureGed& c : cas) {
        SCOPED_TRACE(c.Nom);
        c.Appel(banc.Ged);
        // Counted after the call, so that the rank matches the number in the name of the journal
        // copy.
        ++rang;
        // The program may still be running: its journal copy of the request, renamed into place
        // once whole, tells it has read it.
        const QString copie = banc.Chemin(QStringLiteral("journal/Demande_%1.xml").arg(rang));
        EXPECT_TRUE(kwetest::AttendreFichier(copie));
        const QByteArray demande = banc.Demande(rang);
        QList<QByteArray> actions;
        for (const QByteArray& l : demande.split('\n'))
            if (l.startsWith("<ACTION>"))
                actions << l.trimmed();
        EXPECT_EQ(actions, c.Actions) << demande.toStdString();
        for (const QByteArray& f : c.Presents)
            EXPECT_TRUE(demande.contains(f)) << f.toStdString() << "\n" << demande.toStdString();
        for (const QByteArray& f : c.Absents)
            EXPECT_FALSE(demande.contains(f)) << f.toStdString();
    }
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
}

// A program whose firm accounting base is not bound lists the documents of the nodes without cycles.
TEST(DocumentsGed, SansBaseComptableDuCabinetLesDocumentsNOntPasDeCycles)
{
    BancDocumentsGed banc;
    banc.AjouterNoeud(KClientDocumentsGed, 12, QStringLiteral("Factures"));
    const qint64 d1 = banc.AjouterDocument(KClientDocumentsGed, 12, QStringLiteral("Facture"));
    banc.Scenario(QByteArray());
    // The firm's accounting base closed and known under another name for the test.
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_COMPTA"));
    ASSERT_NE(base, nullptr);
    base->Close();
    base->SetDatabaseName(QStringLiteral("DB_C_COMPTA_NON_LIEE"));
    // Gives the base its name back however the test ends, including a return from a failed ASSERT;
    // other tests look it up by that name. Declared after the bench, it is destroyed first, so the
    // bench is torn down with the name restored.
    struct TRenommerBaseCyclesGed {
        TKWEDataBase* Base;
        ~TRenommerBaseCyclesGed() { Base->SetDatabaseName(QStringLiteral("DB_C_COMPTA")); }
    } remettre{base};
    // Confirms the starting condition: the lookup by name must now fail, or the test would prove
    // nothing.
    ASSERT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_COMPTA")), nullptr);
    TListePlanClas plans;
    plans.Ajouter({12, QString()});
    TListeDocument documents;
    kwetest::RepondeurBoites boites;
    banc.Ged.ChercherDocParPlanClas(plans, documents);
    // Cycles are an addition to the list: without them the search still returns its document, and
    // without a message.
    ASSERT_EQ(documents.Count(), 1);
    EXPECT_EQ(documents.Lire(0).ValeurBalise(QStringLiteral("DAA_ID")), QString::number(d1));
    EXPECT_EQ(documents.Lire(0).Cycles(), QString());
    EXPECT_TRUE(boites.Messages.isEmpty());
}

// The firm's accounting base without the table of review cycles: the documents are listed
// without cycles and the trace says why.
TEST(DocumentsGed, SansTableDesCyclesLesDocumentsNOntPasDeCycles)
{
    // With false the bench prepares the accounting base without the table of cycles.
    BancDocumentsGed banc(false);
    banc.AjouterNoeud(KClientDocumentsGed, 12, QStringLiteral("Factures"));
    const qint64 d1 = banc.AjouterDocument(KClientDocumentsGed, 12, QStringLiteral("Facture"));
    banc.Scenario(QByteArray());
    // The base itself is bound, which sets this test apart from the previous one: the failure
    // comes from reading the table, not from finding the base.
    ASSERT_NE(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_C_COMPTA")), nullptr);
    TListePlanClas plans;
    plans.Ajouter({12, QString()});
    TListeDocument documents;
    kwetest::RepondeurBoites boites;
    banc.Ged.ChercherDocParPlanClas(plans, documents);
    ASSERT_EQ(documents.Count(), 1);
    EXPECT_EQ(documents.Lire(0).ValeurBalise(QStringLiteral("DAA_ID")), QString::number(d1));
    EXPECT_EQ(documents.Lire(0).Cycles(), QString());
    EXPECT_TRUE(boites.Messages.isEmpty());
    TStringList trace;
    // Only the end of the trace is fetched, so it has to be read right after the search, before
    // other entries push the message out.
    KWELog::RetournerFinTracer(trace, 30);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Cycles des plans de classement non lus"))) << trace.Text().toStdString();
}

} // namespace ged
