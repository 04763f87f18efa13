// The driver of the document-management program: one exchange writes the request of its actions,
// starts the program by its absolute path with an argument list (the password in a file only the
// user can read) and, when it waits, reads the response files of the actions.
#pragma once
#include "clientservice/ged/U_UtilsGed.h"
#include "core/U_KWEDateHeure.h"
#include <QString>
#include <QStringList>
#include "common/U_ListeAppli.h"
#include <functional>
#include <optional>
#include <QList>
#include <QPair>
#include <memory>
#include <vector>

namespace oxa {
class TRecupKWEGed;
}

namespace ged {

class TListePlanClas;
class TListeDocument;

class TGedorim {
public:
    TGedorim();
    // The exchange folder is removed (or, for a program started without waiting, left for the
    // next exchange of the program or its exit).
    ~TGedorim();
    TGedorim(const TGedorim&) = delete;
    TGedorim& operator=(const TGedorim&) = delete;

    // Settings of the exchange (set by the caller from the open firm and dossier).
    QString CheminProg;          // absolute path of the program
    QString User, Pass, Serveur, Base;
    // The user's private folder of the exchanges (0700, under the environment's temporary
    // folder): each exchange makes a folder of its own in it and sets the two names below to its
    // request file and response folder. Empty: the two names are used as they are given.
    QString RepertoireEchanges;
    QString FichierDemande;      // full path of "Demande.xml"
    QString RepertoireReponse;   // response folder, with a trailing separator
    QString CodeCabinet, CodeDossier, RSDossier, AdrCodeEnCours;
    bool CtrlCodeDossier = true;
    bool CodeJointForce = false; // the client code joins the firm's and the dossier's codes
    // How long a waiting exchange lets the program run before killing it (interactive: long).
    int DelaiAttenteMs = 8 * 3600 * 1000;
    QStringList LstErreurIgnore;

    // Values of the last document handled.
    QString ArbogedCH, DocNom;
    int ArbogedID = -1;
    int DaaID = -1;

    TAction& AjouterAction(TValAction Valeur) { return FActions.Ajouter(Valeur); }
    TListeAction& Actions() { return FActions; }

    // The first check that fails, as its warning text; empty when the exchange may take place.
    QString VerifierParametres() const;
    // Empties the exchange files, checks, writes the request (in a folder of its own) and starts
    // the program: waiting for its end (ModeWin false) or not. A refused check shows its warning;
    // a request that cannot be written, a failure to start or a time-out shows a message. True
    // when the program ran (or was started, ModeWin true); after false no response is read.
    bool Executer(bool ModeWin);
    // The program's arguments, in order.
    QStringList ArgumentsProgramme(const QString& FichierPass) const;
    QString ObtenirCodeClient() const;
    // Removes the files of the last exchange (its folder), never through a link.
    void ViderFichiersEchange();
    // The response files ("*.xml" regular files of the response folder, which must not be a link),
    // none after a failed exchange.
    QStringList ListerFichiersReponse() const;
    bool EstErreurIgnoree(const QString& NumErreur) const;
    // A response (that file only, when named) reports an error whose number is not ignored.
    bool ExisteErreurReponse(const QString& NomFichier) const;
    // "ERREUR: " + MESSAGE when the file reports an error.
    QStringList LireErreurReponse(const QString& Fichier) const;
    // The error lines of every response (that file only, when named), ignored numbers included.
    QStringList ErreursReponse(const QString& NomFichier) const;
    void LireReponseDocument(TValAction Action, const QString& NomFichier, bool ParFichier);
    static QString FormaterArbogedCH(const QString& Chemin);
    // The process id of the last program started (0 when none).
    qint64 DernierPid() const { return FDernierPid; }

    // ---- Client, bank and exercise records of the dossier (U_Gedorim_Fiches.cpp) ----
    // The client-service company whose store holds the firm's clients; when it is empty the
    // chooser is asked once (none, or no confirmation, abandons the operation silently: EAbort).
    QString CodeSocieteOxa;
    std::function<bool(QString& Code)> ChoisirSocieteOxa;
    // False when the last client record could not be built whole (head dossier unknown).
    bool DossierOK = true;
    // The lines the records could not be sent for, shown to the user afterwards.
    QStringList LstErreur;

    TValTypeMAJ TypeMajClient(bool ForcerCreerModif) const;
    void AjouterActionClient(bool AvecBanque, bool ForcerCreerModif);
    void AjouterActionsBanques(bool ForcerCreerModif);
    void AjouterActionsExercices();
    void AjouterActionsDestinataires();
    bool EstDossierPaieSeule() const;
    TPeriode PeriodeExercice(TExerciceGED Index) const;
    TExerciceGED ExerciceDeDate(TDateTime LaDate) const;

    // ---- Opening, searching and retrieving documents, templates (U_Gedorim_Documents.cpp) ----
    // Opens the program on the dossier (on that node when 0 or more); the program stays open.
    void OuvrirDossierGED(int _ArbogedID);
    void OuvrirDossierGEDAvecCriteres(const QString& InfoCriteres, TExerciceGED ExerciceGED);
    // Opens the document DaaID through the program's launcher (checks shown as warnings); in
    // client web-access mode, fetched from the portal and shown when it is an allowed type.
    void OuvrirDocument();
    // The node the user picks; false (values unchanged) when none was picked.
    bool ChoisirPlanClassement(QString& _ArbogedCh, int& _ArbogedID, bool NiveauDossier);
    // The dossier's documents filed under the nodes, appended once each (same DAA_ID: once), with
    // the review cycles of their node (PLAN_CLASSEMENT_CYCLE of the firm's accounting base; none
    // when that base is not bound).
    void ChercherDocParPlanClas(const TListePlanClas& ListePlanClass, TListeDocument& ListeDocument);
    void PreviewListeDocument(const QStringList& ListeDoc);
    bool RecupererDocument();
    // One line "id;name;path" per document picked (the name with its file's extension when asked).
    void RecupererMultiDocuments(QStringList& ListeDoc, bool AvecExtention);
    bool RecupDaaIdModele(int& _DaaId);
    bool CreerDocumentModele(int _ArbogedID, TValModele Modele, TExerciceGED ExerciceGED);
    bool CreerDocumentModeleAuto(int& _DaaId, int DaaIdModele, int Arboged_DaaId, TExerciceGED ExerciceGED, bool AfficherMessage);
    // Information lines "key;template;destination"; result lines "id;key", one per line.
    void CreerListeDocumentsModeleAuto(QStringList& ListeResultat, const QStringList& ListeInfos, TExerciceGED ExerciceGED,
                                       bool AfficherMessage);

    // ---- Filing (U_Gedorim_Classement.cpp) ----
    // Documents are filed encrypted.
    bool DocCrypte = false;
    // Document lines "path;name;certified;criteria". The store's identifier when one document
    // was filed, else -1; ArbogedCH and ArbogedID keep where it went.
    int ArchiverDocumentsManu(int _ArbogedID, const QStringList& Documents, TExerciceGED ExerciceGED, TDateTime DateGed,
                              bool AfficherMessage, bool DansAutreDossier);
    int ArchiverDocumentsAuto(int _ArbogedID, const QString& _ArbogedCH, const QStringList& Documents, TExerciceGED ExerciceGED,
                              TDateTime DateGed, bool AfficherMessage);
    // One identifier per file, in order (-1: not filed); nothing shown.
    std::vector<int> ArchiverMultiDocuments(const QStringList& Documents, int _ArbogedID, const QString& _ArbogedCH,
                                            TExerciceGED ExerciceGED, const QString& Criteres, bool SupprimerPrefixe);
    // Information lines "key;node;;name;path"; a line "id;key" added per line.
    void ArchiverListeFichiersDansPlanClasAuto(QStringList& ListeResultat, const QStringList& ListeInfos, TExerciceGED ExerciceGED,
                                               bool AfficherMessage);
    // The function's plan row made when missing, and set to the last filing's place when blank
    // and the firm learns plans.
    void ApprendrePlanClassement(const QString& FoncCode);

    // ---- The firm's dossiers created in the store (U_Gedorim_Dossiers.cpp) ----
    // Folders of the current environment holding the dossiers' accounting and payroll data.
    QString RepDonneesCompta, RepDonneesPaie;
    // Opens a dossier's bases for the applications (payroll at pay year Millesime, already chosen
    // in the payroll data module); raises when it cannot.
    std::function<void(const QString& CodeDossier, TAppli Applis, int Millesime)> OuvrirDossierGed;
    // The lines of the last run's report, shown in the error-list window.
    QStringList BilanDossiers;
    // Sends every dossier of the open firm (or dossier DosCode only) with its banks and years, and
    // the firm's recipients, in one exchange; BqeSeules sends the banks only.
    void CreerTousLesDossiers(bool OuvrirLesDossier, const QString& DosCode, bool BqeSeules);
    // No "C" (accounting) and a "P" (payroll) among the application letters.
    static bool EstDossierPaieUniquement(const QString& DosAppli);
    // "Erreur BANQUE: " and the error text of each failed BANQUE response.
    QStringList LireErreursBanque() const;

    // ---- Settings from the run (U_Gedorim_Initialisation.cpp) ----
    // The collaborator and the client service of the run, the program in its installation folder
    // (found without case; none when the folder is not set), the folder of the exchanges
    // ("GED-<user id>" in the environment's temporary folder), the open firm and dossier, the ignored "000103", the data folders, and the waiting
    // time-out from the setting "DelaiAttenteMinutes" of Software\MERIL-TASKA\Global\GED (user's
    // value, else the machine's; 8 hours when absent or not a positive number).
    void Initialiser();

    // ---- Responses shown in the error-list window (U_Gedorim_Erreurs.cpp) ----
    // The error line of every response (that file only, when named), ignored numbers included,
    // shown in the window; true when there was nothing to show.
    bool AfficherErreursReponse(const QString& NomFichier);
    // The errors not ignored in the window, followed by the filing confirmations; without error,
    // the confirmations in one information message.
    void AfficherBilanReponses();

private:
    // Documents: the exchange frame (action list emptied, client record, the action with the
    // client code) and its reading.
    TAction& PreparerEchangeDocuments(TValAction Action);
    void AjouterElementsExercice(TAction& Action, TExerciceGED ExerciceGED) const;
    void LireReponseDocumentAffichee(TValAction Action, const QString& NomFichier, bool ParFichier, bool AfficherErreurs);
    void LireReponseMultiDocuments(QStringList& ListeDoc, bool AvecExtention);
    void OuvrirDocumentPortail();
    // Filing.
    int ArchiverDocuments(int _ArbogedID, const QString& _ArbogedCH, const QStringList& Documents, TExerciceGED ExerciceGED, bool Auto,
                          TDateTime DateGed, bool AfficherMessage, bool DansAutreDossier);
    QString CodeExerciceClassement(oxa::TRecupKWEGed& Dialogue, TExerciceGED ExerciceGED, TDateTime DateGed, QStringList& Erreurs) const;
    void EnvoyerFicheClientClassement();
    // Writes Pass into the file Nom beside the request, readable by the user only; its path.
    bool EcrireFichierPass(const QString& Nom, QString& Chemin, QString& Erreur) const;
    // The exchange's own folder in RepertoireEchanges (its request and response names set); true
    // without one when RepertoireEchanges is empty.
    bool PreparerDossierEchange(QString& Erreur);
    // The response file of that name when the last exchange did not fail; empty otherwise.
    QString CheminReponse(const QString& NomFichier) const;

    void ReinitialiserDocument();
    void AjouterActionsDossier(bool BqeSeules, bool ForcerCreerModif);
    // Whether the records read the open dossier's bases: the dossier open in the program, unless a
    // run over the firm's dossiers says otherwise.
    bool DossierOuvertGed() const;
    std::optional<bool> FDossierOuvert;
    TListeAction FActions;
    qint64 FDernierPid = 0;
    // The folder of this driver's last exchange (empty when none, or when the names are given),
    // whether its program runs detached, and whether that exchange failed (nothing is read then).
    QString FEchange;
    bool FEchangeDetache = false;
    bool FEchangeEchoue = false;
    // The exchange's folder (or, with the names given, its password file) is left to the program
    // started without waiting: removed at the next exchange of this program, or at its exit.
    void LaisserEchangeAuProgramme(const QString& FichierPass);
};

// The exchange folders (U_Gedorim_Echange.cpp). A folder private to the user: created 0700 when
// missing, accepted only as a real folder (no link) of the user's, made 0700; empty when refused.
QString DossierPriveGed(const QString& Chemin);
// Removes a folder and what it holds without following a link (a link is removed, never its
// target); true when it is gone.
bool SupprimerDossierGed(const QString& Chemin);
// The "*.xml" regular files directly in a folder that is not a link, by name; Supprimer removes
// them (links of that pattern are removed, their targets left).
QStringList FichiersReponseGed(const QString& Dossier, bool Supprimer = false);

// The installation folder of the document-management program, as the environment registers it
// (an empty function: none known).
void DefinirRepertoireProgrammeGed(std::function<QString()> Repertoire);
// The company chooser and the dossier opening the environment offers; Initialiser gives them to a
// driver that has none of its own (empty functions: none offered).
void DefinirChoixSocieteOxaGed(std::function<bool(QString& Code)> Choix);
void DefinirOuvertureDossierGed(std::function<void(const QString& CodeDossier, TAppli Applis, int Millesime)> Ouverture);
// The program's file name in that folder.
inline constexpr char16_t NomProgrammeGed[] = u"DOZIR.EXE";

// Periods of the open dossier's exercise indexes, by accounting years and by payroll years.
TPeriode PeriodeExerciceCompta(TExerciceGED Index);
TPeriode PeriodeExercicePaie(TExerciceGED Index);
// Start and end included.
bool DateDansPeriode(const TPeriode& Periode, TDateTime LaDate);
// The index of the oldest accounting year of the open dossier that has an end date (tegN at least,
// tegNM9 at most).
TExerciceGED DernierExerciceExistant();
// Exactly four characters that read as an integer.
bool EstAnneeNumerique(const QString& Texte);

// ---- Documents read from the program's responses (U_Gedorim_Documents.cpp) ----
struct TPlanClas {
    int ArbogedID = -1;
    QString ArbogedCH;
};

class TListePlanClas {
public:
    void Ajouter(const TPlanClas& Enreg) { FItems.append(Enreg); }
    TPlanClas Lire(int Index) const { return FItems.at(Index); }
    int Count() const { return int(FItems.size()); }
    void TousSupprimer() { FItems.clear(); }

private:
    QList<TPlanClas> FItems;
};

// The parameters and fields of one document of a response.
class TStructFicRep {
public:
    virtual ~TStructFicRep() = default;
    TListeParametre& Parametres() { return FParametres; }
    TListeRubrique& Rubriques() { return FRubriques; }
    // The first parameter named Nom, else the first field, else empty.
    QString ValeurBalise(const QString& Nom) const;
    void Copier(TStructFicRep& StructFicRep) const;

private:
    TListeParametre FParametres;
    TListeRubrique FRubriques;
};

class TDocument : public TStructFicRep {
public:
    QString Cycles() const { return FCycles; }
    // Keeps the letters in ascending order (a letter already present is not added again).
    void AjouterCycle(QChar Cycle);

private:
    QString FCycles;
};

class TListeDocument {
public:
    void Ajouter(std::unique_ptr<TDocument> Document) { FItems.push_back(std::move(Document)); }
    TDocument& Lire(int Index) const { return *FItems.at(size_t(Index)); }
    int Count() const { return int(FItems.size()); }
    // Ascending "ARBOGED_CH" (ordinal), equal paths in their order.
    void TrierParPlanClass();
    bool DocumentExiste(const TDocument& Document) const;

private:
    std::vector<std::unique_ptr<TDocument>> FItems;
};

// The classification plan of function codes (PLAN_CLASSEMENT of the common base).
// Tabs and backslashes become "->".
QString FormaterCheminPlanClassement(const QString& Chemin);
// The row of the function: its path (display form), node and automatic mode; empty, -1, false
// without one.
void LirePlanClassement(const QString& FoncCode, QString& ArbogedCh, int& ArbogedID, bool& ModeAuto);
bool PlanClassementModeAuto(const QString& FoncCode);
int ArbogedIdPlanClassement(const QString& FoncCode);

// A document fetched from outside may be shown: its name's extension is of an allowed document
// type (PDF, images, text, office documents) and its content begins as that type does.
bool EstTypeDocumentAutorise(const QString& NomFichier, const QByteArray& Contenu);

// The documents of a multiple selection's response, each "DAA_ID;name;node" (the name with the
// original file's extension when asked); Lisible false when the text is no XML document.
QStringList LireListeMultiDocuments(const QString& Texte, bool AvecExtention, bool& Lisible);

// The error-list window kept for the run, emptied then given the lines; shown (modally) when they
// hold any text. True when there was nothing to show.
bool MontrerListeErreursGed(const QStringList& Lignes);

} // namespace ged
