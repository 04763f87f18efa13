/*
 * Passes three family questions unchanged to the process's single rubrique cache, keeping no state
 * and adding no check of its own.
 */
#include "payroll/routines/U_ParamPaie.h"

#include "payroll/routines/U_ModuleInfosVariables.h"

QString TParamPaie::FamillesRubrique(int RubCode) { return ModuleInfosVariables().FamillesRubrique(RubCode); }

bool TParamPaie::TypeRubrique(int RubCode, const QString& Familles)
{
    return ModuleInfosVariables().RubriqueEstDansFamilles(RubCode, Familles);
}

QString TParamPaie::ListeRubriques(const QString& Familles) { return ModuleInfosVariables().ListeRubriquesFamilles(Familles); }
