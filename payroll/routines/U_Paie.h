// Payroll routines that the other subsystems ask about the open payroll dossier: its pay year and
// the base of a year, the calendar month of a pay period with the dossier's shifted pay, the bounds
// of a period, the last month closed and the period in progress of an establishment; and the last
// pay year a dossier's folder holds (DernierMillesimeDossier, common/U_UtilsGestion_Dossier.h).
#pragma once
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_KWEDateHeure.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "payroll/routines/U_LectureGrilles.h"

#include <QChar>
#include <QStringList>
#include <array>
#include <functional>

#include <QString>

class TKWEDataBase;

// The payroll data module's Millesime.
int MillesimeDossierPaie();
// The base of year Millesime: DB_D_PAIE for the open year, DB_D_PAIE_NP1 for the next one when
// AutoriserSuivant, DB_D_PAIE_NM<n> for the year n before (n = 1 to 4), connected or not; EGestion
// "Millésime "<year>" non géré !" for any other year.
TKWEDataBase* BaseMillesime(int Millesime, bool AutoriserSuivant);

// The calendar month and year of period Periode (1 to 12) of year Millesime, with the shifted
// pay (PAR_PAIE_DECAL) of the open dossier's parameter row whatever the year: period 1 is then
// December of the year before and period n month n - 1. The year comes before the month here,
// unlike TPeriodesDePaie::PeriodeMillesimeToMoisAnnee.
void PeriodeEnMoisAnnee(int Periode, int Millesime, int& Annee, int& Mois);
// The first and last day of that month.
TPeriode BornesPeriodeMillesime(int Periode, int Millesime);
// The same in the open dossier's year.
TPeriode BornesPeriode(int Periode);

// The last period (1 to 12) closed or validated of an establishment of the open dossier, scanning
// its ETA_AVANC down from the twelfth month; 0 when none. EGestion "Etablissement "X" non trouvé !"
// for an establishment absent from ETABLISSEMENT. The code is bound, never pasted in the SQL.
int DernierMoisClotureEtablissement(const QString& EtaCode);
// The period to work on for an establishment: the last closed or validated one + 1, or 0 when
// all twelve are.
int PeriodeEnCoursEtablissement(const QString& EtaCode);

// ---- Labels, payslip amounts, grids ----

// The label of variable CodeVar (TypeLib 'B') or of another labelled item for establishment
// EtaCode: the dossier's label of the establishment, else of every establishment (unless
// SansDossier or no dossier is open); for 'B' then the common label of the fund the dossier
// attaches the variable to, the firm's common label, else the rubrique's label. As stored.
void LibelleVariable(int CodeVar, QChar TypeLib, const QString& EtaCode, QString& Libelle, bool SansDossier);
// Converts the amounts of a payslip line that the CFE line of its rubrique flags (9951 read as
// 9950) to Monnaie ('E' euros, 'F' francs) at today's rate; nothing without a CFE line.
void ConvertirMontantsRubrique(int RubCode, std::array<Currency, 10>& Montants, QChar Monnaie);
// The running program is the payroll-parameter program ("pymparampaie.exe") without "/HISTO".
bool EstParamPaieSansHisto();

// Imports the grid file Fichier (Windows-1252 text) into the reference base when
// EstParamPaieSansHisto, else into the firm's base; an existing grid is replaced (after a Yes to
// the question when Confirmer; a No skips the grid and its lines). False with a message when the
// file is missing. Codes, labels, dates and values are bound. The file's writes are one
// transaction of the base on every engine (the engine's block on the file engines, a transaction
// of the server's connection on MySQL), or go in the caller's transaction when one is open: a
// line that fails leaves the grids as they were.
bool ImporterGrilles(const QString& Fichier, QStringList& Messages, bool Confirmer);
// Called at each named step of a grid import ("transaction" once the file's transaction is open,
// "grille" after a header's row, "ligne" after a line's row, "avant_validation" before the
// commit): the kill tests stop the process there.
std::function<void(const char*)>& SurEtapeImporterGrilles();
