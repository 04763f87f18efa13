// The dataset base and the logical database: modified fields and old keys, new records, events
// saved and restored, refresh, traces, the registry of databases, engines, blocks and the cache.
#include "tests/data/MoteurEnregistreur.h"
#include "core/U_KWELog.h"

using namespace daltest;

namespace {

class JeuDeDonnees : public BaseTest {
protected:
    std::unique_ptr<TKWEQuery> Clients(bool live = true)
    {
        Moteur->Repondre = [](const QString&) {
            return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}}, {{"C1", "Dupont"}, {"C2", "Martin"}}};
        };
        auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
        q->SetRequestLive(live);
        q->Open();
        Moteur->Journal.clear();
        return q;
    }
};

TEST_F(JeuDeDonnees, AncienneCleNoteeUneFoisEtAnnulationVideLesListes)
{
    auto q = Clients();
    q->Edit();
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("X"));
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("Y"));
    EXPECT_EQ(q->ListeChampsClePrimaireModifies.Text().trimmed(), QStringLiteral("CLI_CODE=C1"));
    EXPECT_EQ(q->AnciennesValeurClePrimaire.Text().trimmed(), QStringLiteral("C1"));
    q->Cancel();
    EXPECT_EQ(q->ListeChampsModifies.Count(), 0);
    EXPECT_EQ(q->ListeChampsClePrimaireModifies.Count(), 0);
}

TEST_F(JeuDeDonnees, SeulesLesVraiesClesGardentLeurAncienneValeur)
{
    // A column whose name ends a key column's name ("CODE" in "CLI_CODE") is not a key.
    Moteur->Repondre = [](const QString&) {
        return TResultat{{{"CLI_CODE", ftString}, {"CODE", ftString}}, {{"C1", "x"}}};
    };
    auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->SetRequestLive(true);
    q->Open();
    q->Edit();
    q->FieldByName("CODE")->SetAsString(QStringLiteral("y"));
    EXPECT_EQ(q->ListeChampsClePrimaireModifies.Count(), 0);
    EXPECT_EQ(q->ListeChampsModifies.Count(), 1);
    q->Cancel();
}

TEST_F(JeuDeDonnees, NouvelEnregistrementTexteVideSansDefaut)
{
    auto q = Clients();
    q->FieldByName("CLI_NOM")->SetDefaultExpression(QStringLiteral("'Anonyme'"));
    q->Append();
    EXPECT_FALSE(q->FieldByName("CLI_CODE")->IsNull());
    EXPECT_EQ(q->FieldByName("CLI_CODE")->AsString(), QString());
    EXPECT_EQ(q->FieldByName("CLI_NOM")->AsString(), QStringLiteral("Anonyme"));
    q->Cancel();
}

TEST_F(JeuDeDonnees, EvenementsSuspendusPuisRendus)
{
    auto q = Clients();
    int avant = 0, apres = 0, change = 0;
    q->BeforePost = [&](TDataSet&) { ++avant; };
    q->AfterScroll = [&](TDataSet&) { ++apres; };
    q->FieldByName("CLI_NOM")->OnChange = [&](TField&) { ++change; };
    auto sauves = q->DesactiverEvenements();
    EXPECT_FALSE(q->BeforePost);
    EXPECT_FALSE(q->FieldByName("CLI_NOM")->OnChange);
    int nouveau = 0;
    q->AfterScroll = [&](TDataSet&) { ++nouveau; };   // assigned meanwhile: it stays
    q->RestaurerEvenements(std::move(sauves));
    q->Next();
    EXPECT_EQ(nouveau, 1);
    EXPECT_EQ(apres, 0);
    q->Edit();
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Z"));
    q->Post();
    EXPECT_EQ(avant, 1);
    EXPECT_EQ(change, 1);
}

TEST_F(JeuDeDonnees, RafraichissementRetrouveLEnregistrement)
{
    auto q = Clients();
    q->Locate(QStringLiteral("CLI_CODE"), Variant(QStringLiteral("C2")), 0);
    q->Refresh();
    EXPECT_EQ(q->FieldByName("CLI_CODE")->AsString(), QStringLiteral("C2"));
    EXPECT_FALSE(q->RafraichissementEnCours);
    EXPECT_FALSE(q->OperationInterneEnCours);
    EXPECT_EQ(Moteur->Requetes(), QStringList({QStringLiteral("SELECT * FROM CLIENT")}));
}

TEST_F(JeuDeDonnees, ComptageDUnJeuFermeOuFiltre)
{
    auto q = Clients(false);
    q->SetFilter(QStringLiteral("CLI_NOM = 'Martin'"));
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 1);
    q->Close();
    try {
        (void)q->RecordCount();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral(": Impossible d'effectuer cette opération sur un ensemble de données fermé !"));
    }
}

TEST_F(JeuDeDonnees, ChargementRemonteLeCompteur)
{
    Moteur->Repondre = [](const QString&) {
        return TResultat{{{"PAR_ID", ftAutoInc}, {"PAR_ACTIF", ftInteger}}, {{"57", "1"}, {"12", "0"}}};
    };
    auto q = Requete(QStringLiteral("SELECT * FROM PARAM"));
    q->SetRequestLive(true);
    int avantPost = 0;
    q->BeforePost = [&](TDataSet&) { ++avantPost; };
    q->Open();
    EXPECT_EQ(q->AutoIncMax(), 57);
    EXPECT_EQ(avantPost, 0);
}

TEST(Traces, DureeSansLesMinutes)
{
    EXPECT_EQ(TKWEDataSet::TexteDuree(65250), QStringLiteral("05 s 250 ms"));
    EXPECT_EQ(TKWEDataSet::TexteDuree(7), QStringLiteral("00 s 007 ms"));
}

TEST(ChampsSQLite, EntierLuCommeDate)
{
    TKWEMemTable t;
    auto n = std::make_unique<TIntegerFieldSQLite>();
    n->SetFieldName(QStringLiteral("N"));
    t.Fields().Add(std::move(n));
    auto m = std::make_unique<TWideMemoFieldSQLite>();
    m->SetFieldName(QStringLiteral("M"));
    t.Fields().Add(std::move(m));
    t.Open();
    t.Append();
    t.FieldByName("N")->SetAsInteger(0);
    t.FieldByName("M")->SetAsString(QStringLiteral("2024-02-05 10:30:00"));
    EXPECT_EQ(t.FieldByName("N")->AsDateTime(), 0.0);
    EXPECT_EQ(t.FieldByName("M")->AsDateTime(), EncodeDate(2024, 2, 5));
    t.FieldByName("M")->SetAsString(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(t.FieldByName("M")->AsFloat(), 12.5);
    t.FieldByName("M")->SetAsString(QStringLiteral("douze"));
    EXPECT_THROW(t.FieldByName("M")->AsFloat(), Exception);
    t.FieldByName("N")->SetAsInteger(3);
    EXPECT_THROW(t.FieldByName("N")->AsDateTime(), TKWEDALException);
}

// ---- Logical database ----

TEST(BaseLogique, RegistreRenommageEtLiberation)
{
    TKWEDataBase a, b;
    a.SetDatabaseName(QStringLiteral("DB_Compta"));
    b.SetDatabaseName(QStringLiteral("DB_COMPTA"));
    EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("db_compta")), &a);
    TMoteurEnregistreur m;
    a.SetMoteur(&m);
    EXPECT_THROW(b.SetMoteur(&m), TKWEDALException) << "noms différents";
    b.SetDatabaseName(QStringLiteral("DB_Compta"));
    b.SetMoteur(&m);   // same name: accepted
    {
        QTemporaryDir d;
        a.SetRepertoireStructure(d.path());
        a.Open();
        a.SetDatabaseName(QStringLiteral("DB_Compta"));   // unchanged: accepted while open
        EXPECT_THROW(a.SetDatabaseName(QStringLiteral("DB_AUTRE")), TKWEDALException);
        a.Close();
    }
    a.SetDatabaseName(QStringLiteral("DB_AUTRE"));
    auto c = std::make_unique<TKWEDataBase>();
    c->SetDatabaseName(QStringLiteral("DB_LIBEREE"));
    TKWEQuery q;
    q.SetDatabaseName(QStringLiteral("DB_LIBEREE"));
    EXPECT_EQ(q.DataBase(), c.get());
    c.reset();   // the dataset is told
    EXPECT_EQ(q.DataBase(), nullptr);
}

TEST(BaseLogique, MoteurCreeAvecLeMotDePasseDeLaBase)
{
    struct TMoteurConfigure : TMoteurEnregistreur {
        TParametresMoteur Recu;
        void Configurer(const TParametresMoteur& p) override { Recu = p; }
    };
    TMoteurConfigure* cree = nullptr;
    EnregistrerTypeMoteur(tmkJet, [&] {
        auto m = std::make_unique<TMoteurConfigure>();
        cree = m.get();
        return m;
    });
    EnregistrerTypeMoteur(tmkMySQL, [&] {
        auto m = std::make_unique<TMoteurConfigure>();
        cree = m.get();
        return m;
    });
    TKWEDataBase b;
    b.Password = QStringLiteral("secret");
    b.CreerMoteur(tmkDefaut, QStringLiteral("/x/base.mdb"));
    EXPECT_EQ(cree->Recu.MotDePasse, QStringLiteral("secret"));
    EXPECT_EQ(cree->Recu.Source, QStringLiteral("/x/base.mdb"));
    EXPECT_EQ(b.Moteur(), cree);
    b.CreerMoteur(tmkMySQL, QStringLiteral("serveur:3307"), QStringLiteral("mdp"), QStringLiteral("D_COMPTA.mdb"),
                  QString(), QStringLiteral("util"));
    EXPECT_EQ(cree->Recu.Host, QStringLiteral("serveur"));
    EXPECT_EQ(cree->Recu.Port, 3307);
    EXPECT_EQ(cree->Recu.NomBaseDeDonnees, QStringLiteral("D_COMPTA"));
    EXPECT_EQ(cree->Recu.NomUtilisateur, QStringLiteral("util"));
    EnregistrerTypeMoteur(tmkJet, nullptr);
    EnregistrerTypeMoteur(tmkMySQL, nullptr);
}

class BaseOuverte : public BaseTest {};

TEST_F(BaseOuverte, BlocSurBaseFermeeOuvreLaBase)
{
    Base->Close();
    Base->DebutBlocTransactionnel(true);
    EXPECT_TRUE(Base->Connected());
    EXPECT_TRUE(Moteur->ChampAutoAIgnorer);
    Base->FinBlocTransactionnel();
    EXPECT_FALSE(Moteur->ChampAutoAIgnorer);
    // A synchronisation file that does not exist: nothing happens.
    Base->DebutBlocSynchronisation(Dossier.path() + QStringLiteral("/absente.db"), QString(), QString(), QString());
    EXPECT_EQ(Moteur->KWEDatabaseSynchro(), nullptr);
    Base->FinBlocSynchronisation();
}

TEST_F(BaseOuverte, CacheDesPetitesTables)
{
    Moteur->Repondre = [](const QString&) {
        return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}}, {{"C1", "Dupont"}, {"C2", "Martin"}}};
    };
    auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->SetRequestLive(true);
    q->Open();
    Base->AjouterTableIndexEnCache(*q, {QStringLiteral("CLI_CODE"), QStringLiteral("CLI_NOM")}, QStringLiteral("CLI_CODE"));
    int idx = -1;
    ASSERT_TRUE(Base->TableIndexEnCache(QStringLiteral("client"), idx));
    TStringList cle;
    cle.Add(QStringLiteral("C2"));
    Base->VerifierEnregCacheExiste(QStringLiteral("CLIENT"), cle);
    q->Locate(QStringLiteral("CLI_CODE"), Variant(QStringLiteral("C2")), 0);
    q->Edit();
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Martine"));
    q->Post();   // the cached copy follows
    EXPECT_EQ(Base->ObtenirTableIndexEnCache(idx)->Lookup(QStringLiteral("CLI_CODE"), Variant("C2"), QStringLiteral("CLI_NOM")).ToString(),
              QStringLiteral("Martine"));
    q->Delete();
    EXPECT_THROW(Base->VerifierEnregCacheExiste(QStringLiteral("CLIENT"), cle), TKWEDALException);
    Base->ObtenirTableIndexEnCache(idx)->Close();   // closed by someone else: dropped
    EXPECT_FALSE(Base->TableIndexEnCache(QStringLiteral("CLIENT"), idx));
    Base->TablesPasMettreEnCache().Add(QStringLiteral("*"));
    EXPECT_FALSE(Base->AutoriserCache(QStringLiteral("PARAM")));
    TKWEMemTable t;
    t.AddField(QStringLiteral("A"), ftString, 5);
    t.Open();
    t.IndexDefs().Add(QStringLiteral("I"), QStringLiteral("A"));
    t.SetIndexName(QStringLiteral("I"));
    try {
        TKWEDataBase::RechercherCle(t, {"1", "2", "3", "4", "5"});
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La recherche d'enregistrement dépasse la limite de champs pour la clé primaire (5)!"));
    }
}

TEST_F(BaseOuverte, SansMoteur)
{
    TKWEDataBase b;
    b.SetDatabaseName(QStringLiteral("DB_NUE"));
    try {
        b.Executer(QStringLiteral("DELETE FROM T"));
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Aucun moteur d'assigné pour la base de données \"DB_NUE\" !"));
    }
    EXPECT_THROW(b.Open(), TKWEDALException);
    EXPECT_FALSE(b.Connected());
}

}   // namespace
