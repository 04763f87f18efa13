#include "common/D_BDDCommun.h"

#include "core/U_KWEParametre.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"

#include <cstdlib>

namespace {
std::unique_ptr<TDataModuleBDDCommun>& InstanceBDDCommun()
{
    // A plain pointer holder: freed by LibererDataModuleBDDCommun or by the exit handler, never by
    // the destruction of statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDCommun>();
    return *instance;
}

void LibererBDDCommunALaSortie() { LibererDataModuleBDDCommun(); }
}   // namespace

TDataModuleBDDCommun* DataModuleBDDCommun()
{
    auto& instance = InstanceBDDCommun();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDCommun>();
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDCommunALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

void LibererDataModuleBDDCommun() { InstanceBDDCommun().reset(); }

bool DataModuleBDDCommunExiste() { return InstanceBDDCommun() != nullptr; }

TDataModuleBDDCommun::TDataModuleBDDCommun()
{
    Loaded();
    DataModuleBDDCommunCreate();
}

TDataModuleBDDCommun::~TDataModuleBDDCommun()
{
    // Datasets before their bases.
    for (auto* t : {&FTablePLAN_CLASSEMENT, &FTableDOSSIER, &FTableDOSSIER_COLLABORATEUR_SECURITE,
                    &FTableDOSSIER_SECU_EVOLUTION, &FTableCABINET, &FTableIDENTITE, &FTableCOLLABORATEUR,
                    &FTablePARITES_JOUR, &FTableINST_FONCTION, &FTableFONCTION, &FTableSECURITE_FONCTION,
                    &FTablePLAN_REFERENCE, &FTableMENU_COMPLEMENTAIRE})
        t->reset();
    FMySQLDataBaseDB_OXA_CLIENT.reset();
    FDatabaseTEMP.reset();
    FDatabaseC_COMMUN.reset();
}

std::unique_ptr<TKWETable> TDataModuleBDDCommun::CreerTable(const QString& Table, const QString& Index)
{
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(FDatabaseC_COMMUN.get());
    t->SetTableName(Table);
    t->SetIndexName(Index);
    return t;
}

void TDataModuleBDDCommun::Loaded()
{
    FDatabaseC_COMMUN = std::make_unique<TKWEDataBase>();
    FDatabaseC_COMMUN->SetName(QStringLiteral("DatabaseC_COMMUN"));
    FDatabaseC_COMMUN->SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
    TStringList completes;
    for (const char* t : {"CABINET", "COLLABORATEUR", "CONTROLESECU", "EDI_PAYS", "FONCTION", "IDENTITE", "IMPRIMANTE",
                          "INST_FONCTION", "LETTRE_COMMUN", "LIGNE_MODELE_MULTI_TR", "MODELE_MULTI_TR",
                          "PARAMETRES_APPLICATION", "PARITE", "PARITES", "PARITES_JOUR", "PLAN_CLASSEMENT",
                          "PLAN_REFERENCE", "SECURITE", "STATUT", "SYNCHRONISATION", "TAMPON", "UTILISATEUR", "VERSION"})
        completes.Add(QString::fromLatin1(t));
    FDatabaseC_COMMUN->SetTablesChargeesEnComplet(completes);
    FDatabaseTEMP = std::make_unique<TKWEDataBase>();
    FDatabaseTEMP->SetName(QStringLiteral("DatabaseTEMP"));
    FDatabaseTEMP->SetDatabaseName(QStringLiteral("DB_TEMP"));
    FMySQLDataBaseDB_OXA_CLIENT = std::make_unique<TKWEDataBase>();
    FMySQLDataBaseDB_OXA_CLIENT->SetName(QStringLiteral("MySQLDataBaseDB_OXA_CLIENT"));

    const QString pk = QStringLiteral("PrimaryKey");
    FTablePLAN_CLASSEMENT = CreerTable(QStringLiteral("PLAN_CLASSEMENT"), pk);
    FTableDOSSIER = CreerTable(QStringLiteral("DOSSIER"), pk);
    FTableDOSSIER->SetModeChargement(mcRecherche);
    TStringList champs;
    for (const char* c :
         {"CAB_CODE", "DOS_CODE", "DOS_RS", "DOS_DEB_EX0", "DOS_FIN_EX0", "DOS_MON_EX0", "DOS_APPLI", "DOS_IMP",
          "DOS_CDI", "DOS_INSP", "DOS_REG_FISC", "DOS_ADR_EMAIL", "DOS_GRP_TYPE", "DOS_REG", "PR_CODE", "DOS_GRP_MERE",
          "DOS_ARRET_ACTIVITE", "DOS_MAJADR", "DOS_PUBLI_WEB_PAIE", "DOS_PUBLI_WEB", "DOS_GRP_SORTIE",
          "DOS_GRP_NON_INTEGRE_FISC", "CPT_CODE", "DOS_MORALE", "DOS_TITRE", "DOS_PRENOM", "ADR_CODE", "DOS_MDP",
          "DOS_ADR_EMAIL_PAIE", "DOS_BLOQUE_PAIE", "DOS_SIREN", "DOS_BLOQUE", "DOS_NAT_VOIE", "DOS_NUM_VOIE",
          "DOS_HAMEAU", "DOS_CPLT", "DOS_POSTAL", "DOS_BUREAU", "DOS_TEL", "DOS_TEL2", "DOS_FAX", "DOS_AFF_OBS",
          "DOS_OBS", "DOS_NB_SAL", "DOS_NIC", "DOS_CEE", "DOS_INSEE", "BQE_CODE", "TIER_REGL", "DOS_PAYS",
          "DOS_ETRANGER", "DOS_IMPLANTATION", "DOS_TAILLE_PIED", "DOS_ASSOCIE", "DOS_FRP", "DOS_NAF", "STA_CODE",
          "DOS_TENUE", "DOS_PROFESSION", "DOS_IMPOSITION_FR", "DOS_ICS", "DOS_DAT_SORTIE", "DOS_MIGRE",
          "DOS_FORCER_CAB_CODE", "DOS_LIBERE_COMPTA", "DOS_LIBERE_PAIE", "DOS_DECL_2258", "DOS_TYPE_AU",
          "DOS_SIREN_AU", "DOS_AU", "DOS_CEE_AU", "DOS_SORTIE_AU", "DOS_STA_AU", "DOS_REG_AU", "DOS_JOUR_ECHEANCE_TVA",
          "DOS_ETA_PRINCIPAL"})
        champs.Add(QString::fromLatin1(c));
    FTableDOSSIER->SetChampsPersistants(champs);
    FTableDOSSIER_COLLABORATEUR_SECURITE = CreerTable(QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"),
                                                      QStringLiteral("COL_CAB_DOS"));
    FTableDOSSIER_COLLABORATEUR_SECURITE->SetModeChargement(mcComplet);
    FTableDOSSIER_SECU_EVOLUTION = CreerTable(QStringLiteral("DOSSIER_SECU_EVOLUTION"), pk);
    FTableDOSSIER_SECU_EVOLUTION->SetModeChargement(mcComplet);
    FTableCABINET = CreerTable(QStringLiteral("CABINET"), pk);
    FTableIDENTITE = CreerTable(QStringLiteral("IDENTITE"), pk);
    FTableCOLLABORATEUR = CreerTable(QStringLiteral("COLLABORATEUR"), pk);
    FTablePARITES_JOUR = CreerTable(QStringLiteral("PARITES_JOUR"), pk);
    FTableINST_FONCTION = CreerTable(QStringLiteral("INST_FONCTION"), pk);
    FTableFONCTION = CreerTable(QStringLiteral("FONCTION"), pk);
    FTableFONCTION->SetModeChargement(mcComplet);
    FTableSECURITE_FONCTION = CreerTable(QStringLiteral("SECURITE_FONCTION"), pk);
    FTableSECURITE_FONCTION->SetModeChargement(mcComplet);
    FTablePLAN_REFERENCE = CreerTable(QStringLiteral("PLAN_REFERENCE"), pk);
    FTableMENU_COMPLEMENTAIRE = CreerTable(QStringLiteral("MENU_COMPLEMENTAIRE"), QStringLiteral("MCOMP_ORDRE"));

    FkbmMemTableFONCTION = std::make_unique<TKWEMemTable>();
    FkbmMemTableSECURITE_FONCTION = std::make_unique<TKWEMemTable>();
    FkbmMemTableDOSSIER_COLLABORATEUR_SECURITE = std::make_unique<TKWEMemTable>();
    FKbmMemTableDOSSIER_SECU_EVOLUTION = std::make_unique<TKWEMemTable>();
    FkbmMemTableRACINE_REFERENCE = std::make_unique<TKWEMemTable>();
    FkbmMemTableRACINE_REFERENCE_NPC = std::make_unique<TKWEMemTable>();
}

void TDataModuleBDDCommun::DataModuleBDDCommunCreate()
{
    FEnregCabinet = TEnregCabinet();
    FEnregDossier = TEnregDossier();
    AccesCollabDalvis = KWEParametre::Existe(QStringLiteral("/ACCES_COLLAB_DALVIS"));
}

void TDataModuleBDDCommun::RafraichirDBTemp()
{
    if (FDatabaseTEMP->Moteur())
        FDatabaseTEMP->Moteur()->Rafraichir();
    TKWETable::OuvrirTablesAncrees();
}

QString TDataModuleBDDCommun::RecupererSourceDBTemp() const
{
    TKWEDAL* moteur = FDatabaseTEMP->Moteur();
    if (auto* jet = dynamic_cast<TKWEMoteurJet*>(moteur))
        return jet->Source();
    if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(moteur))
        return sqlite->Source();
    return QString();
}

QString TDataModuleBDDCommun::ObtenirFicBaseTemp() const
{
    return FDatabaseTEMP->Moteur() ? RecupererSourceDBTemp() : QString();
}
