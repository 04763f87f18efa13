// The migration of the account notes and calculations into their row-per-note tables.
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJComptaOutils.h"
#include "schema/compta/U_MAJNotesComptes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <QDate>
#include <optional>
#include <gtest/gtest.h>

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

namespace {

// Boolean columns read 0 when the statement leaves them out.
const QString KNotesLues = QStringLiteral("SELECT CPT_CODE, NC_TYP, NC_PER, NC_SUS, NC_REG, NC_EXE, NC_NOTE, NC_COL, FORMAT(NC_DATE, \"yyyy-mm-dd\") FROM NOTES_COMPTE "
                                          "ORDER BY CPT_CODE, NC_EXE, NC_TYP");
// The query itself turns the date into text, so the comparison does not depend on how a date field
// prints. The ORDER BY fixes the row order, which matters because the tests compare the whole list
// at once, not row by row.
const QString KCalculsLus = QStringLiteral("SELECT CPT_CODE, NCC_ORI, NCC_PER, NCC_EXE, NCC_TXT, NCC_FORMULE, NCC_COL, FORMAT(NCC_DATE, \"yyyy-mm-dd\"), NCC_JS "
                                           "FROM NOTES_CAL_COMPTE ORDER BY CPT_CODE, NCC_EXE, NCC_TXT");

TEST(MAJNotesComptesGroupes, ReadsTheCalculationFourElementsAtATime)
{
    // The tabs cut this text into nine elements. The second and third of each group of four form
    // the pair that is kept: "Loyer" with "=12*800", then a single blank with an empty formula.
    // The ninth element, two blanks, does not open a third group.
    const auto g = GroupesCalculNotes(QStringLiteral("1\tLoyer\t=12*800\tx\t2\t \t\ty\t  "));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], std::make_pair(QStringLiteral("Loyer"), QStringLiteral("=12*800")));
    EXPECT_EQ(g[1], std::make_pair(QStringLiteral(" "), QString()));
    // Blanks around a tab give no group at all, rather than one group with empty parts.
    EXPECT_TRUE(GroupesCalculNotes(QStringLiteral("  \t ")).empty());
}

// Accounts with every kind of note, calculation and archive the migration moves.
kwebases::TDescriptionBase DossierMigrationNotes()
{
    // This description already holds NOTES_COMPTE and NOTES_CAL_COMPTE, both empty, next to the
    // old columns of COMPTE and ARCHIVAGE_NOTES. The step therefore has somewhere to write and
    // finds nothing already migrated.
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // Each account covers one source: 401 the two plain notes, 512 the calculation and the typed
    // notes, 606 the archive. Account 606 has nothing of its own in COMPTE, so its rows in the
    // results can only come from ARCHIVAGE_NOTES.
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
    // Both the Jet test and the test run on each engine start from these rows. A change here has
    // to be carried into the expected lists of both.
    return d;
}

TEST(MAJNotesComptesMigration, MovesEveryNoteAndLineOnce)
{
    TBancMAJCompta banc;
    const kwebases::TDescriptionBase d = DossierMigrationNotes();
    banc.ConstruireDossier(d);
    // The second pass checks that the step can be run again: it must see the rows of the first and
    // add none, otherwise the lists below would hold duplicates.
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajNotesComptes")));
    // NC_EXE tells the year: 0 for the current note, 10 for the next-year note, 3 for the archive
    // AN_N3, and NULL for the typed notes. Type 1 is trimmed (" poste " becomes "poste") while
    // type 3 keeps its blanks. Jet gives true as -1, hence the -1 of CPT_PERM in the first row and
    // of CPT_PT_SUSPENS_NP1 in the second.
    EXPECT_EQ(banc.LireDossier(KNotesLues),
              (QStringList{QStringLiteral("401|NULL|-1|0|0|0|  |JD|2023-12-31"), QStringLiteral("401|NULL|0|-1|0|10|Voir \"contrat\" %1|ML|2024-03-01"),
                           QStringLiteral("512|1|0|0|0|NULL|poste|NULL|NULL"), QStringLiteral("512|2|0|0|0|NULL|client|NULL|NULL"),
                           QStringLiteral("512|3|0|0|0|NULL| tiers |NULL|NULL"), QStringLiteral("606|NULL|0|0|0|3|ancienne|AB|2020-12-31")}));
    // " Solde " arrives trimmed, with the NCC_COL and date of the account's own note columns. The
    // archived calculation AN_C5 takes NCC_EXE 5, and its NCC_ORI stays NULL where the current
    // calculation has an empty text.
    EXPECT_EQ(banc.LireDossier(KCalculsLus),
              (QStringList{QStringLiteral("512||0|0|Solde|=A1+\"B\"|JD|2023-12-31|0"), QStringLiteral("606|NULL|0|5|TVA|=3||2018-12-31|0")}));
}

// The rows of a statement read through the data layer, each as its values joined by "|": a
// Boolean as 0 or 1, a date as yyyy-mm-dd, NULL for a null value of another kind.
QStringList LireNotesParMoteur(TKWEDataBase& Base, const QString& Requete)
{
    QStringList lignes;
    // The unique result of RequeteMAJCompta is held by q for the whole loop, and the fields are
    // read again for each row because Next moves the same query forward.
    for (auto q = RequeteMAJCompta(Base, Requete); !q->Eof(); q->Next()) {
        QStringList v;
        for (int i = 0; i < q->FieldCount(); ++i) {
            const TField& f = *q->Fields()[i];
            // The Boolean test has to stay ahead of the null test, so that a Boolean column prints
            // 0 or 1 and never NULL. Printing 1 for true also removes the difference between Jet,
            // which stores -1, and the other engines.
            if (f.DataType() == ftBoolean)
                v << QString::number(f.AsBoolean() ? 1 : 0);
            else if (f.IsNull())
                v << QStringLiteral("NULL");
            else if (f.DataType() == ftDate || f.DataType() == ftDateTime) {
                // Any time of day is dropped here. The null date is day zero of TDateTime, so it
                // prints as 1899-12-30, which is how the expected lists tell it from a real NULL.
                int a = 0, m = 0, j = 0;
                DecodeDate(f.AsDateTime(), a, m, j);
                v << QDate(a, m, j).toString(Qt::ISODate);
            } else
                v << f.AsString();
        }
        // Values are joined without escaping, so a "|" inside a note would look like one more
        // column. The test data contains none.
        lignes << v.join(QLatin1Char('|'));
    }
    return lignes;
}

// The same migration on each engine writes the same values, a current note without a date
// included (the null date).
struct CasMoteurNotes {
    // This becomes the suffix of the test name, so it must be unique in the suite and use only
    // letters, digits and underscores, as GoogleTest requires.
    std::string Nom;
    kwebases::TMoteurBase Moteur;
};
KWE_CAS_NOMME(CasMoteurNotes, Nom)

class MAJNotesComptesMoteur : public ::testing::TestWithParam<CasMoteurNotes> {};

TEST_P(MAJNotesComptesMoteur, WritesTheSameRowsOnEveryEngine)
{
    // Stays empty for Jet and SQLite, which need no server, and is passed on to TBaseConstruite in
    // all three cases.
    std::optional<kwetest::TServeurMariaDB> serveur;
    if (GetParam().Moteur == kwebases::TMoteurBase::MariaDB) {
        // The macro declares mariadb_opt inside this block, so the server has to be copied to the
        // outer variable before the block ends.
        KWE_EXIGER_MARIADB(mariadb);
        serveur = mariadb_opt;
    }
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = DossierMigrationNotes();
    // Account 707 has a note and a calculation but neither CPT_COL_NOTA nor CPT_DATE_NOTA. It is
    // added only here, to check what each engine stores when the source date is null.
    d.Lignes.push_back(LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("707")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("sans date")},
                                                               {QStringLiteral("CPT_CALCUL"), QStringLiteral("1\tX\t=1\t0")}}));
    kwebases::TBaseConstruite base(d, GetParam().Moteur, banc.RepDossier(), serveur);
    // The step opens its database through this hook, which ignores the names it receives and binds
    // the database to the one just built. The lambda holds base by reference, so base must be
    // alive whenever the step runs.
    DefinirLiaisonsBasesMAJ({}, [&](const QString&, const QString&, TKWEDataBase* Base, const QString&) {
        base.Lier(*Base);
        return true;
    });
    for (int passage = 0; passage < 2; ++passage)
        ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajNotesComptes")));
    auto lue = base.Ouvrir();
    // The date is selected raw, since FORMAT belongs to Jet, and LireNotesParMoteur does the
    // formatting. True reads 1 here where the Jet query above gives -1. Account 707 gets an empty
    // NC_COL and the null date, not NULL.
    EXPECT_EQ(LireNotesParMoteur(*lue, QStringLiteral("SELECT CPT_CODE, NC_TYP, NC_PER, NC_SUS, NC_REG, NC_EXE, NC_NOTE, NC_COL, NC_DATE FROM NOTES_COMPTE "
                                                      "ORDER BY CPT_CODE, NC_EXE, NC_TYP")),
              (QStringList{QStringLiteral("401|NULL|1|0|0|0|  |JD|2023-12-31"), QStringLiteral("401|NULL|0|1|0|10|Voir \"contrat\" %1|ML|2024-03-01"),
                           QStringLiteral("512|1|0|0|0|NULL|poste|NULL|NULL"), QStringLiteral("512|2|0|0|0|NULL|client|NULL|NULL"),
                           QStringLiteral("512|3|0|0|0|NULL| tiers |NULL|NULL"), QStringLiteral("606|NULL|0|0|0|3|ancienne|AB|2020-12-31"),
                           QStringLiteral("707|NULL|0|0|0|0|sans date||1899-12-30")}));
    // NCC_DATE_REV is checked as well: no source column fills it, and it must hold the null date
    // in each row, whatever the engine.
    EXPECT_EQ(LireNotesParMoteur(*lue, QStringLiteral("SELECT CPT_CODE, NCC_ORI, NCC_DATE_REV, NCC_PER, NCC_EXE, NCC_TXT, NCC_FORMULE, NCC_COL, NCC_DATE, NCC_JS "
                                                      "FROM NOTES_CAL_COMPTE ORDER BY CPT_CODE, NCC_EXE, NCC_TXT")),
              (QStringList{QStringLiteral("512||1899-12-30|0|0|Solde|=A1+\"B\"|JD|2023-12-31|0"), QStringLiteral("606|NULL|1899-12-30|0|5|TVA|=3||2018-12-31|0"),
                           QStringLiteral("707||1899-12-30|0|0|X|=1||1899-12-30|0")}));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, MAJNotesComptesMoteur,
                         ::testing::Values(CasMoteurNotes{"jet", kwebases::TMoteurBase::Jet}, CasMoteurNotes{"sqlite", kwebases::TMoteurBase::SQLite},
                                           CasMoteurNotes{"mariadb", kwebases::TMoteurBase::MariaDB}),
                         kwetest::NomDuCas());

// On MariaDB the migration's rows go to the server as a batch at the end of its block. When one
// of them is refused once (here by a trigger, as a lock time-out would), the step leaves with the
// error and none of the rows the block still held reaches the server when its base closes.
TEST(MAJNotesComptesBlocMariaDB, ARowRefusedOnceLeavesNothingToSendWhenTheBaseCloses)
{
    KWE_EXIGER_MARIADB(mariadb);
    std::optional<kwetest::TServeurMariaDB> serveur = mariadb_opt;
    TBancMAJCompta banc;
    kwebases::TBaseConstruite base(DossierMigrationNotes(), kwebases::TMoteurBase::MariaDB, banc.RepDossier(), serveur);
    // The variable @refus_note belongs to the connection and starts as NULL, so the first insert
    // for account 401 sets it to 1 and fails, and later ones on that connection pass. If the held
    // rows were sent again on closing, they would be accepted and show up in the counts below.
    base.Brut(QStringLiteral("CREATE TRIGGER refus_note BEFORE INSERT ON NOTES_COMPTE FOR EACH ROW BEGIN IF NEW.CPT_CODE = '401' AND @refus_note IS NULL THEN "
                             "SET @refus_note = 1; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END"));
    DefinirLiaisonsBasesMAJ({}, [&](const QString&, const QString&, TKWEDataBase* Base, const QString&) {
        base.Lier(*Base);
        return true;
    });
    // The step is created by hand rather than through the bench, because the test must keep it
    // alive after the exception and choose when it is destroyed.
    std::unique_ptr<TExecuter> etape = TExecuter::Creer(QStringLiteral("TMajNotesComptes"), banc.FichierDossier());
    ASSERT_TRUE(etape);
    EXPECT_ANY_THROW(etape->Executer());
    // Destroying the step closes its base, which is the moment when rows still held could be sent.
    // The tables must be read after this line, or the test would prove nothing.
    etape.reset();
    auto lue = base.Ouvrir();
    // Both tables are checked because notes and calculations are written by the same step; either
    // one being filled would mean that part of the batch got through.
    EXPECT_EQ(LireNotesParMoteur(*lue, QStringLiteral("SELECT CPT_CODE, NC_NOTE FROM NOTES_COMPTE")), QStringList());
    EXPECT_EQ(LireNotesParMoteur(*lue, QStringLiteral("SELECT CPT_CODE, NCC_TXT FROM NOTES_CAL_COMPTE")), QStringList());
}

TEST(MAJNotesComptesMigration, OneCalculationLineAlreadyThereStopsIt)
{
    TBancMAJCompta banc;
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // The existing line belongs to account 411 and the note to 401. The step must stop on any row
    // in NOTES_CAL_COMPTE, not only on one for the account it is about to move.
    d.Lignes = {LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("note")}}),
                LigneMAJCompta(QStringLiteral("NOTES_CAL_COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("411")}, {QStringLiteral("NCC_TXT"), QStringLiteral("x")}})};
    const QString base = banc.ConstruireDossier(d);
    // The state of the base is taken before and after and compared as a whole, so a change in any
    // table it covers would show, not just in the two note tables.
    const QStringList avant = kwemajcommun::EtatBaseMAJCommun(base);
    ASSERT_NO_FATAL_FAILURE(banc.Executer(QStringLiteral("TMajNotesComptes")));
    EXPECT_EQ(kwemajcommun::EtatBaseMAJCommun(base), avant);
}

// A count that cannot be read stops the step: counting 0 would migrate the notes a second time.
TEST(MAJNotesComptesMigration, ACountThatFailsThreeTimesStopsWithAnError)
{
    TBancMAJCompta banc;
    QList<int> attentes;
    // Replaces the real wait between attempts, so the test does not sleep and can check the delays
    // that were asked for.
    DefinirAttenteSondeMAJCompta([&](int ms) { attentes << ms; });
    kwebases::TDescriptionBase d = kwemajcompta::DescriptionDossierComptaRecente();
    // Without its table in the description, NOTES_COMPTE is never created, and each attempt to
    // count its rows fails.
    d.Tables.erase(std::remove_if(d.Tables.begin(), d.Tables.end(), [](const kwebases::TTableBase& t) { return t.Nom == QLatin1String("NOTES_COMPTE"); }),
                   d.Tables.end());
    d.Lignes = {LigneMAJCompta(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("401")}, {QStringLiteral("CPT_NOTA"), QStringLiteral("note")}})};
    const QString base = banc.ConstruireDossier(d);
    EXPECT_THROW(banc.Executer(QStringLiteral("TMajNotesComptes")), EGestion);
    // Three attempts give two waits of 1000 ms, one after the first failure and one after the
    // second. The third failure throws at once.
    EXPECT_EQ(attentes, (QList<int>{1000, 1000}));
    EXPECT_TRUE(banc.LireDossier(QStringLiteral("SELECT * FROM NOTES_CAL_COMPTE")).isEmpty());
}

}   // namespace
