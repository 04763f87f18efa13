// An integration of web entries killed at each named step of an entry's copy (a child process
// stopped by SIGKILL there), dossier on the Jet stand-in or on SQLite, online copy on the private
// MariaDB; then the next integration. Every entry in the dossier is whole and balanced, none is
// copied twice, and no basket document is filed for an entry the dossier does not hold.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace integrationwebinterrompue {

using kweintegration::TBancIntegration;
using kweintegration::TModePortail;

struct CasInterruption {
    const char* Nom;
    kwebases::TMoteurBase Moteur;
    const char* Etape;
    int Occurrence;
    // The basket document of entry 1 in the end: filed and linked (also when the run stopped
    // before filing it: the next run files it); or, when the run stopped after the filing and
    // before the record of the link, the entry kept without its link (and the user told).
    enum TDocument { Lie, ClasseSansLien } Document;
};
KWE_CAS_NOMME(CasInterruption, Nom)

class IntegrationInterrompue : public ::testing::TestWithParam<CasInterruption> {};

using kweintegration::TFermeurErreurs;

// The copy run in a child process of its own, killed at the step; true when it was killed there.
bool IntegrerDansUnFilsTue(const char* Etape, int Occurrence)
{
    const pid_t fils = fork();
    if (fils == 0) {
        // Its own connection to the online copy (the parent's is never used by both).
        DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Moteur()->Rafraichir();
        int vus = 0;
        TIntegrationEcrituresWeb::SurEtapeCopie() = [&](const char* e) {
            if (std::strcmp(e, Etape) == 0 && ++vus == Occurrence)
                ::kill(::getpid(), SIGKILL);
        };
        TIntegrationEcrituresWeb integration({1, 2, 3}, {2}, nullptr, nullptr);
        integration.IntegrerEcritures();
        ::_exit(3);   // the step never came
    }
    int etat = 0;
    ::waitpid(fils, &etat, 0);
    DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA()->Moteur()->Rafraichir();
    return WIFSIGNALED(etat) && WTERMSIG(etat) == SIGKILL;
}

// Lines of the dossier: "count|debit|credit" of each local entry, in code order.
QStringList Ecritures(TBancIntegration& Banc)
{
    return Banc.Locales(QStringLiteral("SELECT COUNT(LE_CODE), SUM(LE_DEB_ORG), SUM(LE_CRE_ORG) FROM LIGNE_ECRITURE "
                                       "GROUP BY ECR_CODE ORDER BY ECR_CODE"));
}

TEST_P(IntegrationInterrompue, ChaqueEcritureEntiereEtCopieUneFois)
{
    KWE_EXIGER_MARIADB(serveur);
    const CasInterruption& cas = GetParam();
    TBancIntegration banc(serveur, cas.Moteur);
    TModePortail mode(banc.Portail());
    ASSERT_TRUE(IntegrerDansUnFilsTue(cas.Etape, cas.Occurrence)) << "the child never reached " << cas.Etape;

    // Right after the kill: each entry in the dossier is whole and balanced, and a filed
    // document belongs to an entry the dossier holds (entry 1, pieces "F1").
    for (const QString& e : Ecritures(banc)) {
        const QStringList c = e.split(QLatin1Char('|'));
        EXPECT_TRUE(c[0] == QLatin1String("2") || c[0] == QLatin1String("3")) << e.toStdString();
        EXPECT_EQ(c[1], c[2]) << e.toStdString();
    }
    if (!banc.Portail().DocumentsGED().empty())
        EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_PIECE = 'F1'")), QStringList{QStringLiteral("3")});

    // The next integration completes the work.
    TFermeurErreurs fermeur;
    TIntegrationEcrituresWeb suite({1, 2, 3}, {2}, nullptr, nullptr);
    suite.IntegrerEcritures();

    EXPECT_EQ(Ecritures(banc), (QStringList{QStringLiteral("3|120|120"), QStringLiteral("2|50|50"), QStringLiteral("2|30|30")}))
        << fermeur.Lignes().join(QLatin1Char('\n')).toStdString();
    // Each web entry, line and due date knows its one local counterpart.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE <= 3 AND ECR_CODE_MDB > 0")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB FROM ECRITURE WHERE ECR_CODE <= 3 ORDER BY ECR_CODE_MDB")),
              banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE ORDER BY ECR_CODE")));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT LE_CODE_MDB FROM LIGNE_ECRITURE WHERE ECR_CODE <= 3 ORDER BY LE_CODE")),
              banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE ORDER BY LE_CODE")));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECH_CODE_MDB FROM ECHEANCE")), banc.Locales(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE")));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM INTEGRATION_WEB")), QStringList{QStringLiteral("0")});

    // The document filed once at most, and linked on both sides when its link was recorded.
    ASSERT_EQ(banc.Portail().DocumentsGED().size(), 1U);
    const QString lien = cas.Document == CasInterruption::Lie ? QStringLiteral("GED;%1").arg(banc.Portail().DocumentsGED()[0].Id) : QString();
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT ECR_GED FROM ECRITURE WHERE ECR_CODE IN (SELECT ECR_CODE FROM LIGNE_ECRITURE WHERE LE_PIECE = 'F1')")),
              QStringList{lien});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_GED FROM ECRITURE WHERE ECR_CODE = 1")), QStringList{lien});
    // A document whose filing cannot be completed is reported on its entry.
    if (cas.Document != CasInterruption::Lie)
        EXPECT_TRUE(fermeur.Lignes().join(QLatin1Char('\n')).contains(QStringLiteral("(EcrCode = 1)")))
            << fermeur.Lignes().join(QLatin1Char('\n')).toStdString();
}

using kwebases::TMoteurBase;

class IntegrationMarquesRefusees : public ::testing::TestWithParam<TMoteurBase> {};

// The online copy refuses the marks of an entry whose document was already filed: the entry stays
// in the dossier with its link, its marks owed; a run while the copy still refuses neither sends
// nor copies it again; once the copy accepts, the marks are sent and nothing is duplicated.
TEST_P(IntegrationMarquesRefusees, LesMarquesDuesPartentAuRunSuivant)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur, GetParam());
    TModePortail mode(banc.Portail());
    banc.Copie().Brut(QStringLiteral("ALTER TABLE LIGNE_ECRITURE CHANGE LE_CODE_MDB LE_CODE_MDB_ABSENT INT"));
    for (int essai = 0; essai < 2; ++essai) {
        TFermeurErreurs fermeur;
        TIntegrationEcrituresWeb integration({1}, {}, nullptr, nullptr);
        integration.IntegrerEcritures();
        ASSERT_EQ(fermeur.Lignes().size(), 1);
        EXPECT_TRUE(fermeur.Lignes()[0].startsWith(QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = 1) ")))
            << fermeur.Lignes()[0].toStdString();
        EXPECT_EQ(Ecritures(banc), QStringList{QStringLiteral("3|120|120")});
        EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB FROM ECRITURE WHERE ECR_CODE = 1")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM INTEGRATION_WEB WHERE IW_ECR_CODE_WEB = 1")), QStringList{QStringLiteral("5")});
    }
    ASSERT_EQ(banc.Portail().DocumentsGED().size(), 1U);
    const QString lien = QStringLiteral("GED;%1").arg(banc.Portail().DocumentsGED()[0].Id);
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT ECR_GED FROM ECRITURE")), QStringList{lien});

    banc.Copie().Brut(QStringLiteral("ALTER TABLE LIGNE_ECRITURE CHANGE LE_CODE_MDB_ABSENT LE_CODE_MDB INT"));
    TFermeurErreurs fermeur;
    TIntegrationEcrituresWeb integration({1}, {}, nullptr, nullptr);
    integration.IntegrerEcritures();
    EXPECT_TRUE(fermeur.Lignes().isEmpty()) << fermeur.Lignes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Ecritures(banc), QStringList{QStringLiteral("3|120|120")});
    EXPECT_EQ(integration.EcrituresCopiees().keys(), QList<int>{1});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB, ECR_GED, ECR_STATUT FROM ECRITURE WHERE ECR_CODE = 1")),
              QStringList{banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE"))[0] + QLatin1Char('|') + lien + QStringLiteral("|5")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT LE_CODE_MDB FROM LIGNE_ECRITURE WHERE ECR_CODE = 1 ORDER BY LE_CODE")),
              banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE ORDER BY LE_CODE")));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM INTEGRATION_WEB")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(banc.Portail().DocumentsGED().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, IntegrationMarquesRefusees, ::testing::Values(TMoteurBase::Jet, TMoteurBase::SQLite, TMoteurBase::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurBase>& i) {
                             return std::string(i.param == TMoteurBase::Jet ? "jet" : i.param == TMoteurBase::SQLite ? "sqlite" : "mariadb");
                         });

std::vector<CasInterruption> Cas()
{
    struct TPoint {
        const char* Nom;
        const char* Etape;
        int Occurrence;
        CasInterruption::TDocument Document;
    };
    const std::vector<TPoint> points{
        {"entete_ecrite", "ecriture", 1, CasInterruption::Lie},
        {"premiere_ligne", "ligne", 1, CasInterruption::Lie},
        {"deuxieme_ligne", "ligne", 2, CasInterruption::Lie},
        {"avant_validation", "avant_validation", 1, CasInterruption::Lie},
        {"validee_avant_document", "validee", 1, CasInterruption::Lie},
        {"document_classe_avant_lien", "document", 1, CasInterruption::ClasseSansLien},
        {"lien_enregistre", "lien", 1, CasInterruption::Lie},
        {"copie_marquee", "marquee", 1, CasInterruption::Lie},
        {"dues_soldees", "soldee", 1, CasInterruption::Lie},
        {"deuxieme_ecriture_ligne", "ligne", 4, CasInterruption::Lie},
        {"deuxieme_ecriture_validee", "validee", 2, CasInterruption::Lie},
        {"deuxieme_ecriture_marquee", "marquee", 2, CasInterruption::Lie},
        {"troisieme_ecriture_entete", "ecriture", 3, CasInterruption::Lie},
        {"troisieme_ecriture_marquee", "marquee", 3, CasInterruption::Lie},
    };
    // The names live as long as the cases.
    static std::vector<std::string> noms;
    noms.clear();
    noms.reserve(points.size() * 2);
    std::vector<CasInterruption> cas;
    for (const auto& [moteur, nom] : {std::pair{TMoteurBase::Jet, "jet"}, std::pair{TMoteurBase::SQLite, "sqlite"}})
        for (const TPoint& p : points) {
            noms.push_back(std::string(nom) + "_" + p.Nom);
            cas.push_back({noms.back().c_str(), moteur, p.Etape, p.Occurrence, p.Document});
        }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Etapes, IntegrationInterrompue, ::testing::ValuesIn(Cas()), kwetest::NomDuCas());

}   // namespace integrationwebinterrompue
