// The toolkit of the update steps on Jet stand-in bases: the schema operations and their
// atomicity, the statement operations, backup and restore around a step's work, the firm and
// dossier codes of a path, and the opening of the base a step updates.
#include "data/noyau/U_KWEDataBase.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/BancMAJBase.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The backup tests spell out names built on this one's stem, such as D_COMPTA.savscript and
// D_COMPTA.AOK, so a change here must be carried into those literals.
const QString KBaseMAJOutils = QStringLiteral("D_COMPTA.MDB");

// A step on the base of the bench, the engine's database open as the engine hands it.
class TEtapeMAJOutils : public TExecuterDB {
public:
    // The path is set before the base is opened because Ouvrir reads it back through Param().
    explicit TEtapeMAJOutils(const QString& Chemin)
    {
        SetParam(Chemin);
        Ouvrir();
    }
    void Ouvrir() { SetDB(TDAODBEngine::OpenDatabase(Param())); }
};

// The rows are chosen for the tests below. DOSSIER has no key, so it can hold ('A', '1') twice,
// which makes a later primary key on both codes impossible. One of its two labels is NULL and the
// other is not, which separates filling blanks from overwriting. Changing a row here changes
// expected values in several tests.
void CreerCabinetDossierMAJOutils(kwemaj::TBancMAJBase& Banc)
{
    Banc.CreerBase(KBaseMAJOutils, 1,
                   {QStringLiteral("CREATE TABLE CABINET (CAB_CODE TEXT(10) CONSTRAINT PrimaryKey PRIMARY KEY, CAB_NOM TEXT(50))"),
                    QStringLiteral("CREATE TABLE DOSSIER (CAB_CODE TEXT(10), DOS_CODE TEXT(10), DOS_LIB TEXT(50))"),
                    QStringLiteral("INSERT INTO CABINET VALUES ('A', 'Alpha')"), QStringLiteral("INSERT INTO CABINET VALUES ('B', 'Beta')"),
                    QStringLiteral("INSERT INTO DOSSIER VALUES ('A', '1', NULL)"), QStringLiteral("INSERT INTO DOSSIER VALUES ('A', '1', 'double')"),
                    QStringLiteral("CREATE TABLE CONTROLESECU (SOMME TEXT(20))"), QStringLiteral("INSERT INTO CONTROLESECU VALUES ('x')")});
}

TEST(MAJBaseOutils, AddedFieldsKeepExistingOnesAndTheDefaultMarker)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    {
        // The inner block destroys the step before the file is opened again, so the checks after
        // it read what reached the base and not the step's own view.
        TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
        etape.AjouterChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_SANS"), 12, QLatin1String(TExecuterDB::PasDeValeurParDefaut), true, false);
        etape.AjouterChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_UN"), 5, QStringLiteral("1"), false, false);
        // CAB_NOM exists already, so this call must leave its definition alone: the size stays 50
        // rather than 3, and the field stays optional.
        etape.AjouterChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_NOM"), 3, QStringLiteral("2"), false, true);
        // An absent table is passed over without an exception; a throw here would fail the test.
        etape.AjouterChamp(QStringLiteral("ABSENTE"), QStringLiteral("X"), 3, QStringLiteral("2"), false, true);
        TKWEDataBase sql;
        // From here the step has an SQL base as its target. The next AjouterChamp therefore leaves
        // the Jet file untouched, and IndiceTable answers -1 even for CABINET, which the Jet base
        // does hold.
        etape.SetDataBaseMAJ_SQL(&sql);
        etape.AjouterChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_SQL"), 3, QStringLiteral("2"), false, true);
        EXPECT_EQ(etape.IndiceTable(QStringLiteral("CABINET")), -1);
    }
    const TDAOTableDef t = TDAODBEngine::OpenDatabase(banc.Chemin(KBaseMAJOutils))->TableDef(QStringLiteral("CABINET"));
    // Two original fields plus CAB_SANS and CAB_UN make four; the calls for CAB_NOM, ABSENTE and
    // CAB_SQL add nothing here.
    ASSERT_EQ(t.Fields.size(), 4u);
    EXPECT_EQ(t.Fields[2].Name, QStringLiteral("CAB_SANS"));
    EXPECT_EQ(t.Fields[2].Size, 12);
    // PasDeValeurParDefaut is a marker meaning no default: its text must not end up stored as the
    // field's default value.
    EXPECT_TRUE(t.Fields[2].DefaultValue.isEmpty());
    EXPECT_EQ(t.Fields[3].DefaultValue, QStringLiteral("1"));
    EXPECT_FALSE(t.Fields[3].AllowZeroLength);
    EXPECT_EQ(t.Fields[1].Size, 50);
    EXPECT_FALSE(t.Fields[1].Required);
}

TEST(MAJBaseOutils, IndexesAreBuiltInTheGivenOrderAndARefusedPrimaryIndexChangesNothing)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
    // The relation is there so that the refused key further down can be shown to leave relations
    // in place as well as indexes and rows.
    etape.AjouterRelation(QStringLiteral("CABDOS"), QStringLiteral("CABINET"), QStringLiteral("DOSSIER"), QStringLiteral("CAB_CODE"),
                          QStringLiteral("CAB_CODE"));
    // The list names DOS_CODE first, the reverse of the column order in the table, so the check on
    // Fields proves that the given order is kept.
    etape.AjouterIndex(QStringLiteral("DOSSIER"), QStringLiteral("IDX_CAB_DOS"), QStringLiteral("DOS_CODE,CAB_CODE"), false);
    const TDAOTableDef avant = etape.DB()->TableDef(QStringLiteral("DOSSIER"));
    const auto relationsAvant = etape.DB()->Relations();
    ASSERT_EQ(etape.IndiceIndex(QStringLiteral("DOSSIER"), QStringLiteral("IDX_CAB_DOS")), 0);
    EXPECT_EQ(avant.Indexes[0].Fields, (QStringList{QStringLiteral("DOS_CODE"), QStringLiteral("CAB_CODE")}));
    EXPECT_FALSE(avant.Indexes[0].Primary);
    // The two rows of dossier 1 make the key refused.
    EXPECT_THROW(etape.AjouterIndex(QStringLiteral("DOSSIER"), QStringLiteral("PrimaryKey"), QStringLiteral("CAB_CODE,DOS_CODE"), true),
                 Exception);
    // The definition is read again after the refusal and compared with the one taken before it:
    // same number of indexes and fields, same relations, and still two rows.
    const TDAOTableDef apres = etape.DB()->TableDef(QStringLiteral("DOSSIER"));
    ASSERT_EQ(apres.Indexes.size(), avant.Indexes.size());
    EXPECT_EQ(apres.Indexes[0].Name, QStringLiteral("IDX_CAB_DOS"));
    EXPECT_EQ(apres.Fields.size(), avant.Fields.size());
    EXPECT_EQ(etape.DB()->Relations().size(), relationsAvant.size());
    EXPECT_EQ(banc.Lire(KBaseMAJOutils, QStringLiteral("SELECT COUNT(*) FROM DOSSIER")), QStringList{QStringLiteral("2")});
    etape.SupprimerIndex(QStringLiteral("DOSSIER"), QStringLiteral("IDX_CAB_DOS"));
    EXPECT_EQ(etape.IndiceIndex(QStringLiteral("DOSSIER"), QStringLiteral("IDX_CAB_DOS")), -1);
}

TEST(MAJBaseOutils, RelationsAreRemovedInOneDirectionOnly)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
    // With DOSSIER emptied, none of its rows can contradict R1 or R2; the label 'double', for
    // instance, matches no CAB_NOM.
    etape.DB()->Execute(QStringLiteral("DELETE * FROM DOSSIER"));
    etape.AjouterRelation(QStringLiteral("R1"), QStringLiteral("CABINET"), QStringLiteral("DOSSIER"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_CODE"));
    etape.AjouterRelation(QStringLiteral("R2"), QStringLiteral("CABINET"), QStringLiteral("DOSSIER"), QStringLiteral("CAB_NOM"), QStringLiteral("DOS_LIB"));
    // R3 joins the same two tables with their roles swapped, so it must survive the removal from
    // CABINET to DOSSIER.
    etape.AjouterRelation(QStringLiteral("R3"), QStringLiteral("DOSSIER"), QStringLiteral("CABINET"), QStringLiteral("DOS_CODE"), QStringLiteral("CAB_CODE"));
    const auto relations = etape.DB()->Relations();
    ASSERT_EQ(relations.size(), 3u);
    EXPECT_EQ(relations[0].Attributes, 4352);
    etape.SupprimerRelations(QStringLiteral("CABINET"), QStringLiteral("DOSSIER"));
    EXPECT_EQ(etape.IndiceRelation(QStringLiteral("R1")), -1);
    EXPECT_EQ(etape.IndiceRelation(QStringLiteral("R2")), -1);
    // R3 was third, at index 2; once R1 and R2 are gone it moves to index 0. Positions are not
    // stable across a removal.
    EXPECT_EQ(etape.IndiceRelation(QStringLiteral("R3")), 0);
}

TEST(MAJBaseOutils, StatementOperationsFillNullsAndResetTheSecurityTable)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    {
        TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
        // The second argument is an SQL expression and the third the field to fill. DOS_CODE is
        // unquoted, so the row with a NULL label receives its own code, '1', while 'double' stays.
        // A literal needs its own quotes, as in the next call, where the absent table is ignored.
        etape.RemplacerValeursNulles(QStringLiteral("DOSSIER"), QStringLiteral("DOS_CODE"), QStringLiteral("DOS_LIB"));
        etape.RemplacerValeursNulles(QStringLiteral("ABSENTE"), QStringLiteral("'x'"), QStringLiteral("X"));
        etape.ReinitialiserControleSecu();
        etape.RenommerChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_NOM"), QStringLiteral("CAB_LIB"));
        // The order of the two renames matters: CAB_LIB exists by now, so this one is dropped
        // without an error and CAB_CODE keeps its name, as the last query shows.
        etape.RenommerChamp(QStringLiteral("CABINET"), QStringLiteral("CAB_CODE"), QStringLiteral("CAB_LIB"));
    }
    EXPECT_EQ(banc.Lire(KBaseMAJOutils, QStringLiteral("SELECT DOS_LIB FROM DOSSIER ORDER BY DOS_LIB")),
              (QStringList{QStringLiteral("1"), QStringLiteral("double")}));
    EXPECT_EQ(banc.Lire(KBaseMAJOutils, QStringLiteral("SELECT SOMME FROM CONTROLESECU")), QStringList{QStringLiteral("123456789")});
    // Lire returns one string for each row, with the columns joined by a vertical bar.
    EXPECT_EQ(banc.Lire(KBaseMAJOutils, QStringLiteral("SELECT CAB_CODE, CAB_LIB FROM CABINET WHERE CAB_CODE = 'A'")),
              QStringList{QStringLiteral("A|Alpha")});
}

TEST(MAJBaseOutils, AFailedActionRestoresThisRunsBackupAndKeepsTheEarlierOne)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    // A backup left by an earlier failure, older than the base.
    ASSERT_TRUE(QFile::copy(banc.Chemin(KBaseMAJOutils), banc.Chemin(QStringLiteral("D_COMPTA.savscript"))));
    {
        // Gamma is added after the old copy was made, which tells the two backups apart: restoring
        // the old one would give A and B, restoring this run's gives A, B and C.
        auto db = TDAODBEngine::OpenDatabase(banc.Chemin(KBaseMAJOutils));
        db->Execute(QStringLiteral("INSERT INTO CABINET VALUES ('C', 'Gamma')"));
    }
    TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
    bool exclusive = false;
    try {
        // The action empties CABINET and then throws, so the rows found afterwards can come from
        // nothing but the restore. The flag starts false, so it also shows that the action ran,
        // with the base open in exclusive mode.
        etape.SauvegarderExecuter([&] {
            exclusive = etape.DB() && etape.DB()->Base().Exclusif();
            etape.DB()->Execute(QStringLiteral("DELETE * FROM CABINET"));
            throw EGestion(QStringLiteral("action en échec"));
        });
        ADD_FAILURE() << "no error";
    } catch (const EExecuterDB& e) {
        // The error is wrapped: the message opens with the routine and the path of the base, and
        // ends with the text of the action's own exception.
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("TExecuterDB.SauvegarderExecuter: Erreur lors de l'exécution de la procédure de mise à jour sur le fichier \"") +
            banc.Chemin(KBaseMAJOutils) + QStringLiteral("\".\r\n")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("action en échec")));
    }
    EXPECT_TRUE(exclusive);
    // The step holds no open base after SauvegarderExecuter, whether the action failed or, as in
    // the next test, succeeded. A caller that goes on must open it again.
    EXPECT_EQ(etape.DB(), nullptr);
    EXPECT_EQ(banc.Lire(KBaseMAJOutils, QStringLiteral("SELECT CAB_CODE FROM CABINET ORDER BY CAB_CODE")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_TRUE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.savscript"))));
    const QStringList datees = QDir(banc.Rep()).entryList({QStringLiteral("D_COMPTA.savscript.*")});
    // The plain name was taken, so this run's backup went under the same name with a further
    // suffix, and it stays on disk after the restore. The pattern's last dot keeps the older file
    // out of the count.
    EXPECT_EQ(datees.size(), 1);
}

TEST(MAJBaseOutils, ASuccessfulActionRemovesTheBackup)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    TEtapeMAJOutils etape(banc.Chemin(KBaseMAJOutils));
    etape.SauvegarderExecuter([&] { etape.AjouterIndex(QStringLiteral("DOSSIER"), QStringLiteral("IDX"), QStringLiteral("DOS_CODE"), false); });
    EXPECT_EQ(etape.DB(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.savscript"))));
    EXPECT_TRUE(QFileInfo::exists(banc.Chemin(QStringLiteral("D_COMPTA.AOK"))));
    // The base is opened afresh from its path, which proves that the index was kept in the file
    // and not undone with the backup's removal.
    EXPECT_EQ(TDAODBEngine::OpenDatabase(banc.Chemin(KBaseMAJOutils))->TableDef(QStringLiteral("DOSSIER")).IndiceIndex(QStringLiteral("IDX")), 0);
    // A backup that exists already is not overwritten.
    kwetest::WriteFile(banc.Chemin(QStringLiteral("ancienne.sav")), "ancienne");
    // The call still answers true when it keeps the older file, so true does not mean that a new
    // copy was made.
    EXPECT_TRUE(etape.Sauvegarder(banc.Chemin(QStringLiteral("ancienne.sav"))));
    EXPECT_EQ(kwetest::ReadFile(banc.Chemin(QStringLiteral("ancienne.sav"))), QByteArray("ancienne"));
    // The two calls treat a missing file differently: there is nothing to restore from, which is a
    // failure, whereas a backup to delete that is already gone counts as success.
    EXPECT_FALSE(etape.Restaurer(banc.Chemin(QStringLiteral("absente.sav"))));
    EXPECT_TRUE(etape.SupprimerSauvegarde(banc.Chemin(QStringLiteral("absente.sav"))));
}

// Fichier is the input path and the two fields after it are the codes expected from it. Nom labels
// the case, and GoogleTest accepts just letters, digits and underscores there, without duplicates.
struct CasCabinetDossierMAJOutils {
    const char* Nom;
    const char* Fichier;
    const char* Cabinet;
    const char* Dossier;
};
KWE_CAS_NOMME(CasCabinetDossierMAJOutils, Nom)

class MAJBaseOutilsCodes : public ::testing::TestWithParam<CasCabinetDossierMAJOutils> {};

TEST_P(MAJBaseOutilsCodes, ComeFromTheFolderOfTheBase)
{
    // Both outputs start with a text that no case expects, so a code left unset fails the
    // comparison.
    QString cabinet = QStringLiteral("avant"), dossier = QStringLiteral("avant");
    ExtraireCabinetDossier(QString::fromUtf8(GetParam().Fichier), cabinet, dossier);
    EXPECT_EQ(cabinet, QString::fromUtf8(GetParam().Cabinet));
    EXPECT_EQ(dossier, QString::fromUtf8(GetParam().Dossier));
}

// The codes come from the last folder, with either kind of slash and with or without a file name
// after it. Without a blank, "A12345" gives "A" and "12345". With blanks the first one separates,
// so "ABC 1 2" gives "ABC" and "1 2". Doubled final slashes are ignored.
INSTANTIATE_TEST_SUITE_P(
    Chemins, MAJBaseOutilsCodes,
    ::testing::Values(CasCabinetDossierMAJOutils{"antislash", "C:\\KWE\\DOSSIERS\\A12345\\D_COMPTA.MDB", "A", "12345"},
                      CasCabinetDossierMAJOutils{"blanc", "C:\\KWE\\DOSSIERS\\ABC 12345\\D_COMPTA.MDB", "ABC", "12345"},
                      CasCabinetDossierMAJOutils{"dossier_et_antislash", "C:\\KWE\\DOSSIERS\\A12345\\", "A", "12345"},
                      CasCabinetDossierMAJOutils{"barre", "/srv/kwe/DOSSIERS/A12345/D_COMPTA.MDB", "A", "12345"},
                      CasCabinetDossierMAJOutils{"barres_finales", "/srv/kwe/DOSSIERS/ABC 1 2//", "ABC", "1 2"}),
    kwetest::NomDuCas());

TEST(MAJBaseOutils, AStepOpensItsBaseUnderItsOwnNameAndFreesIt)
{
    kwemaj::TBancMAJBase banc;
    CreerCabinetDossierMAJOutils(banc);
    QStringList liaisons;
    // The first function serves steps on a common base and the second those on a dossier's base.
    // Each records its call, then attaches a Jet engine to the base it receives; the second can
    // refuse by returning false.
    DefinirLiaisonsBasesMAJ(
        [&liaisons](TKWEDataBase* Base, const QString& Fichier, const QString& Cabinet, const QString& Dossier) {
            liaisons << Base->Name() + QLatin1Char('|') + Cabinet + QLatin1Char('|') + Dossier;
            Base->CreerMoteur(tmkJet, Fichier);
        },
        [&liaisons](const QString& Cabinet, const QString& Dossier, TKWEDataBase* Base, const QString& Fichier) {
            liaisons << QStringLiteral("dossier ") + Base->Name() + QLatin1Char('|') + Cabinet + QLatin1Char('|') + Dossier;
            // The refusal comes before an engine is created, so the R12 folder used below needs no
            // base file in it.
            if (Cabinet == QLatin1String("R"))
                return false;
            Base->CreerMoteur(tmkJet, Fichier);
            return true;
        });
    QString nom;
    int lignes = -1;
    ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), banc.Chemin(KBaseMAJOutils), TLiaisonEtapeMAJ::Commune, [&](TKWEDataBase& Base) {
        nom = Base.Name();
        // Executer returns the number of rows changed, here the two of CABINET; the starting value
        // of -1 would remain if the action had not run.
        lignes = Base.Executer(QStringLiteral("UPDATE CABINET SET CAB_NOM = 'x'"));
    });
    EXPECT_EQ(nom, QStringLiteral("DB_MAJ_D_COMPTA"));
    EXPECT_EQ(lignes, 2);
    // The base can be found by name just while the step runs; a null answer here shows that it was
    // released and its name freed.
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_MAJ_D_COMPTA")), nullptr);
    QDir(banc.Rep()).mkpath(QStringLiteral("R12"));
    const QString refuse = banc.Rep() + QStringLiteral("/R12/D_COMPTA.MDB");
    try {
        // The folder R12 yields cabinet R and dossier 12, which the second function refuses. The
        // action must then not run, and the refusal must reach the caller as an exception naming
        // the path.
        ExecuterEtapeSurBase(QStringLiteral("D_COMPTA"), refuse, TLiaisonEtapeMAJ::Dossier, [](TKWEDataBase&) { ADD_FAILURE(); });
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur de connexion à la base %1 !").arg(refuse));
    }
    // Each route was taken once, in this order. The common one receives empty codes, hence the two
    // bars with nothing after them.
    EXPECT_EQ(liaisons, (QStringList{QStringLiteral("DB_MAJ_D_COMPTA||"), QStringLiteral("dossier DB_MAJ_D_COMPTA|R|12")}));
}

}   // namespace
