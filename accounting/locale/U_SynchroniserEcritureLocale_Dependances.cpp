// The steps of the entry synchroniser that write what hangs on the lines once the lines have their
// real codes: the due dates (read back for their real codes), the review's analytic sections
// touched, and the VAT splits of collected and deductible VAT. A line's rows are replaced: what
// the base holds for the line is deleted before the run's items are inserted (for the due dates,
// a list of lines at a time).
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"

#include <set>

void TSynchroniserEcritureLocale::ViderLignesDuRun(const std::vector<int>& Lignes, const QString& Table,
                                                   const QString& ChampLigne)
{
    std::vector<int> reelles;
    std::set<int> vues;
    for (const int l : Lignes)
        if (const auto ligne = FDictionnaireLeCode.find(l);
            ligne != FDictionnaireLeCode.end() && vues.insert(ligne->second).second)
            reelles.push_back(ligne->second);
    // The connection's cached copy of the table would miss the deletes: dropped, as a repeated
    // statement drops it.
    if (!reelles.empty())
        FDataBaseSynchro->SupprimerTableIndexEnCache(Table);
    ParListesCodes(reelles, [&](const QString& Codes) {
        ExecuterSurBaseSynchro(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(Table, ChampLigne, Codes));
    });
}

void TSynchroniserEcritureLocale::SynchroniserEcheances()
{
    if (FListeEcheances.empty())
        return;
    DebuterTraitement(int(FListeEcheances.size()), QStringLiteral("Génération des écheances..."));
    // Every real line of a due date is cleared before any due date is inserted: the due dates of a
    // line are those the run gives it, whatever the base held.
    std::vector<int> lignes;
    for (const TEcheance& e : FListeEcheances)
        lignes.push_back(e.LE_CODE);
    ViderLignesDuRun(lignes, QStringLiteral("ECHEANCE"), QStringLiteral("LE_CODE"));
    TKWERequeteRepetee inserer(*FDataBaseSynchro,
                               QStringLiteral("INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, "
                                              "ECH_BQE_DOSSIER, ECH_BQE_TIERS, ECH_REGL, ECH_CODE_TEMP, ECH_THREADID) "
                                              "VALUES (:LE_CODE, :ECH_DATE, :ECH_MONTANT, :ECH_VAL_ECR, "
                                              ":ECH_BQE_DOSSIER, :ECH_BQE_TIERS, :ECH_REGL, :ECH_CODE_TEMP, "
                                              ":ECH_THREADID)"));
    for (const TEcheance& e : FListeEcheances) {
        const auto ligne = FDictionnaireLeCode.find(e.LE_CODE);
        if (ligne != FDictionnaireLeCode.end()) {
            const int leCode = ligne->second;
            FDictionnaireEchCode.emplace(e.ECH_CODE, 0);
            inserer.ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(leCode);
            inserer.ParamByName(QStringLiteral("ECH_DATE")).SetAsDateTime(e.ECH_DATE);
            inserer.ParamByName(QStringLiteral("ECH_MONTANT")).SetAsCurrency(e.ECH_MONTANT);
            inserer.ParamByName(QStringLiteral("ECH_VAL_ECR")).SetAsInteger(e.ECH_VAL_ECR);
            inserer.ParamByName(QStringLiteral("ECH_BQE_DOSSIER")).SetAsInteger(e.ECH_BQE_DOSSIER);
            inserer.ParamByName(QStringLiteral("ECH_BQE_TIERS")).SetAsInteger(e.ECH_BQE_TIERS);
            inserer.ParamByName(QStringLiteral("ECH_REGL")).SetAsString(e.ECH_REGL.isNull() ? QString() : QString(e.ECH_REGL));
            inserer.ParamByName(QStringLiteral("ECH_CODE_TEMP")).SetAsInteger(e.ECH_CODE);
            inserer.ParamByName(QStringLiteral("ECH_THREADID")).SetAsLargeInt(qint64(FThreadIdEnCours.load()));
            inserer.Executer();
            FListeEchCodeTemp.insert(e.ECH_CODE);
        }
        IncrementerAvancement();
    }
    RecupererCodesDistants(FListeEchCodeTemp,
                           QStringLiteral("SELECT ECH_CODE, ECH_CODE_TEMP FROM ECHEANCE WHERE ECH_THREADID = %1")
                               .arg(FThreadIdEnCours.load()),
                           QStringLiteral("ECH_CODE"), QStringLiteral("ECH_CODE_TEMP"), QStringLiteral("ECHEANCE"),
                           FDictionnaireEchCode);
}

void TSynchroniserEcritureLocale::SynchroniserSectionsAnaRevisees()
{
    TKWEMemTable* sections = FKbmMemTableSectionDerev.get();
    if (!sections || !sections->Active() || sections->RecordCount() == 0)
        return;
    DebuterTraitement(sections->RecordCount(), QStringLiteral("Génération des sections analytiques révisées..."));
    // The codes are values bound to the statement: a code holding a double quote is compared as
    // it is.
    TKWERequeteRepetee effacer(*FDataBaseSynchro,
                               QStringLiteral("DELETE FROM SECTION_ANA_REV WHERE SECR_N1 = :SECR_N1 AND "
                                              "SECR_N2 = :SECR_N2 AND SECR_N3 = :SECR_N3"));
    DebuterBlocEtape();
    try {
        for (sections->First(); !sections->Eof(); sections->Next()) {
            for (const char* c : {"SECR_N1", "SECR_N2", "SECR_N3"}) {
                const QString nom = QString::fromLatin1(c);
                effacer.ParamByName(nom).SetAsString(sections->FieldByName(nom)->AsString());
            }
            effacer.Executer();
            IncrementerAvancement();
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
}

void TSynchroniserEcritureLocale::SynchroniserRepartitionsTVA()
{
    if (FListeRepartTVA.empty())
        return;
    DebuterTraitement(int(FListeRepartTVA.size()),
                      QStringLiteral("Génération des répartitions automatique de TVA..."));
    struct TTableTVA {
        std::unique_ptr<TKWERequeteRepetee> Effacer, Inserer;
        QString Prefixe;
    };
    auto table = [this](const char* Table, const char* Prefixe) {
        const QString t = QString::fromLatin1(Table), p = QString::fromLatin1(Prefixe);
        TTableTVA r;
        r.Prefixe = p;
        r.Effacer = std::make_unique<TKWERequeteRepetee>(
            *FDataBaseSynchro, QStringLiteral("DELETE FROM %1 WHERE LE_CODE = :LE_CODE").arg(t));
        r.Inserer = std::make_unique<TKWERequeteRepetee>(
            *FDataBaseSynchro, QStringLiteral("INSERT INTO %1 (%2_OP, TVA_CODE, %2_MT, LE_CODE, %2_DATE_TAUX) VALUES "
                                              "(:OP, :TVA_CODE, :MT, :LE_CODE, :DATE_TAUX)")
                                   .arg(t, p));
        return r;
    };
    TTableTVA encaissement = table("LIGNE_TVA_ENCAISSEMENT", "LTE");
    TTableTVA decaissement = table("LIGNE_TVA_DECAISSEMENT", "LTD");
    // A line with items of both kinds in the run has both tables cleared, each once.
    std::set<std::pair<int, bool>> videes;
    DebuterBlocEtape();
    try {
        for (const TRepartitionTVA& r : FListeRepartTVA) {
            const auto ligne = FDictionnaireLeCode.find(r.LE_CODE);
            if (ligne != FDictionnaireLeCode.end()) {
                const bool encaisse = r.TypeRepartition == tedEncaissement;
                TTableTVA& t = encaisse ? encaissement : decaissement;
                if (videes.insert({ligne->second, encaisse}).second) {
                    t.Effacer->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(ligne->second);
                    t.Effacer->Executer();
                }
                t.Inserer->ParamByName(QStringLiteral("OP")).SetAsString(r.OPERATION);
                t.Inserer->ParamByName(QStringLiteral("TVA_CODE")).SetAsString(r.TVA_CODE);
                t.Inserer->ParamByName(QStringLiteral("MT")).SetAsCurrency(r.MT);
                t.Inserer->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(ligne->second);
                t.Inserer->ParamByName(QStringLiteral("DATE_TAUX")).SetAsDateTime(r.DATE_TAUX);
                t.Inserer->Executer();
            }
            IncrementerAvancement();
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
}
