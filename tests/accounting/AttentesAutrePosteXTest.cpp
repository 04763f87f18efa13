// Waits for a dossier file that another workstation holds (a second process holding its write
// transaction, as its synchronisation run does), under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), the windows driven by xdotool: the account
// window's save, the analytic split window's save and a data window's table post (the units
// window) at this workstation; closing the entry window, and loading an entry, while this
// workstation's run waits for the other workstation. Each waits behind the waiting window, shown
// at once, the main thread's events going on meanwhile (the ticks of its timer), and stores once
// the other workstation is done; given up with Escape, nothing is written, the window keeps what
// was typed and a message says what was waited for (after which the other workstation is let go,
// and where the window saves again, that save stores).
// The other workstation holds the file from before the action until 1.5 s after the waiting
// window is seen, or until the give-up (a guard of minutes apart): the wait shows the same thing
// over 1.5 s as over minutes, and five such cases cost seconds, not minutes. Screenshots of each
// waiting window and each message go to the test's output folder.
#include "BancGenererEcritureLocale.h"
#include "BancSaisieAnaLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/fenetres/analytique/F_SaisieAna.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/F_Unite.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "forms/F_Attente.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/AutrePosteX.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;
using kwecomptax::TAutrePoste;
using kwecomptax::TGuetAttente;

const QString KIndicationAbandon = QStringLiteral("\nÉchap pour abandonner.");
const QString KTexteAutrePoste = QStringLiteral("Attente d'un autre poste, qui enregistre dans le dossier...") + KIndicationAbandon;
const QString KTexteRunQuiAttend =
    QStringLiteral("Attente de la synchronisation de ce poste, qui attend elle-même un autre poste...") + KIndicationAbandon;

// Through the X server.
int CliquerAP(QWidget* W)
{
    const QPoint p = W->mapToGlobal(W->rect().center());
    const int r = kwetest::XDoTool(
        {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(200);
    return r;
}

int TaperAP(const QString& Texte)
{
    const int r = kwetest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), Texte});
    QTest::qWait(200);
    return r;
}

int TouchesAP(const QStringList& Touches)
{
    const int r = kwetest::XDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + Touches);
    QTest::qWait(200);
    return r;
}

// What one case saw.
struct TVuAutrePoste {
    TGuetAttente* Guet = nullptr;
    int CaptureAttente = -1;
    QString Message;            // the message once given up
    int CaptureMessage = -1;
    bool AttenteTerminee = false;   // the scenario of the wait ran whole
    bool Stocke = false;            // what the window saves is in the dossier (checked by the case)
    bool SaisieGardee = false;      // given up: the window still open with what was typed
    QString Detail;                 // what the case read, for a failure
};

// The scenario of the wait armed before Action (which starts it through the X server), waited
// for after: the waiting window, then, when given up (Abandon: the keys), the message answered
// with Return.
void AttendreAutrePoste(TVuAutrePoste& Vu, TGuetAttente& Guet, TAutrePoste& Poste, const QString& Abandon, const QString& Nom,
                        const std::function<void()>& Action)
{
    Vu.Guet = &Guet;
    std::vector<kwetest::TEtapeX> etapes{
        kwecomptax::QuandFenetreAttente(Guet, Poste, Abandon, QStringLiteral("attente-%1.png").arg(Nom), &Vu.CaptureAttente)};
    if (!Abandon.isEmpty())
        etapes.push_back(kwetest::QuandBoiteAuClavier(QStringLiteral("the message of the wait given up"), QStringLiteral("Return"),
                                                      &Vu.Message, kwetest::OutputDir() + QStringLiteral("/abandon-%1.png").arg(Nom),
                                                      &Vu.CaptureMessage));
    kwetest::TScenarioX scenario(QStringLiteral("attente-%1").arg(Nom), std::move(etapes));
    Action();
    Vu.AttenteTerminee = scenario.Attendre();
}

// The other workstation and the accounting start-up's waits for the dossier.
class TAttentesDuDossier {
public:
    explicit TAttentesDuDossier(const QString& Fichier, const QString& Dossier) : Poste(Fichier, Dossier)
    {
        InitialiserTourEcritureDossier();
    }
    ~TAttentesDuDossier() { TerminerTourEcritureDossier(); }
    TAutrePoste Poste;
};

// ---- The account window ----

TVuAutrePoste CompteAutrePoste(const QString& Abandon, TGuetAttente& Guet)
{
    const bool Abandonner = !Abandon.isEmpty();
    TVuAutrePoste vu;
    kwemodifcompte::BancModifCompte b;
    TAttentesDuDossier attentes(b.FBanc.BaseDossier().Fichier(), b.FBanc.Racine());
    EXPECT_TRUE(attentes.Poste.Pret());
    b.Executer(QString(), true, [&](TFormModifCompte& f) {
        QTest::qWait(300);
        f.activateWindow();
        CliquerAP(f.EditCompte);
        TaperAP(QStringLiteral("411900"));
        TouchesAP({QStringLiteral("Tab")});
        TaperAP(QStringLiteral("Client attente"));
        AttendreAutrePoste(vu, Guet, attentes.Poste, Abandon, QStringLiteral("compte"), [&] { CliquerAP(f.BitBtnOk); });
        if (Abandonner) {
            QTest::qWait(200);
            vu.SaisieGardee = f.isVisible() && f.DBEditCPT_LIB->text() == QStringLiteral("Client attente")
                              && f.EditCompte->text().startsWith(QStringLiteral("4119"));
            vu.Detail = f.EditCompte->text() + QLatin1Char('/') + f.DBEditCPT_LIB->text();
            vu.Stocke = b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_LIB = \"Client attente\"")) != QStringLiteral("0");
            attentes.Poste.Terminer();
            // Saved again once the other workstation is done: stored.
            CliquerAP(f.BitBtnOk);
        }
        QTest::qWaitFor([&] { return !f.isVisible(); }, kwetest::KDelaiGenereuxMs);
    });
    const bool stocke = b.Valeur(QStringLiteral("SELECT COUNT(*) FROM COMPTE WHERE CPT_LIB = \"Client attente\"")) == QStringLiteral("1");
    if (!Abandonner)
        vu.Stocke = stocke;
    else if (!stocke)
        vu.Detail += QStringLiteral(" / not stored on the second save");
    return vu;
}

// ---- The analytic split window ----

TVuAutrePoste AnalytiqueAutrePoste(const QString& Abandon, TGuetAttente& Guet)
{
    const bool Abandonner = !Abandon.isEmpty();
    TVuAutrePoste vu;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DossierSaisieAnaLocale());
    OuvrirDossierSaisieAnaLocale(banc);
    const auto rangees = [&] {
        return TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT ANA_N1 & \" \" & ANA_DEB_ORG FROM ANALYTIQUE WHERE "
                                                                      "LE_CODE = 10"));
    };
    {
        // The direct builder on the stored entry 5: its line 10 is split on C.
        TGenererEcriture directe;
        directe.SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        directe.ChargerEcriture(5, false);
        TAttentesDuDossier attentes(banc.BaseDossier().Fichier(), banc.Racine());
        EXPECT_TRUE(attentes.Poste.Pret());
        TFormSaisieAna fenetre;
        fenetre.SetGenererEcritureAna(&directe);
        fenetre.IndexLgnGE = 0;
        kwetest::TScenarioX scenario(
            QStringLiteral("ventilation-autre-poste"),
            {kwetest::QuandModale<TFormSaisieAna>(QStringLiteral("the split window"), [&](TFormSaisieAna& f) {
                f.activateWindow();
                QTest::qWaitForWindowActive(&f, kwetest::KDelaiGenereuxMs);
                {
                    // C gives way to A (the question of the deletion answered Yes).
                    kwetest::RepondeurBoites oui(QStringLiteral("Oui"));
                    f.GrilleAna->setCurrentCell(0, 0);
                    f.ActionSupprimer->trigger();
                    QTest::qWaitFor([&] { return f.NbLignesAna() == 0; }, kwetest::KDelaiGenereuxMs);
                }
                f.EditListeN1->setFocus();
                QTest::qWaitFor([&] { return f.EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs);
                TaperAP(QStringLiteral("a"));
                TouchesAP({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});
                QTest::qWaitFor([&] { return f.NbLignesAna() == 1 && f.Solde() == Currency(); }, kwetest::KDelaiGenereuxMs);
                AttendreAutrePoste(vu, Guet, attentes.Poste, Abandon, QStringLiteral("ventilation"),
                                   [&] { CliquerAP(f.BitBtnValider); });
                if (Abandonner) {
                    QTest::qWait(200);
                    const QTableWidgetItem* section = f.GrilleAna->item(0, 0);
                    vu.SaisieGardee = f.isVisible() && f.NbLignesAna() == 1 && section && section->text() == QStringLiteral("A");
                    vu.Detail = QStringLiteral("%1 lines, %2").arg(f.NbLignesAna()).arg(section ? section->text() : QString());
                    vu.Stocke = rangees() != QStringLiteral("C 100");
                    attentes.Poste.Terminer();
                    CliquerAP(f.BitBtnValider);
                }
                QTest::qWaitFor([&] { return !f.isVisible(); }, kwetest::KDelaiGenereuxMs);
                if (f.isVisible())
                    f.QDialog::setVisible(false);
            })});
        fenetre.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
    }
    const bool stocke = rangees() == QStringLiteral("A 100");
    if (!Abandonner)
        vu.Stocke = stocke;
    else if (!stocke)
        vu.Detail += QStringLiteral(" / not stored on the second save: ") + rangees();
    DataModuleBDDCompta()->TableSECTION_ANA()->Close();
    return vu;
}

// ---- A data window's table post: the units window ----

TVuAutrePoste UniteAutrePoste(const QString& Abandon, TGuetAttente& Guet)
{
    const bool Abandonner = !Abandon.isEmpty();
    TVuAutrePoste vu;
    TBancCompta banc(DescriptionComptaCabinetCycles(), DescriptionDossierComptes());
    banc.OuvrirDossierCompta();
    const auto libelle = [&] {
        return TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT UN_LIB FROM UNITE WHERE UN_CODE = \"KG\""));
    };
    const QString avant = libelle();
    {
        TAttentesDuDossier attentes(banc.BaseDossier().Fichier(), banc.Racine());
        EXPECT_TRUE(attentes.Poste.Pret());
        // What the window's close query raises goes where the program shows it.
        const kwecomptax::TAffichageErreursProgramme affichage;
        TFormUnite fenetre;
        kwetest::TScenarioX scenario(
            QStringLiteral("unite-autre-poste"), {kwetest::QuandVisible(QStringLiteral("the unit window"), fenetre, [&] {
                QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs);
                auto* edit = fenetre.findChild<QLineEdit*>(QStringLiteral("DBEditLibelle"));
                CliquerAP(edit);
                TouchesAP({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
                TaperAP(QStringLiteral("Kilo attente"));
                auto* fermer = fenetre.findChild<QPushButton*>(QStringLiteral("BitBtnFermer"));
                AttendreAutrePoste(vu, Guet, attentes.Poste, Abandon, QStringLiteral("unite"), [&] { CliquerAP(fermer); });
                if (Abandonner) {
                    QTest::qWait(200);
                    vu.SaisieGardee = fenetre.isVisible() && edit->text() == QStringLiteral("Kilo attente");
                    vu.Detail = edit->text();
                    vu.Stocke = libelle() != avant;
                    attentes.Poste.Terminer();
                    CliquerAP(fermer);
                }
                QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs);
                if (fenetre.isVisible())
                    fenetre.SetModalResult(mrAbort);
            })});
        fenetre.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
    }
    const bool stocke = libelle() == QStringLiteral("Kilo attente");
    if (!Abandonner)
        vu.Stocke = stocke;
    else if (!stocke)
        vu.Detail += QStringLiteral(" / not stored on the second save: ") + libelle();
    return vu;
}

// ---- The entry window while this workstation's run waits for the other one ----

// The run bound to the test's dossier.
class TSynchroAutrePoste : public TSynchroniserEcritureLocale {
public:
    TSynchroAutrePoste(const TRemiseSynchroEcritureLocale& R, const kwebases::TBaseConstruite& Base)
        : TSynchroniserEcritureLocale(R), FBase(Base)
    {
    }
    void LierBaseSynchro(TKWEDataBase& Base) override { FBase.Lier(Base, Base.DatabaseName()); }

private:
    const kwebases::TBaseConstruite& FBase;
};

// Stands for a family program's entry window: it owns the memory builder; "Charger" loads the
// entry of CodeACharger; asked to close, it first waits for the builder's runs, and a wait given
// up keeps it open, the reason shown, as the program's windows show a refusal.
class TFenetreSaisieAutrePoste : public TFicheBDD {
public:
    explicit TFenetreSaisieAutrePoste(TGenererEcritureLocale& G) : FG(G)
    {
        setObjectName(QStringLiteral("FormSaisieEcritureAutrePoste"));
        setWindowTitle(QStringLiteral("Saisie"));
        auto* disposition = new QVBoxLayout(this);
        BitBtnCharger = new QPushButton(QStringLiteral("&Charger"), this);
        BitBtnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
        disposition->addWidget(BitBtnCharger);
        disposition->addWidget(BitBtnFermer);
        QObject::connect(BitBtnCharger, &QPushButton::clicked, this, [this] {
            try {
                FG.ChargerEcriture(CodeACharger, false);
                Charge = true;
            } catch (const EAttenteAbandonnee& e) {
                KweMessageDlg::Afficher(e.Message(), mtWarning, TMsgDlgButtons{mbOK});
            }
        });
        QObject::connect(BitBtnFermer, &QPushButton::clicked, this, &QWidget::close);
        resize(320, 120);
    }
    int CodeACharger = 0;
    bool Charge = false;
    QPushButton* BitBtnCharger = nullptr;
    QPushButton* BitBtnFermer = nullptr;

protected:
    bool DoCloseQuery() override
    {
        try {
            const TTourEcritureBase::TObjet objet(QStringLiteral("Fermeture de la saisie"));
            FG.AttendreSynchronisations();
        } catch (const EAttenteAbandonnee& e) {
            KweMessageDlg::Afficher(e.Message(), mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
        return TFicheBDD::DoCloseQuery();
    }

private:
    TGenererEcritureLocale& FG;
};

// Charger: the entry's run is waited for by "Charger" (else by closing the window).
TVuAutrePoste SaisieAutrePoste(const QString& Abandon, bool Charger, TGuetAttente& Guet)
{
    const bool Abandonner = !Abandon.isEmpty();
    TVuAutrePoste vu;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales());
    OuvrirDossierEcrituresLocales(banc);
    const TFabriqueSynchroniserEcritureLocale ancienne = DefinirFabriqueSynchroniserEcritureLocale(
        [&](const TRemiseSynchroEcritureLocale& R) { return std::make_unique<TSynchroAutrePoste>(R, banc.BaseDossier()); });
    const auto stockee = [&] {
        return TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE l, ECRITURE e WHERE "
                                                                      "l.ECR_CODE = e.ECR_CODE AND e.ECR_REF = \"ATTENTE\""));
    };
    {
        TAttentesDuDossier attentes(banc.BaseDossier().Fichier(), banc.Racine());
        EXPECT_TRUE(attentes.Poste.Pret());
        auto g = std::make_unique<TGenererEcritureLocale>(tmgeMonoEcriture);
        g->SetMethodeErreurEcriture([](TErreurEcriture& e) {
            if (e == eeSupN)
                e = eeOk;
        });
        EXPECT_EQ(g->InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("ATTENTE"), QString(),
                                  TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (const auto& [cpt, deb, cre] : {std::tuple{"607000", 10, 0}, std::tuple{"401100", 0, 10}})
            EXPECT_EQ(g->_AjouterLigne(10, QString(), QString(), QStringLiteral("Libellé"), Currency(deb), Currency(cre),
                                       QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                       QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(g->Valider(false), eeOk);
        const int code = g->Ecriture().ECR_CODE;
        // This workstation's run in its thread, which waits for the other workstation.
        g->Synchroniser(true, code);
        EXPECT_TRUE(QTest::qWaitFor([] { return AttenteAutrePosteEnCours(); }, kwetest::KDelaiGenereuxMs));
        TFenetreSaisieAutrePoste fenetre(*g);
        fenetre.CodeACharger = code;
        const int avant = g->Ecriture().ECR_CODE;
        const QString nom = Charger ? QStringLiteral("chargement") : QStringLiteral("fermeture-saisie");
        kwetest::TScenarioX scenario(nom, {kwetest::QuandVisible(QStringLiteral("the entry window"), fenetre, [&] {
                                         QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs);
                                         QPushButton* bouton = Charger ? fenetre.BitBtnCharger : fenetre.BitBtnFermer;
                                         AttendreAutrePoste(vu, Guet, attentes.Poste, Abandon, nom, [&] { CliquerAP(bouton); });
                                         if (Abandonner) {
                                             QTest::qWait(200);
                                             vu.SaisieGardee = fenetre.isVisible() && !fenetre.Charge && g->Ecriture().ECR_CODE == avant;
                                             vu.Detail = QStringLiteral("entry %1").arg(g->Ecriture().ECR_CODE);
                                             attentes.Poste.Terminer();
                                             vu.Stocke = false;
                                             CliquerAP(bouton);
                                         }
                                         if (Charger) {
                                             QTest::qWaitFor([&] { return fenetre.Charge; }, kwetest::KDelaiGenereuxMs);
                                             if (!fenetre.Charge)
                                                 vu.Detail += QStringLiteral(" / not loaded");
                                             CliquerAP(fenetre.BitBtnFermer);
                                         }
                                         QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs);
                                         if (fenetre.isVisible())
                                             fenetre.SetModalResult(mrAbort);
                                     })});
        fenetre.ShowModal();
        EXPECT_TRUE(scenario.Reussi());
        if (Charger && fenetre.Charge && g->Ecriture().ECR_CODE <= 0)
            vu.Detail += QStringLiteral(" / loaded without its real code");
        g.reset();
    }
    DefinirFabriqueSynchroniserEcritureLocale(ancienne);
    const bool stocke = stockee() == QStringLiteral("2");
    if (!Abandonner)
        vu.Stocke = stocke;
    else if (!stocke)
        vu.Detail += QStringLiteral(" / the run not stored once the other workstation was done");
    return vu;
}

struct CasAttenteAutrePoste {
    const char* Nom;
    std::function<TVuAutrePoste(const QString&, TGuetAttente&)> Executer;
    const char* Abandon;   // the keys that give the wait up; none: it is waited for
    QString Texte;     // the waiting window's message
    QString Message;   // the message once given up (its start for the account's number)
};
KWE_CAS_NOMME(CasAttenteAutrePoste, Nom)

class AttentesAutrePosteX : public ::testing::TestWithParam<CasAttenteAutrePoste> {};

TEST_P(AttentesAutrePosteX, FenetreDAttenteThreadPrincipalVivantEtAbandon)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    const CasAttenteAutrePoste& c = GetParam();
    TGuetAttente guet;
    const QString abandon = QString::fromLatin1(c.Abandon);
    const TVuAutrePoste vu = c.Executer(abandon, guet);
    ::testing::Test::RecordProperty("delai_fenetre_ms", int(guet.DelaiFenetreMs));
    ::testing::Test::RecordProperty("ecart_max_ms", int(guet.EcartMaxMs));
    std::cout << "[ mesure  ] " << c.Nom << " : fenêtre d'attente après " << guet.DelaiFenetreMs
              << " ms, plus long arrêt du fil principal pendant l'attente " << guet.EcartMaxMs << " ms" << std::endl;
    EXPECT_TRUE(vu.AttenteTerminee);
    EXPECT_TRUE(guet.Vue);
    // Within a second (measured on the main thread's own ticks, with room for a loaded machine).
    EXPECT_LT(guet.DelaiFenetreMs, 2000);
    EXPECT_LT(guet.EcartMaxMs, 2000);
    EXPECT_EQ(guet.Titre, QStringLiteral("Patientez"));
    EXPECT_EQ(guet.Texte, c.Texte);
    EXPECT_TRUE(guet.TexteEntier) << guet.Texte.toStdString();
    if (vu.CaptureAttente != 0)
        std::cout << "screenshot of the waiting window not made (" << vu.CaptureAttente << ")" << std::endl;
    if (!abandon.isEmpty()) {
        EXPECT_TRUE(vu.Message.startsWith(c.Message)) << vu.Message.toStdString();
        EXPECT_TRUE(vu.SaisieGardee) << vu.Detail.toStdString();
        EXPECT_FALSE(vu.Stocke) << vu.Detail.toStdString();
        if (vu.CaptureMessage != 0)
            std::cout << "screenshot of the message not made (" << vu.CaptureMessage << ")" << std::endl;
    } else {
        EXPECT_TRUE(vu.Message.isEmpty()) << vu.Message.toStdString();
        EXPECT_TRUE(vu.Stocke) << vu.Detail.toStdString();
    }
    EXPECT_FALSE(vu.Detail.contains(QStringLiteral(" / "))) << vu.Detail.toStdString();
}

const QString KRienEnregistre = QStringLiteral(" Rien n'a été enregistré, réessayez plus tard.");

INSTANTIATE_TEST_SUITE_P(
    Fenetres, AttentesAutrePosteX,
    ::testing::Values(
        CasAttenteAutrePoste{"CompteAttend", &CompteAutrePoste, "", KTexteAutrePoste, QString()},
        CasAttenteAutrePoste{"CompteAbandonne", &CompteAutrePoste, "Escape", KTexteAutrePoste,
                             QStringLiteral("Enregistrement du compte \"4119")},
        CasAttenteAutrePoste{"VentilationAttend", &AnalytiqueAutrePoste, "", KTexteAutrePoste, QString()},
        CasAttenteAutrePoste{"VentilationAbandonne", &AnalytiqueAutrePoste, "Escape", KTexteAutrePoste,
                             QStringLiteral("Enregistrement de la ventilation analytique impossible : vous avez abandonné l'attente "
                                            "d'un autre poste, qui enregistrait dans le dossier.")
                                 + KRienEnregistre},
        CasAttenteAutrePoste{"UniteAttend", &UniteAutrePoste, "", KTexteAutrePoste, QString()},
        // The window manager's close (Alt+F4) gives the wait up as Escape does.
        CasAttenteAutrePoste{"UniteAbandonneParFermeture", &UniteAutrePoste, "alt+F4", KTexteAutrePoste,
                             QStringLiteral("Enregistrement impossible : vous avez abandonné l'attente d'un autre poste, qui "
                                            "enregistrait dans le dossier.")
                                 + KRienEnregistre},
        CasAttenteAutrePoste{"FermetureSaisieAttend", [](const QString& A, TGuetAttente& G) { return SaisieAutrePoste(A, false, G); },
                             "", KTexteRunQuiAttend, QString()},
        CasAttenteAutrePoste{"FermetureSaisieAbandonne",
                             [](const QString& A, TGuetAttente& G) { return SaisieAutrePoste(A, false, G); }, "Escape",
                             KTexteRunQuiAttend,
                             QStringLiteral("Fermeture de la saisie impossible : vous avez abandonné l'attente de la synchronisation "
                                            "de ce poste, qui continue. Réessayez plus tard.")},
        CasAttenteAutrePoste{"ChargementAttend", [](const QString& A, TGuetAttente& G) { return SaisieAutrePoste(A, true, G); }, "",
                             KTexteRunQuiAttend, QString()},
        CasAttenteAutrePoste{"ChargementAbandonne", [](const QString& A, TGuetAttente& G) { return SaisieAutrePoste(A, true, G); },
                             "Escape", KTexteRunQuiAttend,
                             QStringLiteral("Chargement de l'écriture impossible : vous avez abandonné l'attente de la "
                                            "synchronisation de ce poste, qui continue. Réessayez plus tard.")}),
    kwetest::NomDuCas());

}   // namespace
