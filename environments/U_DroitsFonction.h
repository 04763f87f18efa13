// Who may use which function of the suite, the credential of client-service connections, and the
// dossier password that guards the opening of a dossier's bases.
//
// Functions are four-letter codes listed in FONCTION; a collaborator's rights come from the
// security profiles of DOSSIER_COLLABORATEUR_SECURITE ("ADMI" grants every function, "RIEN"
// none, any other profile the functions SECURITE_FONCTION lists for it). The tables are read from
// the in-memory copies of the common data module; INST_FONCTION, COLLABORATEUR and DOSSIER from
// the common base DB_C_COMMUN. Main thread only.
#pragma once
#include "common/D_BDDCommun.h"

#include <QString>
#include <QStringList>
#include <functional>

class TKWEDataBase;

// The decision for the open firm.
bool AccesFonction(const QString& CodeCollaborateur, const QString& CodeFonction, const QString& CodeDossier);
// A function absent from FONCTION is refused. Outside client-access mode an empty collaborator code
// is granted only while the common base has no collaborator at all; otherwise the collaborator's
// profile decides (EGestion "Erreur: collaborateur "X" ne comporte pas de sécurité par défaut !"
// without any). In client-access mode the installed functions open to clients are granted, except
// "TRST" and "TSVG" in a run started from the web portal ("/UUID="), and those the web user's
// function list of the open dossier lacks (DefinirRefusFonctionAccesClient).
bool AccesFonctionAutorise(const QString& CodeCollaborateur, const QString& CodeFonction, const QString& CodeDossier,
                           const QString& CodeCabinet);
bool ProfilAutorise(const QString& CodeProfil, const QString& CodeFonction);
// FONC_LIB of the function; empty for an empty or unknown code.
QString LibelleFonction(const QString& CodeFonction);

// Whether a function code is the function of one of the works of the review tool's work
// programme. The accounting data module, which holds the programme, registers the test at
// start-up (an empty function removes it; the previous one is returned); without one no function
// is a review work. In client-access mode, a collaborator's web access to the client company's
// accounting asking for a review work other than "RCRQ" is granted with "/ACCES_COLLAB_DALVIS",
// else decided by the collaborator's profile.
using TTestTravailRevision = std::function<bool(const QString& CodeFonction)>;
TTestTravailRevision DefinirTestTravailRevision(TTestTravailRevision Test);
bool EstFonctionTravailRevision(const QString& CodeFonction);

// The web user's function list of the open dossier, which narrows in client-access mode what
// FONC_ACCESCLIENT grants (not for a collaborator's web access, only while a dossier is open).
// The accounting data module registers the test at start-up: true when its list, loaded from the
// dossier's web copy, is open, not empty and lacks the function, the web copy being connected.
// An empty function removes it (nothing is then narrowed); the previous one is returned.
using TRefusFonctionAccesClient = std::function<bool(const QString& CodeFonction)>;
TRefusFonctionAccesClient DefinirRefusFonctionAccesClient(TRefusFonctionAccesClient Test);

// The credential of client-service connections, as stored (scrambled): the client-access password
// in client-access mode, else COL_MDP of the connected collaborator (empty when not found).
QString MotDePasseConnexionService();

// The marker row of the security tables on the logical base named Base.
void EcrireControleSecu(const QString& Base);
void MettreAJourControleSecu(const QString& Base);

// DOS_MDP of a dossier. These three raise EGestion "Dossier "<firm+dossier>" non trouvé !" for an
// unknown dossier.
QString LireMDPDossier(const QString& CodeCabinet, const QString& CodeDossier);
bool DossierAvecMDP(const QString& CodeCabinet, const QString& CodeDossier);
// MotDePasse, trimmed, equals the stored password read back (exact comparison).
bool VerifierMDPDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& MotDePasse);

// The dossiers whose password was typed correctly during this run: "<firm>¤<dossier>¤<PASSWORD>".
QStringList& DossiersDeverrouilles();

// Asks the dossier password at most three times (typed text upper-cased); false on cancel or after
// the third wrong password.
bool SaisirMotDePasseDossier(const QString& CodeCabinet, const QString& CodeDossier);

// The password of the dossier Jet files: MotDePasseBaseDossier (common/D_BDDCommun.h).

// Sets, changes or removes the password of a dossier Jet file: only whether each of the two
// passwords is empty counts (a non-empty one stands for the dossier-file password). A refusal of
// the engine raises EGestion "Erreur changement du mot de passe : " + its message.
void ChangerMotDePasseBase(const QString& Fichier, const QString& AncienMDP, const QString& NouveauMDP);

// Opens a dossier base after the dossier security checks (password prompt when the dossier has a
// password and was not unlocked yet); false when the prompt was refused (nothing opened).
bool InitBDDDossier(const QString& CodeCabinet, const QString& CodeDossier, TKWEDataBase* Base, const QString& Fichier,
                    bool MettreAJour);
