// Steps of the common base C_COMMUN and of the commons folder: the reference roots of the
// agricultural chart, the additional-menu files imported into MENU_COMPLEMENTAIRE, two obsolete
// settings files deleted.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Relabels (only roots still holding the old label), prunes (while root 207 exists) and completes
// (while root 2070 is absent) the roots of chart "AGR".
class TMajRacineRefAGR : public TExecuter {
public:
    void Executer() override;
};

// Deletes "Jet.kwe" and "AccessZX.kwe" from the commons folder.
class TMajSupprFicKWE : public TExecuterDB {
public:
    void Executer() override;
};

// Imports "complementcompta.kwe" then "ComplementPaie.kwe" of the commons folder into an empty
// MENU_COMPLEMENTAIRE.
class TMajMenuComplementaireNivCommun : public TExecuter {
public:
    void Executer() override;

private:
    void ImporterFichierComplement(TKWEDataBase& Base, const QString& Fichier, bool Compta);
};
