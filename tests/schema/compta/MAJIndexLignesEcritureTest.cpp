// The two steps that bring a dossier made without them to the accounting base's version 3, on a
// Jet file (the step's DAO) and on a server's schema (its statements): the index of the entry lines
// by entry, added once and only where no index begins with ECR_CODE; the tables of what the online
// copy is owed of the accounts, made where missing and indexed where made on first use, their
// rows kept.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "schema/compta/U_MAJComptesWebDus.h"
#include "schema/compta/U_MAJIndexLignesEcriture.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace maj_index_lignes_ecriture {

using kwebases::TMoteurBase;

// A dossier's base holding only what the steps look at, built on the engine, with statements of
// the engine's own dialect run on it before the steps; read back through the engine's catalogue.
class TDossierEtape {
public:
    TDossierEtape(TMoteurBase Moteur, const QStringList& Tables, const std::optional<kwetest::TServeurMariaDB>& Serveur)
        : FMoteur(Moteur)
    {
        kwebases::TDescriptionBase d;
        d.Nom = QStringLiteral("D_COMPTA");
        d.Tables = {{QStringLiteral("VERSION"), QStringLiteral("the update engine"), QString(), QStringLiteral("VER_NUM:L")}};
        FBase.emplace(d, Moteur, FDossier.path(), Serveur);
        for (const QString& sql : Tables)
            Executer(sql);
    }
    void Executer(const QString& Sql)
    {
        if (FMoteur == TMoteurBase::MariaDB)
            FBase->Brut(Sql);
        else
            TJetBase::Ouvrir(FBase->Fichier())->Executer(Sql);
    }
    // The step run as the update engine runs it: on the file's DAO, or on the schema's base.
    void Lancer(TExecuterDB& Etape)
    {
        Etape.SetParam(QStringLiteral("/dossiers/01 D1/D_COMPTA.MDB"));
        std::unique_ptr<TKWEDataBase> maj;
        if (FMoteur == TMoteurBase::MariaDB) {
            maj = FBase->Ouvrir(QStringLiteral("DB_MAJ_BASE_SQL"));
            Etape.SetDataBaseMAJ_SQL(maj.get());
        } else
            Etape.SetDB(TDAODBEngine::OpenDatabase(FBase->Fichier()));
        Etape.Executer();
        Etape.RendreDB();
    }
    // The table's indexes, "NAME(COL1,COL2)" in name order, upper case; none when it is absent.
    QStringList Index(const QString& Table)
    {
        QStringList r;
        if (FMoteur == TMoteurBase::MariaDB) {
            auto b = FBase->Ouvrir(QStringLiteral("DB_LECTURE_INDEX"));
            std::map<QString, QStringList> index;
            for (auto q = KWEBdd::CreerRequete(b.get(), QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                                                                       "WHERE TABLE_SCHEMA = '%1' AND LOWER(TABLE_NAME) = '%2' ORDER BY "
                                                                       "INDEX_NAME, SEQ_IN_INDEX")
                                                            .arg(FBase->Schema(), Table.toLower()));
                 !q->Eof(); q->Next())
                index[q->Fields()[0]->AsString().toUpper()] << q->Fields()[1]->AsString().toUpper();
            for (const auto& [nom, colonnes] : index)
                r << nom + QLatin1Char('(') + colonnes.join(QLatin1Char(',')) + QLatin1Char(')');
            return r;
        }
        auto db = TDAODBEngine::OpenDatabase(FBase->Fichier());
        if (db->IndiceTable(Table) < 0)
            return r;
        for (const TDAOIndex& i : db->TableDef(Table).Indexes)
            r << i.Name.toUpper() + QLatin1Char('(') + i.Fields.join(QLatin1Char(',')).toUpper() + QLatin1Char(')');
        std::sort(r.begin(), r.end());
        return r;
    }
    bool Existe(const QString& Table)
    {
        auto b = FMoteur == TMoteurBase::MariaDB ? FBase->Ouvrir(QStringLiteral("DB_LECTURE_TABLE")) : FBase->Ouvrir();
        return KWEBdd::ExisteTable(b.get(), Table);
    }
    QStringList Lire(const QString& Sql)
    {
        auto b = FBase->Ouvrir(QStringLiteral("DB_LECTURE_LIGNES"));
        QStringList r;
        for (auto q = KWEBdd::CreerRequete(b.get(), Sql); !q->Eof(); q->Next())
            r << q->Fields()[0]->AsString();
        return r;
    }

private:
    TMoteurBase FMoteur;
    QTemporaryDir FDossier;
    std::optional<kwebases::TBaseConstruite> FBase;
};

// ---- The index of the entry lines by entry ----

struct TCasIndexLignes {
    const char* Nom;
    TMoteurBase Moteur;
    QStringList Avant;         // the table as the dossier holds it (none: no table)
    QStringList IndexApres;    // its indexes after the step, twice run
};
KWE_CAS_NOMME(TCasIndexLignes, Nom)

class MAJIndexLignesEcriture : public ::testing::TestWithParam<TCasIndexLignes> {};

TEST_P(MAJIndexLignesEcriture, UnIndexQuiCommenceParECR_CODEUneFois)
{
    const TCasIndexLignes& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Moteur == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    TDossierEtape dossier(c.Moteur, c.Avant, serveur);
    if (!c.Avant.isEmpty())
        for (const char* l : {"(1, 7, 2)", "(2, 7, 1)", "(3, 9, 1)"})
            dossier.Executer(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_ORDRE) VALUES %1").arg(QLatin1String(l)));
    for (int passage = 1; passage <= 2; ++passage) {
        TMajIndexLignesEcriture etape;
        dossier.Lancer(etape);
        EXPECT_EQ(dossier.Index(QStringLiteral("LIGNE_ECRITURE")), c.IndexApres) << "run " << passage;
    }
    if (!c.Avant.isEmpty())
        EXPECT_EQ(dossier.Lire(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = 7 ORDER BY LE_ORDRE")),
                  (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

const QString KLignes = QStringLiteral("CREATE TABLE LIGNE_ECRITURE (LE_CODE INTEGER, ECR_CODE INTEGER, CPT_CODE VARCHAR(20), "
                                       "LE_ORDRE INTEGER)");

std::vector<TCasIndexLignes> CasIndexLignes()
{
    std::vector<TCasIndexLignes> cas;
    for (const TMoteurBase m : {TMoteurBase::Jet, TMoteurBase::MariaDB}) {
        const bool serveur = m == TMoteurBase::MariaDB;
        cas.push_back({serveur ? "Serveur_sans_index_indexee" : "Jet_sans_index_indexee", m, {KLignes},
                       {QStringLiteral("ECR_CODE(ECR_CODE,LE_ORDRE)")}});
        cas.push_back({serveur ? "Serveur_index_d_un_autre_nom_garde" : "Jet_index_d_un_autre_nom_garde", m,
                       {KLignes, QStringLiteral("CREATE INDEX LIGNES_ECR ON LIGNE_ECRITURE (ECR_CODE)")},
                       {QStringLiteral("LIGNES_ECR(ECR_CODE)")}});
        cas.push_back({serveur ? "Serveur_nom_pris_par_un_autre_index" : "Jet_nom_pris_par_un_autre_index", m,
                       {KLignes, QStringLiteral("CREATE INDEX ECR_CODE ON LIGNE_ECRITURE (CPT_CODE)")},
                       {QStringLiteral("ECR_CODE(CPT_CODE)"), QStringLiteral("LE_ECR_CODE(ECR_CODE,LE_ORDRE)")}});
        cas.push_back({serveur ? "Serveur_sans_table_rien" : "Jet_sans_table_rien", m, {}, {}});
    }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Dossiers, MAJIndexLignesEcriture, ::testing::ValuesIn(CasIndexLignes()), kwetest::NomDuCas());

// ---- The tables of what the online copy is owed of the accounts ----

struct TCasComptesWebDus {
    const char* Nom;
    TMoteurBase Moteur;
    bool MarquesAvant;   // COMPTE_WEB_DU made on first use, without indexes, holding two marks
};
KWE_CAS_NOMME(TCasComptesWebDus, Nom)

class MAJComptesWebDus : public ::testing::TestWithParam<TCasComptesWebDus> {};

TEST_P(MAJComptesWebDus, TablesFaitesOuIndexeesLesMarquesGardees)
{
    const TCasComptesWebDus& c = GetParam();
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (c.Moteur == TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    QStringList avant;
    if (c.MarquesAvant)
        avant = {QStringLiteral("CREATE TABLE COMPTE_WEB_DU (CWD_CODE VARCHAR(20) NOT NULL, CWD_JETON VARCHAR(40) NOT NULL)"),
                 QStringLiteral("INSERT INTO COMPTE_WEB_DU (CWD_CODE, CWD_JETON) VALUES ('401100', 'a')"),
                 QStringLiteral("INSERT INTO COMPTE_WEB_DU (CWD_CODE, CWD_JETON) VALUES ('512000', 'b')")};
    TDossierEtape dossier(c.Moteur, avant, serveur);
    for (int passage = 1; passage <= 2; ++passage) {
        TMajComptesWebDus etape;
        dossier.Lancer(etape);
        EXPECT_EQ(dossier.Index(QStringLiteral("COMPTE_WEB_DU")),
                  (QStringList{QStringLiteral("CWD_CODE(CWD_CODE)"), QStringLiteral("CWD_JETON(CWD_JETON)")}))
            << "run " << passage;
        EXPECT_TRUE(dossier.Existe(QStringLiteral("RENUMEROTATION_WEB"))) << "run " << passage;
    }
    EXPECT_EQ(dossier.Lire(QStringLiteral("SELECT CWD_JETON FROM COMPTE_WEB_DU ORDER BY CWD_JETON")),
              c.MarquesAvant ? (QStringList{QStringLiteral("a"), QStringLiteral("b")}) : QStringList());
    // The tables take what the account window writes in them.
    dossier.Executer(QStringLiteral("INSERT INTO RENUMEROTATION_WEB (RW_ORDRE, RW_ANCIEN, RW_NOUVEAU) VALUES (1, '401300', '401200')"));
    EXPECT_EQ(dossier.Lire(QStringLiteral("SELECT RW_NOUVEAU FROM RENUMEROTATION_WEB")), QStringList{QStringLiteral("401200")});
}

INSTANTIATE_TEST_SUITE_P(Dossiers, MAJComptesWebDus,
                         ::testing::Values(TCasComptesWebDus{"Jet_sans_tables", TMoteurBase::Jet, false},
                                           TCasComptesWebDus{"Jet_marques_sans_index", TMoteurBase::Jet, true},
                                           TCasComptesWebDus{"Serveur_sans_tables", TMoteurBase::MariaDB, false},
                                           TCasComptesWebDus{"Serveur_marques_sans_index", TMoteurBase::MariaDB, true}),
                         kwetest::NomDuCas());

}   // namespace maj_index_lignes_ecriture
