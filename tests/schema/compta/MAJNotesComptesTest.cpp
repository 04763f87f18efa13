// The migration of the account notes and calculations into their row-per-note tables.
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJNotesComptes.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Boolean columns read 0 when the statement leaves them out.
const QString KNotesLues = QStringLiteral("SELECT CPT_CODE, NC_TYP, NC_PER, NC_SUS, NC_REG, NC_EXE, NC_NOTE, NC_COL, FORMAT(NC_DATE, \"yyyy-mm-dd\") FROM NOTES_COMPTE "
                                          "ORDER BY CPT_CODE, NC_EXE, NC_TYP");
const QString KCalculsLus = QStringLiteral("SELECT CPT_CODE, NCC_ORI, NCC_PER, NCC_EXE, NCC_TXT, NCC_FORMULE, NCC_COL, FORMAT(NCC_DATE, \"yyyy-mm-dd\"), NCC_JS "
                                           "FROM NOTES_CAL_COMPTE ORDER BY CPT_CODE, NCC_EXE, NCC_TXT");

TEST(MAJNotesComptesGroupes, ReadsTheCalculationFourElementsAtATime)
{
    const auto g = GroupesCalculNotes(QStringLiteral("1\tLoyer\t=12*800\tx\t2\t \t\ty\t  "));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], std::make_pair(QStringLiteral("Loyer"), QStringLiteral("=12*800")));
    EXPECT_EQ(g[1], std::make_pair(QStringLiteral(" "), QString()));
    EXPECT_TRUE(GroupesCalculNotes(QStringLiteral("  \t ")).empty());
}

TEST(MAJNotesComptesMigration, MovesEveryNoteAndLineOnce)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    d.Lignes = {
        // A current note of blanks with a next-year note: both written; a quoted text kept as is.
        LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("  ")},
                                                {QStringLiteral("CPT_NOTA_NP1"), QStringLiteral("Voir \"contrat\" %1")}, {QStringLiteral("CPT_PERM"), true},
                                                {QStringLiteral("CPT_PERM_NP1"), false}, {QStringLiteral("CPT_PT_SUSPENS_NP1"), true},
                                                {QStringLiteral("CPT_COL_NOTA"), QStringLiteral("JD")}, {QStringLiteral("CPT_COL_NOTA_NP1"), QStringLiteral("ML")},
                                                {QStringLiteral("CPT_DATE_NOTA"), QDate(2023, 12, 31)}, {QStringLiteral("CPT_DATE_NOTA_NP1"), QDate(2024, 3, 1)}}),
        // Two calculation groups, the second empty: one line; typed notes 1 and 2 and 3.
        LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("512")},
                                                {QStringLiteral("CPT_CALCUL"), QStringLiteral("1\t Solde \t=A1+\"B\"\t0\t2\t\t\t0")},
                                                {QStringLiteral("CPT_POSTE_NOTE"), QStringLiteral(" poste ")},
                                                {QStringLiteral("CPT_NOTE_CLIENT_FINAL"), QStringLiteral("client")},
                                                {QStringLiteral("CPT_NOTE_TIERS"), QStringLiteral(" tiers ")},
                                                {QStringLiteral("CPT_COL_NOTA"), QStringLiteral("JD")}, {QStringLiteral("CPT_DATE_NOTA"), QDate(2023, 12, 31)}}),
        LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("606")}}),
        // An archive with only AN_N3.
        LigneMAJCompta(QStringLiteral("ARCHIVAGE_NOTES"), {{QStringLiteral("CPT_CODE"), QStringLiteral("606")}, {QStringLiteral("AN_N3"), QStringLiteral("ancienne")},
                                                         {QStringLiteral("AN_COL_NOTA_N3"), QStringLiteral("AB")}, {QStringLiteral("AN_DATE_NOTA_N3"), QDate(2020, 12, 31)},
                                                         {QStringLiteral("AN_C5"), QStringLiteral("1\tTVA\t=3\t0")}, {QStringLiteral("AN_DATE_NOTA_N5"), QDate(2018, 12, 31)}}),
    };
    banc.ConstruireDossier(d);
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajNotesComptes")));
    EXPECT_EQ(banc.LireDossier(KNotesLues),
              (QStringList{QStringLiteral("401|NULL|-1|0|0|0|  |JD|2023-12-31"), QStringLiteral("401|NULL|0|-1|0|10|Voir \"contrat\" %1|ML|2024-03-01"),
                           QStringLiteral("512|1|0|0|0|NULL|poste|NULL|NULL"), QStringLiteral("512|2|0|0|0|NULL|client|NULL|NULL"),
                           QStringLiteral("512|3|0|0|0|NULL| tiers |NULL|NULL"), QStringLiteral("606|NULL|0|0|0|3|ancienne|AB|2020-12-31")}));
    EXPECT_EQ(banc.LireDossier(KCalculsLus),
              (QStringList{QStringLiteral("512||0|0|Solde|=A1+\"B\"|JD|2023-12-31|0"), QStringLiteral("606|NULL|0|5|TVA|=3||2018-12-31|0")}));
}

TEST(MAJNotesComptesMigration, OneCalculationLineAlreadyThereStopsIt)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    d.Lignes = {LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("note")}}),
                LigneMAJCompta(QStringLiteral("NOTES_CAL_COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411")}, {QStringLiteral("NCC_TXT"), QStringLiteral("x")}})};
    const QString base = banc.ConstruireDossier(d);
    const QStringList avant = kwemajcommun::EtatBaseMAJCommun(base);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajNotesComptes")));
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), avant);
}

// A count that cannot be read stops the step: counting 0 would migrate the notes a second time.
TEST(MAJNotesComptesMigration, ACountThatFailsThreeTimesStopsWithAnError)
{
    TBancMAJCompta banc;
    QList<int> attentes;
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    d.Tables.erase(std::remove_if(d.Tables.begin(), d.Tables.end(), [](const kwebases::TTableBase& t) { return t.Nom == QLatin1String("NOTES_COMPTE"); }),
                   d.Tables.end());
    d.Lignes = {LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("note")}})};
    const QString base = banc.ConstruireDossier(d);
    EXPECT_THROW(banc.Executer(QStringLiteral("TMajNotesComptes")), EGestion);
    EXPECT_EQ(attentes, (QList<int>{1000, 1000}));
    EXPECT_TRUE(banc.LireDossier(QStringLiteral("SELECT * FROM NOTES_CAL_COMPTE")).isEmpty());
}

}   // namespace
