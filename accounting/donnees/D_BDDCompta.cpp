// The accounting data module: construction of its bases and table objects, the opening of the
// common accounting base and of its online copy, and the two tests many callers use.
#include "accounting/donnees/D_BDDCompta.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_SynchroDocuments.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "forms/F_Attente.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>
#include <exception>

namespace {

std::unique_ptr<TDataModuleBDDCompta>& InstanceBDDCompta()
{
    // Freed by LibererDataModuleBDDCompta or by the exit handler, never by the destruction of
    // statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDCompta>();
    return *instance;
}

void LibererBDDComptaALaSortie() { LibererDataModuleBDDCompta(); }

std::unique_ptr<TAttente> CreerAttente(const QString& Nom, const QString& Titre, const QString& Texte)
{
    auto a = std::make_unique<TAttente>();
    a->setObjectName(Nom);
    a->SetTitre(Titre);
    a->SetTexte(Texte);
    return a;
}

QString MessageCompta(const std::exception& e) { return QString::fromUtf8(e.what()); }

}   // namespace

TDataModuleBDDCompta* DataModuleBDDCompta()
{
    auto& instance = InstanceBDDCompta();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDCompta>();
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDComptaALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

void LibererDataModuleBDDCompta() { InstanceBDDCompta().reset(); }

bool DataModuleBDDComptaExiste() { return InstanceBDDCompta() != nullptr; }

TDataModuleBDDCompta::TDataModuleBDDCompta()
{
    Loaded();
    DataModuleBDDComptaCreate();
}

TDataModuleBDDCompta::~TDataModuleBDDCompta()
{
    {
        const TAttenteSansAbandon sansAbandon;
        AttendreTravauxDossier(false);
    }
    FSynchroDocuments.reset();
    // Details before their masters, datasets before their bases.
    FTableLIGNE_ECRITURE.reset();
    FTableRACINE_CYCLE.reset();
    for (auto* t : {&FTableCOMPTE, &FTableCOLLECTIF, &FTableBALANCE, &FTableBALANCEBrute, &FTableARCHIVAGE,
                    &FTablePARAMETRE, &FTablePARAMETRE_SAISIE, &FTableTVA, &FTableJOURNAL, &FTableEXTRA_COMPTABLE,
                    &FTablePARAMETRAGE, &FTableCABINET_PARAMETRE, &FTableLETTRE, &FTableECRITURE, &FTableCYCLE,
                    &FTableCYCLE_VAL_SURV, &FTableSECTION_ANA, &FTableSECTION_ANA_REV, &FTableARCHIVAGE_NOTES,
                    &FTableNOTES_CYCLE, &FTableCOMPTE_DEREVISE, &FTableNOTES_TIERS, &FTablePARAM_COMPTE_IMMO})
        t->reset();
    FDataSourceECRITURE.reset();
    FDataSourceCYCLE.reset();
    FDataSourceRACINE_CYCLE.reset();
    FMySQLDatabaseDB_C_COMPTA.reset();
    FMySQLDataBaseDB_D_COMPTA.reset();
    FDatabaseC_COMPTA.reset();
    FDatabaseD_COMPTA.reset();
}

std::unique_ptr<TKWETable> TDataModuleBDDCompta::CreerTable(TKWEDataBase* Base, const QString& Table,
                                                           const QString& Index)
{
    auto t = std::make_unique<TKWETable>();
    t->SetName(QStringLiteral("Table") + Table);
    t->SetDataBase(Base);
    t->SetTableName(Table);
    if (!Index.isEmpty())
        t->SetIndexName(Index);
    return t;
}

void TDataModuleBDDCompta::Loaded()
{
    // The bases.
    FDatabaseD_COMPTA = std::make_unique<TKWEDataBase>();
    FDatabaseD_COMPTA->SetName(QStringLiteral("DatabaseD_COMPTA"));
    FDatabaseD_COMPTA->SetDatabaseName(QStringLiteral("DB_D_COMPTA"));
    TStringList completsDossier;
    for (const char* t : {"KWE_BANQUE_PARAM", "AUTRE_COMPTE_HT", "AVANCEMENT", "BI_PTS_SENSIBLES", "BORDEREAU",
                          "BUDGET_REPARTITION", "BUDGET_SECTION", "CLE_REPARTITION", "CLT_MT_FORCE",
                          "CLT_MT_FORCE_ECHEANCE", "COMMENTAIRE_RAPP", "DETAIL_SOC_MEMBRE", "DUS_TVA", "ECRITURE_TYPE",
                          "FONCTION_BRIVOLA", "INTERFACE", "INTERFACE_BALANCE", "INTERFACE_ECRITURE", "JOURNAL", "LETTRE",
                          "LIGNE_REPARTITION", "LIGNE_TYPE", "MODELE", "NOTE_CONTROLE_BAL", "NOTES_CYCLE",
                          "PARAM_FEUILLE_SAISIE", "PARAMETRE_COMPTA", "ROF", "SAUVEINFOS", "SECTION_ANA",
                          "SECTION_ANA_REV", "TACHE", "TVA", "UNITE", "VALIDATION", "VERSION", "NOTES_TIERS"})
        completsDossier.Add(QString::fromLatin1(t));
    FDatabaseD_COMPTA->SetTablesChargeesEnComplet(completsDossier);
    FMySQLDataBaseDB_D_COMPTA = std::make_unique<TKWEDataBase>();
    FMySQLDataBaseDB_D_COMPTA->SetName(QStringLiteral("MySQLDataBaseDB_D_COMPTA"));
    FMySQLDatabaseDB_C_COMPTA = std::make_unique<TKWEDataBase>();
    FMySQLDatabaseDB_C_COMPTA->SetName(QStringLiteral("MySQLDatabaseDB_C_COMPTA"));
    FDatabaseC_COMPTA = std::make_unique<TKWEDataBase>();
    FDatabaseC_COMPTA->SetName(QStringLiteral("DatabaseC_COMPTA"));
    FDatabaseC_COMPTA->SetDatabaseName(QStringLiteral("DB_C_COMPTA"));
    TStringList completsCommun;
    for (const char* t : {"KWE_BANQUE_INTERFACE", "KWE_BANQUE_LIB", "CABINET_PARAMETRE", "CYCLE", "CYCLE_ORI",
                          "DESTINATAIRE", "DESTINATAIRE_NOTE", "DOCUMENT_CYCLE", "ECRITURE_TYPE", "INT_IMMO",
                          "INT_IMMO_DETAIL", "INTERFACE", "INTERFACE_BALANCE", "INTERFACE_ECRITURE",
                          "LIGNE_PLAN_ECHEANCIER", "LIGNE_TYPE", "MISSION", "PARAMETRAGE", "PLAFOND_CO2",
                          "PLAN_ECHEANCIER", "RACINE_CYCLE", "VERSION"})
        completsCommun.Add(QString::fromLatin1(t));
    FDatabaseC_COMPTA->SetTablesChargeesEnComplet(completsCommun);

    // The table objects.
    TKWEDataBase* d = FDatabaseD_COMPTA.get();
    TKWEDataBase* c = FDatabaseC_COMPTA.get();
    const QString pk = QStringLiteral("PrimaryKey");
    FTableCOMPTE = CreerTable(d, QStringLiteral("COMPTE"), pk);
    FTableCOMPTE->SetFilterText(QStringLiteral("CPT_COL =  'False'"));
    FTableCOMPTE->SetFiltered(true);
    FTableCOMPTE->AfterOpen = [this](TDataSet& t) { FNbCompteSansCol = t.RecordCount(); };
    FTableCOMPTE->AfterRefresh = [this](TDataSet& t) { FNbCompteSansCol = t.RecordCount(); };
    FTableCOMPTE->AfterInsert = [this](TDataSet&) { ++FNbCompteSansCol; };
    FTableCOMPTE->AfterDelete = [this](TDataSet&) { --FNbCompteSansCol; };
    FTableCOLLECTIF = CreerTable(d, QStringLiteral("COMPTE"), pk);
    FTableCOLLECTIF->SetName(QStringLiteral("TableCOLLECTIF"));
    FTableCOLLECTIF->SetFilterText(QStringLiteral("CPT_COL =  'True'"));
    FTableCOLLECTIF->SetFiltered(true);
    FTableCOLLECTIF->SetModeChargement(mcComplet);
    FTableBALANCE = CreerTable(d, QStringLiteral("BALANCE"), pk);
    CreerChampsBALANCE();
    FTableBALANCEBrute = CreerTable(d, QStringLiteral("BALANCE"), pk);
    FTableBALANCEBrute->SetName(QStringLiteral("TableBALANCEBrute"));
    FTableARCHIVAGE = CreerTable(d, QStringLiteral("ARCHIVAGE"), QStringLiteral("MOIS_ANNEE_CPT"));
    FTableARCHIVAGE->SetModeChargement(mcComplet);
    FTablePARAMETRE = CreerTable(d, QStringLiteral("PARAMETRE_COMPTA"), pk);
    FTablePARAMETRE->SetName(QStringLiteral("TablePARAMETRE"));
    FTablePARAMETRE_SAISIE = CreerTable(d, QStringLiteral("PARAMETRE_SAISIE"), pk);
    FTablePARAMETRE_SAISIE->SetModeChargement(mcComplet);
    FTableTVA = CreerTable(d, QStringLiteral("TVA"), pk);
    FTableJOURNAL = CreerTable(d, QStringLiteral("JOURNAL"), pk);
    CreerChampsJOURNAL();
    FTableEXTRA_COMPTABLE = CreerTable(d, QStringLiteral("EXTRA_COMPTABLE"), pk);
    FTablePARAMETRAGE = CreerTable(c, QStringLiteral("PARAMETRAGE"), pk);
    FTableCABINET_PARAMETRE = CreerTable(c, QStringLiteral("CABINET_PARAMETRE"), pk);
    for (int i = 0; i <= 9; ++i)
        FTableCABINET_PARAMETRE->ListeChampsIgnorerTrimRight().Add(QStringLiteral("CAB_LA%1").arg(i));
    FTableLETTRE = CreerTable(d, QStringLiteral("LETTRE"), QString());
    FTableLETTRE->SetIndexFieldNames(QStringLiteral("LET_CODE"));
    FTableLETTRE->SetFilterText(QStringLiteral("LET_CODE < 10"));
    FTableLETTRE->SetFiltered(true);
    FTableECRITURE = CreerTable(d, QStringLiteral("ECRITURE"), pk);
    FDataSourceECRITURE = std::make_unique<TDataSource>();
    FDataSourceECRITURE->SetDataSet(FTableECRITURE.get());
    FTableLIGNE_ECRITURE = CreerTable(d, QStringLiteral("LIGNE_ECRITURE"), QString());
    FTableLIGNE_ECRITURE->SetIndexFieldNames(QStringLiteral("ECR_CODE;LE_ORDRE"));
    FTableLIGNE_ECRITURE->SetMasterSource(FDataSourceECRITURE.get());
    FTableLIGNE_ECRITURE->SetMasterFields(QStringLiteral("ECR_CODE"));
    FTableLIGNE_ECRITURE->DetailParCompteurMaitre = true;
    FTableCYCLE = CreerTable(c, QStringLiteral("CYCLE"), pk);
    FDataSourceCYCLE = std::make_unique<TDataSource>();
    FDataSourceCYCLE->SetDataSet(FTableCYCLE.get());
    FTableRACINE_CYCLE = CreerTable(c, QStringLiteral("RACINE_CYCLE"), QString());
    FTableRACINE_CYCLE->SetIndexFieldNames(QStringLiteral("CYC_CODE"));
    FTableRACINE_CYCLE->SetMasterSource(FDataSourceCYCLE.get());
    FTableRACINE_CYCLE->SetMasterFields(QStringLiteral("CYC_CODE"));
    FDataSourceRACINE_CYCLE = std::make_unique<TDataSource>();
    FDataSourceRACINE_CYCLE->SetDataSet(FTableRACINE_CYCLE.get());
    FTableCYCLE_VAL_SURV = CreerTable(d, QStringLiteral("CYCLE_VAL_SURV"), QStringLiteral("CYC_CODE"));
    FTableSECTION_ANA = CreerTable(d, QStringLiteral("SECTION_ANA"), QStringLiteral("N1_N2_N3"));
    FTableSECTION_ANA_REV = CreerTable(d, QStringLiteral("SECTION_ANA_REV"), QStringLiteral("N1_N2_N3"));
    FTableARCHIVAGE_NOTES = CreerTable(d, QStringLiteral("ARCHIVAGE_NOTES"), pk);
    FTableNOTES_CYCLE = CreerTable(d, QStringLiteral("NOTES_CYCLE"), pk);
    FTableCOMPTE_DEREVISE = CreerTable(d, QStringLiteral("COMPTE_DEREVISE"), pk);
    FTableNOTES_TIERS = CreerTable(d, QStringLiteral("NOTES_TIERS"), pk);
    FTablePARAM_COMPTE_IMMO = CreerTable(d, QStringLiteral("PARAM_COMPTE_IMMO"), pk);

    FkbmMemTableFonctionAccesClient = std::make_unique<TKWEMemTable>();
    FkbmMemTableCATEGORIE_NOTE = std::make_unique<TKWEMemTable>();

    // The waiting components.
    const QString patientez = QStringLiteral("Patientez...");
    FAttenteOuvrirDossier =
        CreerAttente(QStringLiteral("AttenteOuvrirDossier"), patientez, QStringLiteral("Ouverture du dossier..."));
    FAttenteOuvrirDossier->SetValeurMax(11);
    FAttenteOuvrirDossier->SurTraitement = [this](QObject* Sender) { AttenteOuvrirDossierSurTraitement(Sender); };
    FAttenteOuvrirCommun =
        CreerAttente(QStringLiteral("AttenteOuvrirCommun"), patientez, QStringLiteral("Ouverture des communs (Dravel)..."));
    FAttenteOuvrirCommun->SetValeurMax(0);
    FAttenteOuvrirCommun->SurTraitement = [this](QObject* Sender) { AttenteOuvrirCommunSurTraitement(Sender); };
    FAttenteCreerBalance =
        CreerAttente(QStringLiteral("AttenteCreerBalance"), patientez, QStringLiteral("Traitement en cours..."));
    FAttenteCreerBalance->SurTraitement = [this](QObject* Sender) { AttenteCreerBalanceSurTraitement(Sender); };
    FAttenteMAJCycle = CreerAttente(QStringLiteral("AttenteMAJCycle"), QStringLiteral("Mise à jour des cycles..."),
                                    QStringLiteral("Traitement en cours..."));
    FAttenteMAJCycle->SurTraitement = [this](QObject* Sender) { AttenteMAJCycleSurTraitement(Sender); };
    FAttenteRecadrerCompteActDesact = CreerAttente(QStringLiteral("AttenteRecadrerCompteActDesact"), patientez,
                                                   QStringLiteral("Vérification de l'activation des comptes..."));
    FAttenteRecadrerCompteActDesact->SurTraitement = [this](QObject* Sender) {
        AttenteRecadrerCompteActDesactSurTraitement(Sender);
    };
}

void TDataModuleBDDCompta::CreerChampsJOURNAL()
{
    TKWETable& t = *FTableJOURNAL;
    auto ajouter = [&](std::unique_ptr<TField> f, const QString& Nom, const QString& Defaut = QString()) {
        f->SetFieldName(Nom);
        f->SetDefaultExpression(Defaut);
        TField* ajoute = t.Fields().Add(std::move(f));
        ajoute->SetVisible(false);
        return ajoute;
    };
    auto texte = [&](const QString& Nom, int Taille, const QString& Defaut = QString()) {
        return ajouter(std::make_unique<TStringField>(Taille), Nom, Defaut);
    };
    auto visible = [](TField* f, const QString& Libelle) {
        f->SetVisible(true);
        f->SetDisplayLabel(Libelle);
        return f;
    };
    const QString d = QStringLiteral("'D'");
    visible(texte(QStringLiteral("JNL_CODE"), 4), QStringLiteral("Code journal"))->SetDisplayWidth(16);
    visible(texte(QStringLiteral("JNL_LIB"), 30), QStringLiteral("Libellé journal"));
    ajouter(std::make_unique<TIntegerField>(), QStringLiteral("JNL_NATURE"), QStringLiteral("4"));
    texte(QStringLiteral("JNL_TYPE"), 1, QStringLiteral("'P'"));
    ajouter(std::make_unique<TFloatField>(), QStringLiteral("JNL_TVA"));
    texte(QStringLiteral("JNL_CPT_TVA"), 13);
    texte(QStringLiteral("JNL_CONTR_AUTO"), 1, QStringLiteral("'M'"));
    ajouter(std::make_unique<TSmallintField>(), QStringLiteral("JNL_DER_MOIS"));
    ajouter(std::make_unique<TSmallintField>(), QStringLiteral("JNL_DER_ANNEE"));
    for (int i = 0; i <= 4; ++i)
        texte(QStringLiteral("JNL_RI%1").arg(i), 13);
    for (int i = 0; i <= 9; ++i)
        texte(QStringLiteral("JNL_CF%1").arg(i), 13);
    for (const char* n : {"JNL_QTE", "JNL_RECH_CPT", "JNL_GESTION_TVA", "JNL_RAZ_LIB", "JNL_RAZ_NUM_CPT", "JNL_DUP_INT",
                          "JNL_ECH"})
        texte(QString::fromLatin1(n), 1, d);
    texte(QStringLiteral("JNL_LIB_CONTR"), 40);
    ajouter(std::make_unique<TIntegerField>(), QStringLiteral("ARBOGED_ID"), QStringLiteral("-1"));
    texte(QStringLiteral("ARBOGED_CH"), 255);
    ajouter(std::make_unique<TDateTimeField>(), QStringLiteral("JNL_DATE_BLOQ"));
    texte(QStringLiteral("JNL_MON"), 1, QStringLiteral("'E'"));
    visible(texte(QStringLiteral("JNL_DER_PIECE"), 16), QStringLiteral("Der. pièce"));
    ajouter(std::make_unique<TBooleanField>(), QStringLiteral("JNL_BRIVOLA"));
    ajouter(std::make_unique<TBooleanField>(), QStringLiteral("JNL_EXT"));
    texte(QStringLiteral("JNL_MASQ_PIECE"), 128);
    texte(QStringLiteral("JNL_MASQ_DATE"), 20);
    // The two calculated texts (blocking date and last entry) are worked out by the journal
    // services of the dossier.
    TField* blocage = visible(texte(QStringLiteral("DATE_BLOCAGE"), 15), QStringLiteral("Bloqué jusqu'au"));
    blocage->SetFieldKind(fkCalculated);
    TField* derniere = visible(texte(QStringLiteral("JNL_DATE"), 15), QStringLiteral("Der. saisie"));
    derniere->SetFieldKind(fkCalculated);
    ajouter(std::make_unique<TBooleanField>(), QStringLiteral("JNL_RUPT_JOUR"));
    texte(QStringLiteral("JNL_AJOUT_TIERS"), 1);
    texte(QStringLiteral("JNL_NUM_FACT"), 1, d);
    texte(QStringLiteral("JNL_AUTO_DUP_LIB"), 1, d);
    ajouter(std::make_unique<TWideMemoField>(), QStringLiteral("JNL_PAR_SAISIE"));
}

void TDataModuleBDDCompta::DataModuleBDDComptaCreate()
{
    FListeNoteCopier = std::make_unique<TStringList>();
    OuvertureEIC = false;
    NePasUtiliserBalanceArchiveeN = false;
    RazParCabDos = false;
    ResultatAJour = false;
    ResultatRevision = false;
    RafraichirTableauAccueil = false;
    ModeMasque = false;
    DemanderArchivage = true;
    FNbCompteSansCol = 0;
    DernierResultat = Currency();
    CodeSocieteOxa.clear();
    FTravauxORI = TableORIParDefaut();
}

// ---- Previous years ----

TMoisAnneeJour TDataModuleBDDCompta::LNMoins(int Index) const
{
    if (Index < 1 || Index > 9)
        throw ERangeError(QStringLiteral("Erreur de vérification des limites"));
    return FNMoins[std::size_t(Index)];
}

void TDataModuleBDDCompta::ViderAnneesAnterieures()
{
    NbAnneesAnterieures = 0;
    FNMoins = {};
    FNMoinsRev = {};
    FBalanceAnterieure->ToutSupprimer();
}

TMoisAnneeJour TDataModuleBDDCompta::LNMoinsRev(int Index) const
{
    if (Index < 1 || Index > 9)
        throw ERangeError(QStringLiteral("Erreur de vérification des limites"));
    return FNMoinsRev[std::size_t(Index)];
}

// ---- The common accounting base ----

void TDataModuleBDDCompta::OuvrirCommun(bool GestionAttente)
{
    if (GestionAttente)
        FAttenteOuvrirCommun->Executer();
    else
        ExecuterOuvertureCommun();
}

void TDataModuleBDDCompta::AttenteOuvrirCommunSurTraitement(QObject*) { ExecuterOuvertureCommun(); }

void TDataModuleBDDCompta::ExecuterOuvertureCommun()
{
    const TParametrageCommun& p = ParametrageCommun();
    // The engine of the commons server's kind, sharing the common base's connection.
    const TTypeMoteurKWE type = TypeMoteurSelonChemin(p.AdrSrvDonnees);
    FDatabaseC_COMPTA->Close();
    FDatabaseC_COMPTA->CreerMoteurReference(type, DataModuleBDDCommun()->DatabaseC_COMMUN(), true);
    // The version table.
    FDatabaseC_COMPTA->NomTableVersion =
        type == tmkMySQL ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(FDatabaseC_COMPTA->DatabaseName())
                         : QStringLiteral("VERSION");
    // The base, brought up to date.
    InitBDDAvecMiseAJour(FDatabaseC_COMPTA.get(), p.RepCommun + QStringLiteral("\\C_COMPTA.MDB"));
    // Its integrity rules.
    if (FDatabaseC_COMPTA->AutoriserGestionRelations())
        FDatabaseC_COMPTA->SetRelationsIntegrites(std::make_unique<TIntegritesC_COMPTA>(*FDatabaseC_COMPTA));
    // The cycles, their review works, their roots and the common settings.
    KWELog::Ecrire(QStringLiteral("TDataModuleBDDCompta.OuvrirCommun"), QStringLiteral("Ouverture table \"CYCLE\""));
    FTableCYCLE->Open();
    AffectationORICycles();
    FTableRACINE_CYCLE->Open();
    FTablePARAMETRAGE->Open();
    // The open firm's settings row, created when missing; the table then shows only it.
    TKWETable& cab = *FTableCABINET_PARAMETRE;
    const QString code = CodeCabinetEnCours();
    cab.SetFiltered(false);
    cab.SetFilterText(QString());
    if (!cab.Active())
        cab.Open();
    if (!cab.FindKey({Variant(code)})) {
        cab.Append();
        cab.FieldByName(QStringLiteral("CAB_CODE"))->SetAsString(code);
        cab.Post();
    }
    // The code is a quoted literal of the filter: its quotes doubled.
    QString litteral = code;
    litteral.replace(QLatin1Char('\''), QStringLiteral("''"));
    cab.SetFilterText(QStringLiteral("CAB_CODE = '%1'").arg(litteral));
    cab.SetFiltered(true);
}

void TDataModuleBDDCompta::FermerCommun()
{
    FDatabaseC_COMPTA->Close();
    FMySQLDatabaseDB_C_COMPTA->Close();
}

TKWEDataBase* TDataModuleBDDCompta::_MySQLDatabaseDB_C_COMPTA()
{
    if (!FMySQLDatabaseDB_C_COMPTA->Connected())
        ConnecterCommunEnLigne();
    return FMySQLDatabaseDB_C_COMPTA.get();
}

void TDataModuleBDDCompta::ConnecterCommunEnLigne()
{
    const TParametrageCommun& p = ParametrageCommun();
    TKWEDataBase& base = *FMySQLDatabaseDB_C_COMPTA;
    // The engine of the commons server's kind (a server one for commons on Jet files).
    TTypeMoteurKWE type = TypeMoteurSelonChemin(p.AdrSrvDonnees);
    if (type == tmkJet)
        type = tmkMySQL;
    base.CreerMoteur(type);
    base.Close();
    base.SetDatabaseName(QStringLiteral("C_COMPTA"));
    TKWEConnexionSysteme compte;
    try {
        // The server and the system account, or the data service's address.
        TParametresMoteur parametres;
        parametres.NomBaseDeDonnees = QStringLiteral("C_COMPTA");
        if (type == tmkMySQL) {
            QString port;
            DecouperAdresseServeur(p.OxaClientSQLServeur, parametres.Host, port);
            if (!port.isEmpty())
                parametres.Port = port.toInt();
            compte = DataModuleBDDCommun()->GetCompteSysteme();
            parametres.NomUtilisateur = compte.Login;
            parametres.MotDePasse = compte.Password;
        } else
            parametres.Url = p.AdrSrvDonnees;
        base.Moteur()->Configurer(parametres);
        // The copy's structure file.
        base.SetRepertoireStructure(RepertoireBase());
        base.SetNomFichierStruct(QStringLiteral("DB_C_BRIVOLA.STRUCT"));
        // A server without the schema leaves the copy disconnected.
        if (base.Executer(QStringLiteral(
                "SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = \"C_COMPTA\""))
            <= 0)
            base.SetConnected(false);
        else
            base.Open();
    } catch (const std::exception& e) {
        TDataModuleBDDCommun::LeverErreurConnexionOxaClient(MessageCompta(e), compte);
    }
}

// ---- The two tests ----

bool DossierPublieWeb(bool Forcer)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    if (!m->MySQLDataBaseDB_D_COMPTA()->Connected())
        return false;
    if (Forcer)
        return true;
    return m->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_MODE_PUBLICATION_SELVO"))->AsInteger() == 0;
}

bool NouveauPlanComptableApplicable()
{
    if (!EstDossierOuvert() || CodePlanReference() != QStringLiteral("BIC"))
        return false;
    if (DataModuleBDDCompta()->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_UTIL_NPC"))->AsBoolean())
        return true;
    // 1 January 2025, built as a date whatever the short date format.
    return DateDebutExerciceEnCours() >= EncodeDate(2025, 1, 1);
}
