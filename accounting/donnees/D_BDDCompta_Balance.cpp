// Balance upkeep: each movement added to its account's BALANCE row under the dossier semaphore,
// with the review visas it invalidates, and mirrored on the online copy by statements that add
// the movement to what the copy holds (or, for a caller that sends the copy after its commit,
// by copying the committed rows); the rebuild of the whole table from the period balances.
// Codes reach statements only as literals of the data layer or as bound values.
#include "accounting/donnees/D_BDDCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "data/noyau/U_TourEcritureBase.h"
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
#include "data/mysql/U_KWEMoteurMySQL.h"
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
#include <algorithm>
#include <functional>
#include <QSet>
#include <set>

namespace {

const QString KSemaphoreBalance = QStringLiteral("MAJBALANCE");
// The server's number of an insert refused by a row of the same key.
constexpr unsigned KCleEnDouble = 1062;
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
    explicit TGardeSemaphoreBalance(QString Valeur, QString Base = QString(), bool Tenu = true)
        : FValeur(std::move(Valeur)), FBase(std::move(Base)), FTenu(Tenu)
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

// Whether a row's visas are all clear: N not reviewed nor supervised, N+1 the same.
bool SansVisa(const QString& Rev, const QString& Sup, const QString& RevNP1, const QString& SupNP1)
{
    return Rev == QStringLiteral("N") && Sup.trimmed().isEmpty() && RevNP1 == QStringLiteral("N") && SupNP1.trimmed().isEmpty();
}

bool EstCompteResultat(const QString& CptCode)
{
    return CptCode.startsWith(QLatin1Char('6')) || CptCode.startsWith(QLatin1Char('7')) || CptCode.startsWith(QLatin1Char('8'));
}

// ---- A movement on the module's tables ----

// The account marked used (CPT_ACT "O").
void MarquerCompteUtilise(TKWETable& Comptes, const QString& CptCode)
{
    if (!Comptes.Active())
        Comptes.Open();
    ReessayerApresRafraichissement(Comptes, [&] {
        if (!Comptes.FindKey({Variant(CptCode)}, true))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(CptCode));
        TField* actif = Comptes.FieldByName(QStringLiteral("CPT_ACT"));
        if (actif->AsString() != QStringLiteral("O")) {
            // On a server the row is written in the balance semaphore's turn (whose holders
            // activate accounts too), kept until the transaction ends: another workstation's
            // entry holding the row while it waits for the semaphore would otherwise wait for
            // this one, and this one for it.
            if (TKWEDataBase* base = Comptes.DataBase())
                Semaphore()->AttendreTourServeur(KSemaphoreBalance, base->DatabaseName());
            // Put in edit, the row is read again: another workstation may have marked it already
            // (its row then stays unlocked by this transaction).
            KWEBdd::EditerEnreg(Comptes);
            if (actif->AsString() == QStringLiteral("O")) {
                Comptes.Cancel();
                return;
            }
            actif->SetAsString(QStringLiteral("O"));
            Comptes.Post();
        }
    });
}

// The account's row as the base holds it now, current in Balance: a row another workstation
// made is looked for again after a refresh, and putting the row in edit reads its stored totals
// again. A missing row is made with zero totals (a base without column defaults would leave them
// null, which the next opening takes for a damaged balance), then its category and cycle.
void LireOuCreerLigneBalance(TDataModuleBDDCompta& Dm, TKWETable& Balance, const QString& CptCode)
{
    if (!Balance.Active())
        Balance.Open();
    if (Balance.FindKey({Variant(CptCode)}, true))
        return;
    KWEBdd::AjouterEnreg(Balance, -1);
    Balance.FieldByName(QStringLiteral("CPT_CODE"))->SetAsString(CptCode);
    for (const QString& c : KColonnesTotaux)
        Balance.FieldByName(c)->SetAsCurrency(Currency());
    Balance.ForcerOrdreSynchrone = true;
    try {
        Balance.Post();
        Balance.ForcerOrdreSynchrone = false;
    } catch (const Exception& e) {
        Balance.ForcerOrdreSynchrone = false;
        if (EnEdition(Balance))
            Balance.Cancel();
        const QString message = e.Message();
        Balance.Refresh();
        if (!Balance.FindKey({Variant(CptCode)}))
            throw EGestion(message);
        return;
    }
    KWEBdd::EditerEnreg(Balance);
    Balance.FieldByName(QStringLiteral("CPT_CATEG"))->SetAsString(QString(CategorieCompte(CptCode)));
    Balance.FieldByName(QStringLiteral("CYC_CODE"))->SetAsString(Dm.TrouverCycle(CptCode));
}

// The visas the movement invalidates reset on the current row, with the validations of its cycle
// (and those of the accounts 12).
void RazVisasLigne(TDataModuleBDDCompta& Dm, TKWETable& Balance, const QString& BaseBalance, const TEffetMouvementBalance& Effet)
{
    if (!Effet.RazVisasN && !Effet.RazVisasNP1 && !Effet.RazVisasComptes12)
        return;
    auto champ = [&](const QString& Nom) { return Balance.FieldByName(Nom); };
    if (SansVisa(champ(QStringLiteral("BAL_REV"))->AsString(), champ(QStringLiteral("COL_CODE_SUP"))->AsString(),
                 champ(QStringLiteral("BAL_REV_NP1"))->AsString(), champ(QStringLiteral("COL_CODE_SUP_NP1"))->AsString()))
        return;
    const QString cycle = champ(QStringLiteral("CYC_CODE"))->AsString();
    for (const bool np1 : {false, true}) {
        if (!(np1 ? Effet.RazVisasNP1 : Effet.RazVisasN))
            continue;
        const QString s = np1 ? QStringLiteral("_NP1") : QString();
        champ(QStringLiteral("BAL_REV") + s)->SetAsString(QStringLiteral("N"));
        champ(QStringLiteral("COL_CODE_REV") + s)->SetAsString(QString());
        champ(QStringLiteral("COL_CODE_SUP") + s)->SetAsString(QString());
        Dm.DevaliderDesurvaliderCycle(cycle, np1);
    }
    if (Effet.RazVisasComptes12) {
        KWEBdd::ExecuterSQL(BaseBalance, QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                                        "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
        Dm.DevaliderDesurvaliderCycle(Dm.RecupererCycleCompte12(), true);
    }
}

// The movement's amounts added to the current row's totals (a zero amount leaves its column).
void AjouterTotauxLigne(TKWETable& Balance, const TMouvementBalance& M, const TEffetMouvementBalance& Effet)
{
    auto ajouter = [&](const QString& Nom, Currency Montant) {
        if (Montant == Currency())
            return;
        TField* f = Balance.FieldByName(Nom);
        f->SetAsCurrency(f->AsCurrency() + Montant);
    };
    auto ajouterPaire = [&](const QString& Suffixe) {
        ajouter(QStringLiteral("BAL_DEB_N") + Suffixe, M.Debit);
        ajouter(QStringLiteral("BAL_CRE_N") + Suffixe, M.Credit);
    };
    ajouterPaire(Effet.SuffixeTotaux);
    if (!Effet.SuffixeRevision.isEmpty())
        ajouterPaire(Effet.SuffixeRevision);
}

// PAR_INIT_ECR_SIMU set when the dossier holds simulation entries.
void NoterEcrituresSimulation(TDataModuleBDDCompta& Dm)
{
    TKWETable& Parametre = *Dm.TablePARAMETRE();
    if (!Parametre.Active())
        Parametre.Open();
    TField* simu = Parametre.FieldByName(QStringLiteral("PAR_INIT_ECR_SIMU"));
    if (!simu->AsBoolean() && Dm.EcrituresSimulation()) {
        KWEBdd::EditerEnreg(Parametre);
        simu->SetAsBoolean(true);
        Parametre.Post();
    }
}

// A movement of some amount applied to the current row by the review rules.
void AppliquerMouvementLigne(TDataModuleBDDCompta& Dm, TKWETable& Balance, const QString& BaseBalance, const TMouvementBalance& M)
{
    // The review date read once for the movement (each test of it would read the parameter row
    // again).
    const TEffetMouvementBalance effet = EffetMouvementBalance(M, DateDebutExerciceEnCours(), DateFinExerciceEnCours(), DateRevision());
    if (effet.ResultatChange) {
        CacheResultatExercice().ResultatAJour = false;
        Dm.ResultatAJour = false;
    }
    if (!EnEdition(Balance))
        KWEBdd::EditerEnreg(Balance);
    RazVisasLigne(Dm, Balance, BaseBalance, effet);
    AjouterTotauxLigne(Balance, M, effet);
    if (effet.VerifierSimulation)
        NoterEcrituresSimulation(Dm);
}

// The movement mirrored on the online copy, with the row's cycle and category (a category that
// is not one character is computed and written first).
void CopierLigneEnLigne(TDataModuleBDDCompta& Dm, TKWETable& Balance, const TMouvementBalance& M)
{
    TField* categ = Balance.FieldByName(QStringLiteral("CPT_CATEG"));
    QString categorie = categ->AsString().trimmed();
    if (categorie.size() != 1) {
        categorie = QString(CategorieCompte(M.CptCode));
        KWEBdd::EditerEnreg(Balance);
        categ->SetAsString(categorie);
        Balance.Post();
    }
    Dm.MAJBalanceMySQL(M.CptCode, Balance.FieldByName(QStringLiteral("CYC_CODE"))->AsString(), categorie.at(0), M.Debit,
                       M.Credit, M.DateEcr);
}

}   // namespace

TEffetMouvementBalance EffetMouvementBalance(const TMouvementBalance& M, TDateTime DebutN, TDateTime FinN,
                                             TDateTime DateRevision)
{
    TEffetMouvementBalance e;
    e.Montant = M.Debit != Currency() || M.Credit != Currency();
    if (!e.Montant)
        return e;
    const QString& code = M.CptCode;
    const TDateTime date = M.DateEcr;
    e.ResultatChange = EstCompteResultat(code);
    const bool revisionApres = DateRevision > FinN;
    const bool revisionEnCours = DateRevision >= DebutN && DateRevision != FinN;
    if (M.RazVisasRevCompte) {
        const TDateTime coupure = revisionEnCours && !revisionApres ? DateRevision : FinN;
        e.RazVisasN = date <= coupure || DateInvalide(date) || DateInvalide(coupure);
        e.RazVisasNP1 = revisionApres && date <= DateRevision && !(date <= FinN && !EstCompteBilan(code)) && !M.IgnorerRazVisasNp1;
        e.RazVisasComptes12 =
            revisionApres && date <= FinN && (EstCompteCharge(code) || EstCompteProduit(code)) && !M.IgnorerRazVisasNp1;
    }
    const bool apresN = DateInvalide(date) || date > FinN;
    e.SuffixeTotaux = apresN ? QStringLiteral("P1") : QString();
    e.VerifierSimulation = revisionApres && !apresN;
    // The review totals follow, unless the review is after N and the movement of N.
    const bool revisionSuit = !revisionApres || apresN;
    if (revisionSuit && (DateRevision > DebutN || DateInvalide(DateRevision) || DateInvalide(DebutN)))
        e.SuffixeRevision = (!DateInvalide(date) && date <= DateRevision) ? QStringLiteral("_REV") : QStringLiteral("P1_REV");
    return e;
}

bool TDataModuleBDDCompta::EcrituresSimulation()
{
    if (FSimulationRetenue && FSansSimulation)
        return false;
    const bool simulation = ExisteEcritureSimulation();
    FSansSimulation = FSimulationRetenue && !simulation;
    return simulation;
}

void TDataModuleBDDCompta::MarquerCompteUtilise(const QString& CptCode) { ::MarquerCompteUtilise(*FTableCOMPTE, CptCode); }

void TDataModuleBDDCompta::MAJBalance(const TMouvementBalance& M)
{
    // Alone (outside a writer's block) the update takes the writers' turn of the dossier, so that
    // it waits for a synchronisation holding the file behind the waiting window.
    std::shared_ptr<void> tour;
    if (TKWEDataBase* base = FTableBALANCEBrute->DataBase()) {
        const TTourEcritureBase::TObjet objet(QStringLiteral("Mise à jour de la balance du compte \"%1\"").arg(M.CptCode));
        tour = TTourEcritureBase::Prendre(*base);
    }
    // The account marked used before the semaphore is taken.
    if (M.ActiverCompte)
        ::MarquerCompteUtilise(*FTableCOMPTE, M.CptCode);
    // The dossier semaphore; a workstation that holds it throughout leaves the balance as it is.
    // It is taken, like the review visas' statements are run, through the connection the
    // balance table is bound to: a synchronisation run lends the table its own connection, whose
    // transaction holds the base.
    const QString collaborateur = CodeCollaborateurEnCours();
    const QString baseBalance = FTableBALANCEBrute->DataBase() ? FTableBALANCEBrute->DataBase()->DatabaseName()
                                                                 : QStringLiteral("DB_D_COMPTA");
    // A caller that holds it on the dossier's connection (a line stored under it) has it taken
    // already.
    const bool tenu = M.SemaphoreBalanceTenu && baseBalance.compare(QStringLiteral("DB_D_COMPTA"), Qt::CaseInsensitive) == 0;
    if (!tenu)
        ExigerSemaphoreBalance(QStringLiteral("Mise à jour de la balance du compte \"%1\"").arg(M.CptCode), collaborateur,
                               baseBalance);
    TGardeSemaphoreBalance garde(collaborateur, baseBalance, !tenu);
    TKWETable& balance = *FTableBALANCEBrute;
    ReessayerApresRafraichissement(balance, [&] {
        LireOuCreerLigneBalance(*this, balance, M.CptCode);
        if (M.Debit != Currency() || M.Credit != Currency())
            AppliquerMouvementLigne(*this, balance, baseBalance, M);
        if (EnEdition(balance))
            balance.Post();
    });
    RafraichirTableauAccueil = true;
    garde.Liberer();

    if (!M.IgnorerSynchroMySQL && DossierPublieWeb(false)) {
        try {
            CopierLigneEnLigne(*this, balance, M);
        } catch (const EBalanceEnLigneRefusee&) {
            throw;
        } catch (const std::exception& e) {
            throw EBalanceEnLigneRefusee(QString::fromUtf8(e.what()));
        }
    }
}

// ---- The online copy ----

namespace {

constexpr int KCodesParListe = 200;

// Each slice of Codes (at most KCodesParListe) handed to Travail as a list of literals, for an IN.
void ParListes(const QStringList& Codes, const std::function<void(const QString&)>& Travail)
{
    for (qsizetype i = 0; i < Codes.size(); i += KCodesParListe) {
        QStringList litteraux;
        for (const QString& c : Codes.mid(i, KCodesParListe))
            litteraux << LitteralTexte(c);
        Travail(litteraux.join(QStringLiteral(", ")));
    }
}

// The pairs of totals of the online copy a line moves, with its sums.
struct TPaireEnLigne {
    QString Suffixe;
    Currency Debit, Credit;
};
std::vector<TPaireEnLigne> PairesEnLigne(const TLigneBalanceEnLigne& L)
{
    std::vector<TPaireEnLigne> p;
    if (L.N)
        p.push_back({QString(), L.DebitN, L.CreditN});
    if (L.NP1)
        p.push_back({QStringLiteral("P1"), L.DebitNP1, L.CreditNP1});
    return p;
}

// The lines of one account made one (their sums added), in the order of their first line.
std::vector<TLigneBalanceEnLigne> LignesParCompte(const std::vector<TLigneBalanceEnLigne>& Lignes)
{
    std::vector<TLigneBalanceEnLigne> comptes;
    QHash<QString, size_t> rang;
    for (const TLigneBalanceEnLigne& l : Lignes) {
        const QString cle = l.CptCode.toUpper();
        const auto it = rang.constFind(cle);
        if (it == rang.constEnd()) {
            rang.insert(cle, comptes.size());
            comptes.push_back(l);
            continue;
        }
        TLigneBalanceEnLigne& c = comptes[*it];
        c.DebitN = c.DebitN + l.DebitN;
        c.CreditN = c.CreditN + l.CreditN;
        c.DebitNP1 = c.DebitNP1 + l.DebitNP1;
        c.CreditNP1 = c.CreditNP1 + l.CreditNP1;
        c.N = c.N || l.N;
        c.NP1 = c.NP1 || l.NP1;
        c.Mouvemente = c.Mouvemente || l.Mouvemente;
    }
    return comptes;
}

// The line's sums added where the copy holds them: two processes never lose each other's. A pair
// a row's INSERT left empty counts as zero. The statement of each set of pairs is prepared once
// (Requetes), its sums and code bound.
void AjouterEnLigne(TKWEDataBase& Copie, const TLigneBalanceEnLigne& L, TRequetesBalance& Requetes)
{
    const std::vector<TPaireEnLigne> paires = PairesEnLigne(L);
    if (paires.empty())
        return;
    QStringList affectations;
    for (const TPaireEnLigne& p : paires)
        affectations << QStringLiteral("BAL_DEB_N%1 = COALESCE(BAL_DEB_N%1, 0) + :DEB%1, BAL_CRE_N%1 = COALESCE(BAL_CRE_N%1, 0) + :CRE%1")
                            .arg(p.Suffixe);
    const QString texte = QStringLiteral("UPDATE BALANCE SET %1 WHERE (CPT_CODE = :CPT)").arg(affectations.join(QStringLiteral(", ")));
    std::unique_ptr<TKWERequeteRepetee>& q = Requetes[texte];
    if (!q)
        q = std::make_unique<TKWERequeteRepetee>(Copie, texte);
    for (const TPaireEnLigne& p : paires) {
        q->ParamByName(QStringLiteral("DEB") + p.Suffixe).SetAsCurrency(p.Debit);
        q->ParamByName(QStringLiteral("CRE") + p.Suffixe).SetAsCurrency(p.Credit);
    }
    q->ParamByName(QStringLiteral("CPT")).SetAsString(L.CptCode);
    q->Executer();
}

// The line's row made on the copy with its sums; false when another process made it meanwhile.
bool InsererEnLigne(TKWEDataBase& Copie, const TLigneBalanceEnLigne& L)
{
    QString colonnes, valeurs;
    for (const TPaireEnLigne& p : PairesEnLigne(L)) {
        colonnes += QStringLiteral(", BAL_DEB_N%1, BAL_CRE_N%1").arg(p.Suffixe);
        valeurs += QStringLiteral(", %1, %2").arg(KWEValSQL::Monnaie(p.Debit), KWEValSQL::Monnaie(p.Credit));
    }
    try {
        KWEBdd::ExecuterSQL(&Copie, QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE%1) VALUES(%2, %3, %4%5)")
                                        .arg(colonnes, LitteralTexte(L.CptCode), LitteralTexte(QString(L.CptCateg)),
                                             LitteralTexte(L.CycCode), valeurs));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

}   // namespace

void TDataModuleBDDCompta::MAJBalanceMySQL(const QString& CptCode, const QString& CycCode, QChar CptCateg, Currency Debit,
                                           Currency Credit, TDateTime DateEcr)
{
    TLigneBalanceEnLigne l;
    l.CptCode = CptCode;
    l.CycCode = CycCode;
    l.CptCateg = CptCateg;
    if (DateInvalide(DateEcr) || DateEcr > DateFinExerciceEnCours()) {
        l.NP1 = true;
        l.DebitNP1 = Debit;
        l.CreditNP1 = Credit;
    } else {
        l.N = true;
        l.DebitN = Debit;
        l.CreditN = Credit;
    }
    l.Mouvemente = Debit != Currency() || Credit != Currency();
    if (FBalancesEnLigneRetenues) {
        FBalancesEnLigneRetenues->push_back(std::move(l));
        return;
    }
    MAJBalancesMySQL({l});
}

void TDataModuleBDDCompta::MAJBalancesMySQL(const std::vector<TLigneBalanceEnLigne>& LignesRecues)
{
    if (LignesRecues.empty())
        return;
    // One row of the copy per account: a second line of an account never inserts its row again.
    const std::vector<TLigneBalanceEnLigne> Lignes = LignesParCompte(LignesRecues);
    TKWEDataBase& copie = *FMySQLDataBaseDB_D_COMPTA;
    TRequetesBalance requetes;
    QStringList codes;
    for (const TLigneBalanceEnLigne& l : Lignes)
        codes << l.CptCode;
    ExecuterDansBlocTransactionnel(copie, [&] {
        // The rows the copy holds, and whether their account is active.
        QHash<QString, bool> actifs;
        ParListes(codes, [&](const QString& Liste) {
            auto q = KWEBdd::CreerRequete(&copie, QStringLiteral("select compte.cpt_act, balance.cpt_code from compte right join "
                                                                 "balance on compte.cpt_code = balance.cpt_code where "
                                                                 "balance.cpt_code in (%1)")
                                                      .arg(Liste));
            for (q->First(); !q->Eof(); q->Next())
                actifs.insert(q->FieldByName(QStringLiteral("cpt_code"))->AsString().toUpper(),
                              q->FieldByName(QStringLiteral("cpt_act"))->AsString().toUpper() == QStringLiteral("O"));
        });
        QStringList activer;
        for (const TLigneBalanceEnLigne& l : Lignes) {
            const auto ligne = actifs.constFind(l.CptCode.toUpper());
            if (ligne == actifs.constEnd()) {
                if (!InsererEnLigne(copie, l))
                    AjouterEnLigne(copie, l, requetes);
                activer << l.CptCode;
            } else if (l.Mouvemente) {
                if (!*ligne)
                    activer << l.CptCode;
                AjouterEnLigne(copie, l, requetes);
            }
        }
        ParListes(activer, [&](const QString& Liste) {
            KWEBdd::ExecuterSQL(&copie, QStringLiteral("update compte set cpt_act = \"O\" where cpt_code in (%1)").arg(Liste));
        });
    });
}

void TDataModuleBDDCompta::RazVisasComptes(TKWEDataBase& Base, const QStringList& Comptes, bool EstNp1)
{
    const QString s = EstNp1 ? QStringLiteral("_NP1") : QString();
    ParListes(Comptes, [&](const QString& Liste) {
        KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE BALANCE SET BAL_REV%1 = \"N\", COL_CODE_REV%1 = \"\", COL_CODE_SUP%1 = \"\" "
                                                  "WHERE CPT_CODE IN (%2)")
                                       .arg(s, Liste));
    });
}

void TDataModuleBDDCompta::RazVisasComptes12(TKWEDataBase& Base)
{
    KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                              "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
}

void TDataModuleBDDCompta::DevaliderDesurvaliderCycle(TKWEDataBase& Base, const QString& Cycle, bool EstNp1,
                                                      TRequetesBalance& Requetes)
{
    const QString texte = QStringLiteral("UPDATE CYCLE_VAL_SURV SET CYC_CODE_SURV%1 = \"\", CYC_CODE_VAL%1 = \"\" WHERE "
                                         "CYC_CODE = :CYC")
                              .arg(EstNp1 ? QStringLiteral("_NP1") : QString());
    std::unique_ptr<TKWERequeteRepetee>& q = Requetes[texte];
    if (!q)
        q = std::make_unique<TKWERequeteRepetee>(Base, texte);
    q->ParamByName(QStringLiteral("CYC")).SetAsString(Cycle);
    q->Executer();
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

// ---- Movements by statements ----

namespace {

// The four pairs of totals of a row, by the suffix of their columns.
const QString KSuffixesPaires[4] = {QString(), QStringLiteral("P1"), QStringLiteral("_REV"), QStringLiteral("P1_REV")};

int IndicePaire(const QString& Suffixe)
{
    for (int i = 0; i < 4; ++i)
        if (KSuffixesPaires[i] == Suffixe)
            return i;
    return 0;
}

// An account's row as the movements of one call see it, one after the other, and what they add.
struct TLigneMouvementee {
    QString Code;                                // as its first movement names it
    QString Rev, Sup, RevNP1, SupNP1, Cycle;     // the visas and cycle the row holds now
    bool RazN = false, RazNP1 = false;           // visas a movement reset
    Currency Debit[4], Credit[4];
    bool Paires[4] = {false, false, false, false};
    TLigneBalanceEnLigne EnLigne;
};

// The movements of one call applied by statements: summed per account and pair of totals, the
// visas they reset found by reading each row once and following the movements in their order.
class TMouvementsParInstructions {
public:
    TMouvementsParInstructions(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte, TRequetesBalance& Requetes,
                               std::set<QString>* ComptesEnLigne)
        : FBase(Base), FContexte(Contexte), FRequetes(Requetes), FComptesEnLigne(ComptesEnLigne)
    {
    }

    bool Appliquer(const std::vector<TMouvementBalance>& Mouvements)
    {
        ActiverComptes(Mouvements);
        LireLignes(Mouvements);
        for (const TMouvementBalance& m : Mouvements)
            Suivre(m);
        EcrireVisas();
        EcrireTotaux();
        if (FVerifierSimulation)
            NoterSimulation();
        CopierEnLigne();
        return FResultatChange;
    }

private:
    TLigneMouvementee& Ligne(const QString& Code) { return FLignes[Code.toUpper()]; }

    // A statement prepared once per text in the caller's Requetes, run with Valeurs.
    void Executer(const QString& Sql, const QList<std::pair<QString, Variant>>& Valeurs)
    {
        std::unique_ptr<TKWERequeteRepetee>& requete = FRequetes[Sql];
        if (!requete)
            requete = std::make_unique<TKWERequeteRepetee>(FBase, Sql);
        for (const auto& [nom, valeur] : Valeurs) {
            if (valeur.Type() == TVarType::Currency)
                requete->ParamByName(nom).SetAsCurrency(valeur.ToCurrency());
            else
                requete->ParamByName(nom).SetAsString(valeur.ToString());
        }
        requete->Executer();
    }

    // Each row of a select of BALANCE or COMPTE whose codes are in Codes, by slices.
    void Lire(const QString& Sql, const QStringList& Codes, const std::function<void(TKWEQuery&)>& Rangee)
    {
        ParListes(Codes, [&](const QString& Liste) {
            auto q = KWEBdd::CreerRequete(&FBase, Sql.arg(Liste));
            for (q->First(); !q->Eof(); q->Next())
                Rangee(*q);
        });
    }

    // The accounts marked used; the first movement of an account missing from COMPTE refuses.
    void ActiverComptes(const std::vector<TMouvementBalance>& Mouvements)
    {
        QStringList codes;
        for (const TMouvementBalance& m : Mouvements)
            if (m.ActiverCompte && !codes.contains(m.CptCode))
                codes << m.CptCode;
        if (codes.isEmpty())
            return;
        QSet<QString> trouves;
        Lire(QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE IN (%1)"), codes,
             [&](TKWEQuery& q) { trouves.insert(q.Fields()[0]->AsString().toUpper()); });
        for (const QString& c : codes)
            if (!trouves.contains(c.toUpper()))
                throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(c));
        ParListes(codes, [&](const QString& Liste) {
            KWEBdd::ExecuterSQL(&FBase, QStringLiteral("UPDATE COMPTE SET CPT_ACT = \"O\" WHERE CPT_CODE IN (%1) AND "
                                                       "(CPT_ACT IS NULL OR CPT_ACT <> \"O\")")
                                            .arg(Liste));
        });
    }

    // The rows of the accounts moved, as the base holds them; a missing one is made with zero
    // totals, its category and its cycle, then read as made (visas the base leaves empty are no
    // "N": the movements reset them, as on the module's table).
    void LireLignes(const std::vector<TMouvementBalance>& Mouvements)
    {
        QStringList codes;
        for (const TMouvementBalance& m : Mouvements) {
            TLigneMouvementee& l = Ligne(m.CptCode);
            if (l.Code.isEmpty()) {
                l.Code = m.CptCode;
                codes << m.CptCode;
            }
        }
        const QString lecture = QStringLiteral("SELECT CPT_CODE, BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1, CYC_CODE "
                                               "FROM BALANCE WHERE CPT_CODE IN (%1)");
        QSet<QString> lues;
        auto lireRangee = [&](TKWEQuery& q) {
            TLigneMouvementee& l = Ligne(q.Fields()[0]->AsString());
            l.Rev = q.Fields()[1]->AsString();
            l.Sup = q.Fields()[2]->AsString();
            l.RevNP1 = q.Fields()[3]->AsString();
            l.SupNP1 = q.Fields()[4]->AsString();
            l.Cycle = q.Fields()[5]->AsString();
            lues.insert(q.Fields()[0]->AsString().toUpper());
        };
        Lire(lecture, codes, lireRangee);
        QStringList creees;
        for (const QString& c : codes) {
            if (lues.contains(c.toUpper()))
                continue;
            const auto cycle = FContexte.Cycles.find(c);
            Executer(QStringLiteral("INSERT INTO BALANCE (CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, "
                                    "BAL_CRE_NP1, BAL_DEB_N_REV, BAL_CRE_N_REV, BAL_DEB_NP1_REV, BAL_CRE_NP1_REV) VALUES "
                                    "(:C, :CATEG, :CYC, 0, 0, 0, 0, 0, 0, 0, 0)"),
                     {{QStringLiteral("C"), Variant(c)},
                      {QStringLiteral("CATEG"), Variant(QString(CategorieCompte(c)))},
                      {QStringLiteral("CYC"), Variant(cycle == FContexte.Cycles.end() ? QString() : cycle->second)}});
            creees << c;
        }
        Lire(lecture, creees, lireRangee);
    }

    // One movement followed on its row: the visas it resets, the pairs it adds to, its online share.
    void Suivre(const TMouvementBalance& M)
    {
        TLigneMouvementee& l = Ligne(M.CptCode);
        const bool avecVisa = !SansVisa(l.Rev, l.Sup, l.RevNP1, l.SupNP1);
        const TEffetMouvementBalance e = EffetMouvementBalance(M, FContexte.DebutN, FContexte.FinN, FContexte.DateRevision);
        if (!e.Montant)
            return;
        FResultatChange = FResultatChange || e.ResultatChange;
        FVerifierSimulation = FVerifierSimulation || e.VerifierSimulation;
        if (avecVisa) {
            if (e.RazVisasN) {
                l.Rev = QStringLiteral("N");
                l.Sup.clear();
                l.RazN = true;
                FDevaliderN.insert(l.Cycle);
            }
            if (e.RazVisasNP1) {
                l.RevNP1 = QStringLiteral("N");
                l.SupNP1.clear();
                l.RazNP1 = true;
                FDevaliderNP1.insert(l.Cycle);
            }
            if (e.RazVisasComptes12) {
                FRazComptes12 = true;
                FDevaliderNP1.insert(FContexte.CycleCompte12);
                for (auto& [code, autre] : FLignes)
                    if (code.startsWith(QStringLiteral("12"))) {
                        autre.RevNP1 = QStringLiteral("N");
                        autre.SupNP1.clear();
                    }
            }
        }
        auto ajouter = [&](const QString& Suffixe) {
            const int i = IndicePaire(Suffixe);
            l.Paires[i] = true;
            l.Debit[i] = l.Debit[i] + M.Debit;
            l.Credit[i] = l.Credit[i] + M.Credit;
        };
        ajouter(e.SuffixeTotaux);
        if (!e.SuffixeRevision.isEmpty())
            ajouter(e.SuffixeRevision);
        if (!M.IgnorerSynchroMySQL && FContexte.Publie) {
            TLigneBalanceEnLigne& enLigne = l.EnLigne;
            enLigne.Mouvemente = true;
            if (e.SuffixeTotaux.isEmpty()) {
                enLigne.N = true;
                enLigne.DebitN = enLigne.DebitN + M.Debit;
                enLigne.CreditN = enLigne.CreditN + M.Credit;
            } else {
                enLigne.NP1 = true;
                enLigne.DebitNP1 = enLigne.DebitNP1 + M.Debit;
                enLigne.CreditNP1 = enLigne.CreditNP1 + M.Credit;
            }
        }
    }

    // The visas reset by set statements, then the validations of their cycles.
    void EcrireVisas()
    {
        QStringList razN, razNP1;
        for (const auto& [cle, l] : FLignes) {
            if (l.RazN)
                razN << l.Code;
            if (l.RazNP1)
                razNP1 << l.Code;
        }
        TDataModuleBDDCompta::RazVisasComptes(FBase, razN, false);
        TDataModuleBDDCompta::RazVisasComptes(FBase, razNP1, true);
        if (FRazComptes12)
            TDataModuleBDDCompta::RazVisasComptes12(FBase);
        for (const auto& [cycles, np1] : {std::pair{&FDevaliderN, false}, std::pair{&FDevaliderNP1, true}})
            for (const QString& cycle : *cycles)
                TDataModuleBDDCompta::DevaliderDesurvaliderCycle(FBase, cycle, np1, FRequetes);
    }

    // Each account's sums added where the base holds its totals, by one statement.
    void EcrireTotaux()
    {
        for (const auto& [cle, l] : FLignes) {
            QStringList affectations;
            QList<std::pair<QString, Variant>> valeurs;
            for (int i = 0; i < 4; ++i) {
                if (!l.Paires[i])
                    continue;
                const QString& s = KSuffixesPaires[i];
                affectations << QStringLiteral("BAL_DEB_N%1 = IIF(BAL_DEB_N%1 IS NULL, 0, BAL_DEB_N%1) + :D%1, "
                                               "BAL_CRE_N%1 = IIF(BAL_CRE_N%1 IS NULL, 0, BAL_CRE_N%1) + :C%1")
                                    .arg(s);
                valeurs << std::pair{QStringLiteral("D") + s, Variant(l.Debit[i])}
                        << std::pair{QStringLiteral("C") + s, Variant(l.Credit[i])};
            }
            if (affectations.isEmpty())
                continue;
            valeurs << std::pair{QStringLiteral("CODE"), Variant(l.Code)};
            Executer(QStringLiteral("UPDATE BALANCE SET %1 WHERE CPT_CODE = :CODE").arg(affectations.join(QStringLiteral(", "))),
                     valeurs);
        }
    }

    // PAR_INIT_ECR_SIMU set when the dossier holds simulation entries.
    void NoterSimulation()
    {
        auto q = KWEBdd::CreerRequete(&FBase, QStringLiteral("SELECT PAR_INIT_ECR_SIMU FROM PARAMETRE"));
        const bool simu = !q->Eof() && q->Fields()[0]->AsBoolean();
        q.reset();
        if (!simu && KWEBdd::ExisteClause(&FBase, QStringLiteral("ECRITURE"), QStringLiteral("WHERE (ECR_REF LIKE \"SIMU_*\")")))
            KWEBdd::ExecuterSQL(&FBase, QStringLiteral("UPDATE PARAMETRE SET PAR_INIT_ECR_SIMU = TRUE"));
    }

    // The online copy, as the module's upkeep mirrors it: the row's cycle (else the account's) and
    // category for a row the copy lacks. A caller that copies the rows after its commit is only
    // told the accounts.
    void CopierEnLigne()
    {
        std::vector<TLigneBalanceEnLigne> lignes;
        for (auto& [cle, l] : FLignes) {
            if (!l.EnLigne.Mouvemente)
                continue;
            if (FComptesEnLigne) {
                FComptesEnLigne->insert(l.Code);
                continue;
            }
            const auto cycle = FContexte.Cycles.find(l.Code);
            l.EnLigne.CptCode = l.Code;
            l.EnLigne.CycCode = l.Cycle.isEmpty() && cycle != FContexte.Cycles.end() ? cycle->second : l.Cycle;
            l.EnLigne.CptCateg = CategorieCompte(l.Code);
            lignes.push_back(l.EnLigne);
        }
        if (!lignes.empty())
            DataModuleBDDCompta()->MAJBalancesMySQL(lignes);
    }

    TKWEDataBase& FBase;
    const TContexteMouvementBalance& FContexte;
    TRequetesBalance& FRequetes;
    std::set<QString>* FComptesEnLigne;
    std::map<QString, TLigneMouvementee> FLignes;   // by upper-case code
    std::set<QString> FDevaliderN, FDevaliderNP1;
    bool FRazComptes12 = false, FVerifierSimulation = false, FResultatChange = false;
};

}   // namespace

bool TDataModuleBDDCompta::AjouterMouvementsBalance(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte,
                                                    const std::vector<TMouvementBalance>& Mouvements, TRequetesBalance& Requetes,
                                                    std::set<QString>* ComptesEnLigne)
{
    if (Mouvements.empty())
        return false;
    return TMouvementsParInstructions(Base, Contexte, Requetes, ComptesEnLigne).Appliquer(Mouvements);
}

void TDataModuleBDDCompta::CopierBalancesEnLigne(TKWEDataBase& Dossier, TKWEDataBase& EnLigne, const std::set<QString>& Comptes,
                                                 const std::map<QString, QString>& Cycles)
{
    if (Comptes.empty())
        return;
    QStringList codes;
    for (const QString& c : Comptes)
        codes << c;
    // The copy's rows locked first: a copy of the same accounts by another workstation waits, and
    // then reads the dossier after this one.
    QSet<QString> enLigne;
    ParListes(codes, [&](const QString& Liste) {
        auto q = KWEBdd::CreerRequete(&EnLigne, QStringLiteral("SELECT cpt_code FROM balance WHERE cpt_code IN (%1) FOR UPDATE").arg(Liste));
        for (q->First(); !q->Eof(); q->Next())
            enLigne.insert(q->Fields()[0]->AsString().toUpper());
    });
    struct TLigneDossier {
        QString Code, Categ, Cycle;
        Currency Totaux[4];
    };
    std::vector<TLigneDossier> lignes;
    QSet<QString> lues;
    ParListes(codes, [&](const QString& Liste) {
        auto q = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT CPT_CODE, CPT_CATEG, CYC_CODE, BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, "
                                                               "BAL_CRE_NP1 FROM BALANCE WHERE CPT_CODE IN (%1)")
                                                    .arg(Liste));
        for (q->First(); !q->Eof(); q->Next()) {
            TLigneDossier l{q->Fields()[0]->AsString(), q->Fields()[1]->AsString().trimmed(), q->Fields()[2]->AsString(), {}};
            for (int i = 0; i < 4; ++i)
                l.Totaux[i] = q->Fields()[3 + i]->IsNull() ? Currency() : q->Fields()[3 + i]->AsCurrency();
            lues.insert(l.Code.toUpper());
            lignes.push_back(std::move(l));
        }
    });
    // An account whose row the dossier no longer holds has nothing online either.
    for (const QString& c : codes)
        if (!lues.contains(c.toUpper()) && enLigne.contains(c.toUpper()))
            lignes.push_back({c, QString(), QString(), {}});
    const QString totaux = QStringLiteral("bal_deb_n = :D, bal_cre_n = :C, bal_deb_np1 = :DP1, bal_cre_np1 = :CP1");
    TKWERequeteRepetee modifier(EnLigne, QStringLiteral("UPDATE balance SET %1 WHERE cpt_code = :CODE").arg(totaux));
    std::unique_ptr<TKWERequeteRepetee> inserer;
    QStringList actifs;
    for (const TLigneDossier& l : lignes) {
        TKWERequeteRepetee* q = &modifier;
        if (!enLigne.contains(l.Code.toUpper())) {
            if (!inserer)
                inserer = std::make_unique<TKWERequeteRepetee>(
                    EnLigne, QStringLiteral("INSERT INTO balance (cpt_code, cpt_categ, cyc_code, bal_deb_n, bal_cre_n, bal_deb_np1, "
                                            "bal_cre_np1) VALUES (:CODE, :CATEG, :CYC, :D, :C, :DP1, :CP1)"));
            q = inserer.get();
            const auto cycle = Cycles.find(l.Code);
            q->ParamByName(QStringLiteral("CATEG")).SetAsString(l.Categ.size() == 1 ? l.Categ : QString(CategorieCompte(l.Code)));
            q->ParamByName(QStringLiteral("CYC")).SetAsString(l.Cycle.isEmpty() && cycle != Cycles.end() ? cycle->second : l.Cycle);
        }
        const char* noms[4] = {"D", "C", "DP1", "CP1"};
        auto executer = [&](TKWERequeteRepetee& R, const Currency (&Totaux)[4]) {
            for (int i = 0; i < 4; ++i)
                R.ParamByName(QString::fromLatin1(noms[i])).SetAsCurrency(Totaux[i]);
            R.ParamByName(QStringLiteral("CODE")).SetAsString(l.Code);
            R.Executer();
        };
        try {
            executer(*q, l.Totaux);
        } catch (const EMySQL& e) {
            if (q == &modifier || e.Code() != KCleEnDouble)
                throw;
            // A row nobody had when this one looked (nothing to lock then): another workstation
            // made it since. Locked now, the dossier's totals are read again after its copy.
            const QString code = LitteralTexte(l.Code);
            KWEBdd::CreerRequete(&EnLigne, QStringLiteral("SELECT cpt_code FROM balance WHERE cpt_code = %1 FOR UPDATE").arg(code));
            Currency totaux[4] = {};
            auto r = KWEBdd::CreerRequete(&Dossier, QStringLiteral("SELECT BAL_DEB_N, BAL_CRE_N, BAL_DEB_NP1, BAL_CRE_NP1 FROM BALANCE "
                                                                   "WHERE CPT_CODE = %1")
                                                        .arg(code));
            for (int i = 0; i < 4 && !r->Eof(); ++i)
                totaux[i] = r->Fields()[i]->IsNull() ? Currency() : r->Fields()[i]->AsCurrency();
            executer(modifier, totaux);
        }
        if (lues.contains(l.Code.toUpper()))
            actifs << l.Code;
    }
    ParListes(actifs, [&](const QString& Liste) {
        KWEBdd::ExecuterSQL(&EnLigne, QStringLiteral("update compte set cpt_act = \"O\" where cpt_code in (%1) and "
                                                     "(cpt_act is null or cpt_act <> \"O\")")
                                          .arg(Liste));
    });
}

void TDataModuleBDDCompta::MarquerBalanceARecalculer()
{
    try {
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("La balance n'a pas pu être marquée à recalculer : %1").arg(QString::fromUtf8(e.what())));
    }
}

std::vector<std::pair<QString, QString>> TDataModuleBDDCompta::LignesMouvementsDus(TKWEDataBase& Base)
{
    std::vector<std::pair<QString, QString>> lignes;
    auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT SE_CODE, SE_VAL FROM SEMAPHORE"));
    for (; !q->Eof(); q->Next()) {
        const QString code = q->Fields()[0]->AsString();
        if (code.startsWith(TSemaphore::PrefixeMouvementsDus) && code.contains(QLatin1Char('@')))
            lignes.emplace_back(code, q->Fields()[1]->AsString());
    }
    return lignes;
}

bool TDataModuleBDDCompta::MouvementsDusPerdus(TKWEDataBase& Base)
{
    const auto lignes = LignesMouvementsDus(Base);
    return std::any_of(lignes.begin(), lignes.end(), [](const auto& L) { return TSemaphore::PorteurDisparu(L.first, L.second); });
}

void TDataModuleBDDCompta::SupprimerLignesMouvementsDus(TKWEDataBase& Base)
{
    for (const auto& [code, temps] : LignesMouvementsDus(Base)) {
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"), false);
        q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(code);
        q->ExecSQL();
    }
}

void TDataModuleBDDCompta::ReconstruireBalanceDemandee()
{
    TKWETable& p = *FTablePARAMETRE;
    TField* f = p.FindField(QStringLiteral("PAR_RECALCULER_BALANCE"));
    const bool demandee = f && f->AsString() == QStringLiteral("O");
    bool perdus = false;
    if (!demandee) {
        try {
            perdus = MouvementsDusPerdus(*FDatabaseD_COMPTA);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Les mouvements dus à la balance n'ont pas pu être lus : %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (!demandee && !perdus)
        return;
    CreerBalance();
    // The copy gets the rebuilt totals at once when it is connected; else they stay owed.
    const TRaccordsDossierCompta& raccords = RaccordsDossierCompta();
    if (DossierPublieWeb(false) && FMySQLDataBaseDB_D_COMPTA->Connected() && raccords.EnvoyerEcrituresDuesEnLigne)
        raccords.EnvoyerEcrituresDuesEnLigne();
    if (!demandee)
        return;
    p.Edit();
    p.FieldByName(QStringLiteral("PAR_RECALCULER_BALANCE"))->SetAsString(QStringLiteral("N"));
    p.Post();
}

void TDataModuleBDDCompta::MarquerBalanceARecalculer(TKWEDataBase& Base)
{
    try {
        KWEBdd::ExecuterSQL(&Base, QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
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
    //
    // A published dossier's copy is owed every account the rebuild writes or removes, noted in the
    // rebuild's own transaction: the copy receives the rebuilt totals with the next send of what
    // it is owed (right after the rebuild when it is connected), never keeps the old ones.
    const TRaccordsDossierCompta& raccords = RaccordsDossierCompta();
    const bool publie = DossierPublieWeb(false);
    if (publie && (!raccords.PreparerEcrituresDuesEnLigne || !raccords.NoterBalancesDuesEnLigne))
        KWELog::Signaler(QStringLiteral("Création de la balance : balances dues à la copie en ligne non disponibles."));
    const bool noterDues = publie && raccords.PreparerEcrituresDuesEnLigne && raccords.NoterBalancesDuesEnLigne;
    if (noterDues)
        raccords.PreparerEcrituresDuesEnLigne(base);
    auto garde = PrendreSemaphoreBalance(collaborateur);
    etape("Semaphore");
    QSet<QString> utilises;
    {
        TTransactionBase transaction(base);
        etape("Transaction");
        // The accounts whose row the rebuild may change or remove.
        std::set<QString> dus;
        if (noterDues) {
            auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT CPT_CODE FROM BALANCE"));
            for (q->First(); !q->Eof(); q->Next())
                dus.insert(q->Fields()[0]->AsString());
        }
        // The movements the processes owe by now are counted from their lines: they drop them.
        SupprimerLignesMouvementsDus(base);

        // The pending de-revisions as the base holds them.
        if (FTableCOMPTE_DEREVISE->Active())
            KWEBdd::RafraichirTables({FTableCOMPTE_DEREVISE.get()});

        // The period balances: N, N+1, and the review's two periods when the review date is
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

        // Every row marked not confirmed, its totals zeroed.
        KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                            QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = 0, BAL_CRE_N = 0, BAL_DEB_NP1 = 0, BAL_CRE_NP1 = 0, "
                                           "BAL_DEB_N_REV = 0, BAL_CRE_N_REV = 0, BAL_DEB_NP1_REV = 0, BAL_CRE_NP1_REV = 0, "
                                           "CPT_CATEG = \" \""),
                            true);
        etape("RemiseAZero");

        // The rows of the accounts of the chart.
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

        Periodes.reset();

        // The accounts of the archives and of the history keep a row; the rows left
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
        if (noterDues) {
            for (const QString& c : std::as_const(utilises))
                dus.insert(c);
            raccords.NoterBalancesDuesEnLigne(base, dus);
            etape("BalancesDues");
        }
        transaction.Valider();
    }
    etape("Validee");
    // The semaphore stays held while the rows' cycles and the accounts are set below: they are
    // rows the entries of other workstations write under it.

    // A dossier with simulation entries and pending de-revisions of N.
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

    // The de-revisions are in the rebuilt rows.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE * FROM COMPTE_DEREVISE"));
    if (FTableCOMPTE_DEREVISE->Active())
        KWEBdd::RafraichirTables({FTableCOMPTE_DEREVISE.get()});

    // The used accounts marked active.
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
