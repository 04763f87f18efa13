// The balance as the module shows it (TableBALANCE): its declared fields in order, the account's
// label and collective flag looked up in the chart, the balances of each pair of totals, and the
// four previous years read from the archives (N-2 kept in francs) through the previous-year cache.
#include "accounting/donnees/D_BDDCompta.h"

#include "data/noyau/U_KWEBdd.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancCompta.h"

#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

// Compares the declared structure of the balance table with a list built by hand, then checks the
// values its fields give for two accounts. The first test needs no open dossier, as it reads only
// field definitions. The second writes known totals into the base, sets the previous years in the
// module, refreshes the balance and reads the current row after each key search. The order matters
// there: the amounts seen depend on the years held by the module at the refresh.
TEST(TableBalance, ChampsDeclaresDansLOrdreAvecLeurGenre)
{
    TBancCompta banc;
    TKWETable* t = DataModuleBDDCompta()->TableBALANCE();
    QStringList attendus{QStringLiteral("CPT_CODE"), QStringLiteral("CPT_LIB"), QStringLiteral("BAL_REV"), QStringLiteral("CPT_COL"),
                         QStringLiteral("CPT_CATEG"), QStringLiteral("CYC_CODE"), QStringLiteral("BAL_DEB_N"), QStringLiteral("BAL_CRE_N"),
                         QStringLiteral("BAL_DEB_NP1"), QStringLiteral("BAL_CRE_NP1")};
    // Debit and credit alternate within each year: BAL_DEB_NM1, BAL_CRE_NM1, BAL_DEB_NM2 and so on
    // up to NM4. The later loops follow the same numbering, with the _REV suffix for the reviewed
    // amounts.
    for (int i = 1; i <= 4; ++i)
        attendus << QStringLiteral("BAL_DEB_NM%1").arg(i) << QStringLiteral("BAL_CRE_NM%1").arg(i);
    attendus << QStringLiteral("BAL_SOLDE_N") << QStringLiteral("BAL_SOLDE_NP1");
    for (int i = 1; i <= 4; ++i)
        attendus << QStringLiteral("BAL_SOLDE_NM%1").arg(i);
    attendus << QStringLiteral("BAL_DEB_N_REV") << QStringLiteral("BAL_CRE_N_REV") << QStringLiteral("BAL_DEB_NP1_REV")
             << QStringLiteral("BAL_CRE_NP1_REV");
    for (int i = 1; i <= 4; ++i)
        attendus << QStringLiteral("BAL_DEB_NM%1_REV").arg(i) << QStringLiteral("BAL_CRE_NM%1_REV").arg(i);
    attendus << QStringLiteral("BAL_SOLDE_N_REV") << QStringLiteral("BAL_SOLDE_NP1_REV");
    for (int i = 1; i <= 4; ++i)
        attendus << QStringLiteral("BAL_SOLDE_NM%1_REV").arg(i);
    attendus << QStringLiteral("COL_CODE_SUP") << QStringLiteral("BAL_REV_NP1") << QStringLiteral("COL_CODE_SUP_NP1");
    // One pass over the fields fills the three lists and the count, so each aspect is compared as
    // a whole and a failure shows the complete difference.
    QStringList noms, visibles, recherches;
    int calcules = 0;
    for (int i = 0; i < t->Fields().Count(); ++i) {
        TField* f = t->Fields()[i];
        noms << f->FieldName();
        if (f->Visible())
            visibles << f->FieldName() + QLatin1Char('=') + f->DisplayLabel();
        // The pair gives the field and the column it takes from the looked-up table.
        if (f->Lookup())
            recherches << f->FieldName() + QLatin1Char('=') + f->LookupResultField();
        if (f->Calculated()) {
            ++calcules;
            EXPECT_EQ(f->DataType(), ftCurrency) << f->FieldName().toStdString();
        }
    }
    EXPECT_EQ(noms, attendus);
    EXPECT_EQ(visibles, (QStringList{QStringLiteral("CPT_CODE=N° de compte"), QStringLiteral("CPT_LIB=Libellé")}));
    EXPECT_EQ(recherches, (QStringList{QStringLiteral("CPT_LIB=CPT_LIB"), QStringLiteral("CPT_COL=CPT_COL")}));
    // Fourteen for the plain amounts, being 8 totals of the years NM1 to NM4 and 6 balances (N,
    // NP1, NM1 to NM4), and the same again for the _REV ones: 2 x 14 = 28. The totals of N and NP1
    // are not among them, being stored columns.
    EXPECT_EQ(calcules, 28);
    EXPECT_EQ(t->FieldByName(QStringLiteral("COL_CODE_SUP"))->Size(), 10);
    EXPECT_EQ(t->FieldByName(QStringLiteral("CPT_CODE"))->Size(), 13);
    // The raw table declares nothing: it carries every column.
    EXPECT_EQ(DataModuleBDDCompta()->TableBALANCEBrute()->Fields().Count(), 0);
}

TEST(TableBalance, SoldesEtAnneesAnterieuresDuCompteCourant)
{
    TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    banc.OuvrirDossierCompta();
    // Written straight to the base, before the refresh below. BAL_DEB_N and BAL_CRE_N are left
    // alone, so the balance of 9000 comes from the bench's own data.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("UPDATE BALANCE SET BAL_DEB_NP1 = 10, BAL_CRE_NP1 = 25.5, BAL_DEB_N_REV = 100, "
                                       "BAL_CRE_N_REV = 0, BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 7 WHERE CPT_CODE = \"512000\""));
    // The parameters read again: two previous years closing on 30/06, reviewed up to 31/12 (the
    // cache had the years of the opening, none).
    m->ViderAnneesAnterieures();
    // The year tables are indexed from 1, 1 being N-1, and each date is given as month, year, day:
    // {6, 2023, 30} is 30/06/2023.
    m->NbAnneesAnterieures = 2;
    m->NMoins()[1] = {6, 2023, 30};
    m->NMoins()[2] = {6, 2022, 30};
    m->NMoinsRev()[1] = {12, 2022, 31};
    m->NMoinsRev()[2] = {12, 2021, 31};
    // Must follow the settings above, so that the rows are worked out with the two years and not
    // with the emptied cache.
    m->ActualiserBalance();
    TKWETable* t = m->TableBALANCE();
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("512000"))}));
    // Reads the row the table stands on at the time of the call, so the same name gives another
    // account's amount after the next FindKey.
    auto montant = [&](const char* Nom) { return t->FieldByName(QString::fromLatin1(Nom))->AsCurrency(); };
    EXPECT_EQ(t->FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QStringLiteral("Banque"));
    EXPECT_FALSE(t->FieldByName(QStringLiteral("CPT_COL"))->AsBoolean());
    EXPECT_EQ(montant("BAL_SOLDE_N"), Currency(9000));
    // Debit less credit: 10 - 25.5 = -15.5, so a credit balance is negative.
    EXPECT_EQ(montant("BAL_SOLDE_NP1"), Currency::FromDouble(-15.5));
    EXPECT_EQ(montant("BAL_SOLDE_N_REV"), Currency(100));
    EXPECT_EQ(montant("BAL_SOLDE_NP1_REV"), Currency(-7));
    EXPECT_EQ(montant("BAL_DEB_NM1"), Currency(1000));
    EXPECT_EQ(montant("BAL_CRE_NM1"), Currency::FromDouble(200.5));
    // 1000 - 200.5 = 799.5, worked out from the two archived totals checked just above.
    EXPECT_EQ(montant("BAL_SOLDE_NM1"), Currency::FromDouble(799.5));
    EXPECT_EQ(montant("BAL_DEB_NM1_REV"), Currency(500));
    EXPECT_EQ(montant("BAL_CRE_NM1_REV"), Currency(100));
    EXPECT_EQ(montant("BAL_SOLDE_NM1_REV"), Currency(400));
    // N-2 was kept in francs: 6559.57 F make 1000 euros.
    EXPECT_EQ(montant("BAL_DEB_NM2"), Currency(1000));
    EXPECT_EQ(montant("BAL_SOLDE_NM2"), Currency(1000));
    // With two previous years set, the fields of NM3 and NM4 still exist and read as zero.
    EXPECT_EQ(montant("BAL_DEB_NM3"), Currency());
    EXPECT_EQ(montant("BAL_SOLDE_NM4_REV"), Currency());
    // An account absent from the chart and the archives: no label, zeros.
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("601000"))}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QString());
    // The row has its own totals in the balance, so a missing chart account takes away the label
    // but not the amount.
    EXPECT_EQ(montant("BAL_SOLDE_N"), Currency(1500));
    EXPECT_EQ(montant("BAL_DEB_NM1"), Currency());
}

}   // namespace
