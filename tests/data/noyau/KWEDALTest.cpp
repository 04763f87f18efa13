// The engine base: engine choice from a connection path, time-outs, blocks, the assignment of
// server texts to fields, literals of field values and the statements built from a dataset.
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/rtl/SysUtils.h"
#include <QDir>

using namespace daltest;

namespace {

// ---- Engine choice ----

struct CasChemin {
    std::string Nom;
    QString Chemin;   // "%D" stands for an existing folder
    TTypeMoteurKWE Attendu;
    bool Refuse = false;
};
KWE_CAS_NOMME(CasChemin, Nom)

class ChoixMoteur : public ::testing::TestWithParam<CasChemin> {};

TEST_P(ChoixMoteur, SelonLeChemin)
{
    QTemporaryDir dossier;
    const QString chemin = QString(GetParam().Chemin).replace(QStringLiteral("%D"), dossier.path());
    if (GetParam().Refuse) {
        EXPECT_THROW(TypeMoteurSelonChemin(chemin), TKWEDALException);
        return;
    }
    EXPECT_EQ(TypeMoteurSelonChemin(chemin), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Chemins, ChoixMoteur,
    ::testing::Values(CasChemin{"CheminVideDonneJet", "", tmkJet},
                      CasChemin{"MdbDansUnDossierExistant", "%D/COMPTA.mdb", tmkJet},
                      CasChemin{"DbDansUnDossierExistantDonneSQLite", "%D/C_GRZX.DB", tmkSQLite},
                      CasChemin{"SeparateurWindowsDansUnDossierExistant", "%D\\base.db", tmkSQLite},
                      CasChemin{"AdresseHttpDonneLeServiceWeb", "https://donnees.example.test/api", tmkWebService},
                      CasChemin{"HttpEnMinusculesAussi", "http://serveur", tmkWebService},
                      CasChemin{"HoteEtPortDonnentMySQL", "serveur-sql:3307", tmkMySQL},
                      CasChemin{"HoteAvecPointsDonneMySQL", "sql.cabinet.example", tmkMySQL},
                      CasChemin{"DeuxLettresDonnentMySQL", "db", tmkMySQL},
                      CasChemin{"AdresseIPv6EntreCrochetsDonneMySQL", "[::1]:3306", tmkMySQL},
                      // A mistyped local path is reported, never sent to the network.
                      CasChemin{"MdbDansUnDossierAbsentEstRefuse", "%D/absent/COMPTA.mdb", tmkMySQL, true},
                      CasChemin{"CheminWindowsAbsentEstRefuse", "Z:\\Donnees\\D_COMPTA.MDB", tmkMySQL, true},
                      CasChemin{"FichierDbSansDossierEstRefuse", "base.db", tmkMySQL, true}),
    NomDuCas());

struct CasAdresseServeur {
    const char* Nom;
    const char* Adresse;
    const char* Hote;
    const char* Port;
};
KWE_CAS_NOMME(CasAdresseServeur, Nom)

class AdresseServeur : public ::testing::TestWithParam<CasAdresseServeur> {};

// The host and port of a server's address, an IPv6 address between brackets included.
TEST_P(AdresseServeur, DonneSonHoteEtSonPort)
{
    QString hote = QStringLiteral("?"), port = QStringLiteral("?");
    DecouperAdresseServeur(QString::fromUtf8(GetParam().Adresse), hote, port);
    EXPECT_EQ(hote, QString::fromUtf8(GetParam().Hote));
    EXPECT_EQ(port, QString::fromUtf8(GetParam().Port));
}

INSTANTIATE_TEST_SUITE_P(
    Adresses, AdresseServeur,
    ::testing::Values(CasAdresseServeur{"hote_seul", " db ", "db", ""}, CasAdresseServeur{"hote_et_port", "db:3307", "db", "3307"},
                      CasAdresseServeur{"port_qui_n_est_pas_un_nombre", "db:x", "db", ""},
                      CasAdresseServeur{"ipv6_et_port", "[::1]:3306", "::1", "3306"},
                      CasAdresseServeur{"ipv6_seule", "[fe80::2]", "fe80::2", ""},
                      CasAdresseServeur{"ipv6_sans_deux_points", "[::1]3306", "::1", ""}),
    NomDuCas());

TEST(FabriqueMoteurs, CreationParTypeEtTypeParDefaut)
{
    EnregistrerTypeMoteur(tmkJet, [] { return std::make_unique<TMoteurEnregistreur>(QStringLiteral("Jet")); });
    EXPECT_EQ(CreerMoteurDeType(tmkDefaut)->NomMoteur(), QStringLiteral("Jet"));
    EnregistrerTypeMoteur(tmkJet, nullptr);
    EXPECT_THROW(CreerMoteurDeType(tmkJet), TKWEDALException);
}

// ---- Time-out and blocks ----

TEST(MoteurBase, TimeOutInchangeNeFixeRien)
{
    TMoteurEnregistreur m;
    m.SetTimeOut(tmCourt);
    EXPECT_EQ(m.TimeOutsFixes, 0);
    m.SetTimeOut(tmLong);
    m.SetTimeOut(tmLong);
    EXPECT_EQ(m.TimeOutsFixes, 1);
    EXPECT_EQ(TimeOutEnMs(tmTresLong), 90000);
}

TEST(MoteurBase, BlocTransactionnelImbriqueRefuse)
{
    TMoteurEnregistreur m;
    m.DebutBlocTransactionnel();
    try {
        m.DebutBlocTransactionnel();
        FAIL() << "second bloc accepté";
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bloc transactionnel est déjà actif !"));
    }
    m.FinBlocTransactionnel();
    EXPECT_FALSE(m.BlocTransactionnelActif());
}

// ---- Assignment of server texts ----

class AttributionValeur : public BaseTest {
protected:
    void SetUp() override
    {
        BaseTest::SetUp();
        T.AddField(QStringLiteral("TXT"), ftString, 10);
        T.AddField(QStringLiteral("UN"), ftString, 1);
        T.AddField(QStringLiteral("ENT"), ftInteger);
        T.AddField(QStringLiteral("BOOL"), ftBoolean);
        T.AddField(QStringLiteral("REEL"), ftFloat);
        T.AddField(QStringLiteral("MONT"), ftCurrency);
        T.AddField(QStringLiteral("DT"), ftDateTime);
        T.AddField(QStringLiteral("GRAND"), ftLargeint);
        T.AddField(QStringLiteral("HEURE"), ftTime);
        T.Open();
        T.Append();
    }
    void Attribuer(const char* champ, const QString& valeur) { Moteur->AttribuerValeurChamp(*T.FieldByName(champ), valeur); }
    TKWEMemTable T;
};

TEST_F(AttributionValeur, TextesEntiersBooleensEtNombres)
{
    Attribuer("TXT", QStringLiteral(" "));
    EXPECT_EQ(T.FieldByName("TXT")->AsString(), QStringLiteral(" "));
    Attribuer("TXT", QStringLiteral("ABC   "));
    EXPECT_EQ(T.FieldByName("TXT")->AsString(), QStringLiteral("ABC"));
    Attribuer("UN", QStringLiteral("X"));
    EXPECT_EQ(T.FieldByName("UN")->AsString(), QStringLiteral("X"));
    Attribuer("TXT", QStringLiteral("null"));
    EXPECT_TRUE(T.FieldByName("TXT")->IsNull());

    for (const char* vrai : {"TRUE", "vrai", "Vrai"}) {
        Attribuer("ENT", QString::fromLatin1(vrai));
        EXPECT_EQ(T.FieldByName("ENT")->AsInteger(), 1) << vrai;
    }
    Attribuer("ENT", QStringLiteral("faux"));
    EXPECT_EQ(T.FieldByName("ENT")->AsInteger(), 0);
    Attribuer("ENT", QStringLiteral("-42"));
    EXPECT_EQ(T.FieldByName("ENT")->AsInteger(), -42);

    for (const char* faux : {"0", "false", "Faux"}) {
        Attribuer("BOOL", QString::fromLatin1(faux));
        EXPECT_FALSE(T.FieldByName("BOOL")->AsBoolean()) << faux;
    }
    Attribuer("BOOL", QStringLiteral("1"));
    EXPECT_TRUE(T.FieldByName("BOOL")->AsBoolean());

    Attribuer("REEL", QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(T.FieldByName("REEL")->AsFloat(), 12.5);
    Attribuer("MONT", QStringLiteral("1234.56"));
    EXPECT_EQ(T.FieldByName("MONT")->AsCurrency(), StrToCurr(QStringLiteral("1234,56")));
    Attribuer("REEL", QString());
    EXPECT_DOUBLE_EQ(T.FieldByName("REEL")->AsFloat(), 0.0);
    Attribuer("DT", QString());
    EXPECT_TRUE(T.FieldByName("DT")->IsNull());
    Attribuer("GRAND", QStringLiteral("9000000000"));
    EXPECT_EQ(T.FieldByName("GRAND")->AsLargeInt(), 9000000000LL);
}

TEST_F(AttributionValeur, TexteNonNumeriqueRefuseDansUnChampNumerique)
{
    // Storing 0 would lose the value silently: the conversion error reaches the caller.
    EXPECT_THROW(Attribuer("ENT", QStringLiteral("12abc")), EConvertError);
    EXPECT_THROW(Attribuer("REEL", QStringLiteral("douze")), EConvertError);
    EXPECT_THROW(Attribuer("GRAND", QStringLiteral("x")), EConvertError);
    try {
        Attribuer("HEURE", QStringLiteral("12:00"));
        FAIL() << "type sans règle accepté";
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Champ: \"HEURE\". Type de champ inexistant !"));
    }
}

// ---- Literals and statements ----

class Construction : public BaseTest {
protected:
    std::unique_ptr<TKWEQuery> ClientsOuverts()
    {
        Moteur->Repondre = [](const QString&) {
            return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}, {"CLI_PLAFOND", ftFloat}},
                             {{"C1", "Dupont", "10.5"}, {"C2", "O'Brien", ""}}};
        };
        auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
        q->SetRequestLive(true);
        q->Open();
        Moteur->Journal.clear();
        return q;
    }
};

TEST_F(Construction, SelectSansChampsPersistantsSelonLeMoteur)
{
    auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
    EXPECT_EQ(Moteur->ConstruireRequeteSelect(*q, QString(), false), QStringLiteral("sELECT * FROM [CLIENT]"));
    Ouvrir(QStringLiteral("MySQL"));
    auto m = Requete(QStringLiteral("SELECT * FROM CLIENT"));
    EXPECT_EQ(Moteur->ConstruireRequeteSelect(*m, QString(), false), QStringLiteral("sELECT * FROM `CLIENT`"));
}

TEST_F(Construction, ModificationDeLaCleGardeLAncienneCleDansLeWhere)
{
    auto q = ClientsOuverts();
    q->Edit();
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C9"));
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C10"));
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Durand"));
    q->Post();
    ASSERT_EQ(Moteur->Requetes().size(), 1);
    EXPECT_EQ(Moteur->Requetes()[0],
              QStringLiteral("uPDATE [CLIENT] SET [CLI_CODE] = 'C10',[CLI_NOM] = 'Durand' WHERE [CLI_CODE] = 'C1'"));
}

TEST_F(Construction, InsertEtDeleteAvecLitterauxDuMoteur)
{
    auto q = ClientsOuverts();
    q->Append();
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C3"));
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("L'Hôte"));
    q->Post();
    q->Locate(QStringLiteral("CLI_CODE"), Variant(QStringLiteral("C2")), 0);
    q->Delete();
    // An empty non-key text whose column refuses empty strings is written null.
    EXPECT_EQ(Moteur->Requetes(),
              QStringList({QStringLiteral("iNSERT INTO [CLIENT] ([CLI_CODE],[CLI_NOM],[CLI_PLAFOND]) VALUES ('C3','L''Hôte',null)"),
                           QStringLiteral("dELETE FROM [CLIENT] WHERE [CLI_CODE] = 'C2'")}));
}

TEST_F(Construction, AliasDesColonnesHomonymesSurMySQL)
{
    struct TMySQL : TMoteurEnregistreur {
        TMySQL() : TMoteurEnregistreur(QStringLiteral("MySQL")) { GestionCaractereEchappement = false; }
        void Adapter(QString& r) { AdapterRequeteMySQL(r, false); }
    } m;
    QString deux = QStringLiteral("SELECT A.CODE, B.CODE, A.NOM FROM A INNER JOIN B ON A.X = B.X");
    m.Adapter(deux);
    EXPECT_EQ(deux, QStringLiteral("SELECT A.CODE AS 'A.CODE', B.CODE AS 'B.CODE', A.NOM FROM A INNER JOIN B ON A.X = B.X"));
    QString une = QStringLiteral("SELECT A.CODE, B.NOM FROM A, B");
    m.Adapter(une);
    EXPECT_EQ(une, QStringLiteral("SELECT A.CODE, B.NOM FROM A, B"));
}

TEST_F(Construction, TexteJamaisEchappeDansLeLitteral)
{
    // On MySQL the statement's literals are escaped once, when the engine adapts the whole
    // statement: the literal of a value keeps its backslash as it is.
    Ouvrir(QStringLiteral("MySQL"));
    Moteur->Repondre = [](const QString&) { return TResultat{{{"CLI_CODE", ftString}, {"CLI_NOM", ftString}}, {{"C1", "x"}}}; };
    auto q = Requete(QStringLiteral("SELECT * FROM CLIENT"));
    q->Open();
    EXPECT_EQ(Moteur->ValeurChamp(*q->FieldByName("CLI_NOM"), QStringLiteral("a\\b'c"), true), QStringLiteral("'a\\b''c'"));
}

TEST_F(Construction, ValeurChampDateNulleEtVideInterdit)
{
    TKWEQuery q;
    q.SetDataBase(Base.get());
    q.SetSQL(QStringLiteral("SELECT * FROM FACTURE"));
    Moteur->Repondre = [](const QString&) {
        return TResultat{{{"CLI_CODE", ftString}, {"FAC_NUM", ftInteger}, {"FAC_DATE", ftDateTime}}, {{"C1", "1", ""}}};
    };
    q.Open();
    TField* date = q.FieldByName("FAC_DATE");
    EXPECT_EQ(Moteur->ValeurChamp(*date, QStringLiteral("30/12/1899"), true), QStringLiteral("#0-0-0#"));
    EXPECT_EQ(Moteur->ValeurChamp(*date, QStringLiteral("05/02/2024"), true), QStringLiteral("#2024-2-5#"));
    EXPECT_EQ(Moteur->ValeurChamp(*date, QString(), true), QStringLiteral("null"));
    // A key column keeps its empty text.
    EXPECT_EQ(Moteur->ValeurChamp(*q.FieldByName("CLI_CODE"), QString(), true), QStringLiteral("''"));
}

}   // namespace
