#include "accounting/U_Comptabilite.h"

#include "accounting/fenetres/analytique/F_SaisieAna.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "accounting/donnees/D_BDDGuideRev.h"
#include "accounting/donnees/D_BDDImmo.h"
#include "accounting/locale/U_SynchroniserEcritureLocale.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_Lettrage.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/integrite/U_RelationsDravel.h"
#include "environments/U_DroitsFonction.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"

namespace {

// Whether a function code opens one of the works of the module's review programme.
bool EstFonctionDuProgramme(const QString& FctCode)
{
    for (const TEnregORI& e : DataModuleBDDCompta()->TravauxORI())
        if (e.FoncCode == FctCode)
            return true;
    return false;
}

// The accounting member of the dossier data modules: the module of the process, reached at each
// call (it may be freed and made again meanwhile).
class TModuleComptaDossierDeclare : public TModuleDonneesComptaDossier {
public:
    bool OuvrirDossier(const QString& CodeDossier, bool Script, bool OuvrirDossierBrivola, bool LeverErreurSiPasOuvert,
                       bool VerifierReparerCompacterSiBesoin) override
    {
        return DataModuleBDDCompta()->OuvrirDossier(CodeDossier, Script, OuvrirDossierBrivola, LeverErreurSiPasOuvert,
                                                    VerifierReparerCompacterSiBesoin);
    }
    void FermerDossier(bool AvecAvancement) override { DataModuleBDDCompta()->FermerDossier(AvecAvancement); }
    void OuvrirCommun(bool GestionAttente) override { DataModuleBDDCompta()->OuvrirCommun(GestionAttente); }
    void FermerCommun() override { DataModuleBDDCompta()->FermerCommun(); }
};

TModuleComptaDossierDeclare& ModuleComptaDossier()
{
    static TModuleComptaDossierDeclare module;
    return module;
}

// The web user's function list refuses a function: loaded, not empty, without it, while the
// dossier's web copy is connected.
bool RefusFonctionListeAccesClient(const QString& CodeFonction)
{
    if (!DataModuleBDDComptaExiste() || !DossierPublieWeb(true))
        return false;
    TKWEMemTable& t = *DataModuleBDDCompta()->kbmMemTableFonctionAccesClient();
    return t.Active() && t.RecordCount() > 0
           && !t.Locate(QStringLiteral("FONC_CODE"), Variant(CodeFonction), TLocateOptions());
}

// The dossier parts of the fixed-asset and review-guide modules, as registered in the dossier
// management.
TModuleDonneesImmo& ModuleDonneesImmo()
{
    static TModuleDonneesImmo m;
    return m;
}
TModuleDonneesGuideRev& ModuleDonneesGuideRev()
{
    static TModuleDonneesGuideRev m;
    return m;
}

// The period balance of the balance rebuild, computed by the period-balance builder directly (the
// rebuild shows its own waiting window).
class TConstructeurBalancePeriodesCompta : public IConstructeurBalancePeriodes {
public:
    std::unique_ptr<TTableMemBalArc> Construire(const TParametresBalancePeriodes& Parametres) override
    {
        TCreationTableBalArc c;
        c.GestionSansAttente = true;
        c.SimulANouveauNp1 = Parametres.SimulANouveauNp1;
        c.IgnorerBalanceArchiveeSurN = Parametres.IgnorerBalanceArchiveeSurN;
        c.ForcerCalculBalance = Parametres.ForcerCalculBalance;
        c.MonnaieBal = Parametres.MonnaieBal;
        c.CollectifsG = Parametres.CollectifsG;
        c.CollectifsCF = Parametres.CollectifsCF;
        c.DetailCF = Parametres.DetailCF;
        c.SetFourchettes(Parametres.Fourchettes);
        c.SetPeriodes(Parametres.Periodes);
        c.Executer();
        return c.ExtraireTableMemBalArc();
    }
};

std::shared_ptr<IConstructeurBalancePeriodes>& ConstructeurBalancePeriodesCompta()
{
    static std::shared_ptr<IConstructeurBalancePeriodes> c = std::make_shared<TConstructeurBalancePeriodesCompta>();
    return c;
}

}   // namespace

void InitialiserRaccordsDossierCompta()
{
    TRaccordsDossierCompta raccords;
    raccords.LettragePartielAutorise = [] { return LettragePartielAutorise(); };
    raccords.SupprimerLettragesPartiels = [] { SupprimerLettragesPartiels(); };
    // What the copy owes of the account window: its renumberings, then the accounts' changes.
    raccords.EnvoyerRenumerotationsWebDues = [] {
        const bool renumerotations = EnvoyerRenumerotationsWebDues();
        return EnvoyerComptesWebDus() && renumerotations;
    };
    raccords.EnvoyerEcrituresDuesEnLigne = [] { return EnvoyerEcrituresDuesEnLigne(); };
    raccords.PreparerEcrituresDuesEnLigne = [](TKWEDataBase& Dossier) { PreparerEcrituresDuesEnLigne(Dossier); };
    raccords.NoterBalancesDuesEnLigne = [](TKWEDataBase& Dossier, const std::set<QString>& Comptes) {
        NoterBalancesDuesEnLigne(Dossier, Comptes);
    };
    DefinirRaccordsDossierCompta(std::move(raccords));
}

void InitialiserComptabilite()
{
    // The writers of the dossier base take their turn, and wait for another workstation's writer
    // behind the waiting window.
    InitialiserTourEcritureDossier();
    // The web copy of the common accounting base, connected on first use.
    DeclarerBaseWebComptaCommune([] { return DataModuleBDDCompta()->_MySQLDatabaseDB_C_COMPTA(); });
    // The dossier bases of the bulk operations (the review and fixed-asset bases keep their names).
    TServicesRelationsCompta relations;
    relations.BaseCompta = [] { return DataModuleBDDCompta()->DatabaseD_COMPTA(); };
    relations.BaseSelvo = [] { return DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(); };
    relations.DateDebutExerciceEnCours = [] { return DateDebutExerciceEnCours(); };
    relations.DateFinExerciceEnCours = [] { return DateFinExerciceEnCours(); };
    relations.ExisteBaseDossierMySQL = [] { return ExisteBaseDossierMySQL(QString()); };
    relations.BaseImmo = [] { return DataModuleBDDImmo()->DatabaseD_IMMO(); };
    relations.BaseRevision = [] { return DataModuleBDDGuideRev()->DatabaseD_REVISION(); };
    DefinirServicesRelationsCompta(std::move(relations));
    // The review works, for the document masks (the payroll services there are kept) and the rights.
    TServicesMasqueDocument masques = ServicesMasqueDocument();
    masques.EstFonctionProgrammeRevision = EstFonctionDuProgramme;
    DefinirServicesMasqueDocument(std::move(masques));
    DefinirTestTravailRevision(EstFonctionDuProgramme);
    // The review test of the result of the year and the chart of accounts of the account tests.
    DefinirTestRevisionEnCours([] { return EstRevisionEnCours(); });
    DefinirTestNouveauPlanComptable([] { return NouveauPlanComptableApplicable(); });
    DefinirTableSectionAnaRev([] { return DataModuleBDDCompta()->TableSECTION_ANA_REV(); });
    // The dossier's accounting part, and the web user's functions of the client-access rights.
    TModulesDonneesDossier modules = ModulesDonneesDossier();
    modules.Compta = &ModuleComptaDossier();
    DefinirModulesDonneesDossier(modules);
    DefinirRefusFonctionAccesClient(RefusFonctionListeAccesClient);
    // The fixed-asset and review-guide bases, opened and closed with the dossier (the other
    // members of the dossier modules are kept).
    TModulesDonneesDossier bases = ModulesDonneesDossier();
    bases.Immo = &ModuleDonneesImmo();
    bases.Revision = &ModuleDonneesGuideRev();
    DefinirModulesDonneesDossier(bases);
    // The period balance of the balance rebuild.
    DefinirConstructeurBalancePeriodes(ConstructeurBalancePeriodesCompta());
    // The account form, as the window of the account-number edits and of the entry builders, and
    // its insertion of an account into the online copy; the analytic split window.
    InitialiserModifCompte();
    InitialiserSaisieAna();
    // The lettering, account and entry work of the dossier's opening and of its copy's connection.
    InitialiserRaccordsDossierCompta();
    // The synchroniser of the memory entry builder.
    InitialiserSynchroniserEcritureLocale();
    // The automatic counter-entry of the lettering is written by the direct entry builder.
    DefinirCreateurGenerateurContrepartie([] { return std::make_shared<TGenererEcriture>(); });
}

void TerminerComptabilite()
{
    TerminerTourEcritureDossier();
    TerminerSynchroniserEcritureLocale();
    TerminerModifCompte();
    TerminerSaisieAna();
    DefinirRaccordsDossierCompta({});
    DefinirCreateurGenerateurContrepartie(nullptr);
    DeclarerBaseWebComptaCommune(nullptr);
    DefinirServicesRelationsCompta({});
    TServicesMasqueDocument masques = ServicesMasqueDocument();
    masques.EstFonctionProgrammeRevision = nullptr;
    DefinirServicesMasqueDocument(std::move(masques));
    DefinirTestTravailRevision(nullptr);
    DefinirTestRevisionEnCours(nullptr);
    DefinirTestNouveauPlanComptable(nullptr);
    DefinirTableSectionAnaRev(nullptr);
    TModulesDonneesDossier modules = ModulesDonneesDossier();
    if (modules.Compta == &ModuleComptaDossier()) {
        modules.Compta = nullptr;
        DefinirModulesDonneesDossier(modules);
    }
    DefinirRefusFonctionAccesClient(nullptr);
    TModulesDonneesDossier bases = ModulesDonneesDossier();
    if (bases.Immo == &ModuleDonneesImmo())
        bases.Immo = nullptr;
    if (bases.Revision == &ModuleDonneesGuideRev())
        bases.Revision = nullptr;
    DefinirModulesDonneesDossier(bases);
    if (ConstructeurBalancePeriodes() == ConstructeurBalancePeriodesCompta())
        DefinirConstructeurBalancePeriodes(nullptr);
}
