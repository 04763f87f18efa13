// Where a logical base lives: the database name an engine is given, whether the common bases are
// local or on a MySQL server, whether a base's engine is MySQL, whether a dossier or common base
// exists, and the per-user data folder of the running application.
#pragma once
#include "common/U_DialogueOxaClientType.h"
#include "common/U_ListeAppli.h"
#include "data/noyau/U_KWEDAL.h"

#include <QString>
#include <functional>
#include <memory>

class TKWEDAL;
class TKWEDataBase;

// The name to give Moteur: Jet and SQLite keep NomBase; MySQL (or a connected web-service engine
// over MySQL) the schema name; another web-service engine the part before the first "." and,
// with a dossier code, "d_<firm>_<dossier>" + the rest after the leading "D" (the engine then
// knows the name was renamed).
QString NomBaseSelonMoteur(TKWEDAL* Moteur, const QString& NomBase, const QString& CodeCabinet,
                           const QString& CodeDossier);
// The engine kind of a dossier's bases (Applis empty: the running applications): the kind of the
// dossier server's address; on MySQL, a dossier whose local base (D_COMPTA.MDB for accounting,
// the last D_PAIE*.MDB for payroll) exists and is not on the server stays on Jet. EGestion
// "Impossible d'identifier le type de moteur à utiliser !" with neither accounting nor payroll.
TTypeMoteurKWE TypeMoteurDossier(const QString& CodeDossier, TAppli Applis = TAppli());
// The common bases are local files: no data-server address.
bool EstCommunsLocaux();
// The common bases are on a MySQL server (never for payroll alone).
bool EstCommunsMySQL();
// Base's engine is MySQL, or a connected web-service engine over MySQL; EGestion "Le moteur de la
// base de donnée sélectionné n'est pas initialisé !" without engine.
bool EstMoteurMySQL(TKWEDataBase* Base);
// Payroll dossier bases are never on the server.
bool ExisteBaseDossierPaieMySQL();
// Whether the accounting dossier base of CodeDossier (the open one when empty) is on the dossier
// server; false unless the commons are on MySQL and a dossier server is set. Asked of the common
// base's web-service engine, else of the MySQL dossiers server itself (system account); EGestion
// naming the server when it cannot be reached (the answer is unknown, never taken as "no").
bool ExisteBaseDossierMySQL(const QString& CodeDossier);
// A logical base on the MySQL dossiers server: the host of AdrSrvDossiers ("host[:port]", the
// port only when numeric) and the account CompteServeurDossiers gives for SchemaCompte (empty:
// Schema); schema Schema, structure FichierStruct (empty: "DB_<Schema>.STRUCT"), connected when
// Connecter.
std::unique_ptr<TKWEDataBase> CreerConnexionServeurDossiersMySQL(const QString& Schema, const QString& FichierStruct,
                                                                 bool Connecter, const QString& SchemaCompte = QString());
// The account a schema of the dossiers server is reached with: the system account the client
// service gave (asked of it when DemanderCompteSysteme and not known yet); without one, the
// account the installation recorded for Schema in the user's own settings
// (CleCompteRestreintMySQL); without either, EGestion naming the schema, the server and where the
// account is set. Never an account nobody configured.
TKWEConnexionSysteme CompteServeurDossiers(const QString& Schema, bool DemanderCompteSysteme);
// The same for a schema of any server (the commons', the online copies'), the refusal naming the
// server as NomServeur ("serveur de données") followed by its address Serveur.
TKWEConnexionSysteme CompteServeurMySQL(const QString& Schema, const QString& Serveur, const QString& NomServeur,
                                        bool DemanderCompteSysteme);
// D_COMPTA, D_IMMO and D_REVISION: ExisteBaseDossierMySQL; any other base: never.
bool ExisteBaseDossierSQL(const QString& NomBase, const QString& CodeDossier);
// The local path of a base of the family (see ExisteBaseDossier); EGestion "Impossible
// d'identifier le chemin de la base de données "X" !" for a name of no known kind.
QString CheminBaseDossier(const QString& NomBase, const QString& CodeCabinet, const QString& CodeDossier);
// Whether the base exists, as a local file or on the server that holds it.
bool ExisteBaseDossier(const QString& NomBase, const QString& CodeCabinet, const QString& CodeDossier);
// The per-user data folder of the running application: $XDG_DATA_HOME (else
// ~/.local/share)/TOLVANE/Dravel for accounting,
// /Marvesse for payroll; EGestion "Stockage "AppData\Roaming" non autorisé pour cette
// application !" otherwise. Created with its parents when Creer.
void RepertoireAppDataAppli(bool Creer, QString& Rep);

// ---- Binding a logical base to its engine (U_UtilsGestion_InitBDD_Liaison.cpp) ----

// The connection key of the remote data service's engine: the first 16 characters of "/UUID="
// when it holds 16 or more; empty otherwise (the engine then has no key and refuses to send).
QString CleServiceDonneesSelonUUID();

// Binds Base to the store of Fichier and opens it: engine from the alias (the file name without
// extension) and the server addresses, per-user copy of a reference base, engine settings,
// stored version, structure and script update when MettreAJour, opening and structure check.
// CodeCabinet and CodeDossier name server-side dossier bases (empty: the open firm and dossier).
// Refusals raise EGestion with the base left closed. In client-company access, a failed login
// ends the application and the base stays unbound.
void InitBDD(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour, const QString& MotDePasse = QString(),
             const QString& CodeCabinet = QString(), const QString& CodeDossier = QString(),
             bool DepuisInitBDDDossier = false);
// InitBDD with the update on, no password, no codes.
void InitBDDAvecMiseAJour(TKWEDataBase* Base, const QString& Fichier);
// The first Jet binding of the process: sets the Jet connection pattern, then InitBDD (any
// failure raised again as EGestion). Without a base only the pattern is set.
void InitBDDJet(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour, const QString& MotDePasse);
// Binds Base to the web copy of the open dossier's accounting base (MySQL or the data web
// service), opens it when Ouvrir and brings it up to level when MettreANiveau (the routine
// registered with DeclarerMettreANiveauBaseMySQLDossier; none: nothing). True when that copy is
// reachable; errors are shown when AfficherErreurs.
bool PreparerConnexionMySQLDossier(TKWEDataBase* Base, bool Ouvrir, bool MettreANiveau, bool AfficherErreurs);

// The client-company login of a binding in client-access mode: true when the login succeeded
// and the login window's result was OK. None registered: the portal login of the client company
// (ConnecterAccesEntreprise: without a window when "/LOGIN=" and "/MDPC=" are given).
using TConnexionAccesEntreprise = std::function<bool()>;
// Registers the login (an empty function removes it); the previous one is returned.
TConnexionAccesEntreprise DefinirConnexionAccesEntreprise(TConnexionAccesEntreprise Connexion);

// The process-wide flags of the binding: the Jet connection pattern has been set; the
// client-access version warning has been shown. False at start.
bool ConnexionJetInitialisee();
void DefinirConnexionJetInitialisee(bool Valeur);
bool AvertissementMajAffiche();
void DefinirAvertissementMajAffiche(bool Valeur);
