// The payroll dossier: the opening of a pay year with its neighbouring years, the version check
// against the update script, the single parameter row, the dossier's link and password, the firm's
// identity copied into its establishments, the funds and the holidays; the closing; the period in
// progress of the dossier.
#include "payroll/donnees/D_BDDPaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/U_KweMessageDlg.h"
#include "payroll/donnees/U_AvancementPaie.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The file of that name in the folder, its name compared without case; the path as given when none.
QString FichierDossierPaie(const QString& Dossier, const QString& Nom)
{
    const QDir d(Dossier);
    // On a file system that tells case apart, D_PAIE2023.MDB and d_paie2023.mdb may both be there;
    // the first one listed is used.
    for (const QString& n : d.entryList(QDir::Files))
        if (n.compare(Nom, Qt::CaseInsensitive) == 0)
            return d.filePath(n);
    // Callers test the returned path with isFile, so a year without a file is skipped rather than
    // treated as an error.
    return d.filePath(Nom);
}

// Runs an action statement on a payroll base (the engine rewrites the Jet dialect).
void ExecuterDossierPaie(TKWEDataBase* Base, const QString& Requete) { KWEBdd::CreerRequete(Base, Requete, false)->ExecSQL(); }

// The common DOSSIER columns copied into an establishment whose dossier has the same SIREN.
struct TIdentiteEtablissement {
    const char *Etablissement, *Dossier;
};
// ETA_SIREN, ETA_RS and BQE_CODE are left out because SynchroniserEtablissementsDossier writes
// them by rules of their own; a pair added here is copied as text on each opening of the dossier.
constexpr TIdentiteEtablissement KIdentitesEtablissement[] = {
    {"ETA_NUM_VOIE", "DOS_NUM_VOIE"}, {"ETA_NAT_VOIE", "DOS_NAT_VOIE"}, {"ETA_CPLT", "DOS_CPLT"},
    {"ETA_HAMEAU", "DOS_HAMEAU"},     {"ETA_POSTAL", "DOS_POSTAL"},     {"ETA_BUREAU", "DOS_BUREAU"},
    {"ETA_PAYS", "DOS_PAYS"},         {"ETA_TEL", "DOS_TEL"},           {"ETA_FAX", "DOS_FAX"},
    {"ETA_NIC", "DOS_NIC"},           {"ETA_APE", "DOS_NAF"},           {"ETA_ACT_PRAT", "DOS_PROFESSION"},
    {"ETA_EMAIL", "DOS_ADR_EMAIL"},   {"ETA_INSEE", "DOS_INSEE"},
};

QString Champ(const char* Nom) { return QString::fromLatin1(Nom); }

}   // namespace

// The order matters: the parameter row is settled before the link and password checks, and these
// pass before establishments, bordereaux and funds are written. The commons must have been opened
// first, since that opening creates the holiday manager required at the end and connects the base
// the bordereaux are read from.
bool TDataModuleBDDPaie::OuvrirDossier(const QString& DosCode, bool Script, bool LeverErreurSiPasOuvert,
                                       bool VerifierReparerCompacterSiBesoin)
{
    const QString cabinet = CodeCabinetEnCours();
    const TParametrageCommun& p = ParametrageCommun();

    // The base of the open year, through the dossier's opening (its millesime appended).
    FDatabaseD_PAIE->CreerMoteur(TypeMoteurDossier(DosCode, TAppli{aPaie}));
    if (!OuvrirBaseDossier(cabinet, DosCode, p.RepPaie, QStringLiteral("D_PAIE"), FDatabaseD_PAIE.get(), Script,
                           VerifierReparerCompacterSiBesoin)) {
        // Dropped on failure before either exit, the exception or the false result.
        KWEBdd::DetruireTableTemp(QStringLiteral("DB_TEMP"), QStringLiteral("TMP_RECALCUL"));
        if (LeverErreurSiPasOuvert)
            throw EGestion(QStringLiteral("Impossible d'ouvrir le dossier !"));
        return false;
    }

    FQueryLIGNE_BULLETIN->SetSQL(KRequeteLIGNE_BULLETIN);

    // No establishment chosen yet; the dossier's applications.
    FEtaCodeDossierEnCours.clear();
    AjouterApplicationsDossier(cabinet, DosCode, TAppli{aPaie});

    // The neighbouring years whose files exist; the others stay unbound.
    const QString dossier =
        QDir(KWEChemin::ConvertirEnCheminLocal(p.RepPaie)).filePath(ConcatenerCodeCabDos(cabinet, DosCode));
    // With FMillesime at 2024, n = 1 looks for D_PAIE2023.MDB and n = 4 for D_PAIE2020.MDB.
    for (int n = 1; n <= 4; ++n) {
        TKWEDataBase* base = ObtenirDataBaseNM(n);
        // Closed before the file is looked for: otherwise a year left open by the previous dossier
        // would stay connected when this dossier has no such file.
        base->Close();
        const QString fichier = FichierDossierPaie(dossier, QStringLiteral("D_PAIE%1.MDB").arg(FMillesime - n));
        if (!QFileInfo(fichier).isFile())
            continue;
        base->SetNomFichierStruct(FDatabaseD_PAIE->NomFichierStruct());
        // Open is called only when the initialisation succeeded without connecting the base. A
        // previous year whose initialisation returns false does not fail the dossier's opening; it
        // just stays unopened, which BaseDPaieConnecte and ObtenirVersionBase report.
        if (InitBDDDossier(cabinet, DosCode, base, fichier, Script) && !base->Connected())
            base->Open();
    }
    FDatabaseD_PAIE_NP1->Close();
    {
        const QString fichier = FichierDossierPaie(dossier, QStringLiteral("D_PAIE%1.MDB").arg(FMillesime + 1));
        if (QFileInfo(fichier).isFile() && InitBDDDossier(cabinet, DosCode, FDatabaseD_PAIE_NP1.get(), fichier, Script)
            && !FDatabaseD_PAIE_NP1->Connected())
            FDatabaseD_PAIE_NP1->Open();
    }

    // With accounting running, the base must be up to date.
    if (ApplisEnCours().Contient(aCompta) && !VerifierVersionBaseDossier())
        return false;

    // One parameter row.
    PreparerTableParametre();
    // Leaves the table open on its row, from which MAJCaissesDossier later reads
    // PAR_VERSION_CAISSE.
    GarderUneLigneParametre();

    // The base belongs to this dossier and holds its password.
    TDataModuleBDDCommun* commun = DataModuleBDDCommun();
    commun->LierBaseAuDossier(*FTablePARAMETRE, DosCode);
    // The password is not checked once the link is refused. On either refusal FMillesime keeps its
    // value along with the open bases, until FermerDossier resets both.
    if (!commun->VerifierLiaisonBaseDossier(*FTablePARAMETRE, DosCode) || !commun->VerifierMDPDossierBDD(*FTablePARAMETRE, DosCode))
        return false;

    // The dossier's labels, variables and fund lines.
    for (TKWETable* t : {FTableLIBELLEDossier.get(), FTableVARIABLEDossier.get(), FTableLIGNE_CAISSEDossier.get()})
        if (!t->Active())
            t->FastOpen();

    // The dossier's establishments, bordereaux and funds brought in line with the commons.
    SynchroniserEtablissementsDossier();
    MAJBordereauxDossier();
    MAJCaissesDossier();

    // The collective agreements' settings, cached.
    if (TCacheVariablesPaie* cache = CacheVariablesPaie())
        cache->ParamConvEnCache(true);

    // The dossier's public holidays.
    if (!GestJourFerie())
        throw EGestJourFerie(QStringLiteral("La classe des jours fériés n'est pas instanciée empêchant le chargement des "
                                            "jours fériés au niveau dossier"));
    GestJourFerie()->ChargerListeDossier();
    return true;
}

// Compares the last version of the update script with VER_NUM in the base. Without a script the
// expected version is 0, so a base at 118 passes; with a script at 120 the same base is refused.
// An empty VERSION table counts as version 0.
bool TDataModuleBDDPaie::VerifierVersionBaseDossier()
{
    const QString script = FichierVersion(QStringLiteral("D_PAIE"));
    int attendue = 0;
    if (QFileInfo(script).isFile()) {
        TMiseAJourBase maj;
        maj.SetBase(QStringLiteral("D_PAIE"));
        attendue = maj.DerniereVersion(script);
    }
    int actuelle = 0;
    {
        // The inner block frees the query before FermerDossier can close the base it reads.
        auto q = KWEBdd::CreerRequete(FDatabaseD_PAIE.get(), QStringLiteral("SELECT VER_NUM FROM VERSION"));
        actuelle = q->Eof() ? 0 : q->FieldByName(QStringLiteral("VER_NUM"))->AsInteger();
    }
    if (actuelle >= attendue)
        return true;
    // Closed before the message is shown, so the bases are not held while the box waits for the
    // user. The message uses the two local values, which the closing does not touch.
    FermerDossier();
    KweMessageDlg::Afficher(
        QStringLiteral("Récupération impossible ! \r\n")
            + Format(QStringLiteral("Votre version de base de données de paie (%d) est differente de celle attendue (%d)."),
                     {actuelle, attendue})
            + QStringLiteral("\r\n") + QStringLiteral("Avant cette opération le dossier de paie doit être à jour. ")
            + QStringLiteral("Merci de l’ouvrir au préalable dans Marvesse."),
        mtInformation, TMsgDlgButtons{mbOK});
    return false;
}

// Must run before the table is opened: the table name and the field list both depend on the base
// just opened and may differ from those of the previous dossier.
void TDataModuleBDDPaie::PreparerTableParametre()
{
    TKWETable& t = *FTablePARAMETRE;
    if (t.Active())
        t.Close();
    const QString nom = NomTableParametre();
    t.SetTableName(nom);
    // The dossier's password copy, which the dossier security reads, is a field of the table when
    // the base describes it.
    const bool decrit = FDatabaseD_PAIE->StructureChampExiste(QStringLiteral("PAR_MDP"), nom);
    // The module's table object serves one dossier after another, so the field may remain from the
    // last one. It is added when described and absent, removed when present and not described, and
    // otherwise left alone.
    TField* mdp = t.FindField(QStringLiteral("PAR_MDP"));
    if (decrit && !mdp) {
        auto f = std::make_unique<TStringField>(41);
        f->SetFieldName(QStringLiteral("PAR_MDP"));
        t.Fields().Add(std::move(f));
    } else if (!decrit && mdp)
        t.Fields().Remove(mdp);
}

// Whichever branch runs, the table ends open and positioned on its first row.
void TDataModuleBDDPaie::GarderUneLigneParametre()
{
    TKWETable& t = *FTablePARAMETRE;
    t.Open();
    const QString nom = t.TableName();
    const int lignes = KWEBdd::CompterNbEnregTable(FDatabaseD_PAIE.get(), nom);
    if (lignes > 1) {
        t.First();
        // The row that comes first in the table's order is kept. With codes 3, 5 and 7 and the
        // cursor on 3, the statement deletes 5 and 7. One row remains as long as PAR_CODE is
        // unique.
        ExecuterDossierPaie(FDatabaseD_PAIE.get(), QStringLiteral("DELETE FROM %1 WHERE PAR_CODE <> %2")
                                                       .arg(nom)
                                                       .arg(t.FieldByName(QStringLiteral("PAR_CODE"))->AsInteger()));
        // The deletion went straight to the base, so the open table must be refreshed to drop the
        // deleted rows.
        KWEBdd::RafraichirTables({&t});
    } else if (lignes == 0) {
        // An empty table gets a row with no value set here, so that later reads and updates of the
        // parameters have a record to work on.
        t.Append();
        t.Post();
    }
    t.First();
}

// Works from the current cabinet and dossier codes, not from the DosCode given to OuvrirDossier,
// so these must already designate the dossier being opened.
void TDataModuleBDDPaie::SynchroniserEtablissementsDossier()
{
    const QString cabinet = CodeCabinetEnCours(), code = CodeDossierEnCours();
    TKWEDataBase* commun = DataModuleBDDCommun()->DatabaseC_COMMUN();
    auto dossiers = KWEBdd::CreerTable(commun, QStringLiteral("DOSSIER"), QStringLiteral("PrimaryKey"), true, mcRecherche, false);
    if (!dossiers->FindKey({Variant(cabinet), Variant(code)}))
        throw EGestion(Format(QStringLiteral("Dossier \"%s %s\" non trouvé !"), {cabinet, code}));
    // Copied now because the loop below moves this same table to other dossiers.
    const QString siren = dossiers->FieldByName(QStringLiteral("DOS_SIREN"))->AsString();
    // An empty SIREN would match every dossier that has none and copy unrelated identities, so
    // nothing is changed.
    if (siren.isEmpty())
        return;
    auto etablissements =
        KWEBdd::CreerTable(FDatabaseD_PAIE.get(), QStringLiteral("ETABLISSEMENT"), QStringLiteral("PrimaryKey"), true, mcComplet, false);
    // Opened only when a first bank code has to be checked, then reused for the following rows.
    std::unique_ptr<TKWETable> banques;
    // One transaction covers all the establishments: a failure on any row undoes the earlier ones,
    // and the exception then stops the dossier's opening.
    FDatabaseD_PAIE->DebutBlocTransactionnel(false);
    try {
        TKWETable& e = *etablissements;
        for (e.First(); !e.Eof(); e.Next()) {
            e.Edit();
            e.FieldByName(QStringLiteral("ETA_SIREN"))->SetAsString(siren);
            const QString etaCode = e.FieldByName(QStringLiteral("ETA_CODE"))->AsString();
            // The "#DOS" row stands for the open dossier itself: with code 12345 it is looked up
            // as 12345, while a row coded 0002 is looked up as dossier 0002.
            const QString codeDossier = etaCode == QLatin1String("#DOS") ? code : etaCode;
            TField* banque = e.FieldByName(QStringLiteral("BQE_CODE"));
            if (dossiers->FindKey({Variant(cabinet), Variant(codeDossier)})
                && dossiers->FieldByName(QStringLiteral("DOS_SIREN"))->AsString() == siren) {
                e.FieldByName(QStringLiteral("ETA_RS"))->SetAsString(NomDossier(cabinet, codeDossier));
                for (const TIdentiteEtablissement& i : KIdentitesEtablissement)
                    e.FieldByName(Champ(i.Etablissement))->SetAsString(dossiers->FieldByName(Champ(i.Dossier))->AsString());
                // The dossier's bank only fills a gap; a bank already set on the establishment is
                // kept.
                if (banque->AsInteger() == 0)
                    banque->SetAsInteger(dossiers->FieldByName(QStringLiteral("BQE_CODE"))->AsInteger());
            } else if (const int bqe = banque->AsInteger(); bqe != 0) {
                if (!banques)
                    banques = KWEBdd::CreerTable(commun, QStringLiteral("BANQUE"), QStringLiteral("PrimaryKey"), true, mcPartiel, false);
                // Reached only for an establishment without a matching dossier: a bank code that
                // no longer exists for this cabinet is reset to 0.
                if (!banques->Locate(QStringLiteral("CAB_CODE;BQE_CODE"), Variant(std::vector<Variant>{Variant(cabinet), Variant(bqe)}),
                                     TLocateOptions()))
                    banque->SetAsInteger(0);
            }
            e.Post();
        }
        FDatabaseD_PAIE->FinBlocTransactionnel();
    } catch (...) {
        FDatabaseD_PAIE->AnnulerBlocTransactionnel();
        throw;
    }
}

void TDataModuleBDDPaie::MAJBordereauxDossier()
{
    const auto& maj = RaccordsPaie().MAJBordereauDossier;
    if (!maj) {
        KWELog::Signaler(QStringLiteral("Ouverture du dossier de paie : mise à jour des bordereaux non disponible."));
        return;
    }
    // The codes are collected first, so the query is finished and freed before the plugged-in
    // function runs its own work.
    QStringList codes;
    for (auto q = KWEBdd::CreerRequete(FDatabaseC_PAIE.get(), QStringLiteral("SELECT BDX_CODE FROM BORDEREAUX")); !q->Eof(); q->Next())
        codes << q->FieldByName(QStringLiteral("BDX_CODE"))->AsString();
    for (const QString& c : codes)
        maj(c);
}

void TDataModuleBDDPaie::MAJCaissesDossier()
{
    const TRaccordsPaie& r = RaccordsPaie();
    if (!r.VersionCaisseReference || !r.AjouterNouvellesRubriquesCaisses) {
        KWELog::Signaler(QStringLiteral("Ouverture du dossier de paie : mise à jour des caisses non disponible."));
        return;
    }
    const int reference = r.VersionCaisseReference();
    TKWETable& t = *FTablePARAMETRE;
    // The test is equality, not order: a dossier at 12 with a reference of 14 is updated, and so
    // is one whose number is above the reference.
    if (t.FieldByName(QStringLiteral("PAR_VERSION_CAISSE"))->AsInteger() == reference)
        return;
    r.AjouterNouvellesRubriquesCaisses();
    // Written after the rubriques are added, so that if the addition raises, the old number stays
    // and the next opening tries again. No WHERE is needed because GarderUneLigneParametre left a
    // single row.
    ExecuterDossierPaie(FDatabaseD_PAIE.get(), Format(QStringLiteral("UPDATE %s SET PAR_VERSION_CAISSE = %d"), {t.TableName(), reference}));
    KWEBdd::RafraichirTables({&t});
    t.First();
}

// Releases what was loaded from the dossier before closing the bases. It must be called before
// FermerCommun, which frees the holiday manager: without it the exception below is raised while
// the bases are still connected and FMillesime still set.
void TDataModuleBDDPaie::FermerDossier()
{
    if (!FDatabaseD_PAIE->Connected())
        return;
    if (TCacheVariablesPaie* cache = CacheVariablesPaie())
        cache->FermerDossier();
    if (!GestJourFerie())
        throw EGestJourFerie(QStringLiteral("La classe des jours fériés n'est pas instanciée pour décharger les jours fériés "
                                            "au niveau dossier alors qu'ils ont été ouverts !"));
    GestJourFerie()->DechargerListeDossier();
    if (RaccordsPaie().LibererObjetComDsn)
        RaccordsPaie().LibererObjetComDsn();
    if (TCacheVariablesPaie* cache = CacheVariablesPaie())
        cache->ReinitialiserVariableFormule();
    FMillesime = 0;
    for (TKWEDataBase* b : {FDatabaseD_PAIE.get(), FDatabaseD_PAIE_NP1.get(), FDatabaseD_PAIE_NM1.get(),
                            FDatabaseD_PAIE_NM2.get(), FDatabaseD_PAIE_NM3.get(), FDatabaseD_PAIE_NM4.get()})
        b->Close();
}

int TDataModuleBDDPaie::TrouverPeriodeEnCoursDossier(bool AppelHalvo)
{
    QString avancement;
    {
        auto q = KWEBdd::CreerRequete(
            FDatabaseD_PAIE.get(),
            QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT WHERE (ETA_CODE = \"#DOS\") OR (ETA_CODE = :ETA_CODE)"), false);
        // The query was created unopened, as its last argument asks, so that the parameter is set
        // before Open.
        q->ParamByName(QStringLiteral("ETA_CODE")).SetAsString(CodeDossierEnCours());
        q->Open();
        if (!q->Eof())
            avancement = q->FieldByName(QStringLiteral("ETA_AVANC"))->AsString();
        else {
            // Fallback for a base where neither "#DOS" nor the dossier's own code exists. With no
            // establishment at all, the progress string stays empty and the period is 1.
            auto premier = KWEBdd::CreerRequete(FDatabaseD_PAIE.get(), QStringLiteral("SELECT ETA_AVANC FROM ETABLISSEMENT "));
            if (!premier->Eof())
                avancement = premier->FieldByName(QStringLiteral("ETA_AVANC"))->AsString();
        }
    }
    // Progress "FFV" followed by blanks gives period 4. Twelve months closed or validated give 12,
    // or 13 with AppelHalvo.
    return PeriodeEnCoursAvancement(avancement, AppelHalvo ? 13 : 12);
}
