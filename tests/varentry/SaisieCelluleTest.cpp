// What typing, pasting and the column shortcuts do to a cell of the quick-entry window, driven by
// real key and mouse events: a pasted line break or tab never cuts the work file; Ctrl+D in an
// editor duplicates, never deletes; an amount is never typed silently into a cell that shows a
// text, nor cut to twelve characters, nor taken with letters; a file that may not be written says
// so at its opening; a full disk keeps the window, the entries and the file; the open dialog shown
// after a refused file stands in the middle of the screen like the first one.
#include "tests/varentry/OutilsVarentry.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"

#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Rows by name: Aubert, then Bernard (whose amount shows a text sent with the file; his label
// makes the label column 35 characters wide).
const QStringList FichierCellules{
    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);300_3(Montant);"
                   "0_0T(Pied);"),
    QStringLiteral("#000010;Aubert;Paul;0;#02;2000;Prime;6;;"),
    QStringLiteral("#000020;Bernard;Anne;0;#01;1000;Prime exceptionnelle de fin d'année;$G$Voir avec la direction;;")};

// Columns of the variables grid.
constexpr int ColBase = 0;
constexpr int ColLibelle = 1;
constexpr int ColMontant = 2;

class SaisieCelluleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = Chemin("travail");
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        vetest::ChargerScript(FDossier.path(), {});
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    static QString Rapporte(QString message) { return message.remove(u'"'); }
    U_FicheBDD::TDBGrid* Grille() { return FindComponentAs<U_FicheBDD::TDBGrid>(&FFenetre, "DBGridVariables"); }
    QLineEdit* EditeurMontant() { return FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi"); }
    TKWEMemTable& Table() { return FFenetre.kbmMemTableSR(); }
    void Montrer()
    {
        vetest::EcrireAnsi(Chemin("travail/variables.csv"), FichierCellules);
        FFenetre.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
        Grille()->setFocus();
    }
    // Goes to a cell of the variables grid with the keys (row 0 first).
    void AllerA(int ligne, int colonne)
    {
        auto* g = Grille();
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(g, Qt::Key_Home);
        for (int i = 0; i < ligne; ++i)
            QTest::keyClick(g, Qt::Key_Down);
        for (int i = 0; i < colonne; ++i)
            QTest::keyClick(g, Qt::Key_Right);
        ASSERT_EQ(g->currentIndex().row(), ligne);
        ASSERT_EQ(g->currentIndex().column(), colonne);
    }
    // The window back in front after a box (the offscreen platform does not give it back).
    void Reactiver()
    {
        FFenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
        Grille()->setFocus();
    }
    // A click on the current cell: the grid's own editor opens on it.
    QLineEdit* OuvrirEditeurGrille()
    {
        auto* g = Grille();
        const QPoint centre = g->visualRect(g->currentIndex()).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        return g->InplaceEditor();
    }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

// "Ligne A<Tab>Tab<CR><LF>Ligne B;pv" pasted into a "Libellé prime" cell: one line per employee
// after "Valider" and reopening, the breaks and the tab as blanks, the ";" dropped.
TEST_F(SaisieCelluleTest, CollerSautsDeLigneEtTabulationUneLigneParSalarie)
{
    vetest::EcrireAnsi(Chemin("travail/variables.csv"), FichierCellules);
    QString texteCellule;
    kwetest::TScenarioX scenario(QStringLiteral("coller-libelle"), {kwetest::QuandVisible(QStringLiteral("the entry window"), FFenetre, [&] {
        Grille()->setFocus();
        AllerA(0, ColLibelle);
        QTest::keyClick(Grille(), Qt::Key_F2);
        QLineEdit* editeur = Grille()->InplaceEditor();
        if (!editeur)
            return;
        QApplication::clipboard()->setText(QStringLiteral("Ligne A\tTab\r\nLigne B;pv"));
        editeur->selectAll();
        QTest::keyClick(editeur, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(editeur, Qt::Key_Return);
        texteCellule = Table().FieldByName("120_0")->AsString();
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->click();
    })});
    EXPECT_EQ(FFenetre.ShowModal(), mrOk);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(texteCellule, QStringLiteral("Ligne A Tab Ligne Bpv"));
    const QStringList lignes = AnsiToString(kwetest::ReadFile(Chemin("travail/variables.csv"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lignes.size(), 4) << lignes.join(u'|').toStdString();
    EXPECT_EQ(lignes[1], QStringLiteral("#000010;Aubert;Paul;30/12/1899;#02;2000;Ligne A Tab Ligne Bpv;6;;"));
    TKWEMemTable table;
    TFichierTravail relu(table);
    ASSERT_TRUE(relu.ChargerFichierTravail(Chemin("travail/variables.csv")));
    EXPECT_EQ(table.RecordCount(), 2);
}

// Ctrl+D in the grid's own editor of a label asks the menu's question about the text typed, and
// never deletes it; answered "Oui", the column takes it.
TEST_F(SaisieCelluleTest, CtrlDDansLEditeurDeLaCelluleDupliqueSansVider)
{
    Montrer();
    AllerA(0, ColLibelle);
    // Opened by a click on the current cell: its whole text selected, which the line edit's
    // "delete" would empty.
    QLineEdit* editeur = OuvrirEditeurGrille();
    ASSERT_TRUE(editeur);
    ASSERT_EQ(editeur->selectedText(), QStringLiteral("Prime"));
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Non"));
        QTest::keyClick(editeur, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(repondeur.Messages.size(), 1);
        EXPECT_EQ(repondeur.Messages.first(),
                  QStringLiteral("Êtes-vous sûr de vouloir dupliquer la valeur \"Prime\" dans toute la colonne ?"));
    }
    Reactiver();
    QTest::keyClick(Grille(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Table().First();
    EXPECT_EQ(Table().FieldByName("120_0")->AsString(), QStringLiteral("Prime"));

    // A text being typed is duplicated as typed.
    AllerA(0, ColLibelle);
    QTest::keyClick(Grille(), Qt::Key_F2);
    editeur = Grille()->InplaceEditor();
    ASSERT_TRUE(editeur);
    QTest::keyClick(editeur, Qt::Key_End);
    QTest::keyClicks(editeur, " 2");
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        QTest::keyClick(editeur, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(repondeur.Messages.size(), 1);
    }
    for (Table().First(); !Table().Eof(); Table().Next())
        EXPECT_EQ(Table().FieldByName("120_0")->AsString(), QStringLiteral("Prime 2"));
    FFenetre.hide();
}

// The same in the amount editor: the amount typed is stored, then duplicated.
TEST_F(SaisieCelluleTest, CtrlDDansLEditeurDeMontantStockeEtDuplique)
{
    Montrer();
    AllerA(0, ColBase);
    QTest::keyClick(Grille(), Qt::Key_5);
    ASSERT_TRUE(EditeurMontant()->isVisible());
    QTest::keyClick(EditeurMontant(), Qt::Key_Home);
    {
        kwetest::RepondeurBoites repondeur(QStringLiteral("Oui"));
        QTest::keyClick(EditeurMontant(), Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(repondeur.Messages.size(), 1);
        EXPECT_TRUE(repondeur.Messages.first().contains(QStringLiteral("\"5,00\""))) << repondeur.Messages.first().toStdString();
    }
    EXPECT_FALSE(EditeurMontant()->isVisible());
    for (Table().First(); !Table().Eof(); Table().Next())
        EXPECT_EQ(Table().FieldByName("100_1")->AsCurrency(), Currency(5));
    FFenetre.hide();
}

// A cell that shows a text sent with the file ("$G$"): every key that would start an amount says
// that the cell holds a text, and nothing is typed; a copy from the row above (F7) is refused the
// same way.
TEST_F(SaisieCelluleTest, ChiffresDansUneCelluleTexteRefusesAvecUnMessage)
{
    Montrer();
    const QString message = Rapporte(TFormSaisieRapideVariablesAutonome::MessageCelluleTexte(QStringLiteral("Voir avec la direction")));
    AllerA(1, ColMontant);
    for (const Qt::Key touche : {Qt::Key_7, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_F2, Qt::Key_Minus}) {
        vetest::ChargerScript(FDossier.path(), {});
        QTest::keyClick(Grille(), touche);
        EXPECT_FALSE(EditeurMontant()->isVisible()) << touche;
        EXPECT_EQ(vetest::DernierMessage(), message) << touche;
    }
    vetest::ChargerScript(FDossier.path(), {});
    AllerA(0, ColMontant);
    QTest::keyClick(Grille(), Qt::Key_F7);
    EXPECT_EQ(vetest::DernierMessage(), message);
    Table().Last();
    EXPECT_TRUE(Table().FieldByName("300_3")->IsNull());
    EXPECT_EQ(Table().FieldByName("G300_3")->AsString(), QStringLiteral("Voir avec la direction"));
    FFenetre.hide();
}

// Every amount the work file holds is typed whole: twelve digits and their decimals, the largest
// amount; one beyond it is refused with the amount editor's message, the cell unchanged (never
// the first digit typed).
struct CasMontantLong {
    const char* Nom;
    const char* Tape;
    int64_t Attendu;   // in 1/10000; the cell unchanged (2000) when refused
    bool Refuse;
};
KWE_CAS_NOMME(CasMontantLong, Nom)

class MontantLongTest : public SaisieCelluleTest, public ::testing::WithParamInterface<CasMontantLong> {};

TEST_P(MontantLongTest, TapeEntierOuRefuseAvecUnMessage)
{
    const CasMontantLong& c = GetParam();
    Montrer();
    AllerA(0, ColBase);
    const QString tape = QString::fromLatin1(c.Tape);
    const int messages = vetest::NombreMessages();
    QTest::keyClicks(Grille(), tape.left(1));
    ASSERT_TRUE(EditeurMontant()->isVisible());
    QTest::keyClicks(EditeurMontant(), tape.mid(1));
    EXPECT_EQ(EditeurMontant()->text(), tape);
    QTest::keyClick(EditeurMontant(), Qt::Key_Return);
    Table().First();
    EXPECT_EQ(Table().FieldByName("100_1")->AsCurrency().Raw(), c.Attendu);
    if (c.Refuse)
        EXPECT_EQ(vetest::DernierMessage(), QStringLiteral("Attention: montant incorrect !"));
    else
        EXPECT_EQ(vetest::NombreMessages(), messages) << vetest::DernierMessage().toStdString();
    FFenetre.hide();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MontantLongTest,
    ::testing::Values(CasMontantLong{"DouzeChiffresEtDecimales", "123456789012,34", 1234567890123400, false},
                      CasMontantLong{"PlusGrandNegatif", "-922337203685477,58", -9223372036854775800, false},
                      CasMontantLong{"QuinzeChiffres", "922337203685477", 9223372036854770000, false},
                      CasMontantLong{"AuDelaDuPlusGrand", "999999999999999", 20000000, true}),
    kwetest::NomDuCas());

// The grid's own editor over an amount cell (a click on the current cell) takes only what the
// amount editor takes: a letter typed is refused, a pasted text that is no amount is said with
// the amount editor's message and never stored; "," typed on the cell starts "0,".
TEST_F(SaisieCelluleTest, EditeurDeLaGrilleSurUnMontantCommeLEditeurDeMontant)
{
    Montrer();
    AllerA(0, ColBase);
    QLineEdit* editeur = OuvrirEditeurGrille();
    ASSERT_TRUE(editeur);
    QTest::keyClicks(editeur, "12a");
    EXPECT_EQ(editeur->text(), QStringLiteral("12"));
    QTest::keyClick(editeur, Qt::Key_Return);
    EXPECT_EQ(Table().FieldByName("100_1")->AsCurrency(), Currency(12));

    editeur = OuvrirEditeurGrille();
    ASSERT_TRUE(editeur);
    QApplication::clipboard()->setText(QStringLiteral("12a"));
    editeur->selectAll();
    QTest::keyClick(editeur, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editeur->text(), QStringLiteral("12a"));
    QTest::keyClick(editeur, Qt::Key_Return);
    // The amount editor's message, and none of the grid's own after it.
    EXPECT_EQ(vetest::DernierMessage(), QStringLiteral("Attention: montant incorrect !"));
    EXPECT_TRUE(Grille()->EditorMode());
    QTest::keyClick(Grille()->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(Table().FieldByName("100_1")->AsCurrency(), Currency(12));

    // On the cell itself: a letter opens nothing, "," starts "0,".
    Grille()->setFocus();
    QTest::keyClick(Grille(), Qt::Key_A);
    EXPECT_FALSE(Grille()->EditorMode());
    EXPECT_FALSE(EditeurMontant()->isVisible());
    QTest::keyClick(Grille(), Qt::Key_Comma);
    ASSERT_TRUE(EditeurMontant()->isVisible());
    EXPECT_EQ(EditeurMontant()->text(), QStringLiteral("0,"));
    QTest::keyClick(EditeurMontant(), Qt::Key_5);
    QTest::keyClick(EditeurMontant(), Qt::Key_Return);
    EXPECT_EQ(Table().FieldByName("100_1")->AsCurrency(), Currency::FromRaw(5000));
    FFenetre.hide();
}

// A file on a read-only disk opens read-only, and says so: the title, "Valider" disabled.
TEST_F(SaisieCelluleTest, DisqueEnLectureSeuleDitALOuverture)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    FFenetre.RepertoireFichiers = disque.Chemin();
    const QString fichier = disque.Fichier("variables.csv");
    vetest::EcrireAnsi(fichier, FichierCellules);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disque.Chemin()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFormSaisieRapideVariablesAutonome::MessageFichierLectureSeule(fichier, EROFS)));
    EXPECT_TRUE(FFenetre.LectureSeule());
    EXPECT_TRUE(FFenetre.Caption().endsWith(QStringLiteral(" [lecture seule]")));
    EXPECT_FALSE(FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->isEnabled());
    FFenetre.hide();
}

// A read-only file, for a user who is not its owner, the same.
TEST_F(SaisieCelluleTest, FichierEnLectureSeuleDitALOuverture)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to open the file as another user";
    const QString fichier = Chemin("travail/variables.csv");
    vetest::EcrireAnsi(fichier, FichierCellules);
    QFile::setPermissions(fichier, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(FDossier.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                               | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    bool lectureSeule = false;
    QString message;
    // The other user's own data folder (not made yet), not the one of the user running the tests,
    // which that user may not open.
    const QByteArray ancienXdg = qgetenv("XDG_DATA_HOME");
    if (::seteuid(65534) != 0)
        GTEST_SKIP() << "cannot run as nobody";
    qputenv("XDG_DATA_HOME", QFile::encodeName(Chemin("donnees-autre")));
    FFenetre.Show();
    const bool expose = QTest::qWaitForWindowExposed(&FFenetre);
    lectureSeule = FFenetre.LectureSeule();
    message = vetest::DernierMessage();
    ASSERT_EQ(::seteuid(0), 0);
    if (ancienXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", ancienXdg);
    FFenetre.hide();
    EXPECT_TRUE(expose);
    EXPECT_TRUE(lectureSeule);
    EXPECT_EQ(message, Rapporte(TFormSaisieRapideVariablesAutonome::MessageFichierLectureSeule(fichier, EACCES)));
}

// On a full disk, "Valider" keeps the work file byte for byte, says the disk is full and keeps
// the window open with the entries; the same for the "(saisie du ...)" copy of a file changed on
// disk meanwhile.
struct CasValiderDisquePlein {
    const char* Nom;
    bool FichierModifie;
};
KWE_CAS_NOMME(CasValiderDisquePlein, Nom)

class ValiderDisquePleinTest : public SaisieCelluleTest, public ::testing::WithParamInterface<CasValiderDisquePlein> {};

TEST_P(ValiderDisquePleinTest, FenetreEtSaisiesGardeesFichierIntact)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    FFenetre.RepertoireFichiers = disque.Chemin();
    const QString fichier = disque.Fichier("variables.csv");
    QStringList lignes = FichierCellules;
    for (int i = 30; i < 90; ++i)
        lignes.append(QStringLiteral("#%1;Nom%1;Prénom%1;01/02/2020;#01;%1;Libellé %1;;;").arg(i, 6, 10, QChar(u'0')));
    vetest::EcrireAnsi(fichier, lignes);
    QByteArray avant;
    QString message;
    bool ouverte = false;
    Currency saisi;
    kwetest::TScenarioX scenario(QStringLiteral("disque-plein"), {kwetest::QuandVisible(QStringLiteral("the entry window"), FFenetre, [&] {
        Grille()->setFocus();
        QTest::keyClick(Grille(), Qt::Key_4);
        QTest::keyClick(EditeurMontant(), Qt::Key_2);
        QTest::keyClick(EditeurMontant(), Qt::Key_Return);
        if (GetParam().FichierModifie)
            kwetest::WriteFile(fichier, kwetest::ReadFile(fichier).replace(";2000;", ";2222;"));
        avant = kwetest::ReadFile(fichier);
        disque.Remplir();
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->click();
        message = vetest::DernierMessage();
        ouverte = FFenetre.isVisible();
        Table().First();
        saisi = Table().FieldByName("100_1")->AsCurrency();
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnAnnuler")->click();
    })});
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(message, Rapporte(TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est plein."))));
    EXPECT_TRUE(ouverte);
    EXPECT_EQ(saisi, Currency(42));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    // Nothing left beside it: no cut copy, no temporary file.
    EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".remplissage", "variables.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Cas, ValiderDisquePleinTest,
                         ::testing::Values(CasValiderDisquePlein{"FichierDeTravail", false},
                                           CasValiderDisquePlein{"CopieSaisieDu", true}),
                         kwetest::NomDuCas());

// The open dialog shown after a refused file stands in the middle of the screen, as the first one
// does, wherever the window was last placed.
TEST_F(SaisieCelluleTest, DialogueApresUnFichierRefuseAuMilieuDeLEcran)
{
    vetest::EcrireAnsi(Chemin("travail/a.csv"), {"Code"});
    vetest::EcrireAnsi(Chemin("travail/b.csv"), {"Code"});
    FFenetre.setGeometry(QRect(0, 0, 700, 200));
    QList<QRect> places;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                places.append(d->frameGeometry());
                // The first one picks a refused file, the second one is cancelled.
                if (places.size() == 1) {
                    d->selectFile(Chemin("travail/a.csv"));
                    QMetaObject::invokeMethod(d, "accept");
                } else {
                    d->reject();
                }
            }
    });
    minuterie.start(50);
    EXPECT_EQ(FFenetre.ShowModal(), mrCancel);
    ASSERT_EQ(places.size(), 2);
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect& place : places) {
        EXPECT_TRUE(ecran.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        EXPECT_LE(std::abs(place.center().x() - ecran.center().x()), 2);
        EXPECT_LE(std::abs(place.center().y() - ecran.center().y()), 40);
    }
    EXPECT_EQ(places[1].topLeft(), places[0].topLeft());
}


// A label of at most 20 characters (a file whose labels are all short): the characters typed or
// pasted beyond the field's 20 are refused as they come, so that the cell stores what was seen.
TEST_F(SaisieCelluleTest, LibelleAuDelaDeVingtCaracteresRefuseALaFrappe)
{
    vetest::EcrireAnsi(Chemin("travail/variables.csv"),
                       {FichierCellules[0], FichierCellules[1], QStringLiteral("#000020;Bernard;Anne;0;#01;1000;Prime;;;")});
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    Grille()->setFocus();
    ASSERT_EQ(Table().FieldByName("120_0")->Size(), 20);
    struct Cas {
        const char* Nom;
        bool Coller;        // pasted, else typed
        bool ParLaGrille;   // the first character typed on the grid opens its editor
    };
    for (const Cas& cas : {Cas{"Frappe", false, false}, Cas{"FrappeDepuisLaGrille", false, true}, Cas{"Colle", true, false}}) {
        SCOPED_TRACE(cas.Nom);
        AllerA(0, ColLibelle);
        const QString long25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");
        QLineEdit* editeur = nullptr;
        if (cas.ParLaGrille) {
            QTest::keyClicks(Grille(), long25.left(1));
            editeur = Grille()->InplaceEditor();
            ASSERT_TRUE(editeur);
            QTest::keyClicks(editeur, long25.mid(1));
        } else {
            QTest::keyClick(Grille(), Qt::Key_F2);
            editeur = Grille()->InplaceEditor();
            ASSERT_TRUE(editeur);
            editeur->selectAll();
            if (cas.Coller) {
                QApplication::clipboard()->setText(long25);
                QTest::keyClick(editeur, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(editeur, long25);
            }
        }
        const QString vu = editeur->text();
        EXPECT_EQ(vu, long25.left(20));
        QTest::keyClick(editeur, Qt::Key_Return);
        Table().First();
        EXPECT_EQ(Table().FieldByName("120_0")->AsString(), vu);
    }
    FFenetre.hide();
}

}   // namespace
