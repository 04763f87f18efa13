// The synchroniser's windows under a real X server with a window manager (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb and openbox): the waiting window of a run in the caller's thread, captured while the
// run reads its rows back, and the error box of a failed thread run, closed with Return through
// the X server. The screenshots go to the test's output folder.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace kwecompta;

using kwecomptax::RepondreAuClavier;
using kwecomptax::ServeurX;
using kwecomptax::TBoiteVue;

// Bound to the test's dossier; on its first read-back it notes the waiting window on the screen
// and takes a screenshot of it.
class TSynchroCapture : public TSynchroniserEcritureLocale {
public:
    // Base is kept by reference, so the test's base must outlive the synchroniser. An empty
    // Capture turns the screenshot off.
    TSynchroCapture(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base, QString Capture)
        : TSynchroniserEcritureLocale(R), FBase(Base), FCapture(std::move(Capture))
    {
    }
    // The connection keeps the logical name it came with; what changes is the base behind that
    // name, now the test's own.
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }
    // Called in the thread that executes the run. Pumping events and looking at widgets belongs to
    // the GUI thread, so a threaded run must leave Capture empty and goes straight to the
    // inherited count.
    int CompterEnregistrementsVisibles(TKWEQuery& Requete) override
    {
        // CodeCapture starts at -1 and takes the result of the capture, so once that result is 0
        // or more, later read-backs skip this block.
        if (!FCapture.isEmpty() && CodeCapture < 0) {
            QElapsedTimer t;
            t.start();
            // A run in the caller's thread keeps the event loop from turning. These 1.5 seconds of
            // pumping let the window be mapped and painted before the screenshot.
            while (t.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TFormAttente*>(w); f && f->isVisible()) {
                    FenetreVue = true;
                    Titre = f->windowTitle();
                }
            CodeCapture = kwetest::CaptureEcran(FCapture, 0);
        }
        // The inherited count is returned unchanged, so watching the window does not alter the
        // outcome of the run.
        return TSynchroniserEcritureLocale::CompterEnregistrementsVisibles(Requete);
    }
    bool FenetreVue = false;
    QString Titre;
    int CodeCapture = -1;

private:
    const kwebases::TBaseConstruite& FBase;
    QString FCapture;
};

// Prepares one validated local entry and a factory that hands out the capturing synchroniser; each
// test then only chooses how to run it. The checks in the constructor are EXPECT, as ASSERT
// returns from its function and cannot be used in a constructor.
class SynchroniserEcritureLocaleX : public ::testing::Test {
protected:
    SynchroniserEcritureLocaleX() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        // The financial year runs from 01/03/2022 to 28/02/2023, so that the entry of June 2022
        // below falls inside it.
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        // The day before the first day of the year set above.
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        // The lambda reads Capture when a synchroniser is made, not when the factory is installed,
        // so a test may still set the path after the fixture is built. The previous factory is
        // kept for the destructor.
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            auto s = std::make_unique<TSynchroCapture>(R, FBanc.BaseDossier(), Capture);
            // A plain observer: ownership leaves with the returned pointer, so Synchro is usable
            // only as long as the receiver keeps the object.
            Synchro = s.get();
            return s;
        });
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        // The handler receives the error by reference and can overrule it: eeSupN becomes eeOk,
        // while other errors stay as they are and fail the checks below.
        G->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        EXPECT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("X"), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        // Two lines that balance: 10 to the debit of 607000 and 10 to the credit of 401100.
        for (const auto& [cpt, deb, cre] : {std::tuple{"607000", 10, 0}, std::tuple{"401100", 0, 10}})
            EXPECT_EQ(G->_AjouterLigne(10, QString(), QString(), QStringLiteral("Libellé"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(G->Valider(false), eeOk);
    }
    ~SynchroniserEcritureLocaleX() override
    {
        // The generator goes first, while the base and the factory it may use still exist. The
        // factory must then be put back, because its lambda holds a pointer to this fixture.
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    TBancCompta FBanc;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    // Stays null until the factory is called, hence the ASSERT in the tests before it is used.
    TSynchroCapture* Synchro = nullptr;
    QString Capture;
};

TEST_F(SynchroniserEcritureLocaleX, RunSynchroneDerriereSaFenetreDAttente)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    Capture = kwetest::OutputDir() + QStringLiteral("/synchro_attente.png");
    // With false the run is over when the call returns, so the results can be checked at once.
    G->Synchroniser(false, G->Ecriture().ECR_CODE);
    ASSERT_NE(Synchro, nullptr);
    EXPECT_TRUE(Synchro->FenetreVue);
    EXPECT_EQ(Synchro->CodeCapture, 0);
    EXPECT_GT(G->ObtenirEcrCodeDistant(-4), 0);
}

TEST_F(SynchroniserEcritureLocaleX, BoiteDErreurDUnRunEnThread)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    sqlite3* b = nullptr;
    // The trigger is set through a separate SQLite connection to the same file. It is stored in
    // the schema, so it also acts on the connection of the run.
    ASSERT_EQ(sqlite3_open(FBanc.BaseDossier().Fichier().toUtf8().constData(), &b), SQLITE_OK);
    // Each insertion of an entry line is aborted, which makes the run fail part way through its
    // writing.
    ASSERT_EQ(sqlite3_exec(b, "CREATE TRIGGER REFUS_LIGNE BEFORE INSERT ON LIGNE_ECRITURE "
                              "BEGIN SELECT RAISE(ABORT, 'ligne refusée par la base'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(b);
    TBoiteVue vue;
    // Armed before the run starts, since the error box is modal and has to be answered while this
    // test is pumping events.
    RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/synchro_erreur_thread.png"), QStringLiteral("Return"));
    G->Synchroniser(true, -4);
    QElapsedTimer t;
    t.start();
    // The main thread must keep handling events for the box to appear. The loop ends when the run
    // leaves ttesEnCours, or after 30 seconds so that a stuck run fails instead of hanging.
    while (G->ObtenirAvancementSynchro(-4).Etat == ttesEnCours && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(vue.Attendre());
    ASSERT_NE(Synchro, nullptr);
    // Only the prefix with the thread's number is compared; the full text is printed if it
    // differs.
    EXPECT_TRUE(vue.Texte.startsWith(QStringLiteral("Erreur thread (%1) : ").arg(Synchro->ThreadIdEnCours())))
        << vue.Texte.toStdString();
    EXPECT_EQ(vue.CodeCapture, 0);
    // The entry is still in the local table after the failure, so a refused run does not lose it.
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 1);
}

}  // namespace
