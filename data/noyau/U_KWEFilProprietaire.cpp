/*
 * Words and raises the refusal met when a thread uses another's object.
 */
#include "data/noyau/U_KWEFilProprietaire.h"

#include "data/noyau/U_KWEDAL.h"

#include <sstream>

namespace {

QString TexteFil(std::thread::id Fil)
{
    // A thread id has no text conversion of its own, just a stream output.
    std::ostringstream s;
    s << Fil;
    return QString::fromStdString(s.str());
}

}   // namespace

void TKWEFilProprietaire::Refuser(const QString& Objet, const char* Operation) const
{
    throw TKWEDALException(QStringLiteral("%1 appartient au thread %2 : %3 appelé par le thread %4 !")
                               .arg(Objet, TexteFil(Fil()), QLatin1String(Operation), TexteFil(std::this_thread::get_id())));
}
