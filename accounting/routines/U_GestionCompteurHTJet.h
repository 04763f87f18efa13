// The net-account counter of a gross account kept in the dossier table AUTRE_COMPTE_HT: Charger
// reads the account's rows in the order its CPT_HT_AUTO chooses, Enregistrer adds the run's counts
// to the stored frequencies (new accounts inserted) in one transactional block of the dossier
// base. Account codes reach the statements as bound parameters.
#pragma once
#include "accounting/routines/U_GestionCompteurHT.h"

class TGestionCompteurHTJet : public TGestionCompteurHT {
public:
    void Charger(const QString& CompteTTC) override;
    // Writes every row counted in this run (frequency = stored frequency + count, order kept);
    // then returns to the row that was current. A failure is logged ("Erreur lors de
    // l'enregistrement du compteur multi HT pour le compte ...") and false returned.
    bool Enregistrer() override;
};
