// The basket viewer's pop-up menu and help: saving the shown document under another name (the file
// chooser replaced, the copy compared byte for byte), deletion against the portal stand-in (its
// state and the list), the portal's basket page handed to the desktop, the shortcut list; and the
// window on the client-service road (deposit dialogue on the stand-in service).
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "clientservice/U_DialogueOxaClientCarvel.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/portail/U_VisionneusePdf.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEParametre.h"
#include "tests/clientservice/portail/BancVisuPaniere.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using carvel::TFormVisuPanierePDF;
using carvel::TModeAffichage;
using kwetest::BouchonPortail;

// Receives the addresses the desktop is asked to open.
class RecepteurUrlVisuPaniereMenu : public QObject {
    Q_OBJECT
public:
    // Addresses in the order received; a test checks the size before reading the first one.
    QList<QUrl> Urls;
public slots:
    // Found by its name when registered with QDesktopServices, so it has to remain a slot taking a
    // single QUrl, and the string given to setUrlHandler has to follow a renaming.
    void Ouvrir(const QUrl& Url) { Urls << Url; }
};

namespace {

// Finds an entry by its exact visible text and gives nullptr when there is none. A changed menu
// caption therefore shows up as a missing action, which most callers assert before triggering it.
QAction* ActionVisuPaniereMenu(TFormVisuPanierePDF& Fenetre, const QString& Texte)
{
    for (QAction* a : Fenetre.PopupMenu->actions())
        if (a->text() == Texte)
            return a;
    return nullptr;
}

// Row texts in display order, so a comparison checks content, order and number of rows at once.
QStringList ElementsVisuPaniereMenu(const TFormVisuPanierePDF& Fenetre)
{
    QStringList l;
    for (int i = 0; i < Fenetre.ListBoxDocuments->count(); ++i)
        l << Fenetre.ListBoxDocuments->item(i)->text();
    return l;
}

// ---- the portal road (client web-access mode)

class VisuPanierePDFMenuTest : public BancVisuPaniereTest {
protected:
    // The portal is filled and the file chooser replaced before the window is created, because
    // opening it loads the list at once. Basket 1 is then shown with its three documents.
    void SetUp() override
    {
        BancVisuPaniereTest::SetUp();
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        // Gives documents 301 to 303: row 0 is 301, row 1 is 302, row 2 is 303. Each has its own
        // PDF text, so the contents can be told apart when a copy is compared.
        for (int i = 1; i <= 3; ++i)
            Portail->AjouterDocument({300 + i, 1, QStringLiteral("Piece %1.pdf").arg(i), "", false,
                                      kwetest::PdfVisuPaniere(QStringLiteral("Piece %1").arg(i)), {}});
        // The portal page address carries this value in its UUID parameter, as the menu test
        // checks.
        KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("uuid-menu"));
        // The replacement belongs to the window class and not to one window, and it captures this
        // test object; each SetUp installs a fresh one.
        TFormVisuPanierePDF::DefinirChoixFichierEnregistrement(
            [this](QWidget*, const QString& Titre, const QString& Propose, const QString& Filtre) {
                // Each call is recorded as title, proposed name, filter, in that order; tests read
                // the proposed name at index 1.
                Propositions << QStringList{Titre, Propose, Filtre};
                // Read at the time of the call, so a test can change Choix between two triggers.
                // While it is still unset, the chooser answers as if the person had cancelled.
                return Choix;
            });
        Fenetre = std::make_unique<TFormVisuPanierePDF>();
        Fenetre->AfficherFeuille(1, nullptr, TModeAffichage::maDefaut);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
        ASSERT_EQ(Fenetre->ListBoxDocuments->count(), 3);
    }
    // Selects by a real click in the middle of the row, so the list's own selection signals run as
    // they do for a user. Ligne counts from 0 and has to be an existing row.
    void Selectionner(int Ligne)
    {
        QListWidget* liste = Fenetre->ListBoxDocuments;
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(Ligne)).center());
    }
    // Reads the state on the portal side, independent of what the window displays; deletion tests
    // compare both.
    std::vector<qint64> IdsPortail() const
    {
        std::vector<qint64> ids;
        for (const kwetest::TDocumentPortail& d : Portail->Documents())
            ids.push_back(d.Id);
        return ids;
    }

    QTemporaryDir Sortie;
    QString Choix;
    QList<QStringList> Propositions;
};

TEST_F(VisuPanierePDFMenuTest, EnregistrerSousCopieLeDocumentAffiche)
{
    Selectionner(1);
    ASSERT_EQ(Fenetre->DocIdSelectionne(), 302);
    // The viewer shows a local file; its name, without the folder, is what the chooser has to
    // propose.
    const QString source = Fenetre->WPViewPDFSelectionner->NomFichier();
    QAction* enregistrer = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Enregistrer le document sous..."));
    ASSERT_NE(enregistrer, nullptr);

    // Cancelled: nothing written, nothing said.
    {
        // Every step has its own responder in its own block, so Messages starts empty and holds
        // the boxes of that step alone.
        kwetest::RepondeurBoites repondeur;
        enregistrer->trigger();
        EXPECT_TRUE(repondeur.Messages.isEmpty());
    }
    // The chooser was opened once even though it was cancelled; the size is asserted before the
    // entry is read.
    ASSERT_EQ(Propositions.size(), 1);
    EXPECT_EQ(Propositions[0], (QStringList{"Enregistrer sous...", QFileInfo(source).fileName(), "PDF (*.pdf)"}));

    Choix = Sortie.filePath(QStringLiteral("copie.pdf"));
    {
        kwetest::RepondeurBoites repondeur;
        enregistrer->trigger();
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8("Fichier enregistré avec succès !")});
        EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Information});
    }
    EXPECT_EQ(kwetest::ReadFile(Choix), ContenuPortail(302));

    // An existing target: "Non" keeps it, "Oui" replaces it.
    const QString question = QString::fromUtf8("copie.pdf existe déjà. \r\nVoulez-vous le remplacer ?");
    // Different content from the PDF, so the next reads can tell a kept file from a replaced one.
    kwetest::WriteFile(Choix, "ancien");
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        enregistrer->trigger();
        EXPECT_EQ(repondeur.Messages, QStringList{question});
    }
    EXPECT_EQ(kwetest::ReadFile(Choix), "ancien");
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        enregistrer->trigger();
        EXPECT_EQ(repondeur.Messages, (QStringList{question, QString::fromUtf8("Fichier enregistré avec succès !")}));
    }
    EXPECT_EQ(kwetest::ReadFile(Choix), ContenuPortail(302));

    // A folder that cannot be written: the error box.
    Choix = Sortie.filePath(QStringLiteral("absent/copie.pdf"));
    // The target does not exist, so no replacement question comes first: the error is the only
    // message expected.
    kwetest::RepondeurBoites repondeur;
    enregistrer->trigger();
    EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8("Erreur lors de l'enregistrement du fichier !")});
    EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical});
}

// A link at the chosen name is never written through (its target stays), and on a full disk the
// file replaced stays as it was: the error box each time.
TEST_F(VisuPanierePDFMenuTest, EnregistrerSousNiParUnLienNiSurUnDisquePlein)
{
    Selectionner(1);
    QAction* enregistrer = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Enregistrer le document sous..."));
    ASSERT_NE(enregistrer, nullptr);
    const QString victime = Sortie.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "intact");
    Choix = Sortie.filePath(QStringLiteral("lien.pdf"));
    // A symbolic link to victime.txt under the chosen name. Writing through it would change the
    // victim file, while the folder itself is writable.
    ASSERT_TRUE(QFile::link(victime, Choix));
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        enregistrer->trigger();
        // Just the last message is checked, so the outcome is tested whether or not the
        // replacement question was asked before it.
        EXPECT_EQ(repondeur.Messages.last(), QString::fromUtf8("Erreur lors de l'enregistrement du fichier !"));
    }
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    // The link itself has to survive too: replacing it by a regular file would leave the victim
    // intact but still fail here.
    EXPECT_TRUE(QFileInfo(Choix).isSymLink());

    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    Choix = disque.Fichier(QStringLiteral("copie.pdf"));
    kwetest::WriteFile(Choix, "ancien");
    // The old file is written before the disk is filled; afterwards there would be no room for it.
    // The save then fails for lack of space and the old content must still be there.
    disque.Remplir();
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        enregistrer->trigger();
        EXPECT_EQ(repondeur.Messages.last(), QString::fromUtf8("Erreur lors de l'enregistrement du fichier !"));
    }
    EXPECT_EQ(kwetest::ReadFile(Choix), QByteArray("ancien"));
}

// A right click selects the row under it: the viewer shows that document, and the menu saves and
// deletes that one, the document the person sees selected.
TEST_F(VisuPanierePDFMenuTest, ClicDroitEnregistrerEtSupprimerVisentLeDocumentVuSelectionne)
{
    Selectionner(0);
    ASSERT_EQ(Fenetre->DocIdSelectionne(), 301);
    QListWidget* liste = Fenetre->ListBoxDocuments;
    // The menu is asked for on row 2 while row 0 is selected, so acting on the former selection
    // (301) would be visible in every later check.
    const QPoint point = liste->visualItemRect(liste->item(2)).center();
    QTest::mousePress(liste->viewport(), Qt::RightButton, {}, point);
    // Qt delivers the menu request as an event separate from the mouse press, so the test sends it
    // itself, between press and release and at the same point. The global position is needed to
    // place the menu.
    QContextMenuEvent demande(QContextMenuEvent::Mouse, point, liste->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(liste->viewport(), &demande);
    QTest::mouseRelease(liste->viewport(), Qt::RightButton, {}, point);
    EXPECT_TRUE(Fenetre->PopupMenu->isVisible());
    // Closed before the actions are triggered directly, so that the open pop-up does not hold the
    // mouse and keyboard.
    Fenetre->PopupMenu->hide();
    EXPECT_EQ(Fenetre->DocIdSelectionne(), 303);
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), QStringLiteral("Piece 3.pdf"));

    Choix = Sortie.filePath(QStringLiteral("copie.pdf"));
    {
        kwetest::RepondeurBoites repondeur;
        ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Enregistrer le document sous..."))->trigger();
        EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8("Fichier enregistré avec succès !")});
    }
    ASSERT_EQ(Propositions.size(), 1);
    // The end of the name is enough to identify document 303; the local file may carry something
    // in front of it.
    EXPECT_TRUE(Propositions[0][1].endsWith(QStringLiteral("Piece 3.pdf"))) << Propositions[0][1].toStdString();
    EXPECT_EQ(kwetest::ReadFile(Choix), ContenuPortail(303));
    {
        // Answering "Non" leaves the document in place: the question alone, which names the file,
        // shows which document the deletion would hit.
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Supprimer le document d'Carvel"))->trigger();
        EXPECT_EQ(repondeur.Messages,
                  QStringList{QString::fromUtf8("Êtes-vous sûr de vouloir supprimer définitivement le document « Piece 3.pdf » d'Carvel ?")});
    }
}

// A copy that fails (a full disk) keeps the file the person chose to replace.
TEST_F(VisuPanierePDFMenuTest, EnregistrerSousSurUnDisquePleinGardeLAncienFichier)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    Selectionner(1);
    Choix = disque.Fichier(QStringLiteral("copie.pdf"));
    kwetest::WriteFile(Choix, "ancien");
    disque.Remplir();
    kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
    ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Enregistrer le document sous..."))->trigger();
    // Message 0 is the replacement question and message 1 the error. value(1) gives an empty
    // string if the second box never came, so the test fails instead of reading past the end.
    EXPECT_EQ(repondeur.Messages.value(1), QString::fromUtf8("Erreur lors de l'enregistrement du fichier !"));
    EXPECT_EQ(kwetest::ReadFile(Choix), "ancien");
}

TEST_F(VisuPanierePDFMenuTest, SupprimerDuPortail)
{
    // Row 1 is document 302, "Piece 2.pdf", the name quoted in the question and the id expected in
    // the requests.
    Selectionner(1);
    QAction* supprimer = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Supprimer le document d'Carvel"));
    ASSERT_NE(supprimer, nullptr);
    const QString question =
        QString::fromUtf8("Êtes-vous sûr de vouloir supprimer définitivement le document « Piece 2.pdf » d'Carvel ?");

    // "Non": nothing is sent.
    Portail->EffacerRequetes();
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        supprimer->trigger();
        EXPECT_EQ(repondeur.Messages, QStringList{question});
    }
    // The request log was cleared just before, so an empty log means that refusing the question
    // costs no call at all.
    EXPECT_TRUE(Portail->Requetes().empty());
    EXPECT_EQ(IdsPortail(), (std::vector<qint64>{301, 302, 303}));

    // Refused (400): the warning with the status; the window is usable again.
    Portail->Planifier({"DELETE panieres/documents", 400, "{\"Message\":\"refus\"}", 1});
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        supprimer->trigger();
        // The question comes first, then the warning. The size is asserted because index 1 is read
        // next, and only the start of the text with the status is compared.
        ASSERT_EQ(repondeur.Messages.size(), 2);
        EXPECT_TRUE(repondeur.Messages[1].startsWith(QStringLiteral("Impossible de supprimer le document ! 400 ")));
    }
    EXPECT_EQ(IdsPortail(), (std::vector<qint64>{301, 302, 303}));
    EXPECT_TRUE(Fenetre->isEnabled());
    // A window left disabled, or without its custom menu, could not be used for another attempt;
    // the same two checks follow the raised failure.
    EXPECT_EQ(Fenetre->contextMenuPolicy(), Qt::CustomContextMenu);

    // A failure the portal client raises (500) reaches the caller; the window is enabled again.
    Portail->Planifier({"DELETE panieres/documents", 500, "{}", 1});
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        // The exception has to travel out of the triggered action; a version that swallows it in
        // the window would fail here.
        EXPECT_ANY_THROW(supprimer->trigger());
    }
    EXPECT_TRUE(Fenetre->isEnabled());
    EXPECT_EQ(Fenetre->contextMenuPolicy(), Qt::CustomContextMenu);

    // "Oui": the portal forgets it and the list is reloaded.
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        supprimer->trigger();
        EXPECT_EQ(repondeur.Messages, QStringList{question});
    }
    // Counts every deletion sent since the log was cleared, with the exact query for document 302;
    // other requests, such as the reload of the list, are ignored.
    int suppressions = 0;
    for (const kwetest::TRequetePortail& r : Portail->Requetes())
        suppressions += r.Methode == "DELETE" && r.Requete == "documentsIds=302" ? 1 : 0;
    EXPECT_EQ(suppressions, 3);   // the refused one, the raised one and this one
    EXPECT_EQ(IdsPortail(), (std::vector<qint64>{301, 303}));
    // The window must agree with the portal: 3 - 1 = 2 rows, in their former order, and the
    // counter below says the same.
    EXPECT_EQ(ElementsVisuPaniereMenu(*Fenetre), (QStringList{"Piece 1.pdf (PDF)", "Piece 3.pdf (PDF)"}));
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("2 document(s) à saisir"));
    EXPECT_TRUE(Fenetre->isEnabled());
}

TEST_F(VisuPanierePDFMenuTest, MenuPageCarvelEtAide)
{
    RecepteurUrlVisuPaniereMenu recepteur;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recepteur, "Ouvrir");
    QAction* carvel = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Carvel"));
    ASSERT_NE(carvel, nullptr);
    carvel->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(recepteur.Urls.size(), 1);
    EXPECT_EQ(recepteur.Urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:%1/Norvik?CMD=PANIEREWEB&CNX=cab&UUID=uuid-menu").arg(Portail->Port()));

    // On opening, saving and deletion follow the list.
    QMenu* menu = Fenetre->PopupMenu;
    QAction* enregistrer = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Enregistrer le document sous..."));
    QAction* supprimer = ActionVisuPaniereMenu(*Fenetre, QStringLiteral("Supprimer le document d'Carvel"));
    // The signal is emitted by hand to run the menu's state update without showing a pop-up.
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(enregistrer->isEnabled());
    EXPECT_TRUE(supprimer->isEnabled());
    // Emptying the widget does not refresh the actions already computed; the second aboutToShow is
    // what has to disable them.
    Fenetre->ListBoxDocuments->clear();
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(enregistrer->isEnabled());
    EXPECT_FALSE(supprimer->isEnabled());
    // The portal page does not depend on a document, so its entry stays usable with an empty list.
    EXPECT_TRUE(carvel->isEnabled());

    // Created before the click, because the help box blocks until it is answered.
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->findChild<QToolButton*>(QStringLiteral("ImageAide")), Qt::LeftButton);
    EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Information});
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_EQ(repondeur.Messages[0],
              QString::fromUtf8("Premier document: Ctrl + Début\r\nDocument précédent: Ctrl + F7\r\nDocument suivant: Ctrl + F8\r\n"
                                "Dernier document: Ctrl + Fin\r\nAller en haut de la première page: Ctrl + Page up\r\n"
                                "Aller en bas de la dernière page: Ctrl + Page down\r\nPage précédente: Page Up\r\n"
                                "Page suivante: Page down\r\nZoom -: Ctrl + '-'\r\nZoom +: Ctrl + '+'\r\n"
                                "Déplacement à gauche dans le document: Ctrl + Flèche gauche\r\n"
                                "Déplacement à droite dans le document: Ctrl + Flèche droite\r\n"
                                "Déplacement en haut dans le document: Ctrl + Flèche haut\r\n"
                                "Déplacement en bas dans le document: Ctrl + Flèche bas\r\n"));
}

// ---- the client-service road

// The same window outside client web-access mode: the portal stays unused.
class VisuPanierePDFRouteOxaTest : public BancVisuPaniereTest {
protected:
    // Prepares the service bench, connects it as the bridge, then leaves web-access mode. The
    // shared dossier, firm and server settings are saved before they are changed. The window is
    // not opened here, as each test first chooses its credentials and data.
    void SetUp() override
    {
        BancVisuPaniereTest::SetUp();
        // A null value means that the variable was not set, which differs from set but empty;
        // TearDown uses this to decide between removing and restoring it.
        FAncienRegistre = qgetenv("KWE_REGISTRE");
        // Points the settings store into the temporary folder, so a test neither reads nor changes
        // the one of the user running it.
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        Banc = std::make_unique<kwetest::BancOxaClient>(kwetest::TTransportOxaClient::EnProcessus);
        // Donnees also fills Pdf, so tests can compare or reuse its bytes once SetUp is done.
        Banc->Controle().Semer(Donnees());
        DefinirPontNET(Banc->Pont());
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        // Saved before the dossier code and the firm's option are set below; taking the copies
        // later would restore the test values.
        FAncienDossier = DataModuleBDDCommun()->EnregDossier();
        FAncienCabinet = DataModuleBDDCommun()->EnregCabinet();
        FAncienServeurOxa = ParametrageCommun().OxaClientSQLServeur;
        DataModuleBDDCommun()->EnregDossier().DOS_CODE = QStringLiteral("D001");
        // The firm works with the client service.
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv");
    }
    void TearDown() override
    {
        // The window goes first, while the bridge and the service it talks to still exist, and so
        // that anything it sends on closing is counted by the next check.
        Fenetre.reset();
        // Holds for every test of this fixture: not a single portal request may have been made on
        // this road.
        EXPECT_TRUE(Portail->Requetes().empty());
        DataModuleBDDCommun()->EnregDossier() = FAncienDossier;
        DataModuleBDDCommun()->EnregCabinet() = FAncienCabinet;
        ParametrageCommun().OxaClientSQLServeur = FAncienServeurOxa;
        // The global bridge comes from Banc, so it is withdrawn before Banc is destroyed and
        // nothing keeps pointing to it.
        DefinirPontNET(nullptr);
        Banc.reset();
        if (FAncienRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FAncienRegistre);
        BancVisuPaniereTest::TearDown();
    }
    // One usable purchase document (10) beside three that a purchase list must leave out: 11 is
    // reserved, 12 is not a PDF and 13 is of the sales type. With the first type shown, the list
    // therefore has a single row.
    QJsonObject Donnees()
    {
        Pdf = kwetest::PdfVisuPaniere(QStringLiteral("Achat 10"));
        QJsonObject d = QJsonDocument::fromJson(R"({
          "societes": [{"code": "CAB1"}],
          "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Clair-Menu-31", "societe": "CAB1"}],
          "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1"}],
          "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1]}],
          "carvel": {
            "types": [{"id": "1", "libelle": "Achats", "famille": "achat"},
                      {"id": "2", "libelle": "Ventes", "famille": "vente"}],
            "documents": [{"id": "10", "dossier": "D001", "type": "1", "nomFichier": "achat.pdf"},
                          {"id": "11", "dossier": "D001", "type": "1", "nomFichier": "pris.pdf", "reserve": true},
                          {"id": "12", "dossier": "D001", "type": "1", "nomFichier": "note.txt"},
                          {"id": "13", "dossier": "D001", "type": "2", "nomFichier": "vente.pdf"}]}
        })").object();
        // Qt's JSON objects and arrays are values: toObject and toArray give copies. After
        // document 10 has received its content, the array is put back into carvel and carvel into
        // d; without either insert the change would be lost.
        QJsonObject carvel = d.value("carvel").toObject();
        QJsonArray documents = carvel.value("documents").toArray();
        QJsonObject premier = documents[0].toObject();
        premier.insert("contenuBase64", QString::fromLatin1(Pdf.toBase64()));
        documents[0] = premier;
        carvel.insert("documents", documents);
        d.insert("carvel", carvel);
        return d;
    }
    // Kept out of SetUp so that one test can run without credentials. The collaborator and
    // password have to match those seeded in Donnees, or the service refuses the connection; the
    // password is passed in its encrypted form.
    void Identifier()
    {
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        oxa::DefinirIdentifiantsOxaClient(
            {CrypterMotDePasse(QStringLiteral("Clair-Menu-31"), 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
    }
    // Counts the service calls with exactly this member name since the bench was created; a
    // misspelt name gives 0, so a check against 0 depends on the spelling.
    int Appels(const QString& Membre)
    {
        int n = 0;
        for (const auto& a : Banc->Controle().Journal())
            n += a.Membre == Membre ? 1 : 0;
        return n;
    }

    QByteArray FAncienRegistre;
    QByteArray Pdf;
    TEnregDossier FAncienDossier;
    TEnregCabinet FAncienCabinet;
    QString FAncienServeurOxa;
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

TEST_F(VisuPanierePDFRouteOxaTest, ListeDocumentEtReservationParLeServiceClient)
{
    Identifier();
    Fenetre = std::make_unique<TFormVisuPanierePDF>();
    Fenetre->AfficherFeuille(99, nullptr, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    EXPECT_EQ(Fenetre->windowTitle(), QString::fromUtf8("Panière"));
    // Adding a document is not offered on this road.
    EXPECT_FALSE(Fenetre->BitBtnAjouter->isVisible());
    ASSERT_EQ(Fenetre->ComboBoxTypeDoc->count(), 2);
    EXPECT_EQ(Fenetre->ComboBoxTypeDoc->itemText(0), "Achats");
    // Reserved and non-PDF documents are left out.
    EXPECT_EQ(ElementsVisuPaniereMenu(*Fenetre), QStringList{"achat.pdf (PDF)"});
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("1 document(s) à saisir"));
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), "achat.pdf");
    const QString fichier = Fenetre->WPViewPDFSelectionner->NomFichier();
    ASSERT_FALSE(fichier.isEmpty());
    // Document 10 is the only one seeded with content, so equal bytes show that the viewer
    // received that document through the service.
    EXPECT_EQ(kwetest::ReadFile(fichier), Pdf);
    EXPECT_EQ(Fenetre->LabelNbrPage->text(), "1");
    // One dialogue object serves the whole window: one connection.
    EXPECT_EQ(Appels(QStringLiteral("SetCodeDossier")), 1);

    Fenetre->ReserverDoc(10);
    // A second dialogue with its own connection reads the state held by the service, not what the
    // window believes. It is opened after the connection count above, which it could otherwise
    // change.
    oxa::TCarvelOxa lecture;
    ASSERT_TRUE(lecture.Connecter());
    ASSERT_TRUE(lecture.DefinirCodeDossier(QStringLiteral("D001"), QString()));
    EXPECT_TRUE(lecture.RecupererInfosDocument(10).Reserve);
    // The same reader has to see the reservation go: true after ReserverDoc, false after
    // LibererDoc.
    Fenetre->LibererDoc(10);
    EXPECT_FALSE(lecture.RecupererInfosDocument(10).Reserve);
}

// The deposit dossier is the open dossier's trimmed ADR_CODE (CLI7), not its code (D001); basket 1
// lists the purchase types and documents only, basket 2 the sales ones, basket 99 both.
TEST_F(VisuPanierePDFRouteOxaTest, DossierDuServiceClientEtPanieresParFamille)
{
    // Already filled by SetUp through Donnees. arg replaces both occurrences of %1 below, so the
    // two documents share one content and are told apart by their names.
    const QString pdf = QString::fromLatin1(Pdf.toBase64());
    // Adds to the data seeded by SetUp: the collaborator and the firm are not repeated, yet the
    // new authorisation refers to JDUPONT and CAB1 from there.
    Banc->Controle().Semer(QJsonDocument::fromJson(QStringLiteral(R"({
      "dossiers": [{"code": "CLI7", "adrid": 107, "societe": "CAB1"}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "CLI7", "produits": [1]}],
      "carvel": {
        "types": [{"id": "1", "libelle": "Achats", "famille": "achat"},
                  {"id": "2", "libelle": "Ventes", "famille": "vente"}],
        "documents": [{"id": "70", "dossier": "CLI7", "type": "1", "nomFichier": "achat7.pdf", "contenuBase64": "%1"},
                      {"id": "71", "dossier": "CLI7", "type": "2", "nomFichier": "vente7.pdf", "contenuBase64": "%1"}]}
    })").arg(pdf).toUtf8()).object());
    // The surrounding spaces are part of the case: the service knows "CLI7", so an untrimmed code
    // would find no dossier.
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral(" CLI7 ");
    Identifier();
    struct TPaniereAttendue {
        int IdId;
        QStringList Types;
        QStringList Documents;
    };
    // For basket 99 both types are offered but a single document is listed, because the list
    // follows the type shown in the combo, at first "Achats". Baskets 1 and 2 have one type each
    // and so one document.
    for (const TPaniereAttendue& p : {TPaniereAttendue{1, {"Achats"}, {"achat7.pdf (PDF)"}},
                                      TPaniereAttendue{2, {"Ventes"}, {"vente7.pdf (PDF)"}},
                                      TPaniereAttendue{99, {"Achats", "Ventes"}, {"achat7.pdf (PDF)"}}}) {
        // Names the basket in a failure message, since the three turns share the same checks.
        SCOPED_TRACE(p.IdId);
        Fenetre = std::make_unique<TFormVisuPanierePDF>();
        Fenetre->AfficherFeuille(p.IdId, nullptr, TModeAffichage::maDefaut);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
        QStringList types;
        for (int i = 0; i < Fenetre->ComboBoxTypeDoc->count(); ++i)
            types << Fenetre->ComboBoxTypeDoc->itemText(i);
        EXPECT_EQ(types, p.Types);
        EXPECT_EQ(ElementsVisuPaniereMenu(*Fenetre), p.Documents);
        if (p.IdId == 99) {
            // The sales type chosen in the combo lists the sales document.
            Fenetre->ComboBoxTypeDoc->setCurrentIndex(1);
            // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by
            // the user; it is emitted here to run the window's reaction.
            Q_EMIT Fenetre->ComboBoxTypeDoc->activated(1);
            EXPECT_EQ(ElementsVisuPaniereMenu(*Fenetre), QStringList{"vente7.pdf (PDF)"});
        }
        // Closes this basket's window before the next turn creates its own, so two windows are
        // never open together.
        Fenetre.reset();
    }
    // Never D001's documents: the dossier chosen in the service is CLI7.
    bool cli7 = false;
    for (const auto& a : Banc->Controle().Journal())
        if (a.Membre == QLatin1String("SetCodeDossier")) {
            // The size is asserted before Arguments[0] is read. Every dossier choice is checked,
            // not just the last, so a single call for D001 fails the test.
            ASSERT_EQ(a.Arguments.size(), 1u);
            EXPECT_EQ(a.Arguments[0].Texte, QStringLiteral("CLI7"));
            cli7 = true;
        }
    // Without this flag the loop above would also pass if no dossier had been chosen at all.
    EXPECT_TRUE(cli7);
}

// Basket 1 with a service that has no purchase type (type 1 made of no family): no type, and no
// document of every type.
TEST_F(VisuPanierePDFRouteOxaTest, PaniereSansTypeDeSaFamilleNeMontreAucunDocument)
{
    // Seeds type 1 again with no family, so documents of type 1 still exist in the service but
    // none of its types belongs to the purchase basket.
    Banc->Controle().Semer(QJsonDocument::fromJson(R"({
      "carvel": {"types": [{"id": "1", "libelle": "Divers", "famille": ""}]}
    })").object());
    Identifier();
    Fenetre = std::make_unique<TFormVisuPanierePDF>();
    Fenetre->AfficherFeuille(1, nullptr, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    EXPECT_EQ(Fenetre->ComboBoxTypeDoc->count(), 0);
    EXPECT_EQ(Fenetre->ListBoxDocuments->count(), 0);
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("0 document à saisir"));
    // An empty list alone could come from filtering afterwards; the count shows that the service
    // was never asked for its documents.
    EXPECT_EQ(Appels(QStringLiteral("getIDInfoDocuments")), 0) << "no document of every type asked for";
}

// The client service knows the dossier by its address code, not by its code in the firm.
TEST_F(VisuPanierePDFRouteOxaTest, LeDossierEstDesigneParSonCodeAdresse)
{
    Identifier();
    // DX is unknown to the service and D001 is the seeded dossier. Designating it by DOS_CODE
    // would give no type and no document, so the two types and the one row below come from
    // ADR_CODE.
    DataModuleBDDCommun()->EnregDossier().DOS_CODE = QStringLiteral("DX");
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral("D001");
    Fenetre = std::make_unique<TFormVisuPanierePDF>();
    Fenetre->AfficherFeuille(99, nullptr, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    EXPECT_EQ(Fenetre->ComboBoxTypeDoc->count(), 2);
    EXPECT_EQ(ElementsVisuPaniereMenu(*Fenetre), QStringList{"achat.pdf (PDF)"});
}

TEST_F(VisuPanierePDFRouteOxaTest, SansConnexionLeMessageEtUneListeVide)
{
    // No credentials: the service refuses the connection.
    kwetest::RepondeurBoites repondeur;
    // The responder already exists, because the connection is tried, and its error box shown,
    // while the window opens.
    Fenetre = std::make_unique<TFormVisuPanierePDF>();
    Fenetre->AfficherFeuille(99, nullptr, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    // The error box, then the refusal of the unconnected service reaches the waiting window.
    const QString connexion = QString::fromUtf8("Impossible de se connecter à Carvel !");
    // Two boxes are expected, and the size is asserted before they are indexed. Only the first is
    // compared by text.
    ASSERT_EQ(repondeur.Messages.size(), 2);
    EXPECT_EQ(repondeur.Messages[0], connexion);
    EXPECT_EQ(repondeur.Icones[0], QMessageBox::Critical);
    EXPECT_EQ(Fenetre->ListBoxDocuments->count(), 0);
    EXPECT_EQ(Fenetre->ComboBoxTypeDoc->count(), 0);
    // Later calls reuse the unconnected dialogue: no second connection.
    QTest::keyClick(Fenetre->ListBoxDocuments, Qt::Key_F5);
    // F5 asks for the list again, yet the connection message is still counted once: the count
    // covers both the opening and the reload.
    EXPECT_EQ(repondeur.Messages.count(connexion), 1);
    EXPECT_EQ(Fenetre->ListBoxDocuments->count(), 0);
}

}   // namespace

#include "VisuPanierePDFMenuTest.moc"
