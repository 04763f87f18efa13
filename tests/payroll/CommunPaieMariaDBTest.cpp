// The firm's personal payroll base C_PAIE when the commons are on the private MariaDB server: it
// lives in the commons' schema once that schema holds the funds version (VERSION_CAISSE), on the
// commons' own connection; else, and always for the payroll program alone, it stays the Jet file
// of the commons folder. The schema's name is fixed ("prod_commun"), so the test binaries running
// side by side on the server take a lock for it.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEParametre.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "platform/db/Field.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QLockFile>
#include <gtest/gtest.h>

namespace {

struct CasCommunPaieMariaDB {
    const char* Nom;
    bool VersionCaisse;   // the commons' schema holds VERSION_CAISSE
    TAppli Applis;
    bool SurServeur;      // C_PAIE expected in the commons' schema
};
KWE_CAS_NOMME(CasCommunPaieMariaDB, Nom)

class CommunPaieMariaDB : public ::testing::TestWithParam<CasCommunPaieMariaDB> {};

// The commons' schema: the common base, and with the funds version the personal payroll tables
// beside it (those of the delivered commons the common base does not already hold) with their
// version table.
kwebases::TDescriptionBase SchemaCommuns(bool VersionCaisse)
{
    kwebases::TDescriptionBase d = kwepaie::DescriptionCommunModulePaie();
    d.Nom = QStringLiteral("C_COMMUN");
    d.Schema = QStringLiteral("prod_commun");
    if (!VersionCaisse)
        return d;
    const kwebases::TDescriptionBase paie = kwepaie::DescriptionPaieCommun();
    const kwebases::TDescriptionBase livree = ::DescriptionLivree(QStringLiteral("C_COMMUN"));
    for (const kwebases::TTableBase& t : paie.Tables)
        if (!d.Table(t.Nom) && livree.Table(t.Nom) && t.Nom != QStringLiteral("VERSION"))
            d.Tables.push_back(t);
    for (const kwebases::TLigneBase& l : paie.Lignes)
        if (paie.Table(l.Table) && d.Table(l.Table) && l.Table != QStringLiteral("VERSION"))
            d.Lignes.push_back(l);
    // The version of the personal payroll base on the server is the suffixed table.
    if (!d.Table(QStringLiteral("VERSION_PAIE")))
        d.Tables.push_back(*livree.Table(QStringLiteral("VERSION_PAIE")));
    d.Lignes.push_back({QStringLiteral("VERSION_PAIE"), {{QStringLiteral("VER_NUM"), 1}}});
    std::erase_if(d.Lignes, [](const kwebases::TLigneBase& l) { return l.Table == QStringLiteral("VERSION_CAISSE"); });
    d.Lignes.push_back({QStringLiteral("VERSION_CAISSE"), {{QStringLiteral("VER_CAI_NUM"), 42}}});
    return d;
}

TEST_P(CommunPaieMariaDB, LeMoteurDuCommunDePaieSuitLesCommuns)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    const CasCommunPaieMariaDB& c = GetParam();
    QLockFile verrou(QStringLiteral("/tmp/kwe-prod_commun-%1.lock").arg(serveur.Port));
    ASSERT_TRUE(verrou.tryLock(120000));
    EnregistrerMoteurMySQL();
    kwepaie::TBancModulePaie banc;
    const QString adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    ParametrageCommun().AdrSrvDonnees = adresse;
    DataModuleBDDCommun()->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    // The schema's structure is the client service's business: a program on its own goes on.
    KWEParametre::Ajouter(QStringLiteral("/MAJ_AUTONOME"));
    kwebases::TBaseConstruite communs(SchemaCommuns(c.VersionCaisse), kwebases::TMoteurBase::MariaDB, banc.RepBase(), serveur);
    TKWEDataBase* communGeneral = DataModuleBDDCommun()->DatabaseC_COMMUN();
    communGeneral->Close();
    communs.Lier(*communGeneral);
    ASSERT_TRUE(communGeneral->Connected());
    DefinirApplisEnCours(c.Applis);

    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);

    TKWEDataBase* cPaie = DataModuleBDDPaie()->DatabaseC_PAIE();
    ASSERT_TRUE(cPaie->Connected());
    if (c.SurServeur) {
        auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(cPaie->Moteur());
        ASSERT_NE(mysql, nullptr) << cPaie->Moteur()->NomMoteur().toStdString();
        EXPECT_EQ(mysql->NomBaseDeDonnees(), QStringLiteral("prod_commun"));
        EXPECT_EQ(mysql->Port(), serveur.Port);
        // What it reads is the server's.
        auto q = KWEBdd::CreerRequete(cPaie, QStringLiteral("SELECT VER_CAI_NUM FROM VERSION_CAISSE"));
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->Fields()[0]->AsInteger(), 42);
    } else {
        auto* jet = dynamic_cast<TKWEMoteurJet*>(cPaie->Moteur());
        ASSERT_NE(jet, nullptr) << cPaie->Moteur()->NomMoteur().toStdString();
        EXPECT_EQ(QFileInfo(jet->Source()).fileName().toUpper(), QStringLiteral("C_PAIE.MDB"));
        EXPECT_EQ(QFileInfo(jet->Source()).absolutePath(), QFileInfo(banc.RepCommun()).absoluteFilePath());
    }
    // The reference base stays the per-user copy of the Jet file whatever the commons.
    EXPECT_NE(dynamic_cast<TKWEMoteurJet*>(DataModuleBDDPaie()->DatabaseC_PAIEZX()->Moteur()), nullptr);
    DataModuleBDDPaie()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CommunPaieMariaDB,
    ::testing::Values(
        CasCommunPaieMariaDB{"version_caisse_dans_les_communs_le_serveur", true, TAppli{aPaie, aCompta}, true},
        CasCommunPaieMariaDB{"communs_sans_version_caisse_le_fichier", false, TAppli{aPaie, aCompta}, false},
        // The payroll program alone keeps its commons on files (the commons are not the server's).
        CasCommunPaieMariaDB{"paie_seule_le_fichier", true, TAppli{aPaie}, false}),
    kwetest::NomDuCas());

}   // namespace
