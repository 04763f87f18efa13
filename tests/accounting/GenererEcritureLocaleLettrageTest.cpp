// Lettering of the memory entry builder's entry on a real dossier base: requests queued for the
// synchroniser, groups cleared on the entry's lines and in the dossier base.
#include "BancGenererEcritureLocale.h"
#include "BancLettrage.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// The builder's dossier with what lettering reads; lines 1 and 2 of 411ABC are stored, lettered
// "AA", line 3 "AB". Year N from 01/03/2022 to 28/02/2023.
TDescriptionBase DossierLettrageLocal()
{
    // Extends the shared description before any base is built from it, because the bench in
    // LettrageLocal creates its tables and rows from this value.
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                   "PAR_CPT_ECART_CRE:T13"));
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1},
                                                          {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 5},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("VT")}}));
    const std::pair<int, const char*> lignes[] = {{1, "AA"}, {2, "AA"}, {3, "AB"}};
    for (const auto& [code, let] : lignes)
        d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                                 {{QStringLiteral("LE_CODE"), code}, {QStringLiteral("ECR_CODE"), 1},
                                  {QStringLiteral("LE_JOUR"), 3}, {QStringLiteral("CPT_CODE"), QStringLiteral("411ABC")},
                                  {QStringLiteral("LE_LET"), QString::fromLatin1(let)},
                                  {QStringLiteral("LE_DATE_LET"), kwebases::details::J(3, 5, 2022)},
                                  {QStringLiteral("LE_DEB_ORG"), code == 1 ? 10 : 0},
                                  {QStringLiteral("LE_CRE_ORG"), code == 1 ? 0 : 5}}));
    return d;
}

// Opens the dossier and fixes its year before any builder exists. Each test then creates its own
// builder, so the lines and requests of one test do not reach another, and compares the entry in
// memory with the stored lines through EtatLigne.
class LettrageLocal : public ::testing::Test {
protected:
    LettrageLocal() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DossierLettrageLocal())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        // Only the tables still closed after OuvrirCommun are opened here.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
    }
    // A line of the entry on the account, lettered Let (partially when Partiel).
    static TErreurEcriture AjouterL(TGenererEcritureLocale& g, const char* Cpt, const char* Let, bool Partiel = false)
    {
        // Day 10 and a debit of 10 are fixed, so the lines of a test differ only by account and
        // lettering code. Nothing balances the entry, which is enough because these tests do not
        // validate it.
        return g.AjouterLigne(10, QString(), QString(), QStringLiteral("Libellé"), QString::fromLatin1(Let), false, 0, 0,
                              Currency(10), Currency(), QString::fromLatin1(Cpt), 0, 0, 0, 0, QLatin1Char('R'), QString(),
                              Currency(), QString(), QString(), QString(), 1, 0, QString(), Partiel, QString(), QString(),
                              Currency(), QString(), 0, QString(), -1);
    }
    // Has to run before AjouterL, since the lines go into the entry it starts.
    static TErreurEcriture Init(TGenererEcritureLocale& g)
    {
        return g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0);
    }
    TBancCompta FBanc;
};

TEST_F(LettrageLocal, AjouterLettrageMisEnAttenteSeulement)
{
    TGenererEcritureLocale g(tmgeMonoEcriture);
    ASSERT_EQ(Init(g), eeOk);
    // The keys are line codes: -4 is a code given in memory, 2 a line stored in the dossier. The
    // -4 checked below as ECR_CODE is the code of the entry, not this key.
    std::map<int, TDateTime> lignes{{-4, EncodeDate(2022, 6, 10)}, {2, EncodeDate(2022, 6, 11)}};
    EXPECT_EQ(g.AjouterLettrage(QStringLiteral("411ABC"), lignes, QStringLiteral("AC"), true), QString());
    // Emptying the caller's map shows that the queued request holds its own copy: it must still
    // list two lines afterwards.
    lignes.clear();
    ASSERT_EQ(g.LettrageASynchro().size(), 1u);
    const TLigneLettrage& l = g.LettrageASynchro()[0];
    EXPECT_EQ(l.ECR_CODE, -4);
    EXPECT_EQ(l.CPT_CODE, QStringLiteral("411ABC"));
    EXPECT_EQ(l.LET_CODE, QStringLiteral("AC"));
    EXPECT_TRUE(l.LET_PARTIEL);
    EXPECT_EQ(l.ListeLeCode.size(), 2u);
    EXPECT_EQ(l.ListeLeCode.at(2), EncodeDate(2022, 6, 11));
    // Nothing reaches the dossier base before a synchronisation.
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 0 0 03/05/2022"));
}

// A group is identified by account and code together. One call clears both the lines of the entry
// and the stored lines, while "AB" on the same account and "AA" on C0001 stay.
TEST_F(LettrageLocal, DeuxLignesDuMemeCodeEtLeGroupeEnBase)
{
    TGenererEcritureLocale g(tmgeMonoEcriture);
    ASSERT_EQ(Init(g), eeOk);
    ASSERT_EQ(AjouterL(g, "411ABC", "AA"), eeOk);
    ASSERT_EQ(AjouterL(g, "411ABC", "AA"), eeOk);
    ASSERT_EQ(AjouterL(g, "411ABC", "AB"), eeOk);
    ASSERT_EQ(AjouterL(g, "C0001", "AA"), eeOk);
    g.SupprimerLettrage(QStringLiteral("411ABC"), QStringLiteral("AA"));
    EXPECT_EQ(g.Lignes(0).LE_LET, QString());
    EXPECT_EQ(g.Lignes(1).LE_LET, QString());
    EXPECT_EQ(g.Lignes(2).LE_LET, QStringLiteral("AB"));
    EXPECT_EQ(g.Lignes(3).LE_LET, QStringLiteral("AA"));   // another account
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("AB 0 0 03/05/2022"));
}

// The entry has no line at all here, so the stored group is cleared without any match in memory.
TEST_F(LettrageLocal, CodeAbsentDeLEcritureEffaceQuandMemeLeGroupe)
{
    TGenererEcritureLocale g(tmgeMonoEcriture);
    ASSERT_EQ(Init(g), eeOk);
    g.SupprimerLettrage(QStringLiteral("411ABC"), QStringLiteral("AB"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 03/05/2022"));
}

TEST_F(LettrageLocal, EnModeINLaBaseNEstPasTouchee)
{
    TGenererEcritureLocale g(tmgeMonoEcriture);
    g.SetFichierIN(FBanc.Racine() + QStringLiteral("/export.in"));
    ASSERT_EQ(Init(g), eeOk);
    g.SupprimerLettrage(QStringLiteral("411ABC"), QStringLiteral("AA"));
    EXPECT_EQ(EtatLigne(1), QStringLiteral("AA 0 0 03/05/2022"));
    EXPECT_EQ(EtatLigne(2), QStringLiteral("AA 0 0 03/05/2022"));
}

TEST_F(LettrageLocal, TousLesLettragesDeLEcriture)
{
    TGenererEcritureLocale g(tmgeMonoEcriture);
    ASSERT_EQ(Init(g), eeOk);
    ASSERT_EQ(AjouterL(g, "411ABC", "AA"), eeOk);
    // A line without a code between two lettered ones must not stop the pass: the "AB" after it is
    // cleared too, in the entry and in the base.
    ASSERT_EQ(AjouterL(g, "411ABC", ""), eeOk);
    ASSERT_EQ(AjouterL(g, "411ABC", "AB"), eeOk);
    g.SupprimerTousLesLettrages();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.Lignes(i).LE_LET, QString()) << i;
    EXPECT_EQ(EtatLigne(1), QStringLiteral("- 0 0 -"));
    EXPECT_EQ(EtatLigne(3), QStringLiteral("- 0 0 -"));
}

}  // namespace
