// The memory entry builder: construction over its memory tables, its rules (the shared ones are
// in the base), the pending balance movements, the hand-over to the synchroniser, the header
// write and the text columns and entry information of its memory rows.
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_ListesEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "forms/F_Attente.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace {

// Takes the structure of a data-module table, with no row. A closed table has no fields yet: it
// is opened without its first load for the time of the copy.
void CreerStructure(TKWEMemTable& Table, TKWETable& Source)
{
    // Either test is enough: a closed table whose fields already exist is copied without being
    // opened.
    if (Source.Active() || Source.Fields().Count() > 0) {
        Table.CreateTableAs(Source, mtcpoStructure);
        return;
    }
    Source.FastOpen();
    try {
        Table.CreateTableAs(Source, mtcpoStructure);
    } catch (...) {
        // Closed on the failure path as on the normal one, so that the data-module table is left
        // closed as it was found.
        Source.Close();
        throw;
    }
    Source.Close();
}

// One factory serves all the builders. It is created empty at the first call and stays so until
// DefinirFabriqueSynchroniserEcritureLocale sets one; Synchroniser raises while it is empty.
TFabriqueSynchroniserEcritureLocale& FabriqueSynchroEC()
{
    static TFabriqueSynchroniserEcritureLocale f;
    return f;
}

// Waits only in the state ttesEnCours, so a run in another state costs its caller nothing. The
// code lookups, the release and the destructor all go through here before they use or free a
// synchroniser.
void AttendreSiEnCours(ISynchroniserEcritureLocale& S)
{
    if (S.ObtenirAvancementSynchro().Etat == ttesEnCours)
        S.AttendreFin();
}

}  // namespace

// Gives both memory tables the columns of their data-module tables, then their indexes. The source
// tables are blocked while they are copied and unblocked on both paths, before a failure is passed
// on.
TGenererEcritureLocale::TGenererEcritureLocale(TModeGenerationEcriture Mode)
    : TGenererEcritureBase(true), ModeDeGeneration(Mode)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const std::vector<TKWETable*> tables{dm->TableECRITURE(), dm->TableLIGNE_ECRITURE()};
    KWEBdd::BloquerTables(tables);
    try {
        CreerStructure(KbmMemTableEcritureLocal, *dm->TableECRITURE());
        CreerStructure(KbmMemTableLigneEcritureLocal, *dm->TableLIGNE_ECRITURE());
    } catch (...) {
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    KWEBdd::DebloquerTables(tables);
    // The unique code index is also the current one: header rows are found by ECR_CODE, and two
    // entries cannot share a code in this table.
    KbmMemTableEcritureLocal.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("ECR_CODE"),
                                      ixPrimary | ixUnique);
    KbmMemTableEcritureLocal.SetIndexName(QStringLiteral("PrimaryKey"));
    KbmMemTableLigneEcritureLocal.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("LE_CODE"),
                                           ixPrimary | ixUnique);
    // Sorts the lines by entry, day, order and code. Both codes are descending because temporary
    // codes go down: entry -4, created before entry -5, comes first, and so does line -4 before
    // line -5 on the same day with the same order.
    KbmMemTableLigneEcritureLocal.AddIndex(QStringLiteral("INDEX_TRI"),
                                           QStringLiteral("ECR_CODE:D;LE_JOUR;LE_ORDRE;LE_CODE:D"));
    KbmMemTableLigneEcritureLocal.SetIndexName(QStringLiteral("PrimaryKey"));
}

TGenererEcritureLocale::~TGenererEcritureLocale()
{
    ListeLigneEcr.clear();
    // A running synchroniser still uses the tables and lists it was handed: each is waited for
    // before anything is freed (behind the waiting window; the window that frees the builder may
    // wait first with AttendreSynchronisations, which the person can give up).
    const TAttenteSansAbandon sansAbandon;
    for (auto& [code, s] : DictionnaireSynchroEnCours) {
        // Each run has its own try: a failing one is logged and the next is still waited for, and
        // no such exception leaves the destructor.
        try {
            // What a failing run gives back now goes nowhere: the run says so with its failure.
            s->GenerateurLibere();
            AttendreSiEnCours(*s);
        } catch (const std::exception& e) {
            KWELog::Ecrire(QStringLiteral("TGenererEcritureLocale.Destroy"), QString::fromUtf8(e.what()));
        }
    }
    // The synchronisers are freed only after the whole loop, while the tables and lists they point
    // to still exist.
    DictionnaireSynchroEnCours.clear();
}

// Never returns, which is why its callers go straight on without a return of their own after the
// test that leads here.
void TGenererEcritureLocale::NonDisponible(const char* Operation)
{
    throw EGestion(QStringLiteral("%1 : opération non disponible dans le générateur local")
                       .arg(QString::fromLatin1(Operation)), true);
}

// ---- The rules of this builder ----

bool TGenererEcritureLocale::RefuserEcritureAChevalNNp1() { return true; }

bool TGenererEcritureLocale::IgnorerAvertissementNp1Ligne(bool DejaAverti) const { return DejaAverti; }

bool TGenererEcritureLocale::JournalOrigineAuChargement() const { return true; }

bool TGenererEcritureLocale::AnalytiqueEnModeIN() const
{
    return DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected();
}

std::shared_ptr<IListeEcheances> TGenererEcritureLocale::NouvelleListeEcheances() const
{
    return std::make_shared<TListeEcheancesLocale>();
}

std::shared_ptr<IListeAnalytique> TGenererEcritureLocale::NouvelleListeAnalytique() const
{
    return std::make_shared<TListeAnalytiqueLocale>();
}

// ---- Balance ----

void TGenererEcritureLocale::AjouterMouvementBalance(const TMouvementBalance& Mouvement)
{
    // The movement fills the base part, and TypeActionBalance keeps its default ttmbBalance. The
    // block below changes that only when FMAJBalance is off.
    TInfoBalance b{Mouvement};
    if (!FMAJBalance) {
        b.IgnorerSynchroMySQL = false;
        b.ActiverCompte = false;
        b.TypeActionBalance = ttmbDerev;
    }
    ListeBalanceASynchro.push_back(std::move(b));
}

TDataSet& TGenererEcritureLocale::TableLignesStockees() { return KbmMemTableLigneEcritureLocal; }

void TGenererEcritureLocale::MouvementerLigneRejouee(const TMouvementBalance& Mouvement)
{
    AjouterMouvementBalance(Mouvement);
}

bool TGenererEcritureLocale::RazVisasMouvementsLignes() const { return true; }

Currency TGenererEcritureLocale::ObtenirMontantBalanceASynchro(const QString& CptCode) const
{
    // Debits are subtracted and credits added: a pending debit of 100 and a credit of 30 give -70.
    // A movement with a non-zero debit counts by its debit alone, and an account without pending
    // movements gives zero.
    Currency r;
    for (const TInfoBalance& b : ListeBalanceASynchro) {
        if (b.CptCode != CptCode)
            continue;
        if (b.Debit != Currency())
            r = r - b.Debit;
        else
            r = r + b.Credit;
    }
    return r;
}

// ---- Hand-over to the synchroniser ----

TFabriqueSynchroniserEcritureLocale DefinirFabriqueSynchroniserEcritureLocale(TFabriqueSynchroniserEcritureLocale Fabrique)
{
    // The former factory is moved out before the new one takes its place, so the caller can put it
    // back later by passing the returned value in again.
    TFabriqueSynchroniserEcritureLocale ancienne = std::move(FabriqueSynchroEC());
    FabriqueSynchroEC() = std::move(Fabrique);
    return ancienne;
}

// The search is by the code the run was registered under, not by the entries it contains. A code
// without a run comes back unchanged, so a caller may pass a real code as well as a temporary one.
int TGenererEcritureLocale::ObtenirEcrCodeDistant(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return EcrCode;
    // The wait comes before the question because the real code is known only once the run has
    // finished; this call can therefore block.
    AttendreSiEnCours(*it->second);
    return it->second->ObtenirEcrCodeDistant(EcrCode);
}

// EcrCode chooses the run and LeCode the line within it. For a line sent by a run registered under
// 0, EcrCode must be 0, otherwise LeCode comes back unchanged.
int TGenererEcritureLocale::ObtenirLeCodeDistant(int EcrCode, int LeCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return LeCode;
    AttendreSiEnCours(*it->second);
    return it->second->ObtenirLeCodeDistant(LeCode);
}

// Unlike the two code lookups above, this does not wait, so it can be called repeatedly to follow
// a run in progress.
TAvancementSynchro TGenererEcritureLocale::ObtenirAvancementSynchro(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    return it == DictionnaireSynchroEnCours.end() ? TAvancementSynchro{} : it->second->ObtenirAvancementSynchro();
}

void TGenererEcritureLocale::LibererSynchroEcriture(int EcrCode)
{
    const auto it = DictionnaireSynchroEnCours.find(EcrCode);
    if (it == DictionnaireSynchroEnCours.end())
        return;
    // If the wait is given up by an exception, the erase below is not reached: the run stays
    // registered and keeps its object.
    AttendreSiEnCours(*it->second);
    DictionnaireSynchroEnCours.erase(it);
}

// The runs stay registered afterwards, so their real codes can still be asked for. An exception
// from one wait ends the loop, and the runs after it are not waited for.
void TGenererEcritureLocale::AttendreSynchronisations()
{
    for (auto& [code, s] : DictionnaireSynchroEnCours)
        AttendreSiEnCours(*s);
}

void TGenererEcritureLocale::AttendreSynchroEcriture()
{
    // The old code is kept aside because it is both the key of the run and the key of the memory
    // row, and FEcriture loses it below.
    const int ancien = FEcriture.ECR_CODE;
    const auto it = DictionnaireSynchroEnCours.find(ancien);
    if (it == DictionnaireSynchroEnCours.end())
        return;
    AttendreSiEnCours(*it->second);
    FEcriture.ECR_CODE = it->second->ObtenirEcrCodeDistant(ancien);
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    // The row is still stored under the old code, so it is searched by that one: if entry -4
    // became 1520, row -4 is found and rewritten as 1520. Nothing is written when the run gave no
    // other code.
    if (FEcriture.ECR_CODE != ancien && t.Locate(QStringLiteral("ECR_CODE"), Variant(ancien), {})) {
        t.Edit();
        t.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(FEcriture.ECR_CODE);
        t.Post();
    }
}

void TGenererEcritureLocale::Synchroniser(bool Asynchrone, int EcrCode)
{
    // Returns without a word only when both memory tables are closed; one open table is enough to
    // go on.
    if (!KbmMemTableEcritureLocal.Active() && !KbmMemTableLigneEcritureLocal.Active())
        return;
    const TFabriqueSynchroniserEcritureLocale& fabrique = FabriqueSynchroEC();
    // Tested before the former run is freed, so that a missing factory leaves that run registered
    // with its results.
    if (!fabrique)
        NonDisponible("Synchroniser");
    // Waits for and frees a run already under this code. Otherwise the assignment to the
    // dictionary below would destroy it, possibly while it was still working.
    LibererSynchroEcriture(EcrCode);
    TRemiseSynchroEcritureLocale r;
    r.Asynchrone = Asynchrone;
    r.EcrCode = EcrCode;
    r.SynchroniserSelvo = DossierPublieWeb(false);
    // From here the tables and lists are handed over by address, not copied. They must outlive the
    // run, which is why the destructor waits for each one before the members go.
    r.KbmMemTableEcriture = &KbmMemTableEcritureLocal;
    r.KbmMemTableLigneEcriture = &KbmMemTableLigneEcritureLocal;
    // Null as long as no analytic line has created the table of reviewed sections.
    r.KbmMemTableSectionDerev = KbmMemTableSectionDerevASynchro.get();
    r.DictionnaireCompteSelvo = &DictionnaireCompteSelvo;
    r.ListeEcheances = &ListeEcheancesASynchro;
    r.ListeAnalytique = &ListeAnalytiqueASynchro;
    r.ListeRepartTVA = &ListeRepartTVAASynchro;
    r.ListeBalance = &ListeBalanceASynchro;
    r.ListeChargePeriodique = &ListeChargePeriodiqueAMaj;
    r.ListeVMP = &ListeVMPAMaj;
    r.ListeLettrage = &ListeLettrageASynchro;
    r.ListeEcritureSelvo = &ListeEcritureSelvoASynchro;
    r.ListeLigneEcritureSelvo = &ListeLigneEcritureSelvoASynchro;
    std::unique_ptr<ISynchroniserEcritureLocale> s = fabrique(r);
    if (!s)
        NonDisponible("Synchroniser");
    // The reference is taken before the pointer moves into the dictionary. Registering comes
    // before Executer, so that the run can be found by the waits and lookups as soon as it starts,
    // and also if starting it raises.
    ISynchroniserEcritureLocale& lance = *s;
    DictionnaireSynchroEnCours[EcrCode] = std::move(s);
    lance.Executer();
}

// ---- Cache ----

void TGenererEcritureLocale::ReinitialiserCache(bool ViderObjetsASynchro)
{
    while (!ListeLigneEcr.empty())
        ListeLigneEcr.pop_back();
    // The current entry is forgotten, but the temporary code counters are left alone: if the last
    // entry was -4, the next is -5, so codes still held by pending rows are not given twice.
    FEcriture = TEcriture{};
    OublierDateBlocage();
    FLigneEcartConv = TLigneEcartConv{};
    // With several entries per builder the pending lists survive, since they still hold what
    // earlier entries left for the synchroniser. With tmgeMonoEcriture they belong to one entry
    // and are emptied with it.
    if (ViderObjetsASynchro && ModeDeGeneration == tmgeMonoEcriture) {
        DictionnaireCompteSelvo.clear();
        ListeEcheancesASynchro.clear();
        ListeAnalytiqueASynchro.clear();
        ListeRepartTVAASynchro.clear();
        ListeBalanceASynchro.clear();
        ListeChargePeriodiqueAMaj.clear();
        ListeVMPAMaj.clear();
        ListeLettrageASynchro.clear();
        ListeEcritureSelvoASynchro.clear();
        ListeLigneEcritureSelvoASynchro.clear();
        ListeCompteLigneAna.clear();
        // The table does not exist before the first analytic line. Once created it is only
        // emptied, so its structure serves the next entry.
        if (KbmMemTableSectionDerevASynchro)
            KbmMemTableSectionDerevASynchro->EmptyTable();
    }
}

// ---- Header ----

TErreurEcriture TGenererEcritureLocale::InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                     const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                     const QString& EcrGed, TEcrStatut EcrStatut, int EcrTypFacture,
                                                     int EcrEic)
{
    // A single-entry builder drops the rows of the former entry here; in the other mode they stay
    // beside the new ones until they are synchronised.
    if (ModeDeGeneration == tmgeMonoEcriture) {
        KbmMemTableEcritureLocal.EmptyTable();
        KbmMemTableLigneEcritureLocal.EmptyTable();
    }
    ReinitialiserCache(true);
    // These flags describe one entry. They are cleared before EnregistrerEntete, which asks about
    // the online copy and must not get the answer of the former entry.
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    FInitBrivola = false;
    FChargementPartiel = false;
    AvertNp1 = false;
    TErreurEcriture r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
    // Day 1 may fall before the permitted range while the month's end is inside it. For a range
    // starting on 15 March, 1 March is refused but 31 March is tried next, and the month is
    // accepted.
    if (r == eeInfDateDebEx || r == eeInfDateEdDef)
        r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee), QString());
    if (r != eeOk)
        TraiterErreurEcriture(r);
    // Tested again because the handler may have changed the code to eeOk. If the error stands, no
    // header row is created, but the cache has already been reset.
    if (r != eeOk)
        return r;
    // In IN mode no row is created, but the header still takes the entry's period, journal and
    // texts: the IN file's records are made of them.
    if (ExportIN())
        FEcriture.ECR_CODE = KCodeExportIN;
    // ControleBlocage is false because the period has just been checked above; a second check
    // would pass the same error to the handler twice.
    return EnregistrerEntete(EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, false, EcrStatut, true, EcrEic,
                             EcrTypFacture);
}

TErreurEcriture TGenererEcritureLocale::_InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                      const QString& JnlCode, int EcrTypFacture, int EcrEic)
{
    return InitEcriture(EcrAnnee, EcrMois, EcrMon, JnlCode, false, QString(), QString(), TEcrStatut::tesDefaut,
                        EcrTypFacture, EcrEic);
}

// The caller must have put the table in Append or Edit, and must cancel if this raises; the Post
// at the end closes the operation. ECR_CODE is written only for a new row, a changed row keeping
// the key it was found by.
void TGenererEcritureLocale::EcrireEnteteLocale(bool Nouvelle, int EcrCode, int EcrAnnee, uint8_t EcrMois,
                                                QChar EcrMon, const QString& JnlCode, bool EcrExt,
                                                const QString& EcrRef, const QString& EcrGed, TEcrStatut EcrStatut,
                                                int EcrEic, int EcrTypFacture)
{
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    if (Nouvelle)
        t.FieldByName(QStringLiteral("ECR_CODE"))->SetAsInteger(EcrCode);
    EcrireChampsEntete(t, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, EcrTypFacture, Nouvelle,
                       EcrStatut);
    t.FieldByName(QStringLiteral("ECR_EIC"))->SetAsInteger(EcrEic);
    t.Post();
}

TErreurEcriture TGenererEcritureLocale::EnregistrerEntete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                          const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                          const QString& EcrGed, bool ControleBlocage,
                                                          TEcrStatut EcrStatut, bool Nouvelle, int EcrEic,
                                                          int EcrTypFacture)
{
    // Checks the target period of a change. The journal counts as blocked only when its blocking
    // date reaches the last day of the month: blocked to 31 March, a March entry gives
    // eeJournalBloque; blocked to 15 March, it goes on to the date check.
    if (!ExportIN() && ControleBlocage) {
        TErreurEcriture r = eeOk;
        if (DateBlocageJournal(JnlCode) < EncodeDate(EcrAnnee, EcrMois, KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee))) {
            r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
            if (r == eeInfDateDebEx || r == eeInfDateEdDef)
                r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee),
                                  QString());
        } else {
            r = eeJournalBloque;
        }
        // The handler may accept the warning (eeOk): the change then goes on, as it does for a
        // new entry, instead of reporting success with nothing changed.
        if (r != eeOk)
            TraiterErreurEcriture(r);
        if (r != eeOk)
            return r;
    }
    bool deplacee = false;
    if (!ExportIN()) {
        // A failure to write the memory header row is raised: going on would leave an entry
        // whose header row is missing or stale.
        TKWEMemTable& t = KbmMemTableEcritureLocal;
        if (Nouvelle) {
            // FEcriture takes the code only after the row is posted. If the write fails, the row
            // is cancelled, FEcriture keeps its former code and the number drawn is simply
            // skipped.
            const int code = NouveauCodeEcriture();
            t.Append();
            try {
                EcrireEnteteLocale(true, code, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, EcrStatut,
                                   EcrEic, EcrTypFacture);
            } catch (...) {
                if (t.State() != dsBrowse)
                    t.Cancel();
                throw;
            }
            FEcriture.ECR_CODE = code;
        } else {
            // Compared while FEcriture still holds the old period; it is replaced near the end of
            // this method.
            deplacee = PeriodeDeplacee(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, EcrAnnee, EcrMois);
            // The entry's own row, whatever row another entry left current.
            if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
                throw EGestion(QString::asprintf("Ecriture %d non trouvée !", FEcriture.ECR_CODE));
            // An entry moved from January to February needs two passes: the lines are taken out of
            // the balance here, while FEcriture still says January, and put back with 1 at the
            // end, once it says February.
            if (deplacee)
                MajBalanceLignes(-1);
            // Located again so that the edit falls on the entry's row, whatever row the balance
            // pass left current.
            t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {});
            t.Edit();
            try {
                // The former journal must be read before the call below overwrites JNL_CODE in
                // this same row.
                JnlOrg = t.FieldByName(QStringLiteral("JNL_CODE"))->AsString();
                EcrireEnteteLocale(false, FEcriture.ECR_CODE, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef,
                                   EcrGed, EcrStatut, EcrEic, EcrTypFacture);
            } catch (...) {
                if (t.State() != dsBrowse)
                    t.Cancel();
                throw;
            }
        }
    }
    // The online-copy state of the entry, read before the record takes its copy code.
    const bool selvo = !ExportIN() && DossierPublieWeb(false);
    const bool existe = selvo && EcrBrivolaExiste();
    const bool supprime = selvo && EcrBrivolaSupprime();
    // By now FEcriture.ECR_CODE is the new row's code, the code of the entry being changed, or
    // KCodeExportIN. The code of the online copy is carried over only for a published dossier, and
    // is 0 otherwise.
    const TEcriture e = EnteteSaisie(FEcriture.ECR_CODE, DossierPublieWeb(false) ? FEcriture.ECR_CODE_MYSQL : 0, EcrAnnee,
                                     EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed,
                                     Nouvelle ? EcrStatut : TEcrStatut::tesDefaut, EcrEic, EcrTypFacture);
    if (selvo) {
        // A change to an entry that has a copy queues an UPDATE. A new entry, or a changed one
        // that has no copy and was not removed from there, queues an INSERT. A change to an entry
        // whose copy was removed queues nothing.
        if (!Nouvelle && existe) {
            PreparerUpdateEcritureSelvo(e);
        } else if (Nouvelle || !supprime) {
            PreparerInsertEcritureSelvo(e, DataModuleBDDCommun()->ModeAccesClient());
            FEcrBrivolaExiste = true;
            FInitBrivola = true;
        }
    }
    // FEcriture is replaced only now that the row is written and the statement queued, because the
    // steps above still needed the old period and codes.
    FEcriture = e;
    if (deplacee)
        MajBalanceLignes(1);
    return eeOk;
}

TErreurEcriture TGenererEcritureLocale::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode,
                                                         bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                                         int EcrTypeFacture)
{
    // The entry changed is the one in FEcriture, which must therefore be the current one. Its
    // ECR_MON is kept, and unlike a creation the blocking check is asked for.
    return EnregistrerEntete(EcrAnnee, EcrMois, FEcriture.ECR_MON, JnlCode, EcrExt, EcrRef, EcrGed, true,
                             TEcrStatut::tesDefaut, false, -1, EcrTypeFacture);
}

// ---- Attachments and extra header information ----

void TGenererEcritureLocale::EcrireTexteEcriture(TTexteEcriture Genre, bool DeLigne, const QString& Texte, int Code,
                                                 bool SynchroSelvo)
{
    TKWEMemTable& Table = DeLigne ? KbmMemTableLigneEcritureLocal : KbmMemTableEcritureLocal;
    const char* Champ = ColonneTexte(Genre, DeLigne);
    // Searched before the statement is prepared, because a line's entry code is read from the row
    // found here.
    const bool trouve = Table.Locate(QString::fromLatin1(DeLigne ? "LE_CODE" : "ECR_CODE"), Variant(Code), {});
    if (SynchroSelvo) {
        // A line's statement goes under its entry; the current entry's when the line has no row.
        const int ecrCode = !DeLigne ? Code
                            : trouve ? Table.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger()
                                     : FEcriture.ECR_CODE;
        PreparerLienSelvo(DeLigne, QString::fromLatin1(Champ), Texte, Code, ecrCode);
    }
    // Placed after the online statement on purpose: a text whose entry or line has no memory row
    // is still queued for the copy, and only the local write is skipped.
    if (!trouve)
        return;
    Table.Edit();
    Table.FieldByName(QString::fromLatin1(Champ))->SetAsString(Texte);
    Table.Post();
}

void TGenererEcritureLocale::AjouterInfosEcriture(int CodeECR, int NFec, uint16_t AVa, uint16_t MVa, uint16_t JVa,
                                                  uint16_t ASa, uint16_t MSa, uint16_t JSa, uint16_t AnneeDuJour,
                                                  uint16_t MoisDuJour, uint16_t JourDuJour, const QString& CollVal,
                                                  const QString& CollSai, const QString& CodeCollaborateurEnCours)
{
    TKWEMemTable& t = KbmMemTableEcritureLocal;
    // An unknown code is ignored without an error, and the dates are then not even looked at.
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(CodeECR), {}))
        return;
    // The three dates are encoded first: an invalid one raises before the row is touched.
    const TDateTime val = EncodeDate(AVa, MVa, JVa), sai = EncodeDate(ASa, MSa, JSa),
                    org = EncodeDate(AnneeDuJour, MoisDuJour, JourDuJour);
    t.Edit();
    t.FieldByName(QStringLiteral("ECR_COL_VAL"))->SetAsString(CollVal);
    t.FieldByName(QStringLiteral("ECR_COL_SAI"))->SetAsString(CollSai);
    t.FieldByName(QStringLiteral("ECR_NUM_FEC"))->SetAsInteger(NFec);
    t.FieldByName(QStringLiteral("ECR_DATE_VAL"))->SetAsDateTime(val);
    t.FieldByName(QStringLiteral("ECR_DATE_SAI"))->SetAsDateTime(sai);
    t.FieldByName(QStringLiteral("ECR_COL_ORG"))->SetAsString(CodeCollaborateurEnCours);
    t.FieldByName(QStringLiteral("ECR_DATE_ORG"))->SetAsDateTime(org);
    t.Post();
}
