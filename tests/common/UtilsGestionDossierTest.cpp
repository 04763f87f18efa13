// A dossier's closing for a set of applications through recording data modules, its application
// letters in the common base, and the report of its creation on the dossier server when the
// client service cannot be reached (Jet stand-in).
#include "common/U_UtilsGestion_Dossier.h"

#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/ModulesDossierEnregistreurs.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Opens dossier 01 D1 on the fixture bases and hands the layer four recording modules in place of
// the real ones. They write into one shared journal, so a test can check the order of calls across
// modules and not just within one.
class DossierApplisBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>();
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
        DefinirModulesDonneesDossier({&FCompta, &FImmo, &FRevision, &FPaie});
    }
    // The bases are released here, while the recorders and the journal are still alive. Left to
    // the destructor, FBases would go last, being the first member declared.
    void TearDown() override { FBases.reset(); }
    // Reads the letters back with a query of its own instead of through TableDOSSIER, so the check
    // sees what was stored in the base and not the state of a table component.
    QString DosAppli(const QString& Dos)
    {
        auto q = KWEBdd::CreerRequete(
            DataModuleBDDCommun()->DatabaseC_COMMUN(),
            QStringLiteral("SELECT DOS_APPLI FROM DOSSIER WHERE CAB_CODE = '01' AND DOS_CODE = '%1'").arg(Dos));
        return q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
    }
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    // Must stay declared above the four recorders: members are built in the order of declaration,
    // and the recorders are given this list in their initialisers.
    QStringList FJournal;
    kwetest::TComptaDossierEnregistreur FCompta{FJournal};
    kwetest::TBaseDossierEnregistreur FImmo{FJournal, QStringLiteral("Immo")};
    kwetest::TBaseDossierEnregistreur FRevision{FJournal, QStringLiteral("Revision")};
    kwetest::TPaieDossierEnregistreur FPaie{FJournal};
};

struct CasFermetureDossierApplis {
    std::string Nom;
    TAppli Applis;
    bool GererAvancement;
    // The exact journal, in order. The words "avec avancement" mark a closing that was asked to
    // feed the progress display.
    QStringList Attendu;
};
KWE_CAS_NOMME(CasFermetureDossierApplis, Nom)

class FermetureDossierApplis : public DossierApplisBase,
                               public ::testing::WithParamInterface<CasFermetureDossierApplis> {};

// Besides the calls made to the modules, checks that the dossier itself is forgotten: it is open
// before the closing and no longer open after it.
TEST_P(FermetureDossierApplis, FermeChaqueModuleDansLOrdreEtOublieLeDossier)
{
    const CasFermetureDossierApplis& c = GetParam();
    // The running applications stand for an empty set.
    DefinirApplisEnCours(TAppli{aPaie, aImmo});
    ASSERT_TRUE(EstDossierOuvert());
    FermerDossierApplis(c.Applis, c.GererAvancement);
    EXPECT_EQ(FJournal, c.Attendu);
    EXPECT_FALSE(EstDossierOuvert());
}

// The accounting module feeds the progress display when two conditions meet: the caller asks for
// it and the revision application is in the set too. Row one lacks the revision, row three the
// request. In the last row the empty set falls back on the running applications, and Immo closes
// before Paie although the set was written the other way round.
INSTANTIATE_TEST_SUITE_P(
    Dossier, FermetureDossierApplis,
    ::testing::Values(
        CasFermetureDossierApplis{"ComptaSansRevisionNAlimentePasLAvancement", TAppli{aCompta}, true,
                                  {QStringLiteral("Compta.Fermer")}},
        CasFermetureDossierApplis{"ComptaEtRevisionAlimententLAvancement", TAppli{aCompta, aORI}, true,
                                  {QStringLiteral("Compta.Fermer avec avancement"), QStringLiteral("Revision.Fermer")}},
        CasFermetureDossierApplis{"SansGestionDAvancement", TAppli{aCompta, aORI}, false,
                                  {QStringLiteral("Compta.Fermer"), QStringLiteral("Revision.Fermer")}},
        CasFermetureDossierApplis{"EnsembleVideFermeLesApplicationsEnCours", TAppli(), true,
                                  {QStringLiteral("Immo.Fermer"), QStringLiteral("Paie.Fermer")}}),
    kwetest::NomDuCas());

struct CasApplicationsDossier {
    std::string Nom;
    // The letters stored in DOS_APPLI before the call; Apres holds those expected after it.
    QString Avant;
    TAppli Applis;
    QString Apres;
};
KWE_CAS_NOMME(CasApplicationsDossier, Nom)

class ApplicationsDossier : public DossierApplisBase, public ::testing::WithParamInterface<CasApplicationsDossier> {};

// Works on D2, which is not the dossier opened by the fixture: the letters are added to the
// dossier named by its codes, not to the current one.
TEST_P(ApplicationsDossier, AjouteLesLettresManquantesUneFois)
{
    const CasApplicationsDossier& c = GetParam();
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                        QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = '%1' WHERE CAB_CODE = '01' AND DOS_CODE = 'D2'").arg(c.Avant));
    // The letters were just changed by direct SQL. Closing the table makes the call start from a
    // fresh opening instead of rows read earlier.
    DataModuleBDDCommun()->TableDOSSIER()->Close();
    AjouterApplicationsDossier(QStringLiteral("01"), QStringLiteral("D2"), c.Applis);
    EXPECT_EQ(DosAppli(QStringLiteral("D2")), c.Apres);
}

// Missing letters go at the end and existing ones keep their place: "P" plus accounting gives
// "PC", while "CP" stays "CP". Accounting and aPlaq share the letter C, which is added once.
// Several new letters follow a fixed order, so {aPaie, aImmo} gives "IP". aORI and aAnalyse have
// no letter and leave "C" alone.
INSTANTIATE_TEST_SUITE_P(
    Dossier, ApplicationsDossier,
    ::testing::Values(CasApplicationsDossier{"ComptaEtPlaquetteSurPaieDonnentUnSeulC", QStringLiteral("P"),
                                             TAppli{aCompta, aPlaq}, QStringLiteral("PC")},
                      CasApplicationsDossier{"ImmoEtPaieDansLOrdre", QString(), TAppli{aPaie, aImmo}, QStringLiteral("IP")},
                      CasApplicationsDossier{"DejaPresenteInchangee", QStringLiteral("CP"), TAppli{aCompta},
                                             QStringLiteral("CP")},
                      CasApplicationsDossier{"RevisionSansLettre", QStringLiteral("C"), TAppli{aORI, aAnalyse},
                                             QStringLiteral("C")}),
    kwetest::NomDuCas());

// An unknown dossier is refused with an EGestion naming both codes, rather than being passed over
// in silence.
TEST_F(DossierApplisBase, UnDossierInconnuNeRecoitPasDApplication)
{
    try {
        AjouterApplicationsDossier(QStringLiteral("01"), QStringLiteral("ZZ"), TAppli{aCompta});
        ADD_FAILURE() << "an unknown dossier was accepted";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dossier \"01 ZZ\" non trouvé !"));
    }
}

// ---- The report of the creation on the dossier server ----

class RapportCreationDossierSQL : public DossierApplisBase {
protected:
    void SetUp() override
    {
        // The base class has to run first: it opens the bases and the dossier that the settings
        // below complete.
        DossierApplisBase::SetUp();
        ParametrageCommun().RepTemporaire = FTemp.path();
        ParametrageCommun().RepCommun = FCommun.path();
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
        // Replaces the whole parameter list. The two passwords are distinctive words, so that the
        // test can search the report for them.
        KWEParametre::ToutSupprimerEtAjouter(QStringList{QStringLiteral("/DOSSIER=D7"), QStringLiteral("/MDPC=motclair"),
                                                          QStringLiteral("/UTIL_SQL=kwesys"), QStringLiteral("/MDPC_SQL=sqlclair")});
    }
    // Two separate folders: the report is written in the first, the marker file that keeps it is
    // looked up in the second.
    QTemporaryDir FTemp, FCommun;
};

// Nothing answers for the client service here, so the creation fails both times. CreerDossierSQL
// does not let the failure out; it writes it into the report.
TEST_F(RapportCreationDossierSQL, SansServiceClientLeRapportDitPourquoiEtMasqueLesSecrets)
{
    const QString rapport = FTemp.path() + QStringLiteral("/D7-RapportMigration.log");
    EXPECT_EQ(FichierRapportCreationDossierSQL(QStringLiteral("D7")), rapport);
    // Without the marker file the report does not stay.
    CreerDossierSQL(QStringLiteral("D7"));
    EXPECT_FALSE(QFileInfo::exists(rapport));
    // An empty file is enough: its presence decides, not its content.
    kwetest::WriteFile(FCommun.path() + QStringLiteral("/RapportMigrationDossier.kwe"), "");
    CreerDossierSQL(QStringLiteral("D7"));
    ASSERT_TRUE(QFileInfo::exists(rapport));
    const QStringList lignes = QString::fromLatin1(kwetest::ReadFile(rapport)).split(QStringLiteral("\r\n"));
    // Fatal, because the lines below index the list directly up to lignes[7].
    ASSERT_GE(lignes.size(), 10);
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Création du dossier SQL le "))) << lignes[0].toStdString();
    EXPECT_TRUE(lignes[0].endsWith(QStringLiteral(" par le collaborateur "))) << "no collaborator connected";
    EXPECT_EQ(lignes[1], QStringLiteral("Application en cours : pymcompta.exe"));
    EXPECT_TRUE(lignes[2].startsWith(QStringLiteral("Chaine de paramètre passée :"))) << lignes[2].toStdString();
    EXPECT_TRUE(lignes[2].contains(QStringLiteral("/DOSSIER=D7")));
    EXPECT_EQ(lignes[3], QString(37, QLatin1Char('-')));
    EXPECT_EQ(lignes[4], QStringLiteral("Exception levé en cours de processus :"));
    EXPECT_EQ(lignes[5], QStringLiteral("Exception levée : Impossible de dialoguer avec OxaClient !"));
    EXPECT_EQ(lignes[6], QString(36, QLatin1Char('-')));
    EXPECT_EQ(lignes[7], QStringLiteral("Les 30 dernières lignes du tracés : "));
    // Searched for instead of indexed, since the number of trace lines before it may vary.
    EXPECT_TRUE(lignes.contains(QStringLiteral("Fin du tracé")));
    // The secrets are looked for in the whole text, since the parameter line is not the only place
    // they could appear: the trace copied at the end could repeat them.
    const QString texte = lignes.join(QLatin1Char('\n'));
    EXPECT_FALSE(texte.contains(QStringLiteral("motclair"))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("sqlclair")));
}

}   // namespace
