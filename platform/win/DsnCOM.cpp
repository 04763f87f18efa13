/*
 * Keeps one maker for the whole program in a function-local static, and Create throws when it is
 * empty or returns a null object.
 */
#include "platform/win/DsnCOM.h"

namespace {

CoDsnCOM::TFabrique& FabriqueDsn()
{
    static CoDsnCOM::TFabrique fabrique;
    return fabrique;
}

}   // namespace

std::shared_ptr<IDsnCOM> CoDsnCOM::Create()
{
    std::shared_ptr<IDsnCOM> objet;
    if (FabriqueDsn())
        objet = FabriqueDsn()();
    if (!objet)
        throw EOleSysError(QStringLiteral("Classe non enregistrée"));
    return objet;
}

void CoDsnCOM::DefinirFabrique(TFabrique Fabrique) { FabriqueDsn() = std::move(Fabrique); }
