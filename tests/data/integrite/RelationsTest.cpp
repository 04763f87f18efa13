// The integrity tree: deletions depth first in pages, key changes carried one level down with
// each column's own type, and the transaction block of a cascade.
#include "tests/data/MoteurEnregistreur.h"
#include "data/integrite/U_Relations.h"

using namespace daltest;

namespace {

// CLIENT <- FACTURE <- LIGNE, leaves first.
class TReglesDossier : public TIntegritesBase {
public:
    // Dependants are handed over as node pointers, so a child has to be registered before the
    // parent that names it. CLIENT lists FACTURE, and FACTURE lists LIGNE.
    explicit TReglesDossier(TKWEDataBase& Base) : TIntegritesBase(Base)
    {
        TTableIntegrite* ligne = AjouterRelation(QStringLiteral("LIGNE"), {});
        TTableIntegrite* facture = AjouterRelation(QStringLiteral("FACTURE"), {ligne});
        AjouterRelation(QStringLiteral("CLIENT"), {facture});
        // The journals compared below expect one statement per table and step, so a second CLIENT
        // node or a doubled link to FACTURE could show there as repeated statements.
        AjouterRelation(QStringLiteral("CLIENT"), {facture});   // registered once
    }
};

class Cascades : public BaseTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the next lines already use Base and Moteur.
        BaseTest::SetUp();
        Base->SetRelationsIntegrites(std::make_unique<TReglesDossier>(*Base));
        // The answer is computed when the request arrives and reads NbFactures through this, so a
        // test may change the count after SetUp. Text containing "FROM CLIENT" gets the single
        // client row, and other text gets the invoice keys.
        Moteur->Repondre = [this](const QString& r) {
            if (r.contains(QLatin1String("FROM CLIENT")))
                return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}}, {{"C1", "Dupont"}}};
            TResultat factures{{{"CLI_CODE", ftString}, {"FAC_NUM", ftInteger}}, {}};
            // With the default of 2 the rows are (C1, 1) and (C1, 2), in the column order of the
            // key SELECT that the cascade sends.
            for (int i = 1; i <= NbFactures; ++i)
                factures.Lignes.push_back({QStringLiteral("C1"), QString::number(i)});
            return factures;
        };
    }
    // Gives the caller an open live query on client C1. The journal is cleared after Open, so what
    // a test compares starts with the cascade's own statements.
    std::unique_ptr<TKWEQuery> Client()
    {
        auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
        q->SetRequestLive(true);
        q->Open();
        Moteur->Journal.clear();
        return q;
    }
    int NbFactures = 2;
};

// LIGNE is reached through invoice keys, which must be read while FACTURE still has its rows;
// hence the SELECT comes before the deletions. The text key is quoted ('C1') and the integer key
// is not (FAC_NUM=1), following the field types of the answer.
TEST_F(Cascades, SuppressionDesPetitsEnfantsPuisEnfantsPuisParent)
{
    auto c = Client();
    Base->SuppressionCascade(*c);
    EXPECT_EQ(Moteur->Journal,
              QStringList({QStringLiteral("DEBUT BLOC"),
                           QStringLiteral("SELECT CLI_CODE,FAC_NUM FROM FACTURE WHERE (CLI_CODE='C1')"),
                           QStringLiteral("DELETE * FROM LIGNE WHERE (CLI_CODE='C1' AND FAC_NUM=1) OR (CLI_CODE='C1' AND FAC_NUM=2)"),
                           QStringLiteral("DELETE * FROM FACTURE WHERE (CLI_CODE='C1')"),
                           QStringLiteral("DELETE * FROM CLIENT WHERE (CLI_CODE='C1')"), QStringLiteral("FIN BLOC")}));
}

TEST_F(Cascades, ClesLuesParPagesDeDeuxCents)
{
    // Read by the answer lambda at the next request. 450 keys make two full pages of 200 and a
    // last one of 50.
    NbFactures = 450;
    auto c = Client();
    Base->SuppressionCascade(*c);
    QList<int> pages;
    // One " OR " joins two neighbouring keys, so a page holds one key more than its count of
    // separators: 199 separators mean 200 keys.
    for (const QString& r : Moteur->Requetes())
        if (r.startsWith(QLatin1String("DELETE * FROM LIGNE")))
            pages << int(r.count(QLatin1String(" OR "))) + 1;
    EXPECT_EQ(pages, (QList<int>{200, 200, 50}));
}

TEST_F(Cascades, TableSansNoeudSupprimeeParLeMoteurSansBloc)
{
    // Replaces the answer set by SetUp. TReglesDossier has no node for JOURNAL, so one engine
    // statement is expected, with no key SELECT and no DEBUT BLOC around it.
    Moteur->Repondre = [](const QString&) { return TResultat{{{"JNL_TEXTE", ftString}}, {{"x"}}}; };
    auto j = Requete(QStringLiteral("SELECT * FROM JOURNAL"));
    j->Open();
    Moteur->Journal.clear();
    Base->SuppressionCascade(*j);
    EXPECT_EQ(Moteur->Journal, QStringList({QStringLiteral("dELETE FROM [JOURNAL] WHERE [JNL_TEXTE] = 'x'")}));
}

TEST_F(Cascades, CascadeEchoueeFermeSonBloc)
{
    auto c = Client();
    // The refusal comes at the second level, once the LIGNE deletion has gone through, so the
    // block already holds work to cancel.
    Moteur->AvantEnvoi = [](const QString& r) {
        if (r.startsWith(QLatin1String("DELETE * FROM FACTURE")))
            throw TKWEDALException(QStringLiteral("verrou"));
    };
    EXPECT_THROW(Base->SuppressionCascade(*c), TKWEDALException);
    EXPECT_FALSE(Moteur->BlocTransactionnelActif());
    EXPECT_EQ(Moteur->Journal.last(), QStringLiteral("ANNULATION BLOC"));
    // The next cascade opens its own block again.
    Moteur->AvantEnvoi = nullptr;
    // With the hook removed the same dataset is cascaded again. Had the failed run left its block
    // marked active, this one would not end with its own FIN BLOC.
    Base->SuppressionCascade(*c);
    EXPECT_EQ(Moteur->Journal.last(), QStringLiteral("FIN BLOC"));
}

// The new key reaches the direct dependants only.
TEST_F(Cascades, ChangementDeCleUnNiveauPlusBas)
{
    auto c = Client();
    // The record is edited but not posted. The query's list of changed key fields goes to the
    // cascade together with the new values, and an empty list is refused, as
    // CleSansAncienneValeurRefusee shows.
    c->Edit();
    c->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C9"));
    c->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Durand"));
    TStringList modifies;
    modifies.Add(QStringLiteral("CLI_CODE"));
    modifies.Add(QStringLiteral("CLI_NOM"));
    // The values follow the order of the names in modifies: C9 for CLI_CODE, then Durand for
    // CLI_NOM.
    Variant valeurs(std::vector<Variant>{Variant("C9"), Variant("Durand"), Variant::Null()});
    Base->ModificationCascade(*c, modifies, c->ListeChampsClePrimaireModifies, valeurs);
    // Dropping the edit keeps the dataset from writing the row itself, so the journal holds the
    // cascade's statements alone.
    c->Cancel();
    // The plain column goes first because its WHERE still looks for 'C1'; after the key change
    // that condition would find no row. LIGNE is absent: the change stops at FACTURE.
    EXPECT_EQ(Moteur->Journal,
              QStringList({QStringLiteral("DEBUT BLOC"),
                           QStringLiteral("uPDATE [CLIENT] SET [CLI_NOM] = 'Durand' WHERE [CLI_CODE] = 'C1'"),
                           QStringLiteral("UPDATE CLIENT SET CLI_CODE='C9' WHERE (CLI_CODE='C1')"),
                           QStringLiteral("UPDATE FACTURE SET CLI_CODE='C9' WHERE (CLI_CODE='C1')"),
                           QStringLiteral("FIN BLOC")}));
}

TEST_F(Cascades, ChaqueColonneAvecSonType)
{
    // The node is called directly, without a dataset. Its keys are texts joined by "£¤": "C1£¤1"
    // stands for CLI_CODE='C1' and FAC_NUM=1, and each part is written with its own column's type.
    TTableIntegrite* facture = Base->RelationsIntegrites()->Noeud(QStringLiteral("FACTURE"));
    facture->Modifier(QStringLiteral("C1£¤1"), QStringLiteral("C1£¤2"), nullptr);
    EXPECT_EQ(Moteur->Requetes(),
              QStringList({QStringLiteral("UPDATE FACTURE SET CLI_CODE='C1', FAC_NUM=2 WHERE (CLI_CODE='C1' AND FAC_NUM=1)"),
                           QStringLiteral("UPDATE LIGNE SET CLI_CODE='C1', FAC_NUM=2 WHERE (CLI_CODE='C1' AND FAC_NUM=1)")}));
    Moteur->Journal.clear();
    // Equal old and new keys send nothing at all.
    facture->Modifier(QStringLiteral("C1£¤1"), QStringLiteral("C1£¤1"), nullptr);
    EXPECT_TRUE(Moteur->Journal.isEmpty());
    // A new key with one part cannot fill the two columns of the old one, so the call throws.
    EXPECT_THROW(facture->Modifier(QStringLiteral("C1£¤1"), QStringLiteral("C2"), nullptr), Exception);
}

TEST_F(Cascades, CleSansAncienneValeurRefusee)
{
    auto c = Client();
    TStringList modifies, cles;
    modifies.Add(QStringLiteral("CLI_CODE"));
    Variant valeurs(std::vector<Variant>{Variant("C9"), Variant::Null(), Variant::Null()});
    // The message matters here as well as the type, so the exception is caught by hand; FAIL ends
    // the test if nothing is thrown.
    try {
        Base->ModificationCascade(*c, modifies, cles, valeurs);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Valeur de la clé primaire introuvable !"));
    }
}

// Uses no fixture: the base is a bare object that was never opened, and building the rules over it
// must already throw.
TEST(ReglesIntegrite, BaseFermeeRefusee)
{
    TKWEDataBase b;
    try {
        TReglesDossier r(b);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La base de données n'est pas connectée !"));
    }
    EXPECT_THROW(b.AutoriserGestionRelations(), TKWEDALException);
}

}   // namespace
