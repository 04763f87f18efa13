// The numbered working environments of the suite and their single owner, TEnvironnementKWE. The
// list merges two sources: the settings store of the user (one key per environment under
// Software\MERIL-TASKA\Global: "Repertoires<n>" for environment n, "Repertoires" for the current
// one) and, when the firm works with the central client service, the production environments it
// keeps. The manager finds the default environment, writes environments back to either side,
// deletes them and withdraws their deployment. It is the implementation of the management layer's
// environment operations (InitialiserEnvironnements registers it).
#pragma once
#include "common/U_DialogueOxaClientType.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <memory>
#include <vector>

namespace oxa {
class TKWEProduction;
}

// The one failure after which the application stops (shown, then exit code 1).
KWE_DECLARE_EXCEPTION(EEnvironnementException, Exception)

// The kind of application that runs.
enum TAppliEnv { taeProduction, taePYMMenu, taeKWEConfigProd, taeOutilZT };

// The credentials and the server and base of the client service, from the command line.
struct TEnregIdentifiantsOXA {
    QString Utilisateur;
    QString MotDePasse;
    QString Serveur;
    QString Base;
};

// The label of the placeholders that fill the numbers without environment.
extern const QString KLibelleEnvNonDisponible;

class EnvironnementKWEUtils {
public:
    EnvironnementKWEUtils() = delete;
    // taePYMMenu when the declared executable name contains "PYMMenu.exe" (case ignored).
    static TAppliEnv ObtenirAppliEnvEnCours();
    // "Repertoires" for -1, else "Repertoires" followed by the number.
    static QString RecupererNomCleEnvRegistre(int NumEnv);
    // The key of that number exists under Software\MERIL-TASKA\Global.
    static bool ExisteCleEnvDansBDR(int NumEnv);
};

class TEnvironnementKWE {
public:
    // The instance, created and loaded on first call; a call made back into it while it loads
    // gets the instance as loaded so far.
    static TEnvironnementKWE& ObtenirInstance();
    // Frees the instance (the next ObtenirInstance loads again).
    static void LibererInstance();

    ~TEnvironnementKWE();
    TEnvironnementKWE(const TEnvironnementKWE&) = delete;
    TEnvironnementKWE& operator=(const TEnvironnementKWE&) = delete;

    // The manager's own list (sorted by number, placeholders for the numbers without environment),
    // loaded when not yet loaded.
    const std::vector<TKWEEnvironnement>& ListeEnvironnements();
    // A copy of the entry of that number ("-1": the default one); EGestion when absent.
    TKWEEnvironnement RecupererEnvironnement(const QString& NumEnv);
    // The number of the default environment, -1 when none.
    int ObtenirNumeroEnvParDefaut(bool AfficherMessage);
    // In the list and not a placeholder.
    bool Existe(const QString& NumEnv);
    bool ExisteEnvNonDisponible();
    // Index of the entry whose number text equals NumEnv exactly, -1 otherwise.
    int IndexEnvironnement(const QString& NumEnv);
    // The environment of the run ("/CONFIG:" or the default one) keeps its common bases on a SQL server.
    bool EnvironnementCommunsSQL();
    bool EnvironnementCommunsSQL(int EnvNum);

    // The key of that environment (values of the settings store as read by the manager).
    TKWEEnvironnement LireEnvironnementBDR(int NumEnv);
    void AffecterEnvironnementBDR(const TKWEEnvironnement& Environnement, bool AutoriserRafraichissementListeEnv);
    void AffecterEnvironnementOXA(const TKWEEnvironnement& Environnement, bool AutoriserRafraichissementListeEnv,
                                  bool EnvironnementADeployer);
    // Sets the SQL servers in "EnvironnementSQL.kwe" of the environment's common folder, when it exists.
    void AffecterEnvironnementKWE(int NumEnv, const QString& SRVCommun, const QString& SRVDonnee);
    bool EstExisteDansOxa(const QString& NumEnv, TKWEEnvironnement& EnvironnementOxa);
    void DesactiverDeploiementEnvironnementOXA(const TKWEEnvironnement& Environnement);
    void SupprimerEnvironnementOXA(int NumEnv, bool AutoriserRafraichissementListeEnv);
    void SupprimerEnvironnementBDR(int NumEnv, bool AutoriserRafraichissementListeEnv);
    void SupprimerEnvironnement(int NumEnv);

    // Makes a fresh environments dialogue in Production and connects it; false when the client
    // service cannot be used (see the source for the road taken).
    bool ConnecterEnvironnementOxa(std::unique_ptr<oxa::TKWEProduction>& Production);
    // Makes sure of the system account on the two SQL servers of an environment.
    void VerifierCompteSystemeSQL(const QString& SrvCommuns, const QString& SrvDossiers);
    static TEnregIdentifiantsOXA LireIdentifiantsOxa();

    bool EnvironnementsRecuperes = false;
    bool RefusConnexionAOxaClient = false;

private:
    TEnvironnementKWE() = default;
    void ChargerEnvironnements();
    // Loads again unless a load is running (that load ends with the changes made).
    void Rafraichir();
    void ChargerDepuisOxa(oxa::TKWEProduction& Production);
    void ChargerDepuisRegistre();
    void CompleterEtTrier();
    TKWEEnvironnement* Entree(const QString& Numero);

    std::vector<TKWEEnvironnement> FListeEnvironnements;
    bool FChargementEnCours = false;
};

// The instance (what the other units call).
TEnvironnementKWE& GestionnaireEnvironnements();

// Registers the manager as the management layer's environment operations and connects the
// document-management driver and the listings to the environment.
void InitialiserEnvironnements();
// Removes that registration and frees the instance (the tests' state restorer).
void ReinitialiserEnvironnements();
