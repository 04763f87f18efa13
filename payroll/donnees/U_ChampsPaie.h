// Small readers of a row's columns that the payroll parts share: a column the row does not have,
// or a null one, reads as empty, false or 0.
#pragma once
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class TKWEDataBase;

namespace kwechampspaie {

inline QString Texte(const TDataSet& Ligne, const QString& Nom)
{
    const TField* f = Ligne.FindField(Nom);
    return f && !f->IsNull() ? f->AsString() : QString();
}
inline bool Vide(const TDataSet& Ligne, const QString& Nom) { return Texte(Ligne, Nom).isEmpty(); }
inline bool Booleen(const TDataSet& Ligne, const QString& Nom)
{
    const TField* f = Ligne.FindField(Nom);
    return f && !f->IsNull() && f->AsBoolean();
}
inline int Entier(const TDataSet& Ligne, const QString& Nom)
{
    const TField* f = Ligne.FindField(Nom);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}
inline TDateTime DateHeure(const TDataSet& Ligne, const QString& Nom)
{
    const TField* f = Ligne.FindField(Nom);
    return f && !f->IsNull() ? f->AsDateTime() : TDateTime(0);
}

// A value bound to a statement's parameter: a text or an integer (the parameter takes its type).
struct TValeurLiee {
    TValeurLiee(const QString& T) : Texte(T), EstTexte(true) {}
    TValeurLiee(int E) : Entier(E) {}
    void Lier(TParam& P) const
    {
        if (EstTexte)
            P.SetAsString(Texte);
        else
            P.SetAsInteger(Entier);
    }
    QString Texte;
    int Entier = 0;
    bool EstTexte = false;
};

using TParamsLecture = std::initializer_list<std::pair<QString, TValeurLiee>>;

// The first row of a SELECT of Base whose ":NAME" placeholders take the values given, as a
// query opened on it would hold that row (empty when there is none), read again at each call on
// the statement the engine keeps for the text where it has one.
void LirePremiereLigne(TKWEDataBase* Base, const QString& Requete, TParamsLecture Valeurs,
                       const std::function<void(TDataSet& Ligne)>& Lire);
// The first row's column Champ (empty without a row); Trouve, when given, says whether there was one.
QString LireChamp(TKWEDataBase* Base, const QString& Requete, TParamsLecture Valeurs, const QString& Champ,
                  bool* Trouve = nullptr);

}   // namespace kwechampspaie

// A payroll dossier is open with its base connected.
bool DossierPaieConnecte();
