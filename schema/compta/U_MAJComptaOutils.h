// What the update steps of the accounting dossier bases share: text literals of their statements,
// the existence of a row, the Jet date literal, and the extra-accounting values (box code, label,
// month, carried-over flag, amount) of the tax forms.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TKWEDataBase;
class TKWEQuery;

// A Jet text literal between double quotes, a double quote inside doubled.
QString LitteralMAJCompta(const QString& Texte);
// "DATESERIAL(y,m,d)" of the date part of a date.
QString DateSerialMAJCompta(TDateTime Date);
// The statement opened on the base itself. The base is attached before the statement is read, so
// that the tables of a join are found in its structure whatever its registered name.
std::unique_ptr<TKWEQuery> RequeteMAJCompta(TKWEDataBase& Base, const QString& Requete);
// Runs a statement on the base through the data layer (KWEBdd.ExecuterSQL): on every engine it
// reaches the base's own tables.
void ExecuterMAJCompta(TKWEDataBase& Base, const QString& Requete);
// True when the statement returns at least one row on the base.
bool ExisteLigneMAJCompta(TKWEDataBase& Base, const QString& Requete);
// Runs the statements in one transaction block of the base; a failure ends the block without
// sending what it still holds, then leaves with its exception. On Jet and SQLite nothing of the
// block stays; the MySQL engine sends a block as a batch, whose statements before the failing one
// stay.
void ExecuterEnBlocMAJCompta(TKWEDataBase& Base, const QStringList& Instructions);
// The same block around writes of the caller's own (statements run on the base, bound or not).
void ExecuterEnBlocMAJCompta(TKWEDataBase& Base, const std::function<void()>& Ecrire);

// One value of EXTRA_COMPTABLE.
struct TValeurExtraComptable {
    QString Lib;
    int Mois = 0;
    Currency V0;
    bool Reprise = false;
};
// Whether EXTRA_COMPTABLE holds the key (Code, Mois), and its row when it does.
bool LireExtraComptable(TKWEDataBase& Base, const QString& Code, int Mois, TValeurExtraComptable* Valeur = nullptr);
// Inserts (Code, Lib, Mois, Reprise, V0) unless the label is empty and the amount 0, or the key
// (Code, 0) is already there.
void AjouterExtraComptable(TKWEDataBase& Base, const QString& Code, const QString& Lib, int Mois, Currency V0,
                           bool Reprise);
