// The firm's own statement definitions (C_PLAQPERS) from an installation made by the command, on a
// file in the commons folder and in the commons' schema of the server, delivered or made by an
// earlier installation (at version 1, without the chains of states): a program opens the commons
// and the statement module (which brings an earlier base up to date), then deletes a state, a
// grouping and a chain through table objects. Each takes its rows of the tables that depend on it;
// the other rows stay.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDPlaq.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_EnvironnementKWE.h"
#include "installation/U_ConstructionBase.h"
#include "installation/U_Installation.h"
#include "platform/db/Field.h"
#include "platform/rtl/Variant.h"
#include "platform/pont/PontNET.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;

const QString KMotDePasseCollaborateur = QStringLiteral("Clair-Plaquette-5120");

TLigneBase Ligne(const char* Table, std::vector<std::pair<QString, QVariant>> Valeurs)
{
    return {QString::fromLatin1(Table), std::move(Valeurs)};
}
TLigneBase Couple(const char* Table, const char* Colonne1, const char* Valeur1, const char* Colonne2, const char* Valeur2)
{
    return Ligne(Table, {{QString::fromLatin1(Colonne1), QString::fromLatin1(Valeur1)}, {QString::fromLatin1(Colonne2), QString::fromLatin1(Valeur2)}});
}

// The firm's definitions: states E1 and E2, groupings G1 and G2 in the states' details (and in
// those of the new chart of accounts).
kwebases::TDescriptionBase DefinitionsCabinet()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("C_PLAQPERS");
    for (const char* e : {"E1", "E2"})
        d.Lignes.push_back(Ligne("ETAT", {{QStringLiteral("ETA_CODE"), QString::fromLatin1(e)}, {QStringLiteral("ETA_DETAIL"), true}}));
    for (const char* g : {"G1", "G2"})
        d.Lignes.push_back(Ligne("REGROUPEMENT", {{QStringLiteral("REG_CODE"), QString::fromLatin1(g)},
                                                 {QStringLiteral("REG_FORMULE"), QStringLiteral("F[6...]")},
                                                 {QStringLiteral("REG_NON_CONVERT"), false}}));
    for (const auto& [e, g] : {std::pair{"E1", "G1"}, std::pair{"E2", "G1"}, std::pair{"E2", "G2"}}) {
        TLigneBase l = Couple("ETAT_REGROUPEMENT", "ETA_CODE", e, "REG_CODE", g);
        l.Valeurs.push_back({QStringLiteral("ER_NIVEAU"), 0});
        d.Lignes.push_back(l);
        d.Lignes.push_back(Couple("ETAT_REGROUPEMENT_NPC", "ETA_CODE", e, "REG_CODE", g));
    }
    return d;
}

// The maker's reference definitions, which the installation does not deliver.
kwebases::TDescriptionBase ReferencePlaquette()
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("C_PLAQZX");
    d.Tables = {{QStringLiteral("ETAT"), QStringLiteral("TrouverTableEtat"), QStringLiteral("ETA_CODE"), QStringLiteral("ETA_CODE:T20 ETA_DETAIL:B")},
                {QStringLiteral("REGROUPEMENT"), QStringLiteral("TrouverTableRegroupement"), QStringLiteral("REG_CODE"),
                 QStringLiteral("REG_CODE:T30")},
                {QStringLiteral("CONTROLE"), QStringLiteral("TrouverTableControle"), QStringLiteral("CON_CODE"), QStringLiteral("CON_CODE:T20")},
                {QStringLiteral("VERSION"), QStringLiteral("the stored version"), QStringLiteral("VER_NUM"), QStringLiteral("VER_NUM:L")}};
    d.Lignes = {Ligne("VERSION", {{QStringLiteral("VER_NUM"), 1}})};
    return d;
}

struct CasPlaquette {
    const char* Nom;
    bool Serveur;      // the commons in the schema of the server
    bool Anterieure;   // the statement base as an earlier installation made it
};
KWE_CAS_NOMME(CasPlaquette, Nom)

QStringList Lire(TKWEDataBase* Base, const QString& Sql)
{
    QStringList r;
    for (auto q = KWEBdd::CreerRequete(Base, Sql); !q->Eof(); q->Next()) {
        QStringList v;
        for (int i = 0; i < q->FieldCount(); ++i)
            v << q->Fields()[i]->AsString().trimmed();
        r << v.join(QLatin1Char('|'));
    }
    return r;
}

class PlaquetteCabinet : public ::testing::TestWithParam<CasPlaquette> {};

TEST_P(PlaquetteCabinet, UnEtatUnRegroupementEtUnEnchainementSeSuppriment)
{
    const CasPlaquette& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Serveur) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    kweinstallation::TDescriptionsInstallation descriptions = kweinstallation::DescriptionsInstallation();
    descriptions.LignesAutresCommuns.push_back(DefinitionsCabinet());
    descriptions.ReferencesSQLite.push_back(ReferencePlaquette());
    if (serveur) {
        descriptions.Serveur = kweinstallation::ServeurInstallation(*serveur, QStringLiteral("P%1").arg(QCoreApplication::applicationPid()), true);
        // The dossier's online copy holds no row of the firm's.
        descriptions.CopieEnLigne.Nom = QStringLiteral("D_BRIVOLA");
    }
    const kweinstallation::TInstallation installation(racine.path(), descriptions);

    // An earlier installation's statement base: version 1, no chains, the same definitions.
    if (c.Anterieure) {
        if (serveur) {
            TMySQLConnexion admin;
            admin.Hote = serveur->Hote;
            admin.Port = serveur->Port;
            admin.Utilisateur = serveur->Utilisateur;
            admin.MotDePasse = serveur->MotDePasse;
            admin.Connecter();
            for (const char* t : {"ETAT_ENCHAINEMENT", "ENCHAINEMENT"})
                admin.Executer(QStringLiteral("DROP TABLE %1.%2").arg(SchemaCommunsServeur(), QString::fromLatin1(t)));
            admin.Executer(QStringLiteral("UPDATE %1.VERSION_PLAQPERS SET VER_NUM = 1").arg(SchemaCommunsServeur()));
        } else {
            TDescriptionBase ancienne = DescriptionLivree(QStringLiteral("C_PLAQPERS"));
            std::erase_if(ancienne.Tables, [](const TTableBase& t) { return t.Nom.contains(QLatin1String("ENCHAINEMENT")); });
            ancienne.VersionStructure = 1;
            ancienne.Lignes = DefinitionsCabinet().Lignes;
            ancienne.Lignes.push_back(Ligne("VERSION", {{QStringLiteral("VER_NUM"), 1}}));
            const QString fichier = QDir(installation.RepCommun()).filePath(QStringLiteral("C_PLAQPERS.MDB"));
            ASSERT_TRUE(QFile::remove(fichier));
            QTemporaryDir structure;
            kwetest::WriteFile(structure.filePath(ancienne.FichierStructure()), StructureBase(ancienne));
            ConstruireBaseFichier(ancienne, TMoteurFichierBase::Jet, fichier, structure.path());
        }
    }

    // The program as a workstation starts it, with the firm's client service, which gives the
    // collaborator's login the system account of the server.
    installation.DemarrerProgramme(QStringLiteral("pymcompta.exe"));
    kwetest::RepondeurBoites boites;
    auto messages = [&boites] { return boites.Messages.join(QStringLiteral(" | ")).toStdString(); };
    kwetest::BancOxaClient service(kwetest::TTransportOxaClient::EnProcessus);
    QJsonObject semis{{QStringLiteral("societes"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("CAB1")}}}},
                      {QStringLiteral("collaborateurs"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("JMARTIN")},
                                                                                {QStringLiteral("motDePasse"), KMotDePasseCollaborateur},
                                                                                {QStringLiteral("societe"), QStringLiteral("CAB1")}}}},
                      {QStringLiteral("parametres"), QJsonArray{QJsonObject{{QStringLiteral("produit"), 0},
                                                                            {QStringLiteral("entree"), QStringLiteral("ServeurAccessible")},
                                                                            {QStringLiteral("valeur"), QStringLiteral("srv")}}}}};
    if (serveur)
        semis[QStringLiteral("compteSysteme")] = QJsonObject{{QStringLiteral("cle"), CleCompteSysteme()},
                                                             {QStringLiteral("login"), serveur->Utilisateur},
                                                             {QStringLiteral("motDePasse"), serveur->MotDePasse}};
    service.Controle().Semer(semis);
    DefinirPontNET(service.Pont());
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    oxa::InitialiserDialoguesOxaClient();
    InitialiserComptabilite();
    oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(KMotDePasseCollaborateur, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
    try {
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, nullptr);
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages();
    }
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide()) << messages();
    const QString adresse = serveur ? QStringLiteral("%1:%2").arg(serveur->Hote).arg(serveur->Port) : QStringLiteral("srv-oxa");
    ASSERT_TRUE(DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(QStringLiteral("JMARTIN"), KMotDePasseCollaborateur, adresse,
                                                                    QStringLiteral("OXA")))
        << messages();
    DataModuleBDDPlaq()->OuvrirCommun(false);
    TKWEDataBase* plaq = DataModuleBDDPlaq()->DatabaseC_PLAQPERS();
    ASSERT_TRUE(plaq->Connected()) << messages();
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL*>(plaq->Moteur()) != nullptr, c.Serveur);
    EXPECT_EQ(VersionBDD(plaq, plaq->NomTableVersion), 2);

    // The firm's chains C1 (E1, E2) and C2 (E1, E2), typed in the statement windows.
    for (const char* ch : {"C1", "C2"}) {
        KWEBdd::ExecuterSQL(plaq, QStringLiteral("INSERT INTO ENCHAINEMENT (ENC_CODE) VALUES (\"%1\")").arg(QString::fromLatin1(ch)));
        for (const char* e : {"E1", "E2"})
            KWEBdd::ExecuterSQL(plaq, QStringLiteral("INSERT INTO ETAT_ENCHAINEMENT (ENC_CODE, ETA_CODE) VALUES (\"%1\", \"%2\")")
                                          .arg(QString::fromLatin1(ch), QString::fromLatin1(e)));
    }

    // A state, found in the firm's base, deleted through the module's table object.
    TKWETable* etat = DataModuleBDDPlaq()->TrouverTableEtat(QStringLiteral("E1"));
    ASSERT_EQ(etat, DataModuleBDDPlaq()->TableEtatPers());
    try {
        etat->Delete();
        // A grouping, the same way.
        TKWETable* regroupement = DataModuleBDDPlaq()->TrouverTableRegroupement(QStringLiteral("G1"));
        ASSERT_EQ(regroupement, DataModuleBDDPlaq()->TableRegroupementPers());
        regroupement->Delete();
        // A chain, through a table object of the firm's base.
        std::unique_ptr<TKWETable> enchainement =
            KWEBdd::CreerTable(plaq, QStringLiteral("ENCHAINEMENT"), QStringLiteral("PrimaryKey"), true, mcComplet, false);
        ASSERT_TRUE(enchainement->FindKey({Variant(QStringLiteral("C1"))}));
        enchainement->Delete();
    } catch (const std::exception& e) {
        FAIL() << e.what() << " | " << messages();
    }
    EXPECT_EQ(Lire(plaq, QStringLiteral("SELECT ETA_CODE FROM ETAT ORDER BY ETA_CODE")), QStringList{"E2"});
    EXPECT_EQ(Lire(plaq, QStringLiteral("SELECT REG_CODE FROM REGROUPEMENT ORDER BY REG_CODE")), QStringList{"G2"});
    EXPECT_EQ(Lire(plaq, QStringLiteral("SELECT ENC_CODE FROM ENCHAINEMENT ORDER BY ENC_CODE")), QStringList{"C2"});
    EXPECT_EQ(Lire(plaq, QStringLiteral("SELECT ENC_CODE, ETA_CODE FROM ETAT_ENCHAINEMENT ORDER BY ENC_CODE, ETA_CODE")), QStringList{"C2|E2"});
    for (const char* t : {"ETAT_REGROUPEMENT", "ETAT_REGROUPEMENT_NPC"})
        EXPECT_EQ(Lire(plaq, QStringLiteral("SELECT ETA_CODE, REG_CODE FROM %1 ORDER BY ETA_CODE, REG_CODE").arg(QString::fromLatin1(t))),
                  QStringList{"E2|G2"})
            << t;
    // The chains' key, as the description gives it, holds on the base made by the update too.
    EXPECT_ANY_THROW(KWEBdd::ExecuterSQL(plaq, QStringLiteral("INSERT INTO ETAT_ENCHAINEMENT (ENC_CODE, ETA_CODE) VALUES (\"C2\", \"E2\")")));
    EXPECT_TRUE(boites.Messages.isEmpty()) << messages();
    // Nothing failed; an earlier base was brought up to date once, every line of its update run.
    QStringList echecs = kweinstallation::TInstallation::EchecsJournal();
    const qsizetype misesAJour =
        echecs.removeIf([](const QString& l) { return l.endsWith(QStringLiteral("Mise à jour (c_plaqpers) de la version 1 à la version 2 : 0 ligne(s) en erreur.")); });
    EXPECT_EQ(misesAJour, c.Anterieure ? 1 : 0);
    EXPECT_EQ(echecs, QStringList());
    DataModuleBDDPlaq()->FermerCommun();
    DataModuleBDDCommun()->FermerCommun();
    oxa::DefinirIdentifiantsOxaClient({});
    DefinirPontNET(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lieux, PlaquetteCabinet,
                         ::testing::Values(CasPlaquette{"fichier", false, false}, CasPlaquette{"fichier_anterieur", false, true},
                                           CasPlaquette{"serveur", true, false}, CasPlaquette{"serveur_anterieur", true, true}),
                         kwetest::NomDuCas());

}   // namespace
