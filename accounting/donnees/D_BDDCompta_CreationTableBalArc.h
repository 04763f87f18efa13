// The period balance of the open dossier: the debit and credit of every account over up to five
// periods (any number in the dynamic form), each period read from the source that fits it (the
// BALANCE table, the entries, the history, the month-end archives, the budget or the analytic
// lines), with collectives folded, 40/41 cumulations, the simulated opening of N+1 and currency
// conversion, kept in memory and, on request, written to a work table of "DB_TEMP". Values reach
// the statements as bound parameters or whole numbers. Main thread only.
#pragma once
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

#include <QChar>
#include <QString>
#include <memory>
#include <vector>

class TAttente;
class TKWEQuery;

using TPeriodesDyn = std::vector<TPeriode>;

class TCreationTableBalArc : public TObject {
public:
    TCreationTableBalArc();
    ~TCreationTableBalArc() override;
    TCreationTableBalArc(const TCreationTableBalArc&) = delete;
    TCreationTableBalArc& operator=(const TCreationTableBalArc&) = delete;

    // Account ranges: [0] clients, [1] suppliers, [2] general accounts. Until written, no
    // account passes; writing them applies the analytic restriction.
    const TFourchettes& Fourchettes() const { return FFourchettes; }
    void SetFourchettes(const TFourchettes& Valeur);
    // The five periods (the array grows to five); MaxPeriodes counts the leading periods set.
    TPeriodes Periodes() const;
    void SetPeriodes(const TPeriodes& Valeur);
    // Any number of periods; the in-memory table is replaced by one of as many periods.
    const TPeriodesDyn& PeriodesDyn() const { return FPeriodes; }
    void SetPeriodesDyn(const TPeriodesDyn& Valeur);
    int MaxPeriodes() const { return FMaxPeriodes; }
    const QString& NiveauAnalytique() const { return FNiveauAnalytique; }
    void SetNiveauAnalytique(const QString& Valeur);
    bool Analytique() const { return !FNiveauAnalytique.isEmpty(); }

    TTableMemBalArc& TableMemBalArc() { return *FTableMemBalArc; }
    // Hands the result over to the caller; the object keeps an empty table of the same shape.
    std::unique_ptr<TTableMemBalArc> ExtraireTableMemBalArc();
    TStringList& ListeComptes() { return FListeComptes; }
    TAttente* Attente() const { return FAttente.get(); }

    // Computes the balance (under the waiting window unless GestionSansAttente).
    void Executer();

    QString NomTable;
    bool Cumul4041DC = false;
    bool CollectifsG = true;
    bool CollectifsCF = true;
    QChar MonnaieBal = QLatin1Char('N');
    bool DetailCF = false;
    bool Budgetaire = false;
    QString Regroupement;
    bool Equilibrer = false;
    bool DetailCollectifsG = false;
    bool DetailCollectifsCF = false;
    QString CptEcartDeb;
    QString CptEcartCre;
    bool SimulANouveauNp1 = true;
    bool IgnorerBalanceArchiveeSurN = false;
    QString Contexte;
    int Langue = 0;
    bool UtiliserRadicalAssimile = false;
    bool ExclureJnxODS = false;
    bool CreerCptBenefice = true;
    bool GestionSansAttente = false;
    bool PrimaryKeyAvecRegroupEC = false;
    bool ForcerCalculBalance = false;

private:
    void Calculer();
    // Source of period i, left open in FQuery.
    void OuvrirSource(int i, int TypeP);
    void OuvrirRequete(const QString& Sql, bool AvecAnalytique);
    bool ArchivesUtilisables() const;
    QString FiltreRegroupement() const;
    QString FiltreJournaux() const;
    bool FiltreActif() const;
    QString CriteresAnalytiques(const QString& Prefixe) const;
    void Ecritures(const TPeriode& P, bool AvecSimulations);
    void OuvertureSimulee(const TPeriode& P);
    void Archive(const TPeriode& P, bool Repli);
    bool ArchiveAvecQuestion(const TPeriode& P, bool Analytique);
    void ArchivesMensuelles(const TPeriode& P);
    void LignesAnalytiques(const TPeriode& P);
    void Budget(const TPeriode& P);
    void ArchiveAnalytique(const TPeriode& P);
    void HistoriqueAnalytique(const TPeriode& P);
    void HistoriqueEcritures(const TPeriode& P);
    void RemplirTableMemoire(int i, int TypeP);
    void AjouterMontants(int i, QChar MonnaiePeriode, const QString& Cle, const QString& Assimile, Currency Debit,
                         Currency Credit);
    void EquilibrerBalance(int i);
    bool CompteFiltre(const QString& Cle) const;
    void AppliquerRestrictionAnalytique();
    void EcrireTable();

    TFourchettes FFourchettes{};
    bool FFourchettesDonnees = false;
    TPeriodesDyn FPeriodes;
    int FMaxPeriodes = 0;
    QString FNiveauAnalytique;
    std::unique_ptr<TTableMemBalArc> FTableMemBalArc;
    std::unique_ptr<TAttente> FAttente;
    std::unique_ptr<TKWEQuery> FQuery;
    TStringList FListeComptes;
};
