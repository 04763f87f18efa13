// Review cycles: the cycle of an account from the firm's cycle roots, the re-classification of
// the balance by cycle, the clearing of a cycle's visas, the de-revisions a movement causes (on the
// module's tables, or by statements on a thread's own connection), the cycle of the accounts 12
// and the cycles of the review works. Codes and roots reach statements only as literals of the
// data layer (a root's wildcard characters escaped).
#include "accounting/donnees/D_BDDCompta.h"

#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_UtilsDivers.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"

#include <map>

namespace {

// Sorts accounts into review cycles by the longest matching root, and records in COMPTE_DEREVISE
// the reviewed accounts that a movement touches again. AffectationORICycles sets FCycleAutres, the
// fallback handed out by TrouverCycle, MAJCycleBalance and RecupererCycleCompte12, so it has to
// run before them. TrouverCycle answers for one account by walking the root table, while
// MAJCycleBalance redoes the whole BALANCE with grouped statements. GererDerevision moves the
// cursors of the module's shared tables; GererDerevisions makes the same tests from a context and
// a given base, so a change to the rules of one belongs in the other too.
QString LitteralCycle(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

// The Jet LIKE pattern of the accounts beginning with Racine: its wildcards taken literally.
QString MotifRacine(const QString& Racine)
{
    // The quotes are part of the result, so callers insert it into a statement as it stands. The
    // star is added after the escaping, which keeps it the one active wildcard: root 401 gives
    // "401*".
    return QLatin1Char('"') + PreparerChaineSQLJet(Racine) + QStringLiteral("*\"");
}

// The table's index and master link, given back whatever happens.
class TRestaurerRacines {
public:
    // Keeps the master link, then detaches it, so that a search runs over the roots of every cycle
    // and not just those of the master's current row. The members are filled before the body runs,
    // hence before the link is cut.
    explicit TRestaurerRacines(TKWETable& Table)
        : FTable(Table), FMaitre(Table.MasterSource()), FChampsMaitre(Table.MasterFields())
    {
        FTable.SetMasterSource(nullptr);
    }
    // Runs on each way out of the caller, early returns and exceptions included. Errors are
    // swallowed because an exception leaving a destructor would end the program.
    ~TRestaurerRacines()
    {
        try {
            // The index in use before is not saved: the table comes back on CYC_CODE whatever it
            // had.
            FTable.SetIndexFieldNames(QStringLiteral("CYC_CODE"));
            FTable.SetMasterSource(FMaitre);
            FTable.SetMasterFields(FChampsMaitre);
        } catch (...) {
        }
    }
    // A copy would put the link back a second time, at the end of its own life.
    TRestaurerRacines(const TRestaurerRacines&) = delete;
    TRestaurerRacines& operator=(const TRestaurerRacines&) = delete;

private:
    // Held by reference: the table must outlive this object.
    TKWETable& FTable;
    TDataSource* FMaitre;
    QString FChampsMaitre;
};

// True when the current row of Balance carries a visa for N or for N+1; one of the four fields is
// enough. The caller positions the row first. Only the letter N means "not reviewed", so an empty
// BAL_REV counts as a visa, whereas a blank COL_CODE_SUP does not.
bool AVisa(TKWETable& Balance)
{
    auto texte = [&](const char* Champ) { return Balance.FieldByName(QString::fromLatin1(Champ))->AsString(); };
    return texte("BAL_REV") != QStringLiteral("N") || !texte("COL_CODE_SUP").trimmed().isEmpty()
           || texte("BAL_REV_NP1") != QStringLiteral("N") || !texte("COL_CODE_SUP_NP1").trimmed().isEmpty();
}

}   // namespace

QString TDataModuleBDDCompta::TrouverCycle(const QString& CptCode)
{
    // The shared table is used, not a copy: its current row is moved by the search.
    TKWETable& racines = *FTableRACINE_CYCLE;
    TRestaurerRacines restauration(racines);
    if (!racines.Active())
        racines.Open();
    // Without roots there is no row to read below, and the account goes to the others' cycle.
    if (racines.RecordCount() == 0)
        return FCycleAutres;
    racines.SetIndexName(QStringLiteral("RAC_CODE"));
    racines.First();
    // In text order a root that begins the account sorts at or before it, and a longer root after
    // a shorter one. Starting near the account and walking back therefore meets the finest root
    // first. With roots 40, 401 and 411, account 401000 lands on 411, steps back to 401 and stops
    // there, before reaching 40.
    racines.FindNearest({Variant(CptCode)});
    // An empty account gives a null character, which no root's first character equals, so the walk
    // ends at the first step back.
    const QChar premier = CptCode.isEmpty() ? QChar() : CptCode.at(0);
    for (;;) {
        const QString racine = racines.FieldByName(QStringLiteral("RC_RACINE"))->AsString();
        if (CompteCorrespondRacine(racine, CptCode))
            return racines.FieldByName(QStringLiteral("CYC_CODE"))->AsString();
        racines.Prior();
        if (racines.Bof())
            break;
        // Once the first character differs, no earlier root can begin the account. The test
        // applies to the rows stepped back to and not to the landing row, which may already belong
        // to the next class, as 50 would for account 49.
        const QString precedente = racines.FieldByName(QStringLiteral("RC_RACINE"))->AsString();
        if (precedente.isEmpty() || precedente.at(0) != premier)
            break;
    }
    return FCycleAutres;
}

void TDataModuleBDDCompta::MAJCycleBalance()
{
    // The clearing and the refilling share one transaction, so that a failure midway does not
    // leave the balance half classified.
    ExecuterDansBlocTransactionnel(*FDatabaseD_COMPTA, [&] {
        // Cleared first, because the statements that follow carry the condition CYC_CODE = NULL;
        // an old cycle left in place would keep its row out of them.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE BALANCE SET CYC_CODE = NULL"));
        FAttenteMAJCycle->Executer();
        // Comes last: run before the root updates, it would take the rows they are meant to
        // classify.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            QStringLiteral("UPDATE BALANCE SET CYC_CODE = %1 WHERE CYC_CODE = NULL")
                                .arg(LitteralCycle(FCycleAutres)));
    });
    // The statements bypass the two open tables, which are refreshed to show the new cycles.
    KWEBdd::RafraichirTables({FTableBALANCE.get(), FTableBALANCEBrute.get()});
    TKWETable& parametre = *FTablePARAMETRE;
    TKWETable& parametrage = *FTablePARAMETRAGE;
    if (!parametre.Active())
        parametre.Open();
    if (!parametrage.Active())
        parametrage.Open();
    // The version is copied after the classification. If the block raises, the dossier keeps its
    // old number, and the next opening, which compares the two, calls this method again.
    const int versionCabinet = parametrage.FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger();
    if (parametre.FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger() != versionCabinet) {
        KWEBdd::EditerEnreg(parametre);
        parametre.FieldByName(QStringLiteral("PAR_VER_CYCLE"))->SetAsInteger(versionCabinet);
        parametre.Post();
    }
}

void TDataModuleBDDCompta::AttenteMAJCycleSurTraitement(QObject* Sender)
{
    // Null when the sender is not a waiting window; the work is then done without progress
    // display.
    auto* attente = qobject_cast<TAttente*>(Sender);
    // The longest roots come first, and each update leaves alone the rows already given a cycle.
    // With root 401 in cycle F and root 4 in cycle G, account 401000 takes F, and the later update
    // for 4* passes over it. Sorting by cycle within a length puts roots of one cycle side by
    // side, so that they can share a statement.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                  QStringLiteral("SELECT Len(RC_RACINE) AS FINESSE, RC_RACINE, CYC_CODE FROM RACINE_CYCLE "
                                                 "ORDER BY Len(RC_RACINE) DESC , CYC_CODE, RC_RACINE"));
    if (q->Eof())
        return;
    if (attente) {
        attente->SetValeurMax(q->RecordCount());
        attente->SetPosition(0);
    }
    QString cycleEnCours, requete;
    int nbConditions = 0;
    // Closes the parenthesis opened with the statement's first condition and sends it. With no
    // pending condition it does nothing, so a call too many is harmless.
    auto envoyer = [&] {
        if (nbConditions == 0)
            return;
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), requete + QLatin1Char(')'));
        nbConditions = 0;
    };
    for (q->First(); !q->Eof(); q->Next()) {
        const QString cycle = q->FieldByName(QStringLiteral("CYC_CODE"))->AsString();
        const QString racine = q->FieldByName(QStringLiteral("RC_RACINE"))->AsString();
        // Sent before the new root is added, as a statement sets a single cycle. The limit of 30
        // bounds its length: 70 consecutive roots of one cycle go out as 30, 30 and 10. Roots of
        // two lengths may share a statement, which changes nothing since their cycle is the same.
        if (nbConditions > 0 && (cycle != cycleEnCours || nbConditions >= 30))
            envoyer();
        if (nbConditions == 0) {
            cycleEnCours = cycle;
            requete = QStringLiteral("UPDATE BALANCE SET CYC_CODE = %1 WHERE (CYC_CODE = NULL) AND (").arg(LitteralCycle(cycle));
        } else
            requete += QStringLiteral(" OR ");
        requete += QStringLiteral("(CPT_CODE LIKE %1)").arg(MotifRacine(racine));
        ++nbConditions;
        if (attente)
            attente->SetPosition(attente->Position() + 1);
    }
    // The last group is still pending when the loop ends.
    envoyer();
}

void TDataModuleBDDCompta::DevaliderDesurvaliderCycle(const QString& Cycle, bool EstNp1)
{
    // The suffix alone selects the year: CYC_CODE_VAL for N, CYC_CODE_VAL_NP1 for N+1. The other
    // year's visas stay untouched.
    const QString suffixe = EstNp1 ? QStringLiteral("_NP1") : QString();
    TKWETable& t = *FTableCYCLE_VAL_SURV;
    if (!t.Active())
        t.Open();
    // A cycle without a row has no visa to clear, and none is created.
    if (!t.FindKey({Variant(Cycle)}))
        return;
    TField* surv = t.FieldByName(QStringLiteral("CYC_CODE_SURV") + suffixe);
    TField* val = t.FieldByName(QStringLiteral("CYC_CODE_VAL") + suffixe);
    // Both already empty: the row is neither edited nor written.
    if (surv->AsString().isEmpty() && val->AsString().isEmpty())
        return;
    KWEBdd::EditerEnreg(t);
    surv->SetAsString(QString());
    val->SetAsString(QString());
    KWEBdd::ValiderEnreg(t);
}

void TDataModuleBDDCompta::GererDerevision(const TMouvementBalance& Mouvement)
{
    const QString& CptCode = Mouvement.CptCode;
    const Currency Debit = Mouvement.Debit, Credit = Mouvement.Credit;
    const TDateTime DateEcr = Mouvement.DateEcr;
    const bool IgnorerRazVisasNp1 = Mouvement.IgnorerRazVisasNp1;
    // A movement with neither debit nor credit changes no balance, so it costs no visa.
    if (Debit == Currency() && Credit == Currency())
        return;
    TKWETable& balance = *FTableBALANCEBrute;
    TKWETable& derevise = *FTableCOMPTE_DEREVISE;
    if (!balance.Active())
        balance.Open();
    if (!derevise.Active())
        derevise.Open();
    // COMPTE_DEREVISE is keyed by the trimmed code, while BALANCE is searched with the code as
    // received.
    const QString code = CptCode.trimmed();
    const TDateTime finN = DateFinExerciceEnCours();
    const TDateTime dateRevision = DateRevision();
    const bool revisionApres = EstRevisionApresExercice();

    // The account's visa.
    const bool visa = balance.FindKey({Variant(CptCode)}) && AVisa(balance);
    // The account's COMPTE_DEREVISE row made current (added when missing), then Champ set.
    auto marquer = [&](const QString& Champ) {
        // The second call for an account can find its row still being edited from the first. It is
        // then reused without a search, since moving the cursor would end the pending edit. Both
        // marks thus go out in the single Post made after the tests.
        const bool courante = (derevise.State() == dsEdit || derevise.State() == dsInsert)
                              && derevise.FieldByName(QStringLiteral("CPT_CODE"))->AsString() == code;
        if (!courante && !derevise.FindKey({Variant(code)})) {
            KWEBdd::AjouterEnreg(derevise, -1);
            derevise.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(code);
            // Both marks start at false, so that the one not asked for holds a definite value.
            derevise.FieldByName(QStringLiteral("CD_N"))->SetAsBoolean(false);
            derevise.FieldByName(QStringLiteral("CD_NP1"))->SetAsBoolean(false);
        }
        TField* f = derevise.FieldByName(Champ);
        // A mark already set needs no edit, and no Post follows if nothing else changed.
        if (!f->AsBoolean()) {
            KWEBdd::EditerEnreg(derevise);
            f->SetAsBoolean(true);
        }
    };
    // An account with a visa is marked for the reviews the entry's date reaches.
    if (visa) {
        // The cut date as in the balance update.
        const TDateTime coupure = EstRevisionEnCours() && dateRevision <= finN ? dateRevision : finN;
        // With N ending on 31 December and a review under way at 30 September, an entry of 20
        // September is marked and one of 15 November is not. A missing date, for the entry or the
        // cut, counts as reaching the review.
        if (DateEcr <= coupure || DateEcr <= 0 || coupure <= 0)
            marquer(QStringLiteral("CD_N"));
        // The N+1 visa, when the review goes beyond N and the entry falls before it (an N entry
        // only on a balance-sheet account).
        if (revisionApres && DateEcr <= dateRevision && !(DateEcr <= finN && !EstCompteBilan(code))
            && !IgnorerRazVisasNp1)
            marquer(QStringLiteral("CD_NP1"));
        if (derevise.State() == dsEdit || derevise.State() == dsInsert)
            derevise.Post();
    }
    // An N movement on an expense or revenue account after a review beyond N: the accounts 12
    // with a visa lose both.
    if (revisionApres && DateEcr <= finN && (EstCompteCharge(code) || EstCompteProduit(code)) && !IgnorerRazVisasNp1) {
        // The result of N ends up in the accounts 12, so an expense or revenue entry dated in N
        // changes them without naming them. Their codes are gathered by a full pass over the
        // balance.
        std::vector<QString> comptes12;
        for (balance.First(); !balance.Eof(); balance.Next()) {
            const QString c = balance.FieldByName(QStringLiteral("CPT_CODE"))->AsString();
            if (c.startsWith(QStringLiteral("12")) && AVisa(balance))
                comptes12.push_back(c.trimmed());
        }
        for (const QString& c : comptes12) {
            // Rows holding both marks are skipped, which spares a write for each further entry of
            // the same kind.
            if (derevise.FindKey({Variant(c)}) && derevise.FieldByName(QStringLiteral("CD_N"))->AsBoolean()
                && derevise.FieldByName(QStringLiteral("CD_NP1"))->AsBoolean())
                continue;
            if (!derevise.FindKey({Variant(c)})) {
                KWEBdd::AjouterEnreg(derevise, -1);
                derevise.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(c);
            } else
                KWEBdd::EditerEnreg(derevise);
            derevise.FieldByName(QStringLiteral("CD_N"))->SetAsBoolean(true);
            derevise.FieldByName(QStringLiteral("CD_NP1"))->SetAsBoolean(true);
            derevise.Post();
        }
        // The pass left the cursor at the end of the table; it goes back to the movement's
        // account.
        balance.FindKey({Variant(CptCode)});
    }
}

void TDataModuleBDDCompta::GererDerevisions(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte,
                                            const std::vector<TMouvementBalance>& Mouvements)
{
    // The dates come from the context, not from the module's accessors used by GererDerevision,
    // because this method may run on a thread with its own connection.
    const TDateTime finN = Contexte.FinN, dateRevision = Contexte.DateRevision;
    const bool revisionApres = dateRevision > finN;
    // A review date equal to the end of N is left out at no cost: the cut is the end of N either
    // way. A date before the start of N, zero included, also falls back on it.
    const bool revisionEnCours = dateRevision >= Contexte.DebutN && dateRevision != finN;
    // The cut date as in the balance update.
    const TDateTime coupure = revisionEnCours && dateRevision <= finN ? dateRevision : finN;
    // Reads by position: the order of the columns in the SELECT below must stay the one expected
    // here.
    auto aVisa = [](TKWEQuery& q) {
        return q.Fields()[1]->AsString() != QStringLiteral("N") || !q.Fields()[2]->AsString().trimmed().isEmpty()
               || q.Fields()[3]->AsString() != QStringLiteral("N") || !q.Fields()[4]->AsString().trimmed().isEmpty();
    };
    const QString visas = QStringLiteral("SELECT CPT_CODE, BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1 FROM BALANCE ");
    // Each statement is created at its first use, then kept for the movements that follow.
    std::unique_ptr<TKWEQuery> visaCompte, derevise;
    std::unique_ptr<TKWERequeteRepetee> inserer, modifier;
    // The account's COMPTE_DEREVISE row made to hold the marks asked (added when missing).
    auto marquer = [&](const QString& Code, bool N, bool NP1) {
        if (!derevise)
            derevise = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT CD_N, CD_NP1 FROM COMPTE_DEREVISE WHERE CPT_CODE = :CPT"),
                                            false);
        // Closed before the parameter changes, so that Open runs the query again for the new
        // account.
        derevise->Close();
        derevise->ParamByName(QStringLiteral("CPT")).SetAsString(Code);
        derevise->Open();
        TKWERequeteRepetee* q = nullptr;
        if (derevise->Eof()) {
            if (!inserer)
                inserer = std::make_unique<TKWERequeteRepetee>(
                    Base, QStringLiteral("INSERT INTO COMPTE_DEREVISE (CPT_CODE, CD_N, CD_NP1) VALUES (:CPT, :N, :NP1)"));
            q = inserer.get();
        } else {
            // Marks are added and not removed. A row holding CD_N alone, asked for CD_NP1, is
            // rewritten with both; asked for CD_N again, it is left as it is.
            const bool n = derevise->Fields()[0]->AsBoolean(), np1 = derevise->Fields()[1]->AsBoolean();
            if ((n || !N) && (np1 || !NP1))
                return;
            N = N || n;
            NP1 = NP1 || np1;
            if (!modifier)
                modifier = std::make_unique<TKWERequeteRepetee>(
                    Base, QStringLiteral("UPDATE COMPTE_DEREVISE SET CD_N = :N, CD_NP1 = :NP1 WHERE CPT_CODE = :CPT"));
            q = modifier.get();
        }
        // The insertion and the update use the same parameter names, which lets one set of
        // assignments serve both.
        q->ParamByName(QStringLiteral("CPT")).SetAsString(Code);
        q->ParamByName(QStringLiteral("N")).SetAsBoolean(N);
        q->ParamByName(QStringLiteral("NP1")).SetAsBoolean(NP1);
        q->Executer();
    };
    for (const TMouvementBalance& m : Mouvements) {
        if (m.Debit == Currency() && m.Credit == Currency())
            continue;
        const QString code = m.CptCode.trimmed();
        const TDateTime date = m.DateEcr;
        // An account with a visa is marked for the reviews the entry's date reaches.
        if (!visaCompte)
            visaCompte = KWEBdd::CreerRequete(&Base, visas + QStringLiteral("WHERE CPT_CODE = :CPT"), false);
        visaCompte->Close();
        visaCompte->ParamByName(QStringLiteral("CPT")).SetAsString(m.CptCode);
        visaCompte->Open();
        if (!visaCompte->Eof() && aVisa(*visaCompte)) {
            // Take N ending on 31 December and a review at 31 March after it. An entry of 10
            // February marks N+1 alone. One of 15 November marks N, and also N+1 on a
            // balance-sheet account such as 401000, but not on 607000.
            const bool n = date <= coupure || date <= 0 || coupure <= 0;
            // The N+1 visa, when the review goes beyond N and the entry falls before it (an N
            // entry only on a balance-sheet account).
            const bool np1 = revisionApres && date <= dateRevision && !(date <= finN && !EstCompteBilan(code))
                             && !m.IgnorerRazVisasNp1;
            if (n || np1)
                marquer(code, n, np1);
        }
        // An N movement on an expense or revenue account after a review beyond N: the accounts 12
        // with a visa lose both.
        if (revisionApres && date <= finN && (EstCompteCharge(code) || EstCompteProduit(code)) && !m.IgnorerRazVisasNp1) {
            // The list is filled in a block of its own, so that the reading query is gone before
            // marquer writes on the same connection.
            std::vector<QString> comptes12;
            {
                auto q = KWEBdd::CreerRequete(&Base, visas + QStringLiteral("WHERE CPT_CODE LIKE \"12*\""), false);
                q->Open();
                for (; !q->Eof(); q->Next())
                    if (aVisa(*q))
                        comptes12.push_back(q->Fields()[0]->AsString().trimmed());
            }
            for (const QString& c : comptes12)
                marquer(c, true, true);
        }
    }
}

QString TDataModuleBDDCompta::RecupererCycleCompte12()
{
    // Read once, then served from the field. The fallback below is returned without setting the
    // flag, so a later call queries again and can see a root added since.
    if (!FCycleCompte12Lu) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMPTA"),
                                      QStringLiteral("SELECT CYC_CODE FROM RACINE_CYCLE WHERE RC_RACINE LIKE \"12*\""));
        // Without a root "12" there is no cycle of the accounts 12: they go to the others'.
        if (q->Eof())
            return FCycleAutres;
        const QString code = q->FieldByName(QStringLiteral("CYC_CODE"))->AsString();
        // Only the first character of the code is kept. The query takes roots 12, 120 and the
        // like, with no order asked, and its first row decides.
        FCycleCompte12 = code.left(1);
        FCycleCompte12Lu = true;
    }
    return FCycleCompte12;
}

void TDataModuleBDDCompta::AffectationORICycles()
{
    // The standard works of review.
    FTravauxORI = TableORIParDefaut();
    // The firm's cycles in key order.
    TKWETable& cycles = *FTableCYCLE;
    if (!cycles.Active())
        cycles.Open();
    QString concatenation;
    // K stands unless a cycle is flagged CYC_AUTRES; if several are, the last in key order wins.
    FCycleAutres = QStringLiteral("K");
    for (cycles.First(); !cycles.Eof(); cycles.Next()) {
        const QString code = cycles.FieldByName(QStringLiteral("CYC_CODE"))->AsString();
        // The codes joined in key order serve as a signature of the firm's set: a cycle added,
        // removed or renamed makes it differ from the standard string below.
        concatenation += code;
        if (cycles.FieldByName(QStringLiteral("CYC_AUTRES"))->AsBoolean())
            FCycleAutres = code;
    }
    cycles.First();
    // Not the standard set: every work goes to the others' cycle.
    if (concatenation != QStringLiteral("123ABCDEFGHIJKLMN"))
        for (TEnregORI& e : FTravauxORI)
            e.Cycles = FCycleAutres;
    // The firm's own lists, consecutive rows of one work joined in row order.
    auto cyclesOri = KWEBdd::CreerTable(FDatabaseC_COMPTA.get(), QStringLiteral("CYCLE_ORI"), QStringLiteral("PrimaryKey"),
                                        true, mcComplet, false);
    if (!cyclesOri)
        return;
    // Rows 5/A, 5/C and 7/B give the lists 5 = AC and 7 = B.
    std::map<int, QString> listes;
    int codePrecedent = 0;
    bool premier = true;
    QString liste;
    // Stores the list being built. Before the first row there is none, and the test avoids an
    // empty entry under code 0.
    auto ranger = [&] {
        if (!premier)
            listes[codePrecedent] = liste;
    };
    for (cyclesOri->First(); !cyclesOri->Eof(); cyclesOri->Next()) {
        const int code = cyclesOri->FieldByName(QStringLiteral("ORI_CODE"))->AsInteger();
        if (premier || code != codePrecedent) {
            ranger();
            codePrecedent = code;
            liste.clear();
            premier = false;
        }
        liste += cyclesOri->FieldByName(QStringLiteral("CYC_CODE"))->AsString();
    }
    // The last work has no following row to trigger its storing.
    ranger();
    // Applied last, so that the firm's lists prevail over both the standard table and the others'
    // cycle. A work without a list keeps what it had.
    for (TEnregORI& e : FTravauxORI) {
        const auto it = listes.find(e.Code);
        if (it != listes.end())
            e.Cycles = it->second;
    }
}
