// What the update steps of the payroll bases share: the year of a yearly base read from its file
// name, statements and queries on a bound base through the data layer (Jet dialect, "= NULL"
// rewritten), literals of base values for statements, and the copy of a row.
#pragma once
#include "platform/rtl/DateTime.h"
#include "schema/U_MAJBase_Outils.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TField;
class TKWEDataBase;
class TKWEQuery;

// The skeleton of a payroll step: a new logical database named "DB_MAJ_" + NomLogique (its name
// and its registered database name, so that statements reach it by that name and the data layer
// finds its tables), bound to Fichier as Liaison says (EGestion "Erreur de connexion à la base %s !"
// when the dossier binding is refused), Travail run with it, the database freed whatever happens.
void ExecuterEtapePaie(const QString& NomLogique, const QString& Fichier, TLiaisonEtapeMAJ Liaison,
                       const std::function<void(TKWEDataBase& Base)>& Travail);

// The year of a yearly payroll base: the four characters just before the first "." of the file
// name of Chemin (either separator), read as an integer: "D_PAIE2015.MDB" gives 2015. EConvertError
// when they are not a number (or the name has no such four characters).
int AnneeBasePaie(const QString& Chemin);
// The file name of Chemin, upper-cased.
QString NomFichierBasePaie(const QString& Chemin);

// A query opened on the base (the caller owns it).
std::unique_ptr<TKWEQuery> OuvrirRequetePaie(TKWEDataBase& Base, const QString& Requete);
std::unique_ptr<TKWEQuery> OuvrirRequetePaie(const QString& NomBase, const QString& Requete);
// Runs a statement on the base.
void ExecuterSQLPaie(TKWEDataBase& Base, const QString& Requete);
void ExecuterSQLPaie(const QString& NomBase, const QString& Requete);
// Whether the query returns at least one row.
bool RequeteNonVidePaie(TKWEDataBase& Base, const QString& Requete);
bool RequeteNonVidePaie(const QString& NomBase, const QString& Requete);

// Literals of the Jet dialect for statements.
QString LitTexte(const QString& Valeur);
QString LitBooleen(bool Valeur);
// A number with "." as decimal separator.
QString LitNombre(double Valeur);
// The literal of a field's value by its type: NULL for a null value.
QString LitChamp(const TField& Champ);
// One INSERT INTO Table per row of Requete, read to its end: every column copied as a literal, but
// ChampAnnee set to 2012 and ChampMois to 1 (a row carried over to January 2012).
QStringList InsertionsJanvier2012Paie(TKWEQuery& Requete, const QString& Table, const QString& ChampAnnee,
                                      const QString& ChampMois);
// The number of a field, NULL when it is null.
QString LitNombreOuNull(const TField& Champ);
