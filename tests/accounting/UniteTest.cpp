// The quantity-unit windows on a real dossier base: the checks of a unit, the decimals of
// quantities, deletion refused for a unit in use, the transfer of the entry lines from one unit
// to another, and the online copy rewritten on closing only after a change (private MariaDB).
#include "accounting/fenetres/comptes/F_Unite.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;
using kwecompta::TRepondeurSuite;

// Drives the unit window and its transfer dialog as a user would, then reads the tables back by
// SQL to see what was really stored. Each test starts from a fresh dossier holding the units KG, L
// and M; Ouvrir shows the window, Aller picks the unit and Edit gives access to the fields by
// object name. Message boxes are answered by a TRepondeurSuite, which has to exist before the
// action that raises them and keeps the texts for comparison. The tests of the quick add use a
// timer instead, because the call under test blocks in modal windows.
class Unite : public ::testing::Test {
protected:
    Unite() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes())
    {
        FBanc.OuvrirDossierCompta();
    }
    // ASSERT in a helper returns from the helper alone: the failure is recorded, but the calling
    // test goes on.
    void Ouvrir()
    {
        FFenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
        QTest::qWait(20);
    }
    // Moves the window's own table, so the edit fields then show and change this unit.
    void Aller(const QString& Code)
    {
        ASSERT_TRUE(FFenetre.TableUNITE().Locate(QStringLiteral("UN_CODE"), Variant(Code), TLocateOptions()));
    }
    // Nom must be the object name of an existing field, as the callers use the result without
    // testing it for null.
    QLineEdit* Edit(const char* Nom) { return FFenetre.findChild<QLineEdit*>(QString::fromLatin1(Nom)); }
    // The base is declared before the window, so the window is destroyed first, while its tables
    // can still be reached.
    TBancCompta FBanc;
    TFormUnite FFenetre;
};

// What is typed into the window for one refused unit, and the message expected. The bounds are
// texts because they go through the edit fields.
struct TCasControle {
    const char* Nom;
    const char* Libelle;
    const char* PrixMin;
    const char* PrixMax;
    const char* QteMin;
    const char* QteMax;
    const char* Message;
};
KWE_CAS_NOMME(TCasControle, Nom)

class ControleUnite : public Unite, public ::testing::WithParamInterface<TCasControle> {};

TEST_P(ControleUnite, RefusAvecSonMessage)
{
    // The cases share the unit KG and differ in the values typed.
    const TCasControle& c = GetParam();
    Ouvrir();
    Aller(QStringLiteral("KG"));
    Edit("DBEditLibelle")->setText(QString::fromUtf8(c.Libelle));
    Edit("EditPrixMin")->setText(QString::fromLatin1(c.PrixMin));
    Edit("EditPrixMax")->setText(QString::fromLatin1(c.PrixMax));
    Edit("EditQteMin")->setText(QString::fromLatin1(c.QteMin));
    Edit("EditQteMax")->setText(QString::fromLatin1(c.QteMax));
    TRepondeurSuite repondeur;
    // The same check is reached twice, by a direct call and by closing the window, which is why
    // the message is expected two times. A refused check also keeps the window open.
    EXPECT_FALSE(FFenetre.ControlerUnite());
    EXPECT_FALSE(FFenetre.close());
    EXPECT_EQ(repondeur.Messages, (QStringList{QString::fromUtf8(c.Message), QString::fromUtf8(c.Message)}));
    // The typed values did not reach the base: the label and the minimum are still those of the
    // bench.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_LIB, UN_MINQTE FROM UNITE WHERE UN_CODE = \"KG\"")),
              QStringList{QStringLiteral("Kilogramme|0,01")});
    // Valid values again, so that the window can go.
    Edit("DBEditLibelle")->setText(QStringLiteral("Kilogramme"));
    Edit("EditPrixMin")->setText(QStringLiteral("0,5"));
    Edit("EditPrixMax")->setText(QStringLiteral("99,5"));
    Edit("EditQteMin")->setText(QStringLiteral("0,01"));
    Edit("EditQteMax")->setText(QStringLiteral("1000"));
}

// Each row breaks one rule and keeps the other values valid, so the message can come from one
// check only. For instance 5 to 2 is an inverted quantity range beside a correct price range of 1
// to 2. An empty label is tested with both ranges correct.
const TCasControle KCasControle[] = {
    {"libelle_vide", "", "1", "2", "1", "2", "Vous devez saisir un libellé pour l'unité"},
    {"quantite_0_a_0", "Kg", "1", "2", "0", "0", "La quantité minimale ne peut être inférieure à 0.0001"},
    {"quantite_inversee", "Kg", "1", "2", "5", "2", "La quantité minimale ne peut être supérieure à celle maximale"},
    {"prix_inverse", "Kg", "3", "2", "1", "2", "Le prix unitaire minimum ne peut être supérieure à celui maximum"},
    {"prix_nul", "Kg", "0", "2", "1", "2", "Le prix unitaire minimum ne peut être inférieur à 0.0001"},
};
INSTANTIATE_TEST_SUITE_P(Controles, ControleUnite, ::testing::ValuesIn(KCasControle), kwetest::NomDuCas());

TEST_F(Unite, EnregistrementDesPlagesEtDecimales)
{
    Ouvrir();
    Aller(QStringLiteral("L"));
    // With no decimals a minimum of 0 can be typed. Going to 2 decimals raises it to 0,01, the
    // smallest quantity above zero that two decimals can show.
    FFenetre.ChoisirDecimales(0);
    Edit("EditQteMin")->setText(QStringLiteral("0"));
    FFenetre.ChoisirDecimales(2);
    EXPECT_EQ(Edit("EditQteMin")->text(), QStringLiteral("0,01"));
    // The price bound does not follow the decimals of the quantity: 0,0001 is kept although the
    // unit has 2 decimals.
    Edit("EditPrixMin")->setText(QStringLiteral("0,0001"));
    EXPECT_TRUE(FFenetre.ControlerUnite());
    EXPECT_TRUE(FFenetre.DonneesModifiees);
    // ControlerUnite does more than check: the accepted values are already in the base while the
    // window is still open.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_DEC, UN_MINQTE, UN_MINPRIXUNI FROM UNITE WHERE UN_CODE = \"L\"")),
              QStringList{QStringLiteral("2|0,01|0,0001")});
}

TEST_F(Unite, SecondeUniteIndeletable)
{
    Ouvrir();
    Aller(QStringLiteral("M"));
    TRepondeurSuite repondeur;
    FFenetre.Supprimer();
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous ne pouvez pas supprimer une unité contenant des écritures !")});
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM UNITE ORDER BY UN_CODE")).size(), 3);
}

TEST_F(Unite, SuppressionDUneUniteLibre)
{
    // L is freed before the window opens. It appears in no UN_CODE2, so removing the lines having
    // it as UN_CODE is sufficient.
    TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("DELETE FROM LIGNE_ECRITURE WHERE UN_CODE = \"L\""));
    Ouvrir();
    Aller(QStringLiteral("L"));
    TRepondeurSuite repondeur({QStringLiteral("Oui")});
    FFenetre.Supprimer();
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Etes-vous sûr de vouloir supprimer cette unité ?")});
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM UNITE ORDER BY UN_CODE")),
              (QStringList{QStringLiteral("KG"), QStringLiteral("M")}));
    EXPECT_TRUE(FFenetre.DonneesModifiees);
}

// One pair of units for the transfer dialog, with the state expected of the warning and of the OK
// button.
struct TCasTransfert {
    const char* Nom;
    const char* Source;
    const char* Destination;
    bool Avertissement;
    bool Ok;
};
KWE_CAS_NOMME(TCasTransfert, Nom)

class TransfertUniteOk : public Unite, public ::testing::WithParamInterface<TCasTransfert> {};

TEST_P(TransfertUniteOk, AvertissementEtBouton)
{
    TFormTrfUnite trf;
    // The source is given before the destination is typed. Changing the text is enough to update
    // the warning and the button, with no click needed.
    trf.SetCptTrf(QString::fromLatin1(GetParam().Source));
    trf.EditDestination()->setText(QString::fromLatin1(GetParam().Destination));
    EXPECT_EQ(trf.AvertissementVisible(), GetParam().Avertissement);
    EXPECT_EQ(trf.BitBtnOk()->isEnabled(), GetParam().Ok);
}

// L has 4 decimals and KG has 2, so going from L to KG would lose digits: warning shown, button
// off. The other direction is allowed. The same code, an unknown one or an empty one turns the
// button off without the warning.
const TCasTransfert KCasTransfert[] = {
    {"quatre_vers_deux_incompatible", "L", "KG", true, false},
    {"deux_vers_quatre_permis", "KG", "L", false, true},
    {"meme_code", "KG", "KG", false, false},
    {"destination_inconnue", "KG", "ZZ", false, false},
    {"destination_vide", "KG", "", false, false},
};
INSTANTIATE_TEST_SUITE_P(Cas, TransfertUniteOk, ::testing::ValuesIn(KCasTransfert), kwetest::NomDuCas());

TEST_F(Unite, TransfertDesLignesEtDeLHistorique)
{
    TFormTrfUnite trf;
    trf.SetCptTrf(QStringLiteral("KG"));
    trf.EditDestination()->setText(QStringLiteral("L"));
    {
        TRepondeurSuite non({QStringLiteral("Non")});
        EXPECT_FALSE(trf.Transferer());
    }
    // After the refusal both lines of KG are unchanged.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM LIGNE_ECRITURE WHERE UN_CODE = \"KG\"")).size(), 2);
    // The archived lines are changed only on request; the box is ticked so that the last check can
    // see them change.
    trf.findChild<QCheckBox*>(QStringLiteral("CheckBoxHistorique"))->setChecked(true);
    TRepondeurSuite oui({QStringLiteral("Oui")});
    EXPECT_TRUE(trf.Transferer());
    EXPECT_EQ(oui.Messages, QStringList{QStringLiteral("Attention ! Toutes les lignes d'écritures ayant pour unité \"KG\" vont maintenant "
                                                       "avoir pour unité \"L\"\r\nVoulez-vous vraiment continuer ?")});
    // The second unit is kept.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT LE_CODE, UN_CODE, UN_CODE2 FROM LIGNE_ECRITURE ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("1|L|M"), QStringLiteral("2|L|KG"), QStringLiteral("3|L|")}));
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM HISTO_LIGNE_ECRITURE")), QStringList{QStringLiteral("L")});
}

// A published dossier: closing unchanged leaves the copy; after a change the copy gets the
// units with their ranges as the dossier has them.
TEST_F(Unite, CopieEnLigneAFermeture)
{
    KWE_EXIGER_MARIADB(serveur);
    kwecompta::TCopieEnLigne copie(FBanc, serveur, kwecompta::DescriptionDossierComptes());
    ASSERT_TRUE(DossierPublieWeb(true));
    // M is removed from the copy as a marker. Two units online mean that the copy was left alone,
    // three mean that it was written again from the dossier.
    copie.Brut(QStringLiteral("DELETE FROM UNITE WHERE UN_CODE = 'M'"));
    const QString enLigne = QStringLiteral("SELECT UN_CODE, UN_LIB, UN_DEC, UN_MINQTE, UN_MAXQTE, UN_MINPRIXUNI, UN_MAXPRIXUNI FROM UNITE "
                                           "ORDER BY UN_CODE");
    Ouvrir();
    Aller(QStringLiteral("KG"));
    // Moving between units is not a change, so this closing must not write to the copy.
    FFenetre.Naviguer(3);
    EXPECT_TRUE(FFenetre.close());
    EXPECT_EQ(copie.Lignes(enLigne).size(), 2);

    Ouvrir();
    Aller(QStringLiteral("L"));
    // Double quotes, an apostrophe and a backslash in one label: it has to come through the
    // statement sent to MariaDB unchanged.
    Edit("DBEditLibelle")->setText(QStringLiteral("Litre \"l'\" \\"));
    Edit("EditQteMin")->setText(QStringLiteral("0,0001"));
    EXPECT_TRUE(FFenetre.close());
    // M is back although it was not edited, which shows that the whole list is rewritten and not
    // just the changed unit.
    EXPECT_EQ(copie.Lignes(enLigne), (QStringList{QStringLiteral("KG|Kilogramme|2|0,01|1000|0,5|99,5"),
                                                  QStringLiteral("L|Litre \"l'\" \\|4|0,0001|1000|0,5|99,5"),
                                                  QStringLiteral("M|Metre|0|0,01|1000|0,5|99,5")}));
}

}   // namespace

namespace {

// The account form's quick add: the add dialog proposes the code, the new unit gets the default
// ranges and its typed label, and its code comes back; giving up adds nothing.
TEST_F(Unite, AjouterUniteRendLeNouveauCode)
{
    QString propose;
    QTimer guetteur;
    guetteur.setInterval(20);
    // AjouterUnite does not return before its windows are closed, so the answers come from this
    // timer, which ticks inside their event loops. The first branch confirms the code; the timer
    // keeps running, because the second branch still has to fill in the unit window.
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        QWidget* modale = QApplication::activeModalWidget();
        if (modale && modale->objectName() == QLatin1String("FormAjoutEnreg")) {
            // Read before the click, as the dialog may be gone after it.
            propose = modale->findChild<QLineEdit*>(QStringLiteral("MaskEditClePrimaire"))->text();
            QTest::mouseClick(modale->findChild<QPushButton*>(QStringLiteral("BitBtnOK")), Qt::LeftButton);
        } else if (modale == &FFenetre && FFenetre.TableUNITE().State() == dsInsert) {
            // Stopped before the window is closed, so that no further tick enters this branch
            // during the closing.
            guetteur.stop();
            Edit("DBEditLibelle")->setText(QStringLiteral("Piece"));
            FFenetre.close();
        }
    });
    guetteur.start();
    // The code typed as "pc" is proposed and returned in capitals.
    EXPECT_EQ(FFenetre.AjouterUnite(QStringLiteral("pc")), QStringLiteral("PC"));
    EXPECT_EQ(propose, QStringLiteral("PC"));
    // Defaults of a new unit: 4 decimals, a minimum quantity of 0,0001, which is the smallest step
    // at 4 decimals, and a maximum price of 999999,9999.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE, UN_LIB, UN_DEC, UN_MINQTE, UN_MAXPRIXUNI FROM UNITE WHERE UN_CODE = \"PC\"")),
              QStringList{QStringLiteral("PC|Piece|4|0,0001|999999,9999")});
}

TEST_F(Unite, AjouterUniteAbandonnee)
{
    QTimer guetteur;
    guetteur.setInterval(20);
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        QWidget* modale = QApplication::activeModalWidget();
        if (modale && modale->objectName() == QLatin1String("FormAjoutEnreg")) {
            // One answer is enough here: cancelling must not lead to a second window.
            guetteur.stop();
            QTest::mouseClick(modale->findChild<QPushButton*>(QStringLiteral("BitBtnAnnuler")), Qt::LeftButton);
        }
    });
    guetteur.start();
    // The empty result is how the caller learns that nothing was chosen.
    EXPECT_TRUE(FFenetre.AjouterUnite(QStringLiteral("PC")).isEmpty());
    EXPECT_FALSE(FFenetre.isVisible());
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM UNITE ORDER BY UN_CODE")).size(), 3);
}

}   // namespace
