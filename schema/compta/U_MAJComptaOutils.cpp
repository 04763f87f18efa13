/*
 * Gives the update steps their way to a base: building literals, opening a query, running a
 * statement, grouping writes in a block. The EXTRA_COMPTABLE functions are built on these: the
 * insertion first looks the key up through the reading function, then writes through
 * ExecuterMAJCompta. Errors leave as exceptions, and the boolean results only tell whether a row
 * was found.
 */
#include "schema/compta/U_MAJComptaOutils.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

QString LitteralMAJCompta(const QString& Texte)
{
    return AnsiQuotedStr(Texte, QLatin1Char('"'));
}

QString DateSerialMAJCompta(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(TDateTime(std::floor(double(Date))), a, m, j);
    return QStringLiteral("DATESERIAL(%1,%2,%3)").arg(a).arg(m).arg(j);
}

std::unique_ptr<TKWEQuery> RequeteMAJCompta(TKWEDataBase& Base, const QString& Requete)
{
    // The caller owns the opened query and reads it from its current row, testing Eof first.
    auto q = std::make_unique<TKWEQuery>();
    q->SetDataBase(&Base);
    q->SetSQL(Requete);
    q->Open();
    return q;
}

void ExecuterMAJCompta(TKWEDataBase& Base, const QString& Requete)
{
    // An INSERT of plain values goes on the statement the engine keeps for its shape.
    if (!TKWERequeteRepetee::ExecuterInsertionLitterale(Base, Requete))
        KWEBdd::ExecuterSQL(&Base, Requete);
}

bool ExisteLigneMAJCompta(TKWEDataBase& Base, const QString& Requete)
{
    // The temporary query lives until the end of this expression, so Eof is read before it is
    // destroyed.
    return !RequeteMAJCompta(Base, Requete)->Eof();
}

void ExecuterEnBlocMAJCompta(TKWEDataBase& Base, const QStringList& Instructions)
{
    // The lambda selects the overload below, which alone handles the block; an empty list still
    // opens and ends one.
    ExecuterEnBlocMAJCompta(Base, [&] {
        for (const QString& i : Instructions)
            ExecuterMAJCompta(Base, i);
    });
}

void ExecuterEnBlocMAJCompta(TKWEDataBase& Base, const std::function<void()>& Ecrire)
{
    Base.DebutBlocTransactionnel(false);
    try {
        Ecrire();
        Base.FinBlocTransactionnel();
    } catch (...) {
        // Also when the engine sends its collected statements at the end and one fails: what it
        // still holds is dropped, not sent with a later block.
        Base.AnnulerBlocTransactionnel();
        throw;
    }
}

bool LireExtraComptable(TKWEDataBase& Base, const QString& Code, int Mois, TValeurExtraComptable* Valeur)
{
    // Both values go into one arg call, which substitutes in a single pass: a "%2" inside Code
    // stays as text.
    auto q = RequeteMAJCompta(Base, QStringLiteral("SELECT EC_CODE, EC_LIB, EC_MOIS, EC_REPRISE, EC_V0 FROM EXTRA_COMPTABLE "
                                                        "WHERE (EC_CODE = %1) AND (EC_MOIS = %2)")
                                             .arg(LitteralMAJCompta(Code), QString::number(Mois)));
    if (q->Eof())
        return false;
    // Valeur may be null when only the existence matters; without a row it is left untouched.
    if (Valeur) {
        Valeur->Lib = q->FieldByName(QStringLiteral("EC_LIB"))->AsString();
        Valeur->Mois = q->FieldByName(QStringLiteral("EC_MOIS"))->AsInteger();
        Valeur->V0 = q->FieldByName(QStringLiteral("EC_V0"))->AsCurrency();
        Valeur->Reprise = q->FieldByName(QStringLiteral("EC_REPRISE"))->AsBoolean();
    }
    return true;
}

void AjouterExtraComptable(TKWEDataBase& Base, const QString& Code, const QString& Lib, int Mois, Currency V0, bool Reprise)
{
    // Both must be missing to skip the row: an empty label with 12.50, or a label with 0, is still
    // inserted.
    if (Lib.isEmpty() && V0 == Currency(0))
        return;
    if (LireExtraComptable(Base, Code, 0))
        return;
    ExecuterMAJCompta(Base, QStringLiteral("INSERT INTO EXTRA_COMPTABLE (EC_CODE, EC_LIB, EC_MOIS, EC_REPRISE, EC_V0) VALUES (%1, %2, %3, %4, %5)")
                      .arg(LitteralMAJCompta(Code), LitteralMAJCompta(Lib), QString::number(Mois),
                           KWEValSQLJet::Dialecte().Booleen(Reprise), KWEValSQL::Monnaie(V0)));
}
