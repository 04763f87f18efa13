/*
 * Holds the one data module that gives access to the guide and review bases, and opens and closes
 * them in two stages. The constructor prepares four bases and eleven tables without opening any
 * table. OuvrirCommun then binds the shared bases and opens the tables tagged 1, while
 * OuvrirDossier binds the dossier's review base, which needs an open accounting dossier, and opens
 * those tagged 2. The bases may share the connection of the common or accounting base. At the end
 * of the file, TModuleDonneesGuideRev passes the opening and closing of a dossier on to this
 * module.
 */
#include "accounting/donnees/D_BDDGuideRev.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "environments/U_OuvertureDossier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace {

std::unique_ptr<TDataModuleBDDGuideRev>& InstanceBDDGuideRev()
{
    // Freed by LibererDataModuleBDDGuideRev or by the exit handler, never by the destruction of
    // statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDGuideRev>();
    return *instance;
}

// If the module was already freed by hand the pointer is null, and the reset at exit does nothing.
void LibererBDDGuideRevALaSortie() { LibererDataModuleBDDGuideRev(); }

// Prepares the base without giving it an engine or a connection. Complets names the tables to be
// loaded whole, and an empty list means none.
std::unique_ptr<TKWEDataBase> CreerBaseGuideRev(const QString& Nom, const QString& NomLogique,
                                                std::initializer_list<const char*> Complets)
{
    auto b = std::make_unique<TKWEDataBase>();
    b->SetName(Nom);
    b->SetDatabaseName(NomLogique);
    TStringList complets;
    for (const char* t : Complets)
        complets.Add(QString::fromLatin1(t));
    b->SetTablesChargeesEnComplet(complets);
    return b;
}

// The engine of a base modelled on Reference and sharing its connection, of the class Type; the
// version table suffixed for MySQL.
void MoteurGuideRev(TKWEDataBase& Base, TTypeMoteurKWE Type, TKWEDataBase* Reference)
{
    // The base is closed before its engine is replaced. A null Reference, or one that has no
    // engine yet, leads to an independent engine instead of a shared connection.
    Base.Close();
    if (Reference && Reference->Moteur())
        Base.CreerMoteurReference(Type, Reference, true);
    else
        Base.CreerMoteur(Type);
    // The MySQL name is derived from DatabaseName, so that property must be set before this call,
    // as CreerBaseGuideRev does.
    Base.NomTableVersion = Type == tmkMySQL ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(Base.DatabaseName())
                                            : QStringLiteral("VERSION");
}

bool DossierComptaOuvertGuideRev()
{
    // The order matters: the accounting module is asked for only once it is known to exist, and
    // its base is tested last.
    return EstDossierOuvert() && DataModuleBDDComptaExiste() && DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected();
}

}   // namespace

TDataModuleBDDGuideRev* DataModuleBDDGuideRev()
{
    auto& instance = InstanceBDDGuideRev();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDGuideRev>();
        // The static initialiser registers the exit handler once, even if the module is freed and
        // created again later.
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDGuideRevALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

// Pointers obtained earlier become invalid here, and the next call to DataModuleBDDGuideRev builds
// a new module with its bases closed.
void LibererDataModuleBDDGuideRev() { InstanceBDDGuideRev().reset(); }

// Tests the pointer directly, because going through DataModuleBDDGuideRev would create the module.
bool DataModuleBDDGuideRevExiste() { return InstanceBDDGuideRev() != nullptr; }

TDataModuleBDDGuideRev::TDataModuleBDDGuideRev()
{
    FDatabaseC_GRZX = CreerBaseGuideRev(QStringLiteral("DatabaseC_GRZX"), QStringLiteral("DB_C_GRZX"), {});
    FDatabaseD_REVISION = CreerBaseGuideRev(
        QStringLiteral("DatabaseD_REVISION"), QStringLiteral("DB_D_REVISION"),
        {"AFFECT_RESULTAT", "AFFECT_RESULTAT_DET", "AGIOS_PARAM", "AR_PARAM", "CALCUL_IMPOT", "CB_PARAM_COMPTE",
         "CB_PARAM_ECR", "CET_CVAE", "CET_DEGREV_TEMP", "CET_PARAM", "CET_PLAF_VA", "CET_REDUC_ACT", "CHARGE_PARAM_COMPTE",
         "CREANCE_PARAM_COMPTE", "CSS_PARAM", "CTRL_CAISSE_PARAM", "DAS2_PARAM", "DEBLOCAGE", "EFFORT_CONSTRUCTION",
         "EMPRUNT_PARAM_COMPTE", "EMPRUNT_PARAM_ECR", "FAC_NATURE_ECRITURE_VERS2", "FAC_PARAM_COMPTE", "FC_PARAM",
         "FORMATION_CONTINUE", "FRAISFI_PARAM", "GENERATION", "ICC_CAPSOC", "ICC_GESINT", "ICC_PARAM", "IMPOT_SOCIETE",
         "LOC_FI_PARAM_COMPTE", "LOC_FI_PARAM_ECR", "PARAM_CHARG_SOCIALES", "PARAM_CHARGES_REM", "PARAM_TVA", "PEC_PARAM",
         "PEC_TAUX", "POSTE_ANALYSE", "PROVCP_CPT", "RAP_DADS", "RAP_DADS_FIN_EXERCICE", "RAP_DADS_JUSTIF",
         "RAP_DADS_PARAM", "REM_A_PAYER_CPT", "RTTCOMP_CPT", "STOCK_PARAM", "TA_PARAM", "TA_TAUX", "TC_PARAM", "TEC_PARAM",
         "TF_PARAM", "TP_PARAM", "TS_ETABLISSEMENT", "TS_PARAM", "TVTS_CALCULE", "TVTS_PARAM", "VERSION", "VMP_PARAM"});
    FDatabaseC_GRPERS = CreerBaseGuideRev(QStringLiteral("DatabaseC_GRPERS"), QStringLiteral("DB_C_GRPERS"),
                                          {"CHAPITRE", "VERSION"});
    FDatabaseC_REVISION = CreerBaseGuideRev(
        QStringLiteral("DatabaseC_REVISION"), QStringLiteral("DB_C_REVISION"),
        {"AGIOS_PARAM", "AR_PARAM", "CALCUL_IMPOT", "CB_PARAM_COMPTE", "CET_PARAM", "CET_TAXE_ADD", "CHARGE_PARAM_COMPTE",
         "CREANCE_MOTIF", "CREANCE_PARAM_COMPTE", "CSS_PARAM", "CSS_TAUX", "CTRL_CAISSE_PARAM", "EMPRUNT_PARAM_COMPTE",
         "FAC_PARAM_COMPTE", "FC_PARAM", "FRAISFI_PARAM", "ICC_PARAM", "ICC_TAUXDEDMAX", "LOC_FI_PARAM_COMPTE",
         "PARAM_TARIF_TVTS", "PARAM_TVA", "PEC_PARAM", "PROVCP_CPT", "RAP_DADS_PARAM", "REM_A_PAYER_CPT", "RTTCOMP_CPT",
         "TA_PARAM", "TC_PARAM", "TF_PARAM", "TP_PARAM", "TS_PARAM", "TVTS_PARAM", "VERSION", "VMP_PARAM"});
    // OuvrirTables reads this list: PARAM_TVA is opened with Open in both review bases, while
    // tables not listed use FastOpen.
    for (TKWEDataBase* b : {FDatabaseD_REVISION.get(), FDatabaseC_REVISION.get()}) {
        TStringList sansFastOpen;
        sansFastOpen.Add(QStringLiteral("PARAM_TVA"));
        b->SetTablesSansFastOpen(sansFastOpen);
    }

    struct TDefinition {
        const char* Nom;
        const char* Table;
        TKWEDataBase* Base;
        const char* Index;
        bool Complet;
    };
    TKWEDataBase* zx = FDatabaseC_GRZX.get();
    TKWEDataBase* pers = FDatabaseC_GRPERS.get();
    // Row i becomes FTables[i], so a change of order affects any code that relies on the index.
    // DESTINATAIRE_NOTE is the one table placed on a base this module does not own: building the
    // array calls on the accounting module, whose base must remain valid while the table uses it.
    const TDefinition definitions[11] = {
        {"TableChapitreZX", "CHAPITRE", zx, "PrimaryKey", false},
        {"TableChapitrePERS", "CHAPITRE", pers, "PrimaryKey", false},
        {"TableLettreZX", "LETTRE", zx, "PrimaryKey", false},
        {"TableLettrePERS", "LETTRE", pers, "PrimaryKey", false},
        {"TableQuestionLettreZX", "QUESTION_LETTRE", zx, "ChaQueKey", false},
        {"TableQuestionLettrePERS", "QUESTION_LETTRE", pers, "ChaQueKey", false},
        {"TableQuestionZX", "QUESTION", zx, "PrimaryKey", false},
        {"TableQuestionPERS", "QUESTION", pers, "PrimaryKey", false},
        {"TableDESTINATAIRE_NOTE", "DESTINATAIRE_NOTE", DataModuleBDDCompta()->DatabaseC_COMPTA(), "PrimaryKey", false},
        {"TableC_PARAM_TVA", "PARAM_TVA", FDatabaseC_REVISION.get(), "PrimaryKey", true},
        {"TableD_PARAM_TVA", "PARAM_TVA", FDatabaseD_REVISION.get(), "PrimaryKey", true},
    };
    for (int i = 0; i < 11; ++i) {
        auto t = std::make_unique<TKWETable>();
        t->SetName(QString::fromLatin1(definitions[i].Nom));
        t->SetDataBase(definitions[i].Base);
        t->SetTableName(QString::fromLatin1(definitions[i].Table));
        t->SetIndexName(QString::fromLatin1(definitions[i].Index));
        if (definitions[i].Complet)
            t->SetModeChargement(mcComplet);
        FTables[i] = std::move(t);
    }
    // DataModuleCreate.
    FDatabaseC_GRZX->CreerMoteur(tmkSQLite);
    // An empty path means there is no per-user copy to delete, which is what FermerCommun tests.
    CheminBaseGRZX.clear();
}

TDataModuleBDDGuideRev::~TDataModuleBDDGuideRev()
{
    // The tables go first because they hold plain pointers to the bases released below.
    for (auto& t : FTables)
        t.reset();
    FDatabaseD_REVISION.reset();
    FDatabaseC_REVISION.reset();
    FDatabaseC_GRPERS.reset();
    FDatabaseC_GRZX.reset();
}

// The pointers are borrowed: FTables keeps ownership, and they are valid only as long as the
// module lives.
std::vector<TKWETable*> TDataModuleBDDGuideRev::Tables() const
{
    std::vector<TKWETable*> r;
    for (const auto& t : FTables)
        r.push_back(t.get());
    return r;
}

void TDataModuleBDDGuideRev::OuvrirTables(int Tag, const QString& Methode)
{
    for (TKWETable* t : Tables()) {
        // Tables already active are passed over, so calling this again opens only those still
        // closed.
        if (this->Tag(t) != Tag || t->Active())
            continue;
        // The guides' tables when the guides were not bound are left closed.
        if (!t->DataBase() || !t->DataBase()->Connected())
            continue;
        KWELog::Ecrire(Methode, QStringLiteral("Ouverture table \"%1\"").arg(t->TableName()));
        if (t->DataBase()->TablesSansFastOpen().IndexOf(t->TableName()) >= 0)
            t->Open();
        else
            t->FastOpen();
    }
}

void TDataModuleBDDGuideRev::OuvrirCommun()
{
    const TParametrageCommun& p = ParametrageCommun();
    // The reference base, through a per-user copy when the binding makes one.
    CheminBaseGRZX.clear();
    // The path is built with backslashes, so it goes through ConvertirEnCheminLocal before any
    // test on the file system.
    const QString reference = RepertoireBase() + QStringLiteral("\\C_GRZX.DB");
    const TTypeMoteurKWE type = TypeMoteurSelonChemin(p.AdrSrvDonnees);
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    // Where the reference exists, or on a server: it and the firm's own guide.
    if (QFileInfo::exists(KWEChemin::ConvertirEnCheminLocal(reference)) || !EstCommunsLocaux()) {
        InitBDD(FDatabaseC_GRZX.get(), reference, false);
        // The cast gives null for an engine other than SQLite, and no copy is recorded then.
        // Otherwise the file actually bound is compared with the reference, as absolute paths and
        // ignoring case. The path is kept only if they differ, because FermerCommun deletes the
        // recorded file and must never be given the reference itself.
        if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(FDatabaseC_GRZX->Moteur())) {
            const QString lie = QFileInfo(sqlite->Source()).absoluteFilePath();
            const QString ref = QFileInfo(KWEChemin::ConvertirEnCheminLocal(reference)).absoluteFilePath();
            if (!lie.isEmpty() && lie.compare(ref, Qt::CaseInsensitive) != 0)
                CheminBaseGRZX = sqlite->Source();
        }
        // The engine must be in place before the base is initialised, and the integrity relations
        // are attached last, if the base allows them.
        MoteurGuideRev(*FDatabaseC_GRPERS, type, commun);
        InitBDDAvecMiseAJour(FDatabaseC_GRPERS.get(), p.RepCommun + QStringLiteral("\\C_GRPERS.MDB"));
        if (FDatabaseC_GRPERS->AutoriserGestionRelations())
            FDatabaseC_GRPERS->SetRelationsIntegrites(std::make_unique<TIntegritesC_GRPERS>(*FDatabaseC_GRPERS));
    }
    // The review base of the commons.
    MoteurGuideRev(*FDatabaseC_REVISION, type, commun);
    // This base is bound even when the guides were not. In that case OuvrirTables finds the guide
    // bases unconnected and opens only the tagged tables whose base is connected.
    InitBDDAvecMiseAJour(FDatabaseC_REVISION.get(), p.RepCommun + QStringLiteral("\\C_REVISION.MDB"));
    OuvrirTables(1, QStringLiteral("TDataModuleBDDGuideRev.OuvrirCommun"));
}

void TDataModuleBDDGuideRev::FermerCommun()
{
    // The bases are closed before the copy is deleted, since Windows refuses to remove a file that
    // is still open. Clearing the path keeps a second call from trying the deletion again.
    FDatabaseC_GRZX->Close();
    FDatabaseC_GRPERS->Close();
    FDatabaseC_REVISION->Close();
    if (!CheminBaseGRZX.isEmpty()) {
        QFile::remove(CheminBaseGRZX);
        CheminBaseGRZX.clear();
    }
}

void TDataModuleBDDGuideRev::OuvrirDossier(bool VerifierReparerCompacterSiBesoin)
{
    // The accounting base must be connected first, because its connection is offered as the
    // reference for the review base's engine below.
    if (!DossierComptaOuvertGuideRev())
        throw EGestion(QStringLiteral("Dossier de comptabilité non ouvert !"));
    const QString cabinet = CodeCabinetEnCours();
    const QString dossier = CodeDossierEnCours();
    AjouterApplicationsDossier(cabinet, dossier, TAppli{aORI});
    // The engine, on the dossier accounting base's connection when it has one.
    MoteurGuideRev(*FDatabaseD_REVISION, TypeMoteurDossier(dossier), DataModuleBDDCompta()->DatabaseD_COMPTA());
    // Its result is not tested.
    OuvrirBaseDossier(cabinet, dossier, ParametrageCommun().RepCompta, QStringLiteral("D_REVISION.MDB"),
                      FDatabaseD_REVISION.get(), true, VerifierReparerCompacterSiBesoin);
    if (FDatabaseD_REVISION->AutoriserGestionRelations())
        FDatabaseD_REVISION->SetRelationsIntegrites(std::make_unique<TIntegritesD_REVISION>(*FDatabaseD_REVISION));
    // OuvrirTables skips tables whose base is not connected, so if the review base did not open,
    // its tables stay closed and no error is raised here.
    OuvrirTables(2, QStringLiteral("TDataModuleBDDGuideRev.OuvrirDossier"));
}

void TDataModuleBDDGuideRev::FermerDossier()
{
    // The base is closed only while the dossier still counts as open, so this must run before the
    // dossier is marked closed.
    if (EstDossierOuvert())
        FDatabaseD_REVISION->Close();
}

void TDataModuleBDDGuideRev::RafraichirLesTables()
{
    // Closed tables are left alone, so a refresh never opens one.
    for (TKWETable* t : Tables())
        if (t->Active())
            t->Refresh();
}

bool TModuleDonneesGuideRev::OuvrirBase(bool VerifierReparerCompacterSiBesoin)
{
    // The true returned below says only that no exception was thrown. A closed accounting dossier
    // is reported by the EGestion raised in OuvrirDossier, not by false.
    DataModuleBDDGuideRev()->OuvrirDossier(VerifierReparerCompacterSiBesoin);
    return true;
}

void TModuleDonneesGuideRev::FermerDossier() { DataModuleBDDGuideRev()->FermerDossier(); }
