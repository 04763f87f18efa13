// The balances of the dossier and of its online copy compared account by account. Both sides
// hold entry 1 (10/03/2024, validated on 31/03/2024: 60100000 debit 100, 40100000 credit 100)
// and entry 2 (05/05/2024, not validated: 60100000 debit 50, 51200000 credit 50); each case
// changes one side.
#include "accounting/web/U_ControleRecupWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_ControlRecupWeb.h"
#include "accounting/web/F_EditionControlRecupWeb.h"
#include "forms/U_FicheBDD_Grille.h"
#include "forms/U_KWECreerFiches.h"
#include "printing/apercu/U_EnregistrementPrevisuFiche.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/accounting_closing/ServiceOptionsNorvik.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using kwebases::details::J;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// Fills one side with the two entries and their four lines. Both sides get the same codes, dates
// and amounts, so a case that changes nothing finds no difference and each difference comes from
// the case's own SQL or limits.
void AjouterEcritures(TDescriptionBase& d, bool Web)
{
    // The online table has one more column, the code of the entry it was taken back from. It has
    // to be in the declaration because the rows below give it a value on the web side.
    const QString mdb = Web ? QStringLiteral(" ECR_CODE_MDB:L") : QString();
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L ECR_DATE_VAL:D") + mdb});
    kwecompta::RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the lines"), QStringLiteral("LE_CODE"),
                                  QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L CPT_CODE:T13 LE_DEB_ORG:C LE_CRE_ORG:C")});
    // Code, month and validation date. 30/12/1899 is day zero of the serial dates, so entry 2
    // holds an empty date rather than a real validation.
    for (const auto& [code, mois, val] : std::vector<std::tuple<int, int, QDate>>{{1, 3, J(31, 3, 2024)}, {2, 5, QDate(1899, 12, 30)}}) {
        kwebases::TLigneBase l = Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                                    {QStringLiteral("ECR_MOIS"), mois}, {QStringLiteral("ECR_DATE_VAL"), val}});
        // Each online entry points back to the same code, 1 to 1 and 2 to 2. This is why the last
        // entry taken back is 2, and why a limit of 1 leaves entry 2 out.
        if (Web)
            l.Valeurs.push_back({QStringLiteral("ECR_CODE_MDB"), code});
        d.Lignes.push_back(l);
    }
    // Line code, entry, day, account, debit, credit. Each entry balances by itself. Over both
    // entries 60100000 has debit 150, 40100000 credit 100 and 51200000 credit 50, hence the totals
    // 150, 150 and 0 expected further down.
    for (const auto& [code, ecr, jour, cpt, deb, cre] : std::vector<std::tuple<int, int, int, const char*, double, double>>{
             {1, 1, 10, "60100000", 100, 0}, {2, 1, 10, "40100000", 0, 100}, {3, 2, 5, "60100000", 50, 0}, {4, 2, 5, "51200000", 0, 50}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), ecr},
                                                                    {QStringLiteral("LE_JOUR"), jour}, {QStringLiteral("CPT_CODE"), QString::fromLatin1(cpt)},
                                                                    {QStringLiteral("LE_DEB_ORG"), deb}, {QStringLiteral("LE_CRE_ORG"), cre}}));
}

// Adds the same four accounts to either side. 46700000 has no line in the entries above: it is
// there for the cases that insert a line on it, on one side only.
void AjouterComptes(TDescriptionBase& d, bool Web)
{
    // The web description starts empty, so the table must be declared before its rows. On the
    // dossier side just rows are added, which relies on that description already having COMPTE.
    if (Web)
        d.Tables.push_back({QStringLiteral("COMPTE"), QStringLiteral("the web accounts"), QStringLiteral("CPT_CODE"),
                            QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_COL:B")});
    for (const char* c : {"60100000", "40100000", "51200000", "46700000"})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                            {QStringLiteral("CPT_LIB"), QStringLiteral("Compte %1").arg(QLatin1String(c))},
                                                            {QStringLiteral("CPT_COL"), false}}));
}

// Holds one dossier and its online copy for the length of a test. A case changes either side by
// raw SQL, through Local or Copie().Brut, and has to do so before the comparison reads the
// balances.
class TBancControle {
public:
    // The dossier's description is completed in a lambda called on the spot, because the bench
    // takes it in its constructor and the entries and accounts must be in it by then.
    explicit TBancControle(const kwetest::TServeurMariaDB& Serveur)
        : FBanc(kwecompta::DescriptionComptaCabinetCycles(), [] {
              TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
              AjouterEcritures(d, false);
              AjouterComptes(d, false);
              return d;
          }())
    {
        // The dossier is opened first, then the cabinet base is bound to the data module's
        // connection. The online copy comes last, as it is built from the bench.
        FBanc.OuvrirDossierCompta();
        FBanc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
        TDescriptionBase web;
        AjouterEcritures(web, true);
        AjouterComptes(web, true);
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc, Serveur, web);
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }
    void Local(const QString& Sql) { kwecompta::TBancCompta::Executer(FBanc.BaseDossier(), Sql); }

private:
    // The order of these two members matters: the copy is built from the bench, so it is declared
    // after it and destroyed before it.
    kwecompta::TBancCompta FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

// One comparison: the SQL that makes the sides differ, the limits given to the check, and the
// verdict expected. The two SQL texts may be empty but not null, since their first character is
// read.
struct CasControle {
    const char* Nom;
    const char* SqlLocal;   // run on the dossier, or empty
    const char* SqlWeb;     // run on the online copy, or empty
    // The last entry code counted online. With 0 there is no limit by code: in "identiques" both
    // online entries count.
    int DerEcriture;
    // Which dossier entries count: here 0 takes both, and 3 takes those validated up to the date
    // passed, which leaves entry 2 out.
    int Mode;
    // Not to be deduced from the differences: an account found online only fails the check even
    // though its three differences are 0.
    bool ControlOK;
    // The accounts listed, with their balance differences.
    QStringList Ecarts;
};
KWE_CAS_NOMME(CasControle, Nom)

class ControleSoldes : public ::testing::TestWithParam<CasControle> {};

TEST_P(ControleSoldes, Verdict)
{
    const CasControle& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    // Tests the first character, so an empty text runs no statement on that side.
    if (*c.SqlLocal)
        banc.Local(QString::fromUtf8(c.SqlLocal));
    if (*c.SqlWeb)
        banc.Copie().Brut(QString::fromUtf8(c.SqlWeb));
    // The date is passed as a count of days since 30/12/1899, 45382 for 31/03/2024. Mode 0
    // receives it too, yet still counts entry 2 of May.
    const TControleSoldesWeb r = ControlerSoldesWeb(c.DerEcriture, c.Mode, J(31, 3, 2024).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    EXPECT_EQ(r.ControlOK, c.ControlOK);
    QStringList ecarts;
    // One text per account, debit, credit and balance differences in that order. Accounts that
    // agree are listed as well, and the comparison is sensitive to order, so the result must come
    // sorted by account code.
    for (const auto& [code, compte] : r.Comptes)
        ecarts << code + QLatin1Char('|') + CurrToStr(compte.EcartDebit) + QLatin1Char('|') + CurrToStr(compte.EcartCredit) + QLatin1Char('|')
                      + CurrToStr(compte.EcartSolde);
    EXPECT_EQ(ecarts, c.Ecarts);
}

// Differences are dossier minus online. In "validees_contre_tout_le_web", 51200000 has nothing
// here and credit 50 online: credit 0 - 50 = -50, balance 0 - (-50) = 50. In
// "debit_et_credit_decales", 60100000 has debit 150 against 160 and credit 0 against 10, so -10
// twice, while both balances are 150.
INSTANTIATE_TEST_SUITE_P(
    Cas, ControleSoldes,
    ::testing::Values(
        CasControle{"identiques", "", "", 0, 0, true, {"40100000|0|0|0", "51200000|0|0|0", "60100000|0|0|0"}},
        // Limited to the entries taken back up to entry 1 online, validated up to 31/03 here.
        CasControle{"validees_jusqu_a_la_date", "", "", 1, 3, true, {"40100000|0|0|0", "60100000|0|0|0"}},
        // Entry 2 is outside mode 3's date locally but compared online: its accounts differ.
        CasControle{"validees_contre_tout_le_web", "", "", 2, 3, false, {"40100000|0|0|0", "51200000|0|-50|50", "60100000|-50|0|-50"}},
        // An account online only, even without an amount.
        CasControle{"compte_seulement_en_ligne", "",
                    "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 2, 5, '46700000', 0, 0)", 0,
                    0, false, {"40100000|0|0|0", "46700000|0|0|0", "51200000|0|0|0", "60100000|0|0|0"}},
        // An account with an amount in the dossier only: its difference shows, and fails.
        CasControle{"compte_seulement_local",
                    "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 2, 5, '46700000', 10, 0)", "",
                    0, 0, false, {"40100000|0|0|0", "46700000|10|0|10", "51200000|0|0|0", "60100000|0|0|0"}},
        // The same balance from other debit and credit totals still differs.
        CasControle{"debit_et_credit_decales", "", "UPDATE LIGNE_ECRITURE SET LE_DEB_ORG = 110, LE_CRE_ORG = 10 WHERE LE_CODE = 1", 0, 0, false,
                    {"40100000|0|0|0", "51200000|0|0|0", "60100000|-10|-10|0"}}),
    kwetest::NomDuCas());

TEST(ControleSoldesWeb, LaDerniereEcritureRepriseEtLesTotaux)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    EXPECT_EQ(DerniereEcritureWeb(), 2);
    // With no online entry pointing back to a dossier entry, the last one taken back becomes 0.
    // The comparison below runs in this state and must still find both sides equal.
    banc.Copie().Brut(QStringLiteral("UPDATE ECRITURE SET ECR_CODE_MDB = 0"));
    EXPECT_EQ(DerniereEcritureWeb(), 0);
    const TControleSoldesWeb r = ControlerSoldesWeb(0, 0, NullDate);
    EXPECT_EQ(CurrToStr(r.TotalDebit) + QLatin1Char('|') + CurrToStr(r.TotalCredit) + QLatin1Char('|') + CurrToStr(r.TotalSolde),
              QStringLiteral("150|150|0"));
    EXPECT_EQ(CurrToStr(r.EcartDebit) + QLatin1Char('|') + CurrToStr(r.EcartCredit) + QLatin1Char('|') + CurrToStr(r.EcartSolde),
              QStringLiteral("0|0|0"));
    // Mode 3 puts the date into its text, so it needs a real day count. The text of mode 9 has no
    // date, and NullDate is enough for it.
    EXPECT_EQ(LibelleModePublication(3, J(31, 3, 2024).toJulianDay() - QDate(1899, 12, 30).toJulianDay()),
              QStringLiteral("Consultation des comptes actualisée à la validation du 31/03/2024"));
    EXPECT_EQ(LibelleModePublication(9, NullDate), QStringLiteral("Consultation des comptes actualisée au quotidien"));
}

// What the window shows when it opens, read before "&Fermer" is clicked.
struct TVueControle {
    // Stays false if the window never opened. The tests look at it first, because the other fields
    // then hold just their defaults.
    bool Vue = false;
    QString Message, ModePub;
    bool EcartCoche = false, EcartActif = false, EditionActive = false, ConseilVisible = false;
    // -1 means not read, so it cannot be mistaken for one of the image numbers the tests expect.
    int Image = -1;
    QStringList Comptes;   // the grid's rows as filtered
    QStringList Totaux;    // the nine totals, row by row
};

// Reads the control window as it opens and closes it with "&Fermer".
class TLecteurControle {
public:
    // Action: what the user does in the window before closing it.
    explicit TLecteurControle(std::function<void(TFormControlRecupWeb&)> Action = {}) : FAction(std::move(Action))
    {
        // Verifier blocks while its modal window is open, so the test cannot read the window after
        // the call. A timer still fires inside the modal loop and looks for the window every 20
        // ms.
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            // Gives null when no modal window is open or when it is of another type. That tick
            // then does nothing and the next one tries again.
            auto* f = qobject_cast<TFormControlRecupWeb*>(QApplication::activeModalWidget());
            if (!f || !f->isVisible())
                return;
            Vue.Vue = true;
            Vue.Message = f->LabelMsg()->text();
            Vue.ModePub = f->LabelModePub()->text();
            Vue.EcartCoche = f->CheckBoxEcart()->isChecked();
            Vue.EcartActif = f->CheckBoxEcart()->isEnabled();
            Vue.EditionActive = f->XPBitBtnEdition()->isEnabled();
            Vue.ConseilVisible = f->LabelConseil()->isVisibleTo(f);
            Vue.Image = f->ImageMsg();
            TKWEMemTable& t = f->KbmMemTableCtrl();
            // Emptied first, so the list holds the rows of the latest reading only.
            Vue.Comptes.clear();
            // Reading the rows moves the table's cursor, and the filter decides which rows are
            // met. The cursor is put back on the first row afterwards.
            for (t.First(); !t.Eof(); t.Next())
                Vue.Comptes << t.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
            t.First();
            // Rows are the dossier, the online copy and the differences. Columns are debit, credit
            // and balance.
            for (int l = 0; l < 3; ++l)
                Vue.Totaux << QStringLiteral("%1|%2|%3").arg(f->LabelTotal(l, 0)->text(), f->LabelTotal(l, 1)->text(), f->LabelTotal(l, 2)->text());
            if (FAction) {
                // Stopped before the action, which may itself run an event loop, for instance to
                // open the preview. Another tick there would read and close the window in the
                // middle of the action.
                FMinuterie.stop();
                FAction(*f);
            }
            // Ends the modal loop, which lets Verifier return to the test. Without this click the
            // test would wait for ever.
            QTest::mouseClick(f->XPBitBtnFermer(), Qt::LeftButton);
        });
        // Started on construction, so a reader must be created before the call that opens the
        // window. The timer dies with the reader, and its connection with it.
        FMinuterie.start();
    }
    TVueControle Vue;

private:
    std::function<void(TFormControlRecupWeb&)> FAction;
    QTimer FMinuterie;
};

TEST(FenetreControleRecupWeb, SansEcartRienNestMontreSaufSurDemande)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    // Publication mode 0 counts every dossier entry. Under the bench's own setting, mode 1 up to
    // 15/03/2024, entry 2 would be left out and the totals would be 100 instead of 150.
    banc.Local(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    TFormControlRecupWeb fenetre;
    {
        // The block ends this reader before the second one starts, so that two timers never act on
        // the same window. Should the window open by mistake, the reader closes it and the test
        // fails instead of hanging.
        TLecteurControle lecteur;
        EXPECT_TRUE(fenetre.Verifier(0, false));
        EXPECT_FALSE(lecteur.Vue.Vue);
    }
    TLecteurControle lecteur;
    // The second argument asks for the window even without a difference. The verdict stays true.
    EXPECT_TRUE(fenetre.Verifier(0, true));
    const TVueControle& v = lecteur.Vue;
    ASSERT_TRUE(v.Vue);
    EXPECT_EQ(v.Message, QStringLiteral("Le contrôle n'a décelé aucun écart."));
    EXPECT_FALSE(v.EcartCoche);
    EXPECT_FALSE(v.EcartActif);
    EXPECT_FALSE(v.EditionActive);
    EXPECT_FALSE(v.ConseilVisible);
    EXPECT_EQ(v.Image, 67);
    // With nothing to filter the box is unticked and disabled, and the grid lists the accounts
    // that agree.
    EXPECT_EQ(v.Comptes, (QStringList{QStringLiteral("40100000"), QStringLiteral("51200000"), QStringLiteral("60100000")}));
    EXPECT_EQ(v.Totaux, (QStringList{QStringLiteral("150,00|150,00|0,00"), QStringLiteral("150,00|150,00|0,00"), QStringLiteral("0,00|0,00|0,00")}));
    EXPECT_EQ(v.ModePub, QStringLiteral("Consultation des comptes actualisée en temps réel"));
}

// SQL for either side, empty where that side is left as built, and the accounts expected under the
// filter the window opens with.
struct CasFenetreControle {
    const char* Nom;
    const char* SqlLocal;
    const char* SqlWeb;
    QStringList Comptes;   // the accounts the ticked box leaves
};
KWE_CAS_NOMME(CasFenetreControle, Nom)

class FenetreControleEcarts : public ::testing::TestWithParam<CasFenetreControle> {};

// Mode 1 up to 15/03/2024 locally: entry 2 (05/05) is left out there; compared with every web
// entry taken back (up to 2), its accounts differ in every case.
TEST_P(FenetreControleEcarts, LesEcartsSontMontres)
{
    const CasFenetreControle& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    if (*c.SqlLocal)
        banc.Local(QString::fromUtf8(c.SqlLocal));
    if (*c.SqlWeb)
        banc.Copie().Brut(QString::fromUtf8(c.SqlWeb));
    TFormControlRecupWeb fenetre;
    TLecteurControle lecteur;
    // The window is not asked for, but a difference opens it all the same. The limit of 2 brings
    // both online entries into the comparison.
    EXPECT_FALSE(fenetre.Verifier(2, false));
    const TVueControle& v = lecteur.Vue;
    ASSERT_TRUE(v.Vue);
    EXPECT_EQ(v.Message, QStringLiteral("Le contrôle a décelé des écarts."));
    EXPECT_TRUE(v.EcartCoche);
    EXPECT_TRUE(v.EcartActif);
    EXPECT_TRUE(v.EditionActive);
    EXPECT_TRUE(v.ConseilVisible);
    EXPECT_EQ(v.Image, 5);
    EXPECT_EQ(v.Comptes, c.Comptes);
    // Unticked, every account shows again.
    fenetre.CheckBoxEcart()->setChecked(false);
    // Changing the box by code does not raise a click, so its handler is called by hand to lift
    // the filter.
    fenetre.CheckBoxEcartClick();
    // The count follows the filter. Without it there are four accounts when the case adds
    // 46700000, otherwise 4 - 1 = 3. The table stays loaded after the window has closed.
    EXPECT_EQ(fenetre.KbmMemTableCtrl().RecordCount(), 4 - (c.Comptes.contains(QStringLiteral("46700000")) ? 0 : 1));
}

// In "entree_hors_date" 60100000 is 100 here against 150 online and 51200000 is 0 against 50,
// while 40100000 is 100 on both sides and is filtered out. The inserted lines belong to entry 1,
// day 5 of March, so they are inside both limits and 46700000 differs by 8.
INSTANTIATE_TEST_SUITE_P(
    Cas, FenetreControleEcarts,
    ::testing::Values(
        CasFenetreControle{"entree_hors_date", "", "", {QStringLiteral("51200000"), QStringLiteral("60100000")}},
        CasFenetreControle{"compte_seulement_en_ligne", "",
                           "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 1, 5, '46700000', 8, 0)",
                           {QStringLiteral("46700000"), QStringLiteral("51200000"), QStringLiteral("60100000")}},
        CasFenetreControle{"compte_seulement_local",
                           "INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, CPT_CODE, LE_DEB_ORG, LE_CRE_ORG) VALUES (5, 1, 5, '46700000', 8, 0)",
                           "", {QStringLiteral("46700000"), QStringLiteral("51200000"), QStringLiteral("60100000")}}),
    kwetest::NomDuCas());

TEST(FenetreControleRecupWeb, LesMassesDebitCredit)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    TFormControlRecupWeb fenetre;
    TLecteurControle lecteur;
    fenetre.Verifier(0, true);
    auto* grille = fenetre.DBGridCtrl();
    // The debit and credit columns start at index 5 and are hidden until their box is ticked. The
    // window is already closed here, but its grid can still be examined.
    EXPECT_FALSE(grille->Columns()[5]->Visible());
    fenetre.CheckBoxMasse()->setChecked(true);
    fenetre.CheckBoxMasseClick();
    QStringList largeurs;
    // Visible flag and width for each column from 5 to the last. The comparison also fixes their
    // number at six.
    for (int i = 5; i < grille->Columns().Count(); ++i)
        largeurs << QStringLiteral("%1:%2").arg(grille->Columns()[i]->Visible()).arg(grille->Columns()[i]->Width());
    EXPECT_EQ(largeurs, (QStringList{"1:100", "1:115", "1:100", "1:100", "1:115", "1:100"}));
    // Showing six more columns must not squeeze column 1 below 200.
    EXPECT_GE(grille->Columns()[1]->Width(), 200);
}

// Without either product on the dossier nothing is checked nor opened, even over a difference.
TEST(FenetreControleRecupWeb, SansProduitWebRienNestControle)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_DEB_ORG = 99 WHERE LE_CODE = 1"));
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // Preconditions of the first half: if either option were on, the check would run and the true
    // expected below would mean something else.
    ASSERT_FALSE(dm->ParBrivola());
    ASSERT_FALSE(dm->Vandry());
    {
        TLecteurControle lecteur;
        // Returns true although the window is asked for and 60100000 has debit 99 online against
        // 100 here: the comparison is not made at all.
        EXPECT_TRUE(ControlerRecupWeb(0, true));
        EXPECT_FALSE(lecteur.Vue.Vue);
    }
    {
        // The acquisition product, as the client service gives the dossier's options.
        kwecompta::TServiceOptionsNorvik options({TDataModuleBDDCompta::KOptionVandry});
        ASSERT_TRUE(dm->Vandry());
        TLecteurControle lecteur;
        // The same difference, now that the option is on, gives false and opens the window. The
        // options object has to live until after this call.
        EXPECT_FALSE(ControlerRecupWeb(0, false));
        EXPECT_TRUE(lecteur.Vue.Vue);
    }
    KWECreerFiches().DetruireFiches();
}

// Extracts a PDF's text with the pdftotext command, writing to standard output. The layout option
// keeps a printed row on one line of text, which the row patterns below depend on. On failure the
// text is empty: checks that a word is absent would then pass, so they need a check beside them
// that some word is present.
QString TextePdfControle(const QString& Pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a missing pdftotext gives an empty text
    // too.
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The printout lists only the differing accounts, the column totals and the block of both sides.
TEST(FenetreControleRecupWeb, LEditionNeListeQueLesEcarts)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    // 40100000 becomes credit 90 online against 100 here: credit difference 100 - 90 = 10, balance
    // difference -100 - (-90) = -10. The other accounts still agree.
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_CRE_ORG = 90 WHERE LE_CODE = 2"));
    TFormControlRecupWeb fenetre;
    TLecteurControle lecteur;
    EXPECT_FALSE(fenetre.Verifier(0, false));
    TKWEMemTable& t = fenetre.KbmMemTableCtrl();
    // The printout is driven directly, without the window's button, so the filter that leaves the
    // differing accounts must be set here. It is removed at the end.
    t.SetFiltered(true);
    TFormEditionControlRecupWeb edition;
    // The printout works on the window's own table, not on a copy made here. The window is
    // declared first and so outlives it.
    edition.SetKbmMemTableCtrl(&t);
    // Builds the pages, so it comes before the export. No window totals are handed over in this
    // test: the block adds up the filtered rows, here 40100000 alone, giving 0, 100 and -100.
    edition.Preparer();
    const QString pdf = QDir(kwetest::OutputDir()).filePath(QStringLiteral("controle_integration_web.pdf"));
    ASSERT_TRUE(edition.QuickRep()->Pages().EnregistrerPDF(pdf));
    const QString texte = TextePdfControle(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("Contrôle de l'intégration Norvik"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("40100000"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("60100000"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("51200000")));
    EXPECT_TRUE(texte.contains(QStringLiteral("Totaux"))) << texte.toStdString();
    for (const char* mot : {"Dravel", "Brivola", "Ecarts", "Total débit", "Total crédit", "Page - 1"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(mot))) << mot;
    // Local -100 against online -90 on 40100000: the difference -10 in the line and the block.
    EXPECT_TRUE(texte.contains(QStringLiteral("-100,00"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("-90,00")));
    EXPECT_TRUE(texte.contains(QStringLiteral("-10,00")));
    // The block: debit, credit and balance of each side and their differences.
    for (const char* ligne : {"Dravel\\s+0,00\\s+100,00\\s+-100,00", "Brivola\\s+0,00\\s+90,00\\s+-90,00", "Ecarts\\s+0,00\\s+10,00\\s+-10,00"})
        EXPECT_TRUE(texte.contains(QRegularExpression(QString::fromLatin1(ligne)))) << ligne << texte.toStdString();
    t.SetFiltered(false);
}

// "&Edition": the preview of the differing accounts only, the box given back as it was.
TEST(FenetreControleRecupWeb, LEditionOuvreLApercuDesEcarts)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    // Registers the preview before the button is pressed; the action below then looks for that
    // form among the open windows.
    EnregistrerPrevisuFicheBDD();
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_CRE_ORG = 90 WHERE LE_CODE = 2"));
    TFormControlRecupWeb fenetre;
    bool apercu = false, cocheRendue = false;
    QString texte;
    QStringList blocFenetre;
    // Runs inside the modal loop, with the window still open. It just records what it sees, and
    // the checks follow once Verifier has returned.
    TLecteurControle lecteur([&](TFormControlRecupWeb& f) {
        for (int l = 0; l < 3; ++l) {
            QStringList ligne;
            // Each amount is escaped to be taken literally, then joined by a pattern for any run
            // of spaces, since the PDF's spacing between columns is not fixed.
            for (int c = 0; c < 3; ++c)
                ligne << QRegularExpression::escape(f.LabelTotal(l, c)->text().trimmed());
            blocFenetre << ligne.join(QStringLiteral("\\s+"));
        }
        // The box is unticked first to prove two things: the printout still holds the differing
        // accounts alone, and the user's choice comes back afterwards.
        f.CheckBoxEcart()->setChecked(false);
        f.CheckBoxEcartClick();
        QTest::mouseClick(f.XPBitBtnEdition(), Qt::LeftButton);
        // The click returns while the preview is open, so it can be found by class name and closed
        // here.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("TFormPrevisuGen")) {
                apercu = true;
                w->close();
            }
        // Two rows, not three: the dossier's date limit leaves out entry 2 and with it 51200000,
        // so 40100000 and 60100000 remain when unfiltered.
        cocheRendue = !f.CheckBoxEcart()->isChecked() && f.KbmMemTableCtrl().RecordCount() == 2;
        const QString pdf = QDir(kwetest::OutputDir()).filePath(QStringLiteral("controle_integration_web_apercu.pdf"));
        // The printout form can still be used once its preview is closed. Its pointer is tested
        // because it is null if no printout was made, and the text then stays empty.
        if (TFormControlRecupWeb::FormEdition() && TFormControlRecupWeb::FormEdition()->QuickRep()->Pages().EnregistrerPDF(pdf))
            texte = TextePdfControle(pdf);
    });
    EXPECT_FALSE(fenetre.Verifier(0, false));
    EXPECT_TRUE(apercu);
    EXPECT_TRUE(cocheRendue);
    EXPECT_TRUE(texte.contains(QStringLiteral("40100000"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("60100000"))) << texte.toStdString();
    // The block of the printout holds the dossier's totals, as the window shows them, not the sums
    // of the differing accounts it prints.
    ASSERT_EQ(blocFenetre.size(), 3);
    // Same order as the rows read from the window. The dossier's row is 100, 100, 0, whereas
    // 40100000 by itself would give 0, 100, -100, so the two ways of totalling cannot be confused.
    const char* const titres[] = {"Dravel", "Brivola", "Ecarts"};
    for (int l = 0; l < 3; ++l)
        EXPECT_TRUE(texte.contains(QRegularExpression(QString::fromLatin1(titres[l]) + QStringLiteral("\\s+") + blocFenetre[l])))
            << titres[l] << " " << blocFenetre[l].toStdString() << "\n" << texte.toStdString();
    KWECreerFiches().DetruireFiches();
}


// Escape where the focus stands (the grid) presses "&Fermer", the window's cancel button.
TEST(FenetreControleRecupWeb, EchapFermeLaFenetre)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_CRE_ORG = 90 WHERE LE_CODE = 2"));
    TFormControlRecupWeb fenetre;
    bool fermee = false;
    TLecteurControle lecteur([&](TFormControlRecupWeb& f) {
        f.activateWindow();
        QWidget* w = QApplication::focusWidget();
        // The key goes to the focused widget if it is inside the window, as a real key press
        // would. With no focus, or focus elsewhere, the window itself receives it.
        QTest::keyClick(w && f.isAncestorOf(w) ? w : static_cast<QWidget*>(&f), Qt::Key_Escape);
        // Noted before the reader makes its own click on the close button, which would otherwise
        // hide an Escape that did nothing.
        fermee = !f.isVisible();
    });
    EXPECT_FALSE(fenetre.Verifier(0, false));
    EXPECT_TRUE(lecteur.Vue.Vue);
    EXPECT_TRUE(fermee);
    EXPECT_EQ(fenetre.ModalResult(), int(mrCancel));
}


// ---- Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, Xvfb and openbox),
// driven by xdotool; screenshots in the test's output folder.

bool ServeurXControle()
{
    // Besides the X platform, both outside programs must be found: xdotool for the mouse and
    // import for the screenshots.
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

// Runs a program to its end and returns its exit code, or -1 if it did not start or finish in
// time. The wait does not run the window's event loop, so the effect of a simulated click appears
// only once the caller waits with events.
int LancerControle(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int CaptureControle(const QString& Nom)
{
    // Lets pending events and painting go through before the whole screen is captured.
    QTest::qWait(300);
    return LancerControle(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QLatin1Char('/') + Nom});
}

int CliquerControle(QWidget* W)
{
    // xdotool moves the real pointer in screen coordinates, so the widget must be visible and
    // uncovered at its centre, or another window takes the click.
    const QPoint centre = W->mapToGlobal(W->rect().center());
    return LancerControle(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                                      QStringLiteral("click"), QStringLiteral("1")});
}

TEST(FenetreControleRecupWebX, LesCasesLEditionEtFermer)
{
    if (!ServeurXControle())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    TBancControle banc(serveur);
    EnregistrerPrevisuFicheBDD();
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_CRE_ORG = 90 WHERE LE_CODE = 2"));
    TFormControlRecupWeb fenetre;
    int captures = 0;
    bool ecartDecoche = false, massesVues = false, apercu = false;
    // A step is a description, a condition and an action. The scenario is set up before Verifier
    // blocks, and its action starts once the window is active, since clicks would otherwise go
    // astray.
    kwetest::TScenarioX scenario(QStringLiteral("controle-web"), {{QStringLiteral("the control window active"),
                                                                  [&] { return fenetre.isVisible() && fenetre.isActiveWindow(); }, [&] {
        captures += CaptureControle(QStringLiteral("controle-web-ecarts.png")) == 0;
        CliquerControle(fenetre.CheckBoxEcart());
        // The wait handles the click, then the count confirms the filter is off: the same two
        // accounts as in the preview test above.
        ecartDecoche = QTest::qWaitFor([&] { return !fenetre.CheckBoxEcart()->isChecked(); }, 3000)
                       && fenetre.KbmMemTableCtrl().RecordCount() == 2;
        CliquerControle(fenetre.CheckBoxMasse());
        massesVues = QTest::qWaitFor([&] { return fenetre.DBGridCtrl()->Columns()[5]->Visible(); }, 3000);
        captures += CaptureControle(QStringLiteral("controle-web-masses.png")) == 0;
        CliquerControle(fenetre.XPBitBtnEdition());
        // Opening the preview takes longer than ticking a box, hence the longer limit of 8
        // seconds.
        apercu = QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w != &fenetre && w->isVisible() && w->inherits("TFormPrevisuGen"))
                        return true;
                return false;
            },
            8000);
        captures += CaptureControle(QStringLiteral("controle-web-apercu.png")) == 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &fenetre && w->isVisible() && w->inherits("TFormPrevisuGen"))
                w->close();
        // Gives the window manager time to remove the preview, which may cover the close button.
        // The window is then brought forward so that the last click reaches it.
        QTest::qWait(200);
        fenetre.activateWindow();
        CliquerControle(fenetre.XPBitBtnFermer());
    }}});
    EXPECT_FALSE(fenetre.Verifier(0, false));
    // The verdict of Verifier does not show whether the steps ran, so the scenario is asked
    // separately.
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_TRUE(ecartDecoche);
    EXPECT_TRUE(massesVues);
    EXPECT_TRUE(apercu);
    EXPECT_EQ(captures, 3);
    // The box is back as it was after the printout.
    EXPECT_FALSE(fenetre.CheckBoxEcart()->isChecked());
    KWECreerFiches().DetruireFiches();
}

}   // namespace
