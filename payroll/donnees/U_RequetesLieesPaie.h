// Statements of the payroll updates with their values bound, never pasted: the values of a file
// or of another base reach SQL only as the parameters ":NAME" of a statement in the data layer's
// dialect. Action statements are kept prepared by text for the life of the object (a pass runs
// the same few statements for every line). Main thread.
#pragma once
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TKWEDataBase;
class TKWEQuery;
class TKWERequeteRepetee;
class TParam;

using TValeursLiees = std::vector<std::pair<QString, Variant>>;

// Gives the parameter the value and its type; a null value is bound as a null text unless the
// parameter already has a type.
void LierValeurPaie(TParam& Parametre, const Variant& Valeur);

class TRequetesLieesPaie {
public:
    explicit TRequetesLieesPaie(TKWEDataBase& Base);
    ~TRequetesLieesPaie();
    TRequetesLieesPaie(const TRequetesLieesPaie&) = delete;
    TRequetesLieesPaie& operator=(const TRequetesLieesPaie&) = delete;

    TKWEDataBase& Base() const { return FBase; }
    // Runs an action statement with its values.
    void Executer(const QString& Texte, const TValeursLiees& Valeurs = {});
    // Opens a SELECT with its values (the caller owns the query).
    std::unique_ptr<TKWEQuery> Lire(const QString& Texte, const TValeursLiees& Valeurs = {});
    // Whether the SELECT gives a row.
    bool Existe(const QString& Texte, const TValeursLiees& Valeurs = {});

private:
    TKWEDataBase& FBase;
    QHash<QString, std::shared_ptr<TKWERequeteRepetee>> FActions;
};
