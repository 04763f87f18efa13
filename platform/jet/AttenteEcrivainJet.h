// The wait of a Jet write transaction (TJetBase::Commencer) for the writer of another connection
// or process that holds the file (another workstation's synchronisation): Jet lets one writer in at
// a time and fails the others after a while with the engine's text; here the write lock is tried
// briefly, again and again, up to a bound (10 minutes, DefinirBorneMs for the tests), then
// EDatabaseError "La base "<file>" est toujours en cours d'écriture par un autre poste ou une
// synchronisation après <time> : l'enregistrement n'a pas pu commencer, rien n'a été écrit.
// Réessayez plus tard.". Between the tries runs the program's wait (Definir: a waiting window on
// the main thread), given Essayer, which returns true once the lock is taken and raises at the
// bound; without one, a short sleep.
#pragma once
#include <QString>
#include <functional>

class TAttenteEcrivainJet {
public:
    using TAttente = std::function<void(const QString& Chemin, const std::function<bool()>& Essayer)>;
    // The previous wait / bound is returned.
    static TAttente Definir(TAttente Attente);
    static int DefinirBorneMs(int Millisecondes);
    // A bound in words ("10 minutes", "2 secondes").
    static QString DureeEnMots(int Millisecondes);
};
