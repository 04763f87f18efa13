// What the two files of U_Lettrage share: the batch sizes, the literals and the readings.
#pragma once
#include "accounting/ecritures/U_Lettrage.h"
#include "data/sql/U_KWEValSQL.h"

#include <QString>
#include <memory>
#include <vector>

class TField;
class TKWEQuery;
class TKWETable;
class TDataModuleBDDCompta;

namespace lettrage {

inline const QString KBaseDossier = QStringLiteral("DB_D_COMPTA");
// Line codes per statement (conditions joined by " OR ", or one "IN" list).
constexpr int KCodesParLot = 50;
// Accounts per "IN" list when whole groups are removed.
constexpr int KComptesParListe = 150;

// A text as a Jet literal ("...", inner quotes doubled).
QString Litteral(const QString& Valeur);
// "DATESERIAL(y, m, d)" of the date (the null date gives 1899, 12, 30).
QString DateSerial(TDateTime Date);
// The group's line codes as "(Colonne = n) OR ..." conditions, 50 per batch, in code order.
std::vector<QString> Lots(const TDictionnaireLeCodeDate& Groupe, const QString& Colonne);
// A date read from a query column: a date column as it is, a number (the Jet stand-in's
// DATESERIAL gives a day count) as a date; a null value is the null date.
TDateTime LireDate(const TField& Champ);
// An opened query on DB_D_COMPTA.
std::unique_ptr<TKWEQuery> Lire(const QString& Sql);
void SignalerEchecCopie(const QString& Contexte, const std::exception& e);
TDataModuleBDDCompta& Module();
TKWETable& TableOuverte(TKWETable* Table);
// The data module's LIGNE_ECRITURE read again (a failure is logged).
void RafraichirLignes();
// The data module's COMPTE read again when it is open (a failure is logged).
void RafraichirComptes();

}   // namespace lettrage
