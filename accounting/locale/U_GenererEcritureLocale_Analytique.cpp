// Due dates, analytic lines and automatic analytics of the memory builder's lines, the update of
// the analytic settings, and the small pending lists (VAT split, periodic charges, securities).
#include "accounting/routines/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/U_RaccordsCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEFormater.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

#include <set>

// Attaches due dates, analytic splits and smaller pending records to lines the builder already
// holds, and queues them for a later synchronisation. A line is found by LE_CODE and then handled
// by its position in ListeLigneEcr, while the queued VAT, periodic and securities items keep the
// code itself. Analytic items also feed a memory table of the distinct sections they use. The
// update of the analytic settings works differently: it goes straight to the dossier's account
// table, under a lock and inside a transaction block.
int TGenererEcritureLocale::IndiceLigneParCode(int LeCode) const
{
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i)
        if (ListeLigneEcr[i]->LE_CODE == LeCode)
            return int(i);
    // Both callers here treat -1 as "use the last line of the entry".
    return -1;
}

// ---- Due dates ----

void TGenererEcritureLocale::AjouterEcheance(int NumLgn, TDateTime EchDate, Currency EchMontant, int EchValEcr,
                                             int EchBqeDossier, int EchBqeTiers, QChar EchRegl, bool ModeRapide)
{
    TLigneEcriture& l = LigneModifiable(NumLgn);
    // The list is created with the first due date and takes the export mode and line code of that
    // moment; later due dates join the same list.
    if (!l.ListeEcheances) {
        auto liste = std::make_shared<TListeEcheancesLocale>();
        liste->SetExportIN(ExportIN());
        liste->SetLeCode(l.LE_CODE);
        l.ListeEcheances = liste;
    }
    // The code is taken before the list may refuse: a refused due date still uses one.
    const int code = NouveauCodeEcheance();
    l.ListeEcheances->Ajouter(EchDate, Arrondi(EchMontant), EchValEcr, EchBqeDossier,
                              EchBqeTiers, EchRegl, ModeRapide, code);
    ListeEcheancesASynchro.push_back(l.ListeEcheances->Echeances(l.ListeEcheances->Count() - 1));
}

// ---- Analytic lines ----

void TGenererEcritureLocale::CreerTableSectionDerev()
{
    // An existing table is kept with the sections already gathered, so this can be called for each
    // analytic line.
    if (KbmMemTableSectionDerevASynchro)
        return;
    // The key order N1, N2, N3 must match the values AnalytiqueAjoutee passes to FindKey.
    KbmMemTableSectionDerevASynchro = KWEBdd::CreerTableMemoireRequete(
        QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT * FROM SECTION_ANA_REV"), mtcpoStructure,
        {QStringLiteral("IndexSection")}, {QStringLiteral("SECR_N1;SECR_N2;SECR_N3")}, {0}, QStringLiteral("IndexSection"));
}

void TGenererEcritureLocale::AnalytiqueAjoutee(const TLigneEcriture&, const TAnalytique& Item)
{
    if (!ExportIN())
        CreerTableSectionDerev();
    // Each analytic line is queued, but a section is recorded once: two lines on the same three
    // levels give two queued items and one section row.
    ListeAnalytiqueASynchro.push_back(Item);
    TKWEMemTable* s = KbmMemTableSectionDerevASynchro.get();
    if (s && !s->FindKey({Variant(Item.ANA_N1), Variant(Item.ANA_N2), Variant(Item.ANA_N3)})) {
        s->Append();
        s->FieldByName(QStringLiteral("SECR_N1"))->SetAsString(Item.ANA_N1);
        s->FieldByName(QStringLiteral("SECR_N2"))->SetAsString(Item.ANA_N2);
        s->FieldByName(QStringLiteral("SECR_N3"))->SetAsString(Item.ANA_N3);
        s->Post();
    }
}

// ---- Automatic analytics ----

void TGenererEcritureLocale::OuvrirSaisieAnalytique(const TLigneEcriture& Ligne)
{
    // The program's window registered at start-up, without the stored entry's synchronisation.
    const int indice = Ligne.LE_CODE == KCodeVide ? -1 : IndiceLigneParCode(Ligne.LE_CODE);
    TDemandeSaisieAna demande;
    demande.Generateur = this;
    // An unset or unknown code falls back to the last line.
    demande.IndexLigne = indice >= 0 ? indice : NbLignes() - 1;
    demande.OrigineAnaLECode = Ligne.Origine_Ana_LE_CODE;
    demande.FenetrePartagee = true;
    OuvrirFenetreSaisieAna(demande);
}

// Splits the line's amount by the percentages of the key. Each share is rounded separately, so the
// difference goes to the last section read and the total stays equal to the line: 100.00 over
// three rows of 33.33 % gives 99.99, and the last 0.01 is added to the third section.
void TGenererEcritureLocale::RepartirAnalytiqueSelonCle(const TLigneEcriture& Ligne, const QString& Cle)
{
    // A zero debit means the line is on the credit side. If both amounts are zero, the loop does
    // not run and nothing is added.
    const bool credit = Ligne.LE_DEB_ORG == Currency();
    const Currency montant = credit ? Ligne.LE_CRE_ORG : Ligne.LE_DEB_ORG;
    int indice = IndiceLigneParCode(Ligne.LE_CODE);
    if (indice < 0)
        indice = NbLignes() - 1;
    auto ajouter = [&](const QString& N1, const QString& N2, const QString& N3, Currency Part) {
        AjouterAnalytique(indice, N1, N2, N3, QString(), credit ? Currency() : Part, credit ? Part : Currency(), false,
                          Currency(), Currency());
    };
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QStringLiteral("SELECT LR_REPARTITION, LR_N1, LR_N2, LR_N3 FROM LIGNE_REPARTITION "
                                                 "WHERE (CR_CODE = :CR_CODE)"),
                                  false);
    q->ParamByName(QStringLiteral("CR_CODE")).SetAsString(Cle);
    q->Open();
    Currency reste = montant;
    QString n1, n2, n3;
    // Stops as soon as nothing is left: with 60, 40 and 10 %, the third row is not used. The
    // remainder may turn negative: 60 and 60 % of 100 leave -20, which the final step adds to the
    // second section.
    for (; !q->Eof() && reste != Currency(); q->Next()) {
        n1 = q->FieldByName(QStringLiteral("LR_N1"))->AsString();
        n2 = q->FieldByName(QStringLiteral("LR_N2"))->AsString();
        n3 = q->FieldByName(QStringLiteral("LR_N3"))->AsString();
        const Currency part = KWEFormater::ArrondiMonnetaire(
            q->FieldByName(QStringLiteral("LR_REPARTITION"))->AsFloat() * montant.ToDouble() / 100);
        // A share rounded to zero adds no line, yet n1 to n3 already name its section, so a final
        // remainder can land there.
        if (part == Currency())
            continue;
        reste = reste - part;
        ajouter(n1, n2, n3, part);
    }
    if (reste != Currency())
        ajouter(n1, n2, n3, reste);
}

// ---- Analytic settings ----

void TGenererEcritureLocale::MAJParametrageAnalytique()
{
    // The set holds each account once, and an empty one returns before any lock is taken.
    const std::set<QString> comptes = ComptesLignesAnalytiques(true);
    if (comptes.empty())
        return;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& tc = *dm->TableCOMPTE();
    TKWETable& tp = *dm->TablePARAMETRE();
    const std::vector<TKWETable*> tables{&tc};
    // Locked outside the try, so a failed lock has nothing to release.
    KWEBdd::BloquerTables(tables);
    TKWEDataBase* base = dm->DatabaseD_COMPTA();
    try {
        base->DebutBlocTransactionnel(false);
        try {
            if (!tc.Active())
                tc.Open();
            if (!tp.Active())
                tp.Open();
            for (const QString& c : comptes)
                MarquerCompteAnalytique(tc, tp, c);
        } catch (...) {
            // On success and on failure alike, the transaction block ends before the tables are
            // unlocked; keep that order.
            base->FinBlocTransactionnel();
            throw;
        }
        base->FinBlocTransactionnel();
    } catch (...) {
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    KWEBdd::DebloquerTables(tables);
}

// ---- Other pending items ----

void TGenererEcritureLocale::AjouterRepartTVA(int NumLgn, TTypeTVAEncaissDecaiss TypeTVA, const QString& Operation,
                                              const QString& CodeTVA, Currency Montant, TDateTime DateTaux)
{
    TRepartitionTVA r;
    // The code, unlike the position, still identifies the line after insertions or deletions;
    // TesterEncaissementBloquant searches this list by it.
    r.LE_CODE = LigneModifiable(NumLgn).LE_CODE;
    r.OPERATION = Operation;
    r.TVA_CODE = CodeTVA;
    r.MT = Montant;
    r.DATE_TAUX = DateTaux;
    r.TypeRepartition = TypeTVA;
    ListeRepartTVAASynchro.push_back(r);
}

// Codes are appended without a duplicate check, here and in the next method.
void TGenererEcritureLocale::AjouterPeriodiqueAMettreAJour(int LeCode) { ListeChargePeriodiqueAMaj.push_back(LeCode); }

void TGenererEcritureLocale::AjouterVMPAMettreAJour(int LeCode) { ListeVMPAMaj.push_back(LeCode); }
