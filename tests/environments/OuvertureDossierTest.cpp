// Opening a dossier for a set of applications through recording data modules, on the fixture's
// common base (Jet stand-in) and reference bases in the common folder's "Base": one dossier at a
// time, the local bases a new dossier lacks (the dossier password applied to a new accounting
// file), the payroll year's base, and the dossier's creation on the private MariaDB server through
// the stand-in client service.
#include "environments/U_OuvertureDossier.h"

#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "platform/jet/DAO.h"
#include "tests/fixtures/ModulesDossierEnregistreurs.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mysql.h>

namespace {

// The data modules' dossier parts: accounting and payroll open the dossier record as their real
// modules do (unless told to fail); every call is written in one journal.
class TComptaOuvertureDossierApplis : public TModuleDonneesComptaDossier {
public:
    // The journal belongs to the fixture and is shared by its recording modules, which is what
    // lets a test check the order of calls from one module to another.
    explicit TComptaOuvertureDossierApplis(QStringList& Journal) : FJournal(Journal) {}
    bool OuvrirDossier(const QString& Code, bool, bool, bool, bool) override
    {
        // Written before the failure switch is looked at, so that a refused opening still leaves
        // its trace in the journal.
        FJournal << QStringLiteral("Compta.Ouvrir ") + Code;
        if (Echec)
            return false;
        // Loading the record is what makes the dossier the current one. A failed opening returns
        // before this step and so loads nothing.
        DataModuleBDDCommun()->InitialiserDossier(Code, false);
        return true;
    }
    void FermerDossier(bool) override { FJournal << QStringLiteral("Compta.Fermer"); }
    void OuvrirCommun(bool) override { FJournal << QStringLiteral("Compta.OuvrirCommun"); }
    void FermerCommun() override { FJournal << QStringLiteral("Compta.FermerCommun"); }
    bool Echec = false;

private:
    QStringList& FJournal;
};

// Besides the dossier, this module keeps the state of the payroll commons and the payroll year,
// two things the opening code asks of it.
class TPaieOuvertureDossierApplis : public TModuleDonneesPaieDossier {
public:
    explicit TPaieOuvertureDossierApplis(QStringList& Journal) : FJournal(Journal) {}
    bool OuvrirDossier(const QString& Code, bool, bool, bool) override
    {
        FJournal << QStringLiteral("Paie.Ouvrir ") + Code;
        if (Echec)
            return false;
        DataModuleBDDCommun()->InitialiserDossier(Code, false);
        return true;
    }
    void FermerDossier() override { FJournal << QStringLiteral("Paie.Fermer"); }
    void OuvrirCommun(TAttente* Attente) override
    {
        // The suffix " attente" is added when the caller passes a waiting object, so the journal
        // tells the two ways of opening the commons apart.
        FJournal << QStringLiteral("Paie.OuvrirCommun") + (Attente ? QStringLiteral(" attente") : QString());
        // Thrown after the journal entry but before CommunOuvert is set: commons that failed to
        // open go on being reported as closed.
        if (EchecCommun)
            throw EGestion(QStringLiteral("Communs de la paie indisponibles"));
        CommunOuvert = true;
    }
    // This answer decides whether the commons are opened again for the next dossier and whether
    // closing the common bases reaches this module.
    bool EstCommunOuvert() const override { return CommunOuvert; }
    void FermerCommun() override
    {
        FJournal << QStringLiteral("Paie.FermerCommun");
        CommunOuvert = false;
    }
    int Millesime() const override { return Annee; }
    void DefinirMillesime(int Valeur) override { Annee = Valeur; }
    bool Echec = false;
    bool EchecCommun = false;
    bool CommunOuvert = false;
    // The year ends up in the file name of the dossier's payroll base: 2024 gives D_PAIE2024.MDB.
    // Zero means that no year is given.
    int Annee = 2024;

private:
    QStringList& FJournal;
};

// The common base with rights bound to the module (firm 01 open), the reference bases D_COMPTA,
// D_IMMO, D_REVISION and D_PAIE with their structures in <RepCommun>/Base, empty accounting and
// payroll folders, accounting running.
class OuvertureDossierApplis : public ::testing::Test {
protected:
    // The order matters: folders are set before RepBase() is used, directories exist before files
    // are created in them, and the common base is bound before the firm is opened on it.
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(FRacine.isValid());
        // Started before the first base is built and stopped last in TearDown, so the bases live
        // entirely within this span.
        TKWEEtatDAL::Instance().Demarrer();
        TParametrageCommun& p = ParametrageCommun();
        p.RepCommun = FRacine.path() + QStringLiteral("/Commun");
        p.RepCompta = FRacine.path() + QStringLiteral("/Compta");
        p.RepPaie = FRacine.path() + QStringLiteral("/Paie");
        p.RepTemporaire = FRacine.path();
        // mkpath also creates missing parents, so making <RepCommun>/Base is enough to create
        // RepCommun itself.
        for (const QString& rep : {p.RepCompta, p.RepPaie, RepBase()})
            QDir().mkpath(rep);
        // Accounting is only the default. Tests about other applications replace this set before
        // they open a dossier.
        DefinirApplisEnCours(TAppli{aCompta});
        kwebases::TDescriptionBase commun = kwebases::DescriptionCommun();
        kwebases::AjouterDroitsCommun(commun);
        FCommun = std::make_unique<kwebases::TBaseConstruite>(commun, kwebases::TMoteurBase::Jet, FRacine.path());
        // The application's own common database object is pointed at the built base, so the code
        // under test reaches it by its usual route.
        FCommun->Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());
        DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
        kwebases::TDescriptionBase compta = kwebases::DescriptionComptaDossier();
        // The row probe of the password copy reads PAR_CODE.
        for (kwebases::TTableBase& t : compta.Tables)
            if (t.Nom == QStringLiteral("PARAMETRE"))
                t.Colonnes += QStringLiteral(" PAR_CODE:L");
        // The reference file carries no year in its name; the year is added when a dossier
        // receives its copy. One VERSION table is enough structure here.
        kwebases::TDescriptionBase paie;
        paie.Nom = QStringLiteral("D_PAIE");
        paie.Tables = {{QStringLiteral("VERSION"), QStringLiteral("the payroll year's base"), QStringLiteral("VER_NUM"),
                        QStringLiteral("VER_NUM:L")}};
        // Built in the reference directory, from which new dossiers get their copies, and kept in
        // FReferences until TearDown.
        for (const auto& d : {compta, paie})
            FReferences.push_back(std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, RepBase()));
        // These two are created without tables, since the tests look only at whether the files
        // reach the dossier folder.
        for (const char* nom : {"D_IMMO.MDB", "D_REVISION.MDB"})
            KWEBddJet::CreerFichierBase(RepBase() + QLatin1Char('/') + QString::fromLatin1(nom));
        // The modules are handed over by address and remain members of the fixture, so a test can
        // switch their failure flags after this registration.
        DefinirModulesDonneesDossier({&FCompta, &FImmo, &FRevision, &FPaie});
    }
    // Undone from the user down to the engine: the test's own connection, the common data module,
    // the built bases, then the data layer.
    void TearDown() override
    {
        FBase.Close();
        LibererDataModuleBDDCommun();
        FReferences.clear();
        FCommun.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    // Worked out from the settings at each call, so it gives the right folder only once RepCommun
    // is set.
    QString RepBase() const { return ParametrageCommun().RepCommun + QStringLiteral("/Base"); }
    // Follows the current value of RepCompta, which the full-disk test relies on when it moves the
    // accounting folder. The firm code is fixed at 01, the one SetUp opens.
    QString DossierCompta(const QString& Dos) const
    {
        return ParametrageCommun().RepCompta + QLatin1Char('/') + ConcatenerCodeCabDos(QStringLiteral("01"), Dos);
    }
    // Runs an action and returns the message of the EGestion it throws. Another kind of exception
    // is not caught and fails the test by itself.
    static QString MessageOuvertureDossierApplis(const std::function<void()>& Action)
    {
        try {
            Action();
        } catch (const EGestion& e) {
            return e.Message();
        }
        // A visible marker rather than an empty string, so that "no exception" cannot be confused
        // with an exception whose message is empty.
        return QStringLiteral("<pas d'EGestion>");
    }

    QTemporaryDir FRacine;
    std::unique_ptr<kwebases::TBaseConstruite> FCommun;
    std::vector<std::unique_ptr<kwebases::TBaseConstruite>> FReferences;
    // Must stay declared before the four modules: members are initialised in declaration order and
    // each module binds a reference to this list.
    QStringList FJournal;
    TComptaOuvertureDossierApplis FCompta{FJournal};
    kwetest::TBaseDossierEnregistreur FImmo{FJournal, QStringLiteral("Immo")};
    kwetest::TBaseDossierEnregistreur FRevision{FJournal, QStringLiteral("Revision")};
    TPaieOuvertureDossierApplis FPaie{FJournal};
    // A member rather than a local, so that TearDown closes it even when a fatal assertion leaves
    // the test early.
    TKWEDataBase FBase;
};

TEST_F(OuvertureDossierApplis, UnSeulDossierALaFoisEtLeMemePeutSeRouvrir)
{
    // The three modules must be called in the order accounting, Immo, Revision, as the journal
    // shows next.
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta, aImmo, aORI}, false, false, true, false, false);
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Compta.Ouvrir D1"), QStringLiteral("Immo.Ouvrir"),
                                     QStringLiteral("Revision.Ouvrir")}));
    // Fatal, because the refusal tested below makes sense only if D1 really is the current
    // dossier.
    ASSERT_EQ(CodeDossierEnCours(), QStringLiteral("D1"));
    // The local bases of the new dossier come from the base directory.
    for (const char* nom : {"D_COMPTA.MDB", "D_IMMO.MDB", "D_REVISION.MDB"})
        EXPECT_TRUE(QFileInfo(DossierCompta(QStringLiteral("D1")) + QLatin1Char('/') + QString::fromLatin1(nom)).isFile()) << nom;
    EXPECT_EQ(MessageOuvertureDossierApplis([] {
                  OuvrirDossierApplis(QStringLiteral("D2"), TAppli{aCompta}, false, false, true, false, false);
              }),
              QStringLiteral("Le dossier \"D2\" ne peut être ouvert car le dossier \"D1\" est déjà actif !"));
    // Emptied so that the next comparison sees the reopening alone.
    FJournal.clear();
    // The same code is accepted while D1 is still open. Only the module of the application now
    // asked for is called, and nothing is closed first.
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta}, false, false, true, false, false);
    EXPECT_EQ(FJournal, QStringList{QStringLiteral("Compta.Ouvrir D1")});
}

// The set passed by the caller is what counts: it is not completed from the running applications,
// although two of them are active here.
TEST_F(OuvertureDossierApplis, UnEnsembleVideEstRefuseMemeAvecDesApplicationsEnCours)
{
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    EXPECT_EQ(MessageOuvertureDossierApplis([] {
                  OuvrirDossierApplis(QStringLiteral("D1"), TAppli(), false, false, true, false, false);
              }),
              QStringLiteral("Impossible d'ouvrir le dossier aucune application active !"));
    // The refusal comes before a module is called, so there is nothing to close again.
    EXPECT_TRUE(FJournal.isEmpty());
}

// One failed opening: which module fails, how the caller wants to learn of it, then the full
// journal, the error and the exit code expected.
struct CasEchecOuvertureDossierApplis {
    std::string Nom;
    TAppli Applis;
    bool EchecCompta, EchecPaie;
    // LeverErreur is passed to the opening and decides whether a failure throws. AccesClient is
    // set on the common data module beforehand and turns the failure into a request to stop the
    // program.
    bool LeverErreur, AccesClient;
    QStringList Journal;
    QString Erreur;    // expected EGestion ("" none)
    int Arret;         // exit code asked of the program (-1 none)
};
KWE_CAS_NOMME(CasEchecOuvertureDossierApplis, Nom)

class EchecOuvertureDossierApplis : public OuvertureDossierApplis,
                                    public ::testing::WithParamInterface<CasEchecOuvertureDossierApplis> {};

TEST_P(EchecOuvertureDossierApplis, UnModuleQuiNOuvrePasRefermeLeDossier)
{
    const CasEchecOuvertureDossierApplis& c = GetParam();
    FCompta.Echec = c.EchecCompta;
    FPaie.Echec = c.EchecPaie;
    DefinirApplisEnCours(c.Applis);
    // Zero is a genuine exit code, expected by one of the cases, so "never asked" needs another
    // value.
    int arret = -1;
    // Replaces the program's stop by a note of the code, so the test process carries on and can
    // check it.
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    if (c.AccesClient)
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    // The third flag is the only one that varies between the cases; the other four stay false.
    const QString erreur = MessageOuvertureDossierApplis([&c] {
        OuvrirDossierApplis(QStringLiteral("D1"), c.Applis, false, false, c.LeverErreur, false, false);
    });
    EXPECT_EQ(FJournal, c.Journal);
    // A case writes "no error" as an empty string, while the helper returns its marker, so the
    // expectation is translated before comparing.
    EXPECT_EQ(erreur, c.Erreur.isEmpty() ? QStringLiteral("<pas d'EGestion>") : c.Erreur);
    EXPECT_EQ(arret, c.Arret);
    // Holds for every case, whether the failure was thrown, kept silent or led to a program stop.
    EXPECT_FALSE(EstDossierOuvert());
}

// Closing covers the applications asked for, not just those that were opened: in the first case
// Immo is closed without having been opened. The last two cases share one journal and differ by
// client access, which turns "no stop" (-1) into exit code 0. The payroll commons stay open after
// a failed dossier.
INSTANTIATE_TEST_SUITE_P(
    Dossier, EchecOuvertureDossierApplis,
    ::testing::Values(
        CasEchecOuvertureDossierApplis{"ComptaRefermeEtLeveLErreurDemandee", TAppli{aCompta, aImmo}, true, false, true, false,
                                       {QStringLiteral("Compta.Ouvrir D1"), QStringLiteral("Compta.Fermer"),
                                        QStringLiteral("Immo.Fermer")},
                                       QStringLiteral("Impossible d'ouvrir le dossier !"), -1},
        CasEchecOuvertureDossierApplis{"PaieRefermeSansErreurDemandee", TAppli{aPaie}, false, true, false, false,
                                       {QStringLiteral("Paie.OuvrirCommun"), QStringLiteral("Paie.Ouvrir D1"),
                                        QStringLiteral("Paie.Fermer")},
                                       QString(), -1},
        CasEchecOuvertureDossierApplis{"AccesClientArreteLeProgramme", TAppli{aPaie}, false, true, false, true,
                                       {QStringLiteral("Paie.OuvrirCommun"), QStringLiteral("Paie.Ouvrir D1"),
                                        QStringLiteral("Paie.Fermer")},
                                       QString(), 0}),
    kwetest::NomDuCas());

// Applications asked for, and the exact content of the dossier folder they must produce.
struct CasBasesLocalesOuvertureDossier {
    std::string Nom;
    TAppli Applis;
    QStringList Copiees;   // the dossier's files afterwards
};
KWE_CAS_NOMME(CasBasesLocalesOuvertureDossier, Nom)

class BasesLocalesOuvertureDossier : public OuvertureDossierApplis,
                                     public ::testing::WithParamInterface<CasBasesLocalesOuvertureDossier> {};

// A new dossier gets from the base directory the bases of the applications it is opened for only.
TEST_P(BasesLocalesOuvertureDossier, SeulesLesBasesDesApplicationsDemandeesSontCopiees)
{
    const CasBasesLocalesOuvertureDossier& c = GetParam();
    // The running applications are made equal to those requested, so the copied files depend on a
    // single set.
    DefinirApplisEnCours(c.Applis);
    OuvrirDossierApplis(QStringLiteral("D1"), c.Applis, false, false, true, false, false);
    ASSERT_TRUE(EstDossierOuvert());
    // The whole folder is compared, so a base too many fails as surely as a missing one. Sorting
    // by name fixes the order in which the cases list their files.
    EXPECT_EQ(QDir(DossierCompta(QStringLiteral("D1"))).entryList(QDir::Files, QDir::Name), c.Copiees);
}

// The accounting base is present in each row, even for aPlaq alone, while D_IMMO and D_REVISION
// appear only with aImmo and aORI.
INSTANTIATE_TEST_SUITE_P(
    Applications, BasesLocalesOuvertureDossier,
    ::testing::Values(
        CasBasesLocalesOuvertureDossier{"ComptabiliteSeule", TAppli{aCompta}, {QStringLiteral("D_COMPTA.MDB")}},
        CasBasesLocalesOuvertureDossier{"PlaquetteSeule", TAppli{aPlaq}, {QStringLiteral("D_COMPTA.MDB")}},
        CasBasesLocalesOuvertureDossier{"AvecImmobilisations", TAppli{aCompta, aImmo},
                                        {QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_IMMO.MDB")}},
        CasBasesLocalesOuvertureDossier{"AvecRevision", TAppli{aCompta, aORI},
                                        {QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_REVISION.MDB")}},
        CasBasesLocalesOuvertureDossier{"LesTrois", TAppli{aCompta, aImmo, aORI},
                                        {QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_IMMO.MDB"),
                                         QStringLiteral("D_REVISION.MDB")}}),
    kwetest::NomDuCas());

// The payroll commons open with the first payroll dossier of the firm (silently in silent mode),
// stay open for the next one, and close with the common bases.
TEST_F(OuvertureDossierApplis, LesCommunsDeLaPaieSOuvrentAvantLeDossierEtSeFermentAvecLesCommuns)
{
    DefinirApplisEnCours(TAppli{aPaie});
    // With this mode on, the commons receive a waiting object, hence the " attente" in the journal
    // below. The failure cases, which leave the mode alone, expect the entry without it.
    DataModuleBDDCommun()->ModeSilencieux = true;
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Paie.OuvrirCommun attente"), QStringLiteral("Paie.Ouvrir D1")}));
    // Closes the dossier and leaves the payroll commons open, which the second opening depends on.
    FermerDossierApplis(TAppli{aPaie}, false);
    FJournal.clear();
    // No "Paie.OuvrirCommun" may appear this time, since the module reports its commons as already
    // open.
    OuvrirDossierApplis(QStringLiteral("D2"), TAppli{aPaie}, false, false, true, false, false);
    FermerDossierApplis(TAppli{aPaie}, false);
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Paie.Ouvrir D2"), QStringLiteral("Paie.Fermer")}));
    FJournal.clear();
    // The payroll module is not called directly: closing the common bases has to pass the request
    // on to it.
    DataModuleBDDCommun()->FermerCommun();
    EXPECT_EQ(FJournal, QStringList{QStringLiteral("Paie.FermerCommun")});
    EXPECT_FALSE(FPaie.CommunOuvert);
    // Closed commons are not closed twice.
    FJournal.clear();
    DataModuleBDDCommun()->FermerCommun();
    EXPECT_TRUE(FJournal.isEmpty()) << FJournal.join(QLatin1Char(',')).toStdString();
}

// Commons that cannot open leave no dossier open and the caller gets their error; the accounting
// part opened before them is closed again.
TEST_F(OuvertureDossierApplis, DesCommunsDeLaPaieQuiNOuvrentPasRefermentLeDossier)
{
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    // Accounting still opens normally, so there is a first module to be undone when the payroll
    // commons throw.
    FPaie.EchecCommun = true;
    // The caller gets the payroll module's own text, not the general "Impossible d'ouvrir le
    // dossier !", although errors are asked for.
    EXPECT_EQ(MessageOuvertureDossierApplis([] {
                  OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aCompta, aPaie}, false, false, true, false, false);
              }),
              QStringLiteral("Communs de la paie indisponibles"));
    // "Paie.Ouvrir" is missing because the commons come before the payroll dossier. Payroll is
    // nevertheless closed along with accounting.
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Compta.Ouvrir D1"), QStringLiteral("Paie.OuvrirCommun"),
                                     QStringLiteral("Compta.Fermer"), QStringLiteral("Paie.Fermer")}));
    EXPECT_FALSE(EstDossierOuvert());
}

// OuvrirBaseDossier is called directly here, so the file copy, the connection and the loading of
// the dossier record are checked without the payroll module opening anything.
TEST_F(OuvertureDossierApplis, LaBaseDePaieDuMillesimeVientDeLaBaseDeReference)
{
    DefinirApplisEnCours(TAppli{aPaie});
    FBase.SetDatabaseName(QStringLiteral("DB_D_PAIE"));
    // The base is named without its year. The year comes from the registered payroll module, here
    // 2024, and the folder is the payroll one rather than the accounting one.
    EXPECT_TRUE(OuvrirBaseDossier(QStringLiteral("01"), QStringLiteral("D1"), ParametrageCommun().RepPaie,
                                  QStringLiteral("D_PAIE"), &FBase, false, false));
    const QString fichier =
        ParametrageCommun().RepPaie + QLatin1Char('/') + ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("D1"))
        + QStringLiteral("/D_PAIE2024.MDB");
    EXPECT_TRUE(QFileInfo(fichier).isFile());
    EXPECT_TRUE(FBase.Connected());
    // Checks that the connection is on the dossier's copy and not on the reference file it was
    // made from.
    EXPECT_EQ(dynamic_cast<TKWEMoteurJet*>(FBase.Moteur())->Source(), fichier);
    EXPECT_EQ(CodeDossierEnCours(), QStringLiteral("D1")) << "the dossier record is loaded";
    FBase.Close();
    // Without a year no file name can be formed, so the opening is refused even though the 2024
    // base was created just before.
    FPaie.Annee = 0;
    EXPECT_EQ(MessageOuvertureDossierApplis([this] {
                  OuvrirBaseDossier(QStringLiteral("01"), QStringLiteral("D1"), ParametrageCommun().RepPaie,
                                    QStringLiteral("D_PAIE"), &FBase, false, false);
              }),
              QStringLiteral("Millesime de \"Paie\" non indiqué ! Ouverture du dossier impossible !"));
}

TEST_F(OuvertureDossierApplis, UnNouveauDossierProtegeRecoitSonMotDePasse)
{
    // The creation is called directly, with no dossier opened. D5 is the dossier with a password
    // and D1, further down, the one without.
    CreerBasesDossierLocales(QStringLiteral("01"), QStringLiteral("D5"));
    const QString fichier = DossierCompta(QStringLiteral("D5")) + QStringLiteral("/D_COMPTA.MDB");
    ASSERT_TRUE(QFileInfo(fichier).isFile());
    // The file opens only with the password of the dossier files, and holds the dossier's password.
    EXPECT_ANY_THROW(TDAODBEngine::OpenDatabase(fichier, false, true, QStringLiteral("MS ACCESS;PWD=")));
    // Two passwords are involved: this one opens the file, while the one stored in PAR_MDP belongs
    // to the dossier.
    auto base = TDAODBEngine::OpenDatabase(fichier, false, true, QStringLiteral("MS ACCESS;PWD=") + MotDePasseBaseDossier());
    auto r = base->OpenRecordset(QStringLiteral("SELECT PAR_MDP FROM PARAMETRE"));
    // Fatal, because the reads below need a current row.
    ASSERT_FALSE(r.Eof());
    EXPECT_EQ(r.Value(QStringLiteral("PAR_MDP")).toString(), LireMDPDossier(QStringLiteral("01"), QStringLiteral("D5")));
    // Without this check, two empty values would satisfy the comparison above.
    EXPECT_FALSE(r.Value(QStringLiteral("PAR_MDP")).toString().isEmpty());
    // A dossier without password gets plain files.
    CreerBasesDossierLocales(QStringLiteral("01"), QStringLiteral("D1"));
    EXPECT_NO_THROW(TDAODBEngine::OpenDatabase(DossierCompta(QStringLiteral("D1")) + QStringLiteral("/D_COMPTA.MDB"), false,
                                               true, QStringLiteral("MS ACCESS;PWD=")));
}

// A new dossier's bases are copied from the reference through the saving routine's copy: a link
// planted at a base's name is never written through, and a full disk leaves no partial base.
TEST_F(OuvertureDossierApplis, LesBasesDUnNouveauDossierNeSontJamaisEcritesAuTraversDUnLien)
{
    const QString dossier = DossierCompta(QStringLiteral("D1"));
    // The folder is created but the file is not, so the link dangles: a copy that followed it
    // would create victime.MDB.
    const QString victime = FRacine.path() + QStringLiteral("/ailleurs/victime.MDB");
    QDir().mkpath(FRacine.path() + QStringLiteral("/ailleurs"));
    QDir().mkpath(dossier);
    ASSERT_TRUE(QFile::link(victime, dossier + QStringLiteral("/D_COMPTA.MDB")));
    const QString message = MessageOuvertureDossierApplis([] { CreerBasesDossierLocales(QStringLiteral("01"), QStringLiteral("D1")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Impossible de copier la base de données"))) << message.toStdString();
    // The link's target is still absent, so nothing was written through it.
    EXPECT_FALSE(QFileInfo::exists(victime));
    // The link itself is neither replaced nor removed by the refused copy.
    EXPECT_EQ(QFileInfo(dossier + QStringLiteral("/D_COMPTA.MDB")).symLinkTarget(), victime);

    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    // From here on the accounting folder lies on the small disk, so the dossier path is worked out
    // again and no longer meets the link planted above.
    ParametrageCommun().RepCompta = disque.Chemin();
    const QString plein = DossierCompta(QStringLiteral("D1"));
    // Created while there is still room, so that the failure comes from copying the base and not
    // from making the folder.
    ASSERT_TRUE(QDir().mkpath(plein));
    disque.Remplir();
    const QString messagePlein =
        MessageOuvertureDossierApplis([] { CreerBasesDossierLocales(QStringLiteral("01"), QStringLiteral("D1")); });
    EXPECT_TRUE(messagePlein.endsWith(QStringLiteral("Le disque est plein."))) << messagePlein.toStdString();
    disque.Vider();
    // Hidden entries are listed as well, so a temporary file left by the interrupted copy would
    // also be noticed.
    EXPECT_TRUE(QDir(plein).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// ---- Creation on the dossier server through the stand-in client service ----

class CreationDossierSQLOuvertureDossierApplis : public OuvertureDossierApplis {
protected:
    // The bridge is withdrawn before the bench that provides it is destroyed, and both go before
    // the bases and the data layer.
    void TearDown() override
    {
        DefinirPontNET(nullptr);
        FBanc.reset();
        OuvertureDossierApplis::TearDown();
    }
    // Kept in the fixture so that it outlives the test body, which may end early, until the bridge
    // has been withdrawn.
    std::unique_ptr<kwetest::BancOxaClient> FBanc;
};

TEST_F(CreationDossierSQLOuvertureDossierApplis, SansDossierLocalLeSchemaEstCreeEtLeRapportNeMontreAucunSecret)
{
    KWE_EXIGER_MARIADB(serveur);
    FBanc = std::make_unique<kwetest::BancOxaClient>(kwetest::TTransportOxaClient::EnProcessus);
    DefinirPontNET(FBanc->Pont());
    oxa::InitialiserDialoguesOxaClient();
    // The process number keeps parallel runs on one server apart: process 4321 works with code
    // S4321 and schema compta_S4321.
    const QString code = QStringLiteral("S%1").arg(QCoreApplication::applicationPid());
    const QString schema = QStringLiteral("compta_") + code;
    ParametrageCommun().AdrSrvDossiers = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    // The account is given as program parameters because the report shows these, and the masking
    // checked at the end is about them.
    KWEParametre::ToutSupprimerEtAjouter(QStringList{QStringLiteral("/UTIL_SQL=") + serveur.Utilisateur,
                                                     QStringLiteral("/MDPC_SQL=") + serveur.MotDePasse});
    // The reference directory provides a version and a creation script; one PARAMETRE table is
    // enough for the schema.
    kwetest::WriteFile(RepBase() + QStringLiteral("/compta.ini"), "[Base]\nVersion=3\n");
    kwetest::WriteFile(RepBase() + QStringLiteral("/compta.sql"),
                       "CREATE TABLE PARAMETRE (PAR_CODE INT NOT NULL PRIMARY KEY, PAR_MDP VARCHAR(41));\n");
    kwetest::WriteFile(ParametrageCommun().RepCommun + QStringLiteral("/RapportMigrationDossier.kwe"), "");
    // The commons on the MariaDB server: the dossier's schema is named after their engine.
    QDir().mkpath(FRacine.path() + QStringLiteral("/sql"));
    kwebases::TBaseConstruite communSQL(kwebases::DescriptionCommun(), kwebases::TMoteurBase::MariaDB,
                                        FRacine.path() + QStringLiteral("/sql"), serveur);
    // The module's common database is still bound to the Jet base from SetUp and has to be closed
    // before it is bound to the MariaDB one.
    DataModuleBDDCommun()->DatabaseC_COMMUN()->Close();
    communSQL.Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());

    // A direct connection, apart from the application's own layers, so the schema's existence is
    // judged independently of the code under test.
    MYSQL* brute = mysql_init(nullptr);
    ASSERT_TRUE(mysql_real_connect(brute, serveur.Hote.toUtf8().constData(), serveur.Utilisateur.toUtf8().constData(),
                                   serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port), nullptr, 0));
    // Looks for the schema in lower case. A query that yields no result set counts as "not found".
    auto existe = [&] {
        mysql_query(brute, QStringLiteral("SHOW DATABASES LIKE '%1'").arg(schema.toLower()).toUtf8().constData());
        MYSQL_RES* r = mysql_store_result(brute);
        const bool trouve = r && mysql_num_rows(r) > 0;
        if (r)
            mysql_free_result(r);
        return trouve;
    };
    // A schema left by an earlier run with the same process number would make the creation look
    // successful.
    mysql_query(brute, ("DROP DATABASE IF EXISTS " + schema.toUtf8()).constData());

    // No local folder of the dossier: the opening creates it on the dossier server first.
    ASSERT_FALSE(QFileInfo::exists(DossierCompta(code)));
    // Accounting is made to fail on purpose: the creation on the server happens before the module
    // is called, so it can be checked without a dossier staying open. Errors are not asked for, so
    // nothing is thrown.
    FCompta.Echec = true;
    OuvrirDossierApplis(code, TAppli{aCompta}, false, false, false, false, false);
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Compta.Ouvrir ") + code, QStringLiteral("Compta.Fermer")}));
    // The findings are gathered first, then the schema is dropped and the connections closed, and
    // only then are they judged.
    const bool cree = existe();
    const QString rapport = QString::fromLatin1(kwetest::ReadFile(FichierRapportCreationDossierSQL(code)));
    mysql_query(brute, ("DROP DATABASE IF EXISTS " + schema.toUtf8()).constData());
    mysql_close(brute);
    // Closed while communSQL still exists, since that local base disappears at the end of the
    // test.
    DataModuleBDDCommun()->DatabaseC_COMMUN()->Close();
    EXPECT_TRUE(cree) << rapport.toStdString();
    // This heading is expected although the schema was created, so its presence in a report does
    // not by itself mean that the creation failed.
    EXPECT_TRUE(rapport.contains(QStringLiteral("Exception levé en cours de processus :\r\n------------------------------------")))
        << rapport.toStdString();
    // An empty password is contained in every text, so the check would fail for no reason on a
    // server without one.
    if (!serveur.MotDePasse.isEmpty()) {
        EXPECT_FALSE(rapport.contains(serveur.MotDePasse));
    }
    EXPECT_FALSE(rapport.contains(serveur.Utilisateur)) << "the system account is masked";
    // Shows that the parameter is present and masked; the absence of the account name alone could
    // also mean that the line was never written.
    EXPECT_TRUE(rapport.contains(QStringLiteral("/UTIL_SQL=****")));
}

}   // namespace
