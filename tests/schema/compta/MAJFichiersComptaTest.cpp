// The update steps on the files of an accounting dossier: the 2036 detail files written from the
// extra-accounting values, detail files brought to their templates, new headers, rows removed,
// layouts removed, the compaction, the archive of its copy and the menu files moved.
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_Zip.h"
#include "platform/rtl/Exception.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_MAJFichiersCompta.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDir>
#include <QFile>
#include <zip.h>
#include <gtest/gtest.h>

using kwemajcompta::EcrireFichierMAJCompta;
using kwemajcompta::LignesAnsiMAJCompta;
using kwemajcompta::LireFichierMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Builds one EXTRA_COMPTABLE row with EC_MOIS at 0. Texts travel in EC_LIB and amounts in EC_V0,
// the other one being passed as a null QVariant.
kwebases::TLigneBase LigneECFichiers(const QString& Code, const QVariant& Lib, const QVariant& V0)
{
    return kwemajcompta::LigneMAJCompta(QStringLiteral("EXTRA_COMPTABLE"), {{QStringLiteral("EC_CODE"), Code},
                                                                             {QStringLiteral("EC_LIB"), Lib},
                                                                             {QStringLiteral("EC_MOIS"), 0},
                                                                             {QStringLiteral("EC_V0"), V0}});
}

// ---- 2036 ----

TEST(MAJFichiersCompta, Writes2036PartnersAndExpensesFromTheExtraAccountingValues)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {// Sheet 1, partner 1 (number 9): only a name; four empty amounts.
                LigneECFichiers(QStringLiteral("36°0012311"), QStringLiteral("SCI Dupont"), QVariant()),
                // Sheet 0, partner 2: name, regime, two amounts, quality, address.
                LigneECFichiers(QStringLiteral("S362321"), QStringLiteral("Martin"), QVariant()),
                LigneECFichiers(QStringLiteral("S362322"), QStringLiteral("IS"), QVariant()),
                LigneECFichiers(QStringLiteral("S362323"), QVariant(), 10.0),
                LigneECFichiers(QStringLiteral("S362325"), QVariant(), 250.0),
                LigneECFichiers(QStringLiteral("S362327"), QStringLiteral("Gérant"), QVariant()),
                LigneECFichiers(QStringLiteral("S362328"), QStringLiteral("1 rue A"), QVariant()),
                // Expenses: sheet 1 line 1 (the gate) and sheet 0 line 3.
                LigneECFichiers(QStringLiteral("36°0015102"), QVariant(), 100.0),
                LigneECFichiers(QStringLiteral("S365323"), QVariant(), 7.0)};
    banc.ConstruireDossier(d);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMaj2036DET")));
    // The rows come out by partner number, 2 before 9, though 9 was listed first. Fields 3 to 6
    // are the four amounts at the end of the row: 10 and 250 are given, the absent 4 and 6 are
    // written as 0, whereas an absent text stays empty.
    EXPECT_EQ(LireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/20362_DET2-1_2010.det")),
              LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2036Associes), QStringLiteral("2;Martin;Gérant;;1 rue A;;;;IS;10;0;250;0"),
                                   QStringLiteral("9;SCI Dupont;;;;;;;;0;0;0;0")}));
    QString zeros21;
    for (int i = 0; i < 21; ++i)
        zeros21 += QStringLiteral(";0");
    EXPECT_EQ(LireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/20363_DET1-1_2010.det")),
              LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2036Depenses), QStringLiteral(";3") + zeros21 + QStringLiteral(";0;7"),
                                   QStringLiteral(";9;0;100") + zeros21}));
}

TEST(MAJFichiersCompta, Writes2036NothingWithoutSheetOneOrOverAnExistingFile)
{
    // Two separate reasons to write nothing: the partners have a value on sheet 0 only, and the
    // expenses, which do have one on sheet 1, already have their file.
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes = {LigneECFichiers(QStringLiteral("S362311"), QStringLiteral("Martin"), QVariant()),
                LigneECFichiers(QStringLiteral("36°0015101"), QVariant(), 5.0)};
    banc.ConstruireDossier(d);
    // An existing expenses file under another case is kept.
    const QString depenses = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/20363_det1-1_2010.DET"), "garde\r\n");
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMaj2036DET")));
    // The filter ignores case, so this single name rules out both a partners file and a second
    // expenses file spelled differently.
    EXPECT_EQ(QDir(banc.RepDossier()).entryList({QStringLiteral("*.det")}, QDir::Files), QStringList{QStringLiteral("20363_det1-1_2010.DET")});
    EXPECT_EQ(LireFichierMAJCompta(depenses), QByteArray("garde\r\n"));
}

// ---- Detail files brought to their templates (2072) ----

const QString KModele2072Fichiers = QStringLiteral("Merci#(N°) NUM TEXT(3);(Adresse) ADR TEXT(80);(Pays) PAY TEXT(80);|(Récup.) TRecup2072DetailIM");
// Shares NUM and ADR with the template. VIL and SUP have no place there and are dropped, PAY is
// new and comes out empty: 001;Nîmes;1 rue A;12 becomes 001;1 rue A;; with a semicolon after each
// of the three columns, as in the template.
const QString KAncien2072Fichiers = QStringLiteral("Ancien#(N°) NUM TEXT(3);(Ville) VIL TEXT(50);(Adresse) ADR TEXT(80);(Surface) SUP DOUBLE;");

TEST(MAJFichiersCompta, Brings2072FilesToTheirTemplates)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    const QString etats = ParametrageCommun().RepEtat;
    // Templates are found by year folder and by name without the year: 2072C4_DET2-1_2011 in the
    // dossier goes with 2011/2072C4_DET2-1, whatever the case.
    EcrireFichierMAJCompta(etats + QStringLiteral("/2011/2072C4_DET2-1.DET"), LignesAnsiMAJCompta({KModele2072Fichiers}));
    EcrireFichierMAJCompta(etats + QStringLiteral("/2011/2072S3_DET1-1.det"), LignesAnsiMAJCompta({KModele2072Fichiers}));
    // A dossier file in UTF-8 with its mark, another in Windows-1252 whose name differs in case,
    // one whose template is missing.
    const QString c4 = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C4_DET2-1_2011.det"),
                                              "\xEF\xBB\xBF" + KAncien2072Fichiers.toUtf8() + "\r\n001;Nîmes;1 rue A;12\r\n");
    const QString s3 = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072s3_det1-1_2011.DET"),
                                              LignesAnsiMAJCompta({KAncien2072Fichiers, QStringLiteral("002;Lyon;2 rue B;3;")}));
    // There is no 2011/2072C4_DET1-1, so the step has nothing to compare with and must pass over
    // this file without an error.
    const QByteArray sansModele = LignesAnsiMAJCompta({KAncien2072Fichiers, QStringLiteral("003;X;Y")});
    const QString c4det1 = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C4_DET1-1_2011.det"), sansModele);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMaj2072DET")));
    // Both templates are in Windows-1252, yet the header is written in the encoding of the file
    // that receives it: UTF-8 with its mark here, Windows-1252 for the next one.
    EXPECT_EQ(LireFichierMAJCompta(c4), "\xEF\xBB\xBF" + (KModele2072Fichiers + QStringLiteral("\r\n001;1 rue A;;\r\n")).toUtf8());
    EXPECT_EQ(LireFichierMAJCompta(s3), LignesAnsiMAJCompta({KModele2072Fichiers, QStringLiteral("002;2 rue B;;")}));
    EXPECT_EQ(LireFichierMAJCompta(c4det1), sansModele);
}

TEST(MAJFichiersCompta, A2072FileMatchingNeitherHeaderStaysAsItWas)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    EcrireFichierMAJCompta(ParametrageCommun().RepEtat + QStringLiteral("/2011/2072C4_DET2-1.det"), LignesAnsiMAJCompta({KModele2072Fichiers}));
    // Five values fit neither the four columns of the old header nor the three of the template, so
    // they cannot be matched to columns.
    const QByteArray avant = LignesAnsiMAJCompta({KAncien2072Fichiers, QStringLiteral("1;2;3;4;5")});
    const QString fichier = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2072C4_DET2-1_2011.det"), avant);
    try {
        // Called directly and not through the step, so that the exception and its message, which
        // names the file, reach the test. FAIL is reached only when nothing was thrown.
        MettreAJourColonnesDetail(fichier);
        FAIL() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le fichier \"%1\" comporte trop de différence pour être mis à jour !").arg(fichier));
    }
    EXPECT_EQ(LireFichierMAJCompta(fichier), avant);
    // Nothing written beside it.
    EXPECT_EQ(QDir(banc.RepDossier()).entryList(QDir::Files), QStringList{QStringLiteral("2072C4_DET2-1_2011.det")});
}

// ---- OG56 layouts and files, final pay statement layouts ----

TEST(MAJFichiersCompta, OG56DET3BecomesDET2AndLayoutsGo)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    const QString etats = ParametrageCommun().RepEtat;
    const QString layoutDet = EcrireFichierMAJCompta(etats + QStringLiteral("/2008/og56_det3-1.det"), "x");
    const QString layoutCde = EcrireFichierMAJCompta(etats + QStringLiteral("/2008/OG56_DET3-1.cde"), "x");
    const QString garde = EcrireFichierMAJCompta(etats + QStringLiteral("/2008/OG56_DET2-1.det"), "x");
    // When both files exist, the DET3-1 content replaces that of DET2-1: "trois" is found under
    // the name that was already there, in its own case, and "deux" is gone.
    EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/OG56_DET3-1_2008.det"), "trois\r\n");
    const QString det2 = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/og56_det2-1_2008.det"), "deux\r\n");
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCdeOG56")));
    EXPECT_FALSE(QFile::exists(layoutDet));
    EXPECT_FALSE(QFile::exists(layoutCde));
    EXPECT_TRUE(QFile::exists(garde));
    EXPECT_EQ(QDir(banc.RepDossier()).entryList({QStringLiteral("*.det")}, QDir::Files), QStringList{QStringLiteral("og56_det2-1_2008.det")});
    EXPECT_EQ(LireFichierMAJCompta(det2), QByteArray("trois\r\n"));
    // Run again: nothing more.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajCdeOG56")));
    // With no DET3-1 file left, the second run must not take DET2-1 away either.
    EXPECT_EQ(LireFichierMAJCompta(det2), QByteArray("trois\r\n"));
}

TEST(MAJFichiersCompta, FinalPayStatementLayoutsGo)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    const QString rep = ParametrageCommun().RepEtat + QStringLiteral("/Paie/Solde_Tout_Compte/");
    // Only the _Detail layout goes, whatever the case of its extension; the one named by the
    // shorter prefix stays.
    const QString detail = EcrireFichierMAJCompta(rep + QStringLiteral("Solde_Tout_Compte_Detail.CMT"), "x");
    const QString garde = EcrireFichierMAJCompta(rep + QStringLiteral("Solde_Tout_Compte.cmt"), "x");
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajSupFdpage")));
    EXPECT_FALSE(QFile::exists(detail));
    EXPECT_TRUE(QFile::exists(garde));
}

// ---- Headers ----

struct CasEnteteFichiers {
    std::string Nom;
    QString Classe;
    // The year at the end of the name decides whether the step acts, so it matters as much as the
    // rest.
    QString Fichier;
    // Raw bytes and not text: the encoding, the UTF-8 mark and the line ends are part of what is
    // compared.
    QByteArray Avant;
    QByteArray Apres;   // "<same>": unchanged
};
KWE_CAS_NOMME(CasEnteteFichiers, Nom)

class MAJFichiersComptaEntete : public ::testing::TestWithParam<CasEnteteFichiers> {};

TEST_P(MAJFichiersComptaEntete, ReplacesTheFirstLineOnly)
{
    const CasEnteteFichiers& c = GetParam();
    TBancMAJCompta banc;
    banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    const QString fichier = EcrireFichierMAJCompta(banc.RepDossier() + QLatin1Char('/') + c.Fichier, c.Avant);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(c.Classe));
    EXPECT_EQ(LireFichierMAJCompta(fichier), c.Apres == "<same>" ? c.Avant : c.Apres);
}

// Spelled out in Windows-1252 bytes, E9 being é, and not taken from EnteteDetailMAJ, so that a
// change in the header text itself is caught. The literal is cut after the é of "Récup." because a
// hexadecimal escape takes every hexadecimal digit that follows, and the c would become part of
// it.
const QByteArray KH2053Ansi(
    "Merci d'utiliser le bouton D\xE9tail des produits et charges exceptionnels,en interaction du cerfa 2053#(Libell\xE9) LIBELLE TEXT(90);"
    "(Charges exceptionnelles) CE DOUBLE;(Produits exceptionnels) PE DOUBLE|(R\xE9" "cup. d\xE9tail) TRecup2053Detail;(R\xE9" "cup. solde) TRecup2053Soldes");

// An empty file receives the header and its line end. Rows are kept, but the lone LF after A;1;2
// and the absent end after B;3;4 both come out as CR LF. The years mark the limits: the 2072 step
// acts on 2016 and 2018 and leaves 2019, 2083M4 changes for 2016 and 2019 but not 2020, 2033B for
// 2019 but not 2021. That 2021 file holds the very row removed from the 2019 one, so its year is
// what keeps it intact.
INSTANTIATE_TEST_SUITE_P(
    Entetes, MAJFichiersComptaEntete,
    ::testing::Values(
        CasEnteteFichiers{"vide_2053", QStringLiteral("TMaj2053DET"), QStringLiteral("2053_DET1-1_2017.det"), QByteArray(), KH2053Ansi + "\r\n"},
        CasEnteteFichiers{"lignes_2053_gardees", QStringLiteral("TMaj2053DET"), QStringLiteral("2053_DET1-1_2017.DET"),
                          QByteArray("ancien\r\nA;1;2\nB;3;4"), KH2053Ansi + "\r\nA;1;2\r\nB;3;4\r\n"},
        CasEnteteFichiers{"utf8_marque_gardee", QStringLiteral("TMaj2053DET"), QStringLiteral("2053_DET1-1_2017.det"),
                          QByteArray("\xEF\xBB\xBF" "ancien\r\nN\xC3\xAEmes;1\r\n"),
                          "\xEF\xBB\xBF" + EnteteDetailMAJ(TEnteteDetailMAJ::H2053).toUtf8() + "\r\nN\xC3\xAEmes;1\r\n"},
        CasEnteteFichiers{"2035A_1", QStringLiteral("TMaj2035A"), QStringLiteral("2035A_DET1-1_2017.det"), QByteArray("x\r\ny\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2035A1), QStringLiteral("y")})},
        CasEnteteFichiers{"2035A_2", QStringLiteral("TMaj2035A"), QStringLiteral("2035A_DET2-1_2017.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2035A2)})},
        CasEnteteFichiers{"2072C3_2016", QStringLiteral("TMajChangeNomChamp2072C3_DET"), QStringLiteral("2072C3_DET1-1_2016.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2072C)})},
        CasEnteteFichiers{"2072S3_2018", QStringLiteral("TMajChangeNomChamp2072C3_DET"), QStringLiteral("2072S3_DET1-1_2018.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2072S)})},
        CasEnteteFichiers{"2072C3_2019_intact", QStringLiteral("TMajChangeNomChamp2072C3_DET"), QStringLiteral("2072C3_DET1-1_2019.det"),
                          QByteArray("x\r\n"), QByteArray("<same>")},
        CasEnteteFichiers{"2083M4_2016", QStringLiteral("TMajGestionMotsReserves_DET"), QStringLiteral("2083M4_DET1-1_2016.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2083M4)})},
        CasEnteteFichiers{"2083M4_2019", QStringLiteral("TMajGestionMotsReserves_DET"), QStringLiteral("2083M4_DET1-1_2019.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2083M4)})},
        CasEnteteFichiers{"2083M4_2020_intact", QStringLiteral("TMajGestionMotsReserves_DET"), QStringLiteral("2083M4_DET1-1_2020.det"),
                          QByteArray("x\r\n"), QByteArray("<same>")},
        CasEnteteFichiers{"2083M3_2017", QStringLiteral("TMajGestionMotsReserves_DET"), QStringLiteral("2083M3_DET1-1_2017.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2083M3)})},
        CasEnteteFichiers{"2083M5_2018", QStringLiteral("TMajGestionMotsReserves_DET"), QStringLiteral("2083M5_DET1-1_2018.det"), QByteArray("x\r\n"),
                          LignesAnsiMAJCompta({EnteteDetailMAJ(TEnteteDetailMAJ::H2083M5)})},
        // Rows removed by their first value, the header among them when it holds it.
        CasEnteteFichiers{"2033B_2019_lignes_supprimees", QStringLiteral("TMaj2033B_DET2_1"), QStringLiteral("2033B_DET2-1_2019.det"),
                          LignesAnsiMAJCompta({QStringLiteral("Entête"), QStringLiteral("AUT-Réintégrations diverses;10"), QStringLiteral("AUT-Autres;5")}),
                          LignesAnsiMAJCompta({QStringLiteral("Entête"), QStringLiteral("AUT-Autres;5")})},
        CasEnteteFichiers{"2033B_2021_intact", QStringLiteral("TMaj2033B_DET2_1"), QStringLiteral("2033B_DET2-1_2021.det"),
                          LignesAnsiMAJCompta({QStringLiteral("AUT-Réintégrations diverses;10")}), QByteArray("<same>")}),
    kwetest::NomDuCas());

// A file marked UTF-8 whose bytes are not UTF-8 cannot be written back as it was read: the step
// stops and the file keeps every byte.
TEST(MAJFichiersCompta, AFileThatCannotBeReadBackIsLeftAsItWas)
{
    TBancMAJCompta banc;
    banc.ConstruireDossier(kwemajcompta::DescriptionDossierCompta());
    // In UTF-8 the byte E9 opens a three-byte sequence, and the semicolon after it cannot continue
    // one, so the text cannot be decoded without loss despite the mark.
    const QByteArray avant("\xEF\xBB\xBF" "ancien\r\nA\xE9;1\r\n");
    const QString fichier = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/2053_DET1-1_2017.det"), avant);
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(QStringLiteral("TMaj2053DET"), banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), EInOutError);
    EXPECT_EQ(LireFichierMAJCompta(fichier), avant);
    // The star after det also catches a working copy such as a .det.tmp beside the file; there
    // must be none.
    EXPECT_EQ(QDir(banc.RepDossier()).entryList({QStringLiteral("*.det*")}, QDir::Files), QStringList{QStringLiteral("2053_DET1-1_2017.det")});
}

TEST(MAJFichiersCompta, HeaderTextsKeepTheirListSources)
{
    // The part after the type, from the ! on, is the list source and has to stay attached to its
    // column.
    EXPECT_TRUE(EnteteDetailMAJ(TEnteteDetailMAJ::H2083M4).contains(QStringLiteral("(DOM ou COM) DOM TEXT(3)!@db_c_plaqzx$edi_tdo$edi_code;")));
    // The 2072C text has two spaces after "Adresse" and the 2072S text one. The comparison is
    // exact, so evening out the spaces makes this fail.
    EXPECT_TRUE(EnteteDetailMAJ(TEnteteDetailMAJ::H2072C).contains(QStringLiteral("(Adresse  au 1er janvier de l'année) ADR TEXT (80)")));
    EXPECT_TRUE(EnteteDetailMAJ(TEnteteDetailMAJ::H2072S).contains(QStringLiteral("(Adresse au 1er janvier de l'année) ADR TEXT (80)")));
    EXPECT_FALSE(EnteteDetailMAJ(TEnteteDetailMAJ::H2072S).contains(QStringLiteral("DAM")));
}

// ---- Compaction and archive ----

std::unique_ptr<TExecuterDB> EtapeDBFichiers(const QString& Classe, const QString& Param)
{
    // Creer gives a plain TExecuter, while the tests need the TExecuterDB behind it, for instance
    // to set the password. A step of another kind gives a test failure and a null pointer. EXPECT
    // is used because ASSERT needs a function returning void.
    std::unique_ptr<TExecuter> e = TExecuter::Creer(Classe, Param);
    auto* db = dynamic_cast<TExecuterDB*>(e.get());
    EXPECT_NE(db, nullptr) << Classe.toStdString();
    if (!db)
        return nullptr;
    // Released only once the cast has succeeded: until then e owns the step and frees it on the
    // early return. Without the release, both pointers would delete it.
    e.release();
    return std::unique_ptr<TExecuterDB>(db);
}

TEST(MAJFichiersCompta, CompactsAProtectedBaseWithItsPassword)
{
    TBancMAJCompta banc;
    const QString base = banc.RepDossier() + QStringLiteral("/D_COMPTA.MDB");
    TJetBase::Creer(base, QStringLiteral("s3cret"));
    {
        // The block ends the life of b before the step runs, as Jet compacts a base only when
        // nobody else has it open.
        auto b = TJetBase::Ouvrir(base, QStringLiteral("s3cret"));
        b->Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
        b->Executer(QStringLiteral("INSERT INTO T (A) VALUES (42)"));
    }
    auto etape = EtapeDBFichiers(QStringLiteral("TMajCompacterBase"), base);
    ASSERT_TRUE(etape);
    // The password is not part of the parameter given to Creer, so it has to be set before
    // Executer opens the protected base.
    etape->SetDBMdp(QStringLiteral("s3cret"));
    ASSERT_NO_THROW(etape->Executer());
    // Compaction leaves an .AOK copy beside the base, the kind of file that TMajSauvegarderAOK
    // archives. The base itself must still open with the password and hold its row.
    EXPECT_TRUE(QFile::exists(banc.RepDossier() + QStringLiteral("/D_COMPTA.AOK")));
    EXPECT_EQ(TJetBase::Ouvrir(base, QStringLiteral("s3cret"))->Lire(QStringLiteral("SELECT A FROM T")).Lignes.size(), 1u);
}

TEST(MAJFichiersCompta, ArchivesTheAOKCopyOnce)
{
    TBancMAJCompta banc;
    const QString base = banc.FichierDossier();
    // Plain text is enough, as the step archives the copy without needing a valid base in it. The
    // extension is in lower case, unlike the one left by the compaction.
    const QString aok = EcrireFichierMAJCompta(banc.RepDossier() + QStringLiteral("/D_COMPTA.aok"), "copie de la base");
    const QString archive = banc.RepDossier() + QStringLiteral("/D_COMPTA.SAVKWE");
    auto etape = EtapeDBFichiers(QStringLiteral("TMajSauvegarderAOK"), base);
    ASSERT_TRUE(etape);
    ASSERT_NO_THROW(etape->Executer());
    int erreur = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &erreur);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_get_num_entries(z, 0), 1);
    // zip_get_name returns memory owned by the archive, so the name is copied into a QString
    // before zip_close. Only its end is compared: a folder in front is accepted.
    const QString entree = QString::fromUtf8(zip_get_name(z, 0, 0));
    EXPECT_TRUE(entree.endsWith(QStringLiteral("D_COMPTA.aok"))) << entree.toStdString();
    zip_close(z);
    // The copy stays after archiving. QDir sorts names without regard to case by default, which
    // puts aok before SAVKWE.
    EXPECT_EQ(QDir(banc.RepDossier()).entryList(QDir::Files), (QStringList{QStringLiteral("D_COMPTA.aok"), QStringLiteral("D_COMPTA.SAVKWE")}));
    // With both present, nothing more: the archive is kept as it is.
    EcrireFichierMAJCompta(archive, "ancienne archive");
    EcrireFichierMAJCompta(aok, "autre copie");
    ASSERT_NO_THROW(EtapeDBFichiers(QStringLiteral("TMajSauvegarderAOK"), base)->Executer());
    EXPECT_EQ(LireFichierMAJCompta(archive), QByteArray("ancienne archive"));
    // Without the copy, nothing.
    QFile::remove(archive);
    // The archive is removed too; otherwise its presence, and not the absent copy, could explain
    // why nothing is written.
    QFile::remove(aok);
    ASSERT_NO_THROW(EtapeDBFichiers(QStringLiteral("TMajSauvegarderAOK"), base)->Executer());
    EXPECT_FALSE(QFile::exists(archive));
}

// ---- Menu files ----

TEST(MAJFichiersCompta, MovesTheMenuFilesToTheCommonsFolder)
{
    TBancMAJCompta banc;
    kwemajcompta::ParametrerRepertoiresMAJCompta(banc);
    const QString programme = ParametrageCommun().RepProgramme;
    // Present in the program folder only, so it must end up in banc.Rep(), the commons folder,
    // with its content, and leave the program folder.
    EcrireFichierMAJCompta(programme + QStringLiteral("/complementcompta.kwe"), "compta");
    // Already in the commons folder (under another case): left where it is.
    EcrireFichierMAJCompta(programme + QStringLiteral("/ComplementPaie.kwe"), "paie programme");
    EcrireFichierMAJCompta(banc.Rep() + QStringLiteral("/complementpaie.KWE"), "paie communs");
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajMenuComplementaire")));
    EXPECT_EQ(LireFichierMAJCompta(banc.Rep() + QStringLiteral("/complementcompta.kwe")), QByteArray("compta"));
    EXPECT_FALSE(QFile::exists(programme + QStringLiteral("/complementcompta.kwe")));
    // A file already in place wins even when its name differs in case: neither content is
    // overwritten and the program folder keeps its own.
    EXPECT_EQ(LireFichierMAJCompta(programme + QStringLiteral("/ComplementPaie.kwe")), QByteArray("paie programme"));
    EXPECT_EQ(LireFichierMAJCompta(banc.Rep() + QStringLiteral("/complementpaie.KWE")), QByteArray("paie communs"));
    // Nothing left to move: no error.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajMenuComplementaire")));
}

}   // namespace
