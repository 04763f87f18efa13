// The work file: header decoding, every load failure with its message, the write against golden
// files, and a load followed by a write giving the input back.
#include "tests/varentry/OutilsVarentry.h"
#include "tests/fixtures/TestSupport.h"

#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Currency.h"
#include "varentry/U_FichierTravail.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct CasTitre {
    const char* nom;
    QString texte, rub, elt, lib, ft, champ, titre;
    TTypeColonneVariable type;
};
KWE_CAS_NOMME(CasTitre, nom)

class DecoupageTitreTest : public ::testing::TestWithParam<CasTitre> {};

TEST_P(DecoupageTitreTest, DonneRubriqueElementLibelleEtFormat)
{
    const CasTitre& c = GetParam();
    const TColonneVariable col = TFichierTravail::DecrireColonne(c.texte);
    EXPECT_EQ(col.Rub, c.rub);
    EXPECT_EQ(col.Elt, c.elt);
    EXPECT_EQ(col.Lib, c.lib);
    EXPECT_EQ(col.FT, c.ft);
    EXPECT_EQ(col.NomChamp, c.champ);
    EXPECT_EQ(col.Titre, c.titre);
    EXPECT_EQ(col.Type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DecoupageTitreTest,
    ::testing::Values(
        CasTitre{"MontantAvecFormatEtLibelle", "100_3T(Prime)", "100", "3", "Prime", "T", "100_3T", "Prime", TTypeColonneVariable::Montant},
        CasTitre{"ElementADeuxChiffres", "0_13(Texte)", "0", "13", "Texte", "", "0_13", "Texte", TTypeColonneVariable::LibellePiedBulletin},
        CasTitre{"ComplementaireHorsRubriqueZero", "100_13", "100", "13", "", "", "100_13", "100(13)", TTypeColonneVariable::LibelleComplementaire},
        CasTitre{"SansLibelleTitreConstruit", "200_1", "200", "1", "", "", "200_1", "200(1)", TTypeColonneVariable::Montant},
        CasTitre{"TauxPatronal", "300_5X", "300", "5", "", "X", "300_5X", "300(5)X", TTypeColonneVariable::Taux},
        CasTitre{"PiedDeBulletin", "0_0T(Pied)", "0", "0", "Pied", "T", "0_0T", "Pied", TTypeColonneVariable::LibellePiedBulletin},
        CasTitre{"LibelleVariable", "500_0", "500", "0", "", "", "500_0", "500(0)", TTypeColonneVariable::LibelleVariable},
        CasTitre{"ParenthesesFermantesRetirees", "100_3(Prime (exceptionnelle))", "100", "3", "Prime (exceptionnelle", "", "100_3", "Prime (exceptionnelle", TTypeColonneVariable::Montant},
        CasTitre{"CaracteresAuDelaIgnores", "100_3TZ", "100", "3", "", "T", "100_3T", "100(3)T", TTypeColonneVariable::Montant},
        CasTitre{"SansSouligne", "Prime", "Prime", "", "", "", "Prime_", "Prime()", TTypeColonneVariable::Montant}),
    [](const ::testing::TestParamInfo<CasTitre>& i) { return std::string(i.param.nom); });

TEST(RetirerGuillemetsTest, RetireUnGuillemetDeChaqueCoteIndependamment)
{
    const std::pair<QString, QString> cas[] = {
        {"\"abc\"", "abc"}, {"\"abc", "abc"}, {"abc\"", "abc"}, {"\"\"abc\"\"", "\"abc\""}, {"a\"b", "a\"b"}};
    for (const auto& [entree, attendu] : cas) {
        QString s = entree;
        TFichierTravail::RetirerGuillemets(s);
        EXPECT_EQ(s, attendu) << entree.toStdString();
    }
}

using FichierTravailTest = vetest::TFichierTravailTest;

struct CasEchec {
    const char* nom;
    QStringList lignes;   // empty: no file written
    QString chemin;       // relative to the test folder unless absolute
    QString message;
};
KWE_CAS_NOMME(CasEchec, nom)

class EchecChargementTest : public FichierTravailTest, public ::testing::WithParamInterface<CasEchec> {};

TEST_P(EchecChargementTest, MontreSonMessageEtRepondFaux)
{
    const CasEchec& c = GetParam();
    const QString chemin = QDir::isAbsolutePath(c.chemin) ? c.chemin : Chemin(c.chemin);
    if (!c.lignes.isEmpty())
        vetest::EcrireAnsi(chemin, c.lignes);
    EXPECT_FALSE(FTravail.ChargerFichierTravail(chemin));
    // The macro report keeps messages without their double quotes.
    EXPECT_EQ(vetest::DernierMessage(), QString(c.message).remove(u'"'));
}

const QString EnteteFichierTravail = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1;200_2;");

INSTANTIATE_TEST_SUITE_P(
    Cas, EchecChargementTest,
    ::testing::Values(
        CasEchec{"RepertoireAbsent", {}, "/repertoire_absent_kwe/v.csv", TFichierTravail::MessageRepertoireAbsent()},
        CasEchec{"FichierAbsent", {}, "absent.csv", TFichierTravail::MessageFichierAbsent()},
        // Reading this file fails with an input/output error.
        CasEchec{"FichierIllisible", {}, "/proc/self/mem", TFichierTravail::MessageOuvertureImpossible()},
        // The format message says where the fault is: the line of the file and the column.
        CasEchec{"EnteteTropCourte", {"Code"}, "court.csv", TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 1."},
        CasEchec{"MontantAvecPoint", {EnteteFichierTravail, "#1;N;P;0;#01;12.5;;"}, "point.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 2, colonne \"100_1\"."},
        CasEchec{"MontantNonNumerique", {EnteteFichierTravail, "#1;N;P;0;#01;1;2;", "#2;N;P;0;#01;3;douze;"}, "texte.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 3, colonne \"200_2\"."},
        CasEchec{"MontantDeVingtChiffres", {EnteteFichierTravail, "#1;N;P;0;#01;12345678901234567890;;"}, "vingt.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 2, colonne \"100_1\"."},
        CasEchec{"MontantHorsLimites", {EnteteFichierTravail, "#1;N;P;0;#01;-922337203685477,5809;;"}, "limite.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 2, colonne \"100_1\"."},
        CasEchec{"DateInvalide", {EnteteFichierTravail, "#1;N;P;32/13/2020;#01;1;;"}, "date.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 2, colonne \"Date ent.\"."},
        CasEchec{"ValeurAuDelaDerniereColonne", {EnteteFichierTravail, "#1;N;P;0;#01;1;2;3;"}, "depasse.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 2, colonne \"n°8 (au-delà de la dernière colonne)\"."},
        CasEchec{"CodeSalarieVide", {EnteteFichierTravail, "", ";N;P;0;#01;1;2;"}, "code.csv",
                 TFichierTravail::MessageMauvaisFormat() + "\r\nLigne 3, colonne \"Code salarié\"."}),
    [](const ::testing::TestParamInfo<CasEchec>& i) { return std::string(i.param.nom); });

// A data line as the file may hold it: its values taken one by one while the rest of the line is
// not empty, so that its last ";" and its last empty values may be left out, and empty values
// after the last column are passed over; a non-blank value beyond the last column, or a value
// that does not convert, is refused with its line and column (no row is made of that line, the
// file is left as it is). A line of blanks or of separators alone is no line and is passed over.
struct CasLigneCoupee {
    const char* Nom;
    QStringList Lignes;   // after the header (five fixed fields and two columns)
    QString Colonne;      // the refusal's column (empty: the file opens)
    int Ligne;            // the refusal's line
    int Salaries;         // rows taken before the refused line, or in all
    QString Base, Libelle;   // the last row's values (the amount as written back)
};
KWE_CAS_NOMME(CasLigneCoupee, Nom)

class LigneCoupeeTest : public FichierTravailTest, public ::testing::WithParamInterface<CasLigneCoupee> {};

TEST_P(LigneCoupeeTest, LueCommeLeFichierLaDonneOuRefuseeAvecSaLigne)
{
    const CasLigneCoupee& c = GetParam();
    const QString entete = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé);");
    vetest::EcrireAnsi(Chemin("v.csv"), QStringList{entete} + c.Lignes);
    const QByteArray avant = kwetest::ReadFile(Chemin("v.csv"));
    const int messages = vetest::NombreMessages();
    const bool ouvert = FTravail.ChargerFichierTravail(Chemin("v.csv"));
    EXPECT_EQ(ouvert, c.Colonne.isEmpty());
    if (!ouvert)
        EXPECT_EQ(vetest::DernierMessage(), TFichierTravail::MessageMauvaisFormat(c.Ligne, c.Colonne).remove(u'"'));
    else
        EXPECT_EQ(vetest::NombreMessages(), messages);
    EXPECT_EQ(FTable.RecordCount(), c.Salaries);
    FTable.Last();
    if (ouvert && c.Salaries > 0) {
        EXPECT_EQ(FTable.FieldByName("100_1")->AsString(), c.Base);
        EXPECT_EQ(FTable.FieldByName("120_0")->AsString(), c.Libelle);
    }
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")), avant);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, LigneCoupeeTest,
    ::testing::Values(
        // Trailing empty values, blank or not, are ignored.
        CasLigneCoupee{"ValeursVidesEnFinDeLigneIgnorees", {"#01;Petit;Luc;30/12/1899;#01;1;2;  ;;;"}, QString(), 0, 1, "1", "2"},
        CasLigneCoupee{"SansDernierPointVirgule", {"#01;Petit;Luc;30/12/1899;#01;12;Prime"}, QString(), 0, 1, "12", "Prime"},
        CasLigneCoupee{"DernieresValeursOmises", {"#01;Petit;Luc;30/12/1899;#01;12;"}, QString(), 0, 1, "12", ""},
        CasLigneCoupee{"DernieresValeursOmisesSansPointVirgule", {"#01;Petit;Luc;30/12/1899;#01;12"}, QString(), 0, 1, "12", ""},
        CasLigneCoupee{"ToutesLesValeursOmises", {"#01;Martin;Paul;30/12/1899;#01;5;x;", "#02;Petit;Luc"}, QString(), 0, 2, "", ""},
        CasLigneCoupee{"ValeursEntreGuillemets", {"\"#01\";\"Petit\";\"Luc\";30/12/1899;\"#01\";12,5;\"Prime d'été\""}, QString(),
                       0, 1, "12,5", "Prime d'été"},
        // Blanks (what a write in place leaves behind a shorter content before the file is cut to
        // it), separators alone, an empty line: no line.
        CasLigneCoupee{"BlancsEnFin", {"#01;Martin;Paul;30/12/1899;#01;5;;", "#02;Petit;Luc;30/12/1899;#01;;;",
                                       QString(40, u' ') + "\r\n" + QString(25, u' ')},
                       QString(), 0, 2, "", ""},
        CasLigneCoupee{"SeparateursSeuls", {"#01;Martin;Paul;30/12/1899;#01;5;;", ";;;", ""}, QString(), 0, 1, "5", ""},
        // A value beyond the last column.
        CasLigneCoupee{"ValeurAuDelaDeLaDerniereColonne", {"#01;Martin;Paul;30/12/1899;#01;5;;", "#02;Petit;Luc;30/12/1899;#01;12;Prime;x;"},
                       QStringLiteral("n°8 (au-delà de la dernière colonne)"), 3, 1, "", ""},
        CasLigneCoupee{"ValeurAuDelaApresDesVides", {"#01;Petit;Luc;30/12/1899;#01;1;2;;  ;x"},
                       QStringLiteral("n°10 (au-delà de la dernière colonne)"), 2, 0, "", ""},
        // A field left out in the middle moves the next ones: the date that does not convert.
        CasLigneCoupee{"ChampManquantAuMilieu", {"#01;Martin;Paul;30/12/1899;#01;5;;", "#02;Petit;30/12/1899;#01;12;;"},
                       QStringLiteral("Date ent."), 3, 1, "", ""}),
    kwetest::NomDuCas());

TEST_F(FichierTravailTest, ChargementRemplitTableEtColonnes)
{
    ASSERT_TRUE(FTravail.ChargerFichierTravail(vetest::Fixture("simple_entree.csv")));
    EXPECT_FALSE(FTravail.ModeEtab);
    EXPECT_EQ(FTravail.NbColonne, 6);
    EXPECT_EQ(FTravail.ListeColPR.at(3), QStringLiteral("300_2(Taux)"));
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000078")), 0));
    EXPECT_EQ(FTable.FieldByName("ACT_CODE")->AsInteger(), 1);
    EXPECT_TRUE(FTable.FieldByName("IMPORT")->AsBoolean());
    EXPECT_EQ(FTable.FieldByName("100_3T")->AsCurrency(), Currency::FromRaw(12345000));
    EXPECT_TRUE(FTable.FieldByName("200_1")->IsNull());
    EXPECT_EQ(FTable.FieldByName("100_13")->AsString(), QStringLiteral("Ligne1\r\nLigne2"));
    EXPECT_EQ(FTable.FieldByName("ACT_DATE_ENT")->AsDateTime(), TDateTime(0));
    // A text longer than the field's usual 20 characters is kept whole.
    EXPECT_EQ(FTable.FieldByName("500_0")->AsString(), QStringLiteral("un libellé de plus de vingt caractères"));
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000012")), 0));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), QStringLiteral("Dupré"));
    EXPECT_EQ(FTable.FieldByName("G200_1")->AsString(), QStringLiteral("Forfait cadre très long texte"));
    EXPECT_TRUE(FTable.FieldByName("200_1")->IsNull());
    ASSERT_TRUE(FTable.Locate("SAL_CODE", Variant(QStringLiteral("000045")), 0));
    EXPECT_EQ(FTable.FieldByName("L200_1")->AsString(), QStringLiteral("Voir"));
}

struct CasEcriture {
    const char* nom;
    const char* entree;
    const char* attendu;
    const char* index;
};
KWE_CAS_NOMME(CasEcriture, nom)

class EcritureTest : public FichierTravailTest, public ::testing::WithParamInterface<CasEcriture> {};

// The rows come back ordered by the active index, with the documented normalisations: "#"
// before codes, "30/12/1899" for a null date, amounts in their shortest form, quotes dropped.
TEST_P(EcritureTest, ChargerPuisEcrireDonneLeFichierAttendu)
{
    const CasEcriture& c = GetParam();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(vetest::Fixture(c.entree)));
    FTable.SetIndexName(c.index);
    const QString sortie = Chemin("sortie.csv");
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(sortie));
    EXPECT_EQ(kwetest::ReadFile(sortie), kwetest::ReadFile(vetest::Fixture(c.attendu)));
    // Written again from what was written: unchanged.
    TKWEMemTable table;
    TFichierTravail relu(table);
    ASSERT_TRUE(relu.ChargerFichierTravail(sortie));
    table.SetIndexName(c.index);
    ASSERT_TRUE(relu.EnregistrerFichierTravail(Chemin("sortie2.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("sortie2.csv")), kwetest::ReadFile(sortie));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EcritureTest,
    ::testing::Values(CasEcriture{"Simple", "simple_entree.csv", "simple_attendu.csv", "SAL_CODE_NOM"},
                      CasEcriture{"Etablissement", "etab_entree.csv", "etab_attendu.csv", "ETA_SAL_CODE"}),
    [](const ::testing::TestParamInfo<CasEcriture>& i) { return std::string(i.param.nom); });

TEST_F(FichierTravailTest, SautsDeLigneCodesDansToutesLesColonnesPied)
{
    vetest::EcrireAnsi(Chemin("p.csv"), {"Code salarié;Nom;Prénom;Date ent.;Plan de paie;0_0(Pied);", "#1;N;P;0;#01;a;"});
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("p.csv")));
    FTable.Edit();
    FTable.FieldByName("0_0")->SetAsString(QStringLiteral("l1\r\nl2\nl3"));
    FTable.Post();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("p.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("p.csv")),
              StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;0_0(Pied);\r\n"
                                          "#1;N;P;30/12/1899;#01;l1£¤l2£¤l3;\r\n")));
}

// Amounts in every form the file may hold, written back in their shortest form; the extremes
// of the amount type included.
TEST_F(FichierTravailTest, MontantsRelusEtReecritsSousLeurFormeLaPlusCourte)
{
    const QStringList entrees = {"1 234,50", "-3,25", "0", "0,0001", "-0,0001", ",5", "+7", "12,34565", "12,34575",
                                 "922337203685477,5807", "-922337203685477,5808", "00012,10", "-0",
                                 "1,12345678901234567890", "-000000000000000000012,5"};
    const QStringList attendus = {"1234,5", "-3,25", "0", "0,0001", "-0,0001", "0,5", "7", "12,3456", "12,3458",
                                  "922337203685477,5807", "-922337203685477,5808", "12,1", "0",
                                  "1,1235", "-12,5"};
    QString entete = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1;");
    QStringList lignes{entete};
    QString sortie = entete + "\r\n";
    for (int i = 0; i < entrees.size(); ++i) {
        lignes << QStringLiteral("#%1;N;P;01/02/2020;#01;%2;").arg(i + 1).arg(entrees[i]);
        sortie += QStringLiteral("#%1;N;P;01/02/2020;#01;%2;\r\n").arg(i + 1).arg(attendus[i]);
    }
    vetest::EcrireAnsi(Chemin("m.csv"), lignes);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("m.csv")));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("m2.csv")));
    EXPECT_EQ(kwetest::ReadFile(Chemin("m2.csv")), StringToAnsi(sortie));
}

// Every byte of the code page comes back as it was, an accented text, the euro sign and the
// C1 bytes included; a trailing NUL of a label is dropped on writing.
TEST_F(FichierTravailTest, TextesRelusEtReecritsOctetPourOctet)
{
    QByteArray fichier = StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_0;100_1;\r\n"));
    fichier += "#1;\x80uro \xe9t\xe9;\x81\x8d\x8f\x90\x9d;0;#01;libell\xe9 \x9c;$G$Forfait \xa3;\r\n";
    fichier += QByteArray("#2;N;P;0;#01;fin", 16) + QByteArray(1, '\0') + QByteArray(";$L$Voir;\r\n");
    {
        QFile f(Chemin("t.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fichier);
    }
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("t.csv")));
    EXPECT_EQ(FTable.FieldByName("SAL_NOM")->AsString(), QStringLiteral("€uro été"));
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("t2.csv")));
    QByteArray attendu = StringToAnsi(QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_0;100_1;\r\n"));
    attendu += "#1;\x80uro \xe9t\xe9;\x81\x8d\x8f\x90\x9d;30/12/1899;#01;libell\xe9 \x9c;$G$Forfait \xa3;\r\n";
    attendu += "#2;N;P;30/12/1899;#01;fin;$L$Voir;\r\n";
    EXPECT_EQ(kwetest::ReadFile(Chemin("t2.csv")), attendu);
    // A character that the code page lacks is written as one "?", a surrogate pair too.
}

// A load that fails keeps the rows read before the faulty line, the table back in browse state.
TEST_F(FichierTravailTest, EchecGardeLesLignesLuesAvant)
{
    vetest::EcrireAnsi(Chemin("e.csv"), {EnteteFichierTravail, "#1;N;P;0;#01;1;2;", "#2;N;P;0;#01;3;;", "#3;N;P;0;#01;x;;"});
    EXPECT_FALSE(FTravail.ChargerFichierTravail(Chemin("e.csv")));
    EXPECT_EQ(vetest::DernierMessage(), TFichierTravail::MessageMauvaisFormat(4, "100_1").remove(u'"'));
    EXPECT_EQ(FTable.State(), dsBrowse);
    EXPECT_EQ(FTable.RecordCount(), 2);
    EXPECT_FALSE(FTable.ControlsDisabled());
}

struct CasEchecEcriture {
    const char* nom;
    QString chemin;
    QString message;
};
KWE_CAS_NOMME(CasEchecEcriture, nom)

class EchecEcritureTest : public FichierTravailTest, public ::testing::WithParamInterface<CasEchecEcriture> {};

TEST_P(EchecEcritureTest, MontreSonMessageEtNeTouchePasAuFichier)
{
    const CasEchecEcriture& c = GetParam();
    vetest::EcrireAnsi(Chemin("v.csv"), {EnteteFichierTravail, "#1;N;P;0;#01;1;2;"});
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    QDir(FDossier.path()).mkdir("dossier.csv");
    // An empty name stands for the test folder with no file name after it.
    const QString chemin = c.chemin.isEmpty() ? FDossier.path() + "/"
        : QDir::isAbsolutePath(c.chemin)      ? c.chemin
                                              : Chemin(c.chemin);
    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(chemin));
    EXPECT_EQ(vetest::DernierMessage(), c.message);
    EXPECT_EQ(kwetest::ReadFile(Chemin("v.csv")), StringToAnsi(EnteteFichierTravail + "\r\n#1;N;P;0;#01;1;2;\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EchecEcritureTest,
    ::testing::Values(
        CasEchecEcriture{"RepertoireAbsent", "/repertoire_absent_kwe/v.csv", TFichierTravail::MessageRepertoireAbsent()},
        CasEchecEcriture{"SansNomDeFichier", "", TFichierTravail::MessageCheminAbsent()},
        // A folder stands in the way: the file cannot be created.
        CasEchecEcriture{"CreationImpossible", "dossier.csv",
                         TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le nom désigne un répertoire."))}),
    [](const ::testing::TestParamInfo<CasEchecEcriture>& i) { return std::string(i.param.nom); });

}   // namespace
