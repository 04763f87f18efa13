// The bridge to the family's external mail-client program: a message is handed over as request
// files (Demande.ini, Demande1.ini, ...) in the temporary folder, the program is started on them
// and the request counts as processed once Demande.ini says "ETAT=TRAITE". On this system the
// external client is never detected, so the bridge is never installed and Envoyer answers false
// with its message: mail goes through the desktop's default mail program instead.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <QStringList>

KWE_DECLARE_EXCEPTION(EGestionErreurClientMessagerieVireo, Exception)

class TClientMessagerieVireo {
public:
    TClientMessagerieVireo();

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
    QString FSujet;
    QString FCorps;
};
