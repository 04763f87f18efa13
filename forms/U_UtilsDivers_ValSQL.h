// Flat routines over the SQL literal rendering (KWEValSQL and its Jet dialect).
#pragma once
#include "platform/rtl/Currency.h"
#include <QString>

QString ValSQLMonnaie(Currency Valeur);        // KWEValSQL.Monnaie
QString ValSQLDouble(double Valeur);           // KWEValSQL.Double
QString ValSQLJetBooleen(bool Valeur);         // KWEValSQLJet.Booleen
QString ValSQLJetBooleen(const QString& Valeur);
