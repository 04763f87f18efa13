/*
 * Works out where a logical base lives from its file name, the configured server addresses and the
 * engine already bound to the common bases. A requested name is first reduced to an upper-case
 * file name, which places it in a family (accounting dossier, reference, common, payroll); the
 * family then gives the local folder and decides whether a file or a server is asked about
 * existence. Once the common base has an engine, that engine is consulted before the configured
 * address. Accounts for the MySQL servers are settled here too, before a connection to the
 * dossiers server is built.
 */
#include "common/U_UtilsGestion_InitBDD.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The upper-cased file name of a base, ".MDB" added when it has no extension.
QString NomFichierBaseInitBDD(const QString& NomBase)
{
    // Backslashes are turned first, because outside Windows QFileInfo would take a whole Windows
    // path for one file name. "X\d_compta" becomes "D_COMPTA", then "D_COMPTA.MDB".
    QString nom = QFileInfo(QString(NomBase).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().toUpper();
    if (QFileInfo(nom).suffix().isEmpty())
        nom += QStringLiteral(".MDB");
    return nom;
}

// The comparison is exact, so the name must already have gone through NomFichierBaseInitBDD; a
// bare or lower-case alias would not match.
bool EstBaseComptaDossierInitBDD(const QString& Nom)
{
    return Nom == QStringLiteral("D_COMPTA.MDB") || Nom == QStringLiteral("D_IMMO.MDB")
           || Nom == QStringLiteral("D_REVISION.MDB");
}

// The extension is part of the match: the two ".DB" bases are recognised here when the caller
// gives their extension, since a bare name receives ".MDB".
bool EstBaseReferenceInitBDD(const QString& Nom)
{
    return Nom == QStringLiteral("C_PAIEZX.MDB") || Nom == QStringLiteral("C_GRZX.DB") || Nom == QStringLiteral("C_PLAQZX.DB");
}

QString JoindreInitBDD(const QString& Dossier, const QString& Nom)
{
    // With no folder configured the bare name is returned, so the path is then relative to the
    // current directory.
    return Dossier.isEmpty() ? Nom : QDir(QString(Dossier).replace(QLatin1Char('\\'), QLatin1Char('/'))).filePath(Nom);
}

// The file exists, its name compared without case in its folder (the folder keeps its case).
bool FichierExisteInitBDD(const QString& Chemin)
{
    if (QFileInfo::exists(Chemin))
        return true;
    const QFileInfo info(Chemin);
    // Listing the parent folder corrects the case of the last component alone; a folder written in
    // the wrong case lists nothing and the answer is false.
    for (const QString& n : info.dir().entryList(QDir::Files))
        if (n.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Null covers both a common data module that does not exist yet and a common base without engine;
// callers then fall back on the addresses or on local files.
TKWEDAL* MoteurCommunsInitBDD()
{
    if (!DataModuleBDDCommunExiste())
        return nullptr;
    TKWEDataBase* c = DataModuleBDDCommun()->DatabaseC_COMMUN();
    return c ? c->Moteur() : nullptr;
}

}   // namespace

QString NomBaseSelonMoteur(TKWEDAL* Moteur, const QString& NomBase, const QString& CodeCabinet,
                           const QString& CodeDossier)
{
    if (dynamic_cast<TKWEMoteurJet*>(Moteur) || dynamic_cast<TKWEMoteurSQLite*>(Moteur))
        return NomBase;
    auto* ws = dynamic_cast<TKWEMoteurWebService*>(Moteur);
    // A web-service engine is treated as MySQL once connected; before that it takes the renaming
    // path below.
    if (dynamic_cast<TKWEMoteurMySQL*>(Moteur) || (ws && ws->Connecte() && ws->BaseMySQL()))
        return KWEGestionBddSQL::ObtenirNomSchema(NomBase, CodeDossier);
    // A null Moteur also ends here, since every cast of it gives null, and keeps the name it was
    // given.
    if (!ws)
        return NomBase;
    // "D_COMPTA.MDB" for firm "AB" and dossier "123" loses its extension and its leading "D",
    // giving "d_AB_123_COMPTA".
    QString nom = NomBase.section(QLatin1Char('.'), 0, 0);
    if (!CodeDossier.isEmpty() && nom.startsWith(QLatin1Char('D'), Qt::CaseInsensitive)) {
        nom = QStringLiteral("d_") + CodeCabinet + QLatin1Char('_') + CodeDossier + nom.mid(1);
        ws->SetNomBaseRenomme(true);
    }
    return nom;
}

TTypeMoteurKWE TypeMoteurDossier(const QString& CodeDossier, TAppli Applis)
{
    const TTypeMoteurKWE type = TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDossiers);
    if (Applis == TAppli())
        Applis = ApplisEnCours();
    // An address of another kind settles the answer at once, without looking at files or at the
    // server.
    if (type != tmkMySQL)
        return type;
    const TParametrageCommun& p = ParametrageCommun();
    const QString cabDos = ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossier);
    QString fichier;
    // Accounting is tested first, so it decides when both applications are in the set.
    if (Applis.Contient(aCompta))
        fichier = JoindreInitBDD(JoindreInitBDD(p.RepCompta, cabDos), QStringLiteral("D_COMPTA.MDB"));
    else if (Applis.Contient(aPaie)) {
        // The last yearly payroll base, names compared without case in the dossier's folder.
        const QDir dossier(JoindreInitBDD(p.RepPaie, cabDos));
        QStringList noms;
        for (const QString& n : dossier.entryList(QDir::Files))
            if (n.startsWith(QStringLiteral("D_PAIE"), Qt::CaseInsensitive) && n.endsWith(QStringLiteral(".MDB"), Qt::CaseInsensitive))
                noms << n;
        noms.sort(Qt::CaseInsensitive);
        if (!noms.isEmpty())
            fichier = dossier.filePath(noms.last());
    } else
        throw EGestion(QStringLiteral("Impossible d'identifier le type de moteur à utiliser !"));
    // ExisteBaseDossier can also be true for a base held by the server, hence the second test,
    // which leaves those on MySQL. For payroll that second test always passes, so a yearly base
    // that is found means Jet. With no file at all the answer is MySQL.
    if (!fichier.isEmpty() && ExisteBaseDossier(QFileInfo(fichier).fileName(), CodeCabinetEnCours(), CodeDossier)
        && !ExisteBaseDossierSQL(fichier, CodeDossier))
        return tmkJet;
    return tmkMySQL;
}

bool EstCommunsLocaux() { return ParametrageCommun().AdrSrvDonnees.trimmed().isEmpty(); }

bool EstCommunsMySQL()
{
    // The set must be exactly payroll; payroll running together with accounting goes on to the
    // tests below.
    if (ApplisEnCours() == TAppli{aPaie})
        return false;
    if (MoteurCommunsInitBDD())
        return EstMoteurMySQL(DataModuleBDDCommun()->DatabaseC_COMMUN());
    // Reached while the common base has no engine yet: the configured address is the remaining
    // evidence.
    const QString adresse = ParametrageCommun().AdrSrvDonnees;
    return !adresse.isEmpty() && TypeMoteurSelonChemin(adresse) == tmkMySQL;
}

bool EstMoteurMySQL(TKWEDataBase* Base)
{
    if (!Base || !Base->Moteur())
        throw EGestion(QStringLiteral("Le moteur de la base de donnée sélectionné n'est pas initialisé !"));
    if (dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur()))
        return true;
    auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base->Moteur());
    return ws && Base->Connected() && ws->BaseMySQL();
}

bool ExisteBaseDossierPaieMySQL() { return false; }

bool ExisteBaseDossierMySQL(const QString& CodeDossier)
{
    if (!EstCommunsMySQL() || ParametrageCommun().AdrSrvDossiers.isEmpty())
        return false;
    if (CodeDossier.isEmpty()) {
        if (CodeDossierEnCours().isEmpty())
            throw EGestion(QStringLiteral("La récupération du moteur est impossible lorsque le dossier est fermé !"));
        // The open dossier's base as bound, whatever its engine (ObtenirDataBase takes Jet ones only).
        return EstMoteurMySQL(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA")));
    }
    // The web service is asked through the commons' own engine. Building the name may mark that
    // engine as working with a renamed base, as NomBaseSelonMoteur does.
    TKWEDAL* communs = MoteurCommunsInitBDD();
    if (dynamic_cast<TKWEMoteurWebService*>(communs))
        return communs->BaseDeDonneesExiste(
            NomBaseSelonMoteur(communs, QStringLiteral("D_COMPTA.MDB"), CodeCabinetEnCours(), CodeDossier));
    // The commons straight on MySQL: the question goes to the dossiers server when it is a MySQL
    // server.
    if (TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDossiers) != tmkMySQL)
        return false;
    const QString nom = KWEGestionBddSQL::ObtenirNomSchema(QStringLiteral("D_COMPTA.MDB"), CodeDossier);
    // Asked with the account of the dossier's schema when no system account is given.
    const auto serveur = CreerConnexionServeurDossiersMySQL(QStringLiteral("information_schema"), QString(), false, nom);
    // The connection is created outside this block and left unconnected, so a missing account
    // keeps its own message; a MySQL error during the question is what gets reworded.
    try {
        return serveur->Moteur()->BaseDeDonneesExiste(nom);
    } catch (const EMySQL& e) {
        // Unknown is not "absent": a deletion would leave the schema behind.
        throw EGestion(QStringLiteral("Le serveur des dossiers \"%1\" ne peut pas être interrogé : impossible de "
                                      "savoir si la base du dossier \"%2\" s'y trouve !\n%3")
                           .arg(ParametrageCommun().AdrSrvDossiers.trimmed(), CodeDossier, e.Message()));
    }
}

TKWEConnexionSysteme CompteServeurMySQL(const QString& Schema, const QString& Serveur, const QString& NomServeur,
                                        bool DemanderCompteSysteme)
{
    TKWEConnexionSysteme compte = DataModuleBDDCommun()->CompteSysteme;
    QString refus;
    if (compte.Login.trimmed().isEmpty() && DemanderCompteSysteme) {
        try {
            compte = DataModuleBDDCommun()->GetCompteSysteme();
        } catch (const std::exception& e) {
            // The refusal is kept rather than raised, because a recorded account may still serve;
            // it is quoted in the final message when there is none.
            refus = QString::fromUtf8(e.what());
        }
    }
    if (!compte.Login.trimmed().isEmpty())
        return compte;
    const TCompteRestreintMySQL enregistre = LireCompteRestreintMySQL(Schema);
    if (enregistre.Defini())
        return TKWEConnexionSysteme{enregistre.Utilisateur, enregistre.MotDePasse};
    throw EGestion(QStringLiteral("La base \"%1\" du %2 \"%3\" ne peut pas être ouverte : le service client "
                                  "n'a donné aucun compte système%4, et aucun compte n'est enregistré pour elle dans les "
                                  "réglages de l'utilisateur (clé \"%5\", valeurs \"Utilisateur\" et \"MotDePasse\", que "
                                  "l'installation y écrit) !")
                       .arg(Schema, NomServeur, Serveur.trimmed(),
                            refus.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(refus), CleCompteRestreintMySQL(Schema)));
}

TKWEConnexionSysteme CompteServeurDossiers(const QString& Schema, bool DemanderCompteSysteme)
{
    return CompteServeurMySQL(Schema, ParametrageCommun().AdrSrvDossiers, QStringLiteral("serveur des dossiers"),
                              DemanderCompteSysteme);
}

std::unique_ptr<TKWEDataBase> CreerConnexionServeurDossiersMySQL(const QString& Schema, const QString& FichierStruct,
                                                                 bool Connecter, const QString& SchemaCompte)
{
    QString hote, port;
    DecouperAdresseServeur(ParametrageCommun().AdrSrvDossiers, hote, port);
    // The account is looked up for SchemaCompte when it differs from the schema opened:
    // ExisteBaseDossierMySQL opens information_schema with the account recorded for the dossier's
    // schema.
    const TKWEConnexionSysteme compte = CompteServeurDossiers(SchemaCompte.isEmpty() ? Schema : SchemaCompte, true);
    return KWEBdd::CreerConnexionMariaDB(Schema, hote, port, compte.Login, compte.Password, RepertoireBase(), FichierStruct,
                                         Connecter);
}

bool ExisteBaseDossierSQL(const QString& NomBase, const QString& CodeDossier)
{
    if (EstBaseComptaDossierInitBDD(NomFichierBaseInitBDD(NomBase)))
        return ExisteBaseDossierMySQL(CodeDossier);
    return ExisteBaseDossierPaieMySQL();
}

QString CheminBaseDossier(const QString& NomBase, const QString& CodeCabinet, const QString& CodeDossier)
{
    const QString nom = NomFichierBaseInitBDD(NomBase);
    const TParametrageCommun& p = ParametrageCommun();
    const QString cabDos = ConcatenerCodeCabDos(CodeCabinet, CodeDossier);
    if (EstBaseComptaDossierInitBDD(nom))
        return JoindreInitBDD(JoindreInitBDD(p.RepCompta, cabDos), nom);
    // Tested before the "C_" prefix, which these names share; in the other order they would be
    // sought in the common folder instead of the user's own.
    if (EstBaseReferenceInitBDD(nom)) {
        QString rep;
        RepertoireAppDataAppli(false, rep);
        return JoindreInitBDD(rep, nom);
    }
    if (nom.startsWith(QStringLiteral("C_")))
        return JoindreInitBDD(p.RepCommun, nom);
    // With firm "AB", dossier "123" and "D_PAIE2023", the path is "<RepPaie>/AB
    // 123/D_PAIE2023.MDB".
    if (nom == QStringLiteral("D_DSN.MDB") || nom.startsWith(QStringLiteral("D_PAIE")))
        return JoindreInitBDD(JoindreInitBDD(p.RepPaie, cabDos), nom);
    throw EGestion(QStringLiteral("Impossible d'identifier le chemin de la base de données \"%1\" !").arg(nom));
}

bool ExisteBaseDossier(const QString& NomBase, const QString& CodeCabinet, const QString& CodeDossier)
{
    const QString nom = NomFichierBaseInitBDD(NomBase);
    // The path is computed even when a server will answer, so a name of no known family is refused
    // in either case.
    const QString chemin = CheminBaseDossier(NomBase, CodeCabinet, CodeDossier);
    const bool fichier = FichierExisteInitBDD(chemin);
    if (EstBaseReferenceInitBDD(nom))
        return fichier;
    TKWEDAL* communs = MoteurCommunsInitBDD();
    if (nom.startsWith(QStringLiteral("C_")) || dynamic_cast<TKWEMoteurWebService*>(communs)) {
        if (!communs || dynamic_cast<TKWEMoteurJet*>(communs))
            return fichier;
        // The server's answer stands alone here; a local file of the same name is not taken into
        // account.
        return communs->BaseDeDonneesExiste(NomBaseSelonMoteur(communs, nom, CodeCabinet, CodeDossier));
    }
    if (!EstCommunsMySQL())
        return fichier;
    // Either place is enough. The server is asked first, so when it cannot be reached the
    // exception goes to the caller even if the local file exists.
    if (EstBaseComptaDossierInitBDD(nom))
        return ExisteBaseDossierMySQL(CodeDossier) || fichier;
    return ExisteBaseDossierPaieMySQL() || fichier;
}

void RepertoireAppDataAppli(bool Creer, QString& Rep)
{
    const TAppli applis = ApplisEnCours();
    QString produit;
    // Accounting takes precedence when both applications run, so the two then share the accounting
    // folder.
    if (applis.Contient(aCompta))
        produit = QStringLiteral("Dravel");
    else if (applis.Contient(aPaie))
        produit = QStringLiteral("Marvesse");
    else
        throw EGestion(QStringLiteral("Stockage \"AppData\\Roaming\" non autorisé pour cette application !"));
    // The user's data folder (XDG), where per-user copies of the reference bases are kept.
    QString donnees = qEnvironmentVariable("XDG_DATA_HOME");
    if (donnees.isEmpty())
        donnees = QDir::homePath() + QStringLiteral("/.local/share");
    Rep = QDir(donnees).filePath(QStringLiteral("TOLVANE/") + produit);
    if (Creer)
        QDir().mkpath(Rep);
}
