// The window of the net accounts of a gross account on a real dossier base: the shares of the
// uses, the manual order renumbered on opening, rows moved, added from the chooser and removed,
// the list emptied, locally and on the online copy (private MariaDB).
#include "accounting/fenetres/comptes/F_AutreCompteHT.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_ChoixEnreg.h"
#include "platform/ui/DBGrid.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/ScenarioX.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;
using kwecompta::TRepondeurSuite;

class AutreCompteHT : public ::testing::Test {
protected:
    AutreCompteHT() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes())
    {
        FBanc.OuvrirDossierCompta();
    }
    // Opens the window on the account and runs Actions while it shows, then closes it.
    void Pendant(const QString& Compte, bool Auto, const std::function<void()>& Actions)
    {
        kwetest::TScenarioX scenario(QStringLiteral("autre-compte-ht"), {kwetest::QuandVisible(QStringLiteral("the net-account list"), FFenetre, [&] {
                                         Actions();
                                         FFenetre.close();
                                     })});
        FFenetre.AfficherFeuille(Compte, QStringLiteral("Libellé"), Auto);
        EXPECT_TRUE(scenario.Reussi());
    }
    // The rows shown, as "account=percentage" in the grid's order.
    QStringList Affichees()
    {
        TKWEQuery& t = FFenetre.TableAutreCompteHT();
        QStringList l;
        const int rang = t.RecNo();
        for (t.First(); !t.Eof(); t.Next())
            l << t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString() + QLatin1Char('=')
                     + QString::number(t.FieldByName(QStringLiteral("Pourcentage"))->AsCurrency().ToDouble());
        if (rang > 0)
            t.SetRecNo(rang);
        return l;
    }
    static QStringList Ordres(const QString& Compte)
    {
        return LignesDossier(QStringLiteral("SELECT ACH_CPT_CODE, ACH_ORDRE FROM AUTRE_COMPTE_HT WHERE CPT_CODE = \"%1\" ORDER BY "
                                            "ACH_CPT_CODE")
                                 .arg(Compte));
    }
    TBancCompta FBanc;
    TFormAutreCompteHT FFenetre;
};

TEST_F(AutreCompteHT, PourcentagesDansLOrdreDesFrequences)
{
    Pendant(QStringLiteral("401000"), true, [&] {
        EXPECT_EQ(Affichees(), (QStringList{QStringLiteral("606000=75"), QStringLiteral("601000=25")}));
        EXPECT_EQ(FFenetre.SommeFrequence, 4);
        EXPECT_EQ(FFenetre.TableAutreCompteHT().FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QStringLiteral("Achats non stockes"));
        EXPECT_FALSE(FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnAjouter"))->isVisible());
        EXPECT_FALSE(FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnHaut"))->isEnabled());
    });
    EXPECT_TRUE(FFenetre.CptHtAuto());
    // The manual order follows the frequencies it was shown in.
    EXPECT_EQ(Ordres(QStringLiteral("401000")), (QStringList{QStringLiteral("601000|2"), QStringLiteral("606000|1")}));
}

TEST_F(AutreCompteHT, SansFrequenceZeroPourCent)
{
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("INSERT INTO AUTRE_COMPTE_HT (CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, "
                                                              "ACH_ORDRE) VALUES (\"512000\", \"601000\", 0, 1)"));
    Pendant(QStringLiteral("512000"), true, [&] { EXPECT_EQ(Affichees(), QStringList{QStringLiteral("601000=0")}); });
}

TEST_F(AutreCompteHT, ModeManuelDeplacementsEtBoutons)
{
    Pendant(QStringLiteral("411000"), false, [&] {
        TKWEQuery& t = FFenetre.TableAutreCompteHT();
        auto* haut = FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnHaut"));
        auto* bas = FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnBas"));
        EXPECT_TRUE(FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnAjouter"))->isVisible());
        t.First();
        EXPECT_EQ(t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString(), QStringLiteral("707000"));
        EXPECT_FALSE(haut->isEnabled());
        EXPECT_TRUE(bas->isEnabled());
        // The first row up: nothing moves.
        FFenetre.Deplacer(-1);
        EXPECT_EQ(Ordres(QStringLiteral("411000")), (QStringList{QStringLiteral("706000|2"), QStringLiteral("707000|1")}));
        QTest::mouseClick(bas, Qt::LeftButton);
        EXPECT_EQ(Ordres(QStringLiteral("411000")), (QStringList{QStringLiteral("706000|1"), QStringLiteral("707000|2")}));
        // The moved account stays current, now last.
        EXPECT_EQ(t.FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString(), QStringLiteral("707000"));
        EXPECT_TRUE(haut->isEnabled());
        EXPECT_FALSE(bas->isEnabled());
        // Back to the frequency order: no arrow.
        FFenetre.findChild<QRadioButton*>(QStringLiteral("RadioButtonAuto"))->click();
        EXPECT_FALSE(FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnAjouter"))->isVisible());
        EXPECT_FALSE(haut->isEnabled());
        EXPECT_EQ(Affichees(), (QStringList{QStringLiteral("706000=80"), QStringLiteral("707000=20")}));
    });
    EXPECT_TRUE(FFenetre.CptHtAuto());
}

// Answers the record chooser with the account Compte of the chooser's query.
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> Choisir(TFormAutreCompteHT& Fenetre, const QString& Compte)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("choix-") + Compte,
        std::vector<kwetest::TEtapeX>{kwetest::QuandModale<TFormChoixEnreg>(QStringLiteral("the record chooser"), [&Fenetre, Compte](TFormChoixEnreg& choix) {
            TDataSet* d = Fenetre.ChoixEnregCompteHT().DataSource->DataSet();
            EXPECT_TRUE(d->Locate(QStringLiteral("CPT_CODE"), Variant(Compte), TLocateOptions()));
            choix.SetModalResult(mrOk);
        })});
}

TEST_F(AutreCompteHT, AjoutApresLeDernierOrdre)
{
    Pendant(QStringLiteral("411000"), false, [&] {
        const auto choix = Choisir(FFenetre, QStringLiteral("602000"));
        FFenetre.Ajouter();
        EXPECT_EQ(FFenetre.TableAutreCompteHT().FieldByName(QStringLiteral("ACH_CPT_CODE"))->AsString(), QStringLiteral("602000"));
        EXPECT_EQ(FFenetre.TableAutreCompteHT().FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QStringLiteral("Achats fournitures"));
    });
    EXPECT_EQ(Ordres(QStringLiteral("411000")),
              (QStringList{QStringLiteral("602000|3"), QStringLiteral("706000|2"), QStringLiteral("707000|1")}));
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT ACH_FREQUENCE FROM AUTRE_COMPTE_HT WHERE ACH_CPT_CODE = \"602000\"")),
              QStringList{QStringLiteral("0")});
}

TEST_F(AutreCompteHT, AjoutDansUneListeVide)
{
    Pendant(QStringLiteral("512000"), false, [&] {
        const auto choix = Choisir(FFenetre, QStringLiteral("707000"));
        FFenetre.Ajouter();
    });
    EXPECT_EQ(Ordres(QStringLiteral("512000")), QStringList{QStringLiteral("707000|1")});
}

TEST_F(AutreCompteHT, ListeVideAucunCompteASupprimer)
{
    TRepondeurSuite repondeur;
    Pendant(QStringLiteral("512000"), true, [&] {
        EXPECT_FALSE(FFenetre.findChild<QPushButton*>(QStringLiteral("BitBtnSupprimer"))->isEnabled());
        FFenetre.SupprimerCompte();
        FFenetre.Reinitialiser();
    });
    EXPECT_EQ(repondeur.Messages, (QStringList{QStringLiteral("Aucun compte à supprimer"), QStringLiteral("Aucun compte à supprimer")}));
}

TEST_F(AutreCompteHT, SuppressionDUnCompteEtReinitialisation)
{
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Oui")});
    Pendant(QStringLiteral("411000"), false, [&] {
        FFenetre.TableAutreCompteHT().First();
        FFenetre.SupprimerCompte();
        EXPECT_EQ(Ordres(QStringLiteral("411000")), QStringList{QStringLiteral("706000|2")});
        FFenetre.Reinitialiser();
        EXPECT_EQ(Ordres(QStringLiteral("411000")), QStringList{QStringLiteral("706000|2")});
        FFenetre.Reinitialiser();
        EXPECT_TRUE(FFenetre.TableAutreCompteHT().IsEmpty());
        EXPECT_EQ(FFenetre.SommeFrequence, 0);
    });
    EXPECT_TRUE(Ordres(QStringLiteral("411000")).isEmpty());
    EXPECT_EQ(Ordres(QStringLiteral("401000")).size(), 2);
    ASSERT_EQ(repondeur.Messages.size(), 3);
    EXPECT_EQ(repondeur.Messages[0], QStringLiteral("Etes-vous sûr de vouloir supprimer le compte \"707000\" ?"));
    EXPECT_EQ(repondeur.Messages[1], QStringLiteral("Etes-vous sûr de vouloir supprimer les comptes HT pour le compte \"411000\" ?"));
}

// A published dossier: the removals reach the online copy, the account's other rows stay there.
TEST_F(AutreCompteHT, CopieEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    kwecompta::TCopieEnLigne copie(FBanc, serveur, kwecompta::DescriptionDossierComptes());
    ASSERT_TRUE(DossierPublieWeb(true));
    const QString enLigne = QStringLiteral("SELECT CPT_CODE, ACH_CPT_CODE FROM AUTRE_COMPTE_HT ORDER BY CPT_CODE, ACH_CPT_CODE");
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    Pendant(QStringLiteral("411000"), false, [&] {
        FFenetre.TableAutreCompteHT().First();
        FFenetre.SupprimerCompte();
        EXPECT_EQ(copie.Lignes(enLigne), (QStringList{QStringLiteral("401000|601000"), QStringLiteral("401000|606000"),
                                                      QStringLiteral("411000|706000")}));
        FFenetre.Reinitialiser();
    });
    EXPECT_EQ(copie.Lignes(enLigne), (QStringList{QStringLiteral("401000|601000"), QStringLiteral("401000|606000")}));
    ASSERT_EQ(repondeur.Messages.size(), 2);
    EXPECT_EQ(repondeur.Messages[1], QStringLiteral("Etes-vous sûr de vouloir supprimer les comptes HT pour le compte \"411000\" ?\r\n"
                                                    "Cette opération sera également appliquée au dossier Norvik."));
    // The account form's call: a code with a quote stays a value.
    SupprimerAutresComptesHTWeb(QStringLiteral("401000\" OR \"1\"=\"1"));
    EXPECT_EQ(copie.Lignes(enLigne).size(), 2);
    SupprimerAutresComptesHTWeb(QStringLiteral("401000"));
    EXPECT_TRUE(copie.Lignes(enLigne).isEmpty());
}

}   // namespace
