// The steps of the common base C_COMMUN and of the commons folder: agricultural reference roots,
// additional-menu files, obsolete settings files.
#include "schema/dossierweb/U_LectureFichiersReference.h"
#include "tests/schema/EtapeSurMariaDB.h"
#include "tests/schema/dossierweb/BancEtapesCommunes.h"

#include <QDir>

namespace {

// Groups the tests of this file under their own suite name and adds no member. The helpers Creer,
// Executer, Lire, Ecrire and Base, and the list Liaisons, come from BancEtapesCommunes, so a
// change there reaches these tests too.
class MAJEtapesAGR : public kwemaj::BancEtapesCommunes {};

// Each AGR row sets up one outcome: 217 is relabelled, 241 keeps a label of the firm's own, 708
// has its misspelling corrected, 207 and 31 go. The two PCG rows repeat roots 217 and 31, so a
// statement that forgot to filter on PR_CODE would show.
const char* const KRacinesAGRTest[] = {
    "CREATE TABLE RACINE_REFERENCE (PR_CODE TEXT(10), RR_RAC TEXT(13), RR_LIB TEXT(50))",
    "CREATE INDEX RR_TRI ON RACINE_REFERENCE (PR_CODE, RR_RAC)",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '217', 'Amélioration du fonds')",
    "INSERT INTO RACINE_REFERENCE VALUES ('PCG', '217', 'Amélioration du fonds')",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '241', 'Reproducteurs (libellé du cabinet)')",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '708', 'Produits activités annexex')",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '207', 'Fonds')",
    "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '31', 'Matières')",
    "INSERT INTO RACINE_REFERENCE VALUES ('PCG', '31', 'Matières premières')",
};

// Compares the rows by content, then by number, and repeats the step to show that a second run
// adds nothing.
TEST_F(MAJEtapesAGR, TheAgriculturalRootsAreRelabelledPrunedAndCompletedOnce)
{
    // The statement arrays reach Creer as pointers, which lose their length, so the sizes travel
    // in a second list that must keep the same order.
    Creer(QStringLiteral("C_COMMUN.MDB"), {KRacinesAGRTest}, {std::size(KRacinesAGRTest)});
    Executer("TMajRacineRefAGR");
    const QString c = QStringLiteral("C_COMMUN.MDB");
    // An entry of Liaisons is the bound name, a bar and the path. The single entry shows that the
    // step bound the base once, to the file of the temporary folder.
    EXPECT_EQ(Liaisons, QStringList{QStringLiteral("DB_MAJ_C_COMMUN|") + Base(c)});
    // The filter names both seeded roots and roots the step should add (2070, 7014, 748), so a
    // root wrongly kept and a root not added both change the result.
    const QStringList apres = Lire(c, QStringLiteral("SELECT PR_CODE, RR_RAC, RR_LIB FROM RACINE_REFERENCE WHERE RR_RAC IN "
                                                     "('217', '241', '708', '207', '31', '2070', '7014', '748') "
                                                     "ORDER BY PR_CODE, RR_RAC"));
    // AGR 207 and 31 are missing from the list while PCG 31 remains, and PCG 217 keeps the old
    // label that AGR 217 loses.
    EXPECT_EQ(apres, (QStringList{QStringLiteral("AGR|2070|Fonds commercial"), QStringLiteral("AGR|217|Améliorations des sols et des milieux"),
                                  QStringLiteral("AGR|241|Reproducteurs (libellé du cabinet)"),
                                  QStringLiteral("AGR|7014|Ventes d'animaux"), QStringLiteral("AGR|708|Produits activités annexes"),
                                  QStringLiteral("AGR|748|Autres subventions d'exploitation"),
                                  QStringLiteral("PCG|217|Amélioration du fonds"), QStringLiteral("PCG|31|Matières premières")}));
    // Five AGR rows are seeded, 207 and 31 are removed, which leaves 3; the expected 37 therefore
    // means 34 added roots.
    EXPECT_EQ(Lire(c, QStringLiteral("SELECT COUNT(*) FROM RACINE_REFERENCE WHERE PR_CODE = 'AGR'")), QStringList{QStringLiteral("37")});
    // Run again: nothing changes.
    Executer("TMajRacineRefAGR");
    EXPECT_EQ(Lire(c, QStringLiteral("SELECT COUNT(*) FROM RACINE_REFERENCE WHERE PR_CODE = 'AGR'")), QStringList{QStringLiteral("37")});
}

// A common base held by the MariaDB server: the statements go through the data layer, which sends
// them in the base's schema (sent as they stand, the server answered "No database selected").
TEST(MAJEtapesAGRMariaDB, TheAgriculturalRootsAreRelabelledPrunedAndCompletedOnTheServer)
{
    // The macro introduces the variable serveur used below, so it has to come before the bench is
    // built.
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("C_COMMUN");
    d.Tables = {{QStringLiteral("RACINE_REFERENCE"), QStringLiteral("reference roots"), QString(), QStringLiteral("PR_CODE:T10 RR_RAC:T13 RR_LIB:T50")}};
    // The label goes through fromUtf8 because it can hold accented letters, which QLatin1String
    // would read byte by byte; the codes are plain ASCII.
    const auto racine = [](const char* Plan, const char* Racine, const char* Libelle) {
        return kwebases::TLigneBase{QStringLiteral("RACINE_REFERENCE"), {{QStringLiteral("PR_CODE"), QLatin1String(Plan)},
                                                                         {QStringLiteral("RR_RAC"), QLatin1String(Racine)},
                                                                         {QStringLiteral("RR_LIB"), QString::fromUtf8(Libelle)}}};
    };
    // Root 207 is seeded under both charts, so the result tells a removal limited to AGR from one
    // that hits PCG as well.
    d.Lignes = {racine("AGR", "207", "Fonds"), racine("PCG", "207", "Frais"), racine("AGR", "217", "Amélioration du fonds")};
    kwemaj::TEtapeSurMariaDB banc(d, serveur);
    // Steps are created from their class name, so they have to be declared before TExecuter::Creer
    // is called.
    DeclarerMiseAJourBaseSchema();
    auto etape = TExecuter::Creer(QStringLiteral("TMajRacineRefAGR"), QStringLiteral("ignoré"));
    // A fatal assertion, since the pointer is dereferenced just below.
    ASSERT_TRUE(etape);
    try {
        etape->Executer();
    } catch (const Exception& e) {
        // The error text is reported as a failure and the test goes on, so the final read still
        // shows what state the table was left in.
        ADD_FAILURE() << e.Message().toStdString();
    }
    EXPECT_EQ(banc.Lire(QStringLiteral("SELECT PR_CODE, RR_RAC, RR_LIB FROM RACINE_REFERENCE WHERE RR_RAC IN ('207', '217', '2070') "
                                       "ORDER BY PR_CODE, RR_RAC")),
              (QStringList{QStringLiteral("AGR|2070|Fonds commercial"), QStringLiteral("AGR|217|Améliorations des sols et des milieux"),
                           QStringLiteral("PCG|207|Frais")}));
}

// Root 2070 acts as the mark of a base already completed. AGR root 31, which the first test sees
// removed, stays here, so the mark holds back that removal as well as the additions.
TEST_F(MAJEtapesAGR, NoRootIsAddedOnceRoot2070Exists)
{
    static const char* const KAvec2070[] = {
        "CREATE TABLE RACINE_REFERENCE (PR_CODE TEXT(10), RR_RAC TEXT(13), RR_LIB TEXT(50))",
        "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '2070', 'Fonds commercial')",
        "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '31', 'Matières')",
    };
    Creer(QStringLiteral("C_COMMUN.MDB"), {KAvec2070}, {std::size(KAvec2070)});
    Executer("TMajRacineRefAGR");
    EXPECT_EQ(Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT RR_RAC FROM RACINE_REFERENCE ORDER BY RR_RAC")),
              (QStringList{QStringLiteral("2070"), QStringLiteral("31")}));
}

// Goes through three states in order: no file, both files with an empty table, then both files
// with a filled table. The second run fills the table that the third one needs.
TEST_F(MAJEtapesAGR, TheMenuFilesAreImportedIntoAnEmptyTableOnly)
{
    static const char* const KMenu[] = {
        "CREATE TABLE MENU_COMPLEMENTAIRE (MCOMP_CODE COUNTER, MCOMP_ORDRE INTEGER, MCOMP_LIBELLE TEXT(100), "
        "MCOMP_COMMANDE TEXT(255), MCOMP_ACTIF YESNO, MCOMP_COMPTA YESNO)",
    };
    Creer(QStringLiteral("C_COMMUN.MDB"), {KMenu}, {std::size(KMenu)});
    const QString c = QStringLiteral("C_COMMUN.MDB");
    // Sorting on the counter MCOMP_CODE gives the order of insertion; MCOMP_ORDRE could not, since
    // it starts again at 1 for the second file.
    const QString lecture = QStringLiteral("SELECT MCOMP_ORDRE, MCOMP_LIBELLE, MCOMP_COMMANDE, MCOMP_ACTIF, MCOMP_COMPTA FROM "
                                           "MENU_COMPLEMENTAIRE ORDER BY MCOMP_CODE");
    // Neither file: nothing.
    Executer("TMajMenuComplementaireNivCommun");
    EXPECT_EQ(Lire(c, lecture), QStringList());

    // The text gathers the edge cases of the format: a leading # for an inactive entry, quotes
    // around a program followed by an argument, spaces around both parts, blank lines, and a #
    // with nothing after it.
    Ecrire(QStringLiteral("complementcompta.kwe"),
           QStringLiteral("#Saisie=\"C:\\prog\\saisie.exe\" /a=1\n\n  Éditions = edit.exe  \n#\n\n"));
    Ecrire(QStringLiteral("ComplementPaie.kwe"), QStringLiteral("Bulletins=bul.exe\nSans commande\n"), false);
    Executer("TMajMenuComplementaireNivCommun");
    // True reads back as -1. "#Saisie=..." becomes an entry with active 0 and its quotes removed,
    // the blank lines take no number, and the lone # still becomes entry 3 with empty texts. The
    // last column tells the files apart: -1 for complementcompta.kwe, 0 for ComplementPaie.kwe. A
    // line without "=" keeps its label and gets an empty command.
    const QStringList attendu{QStringLiteral("1|Saisie|C:\\prog\\saisie.exe /a=1|0|-1"), QStringLiteral("2|Éditions|edit.exe|-1|-1"),
                              QStringLiteral("3|||0|-1"), QStringLiteral("1|Bulletins|bul.exe|-1|0"),
                              QStringLiteral("2|Sans commande||-1|0")};
    EXPECT_EQ(Lire(c, lecture), attendu);
    // A table with entries stops the step; the files stay.
    Executer("TMajMenuComplementaireNivCommun");
    EXPECT_EQ(Lire(c, lecture), attendu);
    // Since the file stays on disk, it is the filled table alone that prevents a second import.
    EXPECT_TRUE(QFile::exists(Base(QStringLiteral("ComplementPaie.kwe"))));
}

// Autre.kwe has the same extension as the two deleted files, so it shows that the step deletes by
// name and not by pattern.
TEST_F(MAJEtapesAGR, TheObsoleteSettingsFilesAreDeleted)
{
    for (const char* nom : {"Jet.kwe", "AccessZX.kwe", "Autre.kwe"})
        Ecrire(QLatin1String(nom), QStringLiteral("x"));
    Executer("TMajSupprFicKWE");
    EXPECT_EQ(QDir(Base(QString())).entryList({QStringLiteral("*.kwe")}, QDir::Files), QStringList{QStringLiteral("Autre.kwe")});
    // The second run finds neither file to delete and must end with the same listing.
    Executer("TMajSupprFicKWE");
    EXPECT_EQ(QDir(Base(QString())).entryList({QStringLiteral("*.kwe")}, QDir::Files), QStringList{QStringLiteral("Autre.kwe")});
}

}   // namespace
