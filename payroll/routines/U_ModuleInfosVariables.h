// The rubrique cache of the open firm: the maker's rubriques and their calculation lines (from the
// cache files of the common folder, payroll/routines/U_CacheRubriques.h) with the firm's personal rubriques
// merged over them, rubrique families and family values, the pay-plan lines valid for the open pay
// year, the memories, the establishments' and activities' agreements and the three establishment
// formulas. One instance per process, made on first use (ModuleInfosVariables()) and freed when
// the payroll commons close. Main thread only.
#pragma once
#include "payroll/donnees/U_RaccordsPaie.h"

#include "payroll/routines/D_InfosVariables.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class TDataSet;
class TKWEDataBase;
class TKWEMemTable;
class TKWETable;

// What is entered for a rubrique.
struct TSAIVar {
    QString FixeTemp;
    bool BaseSal = false, TxSal = false, MtSal = false, BasePat = false, TxPat = false, MtPat = false;
};

class TModuleInfosVariables : public TCacheVariablesPaie {
public:
    // Loads everything (ChargerRubriques, then ParamConvEnCache(true)).
    TModuleInfosVariables();
    ~TModuleInfosVariables() override;
    TModuleInfosVariables(const TModuleInfosVariables&) = delete;
    TModuleInfosVariables& operator=(const TModuleInfosVariables&) = delete;

    // ---- Lifecycle ----
    // Frees the period data and refreshes the three tables.
    void Init();
    void ChargerRubriques();
    void ParamConvEnCache(bool B) override;
    void InfosActEnCache(bool B);
    void FermerDossier() override;
    void ReinitialiserVariableFormule() override { FEtabCodeEnCours.clear(); }
    bool RubriquePersonnelle(int RubCode) override { return EstRubriquePerso(RubCode); }

    // ---- Rubriques and families ----
    bool TrouverRubrique(int RubCode);
    QString FormuleRubrique(int RubCode);
    TSAIVar SAIRubrique(int RubCode);
    QString FamillesRubrique(int RubCode);
    bool RubriqueEstDansFamilles(int RubCode, const QString& Familles);
    QString ListeRubriquesFamilles(const QString& Familles);
    QString ValeursFamille(const QString& Famille);
    bool EstRubriquePerso(int RubCode) const;
    QString TrouverBDDRubrique(int RubCode) const;
    bool EstPlanPaiePerso(const QString& PpCode) const;
    QString TrouverBDDPlanPaie(const QString& PpCode) const;
    // The number of the memory of that name ("" when none); loaded on first use.
    QString NumMemoires(const QString& NomMemoire);
    void RazMemoires();
    QString RetournerFormuleSalaireRetablit(const QString& EtaCode);
    QString RetournerFormuleEltNonAffAbs(const QString& EtaCode);
    QString RetournerFormuleBaseMinCot(const QString& EtaCode);
    // The rubrique's label (trimmed RUB_LIB); empty when absent.
    QString LibelleRubrique(int RubCode);

    // ---- Variable information through its levels ----
    // The rubrique alone.
    TInfosVariable InfosRubrique(int CodeVar);
    TInfosVariable InfosVariableGenerale(int CodeVar, int Millesime, int Periode);
    // EGestion "La caisse "X" n'existe pas !" for a fund absent from TYPE_BORDEREAU.
    TInfosVariable InfosVariableCaisse(int CodeVar, int Millesime, int Periode, const QString& TbCode);
    // EGestion "Le paramètre conventionnel "X" n'existe pas !" for an unknown agreement.
    TInfosVariable InfosVariableConventionnelle(int CodeVar, int Millesime, int Periode, const QString& ParamConv,
                                                const QString& TbCode);
    // The establishment's level (its fund from the dossier's fund lines; TbCode has no effect).
    // VariablesNivEtab: when given, the establishment's own row applies only to those codes.
    // NiveauSuperieur: what the level inherits (its own row and label left out).
    TInfosVariable InfosVariableEtablissement(int CodeVar, int Millesime, int Periode, const QString& EtabCode,
                                              const QString& ParamConv, const QString& TbCode,
                                              const QStringList* VariablesNivEtab, bool NiveauSuperieur);
    TInfosVariable InfosVariableActivite(int CodeVar, int Millesime, int Periode, int Activite,
                                         const QStringList* VariablesNivEtab, const QStringList* VariablesNivAct,
                                         bool NiveauSuperieur);
    TInfosVariable InfosVariableActivite(int CodeVar, int Millesime, int Periode, int Activite, bool NiveauSuperieur)
    {
        return InfosVariableActivite(CodeVar, Millesime, Periode, Activite, nullptr, nullptr, NiveauSuperieur);
    }
    // The period module of (Periode, Millesime), made when absent, now in use.
    TDataModuleInfosVariables& SelectionnerDataModule(int Millesime, int Periode);
    int NbDataModules() const { return int(FDataModules.size()); }
    // Applies a dossier variable row over Infos.
    static void AppliquerVariableDossier(const TDataSet& Ligne, TInfosVariable& Infos);

    // ---- Tables and lists ----
    TKWEMemTable* kbmMemTableRUBRIQUE() const { return FkbmMemTableRUBRIQUE.get(); }
    TKWEMemTable* KbmMemTableLigneRUBRIQUE() const { return FkbmMemTableLigneRUBRIQUE.get(); }
    TKWEMemTable* KbmMemTableFamilleRUBRIQUE() const { return FkbmMemTableFamilleRUBRIQUE.get(); }
    TKWEMemTable* KbmMemTableFAMILLE() const { return FKbmMemTableFAMILLE.get(); }
    TKWEMemTable* KbmMemTableLignePlanPaie() const { return FKbmMemTableLignePlanPaie.get(); }
    TKWETable* TablePARAM_CONV_PERSO() const { return FTablePARAM_CONV_PERSO.get(); }
    TKWETable* TablePARAM_CONV_COMMUN() const { return FTablePARAM_CONV_COMMUN.get(); }
    TKWETable* TableTYPE_BORDEREAU() const { return FTableTYPE_BORDEREAU.get(); }
    bool ParamConvEstEnCache() const { return FParamConvEnCache; }
    bool VarDossierEnCache() const { return FVarDossierEnCache; }
    // Establishment -> agreement; activity -> "establishment;agreement".
    const QMap<QString, QString>& ListeInfosEta() const { return FListeInfosEta; }
    const QMap<QString, QString>& ListeInfosAct() const { return FListeInfosAct; }
    // How many times the establishment formulas were read from the base (for the tests).
    int NbLecturesFormules() const { return FNbLecturesFormules; }
    // Whether the cache files were rebuilt at the last ChargerRubriques.
    bool CacheReconstruit() const { return FCacheReconstruit; }

private:
    void CalculerFormules(const QString& EtaCode);
    void LibererDataModules();
    // Steps 5 to 7 of the establishment level on the year's base.
    void AppliquerEtablissement(TInfosVariable& Infos, TDataModuleInfosVariables& Module, TKWEDataBase* Base, int CodeVar,
                                int Periode, const QString& EtabCode, const QString& ParamConv,
                                const QStringList* VariablesNivEtab, bool NiveauSuperieur);
    // The dossier row (EtabCode, ActCode, code) of the period, from the cached table or the base.
    bool AppliquerLigneDossier(TInfosVariable& Infos, TDataModuleInfosVariables& Module, TKWEDataBase* Base, int CodeVar,
                               int Periode, const QString& EtabCode, int ActCode);
    void ChargerMemoires();
    void ChargerPlansPaie();

    std::map<QString, std::unique_ptr<TDataModuleInfosVariables>> FDataModules;
    TDataModuleInfosVariables* FDataModuleEC = nullptr;
    QString FEtabCodeEnCours;
    QString FFormuleSalaireRetablit = QStringLiteral("0"), FFormuleEltNonAffAbs = QStringLiteral("0"),
            FFormuleBaseMinCot = QStringLiteral("0");
    bool FVarDossierEnCache = false;
    bool FParamConvEnCache = false;
    std::unique_ptr<TKWEMemTable> FkbmMemTableRUBRIQUE, FkbmMemTableLigneRUBRIQUE, FkbmMemTableFamilleRUBRIQUE,
        FKbmMemTableFAMILLE, FKbmMemTableLignePlanPaie;
    QSet<int> FListeRubriquePerso;
    QSet<QString> FListePlanDePaiePerso;
    std::unique_ptr<TKWETable> FTablePARAM_CONV_PERSO, FTablePARAM_CONV_COMMUN, FTableTYPE_BORDEREAU;
    QMap<QString, QString> FListeInfosAct, FListeInfosEta;
    QHash<QString, int> FListeMemoires;   // upper-cased name -> number
    bool FMemoiresChargees = false;
    int FNbLecturesFormules = 0;
    bool FCacheReconstruit = false;
};

// The cache, made when absent (through the payroll hooks, which InitialiserPaie sets); EGestion
// when the hook made another kind of cache.
TModuleInfosVariables& ModuleInfosVariables();
