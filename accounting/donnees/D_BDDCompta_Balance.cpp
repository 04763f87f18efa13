// Balance upkeep: each movement added to its account's BALANCE row under the dossier semaphore,
// with the review visas it invalidates, and mirrored on the online copy by statements that add
// the movement to what the copy holds; the rebuild of the whole table from the period balances.
// Codes reach statements only as literals of the data layer or as bound values.
#include "accounting/donnees/D_BDDCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_TableMemBalArc.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "forms/F_Attente.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include <QHash>
#include <functional>
#include <QSet>

namespace {

const QString KSemaphoreBalance = QStringLiteral("MAJBALANCE");
// The eight totals of a row.
const QString KColonnesTotaux[8] = {
    QStringLiteral("BAL_DEB_N"),     QStringLiteral("BAL_CRE_N"),     QStringLiteral("BAL_DEB_NP1"),
    QStringLiteral("BAL_CRE_NP1"),   QStringLiteral("BAL_DEB_N_REV"), QStringLiteral("BAL_CRE_N_REV"),
    QStringLiteral("BAL_DEB_NP1_REV"), QStringLiteral("BAL_CRE_NP1_REV")};

constexpr int KDelaiSemaphore = 100;
constexpr int KEssaisSemaphore = 20;

QString LitteralTexte(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

bool DateInvalide(TDateTime Date) { return Date <= TDateTime(0); }

// Releases the balance semaphore when it goes out of scope, unless already released.
class TGardeSemaphoreBalance {
public:
    explicit TGardeSemaphoreBalance(QString Valeur, QString Base = QString())
        : FValeur(std::move(Valeur)), FBase(std::move(Base))
    {
    }
    ~TGardeSemaphoreBalance() { Liberer(); }
    TGardeSemaphoreBalance(const TGardeSemaphoreBalance&) = delete;
    TGardeSemaphoreBalance& operator=(const TGardeSemaphoreBalance&) = delete;
    void Liberer()
    {
        if (!FTenu)
            return;
        FTenu = false;
        try {
            Semaphore()->DesactiverSemaphore(KSemaphoreBalance, FValeur, FBase);
        } catch (...) {
        }
    }

private:
    QString FValeur, FBase;
    bool FTenu = true;
};

bool EnEdition(const TDataSet& t) { return t.State() == dsEdit || t.State() == dsInsert; }

// Travail on a row of T; a row another workstation changed or took away since T read it
// (TKWEDALException when it is put in edit) is looked for again once, after a refresh of T.
void ReessayerApresRafraichissement(TKWETable& T, const std::function<void()>& Travail)
{
    for (int essai = 1;; ++essai) {
        try {
            Travail();
            return;
        } catch (const TKWEDALException&) {
            if (EnEdition(T))
                T.Cancel();
            if (essai == 2)
                throw;
            KWEBdd::RafraichirTables({&T});
        } catch (...) {
            if (EnEdition(T))
                T.Cancel();
            throw;
        }
    }
}

}   // namespace

void TDataModuleBDDCompta::MAJBalance(const QString& CptCode, Currency Debit, Currency Credit, TDateTime DateEcr,
                                      bool IgnorerSynchroMySQL, bool IgnorerRazVisasNp1, bool ActiverCompte,
                                      bool RazVisasRevCompte)
{
    // 1. The account marked used, before the semaphore is taken.
    if (ActiverCompte) {
        TKWETable& comptes = *FTableCOMPTE;
        if (!comptes.Active())
            comptes.Open();
        ReessayerApresRafraichissement(comptes, [&] {
            if (!comptes.FindKey({Variant(CptCode)}, true))
                throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(CptCode));
            TField* actif = comptes.FieldByName(QStringLiteral("CPT_ACT"));
            if (actif->AsString() != QStringLiteral("O")) {
                KWEBdd::EditerEnreg(comptes);
                actif->SetAsString(QStringLiteral("O"));
                comptes.Post();
            }
        });
    }

    // 2. The dossier semaphore; a workstation that holds it throughout leaves the balance as it is.
    // It is taken, like the review visas' statements below are run, through the connection the
    // balance table is bound to: a synchronisation run lends the table its own connection, whose
    // transaction holds the base.
    const QString collaborateur = CodeCollaborateurEnCours();
    const QString baseBalance = FTableBALANCEBrute->DataBase() ? FTableBALANCEBrute->DataBase()->DatabaseName()
                                                                 : QStringLiteral("DB_D_COMPTA");
    ExigerSemaphoreBalance(QStringLiteral("Mise à jour de la balance du compte \"%1\"").arg(CptCode), collaborateur, baseBalance);
    TGardeSemaphoreBalance garde(collaborateur, baseBalance);
    TKWETable& balance = *FTableBALANCEBrute;
    ReessayerApresRafraichissement(balance, [&] {
        // 3. The row as the base holds it now: a row another workstation made is looked for again
        // after a refresh, and putting the row in edit reads its stored totals again.
        if (!balance.Active())
            balance.Open();
        bool creee = false;
        if (!balance.FindKey({Variant(CptCode)}, true)) {
            KWEBdd::AjouterEnreg(balance, -1);
            balance.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(CptCode);
            // A new row starts at zero totals (a base without column defaults would leave them
            // null, which the next opening takes for a damaged balance).
            for (const QString& c : KColonnesTotaux)
                balance.FieldByName(c)->SetAsCurrency(Currency());
            balance.ForcerOrdreSynchrone = true;
            try {
                balance.Post();
                balance.ForcerOrdreSynchrone = false;
                creee = true;
            } catch (const Exception& e) {
                balance.ForcerOrdreSynchrone = false;
                if (EnEdition(balance))
                    balance.Cancel();
                const QString message = e.Message();
                balance.Refresh();
                if (!balance.FindKey({Variant(CptCode)}))
                    throw EGestion(message);
            }
            if (creee) {
                KWEBdd::EditerEnreg(balance);
                balance.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(CategorieCompte(CptCode)));
                balance.FieldByName(QStringLiteral("CYC_CODE"))->SetAsString(TrouverCycle(CptCode));
            }
        }

        // 4.
        if (Debit != Currency() || Credit != Currency()) {
            // 5.
            if (CptCode.startsWith(QLatin1Char('6')) || CptCode.startsWith(QLatin1Char('7'))
                || CptCode.startsWith(QLatin1Char('8'))) {
                CacheResultatExercice().ResultatAJour = false;
                ResultatAJour = false;
            }
            if (!EnEdition(balance))
                KWEBdd::EditerEnreg(balance);
            const TDateTime finN = DateFinExerciceEnCours();
            // The review date read once for the movement (each test of it would read the parameter
            // row again).
            const TDateTime dateRevision = DateRevision();
            const bool revisionApres = dateRevision > finN;
            const bool revisionEnCours = dateRevision >= DateDebutExerciceEnCours() && dateRevision != finN;
            auto champ = [&](const QString& Nom) { return balance.FieldByName(Nom); };
            // 6. Visas.
            if (RazVisasRevCompte) {
                const bool sansVisa = champ(QStringLiteral("BAL_REV"))->AsString() == QStringLiteral("N")
                                      && champ(QStringLiteral("COL_CODE_SUP"))->AsString().trimmed().isEmpty()
                                      && champ(QStringLiteral("BAL_REV_NP1"))->AsString() == QStringLiteral("N")
                                      && champ(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().trimmed().isEmpty();
                if (!sansVisa) {
                    const QString cycle = champ(QStringLiteral("CYC_CODE"))->AsString();
                    const TDateTime coupure = revisionEnCours && !revisionApres ? dateRevision : finN;
                    if (DateEcr <= coupure || DateInvalide(DateEcr) || DateInvalide(coupure)) {
                        champ(QStringLiteral("BAL_REV"))->SetAsString(QStringLiteral("N"));
                        champ(QStringLiteral("COL_CODE_REV"))->SetAsString(QString());
                        champ(QStringLiteral("COL_CODE_SUP"))->SetAsString(QString());
                        DevaliderDesurvaliderCycle(cycle, false);
                    }
                    if (revisionApres && DateEcr <= dateRevision && !(DateEcr <= finN && !EstCompteBilan(CptCode))
                        && !IgnorerRazVisasNp1) {
                        champ(QStringLiteral("BAL_REV_NP1"))->SetAsString(QStringLiteral("N"));
                        champ(QStringLiteral("COL_CODE_REV_NP1"))->SetAsString(QString());
                        champ(QStringLiteral("COL_CODE_SUP_NP1"))->SetAsString(QString());
                        DevaliderDesurvaliderCycle(cycle, true);
                    }
                    if (revisionApres && DateEcr <= finN && (EstCompteCharge(CptCode) || EstCompteProduit(CptCode))
                        && !IgnorerRazVisasNp1) {
                        KWEBdd::ExecuterSQL(baseBalance,
                                            QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                                           "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
                        DevaliderDesurvaliderCycle(RecupererCycleCompte12(), true);
                    }
                }
            }
            // 7. Totals.
            auto ajouter = [&](const QString& Nom, Currency Montant) {
                if (Montant == Currency())
                    return;
                TField* f = champ(Nom);
                f->SetAsCurrency(f->AsCurrency() + Montant);
            };
            const bool apresN = DateInvalide(DateEcr) || DateEcr > finN;
            const QString suffixe = apresN ? QStringLiteral("P1") : QString();
            ajouter(QStringLiteral("BAL_DEB_N") + suffixe, Debit);
            ajouter(QStringLiteral("BAL_CRE_N") + suffixe, Credit);
            const bool revisionSuit = !revisionApres || apresN;
            if (revisionApres && !apresN) {
                TKWETable& parametre = *FTablePARAMETRE;
                if (!parametre.Active())
                    parametre.Open();
                TField* simu = parametre.FieldByName(QStringLiteral("PAR_INIT_ECR_SIMU"));
                if (!simu->AsBoolean() && ExisteEcritureSimulation()) {
                    KWEBdd::EditerEnreg(parametre);
                    simu->SetAsBoolean(true);
                    parametre.Post();
                }
            }
            if (revisionSuit
                && (dateRevision > DateDebutExerciceEnCours() || DateInvalide(dateRevision)
                    || DateInvalide(DateDebutExerciceEnCours()))) {
                const QString suffixeRev =
                    (!DateInvalide(DateEcr) && DateEcr <= dateRevision) ? QStringLiteral("_REV") : QStringLiteral("P1_REV");
                ajouter(QStringLiteral("BAL_DEB_N") + suffixeRev, Debit);
                ajouter(QStringLiteral("BAL_CRE_N") + suffixeRev, Credit);
            }
        }
        // 8.
        if (EnEdition(balance))
            balance.Post();
    });
    RafraichirTableauAccueil = true;
    garde.Liberer();

    // 9. The online copy.
    if (!IgnorerSynchroMySQL && DossierPublieWeb(false)) {
        TField* categ = balance.FieldByName(QStringLiteral("CPT_CATEG"));
        QString categorie = categ->AsString().trimmed();
        if (categorie.size() != 1) {
            categorie = QString(CategorieCompte(CptCode));
            KWEBdd::EditerEnreg(balance);
            categ->SetAsString(categorie);
            balance.Post();
        }
        MAJBalanceMySQL(CptCode, balance.FieldByName(QStringLiteral("CYC_CODE"))->AsString(), categorie.at(0), Debit,
                        Credit, DateEcr);
    }
}

void TDataModuleBDDCompta::MAJBalanceMySQL(const QString& CptCode, const QString& CycCode, QChar CptCateg, Currency Debit,
                                           Currency Credit, TDateTime DateEcr)
{
    TKWEDataBase& copie = *FMySQLDataBaseDB_D_COMPTA;
    const QString suffixe = (DateInvalide(DateEcr) || DateEcr > DateFinExerciceEnCours()) ? QStringLiteral("P1") : QString();
    const QString code = LitteralTexte(CptCode);
    const QString debit = KWEValSQL::Monnaie(Debit), credit = KWEValSQL::Monnaie(Credit);
    const QString activer = QStringLiteral("update compte set cpt_act = \"O\" where (cpt_code = %1)").arg(code);
    // The movement added where the copy holds it: two processes never lose each other's. The pair
    // that a new row's INSERT left empty counts as zero.
    const QString ajout = QStringLiteral("UPDATE BALANCE SET BAL_DEB_N%1 = COALESCE(BAL_DEB_N%1, 0) + %2, "
                                         "BAL_CRE_N%1 = COALESCE(BAL_CRE_N%1, 0) + %3 WHERE (CPT_CODE = %4)")
                              .arg(suffixe, debit, credit, code);
    ExecuterDansBlocTransactionnel(copie, [&] {
        auto q = KWEBdd::CreerRequete(&copie,
                                      QStringLiteral("select compte.cpt_act, balance.cpt_code from compte right join balance "
                                                     "on compte.cpt_code = balance.cpt_code where balance.cpt_code = %1")
                                          .arg(code));
        const bool ligne = !q->Eof();
        const bool actif = ligne && q->FieldByName(QStringLiteral("cpt_act"))->AsString().toUpper() == QStringLiteral("O");
        q.reset();
        if (!ligne) {
            bool inseree = true;
            try {
                KWEBdd::ExecuterSQL(&copie, QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N%1, "
                                                           "BAL_CRE_N%1) VALUES(%2, %3, %4, %5, %6)")
                                                .arg(suffixe, code, LitteralTexte(QString(CptCateg)),
                                                     LitteralTexte(CycCode), debit, credit));
            } catch (const Exception&) {
                // Another process made the row meanwhile: the movement is added to it.
                inseree = false;
            }
            if (!inseree)
                KWEBdd::ExecuterSQL(&copie, ajout);
            KWEBdd::ExecuterSQL(&copie, activer);
        } else if (Debit != Currency() || Credit != Currency()) {
            if (!actif)
                KWEBdd::ExecuterSQL(&copie, activer);
            KWEBdd::ExecuterSQL(&copie, ajout);
        }
    });
}

void TDataModuleBDDCompta::ExigerSemaphoreBalance(const QString& Objet, const QString& Collaborateur, const QString& Base)
{
    const TPriseSemaphore prise =
        Semaphore()->PrendreSemaphore(KSemaphoreBalance, Collaborateur, KDelaiSemaphore, KEssaisSemaphore, Base);
    if (!prise.Pris && !prise.Erreur.isEmpty())
        throw EGestion(QStringLiteral("%1 impossible : le sémaphore de la balance ne peut pas être pris (%2) !").arg(Objet, prise.Erreur));
    if (!prise.Pris)
        throw EGestion(QStringLiteral("%1 impossible : la balance est en cours de mise à jour sur un autre poste !").arg(Objet));
}

TContexteMouvementBalance TDataModuleBDDCompta::ContexteMouvementBalance()
{
    TContexteMouvementBalance c;
    c.Collaborateur = CodeCollaborateurEnCours();
    c.DebutN = DateDebutExerciceEnCours();
    c.FinN = DateFinExerciceEnCours();
    c.DateRevision = DateRevision();
    c.CycleCompte12 = RecupererCycleCompte12();
    c.Publie = DossierPublieWeb(false);
    return c;
}

bool TDataModuleBDDCompta::AjouterMouvementBalance(TKWEDataBase& Base, const TContexteMouvementBalance& c,
                                                   const TMouvementBalance& b,
                                                   std::map<QString, std::unique_ptr<TKWERequeteRepetee>>& Requetes)
{
    // MAJBalance's rules by statements on Base: each movement is added to the totals the base holds.
    TKWEDataBase& base = Base;
    const QString& code = b.CptCode;
    bool resultatChange = false;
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
    if (b.ActiverCompte) {
        if (lire(QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE = :C"))->Eof())
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(code));
        executer(QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\" WHERE CPT_CODE = :C AND (CPT_ACT IS NULL OR CPT_ACT <> \"O\")"),
                 {{QStringLiteral("C"), Variant(code)}});
    }
    // 2. The semaphore is held by the caller.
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
    if (b.Debit == Currency() && b.Credit == Currency())
        return false;
    // 5.
    if (code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('7')) || code.startsWith(QLatin1Char('8')))
        resultatChange = true;
    const TDateTime DateEcr = b.DateEcr;
    const bool revisionApres = c.DateRevision > c.FinN;
    const bool revisionEnCours = c.DateRevision >= c.DebutN && c.DateRevision != c.FinN;
    auto devalider = [&](const QString& Cycle, bool Np1) {
        const QString s = Np1 ? QStringLiteral("_NP1") : QString();
        executer(QStringLiteral("UPDATE CYCLE_VAL_SURV SET CYC_CODE_SURV%1 = \"\", CYC_CODE_VAL%1 = \"\" WHERE CYC_CODE = :CYC").arg(s),
                 {{QStringLiteral("CYC"), Variant(Cycle)}});
    };
    // 6. Visas.
    if (b.RazVisasRevCompte && avecVisa) {
        const TDateTime coupure = revisionEnCours && !revisionApres ? c.DateRevision : c.FinN;
        if (DateEcr <= coupure || DateInvalide(DateEcr) || DateInvalide(coupure)) {
            executer(QStringLiteral("UPDATE BALANCE SET BAL_REV = \"N\", COL_CODE_REV = \"\", COL_CODE_SUP = \"\" WHERE CPT_CODE = :C"),
                     {{QStringLiteral("C"), Variant(code)}});
            devalider(cycle, false);
        }
        if (revisionApres && DateEcr <= c.DateRevision && !(DateEcr <= c.FinN && !EstCompteBilan(code))
            && !b.IgnorerRazVisasNp1) {
            executer(QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", COL_CODE_SUP_NP1 = \"\" "
                                    "WHERE CPT_CODE = :C"),
                     {{QStringLiteral("C"), Variant(code)}});
            devalider(cycle, true);
        }
        if (revisionApres && DateEcr <= c.FinN && (EstCompteCharge(code) || EstCompteProduit(code))
            && !b.IgnorerRazVisasNp1) {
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
                 {{QStringLiteral("D"), Variant(b.Debit)},
                  {QStringLiteral("CR"), Variant(b.Credit)},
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
    if (!b.IgnorerSynchroMySQL && c.Publie) {
        const auto it = c.Cycles.find(code);
        DataModuleBDDCompta()->MAJBalanceMySQL(code, cycle.isEmpty() && it != c.Cycles.end() ? it->second : cycle,
                                               CategorieCompte(code), b.Debit, b.Credit, DateEcr);
    }
    return resultatChange;
}

void TDataModuleBDDCompta::MarquerBalanceARecalculer()
{
    try {
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("La balance n'a pas pu être marquée à recalculer : %1").arg(QString::fromUtf8(e.what())));
    }
}

void TDataModuleBDDCompta::ActualiserBalance() { KWEBdd::RafraichirTables({FTableBALANCE.get()}); }

// ---- The balance shown ----

void TDataModuleBDDCompta::CreerChampsBALANCE()
{
    TKWETable& t = *FTableBALANCE;
    auto ajouter = [&](std::unique_ptr<TField> f, const QString& Nom, TFieldKind Genre = fkData) {
        f->SetFieldName(Nom);
        f->SetFieldKind(Genre);
        TField* ajoute = t.Fields().Add(std::move(f));
        ajoute->SetVisible(false);
        return ajoute;
    };
    auto texte = [&](const QString& Nom, int Taille) { return ajouter(std::make_unique<TStringField>(Taille), Nom); };
    auto monnaie = [&](const QString& Nom, TFieldKind Genre = fkData) {
        return ajouter(std::make_unique<TCurrencyField>(), Nom, Genre);
    };
    auto calcule = [&](const QString& Nom) { return monnaie(Nom, fkCalculated); };
    auto recherche = [&](std::unique_ptr<TField> f, const QString& Nom, const QString& Resultat) {
        TField* r = ajouter(std::move(f), Nom, fkLookup);
        r->SetKeyFields(QStringLiteral("CPT_CODE"));
        r->SetLookupDataSet(FTableCOMPTE.get());
        r->SetLookupKeyFields(QStringLiteral("CPT_CODE"));
        r->SetLookupResultField(Resultat);
        return r;
    };
    TField* code = texte(QStringLiteral("CPT_CODE"), 13);
    code->SetVisible(true);
    code->SetDisplayLabel(QStringLiteral("N° de compte"));
    TField* libelle = recherche(std::make_unique<TStringField>(30), QStringLiteral("CPT_LIB"), QStringLiteral("CPT_LIB"));
    libelle->SetVisible(true);
    libelle->SetDisplayLabel(QStringLiteral("Libellé"));
    texte(QStringLiteral("BAL_REV"), 1);
    recherche(std::make_unique<TBooleanField>(), QStringLiteral("CPT_COL"), QStringLiteral("CPT_COL"));
    texte(QStringLiteral("CPT_CATEG"), 1);
    texte(QStringLiteral("CYC_CODE"), 1);
    for (const char* n : {"BAL_DEB_N", "BAL_CRE_N", "BAL_DEB_NP1", "BAL_CRE_NP1"})
        monnaie(QString::fromLatin1(n));
    for (int i = 1; i <= 4; ++i) {
        calcule(QStringLiteral("BAL_DEB_NM%1").arg(i));
        calcule(QStringLiteral("BAL_CRE_NM%1").arg(i));
    }
    calcule(QStringLiteral("BAL_SOLDE_N"));
    calcule(QStringLiteral("BAL_SOLDE_NP1"));
    for (int i = 1; i <= 4; ++i)
        calcule(QStringLiteral("BAL_SOLDE_NM%1").arg(i));
    for (const char* n : {"BAL_DEB_N_REV", "BAL_CRE_N_REV", "BAL_DEB_NP1_REV", "BAL_CRE_NP1_REV"})
        monnaie(QString::fromLatin1(n));
    for (int i = 1; i <= 4; ++i) {
        calcule(QStringLiteral("BAL_DEB_NM%1_REV").arg(i));
        calcule(QStringLiteral("BAL_CRE_NM%1_REV").arg(i));
    }
    calcule(QStringLiteral("BAL_SOLDE_N_REV"));
    calcule(QStringLiteral("BAL_SOLDE_NP1_REV"));
    for (int i = 1; i <= 4; ++i)
        calcule(QStringLiteral("BAL_SOLDE_NM%1_REV").arg(i));
    texte(QStringLiteral("COL_CODE_SUP"), 10);
    texte(QStringLiteral("BAL_REV_NP1"), 1);
    texte(QStringLiteral("COL_CODE_SUP_NP1"), 10);
    t.OnCalcFields = [this](TDataSet& DataSet) { TableBALANCECalcFields(DataSet); };
}

void TDataModuleBDDCompta::TableBALANCECalcFields(TDataSet& DataSet)
{
    auto champ = [&](const QString& Nom) { return DataSet.FieldByName(Nom); };
    for (const QString& s : {QStringLiteral("N"), QStringLiteral("NP1"), QStringLiteral("N_REV"), QStringLiteral("NP1_REV")})
        champ(QStringLiteral("BAL_SOLDE_") + s)
            ->SetAsCurrency(champ(QStringLiteral("BAL_DEB_") + s)->AsCurrency() - champ(QStringLiteral("BAL_CRE_") + s)->AsCurrency());
    const TAnteriorite a = FBalanceAnterieure->AnterioriteCompte(champ(QStringLiteral("CPT_CODE"))->AsString());
    for (int i = 1; i <= 4; ++i) {
        const TAnneeAnterieure& annee = a[std::size_t(i)];
        champ(QStringLiteral("BAL_DEB_NM%1").arg(i))->SetAsCurrency(annee.BAL_DEB);
        champ(QStringLiteral("BAL_CRE_NM%1").arg(i))->SetAsCurrency(annee.BAL_CRE);
        champ(QStringLiteral("BAL_SOLDE_NM%1").arg(i))->SetAsCurrency(annee.BAL_SOLDE);
        champ(QStringLiteral("BAL_DEB_NM%1_REV").arg(i))->SetAsCurrency(annee.BAL_DEB_REV);
        champ(QStringLiteral("BAL_CRE_NM%1_REV").arg(i))->SetAsCurrency(annee.BAL_CRE_REV);
        champ(QStringLiteral("BAL_SOLDE_NM%1_REV").arg(i))->SetAsCurrency(annee.BAL_SOLDE_REV);
    }
}

// ---- Rebuild ----

namespace {


// The pending de-revisions of an account (COMPTE_DEREVISE).
struct TDerevision {
    bool N = false, NP1 = false;
};

// The rows the rebuild writes, each on a statement prepared once and bound row by row: a row
// found gets its category and totals, a row added gets them with its code, and the review visas
// of a de-revised account are reset.
class TEcritureBalance {
public:
    explicit TEcritureBalance(TKWEDataBase& Base)
    {
        QString affectations, colonnes, valeurs;
        for (const QString& c : KColonnesTotaux) {
            affectations += QStringLiteral(", %1 = :%1").arg(c);
            colonnes += QStringLiteral(", ") + c;
            valeurs += QStringLiteral(", :") + c;
        }
        FModification = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("UPDATE BALANCE SET CPT_CATEG = :CPT_CATEG%1 WHERE (CPT_CODE = :CPT_CODE)").arg(affectations));
        FCategorie = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("UPDATE BALANCE SET CPT_CATEG = :CPT_CATEG WHERE (CPT_CODE = :CPT_CODE)"));
        FAjout = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG%1) VALUES (:CPT_CODE, :CPT_CATEG%2)")
                      .arg(colonnes, valeurs));
        FRevN = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("UPDATE BALANCE SET BAL_REV = \"N\", COL_CODE_REV = \"\", COL_CODE_SUP = \"\" "
                                 "WHERE (CPT_CODE = :CPT_CODE)"));
        FRevNP1 = std::make_unique<TKWERequeteRepetee>(
            Base, QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", COL_CODE_SUP_NP1 = \"\" "
                                 "WHERE (CPT_CODE = :CPT_CODE)"));
        auto lire = [&](const QString& Sql, const std::function<void(TKWEQuery&)>& Ligne) {
            auto q = KWEBdd::CreerRequete(&Base, Sql);
            for (q->First(); !q->Eof(); q->Next())
                Ligne(*q);
        };
        lire(QStringLiteral("SELECT CPT_CODE FROM BALANCE"),
             [&](TKWEQuery& q) { FLignes.insert(q.Fields()[0]->AsString()); });
        lire(QStringLiteral("SELECT CPT_CODE, CD_N, CD_NP1 FROM COMPTE_DEREVISE"), [&](TKWEQuery& q) {
            FDerevisions.insert(q.Fields()[0]->AsString(), {q.Fields()[1]->AsBoolean(), q.Fields()[2]->AsBoolean()});
        });
    }

    // The account's row with its category and, when given, its eight totals (a new row without
    // totals gets zeros); the undone reviews applied.
    void Ecrire(const QString& CptCode, const Currency* Totaux)
    {
        const bool existe = FLignes.contains(CptCode);
        TKWERequeteRepetee& r = !existe ? *FAjout : Totaux ? *FModification : *FCategorie;
        r.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(CptCode);
        r.ParamByName(QStringLiteral("CPT_CATEG")).SetAsString(QString(CategorieCompte(CptCode)));
        if (Totaux || !existe)
            for (int i = 0; i < 8; ++i)
                r.ParamByName(KColonnesTotaux[i]).SetAsCurrency(Totaux ? Totaux[i] : Currency());
        r.Executer();
        FLignes.insert(CptCode);
        const auto d = FDerevisions.constFind(CptCode);
        if (d == FDerevisions.constEnd())
            return;
        for (const auto& [actif, requete] : {std::pair{d->N, FRevN.get()}, std::pair{d->NP1, FRevNP1.get()}})
            if (actif) {
                requete->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(CptCode);
                requete->Executer();
            }
    }

private:
    std::unique_ptr<TKWERequeteRepetee> FModification, FCategorie, FAjout, FRevN, FRevNP1;
    QSet<QString> FLignes;
    QHash<QString, TDerevision> FDerevisions;
};

// Takes the balance semaphore as MAJBalance does; EGestion when another workstation holds it.
std::unique_ptr<TGardeSemaphoreBalance> PrendreSemaphoreBalance(const QString& Collaborateur)
{
    const TPriseSemaphore prise = Semaphore()->PrendreSemaphore(KSemaphoreBalance, Collaborateur, KDelaiSemaphore, KEssaisSemaphore);
    if (!prise.Pris && !prise.Erreur.isEmpty())
        throw EGestion(QStringLiteral("Le sémaphore de la balance ne peut pas être pris (%1) !").arg(prise.Erreur));
    if (!prise.Pris)
        throw EGestion(QStringLiteral("La balance est en cours de mise à jour sur un autre poste !"));
    return std::make_unique<TGardeSemaphoreBalance>(Collaborateur);
}

}   // namespace

void TDataModuleBDDCompta::CreerBalance()
{
    FAttenteCreerBalance->SetTexte(QStringLiteral("Création de la balance..."));
    FAttenteCreerBalance->SetValeurMax(0);
    FAttenteCreerBalance->SetPosition(0);
    FAttenteCreerBalance->Executer();
    RafraichirTableauAccueil = true;
    ResultatAJour = false;
    CacheResultatExercice().ResultatAJour = false;
}

void TDataModuleBDDCompta::AttenteCreerBalanceSurTraitement(QObject* Sender)
{
    std::unique_ptr<TTableMemBalArc> periodes;
    try {
        ExecuterCreationBalance(qobject_cast<TAttente*>(Sender), periodes);
    } catch (const Exception& e) {
        // The semaphore is already released (its guard went with the failed step); the builder's
        // result goes before the message.
        periodes.reset();
        throw EGestion(QStringLiteral("Erreur lors de la création de la balance !\r\n\r\n(%1)").arg(e.Message()));
    }
}

void TDataModuleBDDCompta::ExecuterCreationBalance(TAttente* Attente, std::unique_ptr<TTableMemBalArc>& Periodes)
{
    auto texte = [&](const QString& Texte) {
        if (Attente)
            Attente->SetTexte(Texte);
    };
    TKWEDataBase& base = *FDatabaseD_COMPTA;
    const QString collaborateur = CodeCollaborateurEnCours();
    auto etape = [&](const char* Nom) {
        // A long rebuild shows the other workstations that its holder is alive.
        if (qstrcmp(Nom, "Semaphore") != 0)
            Semaphore()->RenouvelerSemaphore(KSemaphoreBalance);
        if (SurEtapeCreerBalance)
            SurEtapeCreerBalance(QString::fromLatin1(Nom));
    };

    // The semaphore, then one transaction of the dossier base, from before the period balances
    // are computed until the new totals are committed: a movement another workstation posts
    // meanwhile waits and is added to the rebuilt totals, and a rebuild interrupted anywhere
    // leaves the balance as it was (the opening that asked for it asks again).
    auto garde = PrendreSemaphoreBalance(collaborateur);
    etape("Semaphore");
    QSet<QString> utilises;
    {
        TTransactionBase transaction(base);
        etape("Transaction");

        // 1.
        if (FTableCOMPTE_DEREVISE->Active())
            KWEBdd::RafraichirTables({FTableCOMPTE_DEREVISE.get()});

        // 2. The period balances: N, N+1, and the review's two periods when the review date is
        // in N or after it.
        const std::shared_ptr<IConstructeurBalancePeriodes> constructeur = ConstructeurBalancePeriodes();
        if (!constructeur)
            throw EGestion(QStringLiteral("Aucun calcul de la balance par périodes n'est disponible !"));
        TParametresBalancePeriodes parametres;
        parametres.IgnorerBalanceArchiveeSurN = true;
        parametres.ForcerCalculBalance = true;
        parametres.SimulANouveauNp1 = false;
        parametres.MonnaieBal = QLatin1Char('N');
        parametres.CollectifsG = false;
        parametres.CollectifsCF = false;
        parametres.DetailCF = true;
        FourchettesParDefaut(parametres.Fourchettes);
        const TDateTime debutN = DateDebutExerciceEnCours(), finN = DateFinExerciceEnCours();
        const TDateTime dateRevision = DateRevision();
        parametres.Periodes[0] = TPeriode(debutN, finN);
        parametres.Periodes[1] = TPeriode(finN + 1, IncMonth(finN + 1, 24));
        if (dateRevision >= debutN && !DateInvalide(dateRevision)) {
            parametres.Periodes[2] = TPeriode(EstRevisionApresExercice() ? finN + 1 : debutN, dateRevision);
            parametres.Periodes[3] = TPeriode(dateRevision + 1, IncMonth(dateRevision + 1, 24));
        }
        Periodes = constructeur->Construire(parametres);
        if (!Periodes)
            throw EGestion(QStringLiteral("Aucun calcul de la balance par périodes n'est disponible !"));
        etape("Calcul");

        // 3. Every row marked not confirmed, its totals zeroed.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 0, BAL_CRE_N = 0, BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, "
                                           "BAL_DEB_N_REV = 0, BAL_CRE_N_REV = 0, BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0, "
                                           "CPT_CATEG = \" \""),
                            true);
        etape("RemiseAZero");

        // 4. The rows of the accounts of the chart.
        ExecuterDansBlocTransactionnel(base, [&] {
            QSet<QString> comptes;
            {
                auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT CPT_CODE FROM COMPTE"));
                for (q->First(); !q->Eof(); q->Next())
                    comptes.insert(q->Fields()[0]->AsString());
            }
            TEcritureBalance ecriture(base);
            for (int i = 0; i < Periodes->Count(); ++i) {
                const QString code = Periodes->Get(i);
                if (!comptes.contains(code))
                    continue;
                Tracer(QStringLiteral("DataModuleBDDCompta.CreerBalance"), code);
                utilises.insert(code);
                const TPerDC p = Periodes->LPerDC(i);
                const Currency totaux[8] = {p[0].Debit, p[0].Credit, p[1].Debit, p[1].Credit,
                                            p[2].Debit, p[2].Credit, p[3].Debit, p[3].Credit};
                ecriture.Ecrire(code, totaux);
            }
        });
        etape("Totaux");

        // 5.
        Periodes.reset();

        // 6. The accounts of the archives and of the history keep a row; the rows left
        // unconfirmed go.
        texte(QStringLiteral("Activation des comptes"));
        for (const QString& table : {QStringLiteral("ARCHIVAGE"), QStringLiteral("HISTO_LIGNE_ECRITURE")}) {
            ExecuterDansBlocTransactionnel(base, [&] {
                QStringList codes;
                {
                    auto q = KWEBdd::CreerRequete(
                        &base, QStringLiteral("SELECT DISTINCT(%1.CPT_CODE) FROM %1 LEFT JOIN BALANCE ON %1.CPT_CODE = "
                                              "BALANCE.CPT_CODE WHERE ((BALANCE.CPT_CODE IS NULL) OR (BALANCE.CPT_CATEG = \" \"))")
                                   .arg(table));
                    for (q->First(); !q->Eof(); q->Next())
                        codes.append(q->Fields()[0]->AsString());
                }
                TEcritureBalance ecriture(base);
                for (const QString& code : codes) {
                    if (code.trimmed().isEmpty())
                        continue;
                    Tracer(QStringLiteral("DataModuleBDDCompta.CreerBalance.AjouterComptesActif"), code);
                    ecriture.Ecrire(code, nullptr);
                    utilises.insert(code);
                }
            });
        }
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM BALANCE WHERE (CPT_CATEG = \" \")"),
                            true);
        etape("ComptesActifs");
        transaction.Valider();
    }
    etape("Validee");
    garde.reset();

    // 7. A dossier with simulation entries and pending de-revisions of N.
    TKWETable& parametre = *FTablePARAMETRE;
    if (!parametre.Active())
        parametre.Open();
    TField* simu = parametre.FieldByName(QStringLiteral("PAR_INIT_ECR_SIMU"));
    if (!simu->AsBoolean() && ExisteEcritureSimulation()) {
        auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT CPT_CODE FROM COMPTE_DEREVISE WHERE CD_N = TRUE"));
        if (!q->Eof()) {
            KWEBdd::EditerEnreg(parametre);
            simu->SetAsBoolean(true);
            parametre.Post();
        }
    }

    // 8.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM COMPTE_DEREVISE"));
    if (FTableCOMPTE_DEREVISE->Active())
        KWEBdd::RafraichirTables({FTableCOMPTE_DEREVISE.get()});

    // 9. The used accounts marked active.
    ExecuterDansBlocTransactionnel(base, [&] {
        auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT CPT_CODE, CPT_ACT FROM COMPTE"));
        if (Attente) {
            Attente->SetValeurMax(q->RecordCount());
            Attente->SetPosition(0);
        }
        TKWERequeteRepetee activer(base, QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\" WHERE (CPT_CODE = :CPT_CODE)"));
        for (q->First(); !q->Eof(); q->Next()) {
            const QString code = q->Fields()[0]->AsString();
            if (q->Fields()[1]->AsString() != QStringLiteral("O") && utilises.remove(code)) {
                activer.ParamByName(QStringLiteral("CPT_CODE")).SetAsString(code);
                activer.Executer();
            }
            if (Attente)
                Attente->SetPosition(Attente->Position() + 1);
        }
    });
    if (Attente)
        Attente->SetValeurMax(0);

    // 10.
    texte(QStringLiteral("Classement par cycle..."));
    MAJCycleBalance();
    KWEBdd::RafraichirTables({FTableCOMPTE.get()});
}

// ---- Previous years ----

namespace {

class TEnregAnteriorite : public TObject {
public:
    TAnteriorite Anteriorite{};
};

}   // namespace

TBalanceAnterieure::TBalanceAnterieure() : TStringList(true) { SetSorted(true); }

TBalanceAnterieure::~TBalanceAnterieure() { ToutSupprimer(); }

void TBalanceAnterieure::ToutSupprimer() { Clear(); }

TAnteriorite TBalanceAnterieure::AnterioriteCompte(const QString& CptCode)
{
    int index = 0;
    if (!Find(CptCode, index))
        index = Charger(CptCode);
    return static_cast<TEnregAnteriorite*>(Objects(index))->Anteriorite;
}

int TBalanceAnterieure::Charger(const QString& CptCode)
{
    auto enreg = std::make_unique<TEnregAnteriorite>();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    TKWETable& archives = *m->TableARCHIVAGE();
    if (m->NbAnneesAnterieures >= 1 && !archives.Active())
        archives.Open();
    const QChar monnaieN = MonnaieExerciceEnCours();
    for (int i = 1; i <= 4 && m->NbAnneesAnterieures >= i; ++i) {
        const QChar monnaie = MonnaieExercice(i);
        auto lire = [&](const TMoisAnneeJour& Date, Currency& Debit, Currency& Credit, Currency& Solde) {
            if (!archives.FindKey({Variant(int(Date.Mois)), Variant(int(Date.Annee)), Variant(CptCode)}))
                return;
            Debit = archives.FieldByName(QStringLiteral("ARC_DEB_CUM"))->AsCurrency();
            Credit = archives.FieldByName(QStringLiteral("ARC_CRE_CUM"))->AsCurrency();
            if (monnaie != monnaieN) {
                Debit = ConvertirMonnaie(monnaieN, Debit);
                Credit = ConvertirMonnaie(monnaieN, Credit);
            }
            Solde = Debit - Credit;
        };
        TAnneeAnterieure& a = enreg->Anteriorite[std::size_t(i)];
        lire(m->LNMoins(i), a.BAL_DEB, a.BAL_CRE, a.BAL_SOLDE);
        lire(m->LNMoinsRev(i), a.BAL_DEB_REV, a.BAL_CRE_REV, a.BAL_SOLDE_REV);
    }
    return AddObject(CptCode, enreg.release());
}
