// The common-base fixtures build the same bases on the Jet stand-in, SQLite and the private
// MariaDB server: every declared table exists, every row is there, and values of each kind read
// back as written.
#include "data/noyau/U_KWEEtatDAL.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One engine the suite runs on. Nom is text because the test name is built from it, through
// KWE_CAS_NOMME and NomDuCas.
struct CasMoteurBasesCommunes {
    kwebases::TMoteurBase Moteur;
    std::string Nom;
};
KWE_CAS_NOMME(CasMoteurBasesCommunes, Nom)

class BasesCommunesFixture : public ::testing::TestWithParam<CasMoteurBasesCommunes> {
protected:
    // The shared data layer is started and stopped around each case. FDossier is a member, so the
    // files of the bases are deleted only after TearDown has run.
    void SetUp() override { TKWEEtatDAL::Instance().Demarrer(); }
    void TearDown() override { TKWEEtatDAL::Instance().Arreter(); }
    QTemporaryDir FDossier;
};

// First column of the first row, as text. An empty result gives a marker instead of an empty
// string, so a missing row cannot pass for an empty value.
QString ValeurBasesCommunes(TKWEDataBase& Base, const QString& Sql)
{
    auto q = KWEBdd::CreerRequete(&Base, Sql, true);
    return q->Eof() ? QStringLiteral("<aucune ligne>") : q->Fields()[0]->AsString();
}

TEST_P(BasesCommunesFixture, ChaqueBaseACesTablesEtSesLignes)
{
    // Stays empty for Jet and SQLite. For MariaDB the macro introduces s inside the block, so it
    // is copied out to outlive it.
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    for (const kwebases::TDescriptionBase& d :
         {kwebases::DescriptionCommun(), kwebases::DescriptionComptaCabinet(), kwebases::DescriptionTemp(),
          kwebases::DescriptionComptaDossier()}) {
        SCOPED_TRACE(d.Nom.toStdString());
        // All the bases go into the same folder. Within a round, base is declared after construite
        // and so is released before it.
        kwebases::TBaseConstruite construite(d, GetParam().Moteur, FDossier.path(), serveur);
        auto base = construite.Ouvrir();
        EXPECT_EQ(base->DatabaseName(), QStringLiteral("DB_") + d.Nom);
        for (const kwebases::TTableBase& t : d.Tables) {
            // Rows are listed per base, not per table, so those naming this table are counted:
            // each match adds 1, and a table without declared rows expects 0.
            int attendu = 0;
            for (const kwebases::TLigneBase& l : d.Lignes)
                attendu += l.Table == t.Nom;
            EXPECT_EQ(KWEBdd::CompterNbEnregTable(base.get(), t.Nom), attendu) << t.Nom.toStdString();
        }
    }
}

TEST_P(BasesCommunesFixture, LesValeursDeChaqueGenreSeRelisent)
{
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        KWE_EXIGER_MARIADB(s);
        serveur = s;
    }
    kwebases::TBaseConstruite construite(kwebases::DescriptionCommun(), GetParam().Moteur, FDossier.path(), serveur);
    auto base = construite.Ouvrir();
    EXPECT_EQ(ValeurBasesCommunes(*base, QStringLiteral("SELECT DOS_RS FROM DOSSIER WHERE CAB_CODE = '01' AND DOS_CODE = 'D1'")),
              QStringLiteral("DUPONT"));
    auto q = KWEBdd::CreerRequete(base.get(),
                                  QStringLiteral("SELECT DOS_FIN_EX0, DOS_MORALE, DOS_JOUR_ECHEANCE_TVA, DOS_GRP_TYPE "
                                                 "FROM DOSSIER WHERE CAB_CODE = '01' AND DOS_CODE = 'D1'"),
                                  true);
    // Stops here if the dossier is missing, since the field reads below need a current row.
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOS_FIN_EX0"))->AsDateTime(), EncodeDate(2024, 6, 30));
    EXPECT_FALSE(q->FieldByName(QStringLiteral("DOS_MORALE"))->AsBoolean());
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOS_JOUR_ECHEANCE_TVA"))->AsInteger(), 19);
    // QString() compares equal to an empty string, so a null and an empty column both pass.
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOS_GRP_TYPE"))->AsString(), QString());
    // The date literal comes from the dialect helper, with the same call for the three engines,
    // not from text typed into the query.
    auto taux = KWEBdd::CreerRequete(base.get(),
                                     QStringLiteral("SELECT PARITES_JOUR_TAUX FROM PARITES_JOUR WHERE PARITES_CODE = 'U' "
                                                    "AND PARITES_JOUR_DATE = ")
                                         + KWEValSQLJet::Dialecte().LaDate(EncodeDate(2024, 1, 5)),
                                     true);
    ASSERT_FALSE(taux->Eof());
    EXPECT_DOUBLE_EQ(taux->Fields()[0]->AsFloat(), 1.2);
    EXPECT_EQ(ValeurBasesCommunes(*base, QStringLiteral("SELECT CAB_NAT_VOIE FROM CABINET WHERE CAB_CODE = '01'")),
              QStringLiteral("rue des Lilas"));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, BasesCommunesFixture,
                         ::testing::Values(CasMoteurBasesCommunes{kwebases::TMoteurBase::Jet, "Jet"},
                                           CasMoteurBasesCommunes{kwebases::TMoteurBase::SQLite, "SQLite"},
                                           CasMoteurBasesCommunes{kwebases::TMoteurBase::MariaDB, "MariaDB"}),
                         kwetest::NomDuCas());

}   // namespace
