// The update steps that rebuild employment data of a yearly payroll base: the working-time
// variable 33 and the remuneration type, the 31 December head count for the URSSAF, the code lists
// of the monthly DSN, the contract start date and the arduousness exposures.
#pragma once
#include <QDate>
#include <QString>

class TField;

// The months of an employment in a pay year (1 January - 31 December, or with shifted pay
// 1 December of the year before - 30 November, December being month 1): first and last month, or
// false when the employment has none in that year. A null date is the zero date (no entry date:
// from the start; no exit date: still going on).
bool MoisEmploiPaie(const QDate& Entree, const QDate& Sortie, int Annee, bool Decale, int& Premier, int& Dernier);
// A date of the base, null for a null field or the zero date (30 December 1899).
QDate DateEmploiPaie(const TField& Champ);
// The base of the year before beside a yearly base: in the file name, the year's four digits
// replaced by those of the year before.
QString FichierBasePaieAnneePrecedente(const QString& Chemin);

void DeclarerEtapesEmploisPaie();
