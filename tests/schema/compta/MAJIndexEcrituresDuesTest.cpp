// The index of the dossier's owed entries (SYNCHRONISATION_WEB) added by the update to a dossier
// older than it, through the update engine and its script, and left alone where it is or where
// the table is not.
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "schema/compta/U_MAJIndexEcrituresDues.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "platform/jet/DAO.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace maj_index_ecritures_dues {

enum class TTableDues { Absente, SansIndex, AvecIndex };

struct CasIndexDues {
    std::string Nom;
    TTableDues Avant;
    QStringList IndexApres;   // the table's indexes after the update (empty: no table)
};
KWE_CAS_NOMME(CasIndexDues, Nom)

// The table's indexes as the engine's DAO reads them, none when the table is absent.
QStringList IndexDues(const QString& Fichier)
{
    auto db = TDAODBEngine::OpenDatabase(Fichier);
    if (db->IndiceTable(QStringLiteral("SYNCHRONISATION_WEB")) < 0)
        return {};
    QStringList noms;
    for (const TDAOIndex& i : db->TableDef(QStringLiteral("SYNCHRONISATION_WEB")).Indexes)
        noms << i.Name + QLatin1Char('(') + i.Fields.join(QLatin1Char(',')) + QLatin1Char(')');
    return noms;
}

class MAJIndexEcrituresDues : public ::testing::TestWithParam<CasIndexDues> {};

// A dossier at version 1 updated by the script "#2 EXE=TMajIndexEcrituresDues": the engine runs
// the step, which adds the index to a table that lacks it, keeps the owed codes, and changes
// nothing elsewhere; the dossier is at version 2. The same step run again changes nothing.
TEST_P(MAJIndexEcrituresDues, TheUpdateIndexesTheOwedEntriesOnceAndKeepsThem)
{
    const CasIndexDues& c = GetParam();
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierCompta();
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 1}}));
    const QString fichier = banc.ConstruireDossier(d);
    {
        auto b = TJetBase::Ouvrir(fichier);
        if (c.Avant != TTableDues::Absente) {
            // As the synchronisation made it on first use before the index existed.
            b->Executer(QStringLiteral("CREATE TABLE SYNCHRONISATION_WEB (SW_ECR_CODE INTEGER NOT NULL)"));
            for (int code : {7, 3, 7, 12})
                b->Executer(QStringLiteral("INSERT INTO SYNCHRONISATION_WEB (SW_ECR_CODE) VALUES (%1)").arg(code));
        }
        if (c.Avant == TTableDues::AvecIndex)
            b->Executer(QStringLiteral("CREATE INDEX SW_ECR_CODE ON SYNCHRONISATION_WEB (SW_ECR_CODE)"));
    }
    ParametrageCommun().RepProgramme = banc.Rep();
    QDir().mkpath(banc.Rep() + QStringLiteral("/Base"));
    kwetest::WriteFile(banc.Rep() + QStringLiteral("/Base/DB_D_COMPTA.ver"),
                       QByteArray("; index of the owed entries\r\nD_COMPTA=2\r\n#2\r\nEXE=TMajIndexEcrituresDues\r\n"));
    kwetest::WriteFile(banc.Rep() + QStringLiteral("/Base/donnees.ver"), QByteArray());
    KWELog::CreerFichierLog(banc.Rep(), QStringLiteral("erreurs_index_dues.rpt"));
    TMiseAJourBase moteur;
    moteur.SetBase(QStringLiteral("D_COMPTA"));
    moteur.SetRepBase(banc.RepDossier());
    moteur.SetDonnees(banc.Rep() + QStringLiteral("/Base/donnees.ver"));
    moteur.SetCurrVer(1);
    {
        kwetest::RepondeurBoites boites;
        moteur.Executer();
        EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(moteur.LignesEnEchec().isEmpty()) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.Lire(fichier, QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(IndexDues(fichier), c.IndexApres);
    const QStringList dues = c.Avant == TTableDues::Absente
                                 ? QStringList{}
                                 : QStringList{QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("12")};
    if (c.Avant != TTableDues::Absente)
        EXPECT_EQ(banc.Lire(fichier, QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")), dues);

    // Run again (a script replayed after a failed run): nothing changes, nothing fails.
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajIndexEcrituresDues")));
    EXPECT_EQ(IndexDues(fichier), c.IndexApres);
    if (c.Avant != TTableDues::Absente)
        EXPECT_EQ(banc.Lire(fichier, QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE")), dues);
}

INSTANTIATE_TEST_SUITE_P(
    Dossiers, MAJIndexEcrituresDues,
    ::testing::Values(CasIndexDues{"table_sans_index_indexee", TTableDues::SansIndex, {QStringLiteral("SW_ECR_CODE(SW_ECR_CODE)")}},
                      CasIndexDues{"index_deja_la_inchange", TTableDues::AvecIndex, {QStringLiteral("SW_ECR_CODE(SW_ECR_CODE)")}},
                      CasIndexDues{"sans_table_rien", TTableDues::Absente, {}}),
    kwetest::NomDuCas());

// The same step on a dossier held by a server, as the engine runs it in SQL mode (its statements
// on the engine's logical database): the index is added where the table lacks it, once.
class MAJIndexEcrituresDuesServeur : public ::testing::TestWithParam<CasIndexDues> {};

TEST_P(MAJIndexEcrituresDuesServeur, TheStepIndexesTheServerTableOnce)
{
    const CasIndexDues& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    QTemporaryDir dossier;
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {{QStringLiteral("VERSION"), QStringLiteral("the update engine"), QString(), QStringLiteral("VER_NUM:L")}};
    kwebases::TBaseConstruite base(d, kwebases::TMoteurBase::MariaDB, dossier.path(), serveur);
    if (c.Avant != TTableDues::Absente) {
        base.Brut(QStringLiteral("CREATE TABLE SYNCHRONISATION_WEB (SW_ECR_CODE INTEGER NOT NULL)"));
        base.Brut(QStringLiteral("INSERT INTO SYNCHRONISATION_WEB VALUES (7), (3), (12)"));
    }
    if (c.Avant == TTableDues::AvecIndex)
        base.Brut(QStringLiteral("CREATE INDEX SW_ECR_CODE ON SYNCHRONISATION_WEB (SW_ECR_CODE)"));
    // The indexes the server's catalogue holds for the table.
    const auto index = [&] {
        auto lecture = base.Ouvrir(QStringLiteral("DB_LECTURE_INDEX_DUES"));
        QStringList noms;
        for (auto q = KWEBdd::CreerRequete(lecture.get(),
                                           QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE "
                                                          "TABLE_SCHEMA = '%1' AND LOWER(TABLE_NAME) = 'synchronisation_web' "
                                                          "ORDER BY INDEX_NAME, SEQ_IN_INDEX")
                                               .arg(base.Schema()));
             !q->Eof(); q->Next())
            noms << q->Fields()[0]->AsString().toUpper() + QLatin1Char('(') + q->Fields()[1]->AsString().toUpper() + QLatin1Char(')');
        return noms;
    };
    auto maj = base.Ouvrir(QStringLiteral("DB_MAJ_BASE_SQL"));
    for (int passage = 1; passage <= 2; ++passage) {
        TMajIndexEcrituresDues etape;
        etape.SetParam(QStringLiteral("/dossiers/01 D1/D_COMPTA.MDB"));
        etape.SetDataBaseMAJ_SQL(maj.get());
        etape.Executer();
        EXPECT_EQ(index(), c.IndexApres) << "run " << passage;
    }
    auto lecture = base.Ouvrir(QStringLiteral("DB_LECTURE_DUES"));
    EXPECT_EQ(KWEBdd::ExisteTable(lecture.get(), QStringLiteral("SYNCHRONISATION_WEB")), c.Avant != TTableDues::Absente);
    if (c.Avant != TTableDues::Absente) {
        QStringList dues;
        for (auto q = KWEBdd::CreerRequete(lecture.get(), QStringLiteral("SELECT SW_ECR_CODE FROM SYNCHRONISATION_WEB ORDER BY SW_ECR_CODE"));
             !q->Eof(); q->Next())
            dues << q->Fields()[0]->AsString();
        EXPECT_EQ(dues, (QStringList{QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("12")}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Serveur, MAJIndexEcrituresDuesServeur,
    ::testing::Values(CasIndexDues{"table_sans_index_indexee", TTableDues::SansIndex, {QStringLiteral("SW_ECR_CODE(SW_ECR_CODE)")}},
                      CasIndexDues{"index_deja_la_inchange", TTableDues::AvecIndex, {QStringLiteral("SW_ECR_CODE(SW_ECR_CODE)")}},
                      CasIndexDues{"sans_table_rien", TTableDues::Absente, {}}),
    kwetest::NomDuCas());

}   // namespace maj_index_ecritures_dues
