// A listing written to PDF and filed from its form with the environments initialised: the
// environment finds the document-management program (the stand-in), the driver sends the dossier's
// client record to it and files the PDF in the stand-in client service's store under the node of
// the function's plan, named by the listing's title, in the year of the document mask's date. A
// collaborator without the right TGED files nothing. A manual filing goes through the client
// service's manual filing.
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Cryptage.h"
#include "core/U_KWERegistre.h"
#include "environments/F_ListeSocieteOxa.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_MagasinGed.h"
#include "platform/report/Rapport.h"
#include "app/GedSuppleant_Demande.h"
#include "printing/apercu/F_ChoixImpression.h"
#include "tests/clientservice/ged/BancDocumentsGed.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/BasesCommunes_Descriptions.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QDir>
#include <QFile>

namespace {

// The firm's rights (JDUPONT, the service's collaborator, with the profile holding TGED), dossier
// 0042 known to the client service as D001, and the plan of CCCC: node 12 "Factures", automatic.
void AdapterCommunListingGed(kwebases::TDescriptionBase& d)
{
    kwebases::AjouterDroitsCommun(d);
    std::optional<kwebases::TLigneBase> profil;
    for (kwebases::TLigneBase& l : d.Lignes) {
        auto valeur = [&l](const char* Nom) -> QVariant* {
            for (auto& [nom, v] : l.Valeurs)
                if (nom == QLatin1String(Nom))
                    return &v;
            return nullptr;
        };
        if (l.Table == QLatin1String("DOSSIER") && valeur("DOS_CODE") && valeur("DOS_CODE")->toString() == QLatin1String("0042")) {
            if (QVariant* adr = valeur("ADR_CODE"))
                *adr = QStringLiteral("D001");
            else
                l.Valeurs.emplace_back(QStringLiteral("ADR_CODE"), QStringLiteral("D001"));
        }
        if (l.Table == QLatin1String("DOSSIER_COLLABORATEUR_SECURITE") && valeur("COL_CODE")
            && valeur("COL_CODE")->toString() == QLatin1String("STAGE"))
            profil = l;
    }
    if (profil) {
        for (auto& [nom, v] : profil->Valeurs)
            if (nom == QLatin1String("COL_CODE"))
                v = QStringLiteral("JDUPONT");
        d.Lignes.push_back(*profil);
    }
    d.Lignes.push_back(kwebases::TLigneBase{QStringLiteral("PLAN_CLASSEMENT"),
                                            {{QStringLiteral("FONC_CODE"), QStringLiteral("CCCC")},
                                             {QStringLiteral("ARBOGED_CH"), QStringLiteral("Factures")},
                                             {QStringLiteral("ARBOGED_ID"), 12},
                                             {QStringLiteral("PC_MODE_AUTO"), true},
                                             {QStringLiteral("PC_MASQUE"), QStringLiteral("[TITRE]")}}});
}

// The fixture bases of the driver's filing (firm 01, dossier 0042), adapted as above.
struct TDescriptionsListingGed : ged::TDescriptionsDocumentsGed {
    TDescriptionsListingGed() { AdapterCommunListingGed(Commun); }
};

// The stand-in client service (in process), the stand-in program installed where the environment
// looks for it, the common base with dossier 01/0042 open, the service's credential.
class ClassementListingGedTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        kwetest::BancServicesOxaClientTest::SetUp();
        const TDescriptionsListingGed descriptions;
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::SQLite, std::nullopt, descriptions.Commun,
                                                                    descriptions.Dossier, descriptions.Cabinet);
        DefinirApplisEnCours(TAppli{aCompta});
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("0042"));
        kwebases::TBasesCommunesOuvertes::ChargerDroitsEnMemoire();
        ParametrageCommun().RepTemporaire = Temp.filePath(QStringLiteral("tmp"));
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"),
                                           QStringLiteral("OXA")});
        // The document-management client installed with the stand-in as its program.
        const QString installation = Temp.filePath(QStringLiteral("ztclient"));
        QDir().mkpath(installation);
        kwetest::WriteFile(installation + QStringLiteral("/ZtClient.exe"), "x");
        ASSERT_TRUE(QFile::link(QStringLiteral(KWE_GEDSUPPLEANT), installation + QStringLiteral("/Dozir.exe")));
        KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"),
                            QString(installation).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\'));
        FProgramme.Magasin();
        FProgramme.Scenario(QByteArray());
        ged::DefinirProgrammeGed(2);
        // The company chosen last, taken without showing the chooser.
        CodeSocieteOxa() = QStringLiteral("SOC1");
        InitialiserEnvironnements();
    }
    void TearDown() override
    {
        ReinitialiserEnvironnements();
        CodeSocieteOxa().clear();
        oxa::DefinirIdentifiantsOxaClient({});
        FBases.reset();
        kwetest::BancServicesOxaClientTest::TearDown();
    }
    // The documents of D001 in the client service's store: node, name, year, content, identifier.
    std::vector<QVariantList> DocumentsD001()
    {
        TServiceOxaClient magasin(Banc->Dossier() + QStringLiteral("/oxaclient.sqlite"));
        std::vector<QVariantList> l;
        for (const auto& d : magasin.Lire(QStringLiteral("SELECT arbogedid, docnom, exocode, contenu, daaid FROM ged_document "
                                                         "WHERE dossier = 'D001' ORDER BY daaid")))
            l.push_back({d[0], d[1], d[2], d[3], d[4]});
        return l;
    }
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    ged::BancGedorimTest FProgramme;
};

struct CasClassementListingGed {
    const char* Nom;
    const char* Collaborateur;
    bool Classe;
};

} // namespace

TEST_P(ClassementListingGedTest, UnListingEnPDFArriveDansLaGedDuSuppleant)
{
    for (const CasClassementListingGed& c : {CasClassementListingGed{"collaborateur_avec_TGED", "JDUPONT", true},
                                             CasClassementListingGed{"collaborateur_sans_TGED", "BLOQUE", false}}) {
        SCOPED_TRACE(c.Nom);
        DataModuleBDDCommun()->Collaborateur = QString::fromLatin1(c.Collaborateur);
        auto rapport = std::make_shared<TRapport>();
        rapport->Titre = QStringLiteral("Grand livre");
        rapport->AjouterBande(TTypeBandeRapport::Detail)->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("512000 Banque");
        TFicheBDDEdition fiche;
        fiche.SetFctCode(QStringLiteral("CCCC"));
        fiche.DeclarerEdition(rapport);
        fiche.MasqueDocument().AjouterCodeValeur(QStringLiteral("DATE_FIN"), QStringLiteral("31/12/2024"));
        rapport->Prepare();
        const QString pdf = EcrireFichier(QStringLiteral("gl_%1.pdf").arg(QLatin1String(c.Nom)), QByteArray());
        ASSERT_TRUE(rapport->Pages().EnregistrerPDF(pdf));
        const QByteArray octets = kwetest::ReadFile(pdf);
        ASSERT_TRUE(octets.startsWith("%PDF"));

        kwetest::RepondeurBoites boites;
        const std::size_t avant = DocumentsD001().size();
        fiche.ClasserEditionGed(nullptr, pdf, TChoixUtilImpression{cuiGEDAuto}, false);
        const std::vector<QVariantList> documents = DocumentsD001();
        if (!c.Classe) {
            EXPECT_EQ(documents.size(), avant);
            EXPECT_EQ(fiche.IdentifiantGedEdition(), -1);
            EXPECT_TRUE(boites.Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(documents.size(), avant + 1);
        const QVariantList& d = documents.back();
        EXPECT_EQ(d[0].toString(), QStringLiteral("12"));
        EXPECT_EQ(d[1].toString(), QStringLiteral("Grand livre"));
        EXPECT_EQ(d[2].toString(), QStringLiteral("2024"));
        EXPECT_EQ(d[3].toByteArray(), octets);
        EXPECT_EQ(fiche.IdentifiantGedEdition(), d[4].toInt());
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le document \"Grand livre\" a été archivé dans \"Factures\".")});
    }
}

namespace {
struct CasClassementManuelGed {
    const char* Nom;
    const char* FoncCode;
    int Noeud;          // the node given by the caller
    int Options;
    bool AutreDossier;  // what the filing window is told
    const char* Chemin; // of the node the document went to, and of the function's plan after it
    int NoeudClasse;
};
} // namespace

// Manual filing asked by the print choices: the client record goes to the program, then the client
// service's manual filing (not the automatic one, even under an automatic plan) files the document
// where the plan or the caller puts it; a function without a plan starts at the root and learns the
// place the document went to.
TEST_P(ClassementListingGedTest, UnClassementManuelPasseParLeClassementManuelDuServiceClient)
{
    DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
    {
        TServiceOxaClient magasin(Banc->Dossier() + QStringLiteral("/oxaclient.sqlite"));
        magasin.Executer(QStringLiteral("INSERT INTO ged_plan(dossier, arbogedid, libelle) VALUES ('D001', 0, 'Racine')"), {});
    }
    const int manuelle = 1 << cuiGEDManuelle;
    for (const CasClassementManuelGed& c :
         {CasClassementManuelGed{"plan_automatique_classe_en_manuel", "CCCC", -1, manuelle, false, "Factures", 12},
          CasClassementManuelGed{"vers_un_autre_dossier", "CCCC", -1, manuelle | (1 << cuiGEDAutreDossier), true, "Factures", 12},
          CasClassementManuelGed{"sans_fonction_sous_le_noeud_donne", "", 13, manuelle, false, "Bilans", 13},
          CasClassementManuelGed{"fonction_sans_plan_apprend_la_racine", "TBIL", 13, manuelle, false, "Racine", 0}}) {
        SCOPED_TRACE(c.Nom);
        const QString fichier = EcrireFichier(QStringLiteral("%1.pdf").arg(QLatin1String(c.Nom)), QByteArray("%PDF ") + c.Nom);
        const int demandesAvant = int(QDir(FProgramme.Chemin(QStringLiteral("journal"))).entryList({QStringLiteral("Demande_*.xml")}).size());
        Controle().ViderJournal();
        kwetest::RepondeurBoites boites;
        TLecteurIntErreursGed erreurs;
        const int id = ged::ArchiverDocumentsGedExercice(QString::fromLatin1(c.FoncCode), {fichier + QStringLiteral(";Pièce manuelle.pdf;0;")},
                                                         c.Options, ged::tegNonAffecte, c.Noeud, 0);

        // One request to the program: the dossier's client record, then the end.
        QList<gedsuppleant::TActionDemandeGed> actions;
        QString erreur;
        ASSERT_TRUE(gedsuppleant::LireDemandeGed(
            kwetest::ReadFile(FProgramme.Chemin(QStringLiteral("journal/Demande_%1.xml").arg(demandesAvant + 1))), actions, erreur))
            << erreur.toStdString();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0].Action, QStringLiteral("CLIENT"));
        EXPECT_EQ(actions[0].Parametre(QStringLiteral("ADR_CODE")), QStringLiteral("D001"));
        EXPECT_EQ(actions[1].Action, QStringLiteral("FERME"));

        const auto manuels = Appels(QStringLiteral("ajouteDocumentManuel"));
        ASSERT_EQ(manuels.size(), 1u);
        ASSERT_EQ(manuels[0].Arguments.size(), 2u);
        EXPECT_EQ(manuels[0].Arguments[1].Booleen, c.AutreDossier);
        EXPECT_TRUE(Appels(QStringLiteral("ajouteDocumentAuto")).empty());

        const std::vector<QVariantList> documents = DocumentsD001();
        ASSERT_FALSE(documents.empty());
        const QVariantList& d = documents.back();
        EXPECT_EQ(id, d[4].toInt());
        EXPECT_EQ(d[0].toInt(), c.NoeudClasse);
        EXPECT_EQ(d[1].toString(), QStringLiteral("Pièce manuelle"));
        EXPECT_EQ(d[3].toByteArray(), QByteArray("%PDF ") + c.Nom);
        EXPECT_TRUE(erreurs.Titres.isEmpty()) << erreurs.Lignes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le document \"Pièce manuelle\" a été archivé dans \"%1\".")
                                                   .arg(QLatin1String(c.Chemin))});
        // The function's plan: kept when it had one, else learned from this filing.
        if (*c.FoncCode) {
            QString chemin;
            int noeud = -1;
            bool modeAuto = false;
            ged::LirePlanClassement(QString::fromLatin1(c.FoncCode), chemin, noeud, modeAuto);
            EXPECT_EQ(chemin, QLatin1String(c.Chemin));
            EXPECT_EQ(noeud, c.NoeudClasse);
            EXPECT_TRUE(modeAuto);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ClassementListingGedTest, testing::Values(kwetest::TTransportOxaClient::EnProcessus),
                         kwetest::NomTransportServicesOxaClient());
