// The basket upload dialog against the portal stand-in, offscreen and driven with mouse and key
// events: the count label, the types, validation without files, a batch whose second file is
// missing, and one comment for every file of a batch.
#include "clientservice/portail/F_AjouterDocCarvel.h"
#include "core/U_KWEParametre.h"
#include "forms/F_Attente.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kwetest::BouchonPortail;

namespace {

class AjouterDocCarvelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a proxy set in the environment, requests to the local portal could be sent
        // elsewhere and never reach it.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        // The parameters are shared by the whole process, so values left by another test are
        // removed first. "cab" is the connection name found again in the request path that
        // Televersements() looks for.
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
        Portail = std::make_unique<BouchonPortail>();
        // The types are declared before the window is made, because its list is filled from the
        // portal. The first one becomes the initial selection.
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        Portail->AjouterType({2, "Factures de vente", "_TYPE_FACTURES_VENTE", false});
        // "absent.pdf" is deliberately not created; the interrupted batch relies on that.
        for (const char* nom : {"un.pdf", "trois.pdf"})
            kwetest::WriteFile(Dossier.filePath(QString::fromLatin1(nom)), QByteArray("%PDF ") + nom);
        Fenetre = std::make_unique<carvel::TFormAjouterDocCarvel>(Portail->Adresse(), nullptr);
        Fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    }
    // Destroys the window while the portal it talks to is still alive.
    void TearDown() override { Fenetre.reset(); }

    int Televersements() const
    {
        int n = 0;
        for (const auto& r : Portail->Requetes())
            n += r.Methode == "POST" && r.Chemin == "/cab/api/v1/panieres/documents";
        return n;
    }

    QTemporaryDir Dossier;
    std::unique_ptr<BouchonPortail> Portail;
    std::unique_ptr<carvel::TFormAjouterDocCarvel> Fenetre;
};

TEST_F(AjouterDocCarvelTest, AffichageTypesEtCompte)
{
    EXPECT_EQ(Fenetre->windowTitle(), "Ajouter un document dans Carvel");
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "0 document");
    ASSERT_EQ(Fenetre->ComboBoxType->count(), 2);
    EXPECT_EQ(Fenetre->ComboBoxType->currentText(), "Factures d'achat");
    // The selection is given as the portal's type number, not as the position in the list:
    // position 0 gives 1.
    EXPECT_EQ(Fenetre->TypeSelectionne(), 1);
    Fenetre->DefinirFichiers({Dossier.filePath("un.pdf"), Dossier.filePath("trois.pdf")});
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "2 documents");
}

TEST_F(AjouterDocCarvelTest, SansFichierRienNEstEnvoye)
{
    // The message comes alone: no empty waiting window behind it.
    bool attenteVisible = false;
    // The click below does not return until the message box has been answered, so the state of the
    // waiting window has to be sampled from a timer that runs in the box's own event loop. It is
    // started before the click for that reason.
    QTimer guet;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        // Sampled only while a message box is up. The waiting window may not exist at that moment,
        // hence the null check before asking whether it is visible.
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && Fenetre->Attente->Fenetre()
            && Fenetre->Attente->Fenetre()->isVisible())
            attenteVisible = true;
    });
    guet.start(5);
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->BitBtnValider, Qt::LeftButton);
    EXPECT_EQ(repondeur.Messages, QStringList{"Aucun document à déposer"});
    EXPECT_FALSE(attenteVisible);
    EXPECT_EQ(Televersements(), 0);
    EXPECT_TRUE(Fenetre->isVisible());
}

TEST_F(AjouterDocCarvelTest, LotInterrompuParUnFichierAbsent)
{
    // The arrow key moves from the first type to the second, so the upload must carry type 2
    // rather than the default.
    Fenetre->ComboBoxType->setFocus();
    QTest::keyClick(Fenetre->ComboBoxType, Qt::Key_Down);
    EXPECT_EQ(Fenetre->TypeSelectionne(), 2);
    QTest::keyClicks(Fenetre->MemoCommentaire, "Lot de mars");
    // The missing file is in the middle on purpose: "un.pdf" is sent, "absent.pdf" stops the
    // batch, and "trois.pdf" must not be sent although it exists. One document is therefore
    // expected on the portal.
    Fenetre->DefinirFichiers({Dossier.filePath("un.pdf"), Dossier.filePath("absent.pdf"), Dossier.filePath("trois.pdf")});
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "3 documents");
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->BitBtnValider, Qt::LeftButton);
    EXPECT_EQ(repondeur.Messages, QStringList{"Erreur lors de l'envoi des documents dans Carvel !"});
    ASSERT_EQ(Portail->Documents().size(), 1U);
    EXPECT_EQ(Portail->Documents()[0].Nom, "un.pdf");
    EXPECT_EQ(Portail->Documents()[0].Type, 2);
    EXPECT_EQ(Portail->Documents()[0].Commentaire, "Lot de mars");
    // After this interrupted batch the window closes and its file list is emptied, unlike after
    // the portal's refusal in the last test, where both are kept.
    EXPECT_FALSE(Fenetre->isVisible());
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "0 document");
}

TEST_F(AjouterDocCarvelTest, UnCommentairePourTousLesFichiers)
{
    QTest::keyClicks(Fenetre->MemoCommentaire, "Recus de mars");
    Fenetre->DefinirFichiers({Dossier.filePath("un.pdf"), Dossier.filePath("trois.pdf")});
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->BitBtnValider, Qt::LeftButton);
    EXPECT_TRUE(repondeur.Messages.isEmpty());
    const auto documents = Portail->Documents();
    ASSERT_EQ(documents.size(), 2U);
    for (const auto& d : documents)
        EXPECT_EQ(d.Commentaire, "Recus de mars");
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "0 document");
    // Shown again: no file, an empty comment.
    Fenetre->show();
    EXPECT_TRUE(Fenetre->MemoCommentaire->toPlainText().isEmpty());
    EXPECT_EQ(Fenetre->LabelNombreDocuments->text(), "0 document");
}

TEST_F(AjouterDocCarvelTest, RefusDuPortailGardeLaFenetreOuverte)
{
    Fenetre->DefinirFichiers({Dossier.filePath("un.pdf")});
    // Prepares a 500 answer for the upload, so the failure comes from the portal and not from a
    // missing file.
    Portail->Planifier({"POST panieres/documents", 500, "{\"Message\":\"plein\"}", 1});
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->BitBtnValider, Qt::LeftButton);
    EXPECT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(Fenetre->isVisible());
    // The file stays in the list with the window open, so the user can validate again without
    // choosing it anew.
    EXPECT_EQ(Fenetre->Fichiers().size(), 1);
}

}   // namespace
