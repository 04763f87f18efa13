// The connected collaborator's identity when the open firm works with the client service: taken
// from the service's connection when its MySQL server is reachable and the connection succeeds,
// otherwise the initials of the collaborator's label in the common table COLLABORATEUR.
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion.h"
#include "common/U_Utilisateur.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A connection dialogue with a fixed answer to each question, writing the calls in a journal.
class TConnexionInfosUtilisateurDouble : public TIConnexionFactice {
public:
    // Journal is kept by reference and not copied, so the list passed in must outlive the double;
    // the fixture passes its own member.
    TConnexionInfosUtilisateurDouble(QStringList& Journal, bool Accessible, bool Connecte, QString Photo)
        : FJournal(Journal), FAccessible(Accessible), FConnecte(Connecte), FPhoto(std::move(Photo))
    {
    }
    bool GetCollaborateur(TKWECollaborateurOxa& Collaborateur) override
    {
        FJournal << QStringLiteral("GetCollaborateur");
        Collaborateur = {QStringLiteral("JMARTIN"), QStringLiteral("Julie"), QStringLiteral("Martin"),
                         QStringLiteral("julie.martin@cabinet.test"), QStringLiteral("Associée"),
                         QStringLiteral("04 00 00 00 01")};
        return true;
    }
    // Returns the configured path whether or not a file exists there, which lets a case offer a
    // photo that cannot be found.
    QString RecupererPhotoCollaborateur() override
    {
        FJournal << QStringLiteral("RecupererPhotoCollaborateur");
        return FPhoto;
    }
    bool Connecter() override
    {
        FJournal << QStringLiteral("Connecter");
        return FConnecte;
    }
    bool MySqlAccessible() override
    {
        FJournal << QStringLiteral("MySqlAccessible");
        return FAccessible;
    }

private:
    // Being a reference, it puts the calls in the same list as the factory's "Creer" entry, and
    // they stay readable once the dialogue is destroyed.
    QStringList& FJournal;
    bool FAccessible;
    bool FConnecte;
    QString FPhoto;
};

struct CasInfosUtilisateurService {
    std::string Nom;
    QChar CabinetOxaClient;
    bool Accessible;
    bool Connecte;
    // Decides only whether SetUp writes the file; the double answers with the same path either
    // way.
    bool PhotoPresente;
    // Prenom/Nom/Email/Titre/Telephone/photo given or not.
    QString Attendu;
    // Exact calls in order, without the leading "Creer 0" that the test takes off first.
    QStringList Appels;
};
KWE_CAS_NOMME(CasInfosUtilisateurService, Nom)

const QString KIdentiteServiceInfos =
    QStringLiteral("Julie/Martin/julie.martin@cabinet.test/Associée/04 00 00 00 01");
const QStringList KAppelsCompletsInfos{QStringLiteral("MySqlAccessible"), QStringLiteral("Connecter"),
                                       QStringLiteral("GetCollaborateur"), QStringLiteral("RecupererPhotoCollaborateur")};

// The fallback rows leave later answers favourable on purpose: "serveur_injoignable" has Connecte
// and PhotoPresente true, yet expects one call and no photo, so going on past the first refusal
// would show in both Attendu and Appels.
const CasInfosUtilisateurService KCasInfosUtilisateurService[] = {
    {"service_avec_photo", QLatin1Char('O'), true, true, true, KIdentiteServiceInfos + QStringLiteral("/photo"),
     KAppelsCompletsInfos},
    {"service_photo_introuvable", QLatin1Char('O'), true, true, false, KIdentiteServiceInfos + QStringLiteral("/"),
     KAppelsCompletsInfos},
    // No connection: the initials of COL_LIB "Jean Martin".
    {"serveur_injoignable", QLatin1Char('O'), false, true, true, QStringLiteral("J/M////"),
     {QStringLiteral("MySqlAccessible")}},
    {"connexion_refusee", QLatin1Char('O'), true, false, true, QStringLiteral("J/M////"),
     {QStringLiteral("MySqlAccessible"), QStringLiteral("Connecter")}},
    {"cabinet_sans_service", QLatin1Char('N'), true, true, true, QStringLiteral("J/M////"), {}},
};

class InfosUtilisateurServiceTest : public ::testing::TestWithParam<CasInfosUtilisateurService> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRepInfosService.isValid());
        FBasesInfosService = std::make_unique<kwebases::TBasesCommunesOuvertes>();
        // Set in every case, even when no file is written, because the double returns it and the
        // test compares against it.
        FPhotoInfosService = FRepInfosService.filePath(QStringLiteral("jmartin.jpg"));
        if (GetParam().PhotoPresente) {
            QFile f(FPhotoInfosService);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The content is never read back; the file is closed when f leaves the block, before
            // the code under test runs.
            f.write("photo");
        }
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JMARTIN");
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = GetParam().CabinetOxaClient;
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
        // At 57 characters this label is long enough to be cut: the test expects its first 40, up
        // to the "M" of "Martin", followed by "...".
        ParametrageCommun().LibelleEnvironnement = QStringLiteral("Environnement de production du cabinet Martin et associés");
        // Runs only when a dialogue is asked for, so an empty journal means none was created. It
        // captures this, and so depends on the fixture being alive.
        DefinirFabriqueDialogueOxaClient([this](TClasseDialogueOxaClient Classe, bool) -> std::unique_ptr<TDialogueOxaClient> {
            FJournalInfosService << QStringLiteral("Creer %1").arg(int(Classe));
            return std::make_unique<TConnexionInfosUtilisateurDouble>(FJournalInfosService, GetParam().Accessible,
                                                                       GetParam().Connecte, FPhotoInfosService);
        });
    }
    void TearDown() override { FBasesInfosService.reset(); }

    QTemporaryDir FRepInfosService;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBasesInfosService;
    QString FPhotoInfosService;
    QStringList FJournalInfosService;
};

TEST_P(InfosUtilisateurServiceTest, IdentiteParLeServiceOuInitiales)
{
    const TKWEInfosUtilisateur infos = TConnexionUtilisateur::RecupererInfosUtilisateur();
    // The temporary folder changes from run to run, so the expected path becomes the fixed word
    // "photo"; any other path is kept as it is and appears in the failure message.
    const QString photo = infos.CheminImage.isEmpty() ? QString()
                          : infos.CheminImage == FPhotoInfosService ? QStringLiteral("photo")
                                                                    : infos.CheminImage;
    // Empty fields keep their separator, so six fields always give five slashes: initials alone
    // read "J/M////", and an identity without photo ends in "/".
    EXPECT_EQ(QStringList({infos.Prenom, infos.Nom, infos.Email, infos.Titre, infos.Telephone, photo}).join(QLatin1Char('/')),
              GetParam().Attendu);
    EXPECT_EQ(infos.CodeCollaborateur, QStringLiteral("JMARTIN"));
    EXPECT_EQ(infos.LibelleConfigEnCours, QStringLiteral("Environnement de production du cabinet M..."));
    QStringList appels = FJournalInfosService;
    // takeFirst needs a non-empty list, and the journal stays empty for the firm without the
    // service. A second creation would leave another "Creer" entry and fail the last comparison.
    if (!appels.isEmpty()) {
        EXPECT_EQ(appels.takeFirst(), QStringLiteral("Creer 0"));
    }
    EXPECT_EQ(appels, GetParam().Appels);
}

INSTANTIATE_TEST_SUITE_P(Cas, InfosUtilisateurServiceTest, ::testing::ValuesIn(KCasInfosUtilisateurService),
                         kwetest::NomDuCas());

}   // namespace
