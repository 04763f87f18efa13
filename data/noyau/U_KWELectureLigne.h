// The first row of a SELECT, for a caller that reads nothing else of it (a setting, a journal's
// type...): read through the engine's kept statement where the engine has one (Jet), otherwise
// through a query opened on it. Every call reads the base again; the row reads as the query's
// first row would.
#pragma once
#include <QString>
#include <functional>

class TDataSet;
class TKWEDataBase;
class TParams;

namespace KWELectureLigne {
// Lire gets a dataset on the row, or an empty one when the SELECT gives none; it is valid during
// the call only. The errors are those of a query opened with KWEBdd::CreerRequete.
void PremiereLigne(const QString& BDD, const QString& Requete, const std::function<void(TDataSet& Ligne)>& Lire);
// The same on a base for a SELECT whose ":NAME" placeholders take the values of Parametres (each
// typed, as a query's parameters): the values are bound on the kept statement where they read
// as the literals a query writes for them (see TKWEMoteurJet::LirePremiereLigne), else a query
// is opened with them.
void PremiereLigne(TKWEDataBase* Base, const QString& Requete, const TParams& Parametres,
                   const std::function<void(TDataSet& Ligne)>& Lire);
}   // namespace KWELectureLigne
