// The writers' turn of a base as the data layer sees it: what a transaction block of a base
// (TKWEDataBase::DebutBlocTransactionnel, and so TTransactionBase) takes on a file engine (Jet,
// SQLite) before it begins and keeps until the block ends, registered by the program (the
// accounting module's writers' turn of the dossier base, which decides which bases and threads it
// concerns, and may wait or raise). TObjet names, on the calling thread, the writer whose blocks
// come next, for the message of a turn given up.
#pragma once
#include <QString>
#include <functional>
#include <memory>

class TKWEDataBase;

class TTourEcritureBase {
public:
    using TPrendre = std::function<std::shared_ptr<void>(TKWEDataBase& Base, const QString& Objet)>;
    // Registers the turn (none: an empty function); returns the previous one.
    static TPrendre Definir(TPrendre Prendre);
    // The turn taken for Base by a writer that writes outside a block (nothing on a server engine,
    // while a block of the base is active, or with no turn registered); held until dropped.
    static std::shared_ptr<void> Prendre(TKWEDataBase& Base);

    // The name TObjet gives the calling thread's writes now (empty: none), for the messages of a
    // wait given up.
    static QString ObjetEnCours();

    // The writer's name for the blocks the calling thread begins while it lives (and for its
    // waits: the messages of a wait given up name it).
    class TObjet {
    public:
        explicit TObjet(const QString& Objet);
        ~TObjet();
        TObjet(const TObjet&) = delete;
        TObjet& operator=(const TObjet&) = delete;

    private:
        QString FAvant;
    };
};
