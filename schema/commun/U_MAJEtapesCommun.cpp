/*
 * Keeps one list of the step classes and walks it for two purposes: registering each class with
 * TExecuter, or collecting the class names. Both public functions go through the same walk, so the
 * names given always match the classes registered. Registration has to come before a script asks
 * for a step by its name.
 */
#include "schema/commun/U_MAJEtapesCommun.h"

#include "core/U_Executer.h"
#include "schema/commun/U_MAJCodeCab10.h"
#include "schema/commun/U_MAJCommunDroits.h"
#include "schema/commun/U_MAJDroitsStatuts.h"
#include "schema/commun/U_MAJSecuCol10.h"

namespace {
template <class T> void DeclarerEtapeCommun(QStringList* Noms, const char* Nom)
{
    // The pointer chooses the mode: with a list the name is only appended and nothing is
    // registered; with null the class is registered.
    if (Noms)
        *Noms << QLatin1String(Nom);
    else
        TExecuter::RegisterClass<T>(QLatin1String(Nom));
}

void ParcourirEtapesCommun(QStringList* Noms)
{
    // Add a new step here only. The text must be spelled like the command in the scripts, as it is
    // the key under which the class is registered.
    DeclarerEtapeCommun<TCompacterDatabase>(Noms, "TCompacterDatabase");
    DeclarerEtapeCommun<TMajCollaborateur>(Noms, "TMajCollaborateur");
    DeclarerEtapeCommun<TNettoyerRepExe>(Noms, "TNettoyerRepExe");
    DeclarerEtapeCommun<TMajMDPCrypter>(Noms, "TMajMDPCrypter");
    DeclarerEtapeCommun<TModifFctVadUV>(Noms, "TModifFctVadUV");
    DeclarerEtapeCommun<TAjouterFonctionTGED>(Noms, "TAjouterFonctionTGED");
    DeclarerEtapeCommun<TMajCodeMasque>(Noms, "TMajCodeMasque");
    DeclarerEtapeCommun<TMajSecuCol10>(Noms, "TMajSecuCol10");
    DeclarerEtapeCommun<TMajCodeCab10Commun>(Noms, "TMajCodeCab10Commun");
    DeclarerEtapeCommun<TMajCodeCab10Compta>(Noms, "TMajCodeCab10Compta");
    DeclarerEtapeCommun<TMajCodeCab10Paie>(Noms, "TMajCodeCab10Paie");
    DeclarerEtapeCommun<TCorrigerEccode>(Noms, "TCorrigerEccode");
    DeclarerEtapeCommun<TTransfertMDPDossierDansMDB>(Noms, "TTransfertMDPDossierDansMDB");
    DeclarerEtapeCommun<TMajSecuriteFonctionCTIM>(Noms, "TMajSecuriteFonctionCTIM");
    DeclarerEtapeCommun<TMajConvStatut>(Noms, "TMajConvStatut");
    DeclarerEtapeCommun<TMajConvLibExtraStatutSocMembres>(Noms, "TMajConvLibExtraStatutSocMembres");
    DeclarerEtapeCommun<TMajSecuriteFonctionsPlaquette>(Noms, "TMajSecuriteFonctionsPlaquette");
    DeclarerEtapeCommun<TMajSecuriteFonctionCIPC>(Noms, "TMajSecuriteFonctionCIPC");
}
}   // namespace

void DeclarerEtapesMAJCommun()
{
    ParcourirEtapesCommun(nullptr);
}

QStringList NomsEtapesMAJCommun()
{
    QStringList noms;
    ParcourirEtapesCommun(&noms);
    return noms;
}
