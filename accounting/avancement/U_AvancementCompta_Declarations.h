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

// A date text of the review forms ("dd/mm/yyyy"), null when the text is not a date.
QDate LireDateFormulaire(const QString& Texte);
// The business tax when the previous year's turnover reaches 500 000: the instalments and
// returns searched under "CVAE*", and the three forms whose filing date is read from the review
// base (Dates1447: the CFE_1447 date texts in row order; Date1327(y), Date1332(y): the text of the
// year's form, empty when none). Leaves the filings in ascending order.
void AlimenterEcheancesCET(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, Currency ChiffreAffairesN1,
                           const QStringList& Dates1447, const std::function<QString(int)>& Date1327,
                           const std::function<QString(int)>& Date1332);
// The fee declaration with the form's filing date: the first of the texts FaitLe (the form's rows
// in order) that is a date not more than two years before the fiscal year's start; none such
// sends nothing. Searches under the filter left by the step before.
void AlimenterEcheancesDAS2(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex, const QStringList& FaitLe);

// The company-car tax: NbExercices(y) counts the forms of year y, FaitLe is the form's filing
// date text; no search, no filter change.
void AlimenterEcheancesTVS(oxa::TAvancementOxaClientBase& D, const TExerciceAvancement& Ex, const std::function<int(int)>& NbExercices,
                           const QString& FaitLe);
// The dividends: DateEDI2561(y) is the 2561 filing generated in year y + 1 (null when none),
// searched under the filter left by the step before; then the 2777 returns of the payment dates
// (in query order) under "RCM*".
void AlimenterEcheancesDividendes(oxa::TAvancementOxaClientBase& D, TEnvoisEDI& Envois, const TExerciceAvancement& Ex,
                                  const std::function<QDate(int)>& DateEDI2561, const QList<QDate>& Paiements);
