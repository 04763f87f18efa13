// Small routines shared by the accounting subsystems: the entry-check results and their texts,
// tests on account codes, the document links kept with entry lines ("GED;" and "PANIERE;" followed
// by a number), the password argument handed to sibling programs, the French bank-account key,
// and the choice of the client-service endpoint file. No state apart from the declared endpoint.
#pragma once
#include <QChar>
#include <QString>
#include <cstdint>

enum TErreurEcriture : uint8_t {
    eeOk, eeFichier, eeJnlACptC, eeJnlVCptF, eeJnlAFournCre0, eeJnlTCltCre0, eeJnlVCltDeb0,
    eeJnlTFournDeb0, eeDebDifCre, eeTVASupHT, eeInfDateDebEx, eeInfDateEdDef, eeSupNp1, eeSupN,
    eeDateIncorrecte, eeEcritureVierge, eeEcritureInexistante, eeColInterdit, eeCptCodeNonTrouve,
    eeEcritureBloquee, eeJournalBloque, eeEcritureVerrouillee, eeEcritureValidee, eeCptSurpervise,
    eeCptInterdit
};

enum TypeFacture : uint8_t { tfTous, tfAchat, tfVente };

QString LibelleErreurEcriture(TErreurEcriture Erreur);

// Account codes: "C" client, "F" supplier, anything else a general account ("G").
QChar CategorieCompte(const QString& Compte);
bool EstCompteTiers(const QString& Compte);
bool NumeroCompteCorrect(const QString& Compte);
bool EstCompteImmobilisation(const QString& Compte);
bool EstCompteRepartitionPeriodique(const QString& Compte);
bool EstCompteHT(const QString& Compte);
// Equal, or an empty root, or Compte begins with Racine (case-sensitive).
bool CompteCorrespondRacine(const QString& Racine, const QString& Compte);
bool EstAnalytiqueGeree(int NbNiveaux);
bool EstClasseAnalytique(const QString& Compte, int NbNiveaux, bool Ana6, bool Ana7, bool Ana12345);

// Document links.
bool EstLienGED(const QString& Texte);
// The number of a GED link; -1 for no GED link or a number that is not an integer.
int IdentifiantLienGED(const QString& Texte);
bool EstLienPaniere(const QString& Texte);
// The number of a basket link (a 32-bit integer); -1 otherwise.
int64_t IdentifiantLienPaniere(const QString& Texte);
// Looks at Texte1 when PremierTexte, else at Texte2: 1 GED link, 2 basket link, 0 otherwise.
int TypeLienDocument(bool PremierTexte, const QString& Texte1, const QString& Texte2);

// The password argument of a sibling program's command line: -PASSCRYPTE="stored form" with
// Crypte, else -PASS="password read back, lower-cased".
QString ArgumentMotDePasse(const QString& MotDePasse, bool Crypte);

// The French bank-account (RIB) key on two digits; empty when a part is empty. Raises Exception
// "Clé RIB : caractère non autorisé dans le numéro de compte (...)!" for any character that is no
// digit once capital letters are converted.
QString CalculerCleRIB(const QString& Banque, const QString& Guichet, const QString& Compte);

// The client-service endpoint file: a "name=value" settings file (see the README) found under
// <Dossier>/OxaClientCOM: Dravel/ for accounting, Marvesse/ for payroll, or the folder itself for
// the common one. "/FORCE_CHOIX_MODULE=C|P|D" forces one when it exists; otherwise the executable
// decides. The chosen file is declared as the endpoint of the client-service bridge; nothing is
// declared when none exists.
extern const QString KFichierModuleOxaClientCOM;
void DeclarerModuleOxaClientCOM(const QString& Dossier);
// The file DeclarerModuleOxaClientCOM would choose; empty when none exists.
QString ChoisirModuleOxaClientCOM(const QString& Dossier);
// The declared endpoint file (empty: none yet), and its declaration.
QString ModuleOxaClientCOMDeclare();
bool EstModuleOxaClientCOMDeclare();
void DefinirModuleOxaClientCOM(const QString& Fichier);
