// Binding a logical base: the structure file shared by a kind of base, paths whose folders keep
// their case, a dossier base left on its local file, per-user copies of the reference bases (one
// held by a second process), the script update through the registered updater, the stored
// version and the client-access gate, and the client-service dialogue of a MySQL binding.
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/SysUtils.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "platform/rtl/FichierSur.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>

namespace {

// An updater that notes each request and gives scripts in its own folder.
class TMiseAJourEnregistreeLiaison : public IMiseAJourBase {
public:
    // The folder is given without a trailing slash, since FichierVersion adds one.
    explicit TMiseAJourEnregistreeLiaison(QString Dossier) : FDossier(std::move(Dossier)) {}
    // For the base C_COMMUN this gives C_COMMUN.ver in the script folder. It builds the name
    // without looking at the disk, so the tests decide whether that file exists by writing it or
    // not.
    QString FichierVersion(const QString& NomBase) override { return FDossier + QLatin1Char('/') + NomBase + QStringLiteral(".ver"); }
    // Keeps a copy and applies nothing: the version stored in the base stays as it was built, and
    // the values of the request can be compared after the binding.
    void Executer(const TDemandeMiseAJourBase& Demande) override { Demandes.push_back(Demande); }
    std::vector<TDemandeMiseAJourBase> Demandes;

private:
    QString FDossier;
};

// A file that cannot be opened gives an empty array. A real digest has 16 bytes, so a missing copy
// never compares equal to a source that could be read.
QByteArray Md5FichierLiaisonTest(const QString& Chemin)
{
    QFile f(Chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

// A common folder with its "Base" folder, the user's data and home folders, a log with traces,
// accounting running, and an exit hook that notes its codes.
class LiaisonBaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check, because the paths below are all built on this folder.
        ASSERT_TRUE(FRacine.isValid());
        FCommun = FRacine.path() + QStringLiteral("/Commun");
        FRepBase = FCommun + QStringLiteral("/Base");
        FScripts = FRacine.path() + QStringLiteral("/Scripts");
        // mkpath also creates the missing parents, so the common folder comes into being with its
        // "Base" folder.
        for (const QString& d : {FRepBase, FScripts, FRacine.path() + QStringLiteral("/maison")})
            QDir().mkpath(d);
        // Set before any binding, since the per-user copies are looked for under this path (see
        // DossierCopies). Without it the tests would write into the real data folder of whoever
        // runs them.
        qputenv("XDG_DATA_HOME", (FRacine.path() + QStringLiteral("/donnees")).toLocal8Bit());
        qputenv("HOME", (FRacine.path() + QStringLiteral("/maison")).toLocal8Bit());
        TKWEEtatDAL::Instance().Demarrer();
        InitialiserKWEBdd();
        // Parameters and common settings are shared by the whole process. They are emptied before
        // the common folder is set, or values from an earlier test would steer this one.
        KWEParametre::ToutSupprimer();
        ViderParametrageCommun();
        ParametrageCommun().RepCommun = FCommun;
        DefinirApplisEnCours(TAppli{aCompta});
        // Notes the exit code and returns, so a test carries on after a requested stop and
        // compares the codes in the order they came.
        KWEProgramme::DefinirArret([this](int Code) { FCodesArret << Code; });
        // The name and folder must match those read by Journal, on which the log checks rest.
        KWELog::CreerFichierLog(FRacine.path(), QStringLiteral("erreurs_liaison.rpt"));
        KWELog::Activer();
    }
    void TearDown() override
    {
        // The bound bases go first, then the shared data module, and the data layer's state is
        // stopped last, once no base of the fixture is left to use it.
        FBasesLiees.clear();
        LibererDataModuleBDDCommun();
        TKWEEtatDAL::Instance().Arreter();
    }

    // A base built on its engine in Dossier, its structure file also in the "Base" folder under
    // NomStructure (the description's own name when empty).
    void Construire(const kwebases::TDescriptionBase& Description, kwebases::TMoteurBase Moteur, const QString& Dossier,
                    const QString& NomStructure = QString())
    {
        // The target folder may be several levels deep and not exist yet, as with "Paie/01D1".
        QDir().mkpath(Dossier);
        // The builder is a local and is gone when this method returns; the tests then bind the
        // file left in Dossier. The MariaDB tests keep theirs as a local of the test body instead,
        // so that it lives as long as the binding.
        kwebases::TBaseConstruite construite(Description, Moteur, Dossier);
        // The structure goes to the "Base" folder, apart from the data file. NomStructure lets a
        // base named D_PAIE2023 come with the shared DB_D_PAIE.STRUCT.
        kwetest::WriteFile(FRepBase + QLatin1Char('/') + (NomStructure.isEmpty() ? Description.FichierStructure() : NomStructure),
                           kwebases::StructureBase(Description));
    }
    // The fixture owns the base, and the pointer stays good until FBasesLiees is cleared. Later
    // calls do not move it, since the vector holds pointers to the bases. The name is the logical
    // one, such as "DB_C_GRZX", given before InitBDD runs.
    TKWEDataBase* NouvelleBase(const QString& NomLogique)
    {
        FBasesLiees.push_back(std::make_unique<TKWEDataBase>());
        FBasesLiees.back()->SetDatabaseName(NomLogique);
        return FBasesLiees.back().get();
    }
    // Reads the whole file again at each call, so a test can count entries before and after a
    // step. The text is decoded as Latin-1, which the accented messages searched for depend on.
    QString Journal() const
    {
        return QString::fromLatin1(kwetest::ReadFile(FRacine.path() + QStringLiteral("/erreurs_liaison.rpt")));
    }
    // The path of the data file the engine really uses, which may differ from the one given to
    // InitBDD. A base without engine gives an empty text, since a cast of a null pointer gives
    // null, and so does an engine of another kind.
    static QString SourceLiaison(TKWEDataBase* Base)
    {
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur()))
            return jet->Source();
        if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur()))
            return sqlite->Source();
        return QString();
    }
    // Follows the XDG_DATA_HOME set in SetUp. A test that moves that variable has to build its own
    // path.
    QString DossierCopies() const { return FRacine.path() + QStringLiteral("/donnees/TOLVANE/Dravel"); }

    // Declared first and so destroyed last: the folder outlives the bases whose files it holds.
    QTemporaryDir FRacine;
    QString FCommun, FRepBase, FScripts;
    QList<int> FCodesArret;
    std::vector<std::unique_ptr<TKWEDataBase>> FBasesLiees;
};

// ---- Structure file and paths ----

struct CasStructureLiaison {
    const char* Nom;
    const char* Description;   // the base built
    const char* Dossier;       // under the test's folder
    // May differ in case from the file built on disk.
    const char* FichierDonne;  // the name InitBDD is given
    const char* NomLogique;
    // Used twice: as the name under which the structure file is written, and as the name the bound
    // base must report.
    const char* StructureAttendue;
};
KWE_CAS_NOMME(CasStructureLiaison, Nom)

class LiaisonStructure : public LiaisonBaseFixture, public ::testing::WithParamInterface<CasStructureLiaison> {};

// Builds a small base under the wanted name, binds it through a path that may differ in case, then
// checks the engine, the data file and the structure file found.
TEST_P(LiaisonStructure, LaBaseEstLieeAuFichierAvecLaStructureDeSonGenre)
{
    const CasStructureLiaison& c = GetParam();
    // The content does not matter here, so the temporary description is reused under another name.
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QString::fromLatin1(c.Description);
    const QString dossier = FRacine.path() + QLatin1Char('/') + QString::fromLatin1(c.Dossier);
    Construire(d, kwebases::TMoteurBase::Jet, dossier, QString::fromLatin1(c.StructureAttendue));
    TKWEDataBase* base = NouvelleBase(QString::fromLatin1(c.NomLogique));

    InitBDD(base, dossier + QLatin1Char('/') + QString::fromLatin1(c.FichierDonne), false);

    EXPECT_TRUE(base->Connected());
    EXPECT_EQ(base->NomFichierStruct(), QString::fromLatin1(c.StructureAttendue));
    // A fatal check: the source compared next is only meaningful for a Jet engine.
    ASSERT_NE(dynamic_cast<TKWEMoteurJet*>(base->Moteur()), nullptr);
    // The folders keep their case; the file is the one on disk.
    EXPECT_EQ(SourceLiaison(base), dossier + QLatin1Char('/') + d.Nom + QStringLiteral(".MDB"));
    EXPECT_EQ(base->RepertoireStructure(), FRepBase);
}

// The second and third cases bind C_COMMUN under the logical name DB_COMMUN_SECOURS and still
// expect DB_C_COMMUN.STRUCT, so the structure name cannot be the logical name with an extension
// added. In the third, "c_commun.mdb" is given while C_COMMUN.MDB is on disk: the source must show
// the name on disk, and "reseau/commun partage" must stay in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cas, LiaisonStructure,
    ::testing::Values(
        // Every yearly payroll base shares one structure file.
        CasStructureLiaison{"paie_annuelle", "D_PAIE2023", "Paie/01D1", "D_PAIE2023.MDB", "DB_D_PAIE2023", "DB_D_PAIE.STRUCT"},
        CasStructureLiaison{"commun_sous_un_autre_nom", "C_COMMUN", "Commun", "C_COMMUN.MDB", "DB_COMMUN_SECOURS",
                            "DB_C_COMMUN.STRUCT"},
        CasStructureLiaison{"dossiers_en_minuscules", "C_COMMUN", "reseau/commun partage", "c_commun.mdb",
                            "DB_COMMUN_SECOURS", "DB_C_COMMUN.STRUCT"}),
    kwetest::NomDuCas());

// A server set for the dossiers is not enough to move a dossier base onto it: this one was built
// only as a Jet file and must open from there.
TEST_F(LiaisonBaseFixture, UnDossierAbsentDuServeurMySQLResteSurSonFichierJet)
{
    ParametrageCommun().AdrSrvDossiers = QStringLiteral("127.0.0.1:3306");
    // Makes sure the address would select MySQL; otherwise the Jet engine found at the end would
    // prove nothing.
    ASSERT_EQ(TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDossiers), tmkMySQL);
    const QString dossier = FRacine.path() + QStringLiteral("/Compta/01D1");
    Construire(kwebases::DescriptionComptaDossier(), kwebases::TMoteurBase::Jet, dossier);
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA"));

    // The last two codes, "01" and "D1", make up the name of the dossier's folder, 01D1.
    InitBDD(base, dossier + QStringLiteral("/D_COMPTA.MDB"), false, QString(), QStringLiteral("01"), QStringLiteral("D1"));

    EXPECT_NE(dynamic_cast<TKWEMoteurJet*>(base->Moteur()), nullptr);
    EXPECT_TRUE(base->Connected());
}

TEST_F(LiaisonBaseFixture, LesRefusNommentLeurCause)
{
    // The inner catch checks the message and throws again, because EXPECT_THROW must still see the
    // exception to check its type.
    EXPECT_THROW(
        try { InitBDD(nullptr, FCommun + QStringLiteral("/C_COMMUN.MDB"), false); } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Base de données n'est pas assignée !"));
            throw;
        },
        EGestion);
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));
    // C_COMMUN.MDB is not created in this test. The message must give the full path, and the base
    // must stay closed.
    EXPECT_THROW(
        try { InitBDD(base, FCommun + QStringLiteral("/C_COMMUN.MDB"), false); } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Fichier \"%1/C_COMMUN.MDB\" absent !").arg(FCommun));
            throw;
        },
        EGestion);
    EXPECT_FALSE(base->Connected());
}

TEST_F(LiaisonBaseFixture, LaPremiereLiaisonJetFixeLeModeleDeConnexionEtRelanceSesEchecsEnEGestion)
{
    // The flag and the pattern belong to the process and may have been set by an earlier binding,
    // so both are put back to their starting state.
    DefinirConnexionJetInitialisee(false);
    FormatConnexionJet.clear();
    InitBDDJet(nullptr, QString(), false, QString());
    EXPECT_EQ(FormatConnexionJet,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Jet OLEDB:Database Password=%s"));
    EXPECT_FALSE(ConnexionJetInitialisee()) << "without a base only the pattern is set";
    EXPECT_TRUE(Journal().contains(QStringLiteral("Connexion JET !")));

    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));
    // The same refusal of a missing file as without a first binding, but now the flag must end up
    // set: a failure to open does not undo the initialisation, and it still reaches the caller as
    // an EGestion.
    try {
        InitBDD(base, FCommun + QStringLiteral("/C_COMMUN.MDB"), false);
        ADD_FAILURE() << "bound a missing file";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Fichier \"%1/C_COMMUN.MDB\" absent !").arg(FCommun));
    }
    EXPECT_TRUE(ConnexionJetInitialisee());
}

// ---- Per-user copies of the reference bases ----

TEST_F(LiaisonBaseFixture, LaBaseDeReferenceEstCopieeUneFoisPuisRemplaceeQuandElleChange)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QStringLiteral("C_GRZX");
    Construire(d, kwebases::TMoteurBase::SQLite, FCommun);
    const QString source = FCommun + QStringLiteral("/C_GRZX.DB");
    const QString copie = DossierCopies() + QStringLiteral("/C_GRZX.DB");
    // Counts copies by their opening line in the log, which also shows a copy whose result would
    // be identical to the file already there.
    auto copiesFaites = [this] { return Journal().count(QStringLiteral("Début de la copie du fichier")); };

    {
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_GRZX"));
        InitBDD(base, source, false);
        EXPECT_NE(dynamic_cast<TKWEMoteurSQLite*>(base->Moteur()), nullptr);
        // The engine works on the user's copy, not on the delivered file in the common folder.
        EXPECT_EQ(SourceLiaison(base), copie);
        EXPECT_TRUE(base->Connected());
        EXPECT_EQ(Md5FichierLiaisonTest(copie), Md5FichierLiaisonTest(source));
        EXPECT_EQ(copiesFaites(), 1);
        EXPECT_TRUE(Journal().contains(QStringLiteral("Copie réussi du fichier %1 vers %2").arg(source, copie)));
        // Frees the engine, and with it the copy, before the next binding looks at that file.
        FBasesLiees.clear();
    }
    {
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_GRZX"));
        InitBDD(base, source, false);
        EXPECT_EQ(SourceLiaison(base), copie);
        EXPECT_EQ(copiesFaites(), 1) << "an unchanged base is not copied again";
        FBasesLiees.clear();
    }
    // The delivered base changes: the copy is replaced.
    QFile::remove(source);
    // One more row is enough to give the file another content. The check after the rebuild makes
    // sure of it, as the third binding would otherwise have nothing to replace.
    d.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 7}}});
    Construire(d, kwebases::TMoteurBase::SQLite, FCommun);
    ASSERT_NE(Md5FichierLiaisonTest(copie), Md5FichierLiaisonTest(source));
    {
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_GRZX"));
        InitBDD(base, source, false);
        EXPECT_EQ(SourceLiaison(base), copie);
        EXPECT_EQ(copiesFaites(), 2);
        EXPECT_EQ(Md5FichierLiaisonTest(copie), Md5FichierLiaisonTest(source));
    }
}

// The per-user copy never takes a link's target for the delivered base, and a full disk leaves
// no partial copy in the user's folder; both are logged with their cause.
TEST_F(LiaisonBaseFixture, LaCopieDeReferenceNeSuitAucunLienEtNeLaissePasDeCopiePartielle)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QStringLiteral("C_GRZX");
    // The real base is built away from the common folder, where only a link of the same name will
    // stand.
    Construire(d, kwebases::TMoteurBase::SQLite, FRacine.path() + QStringLiteral("/ailleurs"));
    const QString source = FCommun + QStringLiteral("/C_GRZX.DB");
    ASSERT_TRUE(QFile::link(FRacine.path() + QStringLiteral("/ailleurs/C_GRZX.DB"), source));
    const QString copie = DossierCopies() + QStringLiteral("/C_GRZX.DB");
    try {
        // Called without keeping the result: the fixture holds the base, and only the user's
        // folder and the log are looked at.
        InitBDD(NouvelleBase(QStringLiteral("DB_C_GRZX")), source, false);
    } catch (const std::exception&) {
        // Binding what could not be copied may fail: the copy is what is looked at.
    }
    FBasesLiees.clear();
    // exists() is asked of the copy's own path, so any file left there fails the test, whole or
    // partial.
    EXPECT_FALSE(QFileInfo::exists(copie)) << "a link's target was copied";
    EXPECT_TRUE(Journal().contains(QStringLiteral("Erreur lors de la copie du fichier %1 vers %2 : %3")
                                       .arg(source, copie, TFichierSur::Cause(ELOOP))))
        << Journal().toStdString();

    // A full disk in the user's folder.
    QFile::remove(source);
    // The source is now a plain file in the common folder, so the link can no longer explain a
    // missing copy and only the lack of room is left.
    Construire(d, kwebases::TMoteurBase::SQLite, FCommun);
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    // From here DossierCopies no longer names the folder in use, hence the path built by hand on
    // the next line.
    qputenv("XDG_DATA_HOME", disque.Chemin().toLocal8Bit());
    const QString copies = disque.Chemin() + QStringLiteral("/TOLVANE/Dravel");
    // The folder is made while there is still room; on a full disk its creation could fail first
    // and the copy would not be reached.
    ASSERT_TRUE(QDir().mkpath(copies));
    disque.Remplir();
    try {
        InitBDD(NouvelleBase(QStringLiteral("DB_C_GRZX")), source, false);
    } catch (const std::exception&) {
    }
    FBasesLiees.clear();
    EXPECT_FALSE(QFileInfo::exists(copies + QStringLiteral("/C_GRZX.DB")));
    EXPECT_TRUE(Journal().contains(TFichierSur::Cause(ENOSPC))) << Journal().toStdString();
    disque.Vider();
    // Lists hidden files as well and accepts none, so a partial file left under another name than
    // the final one is found too.
    EXPECT_TRUE(QDir(copies).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Puts the variable back to the fixture's folder, so that it no longer names the disk, which
    // goes away with this test.
    qputenv("XDG_DATA_HOME", (FRacine.path() + QStringLiteral("/donnees")).toLocal8Bit());
}

// The second process below: it opens each file named in KWE_LIAISON_COPIES ("|"-separated)
// through the SQLite engine, says "PRET" and keeps them open until its input is closed.
KWE_PROCESSUS_ENFANT(LiaisonCopieTenue)
{
    // Holds the engines until the function returns, which is what keeps the files in use.
    std::vector<std::unique_ptr<TKWEMoteurSQLite>> moteurs;
    // Skipping empty parts means that a variable left empty or unset opens nothing, rather than a
    // file with no name.
    for (const QString& f : qEnvironmentVariable("KWE_LIAISON_COPIES").split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        moteurs.push_back(std::make_unique<TKWEMoteurSQLite>());
        moteurs.back()->SetSource(f);
        // Comes before "PRET" is written: if a file cannot be opened by an exception, the parent
        // never reads the word and reports the child as not ready.
        moteurs.back()->OuvrirConnexion();
    }
    // endl also flushes. Output to a pipe is buffered, and without the flush the parent would wait
    // for a word still held here.
    std::cout << "PRET" << std::endl;
    std::string ligne;
    // Lines received are ignored; the loop ends at the end of input, when the parent closes its
    // side.
    while (std::getline(std::cin, ligne)) {
    }
    return 0;
}

// Starts the second process holding the files; false when it did not get ready.
bool DemarrerDetenteurLiaison(QProcess& Fils, const QStringList& Fichiers)
{
    // Starts from the parent's environment, so the child also gets the folders set in SetUp.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The value must be the name given to KWE_PROCESSUS_ENFANT above, since the child is this same
    // test program started again.
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("LiaisonCopieTenue"));
    env.insert(QStringLiteral("KWE_LIAISON_COPIES"), Fichiers.join(QLatin1Char('|')));
    Fils.setProcessEnvironment(env);
    Fils.start(QCoreApplication::applicationFilePath(), {});
    QByteArray lu;
    // Output is gathered, since "PRET" can arrive in pieces or after other text. The wait gives up
    // after 30 seconds without output, or when the child ends, and the result then tells whether
    // the word was seen.
    while (!lu.contains("PRET") && Fils.waitForReadyRead(30000))
        lu += Fils.readAllStandardOutput();
    return lu.contains("PRET");
}

void ArreterDetenteurLiaison(QProcess& Fils)
{
    // Closing the input ends the child's reading loop, so it leaves by itself with code 0 and
    // closes its files normally.
    Fils.closeWriteChannel();
    EXPECT_TRUE(Fils.waitForFinished(kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(Fils.exitCode(), 0);
}

// A copy in use is neither replaced nor shared. The next name is made by adding _0 to the last one
// tried: C_GRZX.DB held gives C_GRZX_0.db, and with both held the third try is C_GRZX_0_0.db.
TEST_F(LiaisonBaseFixture, UneCopieTenueParUnAutreProcessusLaisseLaPlaceAuNomSuivant)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QStringLiteral("C_GRZX");
    Construire(d, kwebases::TMoteurBase::SQLite, FCommun);
    const QString source = FCommun + QStringLiteral("/C_GRZX.DB");
    const QString copie = DossierCopies() + QStringLiteral("/C_GRZX.DB");
    // A first binding makes the copy, so that the child has a file to hold.
    InitBDD(NouvelleBase(QStringLiteral("DB_C_GRZX")), source, false);
    FBasesLiees.clear();
    ASSERT_TRUE(QFileInfo::exists(copie));

    {
        QProcess fils;
        // Must be ready before the binding below: if the child had not opened the copy yet, the
        // first name would still be free.
        ASSERT_TRUE(DemarrerDetenteurLiaison(fils, {copie}));
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_GRZX"));
        InitBDD(base, source, false);
        EXPECT_EQ(SourceLiaison(base), DossierCopies() + QStringLiteral("/C_GRZX_0.db"));
        EXPECT_TRUE(base->Connected());
        EXPECT_TRUE(QFileInfo::exists(copie)) << "the held copy is left to its holder";
        // This process lets go of C_GRZX_0.db, so that in the next block only the child holds it.
        FBasesLiees.clear();
        ArreterDetenteurLiaison(fils);
    }
    {
        QProcess fils;
        // Both names are held from the start, which forces the search past its second try.
        ASSERT_TRUE(DemarrerDetenteurLiaison(fils, {copie, DossierCopies() + QStringLiteral("/C_GRZX_0.db")}));
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_GRZX"));
        InitBDD(base, source, false);
        EXPECT_EQ(SourceLiaison(base), DossierCopies() + QStringLiteral("/C_GRZX_0_0.db"));
        FBasesLiees.clear();
        ArreterDetenteurLiaison(fils);
    }
}

TEST_F(LiaisonBaseFixture, LeDossierDesBasesDeReferenceDonneEstUtiliseSansCopie)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = QStringLiteral("C_PAIEZX");
    const QString ref = FRacine.path() + QStringLiteral("/Ref");
    // The base exists only in the given folder. Nothing is created at the path passed to InitBDD,
    // so an open base proves that the parameter was followed.
    Construire(d, kwebases::TMoteurBase::Jet, ref);
    KWEParametre::Ajouter(QStringLiteral("/REPCOMMUNZX="), ref);
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_PAIEZX"));

    // Only the file name of this path is expected to survive; the folder is replaced by the one of
    // "/REPCOMMUNZX=".
    InitBDD(base, FCommun + QStringLiteral("/C_PAIEZX.MDB"), false);

    EXPECT_EQ(SourceLiaison(base), ref + QStringLiteral("/C_PAIEZX.MDB"));
    EXPECT_TRUE(base->Connected());
    EXPECT_FALSE(QFileInfo::exists(DossierCopies() + QStringLiteral("/C_PAIEZX.MDB")));
    EXPECT_FALSE(Journal().contains(QStringLiteral("Début de la copie du fichier")));
}

// ---- Version and script update ----

TEST_F(LiaisonBaseFixture, LeMetteurAJourRecoitLesValeursDeLaBase)
{
    Construire(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, FCommun);
    // The test keeps its own share of the updater, so it can still read the requests after the
    // binding.
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    kwetest::WriteFile(FScripts + QStringLiteral("/C_COMMUN.ver"), "script");
    kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    // Exactly one request, and fatal if not, because the first element is read next.
    ASSERT_EQ(maj->Demandes.size(), 1u);
    const TDemandeMiseAJourBase& d = maj->Demandes.front();
    EXPECT_EQ(d.Base, QStringLiteral("C_COMMUN"));
    EXPECT_EQ(d.Donnees, FRepBase + QStringLiteral("/donnees.ver"));
    EXPECT_EQ(d.CurrVer, 512);   // the fixture's stored version
    // RepBase is the folder of the data file, while Donnees points into the "Base" folder: the two
    // must not be confused.
    EXPECT_EQ(d.RepBase, FCommun);
    EXPECT_EQ(d.Mdp, QString());
    // Both servers are empty because SetUp emptied the common settings and this test sets none.
    EXPECT_EQ(d.ServeurSQLCommuns, QString());
    EXPECT_EQ(d.ServeurSQLDossiers, QString());
    EXPECT_TRUE(base->Connected());
    EXPECT_TRUE(Journal().contains(QStringLiteral("La base C_COMMUN est de type Jet")));
}

// The version is read from the base being bound, even while another base of the same name (the
// common data module's own, for one) exists without engine.
TEST_F(LiaisonBaseFixture, LaVersionSeLitSurLaBaseLieeMalgreUneAutreDuMemeNom)
{
    Construire(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, FCommun);
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    kwetest::WriteFile(FScripts + QStringLiteral("/C_COMMUN.ver"), "script");
    kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    // Created before the base to bind and alive during the whole call, so a search by name could
    // meet it first. It has no engine, and a version read through it could not give 512.
    TKWEDataBase homonyme;
    homonyme.SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    ASSERT_EQ(maj->Demandes.size(), 1u);
    EXPECT_EQ(maj->Demandes.front().CurrVer, 512);
    EXPECT_TRUE(base->Connected());
}

// Tells which of the two files is on disk; at least one is missing in each case below.
struct CasScriptAbsentLiaison {
    const char* Nom;
    bool Script;
    bool Donnees;
};
KWE_CAS_NOMME(CasScriptAbsentLiaison, Nom)

class LiaisonScriptAbsent : public LiaisonBaseFixture, public ::testing::WithParamInterface<CasScriptAbsentLiaison> {};

// One missing file is enough to leave the updater aside, and the base still opens. The log line
// gives both paths in each case, whichever file is missing, so the two are always checked
// together.
TEST_P(LiaisonScriptAbsent, LeJournalNommeLesDeuxFichiersEtLaBaseSOuvre)
{
    Construire(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, FCommun);
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    if (GetParam().Script)
        kwetest::WriteFile(FScripts + QStringLiteral("/C_COMMUN.ver"), "script");
    if (GetParam().Donnees)
        kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    EXPECT_TRUE(maj->Demandes.empty());
    EXPECT_TRUE(Journal().contains(QStringLiteral("InitBDD : (%1/C_COMMUN.ver/%2/donnees.ver) non trouvé !").arg(FScripts, FRepBase)))
        << Journal().toStdString();
    EXPECT_TRUE(base->Connected());
}

INSTANTIATE_TEST_SUITE_P(Cas, LiaisonScriptAbsent,
                         ::testing::Values(CasScriptAbsentLiaison{"sans_script", false, true},
                                           CasScriptAbsentLiaison{"sans_donnees", true, false},
                                           CasScriptAbsentLiaison{"sans_aucun", false, false}),
                         kwetest::NomDuCas());

// No updater is declared here, unlike in the tests above. That is no error: the base opens at its
// stored version and the log names it.
TEST_F(LiaisonBaseFixture, SansMetteurAJourLaBaseSOuvreEtLeJournalLeDit)
{
    Construire(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet, FCommun);
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));
    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));
    EXPECT_TRUE(base->Connected());
    EXPECT_TRUE(Journal().contains(QStringLiteral("InitBDD : aucune mise à jour par script disponible (C_COMMUN)")));
}

TEST_F(LiaisonBaseFixture, UneTableDeVersionVideOuvreLaBaseSansMiseAJour)
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    // Removes the rows and keeps the table, so the version query works but finds nothing. The
    // fixture's usual 512 would otherwise be read.
    std::erase_if(d.Lignes, [](const kwebases::TLigneBase& l) { return l.Table == QStringLiteral("VERSION"); });
    Construire(d, kwebases::TMoteurBase::Jet, FCommun);
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    kwetest::WriteFile(FScripts + QStringLiteral("/C_COMMUN.ver"), "script");
    kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));
    // Must exist before the binding: it answers the message box and keeps its text.
    kwetest::RepondeurBoites boites;

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    // Both files are on disk, so the empty version table alone explains why nothing was asked of
    // the updater.
    EXPECT_TRUE(maj->Demandes.empty());
    EXPECT_TRUE(base->Connected());
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(),
              QStringLiteral("Numéro de version de base de données erroné. Impossible de mettre à jour (DB_C_COMMUN)"));
}

struct CasAccesClientLiaison {
    const char* Nom;
    // The version of the structure the base is built with, set apart from the stored number so
    // that the two can disagree.
    int VersionStructure;
    // Written into the VERSION row as VER_NUM.
    int VersionStockee;
    QList<int> CodesArret;
    const char* Message;   // start of the box's text, "" for none
    bool Ouverte;
};
KWE_CAS_NOMME(CasAccesClientLiaison, Nom)

class LiaisonAccesClient : public LiaisonBaseFixture, public ::testing::WithParamInterface<CasAccesClientLiaison> {};

// In client access the two versions decide what happens: the program stops, warns and goes on, or
// says nothing. The stop code, the box and the state of the base are checked together.
TEST_P(LiaisonAccesClient, LaVersionDeStructureDecideDuMessageEtDeLaSuite)
{
    const CasAccesClientLiaison& c = GetParam();
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    d.VersionStructure = c.VersionStructure;
    // Changes the existing VERSION rows and adds none, so the number of rows stays that of the
    // description.
    for (kwebases::TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("VERSION"))
            l.Valeurs = {{QStringLiteral("VER_NUM"), c.VersionStockee}};
    Construire(d, kwebases::TMoteurBase::Jet, FCommun);
    // Has to be set before the binding: the gate tested here belongs to this mode.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QString());
    // The module's own common base, as the opening of the commons binds it.
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();
    kwetest::RepondeurBoites boites;

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    EXPECT_EQ(FCodesArret, c.CodesArret);
    // Tests the text and not the pointer, since "" is a valid pointer to an empty text.
    if (QByteArray(c.Message).isEmpty())
        EXPECT_TRUE(boites.Messages.isEmpty());
    else {
        // Only the start is compared, as the rest of the message is not given in the cases.
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_TRUE(boites.Messages.front().startsWith(QString::fromUtf8(c.Message))) << boites.Messages.front().toStdString();
    }
    EXPECT_EQ(base->Connected(), c.Ouverte);
    // The warning is shown once per process.
    if (c.Ouverte && !boites.Messages.isEmpty()) {
        EXPECT_TRUE(AvertissementMajAffiche());
        // Closed so that the second call binds again from the start. The count staying at 1 then
        // shows that the warning was held back.
        base->Close();
        InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));
        EXPECT_TRUE(base->Connected());
        EXPECT_EQ(boites.Messages.size(), 1);
    }
}

// The distance between the versions is not what stops the program: 240 over 239, one apart, ends
// it with code 1, whereas 250 over 245, five apart, only warns and opens. Equal versions give
// neither a box nor a stop.
INSTANTIATE_TEST_SUITE_P(
    Cas, LiaisonAccesClient,
    ::testing::Values(
        CasAccesClientLiaison{"structure_240_base_anterieure_arrete", 240, 239, {1},
                              "Le logiciel a effectué un changement ponctuel de structure de base de données.", false},
        CasAccesClientLiaison{"structure_plus_recente_avertit", 250, 245, {},
                              "Le logiciel a détecté qu'une mise à jour de Dravel est nécessaire", true},
        CasAccesClientLiaison{"meme_version_sans_message", 245, 245, {}, "", true}),
    kwetest::NomDuCas());

TEST_F(LiaisonBaseFixture, LaConnexionEntrepriseRefuseeTermineSansRienOuvrir)
{
    EnregistrerMoteurWebService();
    // An http address makes the common base one of the web service, which is what calls for the
    // company login.
    ParametrageCommun().AdrSrvDonnees = QStringLiteral("http://127.0.0.1:9/app");
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QString());
    int appels = 0;
    // Captures a local by reference, so it must not be called after this test; it is replaced by
    // nullptr further down.
    DefinirConnexionAccesEntreprise([&] {
        ++appels;
        return false;
    });
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_C_COMMUN"));
    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));
    EXPECT_EQ(appels, 1);
    // A refused login is a normal end, with code 0, unlike the code 1 of a structure change.
    EXPECT_EQ(FCodesArret, QList<int>{0});
    EXPECT_FALSE(base->Connected());
    // None registered: the portal's own login runs (here without a window, given "/LOGIN=" and
    // "/MDPC="); a portal that cannot be reached fails it the same way, with its message.
    DefinirConnexionAccesEntreprise(nullptr);
    // Nothing is expected to answer at this address, so the login fails although all its values
    // are given.
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/URLNORVIK="), QStringLiteral("http://127.0.0.1:9/comptabilite/"));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/CNX="), QStringLiteral("cab01"));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/LOGIN="), QStringLiteral("JDUPONT"));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/MDPC="), QStringLiteral("secret"));
    {
        kwetest::RepondeurBoites boites;
        InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));
        // The messages are not compared, only that there is one: the wording depends on how the
        // connection failed.
        EXPECT_FALSE(boites.Messages.isEmpty());
    }
    // The second refusal adds its own 0 after the first, so both routes end in the same way.
    EXPECT_EQ(FCodesArret, (QList<int>{0, 0}));
    EXPECT_FALSE(base->Connected());
}


// ---- MySQL bases: the client-service dialogue and the web dossier copy ----

// A client-service connection that answers as told and notes what it is asked.
class TDialogueConnexionLiaison : public TIConnexionFactice {
public:
    // The defaults describe a smooth run: maintenance accepted, nothing to update, and an update
    // that would succeed.
    struct TReponses {
        bool Maintenance = true;
        bool Necessaire = false;
        bool MiseAJour = true;
    };
    // Keeps a reference to the test's list, which must outlive the connection. The dialogue is
    // owned by its caller and may be gone when the calls are compared.
    TDialogueConnexionLiaison(TReponses Reponses, QStringList& Appels) : FReponses(Reponses), FAppels(Appels) {}
    // The short and complete messages differ, so a test can tell which one went to the box and
    // which one to the log.
    QString GetMessageErreur() const override { return QStringLiteral("court"); }
    QString GetMessageErreurComplet() const override { return QStringLiteral("complet"); }
    bool ConnectMaintenance(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse) override
    {
        // Each call becomes one text, its name and arguments joined by bars, so that a single list
        // comparison checks the calls, their arguments and their order.
        FAppels << QStringLiteral("ConnectMaintenance|%1|%2|%3").arg(Utilisateur, MotDePasse, Adresse);
        return FReponses.Maintenance;
    }
    // This and the next four give empty values and note nothing; a call to one of them would not
    // show in the list.
    QString GetServeur() const override { return QString(); }
    QString GetDatabase() const override { return QString(); }
    TKWEConnexionSysteme GetCompteKWESys(const QString&) override { return TKWEConnexionSysteme(); }
    TypeIDossier GetDossier(const QString&) override { return TypeIDossier(); }
    TKWEEnvironnement RecupererEnvironnementParDossier(const QString&) override { return TKWEEnvironnement(); }
    bool MajNecessaire(const QString& Nom, const QString& Description) override
    {
        FAppels << QStringLiteral("MajNecessaire|%1|%2").arg(Nom, Description);
        return FReponses.Necessaire;
    }
    // An empty Dump leaves a bar at the end of the text, which the expected value has as well.
    bool MettreAJourBaseSQL(const QString& Nom, const QString& Description, const QString& Dump) override
    {
        FAppels << QStringLiteral("MettreAJourBaseSQL|%1|%2|%3").arg(Nom, Description, Dump);
        return FReponses.MiseAJour;
    }

private:
    TReponses FReponses;
    QStringList& FAppels;
};

struct CasDialogueMySQLLiaison {
    const char* Nom;
    bool Dialogue;              // a maker is registered
    bool Autonome;              // "/MAJ_AUTONOME"
    // Given in the order Maintenance, Necessaire, MiseAJour: {true, true, false} accepts the
    // connection, asks for an update and fails it.
    TDialogueConnexionLiaison::TReponses Reponses;
    const char* Erreur;         // EGestion expected ("" none); %1 the schema
    const char* Journal;        // text expected in the log ("" none)
    const char* Boite;          // box expected ("" none)
    QStringList Appels;         // %1 the schema, %2 the "Base" folder, %3 the server, %4/%5 the account
    bool ScriptLance;
};
KWE_CAS_NOMME(CasDialogueMySQLLiaison, Nom)

class LiaisonDialogueMySQL : public LiaisonBaseFixture, public ::testing::WithParamInterface<CasDialogueMySQLLiaison> {};

// Follows one MySQL binding through the client service and then the script update, the service's
// answers coming from the case. The error, the log, the box, the calls made and the script request
// are compared at the end.
TEST_P(LiaisonDialogueMySQL, LaStructureSuitLeServiceClientPuisLeScriptSuit)
{
    KWE_EXIGER_MARIADB(serveur);
    const CasDialogueMySQLLiaison& c = GetParam();
    // The process number keeps the schema apart from that of another run on the same server.
    const QString alias = QStringLiteral("LIAISON%1").arg(QCoreApplication::applicationPid());
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = alias;
    d.Schema = alias.toLower();
    // Version 7 is found again in the script request, which shows that it was read from this
    // schema.
    d.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 7}}});
    kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::MariaDB, FRepBase, serveur);
    const QString adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    ParametrageCommun().AdrSrvDonnees = adresse;
    // A made-up name, different from the common server, so that two swapped addresses would be
    // noticed in the request.
    ParametrageCommun().AdrSrvDossiers = QStringLiteral("srv-dossiers:3306");
    DataModuleBDDCommun()->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    QStringList appels;
    // Without a maker there is no client service to talk to, which is what the first two cases are
    // about.
    if (c.Dialogue)
        DefinirFabriqueDialogueOxaClient([&](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
            return std::make_unique<TDialogueConnexionLiaison>(c.Reponses, appels);
        });
    if (c.Autonome)
        KWEParametre::Ajouter(QStringLiteral("/MAJ_AUTONOME"));
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    kwetest::WriteFile(FScripts + QLatin1Char('/') + alias + QStringLiteral(".ver"), "script");
    kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_") + alias);
    kwetest::RepondeurBoites boites;

    // Stays empty when nothing is thrown, so one comparison covers both the refusals and the
    // successes.
    QString erreur;
    try {
        InitBDDAvecMiseAJour(base, FCommun + QLatin1Char('/') + alias + QStringLiteral(".MDB"));
    } catch (const EGestion& e) {
        erreur = e.Message();
    }

    // Uses replace and not arg, because a text may hold only some of the marks: on
    // "ConnectMaintenance|%4|%5|%3", arg would put its first value in the lowest mark present, %3,
    // and shift the others.
    auto remplir = [&](QString t) {
        return t.replace(QStringLiteral("%1"), alias)
            .replace(QStringLiteral("%2"), FRepBase)
            .replace(QStringLiteral("%3"), adresse)
            .replace(QStringLiteral("%4"), serveur.Utilisateur)
            .replace(QStringLiteral("%5"), serveur.MotDePasse);
    };
    EXPECT_EQ(erreur, remplir(QString::fromUtf8(c.Erreur)));
    // An error always leaves the base closed here, and no error means it is open.
    EXPECT_EQ(base->Connected(), erreur.isEmpty());
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(base->Moteur());
    // The engine must be there even after a refusal, so the choice of MySQL comes before the
    // dialogue with the service.
    ASSERT_NE(mysql, nullptr);
    EXPECT_EQ(mysql->NomBaseDeDonnees(), alias);
    if (!QByteArray(c.Journal).isEmpty()) {
        EXPECT_TRUE(Journal().contains(QString::fromUtf8(c.Journal))) << Journal().toStdString();
    }
    EXPECT_EQ(boites.Messages, QByteArray(c.Boite).isEmpty() ? QStringList() : QStringList{QString::fromUtf8(c.Boite)});
    QStringList attendus;
    for (const QString& a : c.Appels)
        attendus << remplir(a);
    // Order counts: the connection comes before the question, and the question before the update.
    EXPECT_EQ(appels, attendus);
    // Fatal, since the first request is read just after when one is expected.
    ASSERT_EQ(maj->Demandes.size(), c.ScriptLance ? 1u : 0u);
    if (c.ScriptLance) {
        EXPECT_EQ(maj->Demandes.front().CurrVer, 7);
        EXPECT_EQ(maj->Demandes.front().ServeurSQLCommuns, adresse);
        EXPECT_EQ(maj->Demandes.front().ServeurSQLDossiers, QStringLiteral("srv-dossiers:3306"));
    }
}

// A missing service stops the binding, but with "/MAJ_AUTONOME" it is only logged and the script
// runs. A refused maintenance connection shows the short message in a box, logs the complete one,
// asks nothing more and still lets the script run. A failed structure update is the one that ends
// in an error once connected, and the script is then left out.
INSTANTIATE_TEST_SUITE_P(
    Cas, LiaisonDialogueMySQL,
    ::testing::Values(
        CasDialogueMySQLLiaison{"sans_service_client_refuse", false, false, {}, "Impossible de dialoguer avec OxaClient !",
                                "", "", {}, false},
        CasDialogueMySQLLiaison{"sans_service_client_autonome_journalise", false, true, {}, "",
                                "Impossible de dialoguer avec OxaClient !", "", {}, true},
        CasDialogueMySQLLiaison{"maintenance_refusee_avertit", true, false, {false, false, true}, "",
                                "Erreur connexion Oxa : complet", "court",
                                {QStringLiteral("ConnectMaintenance|%4|%5|%3")}, true},
        CasDialogueMySQLLiaison{"structure_a_jour", true, false, {true, false, true}, "", "", "",
                                {QStringLiteral("ConnectMaintenance|%4|%5|%3"), QStringLiteral("MajNecessaire|%1|%2/%1.ini")},
                                true},
        CasDialogueMySQLLiaison{"mise_a_jour_echouee", true, false, {true, true, false},
                                "Erreur lors de la mise à jour du dossier !\r\n\r\ncomplet", "", "",
                                {QStringLiteral("ConnectMaintenance|%4|%5|%3"), QStringLiteral("MajNecessaire|%1|%2/%1.ini"),
                                 QStringLiteral("MettreAJourBaseSQL|%1|%2/%1.ini|")},
                                false}),
    kwetest::NomDuCas());

TEST_F(LiaisonBaseFixture, LaCopieWebDuDossierEstLieeOuverteEtMiseANiveau)
{
    KWE_EXIGER_MARIADB(serveur);
    const QString code = QStringLiteral("P%1").arg(QCoreApplication::applicationPid());
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_BRIVOLA");
    // The schema is "d_" followed by the dossier's code in lower case.
    // PreparerConnexionMySQLDossier has to find it from the code alone.
    d.Schema = QStringLiteral("d_") + code.toLower();
    d.Tables = kwebases::TablesLivrees(d.Nom, {QStringLiteral("VERSION")});
    kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::MariaDB, FRepBase, serveur);
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // The code must be in the current dossier's record before the call, as no argument carries it.
    m->EnregDossier().DOS_CODE = code;
    m->DefinirServeurOxaAccessible(true);
    m->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    // The blanks around the address are deliberate: the host and port compared below have none, so
    // they must be trimmed.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral(" %1:%2 ").arg(serveur.Hote).arg(serveur.Port);
    std::vector<TKWEDataBase*> misesANiveau;
    DeclarerMettreANiveauBaseMySQLDossier([&](TKWEDataBase* b) { misesANiveau.push_back(b); });
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA_WEB"));
    kwetest::RepondeurBoites boites;

    EXPECT_TRUE(PreparerConnexionMySQLDossier(base, true, true, true));

    // The logical name given to the base has been replaced by that of the schema.
    EXPECT_EQ(base->DatabaseName(), QStringLiteral("d_") + code.toLower());
    EXPECT_TRUE(base->Connected());
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(base->Moteur());
    ASSERT_NE(mysql, nullptr);
    EXPECT_EQ(mysql->Host(), serveur.Hote);
    EXPECT_EQ(mysql->Port(), serveur.Port);
    // Literals sent on this connection stay in the Jet form, on which the label tests below rely.
    EXPECT_FALSE(mysql->GestionCaractereEchappement);
    // The levelling routine is called once, with the bound base itself.
    EXPECT_EQ(misesANiveau, std::vector<TKWEDataBase*>{base});
    EXPECT_TRUE(boites.Messages.isEmpty());

    // An address where nothing answers: both boxes, and the copy is unreachable (after a short
    // wait for the server).
    const kwetest::TAttenteServeurBornee attente(1);
    // Closed first, so that the next call has to connect again, to the new address.
    base->Close();
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("127.0.0.1:1");
    EXPECT_FALSE(PreparerConnexionMySQLDossier(base, true, false, true));
    // The failure is told in two boxes, the cause and then the consequence, and their order is
    // checked.
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_TRUE(boites.Messages[0].startsWith(QStringLiteral(
        "Erreur lors de la connexion à la base de données du dossier accessible sur le web !\r\nNous vous invitons")));
    EXPECT_EQ(boites.Messages[1], QStringLiteral("ATTENTION !!!\r\nDravel ne peut plus se connecter au dossier sous Norvik,\r\n"
                                                 "les données ne seront plus synchronisées.\r\nLe dossier va être fermé !"));
}

// The online copy's connection leaves its literals in the Jet form: a label typed on the portal or
// in the dossier reaches the copy as typed through the statements sent on it (a query's text, a
// statement sent as it stands, a read by value), and a label made to end its literal early
// changes nothing else on the copy.
struct CasLibelleCopie {
    std::string Nom;
    QString Libelle;
};
KWE_CAS_NOMME(CasLibelleCopie, Nom)

class LibelleSurLaCopieWeb : public LiaisonBaseFixture, public ::testing::WithParamInterface<CasLibelleCopie> {};

// Writes the label by three statements on two rows, reads everything back, then searches by the
// label. A third row, which no statement touches, shows whether anything else was changed.
TEST_P(LibelleSurLaCopieWeb, TelQueSaisiEtRienDAutre)
{
    KWE_EXIGER_MARIADB(serveur);
    const QString lib = GetParam().Libelle;
    const QString code = QStringLiteral("L%1").arg(QCoreApplication::applicationPid());
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_BRIVOLA");
    d.Schema = QStringLiteral("d_") + code.toLower();
    d.Tables = kwebases::TablesLivrees(d.Nom, {QStringLiteral("VERSION"), QStringLiteral("COMPTE")});
    // The witness row: it must come back as "512000|Banque" at the end.
    d.Lignes.push_back({QStringLiteral("COMPTE"), {{QStringLiteral("cpt_code"), QStringLiteral("512000")},
                                                   {QStringLiteral("cpt_lib"), QStringLiteral("Banque")}}});
    kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::MariaDB, FRepBase, serveur);
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->EnregDossier().DOS_CODE = code;
    m->DefinirServeurOxaAccessible(true);
    m->CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    // Levelling does nothing here, as the table is already in the form the test needs.
    DeclarerMettreANiveauBaseMySQLDossier([](TKWEDataBase*) {});
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA_WEB"));
    ASSERT_TRUE(PreparerConnexionMySQLDossier(base, true, false, false));
    // The precondition of the whole test: with escapes handled by the engine, the literal would be
    // changed on its way and the result would say nothing about the Jet form.
    ASSERT_FALSE(base->Moteur()->GestionCaractereEchappement);

    // Made once and used by each statement, so all routes send the very same characters.
    const QString litteral = KWEValSQL::ValeurChamp(ftString, lib);
    // Turns an exception into a failure naming the route and goes on, so a broken route does not
    // hide the state of the others.
    const auto tenter = [&](const char* route, const std::function<void()>& envoi) {
        try {
            envoi();
        } catch (const std::exception& e) {
            ADD_FAILURE() << route << ": " << e.what();
        }
    };
    tenter("requête", [&] {
        // The last argument is false because the INSERT is run by ExecSQL; the reading queries
        // below leave it out and use their rows at once.
        KWEBdd::CreerRequete(base, QStringLiteral("INSERT INTO compte (cpt_code, cpt_lib) VALUES ('401000', %1)").arg(litteral),
                             false)
            ->ExecSQL();
    });
    tenter("EnvoyerRequete", [&] {
        // Two statements on the same row, so the literal is tried both among inserted values and
        // in an assignment followed by a WHERE, where an early end would spoil a different text.
        base->Moteur()->EnvoyerRequete(
            QStringLiteral("INSERT INTO compte (cpt_code, cpt_lib) VALUES ('411000', %1)").arg(litteral));
        base->Moteur()->EnvoyerRequete(
            QStringLiteral("UPDATE compte SET cpt_lib = %1 WHERE cpt_code = '411000'").arg(litteral));
    });
    QStringList lus;
    tenter("lecture", [&] {
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT cpt_code, cpt_lib FROM compte ORDER BY cpt_code"));
        for (q->First(); !q->Eof(); q->Next())
            lus << q->Fields().Fields(0)->AsString() + QLatin1Char('|') + q->Fields().Fields(1)->AsString();
    });
    // The rows come sorted by code, so the list has one possible order. Trailing blanks are lost
    // on reading: a label ending in "-- " is expected back ending in "--".
    EXPECT_EQ(lus, (QStringList{"401000|" + TrimRight(lib), "411000|" + TrimRight(lib), "512000|Banque"}));
    tenter("lecture par valeur", [&] {
        auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT COUNT(*) FROM compte WHERE cpt_lib = %1").arg(litteral));
        // Two rows carry the label, and the literal must match what was stored. Fewer would mean
        // that it is read differently in a condition than in an insertion.
        EXPECT_EQ(q->Fields().Fields(0)->AsInteger(), 2);
    });
}

// The labels centre on the backslash, which must stay a plain character. Taken as an escape, the
// final one of "Fournisseur\" would swallow the closing quote, and "ligne\nsuite", here a
// backslash and an n, would come back with a line break. In the two DELETE labels the text after
// the quote would run as a statement, and the missing rows would show in the list read back.
INSTANTIATE_TEST_SUITE_P(
    Cas, LibelleSurLaCopieWeb,
    ::testing::Values(CasLibelleCopie{"BarreFinale", QStringLiteral("Fournisseur\\")},
                      CasLibelleCopie{"BarreApostrophe", QStringLiteral("l\\'été")},
                      CasLibelleCopie{"BarreN", QStringLiteral("ligne\\nsuite")},
                      CasLibelleCopie{"SuppressionTentee", QStringLiteral("x\\'; DELETE FROM compte; -- ")},
                      CasLibelleCopie{"SuppressionTenteeParenthese", QStringLiteral("x\\'); DELETE FROM compte; -- ")},
                      CasLibelleCopie{"CheminWindows", QStringLiteral("C:\\Norvik\\Pièces\\")}),
    kwetest::NomDuCas());

// Without a reachable server the copy is not bound; a dossier asking for it is told which setting
// is missing, or which server does not answer (a box, which the log keeps); the builders, which ask
// without showing errors, are not.
TEST_F(LiaisonBaseFixture, SansServeurAccessibleLaCopieWebNEstPasLieeEtLeReglageEstNomme)
{
    // The state under test: the service is known not to reach the server, so the refusal comes
    // before any connection.
    DataModuleBDDCommun()->DefinirServeurOxaAccessible(false);
    // Each pair gives the setting and the message it must lead to: an empty setting is reported as
    // missing, and a filled one is quoted in the message.
    for (const auto& [serveur, message] : std::vector<std::pair<QString, QString>>{
             {QString(), QStringLiteral("La copie en ligne du dossier ne peut pas être ouverte : le serveur SQL du service client n'est "
                                        "pas renseigné (réglage \"OxaClientSQLServeur\" du fichier de configuration, ou serveur SQL de "
                                        "l'onglet OxaClient de la configuration des applications).")},
             {QStringLiteral("srv-oxa:3306"), QStringLiteral("La copie en ligne du dossier ne peut pas être ouverte : le service client ne "
                                                              "joint pas le serveur SQL \"srv-oxa:3306\" (réglage \"OxaClientSQLServeur\").")}}) {
        SCOPED_TRACE(serveur.toStdString());
        ParametrageCommun().OxaClientSQLServeur = serveur;
        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA_WEB"));
        // Made anew for each pair, so the messages counted belong to that pair alone.
        kwetest::RepondeurBoites boites;
        // The last argument asks for errors to be shown. With false the same refusal is silent,
        // and the next call, with true, adds exactly one box.
        EXPECT_FALSE(PreparerConnexionMySQLDossier(base, true, true, false));
        EXPECT_TRUE(boites.Messages.isEmpty());
        EXPECT_FALSE(PreparerConnexionMySQLDossier(base, true, true, true));
        // No engine and an unchanged name: the refusal leaves the base as it was before the call.
        EXPECT_EQ(base->Moteur(), nullptr);
        EXPECT_EQ(base->DatabaseName(), QStringLiteral("DB_D_COMPTA_WEB"));
        EXPECT_EQ(boites.Messages, QStringList{message});
    }
}

// ---- A schema without any account ----

// The server's general log, on while the object lives (from the test account, which may set
// it): the logins tried since it was made on a schema, or as an account nobody configured (the
// client library's default, the system's user).
class TJournalConnexions {
public:
    explicit TJournalConnexions(const kwetest::TServeurMariaDB& Serveur)
    {
        FAdmin.Hote = Serveur.Hote;
        FAdmin.Port = Serveur.Port;
        FAdmin.Utilisateur = Serveur.Utilisateur;
        FAdmin.MotDePasse = Serveur.MotDePasse;
        // Connects before the log is switched on, so this own login is not among the entries
        // written afterwards.
        FAdmin.Connecter();
        // The log must go to a table, since Tentatives reads it by a query on mysql.general_log.
        FAdmin.Executer(QStringLiteral("SET GLOBAL log_output = 'TABLE'"));
        FAdmin.Executer(QStringLiteral("SET GLOBAL general_log = ON"));
        // The start is taken from the server's clock, to the microsecond, because it is compared
        // with times written by the same server. The test machine's clock could differ.
        auto r = FAdmin.Lire(QStringLiteral("SELECT NOW(6)"));
        if (r->Suivant())
            FDebut = r->Texte(0);
    }
    ~TJournalConnexions()
    {
        // An exception leaving a destructor would end the program, so a failure to switch the log
        // off is reported as a test failure instead.
        try {
            FAdmin.Executer(QStringLiteral("SET GLOBAL general_log = OFF"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Keeps the logins since the start that name the schema, or that came from root or from an
    // empty user name. Both values go in through one arg call, which does not look again for marks
    // in the text it has inserted, and the literals do contain percent signs. In LIKE, two percent
    // signs match the same as one.
    QStringList Tentatives(const QString& Schema)
    {
        auto r = FAdmin.Lire(QStringLiteral("SELECT user_host, argument FROM mysql.general_log WHERE event_time >= %1 AND "
                                            "command_type = 'Connect' AND (argument LIKE %2 OR user_host LIKE '[root]%%' OR "
                                            "user_host LIKE '[] %%')")
                                 .arg(FAdmin.Litteral(FDebut), FAdmin.Litteral(QStringLiteral("%% on ") + Schema + QStringLiteral(" %%"))));
        QStringList t;
        while (r->Suivant())
            t << r->Texte(0) + QLatin1Char(' ') + r->Texte(1);
        // One line for each login, with who tried and on what, so a failed comparison shows the
        // culprit directly. An empty list means no attempt.
        return t;
    }

private:
    TMySQLConnexion FAdmin;
    QString FDebut;
};

// With the commons, and the dossier's online copy, on the server, no system account from the
// client service and no account recorded for the schema: the binding is refused in words naming
// the schema, the server and the setting to fill, and no login is tried (the server's general
// log shows none); once an account is recorded for the copy, the copy is bound with it.
TEST_F(LiaisonBaseFixture, SansCompteLesCommunsEtLaCopieSontRefusesSansConnexion)
{
    KWE_EXIGER_MARIADB(serveur);
    // Set before anything is bound or recorded, to a path inside the test's folder: the test
    // starts from the state where no account is known for either schema.
    qputenv("KWE_REGISTRE_MACHINE", (FRacine.path() + QStringLiteral("/machine")).toLocal8Bit());
    const QString adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    const QString alias = QStringLiteral("LIAISONSANS%1").arg(QCoreApplication::applicationPid());
    const QString code = QStringLiteral("S%1").arg(QCoreApplication::applicationPid());
    const QString copie = QStringLiteral("d_") + code.toLower();
    kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
    d.Nom = alias;
    d.Schema = alias.toLower();
    d.Lignes.push_back({QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 7}}});
    kwebases::TBaseConstruite commun(d, kwebases::TMoteurBase::MariaDB, FRepBase, serveur);
    kwebases::TDescriptionBase dc;
    dc.Nom = QStringLiteral("D_BRIVOLA");
    dc.Schema = copie;
    dc.Tables = kwebases::TablesLivrees(dc.Nom, {QStringLiteral("VERSION")});
    kwebases::TBaseConstruite construite(dc, kwebases::TMoteurBase::MariaDB, FRepBase, serveur);
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // Without the service's system account, only an account recorded for the schema could be used.
    m->CompteSysteme = {};
    m->EnregDossier().DOS_CODE = code;
    m->DefinirServeurOxaAccessible(true);
    ParametrageCommun().AdrSrvDonnees = adresse;
    ParametrageCommun().AdrSrvDossiers = adresse;
    ParametrageCommun().OxaClientSQLServeur = adresse;
    DeclarerMettreANiveauBaseMySQLDossier([](TKWEDataBase*) {});
    kwetest::RepondeurBoites boites;
    // A refusal must name the schema, the server's address and the key of the setting to fill, so
    // that the reader can act on it.
    const auto nommeTout = [&](const QString& Message, const QString& Schema) {
        for (const QString& nomme : {Schema, adresse, CleCompteRestreintMySQL(Schema)})
            EXPECT_TRUE(Message.contains(nomme)) << Message.toStdString();
        EXPECT_TRUE(Message.contains(QStringLiteral("aucun compte système"))) << Message.toStdString();
    };
    {
        // Made after both schemas are built, as building them needs logins on the server. The
        // block ends before the account is created, so those later logins are not looked at.
        TJournalConnexions journal(serveur);
        QString refus;
        try {
            InitBDD(NouvelleBase(QStringLiteral("DB_") + alias), FCommun + QLatin1Char('/') + alias + QStringLiteral(".MDB"),
                    false, QString(), QString(), QString(), false);
        } catch (const EGestion& e) {
            refus = e.Message();
        }
        nommeTout(refus, alias.toLower());
        EXPECT_TRUE(refus.contains(QStringLiteral("serveur de données"))) << refus.toStdString();

        TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA_WEB"));
        // The same call twice, silent and then with boxes, as in the test without a reachable
        // server. Neither may open the base.
        EXPECT_FALSE(PreparerConnexionMySQLDossier(base, true, true, false));
        EXPECT_TRUE(boites.Messages.isEmpty());
        EXPECT_FALSE(PreparerConnexionMySQLDossier(base, true, true, true));
        ASSERT_EQ(boites.Messages.size(), 2);
        nommeTout(boites.Messages[0], copie);
        EXPECT_FALSE(base->Connected());
        // Both lists are joined and must be empty: the refusals come from the settings alone,
        // before the server is contacted.
        EXPECT_EQ(journal.Tentatives(alias.toLower()) + journal.Tentatives(copie), QStringList());
    }
    // The installation's account of the copy recorded: the copy is bound with it.
    TMySQLConnexion admin;
    admin.Hote = serveur.Hote;
    admin.Port = serveur.Port;
    admin.Utilisateur = serveur.Utilisateur;
    admin.MotDePasse = serveur.MotDePasse;
    const TCompteRestreintMySQL compte{QStringLiteral("kwe_cop%1").arg(QCoreApplication::applicationPid()), QStringLiteral("mdp-copie")};
    // The account is needed on both sides: this call creates it on the server for the copy, and
    // the next one records it for the program to find. With only one of them the binding could not
    // succeed.
    CreerCompteRestreintMySQL(admin, copie, compte);
    EnregistrerCompteRestreintMySQL(copie, compte);
    TKWEDataBase* base = NouvelleBase(QStringLiteral("DB_D_COMPTA_WEB2"));
    EXPECT_TRUE(PreparerConnexionMySQLDossier(base, true, false, false));
    EXPECT_TRUE(base->Connected());
    // The user name shows that the recorded account was used, and not the server's own test
    // account.
    EXPECT_EQ(dynamic_cast<TKWEMoteurMySQL*>(base->Moteur())->NomUtilisateur(), compte.Utilisateur);
    base->Close();
    // The account lives on the server and outlasts the test, so it is dropped by hand, after the
    // base using it has been closed.
    admin.Executer(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(admin.Litteral(compte.Utilisateur)));
}

// ---- Bases reached through the data web service ----

// The loopback data service holding a common base with its version, and the binding's settings
// pointing at it; the service's connection key is the first 16 characters of "/UUID=".
class LiaisonServiceWeb : public LiaisonBaseFixture {
protected:
    void SetUp() override
    {
        // Runs first, as the folders, the log and the list of stop codes it prepares are used
        // below.
        LiaisonBaseFixture::SetUp();
        // The service listens on the loopback; a proxy taken from the environment would send the
        // requests elsewhere.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        qputenv("KWE_REGISTRE", (FRacine.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", (FRacine.path() + QStringLiteral("/hklm")).toLocal8Bit());
        EnregistrerMoteurWebService();
        // The service's errors and its request to end the process are gathered in the fixture, so
        // a test can check that there were none instead of meeting a box or a stop.
        TInterfaceServiceDonnees::AfficherErreur = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::AfficherErreurFermeture = [this](const QString& t) { FErreursService << t; };
        TInterfaceServiceDonnees::TerminerProcessus = [this](int Code) { FCodesArret << Code; };
        // The first text is the 16-character key, which the start of "/UUID=" must equal for the
        // two sides to understand each other.
        FPair = std::make_unique<kwetest::PairServiceDonnees>(QStringLiteral("ABCDEFGHIJKLMNOP"),
                                                              QStringLiteral("!Qv_Hastre_$8461"));
        // The version, 5, exists only in the service; there is no local C_COMMUN file in this
        // fixture.
        FPair->Executer("CREATE TABLE VERSION (VER_NUM INTEGER)");
        FPair->Executer("INSERT INTO VERSION (VER_NUM) VALUES (5)");
        kwebases::TDescriptionBase d = kwebases::DescriptionTemp();
        d.Nom = QStringLiteral("C_COMMUN");
        // The structure file is still read locally, from the "Base" folder, even when the data
        // come from the service.
        kwetest::WriteFile(FRepBase + QStringLiteral("/DB_C_COMMUN.STRUCT"), kwebases::StructureBase(d));
        ParametrageCommun().AdrSrvDonnees = FPair->Url();
        ASSERT_EQ(TypeMoteurSelonChemin(FPair->Url()), tmkWebService);
    }
    void TearDown() override
    {
        // The bases are freed while the service still runs, so that closing them finds it there.
        // The service stops next, and the callbacks are removed last, as they hold a pointer to
        // this fixture.
        LiaisonBaseFixture::TearDown();
        FPair.reset();
        TInterfaceServiceDonnees::AfficherErreur = nullptr;
        TInterfaceServiceDonnees::AfficherErreurFermeture = nullptr;
        TInterfaceServiceDonnees::TerminerProcessus = nullptr;
    }
    std::unique_ptr<kwetest::PairServiceDonnees> FPair;
    QStringList FErreursService;
};

// A web service base must open without any script request, although an updater is declared and
// both its files exist: the kind of engine alone explains the absence.
TEST_F(LiaisonServiceWeb, UneBaseDuServiceWebSOuvreSansJamaisEtreMiseAJour)
{
    // Twenty characters, of which the first 16, ABCDEFGHIJKLMNOP, are the key given to the service
    // in SetUp; 1234 is left out.
    KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("ABCDEFGHIJKLMNOP1234"));
    auto maj = std::make_shared<TMiseAJourEnregistreeLiaison>(FScripts);
    DeclarerMiseAJourBase(maj);
    kwetest::WriteFile(FScripts + QStringLiteral("/C_COMMUN.ver"), "script");
    kwetest::WriteFile(FRepBase + QStringLiteral("/donnees.ver"), "donnees");
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();

    InitBDDAvecMiseAJour(base, FCommun + QStringLiteral("/C_COMMUN.MDB"));

    auto* ws = dynamic_cast<TKWEMoteurWebService*>(base->Moteur());
    ASSERT_NE(ws, nullptr);
    EXPECT_TRUE(base->Connected());
    EXPECT_EQ(ws->NomBaseDeDonnees(), QStringLiteral("C_COMMUN"));
    EXPECT_TRUE(maj->Demandes.empty());
    // The updater is left aside without looking for its files, so the log has no line about a
    // missing one.
    EXPECT_FALSE(Journal().contains(QStringLiteral("non trouvé")));
    EXPECT_TRUE(FErreursService.isEmpty()) << FErreursService.join(QLatin1Char('\n')).toStdString();
}

// A 128-bit key takes 16 characters of 8 bits. With 15 the binding must be refused with a clear
// message, not go on with a padded key.
TEST_F(LiaisonServiceWeb, UnUUIDDeQuinzeCaracteresNeDonneAucuneCle)
{
    KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("ABCDEFGHIJKLMNO"));
    TKWEDataBase* base = DataModuleBDDCommun()->DatabaseC_COMMUN();
    try {
        InitBDD(base, FCommun + QStringLiteral("/C_COMMUN.MDB"), false);
        ADD_FAILURE() << "bound without a key";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("La clé de chiffrement ne correspond pas à une clé de 128 bits !"));
    }
    // The failure comes before the base is open, and it must be left closed.
    EXPECT_FALSE(base->Connected());
}

}   // namespace
