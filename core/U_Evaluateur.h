// Computes numbers from user formulas: one arithmetic expression or a small script (statements
// separated by ";", comments, NAME := expression, forward jumps "@VAS @@LABEL", @SI blocks and
// "@@STOP"). Values are doubles rounded to 6 decimals after every group; truth values are 1 and 0.
// Names that are neither numbers nor variables are asked of the owner through the events.
#pragma once
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>

class TEvaluateur;

using TSurErreurConversionEvnt = std::function<double(const QString& Valeur)>;
using TSurErreurConversionEvntEval = std::function<double(TEvaluateur* Sender, const QString& Valeur)>;
using TSurErreurConversionEvntEvalAffectation =
    std::function<double(TEvaluateur* Sender, const QString& Valeur, const QString& Variable)>;
using TSurAffectationVariableEvnt = std::function<bool(const QString& Variable, double Valeur)>;

class TEvaluateur : public TObject {
public:
    // Longest formula accepted, and deepest nesting of evaluations (conditional blocks and
    // owners' events that evaluate again), so that hostile input cannot exhaust the machine.
    static constexpr int KLongueurMaxFormule = 16384;
    static constexpr int KProfondeurMax = 32;

    explicit TEvaluateur(TObject* AOwner = nullptr);
    ~TEvaluateur() override;
    TEvaluateur(const TEvaluateur&) = delete;
    TEvaluateur& operator=(const TEvaluateur&) = delete;

    // Runs Formule; the value of the last expression statement evaluated (0 when none).
    double Calculer(const QString& VariableAffect = QString());

    const QString& Formule() const { return FFormule; }
    void SetFormule(const QString& value) { FFormule = value; }
    bool TraitementStopper() const { return FTraitementStopper; }
    bool IgnorerDivParZero() const { return FIgnorerDivParZero; }
    void SetIgnorerDivParZero(bool v) { FIgnorerDivParZero = v; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool v) { FDebug = v; }
    TStringList& Variables() { return FVariables; }
    TStringList& ListeMessages() { return FListeMessages; }

    TSurErreurConversionEvnt SurErreurConversion;
    TSurErreurConversionEvntEval SurErreurConversionEval;
    TSurErreurConversionEvntEvalAffectation SurErreurConversionEvalAffectation;
    TSurAffectationVariableEvnt SurAffectationVariable;

private:
    // Script level.
    double CalculerCondition(const QString& expression, const QString& variable);
    static QString CompilerCondition(const QString& instruction);
    bool ChercherEtiquette(QString& reste);

    // Expression level.
    double EvaluerExpression(const QString& expression, const QString& variable);
    QString TraduireExpression(const QString& expression) const;
    static QString TraduireConditionsEnLigne(const QString& expression, const QString& ligne);
    static QString Grouper(const QString& expression);
    QString EvaluerGroupe(const QString& groupe, const QString& expressionTraduite, const QString& variable);
    double ValeurOperande(const QString& operande, const QString& variable);
    QString RetirerEltStx(QString& reste, const QString& expressionTraduite, QChar& op);

    QString LigneEnCours;
    QString FFormule = QStringLiteral("0");
    QString FormuleTraduite;
    QString AllerA;
    QString FRetourAllerA;
    bool FTraitementStopper = false;
    bool FIgnorerDivParZero = false;
    bool FDebug = false;
    bool FAppelDepuisCondition = false;
    TStringList FVariables;
    TStringList FListeMessages;
};
