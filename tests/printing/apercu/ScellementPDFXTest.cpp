// A whole preview -> PDF -> seal run under a real X server (QT_QPA_PLATFORM=xcb, a window manager),
// driven by xdotool as a user would, against a stand-in e-signature client: "Imprimer" in the
// preview, the output dialog filled with the mouse and keyboard ("Enregistrer au format PDF", the
// path, "Sceller les documents", a password), "Générer", the waiting window while the client runs;
// the client gets the PDF whole and its password line. A client ending with 0 gives the sealing
// error in the program's error box. Screenshots of each step go to the test's output folder.
#include "core/U_UtilsDivers.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/win/Registre.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/apercu/U_Quenset.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/ProgrammeEnregistreur.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The stand-in client: records its arguments (ProgrammeEnregistreur), copies the password file it
// finds beside the PDF, notes the PDF's first bytes, then takes a few seconds as a client that
// asks its user would.
const QByteArray KLignesClientScellementX =
    "p=''\n"
    "for a in \"$@\"; do case \"$a\" in -CHEMIN_REP=*) p=\"${a#-CHEMIN_REP=}\";; esac; done\n"
    "m=\"$(dirname \"$p\")/MdpDoc.ini\"\n"
    "if [ -f \"$m\" ]; then cp \"$m\" \"$d/mdpdoc.part\" && mv -f \"$d/mdpdoc.part\" \"$d/mdpdoc\"; fi\n"
    "head -c 5 \"$p\" > \"$d/entete\"\n"
    "sleep 4\n";

void ClicX(QWidget* W)
{
    ASSERT_NE(W, nullptr);
    const QPoint p = W->mapToGlobal(QPoint(std::min(8, W->width() / 2), W->height() / 2));
    EXPECT_EQ(kwetest::XDoTool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                                QStringLiteral("1")}),
              0);
    QTest::qWait(300);
}

void TouchesX(const QString& Touches)
{
    EXPECT_EQ(kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), Touches}), 0) << Touches.toStdString();
    QTest::qWait(150);
}

void TaperX(const QString& Texte)
{
    EXPECT_EQ(kwetest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), Texte}), 0);
    QTest::qWait(300);
}

template <class T>
T* Enfant(QWidget& W, const char* Nom)
{
    return W.findChild<T*>(QString::fromLatin1(Nom));
}

class ScellementPDFX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kwetest::ServeurXDisponible())
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(FDossier.filePath(QStringLiteral("registre"))));
        qputenv("TMPDIR", QFile::encodeName(FDossier.path()));
        ASSERT_TRUE(QDir(FDossier.path()).mkpath(QStringLiteral("Etats scelles")));
        OublierRepInstallQuenset();
        OublierMotDePassePDF();
        FRapport.Titre = QStringLiteral("Balance generale");
        TBande* b = FRapport.AjouterBande(TTypeBandeRapport::Titre, QStringLiteral("Titre"));
        b->Hauteur = 20;
        auto* t = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Texte"));
        t->Texte = QStringLiteral("Balance generale a sceller");
        t->Largeur = 150;
        t->Hauteur = 10;
        FRapport.Prepare();
    }
    void TearDown() override
    {
        OublierRepInstallQuenset();
        LibererImprimantes();
    }
    // The client installed in the user's settings, run number 7.
    std::unique_ptr<kwetest::TProgrammeEnregistreur> Installer(int CodeRetour)
    {
        OublierRepInstallQuenset();
        auto client = std::make_unique<kwetest::TProgrammeEnregistreur>(QStringLiteral("KWEQuensetClt"), CodeRetour, KLignesClientScellementX);
        TRegistry reg(HKEY_CURRENT_USER);
        EXPECT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\KWESuite\\KWEQuenset"), true));
        reg.WriteString(QStringLiteral("RepInstall"), client->Dossier());
        reg.WriteInteger(QStringLiteral("Session"), 7);
        return client;
    }
    QString Pdf(const QString& Nom) const { return QDir(FDossier.filePath(QStringLiteral("Etats scelles"))).filePath(Nom); }
    // The dialog filled through the X server: PDF at Chemin, sealed, with the password.
    kwetest::TEtapeX RemplirChoix(const QString& Chemin, const QString& Capture)
    {
        return kwetest::QuandModale<TFormChoixImpression>(QStringLiteral("the print choice"), [Chemin, Capture](TFormChoixImpression& d) {
            QTest::qWait(300);
            d.activateWindow();
            auto* sceller = Enfant<QCheckBox>(d, "CheckBoxCertifier");
            EXPECT_TRUE(sceller->isEnabled());
            ClicX(Enfant<QCheckBox>(d, "CheckBoxPDF"));
            ClicX(Enfant<QLineEdit>(d, "EditCheminNomPDF"));
            TouchesX(QStringLiteral("ctrl+a"));
            TouchesX(QStringLiteral("BackSpace"));
            TaperX(Chemin);
            ClicX(sceller);
            ClicX(Enfant<QLineEdit>(d, "EditMDP"));
            TaperX(QStringLiteral("clef"));
            EXPECT_TRUE(sceller->isChecked());
            EXPECT_EQ(d.CheminNomDuPDF(), Chemin);
            EXPECT_EQ(kwetest::CaptureEcran(Capture), 0);
            ClicX(Enfant<QPushButton>(d, "BitBtnGenerer"));
        });
    }

    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
    TRapport FRapport;
};

TEST_F(ScellementPDFX, ApercuPDFScelleParLeClient)
{
    // The program's display of what escapes a handler, given back at the end.
    struct TAffichage {
        TSurExceptionApplication Ancien = DefinirSurExceptionApplication(&AfficherErreurNonTraitee);
        ~TAffichage() { DefinirSurExceptionApplication(std::move(Ancien)); }
    } affichage;
    TFormPrevisuGen f;
    f.SetQuickRepActif(&FRapport);
    f.Show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The window manager may still move or size the window once it is active: the clicks go to
    // the button's place once it has stayed the same for a moment (within a generous deadline).
    {
        auto* imprimer = Enfant<QToolButton>(f, "ToolButtonImprimer");
        const QDeadlineTimer limite(30000);
        QRect avant(imprimer->mapToGlobal(QPoint()), imprimer->size());
        while (!limite.hasExpired()) {
            QTest::qWait(300);
            const QRect place(imprimer->mapToGlobal(QPoint()), imprimer->size());
            if (place == avant)
                break;
            avant = place;
        }
    }

    // Sealed: exit code 2.
    {
        const auto client = Installer(2);
        const QString pdf = Pdf(QStringLiteral("Balance generale.pdf"));
        QString attente;
        kwetest::TScenarioX s(QStringLiteral("scellement"),
                              {RemplirChoix(pdf, QStringLiteral("scellement_choix.png")),
                               {QStringLiteral("the waiting window"),
                                [] {
                                    auto* a = kwetest::ModaleActive<TFormAttente>();
                                    return a && a->TraitementEnCours() && !a->LabelAttente->text().isEmpty();
                                },
                                [&] {
                                    attente = kwetest::ModaleActive<TFormAttente>()->LabelAttente->text();
                                    kwetest::CaptureEcran(QStringLiteral("scellement_attente.png"));
                                }}});
        ClicX(Enfant<QToolButton>(f, "ToolButtonImprimer"));
        EXPECT_TRUE(s.Attendre());
        EXPECT_TRUE(attente.startsWith(QStringLiteral("Scellement du fichier \"Balance generale.pdf\" en cours..."))) << attente.toStdString();
        ASSERT_TRUE(kwetest::AttendreFichier(QDir(client->Dossier()).filePath(QStringLiteral("entete"))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, kwetest::KDelaiGenereuxMs));
        EXPECT_EQ(client->Arguments(),
                  (QStringList{QStringLiteral("-CHEMIN_REP=") + pdf, QStringLiteral("-SESSION=8"), QStringLiteral("-FORCE_CERTIF=1")}));
        EXPECT_EQ(kwetest::ReadFile(QDir(client->Dossier()).filePath(QStringLiteral("entete"))), QByteArray("%PDF-"));
        // The owner password by default, "ZXLM" = 5A 58 4C 4D, XOR 5B: 01 03 17 16.
        EXPECT_EQ(AnsiToString(kwetest::ReadFile(QDir(client->Dossier()).filePath(QStringLiteral("mdpdoc")))),
                  QStringLiteral("[MDPDOC]\r\nDOC_Balance generale.pdf=#01031716\r\n"));
        EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-"));
        EXPECT_FALSE(QFileInfo::exists(Pdf(QStringLiteral("MdpDoc.ini"))));
        EXPECT_EQ(kwetest::CaptureEcran(QStringLiteral("scellement_fait.png")), 0);
    }

    // Not sealed: exit code 0, the error in the program's box, the PDF left as written.
    {
        const auto client = Installer(0);
        const QString pdf = Pdf(QStringLiteral("Balance refusee.pdf"));
        QString texte;
        kwetest::TScenarioX s(QStringLiteral("scellement-refuse"),
                              {RemplirChoix(pdf, QStringLiteral("scellement_refuse_choix.png")),
                               kwetest::QuandBoiteAuClavier(QStringLiteral("the sealing error"), QStringLiteral("Return"), &texte,
                                                            QStringLiteral("scellement_refuse_erreur.png"))});
        ClicX(Enfant<QToolButton>(f, "ToolButtonImprimer"));
        EXPECT_TRUE(s.Attendre());
        EXPECT_EQ(texte, QStringLiteral("KWEQuenset : erreur lors de la procédure de certification du fichier \"Balance refusee.pdf\""));
        EXPECT_EQ(client->NbLancements(), 1);
        EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-"));
        EXPECT_FALSE(QFileInfo::exists(Pdf(QStringLiteral("MdpDoc.ini"))));
    }
    f.close();
}

}   // namespace
