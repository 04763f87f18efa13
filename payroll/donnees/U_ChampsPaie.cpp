// The payroll's reading of a first row with bound values (payroll/donnees/U_ChampsPaie.h).
#include "payroll/donnees/U_ChampsPaie.h"

#include "data/noyau/U_KWELectureLigne.h"

namespace kwechampspaie {

void LirePremiereLigne(TKWEDataBase* Base, const QString& Requete, TParamsLecture Valeurs,
                       const std::function<void(TDataSet& Ligne)>& Lire)
{
    TParams params;
    // Parameters are created untyped because Lier gives each its type along with its value.
    for (const auto& [nom, valeur] : Valeurs)
        valeur.Lier(params.CreateParam(ftUnknown, nom));
    KWELectureLigne::PremiereLigne(Base, Requete, params, Lire);
}

QString LireChamp(TKWEDataBase* Base, const QString& Requete, TParamsLecture Valeurs, const QString& Champ, bool* Trouve)
{
    // The text is copied out while the row is still current; Trouve then tells a missing row from
    // an empty column, as both return an empty string.
    QString valeur;
    bool trouve = false;
    LirePremiereLigne(Base, Requete, Valeurs, [&](TDataSet& Ligne) {
        trouve = !Ligne.Eof();
        if (trouve)
            valeur = Ligne.FieldByName(Champ)->AsString();
    });
    if (Trouve)
        *Trouve = trouve;
    return valeur;
}

}   // namespace kwechampspaie
