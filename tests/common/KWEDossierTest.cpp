// The applications of a dossier and its deletion, on the fixture bases (firm 01: D1 and D2 with
// accounting, D2 being the firm's own bookkeeping dossier), the dossier folders in a temporary
// folder, a Jet lock held by a second process, and the private MariaDB for the payroll schemas.
#include "common/D_BDDCommun.h"
#include "common/U_KWEDossier.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWEParametre.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "platform/win/VerrouFichier.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/ModulesDossierEnregistreurs.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <mysql.h>

namespace {

// ---- Codes and sets ----

struct CasChaineApplisDossier {
    const char* Nom;
    QString Chaine;
    TAppli Applis;
    QString Reecrite;   // the set written back as codes
};
KWE_CAS_NOMME(CasChaineApplisDossier, Nom)

class ChaineApplisDossier : public ::testing::TestWithParam<CasChaineApplisDossier> {};

TEST_P(ChaineApplisDossier, DonneLesApplicationsEtSeReecrit)
{
    const CasChaineApplisDossier& c = GetParam();
    const TAppli applis = KWEDossier::ObtenirApplisDepuisChaineApplis(c.Chaine);
    EXPECT_EQ(applis.Octet(), c.Applis.Octet());
    EXPECT_EQ(KWEDossier::ObtenirChaineApplisDepuisApplis(applis), c.Reecrite);
}

INSTANTIATE_TEST_SUITE_P(
    KWEDossier, ChaineApplisDossier,
    ::testing::Values(CasChaineApplisDossier{"compta_et_paie", QStringLiteral("CP"), TAppli{aCompta, aPaie}, QStringLiteral("CP")},
                      CasChaineApplisDossier{"vide", QString(), TAppli{}, QString()},
                      // "C" always reads as accounting, never as annual statements.
                      CasChaineApplisDossier{"c_double", QStringLiteral("CC"), TAppli{aCompta}, QStringLiteral("C")},
                      CasChaineApplisDossier{"toutes_les_lettres", QStringLiteral("OPIC"),
                                             TAppli{aCompta, aImmo, aPaie, aORI}, QStringLiteral("CIPO")}),
    kwetest::NomDuCas());

TEST(KWEDossierCodes, UneLettreInconnueEstRefusee)
{
    try {
        KWEDossier::ObtenirApplisDepuisChaineApplis(QStringLiteral("X"));
        FAIL() << "X accepted";
    } catch (const EKWEException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le code application \"X\" est invalide ou non reconnu")))
            << e.Message().toStdString();
    }
    // Annual statements and accounting share their code.
    EXPECT_EQ(KWEDossier::ObtenirChaineApplisDepuisApplis(TAppli{aCompta, aPlaq, aSecurite}), QStringLiteral("CC"));
}

TEST(KWEDossierCodes, ApplicationEnCours)
{
    DefinirApplisEnCours(TAppli{aSecurite});
    EXPECT_THROW(KWEDossier::ObtenirAppliEnCours(), EKWEException);
    DefinirApplisEnCours(TAppli{aPaie, aORI, aSecurite});
    EXPECT_EQ(KWEDossier::ObtenirAppliEnCours(), aPaie);
}

// ---- Server schema names ----

TEST(KWEDossierSchemas, LesJokersSontEchappesEtLesNomsVerifies)
{
    EXPECT_EQ(KWEDossier::MotifLikePrefixe(QStringLiteral("sepaie_A%B\\_")), QStringLiteral("sepaie\\_A\\%B\\\\\\_%"));
    const QStringList serveur{QStringLiteral("sepaie_ab_2023"), QStringLiteral("SEPAIE_AB_2024"),
                              QStringLiteral("sepaie_abc_2024"), QStringLiteral("sepaie_ab_2024_old"),
                              QStringLiteral("sepaie_ab_20245"), QStringLiteral("sepaie_a_b_2024"), QStringLiteral("sepaie_ab_")};
    EXPECT_EQ(KWEDossier::FiltrerSchemasPaie(serveur, QStringLiteral("sepaie_AB_")),
              (QStringList{QStringLiteral("sepaie_ab_2023"), QStringLiteral("SEPAIE_AB_2024")}));
    EXPECT_EQ(KWEDossier::RequeteSuppressionSchema(QStringLiteral("sepaie_a`b_2024")),
              QStringLiteral("DROP DATABASE IF EXISTS `sepaie_a``b_2024`;"));
    for (const QString& code : {QStringLiteral("AB"), QStringLiteral("A_B"), QStringLiteral("a-9")})
        EXPECT_TRUE(KWEDossier::EstCodeDossierValidePourSchema(code)) << code.toStdString();
    for (const QString& code : {QString(), QStringLiteral("A B"), QStringLiteral("A`;DROP"), QStringLiteral("A%"),
                                QStringLiteral("É1")})
        EXPECT_FALSE(KWEDossier::EstCodeDossierValidePourSchema(code)) << code.toStdString();
}

// ---- On the fixture bases ----

class KWEDossierBases : public ::testing::Test {
protected:
    static kwebases::TDescriptionBase CommunSuppression()
    {
        kwebases::TDescriptionBase c = kwebases::DescriptionCommun(), cc = kwebases::DescriptionComptaCabinet();
        kwebases::AjouterSuppressionDossiers(c, cc, {QStringLiteral("P1")});
        return c;
    }
    static kwebases::TDescriptionBase ComptaCabinetSuppression()
    {
        kwebases::TDescriptionBase c = kwebases::DescriptionCommun(), cc = kwebases::DescriptionComptaCabinet();
        kwebases::AjouterSuppressionDossiers(c, cc);
        return cc;
    }
    void SetUp() override
    {
        ASSERT_TRUE(FRep.isValid());
        ParametrageCommun().RepCompta = FRep.filePath(QStringLiteral("Compta"));
        ParametrageCommun().RepPaie = FRep.filePath(QStringLiteral("Paie"));
        DefinirApplisEnCours(TAppli{aPaie});
        DefinirModulesDonneesDossier({&FCompta, nullptr, nullptr, nullptr});
    }
    static void Fonctions(const QStringList& Codes)
    {
        for (const QString& f : Codes)
            KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                                QStringLiteral("INSERT INTO FONCTION (FONC_CODE, FONC_LIB) VALUES (\"%1\", \"x\")").arg(f));
    }
    QString Dossier(const QString& Racine, const QString& Dos) const
    {
        const QString rep = FRep.filePath(Racine + QStringLiteral("/01 ") + Dos);
        QDir().mkpath(rep);
        return rep;
    }
    static int Compter(const QString& Base, const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT COUNT(*) AS NB FROM ") + Sql);
        return q->FieldByName(QStringLiteral("NB"))->AsInteger();
    }
    static QString DosAppli(const QString& Dos)
    {
        return KWEDossier::ObtenirChaineApplisDepuisCodeDos(QStringLiteral("01"), Dos);
    }

    QTemporaryDir FRep;
    QStringList FJournal;
    kwetest::TComptaDossierEnregistreur FCompta{FJournal};
    kwebases::TBasesCommunesOuvertes FBases{kwebases::TMoteurBase::Jet, std::nullopt, CommunSuppression(),
                                            kwebases::DescriptionComptaDossier(), ComptaCabinetSuppression()};
};

struct CasApplisInstallees {
    const char* Nom;
    QStringList Fonctions;
    TAppli Attendu;
};
KWE_CAS_NOMME(CasApplisInstallees, Nom)

class ApplisInstalleesDossier : public KWEDossierBases, public ::testing::WithParamInterface<CasApplisInstallees> {};

TEST_P(ApplisInstalleesDossier, SuiventLesFonctionsDuCabinet)
{
    Fonctions(GetParam().Fonctions);
    EXPECT_EQ(ApplisInstallees().Octet(), GetParam().Attendu.Octet());
}

INSTANTIATE_TEST_SUITE_P(
    KWEDossier, ApplisInstalleesDossier,
    ::testing::Values(CasApplisInstallees{"rtva_seule", {QStringLiteral("RTVA")}, TAppli{aORI}},
                      CasApplisInstallees{"csai_et_pcbu", {QStringLiteral("CSAI"), QStringLiteral("PCBU")},
                                          TAppli{aCompta, aPlaq, aPaie}},
                      CasApplisInstallees{"isai_rgui_et_autres", {QStringLiteral("ISAI"), QStringLiteral("RGUI"), QStringLiteral("TGED")},
                                          TAppli{aImmo, aORI}},
                      CasApplisInstallees{"aucune", {QStringLiteral("TGED")}, TAppli{}}),
    kwetest::NomDuCas());

TEST_F(KWEDossierBases, SynchroniserSuitLesDossiersEtLesApplisInstallees)
{
    Fonctions({QStringLiteral("CSAI"), QStringLiteral("ISAI")});
    // D1: both folders, payroll not installed: payroll is lost.
    Dossier(QStringLiteral("Compta"), QStringLiteral("D1"));
    Dossier(QStringLiteral("Paie"), QStringLiteral("D1"));
    KWEDossier::SynchroniserApplisDossier(QStringLiteral("01"), QStringLiteral("D1"), TAppli{aCompta, aPaie});
    EXPECT_EQ(DosAppli(QStringLiteral("D1")), QStringLiteral("CI"));
    // Every dossier at once: D2 has no folder and gets an empty list; D1 keeps its own.
    KWEDossier::SynchroniserApplisDossiers();
    EXPECT_EQ(DosAppli(QStringLiteral("D1")), QStringLiteral("CI"));
    EXPECT_EQ(DosAppli(QStringLiteral("D2")), QString());
    EXPECT_EQ(ApplisDossier(QStringLiteral("01"), QStringLiteral("D1")).Octet(), (TAppli{aCompta, aImmo}).Octet());
}

TEST_F(KWEDossierBases, LeDossierDuCabinetNEstJamaisSupprime)
{
    const QString compta = Dossier(QStringLiteral("Compta"), QStringLiteral("D2"));
    kwetest::WriteFile(compta + QStringLiteral("/D_COMPTA.MDB"), "x");
    EXPECT_TRUE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D2")));
    EXPECT_FALSE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D1")));
    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("D2")), aesdErrDosCabinet);
    EXPECT_EQ(KWEDossier::SupprimerDonneesAppli(QStringLiteral("01"), QStringLiteral("D2"), aCompta), aesdErrDosCabinet);
    EXPECT_TRUE(QFile::exists(compta + QStringLiteral("/D_COMPTA.MDB")));
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"D2\"")), 1);
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("BANQUE WHERE DOS_CODE = \"D2\"")), 1);
    EXPECT_THROW(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("ZZ")), EKWEException);
}

TEST_F(KWEDossierBases, UnePublicationSurLeWebBloqueLaSuppression)
{
    // D1 is published in accounting.
    EXPECT_EQ(KWEDossier::ControlerPossibiliteSuppressionDossier(QStringLiteral("01"), QStringLiteral("D1")),
              aesdErrDosPubCompta);
    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("D1")), aesdErrDosPubCompta);
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMPTA"), QStringLiteral("KWE_BANQUE")), 1);
}

// The firm's common accounting base is opened by the accounting module around the reading of the
// firm's own dossier only while payroll runs; payroll without that module raises.
struct CasCommunComptaDossier {
    const char* Nom;
    TAppli EnCours;
    bool AvecModule;
    bool Leve;
};
KWE_CAS_NOMME(CasCommunComptaDossier, Nom)

class CommunComptaDossier : public KWEDossierBases, public ::testing::WithParamInterface<CasCommunComptaDossier> {};

TEST_P(CommunComptaDossier, SOuvreAutourDeLaLectureQuandLaPaieTourne)
{
    const CasCommunComptaDossier& c = GetParam();
    DefinirApplisEnCours(c.EnCours);
    if (!c.AvecModule)
        DefinirModulesDonneesDossier(TModulesDonneesDossier());
    const QStringList autour = c.EnCours.Contient(aPaie) && c.AvecModule
                                   ? QStringList{QStringLiteral("Compta.OuvrirCommun attente"), QStringLiteral("Compta.FermerCommun")}
                                   : QStringList();
    // P1 has no accounting: nothing is read nor opened.
    EXPECT_FALSE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("P1")));
    EXPECT_EQ(FJournal, QStringList());
    if (c.Leve) {
        EXPECT_THROW(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D2")), EKWEException);
        EXPECT_EQ(KWEDossier::ControlerPossibiliteSuppressionDossier(QStringLiteral("01"), QStringLiteral("P1")), aesdOk);
    } else {
        EXPECT_TRUE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D2")));
        EXPECT_FALSE(KWEDossier::EstCodeDossierCabinetComptable(QStringLiteral("01"), QStringLiteral("D1")));
        EXPECT_EQ(FJournal, autour + autour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KWEDossier, CommunComptaDossier,
    ::testing::Values(CasCommunComptaDossier{"paie", TAppli{aPaie}, true, false},
                      CasCommunComptaDossier{"compta_et_paie", TAppli{aCompta, aPaie}, true, false},
                      CasCommunComptaDossier{"compta", TAppli{aCompta}, true, false},
                      CasCommunComptaDossier{"compta_sans_module", TAppli{aCompta}, false, false},
                      CasCommunComptaDossier{"paie_sans_module", TAppli{aPaie}, false, true}),
    kwetest::NomDuCas());

// Deleting an accounting dossier while payroll runs: the common accounting base is opened and
// closed around the check and around each of the two statements on it, in that order; a
// statement that raises still closes it.
class SupprimerComptaPaieDossier : public KWEDossierBases {
protected:
    void SetUp() override
    {
        KWEDossierBases::SetUp();
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = \"C\" WHERE DOS_CODE = \"P1\""));
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"),
                            QStringLiteral("INSERT INTO KWE_BANQUE (KWE_CODE, CAB_CODE, DOS_CODE) VALUES (2, \"01\", \"P1\")"));
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"),
                            QStringLiteral("INSERT INTO MODULE_DECLARATIF_TVA (CAB_CODE, DOS_CODE) VALUES (\"01\", \"P1\")"));
        FCompta.Etat = [] {
            QStringList lignes;
            for (const char* t : {"KWE_BANQUE", "MODULE_DECLARATIF_TVA"})
                lignes << QString::number(Compter(QStringLiteral("DB_C_COMPTA"),
                                                  QLatin1String(t) + QStringLiteral(" WHERE DOS_CODE = \"P1\"")));
            return lignes.join(QLatin1Char('/'));
        };
    }
    static QString OuvertureCompta(const char* Etat) { return QStringLiteral("Compta.OuvrirCommun attente ") + QLatin1String(Etat); }
    static QString FermetureCompta(const char* Etat) { return QStringLiteral("Compta.FermerCommun ") + QLatin1String(Etat); }
};

TEST_F(SupprimerComptaPaieDossier, LaBaseCommuneDeLaComptaEntoureChaqueRequete)
{
    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")), aesdOk);
    EXPECT_EQ(FJournal, (QStringList{OuvertureCompta("1/1"), FermetureCompta("1/1"),     // the firm's own dossier
                                     OuvertureCompta("1/1"), FermetureCompta("0/1"),     // KWE_BANQUE
                                     OuvertureCompta("0/1"), FermetureCompta("0/0")}));  // MODULE_DECLARATIF_TVA
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"P1\"")), 0);
}

TEST_F(SupprimerComptaPaieDossier, UneRequeteQuiEchoueFermeQuandMeme)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMPTA"), QStringLiteral("DROP TABLE MODULE_DECLARATIF_TVA"));
    FCompta.Etat = [] {
        return QString::number(Compter(QStringLiteral("DB_C_COMPTA"), QStringLiteral("KWE_BANQUE WHERE DOS_CODE = \"P1\"")));
    };
    EXPECT_ANY_THROW(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")));
    EXPECT_EQ(FJournal, (QStringList{OuvertureCompta("1"), FermetureCompta("1"), OuvertureCompta("1"), FermetureCompta("0"), OuvertureCompta("0"), FermetureCompta("0")}));
    // What was done before stays done; the dossier row is still there.
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"P1\"")), 1);
}

// Payroll running without the accounting module: the check raises before anything is deleted.
TEST_F(SupprimerComptaPaieDossier, SansModuleDeComptabiliteRienNEstSupprime)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("INSERT INTO BANQUE (CAB_CODE, DOS_CODE, BQE_CODE) VALUES (\"01\", \"P1\", 3)"));
    DefinirModulesDonneesDossier(TModulesDonneesDossier());
    EXPECT_THROW(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")), EKWEException);
    EXPECT_EQ(FCompta.Etat(), QStringLiteral("1/1"));
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"P1\"")), 1);
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("BANQUE WHERE DOS_CODE = \"P1\"")), 1);
    EXPECT_EQ(FJournal, QStringList());
}

// A payroll dossier with a stale lock (nobody holds it): the lock is cleared, then the folder, the
// rows of the common base and the rights go.
TEST_F(KWEDossierBases, SupprimerUnDossierDePaieAvecUnVerrouAbandonne)
{
    const QString paie = Dossier(QStringLiteral("Paie"), QStringLiteral("P1"));
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2023.MDB"), "x");
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2023.ldb"), "");
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("INSERT INTO DOSSIER_COLLABORATEUR_SECURITE (COL_CODE, CAB_CODE, DOS_CODE, SECU_CODE) "
                                       "VALUES (\"JMARTIN\", \"01\", \"P1\", \"COMP\")"));
    kwetest::RepondeurBoites oui(QStringLiteral("Oui"));
    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")), aesdOk);
    EXPECT_EQ(oui.Messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(paie));
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"P1\"")), 0);
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE WHERE DOS_CODE = \"P1\"")), 0);
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("CONTROLESECU WHERE SOMME = \"123456789\"")), 1);
    // Other dossiers keep theirs.
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("BANQUE")), 2);
}

// One application of several: its folder goes, the other stays, and DOS_APPLI is left as it was.
TEST_F(KWEDossierBases, SupprimerLesDonneesDUneApplicationParmiPlusieurs)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = \"CP\" WHERE DOS_CODE = \"P1\""));
    const QString compta = Dossier(QStringLiteral("Compta"), QStringLiteral("P1")), paie = Dossier(QStringLiteral("Paie"), QStringLiteral("P1"));
    kwetest::WriteFile(compta + QStringLiteral("/D_COMPTA.MDB"), "x");
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2024.MDB"), "x");
    EXPECT_EQ(KWEDossier::SupprimerDonneesAppli(QStringLiteral("01"), QStringLiteral("P1"), aPaie), aesdOk);
    EXPECT_FALSE(QFileInfo::exists(paie));
    EXPECT_TRUE(QFile::exists(compta + QStringLiteral("/D_COMPTA.MDB")));
    EXPECT_EQ(DosAppli(QStringLiteral("P1")), QStringLiteral("CP"));
}

// A dossier code that would lead out of the dossier folders ("A" + "/.." is the payroll root
// itself) is refused before anything is deleted.
TEST_F(KWEDossierBases, UnCodeQuiSortDesDossiersEstRefuse)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("INSERT INTO DOSSIER (CAB_CODE, DOS_CODE, DOS_APPLI) VALUES (\"A\", \"/..\", \"P\")"));
    Dossier(QStringLiteral("Paie"), QStringLiteral("autre"));
    QDir().mkpath(FRep.filePath(QStringLiteral("Paie/A")));
    const QString sentinelle = FRep.filePath(QStringLiteral("Paie/sentinelle.txt"));
    kwetest::WriteFile(sentinelle, "reste");
    EXPECT_THROW(KWEDossier::Supprimer(QStringLiteral("A"), QStringLiteral("/..")), EGestion);
    EXPECT_THROW(KWEDossier::SupprimerDonneesAppli(QStringLiteral("A"), QStringLiteral("/.."), aPaie), EGestion);
    EXPECT_TRUE(QFile::exists(sentinelle));
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE CAB_CODE = \"A\" AND DOS_CODE = \"/..\"")), 1);
}

// The second process: holds the lock file named by KWE_VERROU_DOSSIER until its input closes.
KWE_PROCESSUS_ENFANT(KWEDossierTientVerrou)
{
    TVerrouFichier verrou;
    if (!verrou.Prendre(qEnvironmentVariable("KWE_VERROU_DOSSIER"), false))
        return 2;
    QFile sortie, entree;
    sortie.open(stdout, QIODevice::WriteOnly);
    sortie.write("PRET\n");
    sortie.flush();
    entree.open(stdin, QIODevice::ReadOnly);
    entree.readAll();
    return 0;
}

TEST_F(KWEDossierBases, UnVerrouTenuParUnAutreProcessusAbandonneLaSuppression)
{
    const QString paie = Dossier(QStringLiteral("Paie"), QStringLiteral("P1"));
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2024.MDB"), "x");
    const QString ldb = paie + QStringLiteral("/D_PAIE2024.ldb");
    QProcess fils;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("KWEDossierTientVerrou"));
    env.insert(QStringLiteral("KWE_VERROU_DOSSIER"), ldb);
    fils.setProcessEnvironment(env);
    fils.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(fils.waitForReadyRead(kwetest::KDelaiGenereuxMs));
    ASSERT_TRUE(fils.readAll().contains("PRET"));

    {
        // Going on after the question: the held lock still stops it.
        kwetest::RepondeurBoites oui(QStringLiteral("Oui"));
        EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), QStringLiteral("P1")), aesdAbandonVerouillePaie);
        ASSERT_EQ(oui.Messages.size(), 1);
        EXPECT_EQ(oui.Messages.first(),
                  QStringLiteral("Dossier actuellement verrouillé par un autre utilisateur en paie.\r\nVoulez-vous continuer ?"));
    }
    {
        kwetest::RepondeurBoites non(QStringLiteral("Non"));
        EXPECT_EQ(KWEDossier::SupprimerDonneesAppli(QStringLiteral("01"), QStringLiteral("P1"), aPaie),
                  aesdAbandonVerouillePaie);
    }
    EXPECT_TRUE(QFile::exists(ldb));
    EXPECT_TRUE(QFile::exists(paie + QStringLiteral("/D_PAIE2024.MDB")));
    EXPECT_EQ(Compter(QStringLiteral("DB_C_COMMUN"), QStringLiteral("DOSSIER WHERE DOS_CODE = \"P1\"")), 1);
    // Published on the web: the locks are still tried, and the held one decides.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("UPDATE DOSSIER SET DOS_PUBLI_WEB_PAIE = TRUE WHERE DOS_CODE = \"P1\""));
    EXPECT_EQ(KWEDossier::ControlerPossibiliteSuppressionDonnees(QStringLiteral("01"), QStringLiteral("P1"), aPaie),
              aesdAbandonVerouillePaie);
    fils.closeWriteChannel();
    ASSERT_TRUE(fils.waitForFinished(kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(fils.exitCode(), 0);
    // Released: the publication is the answer, and the lock file has gone.
    EXPECT_EQ(KWEDossier::ControlerPossibiliteSuppressionDonnees(QStringLiteral("01"), QStringLiteral("P1"), aPaie),
              aesdErrDosPubPaie);
    EXPECT_FALSE(QFile::exists(ldb));
}

// A copied dossier's bases are detached from their former dossier: PAR_CABDOS emptied in every
// payroll year that opens (a damaged file is skipped) and in D_COMPTA.MDB's PARAMETRE_COMPTA.
TEST_F(KWEDossierBases, ReinitialiserDuParCabDosVideLaLiaisonDesBasesCopiees)
{
    auto base = [](const QString& Nom, const QString& Table) {
        kwebases::TDescriptionBase d;
        d.Nom = Nom;
        d.Tables = {{Table, QStringLiteral("the detaching of copied bases"), QString(), QStringLiteral("PAR_CABDOS:T50")}};
        d.Lignes = {{Table, {{QStringLiteral("PAR_CABDOS"), QStringLiteral("ancien-dossier")}}}};
        return d;
    };
    ParametrageCommun().RepCommun = FRep.filePath(QStringLiteral("Commun"));
    const QString structures = FRep.filePath(QStringLiteral("Commun/Base"));
    const kwebases::TDescriptionBase paie2024 = base(QStringLiteral("D_PAIE2024"), QStringLiteral("PARAMETRE_PAIE")),
                                     compta = base(QStringLiteral("D_COMPTA"), QStringLiteral("PARAMETRE_COMPTA"));
    kwetest::WriteFile(structures + QStringLiteral("/DB_D_PAIE.STRUCT"), kwebases::StructureBase(paie2024));
    kwetest::WriteFile(structures + QStringLiteral("/DB_D_COMPTA.STRUCT"), kwebases::StructureBase(compta));
    const QString repPaie = Dossier(QStringLiteral("Paie"), QStringLiteral("D1"));
    kwetest::WriteFile(repPaie + QStringLiteral("/D_PAIE2023.MDB"), "pas une base");
    EXPECT_FALSE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aPaie}, QStringLiteral("01"), QStringLiteral("D2"),
                                                      QStringLiteral("01"), QStringLiteral("D1")));
    kwebases::TBaseConstruite fichierPaie(paie2024, kwebases::TMoteurBase::Jet, repPaie);
    kwebases::TBaseConstruite fichierCompta(compta, kwebases::TMoteurBase::Jet, Dossier(QStringLiteral("Compta"), QStringLiteral("D1")));
    EXPECT_TRUE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aPaie}, QStringLiteral("01"), QStringLiteral("D2"),
                                                     QStringLiteral("01"), QStringLiteral("D1")));
    EXPECT_TRUE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aCompta, aPaie}, QStringLiteral("01"), QStringLiteral("D2"),
                                                     QStringLiteral("01"), QStringLiteral("D1")));
    for (const kwebases::TBaseConstruite* b : {&fichierPaie, &fichierCompta}) {
        auto lue = b->Ouvrir(QStringLiteral("DB_LECTURE_PAR_CABDOS"));
        auto q = KWEBdd::CreerRequete(lue.get(), QStringLiteral("SELECT PAR_CABDOS FROM ") + b->Description().Tables[0].Nom);
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByName(QStringLiteral("PAR_CABDOS"))->AsString(), QString()) << b->Description().Nom.toStdString();
    }
    // Neither application among those given: nothing to detach.
    EXPECT_FALSE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aORI}, QStringLiteral("01"), QStringLiteral("D2"),
                                                      QStringLiteral("01"), QStringLiteral("D1")));
}

// ---- The payroll schemas on the private MariaDB ----

class KWEDossierMariaDB : public ::testing::Test {
protected:
    // Three dossiers whose codes carry the process id: X, X followed by "C", and X with a "_"
    // inside ("AB", "ABC" and "A_B").
    static QString Suffixe() { return QString::number(QCoreApplication::applicationPid() % 100000); }
    static QString CodeAB() { return QStringLiteral("Q") + Suffixe() + QStringLiteral("AB"); }
    static QString CodeABC() { return CodeAB() + QStringLiteral("C"); }
    static QString CodeA_B() { return QStringLiteral("Q") + Suffixe() + QStringLiteral("A_B"); }
    // The payroll schema of a dossier's year, as the server names it.
    static QString SchemaPaieDossier(const QString& Code, const char* Annee)
    {
        return (QStringLiteral("sepaie_") + Code + QLatin1Char('_') + QLatin1String(Annee)).toLower();
    }
    // The accounting schema of a dossier, as the server names it.
    static QString SchemaComptaDossier(const QString& Code) { return (QStringLiteral("compta_") + Code).toLower(); }
    // The dossiers server is the private MariaDB, reached with its account as the system account.
    static void ServeurDossiersSurMariaDB(const kwetest::TServeurMariaDB& Serveur)
    {
        ParametrageCommun().AdrSrvDossiers = Serveur.Hote + QLatin1Char(':') + QString::number(Serveur.Port);
        DataModuleBDDCommun()->CompteSysteme = {Serveur.Utilisateur, Serveur.MotDePasse};
    }
    // A dossier's accounting schema holding the parameter table, bound to a former dossier.
    static kwebases::TDescriptionBase ParametreComptaDossierServeur(const QString& Code)
    {
        kwebases::TDescriptionBase d;
        d.Nom = QStringLiteral("D_COMPTA");
        d.Schema = SchemaComptaDossier(Code);
        d.Tables = {{QStringLiteral("PARAMETRE_COMPTA"), QStringLiteral("the detaching of copied bases"), QString(),
                     QStringLiteral("PAR_CABDOS:T50")}};
        d.Lignes = {{QStringLiteral("PARAMETRE_COMPTA"), {{QStringLiteral("PAR_CABDOS"), QStringLiteral("ancien-dossier")}}}};
        return d;
    }
    // PAR_CABDOS of such a schema.
    static QString LiaisonParCabDosServeur(const kwebases::TBaseConstruite& Base)
    {
        auto lue = Base.Ouvrir(QStringLiteral("DB_LECTURE_PAR_CABDOS_SERVEUR"));
        auto q = KWEBdd::CreerRequete(lue.get(), QStringLiteral("SELECT PAR_CABDOS FROM PARAMETRE_COMPTA"));
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->FieldByName(QStringLiteral("PAR_CABDOS"))->AsString();
    }
    void TearDown() override
    {
        if (!FBrut)
            return;
        for (const QString& s : FSchemasCrees)
            mysql_query(FBrut, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(s).toUtf8().constData());
        mysql_close(FBrut);
    }
    // The common bases on the server with the three dossiers (applications Applis), their folders
    // and the structure folder in Rep, EnCours running.
    static std::unique_ptr<kwebases::TBasesCommunesOuvertes> OuvrirBasesTroisDossiers(const kwetest::TServeurMariaDB& Serveur,
                                                                                      const QTemporaryDir& Rep,
                                                                                      const QString& Applis = QStringLiteral("P"),
                                                                                      TAppli EnCours = TAppli{aPaie})
    {
        kwebases::TDescriptionBase c = kwebases::DescriptionCommun(), cc = kwebases::DescriptionComptaCabinet();
        kwebases::AjouterSuppressionDossiers(c, cc, {CodeAB(), CodeABC(), CodeA_B()}, Applis);
        auto bases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::MariaDB, Serveur, c,
                                                                        kwebases::DescriptionComptaDossier(), cc);
        ParametrageCommun().RepPaie = Rep.filePath(QStringLiteral("Paie"));
        ParametrageCommun().RepCompta = Rep.filePath(QStringLiteral("Compta"));
        ParametrageCommun().RepCommun = Rep.filePath(QStringLiteral("Commun"));
        DefinirApplisEnCours(EnCours);
        return bases;
    }
    // Creates the schemas through a connection of the test's own (they are dropped after the test).
    void CreerSchemas(const kwetest::TServeurMariaDB& Serveur, const QStringList& Schemas)
    {
        if (!FBrut) {
            FBrut = mysql_init(nullptr);
            ASSERT_TRUE(mysql_real_connect(FBrut, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                           Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr,
                                           0))
                << mysql_error(FBrut);
        }
        for (const QString& s : Schemas) {
            FSchemasCrees << s;
            ASSERT_EQ(mysql_query(FBrut, QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(s).toUtf8().constData()), 0)
                << mysql_error(FBrut);
        }
    }
    bool SchemaExiste(const QString& Schema) const
    {
        mysql_query(FBrut, QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                               .arg(Schema)
                               .toUtf8()
                               .constData());
        MYSQL_RES* r = mysql_store_result(FBrut);
        const bool trouve = r && mysql_num_rows(r) == 1;
        mysql_free_result(r);
        return trouve;
    }
    MYSQL* FBrut = nullptr;
    QStringList FSchemasCrees;
};

// Deleting AB drops AB's schemas and leaves those of ABC, of A_B and a name that only starts like
// one of AB's payroll years; with accounting running, AB's accounting schema goes too.
struct CasSuppressionSchemasMariaDB {
    const char* Nom;
    const char* Applis;   // DOS_APPLI of the three dossiers
    TAppli EnCours;
    bool SchemasCompta;   // the three dossiers have an accounting schema on the dossiers server
};
KWE_CAS_NOMME(CasSuppressionSchemasMariaDB, Nom)

class SuppressionSchemasMariaDB : public KWEDossierMariaDB,
                                  public ::testing::WithParamInterface<CasSuppressionSchemasMariaDB> {};

TEST_P(SuppressionSchemasMariaDB, SupprimerABNeTouchePasAuxSchemasDeABCNiDeA_B)
{
    const CasSuppressionSchemasMariaDB& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QString::fromLatin1(c.Applis), c.EnCours);
    ServeurDossiersSurMariaDB(serveur);
    QStringList supprimes{SchemaPaieDossier(CodeAB(), "2023"), SchemaPaieDossier(CodeAB(), "2024")};
    QStringList gardes{SchemaPaieDossier(CodeABC(), "2024"), SchemaPaieDossier(CodeA_B(), "2024"),
                       SchemaPaieDossier(CodeAB(), "2024_old")};
    // AB's accounting base is a whole one: the deletion first looks there for connected users.
    std::optional<kwebases::TBaseConstruite> comptaAB;
    if (c.SchemasCompta) {
        ParametrageCommun().AdrSrvDonnees = ParametrageCommun().AdrSrvDossiers;
        kwebases::TDescriptionBase d = kwebases::DescriptionComptaDossier();
        d.Schema = SchemaComptaDossier(CodeAB());
        comptaAB.emplace(d, kwebases::TMoteurBase::MariaDB, RepertoireBase(), serveur);
        supprimes << d.Schema;
        gardes << SchemaComptaDossier(CodeABC()) << SchemaComptaDossier(CodeA_B());
    }
    CreerSchemas(serveur, supprimes.filter(QStringLiteral("sepaie_")) + gardes);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), CodeAB()), aesdOk);
    for (const QString& s : supprimes)
        EXPECT_FALSE(SchemaExiste(s)) << s.toStdString();
    for (const QString& s : gardes)
        EXPECT_TRUE(SchemaExiste(s)) << s.toStdString();
    EXPECT_THROW(KWEDossier::ObtenirChaineApplisDepuisCodeDos(QStringLiteral("01"), CodeAB()), EGestion);
    EXPECT_EQ(KWEDossier::ObtenirChaineApplisDepuisCodeDos(QStringLiteral("01"), CodeABC()), QString::fromLatin1(c.Applis));
}

INSTANTIATE_TEST_SUITE_P(
    KWEDossier, SuppressionSchemasMariaDB,
    ::testing::Values(CasSuppressionSchemasMariaDB{"paie_en_cours", "P", TAppli{aPaie}, false},
                      CasSuppressionSchemasMariaDB{"compta_en_cours", "CP", TAppli{aCompta}, true}),
    kwetest::NomDuCas());

// With the commons and the dossiers server on MariaDB, a dossier's accounting base is on the
// server when its schema is there; the schema of a longer code sharing its start does not count.
struct CasExisteBaseComptaMariaDB {
    const char* Nom;
    bool SchemaAB, SchemaABC;
    bool Existe;   // the answer for AB
};
KWE_CAS_NOMME(CasExisteBaseComptaMariaDB, Nom)

class ExisteBaseComptaMariaDB : public KWEDossierMariaDB,
                                public ::testing::WithParamInterface<CasExisteBaseComptaMariaDB> {};

TEST_P(ExisteBaseComptaMariaDB, RepondSelonLeSchemaDuDossier)
{
    const CasExisteBaseComptaMariaDB& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QStringLiteral("C"), TAppli{aCompta});
    ServeurDossiersSurMariaDB(serveur);
    QStringList schemas;
    if (c.SchemaAB)
        schemas << SchemaComptaDossier(CodeAB());
    if (c.SchemaABC)
        schemas << SchemaComptaDossier(CodeABC());
    CreerSchemas(serveur, schemas);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(EstCommunsMySQL());
    EXPECT_EQ(ExisteBaseDossierMySQL(CodeAB()), c.Existe);
    EXPECT_EQ(ExisteBaseDossierMySQL(CodeABC()), c.SchemaABC);
    EXPECT_EQ(ExisteBaseDossierSQL(QStringLiteral("D_REVISION.MDB"), CodeAB()), c.Existe);
}

INSTANTIATE_TEST_SUITE_P(KWEDossier, ExisteBaseComptaMariaDB,
                         ::testing::Values(CasExisteBaseComptaMariaDB{"schema_du_dossier", true, false, true},
                                           CasExisteBaseComptaMariaDB{"aucun_schema", false, false, false},
                                           CasExisteBaseComptaMariaDB{"seulement_un_code_plus_long", false, true, false}),
                         kwetest::NomDuCas());

// The open dossier's base bound on the dossiers server: asked without a code (as the run of the
// memory builder and the bindings ask it), the answer is yes, whatever engine it is bound with.
TEST_F(KWEDossierMariaDB, LeDossierOuvertSurLeServeurYEst)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QStringLiteral("C"), TAppli{aCompta});
    ServeurDossiersSurMariaDB(serveur);
    DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
    DataModuleBDDCommun()->InitialiserDossier(CodeAB(), false);
    ASSERT_FALSE(CodeDossierEnCours().isEmpty());
    EXPECT_TRUE(ExisteBaseDossierMySQL(QString()));
}

// Without a system account from the client service, a dossier's schema is reached with the
// account the installation recorded for it in the user's settings, or refused with a message that
// names what is missing and where it is set; never as an account nobody configured.
struct CasCompteDossierServeur {
    const char* Nom;
    bool Systeme;      // the client service gave the system account
    bool Enregistre;   // the installation recorded the schema's account
};
KWE_CAS_NOMME(CasCompteDossierServeur, Nom)

class CompteDossierServeur : public KWEDossierMariaDB, public ::testing::WithParamInterface<CasCompteDossierServeur> {};

TEST_P(CompteDossierServeur, CompteSystemeSinonCompteEnregistreSinonRefusExplique)
{
    const CasCompteDossierServeur& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    qputenv("KWE_REGISTRE", QFile::encodeName(rep.filePath(QStringLiteral("hkcu"))));
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QStringLiteral("C"), TAppli{aCompta});
    ServeurDossiersSurMariaDB(serveur);
    const QString schema = SchemaComptaDossier(CodeAB());
    CreerSchemas(serveur, {schema});
    if (HasFatalFailure())
        return;
    const QString compte = QStringLiteral("kwe_dos%1").arg(Suffixe());
    TMySQLConnexion admin;
    admin.Hote = serveur.Hote;
    admin.Port = serveur.Port;
    admin.Utilisateur = serveur.Utilisateur;
    admin.MotDePasse = serveur.MotDePasse;
    if (c.Enregistre) {
        CreerCompteRestreintMySQL(admin, schema, {compte, QStringLiteral("mdp-%1").arg(Suffixe())});
        EnregistrerCompteRestreintMySQL(schema, {compte, QStringLiteral("mdp-%1").arg(Suffixe())});
    }
    if (!c.Systeme)
        DataModuleBDDCommun()->CompteSysteme = {};
    try {
        const TKWEConnexionSysteme lu = CompteServeurDossiers(schema, false);
        EXPECT_TRUE(c.Systeme || c.Enregistre);
        EXPECT_EQ(lu.Login, c.Systeme ? serveur.Utilisateur : compte);
        // The dossier's schema asked for with that account.
        EXPECT_TRUE(ExisteBaseDossierMySQL(CodeAB()));
    } catch (const EGestion& e) {
        EXPECT_FALSE(c.Systeme || c.Enregistre) << e.Message().toStdString();
        for (const QString& nomme : {schema, ParametrageCommun().AdrSrvDossiers, CleCompteRestreintMySQL(schema)})
            EXPECT_TRUE(e.Message().contains(nomme)) << e.Message().toStdString();
    }
    if (!c.Systeme && !c.Enregistre) {
        // The question is refused the same way, before any connection is tried.
        try {
            ExisteBaseDossierMySQL(CodeAB());
            ADD_FAILURE() << "asked with an account nobody configured";
        } catch (const EGestion& e) {
            EXPECT_TRUE(e.Message().contains(CleCompteRestreintMySQL(schema))) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("Access denied"))) << e.Message().toStdString();
        }
    }
    if (c.Enregistre)
        admin.Executer(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(compte));
}

INSTANTIATE_TEST_SUITE_P(KWEDossier, CompteDossierServeur,
                         ::testing::Values(CasCompteDossierServeur{"compte_systeme", true, false},
                                           CasCompteDossierServeur{"compte_enregistre_par_l_installation", false, true},
                                           CasCompteDossierServeur{"aucun_compte", false, false}),
                         kwetest::NomDuCas());

// A dossiers server that does not answer: the question has no answer, so the deletion stops with
// an error naming the server before anything is deleted.
TEST_F(KWEDossierMariaDB, UnServeurDeDossiersInjoignableArreteLaSuppressionAvantTout)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QStringLiteral("CP"), TAppli{aCompta});
    ServeurDossiersSurMariaDB(serveur);
    // Nothing listens on port 1 of the loopback. The case is about what the deletion leaves, not
    // the wait for the server (ServeurArreteMySQL's subject): a short bound.
    ParametrageCommun().AdrSrvDossiers = serveur.Hote + QStringLiteral(":1");
    const kwetest::TAttenteServeurBornee attente(1);
    const QString paie = rep.filePath(QStringLiteral("Paie/01 ") + CodeAB());
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2024.MDB"), "x");

    try {
        KWEDossier::Supprimer(QStringLiteral("01"), CodeAB());
        ADD_FAILURE() << "the deletion went on without the dossiers server";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().contains(serveur.Hote + QStringLiteral(":1"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(CodeAB())) << e.Message().toStdString();
    }
    EXPECT_EQ(KWEDossier::ObtenirChaineApplisDepuisCodeDos(QStringLiteral("01"), CodeAB()), QStringLiteral("CP"));
    EXPECT_TRUE(QFile::exists(paie + QStringLiteral("/D_PAIE2024.MDB")));
}

// With the commons and the dossiers server on MariaDB, the accounting schema of the dossier the
// bases were copied from is detached; a dossier without schema on the server is not.
TEST_F(KWEDossierMariaDB, ReinitialiserDuParCabDosVideLaLiaisonDuSchemaDuServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep, QStringLiteral("C"), TAppli{aCompta});
    ServeurDossiersSurMariaDB(serveur);
    const kwebases::TBaseConstruite baseAB(ParametreComptaDossierServeur(CodeAB()), kwebases::TMoteurBase::MariaDB,
                                           RepertoireBase(), serveur);

    EXPECT_TRUE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aCompta}, QStringLiteral("01"), CodeAB(), QStringLiteral("01"),
                                                     QStringLiteral("D9")));
    EXPECT_EQ(LiaisonParCabDosServeur(baseAB), QString());
    EXPECT_FALSE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aCompta}, QStringLiteral("01"), CodeABC(),
                                                      QStringLiteral("01"), QStringLiteral("D9")));
}

// The statements go one by one: the first failure raises and the next ones are not sent.
TEST_F(KWEDossierMariaDB, UneSuppressionQuiEchoueArreteLaSuite)
{
    KWE_EXIGER_MARIADB(serveur);
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::MariaDB, serveur);
    ServeurDossiersSurMariaDB(serveur);
    const QString premier = SchemaPaieDossier(CodeAB(), "2021"), dernier = SchemaPaieDossier(CodeAB(), "2022");
    CreerSchemas(serveur, {premier, dernier});
    if (HasFatalFailure())
        return;
    EXPECT_ANY_THROW(KWEDossier::ExecuterRequetesServeurDossiers(
        {KWEDossier::RequeteSuppressionSchema(premier), QStringLiteral("DROP DATABASE `pas-de-schema-%1`;").arg(Suffixe()),
         KWEDossier::RequeteSuppressionSchema(dernier)}));
    EXPECT_FALSE(SchemaExiste(premier));
    EXPECT_TRUE(SchemaExiste(dernier));
}

// ---- The dossiers server behind the remote data service ----

// The dossiers server is the remote data service (its loopback stand-in keeping its store on the
// private MariaDB): the drop statements go through the web-service engine, encrypted with the
// key of the run's "/UUID=", and the service runs them on its server.
class KWEDossierServiceWeb : public KWEDossierMariaDB {
protected:
    void TearDown() override
    {
        KWEDossierMariaDB::TearDown();
        FBasesPair.clear();
        if (FCouchesDemarrees) {
            LibererDataModuleBDDCommun();
            TKWEEtatDAL::Instance().Arreter();
        }
        FPair.reset();
        TInterfaceServiceDonnees::AfficherErreur = nullptr;
        TInterfaceServiceDonnees::AfficherAvertissement = nullptr;
    }
    // Binds Base to the stand-in's database NomBase with the run's key, and connects it.
    void LierAuPair(TKWEDataBase& Base, const QString& NomBase)
    {
        Base.CreerMoteur(tmkWebService);
        TParametresMoteur p;
        p.Url = FPair->Url();
        p.NomBaseDeDonnees = NomBase;
        Base.Moteur()->Configurer(p);
        auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base.Moteur());
        ASSERT_NE(ws, nullptr);
        ws->SetCleEncryptage(CleServiceDonneesSelonUUID());
        Base.SetConnected(true);
    }
    // The stand-in on a schema of its own; false when the server refuses it.
    bool DemarrerPair(const kwetest::TServeurMariaDB& Serveur)
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        EnregistrerMoteurWebService();
        TInterfaceServiceDonnees::AfficherErreur = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::AfficherAvertissement = [this](const QString& t) { FErreursService << t; };
        FPair = std::make_unique<kwetest::PairServiceDonnees>(QStringLiteral("ABCDEFGHIJKLMNOP"),
                                                              QStringLiteral("!Qv_Hastre_$8461"));
        QString erreur;
        const bool ok = FPair->UtiliserMariaDB(Serveur.Hote, Serveur.Port, Serveur.Utilisateur, Serveur.MotDePasse,
                                               QStringLiteral("kwe_pair_dossiers_") + Suffixe(), erreur);
        EXPECT_TRUE(ok) << erreur.toStdString();
        KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("ABCDEFGHIJKLMNOP-0001"));
        ParametrageCommun().AdrSrvDossiers = FPair->Url();
        return ok;
    }
    std::unique_ptr<kwetest::PairServiceDonnees> FPair;
    QStringList FErreursService;
    bool FCouchesDemarrees = false;
    std::vector<std::unique_ptr<TKWEDataBase>> FBasesPair;
};

TEST_F(KWEDossierServiceWeb, SupprimerABEnvoieAuServiceLesSeulsSchemasDeAB)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep);
    ASSERT_TRUE(DemarrerPair(serveur));
    ASSERT_EQ(TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDossiers), tmkWebService);
    const QStringList supprimes{SchemaPaieDossier(CodeAB(), "2023"), SchemaPaieDossier(CodeAB(), "2024")};
    const QStringList gardes{SchemaPaieDossier(CodeABC(), "2024"), SchemaPaieDossier(CodeA_B(), "2024")};
    CreerSchemas(serveur, supprimes + gardes);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(KWEDossier::Supprimer(QStringLiteral("01"), CodeAB()), aesdOk);
    QStringList attendues;
    // The engine sends each statement without its final semicolon.
    for (const QString& s : supprimes) {
        QString r = KWEDossier::RequeteSuppressionSchema(s);
        if (r.endsWith(QLatin1Char(';')))
            r.chop(1);
        attendues << r;
    }
    // In the order the server lists the schemas.
    QStringList envoyees = FPair->Instructions();
    envoyees.sort();
    EXPECT_EQ(envoyees, attendues);
    for (const QString& s : supprimes)
        EXPECT_FALSE(SchemaExiste(s)) << s.toStdString();
    for (const QString& s : gardes)
        EXPECT_TRUE(SchemaExiste(s)) << s.toStdString();
    EXPECT_TRUE(FErreursService.isEmpty()) << FErreursService.join(QLatin1Char('\n')).toStdString();
}

// A dossiers server on the data service without the run's key ("/UUID=" missing): the deletion
// stops before anything is deleted, with an error naming the server and the dossier.
TEST_F(KWEDossierServiceWeb, SansLaCleDeSessionRienNEstSupprime)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    const auto bases = OuvrirBasesTroisDossiers(serveur, rep);
    ASSERT_TRUE(DemarrerPair(serveur));
    const QStringList schemas{SchemaPaieDossier(CodeAB(), "2024")};
    CreerSchemas(serveur, schemas);
    if (HasFatalFailure())
        return;
    const QString paie = rep.filePath(QStringLiteral("Paie/01 ") + CodeAB());
    kwetest::WriteFile(paie + QStringLiteral("/D_PAIE2024.MDB"), "x");
    KWEParametre::Supprimer(QStringLiteral("/UUID="));

    try {
        KWEDossier::Supprimer(QStringLiteral("01"), CodeAB());
        ADD_FAILURE() << "the deletion went on without the key of the dossiers server";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().contains(FPair->Url())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(CodeAB())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("/UUID="))) << e.Message().toStdString();
    }
    EXPECT_TRUE(QFile::exists(paie + QStringLiteral("/D_PAIE2024.MDB")));
    EXPECT_EQ(KWEDossier::ObtenirChaineApplisDepuisCodeDos(QStringLiteral("01"), CodeAB()), QStringLiteral("P"));
    EXPECT_TRUE(SchemaExiste(schemas.front()));
    EXPECT_TRUE(FPair->Instructions().isEmpty());
}

// With the commons on the data service (over MySQL) and the dossiers server a MySQL server, the
// accounting schema of the dossier the bases were copied from is detached on that server; a
// dossier whose base the service does not hold is left alone.
TEST_F(KWEDossierServiceWeb, ReinitialiserDuParCabDosVideLaLiaisonSurLeServeurDeDossiers)
{
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir rep;
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    FCouchesDemarrees = true;
    ParametrageCommun().RepCommun = rep.filePath(QStringLiteral("Commun"));
    ParametrageCommun().RepCompta = rep.filePath(QStringLiteral("Compta"));
    ParametrageCommun().RepPaie = rep.filePath(QStringLiteral("Paie"));
    DefinirApplisEnCours(TAppli{aCompta});
    ASSERT_TRUE(DemarrerPair(serveur));
    const QString codeE = QStringLiteral("Q") + Suffixe() + QStringLiteral("E"),
                  codeAutre = QStringLiteral("Q") + Suffixe() + QStringLiteral("F");
    FPair->Executer(QStringLiteral("CREATE TABLE DOSSIER (CAB_CODE VARCHAR(10), DOS_CODE VARCHAR(20), DOS_MDP VARCHAR(50))"));
    for (const QString& code : {codeE, codeAutre})
        FPair->Executer(QStringLiteral("INSERT INTO DOSSIER (CAB_CODE, DOS_CODE, DOS_MDP) VALUES ('01', '%1', '')").arg(code));
    LierAuPair(*DataModuleBDDCommun()->DatabaseC_COMMUN(), QStringLiteral("prod_commun"));
    // The service holds E's accounting base (it has served it).
    FBasesPair.push_back(std::make_unique<TKWEDataBase>());
    LierAuPair(*FBasesPair.back(), QStringLiteral("compta_") + codeE);
    ServeurDossiersSurMariaDB(serveur);
    const kwebases::TBaseConstruite baseE(ParametreComptaDossierServeur(codeE), kwebases::TMoteurBase::MariaDB,
                                          RepertoireBase(), serveur),
        baseAutre(ParametreComptaDossierServeur(codeAutre), kwebases::TMoteurBase::MariaDB, RepertoireBase(), serveur);
    auto liaison = &KWEDossierMariaDB::LiaisonParCabDosServeur;

    EXPECT_TRUE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aCompta}, QStringLiteral("01"), codeE, QStringLiteral("01"),
                                                     QStringLiteral("D9")));
    EXPECT_EQ(liaison(baseE), QString());
    EXPECT_FALSE(KWEDossier::ReinitialiserDuParCabDos(TAppli{aCompta}, QStringLiteral("01"), codeAutre,
                                                      QStringLiteral("01"), QStringLiteral("D9")));
    EXPECT_EQ(liaison(baseAutre), QStringLiteral("ancien-dossier"));
    EXPECT_TRUE(FErreursService.isEmpty()) << FErreursService.join(QLatin1Char('\n')).toStdString();
}

}   // namespace
