// The due dates and the analytic lines of one line of the memory entry builder: kept in memory
// only until a synchroniser writes them (loading still reads the stored rows of a line). Shared
// by the copies of their line. Main thread only.
#pragma once
#include "accounting/ecritures/U_ListesEcriture.h"

class TListeEcheancesLocale : public TListeEcheances {
public:
    // Appends a due date coded EchCode for the list's line; in IN mode a second one is refused.
    // ModeRapide is not kept.
    void Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier, int EchBqeTiers,
                 QChar EchRegl, bool ModeRapide, int EchCode) override;
    void Modifier(int Idx, const TEcheance& Echeance) override { SetEcheances(Idx, Echeance); }
    void Supprimer(int Num) override { SupprimerEnregCache(Num); }
};

class TListeAnalytiqueLocale : public TListeAnalytique {
public:
    // Exactly one of the two amounts must be set; the item takes the list's line code and code 0.
    void Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3, Currency AnaDebOrg,
                 Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv, bool ModeRapide, Currency AnaQte,
                 Currency AnaQte2) override;
    void Modifier(int Idx, const TAnalytique& Analytique) override { SetAnalytique(Idx, Analytique); }
    void Supprimer(int Num) override { SupprimerEnregCache(Num); }
};
