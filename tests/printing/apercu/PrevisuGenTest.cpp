// The generic preview window under the offscreen platform, driven with real keys and clicks:
// page and document navigation, edits and their bounds, zoom, printing to a PDF printer, the
// PDF, mail and document-store outputs, caller buttons, and a screenshot.
#include "platform/report/Rapport.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Form.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/F_PrevisuGen_Apercu.h"
#include "printing/moteur/U_Impression.h"
#include "tests/platform_report/OutilsPdf.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/LecturePDF.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>


namespace {

// A report of `pages` pages: a page header with the title, one line per page (a strings band
// taller than half a page), a footer with the page number.
std::unique_ptr<TRapport> RapportPrevisuGen(const QString& titre, int pages)
{
    auto r = std::make_unique<TRapport>();
    r->Titre = titre;
    TBande* entete = r->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
    entete->Hauteur = 12;
    auto* t = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("Titre"));
    t->Texte = titre;
    t->Largeur = 180;
    t->Hauteur = 10;
    t->Police.setPointSize(16);
    TBande* lignes = r->AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    lignes->Hauteur = 150;
    auto* l = lignes->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    l->Source = TEtiquetteRapport::TSource::LigneChaines;
    l->Largeur = 180;
    l->Hauteur = 8;
    l->Police.setPointSize(12);
    for (int i = 1; i <= pages; ++i)
        lignes->Lignes << QStringLiteral("%1 : ligne de la page %2").arg(titre).arg(i);
    TBande* pied = r->AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("Pied"));
    pied->Hauteur = 8;
    auto* n = pied->Ajouter<TDonneeSystemeRapport>(QStringLiteral("Numero"));
    n->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
    n->Texte = QStringLiteral("Page ");
    r->Prepare();
    return r;
}

using kwetest::RepondeurBoites;

class PrevisuGen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FTmpdirAvant = qgetenv("TMPDIR");
        FRegistreAvant = qgetenv("KWE_REGISTRE");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    void TearDown() override
    {
        LibererImprimantes();
        for (const auto& [nom, valeur] : {std::pair{"TMPDIR", FTmpdirAvant}, std::pair{"KWE_REGISTRE", FRegistreAvant}}) {
            if (valeur.isNull())
                qunsetenv(nom);
            else
                qputenv(nom, valeur);
        }
    }
    QByteArray FTmpdirAvant, FRegistreAvant;

    // Shows the window and gives it the focus as a user would find it.
    void Montrer(TFormPrevisuGen& f)
    {
        f.Show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QCoreApplication::processEvents();
    }
    QLineEdit* Edit(TFormPrevisuGen& f, const char* nom) { return f.findChild<QLineEdit*>(QString::fromLatin1(nom)); }
    void Touche(TFormPrevisuGen& f, const char* edit, Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(Edit(f, edit), k, m);
    }
    // Replaces the edit's text with typed digits and validates with Enter.
    void Taper(TFormPrevisuGen& f, const char* edit, const char* texte)
    {
        QLineEdit* e = Edit(f, edit);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromLatin1(texte));
        QTest::keyClick(e, Qt::Key_Return);
    }
    QString Chemin(const QString& nom) const { return FDossier.filePath(nom); }
    QTemporaryDir FDossier;
};

TEST_F(PrevisuGen, NavigationAuClavierDansLesPages)
{
    auto r = RapportPrevisuGen(QStringLiteral("Balance"), 3);
    ASSERT_EQ(r->Pages().NombrePages(), 3);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    EXPECT_EQ(f.Caption(), QStringLiteral("Balance"));
    Montrer(f);
    EXPECT_FALSE(Edit(f, "EditDoc")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), Edit(f, "EditPage"));
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("StaticTextNbPages"))->text(), QStringLiteral("3"));

    struct Etape {
        const char* nom;
        Qt::Key touche;
        Qt::KeyboardModifiers mod;
        int page;
    };
    const Etape etapes[] = {
        {"F8 : suivante", Qt::Key_F8, {}, 2},
        {"F8 : dernière", Qt::Key_F8, {}, 3},
        {"F8 sur la dernière : reste", Qt::Key_F8, {}, 3},
        {"Maj+F7 : première", Qt::Key_F7, Qt::ShiftModifier, 1},
        {"F7 sur la première : reste", Qt::Key_F7, {}, 1},
        {"Maj+F8 : dernière", Qt::Key_F8, Qt::ShiftModifier, 3},
        {"F7 : précédente", Qt::Key_F7, {}, 2},
    };
    for (const auto& e : etapes) {
        Touche(f, "EditPage", e.touche, e.mod);
        EXPECT_EQ(f.QRPreview()->PageNumber(), e.page) << e.nom;
        EXPECT_EQ(Edit(f, "EditPage")->text(), QString::number(e.page)) << e.nom;
    }

    struct Saisie {
        const char* texte;
        int page;
    };
    for (const Saisie& s : {Saisie{"3", 3}, Saisie{"9", 3}, Saisie{"0", 1}, Saisie{"2", 2}}) {
        Taper(f, "EditPage", s.texte);
        EXPECT_EQ(f.QRPreview()->PageNumber(), s.page) << s.texte;
        EXPECT_EQ(Edit(f, "EditPage")->text(), QString::number(s.page)) << s.texte;
    }
    // Letters are swallowed; an empty value is not an integer.
    QTest::keyClicks(Edit(f, "EditPage"), QStringLiteral("xy"));
    EXPECT_EQ(Edit(f, "EditPage")->text(), QStringLiteral("2"));
    RepondeurBoites repondeur;
    Taper(f, "EditPage", "");
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Entier incorrect !")});
    EXPECT_EQ(Edit(f, "EditPage")->text(), QStringLiteral("1"));
    // The navigation buttons do the same as the keys.
    QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("ToolButtonDernier")), Qt::LeftButton);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 3);
    // Escape closes the window.
    Touche(f, "EditPage", Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(PrevisuGen, BornesDuZoomAuClavierEtALaSouris)
{
    auto r = RapportPrevisuGen(QStringLiteral("Zoom"), 1);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    TQRPreview* apercu = f.QRPreview();
    EXPECT_EQ(apercu->Zoom(), 100);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(Edit(f, "EditPage"), Qt::Key_Plus);
    EXPECT_EQ(apercu->Zoom(), 200);   // "+" stops at the maximum
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(Edit(f, "EditPage"), Qt::Key_Minus);
    EXPECT_EQ(apercu->Zoom(), 30);    // "-" stops at the minimum

    struct Clic {
        const char* nom;
        int depart;
        Qt::MouseButton bouton;
        int attendu;
    };
    const Clic clics[] = {
        {"200, clic gauche : 210", 200, Qt::LeftButton, 210},
        {"250 hors bornes, clic gauche : ramené à 200 puis 210", 250, Qt::LeftButton, 210},
        {"100, clic droit : 90", 100, Qt::RightButton, 90},
        {"10 hors bornes, clic droit : ramené à 30 puis 20", 10, Qt::RightButton, 20},
        {"30, clic gauche : 40", 30, Qt::LeftButton, 40},
    };
    for (const auto& c : clics) {
        apercu->SetZoom(c.depart);
        QTest::mouseClick(apercu->widget(), c.bouton, {}, QPoint(40, 40));
        EXPECT_EQ(apercu->Zoom(), c.attendu) << c.nom;
    }
    f.ZoomAutomatique();
    EXPECT_NEAR(apercu->TaillePageEcran().width(), apercu->viewport()->width() - 24, 10);
    // The wheel scrolls vertically by its delta.
    apercu->SetZoom(150);
    QCoreApplication::processEvents();
    const int avant = apercu->verticalScrollBar()->value();
    QWheelEvent roue(QPointF(50, 50), apercu->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(apercu->viewport(), &roue);
    EXPECT_EQ(apercu->verticalScrollBar()->value(), avant + 120);
    QTest::keyClick(Edit(f, "EditPage"), Qt::Key_End);
    EXPECT_EQ(apercu->verticalScrollBar()->value(), apercu->verticalScrollBar()->maximum());
    QTest::keyClick(Edit(f, "EditPage"), Qt::Key_Home);
    EXPECT_EQ(apercu->verticalScrollBar()->value(), 0);
}

TEST_F(PrevisuGen, ListeDeDocuments)
{
    auto a = RapportPrevisuGen(QStringLiteral("Document A"), 2);
    auto b = RapportPrevisuGen(QStringLiteral("Document B"), 1);
    auto c = RapportPrevisuGen(QStringLiteral("Document C"), 3);
    TFormPrevisuGen f;
    f.ListeQuickReports = {a.get(), b.get(), c.get()};
    std::vector<int> avant;
    f.SurAvantImprimerEtat = [&](int n, TRapport*) { avant.push_back(n); };
    Montrer(f);
    EXPECT_EQ(QApplication::focusWidget(), Edit(f, "EditDoc"));
    EXPECT_EQ(f.NumeroEtat(), 0);
    EXPECT_EQ(f.QuickRepActif(), a.get());
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("StaticTextNbDoc"))->text(), QStringLiteral("3"));

    Taper(f, "EditDoc", "9");
    EXPECT_EQ(f.NumeroEtat(), 2);
    EXPECT_EQ(Edit(f, "EditDoc")->text(), QStringLiteral("3"));
    EXPECT_EQ(f.NombrePages(), 3);
    Taper(f, "EditDoc", "0");
    EXPECT_EQ(f.NumeroEtat(), 0);
    EXPECT_EQ(Edit(f, "EditDoc")->text(), QStringLiteral("1"));
    EXPECT_EQ(f.QRPreview()->PageNumber(), 2);   // going back: the document's last page
    Touche(f, "EditDoc", Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 1);

    // Past the last page of a document: the next document, on its first page; back: the
    // previous one on its last page.
    Touche(f, "EditDoc", Qt::Key_F8);
    Touche(f, "EditDoc", Qt::Key_F8);
    EXPECT_EQ(f.NumeroEtat(), 1);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 1);
    Touche(f, "EditDoc", Qt::Key_F7);
    EXPECT_EQ(f.NumeroEtat(), 0);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 2);
    Touche(f, "EditDoc", Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(f.NumeroEtat(), 2);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 3);
    Touche(f, "EditDoc", Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(f.NumeroEtat(), 0);
    EXPECT_EQ(f.QRPreview()->PageNumber(), 1);
    EXPECT_EQ(avant, (std::vector<int>{0, 2, 0, 1, 0, 2, 0}));
}

TEST_F(PrevisuGen, ImprimanteAutantDePagesQueLApercu)
{
    auto r = RapportPrevisuGen(QStringLiteral("Grand livre"), 3);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    QPrinter& printer = Imprimante().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);

    struct Cas {
        const char* nom;
        int premiere, derniere, pages;
    };
    for (const Cas& c : {Cas{"toutes les pages", 0, 0, f.NombrePages()}, Cas{"pages 2 à 3", 2, 3, 2},
                         Cas{"page 1", 1, 1, 1}}) {
        const QString fichier = Chemin(QStringLiteral("imprime-%1-%2.pdf").arg(c.premiere).arg(c.derniere));
        printer.setOutputFileName(fichier);
        f.ImprimerEtats(c.premiere, c.derniere);
        EXPECT_EQ(outilspdf::NombrePages(fichier), c.pages) << c.nom;
    }
    EXPECT_EQ(f.NombrePages(), 3);
    const QString texte = outilspdf::Texte(Chemin(QStringLiteral("imprime-2-3.pdf")));
    EXPECT_TRUE(texte.contains(QStringLiteral("ligne de la page 2")));
    EXPECT_FALSE(texte.contains(QStringLiteral("ligne de la page 1")));
}

TEST_F(PrevisuGen, ListeImpriméeEntiereOuPremierDocumentSeulAvecUnePlage)
{
    auto a = RapportPrevisuGen(QStringLiteral("A"), 2);
    auto b = RapportPrevisuGen(QStringLiteral("B"), 3);
    TFormPrevisuGen f;
    f.ListeQuickReports = {a.get(), b.get()};
    Montrer(f);
    QPrinter& printer = Imprimante().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Chemin(QStringLiteral("b.pdf")));
    std::vector<QString> titres;
    f.SurAvantImprimerEtat = [&](int, TRapport* r) { titres.push_back(r->Titre); };
    f.ImprimerEtats(0, 0);
    EXPECT_EQ(titres, (std::vector<QString>{QStringLiteral("A (1)"), QStringLiteral("B (2)")}));
    EXPECT_EQ(a->Titre, QStringLiteral("A"));   // titles put back
    // One job: both documents in the file, A's pages then B's.
    EXPECT_EQ(outilspdf::NombrePages(Chemin(QStringLiteral("b.pdf"))), 5);
    const QString texte = outilspdf::Texte(Chemin(QStringLiteral("b.pdf")));
    EXPECT_LT(texte.indexOf(QStringLiteral("A : ligne de la page 2")), texte.indexOf(QStringLiteral("B : ligne de la page 1")));
    EXPECT_GE(texte.indexOf(QStringLiteral("A : ligne de la page 1")), 0);
    EXPECT_GE(texte.indexOf(QStringLiteral("B : ligne de la page 3")), 0);
    printer.setOutputFileName(Chemin(QStringLiteral("plage.pdf")));
    titres.clear();
    f.ImprimerEtats(2, 2);
    EXPECT_EQ(titres, std::vector<QString>{QStringLiteral("A (1)")});
    EXPECT_EQ(outilspdf::NombrePages(Chemin(QStringLiteral("plage.pdf"))), 1);
}

TEST_F(PrevisuGen, BoutonImprimerVersUnFichierPDF)
{
    auto r = RapportPrevisuGen(QStringLiteral("Journal"), 3);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    const QString fichier = Chemin(QStringLiteral("Journal.pdf"));
    kwetest::TScenarioX choix(QStringLiteral("choix-impression-pdf"), {kwetest::QuandModale<TFormChoixImpression>(QStringLiteral("the print choice"), [&](TFormChoixImpression& dialogue) {
        TFormChoixImpression* d = &dialogue;
        EXPECT_EQ(d, f.FormChoixImpression());
        EXPECT_EQ(d->NomDocument(), QStringLiteral("Journal"));
        QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("CheckBoxPDF")), Qt::LeftButton, {}, QPoint(6, 6));
        auto* chemin = d->findChild<QLineEdit*>(QStringLiteral("EditCheminNomPDF"));
        chemin->selectAll();
        QTest::keyClick(chemin, Qt::Key_Delete);
        QTest::keyClicks(chemin, fichier);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtnGenerer")), Qt::LeftButton);
    })});
    QTest::keyClick(Edit(f, "EditPage"), Qt::Key_P, Qt::ControlModifier);   // Ctrl+P = "Imprimer"
    EXPECT_TRUE(choix.Reussi());
    ASSERT_TRUE(QFileInfo::exists(fichier));
    EXPECT_EQ(outilspdf::NombrePages(fichier), f.NombrePages());
    EXPECT_TRUE(outilspdf::Texte(fichier).contains(QStringLiteral("Journal : ligne de la page 3")));
    EXPECT_EQ(r->Titre, QStringLiteral("Journal"));
}

TEST_F(PrevisuGen, MailEtGEDDansDesDossiersTemporairesPrives)
{
    auto r = RapportPrevisuGen(QStringLiteral("Relevé 01/2026: banque"), 2);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    f.AdresseEMailDest = QStringLiteral("dossier@example.test");
    QString adresse, fichierMail, fichierGED;
    TChoixUtilImpression choixGED;
    f.SurMailClick = [&](TFormPrevisuGen*, const QString& EMail, const QString& Fichier) {
        adresse = EMail;
        fichierMail = Fichier;
    };
    f.SetSurGEDClick([&](TFormPrevisuGen*, const QString& Fichier, TChoixUtilImpression Choix, bool) {
        fichierGED = Fichier;
        choixGED = Choix;
    });
    Montrer(f);
    RepondeurBoites repondeur;
    kwetest::TScenarioX choix(QStringLiteral("choix-impression-mail-ged"), {kwetest::QuandModale<TFormChoixImpression>(QStringLiteral("the print choice"), [&](TFormChoixImpression& d) {
                                  for (const char* nom : {"CheckBoxMail", "CheckBoxGED"})
                                      QTest::mouseClick(d.findChild<QCheckBox*>(QString::fromLatin1(nom)), Qt::LeftButton, {}, QPoint(6, 6));
                                  QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BitBtnGenerer")), Qt::LeftButton);
                              })});
    QTest::mouseClick(f.findChild<QToolButton*>(QStringLiteral("ToolButtonImprimer")), Qt::LeftButton);
    EXPECT_TRUE(choix.Reussi());
    EXPECT_TRUE(repondeur.Messages.isEmpty());
    EXPECT_EQ(adresse, QStringLiteral("dossier@example.test"));
    // The title without "/" and ":", inside a private folder of the user's temporary folder.
    EXPECT_EQ(QFileInfo(fichierMail).fileName(), QStringLiteral("Relevé 012026 banque.pdf"));
    EXPECT_TRUE(QFileInfo(fichierMail).absolutePath().startsWith(QFileInfo(FDossier.path()).absoluteFilePath()));
    EXPECT_EQ(outilspdf::NombrePages(fichierMail), 2);
    // The document store gets "GED.PDF", also inside a private folder of the temporary folder.
    EXPECT_EQ(QFileInfo(fichierGED).fileName(), QStringLiteral("GED.PDF"));
    EXPECT_TRUE(QFileInfo(fichierGED).absolutePath().startsWith(QFileInfo(FDossier.path()).absoluteFilePath()));
    EXPECT_NE(QFileInfo(fichierGED).absolutePath(), QFileInfo(fichierMail).absolutePath());
    EXPECT_EQ(outilspdf::NombrePages(fichierGED), 2);
    EXPECT_EQ(choixGED, (TChoixUtilImpression{cuiEMail, cuiGEDAutreDossier, cuiGEDAuto}));
}

TEST_F(PrevisuGen, ExportPDFProtection)
{
    auto r = RapportPrevisuGen(QStringLiteral("Protégé"), 1);
    struct Cas {
        const char* nom;
        const char* motDePasse;
        bool ouvertSansMotDePasse;
    };
    for (const Cas& c : {Cas{"sans mot de passe : protection par défaut", "", true},
                         Cas{"avec mot de passe : chiffrement du fichier", "clef", false}}) {
        const QString fichier = Chemin(QStringLiteral("%1.pdf").arg(QString::fromUtf8(c.motDePasse)));
        TFormPrevisuGen f;
        f.SetQuickRepActif(r.get());
        ASSERT_TRUE(f.ExportQuickRepFichierPDF(QString::fromUtf8(c.motDePasse), fichier, false, false, false)) << c.nom;
        EXPECT_EQ(kwetest::LirePDF(fichier).Ouvert, c.ouvertSansMotDePasse) << c.nom;
        const kwetest::TLecturePDF relu = kwetest::LirePDF(fichier, c.motDePasse);
        EXPECT_TRUE(relu.Ouvert) << c.nom << relu.Erreur;
        EXPECT_TRUE(relu.Chiffre) << c.nom;
    }
    const QString simple = Chemin(QStringLiteral("simple.pdf"));
    ASSERT_TRUE(ExporterQuickRepPDF(*r, simple));
    EXPECT_TRUE(outilspdf::Texte(simple).contains(QStringLiteral("Protégé : ligne de la page 1")));
}

// The PDF export never truncates nor replaces the file named before the document is whole.
TEST_F(PrevisuGen, ExportPDFSurUnDisquePleinGardeLAncienFichierEtLeDit)
{
    auto r = RapportPrevisuGen(QStringLiteral("Grand livre"), 5);
    kwetest::TDisquePlein disque(2 * 1024 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier(QStringLiteral("Grand livre.pdf"));
    ASSERT_TRUE(ExporterQuickRepPDF(*r, fichier));
    ASSERT_EQ(outilspdf::NombrePages(fichier), 5);
    const QByteArray ancien = kwetest::ReadFile(fichier);
    // A little room: the new file starts, then runs out.
    for (const qint64 laisser : {qint64(0), qint64(8 * 1024)}) {
        disque.Remplir(laisser);
        try {
            ExporterQuickRepPDF(*r, fichier);
            ADD_FAILURE() << "aucune erreur, " << laisser;
        } catch (const EMoteurImpression& e) {
            EXPECT_EQ(e.CodeErreur(), ceEcritureImpossible);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.what();
        }
        EXPECT_EQ(kwetest::ReadFile(fichier), ancien) << laisser;
        EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
        disque.Vider();
    }
    EXPECT_EQ(outilspdf::NombrePages(fichier), 5);
}

TEST_F(PrevisuGen, ExportPDFNeSuitNiUnLienAuNomNiUnDossierLien)
{
    auto r = RapportPrevisuGen(QStringLiteral("Balance"), 2);
    const QString ailleurs = Chemin(QStringLiteral("ailleurs"));
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    const QString victime = QDir(ailleurs).filePath(QStringLiteral("victime.pdf"));
    kwetest::WriteFile(victime, "à garder");
    const QString lien = Chemin(QStringLiteral("Balance.pdf"));
    ASSERT_TRUE(QFile::link(victime, lien));
    EXPECT_THROW(ExporterQuickRepPDF(*r, lien), EMoteurImpression);
    const QString dossierLien = Chemin(QStringLiteral("lien"));
    ASSERT_TRUE(QFile::link(ailleurs, dossierLien));
    EXPECT_THROW(ExporterQuickRepPDF(*r, QDir(dossierLien).filePath(QStringLiteral("Balance.pdf"))), EMoteurImpression);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    EXPECT_EQ(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victime.pdf")});
}

TEST_F(PrevisuGen, BoutonsDeLAppelant)
{
    TFormPrevisuGen f;
    auto* barre = f.findChild<QWidget*>(QStringLiteral("ToolBarUtil"));
    EXPECT_EQ(barre->width(), 8);
    f.SetBoutons(3, true);
    EXPECT_EQ(barre->width(), 38);
    EXPECT_TRUE(f.Boutons(3));
    EXPECT_FALSE(f.Boutons(1));
    EXPECT_THROW(f.SetBoutons(6, true), ERangeError);
    EXPECT_THROW(f.SetBoutons(0, true), ERangeError);

    TGestionBoutonPrevGen gestion;
    QObject* emetteur = nullptr;
    gestion.SurClickBouton[1] = [&](QObject* s) { emetteur = s; };
    gestion.SurClickBouton[4] = [](QObject*) {};
    gestion.HintBouton[1] = QStringLiteral("Exporter vers le tableur");
    gestion.HintBouton[4] = QStringLiteral("   ");
    gestion.AffilierPrev(f);
    EXPECT_FALSE(f.Boutons(3));
    EXPECT_TRUE(f.Boutons(2));
    EXPECT_TRUE(f.Boutons(5));
    EXPECT_EQ(barre->width(), 68);
    auto* deux = f.findChild<QToolButton*>(QStringLiteral("ToolButtonUtil2"));
    EXPECT_EQ(deux->toolTip(), QStringLiteral("Exporter vers le tableur"));
    EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("ToolButtonUtil5"))->toolTip(), QString());
    Montrer(f);
    QTest::mouseClick(deux, Qt::LeftButton);
    EXPECT_EQ(emetteur, deux);
}

TEST_F(PrevisuGen, CaptureDEcranLisible)
{
    auto r = RapportPrevisuGen(QStringLiteral("Balance générale au 31/12/2026"), 2);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    f.resize(900, 1000);
    Montrer(f);
    f.ZoomAutomatique();
    QCoreApplication::processEvents();
    const QImage image = f.grab().toImage();
    const QString fichier = kwetest::OutputDir() + QStringLiteral("/previsualisation.png");
    ASSERT_TRUE(image.save(fichier));
    // The page is white with dark text in it.
    const QImage page = f.QRPreview()->viewport()->grab().toImage();
    int sombres = 0, blancs = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const int g = qGray(page.pixel(x, y));
            sombres += g < 80;
            blancs += g > 245;
        }
    EXPECT_GT(blancs, page.width() * page.height() / 8);
    EXPECT_GT(sombres, 50);
}

}  // namespace

namespace {

// The lines of a text export: cells separated by TABs (each ";" of the export), CR LF line ends.
QStringList LignesTexte(const QString& texte)
{
    QStringList lignes = texte.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lignes.takeLast(), QString()) << "the text ends with a line break";
    return lignes;
}

TEST_F(PrevisuGen, CopierDonneLesLignesDeLEtatEnTexte)
{
    auto r = RapportPrevisuGen(QStringLiteral("Grand livre; été"), 2);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    QApplication::clipboard()->clear();
    // A click on "Copier" itself (not on its arrow) copies the text.
    auto* copier = f.findChild<QToolButton*>(QStringLiteral("ToolButtonCopier"));
    ASSERT_NE(copier, nullptr);
    QTest::mouseClick(copier, Qt::LeftButton, {}, QPoint(5, copier->height() / 2));
    // One line per printed text, top to bottom; the ";" of the title became a blank.
    const QStringList attendu{QStringLiteral("\"Grand livre  été\"\t"),
                              QStringLiteral("\"Grand livre  été : ligne de la page 1\"\t"),
                              QStringLiteral("\"Page 1\"\t"),
                              QStringLiteral("\"Grand livre  été\"\t"),
                              QStringLiteral("\"Grand livre  été : ligne de la page 2\"\t"),
                              QStringLiteral("\"Page 2\"\t")};
    EXPECT_EQ(LignesTexte(QApplication::clipboard()->text()), attendu);
    // Through the temporary folder, as the export filter writes it.
    EXPECT_TRUE(QFileInfo::exists(Chemin(QStringLiteral("export.csv"))));
}

// Without a usable temporary folder of the user, the copy never writes a fixed name in the
// system's temporary folder: it goes through a private folder of its own or fails.
TEST_F(PrevisuGen, CopierSansDossierTemporaireNeTombeJamaisSurUnNomFixe)
{
    auto r = Rapport(QStringLiteral("Balance"), 1);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    kwetest::WriteFile(Chemin(QStringLiteral("fichier")), "x");
    qputenv("TMPDIR", Chemin(QStringLiteral("fichier/temp")).toLocal8Bit());   // cannot be a folder
    const QString fixe = QDir::tempPath() + QStringLiteral("/export.csv");
    // A file of that name left by someone else must stay as it is; none may appear otherwise.
    const bool existait = QFileInfo::exists(fixe);
    const QByteArray avant = existait ? kwetest::ReadFile(fixe) : QByteArray();
    const QDateTime modifie = existait ? QFileInfo(fixe).lastModified() : QDateTime();
    try {
        f.CopierTexte();
    } catch (const EInOutError&) {
    }
    if (existait) {
        EXPECT_EQ(kwetest::ReadFile(fixe), avant) << fixe.toStdString();
        EXPECT_EQ(QFileInfo(fixe).lastModified(), modifie) << fixe.toStdString();
    } else {
        const bool ecrit = QFileInfo::exists(fixe);
        if (ecrit)
            QFile::remove(fixe);
        EXPECT_FALSE(ecrit) << fixe.toStdString();
    }
}

TEST_F(PrevisuGen, ExporterEcritUnFichierTexteAnsi)
{
    auto r = RapportPrevisuGen(QStringLiteral("Journal des opérations"), 1);
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    RepondeurBoites repondeur;
    const QString fichier = Chemin(QStringLiteral("journal"));   // the dialog adds ".txt"
    bool dialogueVu = false;
    kwetest::TScenarioX dialogue(QStringLiteral("export-texte"), {kwetest::QuandModale<QFileDialog>(QStringLiteral("the save dialog"), [&](QFileDialog& fd) {
        QFileDialog* d = &fd;
        EXPECT_EQ(d->objectName(), QStringLiteral("SaveDialogTexte"));
        dialogueVu = d->isVisible();
        auto* nom = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nom, nullptr);
        d->setDirectory(FDossier.path());
        QTest::keyClicks(nom, QFileInfo(fichier).fileName());
        if (QWidget* liste = QApplication::activePopupWidget())   // the name completer's list
            liste->hide();
        auto* boutons = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(boutons, nullptr);
        QPushButton* enregistrer = boutons->button(QDialogButtonBox::Save);
        ASSERT_NE(enregistrer, nullptr);
        QTest::mouseClick(enregistrer, Qt::LeftButton);
    })});
    f.ExporterFichierTexte();
    EXPECT_TRUE(dialogue.Reussi());
    EXPECT_TRUE(dialogueVu);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Export terminé !")});
    EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Information});
    QFile lu(fichier + QStringLiteral(".txt"));
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    const QByteArray octets = lu.readAll();
    // Windows-1252 ("é" is one byte 0xE9), TABs in place of the separators.
    EXPECT_TRUE(octets.startsWith(QByteArray("\"Journal des op\xE9rations\"\t\r\n")));
    EXPECT_FALSE(octets.contains(';'));
    const QStringList attendu{QStringLiteral("\"Journal des opérations\"\t"),
                              QStringLiteral("\"Journal des opérations : ligne de la page 1\"\t"),
                              QStringLiteral("\"Page 1\"\t")};
    EXPECT_EQ(LignesTexte(QString::fromLatin1(octets).replace(QChar(0xE9), QStringLiteral("é"))), attendu);
}

}   // namespace

namespace {

// A preview opened without an owner (the text listings', the macro report's) while a modal
// window runs joins that window: it takes mouse clicks and closes with "Fermer".
TEST_F(PrevisuGen, ApercuOuvertPendantUneFenetreModaleUtilisable)
{
    TForm modale;
    modale.resize(400, 300);
    QPointer<TFormPrevisuGen> apercu;
    bool actif = false;
    int zoomAvant = 0, zoomApres = 0;
    kwetest::TScenarioX scenario(QStringLiteral("apercu-sur-modale"), {kwetest::QuandVisible(QStringLiteral("the modal window"), modale, [&] {
        QTest::qWaitForWindowActive(&modale);
        apercu = OuvrirPrevisuGen(std::shared_ptr<TRapport>(RapportPrevisuGen(QStringLiteral("Compte rendu"), 2)));
        actif = QTest::qWaitForWindowActive(apercu);
        auto* page = apercu->findChild<TQRPreview*>();
        zoomAvant = page->Zoom();
        QTest::mouseClick(page->widget(), Qt::LeftButton, {}, QPoint(30, 30));
        zoomApres = page->Zoom();
        QTest::mouseClick(apercu->findChild<QToolButton*>(QStringLiteral("ToolButtonFermer")), Qt::LeftButton);
        QTest::qWaitFor([&] { return apercu.isNull(); }, 2000);
        modale.close();
    })});
    modale.ShowModal();
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_TRUE(actif);
    EXPECT_EQ(zoomApres, zoomAvant + 10);
    EXPECT_TRUE(apercu.isNull()) << "Fermer did not close the preview";
}

}   // namespace
