// The answers that accounting code asks about the open dossier: where fiscal year N (index 0) or
// N-i (index i, 1 to 9) starts and ends, which year holds a date, the currency of a year and the
// franc-euro and foreign-currency conversions, account and cumulative-account labels, the joined
// firm+dossier code, and the year of a report layout. Year N comes from the open dossier's record,
// the previous years from the dossier's PARAMETRE row (DB_D_COMPTA), rates from the common base's
// PARITES_JOUR. Codes and values reach statements only as literals rendered by the data layer.
// Refusals raise EGestion.
#pragma once
#include "core/U_KWEDateHeure.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <array>
#include <functional>

using TPeriodes = std::array<TPeriode, 5>;   // 0 = N ... 4 = N-4

struct TFourchette {
    QString Deb, Fin;
};
using TFourchettes = std::array<TFourchette, 3>;   // clients, suppliers, general accounts

struct TEnregCodeLibelle {
    QString Code, Libelle;
};

// The fixed rate: 6.55957 francs for one euro.
inline constexpr double KTauxEuroFranc = 6.55957;

// ---- Fiscal years of the open dossier ----
TDateTime DateDebutExerciceEnCours();
TDateTime DateFinExerciceEnCours();
// 0: year N; 1 to 9: PAR_DEB_EX<i> / PAR_FIN_EX<i>; 10 and more: the null date.
TDateTime DateDebutExercice(int Indice);
TDateTime DateFinExercice(int Indice);
void ChargerPeriodesExercices(TPeriodes& Periodes);
// The null date: -1; on or after the start of N: 0; else the first i of 1..9 whose year holds it;
// else -1.
int IndiceExercice(TDateTime LaDate);
// The currency of the first year of 1..9 holding the date, else the currency of N.
QChar MonnaieALaDate(TDateTime LaDate);

// Start and end of year N+NbAnnees. A year moved keeps a last day of month on the last day
// (28/02/2023 moved one year gives 29/02/2024).
TDateTime DateDebutExerciceDecalee(int NbAnnees);
TDateTime DateFinExerciceDecalee(int NbAnnees);
TDateTime DateDebutExerciceDecalee(const TPeriode& ExerciceN, int NbAnnees);
TDateTime DateFinExerciceDecalee(const TPeriode& ExerciceN, int NbAnnees);
// The date's year moved by NbAnnees, a last day of month staying the last day.
TDateTime DecalerAnnee(TDateTime LaDate, int NbAnnees);

// The kind of a period against the fiscal years, tested in this order: 0 exactly N; 1 starts
// with N, other end; 6 starts the day after N ends; 4 exactly year i; 3 starts with year i, other
// end (the last matching i of 1..9 decides between 3 and 4); 5 starts before N; 2 anything else.
int TypePeriode(const TPeriode& Periode);
int TypePeriode(const TPeriode& Periode, const TPeriode& ExerciceN, const std::array<TPeriode, 9>& Precedents);

// ---- Result of year N ----
// The cached result (debit minus credit of classes 6, 7 and 8: a loss is positive), kept for the
// accounting data module, which clears ResultatAJour whenever the balance changes.
struct TCacheResultatExercice {
    Currency DernierResultat;
    bool ResultatAJour = false;
    bool ResultatRevision = false;   // the cached value used the review columns
};
TCacheResultatExercice& CacheResultatExercice();
// Whether the dossier's review is in progress; set by the review helpers (false until then).
void DefinirTestRevisionEnCours(std::function<bool()> Test);
// The result of year N from DB_D_COMPTA's BALANCE, with the review columns when Revision and the
// review is in progress; the cached value when it is valid for the same columns.
Currency ResultatExercice(bool Revision);

TDateTime DatePlusNJour(TDateTime LaDate, int NbJourEnPlus);
TDateTime DatePlusUnAn(TDateTime D, bool JourInclu);
int NbMoisPeriode(TDateTime D1, TDateTime D2);
int NbJours(TDateTime Deb, TDateTime Fin);

// ---- Firm and dossier codes, accounts ----
// A one-character firm code directly followed by the dossier code, any other followed by one
// blank and the dossier code.
QString ConcatenerCodeCabDos(const QString& CabCode, const QString& DosCode);
QString CodeCabDosEnCours();
// Both codes cleared; false when the trimmed text is empty; with a blank: the text before the
// first blank and the rest after it; else the first character and the rest.
bool SeparerCodeCabDos(const QString& CodeCabDos, QString& CabCode, QString& DosCode);
void FourchettesParDefaut(TFourchettes& Fourchettes);
// "41" for a category starting with "C", else "40"; an empty category raises EGestion.
QString RacineCollectif(const QString& Categorie);
// CPT_LIB (Langue 0) or CPT_LIB<Langue> of the account in COMPTE, else in COLLECTIF; for a
// language an empty label falls back to CPT_LIB; empty when the account is unknown.
QString LibelleCompte(const QString& CptCode, int Langue);
// The label of a cumulative account: 040D, 040C, 041D, 041C are the four collective totals
// (written in capitals without accents when the dossier labels its collective 41 that way); any
// other code is the collective <characters 2-3><characters 5 on>. EGestion "Compte de cumul 0
// "X" inconnu !" when that collective is missing.
QString LibelleCompteCumul(const QString& Code, int Langue);
QString MajusculesSansAccents(const QString& Texte);
bool EstDossierOuvert();
QString ConvertirCobol(int Lg, Currency Montant);
// An entry of the open dossier whose reference starts with "SIMU_".
bool ExisteEcritureSimulation();
// The year whose folder under RepEtat holds the report layout NomEtat.cde: next year's folder
// when it exists, else this year's, else last year; one year less when the layout is missing
// from the chosen folder.
int MillesimeEtat(const QString& NomEtat);

// ---- Currencies ----
// "euros", "francs", else "?".
QString LibelleMonnaie(QChar Monnaie);
// "E": francs into euros, "F": euros into francs, rounded to the cent; EGestion "Monnaie "X" non
// supportée !" for any other letter. The date takes no part.
Currency ConvertirMonnaieALaDate(QChar Monnaie, TDateTime LaDate, Currency Montant);
Currency ConvertirMonnaie(QChar Monnaie, Currency Montant);
// The rate of a foreign currency on a day from PARITES_JOUR (PARITES_JOUR_TAUX_DIV when the
// dossier divides by rates, else PARITES_JOUR_TAUX): a single row of the code gives its rate;
// with Exact the row of that very day or 0; otherwise the row of the day, else the nearest
// earlier day (the first row when none is earlier). 0 when the currency has no row.
double TauxDevise(const QString& CodeDevise, bool Exact, TDateTime LaDate);
// A foreign amount in the dossier's currency: equal letters leave it, francs are divided by the
// fixed rate, other currencies divided or multiplied by the rate (Taux, else TauxDevise); EGestion
// "Monnaie "X" non gérée !" when no rate is known.
Currency ConvertirDevise(QChar MonnaieDossier, QChar MonnaieSource, TDateTime LaDate, Currency Montant, double Taux);
