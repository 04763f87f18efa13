// The declaration steps of the progress run that need no base of their own beyond what the
// caller read: each declares its family and codes, sets the filings' filter it needs, and sends
// every declaration of the calendar with the state of the filing its search finds.
#pragma once
#include "accounting/avancement/U_AvancementCompta_Envois.h"

void AlimenterEcheancesTVA(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& RegimeTVA,
                           const QString& PlanReference, const std::function<QString(int, int)>& JourLigne);
// The tax returns of the code (none when empty), then the OG tables when AvecTableauxOG.
void AlimenterEcheancesLiasses(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& Code,
                               bool AvecTableauxOG);
void AlimenterEcheancesIS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex);
void AlimenterEcheancesTS(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, int Rythme);
// ValeurROF: the TGAP filings' GET_ROF value (a final "*" matches its prefix).
void AlimenterEcheancesTGAP(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QString& ValeurROF);
void AlimenterEcheancesTVVI(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex);
