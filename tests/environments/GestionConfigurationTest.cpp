// Saving and managing environments in the configuration window, offscreen on private settings
// hives: the checks before saving, names, adding (40-character list label, 100 at most) and
// deleting with the following environments moved down.
#include "environments/F_AjoutEnvironnement.h"
#include "environments/F_Configuration.h"

#include "common/U_Programme.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Tests here write numbered environments first, then construct the window, and check the result
// both in its widgets and in the "RepertoiresN" sections of the settings.
class GestionConfiguration : public BancEnvironnementsTest {
protected:
    static void EcrireEnvironnementGestion(int Numero, const QString& Libelle)
    {
        TConfigRep c;
        c.NumConfig = Numero;
        c.Libelle = Libelle;
        const QString n = QString::number(Numero);
        c.WinProgramme = QStringLiteral("/opt/kwe") + n;
        c.WinCommun = QStringLiteral("D:\\Env") + n + QStringLiteral("\\Commun");
        c.WinCompta = QStringLiteral("D:\\Env") + n + QStringLiteral("\\Donnees");
        c.WinTransfert = QStringLiteral("10.0.0.") + n + QStringLiteral(":21");
        c.DOSMorIx = QStringLiteral("C:\\MORIX") + n;
        c.Enregistrer(true, true);
    }
    // Waits until the window is active before a test sends clicks or reads the focus. ASSERT_TRUE
    // needs a function that returns void, and a failure leaves this helper only: the calling test
    // still goes on.
    static void MontrerFenetreGestion(TFormConfiguration& Fiche)
    {
        Fiche.show();
        Fiche.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fiche));
    }
    void SetUp() override
    {
        // The base fixture is set up first; the executable name is then declared before a test
        // constructs its window.
        BancEnvironnementsTest::SetUp();
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("PYMMenu.exe"));
    }
};

// One row of the table below. The strings are plain pointers, so a row should use literals, which
// outlive the tests; Champ, Texte and Message are read as UTF-8, which the accented messages
// depend on.
struct CasVerifierSaisieGestion {
    const char* Nom;
    const char* Champ;     // objectName of the field typed into
    const char* Texte;
    const char* Message;   // empty: the check passes
};
KWE_CAS_NOMME(CasVerifierSaisieGestion, Nom)

class VerifierSaisieGestion : public GestionConfiguration, public ::testing::WithParamInterface<CasVerifierSaisieGestion> {};

// Puts one text in one field of a window in edit mode and calls VerifierSaisie directly, without
// going through the save button. Message alone decides what is expected: empty means true and no
// box, anything else means false and exactly that box.
TEST_P(VerifierSaisieGestion, AccepteOuRefuseLeChamp)
{
    const CasVerifierSaisieGestion& cas = GetParam();
    EcrireEnvironnementGestion(0, QStringLiteral("Production"));
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
    // The field is found by its object name at run time, so renaming a widget does not break the
    // build: the lookup gives null and the test stops here.
    auto* champ = FindComponentAs<QLineEdit>(&fiche, QString::fromUtf8(cas.Champ));
    ASSERT_NE(champ, nullptr);
    champ->setText(QString::fromUtf8(cas.Texte));
    kwetest::RepondeurBoites repondeur;
    const bool resultat = fiche.VerifierSaisie();
    const QString attendu = QString::fromUtf8(cas.Message);
    EXPECT_EQ(resultat, attendu.isEmpty());
    // The whole list is compared, so a second box after the right one also fails the case.
    EXPECT_EQ(repondeur.Messages, attendu.isEmpty() ? QStringList() : QStringList{attendu});
    // Only the refusals of a path are checked for the focus, which must be on the faulty field,
    // and for edit mode, which must still be on. Cases such as "communs_vide" or "ged_sans_base",
    // whose messages start otherwise, skip this part.
    if (attendu.startsWith(QStringLiteral("Le chemin"))) {
        EXPECT_EQ(fiche.focusWidget(), champ);
        EXPECT_TRUE(fiche.EstModifEnCours);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Champs, VerifierSaisieGestion,
    ::testing::Values(
        CasVerifierSaisieGestion{"unc", "EditRepPaie", "\\\\SRV\\Partage\\Paie", ""},
        CasVerifierSaisieGestion{"absolu", "EditRepPaie", "/srv/paie", ""},
        CasVerifierSaisieGestion{"relatif", "EditRepPaie", "Donnees\\Paie", "Le chemin spécifié n'est pas valide (Donnees\\Paie) !"},
        CasVerifierSaisieGestion{"transfert_ip_port", "EditRepTransfert", "10.0.0.1:21", ""},
        CasVerifierSaisieGestion{"transfert_mot", "EditRepTransfert", "serveur", "Le chemin spécifié n'est pas valide (serveur) !"},
        CasVerifierSaisieGestion{"communs_vide", "EditRepCommuns", "",
                                 "Les champs obligatoires indiqués avec un astérisque ne sont pas tous remplis !"},
        CasVerifierSaisieGestion{"temporaire_local", "EditRepTemporaire", "/tmp", ""},
        CasVerifierSaisieGestion{"un_seul_serveur", "EditSrvSQLCommuns", "SRV01:3306",
                                 "Le Serveur SQL des dossiers n'est pas renseigné !"},
        CasVerifierSaisieGestion{"ged_sans_base", "EditServeurOxa", "SRVOXA", "Le nom de la base OxaClient/G.E.D n'est pas renseigné !"}),
    kwetest::NomDuCas());

// A server text that differs from the last one accepted by a connection test blocks the check,
// even when every field is filled.
TEST_F(GestionConfiguration, UnServeurChangeNonTesteBloqueLEnregistrement)
{
    EcrireEnvironnementGestion(0, QStringLiteral("Production"));
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    fiche.EditServeurOxa->setText(QStringLiteral("SRVOXA"));
    fiche.EditBaseOxa->setText(QStringLiteral("BASEOXA"));
    // Both SQL servers are filled, and the Oxa server has its base, so that the checks for missing
    // values pass and the one on the connection is reached.
    fiche.EditSrvSQLCommuns->setText(QStringLiteral("SRV01:3306"));
    fiche.EditSrvSQLDossiers->setText(QStringLiteral("SRV01:3306"));
    kwetest::RepondeurBoites repondeur;
    EXPECT_FALSE(fiche.VerifierSaisie());
    // Neither server has been tested, yet one message is expected: the check stops at the communs
    // and does not go on to the dossiers.
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous devez vous connecter au Serveur SQL des communs !")});
    // Once a test accepted both texts, the check passes.
    fiche.SrvSQLCommunsEnCours = fiche.EditSrvSQLCommuns->text();
    fiche.SrvSQLDossiersEnCours = fiche.EditSrvSQLDossiers->text();
    EXPECT_TRUE(fiche.VerifierSaisie());
}

TEST_F(GestionConfiguration, UnServeurPaieEnBoucleLocaleEstRefuse)
{
    EcrireEnvironnementGestion(0, QStringLiteral("Production"));
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    kwetest::RepondeurBoites repondeur;
    // The three texts cover a loopback name followed by a port, the same name in capitals without
    // a port, and the numeric address. The refusal must therefore ignore both the case and the
    // port.
    for (const char* serveur : {"localhost:3306", "LOCALHOST", "127.0.0.1"}) {
        fiche.EditSrvDossiersPaie->setText(QString::fromLatin1(serveur));
        EXPECT_FALSE(fiche.VerifierServeursPaie()) << serveur;
    }
    fiche.EditSrvDossiersPaie->setText(QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(fiche.VerifierServeursPaie());
    EXPECT_EQ(repondeur.Messages.size(), 3);
    EXPECT_EQ(repondeur.Messages.value(0),
              QStringLiteral("L'adresse du/des serveur(s) Paie ne doit pas correspondre à une adresse de boucle locale."));
}

// Fills the new-environment dialog when it opens and clicks "&Ok".
class TRemplisseurAjoutGestion {
public:
    // The click that opens the dialog returns only once the dialog is closed, so the filling has
    // to come from a timer that runs inside the dialog's own event loop. Nom and Racine are
    // captured by value because callers pass temporaries that are gone when the timer fires.
    TRemplisseurAjoutGestion(const QString& Nom, const QString& Racine)
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this, Nom, Racine] {
            // The cast gives null while no modal window is open or while another one, such as a
            // message box, is in front; the next tick tries again.
            auto* dialogue = qobject_cast<TFormAjoutEnvironnement*>(QApplication::activeModalWidget());
            if (!dialogue || FOuvert)
                return;
            // Set before typing and clicking, so that a tick arriving meanwhile, or a dialog left
            // open by a refusal, does not get the same texts typed a second time.
            FOuvert = true;
            QTest::keyClicks(dialogue->EditNom, Nom);
            QTest::keyClicks(dialogue->EditRepProgrammes, QStringLiteral("/opt/kwe"));
            QTest::keyClicks(dialogue->EditRepRacineDonnees, Racine);
            QTest::mouseClick(dialogue->BitBtnOk, Qt::LeftButton);
        });
        FMinuterie.start(20);
    }
    // Lets a test make sure that the dialog really opened; without it, a click on "Ajouter" that
    // did nothing could pass for a refusal.
    bool FOuvert = false;

private:
    // As a member, the timer is destroyed with the object, which ends the connection: the captured
    // "this" is never used after that.
    QTimer FMinuterie;
};

TEST_F(GestionConfiguration, UnNomDe45CaracteresEstCoupeA40DansLaListe)
{
    EcrireEnvironnementGestion(0, QStringLiteral("Production"));
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    const QString nom = QStringLiteral("Environnement de test au nom vraiment long 45");
    // Guards the test's own data: with a name of 40 characters or fewer, the cut checked below
    // would prove nothing.
    ASSERT_EQ(nom.size(), 45);
    TRemplisseurAjoutGestion remplisseur(nom, QStringLiteral("/srv/nouveau"));
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(fiche.BitBtnAjouter, Qt::LeftButton);
    ASSERT_TRUE(remplisseur.FOuvert);
    EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 2);
    // The cut concerns the list only: its label ends at "vraiment lo", while the section
    // "Repertoires1" keeps all 45 characters.
    EXPECT_EQ(fiche.ComboBoxEnvironnement->itemText(1), nom.left(40));
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentIndex(), 1);
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires1"), QStringLiteral("Libelle")), nom);
    EXPECT_EQ(fiche.EditRepCommuns->text(), QStringLiteral("/srv/nouveau/Commun"));
    EXPECT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 1"));
    // The default folders use the root's separator only.
    EXPECT_EQ(fiche.EditRepImages->text(), QStringLiteral("/srv/nouveau/Etats/Bmp"));
    EXPECT_EQ(fiche.EditImageFond->text(), QStringLiteral("/srv/nouveau/Etats/Bmp/tolvane.jpg"));
}

// ";" separates the fields of the settings file's line: a name or a folder holding it (or a line
// break) is refused where it is typed, in the new-environment dialog and in the window.
TEST_F(GestionConfiguration, UnPointVirguleEstRefuseDansLeNomEtLesChemins)
{
    EcrireEnvironnementGestion(0, QStringLiteral("Production"));
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    // Number of clicks on OK so far, which selects the step of the next tick: 0 types a bad name,
    // 1 a good name with a bad root folder, 2 cancels.
    int clics = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* dialogue = qobject_cast<TFormAjoutEnvironnement*>(QApplication::activeModalWidget());
        if (!dialogue)
            return;
        if (clics == 0) {
            QTest::keyClicks(dialogue->EditNom, QStringLiteral("X;Y"));
            QTest::keyClicks(dialogue->EditRepProgrammes, QStringLiteral("/opt/kwe"));
            QTest::keyClicks(dialogue->EditRepRacineDonnees, QStringLiteral("/srv/x"));
        } else if (clics == 1) {
            // Only the name and the root are typed again; the programs folder is still there from
            // the first step, because the refusal leaves the dialog open with its texts.
            dialogue->EditNom->clear();
            QTest::keyClicks(dialogue->EditNom, QStringLiteral("XY"));
            dialogue->EditRepRacineDonnees->clear();
            QTest::keyClicks(dialogue->EditRepRacineDonnees, QStringLiteral("/srv/x;y"));
        } else {
            // The dialog has to be closed here, otherwise the click on "Ajouter" that opened it
            // would not return.
            QTest::mouseClick(dialogue->BitBtnAnnuler, Qt::LeftButton);
            return;
        }
        // Counted before the click, since OK opens a message box and ticks may arrive before the
        // click returns.
        ++clics;
        QTest::mouseClick(dialogue->BitBtnOk, Qt::LeftButton);
    });
    minuterie.start(20);
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(fiche.BitBtnAjouter, Qt::LeftButton);
    minuterie.stop();
    EXPECT_EQ(repondeur.Messages,
              (QStringList{QStringLiteral("Le nom d'un environnement ne peut pas contenir le caractère \";\" ni de retour à la ligne !"),
                           QStringLiteral("Le caractère \";\" et les retours à la ligne ne sont pas autorisés (/srv/x;y) !")}));
    // Two refusals and a cancel must leave no trace, neither in the list nor in the settings.
    EXPECT_EQ(fiche.ComboBoxEnvironnement->count(), 1);
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires1")));

    // Renaming in the list, and a folder or server of the window.
    repondeur.Messages.clear();
    EXPECT_FALSE(fiche.VerifierLibelle(QStringLiteral("Prod;2024")));
    EXPECT_FALSE(fiche.VerifierLibelle(QStringLiteral("Prod\n2024")));
    QTest::mouseClick(fiche.BitBtnModifier, Qt::LeftButton);
    fiche.EditBaseOxa->setText(QStringLiteral("base;2"));
    EXPECT_FALSE(fiche.VerifierSaisie());
    // Emptied so that the next check gets past this field and reaches the pay folder.
    fiche.EditBaseOxa->clear();
    // A lone carriage return counts as a line break too, and the message repeats the text with it.
    fiche.EditRepPaie->setText(QStringLiteral("/srv/paie\r"));
    EXPECT_FALSE(fiche.VerifierSaisie());
    EXPECT_EQ(fiche.focusWidget(), fiche.EditRepPaie);
    EXPECT_EQ(repondeur.Messages,
              (QStringList{QStringLiteral("Le nom d'un environnement ne peut pas contenir le caractère \";\" ni de retour à la ligne !"),
                           QStringLiteral("Le nom d'un environnement ne peut pas contenir le caractère \";\" ni de retour à la ligne !"),
                           QStringLiteral("Le caractère \";\" et les retours à la ligne ne sont pas autorisés (base;2) !"),
                           QStringLiteral("Le caractère \";\" et les retours à la ligne ne sont pas autorisés (/srv/paie\r) !")}));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires0"), QStringLiteral("Libelle")), QStringLiteral("Production"));
}

TEST_F(GestionConfiguration, Un101eEnvironnementEstRefuseApresLeDialogue)
{
    EcrireEnvironnementGestion(0, QStringLiteral("Env 0"));
    // The other 99 environments, 1 to 99, get just a label and a common folder. With number 0 that
    // makes 100, so an environment too many would be stored as "Repertoires100".
    for (int i = 1; i < 100; ++i)
        EcrireSection(QStringLiteral("Repertoires%1").arg(i), {{"Libelle", QStringLiteral("Env %1").arg(i)},
                                                              {"WinCommun", QStringLiteral("/srv/e%1/Commun").arg(i)}});
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 100);
    TRemplisseurAjoutGestion remplisseur(QStringLiteral("De trop"), QStringLiteral("/srv/trop"));
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(fiche.BitBtnAjouter, Qt::LeftButton);
    // The limit is checked after the dialog, not before: it must open and be filled, and only then
    // comes the refusal.
    EXPECT_TRUE(remplisseur.FOuvert);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous avez atteint le nombre maximum d'environnements autorisés !")});
    EXPECT_EQ(fiche.ComboBoxEnvironnement->count(), 100);
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires100")));
}

TEST_F(GestionConfiguration, SupprimerLActifEstRefuseEtSupprimerLe2Sur5DecaleLesSuivants)
{
    for (int i = 0; i < 5; ++i)
        EcrireEnvironnementGestion(i, QStringLiteral("Env %1").arg(i));
    DefinirEnvironnementParDefaut(0);
    TFormConfiguration fiche;
    MontrerFenetreGestion(fiche);
    ASSERT_EQ(fiche.ComboBoxEnvironnement->count(), 5);
    {
        // Each responder lives in its own block, so its messages start empty and the "Oui" of the
        // second one cannot affect the first deletion.
        kwetest::RepondeurBoites repondeur;
        QTest::mouseClick(fiche.BitBtnSupprimer, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Il n'est pas possible de supprimer l'environnement actif !")});
    }
    fiche.ComboBoxEnvironnement->setCurrentIndex(2);
    // Confirms that the third entry of the list is environment 2 before it is deleted.
    ASSERT_EQ(fiche.LabelNumero->text(), QStringLiteral("N°: 2"));
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        QTest::mouseClick(fiche.BitBtnSupprimer, Qt::LeftButton);
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Etes-vous sûr de vouloir supprimer cet environnement ?")});
    }
    // Deleting 2 moves 3 to 2 and 4 to 3, and the section "Repertoires4" disappears. Several
    // values are read to show that the content moves along with the label.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("Libelle")), QStringLiteral("Env 3"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("WinTransfert")), QStringLiteral("10.0.0.3:21"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires2"), QStringLiteral("DOSMorIx")), QStringLiteral("C:\\MORIX3"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires3"), QStringLiteral("Libelle")), QStringLiteral("Env 4"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires3"), QStringLiteral("WinCommun")), QStringLiteral("D:\\Env4\\Commun"));
    EXPECT_FALSE(SectionExiste(QStringLiteral("Repertoires4")));
    EXPECT_EQ(fiche.ComboBoxEnvironnement->count(), 4);
    // The selection falls on the environment that took the number of the deleted one.
    EXPECT_EQ(fiche.ComboBoxEnvironnement->currentText(), QStringLiteral("Env 3"));
}
