// The connections of workstations to the common base and to the open dossier: each leaves a row
// in table UTILISATEUR, keyed by the connection name (workstation and user), time-stamped by the
// database server, refreshed by a heartbeat and purged after 12 hours. A row at most 135 seconds
// old counts as a connected user. Names are always bound as statement parameters, and ages are
// measured on the server's clock on both sides.
#pragma once
#include "forms/U_InfosUtilisateur.h"
#include "common/U_ListeAppli.h"

#include <QString>
#include <QStringList>

class TConnexionUtilisateur {
public:
    TConnexionUtilisateur() = delete;
    // "#AC" in client-access mode, else the first 15 characters of the computer name; then "@"
    // and the user name; cut to 30 characters and trimmed.
    static QString NomConnexion();
    static QString NomConnexionDe(bool AccesClient, const QString& NomOrdinateur, const QString& NomUtilisateur);
    // Initials of a collaborator label: "Jean Dupont" gives Prenom "J" and Nom "D"; one word
    // gives its first two letters in Nom.
    static TKWEInfosUtilisateur InitialesDe(const QString& Libelle);
    // An environment label cut to 40 characters followed by "..." when longer.
    static QString LibelleConfigUtilisateur(const QString& Libelle);
    // The connected collaborator: code and environment label; its identity and photo from the
    // client service when the open firm works with it and a connection succeeds; otherwise the
    // initials of its COL_LIB in the common table COLLABORATEUR (the client-company production
    // dossier code when not found).
    static TKWEInfosUtilisateur RecupererInfosUtilisateur();
};

// A connected user: its row is at most this many seconds old.
inline constexpr int KDelaiConnexionUtilisateur = 135;
// Rows older than this many hours are purged.
inline constexpr int KPurgeConnexionUtilisateurHeures = 12;

// The application code of a row of the common base ("C" "I" "C" "P" "O"); empty for the others.
QString CodeAppliUtilisateur(TListeAppli Appli);

class TConnexionCommun {
public:
    TConnexionCommun() = delete;
    // Only the accounting and payroll executables register, for aCompta (aCompta or aORI
    // running) or aPaie.
    static void ConnecterUtilisateur();
    static void DeConnecterUtilisateur();
    // Purge, then (not in client-access mode, not payroll for aCompta) one row for the
    // application's code.
    static void ConnexionUtilisateur(TListeAppli Appli);
    // Deletes this name's rows of the application ("C" and "O" for aCompta); nothing in
    // client-access mode.
    static void DeconnexionUtilisateur(TListeAppli Appli);
};

class TConnexionDossier {
public:
    TConnexionDossier() = delete;
    // Purge, then this name's row in the open dossier.
    static void ConnecterUtilisateur();
    static void DeConnecterUtilisateur();
    static void DeConnecterUtilisateur(const QString& NomUtilisateur);
    // Heartbeat: inserts this name's row, or refreshes its time.
    static void MAJConnexion();
    // Whether other users (anybody with EstControleUtilisateurEnCours) are connected to the
    // dossier: the open one, or (DossierOuvert false, accounting running) dossier CodeDossier of
    // firm CodeCabinet through a temporary base on its D_COMPTA.MDB, opened without prompt (false,
    // after the warning "Le fichier D_COMPTA du dossier X est introuvable !" when AfficherErreur,
    // without that file). A failing query counts as "someone is connected". With AfficherErreur,
    // the names (or the client-company warning) are logged and shown.
    static bool VerifierUtilisateursConnectes(bool AfficherErreur, bool DossierOuvert, const QString& CodeCabinet,
                                              const QString& CodeDossier, bool EstControleUtilisateurEnCours,
                                              bool ControlerModeAccesClient);
    // The names of the other rows of the open dossier ("2" for client-company names, "1" for the
    // others), as "name=value" lines; empty when none or on error.
    static QStringList RecupererListeUtilisateursConnectes();
    // A client-company user is connected to the open dossier.
    static bool RecupererUtilisateursEntrepriseConnecte();
    // The names collected by the last VerifierUtilisateursConnectes, each after a line break.
    static const QString& UtilisateursConnectes();
};
