// The query dataset: tables named by a statement, parameters written in as literals, opening
// through the engine, action statements and the write-back of a live query.
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/rtl/SysUtils.h"

using namespace daltest;

namespace {

struct CasTables {
    std::string Nom;
    QString Requete;
    QString Tables;          // NomTable(true)
    bool Refuse = false;     // "Aucune table n'a été identifiée dans la requête !"
};
KWE_CAS_NOMME(CasTables, Nom)

class ExtractionTables : public BaseTest, public ::testing::WithParamInterface<CasTables> {};

TEST_P(ExtractionTables, TablesDeLaRequete)
{
    TKWEQuery q;
    q.SetDataBase(Base.get());
    if (GetParam().Refuse) {
        try {
            q.ExtraireTables(GetParam().Requete);
            FAIL();
        } catch (const TKWEDALException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Aucune table n'a été identifiée dans la requête !"));
        }
        return;
    }
    q.SetSQL(GetParam().Requete);
    EXPECT_EQ(q.NomTable(true), GetParam().Tables);
}

INSTANTIATE_TEST_SUITE_P(
    Requetes, ExtractionTables,
    ::testing::Values(
        CasTables{"JointureListeLesDeuxTables",
                  "SELECT A.X FROM CLIENT A INNER JOIN FACTURE B ON A.CLI_CODE = B.CLI_CODE WHERE A.X = 1", "CLIENT,FACTURE"},
        CasTables{"NomSeulGardeSaCasse", "SELECT * FROM client", "client"},
        CasTables{"AliasEcarte", "SELECT * FROM CLIENT C", "CLIENT"},
        CasTables{"AliasSurTableInconnueRefuse", "SELECT * FROM INCONNUE C", "", true},
        CasTables{"InsertAvecColonnes", "INSERT INTO CLIENT (CLI_CODE) VALUES (1)", "CLIENT"},
        CasTables{"InsertSansColonnes", "INSERT INTO CLIENT VALUES (1)", "CLIENT"},
        // Named as "INSERT INTO" names it, whether the structure knows the table or not.
        CasTables{"InsertIgnoreCommeInsert", "INSERT IGNORE INTO AUTRE (X) VALUES (:X)", "AUTRE"},
        CasTables{"Update", "UPDATE CLIENT SET CLI_NOM = 1", "CLIENT"},
        CasTables{"Delete", "DELETE FROM CLIENT", "CLIENT"},
        CasTables{"CreationDIndex", "CREATE INDEX I ON CLIENT (CLI_NOM)", "CLIENT"},
        CasTables{"DropTable", "DROP TABLE CLIENT", "CLIENT"},
        CasTables{"ShowSansTable", "SHOW TABLES", ""},
        CasTables{"LastInsertId", "SELECT LAST_INSERT_ID()", "LAST_INSERT_ID"},
        CasTables{"LimitJamaisPriseCommeTable", "SELECT * FROM CLIENT LIMIT 5", "CLIENT"},
        CasTables{"RequeteSurPlusieursLignes", "SELECT *\r\nFROM\r\nCLIENT\r\nWHERE CLI_NOM = 'a\r\nb'", "CLIENT"}),
    NomDuCas());

class Requete : public BaseTest {
protected:
    void SetUp() override
    {
        BaseTest::SetUp();
        Moteur->Repondre = [](const QString&) {
            return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}, {"CLI_NOTE", ftWideMemo}},
                             {{"C1", "Dupont", "note"}, {"C2", "Martin", ""}}};
        };
    }
};

TEST_F(Requete, NomTableSurPlusieursTables)
{
    auto q = Requete::BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT A, FACTURE B"));
    EXPECT_THROW(q->NomTable(false), TKWEDALException);
    EXPECT_THROW(q->SetRequestLive(true), TKWEDALException);
    EXPECT_THROW(q->ExtraireTables(QStringLiteral("MERGE INTO CLIENT")), TKWEDALException);
}

// The statement set as one text, then put on one line to be sent: its line ends outside the
// quoted texts and names become blanks, a text keeps its own bytes (a lone line feed, the
// characters "£¤") whatever a comment or a name before it holds.
struct CasLigneRequete {
    std::string Nom;
    QString Requete;
    QString Envoyee;
};
KWE_CAS_NOMME(CasLigneRequete, Nom)

class LigneDeLaRequete : public ::testing::TestWithParam<CasLigneRequete> {};

TEST_P(LigneDeLaRequete, TextesGardesTelsQuels)
{
    TKWEQuery q;
    q.SetSQL(GetParam().Requete);
    EXPECT_EQ(q.ObtenirTexteRequete(), GetParam().Envoyee);
}

INSTANTIATE_TEST_SUITE_P(
    Requetes, LigneDeLaRequete,
    ::testing::Values(
        CasLigneRequete{"LigneCoupeeHorsDesLitteraux", "SELECT *\r\nFROM T\r\nWHERE A = 'x\r\ny'", "SELECT * FROM T WHERE A = 'x\r\ny'"},
        CasLigneRequete{"SautDeLigneSeulDansUnTexte", "SELECT *\nFROM T WHERE A = \"x\ny\" OR A = 'z\n'",
                        "SELECT * FROM T WHERE A = \"x\ny\" OR A = 'z\n'"},
        CasLigneRequete{"RetourChariotSeul", "SELECT * FROM T WHERE A = 'x\ry'\r", "SELECT * FROM T WHERE A = 'x\ry'"},
        CasLigneRequete{"MarqueDansUnTexte", "SELECT * FROM T WHERE A = 'a£¤b'", "SELECT * FROM T WHERE A = 'a£¤b'"},
        CasLigneRequete{"ApostropheDansUnCommentaire", "SELECT * /* l'essai */ FROM T\r\nWHERE A = 'x\r\ny'",
                        "SELECT * /* l'essai */ FROM T WHERE A = 'x\r\ny'"},
        CasLigneRequete{"ApostropheDansUnNom", "SELECT [l'a]\nFROM T WHERE A = 'x\ny'", "SELECT [l'a] FROM T WHERE A = 'x\ny'"}),
    NomDuCas());

TEST_F(Requete, ParametresRendusEnLitteraux)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT WHERE CLI_CODE = :CODE OR CLI_CODE = :CODE2 "
                                               "OR CLI_NOM = :NOM OR CLI_PLAFOND > :PLAF OR CLI_ACTIF = :ACT"));
    ASSERT_EQ(q->GetParamsCount(), 5);
    q->ParamByName(QStringLiteral("CODE")).SetAsString(QStringLiteral(":CODE2"));
    q->ParamByName(QStringLiteral("CODE2")).SetAsString(QStringLiteral("C2"));
    q->ParamByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("dit \"oui\" ' OR 1=1"));
    q->ParamByName(QStringLiteral("PLAF")).SetAsCurrency(StrToCurr(QStringLiteral("1234,5")));
    EXPECT_THROW(q->RequeteAvecParametres(), TKWEDALException);   // ACT has no type
    q->ParamByName(QStringLiteral("ACT")).SetAsBoolean(true);
    // Each placeholder is replaced as a whole name, once, and a value never becomes SQL.
    EXPECT_EQ(q->RequeteAvecParametres(),
              QStringLiteral("SELECT * FROM CLIENT WHERE CLI_CODE = \":CODE2\" OR CLI_CODE = \"C2\" "
                             "OR CLI_NOM = \"dit \"\"oui\"\" ' OR 1=1\" OR CLI_PLAFOND > 1234.5 OR CLI_ACTIF = TRUE"));
}

TEST_F(Requete, OuvertureParLeMoteurEtChampsCrees)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT WHERE CLI_CODE = :C"));
    q->ParamByName(QStringLiteral("C")).SetAsString(QStringLiteral("C1"));
    q->Open();
    EXPECT_EQ(Moteur->Requetes(), QStringList({QStringLiteral("SELECT * FROM CLIENT WHERE CLI_CODE = \"C1\"")}));
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("CLI_NOM")->AsString(), QStringLiteral("Dupont"));
    EXPECT_FALSE(q->OperationInterneEnCours);
    q->Close();
    EXPECT_EQ(q->FieldCount(), 0);   // fields made at open go at close
}

TEST_F(Requete, PremiereLigneAvecSesChampsCalculesDesLOuverture)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->AddField(QStringLiteral("CLI_CODE"), ftString, 10);
    q->AddField(QStringLiteral("CLI_NOM"), ftString, 40);
    q->AddField(QStringLiteral("NOM_MAJ"), ftString, 40, fkCalculated);
    q->OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("NOM_MAJ"))->SetAsString(ds.FieldByName(QStringLiteral("CLI_NOM"))->AsString().toUpper());
    };
    int avantDefilement = 0;
    q->BeforeScroll = [&](TDataSet&) { ++avantDefilement; };
    for (int ouverture = 1; ouverture <= 2; ++ouverture) {
        q->Open();
        // What a grid reads of the first row, before any move.
        QString vu;
        ASSERT_TRUE(q->ReadRecordAt(1, [&] { vu = q->FieldByName(QStringLiteral("NOM_MAJ"))->AsString(); }));
        EXPECT_EQ(vu, QStringLiteral("DUPONT")) << "ouverture " << ouverture;
        EXPECT_EQ(q->FieldByName(QStringLiteral("NOM_MAJ"))->AsString(), QStringLiteral("DUPONT"));
        q->Close();
    }
    EXPECT_EQ(avantDefilement, 0) << "the move to the first row stays quiet";
    q->Open();
    q->Next();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM_MAJ"))->AsString(), QStringLiteral("MARTIN"));
    EXPECT_EQ(avantDefilement, 1);
}

TEST_F(Requete, PostDUneRequeteLiveEcritLesSeulsChampsModifies)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->SetRequestLive(true);
    q->Open();
    Moteur->Journal.clear();
    q->Edit();
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C7"));
    q->FieldByName("CLI_NOTE")->SetAsString(QStringLiteral("autre note"));
    q->Post();
    q->Edit();
    q->Post();   // nothing changed: nothing written
    EXPECT_EQ(Moteur->Requetes(),
              QStringList({QStringLiteral("uPDATE [CLIENT] SET [CLI_CODE] = 'C7',[CLI_NOTE] = 'autre note' WHERE [CLI_CODE] = 'C1'")}));
    EXPECT_EQ(q->ListeChampsModifies.Count(), 0);
    EXPECT_FALSE(q->PostEnCours);
}

// Successive posts of a live query each write the fields modified by their own edit, whether
// they are those of the previous post or others.
TEST_F(Requete, PostsSuccessifsEcriventChacunLeursChampsModifies)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->SetRequestLive(true);
    q->Open();
    Moteur->Journal.clear();
    const std::vector<std::vector<std::pair<const char*, const char*>>> editions = {
        {{"CLI_NOM", "A"}}, {{"CLI_NOM", "B"}}, {{"CLI_NOTE", "n1"}}, {{"CLI_NOTE", "n2"}, {"CLI_NOM", "C"}}, {{"CLI_NOTE", "n3"}}};
    for (const auto& edition : editions) {
        q->Edit();
        for (const auto& [champ, valeur] : edition)
            q->FieldByName(QString::fromLatin1(champ))->SetAsString(QString::fromLatin1(valeur));
        q->Post();
    }
    EXPECT_EQ(Moteur->Requetes(),
              QStringList({QStringLiteral("uPDATE [CLIENT] SET [CLI_NOM] = 'A' WHERE [CLI_CODE] = 'C1'"),
                           QStringLiteral("uPDATE [CLIENT] SET [CLI_NOM] = 'B' WHERE [CLI_CODE] = 'C1'"),
                           QStringLiteral("uPDATE [CLIENT] SET [CLI_NOTE] = 'n1' WHERE [CLI_CODE] = 'C1'"),
                           QStringLiteral("uPDATE [CLIENT] SET [CLI_NOM] = 'C',[CLI_NOTE] = 'n2' WHERE [CLI_CODE] = 'C1'"),
                           QStringLiteral("uPDATE [CLIENT] SET [CLI_NOTE] = 'n3' WHERE [CLI_CODE] = 'C1'")}));
}

TEST_F(Requete, RequeteNonLiveNeModifieQueLaMemoire)
{
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->Open();
    Moteur->Journal.clear();
    q->Edit();
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Autre"));
    q->Post();
    q->Delete();
    EXPECT_TRUE(Moteur->Journal.isEmpty());
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("CLI_NOM")->AsString(), QStringLiteral("Autre"));
}

TEST_F(Requete, ActionsEtBaseFermee)
{
    Base->Close();
    auto q = BaseTest::Requete(QStringLiteral("INSERT INTO PARAM (PAR_ACTIF) VALUES (1)"));
    try {
        q->ExecSQLInsert(true);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La base de données n'est pas connectée !"));
    }
    auto u = BaseTest::Requete(QStringLiteral("UPDATE CLIENT SET CLI_NOM = 'x' WHERE CLI_CODE = :C"));
    u->ParamByName(QStringLiteral("C")).SetAsString(QStringLiteral("C1"));
    u->ExecSQL();   // connects first
    EXPECT_TRUE(Base->Connected());
    EXPECT_EQ(Moteur->Requetes(), QStringList({QStringLiteral("UPDATE CLIENT SET CLI_NOM = 'x' WHERE CLI_CODE = \"C1\"")}));
    EXPECT_EQ(q->ExecSQLInsert(true), 100);
    auto s = BaseTest::Requete(QStringLiteral("DELETE FROM CLIENT"));
    EXPECT_THROW(s->ExecSQLInsert(false), TKWEDALException);
    auto sansCompteur = BaseTest::Requete(QStringLiteral("INSERT INTO CLIENT (CLI_CODE) VALUES ('X')"));
    EXPECT_THROW(sansCompteur->ExecSQLInsert(true), TKWEDALException);
}

TEST_F(Requete, InsertionAvecCompteurEcriteAvantLePost)
{
    Moteur->Repondre = [](const QString&) { return TResultat{{{"PAR_ID", ftAutoInc}, {"PAR_ACTIF", ftInteger}}, {}}; };
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM PARAM"));
    q->SetRequestLive(true);
    q->Open();
    Moteur->Journal.clear();
    q->Append();
    q->FieldByName("PAR_ACTIF")->SetAsInteger(1);
    q->Post();
    EXPECT_EQ(q->FieldByName("PAR_ID")->AsInteger(), 100);
    EXPECT_EQ(Moteur->Requetes(), QStringList({QStringLiteral("iNSERT INTO [PARAM] ([PAR_ACTIF]) VALUES (1)")}));
}

// The end of a live query's post runs AfterPost with the other handlers of the query and of its
// fields taken away, and gives them back after; with none of them set, the same.
struct CasFinDePostRequete {
    const char* Nom;
    bool AvantDefilement;   // BeforeScroll set
    bool SurChangement;     // an OnChange on CLI_NOM
    bool Insertion;         // Append, else Edit
};
KWE_CAS_NOMME(CasFinDePostRequete, Nom)

class FinDePostRequeteLive : public Requete, public ::testing::WithParamInterface<CasFinDePostRequete> {};

TEST_P(FinDePostRequeteLive, SeulsLesEvenementsDeFinDePost)
{
    const CasFinDePostRequete& cas = GetParam();
    auto q = BaseTest::Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->SetRequestLive(true);
    q->Open();
    int defilements = 0, changements = 0, apresPost = 0, apresInsertion = 0;
    bool autresPresentsPendant = false;
    TField* nom = q->FieldByName(QStringLiteral("CLI_NOM"));
    if (cas.AvantDefilement)
        q->BeforeScroll = [&](TDataSet&) { ++defilements; };
    if (cas.SurChangement)
        nom->OnChange = [&](TField&) { ++changements; };
    q->AfterInsert = [&](TDataSet&) { ++apresInsertion; };
    q->AfterPost = [&](TDataSet&) {
        ++apresPost;
        autresPresentsPendant = static_cast<bool>(q->BeforeScroll) || static_cast<bool>(nom->OnChange);
    };
    if (cas.Insertion) {
        q->Append();
        q->FieldByName(QStringLiteral("CLI_CODE"))->SetAsString(QStringLiteral("C9"));
    } else
        q->Edit();
    nom->SetAsString(QStringLiteral("Nouveau"));
    const int changementsAvantPost = changements;
    const int defilementsAvantPost = defilements;
    q->Post();
    EXPECT_EQ(apresPost, 1);
    EXPECT_FALSE(autresPresentsPendant);
    EXPECT_EQ(changements, changementsAvantPost);
    EXPECT_EQ(defilements, defilementsAvantPost);
    EXPECT_EQ(apresInsertion, cas.Insertion ? 1 : 0);
    // Everything is in place again.
    EXPECT_EQ(static_cast<bool>(q->BeforeScroll), cas.AvantDefilement);
    EXPECT_EQ(static_cast<bool>(nom->OnChange), cas.SurChangement);
    EXPECT_TRUE(static_cast<bool>(q->AfterPost));
    EXPECT_TRUE(static_cast<bool>(q->AfterInsert));
    EXPECT_EQ(q->FieldByName(QStringLiteral("CLI_NOM"))->AsString(), QStringLiteral("Nouveau"));
}

const CasFinDePostRequete casFinDePostRequete[] = {
    {"InsertionSansAutreEvenement", false, false, true},
    {"ModificationSansAutreEvenement", false, false, false},
    {"InsertionAvecAvantDefilement", true, false, true},
    {"ModificationAvecChangementDeChamp", false, true, false},
    {"ModificationAvecLesDeux", true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Cas, FinDePostRequeteLive, ::testing::ValuesIn(casFinDePostRequete),
                         [](const auto& info) { return std::string(info.param.Nom); });

}   // namespace
