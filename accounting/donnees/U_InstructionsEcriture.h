// How the entry routines write: statements with their values bound, on the dossier base (a
// statement run many times is prepared once by the engine) and on its online copy, where a failed
// statement is logged and the dossier base keeps what it got.
#pragma once
#include <QString>
#include <functional>

class TParam;

// Gives the parameter of that name (":NAME" in the statement).
class TParametresInstruction {
public:
    explicit TParametresInstruction(std::function<TParam&(const QString&)> Parametre) : FParametre(std::move(Parametre)) {}
    TParam& operator()(const QString& Nom) { return FParametre(Nom); }

private:
    std::function<TParam&(const QString&)> FParametre;
};

using TRemplirInstruction = std::function<void(TParametresInstruction&)>;

enum class TModeInstruction {
    Executer,        // any action statement
    Inserer,         // an INSERT whose counter is not read back (result -1)
    InsererAutoInc   // an INSERT whose new counter is the result
};

// On "DB_D_COMPTA"; the database's errors propagate.
int ExecuterDossier(const QString& Requete, const TRemplirInstruction& Remplir, TModeInstruction Mode);
// On the accounting data module's online copy; errors propagate (wrap in ExecuterEnLigne).
void ExecuterCopie(const QString& Requete, const TRemplirInstruction& Remplir);
// Runs the online-copy work; a failure is logged with its message, never raised nor dropped.
void ExecuterEnLigne(const std::function<void()>& Travail);
// The online copy's LE_CODE of the local line: 0 unless exactly one online line mirrors it.
int LigneEnLigneUnique(int LeCode);
