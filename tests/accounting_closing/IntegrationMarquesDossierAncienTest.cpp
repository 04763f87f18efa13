// A web integration on a dossier made before the marks table was delivered: the dossier base lacks
// INTEGRATION_WEB, or holds the table as an earlier version made it, without its index. The copy
// run gives the dossier the table with the index a dossier made new holds, the entries are copied
// and their marks sent; a later run finds both and changes nothing.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "installation/U_Installation.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>

namespace integrationmarquesdossierancien {

using kweintegration::TBancIntegration;
using kweintegration::TFermeurErreurs;
using kweintegration::TModePortail;
using kwebases::TMoteurBase;

const QString KTable = QStringLiteral("INTEGRATION_WEB");

// The index the delivered dossier base gives the marks table: (name, columns).
std::pair<QString, QString> IndexLivre()
{
    const TDescriptionBase d = DescriptionLivree(QStringLiteral("D_COMPTA"));
    for (const TTableBase& t : d.Tables)
        if (t.Nom == KTable && t.AutresIndex.size() == 1)
            return {t.AutresIndex[0].section(QLatin1Char('='), 0, 0), t.AutresIndex[0].section(QLatin1Char('='), 1)};
    return {};
}

struct CasDossierAncien {
    const char* Nom;
    TMoteurBase Moteur;
    bool TableAbsente;   // else the table is there without its index
};
KWE_CAS_NOMME(CasDossierAncien, Nom)

class IntegrationDossierAncien : public ::testing::TestWithParam<CasDossierAncien> {};

TEST_P(IntegrationDossierAncien, LaTableDesMarquesRecoitLIndexDUnDossierNeuf)
{
    KWE_EXIGER_MARIADB(serveur);
    const auto [nomIndex, colonnesIndex] = IndexLivre();
    ASSERT_EQ(nomIndex, QStringLiteral("IW_ECR_CODE_WEB"));
    ASSERT_EQ(colonnesIndex, QStringLiteral("IW_ECR_CODE_WEB"));

    const bool absente = GetParam().TableAbsente;
    TBancIntegration::TComplements ancien;
    ancien.Dossier = [absente](TDescriptionBase& d) {
        auto t = std::find_if(d.Tables.begin(), d.Tables.end(), [](const TTableBase& x) { return x.Nom == KTable; });
        if (t == d.Tables.end()) {
            if (!absente)
                d.Tables.push_back({KTable, QStringLiteral("the marks, as an earlier version made them"), QString(),
                                    QStringLiteral("IW_ECR_CODE_WEB:L IW_TABLE:T20 IW_CHAMP:T20 IW_CLE_WEB:L IW_CLE_LOCALE:L")});
        } else if (absente) {
            d.Tables.erase(t);
        } else {
            t->AutresIndex.clear();
        }
    };
    TBancIntegration banc(serveur, GetParam().Moteur, ancien);
    TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA();
    ASSERT_EQ(KWEBdd::ExisteTable(dossier, KTable), !absente);
    if (!absente)
        ASSERT_FALSE(KWEBdd::ExisteIndex(dossier, KTable, nomIndex));

    TModePortail mode(banc.Portail());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        TFermeurErreurs fermeur;
        TIntegrationEcrituresWeb integration({1}, {}, nullptr, nullptr);
        integration.IntegrerEcritures();
        EXPECT_TRUE(fermeur.Lignes().isEmpty()) << fermeur.Lignes().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(KWEBdd::ExisteTable(dossier, KTable));
        EXPECT_TRUE(KWEBdd::ExisteIndex(dossier, KTable, nomIndex));
        // Entry 1 copied once, whole, and nothing owed to the online copy.
        EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(LE_CODE), SUM(LE_DEB_ORG), SUM(LE_CRE_ORG) FROM LIGNE_ECRITURE "
                                              "GROUP BY ECR_CODE ORDER BY ECR_CODE")),
                  QStringList{QStringLiteral("3|120|120")});
        EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM INTEGRATION_WEB")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB FROM ECRITURE WHERE ECR_CODE = 1")),
                  banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE")));
    }
    // The marks go in and out through the index as on a dossier made new.
    banc.Local(QStringLiteral("INSERT INTO INTEGRATION_WEB (IW_ECR_CODE_WEB, IW_TABLE, IW_CHAMP, IW_CLE_WEB, IW_CLE_LOCALE) "
                              "VALUES (7, 'LIGNE_ECRITURE', 'LE_CODE_MDB', 70, 40)"));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT IW_TABLE, IW_CLE_LOCALE FROM INTEGRATION_WEB WHERE IW_ECR_CODE_WEB = 7")),
              QStringList{QStringLiteral("LIGNE_ECRITURE|40")});
}

INSTANTIATE_TEST_SUITE_P(Dossiers, IntegrationDossierAncien,
                         ::testing::Values(CasDossierAncien{"jet_sans_table", TMoteurBase::Jet, true},
                                           CasDossierAncien{"jet_table_sans_index", TMoteurBase::Jet, false},
                                           CasDossierAncien{"sqlite_sans_table", TMoteurBase::SQLite, true},
                                           CasDossierAncien{"sqlite_table_sans_index", TMoteurBase::SQLite, false},
                                           CasDossierAncien{"mariadb_sans_table", TMoteurBase::MariaDB, true},
                                           CasDossierAncien{"mariadb_table_sans_index", TMoteurBase::MariaDB, false}),
                         kwetest::NomDuCas());

}   // namespace integrationmarquesdossierancien
