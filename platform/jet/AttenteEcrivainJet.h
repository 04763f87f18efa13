// The wait of a Jet write transaction (TJetBase::Commencer, and so every write outside a
// transaction, prepared or not), of a commit, and of a read outside a transaction, for the writer
// of another connection or process that holds the file (another workstation's synchronisation): Jet lets one writer in at a time and fails the
// others after a while with the engine's text; here the write lock is tried briefly, again and
// again, up to a bound (10 minutes, DefinirBorneMs for the tests). Between the tries runs the
// program's wait (Definir: a waiting window on the main thread, which the person may give up),
// which raises EAttenteAbandonnee in words at the bound or when given up; without one, short
// sleeps, and EAttenteAbandonnee "La base "<file>" est toujours en cours d'écriture par un autre
// poste ou une synchronisation après <time> : l'enregistrement n'a pas pu commencer, rien n'a été
// écrit. Réessayez plus tard." at the bound.
#pragma once
#include <QString>
#include <functional>

class TAttenteEcrivainJet {
public:
    // What waits: a write (its transaction's start or its commit), or a read.
    enum TGenre { tgaEcriture, tgaLecture };
    // Chemin: the base's file; Essayer: one short try, true once through (it raises on a failure
    // other than a busy file); BorneMs: the bound of the wait.
    using TAttente =
        std::function<void(const QString& Chemin, const std::function<bool()>& Essayer, int BorneMs, TGenre Genre)>;
    // The previous wait / bound is returned.
    static TAttente Definir(TAttente Attente);
    static int DefinirBorneMs(int Millisecondes);
    // A bound in words ("10 minutes", "2 secondes").
    static QString DureeEnMots(int Millisecondes);
};
