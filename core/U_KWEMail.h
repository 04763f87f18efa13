// Sending e-mail: SMTP submission with STARTTLS (libcurl, certificate and host name verified,
// TLS 1.2 at least), hand-off to the user's default mail program (xdg-email, which opens its
// compose window), and Outlook automation, which this platform does not have.
#pragma once
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include <QString>

// Where and as whom EnvoyerSMTP submits. The server name and the support account are
// deployment values that the program never carries: they come from the settings store (see
// LireParametresSMTP); without them nothing is sent.
struct TParametresSMTP {
    QString Serveur;
    int Port = 587;
    QString Expediteur;          // the support sender account
    QString MotDePasse;          // its password (never logged)
    bool TLS = true;             // STARTTLS required; only loopback test peers turn it off
    QString FichierCA;           // extra CA bundle (PEM); empty: the system's store
    int DelaiSecondes = 60;
};

class TKWEMail {
public:
    TKWEMail() = delete;

    // The settings in use: those given by DefinirParametresSMTP, else the settings store's.
    static TParametresSMTP ParametresSMTP();
    static void DefinirParametresSMTP(const TParametresSMTP& parametres);
    // Back to the settings store.
    static void OublierParametresSMTP();
    // The settings store: the values of the key Software\MERIL-TASKA\Global\SMTP, each taken
    // from the current user's hive, else from the machine's: "Serveur" (host name), "Port"
    // (587 when absent or not a port number), "Expediteur" (the support sender address and the
    // account's user name), "MotDePasse" (its password; keep it in the user's hive, which only
    // the user can read), "FichierCA" (an extra CA bundle, PEM) and "Delai" (seconds, 60 when
    // absent). TLS is always required.
    static TParametresSMTP LireParametresSMTP();

    // Through the support account of the settings.
    static bool EnvoyerSMTP(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                            const TStringList* Fichiers, bool estBodyHtml);
    // Through the account Expediteur / Mdp. False (and a log line) on any failure.
    static bool EnvoyerSMTP(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                            const TStringList* Fichiers, const QString& Expediteur, const QString& Mdp,
                            bool estBodyHtml);
    // Opens the default mail program's compose window ("xdg-email"); true when it accepted. Waited
    // for DefinirDelaiClientMail at most, the windows painted meanwhile (what the user types
    // waits). False, with a log line and, in Cause, why in the user's words ("aucun programme de
    // messagerie n'est configuré sur ce poste"...), when xdg-email is missing, fails, stops
    // abnormally or does not end in time.
    static bool EnvoyerMAPI(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                            const TStringList* Fichiers, QString* Cause = nullptr);
    static bool EnvoyerMAPI(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                            const QString& Fichier, QString* Cause = nullptr);
    // How long EnvoyerMAPI waits for the mail program, in milliseconds (120000); gives the
    // previous value.
    static int DefinirDelaiClientMail(int Ms);
    // No Outlook here: false, with a log line.
    static bool EnvoyerEmailOutlookSansFenetre(const QString& Destinataire, const QString& Sujet,
                                               const Variant& Texte, const TStringList* ListeFichier);
    static bool EnvoyerEmailOutlookSansFenetre(const QString& Destinataire, const QString& Sujet,
                                               const Variant& Texte, const QString& Fichier);

    // The arguments handed to "xdg-email" (no shell is involved).
    static QStringList ArgumentsClientMail(const QString& Destinataire, const QString& Sujet,
                                           const QString& Texte, const TStringList* Fichiers);
    // The non-empty trimmed pieces of a ";"-separated recipient text.
    static QStringList Destinataires(const QString& Destinataire);
};
