// The memory entry builder on a real dossier base: header changes with their balance pass, lines
// rewritten, accounts created from a line, the conversion-gap line and the hand-over of the
// memory tables and pending lists to a synchroniser.
#include "BancGenererEcritureLocale.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

// Year N from 01/03/2022 to 28/02/2023, reviewed up to 30/06/2022, in euros. Control codes are
// recorded; the N+1 warning is answered Yes, the others are left as they are.
class ModificationLocale : public ::testing::Test {
protected:
    // The year and the review date are the limits the header tests play on: a movement changes
    // side when it passes 30/06/2022 or 28/02/2023. PARAMETRE is updated before OuvrirCommun; a
    // test that changes a setting or a journal later has to reread the table itself.
    ModificationLocale() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                "PAR_REV_DATE = DATESERIAL(2022, 6, 30)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
        G = Nouveau(tmgeMonoEcriture);
    }
    // Builds a builder wired to the fixture's error method. The code is recorded before it is
    // altered, so Codes also holds an eeSupN that was then accepted by turning it into eeOk. Tests
    // that need multi mode replace G with a new builder from here, otherwise the recording would
    // be lost.
    std::unique_ptr<TGenererEcritureLocale> Nouveau(TModeGenerationEcriture Mode)
    {
        auto g = std::make_unique<TGenererEcritureLocale>(Mode);
        g->SetMethodeErreurEcriture([this](TErreurEcriture& e) {
            Codes.push_back(e);
            if (e == eeSupN)
                e = eeOk;
        });
        return g;
    }
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    // Every entry starts in journal OD with the document link "G1", the value the header test
    // looks for after a change that does not mention the link.
    TErreurEcriture Init(int Annee, int Mois, QChar Monnaie = QLatin1Char('E'), const QString& Ref = QString())
    {
        return G->InitEcriture(Annee, uint8_t(Mois), Monnaie, QStringLiteral("OD"), false, Ref, QStringLiteral("G1"),
                               TEcrStatut::tesDefaut, 0, 7);
    }
    // Adds a line through the short form _AjouterLigne, with the debit before the credit. The day
    // counts in the tests: it dates the balance movement and may have to be brought back when the
    // month changes.
    TErreurEcriture AjouterL(const char* Cpt, Currency Deb, Currency Cre, int Jour = 10)
    {
        return G->_AjouterLigne(uint8_t(Jour), QStringLiteral("P1"), QString(), QStringLiteral("Libellé"), Deb, Cre,
                                QString::fromLatin1(Cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                QString(), QString(), false, Currency(), QString(), QString());
    }
    // A successful search also leaves the table on the row found, and the field reads that follow
    // rely on it. Call it under ASSERT_TRUE before reading, otherwise the values may come from
    // another row.
    static bool Trouver(TKWEMemTable& t, const char* Champ, int Code)
    {
        return t.Locate(QString::fromLatin1(Champ), Variant(Code), {});
    }
    static QString Champ(TDataSet& t, const char* Nom) { return t.FieldByName(QString::fromLatin1(Nom))->AsString(); }
    // Like Trouver, it moves the cursor: after a true result COMPTE stands on the account, and
    // several tests read its fields straight away.
    static bool CompteExiste(const QString& Code)
    {
        return DataModuleBDDCompta()->TableCOMPTE()->Locate(QStringLiteral("CPT_CODE"), Variant(Code), {});
    }
    // Declared before G so that it is destroyed after it: the builder works on the base this bench
    // holds open.
    TBancCompta FBanc;
    std::unique_ptr<TGenererEcritureLocale> G;
    std::vector<TErreurEcriture> Codes;
};

// ---- Header changes ----

TEST_F(ModificationLocale, EnteteReecriteSansDeplacerLaBalance)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(100)), eeOk);
    // Kept to show that the header is rewritten under the same code rather than replaced by a new
    // entry.
    const int code = G->Ecriture().ECR_CODE;
    // The short form keeps the document link; June and May lie on the same side of the review date.
    ASSERT_EQ(G->ModifierEcriture(2022, 5, QStringLiteral("AC"), true, QStringLiteral("R2"), 3), eeOk);
    // The header exists twice, as the cached entry and as a row of the memory table. Both are
    // checked because a change that reached only one would leave them telling different things.
    const TEcriture e = G->Ecriture();
    EXPECT_EQ(e.ECR_CODE, code);
    EXPECT_EQ(e.ECR_MOIS, 5);
    EXPECT_EQ(e.JNL_CODE, QStringLiteral("AC"));
    EXPECT_EQ(e.ECR_REF, QStringLiteral("R2"));
    EXPECT_EQ(e.ECR_GED, QStringLiteral("G1"));
    EXPECT_TRUE(e.ECR_EXT);
    EXPECT_EQ(e.ECR_TYPE_FACT, 3);
    EXPECT_EQ(e.ECR_EIC, -1);
    TKWEMemTable& t = G->TableEcritureLocale();
    EXPECT_EQ(t.RecordCount(), 1);
    ASSERT_TRUE(Trouver(t, "ECR_CODE", code));
    EXPECT_EQ(Champ(t, "JNL_CODE"), QStringLiteral("AC"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), 5);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_EIC"))->AsInteger(), -1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_TYPE_FACT"))->AsInteger(), 3);
    EXPECT_EQ(Champ(t, "ECR_GED"), QStringLiteral("G1"));
    // The two movements are those of the two lines added above. A move from June to May would
    // bring four more if it were treated as crossing a limit.
    EXPECT_EQ(G->BalanceASynchro().size(), 2u);
    EXPECT_TRUE(Codes.empty());
}

// One move of an entry from a period to another. Deplacee tells whether the move crosses the
// review date or the year end, and so whether the balance has to follow.
struct TCasDeplacement {
    const char* Nom;
    int Annee, Mois;          // of the entry
    int NvAnnee, NvMois;      // after the change
    bool Deplacee;
};
KWE_CAS_NOMME(TCasDeplacement, Nom)

class DeplacementPeriode : public ModificationLocale, public ::testing::WithParamInterface<TCasDeplacement> {};

// Each entry has two lines, hence two movements before the change. A move on the same side leaves
// them alone; a move across a limit adds two that cancel at the old date and two that post again
// at the new one, six in all.
TEST_P(DeplacementPeriode, MouvementsDeBalance)
{
    const TCasDeplacement& c = GetParam();
    ASSERT_EQ(Init(c.Annee, c.Mois), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(100)), eeOk);
    ASSERT_EQ(G->ModifierEcriture(c.NvAnnee, uint8_t(c.NvMois), QStringLiteral("OD"), false, QString(),
                                  QStringLiteral("G2"), 0),
              eeOk);
    const std::vector<TInfoBalance>& b = G->BalanceASynchro();
    if (!c.Deplacee) {
        EXPECT_EQ(b.size(), 2u);
        return;
    }
    // The two lines taken out at the old date, then put back at the new one.
    ASSERT_EQ(b.size(), 6u);
    const TDateTime ancienne = EncodeDate(c.Annee, c.Mois, 10), nouvelle = EncodeDate(c.NvAnnee, c.NvMois, 10);
    // The cancelling movements keep the column of the line and reverse its sign: a debit of 100
    // becomes a debit of -100, not a credit of 100.
    EXPECT_EQ(b[2].CptCode, QStringLiteral("607000"));
    EXPECT_EQ(b[2].Debit, Currency(-100));
    EXPECT_EQ(b[2].DateEcr, ancienne);
    EXPECT_EQ(b[3].CptCode, QStringLiteral("401100"));
    EXPECT_EQ(b[3].Credit, Currency(-100));
    EXPECT_EQ(b[4].Debit, Currency(100));
    EXPECT_EQ(b[4].DateEcr, nouvelle);
    EXPECT_EQ(b[5].Credit, Currency(100));
    EXPECT_TRUE(b[5].ActiverCompte);
    // The three movements of 607000 are +100, -100 and +100 in debit, a net debit of 100. The
    // result is -100 because the amount is counted as credit minus debit.
    EXPECT_EQ(G->ObtenirMontantBalanceASynchro(QStringLiteral("607000")), Currency(-100));
}

// The limits are 30/06/2022 and 28/02/2023. June to July crosses the first one forwards and July
// to June backwards; August to January stays between the two although the calendar year changes;
// February to March 2023 crosses the second.
const TCasDeplacement KCasDeplacements[] = {
    {"JuinVersMaiMemeCote", 2022, 6, 2022, 5, false},
    {"JuinVersJuilletPasseLaRevision", 2022, 6, 2022, 7, true},
    {"JuilletVersJuinRevientAvantLaRevision", 2022, 7, 2022, 6, true},
    {"AoutVersJanvierApresLaRevision", 2022, 8, 2023, 1, false},
    {"FevrierVersMarsPasseEnNPlus1", 2023, 2, 2023, 3, true},
};
INSTANTIATE_TEST_SUITE_P(Locale, DeplacementPeriode, ::testing::ValuesIn(KCasDeplacements), kwetest::NomDuCas());

TEST_F(ModificationLocale, JourRameneAuDernierJourDuMois)
{
    ASSERT_EQ(Init(2022, 7), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(40), Currency(), 31), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(40), 31), eeOk);
    // The line is found again by its code, since its day is precisely what the change alters.
    const int le = G->Lignes(0).LE_CODE;
    ASSERT_EQ(G->ModifierEcriture(2022, 6, QStringLiteral("OD"), false, QString(), 0), eeOk);
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    ASSERT_TRUE(Trouver(t, "LE_CODE", le));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(), 30);
    const std::vector<TInfoBalance>& b = G->BalanceASynchro();
    // Going from July back to June also crosses the review date, so the balance moves too. The
    // cancelling pair must keep the 31st, the date first posted, and only the new pair takes the
    // 30th.
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[2].DateEcr, EncodeDate(2022, 7, 31));
    EXPECT_EQ(b[4].DateEcr, EncodeDate(2022, 6, 30));
    // The cached line follows its row: changed afterwards, it is written on the 30th, its
    // movement dated so, instead of carrying a 31st its month does not have.
    EXPECT_EQ(G->Lignes(0).LE_JOUR, 30);
    ASSERT_EQ(G->ModifierLibelleLigne(0, QStringLiteral("Autre")), eeOk);
    ASSERT_TRUE(Trouver(t, "LE_CODE", le));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(), 30);
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_LIB"))->AsString(), QStringLiteral("Autre"));
}

TEST_F(ModificationLocale, JournalBloqueRefuseLaModification)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    // The journal is blocked up to 31/07/2022 and the change asks for July 2022 in that journal,
    // so the requested date falls inside the blocked period. The entry itself was started in OD,
    // which is not touched.
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 7, 31) WHERE JNL_CODE = 'VT'"));
    // The update went straight to the base by SQL. Without this reread the open table could still
    // show the journal as it was before.
    DataModuleBDDCompta()->TableJOURNAL()->Refresh();
    EXPECT_EQ(G->ModifierEcriture(2022, 7, QStringLiteral("VT"), false, QString(), 0), eeJournalBloque);
    EXPECT_EQ(Codes, std::vector<TErreurEcriture>{eeJournalBloque});
    // A refusal must come before any writing: neither the cached header nor its row may have taken
    // the new journal.
    EXPECT_EQ(G->Ecriture().JNL_CODE, QStringLiteral("OD"));
    ASSERT_TRUE(Trouver(G->TableEcritureLocale(), "ECR_CODE", G->Ecriture().ECR_CODE));
    EXPECT_EQ(Champ(G->TableEcritureLocale(), "JNL_CODE"), QStringLiteral("OD"));
}

// After a cancellation in multi mode the entry has no row any more: the change is refused instead
// of rewriting the row of another entry that happens to be current.
TEST_F(ModificationLocale, EnteteSansLigneMemoireRefuse)
{
    // Multi mode keeps the row of the first entry when the second starts. Annuler then removes
    // only the second, which leaves a foreign row in the table for the change to hit by mistake.
    G = Nouveau(tmgeMultiEcriture);
    ASSERT_EQ(Init(2022, 6, QLatin1Char('E'), QStringLiteral("A")), eeOk);
    const int premiere = G->Ecriture().ECR_CODE;
    ASSERT_EQ(Init(2022, 6, QLatin1Char('E'), QStringLiteral("B")), eeOk);
    const int seconde = G->Ecriture().ECR_CODE;
    G->Annuler();
    try {
        G->ModifierEcriture(2022, 5, QStringLiteral("OD"), false, QStringLiteral("C"), 0);
        // ADD_FAILURE lets the test go on, so the state of the remaining row is still checked when
        // no exception comes.
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ecriture %1 non trouvée !").arg(seconde));
    }
    TKWEMemTable& t = G->TableEcritureLocale();
    EXPECT_EQ(t.RecordCount(), 1);
    ASSERT_TRUE(Trouver(t, "ECR_CODE", premiere));
    EXPECT_EQ(Champ(t, "ECR_REF"), QStringLiteral("A"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_MOIS"))->AsInteger(), 6);
}

// ---- Lines rewritten ----

TEST_F(ModificationLocale, LigneExistanteReecriteAvecLaDifference)
{
    // The same line is written three times: with another amount, with another account, then
    // unchanged. Each time only the difference with the row already stored must reach the balance.
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    // The copy keeps its LE_CODE, and that code is what makes AjouterEnregLigne rewrite the
    // existing row instead of adding one.
    TLigneEcriture l = G->Lignes(0);
    l.LE_DEB_ORG = Currency(120);
    l.LE_LIB = QStringLiteral("Revu");
    ASSERT_EQ(G->AjouterEnregLigne(l, -1), eeOk);
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    EXPECT_EQ(t.RecordCount(), 1);
    ASSERT_TRUE(Trouver(t, "LE_CODE", l.LE_CODE));
    // Only LE_DEB_ORG was changed in the copy, so a pivot of 120 shows that it is worked out again
    // from the original amount.
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(), Currency(120));
    EXPECT_EQ(Champ(t, "LE_LIB"), QStringLiteral("Revu"));
    ASSERT_EQ(G->BalanceASynchro().size(), 2u);
    // The first movement posted 100 and the line is now 120, so the second carries only 120 - 100
    // = 20.
    EXPECT_EQ(G->BalanceASynchro()[1].Debit, Currency(20));
    EXPECT_EQ(G->BalanceASynchro()[1].CptCode, QStringLiteral("607000"));

    // Another account: out of the old one, into the new one.
    l.CPT_CODE = QStringLiteral("622000");
    ASSERT_EQ(G->AjouterEnregLigne(l, -1), eeOk);
    const std::vector<TInfoBalance>& b = G->BalanceASynchro();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[2].CptCode, QStringLiteral("607000"));
    EXPECT_EQ(b[2].Debit, Currency(-120));
    EXPECT_EQ(b[3].CptCode, QStringLiteral("622000"));
    EXPECT_EQ(b[3].Debit, Currency(120));
    // For 607000 the movements are 100, 20 and -120, which add up to zero: the old account keeps
    // nothing of the line that left it.
    EXPECT_EQ(G->ObtenirMontantBalanceASynchro(QStringLiteral("607000")), Currency());

    // Nothing changed: no movement.
    ASSERT_EQ(G->AjouterEnregLigne(l, -1), eeOk);
    EXPECT_EQ(G->BalanceASynchro().size(), 4u);
}

TEST_F(ModificationLocale, LigneExistanteIntrouvable)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    TLigneEcriture l = G->Lignes(0);
    // A code that no row carries. The call must fail without adding a line, and the checks below
    // look for traces of a write begun and not undone: a second cached line, a second movement, a
    // table left in edit state.
    l.LE_CODE = -99;
    try {
        G->AjouterEnregLigne(l, -1);
        FAIL() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ligne -99 non trouvée"));
    }
    EXPECT_EQ(G->NbLignes(), 1);
    EXPECT_EQ(G->BalanceASynchro().size(), 1u);
    EXPECT_EQ(G->TableLigneEcritureLocale().State(), dsBrowse);
}

// A failure while an existing row is rewritten leaves it as it was, not half-written in edit state.
TEST_F(ModificationLocale, LigneExistanteEnEchecGardeSesValeurs)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(100), Currency()), eeOk);
    TLigneEcriture l = G->Lignes(0);
    l.LE_DEB_ORG = Currency(120);
    // Set after the first line is stored, so that only the rewriting fails. The exception is
    // thrown from inside the writing of the row, once the new values may already be in its fields.
    G->SetSurAvantValiderLIGNE_ECRITURE([](IGenererEcriture*) { throw EGestion(QStringLiteral("Refus")); });
    EXPECT_THROW(G->AjouterEnregLigne(l, -1), EGestion);
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    EXPECT_EQ(t.State(), dsBrowse);
    ASSERT_TRUE(Trouver(t, "LE_CODE", l.LE_CODE));
    // Back to 100, the amount before the attempt, with no movement for the 20 of difference.
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_DEB_ORG"))->AsCurrency(), Currency(100));
    EXPECT_EQ(G->BalanceASynchro().size(), 1u);
}

// ---- Accounts created from a line ----

struct TCasCompteCree {
    // An account code and what the builder must deduce from it. Two cases may differ only by the
    // dossier setting, to show which accounts follow it.
    const char* Nom;
    const char* Code;
    bool EncaissementsClients;   // PAR_SAISIE_ENC_CLIENT
    const char* Categ, *TypeTVA, *Lettrable;
};
KWE_CAS_NOMME(TCasCompteCree, Nom)

class CompteCree : public ModificationLocale, public ::testing::WithParamInterface<TCasCompteCree> {};

// With both creation options on, a line on an unknown account creates it with no window, as
// opposed to FenetreDuCompteJusquALaValidation, which sets only the first option.
TEST_P(CompteCree, ValeursDUnNouveauCompte)
{
    const TCasCompteCree& c = GetParam();
    if (c.EncaissementsClients)
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_SAISIE_ENC_CLIENT = True"));
    QStringList messages;
    G->SetListMsgGen(&messages);
    G->SetCreerCompte(true);
    G->SetGenCompteAuto(true);
    ASSERT_EQ(Init(2022, 6), eeOk);
    const QString code = QString::fromLatin1(c.Code);
    // Checked beforehand so that the values read below can only come from the creation, not from
    // an account of the bench.
    ASSERT_FALSE(CompteExiste(code));
    ASSERT_EQ(AjouterL(c.Code, Currency(10), Currency()), eeOk);
    ASSERT_TRUE(CompteExiste(code));
    // No search is needed here: CompteExiste has just left the table on the new account.
    TKWETable& cpt = *DataModuleBDDCompta()->TableCOMPTE();
    EXPECT_EQ(Champ(cpt, "CPT_CATEG"), QString::fromLatin1(c.Categ));
    EXPECT_EQ(Champ(cpt, "CPT_TYPE_TVA"), QString::fromLatin1(c.TypeTVA));
    EXPECT_EQ(Champ(cpt, "CPT_LETTRABLE"), QString::fromLatin1(c.Lettrable));
    EXPECT_EQ(Champ(cpt, "CPT_LIB"), QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Compte Créé: [%1] ").arg(code)});
    EXPECT_EQ(G->NbLignes(), 1);
}

// C0002 and C0003 differ by the setting, which turns the client's VAT type from D to E; F0002 and
// F0003 show that a supplier stays on D either way. Accounts 706100 and 622100 get E without the
// setting, while 607100 gets D. Clients, suppliers and 401200 are lettrable, the other general
// accounts are not.
const TCasCompteCree KCasComptesCrees[] = {
    {"PrestationVenteSurEncaissements", "706100", false, "G", "E", "N"},
    {"PrestationAchatSurEncaissements", "622100", false, "G", "E", "N"},
    {"ClientSurDebitsEtLettrable", "C0002", false, "C", "D", "O"},
    {"ClientSurEncaissementsQuandLeDossierLesSaisit", "C0003", true, "C", "E", "O"},
    {"FournisseurSurDebits", "F0002", false, "F", "D", "O"},
    {"FournisseurSurDebitsMalgreLeReglageClient", "F0003", true, "F", "D", "O"},
    {"ChargeSurDebits", "607100", false, "G", "D", "N"},
    {"Racine401Lettrable", "401200", false, "G", "D", "O"},
};
INSTANTIATE_TEST_SUITE_P(Locale, CompteCree, ::testing::ValuesIn(KCasComptesCrees), kwetest::NomDuCas());

// Created without the collaborator's creation right (allowed by default): the log names the
// account and the collaborator.
TEST_F(ModificationLocale, CreationSansDroitJournalisee)
{
    KWELog::CreerFichierLog(FBanc.Racine(), QStringLiteral("erreurs_locale.rpt"));
    // The activity of the log is shared by the whole program, so the previous state is kept and
    // put back.
    const bool trace = KWELog::EstActive();
    KWELog::DefinirSiActive(true);
    QStringList messages;
    G->SetListMsgGen(&messages);
    G->SetCreerCompte(true);
    G->SetGenCompteAuto(true);
    // The case makes sense only if the right is refused. Creation still goes through, and the log
    // is the trace that remains of it.
    ASSERT_FALSE(G->AutoriserCreationCompte(QStringLiteral("608300")));
    ASSERT_EQ(Init(2022, 6), eeOk);
    const TErreurEcriture r = AjouterL("608300", Currency(10), Currency());
    // Restored before the assertion on the result, because a failing ASSERT leaves the test at
    // once and would keep the log switched on for the next ones.
    KWELog::DefinirSiActive(trace);
    ASSERT_EQ(r, eeOk);
    const QString journal = AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_TRUE(journal.contains(QStringLiteral("Compte 608300 créé sans le droit de création par le collaborateur %1")
                                     .arg(CodeCollaborateurEnCours())))
        << journal.toStdString();
}

// With the controls off, an unknown account is still created before its line is written, so the
// line does not point at an account missing from COMPTE. No code goes to the error method.
TEST_F(ModificationLocale, SansControlesCompteInconnuCreeDAbord)
{
    G->SetCreerCompte(true);
    G->SetControles(false);
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("999999", Currency(10), Currency()), eeOk);
    EXPECT_TRUE(CompteExiste(QStringLiteral("999999")));
    EXPECT_TRUE(Codes.empty());
}

TEST_F(ModificationLocale, FenetreDuCompteJusquALaValidation)
{
    std::vector<std::pair<QString, bool>> appels;
    // Replaces the account window for the whole program and keeps the former one. The function
    // answers false at its first call and true at the second, so the builder has to ask again.
    const TFicheCompteCreee ancienne =
        DefinirFicheCompteCreee([&appels](TKWETable& Table, bool SansFct) {
            appels.emplace_back(Table.FieldByName(QStringLiteral("CPT_CODE"))->AsString(), SansFct);
            return appels.size() == 2;   // refused once, then saved
        });
    // Stands in for the user in front of the message boxes and must exist before the line is
    // added, since the refusal brings one up.
    kwetest::RepondeurBoites repondeur;
    G->SetCreerCompte(true);
    ASSERT_EQ(Init(2022, 6), eeOk);
    const TErreurEcriture r = AjouterL("608000", Currency(10), Currency());
    // Put back before any assertion can leave the test: the replacement refers to the local list
    // of calls, which no longer exists once the test returns.
    DefinirFicheCompteCreee(ancienne);
    ASSERT_EQ(r, eeOk);
    ASSERT_EQ(appels.size(), 2u);
    // The code is already filled in when the window opens. One refusal gives exactly one message,
    // so two calls go with a single text below.
    EXPECT_EQ(appels[0], std::make_pair(QStringLiteral("608000"), true));
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Vous devez impérativement valider le compte !")});
}

// ---- Conversion gap ----

// 10 F, 3 F and 7 F are 1.52, 0.46 and 1.07 in euros: the pivots miss 0.01 on the debit side.
TEST_F(ModificationLocale, EcartDeConversionDUneEcritureEnFrancs)
{
    ASSERT_EQ(Init(2022, 6, QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency(), 12), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3), 12), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7), 14), eeOk);
    // The setting holds a short account, which is completed with zeros to the length the dossier
    // uses. The test asks the same function rather than fixing the number of digits.
    const QString compte = CompleterCompteZeros(QStringLiteral("476"));
    ASSERT_FALSE(CompteExiste(compte));
    ASSERT_EQ(G->Valider(false), eeOk);
    // The cached entry keeps its three lines while the table gets a fourth: the gap line is held
    // apart and read through LigneEcartConv.
    EXPECT_EQ(G->NbLignes(), 3);
    ASSERT_TRUE(CompteExiste(compte));
    EXPECT_EQ(Champ(*DataModuleBDDCompta()->TableCOMPTE(), "CPT_LIB"), QStringLiteral("Ecart de conversion"));
    TKWEMemTable& t = G->TableLigneEcritureLocale();
    EXPECT_EQ(t.RecordCount(), 4);
    const TLigneEcartConv& e = G->LigneEcartConv();
    ASSERT_TRUE(Trouver(t, "LE_CODE", e.LE_CODE));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("LE_CONV"))->AsBoolean());
    EXPECT_EQ(Champ(t, "CPT_CODE"), compte);
    // The debit pivot is 1.52 and the credit pivots are 0.46 + 1.07 = 1.53, so the missing 0.01
    // goes on the debit side.
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency(), Currency::FromDouble(0.01));
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency(), Currency());
    // The lines are on days 12, 12 and 14, and the gap line takes the 14th, the day of the last
    // one. Its order 3 follows orders 0 to 2.
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_JOUR"))->AsInteger(), 14);
    EXPECT_EQ(t.FieldByName(QStringLiteral("LE_ORDRE"))->AsInteger(), 3);
    EXPECT_EQ(Champ(t, "LE_REGL"), QStringLiteral("R"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger(), G->Ecriture().ECR_CODE);
    EXPECT_EQ(e.CPT_CODE, compte);
    EXPECT_EQ(e.LE_LIB, QStringLiteral("Ecart de conversion"));
    EXPECT_EQ(e.LE_ORDRE, 3);
    // The gap line has its own balance movement, posted last and dated like the line.
    const TInfoBalance& b = G->BalanceASynchro().back();
    EXPECT_EQ(b.CptCode, compte);
    EXPECT_EQ(b.Debit, Currency::FromDouble(0.01));
    EXPECT_EQ(b.DateEcr, EncodeDate(2022, 6, 14));
}

TEST_F(ModificationLocale, PasDEcartPourUneEcritureEnEuros)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 2);
    // A zero code means that no gap line was made.
    EXPECT_EQ(G->LigneEcartConv().LE_CODE, 0);
}

// An empty setting names no account: nothing is created and the gap is refused.
TEST_F(ModificationLocale, CompteDEcartNonRenseigne)
{
    // The amounts leave the gap on the debit side, so the debit account is the setting to empty.
    // It lives in the cabinet base, not in the dossier base, and the table is reread afterwards
    // because the update bypasses it.
    TBancCompta::Executer(FBanc.BaseCabinet(), QStringLiteral("UPDATE PARAMETRAGE SET PAR_CPT_EURO_DEB = ''"));
    DataModuleBDDCompta()->TablePARAMETRAGE()->Refresh();
    ASSERT_EQ(Init(2022, 6, QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3)), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7)), eeOk);
    // The count is compared after the failure, to catch an account created under an empty code
    // before the refusal.
    const int avant = DataModuleBDDCompta()->TableCOMPTE()->RecordCount();
    try {
        G->Valider(false);
        FAIL() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Compte non renseigné !"));
    }
    EXPECT_EQ(DataModuleBDDCompta()->TableCOMPTE()->RecordCount(), avant);
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 3);
}

// In multi mode an earlier entry's rows stay in the table: only this entry's gap is balanced.
TEST_F(ModificationLocale, EcartDeLaSeuleEcritureValidee)
{
    // The first entry misses 0.01 and is left as it is, the second balances at 1.52 on each side.
    // Summing the whole table would find the gap of the first and add a line to the second.
    G = Nouveau(tmgeMultiEcriture);
    ASSERT_EQ(Init(2022, 6, QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(3)), eeOk);
    ASSERT_EQ(AjouterL("622000", Currency(), Currency(7)), eeOk);
    // Left without validation; the next entry's pivots balance.
    ASSERT_EQ(Init(2022, 6, QLatin1Char('F')), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    // Three lines of the first entry and two of the second; a sixth would be a gap line.
    EXPECT_EQ(G->TableLigneEcritureLocale().RecordCount(), 5);
    EXPECT_EQ(G->LigneEcartConv().LE_CODE, 0);
}

// ---- Online-copy state of the entry ----

TEST_F(ModificationLocale, DossierNonPublieSansCopie)
{
    // Without publication there is no copy to consult. The entry is then marked as ignored for
    // MySQL, and each balance movement takes the mark when it is created.
    ASSERT_EQ(Init(2022, 6), eeOk);
    EXPECT_FALSE(G->EcrBrivolaExiste());
    EXPECT_FALSE(G->EcrBrivolaSupprime());
    EXPECT_TRUE(G->IgnorerSynchroMySQL());
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    EXPECT_TRUE(G->BalanceASynchro().back().IgnorerSynchroMySQL);
}

struct TCasCopie {
    const char* Nom;
    bool EnLigne;        // the copy has an ECRITURE row for the entry's code (as 70)
    bool Correction;     // a "CCOR" row for the entry's code
    bool Supprime;
};
KWE_CAS_NOMME(TCasCopie, Nom)

class EtatCopieEnLigne : public ModificationLocale, public ::testing::WithParamInterface<TCasCopie> {};

// The online copy of the published dossier on the private MariaDB.
TEST_P(EtatCopieEnLigne, LuUneFoisParEcriture)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasCopie& c = GetParam();
    // Only the two tables and the few columns the state is read from. Their rows are written
    // before the entry starts, and so count on its code being -4; the test checks that code right
    // after Init.
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {{QStringLiteral("ecriture"), QStringLiteral("the online entries"), QStringLiteral("ecr_code"),
                 QStringLiteral("ecr_code:L ecr_code_mdb:L")},
                {QStringLiteral("synchro_enreg"), QStringLiteral("the web changes"), QStringLiteral("se_code"),
                 QStringLiteral("se_code:A se_fonc_code:T10 se_commentaire:T50")}};
    if (c.EnLigne)
        d.Lignes.push_back(Ligne(QStringLiteral("ecriture"), {{QStringLiteral("ecr_code"), 70}, {QStringLiteral("ecr_code_mdb"), -4}}));
    if (c.Correction)
        d.Lignes.push_back(Ligne(QStringLiteral("synchro_enreg"), {{QStringLiteral("se_fonc_code"), QStringLiteral("CCOR")},
                                                                   {QStringLiteral("se_commentaire"), QStringLiteral("-4")}}));
    kwebases::TBaseConstruite copie(d, kwebases::TMoteurBase::MariaDB, FBanc.Racine(), serveur);
    // Binds the dossier's own MySQL connection to this copy, so the builder reads it by its usual
    // path.
    copie.Lier(*DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), QStringLiteral("DB_COPIE_D_COMPTA"));
    Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_MODE_PUBLICATION_SELVO = 0"));
    TKWETable* p = DataModuleBDDCompta()->TablePARAMETRE();
    // Closed and opened again so that the publication mode just written by SQL is read.
    // DossierPublieWeb then confirms it before the rest is tried.
    p->Close();
    p->Open();
    ASSERT_TRUE(DossierPublieWeb(false));
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(G->Ecriture().ECR_CODE, -4);
    // A new entry's header is queued for the copy, which then has it.
    EXPECT_TRUE(G->EcrBrivolaExiste());
    EXPECT_EQ(G->EcritureSelvoASynchro().size(), 1u);
    EXPECT_EQ(G->EcrBrivolaSupprime(), c.Supprime);
    EXPECT_EQ(G->Ecriture().ECR_CODE_MYSQL, c.EnLigne ? 70 : 0);
    // The movement follows the deleted state: a published entry is sent to the copy unless the
    // cabinet has refused its deletion there.
    const bool ignorer = c.Supprime;
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    EXPECT_EQ(G->BalanceASynchro().back().IgnorerSynchroMySQL, ignorer);
    // Known for the rest of the entry, whatever the copy becomes.
    TBancCompta::Executer(copie, QStringLiteral("DELETE FROM ecriture"));
    EXPECT_TRUE(G->EcrBrivolaExiste());
    EXPECT_EQ(G->EcrBrivolaSupprime(), c.Supprime);
}

// In each case the entry is said to exist, since its header is queued for the copy. What varies is
// the online code, 70 when the copy already has the row and 0 otherwise, and the deleted state,
// which comes from the correction row.
const TCasCopie KCasCopies[] = {
    {"AbsenteDeLaCopie", false, false, false},
    {"PresenteSurLaCopie", true, false, false},
    {"SuppressionRefuseeParLeCabinet", false, true, true},
};
INSTANTIATE_TEST_SUITE_P(Locale, EtatCopieEnLigne, ::testing::ValuesIn(KCasCopies), kwetest::NomDuCas());

// ---- Hand-over to the synchroniser ----

// Stands for the synchroniser: notes what it is handed and what the builder asks of it.
struct TSynchroNote : ISynchroniserEcritureLocale {
    TSynchroNote(const TRemiseSynchroEcritureLocale& R, std::vector<QString>& J, TTypeEtatSynchro E)
        : Remise(R), Journal(J), Etat(E)
    {
        Journal.push_back(QStringLiteral("Cree %1").arg(R.EcrCode));
    }
    ~TSynchroNote() override { Journal.push_back(QStringLiteral("Libere %1").arg(Remise.EcrCode)); }
    void Executer() override { Journal.push_back(QStringLiteral("Executer %1").arg(Remise.EcrCode)); }
    TAvancementSynchro ObtenirAvancementSynchro() override
    {
        TAvancementSynchro a;
        a.Etat = Etat;
        a.Libelle = QStringLiteral("Lignes");
        return a;
    }
    // Only -4 and -5 have a distant code, 17 and 33. Other codes come back unchanged, as for a
    // record that has not been renumbered.
    int ObtenirEcrCodeDistant(int EcrCode) override { return EcrCode == -4 ? 17 : EcrCode; }
    int ObtenirLeCodeDistant(int LeCode) override { return LeCode == -5 ? 33 : LeCode; }
    void AttendreFin() override
    {
        Journal.push_back(QStringLiteral("AttendreFin %1").arg(Remise.EcrCode));
        // Ends the run, so that a second look at the state finds nothing left to wait for.
        Etat = ttesTermine;
    }
    TRemiseSynchroEcritureLocale Remise;
    std::vector<QString>& Journal;
    TTypeEtatSynchro Etat;
};

class RemiseSynchro : public ModificationLocale {
protected:
    RemiseSynchro()
    {
        // Keeps a copy of what is handed over before making the synchroniser. EtatInitial is read
        // at each creation, so a test has to set it before calling Synchroniser.
        FAncienne = DefinirFabriqueSynchroniserEcritureLocale([this](const TRemiseSynchroEcritureLocale& R) {
            Remises.push_back(R);
            return std::make_unique<TSynchroNote>(R, Journal, EtatInitial);
        });
    }
    ~RemiseSynchro() override
    {
        // The builder is freed here on purpose. It belongs to the base class and would otherwise
        // go after the journal of this class, into which its synchronisers still write when they
        // are released.
        G.reset();
        DefinirFabriqueSynchroniserEcritureLocale(FAncienne);
    }
    TFabriqueSynchroniserEcritureLocale FAncienne;
    std::vector<TRemiseSynchroEcritureLocale> Remises;
    std::vector<QString> Journal;
    TTypeEtatSynchro EtatInitial = ttesTermine;
};

TEST_F(RemiseSynchro, TablesEtListesRemises)
{
    ASSERT_EQ(Init(2022, 6), eeOk);
    ASSERT_EQ(AjouterL("607000", Currency(10), Currency()), eeOk);
    ASSERT_EQ(AjouterL("401100", Currency(), Currency(10)), eeOk);
    ASSERT_EQ(G->Valider(false), eeOk);
    G->Synchroniser(false, G->Ecriture().ECR_CODE);
    ASSERT_EQ(Remises.size(), 1u);
    const TRemiseSynchroEcritureLocale& r = Remises[0];
    EXPECT_FALSE(r.Asynchrone);
    EXPECT_EQ(r.EcrCode, -4);
    EXPECT_FALSE(r.SynchroniserSelvo);
    // The addresses are compared, not the contents: the synchroniser works on the builder's own
    // tables and lists, so the builder has to stay alive, and its lists in place, until the run
    // ends.
    EXPECT_EQ(r.KbmMemTableEcriture, &G->TableEcritureLocale());
    EXPECT_EQ(r.KbmMemTableLigneEcriture, &G->TableLigneEcritureLocale());
    // The history tables and list are not handed over in this case, so a synchroniser has to
    // accept null pointers for them.
    EXPECT_EQ(r.KbmMemTableHistoEcriture, nullptr);
    EXPECT_EQ(r.KbmMemTableHistoLigneEcriture, nullptr);
    EXPECT_EQ(r.ListeHistoAnalytique, nullptr);
    EXPECT_EQ(r.DictionnaireCompteSelvo, &G->CompteSelvo());
    EXPECT_EQ(r.ListeEcheances, &G->EcheancesASynchro());
    EXPECT_EQ(r.ListeAnalytique, &G->AnalytiqueASynchro());
    EXPECT_EQ(r.ListeRepartTVA, &G->RepartTVAASynchro());
    EXPECT_EQ(r.ListeBalance, &G->BalanceASynchro());
    EXPECT_EQ(r.ListeChargePeriodique, &G->ChargePeriodiqueAMaj());
    EXPECT_EQ(r.ListeVMP, &G->VMPAMaj());
    EXPECT_EQ(r.ListeLettrage, &G->LettrageASynchro());
    EXPECT_EQ(r.ListeEcritureSelvo, &G->EcritureSelvoASynchro());
    EXPECT_EQ(r.ListeLigneEcritureSelvo, &G->LigneEcritureSelvoASynchro());
    // What is handed over is the entry just validated with its two pending movements.
    EXPECT_EQ(r.KbmMemTableLigneEcriture->RecordCount(), 2);
    EXPECT_EQ(r.ListeBalance->size(), 2u);
    EXPECT_EQ(Journal, (std::vector<QString>{QStringLiteral("Cree -4"), QStringLiteral("Executer -4")}));
    EXPECT_EQ(G->ObtenirAvancementSynchro(-4).Libelle, QStringLiteral("Lignes"));
    // No run was started for -9. The answer is a finished state with an empty label, which keeps a
    // caller from waiting for something that does not exist.
    const TAvancementSynchro aucun = G->ObtenirAvancementSynchro(-9);
    EXPECT_EQ(aucun.Etat, ttesTermine);
    EXPECT_EQ(aucun.Libelle, QString());
}

TEST_F(RemiseSynchro, SecondAppelAttendEtLibereLePremier)
{
    // Both runs start as still going, which forces the builder to wait. The second must begin only
    // once the first is finished and released, since both would use the same tables.
    EtatInitial = ttesEnCours;
    G->Synchroniser(true, 0);
    G->Synchroniser(true, 0);
    EXPECT_EQ(Journal, (std::vector<QString>{QStringLiteral("Cree 0"), QStringLiteral("Executer 0"),
                                             QStringLiteral("AttendreFin 0"), QStringLiteral("Libere 0"),
                                             QStringLiteral("Cree 0"), QStringLiteral("Executer 0")}));
    ASSERT_EQ(Remises.size(), 2u);
    EXPECT_TRUE(Remises[1].Asynchrone);
    // The builder waits for the run still going before it is freed.
    G.reset();
    EXPECT_EQ(Journal.back(), QStringLiteral("Libere 0"));
    EXPECT_EQ(Journal[Journal.size() - 2], QStringLiteral("AttendreFin 0"));
}

TEST_F(RemiseSynchro, CodesDistantsApresLaFinDuSynchroniseur)
{
    EtatInitial = ttesEnCours;
    ASSERT_EQ(Init(2022, 6), eeOk);
    G->Synchroniser(true, -4);
    // Asking for the distant code waits for the run first, since the code is known only once the
    // entry has been written. Here -4 becomes 17.
    EXPECT_EQ(G->ObtenirEcrCodeDistant(-4), 17);
    EXPECT_EQ(Journal.back(), QStringLiteral("AttendreFin -4"));
    EXPECT_EQ(G->ObtenirLeCodeDistant(-4, -5), 33);
    // No run carries the code -6, so the line code is returned as it is, although the synchroniser
    // of -4 would turn the same -5 into 33.
    EXPECT_EQ(G->ObtenirLeCodeDistant(-6, -5), -5);
    EXPECT_EQ(G->ObtenirEcrCodeDistant(-6), -6);
    // The current entry and its row take the real code.
    G->AttendreSynchroEcriture();
    EXPECT_EQ(G->Ecriture().ECR_CODE, 17);
    EXPECT_TRUE(Trouver(G->TableEcritureLocale(), "ECR_CODE", 17));
    EXPECT_FALSE(Trouver(G->TableEcritureLocale(), "ECR_CODE", -4));
}

TEST_F(ModificationLocale, SansSynchroniseurLaRemiseEchoue)
{
    // An empty function takes the factory away. The former one is restored below on every path
    // through the test after the call, which is why the missing exception is reported with
    // ADD_FAILURE, which does not return.
    const TFabriqueSynchroniserEcritureLocale ancienne = DefinirFabriqueSynchroniserEcritureLocale({});
    ASSERT_EQ(Init(2022, 6), eeOk);
    try {
        G->Synchroniser(false, -4);
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Synchroniser : opération non disponible dans le générateur local"));
    }
    DefinirFabriqueSynchroniserEcritureLocale(ancienne);
    // The entry stays in the memory table after the failure, so nothing entered is lost.
    EXPECT_EQ(G->TableEcritureLocale().RecordCount(), 1);
}

}  // namespace
