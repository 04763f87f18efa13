#include "forms/U_FicheBDD_Donnees.h"

namespace {
std::unique_ptr<TFicheBDDDonnees>& Instance()
{
    static std::unique_ptr<TFicheBDDDonnees> instance;
    return instance;
}
}   // namespace

TFicheBDDDonnees* DonneesFicheBDD()
{
    return Instance().get();
}

void EnregistrerDonneesFicheBDD(std::unique_ptr<TFicheBDDDonnees> Donnees)
{
    Instance() = std::move(Donnees);
}
