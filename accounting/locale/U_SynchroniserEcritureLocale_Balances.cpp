// The synchroniser's balance step, which adds the balance movements collected with the entry to
// the totals the base holds, by statements on the run's connection (the de-revisions through the
// data module's upkeep, its tables lent to that connection), and its review step, which points
// the review base's rows at the real codes of the lines they name.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEQuery.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "platform/db/Field.h"

namespace {

const QString KSemaphoreBalance = QStringLiteral("MAJBALANCE");

bool DateInvalide(TDateTime Date) { return Date <= TDateTime(0); }

}   // namespace

void TSynchroniserEcritureLocale::PreparerBalances()
{
    // On the main thread: what the balance step needs of the module, read once, so that the run
    // uses none of its table objects.
    FContexteBalance = {};
    if (FListeBalance.empty())
        return;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TContexteBalance& c = FContexteBalance;
    c.Collaborateur = CodeCollaborateurEnCours();
    c.DebutN = DateDebutExerciceEnCours();
    c.FinN = DateFinExerciceEnCours();
    c.DateRevision = DateRevision();
    c.CycleCompte12 = dm->RecupererCycleCompte12();
    c.Publie = DossierPublieWeb(false);
    for (const TInfoBalance& b : FListeBalance)
        if (b.TypeActionBalance != ttmbDerev && !c.Cycles.count(b.CPT_CODE))
            c.Cycles[b.CPT_CODE] = dm->TrouverCycle(b.CPT_CODE);
}

void TSynchroniserEcritureLocale::SynchroniserBalances()
{
    if (FListeBalance.empty())
        return;
    DebuterTraitement(int(FListeBalance.size()), QStringLiteral("Génération des balances..."));
    // The de-revisions go through the module's upkeep, its tables lent to the run's connection
    // (whose transaction holds the base) and kept from the main thread meanwhile.
    std::vector<const TInfoBalance*> derevisions;
    for (const TInfoBalance& b : FListeBalance)
        if (b.TypeActionBalance == ttmbDerev)
            derevisions.push_back(&b);
    DebuterBlocEtape();
    try {
        if (derevisions.size() < FListeBalance.size()) {
            // The semaphore held through the movements, taken through the run's connection; each
            // statement prepared once.
            const QString nomBase = FDataBaseSynchro->DatabaseName();
            const QString& collaborateur = FContexteBalance.Collaborateur;
            TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Mise à jour de la balance"), collaborateur, nomBase);
            struct TGarde {
                QString Collaborateur, Base;
                ~TGarde()
                {
                    try {
                        Semaphore()->DesactiverSemaphore(KSemaphoreBalance, Collaborateur, Base);
                    } catch (...) {
                    }
                }
            } garde{collaborateur, nomBase};
            std::map<QString, std::unique_ptr<TKWERequeteRepetee>> requetes;
            for (const TInfoBalance& b : FListeBalance) {
                if (b.TypeActionBalance != ttmbDerev) {
                    AppliquerMouvementBalance(b, requetes);
                    IncrementerAvancement();
                }
            }
        }
        if (!derevisions.empty()) {
            TDataModuleBDDCompta* dm = DataModuleBDDCompta();
            AvecTablesPretees({dm->TableBALANCEBrute(), dm->TableCOMPTE_DEREVISE()}, [&] {
                for (const TInfoBalance* b : derevisions) {
                    dm->GererDerevision(b->CPT_CODE, b->ECR_DEBIT, b->ECR_CREDIT, b->DATE_ECRITURE,
                                        b->IGNORER_RAZ_VISAS_REV_NP1);
                    IncrementerAvancement();
                }
            });
        }
    } catch (...) {
        FinirBlocEtape(true);
        throw;
    }
    FinirBlocEtape(false);
}

void TSynchroniserEcritureLocale::AppliquerMouvementBalance(const TInfoBalance& b,
                                                            std::map<QString, std::unique_ptr<TKWERequeteRepetee>>& Requetes)
{
    // The balance upkeep's rules (Part of the data module's MAJBalance), by statements on the
    // run's connection: each movement is added to the totals the base holds.
    TKWEDataBase& base = *FDataBaseSynchro;
    const TContexteBalance& c = FContexteBalance;
    const QString& code = b.CPT_CODE;
    auto executer = [&](const QString& Sql, const QList<std::pair<QString, Variant>>& Valeurs) {
        std::unique_ptr<TKWERequeteRepetee>& requete = Requetes[Sql];
        if (!requete)
            requete = std::make_unique<TKWERequeteRepetee>(base, Sql);
        TKWERequeteRepetee& q = *requete;
        for (const auto& [nom, valeur] : Valeurs) {
            if (valeur.Type() == TVarType::Currency)
                q.ParamByName(nom).SetAsCurrency(valeur.ToCurrency());
            else
                q.ParamByName(nom).SetAsString(valeur.ToString());
        }
        q.Executer();
    };
    auto lire = [&](const QString& Sql) {
        auto q = KWEBdd::CreerRequete(&base, Sql, false);
        q->ParamByName(QStringLiteral("C")).SetAsString(code);
        q->Open();
        return q;
    };
    // 1. The account marked used.
    if (b.ACTIVER_COMPTE) {
        if (lire(QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE = :C"))->Eof())
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(code));
        executer(QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\" WHERE CPT_CODE = :C AND (CPT_ACT IS NULL OR CPT_ACT <> \"O\")"),
                 {{QStringLiteral("C"), Variant(code)}});
    }
    // 2. The semaphore is held by the step.
    // 3. The row as the base holds it; a new one starts at zero totals.
    QString cycle;
    bool avecVisa = false;
    {
        auto q = lire(QStringLiteral("SELECT BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1, CYC_CODE FROM BALANCE "
                                     "WHERE CPT_CODE = :C"));
        if (q->Eof()) {
            const auto it = c.Cycles.find(code);
            executer(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, "
                                    "BAL_CRE_NP1, BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV) VALUES "
                                    "(:C, :CATEG, :CYC, 0, 0, 0, 0, 0, 0, 0, 0)"),
                     {{QStringLiteral("C"), Variant(code)},
                      {QStringLiteral("CATEG"), Variant(QString(CategorieCompte(code)))},
                      {QStringLiteral("CYC"), Variant(it == c.Cycles.end() ? QString() : it->second)}});
        } else {
            avecVisa = !(q->Fields()[0]->AsString() == QStringLiteral("N") && q->Fields()[1]->AsString().trimmed().isEmpty()
                         && q->Fields()[2]->AsString() == QStringLiteral("N")
                         && q->Fields()[3]->AsString().trimmed().isEmpty());
            cycle = q->Fields()[4]->AsString();
        }
    }
    // 4.
    if (b.ECR_DEBIT == Currency() && b.ECR_CREDIT == Currency())
        return;
    // 5.
    if (code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('7')) || code.startsWith(QLatin1Char('8')))
        FResultatChange = true;
    const TDateTime DateEcr = b.DATE_ECRITURE;
    const bool revisionApres = c.DateRevision > c.FinN;
    const bool revisionEnCours = c.DateRevision >= c.DebutN && c.DateRevision != c.FinN;
    auto devalider = [&](const QString& Cycle, bool Np1) {
        const QString s = Np1 ? QStringLiteral("_NP1") : QString();
        executer(QStringLiteral("UPDATE CYCLE_VAL_SURV SET CYC_CODE_SURV%1 = \"\", CYC_CODE_VAL%1 = \"\" WHERE CYC_CODE = :CYC").arg(s),
                 {{QStringLiteral("CYC"), Variant(Cycle)}});
    };
    // 6. Visas (the synchroniser's movements always reset those they invalidate).
    if (avecVisa) {
        const TDateTime coupure = revisionEnCours && !revisionApres ? c.DateRevision : c.FinN;
        if (DateEcr <= coupure || DateInvalide(DateEcr) || DateInvalide(coupure)) {
            executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"N\", COL_CODE_REV = \"\", COL_CODE_SUP = \"\" WHERE CPT_CODE = :C"),
                     {{QStringLiteral("C"), Variant(code)}});
            devalider(cycle, false);
        }
        if (revisionApres && DateEcr <= c.DateRevision && !(DateEcr <= c.FinN && !EstCompteBilan(code))
            && !b.IGNORER_RAZ_VISAS_REV_NP1) {
            executer(QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", COL_CODE_SUP_NP1 = \"\" "
                                    "WHERE CPT_CODE = :C"),
                     {{QStringLiteral("C"), Variant(code)}});
            devalider(cycle, true);
        }
        if (revisionApres && DateEcr <= c.FinN && (EstCompteCharge(code) || EstCompteProduit(code))
            && !b.IGNORER_RAZ_VISAS_REV_NP1) {
            KWEBdd::ExecuterSQL(&base, QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                                      "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
            devalider(c.CycleCompte12, true);
        }
    }
    // 7. Totals: the movement added where the base holds them.
    auto ajouter = [&](const QString& Suffixe) {
        executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N%1 = IIF(BAL_DEB_N%1 IS NULL, 0, BAL_DEB_N%1) + :D, BAL_CRE_N%1 = "
                                "IIF(BAL_CRE_N%1 IS NULL, 0, BAL_CRE_N%1) + :CR WHERE CPT_CODE = :C")
                     .arg(Suffixe),
                 {{QStringLiteral("D"), Variant(b.ECR_DEBIT)},
                  {QStringLiteral("CR"), Variant(b.ECR_CREDIT)},
                  {QStringLiteral("C"), Variant(code)}});
    };
    const bool apresN = DateInvalide(DateEcr) || DateEcr > c.FinN;
    ajouter(apresN ? QStringLiteral("P1") : QString());
    const bool revisionSuit = !revisionApres || apresN;
    if (revisionApres && !apresN) {
        auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT PAR_INIT_ECR_SIMU FROM PARAMETRE"));
        const bool simu = !q->Eof() && q->Fields()[0]->AsBoolean();
        q.reset();
        if (!simu && KWEBdd::ExisteClause(&base, QStringLiteral("ECRITURE"), QStringLiteral("WHERE (ECR_REF LIKE \"SIMU_*\")")))
            KWEBdd::ExecuterSQL(&base, QStringLiteral("UPDATE PARAMETRE SET PAR_INIT_ECR_SIMU = TRUE"));
    }
    if (revisionSuit && (c.DateRevision > c.DebutN || DateInvalide(c.DateRevision) || DateInvalide(c.DebutN)))
        ajouter((!DateInvalide(DateEcr) && DateEcr <= c.DateRevision) ? QStringLiteral("_REV") : QStringLiteral("P1_REV"));
    // 9. The online copy, as the module's upkeep mirrors it.
    if (!b.IGNORER_SYNCHRO_MYSQL && c.Publie) {
        const auto it = c.Cycles.find(code);
        DataModuleBDDCompta()->MAJBalanceMySQL(code, cycle.isEmpty() && it != c.Cycles.end() ? it->second : cycle,
                                               CategorieCompte(code), b.ECR_DEBIT, b.ECR_CREDIT, DateEcr);
    }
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
    // The block stays open until the run's end (TerminerRevision): the review rows follow the
    // dossier's commit, or its rollback.
    FDataBaseRevision = CreerBaseSynchroRevision();
    TKWEDataBase* revision = FDataBaseRevision.get();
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
        requetes.clear();
        TerminerRevision(false);
        throw;
    }
}

void TSynchroniserEcritureLocale::TerminerRevision(bool Valider)
{
    if (!FDataBaseRevision)
        return;
    std::unique_ptr<TKWEDataBase> revision = std::move(FDataBaseRevision);
    if (Valider) {
        revision->FinBlocTransactionnel();
        return;
    }
    try {
        revision->AnnulerBlocTransactionnel();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : annulation de la base de révision : ")
                         + QString::fromUtf8(e.what()));
    }
}
