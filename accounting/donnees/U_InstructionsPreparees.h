// The statements of one step or one send on a base, each prepared once by its text: the step asks
// for the statement of a text every time it runs it with other values and gets the one made the
// first time, which the engine runs again with the new values bound. They live as long as the
// object (a step of a run, a send of the owed entries), on the thread that made it.
#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>

class TKWEDataBase;
class TKWEQuery;
class TKWERequeteRepetee;
class TParams;

class TInstructionsPreparees {
public:
    explicit TInstructionsPreparees(TKWEDataBase& Base);
    ~TInstructionsPreparees();
    TInstructionsPreparees(const TInstructionsPreparees&) = delete;
    TInstructionsPreparees& operator=(const TInstructionsPreparees&) = delete;

    // The repeated statement of that text, made the first time; raises as TKWERequeteRepetee does
    // when the data layer finds no table in the text (and again at each call).
    TKWERequeteRepetee& Repetee(const QString& Texte);
    // Runs the statement of that text, its parameters given their values by Affecter: repeated,
    // or, for a text the data layer does not take as such ("INSERT IGNORE ..."), as a query whose
    // values the data layer renders.
    void Executer(const QString& Texte, const std::function<void(TParams&)>& Affecter);

private:
    struct TPreparee {
        std::unique_ptr<TKWERequeteRepetee> Repetee;
        std::unique_ptr<TKWEQuery> Requete;
    };

    TKWEDataBase& FBase;
    std::map<QString, TPreparee> FInstructions;
};
