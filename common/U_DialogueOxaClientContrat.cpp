/*
 * Holds the dialogue maker and the document-store driver for the whole process, in function-local
 * statics built at first use, so registering them does not depend on initialisation order.
 */
#include "common/U_DialogueOxaClientContrat.h"

namespace {

TFabriqueDialogueOxaClient& FabriqueDialogue()
{
    static TFabriqueDialogueOxaClient fabrique;
    return fabrique;
}

struct TEtatMagasin {
    TMagasinDocuments* Magasin = nullptr;
    int ProgrammeGed = 2;
};

TEtatMagasin& EtatMagasin()
{
    static TEtatMagasin etat;
    return etat;
}

}   // namespace

void DefinirFabriqueDialogueOxaClient(TFabriqueDialogueOxaClient Fabrique)
{
    FabriqueDialogue() = std::move(Fabrique);
}

bool FabriqueDialogueOxaClientDefinie() { return bool(FabriqueDialogue()); }

std::unique_ptr<TDialogueOxaClient> CreerDialogueOxaClient(TClasseDialogueOxaClient Classe, bool Silencieux)
{
    // Calling an empty std::function would throw, so a missing maker is answered with null.
    if (!FabriqueDialogue())
        return nullptr;
    return FabriqueDialogue()(Classe, Silencieux);
}

void DefinirMagasinDocuments(TMagasinDocuments* Magasin) { EtatMagasin().Magasin = Magasin; }

TMagasinDocuments* MagasinDocuments() { return EtatMagasin().Magasin; }

int ObtenirProgrammeGed(bool Relire)
{
    if (TMagasinDocuments* m = EtatMagasin().Magasin)
        return m->ObtenirProgrammeGed(Relire);
    return EtatMagasin().ProgrammeGed;
}

void DefinirProgrammeGed(int Valeur)
{
    // With a driver the local value is left alone: set 0 through the driver, then remove it, and
    // ObtenirProgrammeGed answers the untouched 2 again.
    if (TMagasinDocuments* m = EtatMagasin().Magasin)
        m->DefinirProgrammeGed(Valeur);
    else
        EtatMagasin().ProgrammeGed = Valeur;
}
