// A table whose opening fails once its rows are read (its key twice in the stored rows, which the
// structure declares unique but the stored table does not hold to) reports itself closed, on each
// engine: it holds no row, it can be opened again, and once the rows are put right it opens.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/jet/JetBase.h"
#include "tests/data/noyau/TableSurMoteur.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace tableouvertureratee {

using kwebases::TMoteurBase;

struct CasOuvertureRatee {
    TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasOuvertureRatee, Nom)

class OuvertureRatee : public kwetest::TTableSurMoteur<CasOuvertureRatee> {
protected:
    kwebases::TDescriptionBase Description() const override
    {
        kwebases::TDescriptionBase d;
        d.Nom = QStringLiteral("OUVRATEE");
        d.Tables = {{QStringLiteral("PAIRE"), QStringLiteral("a key twice in its rows"), QStringLiteral("PAI_CODE"),
                     QStringLiteral("PAI_CODE:T10 PAI_LIB:T20")}};
        return d;
    }
    // The stored table without its key, the code "A" on two rows.
    void DoublerUneCle()
    {
        const QStringList lignes{QStringLiteral("INSERT INTO PAIRE (PAI_CODE, PAI_LIB) VALUES ('A', 'un')"),
                                 QStringLiteral("INSERT INTO PAIRE (PAI_CODE, PAI_LIB) VALUES ('A', 'deux')")};
        if (GetParam().Moteur == TMoteurBase::MariaDB) {
            Construite->Brut(QStringLiteral("ALTER TABLE PAIRE DROP PRIMARY KEY"));
            for (const QString& l : lignes)
                Construite->Brut(l);
            return;
        }
        KWEBdd::ExecuterSQL(Base.get(), QStringLiteral("DROP TABLE PAIRE"));
        KWEBdd::ExecuterSQL(Base.get(), QStringLiteral("CREATE TABLE PAIRE (PAI_CODE TEXT(10), PAI_LIB TEXT(20))"));
        for (const QString& l : lignes)
            KWEBdd::ExecuterSQL(Base.get(), l);
    }
    std::unique_ptr<TKWETable> NouvelleTable()
    {
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(Base.get());
        t->SetTableName(QStringLiteral("PAIRE"));
        t->SetIndexName(QStringLiteral("PrimaryKey"));
        t->SetModeChargement(mcComplet);
        t->SetSauvEnCache(false);
        return t;
    }
};

TEST_P(OuvertureRatee, LaTableSeDitFermee)
{
    DoublerUneCle();
    auto t = NouvelleTable();
    EXPECT_ANY_THROW(t->Open());
    EXPECT_FALSE(t->Active());
    EXPECT_ANY_THROW(t->Open());
    EXPECT_FALSE(t->Active());
    KWEBdd::ExecuterSQL(Base.get(), QStringLiteral("DELETE FROM PAIRE WHERE PAI_LIB = 'deux'"));
    t->Open();
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(QStringLiteral("PAI_LIB"))->AsString(), QStringLiteral("un"));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, OuvertureRatee,
                         ::testing::Values(CasOuvertureRatee{TMoteurBase::Jet, "Jet"},
                                           CasOuvertureRatee{TMoteurBase::SQLite, "SQLite"},
                                           CasOuvertureRatee{TMoteurBase::MariaDB, "MariaDB"}),
                         kwetest::NomDuCas());

}   // namespace tableouvertureratee
