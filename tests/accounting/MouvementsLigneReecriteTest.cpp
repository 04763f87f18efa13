// A rewritten entry line, as both entry builders treat it: its balance effect (the old movement
// taken back and the new one made when the account changes or the date crosses the review date or
// the end of year N, the difference of the pivot amounts otherwise) and what it drops (the
// reconciliation on a changed amount, the lettering on a changed amount or account).
#include "accounting/ecritures/U_GenererEcritureBase.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace effet_balance_ligne {

// Year N ends on 28/02/2023, reviewed up to 31/01/2023.
const TDateTime KRevision = EncodeDate(2023, 1, 31);
const TDateTime KFinN = EncodeDate(2023, 2, 28);

struct TCasReecriture {
    const char* Nom;
    TEtatLigneBalance Ancienne, Nouvelle;
    std::vector<TMouvementLigne> Attendus;
};
KWE_CAS_NOMME(TCasReecriture, Nom)

TDateTime D(int A, int M, int J) { return EncodeDate(A, M, J); }
Currency C(double V) { return Currency::FromDouble(V); }

class EffetBalanceLigneReecrite : public ::testing::TestWithParam<TCasReecriture> {};

TEST_P(EffetBalanceLigneReecrite, Attendus)
{
    const TCasReecriture& c = GetParam();
    const std::vector<TMouvementLigne> obtenus = ::MouvementsLigneReecrite(c.Ancienne, c.Nouvelle, KRevision, KFinN);
    ASSERT_EQ(obtenus.size(), c.Attendus.size());
    for (size_t i = 0; i < obtenus.size(); ++i) {
        EXPECT_EQ(obtenus[i].CPT_CODE, c.Attendus[i].CPT_CODE) << i;
        EXPECT_EQ(obtenus[i].Debit, c.Attendus[i].Debit) << i;
        EXPECT_EQ(obtenus[i].Credit, c.Attendus[i].Credit) << i;
        EXPECT_EQ(obtenus[i].Date, c.Attendus[i].Date) << i;
    }
}

const TCasReecriture KCas[] = {
    // Same account, same amounts, a date on the same side of both limits: the balance is right.
    {"RienNeChange", {"607000", C(100), C(0), D(2022, 6, 10)}, {"607000", C(100), C(0), D(2022, 6, 12)}, {}},
    // Only the amounts: their difference, at the new date.
    {"MontantAugmente",
     {"607000", C(100), C(0), D(2022, 6, 10)},
     {"607000", C(130), C(0), D(2022, 6, 20)},
     {{"607000", C(30), C(0), D(2022, 6, 20)}}},
    {"DebitDevientCredit",
     {"607000", C(100), C(0), D(2022, 6, 10)},
     {"607000", C(0), C(40), D(2022, 6, 10)},
     {{"607000", C(-100), C(40), D(2022, 6, 10)}}},
    // Another account: taken off the old one at the old date, put on the new one.
    {"CompteChange",
     {"607000", C(100), C(0), D(2022, 6, 10)},
     {"606000", C(100), C(0), D(2022, 6, 10)},
     {{"607000", C(-100), C(0), D(2022, 6, 10)}, {"606000", C(100), C(0), D(2022, 6, 10)}}},
    // The review date is inside the reviewed period (on it counts as before it).
    {"SurLaDateDeRevisionPuisApres",
     {"607000", C(100), C(0), D(2023, 1, 31)},
     {"607000", C(100), C(0), D(2023, 2, 1)},
     {{"607000", C(-100), C(0), D(2023, 1, 31)}, {"607000", C(100), C(0), D(2023, 2, 1)}}},
    {"RevisionFranchieAvecMontantChange",
     {"607000", C(100), C(0), D(2023, 2, 5)},
     {"607000", C(80), C(0), D(2023, 1, 5)},
     {{"607000", C(-100), C(0), D(2023, 2, 5)}, {"607000", C(80), C(0), D(2023, 1, 5)}}},
    // From N to N+1: the movement changes year.
    {"FinDeNFranchie",
     {"401100", C(0), C(50), D(2023, 2, 28)},
     {"401100", C(0), C(50), D(2023, 3, 1)},
     {{"401100", C(0), C(-50), D(2023, 2, 28)}, {"401100", C(0), C(50), D(2023, 3, 1)}}},
    // Both dates in N+1, past both limits: the difference only.
    {"DeuxDatesEnNPlus1",
     {"401100", C(0), C(50), D(2023, 3, 10)},
     {"401100", C(0), C(55), D(2023, 4, 2)},
     {{"401100", C(0), C(5), D(2023, 4, 2)}}},
};
INSTANTIATE_TEST_SUITE_P(Balance, EffetBalanceLigneReecrite, ::testing::ValuesIn(KCas), kwetest::NomDuCas());

// ---- What a rewritten line drops ----

// The base's rule, reached from a test (the class stays abstract: only the static is used).
struct TAccesBase : TGenererEcritureBase {
    using TGenererEcritureBase::PreparerLigneModifiee;
};

TLigneEcriture LigneLettree(const char* Compte, double Debit, double Credit, const char* Lettre, bool Partiel)
{
    TLigneEcriture l;
    l.CPT_CODE = QString::fromLatin1(Compte);
    l.LE_DEB_ORG = C(Debit);
    l.LE_CRE_ORG = C(Credit);
    l.LE_LET = QString::fromLatin1(Lettre);
    l.LE_LETP1 = !l.LE_LET.isEmpty();
    l.LE_LET_PARTIEL = Partiel;
    l.LE_RAPP = D(2022, 7, 1);
    return l;
}

struct TCasAbandon {
    const char* Nom;
    TLigneEcriture Ancienne, Nouvelle;
    bool Delettree, Rapprochee;   // the lettering dropped; the reconciliation kept
};
KWE_CAS_NOMME(TCasAbandon, Nom)

class CeQueLaLigneReecritePerd : public ::testing::TestWithParam<TCasAbandon> {};

TEST_P(CeQueLaLigneReecritePerd, LettrageEtRapprochement)
{
    const TCasAbandon& c = GetParam();
    TLigneEcriture nouvelle = c.Nouvelle;
    EXPECT_EQ(TAccesBase::PreparerLigneModifiee(c.Ancienne, nouvelle), c.Delettree);
    if (c.Delettree) {
        EXPECT_TRUE(nouvelle.LE_LET.isEmpty());
        EXPECT_FALSE(nouvelle.LE_LETP1);
        EXPECT_FALSE(nouvelle.LE_LET_PARTIEL);
    } else {
        EXPECT_EQ(nouvelle.LE_LET, c.Nouvelle.LE_LET);
        EXPECT_EQ(nouvelle.LE_LET_PARTIEL, c.Nouvelle.LE_LET_PARTIEL);
    }
    EXPECT_EQ(nouvelle.LE_RAPP, c.Rapprochee ? c.Nouvelle.LE_RAPP : TDateTime(0));
}

const TCasAbandon KCasAbandon[] = {
    // Only the label or the day: nothing is lost.
    {"MemeMontantMemeCompte", LigneLettree("411000", 100, 0, "AB", false), LigneLettree("411000", 100, 0, "AB", false),
     false, true},
    // The net amount (debit minus credit) counts: a debit turned into a credit of the same size
    // is a change.
    {"MontantChange", LigneLettree("411000", 100, 0, "AB", false), LigneLettree("411000", 90, 0, "AB", false), true,
     false},
    {"DebitDevientCredit", LigneLettree("411000", 100, 0, "AB", true), LigneLettree("411000", 0, 100, "AB", true),
     true, false},
    // Another account: the lettering goes, the reconciliation of an unchanged amount stays.
    {"CompteChange", LigneLettree("411000", 100, 0, "AB", false), LigneLettree("411100", 100, 0, "AB", false), true,
     true},
    // A line never lettered loses only its reconciliation, and only on a changed amount.
    {"NonLettreeCompteChange", LigneLettree("607000", 100, 0, "", false), LigneLettree("606000", 100, 0, "", false),
     false, true},
    {"NonLettreeMontantChange", LigneLettree("607000", 100, 0, "", false), LigneLettree("607000", 80, 0, "", false),
     false, false},
};
INSTANTIATE_TEST_SUITE_P(LigneReecrite, CeQueLaLigneReecritePerd, ::testing::ValuesIn(KCasAbandon),
                         kwetest::NomDuCas());

}  // namespace effet_balance_ligne
