// Rights to the functions of the suite on the fixture's common base, the dossier password prompt
// driven by key events, the opening of dossier bases behind it and the password of dossier files.
#include "environments/U_DroitsFonction.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "platform/jet/DAO.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The common base with the rights of the fixture (without any collaborator when asked), bound to
// the common data module, and the rights tables loaded in memory.
class TCommunDroitsTest {
public:
    // The order matters: the data layer is started, the description is completed before the base
    // is built from it, the base is bound to the common module, and only then are the rights read
    // into memory.
    explicit TCommunDroitsTest(bool SansCollaborateurs = false)
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
        kwebases::AjouterDroitsCommun(d);
        if (SansCollaborateurs)
            kwebases::RetirerCollaborateursCommun(d);
        FCommun = std::make_unique<kwebases::TBaseConstruite>(d, kwebases::TMoteurBase::Jet, FDossier.path());
        FCommun->Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());
        kwebases::TBasesCommunesOuvertes::ChargerDroitsEnMemoire();
    }
    // Undoes the constructor in reverse: the module bound to the base is released before the base,
    // and the data layer stops last.
    ~TCommunDroitsTest()
    {
        LibererDataModuleBDDCommun();
        FCommun.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    QString Dossier() const { return FDossier.path(); }

private:
    // Declared before FCommun so that the folder is deleted after the base whose files it holds.
    QTemporaryDir FDossier;
    std::unique_ptr<kwebases::TBaseConstruite> FCommun;
};

// The last two modes are client access plus something: a /UUID= parameter for the portal, the
// AccesCollabDalvis flag for the web collaborator.
enum class TModeDroitsTest { Cabinet, AccesClient, AccesClientPortail, AccesCollaborateurWeb };
// gtest finds this overload by argument lookup and uses it to print values. The final branch takes
// anything left over, so a new mode needs its own line here.
void PrintTo(TModeDroitsTest m, std::ostream* os)
{
    *os << (m == TModeDroitsTest::Cabinet              ? "Cabinet"
            : m == TModeDroitsTest::AccesClient        ? "AccesClient"
            : m == TModeDroitsTest::AccesClientPortail ? "AccesClientPortail"
                                                       : "AccesCollaborateurWeb");
}

// Erreur stands for an exception, which a plain boolean result could not express.
enum class TDecisionDroitsTest { Refuse, Accorde, Erreur };
void PrintTo(TDecisionDroitsTest d, std::ostream* os)
{
    *os << (d == TDecisionDroitsTest::Refuse ? "Refuse" : d == TDecisionDroitsTest::Accorde ? "Accorde" : "Erreur");
}

// Cabinet is opened on the module beforehand, while Collaborateur, Fonction and Dossier are passed
// to AccesFonction.
struct CasDroitsFonction {
    const char* Nom;
    const char* Collaborateur;
    const char* Fonction;
    const char* Cabinet;   // the open firm
    const char* Dossier;
    TModeDroitsTest Mode;
    bool SansCollaborateurs;
    TDecisionDroitsTest Attendu;
};
KWE_CAS_NOMME(CasDroitsFonction, Nom)

class DroitsFonction : public ::testing::TestWithParam<CasDroitsFonction> {};

TEST_P(DroitsFonction, LaDecisionSuitLeProfilEtLeMode)
{
    const CasDroitsFonction& c = GetParam();
    TCommunDroitsTest commun(c.SansCollaborateurs);
    // Parameters are shared by the whole program; without this, a /UUID= left by one row would
    // change the mode of the next.
    KWEParametre::ToutSupprimer();
    // Each mode other than Cabinet starts from client access to D1; the lines below then add what
    // sets it apart.
    if (c.Mode != TModeDroitsTest::Cabinet)
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    // Assigned in both directions, so the flag is also cleared for the rows that do not want it.
    DataModuleBDDCommun()->AccesCollabDalvis = c.Mode == TModeDroitsTest::AccesCollaborateurWeb;
    if (c.Mode == TModeDroitsTest::AccesClientPortail)
        KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("8f1c2a"));
    DataModuleBDDCommun()->InitialiserCabinet(QString::fromLatin1(c.Cabinet));

    // Kept in a lambda so that the same call serves the error branch and the yes/no branch.
    const auto decider = [&] {
        return AccesFonction(QString::fromLatin1(c.Collaborateur), QString::fromLatin1(c.Fonction),
                             QString::fromLatin1(c.Dossier));
    };
    // Only EGestion is caught. An ordinary return is reported as a failure, and the message must
    // name the collaborator.
    if (c.Attendu == TDecisionDroitsTest::Erreur) {
        try {
            decider();
            ADD_FAILURE() << "no error raised";
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Erreur: collaborateur \"%1\" ne comporte pas de sécurité par défaut !")
                                       .arg(QString::fromLatin1(c.Collaborateur)));
        }
    } else
        EXPECT_EQ(decider(), c.Attendu == TDecisionDroitsTest::Accorde);
}

using ModeDT = TModeDroitsTest;
using DecisionDT = TDecisionDroitsTest;
// Rows work in groups that differ by one condition. For JMARTIN, RSUP is refused without a dossier
// but granted on D2, whose replacement profile also takes CCCC away. An empty collaborator code is
// granted RSUP only when the base holds no collaborator. ZZZZ, absent from the functions, is
// refused even to ADMIN. Under client access a function closed to clients is refused, and a web
// collaborator must pass that test as well as his own profile. TSVG is refused only under /UUID=.
INSTANTIATE_TEST_SUITE_P(
    SurLaBaseCommune, DroitsFonction,
    ::testing::Values(
        CasDroitsFonction{"admi_accorde_sans_ligne_de_securite_fonction", "ADMIN", "RSUP", "01", "", ModeDT::Cabinet, false, DecisionDT::Accorde},
        CasDroitsFonction{"rien_refuse_une_fonction_du_profil", "BLOQUE", "CCCC", "01", "D1", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"ligne_etoile_vaut_pour_un_autre_cabinet", "STAGE", "CCCC", "A", "123", ModeDT::Cabinet, false, DecisionDT::Accorde},
        CasDroitsFonction{"ligne_etoile_ne_donne_que_son_profil", "STAGE", "RSUP", "A", "", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"profil_du_cabinet_pour_un_dossier_sans_ligne", "JMARTIN", "TGED", "01", "D1", ModeDT::Cabinet, false, DecisionDT::Accorde},
        CasDroitsFonction{"remplacement_dse_secu_evo_donne_ses_droits", "JMARTIN", "RSUP", "01", "D2", ModeDT::Cabinet, false, DecisionDT::Accorde},
        CasDroitsFonction{"remplacement_dse_secu_evo_retire_ceux_du_profil", "JMARTIN", "CCCC", "01", "D2", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"sans_dossier_pas_de_remplacement", "JMARTIN", "RSUP", "01", "", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"fonction_absente_de_fonction_refusee_a_admi", "ADMIN", "ZZZZ", "01", "", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"fonction_absente_refusee_sans_collaborateurs", "", "ZZZZ", "01", "", ModeDT::Cabinet, true, DecisionDT::Refuse},
        CasDroitsFonction{"fonction_absente_refusee_en_acces_client", "", "ZZZZ", "01", "", ModeDT::AccesClient, false, DecisionDT::Refuse},
        CasDroitsFonction{"code_vide_accorde_sans_aucun_collaborateur", "", "RSUP", "01", "", ModeDT::Cabinet, true, DecisionDT::Accorde},
        CasDroitsFonction{"code_vide_refuse_avec_des_collaborateurs", "", "RSUP", "01", "", ModeDT::Cabinet, false, DecisionDT::Refuse},
        CasDroitsFonction{"collaborateur_sans_securite", "SANSSECU", "CCCC", "01", "", ModeDT::Cabinet, false, DecisionDT::Erreur},
        CasDroitsFonction{"acces_client_fonction_ouverte", "", "CCCC", "01", "D1", ModeDT::AccesClient, false, DecisionDT::Accorde},
        CasDroitsFonction{"acces_client_fonction_fermee_aux_clients", "", "RSUP", "01", "D1", ModeDT::AccesClient, false, DecisionDT::Refuse},
        CasDroitsFonction{"acces_client_fonction_non_installee", "", "TGED", "01", "D1", ModeDT::AccesClient, false, DecisionDT::Refuse},
        CasDroitsFonction{"tsvg_accorde_hors_portail", "", "TSVG", "01", "D1", ModeDT::AccesClient, false, DecisionDT::Accorde},
        CasDroitsFonction{"tsvg_refuse_sous_uuid", "", "TSVG", "01", "D1", ModeDT::AccesClientPortail, false, DecisionDT::Refuse},
        CasDroitsFonction{"autre_fonction_accordee_sous_uuid", "", "CCCC", "01", "D1", ModeDT::AccesClientPortail, false, DecisionDT::Accorde},
        CasDroitsFonction{"collaborateur_web_selon_son_profil", "JMARTIN", "CCCC", "01", "D1", ModeDT::AccesCollaborateurWeb, false, DecisionDT::Accorde},
        CasDroitsFonction{"collaborateur_web_rien_refuse", "BLOQUE", "CCCC", "01", "D1", ModeDT::AccesCollaborateurWeb, false, DecisionDT::Refuse},
        CasDroitsFonction{"collaborateur_web_fonction_fermee_aux_clients", "ADMIN", "RSUP", "01", "D1", ModeDT::AccesCollaborateurWeb, false, DecisionDT::Refuse}),
    kwetest::NomDuCas());

// Checks the small services around the rights on one common base: function labels, the service
// credential, dossier passwords and the security marker.
TEST(DroitsFonctionServices, LibelleCredentielEtMarqueurDeSecurite)
{
    TCommunDroitsTest commun;
    EXPECT_EQ(LibelleFonction(QStringLiteral("RSUP")), QStringLiteral("Fonction RSUP"));
    // Unknown and empty codes both give an empty label and raise nothing.
    EXPECT_EQ(LibelleFonction(QStringLiteral("ZZZZ")), QString());
    EXPECT_EQ(LibelleFonction(QString()), QString());

    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
    // The credential is returned encrypted, so it is decrypted before the comparison.
    EXPECT_EQ(DecrypterMotDePasse(MotDePasseConnexionService(), 0xA7), QStringLiteral("Julie!"));
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("INCONNU");
    // An unknown collaborator gives an empty credential, not an error.
    EXPECT_EQ(MotDePasseConnexionService(), QString());

    EXPECT_TRUE(DossierAvecMDP(QStringLiteral("01"), QStringLiteral("D5")));
    EXPECT_FALSE(DossierAvecMDP(QStringLiteral("01"), QStringLiteral("D1")));
    EXPECT_EQ(DecrypterMotDePasse(LireMDPDossier(QStringLiteral("01"), QStringLiteral("D5")), 0xA7), QStringLiteral("SECRET"));
    // Surrounding spaces are ignored but case counts. The prompt nevertheless accepts lower case,
    // because it turns the entry to upper case before checking.
    EXPECT_TRUE(VerifierMDPDossier(QStringLiteral("01"), QStringLiteral("D5"), QStringLiteral(" SECRET ")));
    EXPECT_FALSE(VerifierMDPDossier(QStringLiteral("01"), QStringLiteral("D5"), QStringLiteral("secret")));
    // An unknown dossier raises; answering false would make it look like one without a password.
    EXPECT_THROW(DossierAvecMDP(QStringLiteral("01"), QStringLiteral("ZZ")), EGestion);

    // Writing and then updating the marker must leave a single row, which is why the query is
    // stepped once and expected to be at its end.
    EcrireControleSecu(QStringLiteral("DB_C_COMMUN"));
    MettreAJourControleSecu(QStringLiteral("DB_C_COMMUN"));
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"), QStringLiteral("SELECT SOMME FROM CONTROLESECU"));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("SOMME"))->AsString(), QStringLiteral("123456789"));
    q->Next();
    EXPECT_TRUE(q->Eof());
}

// Answers the dossier password boxes that open with the given texts, one per box, typed key by key
// (Echap when the text is "<echap>"), and counts the boxes.
class TSaisiesMotDePasseDossierTest {
public:
    // Build it before the call that prompts: the password box is modal and the timer answers it
    // from within. An empty list means that no box is expected.
    explicit TSaisiesMotDePasseDossierTest(QStringList Textes) : FTextes(std::move(Textes))
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Repondre(); });
        FMinuterie.start(20);
    }
    int Boites = 0;
    QStringList Titres;
    // Per box: its width leaves room for the whole title in bold and the title bar's buttons.
    QList<bool> TitresEntiers;

private:
    // Deals with one box per tick. It reads the box's title and width first, since the key press
    // at the end closes it.
    void Repondre()
    {
        auto* boite = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // The object name singles out the password prompt, so error boxes shown between attempts
        // are left to RepondeurBoites.
        if (!boite || boite->objectName() != QStringLiteral("SaisieMotDePasseDossier") || !boite->isVisible())
            return;
        ++Boites;
        Titres << boite->windowTitle();
        QFont gras = boite->font();
        gras.setBold(true);
        // The 100 pixels stand for the title bar's buttons: a title 300 pixels wide in bold needs
        // a box of at least 400.
        TitresEntiers << (boite->width() >= QFontMetrics(gras).horizontalAdvance(boite->windowTitle()) + 100);
        auto* champ = boite->findChild<QLineEdit*>();
        // Once the texts run out the box is escaped, so an unexpected prompt ends the call and
        // shows in the count instead of blocking the test.
        const QString texte = FTextes.isEmpty() ? QStringLiteral("<echap>") : FTextes.takeFirst();
        if (texte == QStringLiteral("<echap>")) {
            QTest::keyClick(champ, Qt::Key_Escape);
            return;
        }
        // The typed text must be masked on screen.
        EXPECT_EQ(champ->echoMode(), QLineEdit::Password);
        QTest::keyClicks(champ, texte);
        QTest::keyClick(champ, Qt::Key_Return);
    }
    QStringList FTextes;
    QTimer FMinuterie;
};

// The stored password is in upper case, yet typing it in lower case opens the dossier at the first
// box.
TEST(SaisieMotDePasseDossier, UneSaisieEnMinusculesOuvreLeDossier)
{
    TCommunDroitsTest commun;
    TSaisiesMotDePasseDossierTest saisies({QStringLiteral("secret")});
    EXPECT_TRUE(SaisirMotDePasseDossier(QStringLiteral("01"), QStringLiteral("D5")));
    EXPECT_EQ(saisies.Boites, 1);
    EXPECT_EQ(saisies.Titres.value(0), QStringLiteral("Dossier : \"D5\" ") + NomDossier(QStringLiteral("01"), QStringLiteral("D5")));
    EXPECT_EQ(saisies.TitresEntiers, QList<bool>{true});
    // An unlocked dossier is remembered as firm, dossier and upper-cased password joined by "¤".
    // Later openings look for this entry before asking.
    EXPECT_TRUE(DossiersDeverrouilles().contains(QStringLiteral("01¤D5¤SECRET")));
}

// Covers the two ways of not getting in: three wrong entries, each followed by a message, and
// Escape, which ends at once without one.
TEST(SaisieMotDePasseDossier, TroisEchecsRefusentEtEchapAbandonne)
{
    TCommunDroitsTest commun;
    {
        kwetest::RepondeurBoites repondeur;
        // The second text is one letter short and the third one letter too long, so neither a
        // prefix nor an extension of the password may pass.
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("faux"), QStringLiteral("SECRE"), QStringLiteral("secrets")});
        EXPECT_FALSE(SaisirMotDePasseDossier(QStringLiteral("01"), QStringLiteral("D5")));
        EXPECT_EQ(saisies.Boites, 3);
        EXPECT_EQ(repondeur.Messages, QStringList(3, QStringLiteral("Mot de passe incorrect !  3 essais maximum !")));
    }
    {
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("<echap>")});
        EXPECT_FALSE(SaisirMotDePasseDossier(QStringLiteral("01"), QStringLiteral("D5")));
        EXPECT_EQ(saisies.Boites, 1);
    }
    // Neither failing nor cancelling may leave an entry that would unlock the dossier later.
    EXPECT_TRUE(DossiersDeverrouilles().filter(QStringLiteral("D5")).isEmpty());
    try {
        // An unknown dossier raises whatever the password; the message joins both codes, giving
        // 01ZZ.
        VerifierMDPDossier(QStringLiteral("01"), QStringLiteral("ZZ"), QStringLiteral("X"));
        ADD_FAILURE() << "no error raised";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dossier \"%1\" non trouvé !").arg(ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("ZZ"))));
    }
}

// A common base with rights, a dossier accounting base of 01/D1 and one of 01/D5 on files, their
// structure in the common folder's "Base", accounting running.
class OuvertureBaseDossier : public ::testing::Test {
protected:
    // Redirects the user folders first, then resets the program-wide settings, and only afterwards
    // builds the common base and the two dossier bases, which depend on them.
    void SetUp() override
    {
        ASSERT_TRUE(FRacine.isValid());
        // Both variables point into the temporary folder, so nothing is read from or written to
        // the real user's home.
        qputenv("XDG_DATA_HOME", (FRacine.path() + QStringLiteral("/donnees")).toLocal8Bit());
        qputenv("HOME", FRacine.path().toLocal8Bit());
        KWEParametre::ToutSupprimer();
        ViderParametrageCommun();
        ParametrageCommun().RepCommun = FRacine.path() + QStringLiteral("/Commun");
        DefinirApplisEnCours(TAppli{aCompta});
        // The folder has to exist before the structure file is written into it further down.
        QDir().mkpath(ParametrageCommun().RepCommun + QStringLiteral("/Base"));
        FCommun = std::make_unique<TCommunDroitsTest>();
        InitialiserKWEBdd();
        // D1 has no password and D5 has one, which gives the tests one dossier of each kind.
        for (const char* dos : {"D1", "D5"}) {
            const QString dossier = FRacine.path() + QStringLiteral("/Compta/01") + QString::fromLatin1(dos);
            QDir().mkpath(dossier);
            FConstruites.push_back(std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionComptaDossier(),
                                                                               kwebases::TMoteurBase::Jet, dossier));
        }
        kwetest::WriteFile(ParametrageCommun().RepCommun + QStringLiteral("/Base/DB_D_COMPTA.STRUCT"),
                           kwebases::StructureBase(kwebases::DescriptionComptaDossier()));
        // The same logical name as the structure file written above, DB_D_COMPTA.
        FBase.SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    }
    // FBase is closed before the objects that built its files are destroyed, and the common base
    // goes last.
    void TearDown() override
    {
        FBase.Close();
        FConstruites.clear();
        FCommun.reset();
    }
    // Must follow the folders made in SetUp: D5 gives Compta/01D5/D_COMPTA.MDB under the root.
    QString Fichier(const char* Dos) const
    {
        return FRacine.path() + QStringLiteral("/Compta/01") + QString::fromLatin1(Dos) + QStringLiteral("/D_COMPTA.MDB");
    }
    // Returns the password the open engine really uses. With no engine, or one of another type, it
    // returns a marker text and not an empty string, so a comparison with "no password" cannot
    // pass by accident.
    QString MotDePasseFichier() const
    {
        auto* jet = dynamic_cast<TKWEMoteurJet*>(FBase.Moteur());
        return jet ? jet->MotDePasse() : QStringLiteral("<pas de moteur Jet>");
    }

    // The first member, hence the last destroyed: the folder outlives the bases inside it.
    QTemporaryDir FRacine;
    std::unique_ptr<TCommunDroitsTest> FCommun;
    std::vector<std::unique_ptr<kwebases::TBaseConstruite>> FConstruites;
    TKWEDataBase FBase;
};

// The responder has no text, so a prompt would be escaped and counted; zero boxes proves that none
// opened.
TEST_F(OuvertureBaseDossier, UnDossierSansMotDePasseSOuvreSansSaisieNiMotDePasseDeFichier)
{
    TSaisiesMotDePasseDossierTest saisies({});
    EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D1"), &FBase, Fichier("D1"), false));
    EXPECT_EQ(saisies.Boites, 0);
    EXPECT_TRUE(FBase.Connected());
    EXPECT_EQ(MotDePasseFichier(), QString());
}

// The blocks build on each other: three failures, then a success that unlocks the dossier, then a
// silent opening, then an entry that no longer matches. Changing their order changes what each one
// proves.
TEST_F(OuvertureBaseDossier, UnDossierProtegeDemandeSonMotDePasseUneFoisParExecution)
{
    {
        kwetest::RepondeurBoites repondeur;
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        EXPECT_FALSE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        // A refusal leaves the base untouched: not connected, and with no engine attached.
        EXPECT_FALSE(FBase.Connected());
        EXPECT_EQ(FBase.Moteur(), nullptr);
    }
    {
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("Secret")});
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        EXPECT_EQ(saisies.Boites, 1);
        EXPECT_TRUE(FBase.Connected());
        // The dossier password typed by the user is not the file's password. The file is opened
        // with the common one returned by MotDePasseBaseDossier.
        EXPECT_EQ(MotDePasseFichier(), MotDePasseBaseDossier());
        FBase.Close();
    }
    {
        TSaisiesMotDePasseDossierTest saisies({});
        // The entry left by the previous block is enough; the dossier is not asked for again in
        // the same run.
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        EXPECT_EQ(saisies.Boites, 0);
        FBase.Close();
    }
    // The password was changed meanwhile.
    DossiersDeverrouilles() = QStringList{QStringLiteral("01¤D5¤ANCIEN")};
    // A remembered password that no longer matches raises an error instead of prompting again.
    try {
        InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false);
        ADD_FAILURE() << "no error raised";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur \"Sécurité Dossier\" : mot de passe invalide !"));
    }
}

// Checks where the file password comes from, then that using it leaves no trace in the log.
TEST_F(OuvertureBaseDossier, LeMotDePasseDesFichiersEstUnReglageQuiNAtteintPasLeJournal)
{
    // Both registry hives are redirected to the temporary folder before the first read, so the
    // settings start empty and the machine's own are left alone.
    qputenv("KWE_REGISTRE", (FRacine.path() + QStringLiteral("/hkcu")).toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", (FRacine.path() + QStringLiteral("/hklm")).toLocal8Bit());
    KWELog::CreerFichierLog(FRacine.path(), QStringLiteral("droits.rpt"));
    // Logging is on before the password is read or used, so anything written about it would be in
    // the file checked below.
    KWELog::Activer();
    // With nothing in either hive the built-in default applies; the machine value then replaces
    // it.
    EXPECT_EQ(MotDePasseBaseDossier(), QStringLiteral("QWZPLT5820"));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\MERIL-TASKA\\Global"),
                        QStringLiteral("MotDePasseBaseDossier"), QStringLiteral("Machine77"));
    EXPECT_EQ(MotDePasseBaseDossier(), QStringLiteral("Machine77"));
    // The user hive is filled while the machine value is still there, so the opening below shows
    // that the user's value wins.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global"),
                        QStringLiteral("MotDePasseBaseDossier"), QStringLiteral("Utilisateur42"));

    // Unlocks D5 beforehand, since this test has no responder for the password box.
    DossiersDeverrouilles() = QStringList{QStringLiteral("01¤D5¤SECRET")};
    EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
    EXPECT_EQ(MotDePasseFichier(), QStringLiteral("Utilisateur42"));
    FBase.Close();
    const QString journal = QString::fromUtf8(kwetest::ReadFile(FRacine.path() + QStringLiteral("/droits.rpt")));
    // Without this check an empty log would satisfy the two that follow.
    EXPECT_FALSE(journal.isEmpty());
    EXPECT_FALSE(journal.contains(QStringLiteral("Utilisateur42")));
    EXPECT_FALSE(journal.contains(QStringLiteral("QWZPLT5820")));
}

// Each case sets one condition that should suppress the prompt: three executable names, one
// parameter and client access. The protected file must still open with its own password.
TEST_F(OuvertureBaseDossier, LesProgrammesSansSaisieOuvrentUnDossierProtegeSansDemander)
{
    const struct {
        const char* Nom;
        std::function<void()> Preparer;
    } cas[] = {{"export", [] { KWEProgramme::DeclarerNomExecutable(QStringLiteral("PymExport.exe")); }},
               {"interrogation", [] { KWEProgramme::DeclarerNomExecutable(QStringLiteral("pyminterrogl.exe")); }},
               {"serveur_transfert", [] { KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymserveurtrf.exe")); }},
               {"interro_gl", [] { KWEParametre::Ajouter(QStringLiteral("/INTERRO_GL")); }},
               {"acces_client", [] { DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D5")); }}};
    for (const auto& c : cas) {
        // Every condition is cleared before each case, with an executable name that is not among
        // the exempt ones; otherwise an earlier case could suppress the prompt for a later one.
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("compta.exe"));
        KWEParametre::ToutSupprimer();
        DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
        c.Preparer();
        TSaisiesMotDePasseDossierTest saisies({});
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false)) << c.Nom;
        EXPECT_EQ(saisies.Boites, 0) << c.Nom;
        EXPECT_EQ(MotDePasseFichier(), MotDePasseBaseDossier()) << c.Nom;
        // Opening without a prompt must not count as unlocking: the dossier stays locked for
        // programs that do ask.
        EXPECT_TRUE(DossiersDeverrouilles().isEmpty()) << c.Nom;
        FBase.Close();
    }
}

// A collaborator reaching the client company's web accounting is in client-access mode too, but
// is no client: a protected dossier asks for its password, once; Cancel binds nothing.
TEST_F(OuvertureBaseDossier, LAccesWebDUnCollaborateurDemandeLeMotDePasseDuDossier)
{
    // Client access alone would suppress the prompt. The flag set next is what brings it back.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D5"));
    DataModuleBDDCommun()->AccesCollabDalvis = true;
    {
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("<echap>")});
        EXPECT_FALSE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        EXPECT_EQ(saisies.Boites, 1);
        EXPECT_FALSE(FBase.Connected());
        // Escape leaves the base without an engine, so the next block starts from a base that was
        // never opened.
        EXPECT_EQ(FBase.Moteur(), nullptr);
    }
    {
        TSaisiesMotDePasseDossierTest saisies({QStringLiteral("secret")});
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        EXPECT_EQ(saisies.Boites, 1);
        EXPECT_TRUE(FBase.Connected());
        FBase.Close();
    }
    {
        TSaisiesMotDePasseDossierTest saisies({});
        EXPECT_TRUE(InitBDDDossier(QStringLiteral("01"), QStringLiteral("D5"), &FBase, Fichier("D5"), false));
        // The password typed in the previous block is remembered in this mode too.
        EXPECT_EQ(saisies.Boites, 0);
        FBase.Close();
    }
    // These flags and the unlocked list live outside the test, so they are put back by hand.
    DataModuleBDDCommun()->AccesCollabDalvis = false;
    DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
    DossiersDeverrouilles().clear();
}

// Empty codes and an unknown dossier must each raise their own message. The file passed is a valid
// one, so the refusal can come only from the codes.
TEST_F(OuvertureBaseDossier, LesCodesVidesEtUnDossierInconnuSontRefuses)
{
    const struct {
        const char *Cab, *Dos, *Message;
    } cas[] = {{"", "D1", "Erreur \"Sécurité Dossier\" : code cabinet non renseigné !"},
               {"01", "", "Erreur \"Sécurité Dossier\" : code dossier non renseigné !"},
               {"01", "ZZ", "Dossier \"01ZZ\" non trouvé !"}};
    for (const auto& c : cas) {
        try {
            InitBDDDossier(QString::fromLatin1(c.Cab), QString::fromLatin1(c.Dos), &FBase, Fichier("D1"), false);
            ADD_FAILURE() << c.Message;
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
    // Done after the loop, because recognising ZZ as unknown needs the common base open. Codes
    // that are otherwise valid must then be refused.
    DataModuleBDDCommun()->DatabaseC_COMMUN()->Close();
    try {
        InitBDDDossier(QStringLiteral("01"), QStringLiteral("D1"), &FBase, Fichier("D1"), false);
        ADD_FAILURE() << "no error raised";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur \"Sécurité Dossier\" : les communs ne sont pas ouverts !"));
    }
    // None of the refused calls may have opened the base.
    EXPECT_FALSE(FBase.Connected());
}

// Works directly on a file: sets a password, removes it, then makes the engine refuse the change.
TEST(MotDePasseBaseDossier, PoseRetireEtRefusLeve)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("D_COMPTA.MDB"));
    // The handle is released at once, so the file is closed before its password is changed.
    TDAODBEngine::CreateDatabase(fichier).reset();
    // Opens and closes in one go, so the absence of an exception is the whole result.
    const auto ouvrir = [&](const QString& Mdp) {
        TDAODBEngine::OpenDatabase(fichier, false, true, QStringLiteral("MS ACCESS;PWD=") + Mdp).reset();
    };

    // A new password that is not empty turns protection on, and the file then opens with
    // MotDePasseBaseDossier, not with the text given here.
    ChangerMotDePasseBase(fichier, QString(), QStringLiteral("NOUVEAU"));
    EXPECT_ANY_THROW(ouvrir(QString()));
    EXPECT_NO_THROW(ouvrir(MotDePasseBaseDossier()));
    EXPECT_EQ(MotDePasseBaseDossier(), QStringLiteral("QWZPLT5820"));

    // An empty new password takes the protection off, after which the file opens without one.
    ChangerMotDePasseBase(fichier, QStringLiteral("ANCIEN"), QString());
    EXPECT_NO_THROW(ouvrir(QString()));

    // The engine refuses the change (a rule of the file forbids it): the refusal reaches the caller
    // and the file keeps no password.
    TJetBase::Ouvrir(fichier, QString(), false, false)
        ->ExecuterSQLite(QStringLiteral("CREATE TRIGGER refus_mot_de_passe BEFORE INSERT ON MSysProprietes "
                                        "BEGIN SELECT RAISE(ABORT, 'modification interdite'); END"));
    // The message must carry both the fixed prefix and the engine's own reason, so the caller
    // learns why the change failed.
    try {
        ChangerMotDePasseBase(fichier, QString(), QStringLiteral("NOUVEAU"));
        ADD_FAILURE() << "no error raised";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur changement du mot de passe : "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("modification interdite"))) << e.Message().toStdString();
    }
    // The failed change must not leave the file half protected: it still opens without a password.
    EXPECT_NO_THROW(ouvrir(QString()));
}

}   // namespace
