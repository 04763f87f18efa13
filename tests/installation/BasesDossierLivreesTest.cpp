// The reference dossier bases an installation makes, opened as a dossier opens them: what the data
// layer reaches in them without asking first. Every table of their integrity rule sets exists, and
// every column holding an account code that renaming an account visits answers (renaming looks each
// one up, and one missing table or column stops the whole renaming); every table the dossier's data
// module loads whole is there; the web integration's marks table is there with the index its reads
// and deletes go through; the rows of one entry are read, locked and deleted through an index, in
// the reference file and in the dossier's schema the command makes on a server.
#include "accounting/donnees/D_BDDCompta.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "installation/U_Installation.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A reference dossier base of a fresh installation, opened on its file with its structure file.
class BaseLivree {
public:
    explicit BaseLivree(const QString& Nom) : FInstallation(FDossier.filePath(QStringLiteral("cabinet")))
    {
        FInstallation.Installer();
        InitialiserKWEBdd();
        const QString logique = QStringLiteral("DB_") + Nom;
        Base.SetName(logique);
        Base.SetDatabaseName(logique);
        Base.SetRepertoireStructure(FInstallation.RepBase());
        Base.SetNomFichierStruct(DescriptionLivree(Nom).FichierStructure());
        Fichier = FInstallation.RepBase() + QLatin1Char('/') + Nom + QStringLiteral(".MDB");
        Base.CreerMoteur(tmkJet, Fichier);
        Base.Open();
    }
    ~BaseLivree() { Base.Close(); }
    BaseLivree(const BaseLivree&) = delete;
    BaseLivree& operator=(const BaseLivree&) = delete;

    TKWEDataBase Base;
    QString Fichier;

private:
    QTemporaryDir FDossier;
    TInstallationCabinet FInstallation;
};

// Builds the rule set the dossier's data module attaches to a base.
void ReglesDe(TKWEDataBase& Base, const QString& Nom)
{
    if (Nom == QLatin1String("D_COMPTA"))
        TIntegritesBase::Creer<TIntegritesD_COMPTA>(Base);
    else if (Nom == QLatin1String("D_REVISION"))
        TIntegritesBase::Creer<TIntegritesD_REVISION>(Base);
    else
        TIntegritesBase::Creer<TIntegritesD_IMMO>(Base);
}

struct CasBaseDossier {
    const char* Nom;    // the case's name
    const char* Base;   // the delivered base
};
KWE_CAS_NOMME(CasBaseDossier, Nom)

class RenommageCompteLivre : public ::testing::TestWithParam<CasBaseDossier> {};

// Renaming an account looks up the old code in CPT_CODE of every dependant of COMPTE, then in each
// account-code column of the dossier's bases, before it writes anything: on a fresh base every
// lookup answers "absent" instead of stopping the renaming.
TEST_P(RenommageCompteLivre, TrouveChaqueColonneDeCompteQuIlVisite)
{
    const QString nom = QString::fromLatin1(GetParam().Base);
    BaseLivree b(nom);
    ReglesDe(b.Base, nom);
    if (const TTableIntegrite* compte = b.Base.RelationsIntegrites()->Noeud(QStringLiteral("COMPTE")))
        for (const TTableIntegrite* enfant : compte->ListeTablesReliees) {
            SCOPED_TRACE(enfant->NomTable.toStdString());
            EXPECT_FALSE(KWEBdd::ExisteValeur(&b.Base, enfant->NomTable, QStringLiteral("CPT_CODE"), QStringLiteral("401000")));
        }
    int colonnes = 0;
    for (const TChampCompte& champ : KWERelationsCompta::ChampsCompte()) {
        if (QString::fromLatin1(champ.Base) != QStringLiteral("DB_") + nom)
            continue;
        ++colonnes;
        SCOPED_TRACE(std::string(champ.Table) + "." + champ.Champ);
        EXPECT_FALSE(KWEBdd::ExisteValeur(&b.Base, QString::fromLatin1(champ.Table), QString::fromLatin1(champ.Champ),
                                          QStringLiteral("401000")));
    }
    EXPECT_GT(colonnes, 0);
}

INSTANTIATE_TEST_SUITE_P(Bases, RenommageCompteLivre,
                         ::testing::Values(CasBaseDossier{"comptabilite", "D_COMPTA"}, CasBaseDossier{"revision", "D_REVISION"}),
                         kwetest::NomDuCas());

class ReglesIntegriteLivrees : public ::testing::TestWithParam<CasBaseDossier> {};

// The cascades and the emptying of a table visit the tables of the base's rule set: each exists, a
// parent has the key its dependants hang on, and a dependant holds the columns it is linked by (the
// parent's key, or the columns its node names). Left aside: the node PARAM_COMTE_IMMO, named so on
// purpose and standing for no table.
TEST_P(ReglesIntegriteLivrees, ChaqueTableDesReglesExisteAvecSesColonnesDeLien)
{
    const QString nom = QString::fromLatin1(GetParam().Base);
    BaseLivree b(nom);
    ReglesDe(b.Base, nom);
    const TIntegritesBase* regles = b.Base.RelationsIntegrites();
    ASSERT_FALSE(regles->ListeTablesIntegrite().empty());
    for (const auto& [cle, noeud] : regles->ListeTablesIntegrite()) {
        if (noeud->NomTable == QLatin1String("PARAM_COMTE_IMMO"))
            continue;
        SCOPED_TRACE(cle.toStdString());
        EXPECT_TRUE(KWEBdd::ExisteTable(&b.Base, noeud->NomTable));
        if (noeud->ListeTablesReliees.empty())
            continue;
        const QStringList cleParent = noeud->IndexTable.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        EXPECT_FALSE(cleParent.isEmpty()) << "a parent without a key";
        for (const TTableIntegrite* enfant : noeud->ListeTablesReliees) {
            const QStringList lien = enfant->ChampRenommeDetail.isEmpty()
                                         ? cleParent
                                         : enfant->ChampRenommeDetail.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString& colonne : lien)
                EXPECT_NO_THROW(KWEBdd::CreerRequete(&b.Base, QStringLiteral("SELECT %1 FROM %2").arg(colonne, enfant->NomTable)))
                    << enfant->NomTable.toStdString() << "." << colonne.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, ReglesIntegriteLivrees,
                         ::testing::Values(CasBaseDossier{"comptabilite", "D_COMPTA"}, CasBaseDossier{"immobilisations", "D_IMMO"},
                                           CasBaseDossier{"revision", "D_REVISION"}),
                         kwetest::NomDuCas());

// The dossier's data module reads these tables whole as soon as a table object opens one: each is
// in a fresh dossier base, under the name the module opens it by. The parameters are the exception
// still: the module opens PARAMETRE_COMPTA, the delivered base holds them as PARAMETRE.
TEST(BasesDossierLivrees, ChaqueTableChargeeEnCompletExiste)
{
    BaseLivree b(QStringLiteral("D_COMPTA"));
    const TStringList& completes = DataModuleBDDCompta()->DatabaseD_COMPTA()->TablesChargeesEnComplet();
    ASSERT_GT(completes.Count(), 0);
    for (int i = 0; i < completes.Count(); ++i) {
        const QString table = completes[i] == QLatin1String("PARAMETRE_COMPTA") ? QStringLiteral("PARAMETRE") : completes[i];
        EXPECT_TRUE(KWEBdd::ExisteTable(&b.Base, table)) << table.toStdString();
        EXPECT_NO_THROW(KWEBdd::CreerRequete(&b.Base, QStringLiteral("SELECT * FROM %1").arg(table))) << table.toStdString();
    }
    LibererDataModuleBDDCompta();
}

// How the file's own engine runs a statement, one line per step of its plan.
QString PlanDe(const QString& Fichier, const QString& Sql)
{
    sqlite3* db = nullptr;
    QString plan;
    if (sqlite3_open_v2(Fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The text columns' collation the stand-in gives its connections: any order makes the same
        // plan.
        sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            const int c = std::memcmp(a, b, std::size_t(std::min(n1, n2)));
            return c != 0 ? c : n1 - n2;
        });
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + Sql).toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        else
            plan = QStringLiteral("refusé : ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return plan;
}

// The marks a copied web entry owes the online copy are written, read and deleted by the web entry
// code: the table comes with the dossier, and the reads and deletes by web entry use its index.
TEST(BasesDossierLivrees, LeDossierPorteLesMarquesDeLIntegrationWebIndexeesParEcritureWeb)
{
    BaseLivree b(QStringLiteral("D_COMPTA"));
    ASSERT_TRUE(KWEBdd::ExisteTable(&b.Base, QStringLiteral("INTEGRATION_WEB")));
    // A run reads and deletes the marks of one web entry at a time: by the index, not by a scan of
    // every mark still owed.
    for (const char* sql : {"SELECT IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE FROM INTEGRATION_WEB WHERE (IW_ECR_CODE_WEB = 7)",
                            "DELETE FROM INTEGRATION_WEB WHERE (IW_ECR_CODE_WEB = 7)"}) {
        const QString plan = PlanDe(b.Fichier, QString::fromLatin1(sql));
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX"))) << sql << "\n" << plan.toStdString();
    }
    auto executer = [&b](const QString& Sql) { KWEBdd::CreerRequete(&b.Base, Sql, false)->ExecSQL(); };
    for (int ecr : {7, 7, 8})
        executer(QStringLiteral("INSERT INTO INTEGRATION_WEB (IW_ECR_CODE_WEB, IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE) "
                                "VALUES (%1, \"LIGNE_ECRITURE\", \"LE_CODE_MDB\", %1, 40)")
                     .arg(ecr));
    executer(QStringLiteral("DELETE FROM INTEGRATION_WEB WHERE (IW_ECR_CODE_WEB = 7)"));
    auto q = KWEBdd::CreerRequete(&b.Base, QStringLiteral("SELECT IW_ECR_CODE_WEB, IW_TABLE, IW_CHAMP, IW_CLE_LOCALE FROM INTEGRATION_WEB"));
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("IW_ECR_CODE_WEB"))->AsInteger(), 8);
    EXPECT_EQ(q->FieldByName(QStringLiteral("IW_TABLE"))->AsString(), QStringLiteral("LIGNE_ECRITURE"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("IW_CHAMP"))->AsString(), QStringLiteral("LE_CODE_MDB"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("IW_CLE_LOCALE"))->AsInteger(), 40);
    q->Next();
    EXPECT_TRUE(q->Eof());
}

// The reads of one entry's rows an owed entry's send locks until it has sent them (its header, its
// lines, their due dates and analytic rows) and the deletion of an entry's lines: each finds the
// rows through an index, so that on a server it locks the entry's rows only, never every row of
// the table, and reads what the entry holds whatever the dossier's size.
struct TLectureEcriture {
    const char* Nom;
    const char* Sql;
};
constexpr TLectureEcriture KLecturesEcriture[] = {
    {"entete", "SELECT * FROM ECRITURE WHERE ECR_CODE = 7"},
    {"lignes", "SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = 7"},
    {"echeances_des_lignes", "SELECT * FROM ECHEANCE WHERE LE_CODE IN (71, 72)"},
    {"analytique_des_lignes", "SELECT * FROM ANALYTIQUE WHERE LE_CODE IN (71, 72)"},
    {"suppression_des_lignes", "DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE = 7"},
};

TEST(BasesDossierLivrees, LesLignesDUneEcritureSeLisentParUnIndexDansLeFichier)
{
    BaseLivree b(QStringLiteral("D_COMPTA"));
    for (const TLectureEcriture& l : KLecturesEcriture) {
        const QString plan = PlanDe(b.Fichier, QString::fromLatin1(l.Sql));
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX")) || plan.contains(QStringLiteral("USING INTEGER PRIMARY KEY"))
                    || plan.contains(QStringLiteral("USING PRIMARY KEY")))
            << l.Nom << "\n" << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << l.Nom << "\n" << plan.toStdString();
    }
}

// The same on the dossier's schema the installation command makes on the server, filled with ten
// entries of five lines, each line with a due date and an analytic row; the reads as the send
// locks them. The server's plan of each (EXPLAIN) reads by a key, never the whole table.
TEST(BasesDossierLivrees, LesLignesDUneEcritureSeLisentParUnIndexSurLeServeur)
{
    KWE_EXIGER_MARIADB(serveur);
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QString code = QStringLiteral("X%1").arg(QCoreApplication::applicationPid());
    kweinstallation::TDescriptionsInstallation d = kweinstallation::DescriptionsInstallation();
    d.Serveur = kweinstallation::ServeurInstallation(serveur, code);
    const kweinstallation::TInstallation installation(racine.path(), d);
    TMySQLConnexion c;
    c.Hote = serveur.Hote;
    c.Port = serveur.Port;
    c.Utilisateur = serveur.Utilisateur;
    c.MotDePasse = serveur.MotDePasse;
    c.Schema = QStringLiteral("compta_") + code.toLower();
    for (int e = 1; e <= 10; ++e) {
        c.Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE) VALUES (%1, 2023, 1, 'OD')").arg(e));
        for (int l = 1; l <= 5; ++l) {
            const int le = e * 10 + l;
            c.Executer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, CPT_CODE, LE_ORDRE) VALUES (%1, %2, '607000', %3)")
                           .arg(le)
                           .arg(e)
                           .arg(l));
            c.Executer(QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_MONTANT) VALUES (%1, 5)").arg(le));
            c.Executer(QStringLiteral("INSERT INTO ANALYTIQUE (LE_CODE, ANA_MONTANT) VALUES (%1, 5)").arg(le));
        }
    }
    for (const char* t : {"ECRITURE", "LIGNE_ECRITURE", "ECHEANCE", "ANALYTIQUE"})
        c.Lire(QStringLiteral("ANALYZE TABLE %1").arg(QLatin1String(t)));
    for (const TLectureEcriture& l : KLecturesEcriture) {
        QString sql = QString::fromLatin1(l.Sql);
        if (sql.startsWith(QLatin1String("SELECT")))
            sql += QStringLiteral(" FOR UPDATE");
        const auto plan = c.Lire(QStringLiteral("EXPLAIN ") + sql);
        int colType = -1, colKey = -1;
        for (int i = 0; i < plan->NbColonnes(); ++i) {
            if (plan->NomColonne(i).compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
                colType = i;
            if (plan->NomColonne(i).compare(QLatin1String("key"), Qt::CaseInsensitive) == 0)
                colKey = i;
        }
        ASSERT_GE(colType, 0);
        ASSERT_GE(colKey, 0);
        int lignes = 0;
        for (; plan->Suivant(); ++lignes) {
            EXPECT_NE(plan->Texte(colType), QStringLiteral("ALL")) << l.Nom;
            EXPECT_FALSE(plan->EstNull(colKey)) << l.Nom;
        }
        EXPECT_EQ(lignes, 1) << l.Nom;
    }
}

}   // namespace
