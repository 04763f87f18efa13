// A whole preview -> PDF -> seal run under a real X server (QT_QPA_PLATFORM=xcb, a window manager),
// driven by xdotool as a user would, against a stand-in e-signature client: "Imprimer" in the
// preview, the output dialog filled with the mouse and keyboard ("Enregistrer au format PDF", the
// path, "Sceller les documents", a password), "Générer", the waiting window while the client runs;
// the client gets the PDF whole and its password line. A client ending with 0 gives the sealing
// error in the program's error box. Screenshots of each step go to the test's output folder.
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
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
#include <QPointer>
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
        // The log the sealing error sends to (given back after the case).
        ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_scellement.rpt"), true));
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
        // The cause in the person's words, and where the log is.
        EXPECT_EQ(texte, QStringLiteral("KWEQuenset : erreur lors de la procédure de certification du fichier \"Balance refusee.pdf\"\r\n"
                                        "Le client de signature s'est terminé sans sceller le fichier (code de sortie 0).\r\n"
                                        "Le détail est dans le journal \"%1\".")
                             .arg(KWELog::ObtenirNomFichierErreurEnCours()));
        EXPECT_EQ(client->NbLancements(), 1);
        EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-"));
        EXPECT_FALSE(QFileInfo::exists(Pdf(QStringLiteral("MdpDoc.ini"))));
    }
    f.close();
}

// The script of a run that prints to a PDF file: the preview's block clicks "Imprimer", the output
// dialog's block ticks "Enregistrer au format PDF" (and "Sceller les documents") and clicks
// "Générer", the IMPRIMERPDF line names the file, the preview's block closes it.
QStringList ScriptImpressionPDF(const QString& Chemin, bool Sceller)
{
    QStringList l{QStringLiteral("#FORMPREVISUGEN"), QStringLiteral("TIMER 0"), QStringLiteral("ToolButtonImprimer cliquer"),
                  QStringLiteral("#FormChoixImpression"), QStringLiteral("TIMER 0"), QStringLiteral("CheckBoxPDF Cliquer vrai")};
    if (Sceller)
        l << QStringLiteral("CheckBoxCertifier CLIQUER VRAI");
    l << QStringLiteral("BitBtnGenerer CLIQUER") << QStringLiteral("ImprimerPDF ") + Chemin << QStringLiteral("ToolButtonFermer CLIQUER");
    return l;
}

struct CasMacroPDF {
    const char* Nom;
    bool Sceller;
};

// A macro prints to a PDF file in a folder whose name holds lower-case letters: the file is
// written there, under the report's title, sealed or not; the script's words keep no case.
TEST_F(ScellementPDFX, MacroImprimeUnPDFDansUnDossierEnMinuscules)
{
    struct TScriptRetire {
        ~TScriptRetire()
        {
            KWEParametre::Initialiser({});
            ChargerMacros();
        }
    } retire;
    for (const CasMacroPDF& c : {CasMacroPDF{"sans sceau", false}, CasMacroPDF{"scellé", true}}) {
        const auto client = Installer(2);
        const QString dossier = FDossier.filePath(QStringLiteral("etats/cabinet ") + QString::fromUtf8(c.Nom));
        ASSERT_TRUE(QDir().mkpath(dossier));
        const QString script = FDossier.filePath(QStringLiteral("impression.mac"));
        kwetest::WriteFile(script, ScriptImpressionPDF(dossier + QStringLiteral("/#TITREETAT.pdf"), c.Sceller).join(QStringLiteral("\r\n")).toUtf8());
        KWEParametre::Initialiser({QStringLiteral("/MACRO=") + script});
        ChargerMacros();
        ASSERT_TRUE(EstMacroEnCours()) << c.Nom;
        // Played once the window is active; it closes itself at the end.
        kwetest::TScenarioX garde(QStringLiteral("macro-pdf"), {}, kwetest::KDelaiGenereuxMs);
        auto* f = new TFormPrevisuGen;
        f->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TFormPrevisuGen> fenetre(f);
        f->SetQuickRepActif(&FRapport);
        f->Show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !EstMacroEnCours() && !fenetre; }, kwetest::KDelaiGenereuxMs)) << c.Nom;
        EXPECT_TRUE(garde.Reussi()) << c.Nom;
        const QString pdf = QDir(dossier).filePath(QStringLiteral("Balance generale.pdf"));
        EXPECT_TRUE(kwetest::ReadFile(pdf).startsWith("%PDF-")) << c.Nom;
        if (c.Sceller) {
            EXPECT_EQ(client->Arguments().value(0), QStringLiteral("-CHEMIN_REP=") + pdf) << c.Nom;
            EXPECT_EQ(kwetest::ReadFile(QDir(client->Dossier()).filePath(QStringLiteral("entete"))), QByteArray("%PDF-")) << c.Nom;
            EXPECT_FALSE(QFileInfo::exists(QDir(dossier).filePath(QStringLiteral("MdpDoc.ini")))) << c.Nom;
        } else {
            EXPECT_EQ(client->NbLancements(), 0) << c.Nom;
        }
        if (fenetre)
            delete fenetre.data();
    }
}

}   // namespace
