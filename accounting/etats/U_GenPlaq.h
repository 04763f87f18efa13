// The grouping-code machinery of the closing statements: a grouping code's formula fetched from
// REGROUPEMENT (ranked codes, normalisation, validity clause), the statement tokens that the
// formula evaluator cannot read (R, D, C, F references and the @ functions) answered through its
// SurErreurConversion event, and the display form of a formula. The values of codes, ranges and
// functions come from the engine built on it; the balance-range sum and the @ functions are
// given here for it. Every refusal raises EGestion with its French message.
#pragma once
#include "common/U_TableMemBalArc.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_Evaluateur.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class TCreationTableBalArc;
class TKWETable;

// Supplies a code's formula and statistic code instead of REGROUPEMENT; true when it did.
using TSurDemandeFormuleEvnt = std::function<bool(const QString& RegCode, QString& RegFormule, QString& RegStat)>;

// The balance kinds of an F reference, by code.
enum TTypeSolde : int {
    tsSoldesCrediteurs = 0,   // "CC"
    tsSoldesDebiteurs = 1,    // "CD"
    tsMouvementsCredit = 2,   // "MC"
    tsMouvementsDebit = 3,    // "MD"
    tsNombreDebiteurs = 4,    // "ND"
    tsNombreCrediteurs = 5,   // "NC"
    tsSolde = 6               // none
};

// The model form of a ranked code: a "°" and the three characters after it become one "#".
void ConvertirEnCodeModele(QString& Code);

// The value of an @ function for the open dossier and the forms' year (true 1, false 0);
// EGestion "Fonction "X" non reconnue !" for another name, EConvertError for a @VALIDE bound that
// is not an integer.
Currency CalculerFonctionFormule(const QString& FctCode, int Millesime);

// The balance keys as the ranges read them ("_" read as a blank), and whether they stand in
// ascending order in the table, so that a range is found by binary search.
struct TClesFourchettes {
    std::vector<QString> Cles;
    bool Croissantes = true;
};
TClesFourchettes PreparerClesFourchettes(const TTableMemBalArc& Balance);

// The sum over the balance keys from De to A (ordinal comparison, "_" read as a blank) of the kind
// TypeSolde on period Periode, negated with Negatif; 0 when Periode is not below MaxPeriodes.
// EGestion for bounds that are not letters, digits and blanks, and for an unknown kind.
// Cles, when given, are the prepared keys of this very balance.
Currency CalculerFourchetteBalance(const TTableMemBalArc& Balance, int MaxPeriodes, int Periode, const QString& De,
                                   const QString& A, bool Negatif, int TypeSolde, const TClesFourchettes* Cles = nullptr);

class TGeneration : public TObject {
public:
    TGeneration();
    ~TGeneration() override;
    TGeneration(const TGeneration&) = delete;
    TGeneration& operator=(const TGeneration&) = delete;

    // A run: PreparerExecution (cache and errors emptied), TrtExecuter, TerminerExecution.
    virtual void PreparerExecution();
    virtual void TrtExecuter();   // EAbstractError here
    virtual void TerminerExecution() {}
    void Executer();

    // Values the formulas read (implemented by the engine).
    virtual Currency CalcFonction(const QString& FctCode) = 0;
    virtual Currency CalcFourchette(int Periode, const QString& De, const QString& A, bool Negatif, int TypeSolde) = 0;
    virtual Currency CalcRegroupement(int Colonne, const QString& RegCode) = 0;

    // The REGROUPEMENT table positioned on the code's row; EGestion "Regroupement "X" non trouvé !".
    TKWETable* _TrouverTableRegroupement(const QString& RegCode);
    // The prepared formula of a code and its statistic code (ranks filled in, normalised, the
    // validity clause removed with RetirerValidite).
    QString FormuleRegroupement(const QString& RegCode, QString& RegStat, bool RetirerValidite);

    // The value of a token the evaluator could not read (the SurErreurConversion handler).
    double ResoudreJeton(const QString& Jeton);

    // Text steps of the language, usable on their own.
    // Line breaks removed, a blank formula "0", "X[" read "X0[", "..." read as twelve "z".
    static QString NormaliserFormule(const QString& Formule);
    // Removes every occurrence of the clause starting at the first "@VALIDE" up to its "]";
    // returns the clause (empty when none).
    static QString RetirerClauseValidite(QString& Formule);
    // An F token with its explicit range (F0[401...] becomes F0[401:401zzzzzzzzzzzz]).
    static QString FormeFourchette(const QString& Jeton);
    // The display form: R0[CA]-F1[401:409,CD] shows as [N;CA]-[N-1;401:409,CD]; empty when the
    // formula holds "F[". EGestion "Formule incorrecte "X"" for a "[" without "]".
    static QString FormuleAffichage(const QString& Formule);
    // The formula of column Colonne: every "X" + k + "[" (X one of C, D, F, R) reads k + Colonne.
    static QString FormuleColonne(const QString& Formule, int Colonne);
    // Whether the token has the shape of a statement token.
    static bool EstJetonAccepte(const QString& Jeton);

    // The balance builder of the engine (none here); the column periods and the result
    // currency are its own, nothing without one.
    virtual TCreationTableBalArc* CreationTableBalArc() const { return nullptr; }
    TPeriodes Periodes() const;
    void SetPeriodes(const TPeriodes& Valeur);
    QChar Monnaie() const;
    void SetMonnaie(QChar Valeur);

    // Result cache: one key per grouping code, the value of column i in its Debit of period i,
    // the budget columns in its Budget amounts.
    TTableMemBalArc& RegroupCalc() { return FRegroupCalc; }
    TStringList& ListeErreurs() { return FListeErreurs; }

    QString NomTable;
    int Millesime = 0;
    bool IgnorerExtraComptable = false;
    bool IgnorerExtraComptable1Niveau = false;
    TSurDemandeFormuleEvnt SurDemandeFormule;
    TStringList& ListeRegroup() { return FListeRegroup; }
    TEvaluateur& Evaluateur() { return FEvaluateur; }

protected:
    // The codes whose value is being computed: a code reached again is a cycle.
    QSet<QString> FEnCours;

private:
    TStringList FListeRegroup;
    TStringList FListeErreurs;
    TTableMemBalArc FRegroupCalc;
    TEvaluateur FEvaluateur;
};
