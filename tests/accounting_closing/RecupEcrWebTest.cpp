// The review window of web-entered data over an online copy on the private MariaDB: journals
// AC (entries 1 and 7 selectable, 2 unbalanced, 3 with a 3-digit account, 4 already taken),
// VT (its only entry has an open task: no tab) and BQ (entry 6 inside the journal's locked
// period). Driven with keys and mouse clicks, message boxes answered in turn.
#include "accounting/web/F_RecupEcrWeb.h"

#include "accounting/comptes/U_EditCompte.h"
#include "tests/accounting_closing/BancNoteEcr.h"
#include "tests/fixtures/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kwecompta::Ligne;
using kwecompta::TDescriptionBase;
using kwecompta::TRepondeurSuite;
using kwebases::details::J;

TDescriptionBase DescriptionCopieEcritures()
{
    TDescriptionBase d = kwecompta::DescriptionCopieNotes();
    d.Tables.push_back({QStringLiteral("JOURNAL"), QStringLiteral("the web journals"), QStringLiteral("JNL_CODE"),
                        QStringLiteral("JNL_CODE:T4 JNL_LIB:T30 JNL_TYPE:T1 JNL_DATE_BLOQ:D")});
    d.Tables.push_back({QStringLiteral("ECRITURE"), QStringLiteral("the web entries"), QStringLiteral("ECR_CODE"),
                        QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L JNL_CODE:T4 ECR_CODE_MDB:L ECR_EXT:L ECR_GED:T32 ECR_NOTE:M")});
    d.Tables.push_back({QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the web entry lines"), QStringLiteral("LE_CODE"),
                        QStringLiteral("LE_CODE:L ECR_CODE:L LE_JOUR:L LE_ORDRE:L LE_PIECE:T16 CPT_CODE:T13 LE_LIB:T50 LE_LET:T5 "
                                       "LE_LETP1:L LE_DEB_PIV:C LE_CRE_PIV:C TVA_CODE:T16 LE_GED:T32")});
    d.Tables.push_back({QStringLiteral("SYNCHRO_ENREG"), QStringLiteral("the web operations"), QStringLiteral("SE_CODE"),
                        QStringLiteral("SE_CODE:L SE_FONC_CODE:T4 SE_COMMENTAIRE:T255 SE_REQUETE:M")});
    for (TTableBase& t : d.Tables)
        if (t.Nom == QStringLiteral("TACHE"))
            t.Colonnes = kwecompta::ColonnesTache("A");
    auto journal = [](const char* Code, const char* Type, QVariant Bloq) {
        return Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("JNL_LIB"), QString::fromLatin1(Code)},
                                                 {QStringLiteral("JNL_TYPE"), QString::fromLatin1(Type)}, {QStringLiteral("JNL_DATE_BLOQ"), Bloq}});
    };
    d.Lignes.push_back(journal("AC", "A", QVariant()));
    d.Lignes.push_back(journal("VT", "V", QVariant()));
    d.Lignes.push_back(journal("BQ", "B", J(31, 1, 2024)));
    auto ecriture = [](int Code, const char* Jnl, int Mois, int Mdb) {
        return Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), Code}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                  {QStringLiteral("ECR_MOIS"), Mois}, {QStringLiteral("JNL_CODE"), QString::fromLatin1(Jnl)},
                                                  {QStringLiteral("ECR_CODE_MDB"), Mdb}, {QStringLiteral("ECR_EXT"), 0},
                                                  {QStringLiteral("ECR_GED"), QString()}, {QStringLiteral("ECR_NOTE"), QString()}});
    };
    int le = 0;
    auto ligne = [&le](int Ecr, int Jour, const char* Cpt, double Deb, double Cre) {
        ++le;
        return Ligne(QStringLiteral("LIGNE_ECRITURE"),
                     {{QStringLiteral("LE_CODE"), le}, {QStringLiteral("ECR_CODE"), Ecr}, {QStringLiteral("LE_JOUR"), Jour},
                      {QStringLiteral("LE_ORDRE"), le}, {QStringLiteral("LE_PIECE"), QStringLiteral("P%1").arg(Ecr)},
                      {QStringLiteral("CPT_CODE"), QString::fromLatin1(Cpt)}, {QStringLiteral("LE_LIB"), QStringLiteral("Ecriture %1").arg(Ecr)},
                      {QStringLiteral("LE_LET"), QString()}, {QStringLiteral("LE_LETP1"), 0}, {QStringLiteral("LE_DEB_PIV"), Deb},
                      {QStringLiteral("LE_CRE_PIV"), Cre}, {QStringLiteral("TVA_CODE"), QString()}, {QStringLiteral("LE_GED"), QString()}});
    };
    for (const auto& [code, jnl, mois, mdb] : std::vector<std::tuple<int, const char*, int, int>>{
             {1, "AC", 2, 0}, {2, "AC", 3, 0}, {3, "AC", 4, 0}, {4, "AC", 2, 55}, {5, "VT", 2, 0}, {6, "BQ", 1, 0}, {7, "AC", 5, 0}})
        d.Lignes.push_back(ecriture(code, jnl, mois, mdb));
    for (const TLigneBase& l : {ligne(1, 10, "60100000", 100, 0), ligne(1, 10, "CDUPONT", 0, 100), ligne(2, 11, "60100000", 100, 0),
                                ligne(2, 11, "40100000", 0, 90), ligne(3, 12, "601", 50, 0), ligne(3, 12, "40100000", 0, 50),
                                ligne(4, 13, "60100000", 10, 0), ligne(4, 13, "40100000", 0, 10), ligne(5, 14, "70600000", 0, 20),
                                ligne(5, 14, "41100000", 20, 0), ligne(6, 15, "51200000", 30, 0), ligne(6, 15, "47100000", 0, 30),
                                ligne(7, 16, "60600000", 12, 0), ligne(7, 16, "ATTENTE", 0, 12)})
        d.Lignes.push_back(l);
    auto tache = [](int Ecr, bool Termine) {
        return Ligne(QStringLiteral("TACHE"), {{QStringLiteral("TA_SUJET"), QStringLiteral("Ecriture incorrecte")},
                                               {QStringLiteral("TA_TERMINE"), Termine}, {QStringLiteral("ECR_CODE"), Ecr},
                                               {QStringLiteral("TA_CATEGORIE"), QStringLiteral("Client")}, {QStringLiteral("KWE_CODE"), 0}});
    };
    d.Lignes.push_back(tache(5, false));
    d.Lignes.push_back(tache(7, true));
    d.Lignes.push_back(Ligne(QStringLiteral("SYNCHRO_ENREG"), {{QStringLiteral("SE_CODE"), 1}, {QStringLiteral("SE_FONC_CODE"), QStringLiteral("CLET")},
                                                               {QStringLiteral("SE_COMMENTAIRE"), QString()}}));
    return d;
}

// The dossier with the web copy of entries; accounts are 8 characters long.
class TBancRecup {
public:
    explicit TBancRecup(const kwetest::TServeurMariaDB& Serveur, bool JournalBQLocal = true) : FBanc(std::nullopt)
    {
        FCopie = std::make_unique<kwecompta::TCopieEnLigne>(FBanc.Banc(), Serveur, DescriptionCopieEcritures());
        // The dossier knows BQ, locked up to the end of January.
        if (JournalBQLocal)
            kwecompta::TBancCompta::Executer(FBanc.Banc().BaseDossier(),
                                         QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE, JNL_DATE_BLOQ) "
                                                        "VALUES (\"BQ\", \"Banque\", \"B\", DATESERIAL(2024, 1, 31))"));
    }
    kwecompta::TCopieEnLigne& Copie() { return *FCopie; }

private:
    kwecompta::TBancNotes FBanc;
    std::unique_ptr<kwecompta::TCopieEnLigne> FCopie;
};

// Acts as the user once the window shows.
void QuandVisible(TFormRecupEcrWeb& Fenetre, std::function<void()> Action)
{
    auto* minuterie = new QTimer(&Fenetre);
    minuterie->setInterval(20);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, &Fenetre, Action = std::move(Action)] {
        if (!Fenetre.isVisible() || !QTest::qWaitForWindowExposed(&Fenetre))
            return;
        minuterie->stop();
        minuterie->deleteLater();
        Action();
    });
    minuterie->start();
    QTimer::singleShot(20000, &Fenetre, [&Fenetre] { Fenetre.close(); });
}

TEST(RecupEcrWeb, SelectionDesEcrituresEtIntegrationConfirmee)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    ASSERT_EQ(LongueurCompteDossier(), 8);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Oui")});
    QuandVisible(fenetre, [&] {
        EXPECT_EQ(fenetre.Journaux(), (QStringList{QStringLiteral("AC"), QStringLiteral("BQ")}));
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{1, 7, 6}));
        EXPECT_EQ(fenetre.ListeEcrDesequilibree, QList<int>{2});
        EXPECT_TRUE(fenetre.LabelDesequilibre->isVisible());
        EXPECT_EQ(fenetre.JournalCourant(), QStringLiteral("AC"));
        // AC's rows: entries 1, 2, 3 and 7, two lines each; entry 4 was taken already.
        EXPECT_EQ(fenetre.DBGridLignes->rowCount(), 8);
        QTableWidget* grille = fenetre.DBGridLignes;
        grille->setFocus();
        grille->setCurrentCell(0, 1);
        // Space on entry 1 unselects it and moves to entry 2; space there warns.
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6}));
        EXPECT_EQ(fenetre.EcrCodeCourant(), 2);
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.EcrCodeCourant(), 3);
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6}));
        // Selecting the journal again takes 1, warns for 3.
        QTest::mouseClick(fenetre.BitBtnSelectJournal, Qt::LeftButton);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6, 1}));
        // Entry 6 lies in BQ's locked period: refused, the window stays.
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
        EXPECT_TRUE(fenetre.isVisible());
        fenetre.TabControlJNL->setCurrentIndex(1);
        EXPECT_TRUE(fenetre.LabelJournalBloque->isVisible());
        QTest::mouseClick(fenetre.BitBtnDeselectJournal, Qt::LeftButton);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 1}));
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille());
    EXPECT_EQ(repondeur.Messages,
              (QStringList{QStringLiteral("Cette écriture est déséquilibrée, elle n'est pas intégrable."),
                           QStringLiteral("Cette écriture n'est pas intégrable. La longueur du comptes \"601\" est incorrecte !"),
                           QStringLiteral("Toutes les écritures du journal ne sont pas intégrables. La longueur du comptes \"601\" est incorrecte !"),
                           QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur le journal BQ ."),
                           QStringLiteral("Cette opération va : \r\n- récupérer 2 écriture(s) sélectionnée(s)\r\n"
                                          "- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                                          "Etes-vous sûr de vouloir continuer ?")}));
    EXPECT_EQ(fenetre.MemoAutres->toPlainText(),
              QStringLiteral(" - Des opérations de lettrage ont été effectuées sous Brivola.\n"
                             " - A l'intégration, une synchronisation du lettrage et du rapprochement bancaire sera effectuée."));
    // One task for the unbalanced dossier, whatever the number of unbalanced entries.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT TA_SUJET, TA_NOTE, TA_TERMINE, ECR_CODE, TA_CATEGORIE FROM TACHE "
                                                 "WHERE TA_SUJET LIKE 'Dossier%'")),
              QStringList{QStringLiteral("Dossier Norvik déséquilibré|Une analyse du dossier doit être effectuée.|Faux|0|Client")});
}

// A journal created on the web and not yet in the dossier is reviewed like the others, unlocked.
TEST(RecupEcrWeb, JournalCreeSurLeWebPasEncoreDansLeDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur, false);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur;
    bool vu = false;
    QuandVisible(fenetre, [&] {
        vu = true;
        EXPECT_EQ(fenetre.Journaux(), (QStringList{QStringLiteral("AC"), QStringLiteral("BQ")}));
        fenetre.TabControlJNL->setCurrentIndex(1);
        EXPECT_EQ(fenetre.DBGridLignes->rowCount(), 2);
        EXPECT_FALSE(fenetre.LabelJournalBloque->isVisible());
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_TRUE(vu);
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

}   // namespace
