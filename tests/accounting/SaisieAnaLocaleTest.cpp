// The analytic split window handed over to the real memory entry builder, on the builder's own
// dossier base: the split typed by keyboard lands in the builder's line, and the builder's
// synchronisation is started only for an entry already stored when the opener asks for it.
#include "BancGenererEcritureLocale.h"
#include "BancSaisieAnaLocale.h"
#include "accounting/U_Comptabilite.h"
#include "accounting/fenetres/analytique/F_SaisieAna.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "tests/accounting/RunTenantLeDossier.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/GuetFenetre.h"
#include "tests/fixtures/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QTableWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

[[maybe_unused]] constexpr auto& XDoLocale = kwecomptax::XDoTool;

[[maybe_unused]] constexpr auto& CaptureLocale = kwecomptax::CaptureEcran;

// Records the runs the builder starts instead of writing the base.
class TSynchroNotee : public ISynchroniserEcritureLocale {
public:
    TSynchroNotee(const TRemiseSynchroEcritureLocale& R, QStringList& Runs) : FRemise(R), FRuns(Runs) {}
    void Executer() override
    {
        FRuns << QStringLiteral("%1 %2").arg(FRemise.Asynchrone ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(FRemise.EcrCode);
    }
    TAvancementSynchro ObtenirAvancementSynchro() override { return {}; }
    int ObtenirEcrCodeDistant(int EcrCode) override { return EcrCode; }
    int ObtenirLeCodeDistant(int LeCode) override { return LeCode; }
    void AttendreFin() override {}

private:
    TRemiseSynchroEcritureLocale FRemise;
    QStringList& FRuns;
};

struct CasSaisieAnaLocale {
    const char* Nom;
    bool Stockee;   // the stored entry 5 loaded, else a new entry
    bool Synchronisation;
    QStringList Attendu;   // the synchroniser runs started
};
KWE_CAS_NOMME(CasSaisieAnaLocale, Nom)

class SaisieAnaLocale : public ::testing::TestWithParam<CasSaisieAnaLocale> {
protected:
    SaisieAnaLocale() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierSaisieAnaLocale())
    {
        OuvrirDossierSaisieAnaLocale(FBanc);
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale(
            [this](const TRemiseSynchroEcritureLocale& R) { return std::make_unique<TSynchroNotee>(R, Runs); });
        G = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        G->SetListMsgGen(&Messages);
        G->SetAnalytique(false);
        FFenetre = std::make_unique<TFormSaisieAna>();
    }
    ~SaisieAnaLocale() override
    {
        FFenetre.reset();
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
        DataModuleBDDCompta()->TableSECTION_ANA()->Close();
    }
    // The builder's list of line 0 as "N1 debit/credit".
    QStringList Liste() const
    {
        QStringList r;
        const TLigneEcriture l = G->Lignes(0);
        for (int i = 0; l.ListeAnalytique && i < l.ListeAnalytique->Count(); ++i) {
            const TAnalytique a = l.ListeAnalytique->Analytique(i);
            r << QStringLiteral("%1 %2/%3").arg(a.ANA_N1, CurrToStr(a.ANA_DEB), CurrToStr(a.ANA_CRE));
        }
        return r;
    }
    QStringList RangeesDossier(int LeCode)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                      QStringLiteral("SELECT ANA_N1, ANA_DEB_ORG FROM ANALYTIQUE WHERE LE_CODE = %1 ORDER BY ANA_CODE")
                                          .arg(LeCode));
        QStringList r;
        for (; !q->Eof(); q->Next())
            r << QStringLiteral("%1 %2").arg(q->Fields()[0]->AsString(), CurrToStr(q->Fields()[1]->AsCurrency()));
        return r;
    }
    // Shows the window on line 0 of the builder and stores section A by keyboard, then "Valider".
    bool SaisirSectionA()
    {
        FFenetre->SetGenererEcritureAna(G.get());
        FFenetre->IndexLgnGE = 0;
        bool forcee = false;
        kwetest::TScenarioX scenario(QStringLiteral("saisie-ana-section-a"),
                                     {kwetest::QuandModale<TFormSaisieAna>(QStringLiteral("the split window"), [&](TFormSaisieAna& f) {
                                         forcee = !TaperSectionA(f);
                                     })});
        FFenetre->ShowModal();
        EXPECT_TRUE(scenario.Reussi());
        return !forcee;
    }
    // Section A stored by keyboard in the window shown, then "Valider"; false when the window
    // stayed open (it is then hidden).
    static bool TaperSectionA(TFormSaisieAna& Fenetre)
    {
        Fenetre.activateWindow();
        QApplication::setActiveWindow(&Fenetre);
        // A new entry opens empty, the stored one with its split: section A replaces it.
        for (int i = 0; i < 3 && Fenetre.NbLignesAna() > 0; ++i) {
            Fenetre.GrilleAna->setCurrentCell(0, 0);
            Fenetre.ActionSupprimer->trigger();
        }
        Fenetre.EditListeN1->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(Fenetre.EditListeN1, QStringLiteral("A"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(Fenetre.focusWidget(), Qt::Key_Return);
        QTest::mouseClick(Fenetre.BitBtnValider, Qt::LeftButton);
        if (!Fenetre.isVisible())
            return true;
        Fenetre.QDialog::setVisible(false);
        return false;
    }

    TBancCompta FBanc;
    QStringList Messages;
    QStringList Runs;
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::unique_ptr<TGenererEcritureLocale> G;
    std::unique_ptr<TFormSaisieAna> FFenetre;
};

TEST_P(SaisieAnaLocale, SynchroniseSeulementUneEcritureStockee)
{
    const CasSaisieAnaLocale& c = GetParam();
    if (c.Stockee) {
        G->ChargerEcriture(5, false);
    } else {
        ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        ASSERT_EQ(G->_AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(100), Currency(),
                                   QStringLiteral("607000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                   QString(), QString(), false, Currency(), QString(), QString()),
                  eeOk);
    }
    FFenetre->SetSynchronisationAFaire(c.Synchronisation);
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    EXPECT_TRUE(SaisirSectionA());
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0")});
    EXPECT_EQ(Runs, c.Attendu);
    // The window leaves the base to the builder's synchronisation.
    EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("C 100")});
}

INSTANTIATE_TEST_SUITE_P(Locaux, SaisieAnaLocale,
                         ::testing::Values(CasSaisieAnaLocale{"EcritureNouvelle", false, true, {}},
                                           CasSaisieAnaLocale{"SynchronisationNonDemandee", true, false, {}},
                                           CasSaisieAnaLocale{"EcritureStockee", true, true, {QStringLiteral("false 5")}}),
                         kwetest::NomDuCas());

// The split of the stored line 10 changed in the window by the direct builder, which writes the
// dossier, while a run of this process in its thread holds the dossier file for two seconds: the
// window's save waits for the run behind the waiting window and stores section A; with a bound of
// 300 ms it gives up before the run ends, says in words what it waited for, stays open, and the
// stored split (section C) stays whole.
class SaisieAnaPendantUnRun : public SaisieAnaLocale {
protected:
    SaisieAnaPendantUnRun() { InitialiserTourEcritureDossier(); }
    ~SaisieAnaPendantUnRun() override
    {
        TerminerTourEcritureDossier();
        DefinirAttenteMaxTourEcriture(FBorne);
    }
    void Ventiler(bool Abandonne)
    {
        TGenererEcriture directe;
        directe.SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        directe.ChargerEcriture(5, false);
        kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
        if (Abandonne)
            DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(300));
        // Held until the save has returned when it must give up first.
        TRunTenantLeDossier run(FBanc.BaseDossier().Fichier(), Abandonne ? kwetest::KDelaiGenereuxMs : 2000);
        ASSERT_TRUE(run.Pret());
        FFenetre->SetGenererEcritureAna(&directe);
        FFenetre->IndexLgnGE = 0;
        bool fermee = false;
        kwetest::TGuetFenetre guet(QStringLiteral("FormAttente"));
        QElapsedTimer t;
        t.start();
        {
            kwetest::TScenarioX scenario(QStringLiteral("saisie-ana-pendant-un-run"),
                                         {kwetest::QuandModale<TFormSaisieAna>(QStringLiteral("the split window"),
                                                                               [&](TFormSaisieAna& f) { fermee = TaperSectionA(f); })});
            FFenetre->ShowModal();
            EXPECT_TRUE(scenario.Reussi());
        }
        const qint64 attente = t.elapsed();
        const bool runEnCours = run.Tient();
        guet.Arreter();
        run.Relacher();
        run.Attendre();
        EXPECT_FALSE(run.FErreur);
        EXPECT_TRUE(guet.Vue());
        const QString dit = boites.Messages.join(QLatin1Char('|'));
        if (Abandonne) {
            EXPECT_FALSE(fermee);
            EXPECT_TRUE(runEnCours) << "gave up while the run still held the file";
            // The file held by this workstation's run: said so, in words.
            EXPECT_EQ(boites.Messages.value(boites.Messages.size() - 1),
                      QStringLiteral("Enregistrement de la ventilation analytique impossible : la synchronisation de ce poste est "
                                     "toujours en cours après 1 seconde ! Rien n'a été enregistré, réessayez plus tard."))
                << dit.toStdString();
            EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("C 100")});
        } else {
            EXPECT_TRUE(fermee);
            EXPECT_GE(attente, 1000);
            EXPECT_FALSE(dit.contains(QStringLiteral("impossible"))) << dit.toStdString();
            EXPECT_EQ(RangeesDossier(10), QStringList{QStringLiteral("A 100")});
        }
        EXPECT_FALSE(TTourEcritureDossier::Tenu());
    }
    const std::chrono::milliseconds FBorne = AttenteMaxTourEcriture();
};

TEST_F(SaisieAnaPendantUnRun, AttendDerriereLaFenetreEtEnregistre) { Ventiler(false); }

TEST_F(SaisieAnaPendantUnRun, AbandonneEnMotsSansRienEcrire) { Ventiler(true); }

// The memory builder showing the window itself on its new line on 607000, through the window the
// accounting start-up registers (the bench removes it at its end): the program's one window, made
// by the form factory, takes section A typed there, and the new entry starts no synchronisation.
class SaisieAnaLocaleOuverteParLeGenerateur : public SaisieAnaLocale {};

TEST_F(SaisieAnaLocaleOuverteParLeGenerateur, LaFenetreDuProgrammeRemplitLaLigne)
{
    InitialiserComptabilite();
    G->SetAnalytique(true);
    G->SetAfficherSaisieAna(true);
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    kwetest::RepondeurBoites boites(QStringLiteral("Oui"));
    int fenetres = 0;
    bool partagee = false, fermee = false;
    kwetest::TScenarioX scenario(QStringLiteral("saisie-ana-programme"),
                                 {kwetest::QuandModale<TFormSaisieAna>(QStringLiteral("the program's split window"), [&](TFormSaisieAna& f) {
                                     ++fenetres;
                                     partagee = &f == FormSaisieAna;
                                     fermee = TaperSectionA(f);
                                 })});
    EXPECT_EQ(G->_AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(100), Currency(),
                               QStringLiteral("607000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                               QString(), QString(), false, Currency(), QString(), QString()),
              eeOk);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(fenetres, 1);
    EXPECT_TRUE(partagee);
    EXPECT_TRUE(fermee);
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0")});
    EXPECT_TRUE(Runs.isEmpty()) << Runs.join(QLatin1Char('|')).toStdString();
}

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb): the window opened on the
// real builder's new line, section A typed by xdotool with Enter through "Montant", closed by "+".
class SaisieAnaLocaleX : public SaisieAnaLocale {};

TEST_F(SaisieAnaLocaleX, SectionTapeeEtFermeeAuClavier)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    ASSERT_EQ(G->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(G->_AjouterLigne(5, QStringLiteral("F123"), QString(), QStringLiteral("Fournitures"), Currency(100), Currency(),
                               QStringLiteral("607000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(),
                               QString(), false, Currency(), QString(), QString()),
              eeOk);
    FFenetre->SetGenererEcritureAna(G.get());
    FFenetre->IndexLgnGE = 0;
    Currency soldeAvantFermeture = Currency(-1);
    kwetest::TScenarioX scenario(QStringLiteral("saisie-ana-locale"), {{QStringLiteral("the split window active, then section A typed"),
                                                                        [&] { return FFenetre->isActiveWindow() && QApplication::activeModalWidget() == FFenetre.get(); },
                                                                        [&] {
        FFenetre->EditListeN1->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return FFenetre->EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs));
        for (const QString& t : {QStringLiteral("=a"), QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")}) {
            if (t.startsWith(QLatin1Char('=')))
                XDoLocale({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), t.mid(1)});
            else
                XDoLocale({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), t});
            QTest::qWait(150);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return FFenetre->Solde() == Currency(); }, kwetest::KDelaiGenereuxMs));
        soldeAvantFermeture = FFenetre->Solde();
        CaptureLocale(QStringLiteral("saisie-ana-locale-complete.png"));
        XDoLocale({QStringLiteral("key"), QStringLiteral("plus")});
    }}});
    EXPECT_EQ(FFenetre->ShowModal(), int(mrOk));
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(soldeAvantFermeture, Currency());
    EXPECT_EQ(Liste(), QStringList{QStringLiteral("A 100/0")});
    EXPECT_TRUE(Runs.isEmpty());
}

}  // namespace
