// Database naming (schemas, version tables, description files) and the MariaDB check through
// the client service's maintenance connection (a fake of the client service here).
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEGestionBdd.h"

using daltest::NomDuCas;

namespace {

struct CasSchema {
    std::string Nom;
    QString Fichier;
    QString DosCode;
    QString Schema;
};
KWE_CAS_NOMME(CasSchema, Nom)

class NomSchema : public ::testing::TestWithParam<CasSchema> {};

TEST_P(NomSchema, SelonLeFichier)
{
    EXPECT_EQ(KWEGestionBddSQL::ObtenirNomSchema(GetParam().Fichier, GetParam().DosCode), GetParam().Schema);
}

INSTANTIATE_TEST_SUITE_P(
    Fichiers, NomSchema,
    ::testing::Values(CasSchema{"CommunSQLite", "C_GRZX.DB", "00042", "prod_commun"},
                      CasSchema{"CommunJet", "C_COMMUN.mdb", "00042", "prod_commun"},
                      CasSchema{"PaieKWEGardeSonNom", "C_PAIEKWE.mdb", "00042", "C_PAIEKWE"},
                      CasSchema{"PaieDeLAnnee", "D_PAIE2024.MDB", "00042", "sepaie_00042_2024"},
                      CasSchema{"PaieDansUnChemin", "C:\\Dossiers\\00042\\D_PAIE2024.MDB", "00042", "sepaie_00042_2024"},
                      CasSchema{"ComptaEnMinuscules", "d_compta.mdb", "7", "compta_7"},
                      CasSchema{"Immobilisations", "D_IMMO.MDB", "00042", "compta_00042"},
                      CasSchema{"Revision", "/srv/dossiers/D_REVISION.DB", "00042", "compta_00042"},
                      CasSchema{"DSN", "D_DSN.mdb", "00042", "dsn_00042"},
                      CasSchema{"AutreNomEnMajuscules", "d_plaq.mdb", "00042", "D_PLAQ"}),
    NomDuCas());

struct CasNomKWEGestionBdd {
    std::string Nom;
    QString Entree;
    QString Attendu;
};
KWE_CAS_NOMME(CasNomKWEGestionBdd, Nom)

class NomVersion : public ::testing::TestWithParam<CasNomKWEGestionBdd> {};

TEST_P(NomVersion, SuffixeApresLeDernierSouligne)
{
    EXPECT_EQ(KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(GetParam().Entree), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Bases, NomVersion,
                         ::testing::Values(CasNomKWEGestionBdd{"Compta", "DB_D_COMPTA", "VERSION_COMPTA"},
                                           CasNomKWEGestionBdd{"FichierCommun", "C_COMMUN.mdb", "VERSION_COMMUN"},
                                           CasNomKWEGestionBdd{"PaieDeLAnnee", "DB_D_PAIE2024", "VERSION_PAIE2024"},
                                           CasNomKWEGestionBdd{"SansSouligne", "Grzx", "VERSION_Grzx"},
                                           CasNomKWEGestionBdd{"PointAvantSouligne", "C.X_Y", "VERSION_C"}),
                         NomDuCas());

class NomDescription : public ::testing::TestWithParam<CasNomKWEGestionBdd> {};

TEST_P(NomDescription, SelonLePrefixe)
{
    EXPECT_EQ(KWEGestionBdd::NomFichierDescription(GetParam().Entree), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Bases, NomDescription,
                         ::testing::Values(CasNomKWEGestionBdd{"Compta", "COMPTA", "compta.ini"},
                                           CasNomKWEGestionBdd{"ComptaDuDossier", "compta_00042", "compta.ini"},
                                           CasNomKWEGestionBdd{"Paie", "sepaie_00042_2024", "sepaie.ini"},
                                           CasNomKWEGestionBdd{"DSN", "DSN", "dsn.ini"},
                                           CasNomKWEGestionBdd{"Commun", "prod_commun", "prod_commun.ini"},
                                           CasNomKWEGestionBdd{"AutreNomTelQuel", "Grzx_1", "Grzx_1.ini"}),
                         NomDuCas());

// ---- The MariaDB check through the client service ----

struct TConnexionFactice : IConnexionMaintenance {
    bool Accepter = true;
    bool MariaDb = true;
    QStringList* Appels = nullptr;
    bool* Libere = nullptr;
    ~TConnexionFactice() override
    {
        if (Libere)
            *Libere = true;
    }
    bool ConnectMaintenance(const QString& Login, const QString& Mdp, const QString& Serveur) override
    {
        *Appels << Login + QLatin1Char('|') + Mdp + QLatin1Char('|') + Serveur;
        return Accepter;
    }
    bool IsMariaDb() override { return MariaDb; }
    QString GetMessageErreurComplet() override { return QStringLiteral("Accès refusé (1045)"); }
};

class MariaDBParLeServiceClient : public ::testing::Test {
protected:
    void Fabriquer(bool Accepter, bool MariaDb)
    {
        DefinirFabriqueConnexionMaintenance([=, this] {
            auto c = std::make_unique<TConnexionFactice>();
            c->Accepter = Accepter;
            c->MariaDb = MariaDb;
            c->Appels = &Appels;
            c->Libere = &Libere;
            return c;
        });
    }
    void TearDown() override { DefinirFabriqueConnexionMaintenance(nullptr); }
    QStringList Appels;
    bool Libere = false;
};

TEST_F(MariaDBParLeServiceClient, ReponseDuServeur)
{
    Fabriquer(true, true);
    EXPECT_TRUE(KWEGestionBddSQL::ConnexionMariaDB(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("srv1")));
    EXPECT_EQ(Appels, QStringList({"sa|secret|srv1"}));
    EXPECT_TRUE(Libere);
    Fabriquer(true, false);
    EXPECT_FALSE(KWEGestionBddSQL::ConnexionMariaDB(QStringLiteral("sa"), QStringLiteral("secret"), QStringLiteral("srv1")));
}

TEST_F(MariaDBParLeServiceClient, ConnexionRefusee)
{
    Fabriquer(false, true);
    try {
        KWEGestionBddSQL::ConnexionMariaDB(QStringLiteral("sa"), QStringLiteral("x"), QStringLiteral("srv1"));
        FAIL();
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur connexion Oxa : Accès refusé (1045)"));
    }
    EXPECT_TRUE(Libere);
}

TEST_F(MariaDBParLeServiceClient, SansDialogue)
{
    for (bool enregistree : {false, true}) {
        DefinirFabriqueConnexionMaintenance(enregistree ? TFabriqueConnexionMaintenance([] { return nullptr; }) : nullptr);
        try {
            KWEGestionBddSQL::ConnexionMariaDB(QStringLiteral("sa"), QStringLiteral("x"), QStringLiteral("srv1"));
            FAIL();
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Impossible de dialoguer avec OxaClient !"));
        }
    }
}

}   // namespace
