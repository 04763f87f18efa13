// The payroll-parameter update when the firm's C_PAIE lives in the commons' schema on the private
// MariaDB server: the lines and the raised version go in one real transaction of the server (a
// failure at the tenth line leaves the tables and VERSION_SOCIALE as before), a grid file the update
// names included; no backup file is made there. The schema's name is fixed ("prod_commun"), so
// the test binaries running side by side on the server take a lock for it.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEParametre.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "platform/db/Field.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/CommunsPaieServeur.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QLockFile>
#include <gtest/gtest.h>

namespace {

struct CasMajPaieMariaDB {
    const char* Nom;
    bool Echec;   // the tenth line does not convert
};
KWE_CAS_NOMME(CasMajPaieMariaDB, Nom)

class MajPaieMariaDB : public ::testing::TestWithParam<CasMajPaieMariaDB> {};

// The commons' schema with the personal payroll tables, version 90 of the social data and nine
// rubriques.
kwebases::TDescriptionBase SchemaCommunsMaj()
{
    kwebases::TDescriptionBase d = kwepaie::SchemaCommunsAvecPaie();
    d.Lignes.push_back({QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 90}}});
    for (int i = 1; i <= 9; ++i)
        d.Lignes.push_back({QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100 + i}}});
    return d;
}

// Opens the commons bound to the server (C_PAIE there) and runs the update, which raises EAbort
// when Echec.
void MettreAJourSurServeur(TMajPaie& Maj, bool Echec)
{
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    TKWEDataBase* cPaie = DataModuleBDDPaie()->DatabaseC_PAIE();
    ASSERT_NE(dynamic_cast<TKWEMoteurMySQL*>(cPaie->Moteur()), nullptr) << cPaie->Moteur()->NomMoteur().toStdString();
    kwetest::RepondeurBoites boites;
    if (Echec)
        EXPECT_THROW(Maj.MettreAJour(false), EAbort);
    else
        Maj.MettreAJour(false);
}

// The first column of the rows C_PAIE gives.
QStringList LireCPaie(const QString& Requete)
{
    QStringList lignes;
    for (auto q = KWEBdd::CreerRequete(DataModuleBDDPaie()->DatabaseC_PAIE(), Requete); !q->Eof(); q->Next())
        lignes << q->Fields()[0]->AsString();
    return lignes;
}

TEST_P(MajPaieMariaDB, LaMiseAJourSeFaitEnUneTransactionDuServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    kwepaie::TVerrouCommunsServeur verrou(serveur);
    ASSERT_TRUE(verrou.Prendre());
    kwebases::TDescriptionBase reference = kwepaie::DescriptionPaieReference();
    for (int i = 1; i <= 9; ++i)
        reference.Lignes.push_back({QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), i},
                                                                 {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("LIB")},
                                                                 {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                                                 {QStringLiteral("MAJ_CLE"), QString::number(100 + i)},
                                                                 {QStringLiteral("MAJ_VALEUR"), QStringLiteral("Libellé \"%1\"").arg(i)}}});
    reference.Lignes.push_back({QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), 10},
                                                             {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("CAI")},
                                                             {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                                             {QStringLiteral("MAJ_CLE"), GetParam().Echec ? QStringLiteral("dix") : QStringLiteral("110")},
                                                             {QStringLiteral("MAJ_OPTIONS"), QStringLiteral("#A!L1")},
                                                             {QStringLiteral("MAJ_VALEUR"), QStringLiteral("!!!!FALSE!!!!!!Lib!1")}}});
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), kwepaie::DescriptionPaieCommun(), reference);
    kwebases::TBaseConstruite communs(SchemaCommunsMaj(), kwebases::TMoteurBase::MariaDB, banc.RepBase(), serveur);
    kwepaie::LierCommunsServeur(serveur, communs.Description(), banc.RepBase());
    TMajPaie maj;
    ASSERT_NO_FATAL_FAILURE(MettreAJourSurServeur(maj, GetParam().Echec));
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{GetParam().Echec ? "90" : "91"});
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT COUNT(*) FROM LIBELLE")), QStringList{GetParam().Echec ? "0" : "9"});
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT COUNT(*) FROM LIGNE_CAISSE")), QStringList{GetParam().Echec ? "0" : "1"});
    if (!GetParam().Echec)
        EXPECT_EQ(LireCPaie(QStringLiteral("SELECT LIB_LIB FROM LIBELLE WHERE LIB_CODE = 101")), QStringList{"Libellé \"1\""});
    EXPECT_FALSE(QFileInfo::exists(banc.RepCommun() + QStringLiteral("/C_PAIE.SAV")));
    DataModuleBDDPaie()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(Cas, MajPaieMariaDB,
                         ::testing::Values(CasMajPaieMariaDB{"toutes_les_lignes", false}, CasMajPaieMariaDB{"echec_a_la_dixieme", true}),
                         kwetest::NomDuCas());

// A grid file named by the update (FIC) goes in the update's transaction of the server: a line of
// the grid the server refuses leaves the labels, the grids and VERSION_SOCIALE as before; a good
// one is imported with the rest.
struct CasMajPaieGrilleMariaDB {
    const char* Nom;
    bool Refus;   // the grid's second line is one the server refuses
};
KWE_CAS_NOMME(CasMajPaieGrilleMariaDB, Nom)

class MajPaieGrilleMariaDB : public ::testing::TestWithParam<CasMajPaieGrilleMariaDB> {};

TEST_P(MajPaieGrilleMariaDB, LaGrilleVaDansLaTransactionDeLaMiseAJour)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    kwepaie::TVerrouCommunsServeur verrou(serveur);
    ASSERT_TRUE(verrou.Prendre());
    kwebases::TDescriptionBase reference = kwepaie::DescriptionPaieReference();
    const auto ligneMaj = [&reference](int Ordre, const char* Domaine, const QString& Cle, const QString& Valeur) {
        reference.Lignes.push_back({QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), Ordre},
                                                                 {QStringLiteral("MAJ_DOMAINE"), QString::fromLatin1(Domaine)},
                                                                 {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                                                 {QStringLiteral("MAJ_CLE"), Cle}, {QStringLiteral("MAJ_VALEUR"), Valeur}}});
    };
    ligneMaj(1, "LIB", QStringLiteral("101"), QStringLiteral("Avant"));
    ligneMaj(2, "FIC", QString(), QStringLiteral("grilles.gri"));
    ligneMaj(3, "LIB", QStringLiteral("102"), QStringLiteral("Après"));
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), kwepaie::DescriptionPaieCommun(), reference);
    kwebases::TDescriptionBase schema = SchemaCommunsMaj();
    schema.Lignes.push_back({QStringLiteral("GRILLE"), {{QStringLiteral("GRI_CODE"), QStringLiteral("G1")}, {QStringLiteral("GRI_LIB"), QStringLiteral("Ancienne")}}});
    kwebases::TBaseConstruite communs(schema, kwebases::TMoteurBase::MariaDB, banc.RepBase(), serveur);
    communs.Brut(QStringLiteral("CREATE TRIGGER refus_ligne BEFORE INSERT ON LIGNE_GRILLE FOR EACH ROW BEGIN IF NEW.LGR_VAL_E1 = "
                                "'refus' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ligne refusée'; END IF; END"));
    kwepaie::LierCommunsServeur(serveur, communs.Description(), banc.RepBase());
    kwetest::WriteFile(RepertoireBase() + QStringLiteral("/grilles.gri"),
                       QStringLiteral("G;G1;Nouvelle;0\r\nLG;G1;;n1;;1\r\nLG;G1;;%1;;2\r\n").arg(GetParam().Refus ? "refus" : "n2").toLatin1());
    TMajPaie maj;
    ASSERT_NO_FATAL_FAILURE(MettreAJourSurServeur(maj, GetParam().Refus));
    const bool refus = GetParam().Refus;
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{refus ? "90" : "91"});
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT LIB_LIB FROM LIBELLE ORDER BY LIB_CODE")), refus ? QStringList() : (QStringList{"Avant", "Après"}));
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT GRI_LIB FROM GRILLE")), QStringList{refus ? "Ancienne" : "Nouvelle"});
    EXPECT_EQ(LireCPaie(QStringLiteral("SELECT LGR_VAL_E1 FROM LIGNE_GRILLE ORDER BY LGR_VAL_E1")), refus ? QStringList() : (QStringList{"n1", "n2"}));
    if (!refus)
        EXPECT_EQ(maj.RapportFicDonnees, (QStringList{"Importation du fichier grilles.gri effectuée.", "Importation de la grille - G1 Nouvelle"}));
    DataModuleBDDPaie()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(Cas, MajPaieGrilleMariaDB,
                         ::testing::Values(CasMajPaieGrilleMariaDB{"grille_entiere", false},
                                           CasMajPaieGrilleMariaDB{"ligne_de_grille_refusee", true}),
                         kwetest::NomDuCas());

}   // namespace
