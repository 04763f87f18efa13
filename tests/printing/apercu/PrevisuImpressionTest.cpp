// The generic preview window while it prints and loads: what the before-print handler changes is
// what is printed, the status bar and the buttons while a report is being prepared, the warning
// of "Imprimer" meanwhile, and the placement over the monitor of the window it is opened from.
#include "forms/U_KWEInfosFenetre.h"
#include "platform/report/Rapport.h"
#include "platform/ui/Form.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "tests/platform_report/OutilsPdf.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A report of one page per line (a strings band taller than half a page), with a label
// "Marque" in its header that a handler may change. Not prepared.
std::unique_ptr<TRapport> RapportPrevisuImpression(const QString& titre, int lignes)
{
    auto r = std::make_unique<TRapport>();
    r->Titre = titre;
    TBande* entete = r->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
    entete->Hauteur = 10;
    auto* marque = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("Marque"));
    marque->Texte = titre;
    marque->Largeur = 150;
    TBande* b = r->AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    b->Hauteur = 150;
    auto* l = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    l->Source = TEtiquetteRapport::TSource::LigneChaines;
    l->Largeur = 150;
    for (int i = 1; i <= lignes; ++i)
        b->Lignes << QStringLiteral("%1 : ligne %2").arg(titre).arg(i);
    return r;
}

bool Montre(const TRapport& r, const QString& texte)
{
    for (const auto& page : r.Pages().Textes)
        for (const TTexteEnregistre& t : page)
            if (t.Texte == texte)
                return true;
    return false;
}

class PrevisuImpression : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    void TearDown() override
    {
        LibererImprimantes();
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    void Montrer(TFormPrevisuGen& f)
    {
        f.Show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QCoreApplication::processEvents();
    }
    QString Panneau(TFormPrevisuGen& f, int n)
    {
        return f.findChild<QLabel*>(QStringLiteral("StatusBarPrevuPanel%1").arg(n))->text();
    }
    QToolButton* Bouton(TFormPrevisuGen& f, const char* nom)
    {
        return f.findChild<QToolButton*>(QString::fromLatin1(nom));
    }
    QByteArray FTmpdir;
    QTemporaryDir FDossier;
};

}  // namespace

TEST_F(PrevisuImpression, CeQueLeGestionnaireChangeEstImprime)
{
    auto a = RapportPrevisuImpression(QStringLiteral("A"), 2);
    auto b = RapportPrevisuImpression(QStringLiteral("B"), 1);
    std::map<int, int> passages;
    TFormPrevisuGen f;
    f.ListeQuickReports = {a.get(), b.get()};
    f.SurAvantImprimerEtat = [&](int n, TRapport* r) {
        r->Trouver<TEtiquetteRapport>(QStringLiteral("Marque"))->Texte =
            QStringLiteral("Document %1 passage %2").arg(n + 1).arg(++passages[n]);
    };
    Montrer(f);
    ASSERT_TRUE(Montre(*a, QStringLiteral("Document 1 passage 1")));

    QPrinter& printer = Imprimante().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString fichier = FDossier.filePath(QStringLiteral("liste.pdf"));
    printer.setOutputFileName(fichier);
    f.ImprimerEtats(0, 0);
    const QString texte = outilspdf::Texte(fichier);
    // The handler ran again before each report was printed: its latest change is on paper.
    EXPECT_EQ(texte.count(QStringLiteral("Document 1 passage 2")), 2) << texte.toStdString();
    EXPECT_EQ(texte.count(QStringLiteral("Document 2 passage 1")), 1) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("Document 1 passage 1")));
    // The preview still shows the pages it showed.
    EXPECT_TRUE(Montre(*a, QStringLiteral("Document 1 passage 1")));
    EXPECT_EQ(f.NombrePages(), 2);
    EXPECT_EQ(a->Titre, QStringLiteral("A"));
}

TEST_F(PrevisuImpression, ChargementDansLaBarreDEtatEtImpressionRefusee)
{
    auto r = RapportPrevisuImpression(QStringLiteral("Grand livre"), 40);
    TFormPrevisuGen f;
    Montrer(f);
    EXPECT_EQ(Panneau(f, 0), QString());
    EXPECT_EQ(Panneau(f, 1), QString());

    // What a macro step or a queued click finds while the report loads.
    QString progression, etat;
    bool imprimerActif = true, copierActif = true, enChargement = false;
    kwetest::RepondeurBoites repondeur;
    QTimer::singleShot(0, &f, [&] {
        progression = Panneau(f, 0);
        etat = Panneau(f, 1);
        imprimerActif = Bouton(f, "ToolButtonImprimer")->isEnabled();
        copierActif = Bouton(f, "ToolButtonCopier")->isEnabled();
        enChargement = f.EstEnChargement();
        f.Imprimer();
    });
    f.SetQuickRepActif(r.get());
    EXPECT_TRUE(enChargement);
    EXPECT_TRUE(progression.endsWith(QLatin1Char('%'))) << progression.toStdString();
    EXPECT_EQ(etat, QStringLiteral("Chargement de l'édition ..."));
    EXPECT_FALSE(imprimerActif);
    EXPECT_FALSE(copierActif);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Impression impossible, l'édition est en cours de chargement !")});
    EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Warning});
    EXPECT_FALSE(f.FormChoixImpression()->isVisible());

    // Loaded: every page counted, the buttons back, the panels cleared.
    EXPECT_FALSE(f.EstEnChargement());
    EXPECT_EQ(f.NombrePages(), 40);
    EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("StaticTextNbPages"))->text(), QStringLiteral("40"));
    EXPECT_TRUE(Bouton(f, "ToolButtonImprimer")->isEnabled());
    EXPECT_TRUE(Bouton(f, "ToolButtonCopier")->isEnabled());
    EXPECT_EQ(Panneau(f, 0), QString());
    EXPECT_EQ(Panneau(f, 1), QString());
    EXPECT_EQ(r->SurProgression, nullptr);
}

TEST_F(PrevisuImpression, PlaceeSurLEcranDeLaFenetreActiveUneFoisParAffichage)
{
    TForm active;
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    auto r = RapportPrevisuImpression(QStringLiteral("Balance"), 1);
    r->Prepare();
    TFormPrevisuGen f;
    f.SetQuickRepActif(r.get());
    Montrer(f);
    const QRect ecran = active.screen()->geometry();
    const QRect attendu(ecran.left(), ecran.top(), ecran.width(),
                        ecran.height() - std::max(0, KWEInfosFenetre::ObtenirHauteurBarreDeTache()));
    EXPECT_TRUE(f.Placement().Valorise);
    // The whole monitor, also an 800 x 600 one (the smallest the programs accept).
    EXPECT_EQ(f.frameGeometry(), attendu);
    EXPECT_EQ(QApplication::focusWidget(), f.findChild<QLineEdit*>(QStringLiteral("EditPage")));

    // The user sizes the window; coming back to it keeps that size.
    const QSize taille = f.minimumSizeHint().expandedTo(QSize(500, 400));
    f.setGeometry(QRect(ecran.topLeft() + QPoint(20, 20), taille));
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.size(), taille);
}
