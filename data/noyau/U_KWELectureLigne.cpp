/*
 * Both forms first offer the statement to the Jet engine's LirePremiereLigne, and only on a base
 * that is already connected. A missing or closed base, another engine, or a statement the engine
 * declines leads to an ordinary query. Either way Lire runs before the function returns.
 */
#include "data/noyau/U_KWELectureLigne.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"

void KWELectureLigne::PremiereLigne(const QString& BDD, const QString& Requete,
                                    const std::function<void(TDataSet& Ligne)>& Lire)
{
    if (TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(BDD); base && base->Connected())
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(base->Moteur()))
            if (jet->LirePremiereLigne(*base, Requete, Lire))
                return;
    auto q = KWEBdd::CreerRequete(BDD, Requete);
    Lire(*q);
}

void KWELectureLigne::PremiereLigne(TKWEDataBase* Base, const QString& Requete, const TParams& Parametres,
                                    const std::function<void(TDataSet& Ligne)>& Lire)
{
    if (Base && Base->Connected())
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur()))
            if (jet->LirePremiereLigne(*Base, Requete, &Parametres, Lire))
                return;
    auto q = KWEBdd::CreerRequete(Base, Requete, false);
    // The walk follows the query's own parameters: an entry of Parametres that the statement does
    // not name is ignored.
    for (int i = 0; i < q->Params().Count(); ++i)
        if (const TParam* p = Parametres.FindParam(q->Params()[i].Name()))
            q->Params()[i].AssignValue(*p);
    q->Open();
    Lire(*q);
}
