// The accounting progress run on real files, fed to the stand-in progress service (in process and
// over loopback): dossier 01 D1 of the accounting bench (N from 01/07/2023 to 30/06/2024) with
// entries of several origins, basket invoices, review counters, statements awaiting processing,
// review questions and a turnover grouping; the dossier's address code is the service's D001.
// Checked: what the board holds after the run, the declaration steps with their rights (VAT,
// tax return, business tax forms), nothing sent without an address code or on a replica, the
// error dialogs of a refused dossier and of a refused save, the anomalies shown together, the
// trace lines without the credential, the dossier closing feeding the board through the
// registered run, and the windows under a real X server.
#include "accounting/avancement/U_AvancementCompta.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "forms/F_Attente.h"
#include "tests/accounting_closing/BancAvancementCompta.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QWindow>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <tuple>

using namespace kwecompta;
using kwetest::TTransportOxaClient;

namespace testavancementcompta {

// Closes every modal window but the run's waiting and progress windows with the Enter key on its
// focused button, noting its class and title.
class TFermetureBoites {
public:
    TFermetureBoites()
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            const QString classe = QString::fromLatin1(w->metaObject()->className());
            if (classe == QLatin1String("TFormAttente") || classe == QLatin1String("TFormProgression"))
                return;
            if (w != FDerniere) {
                FDerniere = w;
                Fenetres << classe + QStringLiteral(": ") + w->windowTitle();
                if (Avant)
                    Avant(w);
            }
            // The closing button of an error list, else the focused button (OK).
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text() == QLatin1String("&Fermer")) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
        });
        FMinuterie.start(20);
    }
    QStringList Fenetres;
    std::function<void(QWidget*)> Avant;

private:
    QTimer FMinuterie;
    QPointer<QWidget> FDerniere;
};

class AvancementComptaTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        BancServicesOxaClientTest::SetUp();
        FBases = std::make_unique<kweavancement::TBasesAvancementCompta>(Temp.filePath(QStringLiteral("Etats")));
        // The turnover: the products under 7.
        Code("CA", "-F[7...]");

        // Entries of N: in March on AC, one default entry of two lines, an imported one and a
        // robot one; in April on VT one unverified basket invoice. A suspense account holds 100.
        Ecriture(1, "AC", 2024, 3, 0, "", true, {{"601000", 100, 0}, {"471000", 0, 0}});
        Ecriture(2, "AC", 2024, 3, 1, "", false, {{"706000", 0, 300}});
        Ecriture(3, "AC", 2024, 3, 7, "", false, {{"471000", 100, 0}});
        Ecriture(4, "VT", 2024, 4, 6, "N", false, {{"411000", 0, 0}});
        ExecuterDossier(QStringLiteral("UPDATE COMPTE SET CPT_PT_SUSPENS = TRUE, CPT_PT_REGLE = FALSE WHERE CPT_CODE = \"401000\""));
        // Review state: cycle A with two accounts not reviewed, one of them not supervised;
        // cycle B with one not reviewed and not supervised, one reviewed.
        ExecuterDossier(QStringLiteral("DELETE FROM BALANCE"));
        for (const char* l : {"(\"A1\", \"A\", \"N\", \"\")", "(\"A2\", \"A\", \"N\", \"S1\")", "(\"B1\", \"B\", \"N\", \"\")",
                              "(\"B2\", \"B\", \"O\", \"S1\")"})
            ExecuterDossier(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CYC_CODE, BAL_REV, COL_CODE_SUP) VALUES ") + QString::fromLatin1(l));
        // The products of N, reviewed and supervised.
        ExecuterDossier(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CYC_CODE, BAL_REV, COL_CODE_SUP, BAL_DEB_N, BAL_CRE_N) VALUES "
                                       "(\"706000\", \"C\", \"O\", \"S1\", 0, 300)"));
        // The products account (the balance reads the accounts of the chart).
        ExecuterDossier(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES (\"706000\", \"Ventes\")"));
        ExecuterDossier(QStringLiteral("UPDATE PARAMETRE SET PAR_FIN_EX2 = NULL"));
        KWEBdd::RafraichirTables({DataModuleBDDCompta()->TablePARAMETRE()});

        DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral("D001");
        DataModuleBDDCommun()->EnregDossier().PR_CODE = QStringLiteral("BIC");
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        oxa::DefinirIdentifiantsOxaClient(
            {CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
        // A firm working with the client service (the closing asks whether the feed applies).
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    }
    void TearDown() override
    {
        oxa::DefinirIdentifiantsOxaClient({});
        FBases.reset();
        BancServicesOxaClientTest::TearDown();
    }
    void ExecuterDossier(const QString& Sql) { kweavancement::TBasesAvancementCompta::ExecuterDossier(Sql); }
    void Code(const char* RegCode, const char* Formule) { kweavancement::TBasesAvancementCompta::Code(RegCode, Formule); }
    void Ecriture(int Code, const char* Jnl, int Annee, int Mois, int Statut, const char* Verif, bool Validee,
                  std::initializer_list<kweavancement::TLigneTest> Lignes)
    {
        FBases->Ecriture(Code, Jnl, Annee, Mois, Statut, Verif, Validee, Lignes);
    }
    // The values the board holds, each as "CodeProd AAAAMM Journal Montant DatePrevue DateRealisation" (empty
    // texts left out, the last-update value without its dates), then DateRealisation, sorted.
    QStringList Tableau()
    {
        oxa::TAvancementOxaClient lecture;
        EXPECT_TRUE(lecture.Connecter(QStringLiteral("JDUPONT"), kwetest::KMotDePasseServicesOxa, QStringLiteral("srv"), QStringLiteral("OXA")));
        EXPECT_TRUE(lecture.DefinirCodeDossier(QStringLiteral("D001")));
        QStringList l;
        for (int i = 0;; ++i) {
            const auto v = lecture.Proxy()->RecupererValeurNonSupprimeeAvecParcours(i);
            if (!v)
                break;
            QStringList champs{v->CodeProd(), v->AAAAMM(), v->Journal(), QString::number(double(v->Montant()))};
            if (v->CodeProd() != QLatin1String("DOS_MAJ_AV"))
                champs << v->DatePrevue() << v->DateRealisation();
            champs.removeAll(QString());
            l << champs.join(u' ');
        }
        l.sort();
        return l;
    }
    int Connexions() { return int(Appels(QStringLiteral("Connect")).size()); }

    std::unique_ptr<kweavancement::TBasesAvancementCompta> FBases;
};

TEST_P(AvancementComptaTest, LeTableauRecoitLesComptesDuDossier)
{
    TFermetureBoites boites;
    AlimenterTableauAvancement();
    EXPECT_TRUE(boites.Fenetres.isEmpty()) << boites.Fenetres.join(u'|').toStdString();
    QStringList attendu{
        // The March group of AC: a value per non-default origin, then the total of the lines.
        u"NBECRIMP 202403 AC 1"_qs, u"NBECRROBOT 202403 AC 1"_qs, u"NBECR 202403 AC 4"_qs,
        u"NBECRRUVUZEV 202404 VT 1"_qs, u"NBECR 202404 VT 1"_qs, u"NbRUVUzev 202404 Non vérif. 1"_qs,
        u"NB_COMPTE_SUSP 189912 1"_qs, u"NB_COMPTE_NON_REV 189912 3"_qs, u"NB_CYCLE_NON_REV 189912 2"_qs,
        u"NB_COMPTE_NON_SUP 189912 2"_qs, u"NB_CYCLE_NON_SUP 189912 2"_qs, u"NB_COMPTE_ATT 189912 1"_qs,
        u"NB_ECR_VALID 189912 1"_qs, u"NB_BQE_TRAIT 189912 2 20240531"_qs, u"NB_GRQS_TRAIT 189912 2"_qs,
        // Only the turnover grouping exists: the other key figures are 0.
        u"CLE_CA 189912 300"_qs, u"CLE_MB 189912 0"_qs, u"CLE_VA 189912 0"_qs, u"CLE_EB 189912 0"_qs, u"CLE_RN 189912 0"_qs,
        u"CLE_AUTO 189912 0"_qs, u"CLE_F_ROUL 189912 0"_qs,
        // N's end, then N-1's; the null second previous end stops the list.
        u"DATE_CLOTURE 202406 0 20240630"_qs, u"DATE_CLOTURE 202306 0 20230630"_qs, u"DOS_MAJ_AV 189912 0"_qs};
    attendu.sort();
    EXPECT_EQ(Tableau(), attendu);
}

// With the VAT and tax-return rights: regime "EM" over N and the year after it (the months
// 07/2023 to 05/2025), March 2024's due day 24 kept for the following months, the filings of D1
// read from the firm's base; the 2065 return of the close 30/06/2024 (that of 30/06/2023 is due
// before E).
TEST_P(AvancementComptaTest, LesDeclarationsPortentLeursEcheancesEtLesEnvoisDuDossier)
{
    for (const char* f : {"RETV", "CEDI"})
        KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                            QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"%1\", \"Droit\")").arg(QString::fromLatin1(f)));
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    DataModuleBDDCommun()->EnregDossier().DOS_REG = QStringLiteral("EM");
    DataModuleBDDCommun()->EnregDossier().DOS_IMP = QLatin1Char('S');
    TFermetureBoites boites;
    AlimenterTableauAvancement();
    EXPECT_TRUE(boites.Fenetres.isEmpty()) << boites.Fenetres.join(u'|').toStdString();
    const QStringList tableau = Tableau();
    QStringList tva;
    for (const QString& v : tableau)
        if (v.startsWith(QStringLiteral("TVA (3310-CA3) ")))
            tva << v.mid(15);
    ASSERT_EQ(tva.size(), 23) << tva.join(u'|').toStdString();
    for (const QString& attendu : {u"202308 0 20230815"_qs, u"202403 0 20240315"_qs, u"202404 0 20240424 20240420"_qs,
                                   u"202406 0 20240624"_qs, u"202502 0 20250224"_qs, u"202506 0 20250624"_qs})
        EXPECT_TRUE(tva.contains(attendu)) << attendu.toStdString() << " / " << tva.join(u'|').toStdString();
    QStringList liasses;
    for (const QString& v : tableau)
        if (v.startsWith(QStringLiteral("Liasse")))
            liasses << v;
    EXPECT_EQ(liasses, QStringList{u"Liasse fiscale(2065) 202410 0 20241015 20241002"_qs});
}

// With the business tax right: the forms' filing dates read from the review base, the 1332 one
// under the year's code pattern bound as a value.
TEST_P(AvancementComptaTest, LaCETLitLesDatesDesFormulaires)
{
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RTXP\", \"Droit\")"));
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    TFermetureBoites boites;
    AlimenterTableauAvancement();
    EXPECT_TRUE(boites.Fenetres.isEmpty()) << boites.Fenetres.join(u'|').toStdString();
    const QStringList tableau = Tableau();
    for (const QString& attendu : {u"1447/1447M 202404 0 20240430 20230515"_qs, u"1327/1327S 202412 0 20241231 20241210"_qs,
                                   u"1332/1332S 202412 0 20241231 20241211"_qs, u"1329AC - 2nd acompte 202309 0 20230915"_qs})
        EXPECT_TRUE(tableau.contains(attendu)) << attendu.toStdString() << " / " << tableau.join(u'|').toStdString();
}

// With the fee declaration right: the form's first row is no date and its second is before the
// limit 01/07/2021; the third, 15/09/2024, is the filing date of the declaration due 90 days
// after E (28/09/2024).
TEST_P(AvancementComptaTest, LaDAS2PrendLaPremiereDateRecevableDuFormulaire)
{
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"RDA2\", \"Droit\")"));
    DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
    TFermetureBoites boites;
    AlimenterTableauAvancement();
    EXPECT_TRUE(boites.Fenetres.isEmpty()) << boites.Fenetres.join(u'|').toStdString();
    QStringList das2;
    for (const QString& v : Tableau())
        if (v.startsWith(QStringLiteral("DAS2 ")))
            das2 << v;
    EXPECT_EQ(das2, QStringList{u"DAS2 202409 0 20240928 20240915"_qs});
}

// No statement awaiting processing: 0 due on the null date. The agricultural plan asks its own
// groupings and sends no gross margin.
TEST_P(AvancementComptaTest, SansReleveEnAttenteEtPlanAgricole)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), QStringLiteral("DELETE FROM KWE_BANQUE"));
    DataModuleBDDCommun()->EnregDossier().PR_CODE = QStringLiteral("AGR");
    TFermetureBoites boites;
    AlimenterTableauAvancement();
    const QStringList tableau = Tableau();
    EXPECT_TRUE(tableau.contains(u"NB_BQE_TRAIT 189912 0 18991230"_qs)) << tableau.join(u'|').toStdString();
    EXPECT_TRUE(tableau.contains(u"CLE_CA 189912 300"_qs));
    EXPECT_TRUE(tableau.contains(u"CLE_VA 189912 0"_qs));
    for (const QString& v : tableau)
        EXPECT_FALSE(v.startsWith(QStringLiteral("CLE_MB"))) << v.toStdString();
}

TEST_P(AvancementComptaTest, SansCodeAdresseRienNEstEnvoye)
{
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral("   ");
    AlimenterTableauAvancement();
    EXPECT_EQ(Connexions(), 0);
}

TEST_P(AvancementComptaTest, SurUneRepliqueRienNEstEnvoye)
{
    const QString avant = ParametrageCommun().RepCommun;
    ParametrageCommun().RepCommun = QStringLiteral("/srv/Replicas/Commun");
    ASSERT_TRUE(EstModeReplica());
    AlimenterTableauAvancement();
    ParametrageCommun().RepCommun = avant;
    EXPECT_EQ(Connexions(), 0);
}

TEST_P(AvancementComptaTest, UnDossierInconnuDuServiceMontreLErreurEtLaFinEstNormale)
{
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral("INCONNU");
    KWELog::DefinirSiActive(true);
    TFermetureBoites boites;
    EXPECT_NO_THROW(AlimenterTableauAvancement());
    KWELog::DefinirSiActive(false);
    ASSERT_EQ(boites.Fenetres.size(), 1) << boites.Fenetres.join(u'|').toStdString();
    EXPECT_TRUE(boites.Fenetres[0].startsWith(u"TFormMessageKWEOxaClientCom"_qs)) << boites.Fenetres[0].toStdString();
    const QString journal = JournalTexte();
    EXPECT_TRUE(journal.contains(QStringLiteral("Avancement : Connexion au dossier \"INCONNU\""))) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Fin de dialogue avec OxaClient")));
    EXPECT_TRUE(journal.contains(QStringLiteral("Avancement : Fin de l'alimentation du tableau d'avancement")));
    EXPECT_FALSE(journal.contains(QStringLiteral("Avancement : Initialisation des donn")));
    // The credential never reaches the trace.
    EXPECT_FALSE(journal.contains(kwetest::KMotDePasseServicesOxa));
    EXPECT_TRUE(journal.contains(QStringLiteral("Avancement : Connexion à la base \"OXA\" avec le collaborateur \"JDUPONT\"")));
}

TEST_P(AvancementComptaTest, LesEchecsDuServiceSontMontresEnsembleALaFin)
{
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("AjouteValeur");
    panne.Message = QStringLiteral("refus du service");
    panne.Fois = 2;
    Controle().Planifier(panne);
    QStringList lignes;
    TFermetureBoites boites;
    boites.Avant = [&](QWidget* w) {
        if (auto* f = qobject_cast<TFormIntErreurs*>(w))
            for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
                lignes << f->ListBoxErreurs()->item(i)->text();
    };
    EXPECT_NO_THROW(AlimenterTableauAvancement());
    ASSERT_EQ(boites.Fenetres.size(), 1) << boites.Fenetres.join(u'|').toStdString();
    EXPECT_EQ(boites.Fenetres[0], u"TFormIntErreurs: Anomalies rencontrées lors de la mise à jour du tableau d'avancement"_qs);
    // The last-update value and the first entry count failed; the run went on.
    EXPECT_EQ(lignes, (QStringList{u"AjouterValeur: DOS_MAJ_AV | 189912"_qs, u"AjouterValeur: NBECRIMP | 202403"_qs}));
    const QStringList tableau = Tableau();
    EXPECT_FALSE(tableau.contains(u"NBECRIMP 202403 AC 1"_qs));
    EXPECT_TRUE(tableau.contains(u"NBECR 202403 AC 4"_qs));
}

TEST_P(AvancementComptaTest, UnEnregistrementRefuseMontreLErreur)
{
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("Applique");
    panne.Genre = TPanneOxaClient::TGenre::Faux;
    panne.Message = QStringLiteral("base verrouillée");
    Controle().Planifier(panne);
    TFermetureBoites boites;
    EXPECT_NO_THROW(AlimenterTableauAvancement());
    ASSERT_EQ(boites.Fenetres.size(), 1) << boites.Fenetres.join(u'|').toStdString();
    EXPECT_TRUE(boites.Fenetres[0].startsWith(u"TFormMessageKWEOxaClientCom"_qs)) << boites.Fenetres[0].toStdString();
}

TEST_P(AvancementComptaTest, LaFermetureDuDossierAlimenteLeTableauParLeTraitementEnregistre)
{
    InitialiserClotureCompta();
    TFermetureBoites boites;
    DataModuleBDDCompta()->FermerDossier(true);
    TerminerClotureCompta();
    EXPECT_EQ(AlimentationTableauAvancement(), nullptr);
    EXPECT_TRUE(boites.Fenetres.isEmpty()) << boites.Fenetres.join(u'|').toStdString();
    EXPECT_TRUE(Tableau().contains(u"NBECR 202403 AC 4"_qs));
}

// A database error inside the steps: the dialogue is freed, its end traced, and the closing
// shows the error's own message once.
TEST_P(AvancementComptaTest, UneErreurDeBaseFinitLeDialogueEtLaFermetureLaMontre)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_REVISION"), QStringLiteral("DROP TABLE GUIDE_REVISION"));
    InitialiserClotureCompta();
    KWELog::DefinirSiActive(true);
    kwetest::RepondeurBoites boites;
    DataModuleBDDCompta()->FermerDossier(true);
    KWELog::DefinirSiActive(false);
    TerminerClotureCompta();
    ASSERT_EQ(boites.Messages.size(), 1) << boites.Messages.join(u'|').toStdString();
    EXPECT_TRUE(boites.Messages[0].startsWith(u"Une erreur s'est produite lors de la mise à jour du tableau d'avancement : \r\n"_qs));
    EXPECT_TRUE(boites.Messages[0].contains(u"GUIDE_REVISION"_qs)) << boites.Messages[0].toStdString();
    const QString journal = JournalTexte();
    EXPECT_TRUE(journal.contains(QStringLiteral("Fin de dialogue avec OxaClient")));
    EXPECT_FALSE(journal.contains(QStringLiteral("Avancement : Enregistrement des donn")));
    EXPECT_FALSE(DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected());
}

TEST_P(AvancementComptaTest, LaFermetureSansLeSuiviActifNEnvoieRien)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), QStringLiteral("UPDATE PARAMETRAGE SET PAR_AVANCEMENT = FALSE"));
    InitialiserClotureCompta();
    DataModuleBDDCompta()->FermerDossier(true);
    TerminerClotureCompta();
    EXPECT_EQ(Connexions(), 0);
}

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox): the
// waiting window on the screen during the run (seen under the key figures' progress window), then
// the anomalies list closed with Escape through xdotool. Screenshots go to the output folder.
bool ServeurXAvancement()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

class AvancementComptaTestX : public AvancementComptaTest {};

TEST_P(AvancementComptaTestX, FenetresDuTraitementSousUnServeurX)
{
    if (!ServeurXAvancement())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TPanneOxaClient panne;
    panne.Membre = QStringLiteral("AjouteValeur");
    panne.Message = QStringLiteral("refus du service");
    panne.Fois = 1;
    Controle().Planifier(panne);
    const QString suffixe = GetParam() == TTransportOxaClient::EnProcessus ? QStringLiteral("-processus.png") : QStringLiteral("-boucle.png");
    int captureAttente = -1, captureAnomalies = -1;
    QString texteAttente;
    QStringList lignes;
    const auto attenteDuTableau = [] {
        // The same window shows the earlier steps first (the balance's): the one of the progress
        // table's feed is the one looked for.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFormAttente*>(w); f && f->isVisible() && f->windowHandle() && f->windowHandle()->isExposed()
                                                          && f->LabelAttente->text().startsWith(QStringLiteral("Alimentation du tableau d'avancement : ")))
                return f;
        return static_cast<TFormAttente*>(nullptr);
    };
    kwetest::TScenarioX scenario(QStringLiteral("avancement"), {
        {QStringLiteral("the waiting window of the progress table's feed"), [&] { return attenteDuTableau() != nullptr; },
         [&] {
             texteAttente = attenteDuTableau()->LabelAttente->text();
             captureAttente = kwetest::CaptureEcran(QStringLiteral("avancement-attente") + suffixe);
         }},
        {QStringLiteral("the list of anomalies active, then Escape"),
         [] {
             auto* liste = kwetest::ModaleActive<TFormIntErreurs>();
             return liste && liste->isActiveWindow();
         },
         [&] {
             auto* liste = kwetest::ModaleActive<TFormIntErreurs>();
             for (int i = 0; i < liste->ListBoxErreurs()->count(); ++i)
                 lignes << liste->ListBoxErreurs()->item(i)->text();
             captureAnomalies = kwetest::CaptureEcran(QStringLiteral("avancement-anomalies") + suffixe);
             kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
         }},
    });
    EXPECT_NO_THROW(AlimenterTableauAvancement());
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(captureAttente, 0);
    EXPECT_TRUE(texteAttente.startsWith(QStringLiteral("Alimentation du tableau d'avancement : "))) << texteAttente.toStdString();
    EXPECT_EQ(captureAnomalies, 0);
    EXPECT_EQ(lignes, QStringList{u"AjouterValeur: DOS_MAJ_AV | 189912"_qs});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Transports, AvancementComptaTest, testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());
// The case that needs a real X server, in a suite of its own that runs on the run's X display.
INSTANTIATE_TEST_SUITE_P(Transports, AvancementComptaTestX, testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace testavancementcompta
