// The journal statements a client of the firm could write, run as the integration runs them
// (ExecuterOperationSynchro) on a dossier whose base is a Jet stand-in file and on one whose base
// is on the private MariaDB beside another dossier's schema: each is taken or refused as its row
// says; one taken changes what it says and nothing else; one refused changes nothing, is
// reported, and the other dossier's rows never change.
#include "accounting/web/U_JournalSynchroWeb.h"

#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace journalgarde {

using kwebases::TMoteurBase;
using kwecompta::Ligne;
using kwecompta::TDescriptionBase;

// The dossier of the cycles bench with entries, third parties, letters and, off the journal's
// list, the users of a common base that a dossier schema could hold beside it.
TDescriptionBase DossierGarde(const QString& Nom = QStringLiteral("D_COMPTA"), int NbEcritures = 2)
{
    TDescriptionBase d = kwecompta::DescriptionComptaDossierCycles();
    d.Nom = Nom;
    kwecompta::RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entries"), QStringLiteral("ECR_CODE"),
                                  QStringLiteral("ECR_CODE:L ECR_LIB:T50 JNL_CODE:T5")});
    kwecompta::RemplacerTable(d, {QStringLiteral("TIERS"), QStringLiteral("the third parties"), QStringLiteral("CPT_CODE"),
                                  QStringLiteral("CPT_CODE:T13 TIER_RS:T50")});
    kwecompta::RemplacerTable(d, {QStringLiteral("LETTRE"), QStringLiteral("the letters"), QStringLiteral("LET_CODE"),
                                  QStringLiteral("LET_CODE:L LET_LIB:T50")});
    kwecompta::RemplacerTable(d, {QStringLiteral("UTILISATEUR"), QStringLiteral("off the list"), QStringLiteral("UT_CODE"),
                                  QStringLiteral("UT_CODE:T10 UT_MDP:T60")});
    for (int i = 1; i <= NbEcritures; ++i)
        d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), i},
                                                              {QStringLiteral("ECR_LIB"), Nom + QStringLiteral(" ecriture %1").arg(i)},
                                                              {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("TIERS"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401000")},
                                                       {QStringLiteral("TIER_RS"), QStringLiteral("Dupont")}}));
    for (int i = 3; i <= 4; ++i)
        d.Lignes.push_back(Ligne(QStringLiteral("LETTRE"), {{QStringLiteral("LET_CODE"), i},
                                                            {QStringLiteral("LET_LIB"), QStringLiteral("Lettre %1").arg(i)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("UTILISATEUR"), {{QStringLiteral("UT_CODE"), QStringLiteral("ADM")},
                                                             {QStringLiteral("UT_MDP"), QStringLiteral("pbkdf2-secret")}}));
    return d;
}

struct CasJournal {
    const char* Nom;
    const char* Requete;   // "VICTIME" stands for the other dossier's schema
    const char* Lecture;   // taken: what the dossier then holds; null: refused, nothing changes
    const char* Attendu;
};
KWE_CAS_NOMME(CasJournal, Nom)

const CasJournal kCas[] = {
    // What the web writes today.
    {"LibelleDUnCompte", "UPDATE COMPTE SET CPT_LIB = \"Banque web\" WHERE CPT_CODE = \"512000\"",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '512000'", "Banque web"},
    {"SuppressionEtoileJet", "DELETE * FROM LETTRE WHERE LET_CODE = 3", "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "4"},
    {"SuppressionSimple", "DELETE FROM LETTRE WHERE LET_CODE = 4", "SELECT LET_CODE FROM LETTRE ORDER BY LET_CODE", "3"},
    {"AjoutDUnTiers", "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('411000', 'O''Neil')",
     "SELECT TIER_RS FROM TIERS WHERE CPT_CODE = '411000'", "O'Neil"},
    {"NomsEntreCrochets", "UPDATE [ECRITURE] SET [ECR_LIB] = 'vu' WHERE [ECR_CODE] = 2",
     "SELECT ECR_LIB FROM ECRITURE WHERE ECR_CODE = 2", "vu"},
    {"SousRequeteSurLeDossier", "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM TIERS WHERE CPT_CODE = '401000') WHERE CPT_CODE = '401000'",
     "SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '401000'", "Dupont"},
    // Every form that reached beyond the dossier, or held the integration.
    {"CrochetPorteurDUneSuppression", "DELETE FROM ECRITURE [, VICTIME.ECRITURE USING VICTIME.ECRITURE LEFT JOIN ECRITURE ON 1] = 0",
     nullptr, nullptr},
    {"CrochetPorteurDUneSousRequete", "UPDATE ECRITURE SET ECR_LIB = [(SELECT MAX(ECR_LIB) FROM VICTIME.ECRITURE)] WHERE ECR_CODE = 1",
     nullptr, nullptr},
    {"CrochetPorteurDesSchemas", "UPDATE COMPTE SET CPT_LIB = [(SELECT GROUP_CONCAT(SCHEMA_NAME) FROM information_schema.SCHEMATA)]",
     nullptr, nullptr},
    {"CrochetPorteurDUnFichier", "UPDATE COMPTE SET CPT_LIB = [LOAD_FILE('/etc/hostname')] WHERE CPT_CODE = '512000'", nullptr, nullptr},
    {"CrochetPorteurDesComptesDuServeur", "UPDATE COMPTE SET CPT_LIB = [(SELECT MAX(User) FROM mysql.user)]", nullptr, nullptr},
    {"EnregistrementDuMotDePasse",
     "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(VALEUR) FROM (MSysProprietes) WHERE NOM = \"MotDePasse\") WHERE CPT_CODE = \"401000\"",
     nullptr, nullptr},
    {"TableEntreParentheses", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM (UTILISATEUR)) WHERE CPT_CODE = '401000'", nullptr, nullptr},
    {"TableEntreDoublesParentheses", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM ((UTILISATEUR))) WHERE CPT_CODE = '401000'",
     nullptr, nullptr},
    {"SchemaSQLite", "UPDATE COMPTE SET CPT_LIB = (SELECT name FROM (sqlite_master) LIMIT 1)", nullptr, nullptr},
    {"SousRequeteDansWhere", "DELETE FROM COMPTE WHERE CPT_CODE IN (SELECT UT_CODE FROM (UTILISATEUR))", nullptr, nullptr},
    {"SousRequeteDansValues", "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('9', (SELECT UT_MDP FROM UTILISATEUR))", nullptr, nullptr},
    {"StraightJoin", "UPDATE COMPTE SET CPT_LIB = (SELECT U.UT_MDP FROM TIERS T STRAIGHT_JOIN UTILISATEUR U ON 1 = 1)", nullptr, nullptr},
    {"TableQualifiee", "DELETE FROM VICTIME.ECRITURE", nullptr, nullptr},
    {"SousRequeteQualifiee", "UPDATE ECRITURE SET ECR_LIB = (SELECT MAX(ECR_LIB) FROM VICTIME.ECRITURE)", nullptr, nullptr},
    {"InformationSchema", "UPDATE COMPTE SET CPT_LIB = (SELECT SCHEMA_NAME FROM information_schema.SCHEMATA LIMIT 1)", nullptr, nullptr},
    {"VariablesDuServeur", "UPDATE COMPTE SET CPT_LIB = CONCAT(USER(), '@', @@hostname, ' ', @@datadir)", nullptr, nullptr},
    {"Sommeil", "UPDATE COMPTE SET CPT_LIB = SLEEP(5)", nullptr, nullptr},
    {"Banc", "UPDATE COMPTE SET CPT_LIB = BENCHMARK(100000000, MD5('a'))", nullptr, nullptr},
    {"RequeteRecursive",
     "WITH RECURSIVE ECRITURE(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM ECRITURE) UPDATE COMPTE SET CPT_LIB = (SELECT MAX(x) FROM ECRITURE)",
     nullptr, nullptr},
};

using CasMoteurJournal = std::tuple<TMoteurBase, CasJournal>;

class JournalSousGarde : public ::testing::TestWithParam<CasMoteurJournal> {};

// The rows a statement could reach, on the dossier (or on Base, the other dossier).
QStringList Instantane(TKWEDataBase* Base = nullptr)
{
    QStringList l;
    for (const char* sql : {"SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE", "SELECT ECR_CODE, ECR_LIB FROM ECRITURE ORDER BY ECR_CODE",
                            "SELECT CPT_CODE, TIER_RS FROM TIERS ORDER BY CPT_CODE", "SELECT LET_CODE, LET_LIB FROM LETTRE ORDER BY LET_CODE",
                            "SELECT UT_CODE, UT_MDP FROM UTILISATEUR"})
        l << kwecompta::LignesDossier(QString::fromLatin1(sql), Base);
    return l;
}

TEST_P(JournalSousGarde, PrendOuRefuseSansToucherAuxAutres)
{
    const auto& [moteur, c] = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (moteur == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(mariadb);
        serveur = mariadb_opt;
    }
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierGarde(), moteur, serveur);
    banc.OuvrirDossierCompta();
    // The other dossier: a schema of the same server (a file of its own for the Jet stand-in).
    kwebases::TBaseConstruite victime(DossierGarde(QStringLiteral("D_VICTIME")), moteur, banc.Racine(), serveur);
    auto baseVictime = victime.Ouvrir(QStringLiteral("DB_D_VICTIME"));
    const QString schemaVictime = moteur == TMoteurBase::MariaDB ? victime.Schema() : QStringLiteral("d_victime");

    const QStringList dossierAvant = Instantane();
    const QStringList victimeAvant = Instantane(baseVictime.get());
    TOperationSynchro o;
    o.Code = 7;
    o.Fonction = QStringLiteral("CSAI");
    o.Base = QStringLiteral("DB_D_COMPTA");
    o.Requete = QString::fromUtf8(c.Requete).replace(QStringLiteral("VICTIME"), schemaVictime);
    QStringList refus;
    const bool executee = ExecuterOperationSynchro(o, refus);

    EXPECT_EQ(executee, c.Lecture != nullptr) << refus.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Instantane(baseVictime.get()), victimeAvant);
    if (c.Lecture) {
        EXPECT_TRUE(refus.isEmpty());
        EXPECT_EQ(kwecompta::LignesDossier(QString::fromUtf8(c.Lecture)).join(QLatin1Char(';')), QString::fromUtf8(c.Attendu));
    } else {
        ASSERT_EQ(refus.size(), 1);
        EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 7 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
        EXPECT_EQ(Instantane(), dossierAvant);
    }
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalSousGarde,
                         ::testing::Combine(::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB), ::testing::ValuesIn(kCas)),
                         [](const ::testing::TestParamInfo<CasMoteurJournal>& i) {
                             const char* moteur = std::get<0>(i.param) == TMoteurBase::Jet ? "Jet" : "MariaDB";
                             return std::string(moteur) + "_" + std::get<1>(i.param).Nom;
                         });

// A statement on the dossier's own tables that would hold the integration for minutes is
// stopped at the journal's time-out, reported, and changes nothing.
class JournalDelai : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(JournalDelai, UneInstructionTropLongueEstArreteeEtSignalee)
{
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (GetParam() == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(mariadb);
        serveur = mariadb_opt;
    }
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), DossierGarde(QStringLiteral("D_COMPTA"), 30), GetParam(),
                                serveur);
    banc.OuvrirDossierCompta();
    const QStringList avant = Instantane();
    FixerDelaiInstructionSynchroMs(300);
    // 30 entries to the power 6: hundreds of millions of rows to go through.
    TOperationSynchro o{8, QStringLiteral("CSAI"),
                        QStringLiteral("UPDATE COMPTE SET CPT_LIB = 'long' WHERE EXISTS (SELECT A.ECR_CODE FROM ECRITURE A, ECRITURE B, "
                                       "ECRITURE C, ECRITURE D, ECRITURE E, ECRITURE F "
                                       "WHERE A.ECR_CODE + B.ECR_CODE + C.ECR_CODE + D.ECR_CODE + E.ECR_CODE + F.ECR_CODE = -1)"),
                        QStringLiteral("DB_D_COMPTA"), QString()};
    QStringList refus;
    QElapsedTimer t;
    t.start();
    const bool executee = ExecuterOperationSynchro(o, refus);
    const qint64 duree = t.elapsed();
    FixerDelaiInstructionSynchroMs(0);
    EXPECT_FALSE(executee);
    ASSERT_EQ(refus.size(), 1);
    EXPECT_TRUE(refus.at(0).startsWith(QStringLiteral("Opération 8 (CSAI) non exécutée : "))) << refus.at(0).toStdString();
    EXPECT_TRUE(refus.at(0).contains(QStringLiteral("interrompue")) || refus.at(0).contains(QStringLiteral("max_statement_time")))
        << refus.at(0).toStdString();
    EXPECT_LT(duree, 30000);
    EXPECT_EQ(Instantane(), avant);
}
INSTANTIATE_TEST_SUITE_P(Journal, JournalDelai, ::testing::Values(TMoteurBase::Jet, TMoteurBase::MariaDB));

} // namespace journalgarde
