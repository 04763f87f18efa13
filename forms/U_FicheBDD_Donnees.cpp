/*
 * Keeps the one registered data-layer object; registering another destroys the previous one, so a
 * caller should fetch the pointer afresh rather than store it.
 */
#include "forms/U_FicheBDD_Donnees.h"

namespace {
std::unique_ptr<TFicheBDDDonnees>& InstanceFicheBDDDonnees()
{
    static std::unique_ptr<TFicheBDDDonnees> instance;
    return instance;
}
}   // namespace

TFicheBDDDonnees* DonneesFicheBDD()
{
    return InstanceFicheBDDDonnees().get();
}

void EnregistrerDonneesFicheBDD(std::unique_ptr<TFicheBDDDonnees> Donnees)
{
    InstanceFicheBDDDonnees() = std::move(Donnees);
}
