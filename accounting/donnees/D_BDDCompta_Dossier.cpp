// The open accounting dossier: its opening (engine, base, migration report, tables, parameter
// row, user connection, link and password checks, settings, balance rebuild, online copy and web
// data, partial lettering, document folder), the reading of its parameters and its closing.
// Codes and texts reach statements bound or as literals of the data layer.
#include "accounting/donnees/D_BDDCompta.h"

#include "accounting/donnees/U_RaccordsCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_Semaphore.h"
#include "common/U_Utilisateur.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "common/U_UtilsGestion_SynchroDocuments.h"
#include "common/U_UtilsGestion_Titre.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sql/U_KWEValSQL.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

const QString KMethodeTables = QStringLiteral("TDataModuleBDDCompta.AttenteOuvrirDossierSurTraitement");

QString SansZeroFinal(QString Texte)
{
    while (Texte.endsWith(QChar(0)))
        Texte.chop(1);
    return Texte;
}

// DOS_OBS of the open firm's dossier DosCode, bound; EGestion "Dossier "<firm><dossier>" non
// trouvé !" when the row is missing.
QString ObservationDossier(const QString& DosCode)
{
    const QString cabinet = CodeCabinetEnCours();
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_OBS FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(cabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(DosCode);
    q->Open();
    if (q->Eof())
        throw EGestion(QStringLiteral("Dossier \"%1%2\" non trouvé !").arg(cabinet, DosCode));
    return SansZeroFinal(q->FieldByName(QStringLiteral("DOS_OBS"))->AsString());
}

// The review date moved back Annees years: same month and day, the last day of the month staying
// the last day (29 February becomes 28 February, and back).
TMoisAnneeJour DateRevisionAnterieure(TDateTime Revision, int Annees)
{
    int annee = 0, mois = 0, jour = 0;
    DecodeDate(Revision, annee, mois, jour);
    const QDate d(annee, mois, jour);
    const QDate debutMois(annee - Annees, mois, 1);
    const int j = jour == d.daysInMonth() ? debutMois.daysInMonth() : std::min(jour, debutMois.daysInMonth());
    return TMoisAnneeJour{uint16_t(mois), uint16_t(annee - Annees), uint16_t(j)};
}

TMoisAnneeJour MoisAnneeJour(TDateTime Date)
{
    int annee = 0, mois = 0, jour = 0;
    DecodeDate(Date, annee, mois, jour);
    return TMoisAnneeJour{uint16_t(mois), uint16_t(annee), uint16_t(jour)};
}

// On a replica of the commons, the dossier's DOS_OBS written to the base the replica comes from
// (C_COMMUN.MDB in the commons folder less its "/Replicas/RCommun"), every value bound.
void EcrireObservationOrigine(const QString& Observation, const QString& Cabinet, const QString& Dossier)
{
    QString commun = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepCommun);
    while (commun.endsWith(QLatin1Char('/')))
        commun.chop(1);
    const QString origine = commun.left(std::max<qsizetype>(0, commun.size() - 17));
    auto base = std::make_unique<TKWEDataBase>();
    base->SetDatabaseName(QStringLiteral("DB_COMMUN_ORIGINE"));
    InitBDD(base.get(), origine + QStringLiteral("/C_COMMUN.MDB"), false);
    auto q = KWEBdd::CreerRequete(base.get(),
                                  QStringLiteral("UPDATE DOSSIER SET DOS_OBS = :DOS_OBS WHERE CAB_CODE = :CAB_CODE AND "
                                                 "DOS_CODE = :DOS_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("DOS_OBS")).SetAsString(Observation);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(Cabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(Dossier);
    q->ExecSQL();
    q.reset();
    base->Close();
}

}   // namespace

// ---- Opening ----

bool TDataModuleBDDCompta::OuvrirDossier(const QString& DosCode, bool Script, bool OuvrirDossierBrivola,
                                         bool LeverErreurSiPasOuvert, bool VerifierReparerCompacterSiBesoin)
{
    bool ok = false;
    try {
        ok = OuvrirDossierGarde(DosCode, Script, OuvrirDossierBrivola, LeverErreurSiPasOuvert,
                                VerifierReparerCompacterSiBesoin);
    } catch (const Exception& e) {
        // Any failure is shown; the dossier stays closed.
        ok = false;
        KweMessageDlg::Afficher(QStringLiteral("Une erreur est survenue lors de l'ouverture du dossier : \r\n") + e.ClassName()
                                    + QStringLiteral(" : ") + e.Message(),
                                mtError, TMsgDlgButtons{mbOK});
    }
    return ok;
}

bool TDataModuleBDDCompta::OuvrirDossierGarde(const QString& DosCode, bool Script, bool OuvrirDossierBrivola,
                                              bool LeverErreurSiPasOuvert, bool VerifierReparerCompacterSiBesoin)
{
    // The stored flag only; no option of a dossier opened before.
    FParBrivola = false;
    FListOptionNorvik.clear();
    // The engine of the dossier's accounting bases and its version table.
    TKWEDataBase& base = *FDatabaseD_COMPTA;
    const TTypeMoteurKWE type = TypeMoteurDossier(DosCode, TAppli{aCompta});
    base.CreerMoteur(type);
    base.NomTableVersion = type == tmkMySQL ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(base.DatabaseName())
                                            : QStringLiteral("VERSION");
    // The base; the migration report moves into the dossier folder whatever happened.
    bool ok = false;
    try {
        ok = OuvrirBaseDossier(CodeCabinetEnCours(), DosCode, ParametrageCommun().RepCompta, QStringLiteral("D_COMPTA.MDB"),
                               &base, Script, VerifierReparerCompacterSiBesoin);
    } catch (...) {
        DeplacerRapportMigration(DosCode);
        throw;
    }
    DeplacerRapportMigration(DosCode);
    const bool baseOuverte = ok;

    // An open base: its rules, its tables, its user and the checks.
    if (ok) {
        // Its integrity rules and the dossier's applications.
        if (base.AutoriserGestionRelations())
            base.SetRelationsIntegrites(std::make_unique<TIntegritesD_COMPTA>(base));
        AjouterApplicationsDossier(CodeCabinetEnCours(), DosCode, TAppli{aCompta});
        // The tables, in the waiting window.
        FAttenteOuvrirDossier->Executer();
        // The user's connection to the dossier.
        TConnexionDossier::ConnecterUtilisateur();
        // The firm-and-dossier code cleared when asked.
        if (RazParCabDos) {
            TKWETable& p = *FTablePARAMETRE;
            p.Edit();
            p.FieldByName(QStringLiteral("PAR_CABDOS"))->SetAsString(QString());
            p.Post();
            RazParCabDos = false;
        }
        // The collaborator's semaphore removed.
        Semaphore()->SupprimerSemaphoreCollaborateur();
        // The base belongs to this dossier and its password matches.
        TDataModuleBDDCommun* commun = DataModuleBDDCommun();
        ok = commun->VerifierLiaisonBaseDossier(*FTablePARAMETRE, DosCode);
        if (ok)
            ok = commun->VerifierMDPDossierBDD(*FTablePARAMETRE, DosCode);
        // Payment modes, the francs warning, the review balance, the portal options the web
        // integration reads, the online copy.
        bool arret = false;
        if (ok) {
            ChargerModeReglBqDossier();
            if (MonnaieExerciceEnCours() == QLatin1Char('F'))
                KweMessageDlg::Afficher(QStringLiteral("ATTENTION : ce dossier est paramétré en Francs. "), mtInformation,
                                        TMsgDlgButtons{mbOK});
            if (DateRevision() != TDateTime(0)) {
                auto q = KWEBdd::CreerRequete(&base, QStringLiteral("SELECT COUNT(*) AS NB FROM BALANCE WHERE (BAL_DEB_N_REV = "
                                                                    "NULL) OR (BAL_CRE_N_REV = NULL)"));
                const int nb = q->Eof() ? 0 : q->FieldByName(QStringLiteral("NB"))->AsInteger();
                q.reset();
                if (nb > 0)
                    CreerBalance();
            }
            ChargerOptionsNorvik();
            TraiterCopieEnLigne(OuvrirDossierBrivola, ok, arret);
        }
        // Whatever the checks said (not after the client-access refusal, which stops here).
        if (!arret)
            SupprimerLettragesPartielsInterdits(base);
        if (arret)
            return false;
    }

    // A base that did not open raises when asked to.
    if (!baseOuverte && LeverErreurSiPasOuvert)
        throw EGestion(QStringLiteral("Impossible d'ouvrir le dossier !"));

    // The document folder of a dossier on the web-service engine.
    if (ok) {
        if (auto* ws = dynamic_cast<TKWEMoteurWebService*>(base.Moteur())) {
            if (!FSynchroDocuments || !FSynchroDocuments->MoteurWS())
                FSynchroDocuments = std::make_unique<TSynchroDocuments>(QStringList{QStringLiteral("det"), QStringLiteral("cmt")}, ws);
            const QString dossier = KWEChemin::ConvertirEnCheminLocal(RepertoireDossierEnCours());
            if (!QFileInfo(dossier).isDir())
                QDir().mkpath(dossier);
            FSynchroDocuments->OuvertureDossier(dossier);
        }
    }

    // A rebuild asked for by the dossier, or owed by a process that died.
    if (ok)
        ReconstruireBalanceDemandee();

    KWELog::Ecrire(QStringLiteral("TDataModuleBDDCompta.OuvrirDossier"),
                   QStringLiteral("ParBrivola = ") + KWEValSQLJet::Dialecte().Booleen(FParBrivola));
    return ok;
}

void TDataModuleBDDCompta::TraiterCopieEnLigne(bool OuvrirDossierBrivola, bool& Ok, bool& Arret)
{
    const bool compta = KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe"));
    const bool autre = KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe"))
                       || KWEProgramme::EstExecutable(QStringLiteral("roziv.exe"));
    if (!(compta || autre) || !DataModuleBDDCommun()->EnregDossier().DOS_PUBLI_WEB || !OuvrirDossierBrivola
        || EstMacroEnCours())
        return;
    if (autre) {
        Ok = OuvrirDossierMySQL(true);
        return;
    }
    if (!OuvrirDossierMySQL(true)) {
        Ok = false;
        return;
    }
    if (KWEParametre::Existe(QStringLiteral("/SAISIEPANIERE")))
        return;
    if (DossierPublieWeb(true)) {
        auto q = KWEBdd::CreerRequete(FMySQLDataBaseDB_D_COMPTA.get(),
                                      Format(QStringLiteral("SELECT %s FROM %s WHERE (%s = %d)"),
                                             {QStringLiteral("PAR_BRIVOLA"), QStringLiteral("PARAMETRE"), QStringLiteral("0"), 0}));
        FParBrivola = !q->Eof() && q->Fields()[0]->AsInteger() != 0;
    }
    TDataModuleBDDCommun* commun = DataModuleBDDCommun();
    if (commun->ModeAccesClient()) {
        ChargerFonctionsAccesClient();
        if (FParBrivola && !commun->AccesCollabDalvis) {
            KweMessageDlg::Afficher(QStringLiteral("Ce dossier a été publié pour la saisie en ligne : demandez à votre cabinet "
                                                   "l'accès à l'offre comptable en ligne. L'application va se fermer."),
                                    mtWarning, TMsgDlgButtons{mbOK});
            Ok = false;
            Arret = true;
            return;
        }
    }
    IntegrerDonneesBrivola(false);
}

void TDataModuleBDDCompta::ChargerOptionsNorvik()
{
    FListOptionNorvik.clear();
    if (!EstCabinetOxaClient(QString()))
        return;
    const QString adrCode = AdrCodeEnCours();
    try {
        auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion, true);
        if (!connexion)
            return;
        if (!connexion->Connecter()) {
            KWELog::Signaler(QStringLiteral("Options Norvik du dossier \"%1\" non lues : %2").arg(adrCode, connexion->GetMessageErreurComplet()));
            return;
        }
        // A dossier the service does not know gives a record without a list.
        const TypeIDossier fiche = connexion->GetDossier(adrCode);
        if (!fiche.OptionNorvik)
            return;
        QStringList options = *fiche.OptionNorvik;
        options.sort(Qt::CaseInsensitive);
        options.removeDuplicates();
        FListOptionNorvik = options;
    } catch (const std::exception& e) {
        FListOptionNorvik.clear();
        KWELog::Signaler(QStringLiteral("Options Norvik du dossier \"%1\" non lues : %2").arg(adrCode, QString::fromUtf8(e.what())));
    }
}

void TDataModuleBDDCompta::DeplacerRapportMigration(const QString& DosCode)
{
    const QString rapport = FichierRapportCreationDossierSQL(DosCode);
    if (!QFileInfo(rapport).isFile())
        return;
    const QString dossier = QDir(KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepCompta))
                                .filePath(ConcatenerCodeCabDos(CodeCabinetEnCours(), DosCode));
    QDir().mkpath(dossier);
    int erreur = 0;
    if (!TFichierSur::Copier(rapport, QDir(dossier).filePath(QFileInfo(rapport).fileName()), erreur)) {
        KWELog::Signaler(QStringLiteral("Rapport de migration non copié dans le dossier : ") + TFichierSur::Cause(erreur));
        return;
    }
    QFile::remove(rapport);
}

// ---- The table step ----

void TDataModuleBDDCompta::OuvrirTableDossier(TKWETable& Table, const QString& Texte)
{
    if (!Texte.isEmpty())
        FAttenteOuvrirDossier->SetTexte(Texte);
    FAttenteOuvrirDossier->SetPosition(FAttenteOuvrirDossier->Position() + 1);
    KWELog::Ecrire(KMethodeTables, QStringLiteral("Ouverture table \"%1\"").arg(Table.TableName()));
    try {
        Table.FastOpen();
    } catch (const Exception& e) {
        KWELog::Ecrire(KMethodeTables, e.Message());
        FDossierValide = false;
        if (!ModeMasque)
            throw EGestion(Format(QStringLiteral("Un problème est survenu lors de l'ouverture de la table %s %s %s"),
                                  {Table.TableName(), QStringLiteral("\r\n"), e.Message()}));
    }
}

void TDataModuleBDDCompta::RemplacerTable(std::unique_ptr<TKWETable>& Table, const QString& Nom, const QString& Index)
{
    auto nouvelle = CreerTable(FDatabaseD_COMPTA.get(), Nom, QString());
    nouvelle->SetName(Table->Name());
    if (Index.contains(QLatin1Char(';')) || Index == QStringLiteral("ECR_CODE"))
        nouvelle->SetIndexFieldNames(Index);
    else if (!Index.isEmpty())
        nouvelle->SetIndexName(Index);
    nouvelle->SetModeChargement(mcPartiel);
    Table = std::move(nouvelle);
}

void TDataModuleBDDCompta::AttenteOuvrirDossierSurTraitement(QObject*)
{
    TAttente& attente = *FAttenteOuvrirDossier;
    // The waiting window and the dossier's state start again.
    attente.SetPosition(0);
    attente.SetTexte(QStringLiteral("Ouverture du dossier..."));
    ResultatAJour = false;
    FDossierValide = true;
    // The parameter table the base really holds.
    RemplacerTable(FTablePARAMETRE, NomTableParametre(FDatabaseD_COMPTA.get()), QStringLiteral("PrimaryKey"));
    MAJParametres();
    // The dossier's tables, one step of the waiting window each.
    attente.SetValeurMax(13);
    OuvrirTableDossier(*FTableCOMPTE, QStringLiteral("Comptes..."));
    OuvrirTableDossier(*FTableCOLLECTIF, QStringLiteral("Collectifs..."));
    OuvrirTableDossier(*FTableARCHIVAGE, QStringLiteral("Archivage..."));
    OuvrirTableDossier(*FTableBALANCEBrute, QStringLiteral("Balance..."));
    for (TKWETable* t : {FTableBALANCE.get(), FTableCOMPTE_DEREVISE.get(), FTableARCHIVAGE_NOTES.get(), FTableNOTES_CYCLE.get(),
                         FTableTVA.get(), FTableCYCLE_VAL_SURV.get(), FTableNOTES_TIERS.get(), FTablePARAM_COMPTE_IMMO.get()})
        OuvrirTableDossier(*t);
    // The extra-accounting table and the journals.
    RemplacerTable(FTableEXTRA_COMPTABLE, QStringLiteral("EXTRA_COMPTABLE"), QStringLiteral("PrimaryKey"));
    OuvrirTableDossier(*FTableEXTRA_COMPTABLE);
    OuvrirTableDossier(*FTableJOURNAL, QStringLiteral("Journaux..."));
    // The entries and their lines: the old detail goes before its master.
    FTableLIGNE_ECRITURE.reset();
    {
        auto ecritures = CreerTable(FDatabaseD_COMPTA.get(), QStringLiteral("ECRITURE"), QStringLiteral("PrimaryKey"));
        ecritures->SetName(QStringLiteral("TableECRITURE"));
        ecritures->SetModeChargement(mcPartiel);
        ecritures->Open();
        FDataSourceECRITURE->SetDataSet(ecritures.get());
        FTableECRITURE = std::move(ecritures);
    }
    FTableLIGNE_ECRITURE = CreerTable(FDatabaseD_COMPTA.get(), QStringLiteral("LIGNE_ECRITURE"), QString());
    FTableLIGNE_ECRITURE->SetModeChargement(mcPartiel);
    FTableLIGNE_ECRITURE->SetIndexFieldNames(QStringLiteral("ECR_CODE;LE_ORDRE"));
    FTableLIGNE_ECRITURE->SetMasterFields(QStringLiteral("ECR_CODE"));
    FTableLIGNE_ECRITURE->DetailParCompteurMaitre = true;
    FTableLIGNE_ECRITURE->SetMasterSource(FDataSourceECRITURE.get());
    OuvrirTableDossier(*FTableLIGNE_ECRITURE);
    // The firm's cycle version.
    TKWETable& parametrage = *FTablePARAMETRAGE;
    if (parametrage.Active())
        parametrage.Refresh();
    else
        parametrage.Open();
    if (parametrage.RecordCount() == 0) {
        parametrage.Append();
        parametrage.Post();
    }
    if (FTablePARAMETRE->FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger()
        != parametrage.FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger())
        MAJCycleBalance();
    // Analytics.
    if (FTablePARAMETRE->FieldByName(QStringLiteral("PAR_NIV_ANA"))->AsInteger() > 0) {
        attente.SetValeurMax(14);
        RemplacerTable(FTableSECTION_ANA, QStringLiteral("SECTION_ANA"), QStringLiteral("N1_N2_N3"));
        RemplacerTable(FTableSECTION_ANA_REV, QStringLiteral("SECTION_ANA_REV"), QStringLiteral("N1_N2_N3"));
        OuvrirTableDossier(*FTableSECTION_ANA, QStringLiteral("Analytique..."));
        OuvrirTableDossier(*FTableSECTION_ANA_REV);
    }
    // The dossier's memo as it opens, compared when it closes.
    FDosObs = ObservationDossier(CodeDossierEnCours());
    AppliquerTitreDossier();
}

void TDataModuleBDDCompta::MAJParametres()
{
    NbAnneesAnterieures = 0;
    KWELog::Ecrire(QStringLiteral("TDataModuleBDDCompta.MAJParametres"), QStringLiteral("Ouverture table \"PARAMETRE_COMPTA\""));
    // A table that does not open keeps its first row only, then opens again.
    TKWETable& p = *FTablePARAMETRE;
    if (p.Active())
        p.Refresh();
    else {
        try {
            p.Open();
        } catch (const Exception&) {
            p.Close();
            const QString table = p.TableName();
            int premier = 0, lignes = 0;
            {
                auto q = KWEBdd::CreerRequete(FDatabaseD_COMPTA.get(), QStringLiteral("SELECT PAR_CODE FROM %1").arg(table));
                if (!q->Eof())
                    premier = q->FieldByName(QStringLiteral("PAR_CODE"))->AsInteger();
                for (; !q->Eof(); q->Next())
                    ++lignes;
            }
            if (lignes > 1)
                KWEBdd::ExecuterSQL(FDatabaseD_COMPTA.get(),
                                    QStringLiteral("DELETE FROM %1 WHERE (PAR_CODE <> %2)").arg(table).arg(premier));
            p.Open();
        }
    }
    p.First();
    if (!p.Eof()) {
        // An old review date moves to the fiscal year's end.
        TField* revision = p.FieldByName(QStringLiteral("PAR_REV_DATE"));
        if (revision->AsDateTime() < DateDebutExerciceEnCours()) {
            p.Edit();
            revision->SetAsDateTime(DateFinExerciceEnCours());
            p.Post();
        }
        ViderAnneesAnterieures();
        // The ends of the previous years and their review dates.
        const TDateTime dateRevision = revision->AsDateTime();
        for (int i = 1; i <= 9; ++i) {
            TField* fin = p.FieldByName(QStringLiteral("PAR_FIN_EX%1").arg(i));
            if (fin->IsNull() || fin->AsDateTime() == TDateTime(0))
                break;
            FNMoins[std::size_t(i)] = MoisAnneeJour(fin->AsDateTime());
            if (NbAnneesAnterieures < 4)
                ++NbAnneesAnterieures;
            FNMoinsRev[std::size_t(i)] = DateRevisionAnterieure(dateRevision, i);
        }
        // A sole-taxpayer parent company is no VAT group.
        if (EstMereAssujettiUnique() && p.FieldByName(QStringLiteral("PAR_GROUPE_TVA"))->AsBoolean()) {
            p.Edit();
            p.FieldByName(QStringLiteral("PAR_GROUPE_TVA"))->SetAsBoolean(false);
            p.Post();
        }
    } else {
        // No row yet: one is made.
        p.Append();
        p.FieldByName(QStringLiteral("PAR_REV_DATE"))->SetAsDateTime(DateFinExerciceEnCours());
        p.FieldByName(QStringLiteral("PAR_REL_DOSSIER"))
            ->SetAsBoolean(CodeDossierEnCours() == CodeDossierCabinet(CodeCabinetEnCours()));
        p.Post();
    }
    KWEFormater::SansCentimes = p.FieldByName(QStringLiteral("PAR_RETIRER_CTS"))->AsBoolean();
    DataModuleBDDCommun()->LierBaseAuDossier(p, CodeDossierEnCours());
    // The entry settings, with one row.
    KWELog::Ecrire(QStringLiteral("TDataModuleBDDCompta.MAJParametres"), QStringLiteral("Ouverture table Paramètres saisies"));
    TKWETable& saisie = *FTablePARAMETRE_SAISIE;
    if (saisie.Active())
        saisie.Refresh();
    else
        saisie.Open();
    if (saisie.RecordCount() == 0) {
        saisie.Append();
        saisie.Post();
    }
}

// Wipes the partial letterings of a dossier that does not allow them (the lettering's work,
// registered in the accounting hooks).
void TDataModuleBDDCompta::SupprimerLettragesPartielsInterdits(TKWEDataBase& Base)
{
    const TRaccordsDossierCompta& raccords = RaccordsDossierCompta();
    if (!raccords.LettragePartielAutorise || !raccords.SupprimerLettragesPartiels) {
        KWELog::Signaler(QStringLiteral("Ouverture du dossier de comptabilité : contrôle des lettrages partiels non disponible."));
        return;
    }
    if (!raccords.LettragePartielAutorise()
        && KWEBdd::ExisteClause(&Base, QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("WHERE LE_LET_PARTIEL = TRUE")))
        raccords.SupprimerLettragesPartiels();
}

// ---- The online copy ----

bool TDataModuleBDDCompta::OuvrirDossierMySQL(bool ConnecterBase)
{
    if (!DataModuleBDDCommun()->AdminExiste()) {
        KweMessageDlg::Afficher(
            QStringLiteral("Vous devez créer le code collaborateur \"%1\" pour vous connecter à la base OxaClient !").arg(QStringLiteral("ADMIN")),
            mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    TKWEDataBase& copie = *FMySQLDataBaseDB_D_COMPTA;
    const bool ok = PreparerConnexionMySQLDossier(&copie, ConnecterBase, true, true);
    if (ok && copie.Connected()) {
        copie.SetRelationsIntegrites(std::make_unique<TIntegritesSELVO>(copie));
        // The renumberings the copy refused earlier, and the entries it did not receive.
        const TRaccordsDossierCompta& raccords = RaccordsDossierCompta();
        if (raccords.EnvoyerRenumerotationsWebDues)
            raccords.EnvoyerRenumerotationsWebDues();
        else
            KWELog::Signaler(QStringLiteral("Connexion de la copie en ligne : envoi des renumérotations dues non disponible."));
        if (raccords.EnvoyerEcrituresDuesEnLigne)
            raccords.EnvoyerEcrituresDuesEnLigne();
        else
            KWELog::Signaler(QStringLiteral("Connexion de la copie en ligne : envoi des écritures dues non disponible."));
    }
    return ok;
}

void TDataModuleBDDCompta::FermerDossierMySQL()
{
    if (FMySQLDataBaseDB_D_COMPTA->Connected())
        FMySQLDataBaseDB_D_COMPTA->Close();
}

// ---- Closing ----

void TDataModuleBDDCompta::AjouterTravailDossier(std::function<void()> Travail, TApresTravailDossier Apres)
{
    std::lock_guard<std::mutex> l(FVerrouTravauxDossier);
    // The threads already ended are joined here, so that the list stays short; a work whose
    // write-back is still due stays listed until it has run.
    for (auto it = FTravauxDossier.begin(); it != FTravauxDossier.end();) {
        if (!it->Fin->Fini.load()) {
            ++it;
            continue;
        }
        if (it->Thread.joinable())
            it->Thread.join();
        if (it->Fin->Apres)
            ++it;
        else
            it = FTravauxDossier.erase(it);
    }
    auto fin = std::make_shared<TFinTravailDossier>();
    const bool avecApres = static_cast<bool>(Apres);
    fin->Apres = std::move(Apres);
    FTravauxDossier.push_back({std::thread([Travail = std::move(Travail), fin, avecApres] {
                                   Travail();
                                   fin->Fini.store(true);
                                   QObject* app = QCoreApplication::instance();
                                   if (avecApres && app)
                                       QMetaObject::invokeMethod(
                                           app, [fin] { TFinTravailDossier::ExecuterApres(*fin); }, Qt::QueuedConnection);
                               }),
                               fin});
}

void TDataModuleBDDCompta::TFinTravailDossier::ExecuterApres(TFinTravailDossier& Fin)
{
    TApresTravailDossier apres = std::move(Fin.Apres);
    Fin.Apres = nullptr;
    if (!apres || !DataModuleBDDComptaExiste())
        return;
    try {
        apres(*DataModuleBDDCompta());
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TDataModuleBDDCompta : après un travail sur le dossier : ") + QString::fromUtf8(e.what()));
    }
}

void TDataModuleBDDCompta::AttendreTravauxDossier(bool ExecuterApres)
{
    std::vector<TTravailDossier> travaux;
    {
        std::lock_guard<std::mutex> l(FVerrouTravauxDossier);
        travaux.swap(FTravauxDossier);
    }
    // Waited for behind the waiting window. Given up, the works still running go on alone,
    // listed again without their write-back (the next wait, or the module's end, joins them).
    const auto enCours = [](const TTravailDossier& t) { return t.Thread.joinable() && !t.Fin->Fini.load(); };
    try {
        TAttenteDerriereFenetre attente;
        attente.Texte = [] { return QStringLiteral("Attente de la fin d'un travail de ce poste sur le dossier..."); };
        attente.Abandon = [] {
            return QStringLiteral("Vous avez abandonné l'attente d'un travail de ce poste sur le dossier, qui continue seul.");
        };
        AttendreDerriereFenetreAttente(attente, [&] { return std::none_of(travaux.begin(), travaux.end(), enCours); });
    } catch (const EAttenteAbandonnee& e) {
        KWELog::Signaler(e.Message());
    }
    std::vector<TTravailDossier> restent;
    for (TTravailDossier& t : travaux) {
        if (enCours(t)) {
            t.Fin->Apres = nullptr;
            restent.push_back(std::move(t));
            continue;
        }
        if (t.Thread.joinable())
            t.Thread.join();
        if (ExecuterApres)
            TFinTravailDossier::ExecuterApres(*t.Fin);
        else
            t.Fin->Apres = nullptr;
    }
    if (!restent.empty()) {
        std::lock_guard<std::mutex> l(FVerrouTravauxDossier);
        for (TTravailDossier& t : restent)
            FTravauxDossier.push_back(std::move(t));
    }
}

void TDataModuleBDDCompta::FermerDossier(bool GererAvancement)
{
    // The threads still working on the dossier end before its bases close.
    AttendreTravauxDossier();
    // The next dossier brings its own options.
    FListOptionNorvik.clear();
    // Nothing open: nothing to close.
    if (!FDatabaseD_COMPTA->Connected())
        return;
    // The progress board; its failure does not stop the closing.
    if (GererAvancement) {
        if (const auto alimentation = AlimentationTableauAvancement()) {
            try {
                alimentation->Alimenter();
            } catch (const Exception& e) {
                KweMessageDlg::Afficher(
                    QStringLiteral("Une erreur s'est produite lors de la mise à jour du tableau d'avancement : \r\n") + e.Message(),
                    mtError, TMsgDlgButtons{mbOK});
            }
        }
    }
    // The document synchronisation ends.
    if (FSynchroDocuments) {
        FSynchroDocuments->FermetureDossier();
        FSynchroDocuments.reset();
    }
    // A replica's source gets the memo changed during the session.
    if (EstModeReplica()) {
        const QString dossier = CodeDossierEnCours();
        const QString observation = ObservationDossier(dossier);
        if (observation != FDosObs)
            EcrireObservationOrigine(observation, CodeCabinetEnCours(), dossier);
    }
    KWEFormater::SansCentimes = false;
    // The user leaves the dossier, then its base closes.
    if (FDatabaseD_COMPTA->Connected()) {
        TConnexionDossier::DeConnecterUtilisateur();
        FDatabaseD_COMPTA->Close();
    }
    // Then the online copy.
    FermerDossierMySQL();
}
