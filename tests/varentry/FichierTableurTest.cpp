// The work file as a spreadsheet and a firm's tools write it: every form its format allows opens
// with the sample's employees and values and is written back in the program's own form; what the
// format refuses is refused with its line and its column.
// The files named "tableur_*" are the sample (exemple_attendu.csv, and exemple_etab_entree.csv for
// establishment mode) opened and saved as "Text CSV" with ";" by LibreOffice Calc 7.4 under
// Linux, with a French or an English locale, in Windows-1252 or UTF-8, quoting text cells on
// demand or all of them:
//   LC_ALL=fr_FR.UTF-8 soffice --headless --infilter="CSV:59,34,1,1" \
//     --convert-to "csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,true,true,false,false" exemple.csv
// (76: UTF-8, 1: Windows-1252; the seventh option: quote every text cell). Calc writes no ";"
// after the last cell, leaves out the empty cells at the end of the used range, writes dates with
// two-digit years in the French locale and LF line ends on Linux (CR LF on Windows).
// The files "tableur_en_tabulations_*" and "tableur_en_virgules_*" are exemple_attendu.csv read
// with ";" and French numbers, then saved by the same Calc with tabs or commas and English numbers
// and dates (an English spreadsheet's "Text (tab delimited)" and "CSV"):
//   soffice --headless --infilter="CSV:59,34,1,1,,1036" \
//     --convert-to "csv:Text - txt - csv (StarCalc):9,34,76,1,,1033,false,true,false,false,false" exemple.csv
// (9: tab, 44: comma; 76: UTF-8, 1: Windows-1252).
#include "tests/varentry/OutilsVarentry.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "varentry/U_FichierTravail.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

struct CasTableur {
    std::string Nom;
    QByteArray Octets;
    bool Etab;
};
KWE_CAS_NOMME(CasTableur, Nom)

using TableurTest = vetest::TFichierTravailTest;

class FichierTableurTest : public TableurTest, public ::testing::WithParamInterface<CasTableur> {};

TEST_P(FichierTableurTest, OuvertAvecLesSalariesDeLExempleEtReecritSousSaFormePropre)
{
    const CasTableur& c = GetParam();
    kwetest::WriteFile(Chemin("variables.csv"), c.Octets);
    const int messages = vetest::NombreMessages();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("variables.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(vetest::NombreMessages(), messages) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(FTravail.ModeEtab, c.Etab);
    EXPECT_EQ(FTravail.NbColonne, 6);
    EXPECT_EQ(FTable.RecordCount(), 4);
    // The employees and values of the sample.
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000231")), 0));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Müller"));
    EXPECT_EQ(FTable.FieldByName("ACT_DATE_ENT")->AsDateTime(), EncodeDate(2024, 1, 2));
    EXPECT_EQ(FTable.FieldByName("1000_1")->AsCurrency(), Currency::FromRaw(17669200));
    EXPECT_EQ(FTable.FieldByName("1000_2")->AsCurrency(), Currency::FromRaw(116500));
    if (c.Etab)
        EXPECT_EQ(FTable.FieldByName("ETA_CODE")->AsString(), QStringLiteral("E02"));
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000045")), 0));
    EXPECT_EQ(FTable.FieldByName("G2500_3")->AsString(), QStringLiteral("Forfait cadre"));
    EXPECT_TRUE(FTable.FieldByName("2500_3")->IsNull());
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000123")), 0));
    EXPECT_EQ(FTable.FieldByName("0_0T")->AsString(), QStringLiteral("Bon travail\r\nMerci pour ce trimestre"));
    EXPECT_EQ(FTable.FieldByName("3000_0")->AsString(), QStringLiteral("Prime d'été"));
    // Written back in the file's order: the program's own form.
    FTable.SetIndexName(QStringLiteral("PrimaryKey"));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("sortie.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie.csv")),
              kwetest::ReadFile(vetest::Fixture(c.Etab ? QStringLiteral("exemple_etab_attendu.csv") : QStringLiteral("exemple_attendu.csv"))));
}

// The file's text with its lines changed by Changer (the header is line 0), in the encoding and
// with the line ends asked.
using TChangement = std::function<QString(int Ligne, const QString& Texte)>;

QByteArray Ecrire(const QString& Texte, const TChangement& Changer, bool Utf8, bool Marque, bool CrLf)
{
    QStringList lignes = Texte.split(QStringLiteral("\r\n"));
    if (lignes.last().isEmpty())
        lignes.removeLast();
    QString sortie;
    for (int i = 0; i < lignes.size(); ++i)
        sortie += Changer(i, lignes[i]) + (CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return Utf8 ? (Marque ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + sortie.toUtf8() : StringToAnsi(sortie);
}

std::vector<CasTableur> CasDesTableurs()
{
    std::vector<CasTableur> cas;
    const char* const finsDeLigne[] = {"LF", "CRLF"};
    // Files saved by LibreOffice Calc, as it writes them on Linux (LF) and on Windows (CR LF).
    const std::pair<const char*, const char*> tableurs[] = {
        {"fr", "Francais"}, {"en", "Anglais"}, {"fr_guillemets", "FrancaisTousGuillemets"},
        {"etab_fr_guillemets", "EtablissementFrancaisTousGuillemets"}, {"etab_en", "EtablissementAnglais"}};
    for (const auto& [fichier, reglage] : tableurs)
        for (const char* codage : {"windows1252", "utf8"})
            for (const char* fin : finsDeLigne) {
                QByteArray octets = kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_%1_%2.csv").arg(fichier, codage)));
                if (QByteArray(fin) == "CRLF")
                    octets.replace("\n", "\r\n");
                cas.push_back({std::string("LibreOffice") + reglage + "_" + codage + "_" + fin, octets,
                               QByteArray(fichier).startsWith("etab")});
            }
    // The program's own form, changed as the firm's tools and a hand in an editor change it.
    const QString propre = AnsiToString(kwetest::ReadFile(vetest::Fixture(QStringLiteral("exemple_attendu.csv"))));
    const std::pair<const char*, TChangement> changements[] = {
        // A spreadsheet's "CSV" (Excel): no ";" after the last cell, the header's included.
        {"SansDernierPointVirgule", [](int, const QString& l) { return l.endsWith(u';') ? l.chopped(1) : l; }},
        // The empty values at the end of a line left out, the ";" after the last one kept or not.
        {"ValeursFinalesOmises",
         [](int i, const QString& l) { return i == 0 ? l : QString(l).replace(QRegularExpression(QStringLiteral(";;+$")), QStringLiteral(";")); }},
        {"ValeursFinalesOmisesSansPointVirgule",
         [](int i, const QString& l) { return i == 0 ? l : QString(l).replace(QRegularExpression(QStringLiteral(";+$")), QString()); }},
        // Empty values, blank or not, after the last column.
        {"ValeursVidesEnPlus", [](int i, const QString& l) { return i == 0 ? l : l + QStringLiteral(";;  ;"); }},
        // One line's last ";" taken away by hand.
        {"DernierPointVirguleRetireALaMain", [](int i, const QString& l) { return i == 2 ? l.chopped(1) : l; }},
    };
    for (const auto& [nom, changer] : changements)
        for (const char* codage : {"windows1252", "utf8"})
            for (const char* fin : finsDeLigne) {
                const bool utf8 = QByteArray(codage) == "utf8";
                // A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
                const bool marque = utf8 && QByteArray(nom) == "SansDernierPointVirgule";
                cas.push_back({std::string(nom) + "_" + codage + (marque ? "AvecMarque" : "") + "_" + fin,
                               Ecrire(propre, changer, utf8, marque, QByteArray(fin) == "CRLF"), false});
            }
    // Lines that end with a CR alone (an old Macintosh "CSV"), from Calc's file and the program's.
    for (const char* codage : {"windows1252", "utf8"}) {
        QByteArray octets = kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_fr_%1.csv").arg(codage)));
        cas.push_back({std::string("LibreOfficeFrancais_") + codage + "_CR", octets.replace('\n', '\r'), false});
    }
    cas.push_back({"ProgrammeFinsDeLigneCR", StringToAnsi(propre).replace("\r\n", "\r"), false});
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Cas, FichierTableurTest, ::testing::ValuesIn(CasDesTableurs()), kwetest::NomDuCas());

// What the format refuses, in a file a spreadsheet saved: the message names the line and the
// column; the rows before it are in the table, the file is left as it is.
struct CasRefusTableur {
    const char* Nom;
    int Ligne;              // the line changed (from 1), of tableur_fr_windows1252.csv
    const char* Avant;      // its text replaced
    const char* Apres;
    QString Colonne;        // the message's column, empty for none
};
KWE_CAS_NOMME(CasRefusTableur, Nom)

class RefusTableurTest : public TableurTest, public ::testing::WithParamInterface<CasRefusTableur> {};

TEST_P(RefusTableurTest, RefuseAvecSaLigneEtSaColonne)
{
    const CasRefusTableur& c = GetParam();
    QStringList lignes = AnsiToString(kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_fr_windows1252.csv")))).split(u'\n');
    ASSERT_TRUE(lignes[c.Ligne - 1].contains(QString::fromUtf8(c.Avant)));
    lignes[c.Ligne - 1].replace(QString::fromUtf8(c.Avant), QString::fromUtf8(c.Apres));
    const QByteArray octets = StringToAnsi(lignes.join(u'\n'));
    kwetest::WriteFile(Chemin("variables.csv"), octets);
    EXPECT_FALSE(FTravail.ChargerFichierTravail(Chemin("variables.csv")));
    EXPECT_EQ(vetest::DernierMessage(), TFichierTravail::MessageMauvaisFormat(c.Ligne, c.Colonne).remove(u'"'));
    EXPECT_EQ(FTable.Active() ? FTable.RecordCount() : 0, std::max(c.Ligne - 2, 0));
    EXPECT_EQ(kwetest::ReadFile(Chemin("variables.csv")), octets);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, RefusTableurTest,
    ::testing::Values(
        // A header shorter than six characters.
        CasRefusTableur{"EnteteTropCourte", 1, "Code salarié;Nom;Prénom;Date ent.;Plan de paie;1000_1(Salaire de base);1000_2(Taux "
                        "horaire);2500_3(Prime exceptionnelle);2600_3T(Heures supplémentaires);3000_0(Libellé prime);0_0T(Libellé de pied de bulletin)",
                        "Code", QString()},
        // A date in another form (ISO, as a cell formatted so saves it).
        CasRefusTableur{"DateAuFormatIso", 3, "15/09/21", "2021-09-15", QStringLiteral("Date ent.")},
        // An amount in a currency format, with a thousands separator, or with a decimal point.
        CasRefusTableur{"MontantAvecSymbole", 4, ";4,5;", ";4,50 €;", QStringLiteral("2600_3T(Heures supplémentaires)")},
        CasRefusTableur{"MontantAvecPoint", 5, "1766,92", "1766.92", QStringLiteral("1000_1(Salaire de base)")},
        // A column of notes the user added to the right of the last one.
        CasRefusTableur{"NoteAuDelaDeLaDerniereColonne", 2, "trimestre", "trimestre;à revoir",
                        QStringLiteral("n°12 (au-delà de la dernière colonne)")}),
    kwetest::NomDuCas());

// A refusal in a file whose lines end with a CR alone names its line too.
TEST_F(TableurTest, FinsDeLigneCRRefusNommeSaLigne)
{
    QByteArray octets = kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_fr_windows1252.csv")));
    octets.replace('\n', '\r').replace("1766,92", "1766.92");
    kwetest::WriteFile(Chemin("variables.csv"), octets);
    EXPECT_FALSE(FTravail.ChargerFichierTravail(Chemin("variables.csv")));
    EXPECT_EQ(vetest::DernierMessage(),
              TFichierTravail::MessageMauvaisFormat(5, QStringLiteral("1000_1(Salaire de base)")).remove(u'"'));
}

// A file whose fields another character than ";" separates, as a spreadsheet saves it with tabs
// or commas, whole or under a title line, or rows of it pasted under the program's header; a file
// whose first line is a title above the table: refused with the box that names the line (and the
// separator), judged on the whole file before anything is read (the table and the columns of the
// file opened before stay as they were), and left as it is on disk.
// The files "tableur_fr_tabulations_*" and "tableur_fr_virgules_*" are the sample saved the same
// way with a French locale. The files "tableur_titre_*" are a sheet of a title cell "Variables de paie ; mars 2024" above
// the sample's table, saved by LibreOffice Calc 7.4 with a French or an English locale:
//   LC_ALL=fr_FR.UTF-8 soffice --headless --infilter="CSV:9,34,76,1,,1036" \
//     --convert-to "csv:Text - txt - csv (StarCalc):9,34,76,1,,1036,false,true,false,false,false" titre.csv
// (9: tab, 44: comma, 59: ";"; 76: UTF-8, 1: Windows-1252; 1033 and no LC_ALL for English).
struct CasSeparateur {
    std::string Nom;
    QByteArray Octets;
    QString Message;   // the box
};
KWE_CAS_NOMME(CasSeparateur, Nom)

class SeparateurTableurTest : public TableurTest, public ::testing::WithParamInterface<CasSeparateur> {};

TEST_P(SeparateurTableurTest, RefuseEnNommantLaLigneSansRienChanger)
{
    const CasSeparateur& c = GetParam();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(vetest::Fixture(QStringLiteral("exemple_attendu.csv"))));
    const QStringList colonnes = FTravail.ListeColPR;
    kwetest::WriteFile(Chemin("variables.csv"), c.Octets);
    EXPECT_FALSE(FTravail.ChargerFichierTravail(Chemin("variables.csv")));
    EXPECT_EQ(vetest::DernierMessage(), QString(c.Message).remove(u'"'));
    EXPECT_EQ(FTravail.ListeColPR, colonnes);
    EXPECT_EQ(FTravail.NbColonne, 6);
    EXPECT_EQ(FTable.RecordCount(), 4);
    EXPECT_EQ(kwetest::ReadFile(Chemin("variables.csv")), c.Octets);
}

std::vector<CasSeparateur> CasDesSeparateurs()
{
    std::vector<CasSeparateur> cas;
    auto separateur = [](QChar Separateur, int Ligne) { return TFichierTravail::MessageSeparateur(Separateur, Ligne); };
    for (const auto& [fichier, sep] : {std::pair{"tabulations", u'\t'}, std::pair{"virgules", u','}})
        for (const char* codage : {"windows1252", "utf8"})
            for (const char* fin : {"LF", "CRLF"}) {
                QByteArray octets = kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_en_%1_%2.csv").arg(fichier, codage)));
                if (QByteArray(fin) == "CRLF")
                    octets.replace("\n", "\r\n");
                cas.push_back({std::string("LibreOfficeAnglais_") + fichier + "_" + codage + "_" + fin, octets,
                               separateur(QChar(sep), 1)});
            }
    // The same sheet saved by Calc with a French locale (decimal commas, quoted in the comma file).
    for (const auto& [fichier, sep] : {std::pair{"tabulations_windows1252", u'\t'}, std::pair{"virgules_utf8", u','}})
        cas.push_back({std::string("LibreOfficeFrancais_") + fichier,
                       kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_fr_%1.csv").arg(fichier))), separateur(QChar(sep), 1)});
    // A title line holding a ";" above the table, as Calc saves it: the title line is read as the
    // header (no variable column), the table's own titles are line 2.
    for (const auto& [fichier, sep] : {std::pair{"tabulations_fr_utf8", u'\t'}, std::pair{"virgules_fr_utf8", u','},
                                       std::pair{"tabulations_en_windows1252", u'\t'}, std::pair{"virgules_en_windows1252", u','}})
        cas.push_back({std::string("LibreOfficeTitre_") + fichier,
                       kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_titre_%1.csv").arg(fichier))),
                       separateur(QChar(sep), 2)});
    // The same title above a ";" table: line 1 is no header, whether Calc saved it (the title in
    // quotes, empty cells after it) or it was typed above the program's file.
    cas.push_back({"LibreOfficeTitre_pointvirgule_fr_windows1252",
                   kwetest::ReadFile(vetest::Fixture(QStringLiteral("tableur_titre_pointvirgule_fr_windows1252.csv"))),
                   TFichierTravail::MessagePasUneEntete()});
    const QByteArray propre = kwetest::ReadFile(vetest::Fixture(QStringLiteral("exemple_attendu.csv")));
    cas.push_back({"TitreTapeAuDessusDuFichier", QByteArray("Variables de paie ; mars 2024\r\n") + propre,
                   TFichierTravail::MessagePasUneEntete()});
    // The program's ";" header above rows pasted from a spreadsheet (tabs), or separated by
    // commas; one row pasted among ";" rows is named by its line.
    QList<QByteArray> lignes = propre.split('\n');
    QByteArray tabulations = lignes[0] + '\n', virgules = lignes[0] + '\n', collee = propre;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        tabulations += QByteArray(lignes[i]).replace(';', '\t') + (i + 1 < lignes.size() ? "\n" : "");
        virgules += QByteArray(lignes[i]).replace(',', '.').replace(';', ',') + (i + 1 < lignes.size() ? "\n" : "");
    }
    collee.replace(lignes[3] + '\n', QByteArray(lignes[3]).replace(';', '\t') + '\n');
    cas.push_back({"EnteteDuProgrammeLignesEnTabulations", tabulations, separateur(u'\t', 2)});
    cas.push_back({"EnteteDuProgrammeLignesEnVirgules", virgules, separateur(u',', 2)});
    cas.push_back({"UneLigneColleeEnTabulations", collee, separateur(u'\t', 4)});
    // Commas, a ";" in a label of the header: no variable column, and lines of one field (the
    // first of them named).
    cas.push_back({"VirgulesPointVirguleDansUnTitre",
                   StringToAnsi(QStringLiteral("Code salarié,Nom,Prénom,Date ent.,Plan de paie,100_1(Prime; exceptionnelle)\r\n"
                                               "#000001,Martin,Paul,01/02/2020,#01,150\r\n")),
                   separateur(u',', 2)});
    // A header of tabs with nothing after it.
    cas.push_back({"TabulationsSansLigne", StringToAnsi(QStringLiteral("Code salarié\tNom\tPrénom\tDate ent.\tPlan de paie\t100_1\r\n")),
                   separateur(u'\t', 1)});
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Cas, SeparateurTableurTest, ::testing::ValuesIn(CasDesSeparateurs()), kwetest::NomDuCas());

// The sample saved in UTF-8 (as Calc or a Linux editor saves it, with or without a mark) in which a
// word was typed in Windows-1252, a byte is FF, or the last character is cut short: opened without
// a box, with every name, title and label as typed (a stray byte as its Windows-1252 character),
// and written back by "Valider" in Windows-1252 with every value in its column.
struct CasOctetEgare {
    std::string Nom;
    QByteArray Avant, Apres;          // the bytes changed in the sample's UTF-8
    QString TexteAvant, TexteApres;   // the same change in its text
    bool Marque;
};
KWE_CAS_NOMME(CasOctetEgare, Nom)

class OctetEgareTest : public TableurTest, public ::testing::WithParamInterface<CasOctetEgare> {};

TEST_P(OctetEgareTest, OuvertCommeTapeEtReecrit)
{
    const CasOctetEgare& c = GetParam();
    const QString exemple = AnsiToString(kwetest::ReadFile(vetest::Fixture(QStringLiteral("exemple_attendu.csv"))));
    QByteArray octets = exemple.toUtf8();
    ASSERT_TRUE(octets.contains(c.Avant));
    octets.replace(c.Avant, c.Apres);
    if (c.Marque)
        octets.prepend("\xEF\xBB\xBF");
    kwetest::WriteFile(Chemin("variables.csv"), octets);
    const int messages = vetest::NombreMessages();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("variables.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(vetest::NombreMessages(), messages) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(FTravail.ListeColPR,
              (QStringList{"1000_1(Salaire de base)", "1000_2(Taux horaire)", "2500_3(Prime exceptionnelle)",
                           "2600_3T(Heures supplémentaires)", "3000_0(Libellé prime)", "0_0T(Libellé de pied de bulletin)"}));
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000123")), 0));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString() + u' ' + FTable.FieldByName("SAL_PRE")->AsString(), QStringLiteral("Dupré Hélène"));
    EXPECT_EQ(FTable.FieldByName("0_0T")->AsString(), QStringLiteral("Bon travail\r\nMerci pour ce trimestre"));
    FTable.SetIndexName(QStringLiteral("PrimaryKey"));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("sortie.csv"))) << vetest::DernierMessage().toStdString();
    QString attendu = exemple;
    attendu.replace(c.TexteAvant, c.TexteApres);
    EXPECT_EQ(AnsiToString(kwetest::ReadFile(Chemin("sortie.csv"))), attendu);
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie.csv")), StringToAnsi(attendu));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, OctetEgareTest,
    ::testing::Values(
        CasOctetEgare{"MotTapeEnWindows1252", "Fran\xC3\xA7ois", "Gar\xE7on", QStringLiteral("François"), QStringLiteral("Garçon"), false},
        CasOctetEgare{"MotTapeEnWindows1252AvecMarque", "Fran\xC3\xA7ois", "Gar\xE7on", QStringLiteral("François"),
                      QStringLiteral("Garçon"), true},
        CasOctetEgare{"OctetFF", "Prime d'\xC3\xA9t\xC3\xA9", "Prime d'\xC3\xA9t\xC3\xA9\xFF", QStringLiteral("Prime d'été"),
                      QStringLiteral("Prime d'étéÿ"), false},
        // The last line's label "Payé où" cut after the first byte of "ù", with the file.
        CasOctetEgare{"DerniereSequenceCoupee", ";8;;;\r\n", ";8;Pay\xC3\xA9 o\xC3", QStringLiteral(";8;;;\r\n"),
                      QStringLiteral(";8;Payé oÃ;;\r\n"), false}),
    kwetest::NomDuCas());

// What the format itself reads is still read: a header of the fixed titles only, with ";", and
// employees; a file of one column without any separator (each line an employee's code).
TEST_F(TableurTest, SansColonneDeVariablesToujoursLu)
{
    const QByteArray fixes = StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;\r\n"
                                                         "#000001;Martin, Paul;Jean;01/02/2020;#01;\r\n"));
    kwetest::WriteFile(Chemin("variables.csv"), fixes);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("variables.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(FTravail.NbColonne, 0);
    EXPECT_EQ(FTable.RecordCount(), 1);
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("sortie.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie.csv")), fixes);

    kwetest::WriteFile(Chemin("codes.csv"), QByteArray("Code salarie\r\n#000001\r\n#000002\r\n"));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("codes.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(FTable.RecordCount(), 2);

    // A ";" header whose fixed titles hold a comma and a tab is no comma or tab file; a line of
    // blanks and tabs is a blank line.
    const QByteArray virgule = StringToAnsi(QStringLiteral("Code salarié;Nom, prénom;Prénom\t(usuel);Date ent.;Plan de paie;\r\n"
                                                           "#000001;Martin;Paul;01/02/2020;#01;\r\n \t \r\n"
                                                           "#000002;Petit;Luc;01/02/2020;#01;\r\n"));
    kwetest::WriteFile(Chemin("virgule.csv"), virgule);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("virgule.csv"))) << vetest::DernierMessage().toStdString();
    EXPECT_EQ(FTravail.NbColonne, 0);
    EXPECT_EQ(FTable.RecordCount(), 2);
}

}   // namespace
