// The structure description file: its sections, the lookups made in it, and the fields, indexes,
// defaults and sizes that datasets take from it.
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

using namespace daltest;

namespace {

// Asks questions of the description that BaseTest has loaded and changes it at run time through
// the Ajouter and Supprimer calls. Table names are given in either case on purpose, since lookups
// do not depend on it.
class Structure : public BaseTest {};

TEST_F(Structure, VersionClesCompteurEtTables)
{
    EXPECT_EQ(Base->NumVersionFichierStruct, 42);
    // The table is asked for in lower case. The key columns come back as one text joined by
    // semicolons, in key order and without a trailing semicolon.
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("facture")), QStringLiteral("CLI_CODE;FAC_NUM"));
    EXPECT_EQ(Base->ObtenirIndexClePrimaire(QStringLiteral("CLIENT")), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(Base->ObtenirChampAutoInc(QStringLiteral("PARAM")), QStringLiteral("PAR_ID"));
    // A table without an auto-increment column answers an empty string, not an exception, so
    // callers test for emptiness.
    EXPECT_EQ(Base->ObtenirChampAutoInc(QStringLiteral("CLIENT")), QString());
    EXPECT_TRUE(Base->ExisteIndexUnique(QStringLiteral("PARAM")));
    EXPECT_FALSE(Base->ExisteIndexUnique(QStringLiteral("CLIENT")));
    EXPECT_EQ(Base->ListeTables().Count(), 5);
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("FACTURE"), QStringLiteral("FAC_DATE")), ftDateTime);
    // Lower-case values are stored upper-cased.
    EXPECT_TRUE(Base->StructureChampExiste(QStringLiteral("CLI_NOM"), QStringLiteral("CLIENT")));
    EXPECT_TRUE(Base->ChaineVideAutorisee(QStringLiteral("CLIENT"), QStringLiteral("CLI_NOM")));
    EXPECT_FALSE(Base->ChaineVideAutorisee(QStringLiteral("CLIENT"), QStringLiteral("CLI_CODE")));
    // An unknown column answers true to both questions, empty string allowed and null forbidden.
    // Neither answer therefore proves that the column exists; StructureChampExiste is the call for
    // that.
    EXPECT_TRUE(Base->ChaineVideAutorisee(QStringLiteral("CLIENT"), QStringLiteral("ABSENT")));
    EXPECT_TRUE(Base->NullInterdit(QStringLiteral("CLIENT"), QStringLiteral("ABSENT")));
    // The type lookup is stricter than the two questions above: it has no neutral answer for an
    // unknown column, so it throws a message that starts with the column name.
    try {
        Base->ObtenirTypeChamp(QStringLiteral("CLIENT"), QStringLiteral("ABSENT"));
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ABSENT: type de champ non trouvé !"));
    }
}

TEST_F(Structure, LigneDIndexEtRechercheParSousChaine)
{
    TKWEMemTable& idx = *Base->TableIndex();
    // A search on several columns takes their names joined by semicolons and a vector of values in
    // the same order.
    ASSERT_TRUE(idx.Locate(QStringLiteral("TABLE;INDEX"), Variant(std::vector<Variant>{Variant("CLIENT"), Variant("IDX_NOM")}), 0));
    EXPECT_EQ(idx.FieldByName("CHAMPS")->AsString(), QStringLiteral("CLI_NOM;CLI_ACTIF"));
    // Directions follow the order of CHAMPS: A goes with CLI_NOM and D with CLI_ACTIF.
    EXPECT_EQ(idx.FieldByName("TRI")->AsString(), QStringLiteral("A;D;"));
    // The key test is a substring test: a column named inside a key column answers true.
    EXPECT_TRUE(Base->ChampClePrimaire(QStringLiteral("FACTURE"), QStringLiteral("FAC_NUM")));
    // The key of FACTURE is "CLI_CODE;FAC_NUM", and "NUM" occurs inside that text, hence true
    // although no column has that name.
    EXPECT_TRUE(Base->ChampClePrimaire(QStringLiteral("FACTURE"), QStringLiteral("NUM")));
    EXPECT_FALSE(Base->ChampClePrimaire(QStringLiteral("FACTURE"), QStringLiteral("FAC_DATE")));
    // CLI_CODE is VARCHAR everywhere, FAC_NUM INTEGER: neither is Boolean; CLI_ACTIF is.
    EXPECT_TRUE(Base->ChampBoolean(QStringLiteral("CLI_ACTIF")));
    // A name with no row in the description is not Boolean, so the answer is false without an
    // error.
    EXPECT_FALSE(Base->ChampBoolean(QStringLiteral("ABSENT")));
}

TEST_F(Structure, ChampBooleanFauxQuandUnAutreTypeExiste)
{
    // ChampBoolean takes no table name: it considers the column wherever it is described, and one
    // row of another type is enough to make it false. This row adds an integer CLI_ACTIF under
    // AUTRE beside the Boolean one of CLIENT.
    Base->AjouterStructureTable(QStringLiteral("autre"), QStringLiteral("CLI_ACTIF"), 4, ftInteger, false, false);
    EXPECT_FALSE(Base->ChampBoolean(QStringLiteral("CLI_ACTIF")));
    EXPECT_EQ(Base->ObtenirTypeChamp(QStringLiteral("AUTRE"), QStringLiteral("CLI_ACTIF")), ftInteger);
    // A size of four digits is kept whole.
    Base->AjouterStructureTable(QStringLiteral("autre"), QStringLiteral("LONG"), 1000, ftString, true, false);
    TFieldType type = ftUnknown;
    // Type and size are output arguments. They start at values that differ from the expected ones,
    // so the 1000 can only come from the lookup.
    int taille = 0;
    ASSERT_TRUE(Base->RenseignerInfosChamp(QStringLiteral("AUTRE"), QStringLiteral("LONG"), type, taille));
    EXPECT_EQ(taille, 1000);
    // Removing the table takes its integer CLI_ACTIF away, and the next line gets the first answer
    // back. The lookup must therefore follow the current rows and not keep an earlier result.
    Base->SupprimerStructureTable(QStringLiteral("AUTRE"));
    EXPECT_TRUE(Base->ChampBoolean(QStringLiteral("CLI_ACTIF")));
    // Not every field type can be described: ftTime is refused with an exception.
    EXPECT_THROW(Base->AjouterStructureTable(QStringLiteral("X"), QStringLiteral("Y"), 0, ftTime, true, true),
                 TKWEDALException);
}

struct CasFichier {
    std::string Nom;
    QByteArray Contenu;
    // The expected return value, where -1 means that no version could be read.
    int Version;
};
KWE_CAS_NOMME(CasFichier, Nom)

class FichierStructure : public ::testing::TestWithParam<CasFichier> {};

TEST_P(FichierStructure, Version)
{
    // The loader is static and needs no base, but its two tables must first be given their columns
    // and then be opened, in that order, before it can add rows to them.
    TKWEMemTable s, i;
    TKWEDataBase::InitialiserTableStruct(s);
    TKWEDataBase::InitialiserTableIndex(i);
    s.Open();
    i.Open();
    TStringList tables;
    // The caller does the splitting into lines. The cases use a bare line feed, so no carriage
    // return is left at the end of a line.
    EXPECT_EQ(TKWEDataBase::ChargerFichierStruct(QString::fromUtf8(GetParam().Contenu).split(QLatin1Char('\n')), s, i, tables),
              GetParam().Version);
}

// A version that is not a number and a missing header both give -1, even when field lines or an
// index section are present. The empty text still reaches the loader as a list of one empty line,
// because split keeps empty parts.
INSTANTIATE_TEST_SUITE_P(Versions, FichierStructure,
                         ::testing::Values(CasFichier{"VersionLue", "#STRUCTURE VERSION: 7\nT;C;VARCHAR;5;O;N;", 7},
                                           CasFichier{"VersionQuiNEstPasUnNombre", "#STRUCTURE VERSION: sept\n", -1},
                                           CasFichier{"SansSectionStructure", "T;C;VARCHAR;5;O;N;\n#INDEX\n", -1},
                                           CasFichier{"FichierVide", "", -1}),
                         NomDuCas());

TEST(NomFichierStructure, DeduitDuNomDeLaBase)
{
    TKWEDataBase b;
    // The folder and the extension are dropped, then DB_ is put in front and .STRUCT behind:
    // D_COMPTA2024 gives DB_D_COMPTA2024.STRUCT. The second name already starts with DB_, and the
    // prefix is not doubled.
    b.SetDatabaseName(QStringLiteral("C:\\Compta\\D_COMPTA2024.mdb"));
    EXPECT_EQ(b.NomFichierStruct(), QStringLiteral("DB_D_COMPTA2024.STRUCT"));
    b.SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
    EXPECT_EQ(b.NomFichierStruct(), QStringLiteral("DB_C_COMMUN.STRUCT"));
}

TEST(NomFichierStructure, PrefixeAjouteQuandLeFichierNEstPasTrouve)
{
    QTemporaryDir d;
    TKWEDataBase b;
    // The folder is given with its final slash, and the paths expected below contain only one.
    b.SetRepertoireStructure(d.path() + QStringLiteral("/"));
    b.SetNomFichierStruct(QStringLiteral("PAIE.STRUCT"));
    kwetest::WriteFile(d.path() + QStringLiteral("/PAIE.STRUCT"), "#STRUCTURE VERSION: 3\n");
    // The name exactly as set is tried first, and it is kept while that file exists.
    EXPECT_EQ(b.CheminFichierStruct(), d.path() + QStringLiteral("/PAIE.STRUCT"));
    QFile::remove(d.path() + QStringLiteral("/PAIE.STRUCT"));
    // With the file gone, the path falls back to the prefixed name, although no file of that name
    // exists either. The result shows where the file is expected, not that it is there.
    EXPECT_EQ(b.CheminFichierStruct(), d.path() + QStringLiteral("/DB_PAIE.STRUCT"));
    // The fallback also shows in the name: after that call NomFichierStruct answers the prefixed
    // form, not the one that was set. Asking for the path can thus change what the base reports
    // later.
    EXPECT_EQ(b.NomFichierStruct(), QStringLiteral("DB_PAIE.STRUCT"));
}

TEST(NomFichierStructure, FichierAbsentDonneDesTablesVides)
{
    QTemporaryDir d;
    // Declared before the base, which holds its address, so that it is destroyed after it.
    TMoteurEnregistreur m;
    TKWEDataBase b;
    b.SetDatabaseName(QStringLiteral("DB_ABSENTE"));
    b.SetRepertoireStructure(d.path());
    b.SetMoteur(&m);
    // Open succeeds without a structure file; the version of -1 is how a caller can tell.
    b.Open();
    EXPECT_EQ(b.NumVersionFichierStruct, -1);
    EXPECT_EQ(b.TableStruct()->RecordCount(), 0);
}

// ---- Fields, indexes and defaults ----

class ChampsDeStructure : public BaseTest {
protected:
    // A query dataset on a table, its fields built from the structure.
    std::unique_ptr<TKWEQuery> Table(const char* table)
    {
        auto q = Requete(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        // Without a list of names, every column described for the table gets a field. Tests that
        // want only some of them call CreerChampsPersistantsTable themselves with a list.
        Base->CreerChampsPersistantsTable(*q);
        return q;
    }
};

TEST_F(ChampsDeStructure, TypesTaillesEtOrdreDuFichier)
{
    auto q = Table("CLIENT");
    ASSERT_EQ(q->FieldCount(), 6);
    EXPECT_EQ(q->Fields()[0]->FieldName(), QStringLiteral("CLI_CODE"));
    EXPECT_EQ(q->Fields()[0]->DataType(), ftString);
    EXPECT_EQ(q->Fields()[0]->Size(), 10);
    // A VARCHAR of 256 becomes a wide memo field of that size.
    EXPECT_EQ(q->FieldByName("CLI_NOTE")->DataType(), ftWideMemo);
    EXPECT_EQ(q->FieldByName("CLI_NOTE")->Size(), 256);
    EXPECT_EQ(q->FieldByName("CLI_ACTIF")->DataType(), ftBoolean);
    // A table missing from the description is an error, not a dataset without fields.
    auto absente = Requete(QStringLiteral("SELECT * FROM ABSENTE"));
    EXPECT_THROW(Base->CreerChampsPersistantsTable(*absente), TKWEDALException);
}

TEST_F(ChampsDeStructure, ColonnesDesIndexPresentesDansLeJeu)
{
    auto q = Requete(QStringLiteral("SELECT * FROM PARAM"));
    // Only PAR_ACTIF gets a field at first. The index list then names just that column, since it
    // is limited to the fields the dataset has.
    Base->CreerChampsPersistantsTable(*q, QStringList{QStringLiteral("PAR_ACTIF")});
    EXPECT_EQ(Base->ObtenirListeChampsIndex(*q), QStringList{QStringLiteral("PAR_ACTIF")});
    // Adds the index columns still missing, as hidden fields. PAR_ID becomes available to the
    // unique key without appearing to the user, and it comes first in the key list although its
    // field was added second.
    Base->AjouterChampsIndexInvisible(*q);
    EXPECT_EQ(Base->ObtenirListeCleUnique(*q), (QStringList{QStringLiteral("PAR_ID"), QStringLiteral("PAR_ACTIF")}));
    EXPECT_FALSE(q->FieldByName("PAR_ID")->Visible());
}

TEST_F(ChampsDeStructure, ChampsDuMoteurSQLite)
{
    // The engine must be changed before the fields are built, because it decides which field
    // classes are created.
    Ouvrir(QStringLiteral("SQLite"));
    auto q = Table("LIGNE");
    // The dynamic cast checks the class of the object; a field's DataType would not tell the
    // SQLite classes from the ordinary ones.
    EXPECT_NE(dynamic_cast<TIntegerFieldSQLite*>(q->FieldByName("FAC_NUM")), nullptr);
    Base->CreerChamp(*q, ftWideMemo, QStringLiteral("M"), QStringLiteral("M"), 0, true, false);
    EXPECT_NE(dynamic_cast<TWideMemoFieldSQLite*>(q->FieldByName("M")), nullptr);
}

TEST_F(ChampsDeStructure, DefautsDeLaStructure)
{
    auto q = Table("CLIENT");
    auto f = Requete(QStringLiteral("SELECT * FROM FACTURE"));
    Base->CreerChampsPersistantsTable(*f);
    // The default expressions are set by this separate step; building the fields is not enough.
    Base->AjouterValeursParDefaut(*q);
    Base->AjouterValeursParDefaut(*f);
    EXPECT_EQ(q->FieldByName("CLI_ACTIF")->DefaultExpression(), QStringLiteral("True"));   // "vrai"
    EXPECT_EQ(q->FieldByName("CLI_CODE")->DefaultExpression(), QStringLiteral("NULL"));    // empty
    EXPECT_EQ(q->FieldByName("CLI_NOM")->DefaultExpression(), QString());                  // ""
    EXPECT_EQ(q->FieldByName("CLI_VILLE")->DefaultExpression(), QStringLiteral("Paris"));
    EXPECT_EQ(f->FieldByName("FAC_DATE")->DefaultExpression(), QStringLiteral("NULL"));
    // A Boolean column described without a default gets "False", where FAC_DATE, of a date type,
    // gets "NULL". The row is added after q was built, so a new dataset is needed to obtain a
    // field for it.
    Base->AjouterStructureTable(QStringLiteral("CLIENT"), QStringLiteral("CLI_DRAPEAU"), 1, ftBoolean, false, false);
    auto c = Table("CLIENT");
    Base->AjouterValeursParDefaut(*c);
    EXPECT_EQ(c->FieldByName("CLI_DRAPEAU")->DefaultExpression(), QStringLiteral("False"));
}

TEST_F(ChampsDeStructure, DefautNullLaisseLeChampNul)
{
    // A new record of a numeric or text field whose default is "NULL" stays null: no error, and
    // no text "NULL".
    auto f = Requete(QStringLiteral("SELECT * FROM FACTURE"));
    Base->CreerChampsPersistantsTable(*f);
    Base->AjouterValeursParDefaut(*f);
    // The engine answers every statement with an empty result, so Open finds no rows and the
    // appended record is the only one.
    Moteur->Repondre = [](const QString&) { return TResultat{}; };
    f->SetRequestLive(true);
    f->Open();
    // The new record is where the default expressions are applied. If "NULL" were taken as a plain
    // value, the integer and date fields could not convert it and CLI_CODE would hold four
    // letters.
    f->Append();
    EXPECT_TRUE(f->FieldByName("FAC_NUM")->IsNull());
    EXPECT_TRUE(f->FieldByName("FAC_DATE")->IsNull());
    EXPECT_TRUE(f->FieldByName("CLI_CODE")->IsNull());
    // Drops the record without posting it.
    f->Cancel();
}

TEST_F(ChampsDeStructure, IndexDescendantsPrimairesEtUniques)
{
    auto q = Table("CLIENT");
    // The last argument chooses whether uniqueness is passed on to the index definitions: with
    // false the primary key has ixPrimary alone.
    Base->AjouterIndex(*q, QString(), false);
    const TIndexDef* nom = q->IndexDefs().Find(QStringLiteral("IDX_NOM"));
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->DescFields, QString());   // "D" on a Boolean column is ignored
    EXPECT_EQ(q->IndexDefs().Find(QStringLiteral("PrimaryKey"))->Options, int(ixPrimary));
    auto f = Requete(QStringLiteral("SELECT * FROM FACTURE"));
    Base->CreerChampsPersistantsTable(*f);
    Base->AjouterIndex(*f, QString(), true);
    // The key is CLI_CODE;FAC_NUM, and only the columns sorted in descending order are listed
    // here. One such column is enough to set ixDescending for the whole index.
    EXPECT_EQ(f->IndexDefs().Find(QStringLiteral("PrimaryKey"))->DescFields, QStringLiteral("FAC_NUM"));
    EXPECT_EQ(f->IndexDefs().Find(QStringLiteral("PrimaryKey"))->Options, int(ixPrimary | ixUnique | ixDescending));
    auto p = Table("PARAM");
    Base->AjouterIndex(*p, QString(), false);
    EXPECT_EQ(p->IndexDefs().Find(QStringLiteral("UNQ_ACTIF"))->Options, 0);
    // A second dataset on the same table, so that the definitions added with false do not mix with
    // those added with true. UNQ_ACTIF goes from no option at all to ixUnique.
    auto p2 = Table("PARAM");
    Base->AjouterIndex(*p2, QString(), true);
    EXPECT_EQ(p2->IndexDefs().Find(QStringLiteral("UNQ_ACTIF"))->Options, int(ixUnique));
}

TEST_F(ChampsDeStructure, ChampsCachesEtTailles)
{
    auto q = Requete(QStringLiteral("SELECT * FROM LIGNE"));
    // Column names in the list may be in lower case, and only that one field is created.
    Base->CreerChampsPersistantsTable(*q, QStringList{QStringLiteral("lig_montant")});
    Base->AjouterChampsClePrimaireInvisible(*q);
    // One field was asked for, so the other three are key columns added by the call above. They
    // are hidden, as LIG_NUM shows.
    EXPECT_EQ(q->FieldCount(), 4);
    EXPECT_FALSE(q->FieldByName("LIG_NUM")->Visible());
    // A listed column that the table does not have is refused and not skipped.
    EXPECT_THROW(Base->CreerChampsPersistantsTable(*q, QStringList{QStringLiteral("ABSENT")}), TKWEDALException);
    auto j = Requete(QStringLiteral("SELECT * FROM JOURNAL"));
    // The call throws on JOURNAL and does not leave the dataset silently without key fields.
    EXPECT_THROW(Base->AjouterChampsClePrimaireInvisible(*j), TKWEDALException);

    auto c = Table("CLIENT");
    // The description gives 10 for CLI_CODE. With false the wrong size of 5 is reported by an
    // exception; with true it is replaced, and the field is back to 10.
    c->FieldByName("CLI_CODE")->SetSize(5);
    EXPECT_THROW(Base->AttribuerTailleChamps(*c, false), TKWEDALException);
    Base->AttribuerTailleChamps(*c, true);
    EXPECT_EQ(c->FieldByName("CLI_CODE")->Size(), 10);
    // CLI_NOM2 is of the calculated kind, and the name check that follows accepts it.
    c->AddField(QStringLiteral("CLI_NOM2"), ftString, 5, fkCalculated);
    Base->VerifierNomChampsCalcule(*c);
    // Added without a kind, so not as a calculated field. The call with true, which corrected a
    // size above, now throws: correction does not extend to a field the description cannot size.
    c->AddField(QStringLiteral("CLI_VILLE2"), ftString, 5);
    EXPECT_THROW(Base->AttribuerTailleChamps(*c, true), TKWEDALException);
}

}   // namespace
