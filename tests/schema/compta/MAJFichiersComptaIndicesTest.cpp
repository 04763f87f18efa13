// The figures of the tax forms moved with the forms: three-digit indexes of the codes and the
// detail file names, the indexed codes of form 2902, the rate columns of the 2014 management-centre
// files and the 2069-RCI figures regrouped in 2016.
#include "common/U_UtilsGestion.h"
#include "schema/compta/U_MAJFichiersCompta_Indices.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDir>
#include <gtest/gtest.h>

using kwemajcompta::EcrireFichierMAJCompta;
using kwemajcompta::LignesAnsiMAJCompta;
using kwemajcompta::LireFichierMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Builds one EXTRA_COMPTABLE row with EC_MOIS at 0. V0 defaults to a null QVariant so that a row
// holding only a label reads back as NULL in EC_V0, as the 2069-RCI expectations require.
kwebases::TLigneBase LigneECIndices(const QString& Code, const QVariant& Lib, const QVariant& V0 = QVariant())
{
    return kwemajcompta::LigneMAJCompta(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), Code},
                                                                             {QStringLiteral("EC_LIB"), Lib},
                                                                             {QStringLiteral("EC_MOIS"), 0},
                                                                             {QStringLiteral("EC_V0"), V0}});
}

const QString KCodesIndices = QStringLiteral("SELECT EC_CODE FROM EXTRA_COMPTABLE ORDER BY EC_CODE");

struct CasCodesIndices {
    std::string Nom;
    QString Classe;
    QStringList Avant;
    // Every code left in the table, in the order given by KCodesIndices, including the rows that
    // the step adds itself, such as VERSION#164 or 2902NBPAGE.
    QStringList Apres;   // EC_CODE by code
};
KWE_CAS_NOMME(CasCodesIndices, Nom)

class MAJFichiersComptaCodes : public ::testing::TestWithParam<CasCodesIndices> {};

// Compares the whole list of codes after the step, so a lost, doubled or untouched code shows as
// well as a badly rewritten one.
TEST_P(MAJFichiersComptaCodes, RewritesTheCodes)
{
    const CasCodesIndices& c = GetParam();
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    for (const QString& code : c.Avant)
        d.Lignes.push_back(LigneECIndices(code, QStringLiteral("l")));
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe));
    EXPECT_EQ(banc.LireDossier(KCodesIndices), c.Apres);
}

// A two-digit index after the degree sign gets a leading zero: 2072C°12L7 becomes 2072C°012L7,
// while SANSINDICE has no index and stays. TMajFormatIndiceA15 leaves B15°01X alone, and an
// A15°001X already there makes it leave A15°02X too. For 2902, S290213 reads as i = 1, j = 3 and
// becomes S2902°00113; S2902103 reads as i = 10, j = 3 and becomes S2902°001A3, i being written as
// one hexadecimal digit. S290218 has j = 8, past the limit, and keeps its code.
INSTANTIATE_TEST_SUITE_P(
    Codes, MAJFichiersComptaCodes,
    ::testing::Values(
        CasCodesIndices{"format_indice",
                        QStringLiteral("TMajFormatIndice"),
                        {QStringLiteral("2072C°12L7"), QStringLiteral("A15°01X"), QStringLiteral("SANSINDICE")},
                        {QStringLiteral("2072C°012L7"), QStringLiteral("A15°001X"), QStringLiteral("SANSINDICE"), QStringLiteral("VERSION#164")}},
        // Once marked, never again.
        CasCodesIndices{"format_indice_deja_fait",
                        QStringLiteral("TMajFormatIndice"),
                        {QStringLiteral("2072C°012L7"), QStringLiteral("VERSION#164")},
                        {QStringLiteral("2072C°012L7"), QStringLiteral("VERSION#164")}},
        CasCodesIndices{"a15",
                        QStringLiteral("TMajFormatIndiceA15"),
                        {QStringLiteral("A15°01X"), QStringLiteral("B15°01X")},
                        {QStringLiteral("A15°001X"), QStringLiteral("B15°01X")}},
        CasCodesIndices{"a15_deja_fait",
                        QStringLiteral("TMajFormatIndiceA15"),
                        {QStringLiteral("A15°001X"), QStringLiteral("A15°02X")},
                        {QStringLiteral("A15°001X"), QStringLiteral("A15°02X")}},
        CasCodesIndices{"2902",
                        QStringLiteral("TMaj2902"),
                        {QStringLiteral("S2902103"), QStringLiteral("S290213"), QStringLiteral("S2902157"), QStringLiteral("S290218")},
                        // i = 15 gives F; j stops at 7 (in Jet's order "°" comes before the digits).
                        {QStringLiteral("2902NBPAGE"), QStringLiteral("S2902°00113"), QStringLiteral("S2902°001A3"), QStringLiteral("S2902°001F7"),
                         QStringLiteral("S290218")}}),
    kwetest::NomDuCas());

// The step that widens the codes also renames files in the dossier folder. Only detail files with
// an index after the degree sign are concerned: 05 becomes 005 and the extension keeps its case,
// while the .txt file stays although its name holds °05.
TEST(MAJFichiersComptaIndices, WidensTheIndexOfDetailFileNames)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C°05_DET1-1_2011.det"), "a");
    EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072S°07_DET1-1_2011.DET"), "b");
    EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C_DET1-1_2011.det"), "c");
    EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/note°05.txt"), "d");
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajFormatIndice")));
    // QDir name filters ignore case by default, so *.det also returns the .DET file. The sort that
    // follows goes by character code, which puts "_" before "°" and so 2072C_DET1-1 first.
    QStringList noms = QDir(banc.RepDossier()).entryList({QStringLiteral("*.det"), QStringLiteral("*.txt")}, QDir::Files);
    noms.sort();
    EXPECT_EQ(noms, (QStringList{QStringLiteral("2072C_DET1-1_2011.det"), QStringLiteral("2072C°005_DET1-1_2011.det"),
                                 QStringLiteral("2072S°007_DET1-1_2011.DET"), QStringLiteral("note°05.txt")}));
    EXPECT_EQ(LireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C°005_DET1-1_2011.det")), QByteArray("a"));
}

TEST(MAJFichiersComptaIndices, AddsTheRateColumnsToThe2014ManagementCentreFiles)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    // AUT2 is the first column and LIB the second, and the new AUT3 and AUT4 go between them: the
    // row 5;vente must become 5;0;0;vente for vente to stay under LIB.
    const QString entete = QStringLiteral("Merci#(Taux n°5) AUT2 DOUBLE;(Libellé) LIB TEXT(50)");
    const QString enteteApres = QStringLiteral("Merci#(Taux n°5) AUT2 DOUBLE;(Taux n°6) AUT3 DOUBLE;(Taux n°7) AUT4 DOUBLE;(Libellé) LIB TEXT(50)");
    const QString ba = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/ogba03_det2-1_2014.DET"),
                                              LignesAnsiMAJCompta({entete, QStringLiteral("5;vente")}));
    // This file starts with the UTF-8 mark and its row stops after AUT2. The row still gets its
    // two zeros, 5;0;0, with nothing added for the absent LIB, and the file stays in UTF-8 with
    // its mark.
    const QString bnc = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/OGBNC05_DET3_2014.det"),
                                               "\xEF\xBB\xBF" + (entete + QStringLiteral("\r\n5\r\n")).toUtf8());
    // AUT3 and AUT4 are already in this header; inserting them again would shift the values, so
    // the bytes must not change.
    const QByteArray dejaFait = LignesAnsiMAJCompta({enteteApres, QStringLiteral("5;0;0;vente")});
    const QString bic = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/OGBIC03_DET1-1_2014.det"), dejaFait);
    // Same header and row as the first file, but under the year 2015: the name alone keeps it out.
    const QByteArray autreAnnee = LignesAnsiMAJCompta({entete, QStringLiteral("5;vente")});
    const QString bic2015 = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/OGBIC03_DET1-1_2015.det"), autreAnnee);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajOG_DET")));
    EXPECT_EQ(LireFichierMAJCompta(ba), LignesAnsiMAJCompta({enteteApres, QStringLiteral("5;0;0;vente")}));
    EXPECT_EQ(LireFichierMAJCompta(bnc), "\xEF\xBB\xBF" + (enteteApres + QStringLiteral("\r\n5;0;0\r\n")).toUtf8());
    EXPECT_EQ(LireFichierMAJCompta(bic), dejaFait);
    EXPECT_EQ(LireFichierMAJCompta(bic2015), autreAnnee);
}

// A label row and its amount row are 200 apart: RCI_REP_101 holds the label, RCI_REP_301 the
// amount 1500. The start of the label decides the new family, CIR and FAM going to RCI_OBL and MEC
// to RCI_DIS, and each family is numbered again from 101 and 301. FAM, read from RCI_RES_120, thus
// becomes RCI_OBL_102, with 0 in RCI_OBL_302 as there is no RCI_RES_320.
TEST(MAJFichiersComptaIndices, Regroups2069RCIFigures)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneECIndices(QStringLiteral("RCI_REP_101"), QStringLiteral("CIR recherche")),
                LigneECIndices(QStringLiteral("RCI_REP_301"), QVariant(), 1500.0),
                // A second CIR is dropped; an unknown key is dropped.
                LigneECIndices(QStringLiteral("RCI_REP_102"), QStringLiteral("CIR bis")),
                LigneECIndices(QStringLiteral("RCI_REP_302"), QVariant(), 99.0),
                LigneECIndices(QStringLiteral("RCI_RES_103"), QStringLiteral("XYZ inconnu")),
                // A label holding a double quote stays one value.
                LigneECIndices(QStringLiteral("RCI_RES_105"), QStringLiteral("MEC \"mécénat\"")),
                LigneECIndices(QStringLiteral("RCI_RES_305"), QVariant(), 300.0),
                // Without its amount row: 0.
                LigneECIndices(QStringLiteral("RCI_RES_120"), QStringLiteral("FAM famille"))};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2069RCI_2016")));
    const QString nouvelles = QStringLiteral("SELECT EC_CODE, EC_LIB, EC_V0 FROM EXTRA_COMPTABLE WHERE (EC_CODE LIKE \"RCI_OBL*\") OR (EC_CODE LIKE \"RCI_DIS*\") "
                                             "ORDER BY EC_CODE");
    // LireDossier gives each row as its columns joined by |, with NULL spelled out, which sets the
    // NULL amount of a label row apart from the 0 of RCI_OBL_302.
    const QStringList attendu{QStringLiteral("RCI_DIS_101|MEC \"mécénat\"|NULL"), QStringLiteral("RCI_DIS_301|NULL|300"),
                              QStringLiteral("RCI_OBL_101|CIR recherche|NULL"),   QStringLiteral("RCI_OBL_102|FAM famille|NULL"),
                              QStringLiteral("RCI_OBL_301|NULL|1500"),            QStringLiteral("RCI_OBL_302|NULL|0")};
    EXPECT_EQ(banc.LireDossier(nouvelles), attendu);
    // Once the new rows exist, nothing more.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajRecup2069RCI_2016")));
    EXPECT_EQ(banc.LireDossier(nouvelles), attendu);
}

}   // namespace
