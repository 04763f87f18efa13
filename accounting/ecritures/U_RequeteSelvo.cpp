/*
 * Collects the named values of a statement to be run later, then hands them to its parameters: the
 * setters all go through Ajouter, and AffecterParametres finds each value again by name.
 */
#include "accounting/ecritures/U_RequeteSelvo.h"

#include "platform/rtl/Exception.h"

const TValeurSelvo* TRequeteSelvo::Valeur(const QString& Nom) const
{
    for (const TValeurSelvo& v : FValeurs)
        if (v.Nom.compare(Nom, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

TValeurSelvo& TRequeteSelvo::Ajouter(const QString& Nom)
{
    // The lookup ignores case, so "ech_date" after "ECH_DATE" raises too.
    if (Valeur(Nom))
        throw EInvalidOperation(QStringLiteral("Valeur \"%1\" donnée deux fois").arg(Nom));
    FValeurs.push_back(TValeurSelvo{});
    FValeurs.back().Nom = Nom;
    FValeurs.back().Valeur.SetName(Nom);
    // This reference lasts only until the next value is added, as the vector may move its
    // elements; the setters use it at once.
    return FValeurs.back();
}

TRequeteSelvo& TRequeteSelvo::Texte(const QString& Nom, const QString& V)
{
    Ajouter(Nom).Valeur.SetAsString(V);
    return *this;
}

TRequeteSelvo& TRequeteSelvo::Entier(const QString& Nom, int V)
{
    Ajouter(Nom).Valeur.SetAsInteger(V);
    return *this;
}

TRequeteSelvo& TRequeteSelvo::Monnaie(const QString& Nom, Currency V)
{
    Ajouter(Nom).Valeur.SetAsCurrency(V);
    return *this;
}

TRequeteSelvo& TRequeteSelvo::Date(const QString& Nom, TDateTime V)
{
    Ajouter(Nom).Valeur.SetAsDate(V);
    return *this;
}

TRequeteSelvo& TRequeteSelvo::Marqueur(const QString& Nom, TMarqueurSelvo M, int Code)
{
    TValeurSelvo& v = Ajouter(Nom);
    v.Marqueur = M;
    v.Code = Code;
    return *this;
}

void TRequeteSelvo::AffecterParametres(TParams& Params, const std::function<int(TMarqueurSelvo, int)>& Remplir) const
{
    for (int i = 0; i < Params.Count(); ++i) {
        TParam& p = Params[i];
        // The loop follows the parameters, not the values, so a value that no parameter names is
        // passed over without an error.
        const TValeurSelvo* v = Valeur(p.Name());
        if (!v)
            throw EInvalidOperation(QStringLiteral("Pas de valeur pour le paramètre \"%1\"").arg(p.Name()));
        if (v->Marqueur == tmsAucun)
            p.AssignValue(v->Valeur);
        else
            p.SetAsInteger(Remplir(v->Marqueur, v->Code));
    }
}
