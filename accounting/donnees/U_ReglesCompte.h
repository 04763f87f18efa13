// The account rules that every place creating an account shares (the two entry builders, the
// account form): what a new account gets by default, the dossier's account length, the zero
// padding of a code, the service roots on VAT on receipts, and the firm's settings they read.
// No widget: the defaults come from a plain routine given the number and the dossier's settings.
//
// The VAT regime of a new account, decided once for all its creators: a service sale or purchase
// is on receipts; a client account is on receipts when the dossier enters client receipts or
// already has an active client or service-sale account on receipts; a supplier account likewise
// from the supplier side only. Entries built in memory used to put every new client on receipts
// and to read the client setting for a supplier; they now follow the account form, so that one
// dossier gives one account the same regime whoever creates it.
#pragma once
#include <QChar>
#include <QString>

// ---- Service roots ----
// Services sold (704, 706, 7094, 7096, 44589) or bought (604, 61, 62).
bool EstComptePrestationVente(const QString& CptCode);
bool EstComptePrestationAchat(const QString& CptCode);

// ---- The dossier's VAT-on-receipts settings ----
// Whether an active account of that side (clients and service sales, or suppliers and service
// purchases) is on VAT on receipts (CPT_TYPE_TVA "E").
bool ExisteCompteVenteTVAEncaissements();
bool ExisteCompteAchatTVAEncaissements();
// The dossier settings PAR_SAISIE_ENC_CLIENT and PAR_SAISIE_ENC_FOURN.
bool ParSaisieEncClient();
bool ParSaisieEncFourn();

// What the dossier says about VAT on receipts, side by side.
struct TReglagesTVANouveauCompte {
    bool Clients = false;         // client receipts entered, or an active client / service sale on receipts
    bool Fournisseurs = false;    // supplier payments entered, or an active supplier / service purchase on receipts
};
// Read from the open dossier (its PARAMETRE row and its accounts).
TReglagesTVANouveauCompte LireReglagesTVANouveauCompte();

// ---- Defaults of a new account ----
struct TDefautsNouveauCompte {
    QChar Categorie;      // 'C' client, 'F' supplier, 'G' general
    QString TypeTVA;      // "E" on receipts, "D" on debits
    QString Lettrable;    // "O" or "N"
};
// "O" for a client or supplier account or a number beginning "401" or "411", else "N".
QString LettrableParDefaut(const QString& CodeCompte);
// The defaults of the account CptCode on a dossier with these settings.
TDefautsNouveauCompte DefautsNouveauCompte(const QString& CptCode, const TReglagesTVANouveauCompte& Reglages);

// ---- Account numbers ----
// -1 when the dossier base is not connected; 12 when the dossier's PARAMETRE or the common base's
// DOSSIER table is empty; else PAR_LONG_CPT when positive, else the firm's CAB_LONG_CPT when
// positive, else -1.
int LongueurCompteDossier();
// The code followed by the "0" it lacks to reach Longueur (any code, digits or not); unchanged
// when Longueur is -1 or the code is already as long.
QString CompleterCompteZeros(const QString& Code, int Longueur);
// The same to the dossier's length (LongueurCompteDossier).
QString CompleterCompteZeros(const QString& Code);

// ---- The firm's settings ----
// A column of the open firm's CABINET_PARAMETRE row; empty without the common accounting base,
// the row or the column.
QString ParametreCabinetCompta(const QString& Colonne);
// The same column as a Boolean (false when missing).
bool BooleenCabinetCompta(const QString& Colonne);
