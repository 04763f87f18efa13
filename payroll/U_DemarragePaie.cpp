#include "payroll/U_DemarragePaie.h"

#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "forms/U_KWECreerFiches.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/fenetres/F_MajFillon2011.h"
#include "payroll/routines/U_Caisses.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "payroll/routines/U_GestionDsn.h"
#include "payroll/routines/U_GestionVariable.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "payroll/maj/U_MajPaie_Migrations.h"
#include "payroll/routines/U_ModuleInfosVariables.h"
#include "payroll/routines/U_Paie.h"
#include "payroll/routines/U_ParamPaie.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieServices.h"

#include <memory>

namespace {

[[noreturn]] void ServicePaieNonDisponible()
{
    throw EDeclarationMAJManquante(QStringLiteral("Services de la paie non déclarés pour la mise à jour !"));
}

// What the update steps of the payroll bases ask of the payroll data module.
class TServicesPaieMAJModule : public IServicesPaieMAJ {
public:
    int MillesimeDossierPaie() override { return ::MillesimeDossierPaie(); }
    int PeriodeEnCoursEtablissement(const QString& CodeEtablissement) override
    {
        return ::PeriodeEnCoursEtablissement(CodeEtablissement);
    }
    bool TypeRubrique(int CodeRubrique, const QString& Familles) override
    {
        return TParamPaie::TypeRubrique(CodeRubrique, Familles);
    }
    // The window made once through the form factory, kept for the rest of the run.
    void AfficherFillon2011(const QString& CheminBase) override
    {
        static TFormMajFillon2011* fiche = nullptr;
        KWECreerFiches().CreerFiche(fiche);
        if (!fiche)
            throw EGestion(QStringLiteral("Fenêtre de la réduction Fillon 2012 non disponible !"));
        fiche->FCheminBase = CheminBase;
        fiche->AfficherFeuille();
    }
    void MAJVariable(int CodeActivite, int CodeRubrique, int Periode, int Element, const QString& CodeEtablissement,
                     const QString& Nature, const QString& Valeur, const QString& Origine) override
    {
        TGestionVariable gestion;
        gestion.MAJVariable(CodeActivite, CodeRubrique, Periode, Element, CodeEtablissement, Nature, QString(), Valeur, false,
                            Origine.isEmpty() ? QLatin1Char(' ') : Origine.at(0), QString());
    }
};

// The payroll member of the dossier data modules: the module of the process, reached at each call
// (it may be freed and made again meanwhile).
class TModulePaieDossierDeclare : public TModuleDonneesPaieDossier {
public:
    bool OuvrirDossier(const QString& CodeDossier, bool Script, bool LeverErreurSiPasOuvert,
                       bool VerifierReparerCompacterSiBesoin) override
    {
        return DataModuleBDDPaie()->OuvrirDossier(CodeDossier, Script, LeverErreurSiPasOuvert, VerifierReparerCompacterSiBesoin);
    }
    void FermerDossier() override { DataModuleBDDPaie()->FermerDossier(); }
    void OuvrirCommun(TAttente* AttenteOuverture) override { DataModuleBDDPaie()->OuvrirCommun(AttenteOuverture); }
    // Asked without making the module when none exists yet (its commons are then closed).
    bool EstCommunOuvert() const override { return DataModuleBDDPaieExiste() && DataModuleBDDPaie()->EstCommunOuvert(); }
    void FermerCommun() override
    {
        if (DataModuleBDDPaieExiste())
            DataModuleBDDPaie()->FermerCommun();
    }
    int Millesime() const override { return DataModuleBDDPaie()->Millesime(); }
    void DefinirMillesime(int Millesime) override { DataModuleBDDPaie()->DefinirMillesime(Millesime); }
};

}   // namespace

void InitialiserPaie()
{
    DefinirServicesPaieMAJ(std::make_shared<TServicesPaieMAJModule>());

    TRaccordsPaie raccords = RaccordsPaie();
    raccords.CreerCacheVariables = []() -> std::unique_ptr<TCacheVariablesPaie> { return std::make_unique<TModuleInfosVariables>(); };
    raccords.ConvertirMontantsRubrique = [](int RubCode, std::array<Currency, 10>& Montants, QChar Monnaie) {
        ::ConvertirMontantsRubrique(RubCode, Montants, Monnaie);
    };
    DefinirRaccordsPaie(std::move(raccords));

    static TModulePaieDossierDeclare module;
    TModulesDonneesDossier modules = ModulesDonneesDossier();
    modules.Paie = &module;
    DefinirModulesDonneesDossier(modules);

    TServicesMasqueDocument masques = ServicesMasqueDocument();
    masques.MillesimeDossierPaie = [] { return ::MillesimeDossierPaie(); };
    masques.BornesPeriode = [](int Periode) { return ::BornesPeriode(Periode); };
    DefinirServicesMasqueDocument(std::move(masques));

    // The payroll parts built here: the public-holiday manager and the DSN component.
    raccords = RaccordsPaie();
    raccords.CreerGestJourFerie = []() -> std::unique_ptr<IGestJourFerie> { return std::make_unique<TGestJourFerie>(); };
    raccords.LibererObjetComDsn = [] { TGestionDsn::LibererObjetComDsn(); };
    // The fund reference data and the payroll-parameter update.
    raccords.MAJDonneesCaisses = [] { ::MAJDonneesCaisses(); };
    raccords.VersionCaisseReference = [] { return ::VersionCaisseReference(); };
    raccords.MAJBordereauDossier = [](const QString& BdxCode) { ::MAJBordereauDossier(BdxCode); };
    raccords.AjouterNouvellesRubriquesCaisses = [] { ::AjouterNouvellesRubriquesCaisses(); };
    raccords.MettreAJourParametres = [] { TMajPaie().MettreAJour(true); };
    DefinirRaccordsPaie(std::move(raccords));
    // The data migrations of the common payroll base that the parameter update runs by version.
    DefinirMigrationsMajPaie(MigrationsIntegreesPaie());
}
