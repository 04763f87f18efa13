/*
 * Binds variant values to named parameters and runs the statements on one base. Executer reuses
 * one prepared object per exact SQL text, whereas Lire builds a new query at each call and Existe
 * only tests its first row.
 */
#include "payroll/donnees/U_RequetesLieesPaie.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/db/Params.h"

void LierValeurPaie(TParam& Parametre, const Variant& Valeur)
{
    switch (Valeur.Type()) {
    case TVarType::Integer:
        Parametre.SetAsInteger(Valeur.ToInt());
        break;
    case TVarType::Int64:
        Parametre.SetAsLargeInt(Valeur.ToInt64());
        break;
    case TVarType::Double:
        Parametre.SetAsFloat(Valeur.ToDouble());
        break;
    case TVarType::Currency:
        Parametre.SetAsCurrency(Valeur.ToCurrency());
        break;
    case TVarType::Boolean:
        Parametre.SetAsBoolean(Valeur.ToBool());
        break;
    case TVarType::Date:
        Parametre.SetAsDate(Valeur.ToDate());
        break;
    case TVarType::String:
        Parametre.SetAsString(Valeur.ToString());
        break;
    // Null, and types without a case above, end here. A null carries no type of its own, so an
    // untyped parameter becomes text first.
    default:
        if (Parametre.DataType() == ftUnknown)
            Parametre.SetDataType(ftString);
        Parametre.SetValue(Variant::Null());
        break;
    }
}

TRequetesLieesPaie::TRequetesLieesPaie(TKWEDataBase& Base)
    : FBase(Base)
{
}

TRequetesLieesPaie::~TRequetesLieesPaie() = default;

void TRequetesLieesPaie::Executer(const QString& Texte, const TValeursLiees& Valeurs)
{
    // A first use inserts an empty pointer under this text, filled just below through the same
    // reference; later calls find it and only rebind.
    std::shared_ptr<TKWERequeteRepetee>& r = FActions[Texte];
    if (!r)
        r = std::make_shared<TKWERequeteRepetee>(FBase, Texte);
    for (const auto& [nom, valeur] : Valeurs)
        LierValeurPaie(r->ParamByName(nom), valeur);
    r->Executer();
}

std::unique_ptr<TKWEQuery> TRequetesLieesPaie::Lire(const QString& Texte, const TValeursLiees& Valeurs)
{
    auto q = KWEBdd::CreerRequete(&FBase, Texte, false);
    for (const auto& [nom, valeur] : Valeurs)
        LierValeurPaie(q->ParamByName(nom), valeur);
    q->Open();
    return q;
}

bool TRequetesLieesPaie::Existe(const QString& Texte, const TValeursLiees& Valeurs)
{
    // The temporary query lives until the end of this expression, then is freed.
    return !Lire(Texte, Valeurs)->Eof();
}
