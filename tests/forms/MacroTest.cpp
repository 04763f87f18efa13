// Macro playback on real widgets: script loading, the commands of a form's block, the report,
// the control file and the names mode.
#include "core/U_Executer.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_ServicesImpression.h"
#include "forms/U_Test.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Impression {
    int Nombre = 0;
    QString Titre;
    QStringList Lignes;
    bool Apercu = false;
};

// A control of the kind the amount edit is: it takes SAISIR through the macro interface.
class TEditEssai : public QLineEdit, public IComposantMacro {
public:
    using QLineEdit::QLineEdit;
    void MacroSaisir(const QString& Valeur) override { setText(QStringLiteral("<") + Valeur + QStringLiteral(">")); }
};

QString gParamCommande;
class TCommandeMacroEssai : public TExecuter {
public:
    void Executer() override { gParamCommande = Param(); }
};

// The form of the acceptance script: an edit EditNom and a button BtnOk with the OK result,
// plus one control of each kind the commands act on.
class TFormTest : public TFicheMacro {
public:
    TFormTest()
    {
        setObjectName(QStringLiteral("FormTest"));
        auto* l = new QVBoxLayout(this);
        auto ajouter = [&](QWidget* w, const char* nom) {
            w->setObjectName(QString::fromUtf8(nom));
            l->addWidget(w);
        };
        EditNom = new QLineEdit;
        ajouter(EditNom, "EditNom");
        EditCode = new QLineEdit;
        ajouter(EditCode, "EditCode");
        EditChemin = new QLineEdit;
        ajouter(EditChemin, "EditChemin");
        DeclarerSaisieChemin(EditChemin);
        EditMontant = new TEditEssai;
        ajouter(EditMontant, "EditMontant");
        BtnOk = new QPushButton(QStringLiteral("OK"));
        ajouter(BtnOk, "BtnOk");
        SetButtonModalResult(BtnOk, mrOk);
        BtnQuestion = new QPushButton(QStringLiteral("Question"));
        ajouter(BtnQuestion, "BtnQuestion");
        QObject::connect(BtnQuestion, &QPushButton::clicked, this, [this] {
            Reponses.append(KweMessageDlg::Afficher(QStringLiteral("Continuer ?"), mtConfirmation,
                                                    mbYesNo, 0, DefautQuestion));
        });
        ChkActif = new QCheckBox(QStringLiteral("Actif"));
        ajouter(ChkActif, "ChkActif");
        CmbMois = new QComboBox;
        CmbMois->addItems({QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars")});
        ajouter(CmbMois, "CmbMois");
        QObject::connect(CmbMois, &QComboBox::activated, this, [this](int i) { ChoixMois.append(i); });
        PageOnglets = new QTabWidget;
        PageOnglets->addTab(new QWidget, QStringLiteral("Un"));
        PageOnglets->addTab(new QWidget, QStringLiteral("Deux"));
        ajouter(PageOnglets, "PageOnglets");
        RgChoix = new QGroupBox(QStringLiteral("Choix"));
        auto* lg = new QVBoxLayout(RgChoix);
        for (int i = 0; i < 3; ++i) {
            Radios[i] = new QRadioButton(QStringLiteral("Choix %1").arg(i), RgChoix);
            lg->addWidget(Radios[i]);
        }
        Radios[0]->setChecked(true);
        ajouter(RgChoix, "RgChoix");
        SpinNombre = new QSpinBox;
        SpinNombre->setRange(0, 1000);
        ajouter(SpinNombre, "SpinNombre");
        Grille = new QTableWidget(3, 3);
        ajouter(Grille, "GrilleSaisie");
        ListeChoix = new QListWidget;
        ListeChoix->addItems({QStringLiteral("a"), QStringLiteral("b")});
        ajouter(ListeChoix, "ListeChoix");
        ActionValider = new QAction(QStringLiteral("Valider"), this);
        ActionValider->setObjectName(QStringLiteral("ActionValider"));
        QObject::connect(ActionValider, &QAction::triggered, this, [this] { ++ActionsValider; });
        OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { Touches.append(key); };
    }

    QLineEdit* EditNom;
    QLineEdit* EditCode;
    QLineEdit* EditChemin;   // a file's path
    TEditEssai* EditMontant;
    QPushButton* BtnOk;
    QPushButton* BtnQuestion;
    QCheckBox* ChkActif;
    QComboBox* CmbMois;
    QTabWidget* PageOnglets;
    QGroupBox* RgChoix;
    QRadioButton* Radios[3];
    QSpinBox* SpinNombre;
    QTableWidget* Grille;
    QListWidget* ListeChoix;
    QAction* ActionValider;
    int ActionsValider = 0;
    int DefautQuestion = 0;
    QList<int> Reponses;
    QList<int> ChoixMois;
    QList<int> Touches;
};

class Macro : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        KWELog::CreerFichierLog(FTemp.path(), QStringLiteral("erreurs_macro.rpt"));
        ServicesImpression::EnregistrerImprimerTexte(
            [this](const QString& titre, const QString&, const QString&, const QStringList& lignes, bool apercu) {
                ++FImpression.Nombre;
                FImpression.Titre = titre;
                FImpression.Lignes = lignes;
                FImpression.Apercu = apercu;
            });
    }
    void TearDown() override
    {
        ServicesImpression::EnregistrerImprimerTexte({});
        KWEParametre::Initialiser({});
        ChargerMacros();   // no script any more
    }

    // Writes the script and loads it through the "/MACRO=" switch.
    void Charger(const QStringList& lignes, const QStringList& autresParametres = {})
    {
        const QString chemin = FTemp.filePath(QStringLiteral("script.mac"));
        kwetest::WriteFile(chemin, lignes.join(QStringLiteral("\r\n")).toUtf8());
        KWEParametre::Initialiser(QStringList{QStringLiteral("/MACRO=") + chemin} + autresParametres);
        ChargerMacros();
    }

    // Shows the form without a modal loop; its block plays when it is activated.
    static void MontrerEtJouer(TFicheMacro& f)
    {
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::qWait(20);
    }

    QTemporaryDir FTemp;
    Impression FImpression;
};

TEST_F(Macro, AcceptanceScriptFillsTheEditClosesWithOkAndPrintsTheReport)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("EDITNOM SAISIR Dupont"),
             QStringLiteral("BTNOK CLIQUER"), QStringLiteral("FINCR Fin")});
    ASSERT_TRUE(EstMacroEnCours());
    TFormTest f;
    kwetest::TScenarioX garde(QStringLiteral("macro-formtest"), {});   // never hang the run
    const int resultat = f.ShowModal();
    EXPECT_TRUE(garde.Reussi());
    EXPECT_EQ(resultat, mrOk);
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("DUPONT"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(FImpression.Nombre, 1);
    EXPECT_EQ(FImpression.Titre, QStringLiteral("Compte-rendu multi-traitement"));
    EXPECT_TRUE(FImpression.Apercu);
    EXPECT_EQ(FImpression.Lignes, QStringList{QStringLiteral("FIN")});
    EXPECT_FALSE(EstMacroEnCours());
    EXPECT_FALSE(f.Activation());
}

TEST_F(Macro, LoadingDropsCommentsAndBlanksAndKeepsTheCaseOfReportTexts)
{
    Charger({QStringLiteral("  ; un commentaire"), QString(), QStringLiteral("#FormTest"),
             QStringLiteral("   "), QStringLiteral("TIMER 0"), QStringLiteral("debut Texte Mixte"),
             QStringLiteral("MESSAGE Le \"client\" Dupont"), QStringLiteral("EditNom saisir durand"),
             QStringLiteral("FINCR Fin du Test")});
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("DURAND"));
    EXPECT_EQ(FImpression.Lignes, (QStringList{QStringLiteral("Texte Mixte"), QStringLiteral("Le client Dupont"),
                                               QStringLiteral("FIN DU TEST")}));   // FINCR is upper-cased
}

TEST_F(Macro, CommandsActOnTheWidgets)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"),
             QStringLiteral("EDITNOM SAISIR Dupont"), QStringLiteral("EDITNOM SAISIR +Jean"),
             QStringLiteral("EDITCODE TOUCHE a"), QStringLiteral("EDITCODE TOUCHE ESPACE"),
             QStringLiteral("EDITCODE TOUCHE 7"), QStringLiteral("EDITCODE TOUCHE F2"),
             QStringLiteral("EDITCODE TOUCHE INCONNUE"),
             QStringLiteral("EDITMONTANT SAISIR 12,50"), QStringLiteral("CHKACTIF CLIQUER VRAI"),
             QStringLiteral("CMBMOIS INDEX 2"), QStringLiteral("PAGEONGLETS INDEX 1"),
             QStringLiteral("RGCHOIX INDEX 1"), QStringLiteral("SPINNOMBRE SAISIR 42"),
             QStringLiteral("GRILLESAISIE SAISIR 2 abc"), QStringLiteral("ACTIONVALIDER CLIQUER"),
             QStringLiteral("ACTIONVALIDER CLIQUER AUTRE"), QStringLiteral("LISTECHOIX FOCALISER"),
             QStringLiteral("FINCR Fin")});
    TFormTest f;
    f.Grille->setCurrentCell(1, 0);
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("DUPONTJEAN"));
    EXPECT_EQ(f.EditCode->text(), QStringLiteral("A 7"));   // keys typed one by one
    EXPECT_TRUE(f.Touches.contains(Qt::Key_F2));              // reached the form's key handling
    EXPECT_EQ(f.EditMontant->text(), QStringLiteral("<12,50>"));
    EXPECT_TRUE(f.ChkActif->isChecked());
    EXPECT_EQ(f.CmbMois->currentIndex(), 2);
    EXPECT_EQ(f.ChoixMois, QList<int>{2});
    EXPECT_EQ(f.PageOnglets->currentIndex(), 1);
    EXPECT_TRUE(f.Radios[1]->isChecked());
    EXPECT_FALSE(f.Radios[0]->isChecked());
    EXPECT_EQ(f.SpinNombre->value(), 42);
    ASSERT_NE(f.Grille->item(1, 2), nullptr);
    EXPECT_EQ(f.Grille->item(1, 2)->text(), QStringLiteral("ABC"));
    EXPECT_EQ(f.Grille->currentColumn(), 2);
    EXPECT_EQ(f.ActionsValider, 1);   // an argument other than VRAI, FAUX, GAUCHE does nothing
    EXPECT_EQ(f.ListeChoix->currentRow(), 0);
    EXPECT_EQ(FImpression.Lignes, QStringList{QStringLiteral("FIN")});
}

TEST_F(Macro, CheckBoxIsClearedByFaux)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("CHKACTIF CLIQUER FAUX"),
             QStringLiteral("FIN")});
    TFormTest f;
    f.ChkActif->setChecked(true);
    MontrerEtJouer(f);
    EXPECT_FALSE(f.ChkActif->isChecked());
}

TEST_F(Macro, ErrorsGoToTheReportAndJumpToTheLastLine)
{
    struct Cas {
        const char* ligne;
        const char* message;
    };
    for (const Cas& c : {Cas{"INCONNU SAISIR X", "Macro->Composant \"INCONNU\" non trouvé !"},
                         Cas{"EDITNOM GRATTER X", "Macro->Instruction \"GRATTER\" non connue !"},
                         Cas{"EXECUTER TCOMMANDEABSENTE;1", "Macro->Commande \"TCOMMANDEABSENTE\" non enregistrée !"}}) {
        SCOPED_TRACE(c.ligne);
        Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QString::fromUtf8(c.ligne),
                 QStringLiteral("EDITNOM SAISIR Dupont"), QStringLiteral("FINCR Fin")});
        TFormTest f;
        MontrerEtJouer(f);
        EXPECT_TRUE(f.EditNom->text().isEmpty());   // the lines before the last are skipped
        EXPECT_EQ(FImpression.Lignes, (QStringList{QString::fromUtf8(c.message), QStringLiteral("FIN")}));
        EXPECT_FALSE(EstMacroEnCours());
    }
}

TEST_F(Macro, StopInTheControlFileEndsThePlayback)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("EDITNOM SAISIR Dupont"),
             QStringLiteral("BTNOK CLIQUER"), QStringLiteral("FINCR Fin")});
    const QString controle = CheminFichierControleMacro();
    EXPECT_EQ(controle, FTemp.filePath(QStringLiteral("MACRO.LPS")));
    kwetest::WriteFile(controle, "STOP\r\n");
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_TRUE(f.EditNom->text().isEmpty());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(QFile::exists(controle));
    EXPECT_EQ(FImpression.Lignes,
              (QStringList{QStringLiteral("Traitement stoppé par l'utilisateur"), QStringLiteral("FIN")}));
}

TEST_F(Macro, ControlFileIsDeletedWhenAScriptIsLoaded)
{
    kwetest::WriteFile(FTemp.filePath(QStringLiteral("MACRO.LPS")), "STOP");
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("FIN")});
    EXPECT_FALSE(QFile::exists(FTemp.filePath(QStringLiteral("MACRO.LPS"))));
}

TEST_F(Macro, PauseHoldsThePlaybackUntilLecture)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("EDITNOM SAISIR Dupont"),
             QStringLiteral("FIN")});
    const QString controle = CheminFichierControleMacro();
    kwetest::WriteFile(controle, "PAUSE");
    TFormTest f;
    QElapsedTimer chrono;
    QTimer::singleShot(700, &f, [&] {
        EXPECT_TRUE(f.EditNom->text().isEmpty());   // still held
        kwetest::WriteFile(controle, "LECTURE");
    });
    chrono.start();
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("DUPONT"));
    EXPECT_GE(chrono.elapsed(), 700);
}

TEST_F(Macro, BlockOfAFormNotOpenedIsSkipped)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("#FORMAUTRE"),
             QStringLiteral("DEBUT Autre"), QStringLiteral("EDITNOM SAISIR Non"), QStringLiteral("DEBUT Imbrique"),
             QStringLiteral("FIN Imbrique"), QStringLiteral("FIN Autre"), QStringLiteral("EDITNOM SAISIR Oui"),
             QStringLiteral("FINCR Fin")});
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("OUI"));
    EXPECT_EQ(FImpression.Lignes, QStringList{QStringLiteral("FIN")});
}

TEST_F(Macro, MessageBoxesAreAnsweredByTheScript)
{
    struct Cas {
        const char* ligne;   // the line after the click, or nothing
        int defaut;
        int attendu;
    };
    for (const Cas& c : {Cas{"CONFIRMATION NON", 0, mrNo}, Cas{"CONFIRMATION OUI", 0, mrYes},
                         Cas{"CONFIRMATION ANNULER", mrYes, mrCancel}, Cas{"", mrYes, mrYes}}) {
        SCOPED_TRACE(c.ligne);
        QStringList script{QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("BTNQUESTION CLIQUER")};
        if (*c.ligne)
            script << QString::fromUtf8(c.ligne);
        script << QStringLiteral("BTNOK CLIQUER") << QStringLiteral("FINCR Fin");
        Charger(script);
        TFormTest f;
        f.DefautQuestion = c.defaut;
        kwetest::TScenarioX garde(QStringLiteral("macro-confirmation"), {});
        EXPECT_EQ(f.ShowModal(), mrOk);   // the CONFIRMATION line was consumed, BTNOK played
        EXPECT_TRUE(garde.Reussi());
        EXPECT_EQ(f.Reponses, QList<int>{c.attendu});
        EXPECT_FALSE(EstMacroEnCours());
    }
}

TEST_F(Macro, OkOnlyMessageGoesToTheReport)
{
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("FINCR Fin")});
    ASSERT_TRUE(EstMacroEnCours());
    const int avant = CompteRenduMacro().size();   // the report is emptied only when a block starts
    EXPECT_EQ(KweMessageDlg::Afficher(QStringLiteral("Traitement \"terminé\""), mtInformation, TMsgDlgButtons{mbOK}), mrOk);
    ASSERT_EQ(CompteRenduMacro().size(), avant + 1);
    EXPECT_EQ(CompteRenduMacro().last(), QStringLiteral("Traitement terminé"));
    EXPECT_TRUE(EstMacroEnCours());   // an OK-only box consumes no line
}

TEST_F(Macro, LireValeurMacroConsumesTheMatchingLine)
{
    Charger({QStringLiteral("DOSSIER  Essai ; reste"), QStringLiteral("AUTRE 1")});
    QString valeur = QStringLiteral("x");
    EXPECT_FALSE(LireValeurMacro(QStringLiteral("AUTRE"), valeur));
    EXPECT_TRUE(valeur.isEmpty());
    EXPECT_TRUE(LireValeurMacro(QStringLiteral("DOSSIER"), valeur));
    EXPECT_EQ(valeur, QStringLiteral("ESSAI"));
    EXPECT_TRUE(LireValeurMacro(QStringLiteral("AUTRE"), valeur));
    EXPECT_EQ(valeur, QStringLiteral("1"));
    EXPECT_FALSE(EstMacroEnCours());
    EXPECT_FALSE(LireValeurMacro(QStringLiteral("AUTRE"), valeur));
}

// File names depend on their case here: the values that are files or folders keep the case the
// script wrote them in, whatever the case of the command; other values are upper-cased.
TEST_F(Macro, PathValuesKeepTheirWrittenCase)
{
    Charger({QStringLiteral("imprimerPdf  /home/Cabinet/États/#TitreEtat.pdf ; reste"), QStringLiteral("IMPRIMERPDF C:\\Etats\\bilan.pdf"),
             QStringLiteral("ImprimerPDF /tmp/x.pdf")});
    QString valeur;
    EXPECT_TRUE(LireCheminMacro(QStringLiteral("IMPRIMERPDF"), valeur));
    EXPECT_EQ(valeur, QStringLiteral("/home/Cabinet/États/#TitreEtat.pdf"));
    EXPECT_TRUE(LireCheminMacro(QStringLiteral("IMPRIMERPDF"), valeur));
    EXPECT_EQ(valeur, QStringLiteral("C:\\Etats\\bilan.pdf"));
    // Another command's word does not match.
    EXPECT_FALSE(LireCheminMacro(QStringLiteral("LANCEPRG"), valeur));
    EXPECT_TRUE(valeur.isEmpty());
    EXPECT_TRUE(LireValeurMacro(QStringLiteral("IMPRIMERPDF"), valeur));
    EXPECT_EQ(valeur, QStringLiteral("/TMP/X.PDF"));

    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"), QStringLiteral("EditChemin Saisir /home/Cabinet/état 1.pdf"),
             QStringLiteral("EDITNOM SAISIR /home/Cabinet/état 1.pdf"), QStringLiteral("editchemin saisir +/Lot B")});
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditChemin->text(), QStringLiteral("/home/Cabinet/état 1.pdf/Lot B"));
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("/HOME/CABINET/ÉTAT 1.PDF"));
}

TEST_F(Macro, MissingScriptMeansNoPlayback)
{
    KWEParametre::Initialiser({QStringLiteral("/MACRO=") + FTemp.filePath(QStringLiteral("absent.mac"))});
    ChargerMacros();
    EXPECT_FALSE(EstMacroEnCours());
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_TRUE(f.EditNom->text().isEmpty());
}

TEST_F(Macro, ExecuterRunsARegisteredCommand)
{
    TExecuter::RegisterClass<TCommandeMacroEssai>(QStringLiteral("TCommandeMacroEssai"));
    gParamCommande.clear();
    Charger({QStringLiteral("#FORMTEST"), QStringLiteral("TIMER 0"),
             QStringLiteral("EXECUTER TCommandeMacroEssai; Un;Deux"), QStringLiteral("FINCR Fin")});
    TFormTest f;
    MontrerEtJouer(f);
    EXPECT_EQ(gParamCommande, QStringLiteral("UN;DEUX"));
    EXPECT_EQ(FImpression.Lignes, QStringList{QStringLiteral("FIN")});
}

TEST_F(Macro, NamesModeShowsComponentNames)
{
    KWEParametre::Initialiser({QStringLiteral("/NOMS")});
    ChargerMacros();   // no script: the F10 box is shown modally
    ASSERT_TRUE(EstModeNomsMacro());
    TFormTest f;
    EXPECT_TRUE(f.KeyPreview());
    MontrerEtJouer(f);
    EXPECT_EQ(f.EditNom->toolTip(), QStringLiteral("EditNom"));
    EXPECT_EQ(f.ActionValider->text(), QStringLiteral("Valider (ActionValider)"));
    bool vu = false;
    kwetest::TScenarioX boite(QStringLiteral("macro-f10"), {kwetest::QuandBoite(QStringLiteral("the names box"), [&vu](QMessageBox& b) {
                                  vu = b.text() == QStringLiteral("FormTest");
                                  b.button(QMessageBox::Ok) ? QTest::mouseClick(b.button(QMessageBox::Ok), Qt::LeftButton)
                                                            : QTest::keyClick(&b, Qt::Key_Return);
                              })});
    f.EditNom->setFocus();
    QTest::keyClick(f.EditNom, Qt::Key_F10);
    EXPECT_TRUE(boite.Reussi());
    EXPECT_TRUE(vu);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("FormTest"));
    EXPECT_FALSE(f.Touches.contains(Qt::Key_F10));
}

}  // namespace
