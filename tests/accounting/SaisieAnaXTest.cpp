// The analytic split window under a real X server with a window manager (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb and openbox), typed into by xdotool on a scripted builder's line: the account's key
// applied at opening with its percentage question answered, a section typed with Enter through
// "Montant", "+" and Escape refused with 0.01 left, then the last cent stored and "+" accepted.
// And the window opened by the direct builder on the line it has just stored, typed into the same
// way, its sections written to the dossier's ANALYTIQUE rows of the line.
// Screenshots go to the test's output folder.
#include "BancGenererEcriture.h"
#include "BancSaisieAna.h"
#include "GenererEcritureScripte.h"
#include "accounting/fenetres/analytique/F_SaisieAna.h"
#include "accounting/fenetres/analytique/U_EditListe.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

[[maybe_unused]] constexpr auto& XDo = kwecomptax::XDoTool;

// Keys typed on the X server: "=texte" types the text, any other item is a key name.
void TaperAuClavier(const QStringList& Touches)
{
    // Items are sent in list order, one xdotool call each, and the X server delivers them to
    // whatever holds the keyboard focus. A caller that types into a field therefore has to wait
    // until that field has the focus.
    for (const QString& t : Touches) {
        // "=29.99" is typed as the text 29.99, whereas "Return", "ctrl+a" or "plus" are passed on
        // as key names. Only the first "=" is dropped, so a text that itself begins with that sign
        // needs it twice.
        if (t.startsWith(QLatin1Char('=')))
            XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), t.mid(1)});
        else
            XDo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), t});
        // The wait runs the Qt event loop, so the window handles the key before the next one is
        // sent. A modal box opened by the key runs inside this wait, and the function then returns
        // only once the box has been closed.
        QTest::qWait(150);
    }
}

[[maybe_unused]] constexpr auto& CaptureAna = kwecomptax::CaptureEcran;

TDescriptionBase DescriptionDossierSaisieAnaX()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    // The columns have to be declared before the loop below gives them values on the PARAMETRE
    // rows that the base description already holds.
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_NIV_ANA:L PAR_ANA_LIB_N1:T20 PAR_ANA_LIB_N2:T20 PAR_ANA_LIB_N3:T20 "
                                   "PAR_ANA_NON_HIERARCHIQUE:B PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B"));
    // The values are added to the existing rows rather than put in a new one. PAR_NIV_ANA is 1 and
    // only the first label is filled, in line with the sections below, which are named by their
    // first part alone.
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_NIV_ANA"), 1}, {QStringLiteral("PAR_ANA_LIB_N1"), QStringLiteral("Activité")},
                     {QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"), false}, {QStringLiteral("PAR_ANA6"), true}})
                l.Valeurs.push_back(v);
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_ANA:T1 CR_CODE:T16"));
    // CR_CODE K1 ties account 603000 to the CLE_REPARTITION row of the same code added further
    // down. This link is what makes the window apply a key at opening in the first test.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("603000")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Achats")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_QTE"), QStringLiteral("N")},
                                                        {QStringLiteral("CPT_ANA"), QStringLiteral("O")},
                                                        {QStringLiteral("CR_CODE"), QStringLiteral("K1")}}));
    // Rows of this table are added below without SEC_CODE. The index on the three section parts
    // goes with the table, as it does for SECTION_ANA_REV.
    d.Tables.push_back({QStringLiteral("SECTION_ANA"), QStringLiteral("the analytic sections"), QStringLiteral("SEC_CODE"),
                        QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255"),
                        {QStringLiteral("N1_N2_N3=SEC_N1;SEC_N2;SEC_N3")}});
    d.Tables.push_back({QStringLiteral("SECTION_ANA_REV"), QStringLiteral("the review marks of the sections"),
                        QStringLiteral("SECR_CODE"), QStringLiteral("SECR_CODE:A SECR_N1:T20 SECR_N2:T20 SECR_N3:T20"),
                        {QStringLiteral("N1_N2_N3=SECR_N1;SECR_N2;SECR_N3")}});
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the analytic rows of the lines"), QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:C ANA_CRE_ORG:C "
                                       "ANA_DEB_PIV:C ANA_CRE_PIV:C ANA_QTE:C ANA_QTE2:C")});
    d.Tables.push_back({QStringLiteral("CLE_REPARTITION"), QStringLiteral("the distribution keys"), QStringLiteral("CR_CODE"),
                        QStringLiteral("CR_CODE:T16 CR_LIB:T64 CR_AUTO:B")});
    d.Tables.push_back({QStringLiteral("LIGNE_REPARTITION"), QStringLiteral("the lines of the keys"), QStringLiteral("LR_CODE"),
                        QStringLiteral("LR_CODE:A CR_CODE:T16 LR_REPARTITION:C LR_N1:T20 LR_N2:T20 LR_N3:T20")});
    d.Lignes.push_back(Ligne(QStringLiteral("CLE_REPARTITION"), {{QStringLiteral("CR_CODE"), QStringLiteral("K1")},
                                                                 {QStringLiteral("CR_LIB"), QStringLiteral("Cle")},
                                                                 {QStringLiteral("CR_AUTO"), false}}));
    // Section A has its percentage, B has 0, and B is the one the window asks about. On a line of
    // 100.00, A takes 40, the answer 30 gives B 30, and 30 is left to be typed by hand.
    for (const auto& [section, pourcentage] : std::vector<std::pair<const char*, double>>{{"A", 40}, {"B", 0}})
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_REPARTITION"), {{QStringLiteral("CR_CODE"), QStringLiteral("K1")},
                                                                       {QStringLiteral("LR_REPARTITION"), pourcentage},
                                                                       {QStringLiteral("LR_N1"), QString::fromLatin1(section)},
                                                                       {QStringLiteral("LR_N2"), QString()},
                                                                       {QStringLiteral("LR_N3"), QString()}}));
    // C exists as a section but is in no line of key K1, so an amount on C can only come from the
    // keyboard.
    for (const auto& [n1, lib] : std::vector<std::pair<const char*, const char*>>{{"A", "Atelier"}, {"B", "Bureau"}, {"C", "Chantier"}})
        d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA"), {{QStringLiteral("SEC_N1"), QString::fromLatin1(n1)},
                                                                 {QStringLiteral("SEC_N2"), QString()},
                                                                 {QStringLiteral("SEC_N3"), QString()},
                                                                 {QStringLiteral("SEC_LIB"), QString::fromLatin1(lib)}}));
    return d;
}

TEST(SaisieAnaX, CleQuestionSectionTapeeEtFermetures)
{
    // The test is skipped, not failed, where real keystrokes or screenshots are impossible. The
    // platform is looked at first, so the tools are searched for only under xcb.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TBancCompta banc(DescriptionComptaCabinetCycles(), DescriptionDossierSaisieAnaX());
    banc.OuvrirDossierCompta();
    // The sections table is opened before the window is created and closed only after the window
    // has been destroyed at the end of the test.
    DataModuleBDDCompta()->TableSECTION_ANA()->Open();
    // The scripted builder is filled by hand, without InitEcriture or _AjouterLigne: one line,
    // code 10, with 100.00 on the debit side of 603000. It is declared before the window, which is
    // given its address, and so outlives it.
    TGenererEcritureScripte gen;
    gen.FEcriture.ECR_CODE = KCodeVide;
    gen.FEcriture.ECR_ANNEE = 2024;
    gen.FEcriture.ECR_MOIS = 3;
    gen.FEcriture.ECR_MON = MonnaieExerciceEnCours();
    TLigneEcriture l;
    l.LE_CODE = 10;
    l.LE_JOUR = 5;
    l.LE_PIECE = QStringLiteral("F123");
    l.LE_LIB = QStringLiteral("Fournitures");
    l.CPT_CODE = QStringLiteral("603000");
    l.LE_DEB_ORG = Currency(100);
    gen.FLignes = {l};
    auto fenetre = std::make_unique<TFormSaisieAna>();
    fenetre->SetGenererEcritureAna(&gen);
    // Rank 0 is the only line in FLignes; the split accepted by the window is read back from that
    // same line at the end.
    fenetre->IndexLgnGE = 0;

    // The percentage question and the boxes are answered by the keyboard, each one pictured.
    QStringList boites, questions;
    // The refusal of a split that does not make the line's amount, opened by the keys Touches.
    const auto refus = [&](const QString& Touches) {
        // The text is declared before the scenario that writes into it through its address, so it
        // is still there for as long as the scenario runs.
        QString texte;
        kwetest::TScenarioX boite(QStringLiteral("saisie-ana-refus-%1").arg(boites.size() + 1),
                                  {kwetest::QuandBoiteAuClavier(QStringLiteral("the refusal, then Return"), QStringLiteral("Return"), &texte,
                                                                QStringLiteral("saisie-ana-boite-%1.png").arg(boites.size() + 1))});
        // The scenario above must already be waiting when the key goes out: the refusal box is
        // modal, and nothing after this call runs until someone has answered it.
        TaperAuClavier({Touches});
        EXPECT_TRUE(boite.Attendre());
        // The list grows only once the box is closed, so its size plus one numbers both the
        // scenario and the picture: 1 for "+", 2 for Escape.
        boites << texte;
    };

    Currency soldeAvantCent;
    bool ouverteApresRefus = false;
    QString focusEchap;
    bool listeOuverteAvantEchap = false;
    // The steps are set up before ShowModal because that call returns only when the window closes.
    // Each has a label, a condition to wait for and an action; the percentage question comes
    // first, as the key is applied while the window opens.
    kwetest::TScenarioX scenario(QStringLiteral("saisie-ana"), {
        {QStringLiteral("the percentage question, then 30"),
         [] {
             // Being the active modal dialog is not enough: xdotool types to the X focus, so the
             // step also waits until the keyboard really belongs to this dialog. Otherwise the 30
             // could land in another window.
             auto* d = kwetest::ModaleActive<QInputDialog>();
             return d && d->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*d);
         },
         [&] {
             QInputDialog* d = kwetest::ModaleActive<QInputDialog>();
             questions << d->windowTitle() + QStringLiteral(": ") + d->labelText();
             CaptureAna(QStringLiteral("saisie-ana-question.png"));
             // Selecting the whole field first makes the typed 30 replace the value already
             // proposed instead of being added to it.
             XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
             XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("30")});
             XDo({QStringLiteral("key"), QStringLiteral("Return")});
         }},
        {QStringLiteral("the split window active, then the sections typed"),
         [&] { return fenetre->isActiveWindow() && QApplication::activeModalWidget() == fenetre.get(); },
         [&] {
             CaptureAna(QStringLiteral("saisie-ana-cle-appliquee.png"));
             // The focus is set by the program and then waited for, so that the "c" typed next
             // reaches the first level field and not the control that had the focus at opening.
             fenetre->EditListeN1->setFocus();
             QTest::qWaitFor([&] { return fenetre->EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs);
             // Section C, Enter through "%" to "Montant", 29.99 typed over the proposal.
             TaperAuClavier({QStringLiteral("=c"), QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("ctrl+a"),
                    QStringLiteral("=29.99"), QStringLiteral("Return")});
             // Three lines means A and B from the key plus the C just typed. Reading the balance
             // earlier could give 30 instead of 100 - 40 - 30 - 29.99 = 0.01.
             QTest::qWaitFor([&] { return fenetre->NbLignesAna() == 3; }, kwetest::KDelaiGenereuxMs);
             soldeAvantCent = fenetre->Solde();
             CaptureAna(QStringLiteral("saisie-ana-un-centime.png"));
             refus(QStringLiteral("plus"));
             // Closing the box gives the activation back to the split window only after a round
             // trip with the window manager, so the focused field is read after this wait and a
             // short pause.
             QTest::qWaitFor([&] { return fenetre->isActiveWindow(); }, kwetest::KDelaiGenereuxMs);
             QTest::qWait(300);
             // With no focused widget the name stays empty, and the later comparison with
             // "EditListeN1" fails instead of a null pointer being followed.
             focusEchap = fenetre->focusWidget() ? fenetre->focusWidget()->objectName() : QString();
             // The level field has opened its list on entry: Escape still goes to the window.
             listeOuverteAvantEchap = fenetre->EditListeN1->ListBox()->isVisible();
             refus(QStringLiteral("Escape"));
             // Read as soon as the second refusal is answered: Escape must have left the window
             // open, with the split still 0.01 short.
             ouverteApresRefus = fenetre->isVisible();
             QTest::qWaitFor([&] { return fenetre->isActiveWindow(); }, kwetest::KDelaiGenereuxMs);
             // The last cent on section C, then "+".
             fenetre->EditListeN1->setFocus();
             QTest::qWaitFor([&] { return fenetre->EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs);
             // Without ctrl+a, the three Enter keys accept the proposed values, so the amount
             // stored is the 0.01 that remains. It makes a second line on section C and is not
             // added to the 29.99.
             TaperAuClavier({QStringLiteral("=c"), QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});
             QTest::qWaitFor([&] { return fenetre->Solde() == Currency(); }, kwetest::KDelaiGenereuxMs);
             CaptureAna(QStringLiteral("saisie-ana-complete.png"));
             TaperAuClavier({QStringLiteral("plus")});
         }},
    });
    const int r = fenetre->ShowModal();
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(r, int(mrOk));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Répartition: % Section B")});
    // Currency counts in ten-thousandths, so the raw value 100 is 0.01.
    EXPECT_EQ(soldeAvantCent, Currency::FromRaw(100));
    EXPECT_TRUE(ouverteApresRefus);
    EXPECT_EQ(focusEchap, QStringLiteral("EditListeN1"));
    EXPECT_TRUE(listeOuverteAvantEchap);
    const QString somme = QStringLiteral("La somme des répartitions doit être égale au montant de la ligne d'écriture !");
    EXPECT_EQ(boites, (QStringList{somme, somme}));
    QStringList liste;
    const auto& a = gen.FLignes.front().ListeAnalytique;
    // If the line received no list, the loop does not run and the comparison below reports an
    // empty split.
    for (int i = 0; a && i < a->Count(); ++i)
        liste << a->Analytique(i).ANA_N1 + QLatin1Char(' ') + CurrToStr(a->Analytique(i).ANA_DEB);
    EXPECT_EQ(liste, (QStringList{QStringLiteral("A 40"), QStringLiteral("B 30"), QStringLiteral("C 29,99"),
                                  QStringLiteral("C 0,01")}));
    // The window goes first, while the sections table it works with is still open and the builder
    // still exists.
    fenetre.reset();
    DataModuleBDDCompta()->TableSECTION_ANA()->Close();
}

// The direct builder showing the window for its line on 601000 (100.00 on March 5th, 2024): B
// typed with 25 over the percentage, then C taking the rest, "+" closing; the line's rows in the
// dossier are those two.
TEST(SaisieAnaX, GenerateurDirectSectionsTapeesEtEcrites)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TBancCompta banc(DescriptionComptaCabinetCycles(), DescriptionDossierSaisieAna());
    banc.OuvrirDossierCompta();
    // The exercise covers the whole of 2024, so the entry of March 5th falls inside it.
    PreparerExerciceGenEcr(banc, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
    DataModuleBDDCompta()->TableSECTION_ANA()->Open();
    // The window as the accounting start-up registers it (the bench removes it at its end).
    InitialiserSaisieAna();
    TGenererEcriture gen;
    std::vector<TErreurEcriture> codes;
    // The handler notes the code and leaves it unchanged, so an error is not turned into an
    // acceptance. The list must still be empty at the end.
    gen.SetMethodeErreurEcriture([&codes](TErreurEcriture& e) { codes.push_back(e); });
    gen.SetAfficherSaisieAna(true);
    ASSERT_EQ(gen.InitEcriture(2024, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                               TEcrStatut::tesDefaut, 0, 0),
              eeOk);

    int fenetres = 0;
    // The scenario has to be waiting before _AjouterLigne is called, since that call shows the
    // window and comes back only after "+" has closed it.
    kwetest::TScenarioX scenario(QStringLiteral("saisie-ana-generateur"), {
        {QStringLiteral("the split window active, then B and C typed"),
         [] {
             // The builder creates the window itself, so the test has no pointer to it and finds
             // it as the active modal window.
             auto* f = kwetest::ModaleActive<TFormSaisieAna>();
             return f && f->isActiveWindow();
         },
         [&] {
             TFormSaisieAna* f = kwetest::ModaleActive<TFormSaisieAna>();
             ++fenetres;
             f->EditListeN1->setFocus();
             QTest::qWaitFor([&] { return f->EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs);
             // B, 25 typed over the percentage, Enter through the quantity-less fields to storing.
             TaperAuClavier({QStringLiteral("=b"), QStringLiteral("Return"), QStringLiteral("ctrl+a"), QStringLiteral("=25"),
                    QStringLiteral("Return"), QStringLiteral("Return")});
             // No key fills this window beforehand, so one line means B is stored: 25 typed as a
             // percentage of 100.00 gives 25.00. The focus is moved back only after that.
             QTest::qWaitFor([&] { return f->NbLignesAna() == 1; }, kwetest::KDelaiGenereuxMs);
             f->EditListeN1->setFocus();
             QTest::qWaitFor([&] { return f->EditListeN1->hasFocus(); }, kwetest::KDelaiGenereuxMs);
             // C is given no figure: the Enter keys accept what is proposed, the remaining 75.00,
             // and the balance falls to zero, which "+" requires.
             TaperAuClavier({QStringLiteral("=c"), QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")});
             QTest::qWaitFor([&] { return f->Solde() == Currency(); }, kwetest::KDelaiGenereuxMs);
             CaptureAna(QStringLiteral("saisie-ana-generateur-direct.png"));
             TaperAuClavier({QStringLiteral("plus")});
         }},
    });
    EXPECT_EQ(gen._AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(100), Currency(),
                                QStringLiteral("601000"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(),
                                QString(), false, Currency(), QString(), QString()),
              eeOk);
    EXPECT_TRUE(scenario.Reussi());
    // The credit of 100 on 401100 balances the debit above, so that the entry can be validated.
    EXPECT_EQ(gen._AjouterLigne(5, QStringLiteral("P1"), QString(), QStringLiteral("Achat"), Currency(), Currency(100),
                                QStringLiteral("401100"), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(), QString(),
                                QString(), false, Currency(), QString(), QString()),
              eeOk);
    EXPECT_EQ(gen.Valider(false), eeOk);
    // The dossier's pending work is waited for before the rows are read on the line's code.
    DataModuleBDDCompta()->AttendreTravauxDossier();
    EXPECT_EQ(fenetres, 1);
    // The code is taken from the builder after validation, and ordering by ANA_CODE gives the rows
    // in the order they were numbered: B, then C.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                  QStringLiteral("SELECT ANA_N1, ANA_DEB_ORG FROM ANALYTIQUE WHERE LE_CODE = %1 ORDER BY ANA_CODE")
                                      .arg(gen.Lignes(0).LE_CODE));
    QStringList rangees;
    for (; !q->Eof(); q->Next())
        rangees << q->Fields()[0]->AsString() + QLatin1Char(' ') + CurrToStr(q->Fields()[1]->AsCurrency());
    EXPECT_EQ(rangees, (QStringList{QStringLiteral("B 25"), QStringLiteral("C 75")}));
    EXPECT_TRUE(codes.empty());
    DataModuleBDDCompta()->TableSECTION_ANA()->Close();
}

}  // namespace
