// The readers of the update files: lines in Windows-1252, the version line, the section names,
// the commands of a script and the statements a data-file section gives.
#include "core/U_EGestion.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The bytes mix both line ends, CR LF after "X=2" and a bare LF after "#2", so one call shows that
// the reader takes either and leaves no CR in the text. The blank line stays in the result as an
// empty string, and "fin" counts as a line although nothing ends it: five entries in all.
TEST(MAJBaseLecture, LinesAreWindows1252EndedByCRLFOrLF)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("DB_X.ver"));
    // The accents are written as raw Windows-1252 bytes, 0xE9 being é in that code page. A hex
    // escape takes in every hex digit that follows it, which is harmless here because "t" and the
    // carriage return are none; a letter from a to f placed after it would change the byte.
    kwetest::WriteFile(fichier, QByteArray("X=2\r\n#2\nSQL=\xe9t\xe9\r\n\r\nfin"));
    EXPECT_EQ(LireLignesAnsi(fichier), (QStringList{QStringLiteral("X=2"), QStringLiteral("#2"), QStringLiteral("SQL=été"), QString(),
                                                    QStringLiteral("fin")}));
    // An absent file must raise an error and not read as an empty list, which a caller could take
    // for a script with nothing in it.
    EXPECT_THROW(LireLignesAnsi(dossier.filePath(QStringLiteral("absent.ver"))), EInOutError);
}

// One list of script lines with the version it must give for Section. A negative Attendu stands
// for a refusal and sends the case down the error branch of the test.
struct CasVersionMAJBase {
    const char* Nom;
    QStringList Lignes;
    const char* Section;
    int Attendu;   // -1: "Fichier script de mise à jour corrompu !"
};
KWE_CAS_NOMME(CasVersionMAJBase, Nom)

class MAJBaseLectureVersion : public ::testing::TestWithParam<CasVersionMAJBase> {};

TEST_P(MAJBaseLectureVersion, ReadsTheVersionLine)
{
    const CasVersionMAJBase& cas = GetParam();
    if (cas.Attendu < 0) {
        try {
            DerniereVersionScript(cas.Lignes, QString::fromUtf8(cas.Section));
            // Reached when the call above returned a value; without it, a refusal that no longer
            // comes would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Fichier script de mise à jour corrompu !"));
        }
        // Ends the refusal cases here, or the comparison below would call the reader again,
        // outside the try.
        return;
    }
    EXPECT_EQ(DerniereVersionScript(cas.Lignes, QString::fromUtf8(cas.Section)), cas.Attendu);
}

// The name is matched without regard to case, and blanks around the equals sign are dropped, a
// no-break space included: its escape takes exactly four hex digits, so the text after it is 301.
// With two version lines for the same section the first one counts, 5 and not 6. A line for D_PAIE
// does not serve D_COMPTA, and an empty list is refused like a script without the line.
INSTANTIATE_TEST_SUITE_P(
    Lignes, MAJBaseLectureVersion,
    ::testing::Values(CasVersionMAJBase{"blancs_autour", {"; x", "D_COMPTA = 300", "#296"}, "D_COMPTA", 300},
                      CasVersionMAJBase{"minuscules", {"d_compta=300"}, "D_COMPTA", 300},
                      CasVersionMAJBase{"blanc_insecable", {QStringLiteral("D_COMPTA=\u00a0301")}, "D_COMPTA", 301},
                      CasVersionMAJBase{"la_premiere_ligne_gagne", {"D_COMPTA=5", "D_COMPTA=6"}, "D_COMPTA", 5},
                      CasVersionMAJBase{"autre_section", {"D_PAIE=300"}, "D_COMPTA", -1},
                      CasVersionMAJBase{"aucune_ligne", {}, "D_COMPTA", -1}),
    kwetest::NomDuCas());

struct CasSectionMAJBase {
    const char* Nom;
    const char* Base;
    const char* Section;
};
KWE_CAS_NOMME(CasSectionMAJBase, Nom)

class MAJBaseLectureSection : public ::testing::TestWithParam<CasSectionMAJBase> {};

TEST_P(MAJBaseLectureSection, NamesTheSectionOfABase)
{
    EXPECT_EQ(NomSectionMAJ(QString::fromUtf8(GetParam().Base)), QString::fromUtf8(GetParam().Section));
}

// The year is cut from D_PAIE2024, so all yearly payroll bases share one section, and c_plaq01
// likewise loses its number. C_PLAQZX is the exception that keeps its full name. The result is in
// capitals whatever the case of the base name.
INSTANTIATE_TEST_SUITE_P(Bases, MAJBaseLectureSection,
                         ::testing::Values(CasSectionMAJBase{"paie_annuelle", "D_PAIE2024", "D_PAIE"},
                                           CasSectionMAJBase{"plaq_zx", "C_PLAQZX", "C_PLAQZX"},
                                           CasSectionMAJBase{"plaq_autre", "c_plaq01", "C_PLAQ"},
                                           CasSectionMAJBase{"compta", "d_compta", "D_COMPTA"}),
                         kwetest::NomDuCas());

// Notes what the script reader hands on.
class TRecepteurNoteMAJBase : public IRecepteurScriptMAJ {
public:
    // Sections and commands go into the same list, so a comparison with Notes also checks the
    // order in which the reader makes its calls.
    void SurSection(int Version) override { Notes << QStringLiteral("#%1").arg(Version); }
    void SurCommande(const QString& Commande, const QString& Argument) override { Notes << Commande + QLatin1Char('|') + Argument; }
    QStringList Notes;
};

// Reading starts below the header of section 2: neither "#2" nor the statement of section 1 is
// noted, while "#3" is, since the reader runs on to the end of the lines. The comment and the
// blank line give no call. A command keeps its equals sign ("SQL=") but loses the blank before it,
// and its argument is trimmed; in the SQL, "A = 1" becomes "A=1" and "B = NULL" becomes "B IS
// NULL".
TEST(MAJBaseLecture, TheScriptReaderNormalisesEachCommandLine)
{
    const QStringList lignes = {QStringLiteral("X=3"), QStringLiteral("#1"), QStringLiteral("SQL=ignored"), QStringLiteral("#2"),
                                QStringLiteral("  SQL =UPDATE T SET A = 1 WHERE B = NULL  "), QStringLiteral("; note"),
                                QString(), QStringLiteral("#3"), QStringLiteral("EXE= TEtape"), QStringLiteral("DAO=MODIFIER;T;C;\"a\";VRAI;FAUX")};
    TRecepteurNoteMAJBase recepteur;
    ParcourirScript(lignes, DebutSectionScript(lignes, 2, QStringLiteral("X")), recepteur);
    EXPECT_EQ(recepteur.Notes, (QStringList{QStringLiteral("SQL=|UPDATE T SET A=1 WHERE B IS NULL"), QStringLiteral("#3"),
                                            QStringLiteral("EXE=|TEtape"), QStringLiteral("DAO=|MODIFIER;T;C;\"a\";VRAI;FAUX")}));
}

TEST(MAJBaseLecture, ANonNumericHeaderStopsTheReader)
{
    const QStringList lignes = {QStringLiteral("#1"), QStringLiteral("#deux")};
    TRecepteurNoteMAJBase recepteur;
    // Reading starts at index 1, the second line, so the bad header is the first thing the reader
    // meets.
    EXPECT_THROW(ParcourirScript(lignes, 1, recepteur), Exception);
}

// Insertion chooses the kind of statement: true gives an INSERT for each data row, false an UPDATE
// that replaces one value of a column by another. A case may leave both Requetes and Erreur empty,
// which means that the section is accepted and gives nothing to run.
struct CasDonneesMAJBase {
    const char* Nom;
    QStringList Lignes;
    const char* Table;
    bool Insertion;
    QStringList Requetes;   // empty with Erreur
    QString Erreur;
};
KWE_CAS_NOMME(CasDonneesMAJBase, Nom)

class MAJBaseLectureDonnees : public ::testing::TestWithParam<CasDonneesMAJBase> {};

TEST_P(MAJBaseLectureDonnees, GivesTheStatementsOfASection)
{
    const CasDonneesMAJBase& cas = GetParam();
    try {
        QStringList requetes;
        for (const TInstructionDonnees& i : InstructionsSectionDonnees(cas.Lignes, QString::fromUtf8(cas.Table), cas.Insertion))
            requetes << i.Requete;
        // A case that expects an error fails here when none was raised. The opposite slip, an
        // error nobody expected, fails in the handler, where its message is compared with an empty
        // Erreur.
        EXPECT_TRUE(cas.Erreur.isEmpty()) << "no error";
        EXPECT_EQ(requetes, cas.Requetes);
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), cas.Erreur);
    }
}

// A section is its "@" header, one line that is skipped, the column names, then the rows up to the
// next "@". In "la_ligne_apres_l_entete_est_perdue" the skipped line is "A;B", so "1;2" is read as
// the columns. For a change, the first blank parts old from new: "A B C" turns A into "B C".
// Semicolons become commas before the checks, which is why the refused column name ends at "(1".
// Column names without a row raise no error, even when they are no valid names; a missing section
// does, an empty one does not.
INSTANTIATE_TEST_SUITE_P(
    Sections, MAJBaseLectureDonnees,
    ::testing::Values(
        CasDonneesMAJBase{"maj_fonction",
                          {"@AUTRE", "x", "A", "1", " @fonction ", "ignorée", "FONC_CODE;FONC_LIB", "\"AB\";\"Libellé, long\"", "@SUITE"},
                          "FONCTION",
                          true,
                          {QStringLiteral("INSERT INTO FONCTION (FONC_CODE,FONC_LIB) VALUES (\"AB\",\"Libellé, long\")")},
                          {}},
        CasDonneesMAJBase{"chg_fonction",
                          {"@FONCTION", "-", "FONC_CODE", "A B C", "; rien", "D \"E\""},
                          "FONCTION",
                          false,
                          {QStringLiteral("UPDATE FONCTION SET FONC_CODE=\"B C\" WHERE FONC_CODE=\"A\""),
                           QStringLiteral("UPDATE FONCTION SET FONC_CODE=\"\"\"E\"\"\" WHERE FONC_CODE=\"D\"")},
                          {}},
        CasDonneesMAJBase{"la_ligne_apres_l_entete_est_perdue",
                          {"@T", "A;B", "1;2", "3;4"},
                          "T",
                          true,
                          {QStringLiteral("INSERT INTO T (1,2) VALUES (3,4)")},
                          {}},
        CasDonneesMAJBase{"litteraux_acceptes",
                          {"@T", "-", "A;B;C;D;E", "'l''a';-1.5;NULL;#12/31/2024#;\"x\"\"y\""},
                          "T",
                          true,
                          {QStringLiteral("INSERT INTO T (A,B,C,D,E) VALUES ('l''a',-1.5,NULL,#12/31/2024#,\"x\"\"y\")")},
                          {}},
        CasDonneesMAJBase{"expression_refusee",
                          {"@T", "-", "A;B", "1;(SELECT MAX(X) FROM Y)"},
                          "T",
                          true,
                          {},
                          QStringLiteral("Ligne de données incorrecte dans la section \"T\" : 1,(SELECT MAX(X) FROM Y)")},
        CasDonneesMAJBase{"instruction_ajoutee_refusee",
                          {"@T", "-", "A", "'x'); DELETE FROM T; --"},
                          "T",
                          true,
                          {},
                          QStringLiteral("Ligne de données incorrecte dans la section \"T\" : 'x'), DELETE FROM T, --")},
        CasDonneesMAJBase{"colonnes_sans_ligne_rien_a_charger", {"@PAYS", "PAY_CODE;PAY_LIB", "'FR';'France'", "@SUITE", "X", "Y", "1"},
                          "PAYS", true, {}, {}},
        CasDonneesMAJBase{"colonnes_sans_ligne_chg", {"@PAYS", "PAY_CODE", "'FR' 'France'"}, "PAYS", false, {}, {}},
        CasDonneesMAJBase{"colonne_refusee", {"@T", "-", "A;B) VALUES (1,2)--", "1;2"}, "T", true, {},
                          QStringLiteral("Nom de colonne incorrect \"B) VALUES (1\" dans la section \"T\" !")},
        CasDonneesMAJBase{"section_absente", {"@T", "-", "A", "1"}, "X", true, {}, QStringLiteral("Section \"X\" non trouvée !")},
        CasDonneesMAJBase{"section_vide_en_fin", {"@T"}, "T", true, {}, {}}),
    kwetest::NomDuCas());

}   // namespace
