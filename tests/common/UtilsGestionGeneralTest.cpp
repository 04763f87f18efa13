/*
 * Checks the account, document-link, bank-key and password-argument helpers against fixed results,
 * then the choice of the OxaClientCOM endpoint file. The first part is a table whose entries hold
 * a deferred call giving text, and one parameterised test compares that text with the expected
 * one. The second part builds a temporary program folder and looks at which file is chosen as the
 * parameter, the executable name and the files present change. Those settings live outside the
 * fixture, so a test has to set or clear what it depends on before asking for a choice.
 */
#include "common/U_NumeroSecu.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_Cryptage.h"
#include "core/U_KWEParametre.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One rule of the helpers: what the call gives, as text, and what it must give.
struct CasUtilsGestionGeneral {
    // Used for the test's name, so it must be unique in the table and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* Nom;
    // Kept as a function so that the helper runs inside the test body. A value worked out in the
    // table itself would be computed during static initialisation, where an exception ends the
    // program without naming a case.
    std::function<QString()> Calcul;
    QString Attendu;
};
KWE_CAS_NOMME(CasUtilsGestionGeneral, Nom)

QString BooleenUtilsGestion(bool b) { return b ? QStringLiteral("vrai") : QStringLiteral("faux"); }
// Reads the literal as UTF-8, which the accented labels of the table need: read as Latin-1, the é
// of "supervisé" would become two characters and the comparison would fail.
QString TexteUtilsGestion(const char* t) { return QString::fromUtf8(t); }

// Edge values stand beside the plain ones. 4294967296 is 2^32 and would become 0 if cut to 32
// bits, so the link must give -1, as "GED;abc" does. The 30-digit number of reste_modulo_97 is too
// long for a 64-bit integer, so its remainder cannot come from a plain conversion. Texts are
// compared to the last character, so a label's trailing blank counts. "vraifaux" joins two answers
// so that one case checks both.
const CasUtilsGestionGeneral KCasUtilsGestionGeneral[] = {
    {"categorie_compte_general", [] { return QString(CategorieCompte(TexteUtilsGestion("401000"))); }, TexteUtilsGestion("G")},
    {"categorie_compte_client", [] { return QString(CategorieCompte(TexteUtilsGestion("C0001"))); }, TexteUtilsGestion("C")},
    {"categorie_compte_fournisseur", [] { return QString(CategorieCompte(TexteUtilsGestion("F12"))); }, TexteUtilsGestion("F")},
    {"categorie_compte_vide", [] { return QString(CategorieCompte(QString())); }, TexteUtilsGestion("G")},
    {"tiers_fournisseur", [] { return BooleenUtilsGestion(EstCompteTiers(TexteUtilsGestion("F12"))); }, TexteUtilsGestion("vrai")},
    {"tiers_general", [] { return BooleenUtilsGestion(EstCompteTiers(TexteUtilsGestion("512"))); }, TexteUtilsGestion("faux")},
    {"numero_un_caractere", [] { return BooleenUtilsGestion(NumeroCompteCorrect(TexteUtilsGestion("4"))); }, TexteUtilsGestion("faux")},
    {"numero_F1", [] { return BooleenUtilsGestion(NumeroCompteCorrect(TexteUtilsGestion("F1"))); }, TexteUtilsGestion("vrai")},
    {"numero_X12", [] { return BooleenUtilsGestion(NumeroCompteCorrect(TexteUtilsGestion("X12"))); }, TexteUtilsGestion("faux")},
    {"immobilisation_27", [] { return BooleenUtilsGestion(EstCompteImmobilisation(TexteUtilsGestion("2750"))); }, TexteUtilsGestion("vrai")},
    {"immobilisation_28", [] { return BooleenUtilsGestion(EstCompteImmobilisation(TexteUtilsGestion("2815"))); }, TexteUtilsGestion("faux")},
    {"ht_4886", [] { return BooleenUtilsGestion(EstCompteHT(TexteUtilsGestion("48861"))); }, TexteUtilsGestion("vrai")},
    {"ht_2154", [] { return BooleenUtilsGestion(EstCompteHT(TexteUtilsGestion("2154"))); }, TexteUtilsGestion("vrai")},
    {"ht_6061", [] { return BooleenUtilsGestion(EstCompteHT(TexteUtilsGestion("6061"))); }, TexteUtilsGestion("vrai")},
    {"ht_401", [] { return BooleenUtilsGestion(EstCompteHT(TexteUtilsGestion("401"))); }, TexteUtilsGestion("faux")},
    {"ht_vide", [] { return BooleenUtilsGestion(EstCompteHT(QString())); }, TexteUtilsGestion("faux")},
    {"racine_40_compte_401", [] { return BooleenUtilsGestion(CompteCorrespondRacine(TexteUtilsGestion("40"), TexteUtilsGestion("401"))); }, TexteUtilsGestion("vrai")},
    {"racine_401_compte_40", [] { return BooleenUtilsGestion(CompteCorrespondRacine(TexteUtilsGestion("401"), TexteUtilsGestion("40"))); }, TexteUtilsGestion("faux")},
    {"racine_vide", [] { return BooleenUtilsGestion(CompteCorrespondRacine(QString(), TexteUtilsGestion("512"))); }, TexteUtilsGestion("vrai")},
    {"racine_casse_differente", [] { return BooleenUtilsGestion(CompteCorrespondRacine(TexteUtilsGestion("c"), TexteUtilsGestion("C01"))); }, TexteUtilsGestion("faux")},
    {"analytique_7061_deux_niveaux", [] { return BooleenUtilsGestion(EstClasseAnalytique(TexteUtilsGestion("7061"), 2, false, true, false)); }, TexteUtilsGestion("vrai")},
    {"analytique_7061_sans_ana7", [] { return BooleenUtilsGestion(EstClasseAnalytique(TexteUtilsGestion("7061"), 2, true, false, true)); }, TexteUtilsGestion("faux")},
    {"analytique_zero_niveau", [] { return BooleenUtilsGestion(EstClasseAnalytique(TexteUtilsGestion("7061"), 0, true, true, true)); }, TexteUtilsGestion("faux")},
    {"analytique_client", [] { return BooleenUtilsGestion(EstClasseAnalytique(TexteUtilsGestion("C01"), 1, false, false, true)); }, TexteUtilsGestion("vrai")},
    {"analytique_9", [] { return BooleenUtilsGestion(EstClasseAnalytique(TexteUtilsGestion("9"), 1, true, true, true)); }, TexteUtilsGestion("faux")},
    {"analytique_geree", [] { return BooleenUtilsGestion(EstAnalytiqueGeree(1)) + BooleenUtilsGestion(EstAnalytiqueGeree(0)); }, TexteUtilsGestion("vraifaux")},
    {"lien_ged_125", [] { return QString::number(IdentifiantLienGED(TexteUtilsGestion("GED;125"))); }, TexteUtilsGestion("125")},
    {"lien_ged_lettres", [] { return QString::number(IdentifiantLienGED(TexteUtilsGestion("GED;abc"))); }, TexteUtilsGestion("-1")},
    {"lien_ged_d_un_panier", [] { return QString::number(IdentifiantLienGED(TexteUtilsGestion("PANIERE;12"))); }, TexteUtilsGestion("-1")},
    {"lien_panier_12", [] { return QString::number(IdentifiantLienPaniere(TexteUtilsGestion("PANIERE;12"))); }, TexteUtilsGestion("12")},
    {"lien_panier_hors_32_bits", [] { return QString::number(IdentifiantLienPaniere(TexteUtilsGestion("PANIERE;4294967296"))); }, TexteUtilsGestion("-1")},
    {"type_lien_second_texte", [] { return QString::number(TypeLienDocument(false, TexteUtilsGestion("GED;1"), TexteUtilsGestion("PANIERE;2"))); }, TexteUtilsGestion("2")},
    {"type_lien_premier_texte", [] { return QString::number(TypeLienDocument(true, TexteUtilsGestion("GED;1"), TexteUtilsGestion("PANIERE;2"))); }, TexteUtilsGestion("1")},
    {"type_lien_aucun", [] { return QString::number(TypeLienDocument(false, TexteUtilsGestion("GED;1"), TexteUtilsGestion("x"))); }, TexteUtilsGestion("0")},
    {"erreur_ok_vide", [] { return LibelleErreurEcriture(eeOk); }, QString()},
    {"erreur_achat_finit_par_un_blanc", [] { return LibelleErreurEcriture(eeJnlACptC); }, TexteUtilsGestion("Compte client dans un journal d'achat ! ")},
    {"erreur_supervise_sans_blanc", [] { return LibelleErreurEcriture(eeCptSurpervise); }, TexteUtilsGestion("Compte supervisé mais collaborateur non superviseur!")},
    {"erreur_derniere", [] { return LibelleErreurEcriture(eeCptInterdit); }, TexteUtilsGestion("Creation de compte interdit avec le profil de sécurité !")},
    {"rib_connu", [] { return CalculerCleRIB(TexteUtilsGestion("20041"), TexteUtilsGestion("01005"), TexteUtilsGestion("0500013M026")); }, TexteUtilsGestion("06")},
    {"rib_lettre_finale", [] { return CalculerCleRIB(TexteUtilsGestion("30002"), TexteUtilsGestion("00550"), TexteUtilsGestion("0000157845Z")); }, TexteUtilsGestion("02")},
    {"rib_guichet_vide", [] { return CalculerCleRIB(TexteUtilsGestion("20041"), QString(), TexteUtilsGestion("0500013M026")); }, QString()},
    {"mot_de_passe_crypte", [] { return ArgumentMotDePasse(TexteUtilsGestion("#1A2B"), true); }, TexteUtilsGestion("-PASSCRYPTE=\"#1A2B\"")},
    {"mot_de_passe_relu", [] { return ArgumentMotDePasse(CrypterMotDePasse(TexteUtilsGestion("SeCrEt"), 0xA7, false), false); }, TexteUtilsGestion("-PASS=\"secret\"")},
    {"reste_modulo_97", [] { return QString::number(TNumeroSecu::_Mod(TexteUtilsGestion("123456789012345678901234567890"), 97)); }, TexteUtilsGestion("52")},
};

class UtilsGestionGeneralRegles : public ::testing::TestWithParam<CasUtilsGestionGeneral> {};

}   // namespace

TEST_P(UtilsGestionGeneralRegles, DonneLeResultatAttendu)
{
    // The helper runs here, so an exception it throws is reported against the named case.
    EXPECT_EQ(GetParam().Calcul(), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, UtilsGestionGeneralRegles, ::testing::ValuesIn(KCasUtilsGestionGeneral),
                         kwetest::NomDuCas());

TEST(CleRIB, UnCaractereNonAutoriseLeveLExceptionNommantLeCompte)
{
    // One lower-case letter and one blank, each in an account that is otherwise the valid
    // 0500013M026 of the table, so only that character can cause the refusal.
    for (const QString& compte : {QStringLiteral("0500013m026"), QStringLiteral("0500013 026")}) {
        try {
            CalculerCleRIB(QStringLiteral("20041"), QStringLiteral("01005"), compte);
            // Reached only when nothing was thrown. The failure is not fatal, so the other account
            // is still tried.
            ADD_FAILURE() << compte.toStdString();
        } catch (const Exception& e) {
            // The message must repeat the three parts as they were given, separated by blanks: the
            // user finds the faulty account by it.
            EXPECT_EQ(e.Message(), QStringLiteral("Clé RIB : caractère non autorisé dans le numéro de compte (20041 01005 ")
                                       + compte + QStringLiteral(")!"));
        }
    }
    // Here the account holds digits only, but 300 of them, beside one-digit bank and branch codes.
    // Only the exception's type is checked, not its text.
    EXPECT_THROW(CalculerCleRIB(QStringLiteral("1"), QStringLiteral("2"), QString(300, QLatin1Char('1'))), Exception);
}

namespace {

// A program folder with the endpoint files that a test asks for.
class ModuleOxaClientCOMChoix : public ::testing::Test {
protected:
    // SousDossier is joined as it stands, so it must be empty or end with a slash: "Dravel/" gives
    // OxaClientCOM/Dravel/ followed by the file name, and an empty one puts the file directly in
    // OxaClientCOM.
    void Creer(const QString& SousDossier)
    {
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/OxaClientCOM/") + SousDossier + KFichierModuleOxaClientCOM,
                           "Adresse=https://127.0.0.1:1/\r\n");
    }
    // Builds the same path as Creer without creating anything, so a test can name the file it
    // expects.
    QString Fichier(const QString& SousDossier) const
    {
        return Dossier.path() + QStringLiteral("/OxaClientCOM/") + SousDossier + KFichierModuleOxaClientCOM;
    }
    // Each test gets its own folder, deleted with the fixture, so endpoint files never pass from
    // one test to the next.
    QTemporaryDir Dossier;
};

}   // namespace

// With P forced but no Marvesse file, the executable name decides: PymCompta.exe and the unknown
// autre.exe give the Dravel file, pympaie.exe the one at the root. Once the Marvesse file exists,
// P takes it whatever the name.
TEST_F(ModuleOxaClientCOMChoix, LeChoixForceSansFichierRetombeSurLeNomDeLExecutable)
{
    Creer(QStringLiteral("Dravel/"));
    Creer(QString());
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FORCE_CHOIX_MODULE=P"));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("PymCompta.exe"));
    // Empties the declared module first, so that the check below cannot pass on a value left by an
    // earlier test.
    DefinirModuleOxaClientCOM(QString());
    DeclarerModuleOxaClientCOM(Dossier.path());
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), Fichier(QStringLiteral("Dravel/")));

    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QString()));
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("autre.exe"));
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QStringLiteral("Dravel/")));

    Creer(QStringLiteral("Marvesse/"));
    // The trailing backslash must not end up in the chosen path: the result is compared with one
    // built from the bare folder.
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path() + QStringLiteral("\\")), Fichier(QStringLiteral("Marvesse/")));
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/FORCE_CHOIX_MODULE=D"));
    // D gives the root file although autre.exe alone gave the Dravel one above, so the forced
    // choice wins over the name when its file is there.
    EXPECT_EQ(ChoisirModuleOxaClientCOM(Dossier.path()), Fichier(QString()));
}

TEST_F(ModuleOxaClientCOMChoix, SansAucunFichierRienNEstDeclare)
{
    // Removes any forced choice left in the parameters, so that the empty folder alone explains
    // the result.
    KWEParametre::ToutSupprimer();
    DefinirModuleOxaClientCOM(QString());
    DeclarerModuleOxaClientCOM(Dossier.path());
    EXPECT_FALSE(EstModuleOxaClientCOMDeclare());
}
