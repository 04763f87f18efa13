// The memory entry builder on the accounting data module bound to a real dossier base: its
// memory tables, temporary codes, pending balance movements, the entry header and its controls.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Year N from 01/03/2022 to 28/02/2023, final edition on 28/02/2022; every control code is recorded and left as it is.
class GenererEcritureLocale : public ::testing::Test {
protected:
    // Opens the dossier base first, since the UPDATE of PAR_ED_DEF needs BaseDossier(). The year
    // bounds go into the shared dossier record in memory while the final edition date goes into
    // the base itself, so a test that moves the year only has to change the record.
    GenererEcritureLocale() : FBanc(DescriptionComptaCabinetCycles(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        // Opened with the dossier by the program.
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
    }
    // Gives the builder a handler that stores each code and leaves the reference untouched, so the
    // code comes back to the caller as it was raised. The handler captures the fixture, so the
    // builder must not outlive the test.
    std::unique_ptr<TGenererEcritureLocale> Nouveau(TModeGenerationEcriture Mode)
    {
        auto g = std::make_unique<TGenererEcritureLocale>(Mode);
        g->SetMethodeErreurEcriture([this](TErreurEcriture& e) { Codes.push_back(e); });
        return g;
    }
    // Starts an entry in 2022 with only the journal and the month open to change. The default,
    // June, lies inside year N and after the final edition, so an ordinary OD entry gives eeOk.
    static TErreurEcriture Init(TGenererEcritureLocale& g, const QString& Jnl = QStringLiteral("OD"), int Mois = 6)
    {
        return g.InitEcriture(2022, uint8_t(Mois), QLatin1Char('E'), Jnl, false, QString(), QString(),
                              TEcrStatut::tesDefaut, 0, 0);
    }
    TBancCompta FBanc;
    // Codes in the order they were raised. Nothing empties the list between two entries of one
    // test, so a test that counts codes after an earlier refusal has to clear it itself.
    std::vector<TErreurEcriture> Codes;
};

// Both tables must be open, empty and on their primary key as soon as the builder is constructed,
// before any InitEcriture.
TEST_F(GenererEcritureLocale, TablesMemoireALaFormeDuDossier)
{
    auto g = Nouveau(tmgeMonoEcriture);
    TKWEMemTable& e = g->TableEcritureLocale();
    TKWEMemTable& l = g->TableLigneEcritureLocale();
    ASSERT_TRUE(e.Active());
    ASSERT_TRUE(l.Active());
    EXPECT_EQ(e.RecordCount(), 0);
    EXPECT_EQ(l.RecordCount(), 0);
    for (const char* c : {"ECR_CODE_TEMP", "ECR_THREADID", "ECR_COL_SAI", "ECR_NUM_FEC"})
        EXPECT_NE(e.FieldByName(QString::fromLatin1(c)), nullptr) << c;
    for (const char* c : {"LE_CODE_TEMP", "LE_THREADID", "LE_CONV", "LE_DEB_PIV", "LE_CRE_PIV"})
        EXPECT_NE(l.FieldByName(QString::fromLatin1(c)), nullptr) << c;
    EXPECT_EQ(e.IndexName(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(l.IndexName(), QStringLiteral("PrimaryKey"));
    // Counting the matches, rather than stopping at the first one, makes the test fail when
    // INDEX_TRI is absent as well as when it is defined twice.
    int trouves = 0;
    for (int i = 0; i < l.IndexDefs().Count(); ++i)
        if (l.IndexDefs().Items(i).Name == QStringLiteral("INDEX_TRI")) {
            EXPECT_EQ(l.IndexDefs().Items(i).Fields, QStringLiteral("ECR_CODE:D;LE_JOUR;LE_ORDRE;LE_CODE:D"));
            ++trouves;
        }
    EXPECT_EQ(trouves, 1);
}

TEST_F(GenererEcritureLocale, DefautsEtNbLignes)
{
    auto g = Nouveau(tmgeMonoEcriture);
    // -1 means that no entry has been started; once InitEcriture succeeds the count is 0. Callers
    // can thus tell an empty entry from no entry at all.
    EXPECT_EQ(g->NbLignes(), -1);
    EXPECT_TRUE(g->Controles());
    EXPECT_TRUE(g->MAJBalance());
    EXPECT_TRUE(g->Analytique());
    EXPECT_TRUE(g->RazVisasRevCompte());
    EXPECT_FALSE(g->CreerCompte());
    EXPECT_FALSE(g->SaisieMasque());
    EXPECT_EQ(g->DerNumEcrValidee(), -1);
    ASSERT_EQ(Init(*g), eeOk);
    // Starting again over an entry that has no lines is accepted and raises no code.
    ASSERT_EQ(int(Init(*g)), int(eeOk));
    EXPECT_EQ(g->NbLignes(), 0);
    EXPECT_TRUE(Codes.empty());
}

// Entries, lines and due dates each count down from -4 on their own counter. The first line code
// and the first due date code are both -4, and the second entry takes -5 although both other
// counters have already handed out -5.
TEST_F(GenererEcritureLocale, CodesTemporairesDepuisMoinsQuatre)
{
    auto g = Nouveau(tmgeMultiEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(g->Ecriture().ECR_CODE, -4);
    EXPECT_EQ(g->NouveauCodeLigne(), -4);
    EXPECT_EQ(g->NouveauCodeEcheance(), -4);
    EXPECT_EQ(g->NouveauCodeLigne(), -5);
    EXPECT_EQ(g->NouveauCodeEcheance(), -5);
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(g->Ecriture().ECR_CODE, -5);
    // The header row is in the memory table under its code, with the collaborator and today.
    TKWEMemTable& e = g->TableEcritureLocale();
    // The first header can still be found after a second Init only because the builder is in multi
    // mode; in mono mode the second Init would have removed it.
    ASSERT_TRUE(e.Locate(QStringLiteral("ECR_CODE"), Variant(-4), {}));
    EXPECT_EQ(e.FieldByName(QStringLiteral("JNL_CODE"))->AsString(), QStringLiteral("OD"));
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), 6);
    EXPECT_EQ(e.FieldByName(QStringLiteral("ECR_DATE_SAI"))->AsDateTime(), Date());
}

// One generation mode with what must be left in the builder after a second InitEcriture.
struct TCasMode {
    const char* Nom;
    TModeGenerationEcriture Mode;
    int EntetesRestants;
    // Pending movements left out of the single one added between the two Init calls.
    size_t MouvementsRestants;
};
KWE_CAS_NOMME(TCasMode, Nom)

class ModeGeneration : public GenererEcritureLocale, public ::testing::WithParamInterface<TCasMode> {};

// In mono mode the second Init empties the builder before it writes its header, leaving 1 header
// and 0 movements. In multi mode it adds to what is there, leaving 2 headers and the 1 movement.
TEST_P(ModeGeneration, SecondeEcritureGardeOuVide)
{
    const TCasMode& c = GetParam();
    auto g = Nouveau(c.Mode);
    ASSERT_EQ(Init(*g), eeOk);
    // The movement is queued directly, without a line, so that the test depends on InitEcriture
    // alone and not on the line controls.
    g->AjouterMouvementBalance({.CptCode = QStringLiteral("401000"), .Debit = Currency(100), .Credit = Currency(),
                                .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = false,
                                .IgnorerRazVisasNp1 = false, .ActiverCompte = true});
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(g->TableEcritureLocale().RecordCount(), c.EntetesRestants);
    EXPECT_EQ(g->BalanceASynchro().size(), c.MouvementsRestants);
}

const TCasMode KCasModes[] = {
    {"Mono", tmgeMonoEcriture, 1, 0},
    {"Multi", tmgeMultiEcriture, 2, 1},
};
INSTANTIATE_TEST_SUITE_P(Locale, ModeGeneration, ::testing::ValuesIn(KCasModes), kwetest::NomDuCas());

TEST_F(GenererEcritureLocale, MouvementsEnAttente)
{
    auto g = Nouveau(tmgeMultiEcriture);
    g->AjouterMouvementBalance({.CptCode = QStringLiteral("401000"), .Debit = Currency(100), .Credit = Currency(),
                                .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = true,
                                .IgnorerRazVisasNp1 = true, .ActiverCompte = true});
    g->AjouterMouvementBalance({.CptCode = QStringLiteral("401000"), .Debit = Currency(), .Credit = Currency(30),
                                .DateEcr = EncodeDate(2022, 6, 2), .IgnorerSynchroMySQL = true,
                                .IgnorerRazVisasNp1 = false, .ActiverCompte = true});
    g->AjouterMouvementBalance({.CptCode = QStringLiteral("512000"), .Debit = Currency(7), .Credit = Currency(),
                                .DateEcr = EncodeDate(2022, 6, 2), .IgnorerSynchroMySQL = false,
                                .IgnorerRazVisasNp1 = false, .ActiverCompte = true});
    // The pending amount is credit minus debit, summed over the movements of that account only: 30
    // - 100 = -70. The 7 on 512000 plays no part.
    EXPECT_EQ(g->ObtenirMontantBalanceASynchro(QStringLiteral("401000")), Currency(-70));
    // An account with no pending movement gives zero, not an error.
    EXPECT_EQ(g->ObtenirMontantBalanceASynchro(QStringLiteral("601000")), Currency());
    ASSERT_EQ(g->BalanceASynchro().size(), 3u);
    // This reference points into the pending list, so it is read before the next movement is
    // added, which could move the elements.
    const TInfoBalance& b = g->BalanceASynchro()[0];
    EXPECT_EQ(b.TypeActionBalance, ttmbBalance);
    EXPECT_TRUE(b.IgnorerSynchroMySQL);
    EXPECT_TRUE(b.ActiverCompte);
    EXPECT_TRUE(b.IgnorerRazVisasNp1);
    // Without the balance upkeep the movement only de-revises: both flags off.
    g->SetMAJBalance(false);
    // IgnorerSynchroMySQL and ActiverCompte are passed as true on purpose: finding them false in
    // the queued movement shows that the builder overrides the caller once MAJBalance is off.
    g->AjouterMouvementBalance({.CptCode = QStringLiteral("401000"), .Debit = Currency(1), .Credit = Currency(),
                                .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = true,
                                .IgnorerRazVisasNp1 = false, .ActiverCompte = true});
    EXPECT_EQ(g->BalanceASynchro().back().TypeActionBalance, ttmbDerev);
    EXPECT_FALSE(g->BalanceASynchro().back().IgnorerSynchroMySQL);
    EXPECT_FALSE(g->BalanceASynchro().back().ActiverCompte);
    // No synchroniser: the code given back.
    EXPECT_EQ(g->ObtenirEcrCodeDistant(-4), -4);
}

// AppliquerMouvement writes to the balance at once, whereas AjouterMouvementBalance only queues.
// The pending list must therefore stay empty while the stored totals change.
TEST_F(GenererEcritureLocale, MouvementImmediatDansLaBalance)
{
    auto g = Nouveau(tmgeMonoEcriture);
    // 512000 starts with a debit of 9000 in N.
    const QString avant = TotauxBalance(QStringLiteral("512000"));
    g->AppliquerMouvement({.CptCode = QStringLiteral("512000"), .Debit = Currency(25), .Credit = Currency(),
                           .DateEcr = EncodeDate(2022, 6, 1), .IgnorerSynchroMySQL = true,
                           .IgnorerRazVisasNp1 = false, .ActiverCompte = true});
    EXPECT_TRUE(g->BalanceASynchro().empty());
    const QString totaux = TotauxBalance(QStringLiteral("512000"));
    EXPECT_NE(totaux, avant);
    // 9000 + 25 = 9025 in debit and 0 in credit. The closing space in the prefix ends the credit
    // figure, so a credit that merely begins with 0 would not match; the totals after it are not
    // checked here.
    EXPECT_TRUE(totaux.startsWith(QStringLiteral("9025/0 "))) << avant.toStdString() << " -> " << totaux.toStdString();
}

TEST_F(GenererEcritureLocale, MoisCommenceAvantExerciceMaisFinitDedans)
{
    // Year N starting on 15/03/2022: March 2022 ends inside it.
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 15);
    // InitEcriture compares the end of the month with the start of the year. 31/03/2022 is after
    // 15/03/2022, so March passes even though its first two weeks fall outside; 28/02/2022 is
    // before it, so February is refused.
    auto g = Nouveau(tmgeMonoEcriture);
    EXPECT_EQ(Init(*g, QStringLiteral("OD"), 3), eeOk);
    EXPECT_TRUE(Codes.empty());
    // February lies wholly before it.
    EXPECT_EQ(Init(*g, QStringLiteral("OD"), 2), eeInfDateDebEx);
    // One code only, although 28/02/2022 is also the final edition date set by the fixture.
    ASSERT_EQ(Codes.size(), 1u);
    // A refused Init leaves no current entry: the count goes back to -1 even though March had been
    // started successfully just before.
    EXPECT_EQ(g->NbLignes(), -1);
}

// ControlerDate follows the Controles switch, so the same impossible day gives eeDateIncorrecte
// and then eeOk. Adding a line does not follow it: there an impossible day still throws, as the
// SaisieLigne cases show.
TEST_F(GenererEcritureLocale, SansControlesLe31FevrierPasse)
{
    auto g = Nouveau(tmgeMonoEcriture);
    EXPECT_EQ(g->ControlerDate(31, 2, 2023, QString()), eeDateIncorrecte);
    g->SetControles(false);
    EXPECT_EQ(g->ControlerDate(31, 2, 2023, QString()), eeOk);
}

// An entry with a header but no line is refused when it is controlled, not when it is started. The
// code is both returned and passed once to the handler.
TEST_F(GenererEcritureLocale, EcritureViergeRefusee)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(g->ControlerEcriture(), eeEcritureVierge);
    ASSERT_EQ(Codes.size(), 1u);
    EXPECT_EQ(Codes[0], eeEcritureVierge);
}

TEST_F(GenererEcritureLocale, LeGestionnaireDecideDuCode)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    // The handler receives the code by reference, and what it leaves there is what the caller
    // gets. Writing eeOk turns the refusal of the same blank entry into an acceptance.
    g->SetMethodeErreurEcriture([](TErreurEcriture& e) { e = eeOk; });
    EXPECT_EQ(g->ControlerEcriture(), eeOk);
}

// ---- Lines ----

TErreurEcriture AjouterL(TGenererEcritureLocale& g, const char* Cpt, int Deb, int Cre, int Jour = 10)
{
    // Only the account, the amounts and the day vary; everything else is fixed so that a code can
    // be traced to one of them. Amounts are whole units, so a test that needs cents has to call
    // _AjouterLigne itself.
    return g._AjouterLigne(uint8_t(Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"),
                           Currency(Deb), Currency(Cre), QString::fromLatin1(Cpt), QString(), 1, 0,
                           QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(), QString(),
                           QString());
}

// One line put in one journal, with the code it must give; eeOk means that the line is kept.
struct TCasNature {
    const char* Nom;
    const char* Journal;
    const char* Compte;
    int Debit, Credit;
    TErreurEcriture Attendu;
};
KWE_CAS_NOMME(TCasNature, Nom)

class NatureJournal : public GenererEcritureLocale, public ::testing::WithParamInterface<TCasNature> {};

TEST_P(NatureJournal, CodeDeLaLigne)
{
    const TCasNature& c = GetParam();
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g, QString::fromLatin1(c.Journal)), eeOk);
    EXPECT_EQ(AjouterL(*g, c.Compte, c.Debit, c.Credit), c.Attendu);
    if (c.Attendu == eeOk) {
        EXPECT_TRUE(Codes.empty());
        EXPECT_EQ(g->NbLignes(), 1);
    } else {
        // The refusal is reported exactly once, and the code seen by the handler is the one
        // returned.
        ASSERT_EQ(Codes.size(), 1u);
        EXPECT_EQ(Codes[0], c.Attendu);
        // Refused: neither the list nor the memory table has it.
        EXPECT_EQ(g->NbLignes(), 0);
        EXPECT_EQ(g->TableLigneEcritureLocale().RecordCount(), 0);
        EXPECT_TRUE(g->BalanceASynchro().empty());
    }
}

// The same account may pass or fail by journal and side. In AC both C0001 and 411ABC count as
// customers and are refused; F0001 is refused with 10 in debit but passes with 10 in credit. VT
// mirrors this for F0001 and 401100, and refuses C0001 in credit. In BQ the refusals are a
// customer with no credit and a supplier with no debit. OD has no such rule, so C0001 passes
// there, but an unknown account and the collective 41 are still refused.
const TCasNature KCasNatures[] = {
    {"AchatClient", "AC", "C0001", 10, 0, eeJnlACptC},
    {"Achat41", "AC", "411ABC", 0, 10, eeJnlACptC},
    {"AchatFournisseurAuDebit", "AC", "F0001", 10, 0, eeJnlAFournCre0},
    {"AchatFournisseurAuCredit", "AC", "F0001", 0, 10, eeOk},
    {"VenteFournisseur", "VT", "F0001", 0, 10, eeJnlVCptF},
    {"Vente40", "VT", "401100", 10, 0, eeJnlVCptF},
    {"VenteClientAuCredit", "VT", "C0001", 0, 10, eeJnlVCltDeb0},
    {"TresorerieClientCredit0", "BQ", "C0001", 10, 0, eeJnlTCltCre0},
    {"TresorerieFournisseurDebit0", "BQ", "F0001", 0, 10, eeJnlTFournDeb0},
    {"DiversRienATester", "OD", "C0001", 10, 0, eeOk},
    {"CompteInconnu", "OD", "999999", 10, 0, eeCptCodeNonTrouve},
    {"Collectif", "OD", "41", 10, 0, eeColInterdit},
};
INSTANTIATE_TEST_SUITE_P(Locale, NatureJournal, ::testing::ValuesIn(KCasNatures), kwetest::NomDuCas());

TEST_F(GenererEcritureLocale, LigneEcriteEnMemoire)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    // The inputs are dirty on purpose, to show the cleaning done before storage. The account is
    // trimmed and put in upper case, the tab in the piece disappears, and each double quote
    // becomes a space. The label therefore ends up with two spaces before the x and keeps its
    // trailing one.
    ASSERT_EQ(g->_AjouterLigne(12, QStringLiteral("P\t1"), QStringLiteral("F\"1"), QStringLiteral("Lib \"x\""),
                               Currency(100), Currency(), QStringLiteral(" 411abc "), QString(), 1, 0,
                               QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                               QString(), QString()),
              eeOk);
    const TLigneEcriture l = g->Lignes(0);
    EXPECT_EQ(l.CPT_CODE, QStringLiteral("411ABC"));
    EXPECT_EQ(l.LE_CODE, -4);
    EXPECT_EQ(l.LE_PIECE, QStringLiteral("P1"));
    EXPECT_EQ(l.LE_FACTURE, QStringLiteral("F 1"));
    EXPECT_EQ(l.LE_LIB, QStringLiteral("Lib  x "));
    TKWEMemTable& t = g->TableLigneEcritureLocale();
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(-4), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger(), -4);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CPT_CODE"))->AsString(), QStringLiteral("411ABC"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(), Currency(100));
    EXPECT_FALSE(t.FieldByName(QStringLiteral("LE_CONV"))->AsBoolean());
    // Debit minus credit, 100 - 0 = 100. The sign is the opposite of
    // ObtenirMontantBalanceASynchro, which takes credit minus debit.
    EXPECT_EQ(g->ObtenirSoldePivot(), Currency(100));
    // One pending movement on the account at the line date.
    ASSERT_EQ(g->BalanceASynchro().size(), 1u);
    EXPECT_EQ(g->BalanceASynchro()[0].CptCode, QStringLiteral("411ABC"));
    EXPECT_EQ(g->BalanceASynchro()[0].Debit, Currency(100));
    // The date is built from the year and month given to InitEcriture and the day given with the
    // line: 2022, 6 and 12.
    EXPECT_EQ(g->BalanceASynchro()[0].DateEcr, EncodeDate(2022, 6, 12));
    // The credit of 100 offsets the first line, so the balance below comes to zero, and the line
    // takes the next temporary code, -5.
    EXPECT_EQ(AjouterL(*g, "607000", 0, 100), eeOk);
    EXPECT_EQ(g->Lignes(1).LE_CODE, -5);
    EXPECT_EQ(g->Solde(), Currency());
}

struct TCasSaisie {
    const char* Nom;
    int Jour, Debit, Credit;
    bool Masque;
    const char* Message;   // empty: accepted
};
KWE_CAS_NOMME(TCasSaisie, Nom)

class SaisieLigne : public GenererEcritureLocale, public ::testing::WithParamInterface<TCasSaisie> {};

// Input errors are thrown as EGestion with a message, unlike the accounting controls, which return
// a code through the handler. That is why switching Controles off does not silence them.
TEST_P(SaisieLigne, ToujoursControlee)
{
    const TCasSaisie& c = GetParam();
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    g->SetSaisieMasque(c.Masque);
    g->SetControles(false);   // the input checks hold whatever Controles is
    if (!*c.Message) {
        EXPECT_EQ(AjouterL(*g, "607000", c.Debit, c.Credit, c.Jour), eeOk);
        return;
    }
    try {
        AjouterL(*g, "607000", c.Debit, c.Credit, c.Jour);
        // Reached only when the line was accepted without an exception, which would otherwise skip
        // the message check unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
    // The throw must come before anything is stored, so neither the list nor the memory table
    // keeps part of the line.
    EXPECT_EQ(g->NbLignes(), 0);
    EXPECT_EQ(g->TableLigneEcritureLocale().RecordCount(), 0);
}

// June has 30 days, so day 31 gives the message with 31/06/2022. SaisieMasque lifts only the ban
// on a line with no amount: 0/0 then passes, while 5/5 is refused with or without it.
const TCasSaisie KCasSaisies[] = {
    {"DateIncorrecte", 31, 10, 0, false, "Date incorrecte (31/06/2022) !"},
    {"SansDebitNiCredit", 10, 0, 0, false, "Impossible d'enregistrer une ligne sans débit ni crédit !"},
    {"SansDebitNiCreditMasque", 10, 0, 0, true, ""},
    {"DebitEtCredit", 10, 5, 5, false, "Impossible d'enregistrer une ligne avec débit et crédit !"},
    {"DebitEtCreditMasque", 10, 5, 5, true, "Impossible d'enregistrer une ligne avec débit et crédit !"},
};
INSTANTIATE_TEST_SUITE_P(Locale, SaisieLigne, ::testing::ValuesIn(KCasSaisies), kwetest::NomDuCas());

TEST_F(GenererEcritureLocale, SansControlesCompteInconnuAccepte)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    // With the controls on, the same account in the same journal gives eeCptCodeNonTrouve, as in
    // the CompteInconnu case.
    g->SetControles(false);
    EXPECT_EQ(AjouterL(*g, "999999", 10, 0), eeOk);
    EXPECT_TRUE(Codes.empty());
}

TEST_F(GenererEcritureLocale, CompteInconnuSansDroitInterdit)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    g->SetCreerCompte(true);
    g->SetAutoriserCreationCptSansFct(false);
    // Checked first because the expected code depends on it: creation is switched on but not
    // permitted for this account, which gives eeCptInterdit instead of eeCptCodeNonTrouve.
    ASSERT_FALSE(g->AutoriserCreationCompte(QStringLiteral("999999")));
    EXPECT_EQ(AjouterL(*g, "999999", 10, 0), eeCptInterdit);
    EXPECT_EQ(g->NbLignes(), 0);
    // The refusal must also leave the chart of accounts as it was, with no account created along
    // the way.
    EXPECT_FALSE(
        DataModuleBDDCompta()->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), Variant(QStringLiteral("999999")), {}));
}

TEST_F(GenererEcritureLocale, InsertionDecaleLOrdre)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    ASSERT_EQ(AjouterL(*g, "607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(*g, "622000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(*g, "401000", 0, 20), eeOk);
    TLigneEcriture n = g->Lignes(0);
    n.LE_CODE = -1;
    n.LE_ORDRE = 1;
    n.CPT_CODE = QStringLiteral("445660");
    ASSERT_EQ(g->InsererEnregLigne(1, n), eeOk);
    ASSERT_EQ(g->NbLignes(), 4);
    EXPECT_EQ(g->Lignes(1).CPT_CODE, QStringLiteral("445660"));
    EXPECT_EQ(g->Lignes(0).LE_ORDRE, 0);
    EXPECT_EQ(g->Lignes(2).LE_ORDRE, 2);
    EXPECT_EQ(g->Lignes(3).LE_ORDRE, 3);
    TKWEMemTable& t = g->TableLigneEcritureLocale();
    // The shift must reach the memory table as well as the list, so the last line is looked up by
    // its code, which the insertion does not change.
    ASSERT_TRUE(t.Locate(QStringLiteral("LE_CODE"), Variant(g->Lignes(3).LE_CODE), {}));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_ORDRE"))->AsInteger(), 3);
}

// One call writes two lines: 80 in debit on 607000, then the same 80 in credit on 401000. With no
// tax account or amount given there is no third line, and the entry balances.
TEST_F(GenererEcritureLocale, ContrepartieSansTVA)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    ASSERT_EQ(g->Contrepartie(5, QStringLiteral("P"), QString(), QStringLiteral("L"), Currency(80), Currency(),
                              QStringLiteral("607000"), QStringLiteral("401000"), QString(), QString(), QString(),
                              QString(), QString(), Currency(), Currency()),
              eeOk);
    ASSERT_EQ(g->NbLignes(), 2);
    EXPECT_EQ(g->Lignes(1).CPT_CODE, QStringLiteral("401000"));
    EXPECT_EQ(g->Lignes(1).LE_CRE_ORG, Currency(80));
    EXPECT_EQ(g->Solde(), Currency());
}

// The journal's lock date is read at the entry's start and its lines are checked against it;
// the next entry reads it again and meets the lock set in between.
TEST_F(GenererEcritureLocale, DateDeBlocageLueUneFoisParEcriture)
{
    auto g = Nouveau(tmgeMultiEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(AjouterL(*g, "607000", 100, 0), eeOk);
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 12, 31) WHERE JNL_CODE = 'OD'"));
    // The lock up to 31/12/2022 covers June and is already in the base, yet the line passes
    // because the entry still uses the date read by its Init.
    EXPECT_EQ(AjouterL(*g, "607000", 0, 100), eeOk);
    EXPECT_TRUE(Codes.empty());
    EXPECT_EQ(Init(*g), eeJournalBloque);
    EXPECT_EQ(Codes, std::vector<TErreurEcriture>{eeJournalBloque});
    // Unlocked again: the next entry reads that too.
    TBancCompta::Executer(FBanc.BaseDossier(),
                          QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = NULL WHERE JNL_CODE = 'OD'"));
    // The refusal above is still in the list and would make the final emptiness check fail.
    Codes.clear();
    ASSERT_EQ(Init(*g), eeOk);
    EXPECT_EQ(AjouterL(*g, "607000", 100, 0), eeOk);
    EXPECT_TRUE(Codes.empty());
}

TEST_F(GenererEcritureLocale, RequetesSurLesLignes)
{
    auto g = Nouveau(tmgeMonoEcriture);
    ASSERT_EQ(Init(*g), eeOk);
    ASSERT_EQ(AjouterL(*g, "401000", 0, 30), eeOk);
    ASSERT_EQ(AjouterL(*g, "607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(*g, "445660", 5, 0), eeOk);
    ASSERT_EQ(AjouterL(*g, "622000", 15, 0), eeOk);
    // The second argument sets where the search begins: from 2 it passes over 607000 at index 1
    // and finds 622000 at 3, while from 0 it finds index 1. A root that no line has gives -1.
    EXPECT_EQ(g->NumLigneRacineCpt(QStringLiteral("6"), 2), 3);
    EXPECT_EQ(g->NumLigneRacineCpt(QStringLiteral("6"), 0), 1);
    EXPECT_EQ(g->NumLigneRacineCpt(QStringLiteral("7"), 1), -1);
    EXPECT_EQ(g->NumLigneTVA(), 2);
    // The amount comes without a sign whichever side it is on: this line has 30 in credit and
    // gives 30.
    EXPECT_EQ(g->MontantLigne(0), Currency(30));
    // Four lines make 0 to 3 the valid indexes. Index 4 gives a zero amount rather than an error,
    // so IndiceLigneExiste is what tells a bad index from a line without an amount.
    EXPECT_EQ(g->MontantLigne(4), Currency());
    EXPECT_TRUE(g->IndiceLigneExiste(3));
    EXPECT_FALSE(g->IndiceLigneExiste(4));
}

struct TCasEcriture {
    const char* Nom;
    const char* Journal;
    // Account, debit and credit of each line, as doubles because one case needs cents.
    std::vector<std::tuple<const char*, double, double>> Lignes;
    TErreurEcriture Attendu;
};
KWE_CAS_NOMME(TCasEcriture, Nom)

class ControleEcriture : public GenererEcritureLocale, public ::testing::WithParamInterface<TCasEcriture> {};

TEST_P(ControleEcriture, Code)
{
    const TCasEcriture& c = GetParam();
    auto g = Nouveau(tmgeMonoEcriture);
    g->SetMethodeErreurEcriture([this](TErreurEcriture& e) {
        Codes.push_back(e);
        // The line-level warnings are accepted here: only the entry control is under test.
        if (e >= eeJnlACptC && e <= eeJnlTFournDeb0)
            e = eeOk;
    });
    ASSERT_EQ(Init(*g, QString::fromLatin1(c.Journal)), eeOk);
    for (const auto& [cpt, deb, cre] : c.Lignes)
        ASSERT_EQ(g->_AjouterLigne(10, QString(), QString(), QString(), Currency::FromDouble(deb),
                                   Currency::FromDouble(cre), QString::fromLatin1(cpt), QString(), 1, 0,
                                   QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                   QString(), QString()),
                  eeOk);
    // Controlled only once all the lines are in, since both the balance and the tax comparison
    // concern the whole entry.
    EXPECT_EQ(g->ControlerEcriture(), c.Attendu);
}

// A gap of one cent, 100 against 99.99, is enough for eeDebDifCre. The other entries balance,
// which isolates the tax rule: in AC, tax of 20 on a base of 100 passes, and 20 on a base of 10
// gives eeTVASupHT. The VT entry has tax of 20 and no revenue line at all, and is accepted.
const TCasEcriture KCasEcritures[] = {
    {"Desequilibre", "OD", {{"607000", 100, 0}, {"401000", 0, 99.99}}, eeDebDifCre},
    {"Equilibre", "OD", {{"607000", 100, 0}, {"401000", 0, 100}}, eeOk},
    {"AchatNormal", "AC", {{"607000", 100, 0}, {"445660", 20, 0}, {"401000", 0, 120}}, eeOk},
    {"AchatTVASupHT", "AC", {{"607000", 10, 0}, {"445660", 20, 0}, {"401000", 0, 30}}, eeTVASupHT},
    {"VenteSansHT", "VT", {{"512000", 20, 0}, {"445710", 0, 20}}, eeOk},
};
INSTANTIATE_TEST_SUITE_P(Locale, ControleEcriture, ::testing::ValuesIn(KCasEcritures), kwetest::NomDuCas());

}  // namespace
