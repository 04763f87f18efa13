// The queueing steps of 2020 and 2021 built by hand (TMajRegulePlafondOC, TMajReguleOC,
// TMajEditionExoCovidEff2020) and the pieces of them that are checked on their own.
#pragma once
#include <QString>

class TKWEDataBase;

// Writes, for each establishment of the base (key order) and each month before its period in
// progress, the variables of the parameter-sheet rubrics that its slips carry and that have no
// variable yet for (period, rubric, employment).
void EcrireVariablesManquantesPlafondOC(TKWEDataBase& Base);
// The period filter of an establishment for the COVID exemption lines ("(BUL_PERIODE IN (...))"),
// empty when no period applies. The AvecNNNN say which rubrics still sum to zero for it.
QString FiltrePeriodesExoCovid(bool Avec7099, int PerExo, bool Avec7098, int JuinSept, bool Avec7089, int OctDec);
// The directives of a slip of that period: 7099 for 2 to 5, 7098 for 6 to 9, else 7089.
QString DirectivesExoCovidPeriode(int Periode);

void DeclarerEtapesRegulesPaie();
