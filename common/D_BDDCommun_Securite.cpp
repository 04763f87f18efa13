// Dossier security of the common data module: the binding of a dossier base to its dossier, the
// dossier password held in the base, the access of a client company from the portal, and the
// rights tables kept in memory.
#include "common/D_BDDCommun.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_UtilsDivers_Bdd.h"

#include <exception>

namespace {
// The key of the scrambled binding code and of the password copy in a dossier base.
constexpr uint8_t KCleSecuriteDossierBase = 0x3C;

QString ChampSecuriteDossier(TDataSet& Table, const char* Champ)
{
    return Table.FieldByName(QString::fromLatin1(Champ))->AsString();
}

// Rows of DOSSIER (CAB_CODE, DOS_CODE) matching the bound criteria, at most three read.
struct TDossiersTrouvesSecurite {
    int Nombre = 0;
    QString CabCode, DosCode;
};

TDossiersTrouvesSecurite ChercherDossiersSecurite(TKWEDataBase* Commun, const QString& Requete,
                                                  const std::vector<std::pair<QString, QString>>& Parametres)
{
    auto q = KWEBdd::CreerRequete(Commun, Requete, false);
    for (const auto& [nom, valeur] : Parametres)
        q->ParamByName(nom).SetAsString(valeur);
    q->Open();
    TDossiersTrouvesSecurite r;
    for (q->First(); !q->Eof(); q->Next()) {
        if (r.Nombre == 0) {
            r.CabCode = ChampSecuriteDossier(*q, "CAB_CODE");
            r.DosCode = ChampSecuriteDossier(*q, "DOS_CODE");
        }
        ++r.Nombre;
    }
    return r;
}
}   // namespace

void TDataModuleBDDCommun::LierBaseAuDossier(TKWETable& TablePARAMETRE, const QString& DosCode)
{
    if (!ChampSecuriteDossier(TablePARAMETRE, "PAR_CABDOS").isEmpty())
        return;
    KWEBdd::EditerEnreg(TablePARAMETRE);
    TablePARAMETRE.FieldByName(QStringLiteral("PAR_CABDOS"))
        ->SetAsString(CrypterMDP(CodeCabinetEnCours() + DosCode, KCleSecuriteDossierBase, false));
    KWEBdd::ValiderEnreg(TablePARAMETRE);
}

bool TDataModuleBDDCommun::VerifierLiaisonBaseDossier(TKWETable& TablePARAMETRE, const QString& DosCode)
{
    const QString lie = ChampSecuriteDossier(TablePARAMETRE, "PAR_CABDOS");
    if (lie.isEmpty() || DecrypterMDP(lie, KCleSecuriteDossierBase) == CodeCabinetEnCours() + DosCode)
        return true;
    AfficherMessageDlg(QStringLiteral("Erreur \"Sécurité Dossier\" : la base de données ne correspond pas au dossier "
                                      "d'ouverture en cours ! \r\nLe dossier va être fermé !"),
                       mtWarning, {mbOK});
    return false;
}

bool TDataModuleBDDCommun::VerifierMDPDossierBDD(TKWETable& TablePARAMETRE, const QString& DosCode)
{
    bool egaux = false;
    try {
        auto q = KWEBdd::CreerRequete(
            FDatabaseC_COMMUN.get(),
            QStringLiteral("SELECT DOS_MDP FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"), false);
        q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
        q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(DosCode);
        q->Open();
        if (q->Eof())
            throw EGestion(QStringLiteral("Dossier \"%1%2\" non trouvé !").arg(CodeCabinetEnCours(), DosCode));
        const QString dossier = DecrypterMDP(ChampSecuriteDossier(*q, "DOS_MDP"), KCleSecuriteDossierBase);
        const QString base = DecrypterMDP(ChampSecuriteDossier(TablePARAMETRE, "PAR_MDP"), KCleSecuriteDossierBase);
        egaux = dossier == base;
    } catch (const std::exception&) {
        // A check that cannot be made does not open the dossier (no value reaches a message).
        return false;
    }
    if (!egaux)
        AfficherMessageDlg(QStringLiteral("Erreur \"Sécurité Dossier\" : le mot de passe saisi n'est pas le mot de passe "
                                          "d'origine ! \r\nLe dossier va être fermé !"),
                           mtWarning, {mbOK});
    return egaux;
}

int TDataModuleBDDCommun::VerifierAccesClient(const QString& AdrCode, QString& DosCode, QString& CabCode)
{
    CabCode.clear();
    if (AdrCode.isEmpty() || AdrCode == QStringLiteral("null"))
        throw EGestion(QStringLiteral("Dossier n'existe pas dans Oxa !"));
    TKWEDataBase* commun = FDatabaseC_COMMUN.get();
    const QString cabProd = CodeCabProdDeOxaClient;
    const QString dosProd = CodeDosProdDeOxaClient;
    const TDossiersTrouvesSecurite parAdresse = ChercherDossiersSecurite(
        commun, QStringLiteral("SELECT DOS_CODE, CAB_CODE FROM DOSSIER WHERE ADR_CODE = :ADR_CODE"),
        {{QStringLiteral("ADR_CODE"), AdrCode}});
    if (parAdresse.Nombre == 1) {
        CabCode = parAdresse.CabCode;
        if (!cabProd.isEmpty() && cabProd != CabCode)
            throw EGestion(QStringLiteral("Code dossier \"%1\" ne correspond pas au cabinet \"%2\" !").arg(AdrCode, CabCode));
        DosCode = parAdresse.DosCode;
        if (!dosProd.isEmpty() && dosProd != DosCode)
            throw EGestion(QStringLiteral("Le code dossier en cours \"%1\" ne correspond pas au code de liaison avec la "
                                          "production \"%2\" de OxaClient !")
                               .arg(DosCode, dosProd));
    } else if (parAdresse.Nombre == 0) {
        const QString nonTrouve = QStringLiteral("Code dossier \"%1\" non trouvé !").arg(AdrCode);
        if (cabProd.isEmpty() || dosProd.isEmpty())
            throw EGestion(nonTrouve);
        const TDossiersTrouvesSecurite parCodes = ChercherDossiersSecurite(
            commun, QStringLiteral("SELECT * FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
            {{QStringLiteral("CAB_CODE"), cabProd}, {QStringLiteral("DOS_CODE"), dosProd}});
        if (parCodes.Nombre != 1)
            throw EGestion(nonTrouve);
        auto maj = KWEBdd::CreerRequete(
            commun,
            QStringLiteral("UPDATE DOSSIER SET ADR_CODE = :ADR_CODE WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
            false);
        maj->ParamByName(QStringLiteral("ADR_CODE")).SetAsString(AdrCode);
        maj->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(cabProd);
        maj->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(dosProd);
        maj->ExecSQL();
        CabCode = cabProd;
        DosCode = dosProd;
    } else {
        const QString plusieurs =
            QStringLiteral("Plusieurs dossiers sont reliés au même code dossier \"%1\" de OxaClient !").arg(AdrCode);
        if (cabProd.isEmpty() || dosProd.isEmpty())
            throw EGestion(plusieurs);
        QString requete = QStringLiteral("SELECT CAB_CODE, DOS_CODE FROM DOSSIER WHERE (ADR_CODE = :ADR_CODE) ");
        std::vector<std::pair<QString, QString>> parametres{{QStringLiteral("ADR_CODE"), AdrCode}};
        requete += QStringLiteral("AND (CAB_CODE = :CAB_CODE) AND (DOS_CODE = :DOS_CODE)");
        parametres.emplace_back(QStringLiteral("CAB_CODE"), cabProd);
        parametres.emplace_back(QStringLiteral("DOS_CODE"), dosProd);
        const TDossiersTrouvesSecurite restreint = ChercherDossiersSecurite(commun, requete, parametres);
        if (restreint.Nombre != 1)
            throw EGestion(plusieurs);
        CabCode = restreint.CabCode;
        DosCode = restreint.DosCode;
    }
    DefinirModeAccesClient(true, DosCode);
    return 1;
}

bool TDataModuleBDDCommun::AccesClientDalvis() const { return FModeAccesClient && !AccesCollabDalvis; }

void TDataModuleBDDCommun::ChargerSecuritesEnMemoire()
{
    struct TTableDroitsMemoire {
        TKWEMemTable* Memoire;
        QString Requete, Index, Champs;
    };
    const TTableDroitsMemoire tables[] = {
        {FkbmMemTableFONCTION.get(), QStringLiteral("SELECT * FROM FONCTION"), QStringLiteral("PrimaryKey"),
         QStringLiteral("FONC_CODE")},
        {FkbmMemTableSECURITE_FONCTION.get(), QStringLiteral("SELECT * FROM SECURITE_FONCTION"),
         QStringLiteral("PrimaryKey"), QStringLiteral("SECU_CODE;FONC_CODE")},
        {FkbmMemTableDOSSIER_COLLABORATEUR_SECURITE.get(),
         QStringLiteral("SELECT DCS_AUTO, TRIM(COL_CODE) AS COL_CODE, SECU_CODE, CAB_CODE, DOS_CODE FROM "
                        "DOSSIER_COLLABORATEUR_SECURITE"),
         QStringLiteral("COL_DOS"), QStringLiteral("COL_CODE;CAB_CODE;DOS_CODE")},
        {FKbmMemTableDOSSIER_SECU_EVOLUTION.get(), QStringLiteral("SELECT * FROM DOSSIER_SECU_EVOLUTION"),
         QStringLiteral("SECU_EVO_DOS"), QStringLiteral("CAB_CODE;DOS_CODE;SECU_CODE")},
    };
    for (const TTableDroitsMemoire& t : tables) {
        auto q = KWEBdd::CreerRequete(FDatabaseC_COMMUN.get(), t.Requete);
        t.Memoire->Close();
        t.Memoire->IndexDefs().Clear();
        t.Memoire->LoadFromDataSet(*q, mtcpoStructure);
        t.Memoire->AddIndex(t.Index, t.Champs, TIndexOptions(ixPrimary | ixUnique));
        t.Memoire->UpdateIndexes();
        t.Memoire->SetIndexName(t.Index);
    }
}

namespace {
// A secret setting of Software\MERIL-TASKA\Global: the user's, else the machine's, else Defaut.
QString LireSecretGlobalSecurite(const QString& Valeur, const QString& Defaut, const QString& Libelle)
{
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global");
    QString secret;
    try {
        secret = KWERegistre::Lire(HKEY_CURRENT_USER, cle, Valeur);
        if (secret.isEmpty())
            secret = KWERegistre::Lire(HKEY_LOCAL_MACHINE, cle, Valeur);
    } catch (const std::exception& e) {
        // The failure only, never a value.
        KWELog::Signaler(QStringLiteral("Lecture %1 impossible : ").arg(Libelle) + QString::fromUtf8(e.what()));
    }
    return secret.isEmpty() ? Defaut : secret;
}
}   // namespace

QString MotDePasseBaseDossier()
{
    return LireSecretGlobalSecurite(QStringLiteral("MotDePasseBaseDossier"), QStringLiteral("QWZPLT5820"),
                                    QStringLiteral("du mot de passe des bases dossier"));
}

QString CleCompteSysteme()
{
    return LireSecretGlobalSecurite(QStringLiteral("CleCompteSysteme"), QStringLiteral("@hqvtlmxk6058"),
                                    QStringLiteral("de la clé du compte système"));
}

TKWEConnexionSysteme TDataModuleBDDCommun::GetCompteSysteme()
{
    if (!CompteSysteme.Login.trimmed().isEmpty())
        return CompteSysteme;
    if (KWEParametre::Existe(QStringLiteral("/UTIL_SQL=")) && KWEParametre::Existe(QStringLiteral("/MDPC_SQL="))) {
        CompteSysteme.Login = KWEParametre::Lire(QStringLiteral("/UTIL_SQL"));
        CompteSysteme.Password = KWEParametre::Lire(QStringLiteral("/MDPC_SQL"));
        return CompteSysteme;
    }
    auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    if (!connexion || !connexion->MySqlAccessible() || !connexion->Connecter())
        throw EGestion(QStringLiteral("Impossible de dialoguer avec OxaClient pour récupérer le compte système !"));
    try {
        CompteSysteme = connexion->GetCompteKWESys(CleCompteSysteme());
    } catch (const std::exception& e) {
        throw EGestion(QStringLiteral("Erreur lors de la récupération du compte système !\r\n") + QString::fromUtf8(e.what()));
    }
    return CompteSysteme;
}

namespace {
// Runs a statement whose only parameter is the password (bound, so that no password is part of
// the statement's text, which the data layer may trace).
// The log stays silent while it lives (the engines trace their statements with their values).
class TJournalSuspenduSecurite {
public:
    TJournalSuspenduSecurite() : FActif(KWELog::EstActive()) { KWELog::DefinirSiActive(false); }
    ~TJournalSuspenduSecurite() { KWELog::DefinirSiActive(FActif); }
    TJournalSuspenduSecurite(const TJournalSuspenduSecurite&) = delete;
    TJournalSuspenduSecurite& operator=(const TJournalSuspenduSecurite&) = delete;

private:
    bool FActif;
};

void ExecuterAvecMDPSecurite(TKWEDataBase* Base, const QString& Requete, const QString& MotDePasse)
{
    auto q = KWEBdd::CreerRequete(Base, Requete, false);
    q->ParamByName(QStringLiteral("PAR_MDP")).SetAsString(MotDePasse);
    TJournalSuspenduSecurite silence;
    q->ExecSQL();
}

// Writes the password into the parameter table: inserted when it has no row, else replacing
// Ancien when Comparer (every row otherwise). True when a statement ran.
bool EcrireMDPBaseSecurite(TKWEDataBase* Base, const QString& Table, const QString& Ancien, const QString& Nouveau,
                           bool Comparer)
{
    auto lignes = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT PAR_CODE FROM %1").arg(Table));
    if (lignes->Eof()) {
        ExecuterAvecMDPSecurite(Base, QStringLiteral("INSERT INTO %1 (PAR_MDP) VALUES (:PAR_MDP)").arg(Table), Nouveau);
        return true;
    }
    lignes.reset();
    if (Comparer) {
        auto actuel = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT PAR_MDP FROM %1").arg(Table));
        if (actuel->FieldByName(QStringLiteral("PAR_MDP"))->AsString() != Ancien)
            return false;
    }
    ExecuterAvecMDPSecurite(Base, QStringLiteral("UPDATE %1 SET PAR_MDP = :PAR_MDP").arg(Table), Nouveau);
    return true;
}
}   // namespace

bool TDataModuleBDDCommun::TransfererMDPDossierDansBDD(const QString& FichierMDB, const QString& AncienMDP,
                                                      const QString& NouveauMDP)
{
    const QString structure = FichierMDB.contains(QStringLiteral("D_COMPTA")) ? QStringLiteral("D_COMPTA")
                                                                              : QStringLiteral("D_PAIE");
    try {
        auto base = KWEBdd::CreerConnexion(FichierMDB, QStringLiteral("MDP_BDD"), false,
                                           AncienMDP.isEmpty() ? QString() : MotDePasseBaseDossier(), RepertoireBase(),
                                           QStringLiteral("DB_") + structure + QStringLiteral(".STRUCT"), QString());
        base->Open();
        const QString table = NomTableParametre(base.get());
        try {
            return EcrireMDPBaseSecurite(base.get(), table, AncienMDP, NouveauMDP, true);
        } catch (const std::exception&) {
            // The column is missing: add it, then write without comparing.
            KWEBdd::ExecuterSQL(base.get(), QStringLiteral("ALTER TABLE %1 ADD PAR_MDP TEXT(41)").arg(table));
            KWEBdd::ExecuterSQL(base.get(), QStringLiteral("UPDATE %1 SET PAR_MDP = '' WHERE PAR_MDP IS NULL").arg(table));
            return EcrireMDPBaseSecurite(base.get(), table, AncienMDP, NouveauMDP, false);
        }
    } catch (const std::exception&) {
        // Only the file: the engine's text may repeat what the base was opened with.
        KWELog::Signaler(QStringLiteral("Mot de passe du dossier non écrit dans ") + FichierMDB);
        return false;
    }
}

void TDataModuleBDDCommun::AjouterPlanClassement(const QString& FoncCode)
{
    TKWETable& t = *FTablePLAN_CLASSEMENT;
    if (!t.Active())
        t.Open();
    if (t.FindKey({Variant(FoncCode)}))
        return;
    t.Append();
    t.FieldByName(QStringLiteral("FONC_CODE"))->SetAsString(FoncCode);
    KWEBdd::ValiderEnreg(t);
}

void TDataModuleBDDCommun::ModifierPlanClassement(const QString& FoncCode, const QString& ArbogedCh, int ArbogedID,
                                                  bool PcModeAuto)
{
    TKWETable& t = *FTablePLAN_CLASSEMENT;
    if (!t.Active())
        t.Open();
    if (!t.FindKey({Variant(FoncCode)}))
        throw EGestion(QStringLiteral("Code de plan de classement \"%1\" introuvable !").arg(FoncCode));
    KWEBdd::EditerEnreg(t);
    t.FieldByName(QStringLiteral("ARBOGED_CH"))->SetAsString(ArbogedCh);
    t.FieldByName(QStringLiteral("ARBOGED_ID"))->SetAsInteger(ArbogedID);
    t.FieldByName(QStringLiteral("PC_MODE_AUTO"))->SetAsBoolean(PcModeAuto);
    KWEBdd::ValiderEnreg(t);
}

void TDataModuleBDDCommun::TransfererMDPDossierDansBaseMariaDB(const QString& CodeDossier, const QString& NouveauMDP)
{
    QString hote, port;
    DecouperAdresseServeur(ParametrageCommun().AdrSrvDossiers, hote, port);
    const TKWEConnexionSysteme compte = GetCompteSysteme();
    auto base = KWEBdd::CreerConnexionMariaDB(QStringLiteral("compta_") + CodeDossier.toLower(), hote, port, compte.Login,
                                              compte.Password, RepertoireBase(), QString(), true);
    const QString table = KWEBdd::ExisteTable(base.get(), QStringLiteral("PARAMETRE_COMPTA"))
                              ? QStringLiteral("PARAMETRE_COMPTA")
                              : QStringLiteral("PARAMETRE");
    if (!KWEBdd::ExisteChamp(base.get(), table, QStringLiteral("PAR_MDP")))
        KWEBdd::ExecuterSQL(base.get(), QStringLiteral("ALTER TABLE %1 ADD COLUMN PAR_MDP TEXT(41)").arg(table));
    ExecuterAvecMDPSecurite(base.get(), QStringLiteral("UPDATE %1 SET PAR_MDP = :PAR_MDP").arg(table), NouveauMDP);
}

bool TDataModuleBDDCommun::ConnecterCollaborateurViaOXA(const QString& Utilisateur, const QString& MotDePasse,
                                                       const QString& Serveur, const QString& Base)
{
    auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    if (!connexion)
        return true;
    const QString titre = QStringLiteral("Choix collaborateur");
    bool connecte = false;
    if (!Utilisateur.isEmpty() && !Serveur.isEmpty() && !Base.isEmpty()) {
        connecte = connexion->Connecter(Utilisateur, MotDePasse, Serveur, Base);
        if (!connecte) {
            AfficherMessageDlg(QStringLiteral("Une erreur est survenue lors de la connexion à OxaClient, veuillez réessayer."),
                               mtWarning, {mbOK});
            connecte = connexion->ConnectAvecIHM(Utilisateur, Serveur, Base, titre);
            FConnexionFenetreOxaAuto = false;
        }
    } else {
        QString utilisateur = Utilisateur;
        if (utilisateur.isEmpty()) {
            try {
                utilisateur = KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Autres"),
                                                QStringLiteral("ColCode"));
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("Lecture du dernier collaborateur impossible : ") + QString::fromUtf8(e.what()));
            }
        }
        connecte = connexion->ConnectAvecIHM(utilisateur, Serveur, Base, titre);
        FConnexionFenetreOxaAuto = false;
    }
    if (!connecte)
        return false;
    FConnexionCollaborateurViaOxa = true;
    TParametrageCommun& p = ParametrageCommun();
    p.OxaClientSQLServeur = connexion->GetServeur();
    p.OxaClientSqlBase = connexion->GetDatabase();
    QString code, mdpStocke;
    connexion->GetCollab(code, mdpStocke);
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL="), code.toUpper());
    Collaborateur = KWEParametre::Lire(QStringLiteral("/UTIL"));
    // A typed password gives way to the stored one.
    if (!MotDePasse.isEmpty() && KWEParametre::Existe(QStringLiteral("/MDPC=")))
        KWEParametre::Supprimer(QStringLiteral("/MDPC="));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/PASSCRYPTE="), mdpStocke);
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/SERVER="), p.OxaClientSQLServeur);
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/BASE="), p.OxaClientSqlBase);
    if (KWEParametre::Existe(QStringLiteral("/UTIL_SQL=")) && KWEParametre::Existe(QStringLiteral("/MDPC_SQL="))) {
        CompteSysteme.Login = KWEParametre::Lire(QStringLiteral("/UTIL_SQL"));
        CompteSysteme.Password = KWEParametre::Lire(QStringLiteral("/MDPC_SQL"));
    } else
        CompteSysteme = connexion->GetCompteKWESys(CleCompteSysteme());
    return true;
}
