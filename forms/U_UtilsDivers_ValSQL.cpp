// Flat routines over the SQL literal rendering.
#include "forms/U_UtilsDivers_ValSQL.h"
#include "data/sql/U_KWEValSQL.h"

QString ValSQLMonnaie(Currency Valeur) { return KWEValSQL::Monnaie(Valeur); }

QString ValSQLDouble(double Valeur) { return KWEValSQL::Double(Valeur); }

QString ValSQLJetBooleen(bool Valeur) { return KWEValSQLJet::Dialecte().Booleen(Valeur); }

QString ValSQLJetBooleen(const QString& Valeur) { return KWEValSQLJet::Dialecte().Booleen(Valeur); }
