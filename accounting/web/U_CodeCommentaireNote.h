// The bracketed codes of a review note read at print time: "BALANCE;from:to" asks for the table of
// the balance lines of those accounts; any other code is a system field. Needs nothing but Qt Core.
#pragma once
#include <QString>

// The two bounds of a "BALANCE" code: false when the code is not one (the part before the first
// ";" is not "BALANCE"); From or To empty when a bound is missing. To comes without its "..".
bool DecouperCodeBalance(const QString& Code, QString& From, QString& To);

// The last account a "BALANCE" table takes: To padded with "Z" to 12 characters.
QString BorneFinBalance(const QString& To);
