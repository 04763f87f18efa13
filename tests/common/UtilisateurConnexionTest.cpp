// The connection rows of the common base and of the open dossier on each engine: the connection
// name, the 135-second presence window on the server's clock, the heartbeat, the disconnection
// of accounting, the client-company warning and a failing presence query.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_Utilisateur.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One row of the connection-name table: the three inputs of NomConnexionDe and the name they must
// give.
struct CasNomConnexion {
    const char* Nom;
    bool AccesClient;
    QString Ordinateur;
    QString Utilisateur;
    QString Attendu;
};
KWE_CAS_NOMME(CasNomConnexion, Nom)

const CasNomConnexion KCasNomConnexion[] = {
    {"ordinateur_de_vingt_caracteres", false, QStringLiteral("ABCDEFGHIJKLMNOPQRST"), QStringLiteral("paul"),
     QStringLiteral("ABCDEFGHIJKLMNO@paul")},
    {"coupe_a_trente", false, QStringLiteral("POSTE1"), QStringLiteral("utilisateur-au-nom-tres-long-encore"),
     QStringLiteral("POSTE1@utilisateur-au-nom-tres")},
    {"coupe_puis_blancs_retires", false, QStringLiteral("POSTE1"), QStringLiteral("utilisateur-au-nom-tre  suite"),
     QStringLiteral("POSTE1@utilisateur-au-nom-tre")},
    {"acces_client", true, QStringLiteral("POSTE1"), QStringLiteral("marie"), QStringLiteral("#AC@marie")},
};

// The computer name is cut to 15 characters, then the whole name to 30, then trailing blanks go.
// "POSTE1@" takes 7 characters, which leaves 23 for the user: "utilisateur-au-nom-tres" fits
// exactly. With "utilisateur-au-nom-tre  suite" the thirtieth character is a blank, so 29 remain.
// In client access "#AC" takes the place of the computer.
class NomConnexionRegles : public ::testing::TestWithParam<CasNomConnexion> {};

struct CasMoteurConnexion {
    kwebases::TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasMoteurConnexion, Nom)

class ConnexionUtilisateurMoteurs : public ::testing::TestWithParam<CasMoteurConnexion> {
protected:
    // Prepares the bases again before each test and resets the executable name and the running
    // applications. Both are process-wide, and the last test changes them, so no test may count on
    // what the previous one left.
    void SetUp() override
    {
        if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
            // The macro introduces s in this block only, so it is copied to the member that
            // outlives it. On Jet the member stays empty.
            KWE_EXIGER_MARIADB(s);
            FServeurConnexion = s;
        }
        FBasesConnexion = std::make_unique<kwebases::TBasesCommunesOuvertes>(GetParam().Moteur, FServeurConnexion);
        // The error log goes to a temporary folder, which also receives what the failing presence
        // query may write.
        KWELog::CreerFichierLog(FJournalConnexion.path(), QStringLiteral("erreurs_connexion.rpt"));
        KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
        DefinirApplisEnCours(TAppli{aCompta});
    }
    void TearDown() override { FBasesConnexion.reset(); }

    // Returns the rows as text, the columns joined by "/". Colonnes serves for the selection, for
    // the sort and for the split, so several columns must be separated by a comma and exactly one
    // space: "UTI_CODE, UTI_APPLI" gives "name/P". The sort makes the result independent of the
    // insertion order.
    static QStringList LignesConnexion(const QString& Base, const QString& Colonnes)
    {
        auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT %1 FROM UTILISATEUR ORDER BY %1").arg(Colonnes));
        QStringList r;
        // The request comes back already open on its first row, so the loop starts by testing for
        // the end.
        for (; !q->Eof(); q->Next()) {
            QStringList l;
            for (const QString& c : Colonnes.split(QStringLiteral(", ")))
                l << q->FieldByName(c)->AsString();
            r << l.join(QLatin1Char('/'));
        }
        return r;
    }
    // A row of the dossier whose time is Age seconds before the server's clock, written at the
    // start of a second so that the query that follows runs within that same second.
    void LigneAgeeConnexion(const QString& Nom, int Age) const
    {
        // Waits for the first 300 milliseconds of a second, which leaves about 700 for the
        // insertion and the check. Over a second boundary, a row written at 135 seconds would be
        // read at 136.
        while (QTime::currentTime().msec() > 300)
            QThread::msleep(20);
        // Jet counts dates in days, so the age is divided by 86400: 135 seconds make 0.0015625
        // day. Seventeen significant digits carry a double into text without loss, which matters
        // when one second decides the result.
        const QString quand = GetParam().Moteur == kwebases::TMoteurBase::MariaDB
                                  ? QStringLiteral("NOW() - INTERVAL %1 SECOND").arg(Age)
                                  : QStringLiteral("NOW() - %1").arg(QString::number(Age / 86400.0, 'g', 17));
        // The time is an expression that the engine must evaluate on its own clock, so it is part
        // of the SQL text. The name is a plain value and is bound as a parameter.
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                      QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES (:UTI_CODE, %1)").arg(quand),
                                      false, true, false, true);
        q->ParamByName(QStringLiteral("UTI_CODE")).SetAsString(Nom);
        q->ExecSQL();
    }

    // Members are destroyed in reverse order, so the bases go before the server they run on, and
    // the log folder goes last.
    QTemporaryDir FJournalConnexion;
    std::optional<kwetest::TServeurMariaDB> FServeurConnexion;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBasesConnexion;
};

}   // namespace

TEST_P(NomConnexionRegles, DonneLeNomAttendu)
{
    const CasNomConnexion& c = GetParam();
    EXPECT_EQ(TConnexionUtilisateur::NomConnexionDe(c.AccesClient, c.Ordinateur, c.Utilisateur), c.Attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, NomConnexionRegles, ::testing::ValuesIn(KCasNomConnexion), kwetest::NomDuCas());

// Two words give one initial each. A single word gives no first name and its first two letters as
// the name, and an empty text gives two empty parts. A label is cut only beyond 40 characters: 41
// become 40 plus "...", while 40 stay whole.
TEST(InfosUtilisateurConnexion, LesInitialesEtLeLibelleDeLEnvironnement)
{
    const TKWEInfosUtilisateur deux = TConnexionUtilisateur::InitialesDe(QStringLiteral("Jean Dupont"));
    EXPECT_EQ(deux.Prenom + QLatin1Char('/') + deux.Nom, QStringLiteral("J/D"));
    const TKWEInfosUtilisateur un = TConnexionUtilisateur::InitialesDe(QStringLiteral("Martin"));
    EXPECT_EQ(un.Prenom + QLatin1Char('/') + un.Nom, QStringLiteral("/Ma"));
    const TKWEInfosUtilisateur vide = TConnexionUtilisateur::InitialesDe(QString());
    EXPECT_EQ(vide.Prenom + QLatin1Char('/') + vide.Nom, QStringLiteral("/"));
    EXPECT_EQ(TConnexionUtilisateur::LibelleConfigUtilisateur(QString(41, QLatin1Char('x'))),
              QString(40, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(TConnexionUtilisateur::LibelleConfigUtilisateur(QString(40, QLatin1Char('x'))), QString(40, QLatin1Char('x')));
}

// The bound is inclusive: a row aged exactly 135 seconds still counts as present.
TEST_P(ConnexionUtilisateurMoteurs, UneLigneDeCentTrenteCinqSecondesCompteEtPasCentTrenteSix)
{
    for (const auto& [age, attendu] : {std::pair{135, true}, std::pair{136, false}}) {
        // The row of the previous pass has to go, or the 135-second one could still count when 136
        // is checked.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM UTILISATEUR"));
        LigneAgeeConnexion(QStringLiteral("AUTRE@poste"), age);
        EXPECT_EQ(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), false, true), attendu)
            << age;
        // Each name is preceded by a line break, so the text can directly follow the colon of the
        // warning.
        EXPECT_EQ(TConnexionDossier::UtilisateursConnectes(), attendu ? QStringLiteral("\r\nAUTRE@poste") : QString()) << age;
    }
}

TEST_P(ConnexionUtilisateurMoteurs, LeBattementInserePuisMetAJour)
{
    const QString nom = TConnexionUtilisateur::NomConnexion();
    // At 600 seconds the row is far outside the window, so it can count again only if the
    // heartbeat renews its time. The single row expected below shows that it was updated and not
    // doubled.
    LigneAgeeConnexion(nom, 600);
    TConnexionDossier::MAJConnexion();
    ASSERT_EQ(LignesConnexion(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UTI_CODE")), QStringList{nom});
    // Refreshed: the row now counts when oneself is counted.
    EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), true, true));
    // With the row gone the heartbeat has nothing to update and must insert it.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM UTILISATEUR"));
    EXPECT_FALSE(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), true, true));
    TConnexionDossier::MAJConnexion();
    EXPECT_EQ(LignesConnexion(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UTI_CODE")), QStringList{nom});
    EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), true, true));
    // Oneself alone is nobody else.
    EXPECT_FALSE(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), false, true));
    // Leaving the dossier removes one's own row at once, without waiting for the window to run
    // out.
    TConnexionDossier::DeConnecterUtilisateur();
    EXPECT_TRUE(LignesConnexion(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UTI_CODE")).isEmpty());
}

// With only "#AC@" users present the warning is general and gives no name. As soon as a
// collaborator is there too, the other wording is used and lists that collaborator without the
// client user.
TEST_P(ConnexionUtilisateurMoteurs, SeulsDesUtilisateursEntrepriseDonnentLAvertissementNorvik)
{
    // Ten seconds lie well inside the window, even with the waits in LigneAgeeConnexion.
    LigneAgeeConnexion(QStringLiteral("#AC@client"), 10);
    {
        // Each block has its own responder, so the second list does not contain the first message.
        // The boxes appear because the first argument of the check is true here; the other tests
        // pass false.
        kwetest::RepondeurBoites boites;
        EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(true, true, QString(), QString(), false, true));
        EXPECT_EQ(boites.Messages,
                  QStringList{QStringLiteral("Un ou plusieurs utilisateurs Norvik sont actuellement connectés sur ce dossier")});
    }
    // The client row is the only one so far, and it is enough for a positive answer.
    EXPECT_TRUE(TConnexionDossier::RecupererUtilisateursEntrepriseConnecte());
    LigneAgeeConnexion(QStringLiteral("AUTRE@poste"), 10);
    {
        kwetest::RepondeurBoites boites;
        EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(true, true, QString(), QString(), false, true));
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Un ou plusieurs collaborateurs sont actuellement connectés "
                                                              "sur ce dossier :\r\nAUTRE@poste")});
    }
    // A name with the prefix but not directly followed by "@" is no client-company user.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM UTILISATEUR"));
    LigneAgeeConnexion(QStringLiteral("#ACX@poste"), 10);
    EXPECT_FALSE(TConnexionDossier::RecupererUtilisateursEntrepriseConnecte());
}

// The limit of twelve hours lies between the two rows: 46805 seconds is purged, 39600 is kept.
TEST_P(ConnexionUtilisateurMoteurs, LaConnexionAuDossierPurgeLesLignesDePlusDeDouzeHeures)
{
    LigneAgeeConnexion(QStringLiteral("ANCIEN@poste"), 13 * 3600 + 5);
    LigneAgeeConnexion(QStringLiteral("RECENT@poste"), 11 * 3600);
    const QString nom = TConnexionUtilisateur::NomConnexion();
    TConnexionDossier::ConnecterUtilisateur();
    // The second call must find the existing row; the comparison below would show a duplicate.
    TConnexionDossier::ConnecterUtilisateur();
    QStringList attendu{QStringLiteral("RECENT@poste"), nom};
    // The connection name depends on the machine and the user, so its place among the sorted rows
    // is not known in advance.
    attendu.sort();
    EXPECT_EQ(LignesConnexion(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UTI_CODE")), attendu);
    // This list is wider than the presence check: RECENT is eleven hours old, far beyond 135
    // seconds, and is still there. One's own name is left out.
    EXPECT_EQ(TConnexionDossier::RecupererListeUtilisateursConnectes(), QStringList{QStringLiteral("RECENT@poste=1")});
}

TEST_P(ConnexionUtilisateurMoteurs, LesInfosDuCollaborateurViennentDeSonLibelle)
{
    // The code leads to a label of two words, which gives one initial each, as InitialesDe does.
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
    TKWEInfosUtilisateur infos = TConnexionUtilisateur::RecupererInfosUtilisateur();
    EXPECT_EQ(infos.CodeCollaborateur + QLatin1Char('/') + infos.Prenom + QLatin1Char('/') + infos.Nom,
              QStringLiteral("JMARTIN/J/M"));
    // A code that is not found falls back on CodeDosProdDeOxaClient. "PROD42" is a single word, so
    // the first name is empty and the name is "PR".
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("INCONNU");
    DataModuleBDDCommun()->CodeDosProdDeOxaClient = QStringLiteral("PROD42");
    infos = TConnexionUtilisateur::RecupererInfosUtilisateur();
    EXPECT_EQ(infos.Prenom + QLatin1Char('/') + infos.Nom, QStringLiteral("/PR"));
}

// Without its table the query fails, and the answer is true: when presence cannot be read, the
// dossier counts as occupied and not as empty.
TEST_P(ConnexionUtilisateurMoteurs, UneRequeteDePresenceEnEchecCompteCommeQuelquUn)
{
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DROP TABLE UTILISATEUR"));
    EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(false, true, QString(), QString(), false, true));
}

TEST_P(ConnexionUtilisateurMoteurs, LaDeconnexionDeLaComptabiliteRetireLesLignesCEtO)
{
    const QString nom = TConnexionUtilisateur::NomConnexion();
    TConnexionCommun::ConnexionUtilisateur(aCompta);
    // Registering the same application twice leaves one row; three rows are expected from four
    // calls.
    TConnexionCommun::ConnexionUtilisateur(aCompta);
    TConnexionCommun::ConnexionUtilisateur(aORI);
    TConnexionCommun::ConnexionUtilisateur(aPaie);
    EXPECT_EQ(LignesConnexion(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UTI_APPLI")),
              (QStringList{QStringLiteral("C"), QStringLiteral("O"), QStringLiteral("P")}));
    // Disconnecting an application that has no row leaves the others untouched.
    TConnexionCommun::DeconnexionUtilisateur(aImmo);
    EXPECT_EQ(LignesConnexion(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UTI_APPLI")).size(), 3);
    // Leaving accounting takes the "O" row with the "C" row, although aORI was registered by a
    // call of its own. Payroll keeps its row.
    TConnexionCommun::DeconnexionUtilisateur(aCompta);
    EXPECT_EQ(LignesConnexion(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UTI_CODE, UTI_APPLI")),
              QStringList{nom + QStringLiteral("/P")});
}

TEST_P(ConnexionUtilisateurMoteurs, SeulsLaComptabiliteEtLaPaieSInscriventDansLeCommun)
{
    // A lambda and not a stored list, so each check reads the table again.
    const auto lignes = [] { return LignesConnexion(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UTI_APPLI")); };
    // Only the executable name changes here. Accounting is still the running application set by
    // SetUp, and that alone does not register anyone.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("autre.exe"));
    TConnexionCommun::ConnecterUtilisateur();
    EXPECT_TRUE(lignes().isEmpty());
    // Payroll with accounting running registers nothing; payroll alone registers "P".
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pympaie.exe"));
    DefinirApplisEnCours(TAppli{aCompta, aPaie});
    TConnexionCommun::ConnecterUtilisateur();
    EXPECT_TRUE(lignes().isEmpty());
    // The executable stays the same and accounting leaves the running set, so the row that appears
    // is due to that change.
    DefinirApplisEnCours(TAppli{aPaie});
    TConnexionCommun::ConnecterUtilisateur();
    EXPECT_EQ(lignes(), QStringList{QStringLiteral("P")});
    TConnexionCommun::DeConnecterUtilisateur();
    EXPECT_TRUE(lignes().isEmpty());
    // Client-access mode: a "#AC@" name that never writes into the common base.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    // The running set now holds only aORI, yet the row expected at the end is "C", the letter for
    // the accounting executable.
    DefinirApplisEnCours(TAppli{aORI});
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    EXPECT_TRUE(TConnexionUtilisateur::NomConnexion().startsWith(QStringLiteral("#AC@")));
    TConnexionCommun::ConnecterUtilisateur();
    EXPECT_TRUE(lignes().isEmpty());
    // The mode is kept in the shared data module, so it is switched off again. The same connection
    // call then writes its row, which shows that the mode alone had held it back.
    DataModuleBDDCommun()->DefinirModeAccesClient(false, QString());
    TConnexionCommun::ConnecterUtilisateur();
    EXPECT_EQ(lignes(), QStringList{QStringLiteral("C")});
}

// Each engine test runs once per value, and only the second one asks for a MariaDB server.
INSTANTIATE_TEST_SUITE_P(Moteurs, ConnexionUtilisateurMoteurs,
                         ::testing::Values(CasMoteurConnexion{kwebases::TMoteurBase::Jet, "jet"},
                                           CasMoteurConnexion{kwebases::TMoteurBase::MariaDB, "mariadb"}),
                         kwetest::NomDuCas());
