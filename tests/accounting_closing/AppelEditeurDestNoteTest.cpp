// The review-note launcher on a real dossier (Jet stand-in): recipient notes opened in editor
// windows found by name, typed into and saved at close (years N and N+1 only), the model text and
// its question, the dynamic-field picker, and the comment codes filled at print time (system
// fields, balance tables between two accounts).
#include "accounting/web/F_SelectionChampDyna.h"
#include "accounting/web/U_AppelEditeurDestNote.h"
#include "accounting/web/U_CodeCommentaireNote.h"

#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/ui/WPRichText.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>

namespace appelnote {

using kwecompta::AjouterColonnes;
using kwecompta::Ligne;
using kwebases::TDescriptionBase;

// C_COMPTA's recipients: "CLI" (Le client, model file named by the test), "DIR G" (a code with a
// blank, no model), "EXP" (a model file that does not exist).
inline TDescriptionBase CabinetNotes(const QString& Modele)
{
    TDescriptionBase d = kwecompta::DescriptionComptaCabinetCycles();
    d.Tables.push_back({QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("the note recipients"), QStringLiteral("DN_CODE"),
                        QStringLiteral("DN_CODE:T10 DN_LIB:T50 DN_ALIM_AUTO:B DN_ALIM_CALC:B DN_MODEL:T255")});
    auto dest = [](const char* Code, const char* Lib, const QString& Modele) {
        return Ligne(QStringLiteral("DESTINATAIRE_NOTE"),
                     {{QStringLiteral("DN_CODE"), QString::fromLatin1(Code)}, {QStringLiteral("DN_LIB"), QString::fromUtf8(Lib)},
                      {QStringLiteral("DN_ALIM_AUTO"), false}, {QStringLiteral("DN_ALIM_CALC"), false},
                      {QStringLiteral("DN_MODEL"), Modele}});
    };
    d.Lignes.push_back(dest("CLI", "Le client", Modele));
    d.Lignes.push_back(dest("DIR G", "Direction générale", QString()));
    d.Lignes.push_back(dest("EXP", "Expert", QStringLiteral("/nulle/part/modele.rtf")));
    return d;
}

// D_COMPTA's notes (years N, N+1, N-1 to N-3) with CLI's notes of N and N-3; accounts with
// balance lines from 512000 to 860000 for the balance tables.
inline TDescriptionBase DossierNotes()
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    d.Tables.push_back({QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("the recipient notes"), QStringLiteral("DN_CODE"),
                        QStringLiteral("DN_CODE:T10 DN_N:M DN_NP1:M DN_NM1:M DN_NM2:M DN_NM3:M")});
    d.Tables.push_back({QStringLiteral("NOTES_CYCLE"), QStringLiteral("the cycle notes"), QStringLiteral("CYC_CODE"),
                        QStringLiteral("CYC_CODE:T1 NOTE_CYCLE_N:M NOTE_CYCLE_NP1:M NOTE_CYCLE_N1:M")});
    d.Lignes.push_back(Ligne(QStringLiteral("DESTINATAIRE_NOTE"),
                             {{QStringLiteral("DN_CODE"), QStringLiteral("CLI")},
                              {QStringLiteral("DN_N"), QStringLiteral("{\\rtf1\\ansi Note de l'exercice}")},
                              {QStringLiteral("DN_NM3"), QStringLiteral("{\\rtf1\\ansi Note ancienne}")}}));
    // The common dossier's balance holds 601000, 625000, 706000, 860000 and 512000: their labels,
    // and 707000 and 801000 besides.
    for (const auto& [code, lib] : std::vector<std::pair<const char*, const char*>>{
             {"601000", "Achats"}, {"625000", "Deplacements"}, {"706000", "Prestations"}, {"707000", "Marchandises"},
             {"801000", "Engagements"}, {"860000", "Secours"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(lib)},
                                                            {QStringLiteral("CPT_COL"), false}}));
    for (const char* code : {"707000", "801000"})
        d.Lignes.push_back(Ligne(QStringLiteral("BALANCE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                             {QStringLiteral("BAL_DEB_N"), 5.0}, {QStringLiteral("BAL_CRE_N"), 0.0}}));
    return d;
}

class NoteDestinataire : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        FModele = FTemp.filePath(QStringLiteral("modele.rtf"));
        kwetest::WriteFile(FModele, "{\\rtf1\\ansi Texte du modele}");
        FBanc = std::make_unique<kwecompta::TBancCompta>(CabinetNotes(FModele), DossierNotes());
        FBanc->OuvrirDossierCompta();
        FBanc->BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());
    }
    void TearDown() override
    {
        LibererAppelEditeurDestNote();
        FBanc.reset();
    }
    QString Note(const char* Colonne, const QString& Code)
    {
        const QString rtf = kwecompta::TBancCompta::Valeur(
            FBanc->BaseDossier(), QStringLiteral("SELECT %1 FROM DESTINATAIRE_NOTE WHERE DN_CODE = \"%2\"")
                                      .arg(QLatin1String(Colonne), Code));
        if (rtf == QLatin1String("<aucune ligne>") || rtf.isEmpty())
            return rtf;
        QTextDocument d;
        KWERichText::ChargerRichEdit(rtf, &d);
        return d.toPlainText().trimmed();
    }
    TFormEditeurRTFEtendu* Fenetre(const QString& Nom)
    {
        for (const auto& f : AppelEditeurDestNote().ListeFiches())
            if (f->objectName() == Nom)
                return f.get();
        return nullptr;
    }
    static void Taper(TFormEditeurRTFEtendu& e, const char* Texte)
    {
        e.activateWindow();
        e.WPRichText->setFocus();
        QTest::keyClick(e.WPRichText, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e.WPRichText, QString::fromLatin1(Texte));
    }
    static QStringList EntreesOutils(const TFormEditeurRTFEtendu& e)
    {
        QStringList l;
        for (QAction* a : e.MenuItemOutil->actions())
            l << a->text();
        return l;
    }

    QTemporaryDir FTemp;
    QString FModele;
    std::unique_ptr<kwecompta::TBancCompta> FBanc;
};

// The same recipient and year asked twice: one window, shown and brought forward; typed into and
// closed, the note of year N is saved in DN_N.
TEST_F(NoteDestinataire, DeuxAppelsUneFenetreEtLaNoteEstEnregistreeALaFermeture)
{
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 0, false);
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 0, false);
    ASSERT_EQ(AppelEditeurDestNote().ListeFiches().size(), 1u);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtendu") + QStringLiteral("CLI_SEPW_0"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    EXPECT_EQ(e->Caption(), QStringLiteral("Le client"));
    EXPECT_EQ(e->WPRichText->toPlainText().trimmed(), QStringLiteral("Note de l'exercice"));
    EXPECT_FALSE(e->WPRichText->isReadOnly());
    // The model exists: its tool is offered beside the dynamic fields.
    EXPECT_EQ(EntreesOutils(*e), (QStringList{QStringLiteral("Insérer le modèle \"%1\"").arg(FModele),
                                              QStringLiteral("Ajout de champs dynamiques...")}));
    // Printing replaces the note's bracketed codes through the launcher's handler.
    ASSERT_TRUE(e->SurCodeCommentaire);
    EXPECT_EQ(e->SurCodeCommentaire(e->WPRichText, 0, QStringLiteral("BALANCE;6")), QStringLiteral("#REF"));
    Taper(*e, " revue");
    e->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(Note("DN_N", QStringLiteral("CLI")), QStringLiteral("Note de l'exercice revue"));
}

// A code with a blank names its window with "_ESPW_"; a new note of N+1 is saved under the code
// with its blank, in DN_NP1.
TEST_F(NoteDestinataire, UnCodeAvecBlancEstEnregistreSousSonCode)
{
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("DIR G"), QString(), 10, false);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtenduDIR_ESPW_G_SEPW_10"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    EXPECT_EQ(e->Caption(), QStringLiteral("Direction générale. Note N+1."));
    EXPECT_TRUE(e->WPRichText->toPlainText().isEmpty());
    Taper(*e, "Prevision");
    e->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Note("DN_NP1", QStringLiteral("DIR G")), QStringLiteral("Prevision"));
}

// A past year is shown read-only under "%s. Note N-%d.", without tools, and closing it saves
// nothing.
TEST_F(NoteDestinataire, UneAnneePasseeEstEnLectureSeuleEtNEnregistreRien)
{
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 3, false);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtenduCLI_SEPW_3"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    EXPECT_EQ(e->Caption(), QStringLiteral("Le client. Note N-3."));
    EXPECT_TRUE(e->WPRichText->isReadOnly());
    EXPECT_EQ(e->WPRichText->toPlainText().trimmed(), QStringLiteral("Note ancienne"));
    EXPECT_TRUE(EntreesOutils(*e).isEmpty());
    Taper(*e, "x");
    e->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Note("DN_NM3", QStringLiteral("CLI")), QStringLiteral("Note ancienne"));
    EXPECT_EQ(Note("DN_N", QStringLiteral("CLI")), QStringLiteral("Note de l'exercice"));
}

// An empty note of N starts from the model; the model tool inserts it again at the start after
// its question.
TEST_F(NoteDestinataire, LeModeleRemplitUneNoteVideEtSOutilLInsereAuDebut)
{
    FBanc->Executer(FBanc->BaseDossier(), QStringLiteral("UPDATE DESTINATAIRE_NOTE SET DN_N = NULL WHERE DN_CODE = \"CLI\""));
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 0, false);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtenduCLI_SEPW_0"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->WPRichText->toPlainText().trimmed(), QStringLiteral("Texte du modele"));
    e->WPRichText->setPlainText(QStringLiteral("Suite"));
    kwetest::RepondeurBoites oui(QStringLiteral("Oui"));
    e->MenuItemOutil->actions().at(0)->trigger();
    ASSERT_EQ(oui.Messages.size(), 1);
    EXPECT_EQ(oui.Messages.at(0), QStringLiteral("Voulez-vous insérer le modèle \"%1\" au début de ce document ?").arg(FModele));
    EXPECT_EQ(e->WPRichText->toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Texte du modele"), QStringLiteral("Suite")}));
}

// A model file that does not exist is asked about; No leaves the window hidden, Yes shows it empty.
TEST_F(NoteDestinataire, UnModeleAbsentEstDemandeEtNonLaisseLaFenetreCachee)
{
    {
        kwetest::RepondeurBoites non(QStringLiteral("Non"));
        AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("EXP"), QString(), 0, false);
        ASSERT_EQ(non.Messages.size(), 1);
        EXPECT_EQ(non.Messages.at(0), QStringLiteral("Le fichier de modèle de note \"/nulle/part/modele.rtf\" n'existe pas. "
                                                     "\r\nVoulez-vous continuer ?"));
    }
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtenduEXP_SEPW_0"));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isVisible());
    {
        kwetest::RepondeurBoites oui(QStringLiteral("Oui"));
        AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("EXP"), QString(), 0, false);
    }
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->WPRichText->toPlainText().isEmpty());
    EXPECT_EQ(EntreesOutils(*e), QStringList{QStringLiteral("Ajout de champs dynamiques...")});
}

// A cycle note: its own window name, the year list from N and N+1, the field tool; asked again
// while shown, the same window reloads the year's note.
TEST_F(NoteDestinataire, UneNoteDeCycleEstRechargeeDansSaFenetre)
{
    AppelEditeurDestNote().AppelerEditeurRTFNoteCycle(QStringLiteral("A"), 10, true);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtendu_A"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    EXPECT_EQ(e->Caption(), QStringLiteral("Note de cycle (N+1)"));
    ASSERT_GE(e->ComboBoxExercices->count(), 2);
    EXPECT_TRUE(e->ComboBoxExercices->itemText(0).startsWith(QStringLiteral("N ("))) << e->ComboBoxExercices->itemText(0).toStdString();
    EXPECT_TRUE(e->ComboBoxExercices->itemText(1).startsWith(QStringLiteral("N+1 (")));
    EXPECT_EQ(e->ComboBoxExercices->currentIndex(), 1);
    EXPECT_TRUE(e->LabelAttention->text().isEmpty());
    EXPECT_EQ(EntreesOutils(*e), QStringList{QStringLiteral("Ajout de champs dynamiques...")});
    EXPECT_TRUE(e->WPRichText->toPlainText().isEmpty());
    FBanc->Executer(FBanc->BaseDossier(), QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_NP1) VALUES "
                                                         "(\"A\", \"{\\rtf1\\ansi Revue des achats}\")"));
    AppelEditeurDestNote().AppelerEditeurRTFNoteCycle(QStringLiteral("A"), 10, true);
    EXPECT_EQ(AppelEditeurDestNote().ListeFiches().size(), 1u);
    EXPECT_EQ(e->WPRichText->toPlainText().trimmed(), QStringLiteral("Revue des achats"));
}

// ---- Comment codes ----------------------------------------------------------------------------

struct CasCodeBalance {
    const char* Nom;
    const char* Code;
    bool EstBalance;
    const char* De;
    const char* A;
};
KWE_CAS_NOMME(CasCodeBalance, Nom)

const CasCodeBalance kCasCodeBalance[] = {
    {"DeuxBornesEtPoints", "BALANCE;6:7..", true, "6", "7"},
    {"SansDeuxPoints", "BALANCE;6", true, "6", ""},
    {"SansPremiereBorne", "BALANCE;:7", true, "", "7"},
    {"DerniereBorneFaiteDePoints", "BALANCE;6:....", true, "6", ""},
    {"PointsAuMilieu", "BALANCE;4:40..9", true, "4", "409"},
    {"ChampSysteme", "CODE_DOSSIER", false, "", ""},
    {"MotVoisin", "BALANCES;1:2", false, "", ""},
    {"MinusculesNeSontPasUneBalance", "balance;1:2", false, "", ""},
};

class CodeBalance : public ::testing::TestWithParam<CasCodeBalance> {};

TEST_P(CodeBalance, DonneLesDeuxBornes)
{
    const CasCodeBalance& c = GetParam();
    QString de, a;
    EXPECT_EQ(::DecouperCodeBalance(QString::fromLatin1(c.Code), de, a), c.EstBalance);
    EXPECT_EQ(de, QString::fromLatin1(c.De));
    EXPECT_EQ(a, QString::fromLatin1(c.A));
}
INSTANTIATE_TEST_SUITE_P(Codes, CodeBalance, ::testing::ValuesIn(kCasCodeBalance), kwetest::NomDuCas());

// The accounts column of the table a code inserted (header left out); empty without a table.
inline QStringList ComptesTableau(const TWPRichText& r)
{
    QStringList l;
    QTextCursor c(r.document());
    c.movePosition(QTextCursor::End);
    for (QTextFrame* f : r.document()->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            for (int i = 1; i < t->rows(); ++i) {
                QTextCursor cc = t->cellAt(i, 0).firstCursorPosition();
                cc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                l << cc.selectedText();
            }
    return l;
}

TEST_F(NoteDestinataire, BalanceEntreDeuxComptesInsereLeursLignes)
{
    TWPRichText r;
    r.setPlainText(QStringLiteral("Avant  apres"));
    EXPECT_EQ(AppelEditeurDestNote().OutilCommentaire().TraiterCommentaire(&r, 6, QStringLiteral("BALANCE;6:7..")), QString());
    // From 6 up to 7ZZZZZZZZZZZ: neither 512000 nor 801000 and 860000.
    EXPECT_EQ(ComptesTableau(r), (QStringList{QStringLiteral("601000"), QStringLiteral("625000"), QStringLiteral("706000"),
                                              QStringLiteral("707000")}));
}

struct CasCodeSansTableau {
    const char* Nom;
    const char* Code;
    const char* Resultat;
};
KWE_CAS_NOMME(CasCodeSansTableau, Nom)

const CasCodeSansTableau kCasSansTableau[] = {
    {"BalanceSansDeuxPoints", "BALANCE;6", "#REF"},
    {"BalanceSansPremiereBorne", "BALANCE;:7", "#REF"},
    {"CodeDuDossier", "CODE_DOSSIER", "01 D1"},
};

class CodeCommentaireSansTableau : public NoteDestinataire,
                                   public ::testing::WithParamInterface<CasCodeSansTableau> {};

TEST_P(CodeCommentaireSansTableau, DonneSonTexte)
{
    TWPRichText r;
    r.setPlainText(QStringLiteral("x"));
    EXPECT_EQ(AppelEditeurDestNote().OutilCommentaire().TraiterCommentaire(&r, 0, QString::fromLatin1(GetParam().Code)),
              QString::fromLatin1(GetParam().Resultat));
    EXPECT_TRUE(ComptesTableau(r).isEmpty());
}
INSTANTIATE_TEST_SUITE_P(Codes, CodeCommentaireSansTableau, ::testing::ValuesIn(kCasSansTableau), kwetest::NomDuCas());

// The bounds come from the note's text: a quote in them is a value, never a piece of the query.
TEST_F(NoteDestinataire, LesBornesDUneBalanceSontDesValeurs)
{
    TWPRichText r;
    EXPECT_NO_THROW(AppelEditeurDestNote().OutilCommentaire().TraiterCommentaire(
        &r, 0, QStringLiteral("BALANCE;0\") OR (\"1\" = \"1:0")));
    EXPECT_TRUE(ComptesTableau(r).isEmpty());
}

// ---- Dynamic fields ---------------------------------------------------------------------------

TEST(ChampsDynamiques, CentTrenteHuitCodesUniquesDansLOrdreAttendu)
{
    const auto& c = ChampsDynamiques();
    QSet<QString> codes;
    for (const TEnregCodeLibelle& e : c) {
        EXPECT_FALSE(e.Libelle.isEmpty()) << e.Code.toStdString();
        codes.insert(e.Code);
    }
    EXPECT_EQ(codes.size(), qsizetype(c.size()));
    EXPECT_EQ(c.front().Code, QStringLiteral("NEANT"));
    EXPECT_EQ(c.front().Libelle, QStringLiteral("Code technique EDI-TDFC"));
    EXPECT_EQ(c.at(29).Libelle, QStringLiteral("Début exercice N (si <> 12 mois)"));
    EXPECT_EQ(c.back().Code, QStringLiteral("ROF"));
}

// The field tool on a note: the picker lists the 138 fields, its label column fills the space
// left (never narrower than the grid less the code column less 22), and the row chosen with the
// keyboard and OK is inserted as "[CODE]" at the cursor.
TEST_F(NoteDestinataire, LeChampChoisiEstInsereEntreCrochets)
{
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("DIR G"), QString(), 0, false);
    TFormEditeurRTFEtendu* e = Fenetre(QStringLiteral("FormEditeurRTFEtenduDIR_ESPW_G_SEPW_0"));
    ASSERT_NE(e, nullptr);
    e->WPRichText->setPlainText(QStringLiteral("Dossier "));
    e->WPRichText->moveCursor(QTextCursor::End);
    int lignes = -1, largeurLibelle = -1, largeurGrille = -1;
    // The picker is modal: it is answered from a timer once it is shown.
    QTimer minuterie;
    minuterie.setInterval(50);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (!FormSelectionChampDyna || !FormSelectionChampDyna->isVisible())
            return;
        minuterie.stop();
        QTableWidget* g = FormSelectionChampDyna->StringGridChampDyna;
        lignes = g->rowCount();
        largeurLibelle = g->columnWidth(1);
        largeurGrille = g->width();
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Down);   // CODE_DOSSIER
        QTest::keyClick(g, Qt::Key_Return);
        if (FormSelectionChampDyna->isVisible())
            FormSelectionChampDyna->BitBtnOK->click();
    });
    minuterie.start();
    ASSERT_EQ(e->MenuItemOutil->actions().size(), 1);
    e->MenuItemOutil->actions().at(0)->trigger();
    EXPECT_EQ(lignes, 138);
    EXPECT_GE(largeurLibelle, largeurGrille - 180 - 22);
    EXPECT_EQ(e->WPRichText->toPlainText(), QStringLiteral("Dossier [CODE_DOSSIER]"));
}

} // namespace appelnote
