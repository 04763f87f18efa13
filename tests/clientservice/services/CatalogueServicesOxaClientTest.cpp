// The catalogue rows of the progress, document-store, payroll and filing-portal services whose
// wire order or remote name matters: each member's declared parameters, in wire order, with their
// names, and its signature code.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One expected catalogue row. Membre and Parametres together select the row, while Distant, Types
// and Noms are what it must contain. Types and Noms are comma-joined without spaces, because they
// are compared as whole strings with the joined lists of the row.
struct TCasCatalogueServicesOxa {
    const char* Nom;
    const char* Membre;     // Class.Name
    // KWEWSTelvix.ParametrerIdentifiants appears below with 4 and with 2 parameters, so the name
    // alone would not settle which row is meant.
    int Parametres;         // how many, to tell overloads apart
    const char* Distant;
    const char* Types;      // declared types in wire order
    const char* Noms;       // parameter names in wire order
};
KWE_CAS_NOMME(TCasCatalogueServicesOxa, Nom)

class CatalogueServicesOxaClientTest : public testing::TestWithParam<TCasCatalogueServicesOxa> {};

// Scans the whole catalogue for the case's member, then compares remote name, types and names
// separately, so one run reports each mismatch.
TEST_P(CatalogueServicesOxaClientTest, OrdreDuFilEtNomDistant)
{
    const auto& c = GetParam();
    const TMembreCatalogueNET* ligne = nullptr;
    // Property-read rows are skipped, so a property case such as AvancementValeur.Montant is
    // checked against a row that takes its one parameter, Valeur. The loop has no break: if
    // several rows match, the last is kept.
    for (const auto& l : CatalogueKWEOxaClientCOM())
        if (l.Classe + QLatin1Char('.') + l.Nom == QLatin1String(c.Membre) && l.Parametres.size() == size_t(c.Parametres)
            && l.Genre != TGenreMembreNET::LecturePropriete)
            ligne = &l;
    // A fatal assertion: without a matching row the test stops here instead of dereferencing a
    // null pointer below.
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->NomDistant, QString::fromLatin1(c.Distant));
    EXPECT_EQ(ligne->TypesParametres.join(QLatin1Char(',')), QString::fromLatin1(c.Types));
    // Names catch swaps that types cannot: creerExercice is String,String either way round, and
    // only aDatefin,aDatedebut shows that the end date goes first.
    EXPECT_EQ(ligne->NomsParametres.join(QLatin1Char(',')), QString::fromLatin1(c.Noms));
}

// The integer's place varies between similar members: first in RecupererModeleCabinet, second in
// RecupererModeleContrat, third in SauverModeleContrat. A new case needs its parameter count as
// well as its name, or no row is found.
INSTANTIATE_TEST_SUITE_P(
    Cas, CatalogueServicesOxaClientTest,
    testing::Values(
        TCasCatalogueServicesOxa{"type_de_famille", "AvancementCodeFamille.TypeNET", 1, "Type", "Int32", "Valeur"},
        TCasCatalogueServicesOxa{"montant_decimal", "AvancementValeur.Montant", 1, "Montant", "Decimal", "Valeur"},
        TCasCatalogueServicesOxa{"suivi_ecrit", "KWEAvancementSuivi.TypeSuivi", 1, "TypeSuivi", "Int32", "Valeur"},
        TCasCatalogueServicesOxa{"exercice_fin_d_abord", "KWEGed.creerExercice", 2, "creerExercice", "String,String", "aDatefin,aDatedebut"},
        TCasCatalogueServicesOxa{"connexion_paie", "OxaKWEPaie.Connect", 5, "Connect", "String,String,String,String,String",
                                 "aPServeur,aPBase,aPUser,aPPassword,aPCodeEnv"},
        TCasCatalogueServicesOxa{"modele_cabinet_entier_premier", "OxaKWEPaie.RecupererModeleCabinet", 3, "RecupererModeleCabinet",
                                 "Int32,String,String", "aAdrIdDossierCabinet,aIdentifiantModele,aPaieModele"},
        TCasCatalogueServicesOxa{"modele_contrat_entier_second", "OxaKWEPaie.RecupererModeleContrat", 3, "RecupererModeleContrat",
                                 "String,Int32,String", "aIdentifiantModele,aIdContrat,aPaieModele"},
        TCasCatalogueServicesOxa{"sauver_contrat_entier_troisieme", "OxaKWEPaie.SauverModeleContrat", 4, "SauverModeleContrat",
                                 "String,String,Int32,String", "aIdentifiantModele,aFichier,aIdContrat,aPaieModele"},
        TCasCatalogueServicesOxa{"identifiants_partenaire_d_abord", "KWEWSTelvix.ParametrerIdentifiants", 4, "ParametrerIdentifiants",
                                 "String,String,String,String",
                                 "aUtilisateurMarqueBlanche,aMotDePasseMarqueBlanche,aUtilisateurCabinet,aMotDePasseCabinet"},
        TCasCatalogueServicesOxa{"identifiants_cabinet_seul", "KWEWSTelvix.ParametrerIdentifiants", 2, "ParametrerIdentifiants",
                                 "String,String", "aUtilisateurCabinet,aMotDePasseCabinet"},
        TCasCatalogueServicesOxa{"depot", "KWEWSTelvix.DeposerDocument", 4, "DeposerDocument", "String,Int32,String,Boolean",
                                 "aNomEnvoi,aTeleProcedure,aCheminFichier,aEnvoiReel"}),
    kwetest::NomDuCas());

TEST(CatalogueServicesOxaClientCodes, CinqChainesEtSurchargesDistinctes)
{
    qint32 connect = 0, quatre = 0, deux = 0;
    for (const auto& l : CatalogueKWEOxaClientCOM()) {
        if (l.Classe == QLatin1String("OxaKWEPaie") && l.Nom == QLatin1String("Connect"))
            connect = l.Code;
        // The conditional yields the variable to assign: the four-parameter row fills quatre, any
        // other count fills deux.
        if (l.Classe == QLatin1String("KWEWSTelvix") && l.Nom == QLatin1String("ParametrerIdentifiants"))
            (l.Parametres.size() == 4 ? quatre : deux) = l.Code;
    }
    // The expected code is computed from the five type names alone; parameter names play no part.
    EXPECT_EQ(connect, CodeSignatureNET({"String", "String", "String", "String", "String"}));
    EXPECT_EQ(deux, KCodeDeuxChainesNET);
    EXPECT_NE(quatre, deux);
}

}   // namespace
