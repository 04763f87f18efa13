// A statement prepared for the online copy of a published dossier, run at a later
// synchronisation. Its text names each value by a ":NAME" parameter and every value is kept typed
// beside the text, never written into it: the data layer renders it when the statement runs.
//
// A value is plain, or a placeholder for what is not known while the entry is built, filled by
// the synchroniser when it runs the statement:
//   - tmsCodeEcriture: the code the entry of temporary code Code gets (a real code stands for
//     itself when the run gave it nothing else);
//   - tmsCodeLigne: the same for the line of code Code;
//   - tmsThread: the identifier of the synchronising thread (Code unused).
// A filled placeholder is an integer parameter.
#pragma once
#include "platform/db/Params.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <functional>
#include <vector>

enum TMarqueurSelvo { tmsAucun = 0, tmsCodeEcriture, tmsCodeLigne, tmsThread };

struct TValeurSelvo {
    QString Nom;                           // the parameter's name, without ':'
    TMarqueurSelvo Marqueur = tmsAucun;
    int Code = 0;                          // the temporary code of a code placeholder
    TParam Valeur;                         // a plain value, typed
};

class TRequeteSelvo {
public:
    TRequeteSelvo() = default;
    explicit TRequeteSelvo(QString Texte) : FTexte(std::move(Texte)) {}

    const QString& Texte() const { return FTexte; }
    const std::vector<TValeurSelvo>& Valeurs() const { return FValeurs; }
    // The value of that name (case ignored); null when absent.
    const TValeurSelvo* Valeur(const QString& Nom) const;

    // Each adds the value of one parameter; a name given twice raises.
    TRequeteSelvo& Texte(const QString& Nom, const QString& V);
    TRequeteSelvo& Entier(const QString& Nom, int V);
    TRequeteSelvo& Booleen(const QString& Nom, bool V) { return Entier(Nom, V ? 1 : 0); }
    TRequeteSelvo& Monnaie(const QString& Nom, Currency V);
    TRequeteSelvo& Date(const QString& Nom, TDateTime V);
    TRequeteSelvo& Marqueur(const QString& Nom, TMarqueurSelvo M, int Code = 0);

    // Gives each parameter of Params the value of the same name: a plain value as it is, a
    // placeholder the integer Remplir returns for it. A parameter without value raises.
    void AffecterParametres(TParams& Params, const std::function<int(TMarqueurSelvo, int)>& Remplir) const;

private:
    TValeurSelvo& Ajouter(const QString& Nom);

    QString FTexte;
    std::vector<TValeurSelvo> FValeurs;
};
