// The synchroniser's analytic steps: the analytic lines of the entry lines and of the history
// lines, written under the real line codes once the lines have them. A line's analytic rows are
// replaced: what the base holds for the run's lines is deleted, a list of lines at a time, before
// the run's items are inserted.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"

#include <set>

namespace {

// The inserts of one analytic table, one per side (the side names the amount columns, the rest of
// the row is bound).
struct TRequetesAnalytique {
    std::unique_ptr<TKWERequeteRepetee> InsererDebit, InsererCredit;

    // Minuscules: the online copy's own spelling of the table and its columns.
    TRequetesAnalytique(TKWEDataBase& Base, const QString& Table, const QString& Prefixe, const QString& ChampLigne,
                        bool Minuscules = false)
    {
        auto texte = [Minuscules](const QString& Sql) { return Minuscules ? Sql.toLower() : Sql; };
        auto inserer = [&](const QString& Sens) {
            return std::make_unique<TKWERequeteRepetee>(
                Base, texte(QStringLiteral("INSERT INTO %1 (%2_N1, %2_N2, %2_N3, %2_%3_ORG, %2_%3_PIV, %4, %2_QTE, %2_QTE2) "
                                           "VALUES (").arg(Table, Prefixe, Sens, ChampLigne))
                          + QStringLiteral(":N1, :N2, :N3, :MT_ORG, :MT_PIV, :LE_CODE, :QTE, :QTE2)"));
        };
        InsererDebit = inserer(QStringLiteral("DEB"));
        InsererCredit = inserer(QStringLiteral("CRE"));
    }

    // An item with a credit goes on the credit side, any other (both amounts 0 included) on the
    // debit side, with the sums of its two amounts.
    void Inserer(const TAnalytique& A, int LeCode)
    {
        TKWERequeteRepetee& q = A.ANA_CRE != Currency() ? *InsererCredit : *InsererDebit;
        q.ParamByName(QStringLiteral("N1")).SetAsString(A.ANA_N1);
        q.ParamByName(QStringLiteral("N2")).SetAsString(A.ANA_N2);
        q.ParamByName(QStringLiteral("N3")).SetAsString(A.ANA_N3);
        q.ParamByName(QStringLiteral("MT_ORG")).SetAsCurrency(A.ANA_DEB + A.ANA_CRE);
        q.ParamByName(QStringLiteral("MT_PIV")).SetAsCurrency(A.ANA_DEB_PIV + A.ANA_CRE_PIV);
        q.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(LeCode);
        q.ParamByName(QStringLiteral("QTE")).SetAsCurrency(A.ANA_QTE);
        q.ParamByName(QStringLiteral("QTE2")).SetAsCurrency(A.ANA_QTE2);
        q.Executer();
    }
};

// The codes of the lines of the copy Lignes whose entry is in the copy Entetes (the first row of a
// code decides, as a search on the copy's key would), read in one pass over each copy.
std::set<int> LignesDesEcritures(TKWEMemTable* Lignes, TKWEMemTable* Entetes, const QString& ChampLigne,
                                 const QString& ChampEntete)
{
    std::set<int> ecrites;
    if (!Lignes || !Lignes->Active() || !Entetes || !Entetes->Active())
        return ecrites;
    std::set<int> entetes;
    TField* codeEntete = Entetes->FieldByName(ChampEntete);
    for (Entetes->First(); !Entetes->Eof(); Entetes->Next())
        entetes.insert(codeEntete->AsInteger());
    std::set<int> vues;
    TField* codeLigne = Lignes->FieldByName(ChampLigne);
    TField* entete = Lignes->FieldByName(ChampEntete);
    for (Lignes->First(); !Lignes->Eof(); Lignes->Next())
        if (const int code = codeLigne->AsInteger(); vues.insert(code).second && entetes.count(entete->AsInteger()))
            ecrites.insert(code);
    return ecrites;
}

}  // namespace

void TSynchroniserEcritureLocale::EcrireAnalytique(const std::vector<TAnalytique>& Liste, bool Histo)
{
    if (Liste.empty())
        return;
    DebuterTraitement(int(Liste.size()), Histo ? QStringLiteral("Génération des lignes d'analytique d'historiques...")
                                               : QStringLiteral("Génération des lignes d'analytique..."));
    const QString table = Histo ? QStringLiteral("HISTO_ANALYTIQUE") : QStringLiteral("ANALYTIQUE");
    const QString champLigne = Histo ? QStringLiteral("HLE_CODE") : QStringLiteral("LE_CODE");
    TRequetesAnalytique requetes(*FDataBaseSynchro, table, Histo ? QStringLiteral("HANA") : QStringLiteral("ANA"),
                                 champLigne);
    // An item is inserted when its line is in the run's copy, and the line's entry too.
    const std::set<int> ecrites =
        LignesDesEcritures(Histo ? FKbmMemTableHistoLigneEcriture.get() : FKbmMemTableLigneEcriture.get(),
                           Histo ? FKbmMemTableHistoEcriture.get() : FKbmMemTableEcriture.get(), champLigne,
                           Histo ? QStringLiteral("HE_CODE") : QStringLiteral("ECR_CODE"));
    // Every real line of an item is cleared before any item is inserted: the rows of a line are
    // those the run gives it, whatever the base held.
    std::vector<int> lignes;
    for (const TAnalytique& a : Liste)
        lignes.push_back(a.LE_CODE);
    std::set<int> videes;
    DebuterBlocEtape();
    try {
        ViderLignesDuRun(lignes, table, champLigne);
        for (const TAnalytique& a : Liste) {
            const auto ligne = FDictionnaireLeCode.find(a.LE_CODE);
            if (ligne != FDictionnaireLeCode.end()) {
                const int leCode = ligne->second;
                if (videes.insert(leCode).second && !Histo && FSynchroniserSelvo)
                    FAnalytiqueSelvo.push_back({leCode, true, {}});
                if (ecrites.count(a.LE_CODE)) {
                    requetes.Inserer(a, leCode);
                    if (!Histo && FSynchroniserSelvo)
                        FAnalytiqueSelvo.push_back({leCode, false, a});
                }
            }
            IncrementerAvancement();
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
}

void TSynchroniserEcritureLocale::SynchroniserAnalytique()
{
    FAnalytiqueSelvo.clear();
    EcrireAnalytique(FListeAnalytique, false);
}

void TSynchroniserEcritureLocale::SynchroniserHistoAnalytique()
{
    EcrireAnalytique(FListeHistoAnalytique, true);
}

void TSynchroniserEcritureLocale::SynchroniserAnalytiqueSelvo()
{
    if (FAnalytiqueSelvo.empty() || !FDataBaseSelvo)
        return;
    DebuterTraitement(int(FAnalytiqueSelvo.size()), QStringLiteral("Génération des lignes d'analytique..."));
    // The online copy's lines have codes of their own and keep the dossier line's code in
    // LE_CODE_MDB: the twins are attached to the online line that mirrors the dossier line (the
    // first one, should the copy hold two), and a dossier line with no online line gets none.
    std::vector<int> lignesDossier;
    {
        std::set<int> vues;
        for (const TAnalytiqueSelvo& a : FAnalytiqueSelvo)
            if (vues.insert(a.LeCode).second)
                lignesDossier.push_back(a.LeCode);
    }
    TRequetesAnalytique requetes(*FDataBaseSelvo, QStringLiteral("ANALYTIQUE"), QStringLiteral("ANA"),
                                 QStringLiteral("LE_CODE"), true);
    FDataBaseSelvo->DebutBlocTransactionnel(true);
    try {
        const std::map<int, int> lignesSelvo = LignesEnLigne(lignesDossier);
        auto ligneSelvo = [&](int LeCode) {
            const auto it = lignesSelvo.find(LeCode);
            return it == lignesSelvo.end() ? 0 : it->second;
        };
        // The rows of the lines the dossier step cleared go first, a list of lines at a time;
        // the run's items are then inserted in their order.
        std::vector<int> aVider;
        for (const TAnalytiqueSelvo& a : FAnalytiqueSelvo)
            if (const int code = ligneSelvo(a.LeCode); a.Effacer && code != 0)
                aVider.push_back(code);
        ParListesCodes(aVider, [&](const QString& Liste) {
            KWEBdd::ExecuterSQL(FDataBaseSelvo.get(), QStringLiteral("delete from analytique where le_code in (%1)").arg(Liste));
        });
        for (const TAnalytiqueSelvo& a : FAnalytiqueSelvo) {
            if (const int code = ligneSelvo(a.LeCode); !a.Effacer && code != 0)
                requetes.Inserer(a.Item, code);
            IncrementerAvancement();
        }
    } catch (...) {
        FDataBaseSelvo->AnnulerBlocTransactionnel();
        throw;
    }
    FDataBaseSelvo->FinBlocTransactionnel();
    FAnalytiqueSelvo.clear();
}
