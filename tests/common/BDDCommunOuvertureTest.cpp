// Opening of the firm's common data on the fixture bases (Jet stand-in): the tables in their order,
// the progress reports, the rights in memory, the user's row, the client-service checks through
// recording dialogues, the usage watcher driven by real focus changes, the firm's PDF protection,
// and the client service's MySQL base on the private MariaDB server.
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_Utilisateur.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMultiEcrans.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Returns a new description by value on each call, starting from the shared common base and adding
// the rights and the rows the opening needs. Derived fixtures take this copy and add rows or
// remove a table without changing what other tests build.
kwebases::TDescriptionBase DescriptionCommunOuverture()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    kwebases::AjouterOuvertureCommun(d);
    return d;
}

// A connection dialogue that writes what it is asked in a journal, with the progress of the
// opening's waiting component at the time of the call.
class TConnexionOuvertureCommun : public TIConnexionFactice {
public:
    // The journal is held by reference, so the list given here must outlive the dialogue. The
    // waiting component may be null.
    TConnexionOuvertureCommun(QStringList& Journal, TAttente* Attente, bool Accessible)
        : FJournal(Journal), FAttente(Attente), FAccessible(Accessible)
    {
    }
    // Two distinct texts, so the log check can tell the short message from the complete one.
    QString GetMessageErreur() const override { return QStringLiteral("serveur muet"); }
    QString GetMessageErreurComplet() const override { return QStringLiteral("serveur muet (détail)"); }
    void AjouterVersionProduit(int Produit, const QString& Version) override
    {
        // Product and version are joined in one entry, "AjouterVersionProduit 1 a.b.c.d", so the
        // journal shows both the call and its arguments.
        FJournal << QStringLiteral("AjouterVersionProduit %1 %2").arg(Produit).arg(Version);
    }
    bool Connecter() override
    {
        // The progress is read at the moment of the call and stuck to the name, so one entry
        // proves both the order of the call and how far the opening had come.
        FJournal << QStringLiteral("Connecter") + Avancement();
        return true;
    }
    bool MySqlAccessible() override
    {
        // The answer is the one given at construction. False drives the opening through its
        // unreachable-server path without any network.
        FJournal << QStringLiteral("MySqlAccessible") + Avancement();
        return FAccessible;
    }

private:
    QString Avancement() const
    {
        // Gives " 1/11" when the position is 1 and the maximum 11. Without a waiting component it
        // gives an empty string and the entry is the bare method name.
        return FAttente ? QStringLiteral(" %1/%2").arg(FAttente->Position()).arg(FAttente->ValeurMax()) : QString();
    }
    QStringList& FJournal;
    TAttente* FAttente;
    bool FAccessible;
};

// The dialogue for the link with the bookkeeping product. It records only its connection, prefixed
// "Tul." to keep it apart from the server's "Connecter" in the shared journal, and its link is
// reported active.
class TLiaisonTulOuvertureCommun : public TLiaisonTul {
public:
    explicit TLiaisonTulOuvertureCommun(QStringList& Journal) : FJournal(Journal) {}
    QString GetMessageErreur() const override { return {}; }
    QString GetMessageErreurComplet() const override { return {}; }
    bool Connecter() override
    {
        FJournal << QStringLiteral("Tul.Connecter");
        return true;
    }
    bool VerifierTulActif() override { return true; }

private:
    QStringList& FJournal;
};

// Builds a private environment for each test: temporary registry path and log, common bases on
// Jet, an accounting executable name and recording dialogues. A test changes the settings it
// needs, calls the opening, then reads the log, the dialogue journal or the tables.
class OuvertureCommunBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous value is kept so that TearDown can restore it. A null array means the
        // variable was not set, which differs from a variable set to an empty text.
        FRegistre = qgetenv("KWE_REGISTRE");
        // Set before the bases are built, so everything that runs after this point sees the
        // temporary path.
        qputenv("KWE_REGISTRE", (FRep.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        KWELog::CreerFichierLog(FRep.path(), QStringLiteral("erreurs_ouverture.rpt"));
        KWELog::Activer();
        // The virtual call is made here and not in a constructor, where a derived fixture's
        // override would not yet be in effect and the plain description would be used.
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::Jet, std::nullopt,
                                                                    DescriptionCommunDeLaBase());
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
        // The lambda captures the fixture, not copies of its members. FAttente and FAccessible are
        // read when a dialogue is created, so a test may still change them after SetUp as long as
        // it does so before the opening.
        DefinirFabriqueDialogueOxaClient(
            [this](TClasseDialogueOxaClient Classe, bool) -> std::unique_ptr<TDialogueOxaClient> {
                // The class is written as its number, giving "Creer 0" for the server connection
                // and "Creer 2" for the bookkeeping link in the expected journals.
                FJournal << QStringLiteral("Creer %1").arg(int(Classe));
                if (Classe == TClasseDialogueOxaClient::LiaisonTul)
                    return std::make_unique<TLiaisonTulOuvertureCommun>(FJournal);
                return std::make_unique<TConnexionOuvertureCommun>(FJournal, FAttente, FAccessible);
            });
    }
    // The bases go first, while the log and the temporary registry path are still in place. The
    // environment variable is then put back, or removed if it did not exist before.
    void TearDown() override
    {
        FBases.reset();
        KWELog::Desactiver();
        if (FRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FRegistre);
    }
    // The hook for derived fixtures: an override changes the content of the common base before
    // SetUp builds it.
    virtual kwebases::TDescriptionBase DescriptionCommunDeLaBase() const { return DescriptionCommunOuverture(); }
    QString Journal() const
    {
        // The file is read again at each call, so the text includes what was logged since the last
        // one. It is decoded as Latin-1, on which searches for accented words such as "Connexion à
        // la base" depend.
        return QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    void ExecuterCommun(const QString& Requete) { KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), Requete); }
    // Returns the first column of the first row as text. The marker "<aucune ligne>" keeps a
    // missing row apart from a row whose value is empty, so a comparison with an empty text cannot
    // pass by mistake.
    QString ValeurCommun(const QString& Requete)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(), Requete);
        return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
    }
    // Opens with no waiting component and in silent mode. Both matter: with a null component and
    // the silent mode off, the module shows its own waiting window.
    void OuvrirSilencieux(const QString& Cab = QStringLiteral("01"), TAppli Appli = TAppli{aCompta})
    {
        DataModuleBDDCommun()->ModeSilencieux = true;
        DataModuleBDDCommun()->OuvrirCommunGeneral(Cab, QStringLiteral("JMARTIN"), Appli, nullptr);
    }

    QTemporaryDir FRep;
    QByteArray FRegistre;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    QStringList FJournal;
    // Null unless a test sets it; the dialogues then write no progress in the journal.
    TAttente* FAttente = nullptr;
    bool FAccessible = true;
};

// The engine must receive the database name once per opening, and before the table CABINET is
// active.
TEST_F(OuvertureCommunBase, LeMoteurDEtatsRecoitLaBaseCommuneAvantLaTableCabinet)
{
    QStringList bases;
    // The suffix is added only if CABINET is already open when the callback runs. Comparing the
    // whole list with the bare name therefore checks the order and the number of calls together.
    // The callback refers to a local list, so it has to be unregistered before the test ends.
    DefinirSurBaseParDefautEtats([&bases](const QString& NomBase) {
        bases << NomBase + (DataModuleBDDCommun()->TableCABINET()->Active() ? QStringLiteral(" après CABINET") : QString());
    });
    EXPECT_TRUE(SurBaseParDefautEtatsDefini());
    OuvrirSilencieux();
    EXPECT_EQ(bases, QStringList{QStringLiteral("DB_C_COMMUN")});
    // Without a registered engine, the opening goes on all the same.
    DefinirSurBaseParDefautEtats(nullptr);
    EXPECT_FALSE(SurBaseParDefautEtatsDefini());
    OuvrirSilencieux();
    EXPECT_TRUE(DataModuleBDDCommun()->CommunValide());
    EXPECT_EQ(bases.size(), 1);
}

// The reference case, a silent accounting opening of firm 01. It checks the log for the order of
// the tables, then the state left in the module, in memory and in the base.
TEST_F(OuvertureCommunBase, LesTablesSOuvrentDansLOrdreEtLeCabinetLesDroitsEtLUtilisateurSontCharges)
{
    OuvrirSilencieux();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // The tables, in the order the opening takes them (traced one by one).
    const QString journal = Journal();
    // The search only moves forward: each table is looked for after the start of the previous
    // match, so a table opened too early is not found and the test stops there.
    qsizetype position = 0;
    for (const char* t : {"CABINET", "DOSSIER", "PLAN_CLASSEMENT", "PARITES_JOUR", "IDENTITE", "COLLABORATEUR",
                          "DOSSIER_COLLABORATEUR_SECURITE", "DOSSIER_SECU_EVOLUTION", "SECURITE_FONCTION", "FONCTION",
                          "PLAN_REFERENCE", "MENU_COMPLEMENTAIRE"}) {
        // The slash ends the component name. "TableDOSSIER/DOSSIER" cannot match the line of
        // TableDOSSIER_SECU_EVOLUTION, which has an underscore at that place.
        const QString ligne = QStringLiteral("Ouvrir -> Table%1/%1").arg(QString::fromLatin1(t));
        const qsizetype trouve = journal.indexOf(ligne, position);
        ASSERT_GE(trouve, 0) << "missing or out of order: " << ligne.toStdString();
        position = trouve + 1;
    }
    EXPECT_FALSE(journal.contains(QStringLiteral("Ouvrir -> TableINST_FONCTION"))) << "client-access mode only";
    EXPECT_TRUE(m->TableDOSSIER()->Active());
    EXPECT_TRUE(m->CommunValide());
    EXPECT_EQ(m->Collaborateur, QStringLiteral("JMARTIN"));
    EXPECT_EQ(m->EnregCabinet().CAB_RS, QStringLiteral("Cabinet Martin"));
    // ADMIN, JMARTIN and SANSSECU.
    EXPECT_EQ(m->NbCollaborateurs(), 3);
    EXPECT_TRUE(m->GenerationEcritureLocale);
    EXPECT_TRUE(ApplisEnCours() == TAppli{aCompta});
    // The rights in memory with their unique index as the active order.
    EXPECT_EQ(m->kbmMemTableFONCTION()->RecordCount(), 5);
    EXPECT_EQ(m->kbmMemTableDOSSIER_COLLABORATEUR_SECURITE()->RecordCount(), 5);
    EXPECT_EQ(m->kbmMemTableSECURITE_FONCTION()->IndexFieldNames(), QStringLiteral("SECU_CODE;FONC_CODE"));
    // The accounting part of the complementary menu only.
    TKWETable* menu = m->TableMENU_COMPLEMENTAIRE();
    // With the filter on, First and Next see only the rows that pass it. M1 is read, then one Next
    // reaches the end, which proves that no other menu is visible.
    EXPECT_TRUE(menu->Filtered());
    menu->First();
    ASSERT_FALSE(menu->Eof());
    EXPECT_EQ(menu->FieldByName(QStringLiteral("MCOMP_CODE"))->AsString(), QStringLiteral("M1"));
    menu->Next();
    EXPECT_TRUE(menu->Eof());
    // The user's row in the common base.
    EXPECT_EQ(ValeurCommun(QStringLiteral("SELECT UTI_APPLI FROM UTILISATEUR WHERE UTI_CODE = '%1'")
                               .arg(TConnexionUtilisateur::NomConnexion())),
              QStringLiteral("C"));
    // No client-service SQL server configured: the reachability test asks nothing.
    EXPECT_FALSE(m->ServeurOxaAccessible());
    EXPECT_FALSE(FJournal.join(QLatin1Char(',')).contains(QStringLiteral("MySqlAccessible")));
}

// The maximum announced is 11 but the opening goes through twelve tables, so the position ends one
// above it. The journal freezes both ends: 1/11 after the first table and 12/11 after the last.
TEST_F(OuvertureCommunBase, LAvancementVaAOnzeEtLesTablesLeDepassent)
{
    // A configured server is what makes the opening create the server dialogue. The base name is
    // checked later in the log line of the connection.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    ParametrageCommun().OxaClientSqlBase = QStringLiteral("oxa");
    TAttente attente;
    // Must be set before the opening, as the factory hands this pointer to each dialogue it
    // creates. The same object is given to the opening, so the dialogue sees the real progress.
    FAttente = &attente;
    DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aCompta}, &attente);
    // The reachability test after CABINET, the version once the twelve tables are open, the link
    // of the client bookkeeping product at the end; the progress is back to 0/0 afterwards.
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Creer 0"), QStringLiteral("MySqlAccessible 1/11"),
                                     QStringLiteral("Creer 0"), QStringLiteral("Connecter 12/11"),
                                     QStringLiteral("AjouterVersionProduit 1 %1").arg([] {
                                         // The expected version is computed at run time by
                                         // ObtenirVersionFichier and joined with dots, so the test
                                         // does not have to follow the version number of the
                                         // binary that runs it.
                                         int a = 0, b = 0, c = 0, d = 0;
                                         ObtenirVersionFichier(QString(), a, b, c, d);
                                         return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
                                     }()),
                                     QStringLiteral("Creer 2"), QStringLiteral("Tul.Connecter")}));
    EXPECT_EQ(attente.Position(), 0);
    EXPECT_EQ(attente.ValeurMax(), 0);
    EXPECT_TRUE(DataModuleBDDCommun()->ServeurOxaAccessible());
    EXPECT_TRUE(DataModuleBDDCommun()->VerifierTulActif);
    EXPECT_TRUE(Journal().contains(QStringLiteral("Connexion à la base \"oxa\" avec le collaborateur \"JMARTIN\"")));
}

// A server that does not answer gives a false reachability and two log lines, while the opening
// ends without an exception.
TEST_F(OuvertureCommunBase, UnServeurInjoignableEstJournaliseSansFaireEchouerLOuverture)
{
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    FAccessible = false;
    // The executable name decides what follows the tables: under this name the journal stops after
    // the reachability test.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("kwelanceur.exe"));
    OuvrirSilencieux();
    EXPECT_FALSE(DataModuleBDDCommun()->ServeurOxaAccessible());
    EXPECT_TRUE(Journal().contains(QStringLiteral("ConnexionOxa.MySqlAccessible(): MessageErreur = serveur muet")));
    EXPECT_TRUE(Journal().contains(
        QStringLiteral("ConnexionOxa.MySqlAccessible(): MessageErreurComplet = serveur muet (détail)")));
    // Neither the version (not an accounting or payroll executable) nor the link is asked.
    EXPECT_EQ(FJournal, (QStringList{QStringLiteral("Creer 0"), QStringLiteral("MySqlAccessible")}));
}

// Client-access mode must be set before the opening, which reads it to choose its tables.
// INST_FONCTION is then opened as well.
TEST_F(OuvertureCommunBase, EnAccesClientInstFonctionSOuvreEtLeServeurNEstPasTeste)
{
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    OuvrirSilencieux();
    EXPECT_TRUE(Journal().contains(QStringLiteral("Ouvrir -> TableINST_FONCTION/INST_FONCTION")));
    EXPECT_TRUE(DataModuleBDDCommun()->TableINST_FONCTION()->Active());
    // An empty journal says more than a missing "MySqlAccessible": no dialogue was created at all,
    // although a server is configured.
    EXPECT_TRUE(FJournal.isEmpty()) << FJournal.join(QLatin1Char(',')).toStdString();
    // The bookkeeping link is taken as active for a client company.
    EXPECT_TRUE(DataModuleBDDCommun()->VerifierTulActif);
}

// Two openings with a null waiting component and the silent mode off. The first checks that the
// module's window is visible during the work and gone afterwards, the second that an error goes
// through it.
TEST_F(OuvertureCommunBase, SansFenetreDeLAppelantLaFenetreDAttenteDuModuleSAfficheEtMontreLErreur)
{
    DataModuleBDDCommun()->ModeSilencieux = false;
    // The body runs inside the module's waiting window, which is gone afterwards.
    QString titre;
    // This factory replaces the one from SetUp. It serves as a probe, since it runs in the middle
    // of the opening and can look for a visible waiting window, and by returning null it also
    // plays a dialogue that cannot be created.
    DefinirFabriqueDialogueOxaClient([&titre](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormAttente*>(w) && w->isVisible())
                titre = w->windowTitle();
        return nullptr;
    });
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
    DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aPaie}, nullptr);
    EXPECT_EQ(titre, QStringLiteral("Patientez..."));
    // MENU_COMPLEMENTAIRE is the last of the twelve tables, so its being active shows that the
    // failed creation of the dialogue did not stop the opening.
    EXPECT_TRUE(DataModuleBDDCommun()->TableMENU_COMPLEMENTAIRE()->Active());
    EXPECT_TRUE(Journal().contains(QStringLiteral("Echec d'instanciation de l'objet ConnexionOxa (DLL OxaCOM)")));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TFormAttente*>(w) && w->isVisible());
    // A failure of the body is shown by the window, then ends the opening.
    kwetest::RepondeurBoites boites;
    // The type of the exception is left open because the text is checked on the message box.
    // Exactly one box is expected, so the error is not shown a second time on its way out.
    EXPECT_ANY_THROW(
        DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("ZZ"), QStringLiteral("JMARTIN"), TAppli{aPaie}, nullptr));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages.front().contains(QStringLiteral("Code cabinet \"ZZ\" introuvable !")))
        << boites.Messages.front().toStdString();
}

TEST_F(OuvertureCommunBase, UnCabinetInconnuEstRefuse)
{
    try {
        OuvrirSilencieux(QStringLiteral("ZZ"));
        // Reached only if nothing was thrown. Without it, an opening that accepts the unknown firm
        // would pass the test silently.
        ADD_FAILURE() << "an unknown firm opened";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Code cabinet \"ZZ\" introuvable !"));
    }
}

// ModeMasque selects the expected outcome: false stops the opening with an error, true logs the
// failure and goes on.
struct CasTableAbsenteOuverture {
    std::string Nom;
    bool ModeMasque;
};
KWE_CAS_NOMME(CasTableAbsenteOuverture, Nom)

// The common base without its table IDENTITE.
class TableAbsenteOuverture : public OuvertureCommunBase,
                              public ::testing::WithParamInterface<CasTableAbsenteOuverture> {
protected:
    kwebases::TDescriptionBase DescriptionCommunDeLaBase() const override
    {
        kwebases::TDescriptionBase d = DescriptionCommunOuverture();
        // Only the table's description is removed, so the base is built normally and the failure
        // comes when the opening reaches IDENTITE. As the fifth of twelve, it leaves tables on
        // both sides to show where the opening stopped.
        std::erase_if(d.Tables, [](const kwebases::TTableBase& t) { return t.Nom == QStringLiteral("IDENTITE"); });
        return d;
    }
};

// In both modes the failure is logged and the common data is declared not valid. What changes is
// whether an exception comes out and whether the following tables are opened.
TEST_P(TableAbsenteOuverture, EchoueOuSeTraceSelonLeModeMasque)
{
    // Set before the opening, since the mode decides what happens at the moment the table fails.
    DataModuleBDDCommun()->ModeMasque = GetParam().ModeMasque;
    QString erreur;
    try {
        OuvrirSilencieux();
    } catch (const EGestion& e) {
        erreur = e.Message();
    }
    EXPECT_FALSE(DataModuleBDDCommun()->CommunValide());
    EXPECT_TRUE(Journal().contains(QStringLiteral("TDataModuleBDDCommun.AttenteOuvrirCommunSurTraitement")));
    if (GetParam().ModeMasque) {
        EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
        // The opening went on after the failing table.
        EXPECT_TRUE(DataModuleBDDCommun()->TableMENU_COMPLEMENTAIRE()->Active());
    } else {
        // Only the start is compared, because the text after the line break is the cause of the
        // failure. COLLABORATEUR comes right after IDENTITE, so finding it closed proves the stop
        // was immediate.
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("Un problème est survenu lors de l'ouverture de la table IDENTITE \r\n ")))
            << erreur.toStdString();
        EXPECT_FALSE(DataModuleBDDCommun()->TableCOLLABORATEUR()->Active());
    }
}

INSTANTIATE_TEST_SUITE_P(Ouverture, TableAbsenteOuverture,
                         ::testing::Values(CasTableAbsenteOuverture{"Refusee", false},
                                           CasTableAbsenteOuverture{"TraceeEnModeMasque", true}),
                         kwetest::NomDuCas());

// ---- The first use of each table the opening leaves with its load deferred ----

// The opening opens its tables quickly: each loads at its first use, whatever that use is (a key
// search, a Locate, the read of a field). DOSSIER is in search mode: a key search loads the one row
// it asks, a Locate is refused by the search-mode guard, a read before any search sees no row.
enum class TPremierUsage { Recherche, Locate, Lecture };
// Describes one table and one row to find in it. The same description serves the three kinds of
// first use, so the usage is filled in when the cases are multiplied.
struct CasPremierUsageTable {
    std::string Nom;
    // A pointer to the module's accessor and not to a table: the list of cases is built before any
    // fixture exists, and the table is obtained only inside the test.
    TKWETable* (TDataModuleBDDCommun::*Table)() const;
    const char* Cle;             // the columns of the table's index, ";"-separated
    QStringList Valeurs;         // their values in the row searched
    const char* Champ;           // a column of that row
    const char* Attendu;         // its value
    int LignesEnMemoire;         // rows a read finds loaded (-1: the rows of the description)
    TPremierUsage Usage = TPremierUsage::Recherche;
};
KWE_CAS_NOMME(CasPremierUsageTable, Nom)

std::vector<CasPremierUsageTable> CasPremiersUsages()
{
    using M = TDataModuleBDDCommun;
    // One entry per table in the order of the opening. DOSSIER expects 0 rows, as nothing is
    // loaded before a search; MENU_COMPLEMENTAIRE expects 1, as the filter hides rows that the
    // description holds; the others use -1 and are counted from the description.
    const std::vector<CasPremierUsageTable> tables = {
        {"CABINET", &M::TableCABINET, "CAB_CODE", {"02"}, "CAB_RS", "Cabinet sans type", -1},
        {"DOSSIER", &M::TableDOSSIER, "CAB_CODE;DOS_CODE", {"01", "D2"}, "DOS_RS", "BETA", 0},
        {"PLAN_CLASSEMENT", &M::TablePLAN_CLASSEMENT, "FONC_CODE", {"TGED"}, "PC_MASQUE", "[MILLESIME]", -1},
        {"PARITES_JOUR", &M::TablePARITES_JOUR, "PARITES_CODE", {"G"}, "PARITES_CODE", "G", -1},
        {"IDENTITE", &M::TableIDENTITE, "ID_CODE", {"I2"}, "ID_LIB", "Identité deux", -1},
        {"COLLABORATEUR", &M::TableCOLLABORATEUR, "COL_CODE", {"JMARTIN"}, "COL_LIB", "Julie MARTIN", -1},
        {"DOSSIER_COLLABORATEUR_SECURITE", &M::TableDOSSIER_COLLABORATEUR_SECURITE, "COL_CODE;CAB_CODE;DOS_CODE",
         {"JMARTIN", "01", "D2"}, "SECU_CODE", "COMP", -1},
        {"DOSSIER_SECU_EVOLUTION", &M::TableDOSSIER_SECU_EVOLUTION, "CAB_CODE;DOS_CODE;SECU_CODE", {"01", "D2", "COMP"},
         "DSE_SECU_EVO", "EVOL", -1},
        {"SECURITE_FONCTION", &M::TableSECURITE_FONCTION, "SECU_CODE;FONC_CODE", {"EVOL", "RSUP"}, "FONC_CODE", "RSUP", -1},
        {"FONCTION", &M::TableFONCTION, "FONC_CODE", {"TGED"}, "FONC_LIB", "Fonction TGED", -1},
        {"PLAN_REFERENCE", &M::TablePLAN_REFERENCE, "PR_CODE", {"P2"}, "PR_LIB", "Plan P2", -1},
        // Filtered on the accounting menus: M1 only.
        {"MENU_COMPLEMENTAIRE", &M::TableMENU_COMPLEMENTAIRE, "MCOMP_ORDRE", {"1"}, "MCOMP_LIB", "Menu M1", 1},
    };
    std::vector<CasPremierUsageTable> cas;
    // Twelve tables times three usages give 36 cases. Each is a separate test with a newly opened
    // base, which is needed because a table has only one first use.
    for (const auto& [usage, nom] : {std::pair{TPremierUsage::Recherche, "_FindKey"}, std::pair{TPremierUsage::Locate, "_Locate"},
                                     std::pair{TPremierUsage::Lecture, "_Lecture"}})
        for (CasPremierUsageTable c : tables) {
            // The entry is a copy, so the suffix does not build up from one usage to the next. It
            // gives names such as "CABINET_FindKey" and keeps them unique, as the test framework
            // requires.
            c.Nom += nom;
            c.Usage = usage;
            cas.push_back(std::move(c));
        }
    return cas;
}

// The common base with a classification plan and two identities besides.
class PremierUsageTableCommun : public OuvertureCommunBase, public ::testing::WithParamInterface<CasPremierUsageTable> {
protected:
    // PLAN_CLASSEMENT and IDENTITE receive rows to search. I2 is added after I1, so a search that
    // did nothing and stayed on I1 would give "Identité un" and fail.
    kwebases::TDescriptionBase DescriptionCommunDeLaBase() const override
    {
        kwebases::TDescriptionBase d = DescriptionCommunOuverture();
        d.Lignes.push_back({QStringLiteral("PLAN_CLASSEMENT"),
                            {{QStringLiteral("FONC_CODE"), QStringLiteral("TGED")}, {QStringLiteral("PC_MASQUE"), QStringLiteral("[MILLESIME]")}}});
        for (const auto& [code, lib] : {std::pair{"I1", "Identité un"}, std::pair{"I2", "Identité deux"}})
            d.Lignes.push_back({QStringLiteral("IDENTITE"),
                                {{QStringLiteral("ID_CODE"), QString::fromLatin1(code)}, {QStringLiteral("ID_LIB"), QString::fromUtf8(lib)}}});
        return d;
    }
};

// The table must be untouched between the opening and the switch: only its active state, its
// loading mode and later its name are read, so the operation under test is the one that triggers
// the load.
TEST_P(PremierUsageTableCommun, ChargeLaTableSansRefusDuModeRecherche)
{
    const CasPremierUsageTable& c = GetParam();
    OuvrirSilencieux();
    TKWETable& t = *(DataModuleBDDCommun()->*c.Table)();
    ASSERT_TRUE(t.Active());
    // The mode is asked of the table itself, so the expected refusal of Locate follows the
    // opening's real choice and not a table name written here.
    const bool recherche = t.ModeChargement() == mcRecherche;
    // A number is given as one (the key of an ordering index).
    std::vector<Variant> valeurs;
    for (const QString& v : c.Valeurs) {
        bool nombre = false;
        const int n = v.toInt(&nombre);
        // "1" becomes the number 1 for the index on MCOMP_ORDRE. "01" and "02" also convert, but
        // their leading zero marks them as codes and they stay text; "D2" does not convert at all.
        valeurs.push_back(nombre && !v.startsWith(QLatin1Char('0')) ? Variant(n) : Variant(v));
    }
    switch (c.Usage) {
    case TPremierUsage::Recherche:
        // An assertion, because reading the field after a failed search would check some other
        // row.
        ASSERT_TRUE(t.FindKey(valeurs));
        EXPECT_EQ(t.FieldByName(QString::fromLatin1(c.Champ))->AsString(), QString::fromUtf8(c.Attendu));
        break;
    case TPremierUsage::Locate:
        if (recherche) {
            try {
                // One key column is passed as a plain value, several as one Variant holding the
                // list, such as "01" and "D2" for DOSSIER.
                t.Locate(QString::fromLatin1(c.Cle), valeurs.size() == 1 ? valeurs[0] : Variant(valeurs), TLocateOptions());
                ADD_FAILURE() << "Locate on a table in search mode";
            } catch (const TKWEDALException& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Opération non autorisée avec le mode de chargement \"Recherche\" !"));
            }
            // The refused Locate left the table usable for its key search.
            ASSERT_TRUE(t.FindKey(valeurs));
        } else
            ASSERT_TRUE(t.Locate(QString::fromLatin1(c.Cle), valeurs.size() == 1 ? valeurs[0] : Variant(valeurs),
                                 TLocateOptions()));
        // Common to both branches: the current row is the wanted one, whether the Locate found it
        // or the key search did after the refusal.
        EXPECT_EQ(t.FieldByName(QString::fromLatin1(c.Champ))->AsString(), QString::fromUtf8(c.Attendu));
        break;
    case TPremierUsage::Lecture: {
        // The field is read before anything else, since this read is the first use being tested.
        // Asking for the row count first would change the scenario.
        const QString valeur = t.FieldByName(QString::fromLatin1(c.Champ))->AsString();
        int attendues = c.LignesEnMemoire;
        // For -1 the expected number is the count of description rows carrying this table's name,
        // so adding a row to the fixture needs no change here.
        if (attendues < 0) {
            attendues = 0;
            for (const kwebases::TLigneBase& l : DescriptionCommunDeLaBase().Lignes)
                attendues += l.Table == t.TableName() ? 1 : 0;
        }
        EXPECT_EQ(t.RecordCount(), attendues);
        // End and beginning are both true only on an empty set. For DOSSIER, with 0 rows expected,
        // both must hold and the field must read as empty.
        EXPECT_EQ(t.Eof() && t.Bof(), attendues == 0);
        if (attendues == 0)
            EXPECT_TRUE(valeur.isEmpty()) << valeur.toStdString();
        // The first row read is one the search then finds again.
        ASSERT_TRUE(t.FindKey(valeurs));
        EXPECT_EQ(t.FieldByName(QString::fromLatin1(c.Champ))->AsString(), QString::fromUtf8(c.Attendu));
        break;
    }
    }
}

// In client-access mode the opening leaves INST_FONCTION deferred too: its first use loads it.
TEST_F(OuvertureCommunBase, EnAccesClientInstFonctionSeChargeASonPremierUsage)
{
    // Set before the opening, otherwise INST_FONCTION is not opened at all.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    OuvrirSilencieux();
    TKWETable& t = *DataModuleBDDCommun()->TableINST_FONCTION();
    ASSERT_TRUE(t.FindKey({Variant(QStringLiteral("RSUP"))}));
    EXPECT_FALSE(t.FieldByName(QStringLiteral("FONC_ACCESCLIENT"))->AsBoolean());
    ASSERT_TRUE(t.Locate(QStringLiteral("FONC_CODE"), Variant(QStringLiteral("TSVG")), TLocateOptions()));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("FONC_ACCESCLIENT"))->AsBoolean());
    // Three rows although only two were asked for: the first use loaded the whole table, unlike
    // the search mode of DOSSIER.
    EXPECT_EQ(t.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(TablesDifferees, PremierUsageTableCommun, ::testing::ValuesIn(CasPremiersUsages()), kwetest::NomDuCas());

// ---- The usage watcher ----

struct CasSurveillanceOuverture {
    // The age is relative to the current time, so the cases do not expire. NaN stands for a date
    // of zero, which no number of hours could express.
    std::string Nom;
    double HeuresDepuis;   // PAR_UTILISATION this many hours ago (negative: ahead); NaN: the zero date
    bool Installee;
};
KWE_CAS_NOMME(CasSurveillanceOuverture, Nom)

class SurveillanceOuverture : public OuvertureCommunBase,
                              public ::testing::WithParamInterface<CasSurveillanceOuverture> {};

// The opening reads PAR_UTILISATION, so the date is written first. The test then asks only whether
// the watcher was installed.
TEST_P(SurveillanceOuverture, SInstallePendantUnJourApresLaDateDUtilisation)
{
    const CasSurveillanceOuverture& c = GetParam();
    // A TDateTime counts days, hence the division by 24: 23 hours ago is about 0.958 day back, and
    // -5 gives a date five hours ahead. NaN needs isnan, as it compares unequal even to itself.
    const TDateTime date = std::isnan(c.HeuresDepuis) ? TDateTime(0) : Now() - c.HeuresDepuis / 24.0;
    // The date is written as a Jet literal because this fixture's base is on the Jet engine.
    ExecuterCommun(QStringLiteral("UPDATE PARAMETRES_APPLICATION SET PAR_UTILISATION = %1")
                       .arg(KWEValSQLJet::Dialecte().DateHeure(date)));
    OuvrirSilencieux();
    EXPECT_EQ(SurveillanceFicheActiveInstallee(), c.Installee);
}

// 23 and 25 lie one hour on each side of the one-day limit, a margin that the running time of the
// test cannot use up.
INSTANTIATE_TEST_SUITE_P(
    Ouverture, SurveillanceOuverture,
    ::testing::Values(CasSurveillanceOuverture{"DateZeroJamais", std::nan(""), false},
                      CasSurveillanceOuverture{"Il23HeuresInstallee", 23, true},
                      CasSurveillanceOuverture{"Il25HeuresNon", 25, false},
                      CasSurveillanceOuverture{"DateFutureInstallee", -5, true}),
    kwetest::NomDuCas());

// Follows one window from a real focus change to the user's row, then calls the recording directly
// for two windows that must leave the recorded caption alone.
TEST_F(OuvertureCommunBase, LaFenetreActiveEstEnregistreeALaPriseDeFocus)
{
    // A date of now is within the day during which the watcher is installed, whatever the
    // fixture's description holds.
    ExecuterCommun(QStringLiteral("UPDATE PARAMETRES_APPLICATION SET PAR_UTILISATION = NOW()"));
    OuvrirSilencieux();
    ASSERT_TRUE(SurveillanceFicheActiveInstallee());
    // The column and the user code are filled in one call with two arguments, so a "%1" inside the
    // user name would not be taken for a placeholder.
    const QString ligne = QStringLiteral("SELECT %1 FROM UTILISATEUR WHERE UTI_CODE = '%2' AND UTI_APPLI = 'C'");
    const QString nom = TConnexionUtilisateur::NomConnexion();
    // A caption holding a quote and a double quote stays one value.
    QWidget fiche;
    fiche.setObjectName(QStringLiteral("FormSaisieEcriture"));
    fiche.setWindowTitle(QStringLiteral("Saisie d'écriture \"OD\""));
    auto* champ = new QLineEdit(&fiche);
    fiche.show();
    // The window must be on screen before it is activated, otherwise the focus change that drives
    // the watcher might not happen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    QApplication::setActiveWindow(&fiche);
    champ->setFocus();
    (void)QTest::qWaitFor([&] { return ValeurCommun(ligne.arg(QStringLiteral("UTI_FICHE"), nom)) == fiche.windowTitle(); }, 5000);
    // The wait above gives up after 5 seconds and its result is dropped. Reading the value again
    // makes a failure show what the row really holds.
    EXPECT_EQ(ValeurCommun(ligne.arg(QStringLiteral("UTI_FICHE"), nom)), fiche.windowTitle());
    EXPECT_EQ(ValeurCommun(ligne.arg(QStringLiteral("UTI_NOM_FICHE"), nom)), QStringLiteral("FormSaisieEcriture"));
    // A waiting window only raises the flag, the last window stays recorded.
    TAttente proprietaire;
    TFormAttente attente(&proprietaire);
    attente.setWindowTitle(QStringLiteral("Patientez"));
    // Called directly, without showing the window. The flag becomes "Vrai" while UTI_FICHE still
    // holds the caption of the entry window.
    EnregistrerFicheActive(&attente);
    EXPECT_EQ(ValeurCommun(ligne.arg(QStringLiteral("UTI_TRAIT_EN_COURS"), nom)), QStringLiteral("Vrai"));
    EXPECT_EQ(ValeurCommun(ligne.arg(QStringLiteral("UTI_FICHE"), nom)), fiche.windowTitle());
    // Without caption, nothing.
    QWidget sansTitre;
    EnregistrerFicheActive(&sansTitre);
    EXPECT_EQ(ValeurCommun(ligne.arg(QStringLiteral("UTI_FICHE"), nom)), fiche.windowTitle());
}

// ---- The firm's PDF protection ----

struct CasProtectionPDFOuverture {
    // Proteger and MotDePasse are the firm's two settings, the rest is the expected output state.
    // Chiffrer has a second use: it selects the starting state, opposite to the one expected.
    std::string Nom;
    QString Proteger, MotDePasse;
    QString MotDePasseAttendu;
    bool Chiffrer;
    TModePDFA ModeAttendu;
    TSecuritePDF SecuriteAttendue;
};
KWE_CAS_NOMME(CasProtectionPDFOuverture, Nom)

class ProtectionPDFOuverture : public ::testing::TestWithParam<CasProtectionPDFOuverture> {
protected:
    void SetUp() override
    {
        FRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", (FRep.path() + QStringLiteral("/hkcu")).toLocal8Bit());
        // The owner password of the settings replaces the built-in one.
        KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\PDF"),
                            QStringLiteral("MotDePasseProprietairePDF"), QStringLiteral("REGLAGE42"));
    }
    void TearDown() override
    {
        if (FRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FRegistre);
    }
    QTemporaryDir FRep;
    QByteArray FRegistre;
};

// The settings are global variables, so each is given a known value before the call. No base is
// opened: the method under test is static and takes the firm's values as arguments.
TEST_P(ProtectionPDFOuverture, LesReglagesDeSortiePDFSuiventLeCabinet)
{
    const CasProtectionPDFOuverture& c = GetParam();
    // Start from the other state: PDF/A on, encrypted with another password, changes allowed.
    OptionsCryptagePDF = wpEncryptFile | wpEnableChanging;
    ModePDFA = wpdfaOn;
    SecuritePDF = wpp128bit;
    DefinirMotDePassePDF(QStringLiteral("AUTRE"));
    // A case that must end encrypted starts without the encryption flag and at 40 bits; the others
    // start encrypted at 128 bits. A call that did nothing would therefore fail on the flag in
    // every case.
    if (c.Chiffrer) {
        OptionsCryptagePDF = wpEnableChanging;
        SecuritePDF = wpp40bit;
    }
    TDataModuleBDDCommun::AppliquerProtectionPDFCabinet(c.Proteger, c.MotDePasse);
    EXPECT_EQ(ObtenirMotDePassePDF(), c.MotDePasseAttendu);
    EXPECT_EQ((OptionsCryptagePDF & wpEncryptFile) != 0, c.Chiffrer);
    // wpEnableChanging is present in both starting states, so its loss would mean the flags were
    // overwritten instead of having one bit changed.
    EXPECT_NE(OptionsCryptagePDF & wpEnableChanging, 0u) << "the other flags are kept";
    EXPECT_EQ(ModePDFA, c.ModeAttendu);
    EXPECT_EQ(SecuritePDF, c.SecuriteAttendue);
}

// "P" encrypts at 128 bits with the firm's password, or REGLAGE42 when that is empty. "A" turns
// PDF/A on and drops the password "CAB!". "N" turns PDF/A off, while "X" and the empty value leave
// it as it was, on.
INSTANTIATE_TEST_SUITE_P(
    Ouverture, ProtectionPDFOuverture,
    ::testing::Values(
        CasProtectionPDFOuverture{"ProtegeSansMotDePasseDonneCeluiDesReglages", "P", "", "REGLAGE42", true, wpdfaOff, wpp128bit},
        CasProtectionPDFOuverture{"ProtegeAvecLeMotDePasseDuCabinet", "P", "CAB!", "CAB!", true, wpdfaOff, wpp128bit},
        CasProtectionPDFOuverture{"ArchivageEnPDFA", "A", "CAB!", "", false, wpdfaOn, wpp40bit},
        CasProtectionPDFOuverture{"NonProtegeSansPDFA", "N", "", "", false, wpdfaOff, wpp40bit},
        CasProtectionPDFOuverture{"AutreLettreLaissePDFA", "X", "", "", false, wpdfaOn, wpp40bit},
        CasProtectionPDFOuverture{"VideCommeNonProtegeSansToucherPDFA", "", "", "", false, wpdfaOn, wpp40bit}),
    kwetest::NomDuCas());

// The same rule seen through the whole opening: the values come from the row of CABINET and the
// fallback password from the registry.
TEST_F(OuvertureCommunBase, LaProtectionDuCabinetArriveALaSortiePDF)
{
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\PDF"),
                        QStringLiteral("MotDePasseProprietairePDF"), QStringLiteral("REGLAGE42"));
    // Written before the opening, which reads the firm's row. The empty password forces the use of
    // the one in the settings.
    ExecuterCommun(QStringLiteral("UPDATE CABINET SET CAB_PROTEGER_PDF = 'P', CAB_MDP_PDF = '' WHERE CAB_CODE = '01'"));
    // All flags are cleared, so the encryption bit found afterwards can only come from the
    // opening.
    OptionsCryptagePDF = 0;
    OuvrirSilencieux();
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("REGLAGE42"));
    EXPECT_NE(OptionsCryptagePDF & wpEncryptFile, 0u);
    EXPECT_EQ(SecuritePDF, wpp128bit);
    EXPECT_FALSE(Journal().contains(QStringLiteral("REGLAGE42"))) << "the password never reaches the log";
}

// ---- The client service's MySQL base ----

class BaseOxaClientOuverture : public ::testing::Test {
protected:
    // The module goes first because it may still hold a connection to the base, then the base
    // itself, and the data layer both rely on is stopped last.
    void TearDown() override
    {
        LibererDataModuleBDDCommun();
        FBase.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    QTemporaryDir FRep;
    std::unique_ptr<kwebases::TBaseConstruite> FBase;
};

// One scenario in three steps on the same module: no server configured, a wrong password, then the
// right account. The failures come first, as a connection already open would be returned as it is.
TEST_F(BaseOxaClientOuverture, SeConnecteAvecLeCompteSystemeOuExpliqueLEchec)
{
    KWE_EXIGER_MARIADB(serveur);
    TKWEEtatDAL::Instance().Demarrer();
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("OXA_CLIENT");
    d.Tables = {{QStringLiteral("SOCIETE"), QStringLiteral("the client service's own base"), QStringLiteral("SOC_CODE"),
                 QStringLiteral("SOC_CODE:T10 SOC_RS:T50")}};
    d.Lignes = {{QStringLiteral("SOCIETE"), {{QStringLiteral("SOC_CODE"), QStringLiteral("S1")},
                                             {QStringLiteral("SOC_RS"), QStringLiteral("Société 1")}}}};
    // The base is built on the server before any connection attempt, so the later failures are due
    // to the settings and not to a missing schema.
    FBase = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::MariaDB, FRep.path(), serveur);
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    try {
        m->_MySQLDataBaseDB_OXA_CLIENT();
        ADD_FAILURE() << "connected without a server";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le nom du serveur MySQL n'est pas configuré  !\r\nPour le paramétrer "
                                              "aller dans Outils / Configuration des applications - Onglet \"OxaClient SQL\""));
    }
    // The spaces around the host and the port are deliberate: the connection below succeeds only
    // if they are tolerated when the setting is split.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral(" %1 : %2 ").arg(serveur.Hote).arg(serveur.Port);
    // The schema name is asked of the built base and not assumed to be "OXA_CLIENT".
    ParametrageCommun().OxaClientSqlBase = FBase->Schema();
    KWEParametre::Ajouter(QStringLiteral("/REPBASE="), FRep.path());
    // A wrong password: the message explains, without the password.
    m->CompteSysteme = {serveur.Utilisateur, QStringLiteral("mauvais-mdp-xyz")};
    try {
        m->_MySQLDataBaseDB_OXA_CLIENT();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const EGestion& e) {
        // Only the first sentence is fixed. The rest is explanation, in which neither the password
        // nor the account name may appear.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur lors de la connexion à la base de données de OxaClient !")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("mauvais-mdp-xyz")));
        EXPECT_FALSE(e.Message().contains(serveur.Utilisateur)) << "nor the account: " << e.Message().toStdString();
    }
    m->CompteSysteme = {serveur.Utilisateur, serveur.MotDePasse};
    TKWEDataBase* base = m->_MySQLDataBaseDB_OXA_CLIENT();
    ASSERT_TRUE(base->Connected());
    EXPECT_EQ(base->DatabaseName(), FBase->Schema());
    auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT SOC_RS FROM SOCIETE"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("SOC_RS"))->AsString(), QStringLiteral("Société 1"));
    // The query is released before its connection is closed below.
    q.reset();
    // A second call returns the same object without reconnecting, so callers may ask for the base
    // each time they need it.
    EXPECT_EQ(m->_MySQLDataBaseDB_OXA_CLIENT(), base) << "kept connected";
    m->FermerCommunMySQL();
    // The pointer is still used after the closing: FermerCommunMySQL disconnects the base object
    // but does not destroy it.
    EXPECT_FALSE(base->Connected());
}



// ---- Closing: the program's UTILISATEUR row goes ----

struct CasFermetureCommun {
    const char* Nom;
    kwebases::TMoteurBase Moteur;
};
// The same closing is checked on both engines, as the row is removed by SQL sent to the common
// base.
KWE_CAS_NOMME(CasFermetureCommun, Nom)

class FermetureCommun : public ::testing::TestWithParam<CasFermetureCommun> {
protected:
    void SetUp() override { KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe")); }
    // The current applications and the executable name are global to the process, so they are
    // reset to keep them from reaching the next test.
    void TearDown() override
    {
        DefinirApplisEnCours(TAppli());
        KWEProgramme::DeclarerNomExecutable(QString());
    }
    // Counts the rows of the current connection name whatever the application, so a row left under
    // another UTI_APPLI would be seen too. The common base must be open.
    static int LignesUtilisateur()
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                      QStringLiteral("SELECT COUNT(*) AS NB FROM UTILISATEUR WHERE UTI_CODE = '%1'")
                                          .arg(TConnexionUtilisateur::NomConnexion()));
        return q->FieldByName(QStringLiteral("NB"))->AsInteger();
    }
};

TEST_P(FermetureCommun, NeLaissePasLaLigneDuProgrammeDansUtilisateur)
{
    // Stays empty for Jet, which needs no server.
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(s);
        // The variable declared by the macro exists only in this block, so it is copied out for
        // the construction of the bases.
        serveur = s;
    }
    kwebases::TBasesCommunesOuvertes bases(GetParam().Moteur, serveur, DescriptionCommunOuverture());
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // Set before the user is connected, since the row is recorded for the application in use.
    DefinirApplisEnCours(TAppli{aCompta});
    TConnexionCommun::ConnecterUtilisateur();
    // An assertion, because finding 0 rows at the end would prove nothing if none had been
    // written.
    ASSERT_EQ(LignesUtilisateur(), 1);
    m->FermerCommun();
    EXPECT_FALSE(m->DatabaseC_COMMUN()->Connected());
    EXPECT_TRUE(ApplisEnCours() == TAppli());
    // The closing disconnected the base, so it is opened again to count. Only the connection is
    // opened, not the common data, so no new user row is written.
    m->DatabaseC_COMMUN()->Open();
    EXPECT_EQ(LignesUtilisateur(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, FermetureCommun,
                         ::testing::Values(CasFermetureCommun{"Jet", kwebases::TMoteurBase::Jet},
                                           CasFermetureCommun{"MariaDB", kwebases::TMoteurBase::MariaDB}),
                         kwetest::NomDuCas());

}   // namespace
