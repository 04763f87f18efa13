// The window of the 2012 Fillon reduction on a dossier's yearly base opened through the dossier
// opening of the management layer: which bases show it, the employees it lists with and without
// shifted pay, the listing, "Recalculer les bulletins" and "&Annuler" driven by real events, and the
// update step reaching it through the payroll's start-up.
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEDataBase.h"
#include "forms/mdBUTTONS.h"
#include "payroll/fenetres/F_MajFillon2011.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_GestionDsn.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

// Acts on the Fillon window once it is shown modally (a click on a button, a key), then stops.
class TActionFenetreFillon {
public:
    // Build it before the call that shows the window: that call blocks in its modal loop until the
    // window closes, and this timer, firing inside the loop, is what lets the test act on it.
    explicit TActionFenetreFillon(std::function<void(TFormMajFillon2011&)> Action) : FAction(std::move(Action))
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            // The search goes through all top-level widgets because one test gets its window from
            // the update step and holds no pointer to it.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* f = qobject_cast<TFormMajFillon2011*>(w);
                // The tests that declare the form themselves do so before this object, so a tick
                // may find it still hidden. Requiring it visible and modal keeps the action from
                // running too early.
                if (f && f->isVisible() && f->IsModal()) {
                    // Stopped before the action runs: the action sends real events, and a further
                    // tick during them would run it a second time.
                    FMinuterie.stop();
                    Vue = true;
                    // The lines are copied before the action, which usually closes the window; the
                    // tests compare this copy after the modal call has returned.
                    Lignes.clear();
                    for (int i = 0; i < f->ListBox->count(); ++i)
                        Lignes << f->ListBox->item(i)->text();
                    FAction(*f);
                    // Leaves the loop at once, since the action may have closed or destroyed
                    // widgets that the list still points to.
                    return;
                }
            }
        });
        FMinuterie.start();
    }
    // Stays false when no window came up, which is how the tests of refused or too old bases prove
    // that nothing was shown.
    bool Vue = false;
    QStringList Lignes;

private:
    // Runs while the modal call is in progress, so lambdas that capture the test's locals by
    // reference are still valid.
    std::function<void(TFormMajFillon2011&)> FAction;
    QTimer FMinuterie;
};

// Escape stands for "&Annuler": the modal result becomes mrCancel.
void Annuler(TFormMajFillon2011& f) { QTest::keyClick(&f, Qt::Key_Escape); }

TLigneBase Salarie(const QString& Code, const QString& Prenom, const QString& NomMarital)
{
    // SAL_NOM gets the upper-case form and SAL_NOM_MAR the name as given, so a listed line shows
    // which column it came from: "Durand " is stored as "DURAND " and "Durand ", and the expected
    // line reads "Durand".
    return {QStringLiteral("SALARIE"),
            {{QStringLiteral("SAL_CODE"), Code}, {QStringLiteral("SAL_PRE"), Prenom}, {QStringLiteral("SAL_NOM"), NomMarital.toUpper()},
             {QStringLiteral("SAL_NOM_MAR"), NomMarital}}};
}
TLigneBase Activite(int Act, const QString& Sal, const QString& Eta, const QDate& Entree, const QDate& Sortie = QDate())
{
    TLigneBase l{QStringLiteral("ACTIVITE"),
                 {{QStringLiteral("ACT_CODE"), Act}, {QStringLiteral("SAL_CODE"), Sal}, {QStringLiteral("ETA_CODE"), Eta},
                  {QStringLiteral("ACT_DATE_ENT"), Entree}}};
    // Without a leaving date the column is left out of the row altogether, which describes an
    // employee who is still active.
    if (Sortie.isValid())
        l.Valeurs.emplace_back(QStringLiteral("ACT_DATE_SOR"), Sortie);
    return l;
}

// One employee for each side of the date rule. S1 enters on 15/12/2011, listed with shifted pay
// only; S2 leaves on 20/02/2012, listed without it only; S3 enters on 10/01/2012, listed in both
// cases; S4 entered in 2009 and has not left, listed in neither. The stray spaces around "Paul"
// and "Durand" check the trimming, and E2's two-character ETA_AVANC checks a value shorter than
// the usual six.
std::vector<TLigneBase> LignesFillon(bool Decalage)
{
    return {Salarie(QStringLiteral("S1"), QStringLiteral("  Paul  "), QStringLiteral("Martin")),
            Salarie(QStringLiteral("S2"), QStringLiteral("Anne"), QStringLiteral("Durand ")),
            Salarie(QStringLiteral("S3"), QStringLiteral("Luc"), QStringLiteral("Petit")),
            Salarie(QStringLiteral("S4"), QStringLiteral("Eve"), QStringLiteral("Roux")),
            Activite(1, QStringLiteral("S1"), QStringLiteral("E1"), QDate(2011, 12, 15)),
            Activite(2, QStringLiteral("S2"), QStringLiteral("#DOS"), QDate(2010, 3, 1), QDate(2012, 2, 20)),
            Activite(3, QStringLiteral("S3"), QStringLiteral("E1"), QDate(2012, 1, 10)),
            Activite(4, QStringLiteral("S4"), QStringLiteral("E1"), QDate(2009, 1, 5)),
            kwepaie::LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_PAIE_DECAL"), Decalage}}),
            kwepaie::LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("012012")}}),
            kwepaie::LigneEtablissementPaie(QStringLiteral("E2"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("AB")}})};
}

struct CasListeFillon {
    const char* Nom;
    bool Decalage;
    // Expected lines in display order, as UTF-8 because of their accents; they are converted with
    // fromUtf8 before the comparison.
    std::vector<const char*> Lignes;
};
KWE_CAS_NOMME(CasListeFillon, Nom)

class FormMajFillon2011Liste : public ::testing::TestWithParam<CasListeFillon> {};

TEST_P(FormMajFillon2011Liste, ListsTheActivitiesOfTheMonthsConcernedAndCancelChangesNothing)
{
    // Declared before the form so that it is destroyed after it: the form works on a base that the
    // bench created.
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesFillon(GetParam().Decalage));
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    TActionFenetreFillon action(Annuler);
    f.AfficherFeuille();
    EXPECT_TRUE(action.Vue);
    QStringList attendu;
    for (const char* l : GetParam().Lignes)
        attendu << QString::fromUtf8(l);
    EXPECT_EQ(action.Lignes, attendu);
    EXPECT_EQ(f.ModalResult(), mrCancel);
    // The form must have released the base by the time the call returns. The rows are then read
    // back by path, independently of the form's own connection.
    EXPECT_FALSE(f.DBDPaie()->Connected());
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ETA_AVANC FROM ETABLISSEMENT ORDER BY ETA_CODE")),
              (QStringList{QStringLiteral("E1|012012"), QStringLiteral("E2|AB")}));
    EXPECT_EQ(f.QRTexte().Encadre2, QStringLiteral("D1 - ") + NomDossier(QStringLiteral("01"), QStringLiteral("D1")));
}

// The setting moves the two-month range back by one month: January and February 2012 without
// shifted pay, December 2011 and January 2012 with it. S2's departure on 20/02/2012 therefore
// drops out of the second case while S1's entry on 15/12/2011 comes in.
const CasListeFillon KCasListeFillon[] = {
    {"JanuaryToFebruary", false,
     {"D1 / S2 Anne Durand Activité du 01/03/2010 au 20/02/2012", "E1 / S3 Luc Petit Activité du 10/01/2012"}},
    {"ShiftedPayDecemberToJanuary", true, {"E1 / S1 Paul Martin Activité du 15/12/2011", "E1 / S3 Luc Petit Activité du 10/01/2012"}},
};
INSTANTIATE_TEST_SUITE_P(Cas, FormMajFillon2011Liste, ::testing::ValuesIn(KCasListeFillon), kwetest::NomDuCas());

TEST(FormMajFillon2011, NoEmployeeConcernedIsSaid)
{
    kwepaie::TBancModulePaie banc;
    // S4 has no date since 1 January 2012, so the list holds a single sentence saying so instead
    // of staying empty.
    const QString base = banc.BaseAnnee(2013, {Salarie(QStringLiteral("S4"), QStringLiteral("Eve"), QStringLiteral("Roux")),
                                               Activite(4, QStringLiteral("S4"), QStringLiteral("E1"), QDate(2009, 1, 5))});
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    TActionFenetreFillon action(Annuler);
    f.AfficherFeuille();
    EXPECT_EQ(action.Lignes, QStringList{QStringLiteral("Aucun salarié n'a de date de début et/ou de fin d'activité depuis le 1er janvier 2012.")});
}

TEST(FormMajFillon2011, RecalculatingMarksThePeriodInProgressOfEveryEstablishment)
{
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesFillon(false));
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    TActionFenetreFillon action([](TFormMajFillon2011& F) {
        F.BitBtnRecalculer->setFocus();
        QTest::keyClick(F.BitBtnRecalculer, Qt::Key_Space);
    });
    f.AfficherFeuille();
    EXPECT_TRUE(action.Vue);
    EXPECT_EQ(f.ModalResult(), mrOk);
    // The first two characters of ETA_AVANC become "XX" and the rest is kept: "012012" gives
    // "XX2012" and "AB" gives "XX". E2 is marked too, although no listed activity belongs to it.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ETA_AVANC FROM ETABLISSEMENT ORDER BY ETA_CODE")),
              (QStringList{QStringLiteral("E1|XX2012"), QStringLiteral("E2|XX")}));
}

TEST(FormMajFillon2011, TheListingPrintsTheListUnderTheGroupsTextsWithTheTwoPointsTheColonAnnounces)
{
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesFillon(false));
    int apercus = 0;
    // The hook receives the report in place of a preview, so the test can count the previews asked
    // for.
    TQRTexte::EnregistrerApercu([&apercus](std::shared_ptr<TRapport>) { ++apercus; });
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    TActionFenetreFillon action([](TFormMajFillon2011& F) {
        QTest::mouseClick(F.BitBtnEdition, Qt::LeftButton);
        // Printing leaves the window open; without this Escape the modal call would not return.
        QTest::keyClick(&F, Qt::Key_Escape);
    });
    f.AfficherFeuille();
    // The hook holds a reference to the local counter, so it is removed before that counter goes
    // out of scope.
    TQRTexte::EnregistrerApercu(nullptr);
    EXPECT_EQ(apercus, 1);
    // The expected order is the four label texts, an empty line, then the lines of the list.
    EXPECT_EQ(f.QRTexte().Donnees,
              (QStringList{f.LabelSalaries->text(), f.LabelVerifier->text(), f.LabelRemuneration->text(), f.LabelHeures->text(),
                           QString(), QStringLiteral("D1 / S2 Anne Durand Activité du 01/03/2010 au 20/02/2012"),
                           QStringLiteral("E1 / S3 Luc Petit Activité du 10/01/2012")}));
    EXPECT_EQ(f.QRTexte().Titre, QStringLiteral("Salariés ayant une date de début et/ou de fin d'activité."));
    EXPECT_TRUE(f.LabelSalaries->text().startsWith(QStringLiteral("Les salariés suivants")));
    EXPECT_TRUE(f.LabelVerifier->text().startsWith(QStringLiteral("Veuillez vérifier")));
}

// Enter neither prints nor recalculates: the window has no default button.
TEST(FormMajFillon2011, EnterDoesNothingAndEscapeCancels)
{
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesFillon(false));
    int apercus = 0;
    TQRTexte::EnregistrerApercu([&apercus](std::shared_ptr<TRapport>) { ++apercus; });
    TFormMajFillon2011 f;
    f.FCheminBase = base;
    bool resteOuverte = false;
    TActionFenetreFillon action([&](TFormMajFillon2011& F) {
        F.activateWindow();
        // Keys go to the focused widget as a user's would, or to the window itself when nothing
        // has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &F, Qt::Key_Return);
        // Read between the two keys: once the modal call has returned the window is closed,
        // whichever key closed it.
        resteOuverte = F.isVisible();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &F, Qt::Key_Escape);
    });
    f.AfficherFeuille();
    TQRTexte::EnregistrerApercu(nullptr);
    EXPECT_TRUE(action.Vue);
    EXPECT_TRUE(resteOuverte);
    EXPECT_EQ(apercus, 0);
    EXPECT_EQ(f.ModalResult(), int(mrCancel));
    for (const QPushButton* b : f.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
}

TEST(FormMajFillon2011, BasesOf2011AndBeforeShowNothingAndAYearThatIsNotANumberRaises)
{
    kwepaie::TBancModulePaie banc;
    TFormMajFillon2011 f;
    TActionFenetreFillon action(Annuler);
    f.FCheminBase = banc.BaseAnnee(2011, LignesFillon(false));
    f.AfficherFeuille();
    // With no modal loop to run the timer, this wait gives its 20 ms interval time to elapse, so a
    // window shown by mistake would be noticed.
    QTest::qWait(60);
    EXPECT_FALSE(action.Vue);
    EXPECT_FALSE(f.DBDPaie()->Connected());
    // The year is taken from the file name, and "XXXX" does not convert to a number.
    f.FCheminBase = banc.Dossier() + QStringLiteral("/D_PAIEXXXX.MDB");
    EXPECT_THROW(f.AfficherFeuille(), EConvertError);
}

TEST(FormMajFillon2011, ABaseThatDoesNotOpenRaisesTheConnectionError)
{
    kwepaie::TBancModulePaie banc;
    TFormMajFillon2011 f;
    TActionFenetreFillon action(Annuler);
    // No such file was created. Its year, 2014, passes the year check, so the failure comes from
    // the connection.
    f.FCheminBase = banc.Dossier() + QStringLiteral("/D_PAIE2014.MDB");
    try {
        f.AfficherFeuille();
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur de connexion à la base %1 !").arg(f.FCheminBase));
    }
    EXPECT_FALSE(action.Vue);
}

// The start-up of payroll: the update step shows the real window (answered "&Annuler"), and the
// data module's hooks release the real DSN object.
TEST(DemarragePaieFillon, TheUpdateStepShowsTheRealWindowAndTheDossierClosingReleasesTheDsnObject)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    const QString base = banc.BaseAnnee(2012, LignesFillon(false));
    // The step is created from its name below, so the registrations have to come first.
    InitialiserPaie();
    DeclarerMiseAJourBaseSchema();
    auto etape = TExecuter::Creer(QStringLiteral("TMajFillon2011"), base);
    ASSERT_TRUE(etape);
    TActionFenetreFillon action([](TFormMajFillon2011& F) { QTest::mouseClick(F.BitBtnAnnuler, Qt::LeftButton); });
    etape->Executer();
    EXPECT_TRUE(action.Vue);
    // S2 and S3, as pay is not shifted here.
    EXPECT_EQ(action.Lignes.size(), 2);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ETA_AVANC FROM ETABLISSEMENT ORDER BY ETA_CODE")),
              (QStringList{QStringLiteral("E1|012012"), QStringLiteral("E2|AB")}));

    class TDsn : public IDsnCOM {
    public:
        void DefinirFenetreProprietaire(quintptr) override {}
        void ObtenirVersion(QString& Texte) override { Texte = QStringLiteral("1"); }
    };
    CoDsnCOM::DefinirFabrique([] { return std::make_shared<TDsn>(); });
    TGestionDsn::GetObjetComDsn();
    // Checked before the call, because calling an unset hook would end the test with an exception
    // instead of a clear failure.
    ASSERT_TRUE(RaccordsPaie().LibererObjetComDsn);
    RaccordsPaie().LibererObjetComDsn();
    EXPECT_FALSE(TGestionDsn::ObjetComEstCree());
    CoDsnCOM::DefinirFabrique(nullptr);
    ASSERT_TRUE(RaccordsPaie().CreerGestJourFerie);
}

}   // namespace
