// The synchroniser's balance step, which applies the balance movements collected with the entry
// through the accounting data module's balance upkeep on the run's connection, and its review
// step, which points the review base's rows at the real codes of the lines they name.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"

void TSynchroniserEcritureLocale::SynchroniserBalances()
{
    if (FListeBalance.empty())
        return;
    DebuterTraitement(int(FListeBalance.size()), QStringLiteral("Génération des balances..."));
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // The upkeep works on these tables; lent to the run's connection, whose transaction holds the
    // base, and kept from the main thread meanwhile.
    const std::vector<TKWETable*> tables{dm->TableCOMPTE(), dm->TableBALANCEBrute(), dm->TableCOMPTE_DEREVISE(),
                                         dm->TablePARAMETRE()};
    KWEBdd::BloquerTables(tables);
    try {
        LierTablesBaseSynchro(tables);
        DebuterBlocEtape();
        try {
            for (const TInfoBalance& b : FListeBalance) {
                if (b.TypeActionBalance == ttmbDerev)
                    dm->GererDerevision(b.CPT_CODE, b.ECR_DEBIT, b.ECR_CREDIT, b.DATE_ECRITURE,
                                        b.IGNORER_RAZ_VISAS_REV_NP1);
                else
                    dm->MAJBalance(b.CPT_CODE, b.ECR_DEBIT, b.ECR_CREDIT, b.DATE_ECRITURE, b.IGNORER_SYNCHRO_MYSQL,
                                   b.IGNORER_RAZ_VISAS_REV_NP1, b.ACTIVER_COMPTE, true);
                IncrementerAvancement();
            }
        } catch (...) {
            FinirBlocEtape(true);
            throw;
        }
        FinirBlocEtape(false);
    } catch (...) {
        RestaurerTablesBaseSynchro(tables);
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    RestaurerTablesBaseSynchro(tables);
    KWEBdd::DebloquerTables(tables);
}

void TSynchroniserEcritureLocale::MettreAJourORI()
{
    DebuterTraitement(0, QStringLiteral("Mise à jour des ORIs..."));
    struct TRepointage {
        const char* Table;
        int LeCode;
        int LeCodeLocal;
    };
    std::vector<TRepointage> repointages;
    for (const auto& [table, liste] : {std::pair{"CHARGE_PERIODIQUE", &FListeChargePeriodique},
                                       std::pair{"LIGNE_VMP", &FListeVMP}}) {
        for (const int local : *liste) {
            const auto ligne = FDictionnaireLeCode.find(local);
            if (ligne != FDictionnaireLeCode.end())
                repointages.push_back({table, ligne->second, local});
        }
    }
    if (repointages.empty())
        return;
    std::unique_ptr<TKWEDataBase> revision = CreerBaseSynchroRevision();
    std::map<QString, std::unique_ptr<TKWERequeteRepetee>> requetes;
    revision->DebutBlocTransactionnel(true);
    try {
        for (const TRepointage& r : repointages) {
            const QString table = QString::fromLatin1(r.Table);
            auto& q = requetes[table];
            if (!q)
                q = std::make_unique<TKWERequeteRepetee>(
                    *revision, QStringLiteral("UPDATE %1 SET LE_CODE = :LE_CODE WHERE LE_CODE = :LE_CODE_LOCAL").arg(table));
            q->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(r.LeCode);
            q->ParamByName(QStringLiteral("LE_CODE_LOCAL")).SetAsInteger(r.LeCodeLocal);
            q->Executer();
        }
    } catch (...) {
        revision->AnnulerBlocTransactionnel();
        throw;
    }
    revision->FinBlocTransactionnel();
}
