// The cycle and synthesis notes of the rich-text editor on a dossier built through the data layer,
// on the Jet stand-in and on SQLite: the note of a year typed and saved (the marks it withdraws
// for each right), the year list (read-only past years on grey paper, the question before
// leaving a changed note), and the synthesis panel gathering a recipient's notes cycle by cycle.
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <functional>
#include <tuple>

namespace {

using kwetest::RepondeurBoites;

// A table of the dossier: its key and its columns, each "NAME:KIND" (T text 20, C text 150,
// M memo, D date-time, B Boolean, L long integer).
struct TTableNotes {
    QString Nom;
    // Key column names separated by ";", in key order. "DN_CODE;CN_CODE" declares a composite key.
    QString Cle;
    // Entries are separated by spaces and each is cut at its colon, so a column name can hold
    // neither. A kind letter that the two builders below don't list falls back to text 20.
    QString Colonnes;
};

// Turns the table descriptions into the bytes of a structure file: a version line, one line per
// column, then the index lines and the table names. CYCLE gives "CYCLE;CYC_CODE;VARCHAR;20;N;O;"
// and "CYCLE;CYC_LIB;VARCHAR;150;O;N;", then "CYCLE;PrimaryKey;P;CYC_CODE;A;" under #INDEX. It has
// to describe the same tables that CreationNotes creates.
QByteArray StructureNotes(const std::vector<TTableNotes>& Tables)
{
    QStringList lignes{QStringLiteral("#STRUCTURE VERSION: 1")};
    // Index lines and names are gathered apart during the single pass over the tables, because
    // they are written after the columns of all the tables.
    QStringList index, noms;
    for (const TTableNotes& t : Tables) {
        const QStringList cle = t.Cle.split(QLatin1Char(';'));
        for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
            // The type carries its size after a ";", so it fills two fields of the column line. A
            // kind added here must be added to the chain in CreationNotes too, or the structure
            // file and the real table would disagree.
            const QString type = genre == QLatin1String("L")   ? QStringLiteral("INTEGER;4")
                                 : genre == QLatin1String("B") ? QStringLiteral("BOOLEAN;1")
                                 : genre == QLatin1String("M") ? QStringLiteral("MEMO;0")
                                 : genre == QLatin1String("D") ? QStringLiteral("DATETIME;8")
                                 : genre == QLatin1String("C") ? QStringLiteral("VARCHAR;150")
                                                               : QStringLiteral("VARCHAR;20");
            // The key test compares whole names in a list, so CYC_CODE_SURV is not taken for the
            // key CYC_CODE. A key column ends in "N;O", the others in "O;N".
            lignes << QStringLiteral("%1;%2;%3;%4;").arg(t.Nom, nom, type,
                                                         cle.contains(nom) ? QStringLiteral("N;O") : QStringLiteral("O;N"));
        }
        // A composite key repeats the pair of name and "A" on one line:
        // "ALIMENTATION_DESTINATAIRE_NOTE;PrimaryKey;P;DN_CODE;A;CN_CODE;A;".
        QString l = t.Nom + QStringLiteral(";PrimaryKey;P;");
        for (const QString& c : cle)
            l += c + QStringLiteral(";A;");
        index << l;
        noms << t.Nom;
    }
    lignes << QStringLiteral("#INDEX") << index << QStringLiteral("#TABLES") << noms;
    return (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Builds the Jet statement that creates one table from the same description StructureNotes reads.
// CATEGORIE_NOTE gives "CREATE TABLE CATEGORIE_NOTE (CN_CODE TEXT(20), CN_LIB TEXT(150),
// CONSTRAINT PrimaryKey PRIMARY KEY (CN_CODE))". The constraint name matters: the fixture's Table
// opens its tables on the index "PrimaryKey".
QString CreationNotes(const TTableNotes& t)
{
    QStringList cols;
    for (const QString& c : t.Colonnes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString nom = c.section(QLatin1Char(':'), 0, 0), genre = c.section(QLatin1Char(':'), 1, 1);
        cols << nom + QLatin1Char(' ')
                    + (genre == QLatin1String("L")   ? QStringLiteral("LONG")
                       : genre == QLatin1String("B") ? QStringLiteral("BIT")
                       : genre == QLatin1String("M") ? QStringLiteral("MEMO")
                       : genre == QLatin1String("D") ? QStringLiteral("DATETIME")
                       : genre == QLatin1String("C") ? QStringLiteral("TEXT(150)")
                                                     : QStringLiteral("TEXT(20)"));
    }
    // The key is copied before its ";" become ",", since replace changes the string in place and
    // the description is const.
    return QStringLiteral("CREATE TABLE %1 (%2, CONSTRAINT PrimaryKey PRIMARY KEY (%3))")
        .arg(t.Nom, cols.join(QStringLiteral(", ")), QString(t.Cle).replace(QLatin1Char(';'), QLatin1Char(',')));
}

// Creates one base with its empty tables and returns the connection, which the caller owns. The
// steps follow a fixed order: the structure file is written before the connection that names it,
// and the tables are created through that connection. The file extension alone chooses between the
// two engines' paths here.
std::unique_ptr<TKWEDataBase> BaseNotes(const QString& Dossier, const QString& Fichier, const QString& Logique,
                                        const std::vector<TTableNotes>& Tables)
{
    // Runs at each call, so twice per test, as the fixture builds two bases.
    InitialiserKWEBdd();
    const QString structure = Logique + QStringLiteral(".STRUCT");
    kwetest::WriteFile(QDir(Dossier).filePath(structure), StructureNotes(Tables));
    const QString chemin = QDir(Dossier).filePath(Fichier);
    // The comparison is case sensitive: the ".MDB" of the test parameters must stay in capitals.
    // For another extension no base file is prepared before the connection is made.
    if (Fichier.endsWith(QLatin1String(".MDB")))
        TJetBase::Creer(chemin);
    auto base = KWEBdd::CreerConnexion(chemin, Logique, true, QString(), Dossier, structure, QString());
    for (const TTableNotes& t : Tables)
        KWEBdd::CreerRequete(base.get(), CreationNotes(t), false)->ExecSQL();
    return base;
}

// The dossier's own data. A synthesis links its rows through these columns: NOTES_COMPTE and
// NOTES_CAL_COMPTE name an account, BALANCE gives the account's cycle, and COMPTE and CYCLE give
// the labels. The SQL in the tests uses these column names directly, so a rename here has to be
// carried there.
const std::vector<TTableNotes> kTablesDossierNotes = {
    {QStringLiteral("NOTES_CYCLE"), QStringLiteral("CYC_CODE"),
     QStringLiteral("CYC_CODE:T NOTE_CYCLE_N:M NOTE_CYCLE_N1:M NOTE_CYCLE_N2:M NOTE_CYCLE_N3:M NOTE_CYCLE_N4:M "
                    "NOTE_CYCLE_N5:M NOTE_CYCLE_N6:M NOTE_CYCLE_N7:M NOTE_CYCLE_N8:M NOTE_CYCLE_N9:M NOTE_CYCLE_NP1:M")},
    {QStringLiteral("CYCLE"), QStringLiteral("CYC_CODE"), QStringLiteral("CYC_CODE:T CYC_LIB:C")},
    {QStringLiteral("CYCLE_VAL_SURV"), QStringLiteral("CYC_CODE"),
     QStringLiteral("CYC_CODE:T CYC_CODE_SURV:T CYC_CODE_SURV_NP1:T CYC_CODE_VAL:T CYC_CODE_VAL_NP1:T")},
    {QStringLiteral("NOTES_COMPTE"), QStringLiteral("NC_CODE"),
     QStringLiteral("NC_CODE:L CPT_CODE:T NC_NOTE:M NC_CAT:T NC_COL:T NC_DATE:D NC_SUS:B NC_PER:B NC_REG:B NC_EXE:L")},
    {QStringLiteral("NOTES_CAL_COMPTE"), QStringLiteral("NCC_CODE"),
     QStringLiteral("NCC_CODE:L CPT_CODE:T NCC_TXT:M NCC_CAT:T NCC_COL:T NCC_DATE:D NCC_SUS:B NCC_PER:B NCC_REG:B "
                    "NCC_FORMULE:C NCC_EXE:L")},
    {QStringLiteral("BALANCE"), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T CYC_CODE:T")},
    {QStringLiteral("COMPTE"), QStringLiteral("CPT_CODE"), QStringLiteral("CPT_CODE:T CPT_LIB:C")},
    {QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("DN_CODE"),
     QStringLiteral("DN_CODE:T DN_N:M DN_NP1:M DN_NM1:M DN_NM2:M DN_NM3:M")},
};

// What is shared between dossiers sits in the second base: the category labels, and which
// categories feed which recipient. The two-column key allows one feed row per recipient and
// category.
const std::vector<TTableNotes> kTablesCommunesNotes = {
    {QStringLiteral("CATEGORIE_NOTE"), QStringLiteral("CN_CODE"), QStringLiteral("CN_CODE:T CN_LIB:C")},
    {QStringLiteral("ALIMENTATION_DESTINATAIRE_NOTE"), QStringLiteral("DN_CODE;CN_CODE"),
     QStringLiteral("DN_CODE:T CN_CODE:T ADN_SUS:B ADN_SUS_TER:B ADN_PER:B ADN_PER_TER:B ADN_AUCUN:B ADN_CYCLE:C")},
};

// The engine under test, chosen through the extension of the base files. Nom becomes part of the
// generated test names, so it must stay unique.
struct CasMoteurNotes {
    const char* Nom;
    const char* Extension;   // ".MDB": Jet stand-in; ".DB": SQLite
};
KWE_CAS_NOMME(CasMoteurNotes, Nom)

QString TexteNotes(const char* t) { return KWEValSQLJet::Dialecte().Texte(QString::fromUtf8(t)); }
// Like its neighbours, it writes a literal in the Jet dialect whatever the engine, because Dossier
// and Commune take Jet statements.
QString BoolNotes(bool b) { return KWEValSQLJet::Dialecte().Booleen(b); }
// Year 0 stands for "no date" and gives NULL, so DateNotes(0, 0, 0) is how the note lists below
// leave a date out.
QString DateNotes(int a, int m, int j)
{
    return a == 0 ? QStringLiteral("NULL") : KWEValSQLJet::Dialecte().LaDate(EncodeDate(a, m, j));
}

// An RTF note of one paragraph.
QString RtfNotes(const char* Texte)
{
    // The text goes in as it stands, without escaping: a brace or a backslash in it would be read
    // as RTF syntax.
    return QStringLiteral("{\\rtf1\\ansi ") + QString::fromUtf8(Texte) + QLatin1Char('}');
}

// The paragraphs of a rich text, the last empty one left out.
QStringList LignesNotes(const TWPRichText* RichText)
{
    // Blank paragraphs between notes are kept, and the expected lists spell them out as QString().
    // Only the empty ones at the end are dropped.
    QStringList l = RichText->toPlainText().split(QLatin1Char('\n'));
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The fixture shared by both test classes. SetUp builds the dossier base and the common base in a
// fresh temporary folder, and the helpers then fill and read them through SQL while the editor
// works on table objects opened over the dossier base. Editors borrow those tables, so an editor
// must be gone before FTables is cleared.
class NotesCycleDossier : public ::testing::Test {
protected:
    // Left to the derived classes because their parameters differ: one gets the engine alone, the
    // other a pair of engine and marks case.
    virtual const char* Extension() const = 0;
    void SetUp() override
    {
        // A failure here ends SetUp and GoogleTest skips the test body, but TearDown still runs,
        // on empty pointers and an empty table list.
        ASSERT_TRUE(FDossier.isValid());
        // Both variables are set before the first base is opened, so that what the program reads
        // from them already points into this test's folder.
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
        const QString ext = QString::fromUtf8(Extension());
        // The logical name given here is the one Table uses to open tables, so the two must stay
        // equal.
        FDossierBase = BaseNotes(FDossier.path(), QStringLiteral("D_COMPTA") + ext, QStringLiteral("DB_D_COMPTA"),
                                 kTablesDossierNotes);
        FCommune = BaseNotes(FDossier.path(), QStringLiteral("C_COMPTA") + ext, QStringLiteral("DB_C_COMPTA"),
                             kTablesCommunesNotes);
        // Three cycles in code order. The synthesis tests expect them in this order, C being the
        // last one loaded.
        Dossier(QStringLiteral("INSERT INTO CYCLE (CYC_CODE, CYC_LIB) VALUES (\"A\", \"Achats\")"));
        Dossier(QStringLiteral("INSERT INTO CYCLE (CYC_CODE, CYC_LIB) VALUES (\"B\", \"Banque\")"));
        Dossier(QStringLiteral("INSERT INTO CYCLE (CYC_CODE, CYC_LIB) VALUES (\"C\", \"Capitaux\")"));
    }
    void TearDown() override
    {
        // The tables are released before the connections they were opened over.
        FTables.clear();
        FCommune.reset();
        FDossierBase.reset();
        LibererImprimantes();
    }
    // Jet-dialect statements, adapted by each engine.
    void Dossier(const QString& Sql) { KWEBdd::CreerRequete(FDossierBase.get(), Sql, false)->ExecSQL(); }
    void Commune(const QString& Sql) { KWEBdd::CreerRequete(FCommune.get(), Sql, false)->ExecSQL(); }
    // Returns one string per row, its fields joined by "|". A marks row whose first field is empty
    // reads "|SP|V|VP", and a query without rows gives an empty list.
    QStringList Lire(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(FDossierBase.get(), Sql, true);
        QStringList lignes;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList c;
            for (int i = 0; i < q->FieldCount(); ++i)
                c << q->Fields()[i]->AsString();
            lignes << c.join(QLatin1Char('|'));
        }
        return lignes;
    }
    // The plain text of a stored RTF note.
    QString NoteStockee(const QString& Colonne, const QString& Cycle)
    {
        // The column name is inserted as an identifier and the cycle as a quoted literal, so
        // Colonne must be a real column of NOTES_CYCLE.
        const QStringList l = Lire(QStringLiteral("SELECT %1 FROM NOTES_CYCLE WHERE CYC_CODE = %2")
                                       .arg(Colonne, KWEValSQLJet::Dialecte().Texte(Cycle)));
        // A missing row gets its own marker, so that a test can tell it from a row whose note is
        // empty.
        if (l.isEmpty())
            return QStringLiteral("<aucune ligne>");
        // The stored RTF is loaded into a document and compared as trimmed plain text, which keeps
        // the tests independent of the exact markup the editor writes.
        QTextDocument d;
        KWERichText::ChargerRichEdit(l.first(), &d);
        return d.toPlainText().trimmed();
    }
    // Opens a table and keeps it in FTables, returning a borrowed pointer. The pointer survives
    // later calls, since a growing vector moves the unique_ptrs and not the tables, and it dies
    // when FTables is cleared.
    TKWETable* Table(const QString& Nom)
    {
        FTables.push_back(KWEBdd::CreerTable(QStringLiteral("DB_D_COMPTA"), Nom, QStringLiteral("PrimaryKey"), false,
                                             mcComplet, false));
        return FTables.back().get();
    }
    // The editor as the note launcher prepares it: cycle-note mode on cycle A, the dossier's
    // tables, the year list N, N+1, N-1, N-2, N-3, the note of the year loaded.
    void PreparerCycle(TFormEditeurRTFEtendu& e, int Exercice, int Item, bool DroitSupervision)
    {
        e.SetModeUtilisation(tmuSansFichier);
        e.AfficherNoteCycle = true;
        e.CycleEnCours = QStringLiteral("A");
        e.ExerciceAfficher = Exercice;
        e.FonctionRSUPAutoriser = DroitSupervision;
        e.TableNOTECYCLE = Table(QStringLiteral("NOTES_CYCLE"));
        e.TableCYCLE = Table(QStringLiteral("CYCLE"));
        e.TableCYCLE_VAL_SURV = Table(QStringLiteral("CYCLE_VAL_SURV"));
        e.LabelAttention->setText(QStringLiteral("Attention : note du cycle Achats"));
        e.ComboBoxExercices->addItems({QStringLiteral("Exercice N"), QStringLiteral("Exercice N+1"),
                                       QStringLiteral("Exercice N-1"), QStringLiteral("Exercice N-2"),
                                       QStringLiteral("Exercice N-3")});
        // The index is set once the entries exist, and before the editor is shown.
        e.ComboBoxExercices->setCurrentIndex(Item);
        // Comes last, as it reads the table assigned above. Without a row for the cycle the editor
        // starts empty, which is how the marks test gets a note made of the typed text alone.
        ChargerNoteCycle(Exercice, e.CycleEnCours, e.WPRichText, e.TableNOTECYCLE);
    }
    // Key events need an active window with the focus, hence the wait. A failed assertion here
    // returns from this helper, not from the calling test.
    void Montrer(TFormEditeurRTFEtendu& e)
    {
        e.show();
        e.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    }
    // Types at the end of the document with key events.
    void Taper(TFormEditeurRTFEtendu& e, const char* Texte)
    {
        // Ctrl+End moves the caret past the loaded note, so typing " revue" after "Note N" gives
        // "Note N revue". The text is read as Latin-1, so a non-ASCII letter of this UTF-8 source
        // would come out garbled.
        e.WPRichText->setFocus();
        QTest::keyClick(e.WPRichText, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e.WPRichText, QString::fromLatin1(Texte));
    }
    // Chooses an item of the year list as a user does: the list opened, arrows down or up to the
    // item, Enter.
    void ChoisirExercice(TFormEditeurRTFEtendu& e, int Item)
    {
        QComboBox* liste = e.ComboBoxExercices;
        liste->setFocus();
        // The popup is opened and driven by keys rather than through setCurrentIndex, so that the
        // list reacts as it does to a user, even when the entry chosen is the current one.
        liste->showPopup();
        QAbstractItemView* vue = liste->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vue->window()));
        // At most one of the two loops runs. From item 0 to item 2 it sends two Down keys, from
        // item 4 to item 1 three Up keys. When Item is already current neither runs, and Enter
        // alone chooses it again.
        for (int i = liste->currentIndex(); i < Item; ++i)
            QTest::keyClick(vue, Qt::Key_Down);
        for (int i = liste->currentIndex(); i > Item; --i)
            QTest::keyClick(vue, Qt::Key_Up);
        QTest::keyClick(vue, Qt::Key_Return);
        // Lets events still queued by the choice be handled before the caller checks the editor.
        QCoreApplication::processEvents();
    }
    // Grey paper means the page takes the button colour. The second condition matters with a
    // palette whose buttons are white, where the equality alone would accept white paper.
    bool PapierGris(const TWPRichText* r) const
    {
        return r->palette().color(QPalette::Base) == r->palette().color(QPalette::Button)
               && r->palette().color(QPalette::Base) != QColor(Qt::white);
    }

    // Declared first, so it is built before SetUp changes the environment and destroyed after the
    // bases and the folder.
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
    std::unique_ptr<TKWEDataBase> FDossierBase, FCommune;
    std::vector<std::unique_ptr<TKWETable>> FTables;
};

// Runs each of its tests once per engine.
class NotesCycle : public NotesCycleDossier, public ::testing::WithParamInterface<CasMoteurNotes> {
protected:
    const char* Extension() const override { return GetParam().Extension; }
};

} // namespace

// ---- Saving a cycle note and its marks --------------------------------------------------------

namespace {
// One saved note and its effect on the four marks. With the right, the supervision mark of the
// saved year goes: "S|SP|V|VP" becomes "|SP|V|VP" for N and "S||V|VP" for N+1. Without it the
// validation mark of that year goes too, giving "|SP||VP" for N. Marks of the other year stay.
struct CasMarquesNotes {
    const char* Nom;
    int Exercice;
    int Item;
    bool DroitSupervision;
    const char* MarquesAvant;   // SURV|SURV_NP1|VAL|VAL_NP1
    // An empty string means no row at all. A row kept with four empty marks would read "|||", so
    // the two outcomes can't be confused.
    const char* MarquesApres;   // the same after saving, "" when the row is gone
    const char* Colonne;
};
KWE_CAS_NOMME(CasMarquesNotes, Nom)

const CasMarquesNotes kCasMarquesNotes[] = {
    {"N_AvecDroitRetireLaSupervision", 0, 0, true, "S|SP|V|VP", "|SP|V|VP", "NOTE_CYCLE_N"},
    {"N_SansDroitRetireLesDeuxMarques", 0, 0, false, "S|SP|V|VP", "|SP||VP", "NOTE_CYCLE_N"},
    {"N_AvecDroitSansSupervisionNeChangeRien", 0, 0, true, "|SP|V|VP", "|SP|V|VP", "NOTE_CYCLE_N"},
    {"NP1_AvecDroitRetireLaSupervisionNP1", 10, 1, true, "S|SP|V|VP", "S||V|VP", "NOTE_CYCLE_NP1"},
    {"NP1_SansDroitMarquesNVidesSupprimeLaLigne", 10, 1, false, "|SP||VP", "", "NOTE_CYCLE_NP1"},
};
} // namespace

namespace {
// Crosses the two engines with the five marks cases, which makes ten tests.
class NotesCycleMarques : public NotesCycleDossier,
                          public ::testing::WithParamInterface<std::tuple<CasMoteurNotes, CasMarquesNotes>> {
protected:
    const char* Extension() const override { return std::get<0>(GetParam()).Extension; }
};
} // namespace

// A note typed for year N or N+1 and saved at close ("Voulez-vous enregistrer les
// modifications ?" Yes) is stored in the year's column and withdraws exactly the marks the
// user's right decides; a row left without marks is deleted.
TEST_P(NotesCycleMarques, NoteSauveeRetireLesMarquesSelonLeDroit)
{
    const CasMarquesNotes& c = std::get<1>(GetParam());
    // The split keeps empty parts, so "|SP||VP" still gives four entries and avant[0] to avant[3]
    // exist.
    const QStringList avant = QString::fromUtf8(c.MarquesAvant).split(QLatin1Char('|'));
    Dossier(QStringLiteral("INSERT INTO CYCLE_VAL_SURV (CYC_CODE, CYC_CODE_SURV, CYC_CODE_SURV_NP1, CYC_CODE_VAL, "
                           "CYC_CODE_VAL_NP1) VALUES (\"A\", %1, %2, %3, %4)")
                .arg(KWEValSQLJet::Dialecte().Texte(avant[0]), KWEValSQLJet::Dialecte().Texte(avant[1]),
                     KWEValSQLJet::Dialecte().Texte(avant[2]), KWEValSQLJet::Dialecte().Texte(avant[3])));
    {
        // The inner block destroys the editor before FTables.clear() below, since the editor holds
        // plain pointers to those tables.
        TFormEditeurRTFEtendu e;
        PreparerCycle(e, c.Exercice, c.Item, c.DroitSupervision);
        Montrer(e);
        EXPECT_TRUE(e.PanelExercice->isVisible());
        EXPECT_FALSE(e.WPRichText->isReadOnly());
        Taper(e, "Revue des achats faite");
        // Built before close(), which puts up the question itself: the answer has to be ready when
        // the box appears.
        RepondeurBoites repondeur(QStringLiteral("&Oui"));
        e.close();
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Voulez-vous enregistrer les modifications ?")});
        // The modified flag is still set after the save made while closing, so it can't be used to
        // tell whether the note was stored.
        EXPECT_TRUE(e.DocModifie());
    }
    // Closes the tables before the result is read back through queries of its own.
    FTables.clear();
    EXPECT_EQ(NoteStockee(QString::fromUtf8(c.Colonne), QStringLiteral("A")), QStringLiteral("Revue des achats faite"));
    // The row exists after the save, so the other column must read as an empty text and not as the
    // "<aucune ligne>" marker.
    const QString autre = QString::fromUtf8(c.Colonne) == QLatin1String("NOTE_CYCLE_N") ? QStringLiteral("NOTE_CYCLE_NP1")
                                                                                          : QStringLiteral("NOTE_CYCLE_N");
    EXPECT_EQ(NoteStockee(autre, QStringLiteral("A")), QString()) << "the other year is left alone";
    // The case where the row is deleted compares the join of an empty list, which is "", with the
    // expected "".
    EXPECT_EQ(Lire(QStringLiteral("SELECT CYC_CODE_SURV, CYC_CODE_SURV_NP1, CYC_CODE_VAL, CYC_CODE_VAL_NP1 FROM "
                                  "CYCLE_VAL_SURV WHERE CYC_CODE = \"A\""))
                  .join(QLatin1Char(';')),
              QString::fromUtf8(c.MarquesApres));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, NotesCycleMarques,
    ::testing::Combine(::testing::Values(CasMoteurNotes{"Jet", ".MDB"}, CasMoteurNotes{"SQLite", ".DB"}),
                       ::testing::ValuesIn(kCasMarquesNotes)),
    [](const ::testing::TestParamInfo<std::tuple<CasMoteurNotes, CasMarquesNotes>>& i) {
        // Gives names such as "Jet_N_AvecDroitRetireLaSupervision", so a failure shows both the
        // engine and the case.
        return std::string(std::get<0>(i.param).Nom) + "_" + std::get<1>(i.param).Nom;
    });

// ---- The year list -------------------------------------------------------------------------------

namespace {
// A tool that does nothing when run. It gives the tools menu an entry, so that the test can follow
// when the menu is shown and hidden.
class OutilNotesCycle : public TOutilsEditeurRTF {
public:
    OutilNotesCycle() { Libelle = QStringLiteral("Insérer le solde"); }
    void Executer(TFormEditeurRTFEtendu*) override {}
};
} // namespace

// Leaving a changed note asks first: No keeps the note as typed and unsaved, the list on its new
// entry; Yes saves it, then year N-1 is read only on grey paper without the tools menu; N-3 is
// read only too; back to N the note is editable, on white paper, with its tools.
TEST_P(NotesCycle, ChangementDExercice)
{
    // N+1 and N-2 get no note. The visit to N+1 below relies on that to find an empty, editable
    // page.
    Dossier(QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_N, NOTE_CYCLE_N1, NOTE_CYCLE_N3) VALUES "
                           "(\"A\", %1, %2, %3)")
                .arg(KWEValSQLJet::Dialecte().Texte(RtfNotes("Note N")), KWEValSQLJet::Dialecte().Texte(RtfNotes("Note N-1")),
                     KWEValSQLJet::Dialecte().Texte(RtfNotes("Note N-3"))));
    TFormEditeurRTFEtendu e;
    e.AjouterOutil(new OutilNotesCycle);
    PreparerCycle(e, 0, 0, false);
    Montrer(e);
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N"));
    EXPECT_TRUE(e.MenuItemOutil->menuAction()->isVisible());
    Taper(e, " revue");
    const QString question = QStringLiteral("Votre note est en cours de modification. En changeant d'exercice vous "
                                            "enregistrerez ces modifications.\r\nÊtes-vous sur de vouloir continuer ?");
    {
        RepondeurBoites non(QStringLiteral("&Non"));
        // Item 2 is year N-1. After No, the list, the text, the year code and the stored note must
        // all still belong to year N, which the four checks below verify.
        ChoisirExercice(e, 2);
        EXPECT_EQ(non.Messages, QStringList{question});
    }
    EXPECT_EQ(e.ComboBoxExercices->currentIndex(), 0);   // the year of the note shown
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N revue"));
    EXPECT_EQ(e.ExerciceAfficher, 0);
    EXPECT_EQ(NoteStockee(QStringLiteral("NOTE_CYCLE_N"), QStringLiteral("A")), QStringLiteral("Note N"));

    {
        RepondeurBoites oui(QStringLiteral("&Oui"));
        ChoisirExercice(e, 0);   // the note shown is still year N's: the question comes again
        EXPECT_EQ(oui.Messages, QStringList{question});
    }
    EXPECT_EQ(NoteStockee(QStringLiteral("NOTE_CYCLE_N"), QStringLiteral("A")), QStringLiteral("Note N revue"));
    {
        // Built without a button to press: here it serves to record any box that appears, so an
        // empty list shows that no question was asked.
        RepondeurBoites aucun;
        ChoisirExercice(e, 2);
        EXPECT_TRUE(aucun.Messages.isEmpty()) << "the note was saved: nothing to ask";
    }
    EXPECT_EQ(e.ExerciceAfficher, 1);
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N-1"));
    EXPECT_TRUE(e.WPRichText->isReadOnly());
    EXPECT_TRUE(PapierGris(e.WPRichText));
    EXPECT_FALSE(e.MenuItemOutil->menuAction()->isVisible());
    // The keys are sent straight to the editor, and the text must not change.
    QTest::keyClicks(e.WPRichText, "xyz");
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N-1"));

    // N-3 has code 3 at item 4. No answer is prepared for this move or the next one, as an
    // unchanged read-only note raises no question.
    ChoisirExercice(e, 4);
    EXPECT_EQ(e.ExerciceAfficher, 3);
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N-3"));
    EXPECT_TRUE(e.WPRichText->isReadOnly());

    ChoisirExercice(e, 1);
    EXPECT_EQ(e.ExerciceAfficher, 10);
    EXPECT_FALSE(e.WPRichText->isReadOnly());
    EXPECT_TRUE(e.WPRichText->toPlainText().isEmpty());
    Taper(e, "Prevision N+1");
    {
        RepondeurBoites oui(QStringLiteral("&Oui"));
        // Leaving N+1 goes through the same question, and Yes must write to the column of N+1, the
        // year being left, not to that of N.
        ChoisirExercice(e, 0);
        EXPECT_EQ(oui.Messages, QStringList{question});
    }
    EXPECT_EQ(NoteStockee(QStringLiteral("NOTE_CYCLE_NP1"), QStringLiteral("A")), QStringLiteral("Prevision N+1"));
    // Year N comes back with the text saved earlier in the test, not the one first inserted.
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N revue"));
    EXPECT_FALSE(e.WPRichText->isReadOnly());
    EXPECT_FALSE(PapierGris(e.WPRichText));
    EXPECT_TRUE(e.MenuItemOutil->menuAction()->isVisible());
    // Answers No if closing raises a question. Its messages are not checked.
    RepondeurBoites fin(QStringLiteral("&Non"));
    e.close();
}

// A past year's note takes no change from the menus or the tool bars (their entries that would
// change it are disabled, a click on them does nothing), and closing asks nothing; back to year N
// they work again.
TEST_P(NotesCycle, ExercicePasseSansModificationParLesOutils)
{
    Dossier(QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_N, NOTE_CYCLE_N1) VALUES (\"A\", %1, %2)")
                .arg(KWEValSQLJet::Dialecte().Texte(RtfNotes("Note N")), KWEValSQLJet::Dialecte().Texte(RtfNotes("Note N-1"))));
    TFormEditeurRTFEtendu e;
    PreparerCycle(e, 0, 0, false);
    Montrer(e);
    ChoisirExercice(e, 2);
    ASSERT_EQ(e.ExerciceAfficher, 1);
    ASSERT_TRUE(e.WPRichText->isReadOnly());
    // Taken as HTML, so that a change of formatting shows as well, which the plain text would
    // miss.
    const QString avant = e.WPRichText->toHtml();

    // A window that an entry would open is answered (the table dialog with OK), so that a change
    // shows in the document instead of a wait.
    QTimer guet;
    // The timer keeps firing inside the event loop of a modal window, which is what lets it close
    // a window while the click that opened it has not returned. The table dialog is accepted so
    // that a table would really be inserted and the comparison would fail.
    QObject::connect(&guet, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->objectName() == QLatin1String("DialogueTableau") ? d->accept() : d->reject();
    });
    guet.start(20);
    QStringList cliques;
    for (QToolBar* barre : {e.WPToolbar1, e.WPToolbar2})
        for (QAction* a : barre->actions()) {
            // The part of the object name after the last "_" identifies the command: a name ending
            // in "_Ca" gives "Ca".
            const QString code = a->objectName().section(QLatin1Char('_'), -1);
            if (a->isSeparator() || !a->isVisible() || code == QLatin1String("F2") || code == QLatin1String("F4")
                || code == QLatin1String("Ea") || code == QLatin1String("J1") || code == QLatin1String("J2"))
                continue;   // printing and the colour chooser open windows; J1, J2 change the display only
            // Widgets placed in a bar that are not tool buttons, and actions without a widget, are
            // passed over.
            auto* bouton = qobject_cast<QToolButton*>(barre->widgetForAction(a));
            if (!bouton)
                continue;
            // A real mouse click is sent instead of trigger(), so the state of the button itself
            // is tested.
            QTest::mouseClick(bouton, Qt::LeftButton);
            cliques << code;
        }
    // Guards against a loop that clicked nothing: without it, a change in the object names could
    // skip every button and the test would still pass.
    EXPECT_TRUE(cliques.contains(QStringLiteral("Ca"))) << cliques.join(QLatin1Char(',')).toStdString();
    for (const char* nom : {"ActionInsererTableau", "ActionDate", "ActionSautPage", "ActionPuces", "PopupInsererTableau",
                            "PopupColler"}) {
        QAction* a = nullptr;
        // Searches by object name through all the editor's child actions. The assertion after the
        // loop makes a renamed action fail rather than go untested.
        for (QAction* x : e.findChildren<QAction*>())
            if (x->objectName() == QLatin1String(nom))
                a = x;
        ASSERT_NE(a, nullptr) << nom;
        EXPECT_FALSE(a->isEnabled()) << nom;
        // Qt ignores trigger() on a disabled action, so the document must stay as it was.
        a->trigger();
    }
    // Stopped before close(), so that a question raised there would be recorded by the responder
    // below and not dismissed by the timer.
    guet.stop();
    EXPECT_EQ(e.WPRichText->toHtml(), avant);
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Note N-1"));
    {
        RepondeurBoites aucun;
        e.close();
        EXPECT_TRUE(aucun.Messages.isEmpty()) << aucun.Messages.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(NoteStockee(QStringLiteral("NOTE_CYCLE_N1"), QStringLiteral("A")), QStringLiteral("Note N-1"));

    // Year N: the entries change the document again.
    Montrer(e);
    // The same editor is shown again after its close, still on N-1, and goes back two entries to
    // N.
    ChoisirExercice(e, 0);
    ASSERT_FALSE(e.WPRichText->isReadOnly());
    QAction* date = nullptr;
    for (QAction* x : e.findChildren<QAction*>())
        if (x->objectName() == QLatin1String("ActionDate"))
            date = x;
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->isEnabled());
    date->trigger();
    // Checks that the text changed without comparing what was inserted.
    EXPECT_NE(e.WPRichText->toPlainText(), QStringLiteral("Note N"));
    RepondeurBoites fin(QStringLiteral("&Non"));
    e.close();
}

// ---- The synthesis panel -------------------------------------------------------------------------

namespace {
// Fills both bases with one account per cycle and notes covering each status, missing categories,
// missing dates and another year. It is a free function, so the tests pass it the fixture's
// protected Dossier and Commune as callbacks.
void RemplirSyntheseNotes(const std::function<void(const QString&)>& Dossier,
                          const std::function<void(const QString&)>& Commune)
{
    for (const auto& [compte, libelle, cycle] : {std::tuple{"401000", "Fournisseurs", "A"},
                                                 std::tuple{"512000", "Banque", "B"},
                                                 std::tuple{"101000", "Capital", "C"}}) {
        Dossier(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES (%1, %2)").arg(TexteNotes(compte), TexteNotes(libelle)));
        Dossier(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CYC_CODE) VALUES (%1, %2)").arg(TexteNotes(compte), TexteNotes(cycle)));
    }
    Dossier(QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_N, NOTE_CYCLE_N1) VALUES (\"A\", %1, %2)")
                .arg(KWEValSQLJet::Dialecte().Texte(RtfNotes("Cycle achats revu")),
                     KWEValSQLJet::Dialecte().Texte(RtfNotes("Ancienne note achats"))));
    // Cycle B is in the recipient's cycle list but its note is empty, so its section must go
    // straight from the title to the account.
    Dossier(QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_N) VALUES (\"B\", \"\")"));
    // The opposite case: cycle C has a note but is not in the recipient's list "A;B". Its account
    // is shown and this note is not.
    Dossier(QStringLiteral("INSERT INTO NOTES_CYCLE (CYC_CODE, NOTE_CYCLE_N) VALUES (\"C\", %1)")
                .arg(KWEValSQLJet::Dialecte().Texte(RtfNotes("Note capitaux"))));
    // The recipient's own letters, one per year. The N-1 one must appear in the document when the
    // list moves to that year.
    Dossier(QStringLiteral("INSERT INTO DESTINATAIRE_NOTE (DN_CODE, DN_N, DN_NM1) VALUES (\"EXP\", %1, %2)")
                .arg(KWEValSQLJet::Dialecte().Texte(RtfNotes("Lettre N")), KWEValSQLJet::Dialecte().Texte(RtfNotes("Lettre N-1"))));

    // The flags combine into the status: Per with Reg is a settled permanent note, Sus without Reg
    // an open pending point, and none of them "Aucun statut". Exe is the year code, 0 for N and 1
    // for N-1.
    struct Note {
        int Code;
        const char* Compte;
        const char* Cat;
        const char* Texte;
        const char* Col;
        int A, M, J;
        bool Sus, Per, Reg;
        int Exe;
    };
    // Note 4 has no category and no date; 5 has a feed but no category label; 6 has a label but no
    // feed, so it is left out; 8 belongs to N-1; 9 and 10 share a status and differ by date. In
    // the statement, %1 takes the code, the eight strings fill %2 to %9 in one pass, and the year
    // takes the remaining %10.
    for (const Note& n : {Note{1, "401000", "REV", "Facture manquante", "JD", 2025, 3, 10, true, false, false, 0},
                          Note{2, "401000", "REV", "Permanent réglé", "AB", 2025, 1, 5, false, true, true, 0},
                          Note{3, "401000", "REV", "Permanent ouvert", "AB", 2025, 2, 1, false, true, false, 0},
                          Note{4, "401000", "", "Sans catégorie", "", 0, 0, 0, true, false, false, 0},
                          Note{5, "512000", "XXX", "Catégorie absente", "CD", 2025, 4, 1, false, false, false, 0},
                          Note{6, "512000", "AUD", "Audit non transmis", "CD", 2025, 4, 2, false, false, false, 0},
                          Note{7, "101000", "REV", "Capital vérifié", "GH", 2025, 5, 2, false, false, false, 0},
                          Note{8, "401000", "REV", "Autre exercice", "JD", 2024, 6, 30, false, false, false, 1},
                          Note{9, "512000", "REV", "Ancien réglé", "EF", 2025, 1, 1, true, false, true, 0},
                          Note{10, "512000", "REV", "Récent réglé", "EF", 2025, 6, 1, true, false, true, 0}})
        Dossier(QStringLiteral("INSERT INTO NOTES_COMPTE (NC_CODE, CPT_CODE, NC_CAT, NC_NOTE, NC_COL, NC_DATE, NC_SUS, NC_PER, "
                               "NC_REG, NC_EXE) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                    .arg(n.Code)
                    .arg(TexteNotes(n.Compte), TexteNotes(n.Cat), TexteNotes(n.Texte), TexteNotes(n.Col), DateNotes(n.A, n.M, n.J),
                         BoolNotes(n.Sus), BoolNotes(n.Per), BoolNotes(n.Reg))
                    .arg(n.Exe));
    // Has no year field: the statement below writes 0, so these notes all belong to year N.
    struct Calcul {
        int Code;
        const char* Compte;
        const char* Cat;
        const char* Texte;
        const char* Formule;
        const char* Col;
        int A, M, J;
        bool Sus, Per, Reg;
    };
    // Three outcomes of a formula: "2*3" is shown as "6,00", "1/0" as "#CALCUL", and an empty
    // formula adds no value after the text.
    for (const Calcul& n : {Calcul{1, "401000", "REV", "Calcul TVA", "2*3", "AB", 2025, 1, 5, false, true, true},
                            Calcul{2, "401000", "REV", "Calcul cassé", "1/0", "", 0, 0, 0, false, false, false},
                            Calcul{3, "512000", "", "Calcul vide", "", "", 0, 0, 0, false, false, false}})
        Dossier(QStringLiteral("INSERT INTO NOTES_CAL_COMPTE (NCC_CODE, CPT_CODE, NCC_CAT, NCC_TXT, NCC_FORMULE, NCC_COL, "
                               "NCC_DATE, NCC_SUS, NCC_PER, NCC_REG, NCC_EXE) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, 0)")
                    .arg(n.Code)
                    .arg(TexteNotes(n.Compte), TexteNotes(n.Cat), TexteNotes(n.Texte), TexteNotes(n.Formule), TexteNotes(n.Col),
                         DateNotes(n.A, n.M, n.J), BoolNotes(n.Sus), BoolNotes(n.Per), BoolNotes(n.Reg)));

    // REV and AUD are the categories with a label. XXX gets a feed below without a label, and is
    // shown as "Catégorie inconnue".
    Commune(QStringLiteral("INSERT INTO CATEGORIE_NOTE (CN_CODE, CN_LIB) VALUES (\"REV\", \"Révision\")"));
    Commune(QStringLiteral("INSERT INTO CATEGORIE_NOTE (CN_CODE, CN_LIB) VALUES (\"AUD\", \"Audit\")"));
    // All the status flags are set, so EXP's feeds exclude no note by status. "NC" is the feed
    // that lets through notes with an empty category.
    for (const char* cat : {"REV", "NC", "XXX"})
        Commune(QStringLiteral("INSERT INTO ALIMENTATION_DESTINATAIRE_NOTE (DN_CODE, CN_CODE, ADN_SUS, ADN_SUS_TER, ADN_PER, "
                               "ADN_PER_TER, ADN_AUCUN, ADN_CYCLE) VALUES (\"EXP\", %1, TRUE, TRUE, TRUE, TRUE, TRUE, \"A;B\")")
                    .arg(TexteNotes(cat)));
    // The contrasting recipient: one category, notes without status alone, and an empty cycle
    // list.
    Commune(QStringLiteral("INSERT INTO ALIMENTATION_DESTINATAIRE_NOTE (DN_CODE, CN_CODE, ADN_SUS, ADN_SUS_TER, ADN_PER, "
                           "ADN_PER_TER, ADN_AUCUN, ADN_CYCLE) VALUES (\"AUC\", \"REV\", FALSE, FALSE, FALSE, FALSE, TRUE, \"\")"));
}
} // namespace

// The synthesis of recipient EXP for year N: cycle by cycle, the cycle note when the cycle is
// in the recipient's list, then each account with its notes in the order of their status
// (settled permanent, permanent, pending, settled pending, none; calculation notes after), the
// newest first among equals; a note of a category without feed is left out.
TEST_P(NotesCycle, SyntheseDuDestinataire)
{
    RemplirSyntheseNotes([this](const QString& s) { Dossier(s); }, [this](const QString& s) { Commune(s); });
    TFormEditeurRTFEtendu e;
    e.SetModeUtilisation(tmuSansFichier);
    e.SetAfficherNoteAuto(true);
    e.CodeDestinataire = QStringLiteral("EXP");
    // Adds the calculation notes. The test for recipient AUC leaves this unset, and its synthesis
    // shows no calculation note although "Calcul cassé" has category REV and no status.
    e.ParamNoteCalcul = true;
    e.TableCYCLE = Table(QStringLiteral("CYCLE"));
    e.TableNOTECYCLE = Table(QStringLiteral("NOTES_CYCLE"));
    // This list has three entries, and N-1 is still item 2, as in PreparerCycle.
    e.ComboBoxExercices->addItems({QStringLiteral("N"), QStringLiteral("N+1"), QStringLiteral("N-1")});
    Montrer(e);
    EXPECT_TRUE(e.PanelNoteAuto->isVisible());
    EXPECT_FALSE(e.PanelExercice->isVisible());
    EXPECT_TRUE(e.WPRichTextAuto->isReadOnly());
    // The waiting message still names the last cycle handled, which shows that the three were
    // loaded in order up to C.
    EXPECT_EQ(e.AttenteNoteAuto->Texte(), QStringLiteral("Chargement des notes de synthèse automatique du cycle C..."));
    // In cycle A the account notes come out as 2, 3, 1, 4, then calculations 1 and 2. In cycle B
    // note 10 of June precedes note 9 of January, as both are settled pending points, then come
    // note 5 and calculation 3. A note without date and collaborator code ends its heading at the
    // status.
    const QStringList attendu{
        QStringLiteral("CYCLE A - Achats"), QString(), QStringLiteral("Cycle achats revu"), QString(),
        QStringLiteral("* 401000 : Fournisseurs"), QString(),
        QStringLiteral("Révision / Note permanente / AB le 05/01/2025"), QStringLiteral("Permanent réglé"), QString(),
        QStringLiteral("Révision / Note permanente (reconduite sur N+1) / AB le 01/02/2025"), QStringLiteral("Permanent ouvert"), QString(),
        QStringLiteral("Révision / Point en suspens (non reglé) / JD le 10/03/2025"), QStringLiteral("Facture manquante"), QString(),
        QStringLiteral("Note de compte / Point en suspens (non reglé)"), QStringLiteral("Sans catégorie"), QString(),
        QStringLiteral("Révision / Note permanente / AB le 05/01/2025"), QStringLiteral("Calcul TVA\t6,00"), QString(),
        QStringLiteral("Révision / Aucun statut"), QStringLiteral("Calcul cassé\t#CALCUL"), QString(),
        QStringLiteral("CYCLE B - Banque"), QString(),
        QStringLiteral("* 512000 : Banque"), QString(),
        QStringLiteral("Révision / Point en suspens / EF le 01/06/2025"), QStringLiteral("Récent réglé"), QString(),
        QStringLiteral("Révision / Point en suspens / EF le 01/01/2025"), QStringLiteral("Ancien réglé"), QString(),
        QStringLiteral("Catégorie inconnue / Aucun statut / CD le 01/04/2025"), QStringLiteral("Catégorie absente"), QString(),
        QStringLiteral("Note de calcul / Aucun statut"), QStringLiteral("Calcul vide"), QString(),
        QStringLiteral("CYCLE C - Capitaux"), QString(),
        QStringLiteral("* 101000 : Capital"), QString(),
        QStringLiteral("Révision / Aucun statut / GH le 02/05/2025"), QStringLiteral("Capital vérifié")};
    EXPECT_EQ(LignesNotes(e.WPRichTextAuto), attendu);
    // Nine account notes belong to year N. The AUD one has no feed, which leaves eight, and the
    // three calculation notes make eleven.
    EXPECT_EQ(e.kbmMemTableNoteAuto->RecordCount(), 11) << "8 account notes and 3 calculation notes";

    // Year N-1: the recipient's note of that year in the document, read only on grey paper, and
    // the synthesis of that year.
    ChoisirExercice(e, 2);
    EXPECT_EQ(e.ExerciceAfficher, 1);
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Lettre N-1"));
    EXPECT_TRUE(e.WPRichText->isReadOnly());
    // Note 8 is the only one of that year, so cycles B and C disappear altogether instead of
    // leaving empty titles.
    EXPECT_EQ(LignesNotes(e.WPRichTextAuto),
              (QStringList{QStringLiteral("CYCLE A - Achats"), QString(), QStringLiteral("Ancienne note achats"), QString(),
                           QStringLiteral("* 401000 : Fournisseurs"), QString(),
                           QStringLiteral("Révision / Aucun statut / JD le 30/06/2024"), QStringLiteral("Autre exercice")}));
    RepondeurBoites fin;
    e.close();
}

// A recipient fed only with notes without status gets those alone, and no cycle note since its
// cycle list is empty.
TEST_P(NotesCycle, SyntheseSeulementSansStatut)
{
    RemplirSyntheseNotes([this](const QString& s) { Dossier(s); }, [this](const QString& s) { Commune(s); });
    TFormEditeurRTFEtendu e;
    // Opened in another mode than the previous test, and without a year list: the synthesis must
    // still be that of year N.
    e.SetModeUtilisation(tmuVisuSeul);
    e.SetAfficherNoteAuto(true);
    e.CodeDestinataire = QStringLiteral("AUC");
    e.TableCYCLE = Table(QStringLiteral("CYCLE"));
    e.TableNOTECYCLE = Table(QStringLiteral("NOTES_CYCLE"));
    Montrer(e);
    // Note 7 alone qualifies: the other REV notes have a status or, for note 8, belong to N-1.
    // Cycles A and B have nothing left to show.
    EXPECT_EQ(LignesNotes(e.WPRichTextAuto),
              (QStringList{QStringLiteral("CYCLE C - Capitaux"), QString(), QStringLiteral("* 101000 : Capital"), QString(),
                           QStringLiteral("Révision / Aucun statut / GH le 02/05/2025"), QStringLiteral("Capital vérifié")}));
    e.close();
}

// Printing with the synthesis panel prints the synthesis first, then the document from a new
// page, on the program's printer.
TEST_P(NotesCycle, SyntheseImprimeeAvantLeDocument)
{
    RemplirSyntheseNotes([this](const QString& s) { Dossier(s); }, [this](const QString& s) { Commune(s); });
    TFormEditeurRTFEtendu e;
    e.SetModeUtilisation(tmuSansFichier);
    e.SetAfficherNoteAuto(true);
    e.CodeDestinataire = QStringLiteral("AUC");
    e.TableCYCLE = Table(QStringLiteral("CYCLE"));
    e.TableNOTECYCLE = Table(QStringLiteral("NOTES_CYCLE"));
    e.SetTexteRTF(RtfNotes("Lettre de mission"));
    Montrer(e);
    // Written into the test's temporary folder, so it goes away with it.
    const QString pdf = FDossier.filePath(QStringLiteral("synthese.pdf"));
    ::Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
    ::Imprimante().Printer().setOutputFileName(pdf);
    // Printing puts up two modal windows. This timer accepts the print dialog and leaves any other
    // window alone, so the confirmation box goes to the responder below.
    QTimer guetteur;
    guetteur.setInterval(20);
    QObject::connect(&guetteur, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    guetteur.start();
    {
        RepondeurBoites repondeur;   // "Etes-vous sûr de vouloir imprimer ?": OK
        e.Action(QStringLiteral("ActionImprimer"))->trigger();
    }
    guetteur.stop();
    QProcess pages;
    // Needs the pdfinfo and pdftotext programs on the search path. If one can't be started,
    // waitForFinished returns false and the test stops there.
    pages.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(pages.waitForFinished(kwetest::KDelaiGenereuxMs));
    // One page of synthesis and one of document make two. The word boundary keeps a count such as
    // 20 from matching.
    EXPECT_TRUE(QString::fromUtf8(pages.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    QProcess texte;
    texte.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(texte.waitForFinished(kwetest::KDelaiGenereuxMs));
    const QString imprime = QString::fromUtf8(texte.readAllStandardOutput());
    const qsizetype synthese = imprime.indexOf(QStringLiteral("* 101000 : Capital"));
    // Checked before the order: a missing synthesis would give -1, and the comparison below would
    // then pass with the document's text alone.
    EXPECT_GE(synthese, 0) << imprime.toStdString();
    EXPECT_GT(imprime.indexOf(QStringLiteral("Lettre de mission")), synthese) << imprime.toStdString();
    // Printing both texts together must leave the edited document as it was, without the synthesis
    // added to it.
    EXPECT_EQ(e.WPRichText->toPlainText(), QStringLiteral("Lettre de mission"));
    e.close();
}

// The engine name ends each test name, so the same test can be run for Jet or SQLite alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Bases, NotesCycle,
                         ::testing::Values(CasMoteurNotes{"Jet", ".MDB"}, CasMoteurNotes{"SQLite", ".DB"}),
                         [](const ::testing::TestParamInfo<CasMoteurNotes>& i) { return std::string(i.param.Nom); });
