// The update engine on Jet stand-in bases: the run from the stored version, the version written,
// the commands and their failures, the data file, the old table names, the steps.
#include "core/U_Executer.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/BancMAJBase.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using kwemaj::TBancMAJBase;

namespace {

const QString KComptaMAJMoteur = QStringLiteral("D_COMPTA.MDB");
// N has no key, so a section run twice would show as a second row and not as an error. L may stay
// null, which lets the scripts insert N alone.
const QString KTableTMAJMoteur = QStringLiteral("CREATE TABLE T (N INTEGER, L TEXT(50))");

// The stored version is 295, so the run starts at section 296. Section 295 is in the script to
// show that it is not run again: its row must be absent from T. The script has no section 300 and
// the base still ends at 300, since the version line decides what is stored, not the last section
// found.
TEST(MAJBaseMoteur, RunsEverySectionAfterTheStoredVersionAndStoresTheDeclaredVersion)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 295, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // Each section inserts its own number, so the rows of T tell which sections ran. Section 297
    // also holds a blank line and an indented comment that must be passed over, and the "été" of
    // 299 checks that the accents survive the way from the Windows-1252 file to the base.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("; comptabilité\nD_COMPTA=300\n#295\nSQL=INSERT INTO T (N) VALUES (295)\n#296\nSQL=INSERT INTO T (N) VALUES (296)\n"
                               "#297\n\n  ; a comment\nSQL=INSERT INTO T (N) VALUES (297)\n#298\nSQL=INSERT INTO T (N) VALUES (298)\n"
                               "#299\nSQL=INSERT INTO T (N, L) VALUES (299, 'été')\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
    EXPECT_TRUE(banc.Boites.isEmpty()) << banc.Boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N, L FROM T ORDER BY N")),
              (QStringList{QStringLiteral("296|NULL"), QStringLiteral("297|NULL"), QStringLiteral("298|NULL"), QStringLiteral("299|été")}));
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("300")});
    // Neither of these files may be left beside the base once the run has ended.
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.UTL"))));
    EXPECT_TRUE(moteur.LignesEnEchec().isEmpty());
}

// Stored and declared versions are both 300. The script has a section 300 whose row would betray a
// run, and the log must not even hold the line that announces an update.
TEST(MAJBaseMoteur, AnUpToDateBaseIsLeftAlone)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 300, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=300\n#300\nSQL=INSERT INTO T (N) VALUES (300)\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 300);
    EXPECT_TRUE(banc.Boites.isEmpty());
    EXPECT_TRUE(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N FROM T")).isEmpty());
    EXPECT_FALSE(banc.JournalContient(QStringLiteral("Mise à jour (d_compta)")));
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.UTL"))));
}

// The base file, the script file, the version line and the name given to the engine each use a
// different mix of cases, which matters on a file system that tells cases apart. The last argument
// of Ecrire is false, so the script keeps its bare LF ends.
TEST(MAJBaseMoteur, ScriptAndBaseAreFoundWhateverTheCaseOfTheirNamesAndLFEndsALine)
{
    TBancMAJBase banc;
    banc.CreerBase(QStringLiteral("D_Compta.mdb"), 1, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("db_d_compta.VER"), QStringLiteral("d_compta = 2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\n"), false);
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("d_compta"), 1);
    // The bench opens the file by the exact name it was created with; only the engine has to find
    // it from "d_compta".
    EXPECT_EQ(banc.Lire(QStringLiteral("D_Compta.mdb"), QStringLiteral("SELECT N FROM T")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(banc.Lire(QStringLiteral("D_Compta.mdb"), QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

// From 295 the run needs section 296. The script has 297, but the engine does not jump ahead to
// it: a skipped section would leave the base without changes that later ones may count on. It
// shows the box, then aborts before any statement runs.
TEST(MAJBaseMoteur, AMissingStartSectionStopsTheRunAndKeepsTheVersion)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 295, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=300\n#297\nSQL=INSERT INTO T (N) VALUES (297)\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
    EXPECT_EQ(banc.Boites, QStringList{QStringLiteral("La version \"296\" de la section \"D_COMPTA\" est introuvable !")});
    // The bench catches EAbort and keeps its name here, so a stopped run does not end the test and
    // the state of the base can still be read.
    EXPECT_EQ(banc.Arret, QStringLiteral("EAbort"));
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("295")});
    EXPECT_TRUE(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N FROM T")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
}

// The file has the right name, but its only version line is for D_PAIE. This refusal comes as an
// EGestion, which the bench does not catch: it reaches the test, unlike the stop on a missing
// section, which shows a box and raises EAbort.
TEST(MAJBaseMoteur, AScriptWithoutVersionLineIsRefusedBeforeTheRun)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 295, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_PAIE=300\n#296\nSQL=INSERT INTO T (N) VALUES (296)\n"));
    TMiseAJourBase moteur;
    try {
        banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fichier script de mise à jour corrompu !"));
    }
    // The refusal must leave no such file behind, as for a run that ends well.
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.MAJ"))));
}

// One command line in section 296 of a script declaring 296, on a base at 295.
struct CasCommandeMAJBase {
    const char* Nom;
    const char* Ligne;
    QStringList LignesT;      // rows of T afterwards
    // Tells a stop from a run that went on: 296 when the section was completed, 295 when the line
    // stopped it.
    const char* Version;      // VERSION afterwards
    QString Boite;            // the error box shown, empty for none
    QString Journal;          // a text the log holds
    // Stays at 0 for a line that stops the run, since such a line is told by the box; a line
    // counts here when the run logs it and goes on.
    int Echecs;               // lines reported failed
};
KWE_CAS_NOMME(CasCommandeMAJBase, Nom)

class MAJBaseCommandes : public ::testing::TestWithParam<CasCommandeMAJBase> {};

// Every script has a second command after the line under test, which inserts 9. That row shows
// whether the run went on: {"9"} alone means that the tested line added nothing but did not stop
// the section, an empty list that the section ended there.
TEST_P(MAJBaseCommandes, RunsLogsOrStops)
{
    const CasCommandeMAJBase& cas = GetParam();
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 295, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=296\n#296\n") + QString::fromUtf8(cas.Ligne) + QStringLiteral("\nSQL=INSERT INTO T (N) VALUES (9)\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N FROM T ORDER BY N")), cas.LignesT);
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QString::fromUtf8(cas.Version)});
    EXPECT_EQ(banc.Boites, cas.Boite.isEmpty() ? QStringList() : QStringList{cas.Boite});
    if (!cas.Journal.isEmpty()) {
        // The log is searched for a part of a line, so the cases give only the stable end of a
        // message; the full log is printed when the text is not found.
        EXPECT_TRUE(banc.JournalContient(cas.Journal)) << banc.Journal().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(moteur.LignesEnEchec().size(), cas.Echecs);
    // Each failure must name its section, so that a reader of the list can find the line in the
    // script.
    for (const QString& l : moteur.LignesEnEchec())
        EXPECT_TRUE(l.startsWith(QStringLiteral("[section 296] "))) << l.toStdString();
}

// The cases fall into three groups. A line that works leaves its row, if any, and 9. A line that
// is well formed but fails when run (unknown class, absent table) is logged, counted once, and the
// section goes on to version 296. A line the engine cannot interpret, or a data section it cannot
// find, shows a box and stops at 295; "sql=" in small letters is one of these, as command words
// are matched by case. In "concat_jet" the SELECT gives exactly one row because VERSION holds one.
INSTANTIATE_TEST_SUITE_P(
    Lignes, MAJBaseCommandes,
    ::testing::Values(
        CasCommandeMAJBase{"blanc_avant_egal", "SQL =INSERT INTO T (N) VALUES (1)", {"1", "9"}, "296", {}, {}, 0},
        CasCommandeMAJBase{"blanc_apres_egal", "SQL= INSERT INTO T (N) VALUES (2)", {"2", "9"}, "296", {}, {}, 0},
        CasCommandeMAJBase{"minuscules_arretent", "sql=INSERT INTO T (N) VALUES (3)", {}, "295",
                           QStringLiteral("Type de commande de script erronnée \"INSERT INTO T (N) VALUES (3)\" !"), {}, 0},
        CasCommandeMAJBase{"dao_inconnu_arrete", "DAO=AUTRE;X", {}, "295", QStringLiteral("Commande de script non connue \"AUTRE\" !"), {}, 0},
        CasCommandeMAJBase{"fct_trop_court_arrete", "FCT=T;X1;Lib", {}, "295", QStringLiteral("Commande FCT paramètre incorrect (X1;Lib) !"), {}, 0},
        CasCommandeMAJBase{"classe_inconnue_continue", "EXE=TInconnue", {"9"}, "296", {},
                           QStringLiteral("TraitementCmdExec : Classe non trouvée \"TInconnue\""), 1},
        CasCommandeMAJBase{"sql_en_echec_continue", "SQL=INSERT INTO ABSENTE (N) VALUES (1)", {"9"}, "296", {},
                           QStringLiteral(" -> INSERT INTO ABSENTE (N) VALUES (1)"), 1},
        CasCommandeMAJBase{"dao_en_echec_continue", "DAO=RENOMMER;ABSENTE;A;B", {"9"}, "296", {},
                           QStringLiteral(" -> RENOMMER;ABSENTE;A;B"), 1},
        CasCommandeMAJBase{"egal_nul_devient_is_null", "SQL=DELETE * FROM T WHERE N = NULL", {"9"}, "296", {}, {}, 0},
        CasCommandeMAJBase{"concat_jet", "SQL=INSERT INTO T (N, L) SELECT 5, CONCAT('a', 'b') FROM VERSION", {"5", "9"}, "296", {}, {}, 0},
        CasCommandeMAJBase{"section_de_donnees_absente", "MAJ=ABSENTE", {}, "295", QStringLiteral("Section \"ABSENTE\" non trouvée !"), {}, 0}),
    kwetest::NomDuCas());

// Section 296 completes and its number is stored at once. Section 297 runs two inserts, then asks
// for data section T, which the file lacks, and the run stops with 296 in the base. Once the data
// file is put right, the second run starts again at the top of 297.
TEST(MAJBaseMoteur, AStoppedRunKeepsTheCompletedSectionsAndTheNextRunResumesAtTheFailedOne)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 295, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@AUTRE\n-\nN\n1\n"));
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=298\n#296\nSQL=INSERT INTO T (N) VALUES (296)\n#297\nSQL=INSERT INTO T (N) VALUES (2971)\n"
                               "SQL=INSERT INTO T (N) VALUES (2972)\nMAJ=T\n#298\nSQL=INSERT INTO T (N) VALUES (298)\n"));
    {
        // The block ends the life of the first engine before the base is read and the second run
        // begins.
        TMiseAJourBase moteur;
        banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
        EXPECT_EQ(banc.Boites, QStringList{QStringLiteral("Section \"T\" non trouvée !")});
    }
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("296")});
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("arrêtée à la section 297")));

    // Ecrire truncates the file, so this replaces the old data and does not add to it.
    banc.Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@T\n-\nN\n2973\n"));
    {
        TMiseAJourBase moteur;
        // The start version is given by the caller and must be the one the stopped run stored,
        // 296.
        banc.Executer(moteur, QStringLiteral("D_COMPTA"), 296);
        EXPECT_TRUE(banc.Boites.isEmpty());
    }
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("298")});
    // A count of one shows that section 296 was not run a second time. The rows 2971 and 2972 are
    // not counted, as section 297 goes through their inserts again.
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT COUNT(*) FROM T WHERE N = 296")), QStringList{QStringLiteral("1")});
    // The two rows are 2973, loaded from the repaired data file, and 298, from the section the
    // first run never reached.
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT COUNT(*) FROM T WHERE N IN (2973, 298)")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseMoteur, DataSectionsLoadAndChangeRowsInOneTransaction)
{
    TBancMAJBase banc;
    // The key of LOT is there to make its third data row fail. FONCTION starts empty because its
    // section loads rows, whereas CODE needs rows to change.
    banc.CreerBase(KComptaMAJMoteur, 1,
                   {QStringLiteral("CREATE TABLE FONCTION (FONC_CODE TEXT(10), FONC_LIB TEXT(50))"),
                    QStringLiteral("CREATE TABLE CODE (C TEXT(10))"), QStringLiteral("INSERT INTO CODE VALUES ('A')"),
                    QStringLiteral("INSERT INTO CODE VALUES ('Z')"),
                    QStringLiteral("CREATE TABLE LOT (C TEXT(10) CONSTRAINT PrimaryKey PRIMARY KEY)")});
    // In FONCTION a comment and a blank line stand between the column names and the rows, and both
    // kinds of quotes are used. In CODE, "A B C" changes A into "B C" and "Z Y" changes Z into Y.
    // In LOT the second "Q" breaks the key after "Q" and "R" were accepted.
    banc.Ecrire(QStringLiteral("donnees.ver"),
                QStringLiteral("@FONCTION\nignorée\nFONC_CODE;FONC_LIB\n; comment\n\n\"A\";\"Écriture\"\n'Z';'l''été'\n"
                               "@CODE\n-\nC\nA B C\nZ Y\n@LOT\n-\nC\n\"Q\"\n\"R\"\n\"Q\"\n"));
    // LOT has a section to itself, so its failure cannot undo the work of section 2 and the
    // version stops between the two.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=3\n#2\nMAJ=FONCTION\nCHG=CODE\n#3\nMAJ=LOT\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT FONC_CODE, FONC_LIB FROM FONCTION ORDER BY FONC_CODE")),
              (QStringList{QStringLiteral("A|Écriture"), QStringLiteral("Z|l'été")}));
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT C FROM CODE ORDER BY C")),
              (QStringList{QStringLiteral("B C"), QStringLiteral("Y")}));
    // The duplicate row of LOT stops the run: none of its rows stays, section 2 is kept.
    EXPECT_EQ(banc.Boites.size(), 1);
    // Q and R were valid on their own; finding neither shows that the rows of a data section are
    // kept or dropped together.
    EXPECT_TRUE(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT C FROM LOT")).isEmpty());
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseMoteur, LoadedRowsHoldWhatTheirWrittenStatementsWouldStore)
{
    // The engine loads A; the same rows are inserted into B by their literal statements.
    const QString colonnes = QStringLiteral("(I LONG, D DOUBLE, T TEXT(20), B BIT, J DATETIME, C CURRENCY)");
    // Both tables are created from the same column list, so any difference between them must come
    // from the way the rows were written.
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 1, {QStringLiteral("CREATE TABLE A ") + colonnes, QStringLiteral("CREATE TABLE B ") + colonnes});
    // The values are spelled in ways a loader could read differently from the SQL parser: leading
    // zeros (007), no digit before the point (.5), a number in quotes ('12') that must stay text,
    // small letters for true, doubled quotes of both kinds, and nulls in nearly every column.
    const QStringList lignes = {QStringLiteral("1;-2.5;'a''b';TRUE;#12/31/2024#;12.3456"), QStringLiteral("-7;3;\"x\"\"y\";FALSE;NULL;-0.5"),
                                QStringLiteral("007;.5;'12';true;NULL;1"), QStringLiteral("NULL;NULL;NULL;FALSE;NULL;NULL"),
                                QStringLiteral("9223372036854775807;1e3;'';0;#01/02/2003 04:05:06#;3")};
    banc.Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@A\n-\nI;D;T;B;J;C\n") + lignes.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nMAJ=A\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    // The last row is no list of literals (1e3): the section stops and nothing of it stays.
    EXPECT_EQ(banc.Boites.size(), 1);
    // The first four rows are good and come before the bad one, yet none may remain.
    EXPECT_TRUE(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT * FROM A")).isEmpty());

    // Keeps the four good rows and leaves out the one holding 1e3.
    banc.Ecrire(QStringLiteral("donnees.ver"),
                QStringLiteral("@A\n-\nI;D;T;B;J;C\n") + lignes.mid(0, 4).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    TMiseAJourBase reprise;
    // Starts from 1 again, because section 2 did not complete in the first run.
    banc.Executer(reprise, QStringLiteral("D_COMPTA"), 1);
    EXPECT_TRUE(banc.Boites.isEmpty()) << banc.Boites.join(QLatin1Char('\n')).toStdString();
    {
        // The block closes this connection before the two tables are read.
        auto db = TDAODBEngine::OpenDatabase(banc.Chemin(KComptaMAJMoteur));
        // The row is copied first because replace changes the string it is called on and l is
        // const. Every semicolon becomes a comma, so this works only while no text value in the
        // rows contains one.
        for (const QString& l : lignes.mid(0, 4))
            db->Execute(QStringLiteral("INSERT INTO B (I,D,T,B,J,C) VALUES (%1)").arg(QString(l).replace(QLatin1Char(';'), QLatin1Char(','))));
    }
    // TYPEOF shows how a value is stored, which its text would hide: '12' kept as text and 12 kept
    // as a number print alike. ROWID puts both tables in the order of insertion, so that row n of
    // A is compared with row n of B.
    const QString lecture = QStringLiteral("SELECT I, TYPEOF(I), D, TYPEOF(D), T, TYPEOF(T), B, J, TYPEOF(J), C, TYPEOF(C) FROM %1 ORDER BY ROWID");
    const TJetResultat a = TJetBase::Ouvrir(banc.Chemin(KComptaMAJMoteur))->Lire(lecture.arg(QStringLiteral("A")));
    const TJetResultat b = TJetBase::Ouvrir(banc.Chemin(KComptaMAJMoteur))->Lire(lecture.arg(QStringLiteral("B")));
    // Checked first, since two empty results would also be equal.
    ASSERT_EQ(a.Lignes.size(), 4u);
    EXPECT_EQ(a.Lignes, b.Lignes);
}

// The base is named with its year, while script file and version line say D_PAIE, the section
// shared by all years. The script still uses the name PARAMETRE; the base only has PARAMETRE_PAIE,
// so a statement can work only if the engine puts the new name in.
TEST(MAJBaseMoteur, OldTableNamesAreTranslatedForAYearlyPayrollBase)
{
    TBancMAJBase banc;
    const QString paie = QStringLiteral("D_PAIE2024.MDB");
    banc.CreerBase(paie, 1,
                   {QStringLiteral("CREATE TABLE PARAMETRE_PAIE (CLE TEXT(10), VAL INTEGER)"), QStringLiteral("INSERT INTO PARAMETRE_PAIE VALUES ('A', 1)"),
                    QStringLiteral("CREATE TABLE AUTRE (CLE TEXT(10))")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_PAIE.ver"),
                QStringLiteral("D_PAIE=2\n#2\nSQL=UPDATE PARAMETRE SET VAL = 2\nSQL=INSERT INTO AUTRE (CLE) SELECT CLE FROM PARAMETRE\n"
                               "DAO=RENOMMER_TABLE;PARAMETRE;PARAM2\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_PAIE2024"), 1);
    // VAL was 1 at the start, so 2 shows that the UPDATE on PARAMETRE reached PARAMETRE_PAIE.
    EXPECT_EQ(banc.Lire(paie, QStringLiteral("SELECT VAL FROM PARAMETRE_PAIE")), QStringList{QStringLiteral("2")});
    // Neither the name at the line's end nor the renaming is translated: both fail on PARAMETRE.
    ASSERT_EQ(moteur.LignesEnEchec().size(), 2) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(moteur.LignesEnEchec().at(0).endsWith(QStringLiteral(" -> INSERT INTO AUTRE (CLE) SELECT CLE FROM PARAMETRE")));
    EXPECT_TRUE(moteur.LignesEnEchec().at(1).endsWith(QStringLiteral(" -> RENOMMER_TABLE;PARAMETRE;PARAM2")));
    // Two failed lines do not hold the version back: the section was read to its end, so its
    // number is stored.
    EXPECT_EQ(banc.Lire(paie, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseMoteur, DaoCommandsChangeTheSchema)
{
    TBancMAJBase banc;
    // CAB_CODE is the primary key of CABINET because the relation made at the end of the script
    // points to it.
    banc.CreerBase(KComptaMAJMoteur, 1,
                   {QStringLiteral("CREATE TABLE CABINET (CAB_CODE TEXT(10) CONSTRAINT PrimaryKey PRIMARY KEY, CAB_NOM TEXT(50))"),
                    QStringLiteral("CREATE TABLE DOSSIER (DOS_CODE TEXT(10), DOS_CAB TEXT(10), DOS_LIB TEXT(50))"),
                    QStringLiteral("CREATE TABLE VIEILLE (X INTEGER)")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    // The default value "a;b" contains the separator of the command itself, so the split has to
    // respect the quotes; cut at that semicolon, the two flags after it would shift. VRAI and FAUX
    // then give Required and AllowZeroLength, in that order.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=2\n#2\nDAO=RENOMMER;CABINET;CAB_NOM;CAB_LIB\nDAO=RENOMMER_TABLE;VIEILLE;NEUVE\n"
                               "DAO=MODIFIER;DOSSIER;DOS_LIB;\"a;b\";VRAI;FAUX\nDAO=RELATION_CASCADE;CABDOS;CABINET;DOSSIER;CAB_CODE;DOS_CAB\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    // A failed DAO line is only logged and the run goes on, so this list is where a failure shows
    // with its cause, before the checks on the schema.
    EXPECT_TRUE(moteur.LignesEnEchec().isEmpty()) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    auto db = TDAODBEngine::OpenDatabase(banc.Chemin(KComptaMAJMoteur));
    const TDAOTableDef cabinet = db->TableDef(QStringLiteral("CABINET"));
    // A lookup gives a negative index for a name that is not there: after a renaming the new name
    // must have an index and the old one must not.
    EXPECT_GE(cabinet.IndiceChamp(QStringLiteral("CAB_LIB")), 0);
    EXPECT_LT(cabinet.IndiceChamp(QStringLiteral("CAB_NOM")), 0);
    EXPECT_GE(db->IndiceTable(QStringLiteral("NEUVE")), 0);
    EXPECT_LT(db->IndiceTable(QStringLiteral("VIEILLE")), 0);
    const TDAOTableDef dossier = db->TableDef(QStringLiteral("DOSSIER"));
    const TDAOField& lib = dossier.Fields[size_t(dossier.IndiceChamp(QStringLiteral("DOS_LIB")))];
    // The quotes belong to the stored default, which is an expression and not a bare text.
    EXPECT_EQ(lib.DefaultValue, QStringLiteral("\"a;b\""));
    EXPECT_TRUE(lib.Required);
    EXPECT_FALSE(lib.AllowZeroLength);
    const int r = db->IndiceRelation(QStringLiteral("CABDOS"));
    // Must stop the test, because r is used as an index just below.
    ASSERT_GE(r, 0);
    const TDAORelation relation = db->Relations()[size_t(r)];
    // An exact comparison: both cascades must be set and no other attribute with them.
    EXPECT_EQ(relation.Attributes, dbRelationUpdateCascade | dbRelationDeleteCascade);
    EXPECT_EQ(relation.Fields, (QList<QPair<QString, QString>>{{QStringLiteral("CAB_CODE"), QStringLiteral("DOS_CAB")}}));
}

// "T5" gives level 5, written to both NIV_CODE and NIV_ANC_CODE, "X1" is the code and the rest the
// label, whose quotes must be stored as they are. Section 3 declares X1 again with another label:
// the first one stays and no second row appears, so repeating an FCT line does no harm. The insert
// of 'S' after it shows that a known code does not stop the section.
TEST(MAJBaseMoteur, FctRegistersASecurityFunctionOnceInTheCommonBase)
{
    TBancMAJBase banc;
    banc.CreerBase(QStringLiteral("C_COMMUN.MDB"), 1,
                   {QStringLiteral("CREATE TABLE INST_FONCTION (FONC_CODE TEXT(10), FONC_LIB TEXT(50), NIV_CODE INTEGER, NIV_ANC_CODE INTEGER)"),
                    QStringLiteral("CREATE TABLE FONCTION (FONC_CODE TEXT(10), FONC_LIB TEXT(50))")});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_C_COMMUN.ver"),
                QStringLiteral("C_COMMUN=3\n#2\nFCT=T5;X1;Libellé \"cité\"\n#3\nFCT=T5;X1;Autre\nSQL=INSERT INTO FONCTION (FONC_CODE) VALUES ('S')\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("C_COMMUN"), 1);
    EXPECT_TRUE(banc.Boites.isEmpty()) << banc.Boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT FONC_CODE, FONC_LIB, NIV_CODE, NIV_ANC_CODE FROM INST_FONCTION")),
              QStringList{QStringLiteral("X1|Libellé \"cité\"|5|5")});
    // X1 is in FONCTION as well, so one FCT line fills both tables. S has a null label because it
    // came from the plain SQL line.
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT FONC_CODE, FONC_LIB FROM FONCTION ORDER BY FONC_CODE")),
              (QStringList{QStringLiteral("S|NULL"), QStringLiteral("X1|Libellé \"cité\"")}));
}

// A step that notes its runs and whether the engine's database was handed to it.
struct TEtapeNoteeMAJBase {
    // Static because the engine creates the step from its registered name and the test never holds
    // the object. The list outlives each test, hence the clear before use.
    static inline QStringList Appels;
};
class TEtapeCompacterNotee : public TExecuterDB {
public:
    // Notes the state of DB() at the moment of the call, the one thing the test can learn about
    // the connection handed to the step.
    void Executer() override { TEtapeNoteeMAJBase::Appels << QStringLiteral("compacter %1").arg(DB() ? "DB" : "sans DB"); }
};
class TEtapeEchecNotee : public TExecuter {
public:
    // Stands for an ordinary failure, which the engine logs before it goes on with the section.
    void Executer() override { throw EGestion(QStringLiteral("étape en échec")); }
};
class TEtapeSecuNotee : public TExecuter {
public:
    // Differs from the step above only by the exception type, so the type alone must explain why
    // this one stops the run.
    void Executer() override { throw EErreurMajSecuCol10(QStringLiteral("sécurité col 10")); }
};

// Section 2 skips the compaction, logs the failing step and still inserts 2; section 3 inserts 3.
// Section 4, the last, runs the compaction, then the security step stops it before its insert. The
// base therefore stays at 3.
TEST(MAJBaseMoteur, StepsRunByNameAndOnlyTheSecurityStepStopsTheRun)
{
    TEtapeNoteeMAJBase::Appels.clear();
    // Registered under the name the engine treats apart, not under its own class name. In section
    // 2 the other step runs and this one does not, so the rule hangs on this name.
    TExecuter::RegisterClass<TEtapeCompacterNotee>(QStringLiteral("TCompacterDatabase"));
    TExecuter::RegisterClass<TEtapeEchecNotee>(QStringLiteral("TEtapeEchecNotee"));
    TExecuter::RegisterClass<TEtapeSecuNotee>(QStringLiteral("TEtapeSecuNotee"));
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 1, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=4\n#2\nEXE=TCompacterDatabase\nEXE=TEtapeEchecNotee\nSQL=INSERT INTO T (N) VALUES (2)\n#3\n"
                               "SQL=INSERT INTO T (N) VALUES (3)\n#4\nEXE=TCompacterDatabase\nEXE=TEtapeSecuNotee\nSQL=INSERT INTO T (N) VALUES (4)\n"));
    TMiseAJourBase moteur;
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 1);
    // The registry is shared by the whole process, so the names are taken out before the checks.
    TExecuter::UnRegisterClass(QStringLiteral("TCompacterDatabase"));
    TExecuter::UnRegisterClass(QStringLiteral("TEtapeEchecNotee"));
    TExecuter::UnRegisterClass(QStringLiteral("TEtapeSecuNotee"));
    // Outside the last section the compaction does nothing; in it the step runs on a closed base.
    EXPECT_EQ(TEtapeNoteeMAJBase::Appels, QStringList{QStringLiteral("compacter sans DB")});
    // The security failure is shown in a box and is absent from the list of failed lines below,
    // which holds only the failure that was passed over.
    EXPECT_EQ(banc.Boites, QStringList{QStringLiteral("sécurité col 10")});
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N FROM T ORDER BY N")), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(moteur.LignesEnEchec(), QStringList{QStringLiteral("[section 2] étape en échec")});
}

// Goes through the declared updater and not the bench's Executer, so an exception would come
// straight to the test.
TEST(MAJBaseMoteur, TheUpdaterDeclaredForTheBindingRunsTheEngine)
{
    TBancMAJBase banc;
    banc.CreerBase(KComptaMAJMoteur, 1, {KTableTMAJMoteur});
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=2\n#2\nSQL=INSERT INTO T (N) VALUES (2)\n"));
    DeclarerMiseAJourBaseSchema();
    // Read after the declaration above, as it returns what is declared at that moment; the
    // assertion protects the calls made through it.
    auto maj = MiseAJourBaseDeclaree();
    ASSERT_TRUE(maj);
    // Only the base name is given: the "DB_" prefix, the extension and the folder are added by the
    // updater, the folder being the "Base" one under the directory the bench put in the settings.
    EXPECT_EQ(maj->FichierVersion(QStringLiteral("D_COMPTA")), banc.Chemin(QStringLiteral("DB_D_COMPTA.ver")));
    // Carries the same four values that the bench sets on the engine one by one: base, data file,
    // start version and folder.
    TDemandeMiseAJourBase demande;
    demande.Base = QStringLiteral("D_COMPTA");
    demande.Donnees = banc.Chemin(QStringLiteral("donnees.ver"));
    demande.CurrVer = 1;
    demande.RepBase = banc.Rep();
    maj->Executer(demande);
    EXPECT_EQ(banc.Lire(KComptaMAJMoteur, QStringLiteral("SELECT N FROM T")), QStringList{QStringLiteral("2")});
}

}   // namespace
