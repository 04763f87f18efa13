// The login of a client company's user to the firm's web portal: a small modal window (login and
// password, three attempts per showing), or the same exchange without a window when "/LOGIN=" and
// "/MDPC=" are both on the command line. A successful login gives the connection identifier
// (UUID) that the web-service engine uses, the dossier's address code and the firm and dossier
// production codes of the company.
//
// The portal is spoken to over HTTPS, the server's certificate verified; plain HTTP is kept only
// for a loopback address. The request body is written by the JSON writer, so that any character
// of a login or password arrives as typed, and it is sent in ASCII (other characters escaped).
// Neither the password nor the answer is ever logged.
#pragma once
#include "platform/ui/Form.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class TWebPostService;
class TXPBitBtn;

// The members of the portal's login answer this system uses.
struct TReponseAuthentification {
    QString UUID;
    QString ADR_CODE, CABCOMPTA, DOSSCOMPTA;   // of "VariablesSession"
};

// Reads the login answer: a JSON object with a non-empty string "UUID" and an object
// "VariablesSession" holding the strings "ADR_CODE", "CABCOMPTA" and "DOSSCOMPTA" (null reads as
// empty); other members are ignored. Anything else raises EGestion "La réponse du portail à
// l'authentification n'est pas lisible !".
TReponseAuthentification LireReponseAuthentification(const QString& Reponse);

// The login request's body {"Identifiant":...,"MotDePasse":...}, JSON-escaped, ASCII only.
QString CorpsAuthentification(const QString& Login, const QString& MotDePasse);

// Sets a client for the portal's login: ParametrerServiceNorvik, then HTTPS unless the server is a
// loopback address (127.0.0.0/8, localhost, ::1).
void ParametrerServiceAccesEntreprise(TWebPostService& Service);

class TFormAccesEntreprise : public TForm {
    Q_OBJECT
public:
    explicit TFormAccesEntreprise(QWidget* parent = nullptr);
    ~TFormAccesEntreprise() override;

    // One login attempt with the edits (the window on screen) or with "/LOGIN=" and "/MDPC=";
    // true on success. A failed attempt says "Login ou mot de passe incorrect !" and keeps the
    // window open while attempts remain, else adds " 3 essais maximum !" and sets the modal
    // result to Cancel. Success sets the modal result to OK, the module's production codes, the
    // "UUID" parameter of the common server's address and the switches "/UUID=", "/LOGIN=",
    // "/MDPC=". An unreadable answer raises EGestion (see LireReponseAuthentification).
    bool AuthenticationLogin();

    // The dossier's address code given by the portal at the last success.
    QString CodeDossierNorvik() const { return FCodeDossierNorvik; }

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BitBtnOkClick();

    QFrame* PanelHaut;
    QLabel* LabelLogin;
    QLineEdit* EditLogin;
    QLabel* LabelMDP;
    QLineEdit* EditMDP;
    QFrame* PanelBas;
    TXPBitBtn* BitBtnOk;
    TXPBitBtn* BitBtnAnnuler;

    bool FormAffiche = false;
    QString FCodeDossierNorvik;
    int NbEssaisRestant = 0;
};

// The client company's login as the base binding needs it: without a window when "/LOGIN=" and
// "/MDPC=" are both given, else the window shown modally. True only on a successful login with
// the modal result OK; an unreadable answer is shown and gives false.
bool ConnecterAccesEntreprise();
