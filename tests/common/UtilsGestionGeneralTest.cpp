#include "common/U_NumeroSecu.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One rule of the helpers: what the call gives, as text, and what it must give.
struct CasUtilsGestionGeneral {
    const char* Nom;
    std::function<QString()> Calcul;
    QString Attendu;
};
KWE_CAS_NOMME(CasUtilsGestionGeneral, Nom)

QString BooleenUtilsGestion(bool b) { return b ? QStringLiteral("vrai") : QStringLiteral("faux"); }
QString S(const char* t) { return QString::fromUtf8(t); }

const CasUtilsGestionGeneral KCasUtilsGestionGeneral[] = {
    {"categorie_compte_general", [] { return QString(CategorieCompte(S("401000"))); }, S("G")},
    {"categorie_compte_client", [] { return QString(CategorieCompte(S("C0001"))); }, S("C")},
    {"categorie_compte_fournisseur", [] { return QString(CategorieCompte(S("F12"))); }, S("F")},
    {"categorie_compte_vide", [] { return QString(CategorieCompte(QString())); }, S("G")},
    {"tiers_fournisseur", [] { return BooleenUtilsGestion(EstCompteTiers(S("F12"))); }, S("vrai")},
    {"tiers_general", [] { return BooleenUtilsGestion(EstCompteTiers(S("512"))); }, S("faux")},
    {"numero_un_caractere", [] { return BooleenUtilsGestion(NumeroCompteCorrect(S("4"))); }, S("faux")},
    {"numero_F1", [] { return BooleenUtilsGestion(NumeroCompteCorrect(S("F1"))); }, S("vrai")},
    {"numero_X12", [] { return BooleenUtilsGestion(NumeroCompteCorrect(S("X12"))); }, S("faux")},
    {"immobilisation_27", [] { return BooleenUtilsGestion(EstCompteImmobilisation(S("2750"))); }, S("vrai")},
    {"immobilisation_28", [] { return BooleenUtilsGestion(EstCompteImmobilisation(S("2815"))); }, S("faux")},
    {"ht_4886", [] { return BooleenUtilsGestion(EstCompteHT(S("48861"))); }, S("vrai")},
    {"ht_2154", [] { return BooleenUtilsGestion(EstCompteHT(S("2154"))); }, S("vrai")},
    {"ht_6061", [] { return BooleenUtilsGestion(EstCompteHT(S("6061"))); }, S("vrai")},
    {"ht_401", [] { return BooleenUtilsGestion(EstCompteHT(S("401"))); }, S("faux")},
    {"ht_vide", [] { return BooleenUtilsGestion(EstCompteHT(QString())); }, S("faux")},
    {"racine_40_compte_401", [] { return BooleenUtilsGestion(CompteCorrespondRacine(S("40"), S("401"))); }, S("vrai")},
    {"racine_401_compte_40", [] { return BooleenUtilsGestion(CompteCorrespondRacine(S("401"), S("40"))); }, S("faux")},
    {"racine_vide", [] { return BooleenUtilsGestion(CompteCorrespondRacine(QString(), S("512"))); }, S("vrai")},
    {"racine_casse_differente", [] { return BooleenUtilsGestion(CompteCorrespondRacine(S("c"), S("C01"))); }, S("faux")},
    {"analytique_7061_deux_niveaux", [] { return BooleenUtilsGestion(EstClasseAnalytique(S("7061"), 2, false, true, false)); }, S("vrai")},
    {"analytique_7061_sans_ana7", [] { return BooleenUtilsGestion(EstClasseAnalytique(S("7061"), 2, true, false, true)); }, S("faux")},
    {"analytique_zero_niveau", [] { return BooleenUtilsGestion(EstClasseAnalytique(S("7061"), 0, true, true, true)); }, S("faux")},
    {"analytique_client", [] { return BooleenUtilsGestion(EstClasseAnalytique(S("C01"), 1, false, false, true)); }, S("vrai")},
    {"analytique_9", [] { return BooleenUtilsGestion(EstClasseAnalytique(S("9"), 1, true, true, true)); }, S("faux")},
    {"analytique_geree", [] { return BooleenUtilsGestion(EstAnalytiqueGeree(1)) + BooleenUtilsGestion(EstAnalytiqueGeree(0)); }, S("vraifaux")},
    {"lien_ged_125", [] { return QString::number(IdentifiantLienGED(S("GED;125"))); }, S("125")},
    {"lien_ged_lettres", [] { return QString::number(IdentifiantLienGED(S("GED;abc"))); }, S("-1")},
    {"lien_ged_d_un_panier", [] { return QString::number(IdentifiantLienGED(S("PANIERE;12"))); }, S("-1")},
    {"lien_panier_12", [] { return QString::number(IdentifiantLienPaniere(S("PANIERE;12"))); }, S("12")},
    {"lien_panier_hors_32_bits", [] { return QString::number(IdentifiantLienPaniere(S("PANIERE;4294967296"))); }, S("-1")},
    {"type_lien_second_texte", [] { return QString::number(TypeLienDocument(false, S("GED;1"), S("PANIERE;2"))); }, S("2")},
    {"type_lien_premier_texte", [] { return QString::number(TypeLienDocument(true, S("GED;1"), S("PANIERE;2"))); }, S("1")},
    {"type_lien_aucun", [] { return QString::number(TypeLienDocument(false, S("GED;1"), S("x"))); }, S("0")},
    {"erreur_ok_vide", [] { return LibelleErreurEcriture(eeOk); }, QString()},
    {"erreur_achat_finit_par_un_blanc", [] { return LibelleErreurEcriture(eeJnlACptC); }, S("Compte client dans un journal d'achat ! ")},
    {"erreur_supervise_sans_blanc", [] { return LibelleErreurEcriture(eeCptSurpervise); }, S("Compte supervisé mais collaborateur non superviseur!")},
    {"erreur_derniere", [] { return LibelleErreurEcriture(eeCptInterdit); }, S("Creation de compte interdit avec le profil de sécurité !")},
    {"rib_connu", [] { return CalculerCleRIB(S("20041"), S("01005"), S("0500013M026")); }, S("06")},
    {"rib_lettre_finale", [] { return CalculerCleRIB(S("30002"), S("00550"), S("0000157845Z")); }, S("02")},
    {"rib_guichet_vide", [] { return CalculerCleRIB(S("20041"), QString(), S("0500013M026")); }, QString()},
    {"mot_de_passe_crypte", [] { return ArgumentMotDePasse(S("#1A2B"), true); }, S("-PASSCRYPTE=\"#1A2B\"")},
    {"mot_de_passe_relu", [] { return ArgumentMotDePasse(CrypterMotDePasse(S("SeCrEt"), 0xA7, false), false); }, S("-PASS=\"secret\"")},
    {"reste_modulo_97", [] { return QString::number(TNumeroSecu::_Mod(S("123456789012345678901234567890"), 97)); }, S("52")},
};

class UtilsGestionGeneralRegles : public ::testing::TestWithParam<CasUtilsGestionGeneral> {};

}   // namespace

TEST_P(UtilsGestionGeneralRegles, DonneLeResultatAttendu)
{
    EXPECT_EQ(GetParam().Calcul(), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, UtilsGestionGeneralRegles, ::testing::ValuesIn(KCasUtilsGestionGeneral),
                         kwetest::NomDuCas());

TEST(CleRIB, UnCaractereNonAutoriseLeveLExceptionNommantLeCompte)
{
    for (const QString& compte : {QStringLiteral("0500013m026"), QStringLiteral("0500013 026")}) {
        try {
            CalculerCleRIB(QStringLiteral("20041"), QStringLiteral("01005"), compte);
            ADD_FAILURE() << compte.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Clé RIB : caractère non autorisé dans le numéro de compte (20041 01005 ")
                                       + compte + QStringLiteral(")!"));
        }
    }
    EXPECT_THROW(CalculerCleRIB(QStringLiteral("1"), QStringLiteral("2"), QString(300, QLatin1Char('1'))), Exception);
}

namespace {

// A program folder with the endpoint files that a test asks for.
class ModuleOxaClientCOMChoix : public ::testing::Test {
protected:
    void Creer(const QString& SousDossier)
    {
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/OxaClientCOM/") + SousDossier + KFichierModuleOxaClientCOM,
                           "Adresse=https://127.0.0.1:1/\r\n");
    }
    QString Fichier(const QString& SousDossier) const
    {
        return Dossier.path() + QStringLiteral("/OxaClientCOM/") + SousDossier + KFichierModuleOxaClientCOM;
    }
    QTemporaryDir Dossier;
};

}   // namespace

TEST_F(ModuleOxaClientCOMChoix, LeChoixForceSansFichierRetombeSurLeNomDeLExecutable)
{
    Creer(QStringLiteral("Dravel/"));
    Creer(QString());
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FORCE_CHOIX_MODULE=P"));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PymCompta.exe"));
    DefinirModuleOxaClientCOM(QString());
    DeclarerModuleOxaClientCOM(Dossier.path());
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), Fichier(QStringLiteral("Dravel/")));

    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QString()));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("autre.exe"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QStringLiteral("Dravel/")));

    Creer(QStringLiteral("Marvesse/"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path() + QStringLiteral("\\")), Fichier(QStringLiteral("Marvesse/")));
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FORCE_CHOIX_MODULE=D"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QString()));
}

TEST_F(ModuleOxaClientCOMChoix, SansAucunFichierRienNEstDeclare)
{
    KWEParametre::ToutSupprimer();
    DefinirModuleOxaClientCOM(QString());
    DeclarerModuleOxaClientCOM(Dossier.path());
    EXPECT_FALSE(EstModuleOxaClientCOMDeclare());
}
