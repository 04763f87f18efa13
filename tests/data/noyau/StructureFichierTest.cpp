// Structure description files read from disk: their code page, values kept whole or refused with
// their file and line, the ".STRUCT" name of a connection, and the log line of a missing file.
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include "core/U_KWELog.h"
#include "platform/rtl/CodePage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"

#include <QFileInfo>

using namespace daltest;

namespace {

// A database over a recording engine whose structure file holds the given bytes.
class StructureSurDisque : public ::testing::Test {
protected:
    // Writes the bytes under the name the base derives from DB_DISQUE, then opens a new base on
    // them. The file must be written before Open, because Open is what reads it: a refused value
    // leaves Charger as an exception thrown by that call. Nothing here catches it, so a test that
    // expects a refusal puts its try block around Charger.
    void Charger(const QByteArray& Contenu)
    {
        Chemin = Dossier.filePath(QStringLiteral("DB_DISQUE.STRUCT"));
        kwetest::WriteFile(Chemin, Contenu);
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(QStringLiteral("DB_DISQUE"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->SetMoteur(&Moteur);
        Base->Open();
    }
    // Searches on the CHAMP column alone, without the table, so a test's file should give each
    // column name only once. The "<absent>" marker keeps a missing row apart from a row whose
    // default is empty.
    QString Defaut(const QString& Champ)
    {
        TKWEMemTable& s = *Base->TableStruct();
        if (!s.Locate(QStringLiteral("CHAMP"), Variant(Champ), 0))
            return QStringLiteral("<absent>");
        return s.FieldByName(QStringLiteral("DEFAUT"))->AsString();
    }

    QTemporaryDir Dossier;
    QString Chemin;
    // The base receives this engine by address. Members are destroyed in reverse order, so
    // declaring the engine before Base keeps it alive until the base is gone.
    TMoteurEnregistreur Moteur{QStringLiteral("Jet")};
    std::unique_ptr<TKWEDataBase> Base;
};

struct CasCodage {
    std::string Nom;
    QByteArray Contenu;
};
KWE_CAS_NOMME(CasCodage, Nom)

class CodageStructure : public StructureSurDisque, public ::testing::WithParamInterface<CasCodage> {};

// 0x97 and 0x80 are the dash and the euro sign of Windows-1252 (C1 controls in Latin-1).
TEST_P(CodageStructure, LettresWindows1252Conservees)
{
    // Both cases must give the same two texts, whatever the bytes were. For example û is the
    // single byte FB in the first file and the pair C3 BB in the second.
    Charger(GetParam().Contenu);
    EXPECT_EQ(Defaut(QStringLiteral("LIB")), QStringLiteral("Coût — 5 €"));
    EXPECT_EQ(Defaut(QStringLiteral("NOM")), QStringLiteral("Œuvre “à” ÿ"));
}

// Only the second file starts with the mark EF BB BF, and its header line follows the mark
// directly. The first has no mark and is read as Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Fichiers, CodageStructure,
    ::testing::Values(
        CasCodage{"Windows1252", "#STRUCTURE VERSION: 1\r\nT;LIB;VARCHAR;20;O;N;Co\xFBt \x97 5 \x80\r\n"
                                 "T;NOM;VARCHAR;20;O;N;\x8Cuvre \x93\xE0\x94 \xFF\r\n"},
        CasCodage{"UTF8AvecMarque", "\xEF\xBB\xBF#STRUCTURE VERSION: 1\r\nT;LIB;VARCHAR;20;O;N;Co\xC3\xBBt \xE2\x80\x94 5 \xE2\x82\xAC\r\n"
                                    "T;NOM;VARCHAR;20;O;N;\xC5\x92uvre \xE2\x80\x9C\xC3\xA0\xE2\x80\x9D \xC3\xBF\r\n"}),
    NomDuCas());

TEST_F(StructureSurDisque, SixiemeColonneDIndexGardeSonOrdreDescendant)
{
    // After the table, the index name and one more value, the line is a run of column and
    // direction pairs. Loading splits it into two lists, where direction number n belongs to
    // column number n: ECR_MONTANT is sixth in CHAMPS and its D is sixth in TRI.
    Charger("#STRUCTURE VERSION: 1\r\n#INDEX\r\n"
            "ECRITURE;IDX_SIX;D;JOU_CODE;A;ECR_DATE;D;ECR_PIECE;A;ECR_LIGNE;A;CPT_NUM;A;ECR_MONTANT;D;\r\n");
    TKWEMemTable& idx = *Base->TableIndex();
    ASSERT_TRUE(idx.Locate(QStringLiteral("INDEX"), Variant(QStringLiteral("IDX_SIX")), 0));
    // TRI ends with a semicolon and CHAMPS does not, so code that splits both lists must expect an
    // empty last part in the first one.
    EXPECT_EQ(idx.FieldByName(QStringLiteral("TRI"))->AsString(), QStringLiteral("A;D;A;A;A;D;"));
    EXPECT_EQ(idx.FieldByName(QStringLiteral("CHAMPS"))->AsString(),
              QStringLiteral("JOU_CODE;ECR_DATE;ECR_PIECE;ECR_LIGNE;CPT_NUM;ECR_MONTANT"));
}

struct CasValeurTropLongue {
    std::string Nom;
    QByteArray Contenu;
    // Counted from 1 over the physical lines of the file, with headers and blank lines included.
    int Ligne;
    QString Colonne;
};
KWE_CAS_NOMME(CasValeurTropLongue, Nom)

class ValeurTropLongue : public StructureSurDisque, public ::testing::WithParamInterface<CasValeurTropLongue> {};

// A value its field cannot hold is refused with the file and the line, never cut.
TEST_P(ValeurTropLongue, RefuseeAvecFichierEtLigne)
{
    // The exception is expected out of Charger itself, so reaching FAIL means the file was
    // accepted.
    try {
        Charger(GetParam().Contenu);
        FAIL() << "value cut instead of refused";
    } catch (const TKWEDALException& e) {
        // Only the start of the message is compared, with the full path and the line number. The
        // next check then looks for the column name, so a refusal caused by another column of the
        // same line does not pass.
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Fichier de structure \"%1\", ligne %2 : ").arg(Chemin).arg(GetParam().Ligne)))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral(" de %1 dépasse ").arg(GetParam().Colonne)))
            << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colonnes, ValeurTropLongue,
    ::testing::Values(
        CasValeurTropLongue{"NomDeTable", "#STRUCTURE VERSION: 1\r\n\r\n" + QByteArray(51, 'T') + ";C;VARCHAR;5;O;N;\r\n", 3,
                            QStringLiteral("TABLE")},
        CasValeurTropLongue{"Defaut", "T;C;VARCHAR;5;O;N;" + QByteArray(256, 'd') + "\r\n", 1, QStringLiteral("DEFAUT")},
        CasValeurTropLongue{"DrapeauVide", "T;C;VARCHAR;5;OUI;N;\r\n", 1, QStringLiteral("VIDE_AUTORISE")},
        CasValeurTropLongue{"ColonnesDIndex",
                            "#INDEX\r\nT;IDX;D;" + QByteArray(120, 'A') + ";A;" + QByteArray(120, 'B') + ";A;\r\n", 2,
                            QStringLiteral("CHAMPS")},
        CasValeurTropLongue{"TriDIndex", "#INDEX\r\nT;IDX;D;A;" + QByteArray(201, 'D') + ";\r\n", 2,
                            QStringLiteral("TRI")}),
    NomDuCas());

TEST_F(StructureSurDisque, AjoutAuFonctionnementRefuseAuLieuDeCouper)
{
    // A file with only its header leaves both tables empty, so the zero counts at the end show
    // that a refused addition leaves no partial row behind.
    Charger("#STRUCTURE VERSION: 1\r\n");
    EXPECT_THROW(Base->AjouterStructureTable(QStringLiteral("T"), QString(51, QLatin1Char('C')), 5, ftString, true, false),
                 TKWEDALException);
    // "C;" repeated 101 times makes 202 characters of column list, while the other arguments stay
    // short.
    EXPECT_THROW(Base->AjouterStructureIndex(QStringLiteral("T"), QStringLiteral("IDX"), QStringLiteral("D"),
                                             QStringLiteral("C;").repeated(101), QStringLiteral("A")),
                 TKWEDALException);
    EXPECT_EQ(Base->TableStruct()->RecordCount(), 0);
    EXPECT_EQ(Base->TableIndex()->RecordCount(), 0);
}

// ---- Name of the file of a connection ----

class NomStructureConnexion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engines registered with the data layer (the connection opens a Jet engine).
        TKWEEtatDAL::Instance().Demarrer();
        // The current log name must be saved before the log is redirected; read afterwards, it
        // would be the test's own file and TearDown could not go back.
        FLogPrecedent = KWELog::ObtenirNomFichierErreurEnCours();
        ASSERT_TRUE(KWELog::CreerFichierLog(Dossier.path(), QStringLiteral("erreurs_structure.rpt"), true));
    }
    void TearDown() override
    {
        // An empty saved name means that no log was in progress, so there is none to reopen.
        // Otherwise the path is split again into the folder and file name that CreerFichierLog
        // takes.
        if (!FLogPrecedent.isEmpty()) {
            const QFileInfo log(FLogPrecedent);
            KWELog::CreerFichierLog(log.absolutePath(), log.fileName(), true);
        }
        TKWEEtatDAL::Instance().Arreter();
    }
    QString Journal() const
    {
        // Read again from disk at each call, so it shows what has been logged up to that moment.
        return AnsiToString(kwetest::ReadFile(Dossier.filePath(QStringLiteral("erreurs_structure.rpt"))));
    }

    QTemporaryDir Dossier;
    QString FLogPrecedent;
};

TEST_F(NomStructureConnexion, NomSansExtensionPrendStruct)
{
    kwetest::WriteFile(Dossier.filePath(QStringLiteral("DB_D_PAIE.STRUCT")),
                       "#STRUCTURE VERSION: 4\r\nBULLETIN;BUL_CODE;INTEGER;4;N;O;\r\n");
    // The file name has a second dot, and its "2024" part must not reach the structure name: the
    // expected result is DB_ + D_PAIE + .STRUCT.
    auto base = KWEBdd::CreerConnexion(Dossier.filePath(QStringLiteral("D_PAIE.2024.MDB")), QStringLiteral("D_PAIE"), false,
                                       QString(), Dossier.path(), QString(), QString());
    EXPECT_EQ(base->NomFichierStruct(), QStringLiteral("DB_D_PAIE.STRUCT"));
    base->ChargerStructure();
    EXPECT_EQ(base->NumVersionFichierStruct, 4);
    EXPECT_TRUE(base->StructureTableExiste(QStringLiteral("BULLETIN")));
    EXPECT_FALSE(Journal().contains(QStringLiteral("introuvable")));
}

TEST_F(NomStructureConnexion, FichierNommeEtAbsentDansLeJournal)
{
    // This base has no engine and is never opened: ChargerStructure needs only the folder and the
    // file name.
    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("D_PAIE"));
    base.SetRepertoireStructure(Dossier.path());
    // The name set here wins over the one derived from the database name, which would be
    // DB_D_PAIE.STRUCT.
    base.SetNomFichierStruct(QStringLiteral("DB_PAIE_ABSENTE.STRUCT"));
    base.ChargerStructure();
    // A missing file is not an exception. The version becomes -1 and the log line is the trace
    // that tells which path was tried.
    EXPECT_EQ(base.NumVersionFichierStruct, -1);
    EXPECT_TRUE(Journal().contains(
        QStringLiteral("Fichier de structure \"%1\" introuvable").arg(Dossier.filePath(QStringLiteral("DB_PAIE_ABSENTE.STRUCT")))))
        << Journal().toStdString();
}

}   // namespace
