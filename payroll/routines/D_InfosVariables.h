// What applies to a payroll variable at one level (TInfosVariable), and the month-dependent data
// of one (period, pay year) that the rubrique cache keeps (TDataModuleInfosVariables): the firm's
// general variables, the fund variables and the agreement variables (reference and personal) of
// the latest month not after that period, the period number read as the calendar month.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QChar>
#include <QString>
#include <array>
#include <memory>

class TKWEMemTable;
class TModuleInfosVariables;

struct TInfosVariable {
    int VarCode = 0;
    int VarExcedentRetPrev = 3;
    int BaseCotis = 0;
    int VarNbrJoursPss = 0;
    QString VarLib, VarLibMemo, VarCodePopulation, VarCodeOption, VarTypeBase, VarIdPas;
    QChar VarNat = QLatin1Char(' ');
    // Base, rate, amount (employee), base, rate, amount (employer), elements 7 to 10.
    std::array<Currency, 10> Montants{};
    // True while the element has no value at the levels applied so far.
    std::array<bool, 10> ZeroNull{true, true, true, true, true, true, true, true, true, true};
    bool CRDS = false, TCPP = false, ForfaitSocial = false, ForfaitSocial16 = false, RegleDixieme = false, RegleMaintien = false;
    std::array<QString, 6> GriCode;
    std::array<QString, 2> RubsTot;
    TDateTime VarDateRatDeb = 0, VarDateRatFin = 0, VarDateVersOrigine = 0;
};

// The element column suffixes (index 0 to 9) and the list column suffixes (0 and 1).
extern const std::array<const char*, 10> KSuffixesElements;
extern const std::array<const char*, 2> KSuffixesListes;

class TDataModuleInfosVariables {
public:
    // Loads the month data of pay year An and period Mo; EnCache: the dossier's variable rows of
    // the period are loaded too.
    TDataModuleInfosVariables(TModuleInfosVariables& Parent, int An, int Mo, bool EnCache);
    ~TDataModuleInfosVariables();
    TDataModuleInfosVariables(const TDataModuleInfosVariables&) = delete;
    TDataModuleInfosVariables& operator=(const TDataModuleInfosVariables&) = delete;

    int Annee() const { return FAnnee; }
    int Mois() const { return FMois; }
    // Loads (EnCache and a dossier open with the year's base connected) or drops the dossier's
    // variable rows of the period.
    void InfosActEnCache(bool EnCache);
    TInfosVariable InfosVariableGenerale(int CodeVar);
    TInfosVariable InfosVariableCaisse(int CodeVar, const QString& TbCode);
    TInfosVariable InfosVariableConventionnelle(int CodeVar, const QString& ParamConv, const QString& TbCode);

    TKWEMemTable* kbmMemTableVARIABLE_GEN() const { return FVariableGen.get(); }
    TKWEMemTable* kbmMemTableVAR_CAISSE() const { return FVarCaisse.get(); }
    TKWEMemTable* kbmMemTableVAR_CONV_COMMUN() const { return FVarConvCommun.get(); }
    TKWEMemTable* kbmMemTableVAR_CONV_PERSO() const { return FVarConvPerso.get(); }
    TKWEMemTable* kbmMemTableVARIABLE_DOSSIER() const { return FVariableDossier.get(); }

private:
    std::unique_ptr<TKWEMemTable> FVariableGen, FVarCaisse, FVarConvCommun, FVarConvPerso, FVariableDossier;
    int FAnnee = 0;
    int FMois = 0;
    TModuleInfosVariables& FParent;
};
