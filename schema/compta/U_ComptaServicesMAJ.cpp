/*
 * Holds one replaceable wait function for the whole process; while none is set, the wait puts the
 * calling thread to sleep.
 */
#include "schema/compta/U_ComptaServicesMAJ.h"

#include <QThread>

namespace {
TAttenteSondeMAJCompta& AttenteSondeMAJComptaStockee()
{
    static TAttenteSondeMAJCompta attente;
    return attente;
}
}   // namespace

void DefinirAttenteSondeMAJCompta(TAttenteSondeMAJCompta Attente)
{
    AttenteSondeMAJComptaStockee() = std::move(Attente);
}

const TAttenteSondeMAJCompta& AttenteSondeMAJCompta()
{
    return AttenteSondeMAJComptaStockee();
}

void AttendreSondeMAJCompta(int Millisecondes)
{
    // An empty function counts as unset, so handing one over brings the default sleep back.
    if (AttenteSondeMAJComptaStockee())
        AttenteSondeMAJComptaStockee()(Millisecondes);
    else
        QThread::msleep(static_cast<unsigned long>(Millisecondes));
}
