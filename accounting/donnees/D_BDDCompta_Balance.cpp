// Balance upkeep: each movement added to its account's BALANCE row under the dossier semaphore,
// with the review visas it invalidates, and mirrored on the online copy by statements that add
// the movement to what the copy holds. Codes reach statements only as literals of the data layer.
#include "accounting/donnees/D_BDDCompta.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

namespace {

const QString KSemaphoreBalance = QStringLiteral("MAJBALANCE");
constexpr int KDelaiSemaphore = 100;
constexpr int KEssaisSemaphore = 20;

QString LitteralTexte(const QString& Valeur) { return KWEValSQLJet::Dialecte().Texte(Valeur); }

bool DateInvalide(TDateTime Date) { return Date <= TDateTime(0); }

// Releases the balance semaphore when it goes out of scope, unless already released.
class TGardeSemaphoreBalance {
public:
    explicit TGardeSemaphoreBalance(QString Valeur) : FValeur(std::move(Valeur)) {}
    ~TGardeSemaphoreBalance() { Liberer(); }
    TGardeSemaphoreBalance(const TGardeSemaphoreBalance&) = delete;
    TGardeSemaphoreBalance& operator=(const TGardeSemaphoreBalance&) = delete;
    void Liberer()
    {
        if (!FTenu)
            return;
        FTenu = false;
        try {
            Semaphore()->DesactiverSemaphore(KSemaphoreBalance, FValeur);
        } catch (...) {
        }
    }

private:
    QString FValeur;
    bool FTenu = true;
};

bool EnEdition(const TDataSet& t) { return t.State() == dsEdit || t.State() == dsInsert; }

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
        if (!comptes.FindKey({Variant(CptCode)}, true))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(CptCode));
        TField* actif = comptes.FieldByName(QStringLiteral("CPT_ACT"));
        if (actif->AsString() != QStringLiteral("O")) {
            KWEBdd::EditerEnreg(comptes);
            actif->SetAsString(QStringLiteral("O"));
            comptes.Post();
        }
    }

    // 2. The dossier semaphore; a workstation that holds it throughout leaves the balance as it is.
    const QString collaborateur = CodeCollaborateurEnCours();
    if (!Semaphore()->ActiverSemaphore(KSemaphoreBalance, collaborateur, KDelaiSemaphore, KEssaisSemaphore))
        throw EGestion(QStringLiteral("Mise à jour de la balance du compte \"%1\" impossible : la balance est en cours de "
                                      "mise à jour sur un autre poste !")
                           .arg(CptCode));
    TGardeSemaphoreBalance garde(collaborateur);
    TKWETable& balance = *FTableBALANCEBrute;
    try {
        // 3. The row as the base holds it now: a row another workstation made is looked for again
        // after a refresh, and putting the row in edit reads its stored totals again.
        if (!balance.Active())
            balance.Open();
        bool creee = false;
        if (!balance.FindKey({Variant(CptCode)}, true)) {
            KWEBdd::AjouterEnreg(balance, -1);
            balance.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(CptCode);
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
            const TDateTime dateRevision = DateRevision();
            const bool revisionApres = EstRevisionApresExercice();
            auto champ = [&](const QString& Nom) { return balance.FieldByName(Nom); };
            // 6. Visas.
            if (RazVisasRevCompte) {
                const bool sansVisa = champ(QStringLiteral("BAL_REV"))->AsString() == QStringLiteral("N")
                                      && champ(QStringLiteral("COL_CODE_SUP"))->AsString().trimmed().isEmpty()
                                      && champ(QStringLiteral("BAL_REV_NP1"))->AsString() == QStringLiteral("N")
                                      && champ(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().trimmed().isEmpty();
                if (!sansVisa) {
                    const QString cycle = champ(QStringLiteral("CYC_CODE"))->AsString();
                    const TDateTime coupure = EstRevisionEnCours() && !revisionApres ? dateRevision : finN;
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
                        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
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
    } catch (...) {
        if (EnEdition(balance))
            balance.Cancel();
        throw;
    }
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
    // The movement added where the copy holds it: two processes never lose each other's.
    const QString ajout = QStringLiteral("UPDATE BALANCE SET BAL_DEB_N%1 = BAL_DEB_N%1 + %2, BAL_CRE_N%1 = BAL_CRE_N%1 + %3 "
                                         "WHERE (CPT_CODE = %4)")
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

void TDataModuleBDDCompta::ActualiserBalance() { KWEBdd::RafraichirTables({FTableBALANCE.get()}); }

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
    if (!archives.Active())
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
