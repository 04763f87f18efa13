// The bridge to the family's external mail-client program: a message is handed over as request
// files (Demande.ini, Demande1.ini, ...) in the temporary folder, the program is started on them
// and the request counts as processed once Demande.ini says "ETAT=TRAITE". On this system the
// external client is never detected, so the bridge is never installed and Envoyer answers false
// with its message: mail goes through the desktop's default mail program instead.
//
// The request files are written in a folder of their own under the user's temporary folder
// (DossierDemandes, private to the user), which is the only place where stale requests are
// deleted, through the saving routine. The program is started with an argument list from its own
// folder, the process's current folder untouched; its password never goes on its command line but
// in a file only the user can read beside the requests ("-FICHIERPASS=", "-FICHIERPASSCRYPTE=" or
// "/FICHIERPASSE=" name it), removed once the program ends. The program is waited for with a
// time-out while the windows stay responsive; one that does not end in time is stopped.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <QStringList>
#include <optional>

KWE_DECLARE_EXCEPTION(EGestionErreurClientMessagerieVireo, Exception)

// Where an installed external client would be, the account it is given and how long it is
// waited for (0: the setting "DelaiAttenteMinutes" of Software\MERIL-TASKA\Global\ClientMessagerie,
// the user's then the machine's, else 30 minutes). Nothing on this system detects one; a declared
// installation (tests) makes every new bridge installed with it.
struct TInstallationClientMessagerie {
    QString CheminProg;
    QString User, Pass, Serveur, Base;
    bool VersionSQL = true;
    int DelaiAttenteMs = 0;
};

class TClientMessagerieVireo {
public:
    TClientMessagerieVireo();

    // Declares (or, with nullopt, withdraws) the installation that new bridges take.
    static void DefinirInstallation(std::optional<TInstallationClientMessagerie> Installation);
    // The private folder of the request files: "ClientMessagerie" under the user's temporary
    // folder, created for the owner alone; empty when it cannot be made or is not a plain folder.
    static QString DossierDemandes();

    TStringList& FichierJoint() { return FFichierJoint; }
    // Recipients separated by ";" or ",", or by blanks outside double quotes.
    void SetDestinataire(const QString& Valeur);
    const TStringList& Destinataires() const { return FLstDestinataire; }
    void SetSujet(const QString& Valeur) { FSujet = Valeur; }
    void SetCorps(const QString& Valeur) { FCorps = Valeur; }
    bool Installe() const { return FInstalle; }

    // Hands the message to the external client and waits for it; true when the request was
    // processed. Not installed, or its program missing: the message is shown, false.
    bool Envoyer();

    // The lines of the request file for one recipient (empty: no recipient).
    QStringList LignesDemande(const QString& Destinataire) const;
    // The program's arguments for the request argument Demande, "OUI"/"NON" and the password
    // file FichierPass.
    QStringList ArgumentsProgramme(const QString& Demande, const QString& Multiple, const QString& FichierPass) const;
    // The password as the password file holds it, and the switch that names that file.
    void MotDePasseProgramme(QString& Switch, QString& Valeur) const;
    // How long the program is waited for, in milliseconds.
    int DelaiAttente() const;

    static bool ClientMessagerieInstalle();
    static bool ClientMessagerieParDefaut();
    // The default mail client's program identifier, from the user's then the machine's settings.
    static void LireMessagerieParDefaut(QString& Messagerie);
    static bool EnvoyerParClientMessagerie(const QString& Destinataires, const QString& Sujet,
                                           const QString& Corps, const TStringList* FichiersJoints);
    static bool EnvoyerParClientMessagerie(const QString& Destinataires, const QString& Sujet,
                                           const QString& Corps, const QString& FichierJoint);

private:
    // No detection of the external client exists on this system.
    static bool EstMessagerieVireo(const QString& Messagerie);

    TStringList FFichierJoint;
    TStringList FLstDestinataire;
    bool FInstalle = false;
    bool FVersionSQL = true;
    QString FCheminProg;
    QString FUser, FPass, FServeur, FBase;
    int FDelaiAttenteMs = 0;
    QString FSujet;
    QString FCorps;
};
