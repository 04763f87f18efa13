// The payroll-parameter facade: the rubrique-family questions other code asks of the rubrique
// cache (made when absent).
#pragma once
#include <QString>

class TParamPaie {
public:
    TParamPaie() = delete;
    // The rubrique's families, "\"FAM=VALEUR\"" pairs joined by ",".
    static QString FamillesRubrique(int RubCode);
    // Whether every family condition of Familles holds for the rubrique (true for an empty list).
    static bool TypeRubrique(int RubCode, const QString& Familles);
    // The codes of the rubriques in those families, joined by ";".
    static QString ListeRubriques(const QString& Familles);
};
