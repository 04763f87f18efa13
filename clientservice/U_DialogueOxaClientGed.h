// The document-store dialogue of the client service: files documents into a dossier's filing plan
// with their criteria, finds, fetches, lists and deletes them, and reads the plan and the
// financial years, through the KWEGed proxy. TRecupKWEGed connects with the run's credentials.
#pragma once
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "platform/rtl/DateTime.h"

#include <vector>

namespace oxa {

class TRecupKWEGedBase : public TDialogueService<::TDialogueOxaClient, KWEGed> {
public:
    static QString NomClasse() { return QStringLiteral("TRecupKWEGed"); }
    TRecupKWEGedBase() = default;
    ~TRecupKWEGedBase() override;

    // The filing-plan node of the last document filed with success (0 after a failed filing).
    int DernierArboGedId() const { return FDernierArboGedId; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool DefinirCodeDossier(const QString& CodeDossier);
    // The component's trace file, appended to.
    bool ActiverLogs(const QString& CheminFichier);
    QString CreerExercice(const QString& DateFinExercice, const QString& DateDebExercice);
    QString RecupererAnneeExercice(const QString& DateExercice);

    // Filing. Criteres: "code=value" elements separated by ";"; a DateDocument of 0 sends no
    // creation date. The answer is the service's text (the new identifier; "" or "0": failed).
    QString AjouterDocumentAuto(const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                                const QString& Origine, const QString& ExoCode, const QString& Criteres, int Signature,
                                TDateTime DateDocument, bool Diffusable);
    QString AjouterDocumentCrypteAuto(const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                                      const QString& Origine, const QString& ExoCode, const QString& Criteres,
                                      int Signature, TDateTime DateDocument, bool Diffusable);
    QString AjouterDocumentSemiAuto(const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                                    const QString& Origine, const QString& ExoCode, const QString& Criteres, int Signature,
                                    TDateTime DateDocument, bool DansAutreDossier, bool Diffusable);
    QString AjouterDocumentManuel(const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                                  const QString& Origine, const QString& ExoCode, const QString& Criteres, int Signature,
                                  TDateTime DateDocument, bool DansAutreDossier, bool Diffusable);
    bool AffecterCritere(const QString& Daaid, const QString& Code, const QString& Valeur);

    // Fetching: the path of the file, "" (traced) when the service has none.
    QString TrouverDocument(int DAA_ID);
    QString RecupererDocumentCrypte(int DAA_ID);
    // The description (without DaaId, ColCode and DateCreation); empty fields on any failure.
    TKWEDocument RecupererKWEDocument(int DAA_ID);
    std::unique_ptr<KWEDocument> RecupererInfoDocument(const QString& DAA_ID);
    bool ModifierDocument(const KWEDocument* Document);
    // Copies of the document's criteria (none: empty).
    TArrayOfKWECritere RecupererCriteresDocument(int DAA_ID);
    QString RecupererLibelleAvecArboId(const QString& ArbogedId);
    QString RecupererLibelleAvecDAAID(int DAA_ID);

    // Listing the documents of the nodes added with AjouterArbo.
    int RecupererNbListInfoDoc();
    TKWEDocument RecupererInfoDocDansListe(int Position);
    bool AjouterArbo(int CodeArbo);
    bool ViderListeArbo();

    // 64-bit identifiers stored as 32-bit integers: one out of range raises ERangeError.
    std::vector<int> RecupererPlanDeClassementDossier();
    std::vector<int> RecupererDaaIdGedNomOuPiece(const QString& ArboGedId, const QString& NomDocument, const QString& Piece,
                                                 const QString& ExoCode);
    QStringList GetDocumentsAvecFiltreCritere(const KWEFiltreCritere* FiltreCritere, const QString& ArbogedId);

    // Deletions: the service's count, 0 on any failure.
    int SupprimerDocumentsAvecFiltreCritere(const KWEFiltreCritere* FiltreCritere);
    int SupprimerDocuments(const StringArray* ListeDaaId);
    int SupprimerDocument(int DaaId);

    // The criteria text's elements as (code, value) pairs, in order: each element trimmed, empty
    // ones skipped, split at the first "=", both sides trimmed, an empty code skipped.
    static std::vector<std::pair<QString, QString>> LireCriteres(const QString& Criteres);
    // A date-time as the twelve digits yyyymmddhhnn.
    static QString DateDouzeChiffres(TDateTime Date);

private:
    enum class TModeClassement { Auto, CrypteAuto, SemiAuto, Manuel };
    QString Classer(TModeClassement Mode, const QString& CheminFichier, const QString& ArbogedId, const QString& DocNom,
                    const QString& Origine, const QString& ExoCode, const QString& Criteres, int Signature,
                    TDateTime DateDocument, bool DansAutreDossier, bool Diffusable);
    QString Fichier(int DAA_ID, bool Crypte);

    int FDernierArboGedId = 0;
};

class TRecupKWEGed : public TRecupKWEGedBase {
public:
    using TRecupKWEGedBase::Connecter;
    bool Connecter();
};

// An Int64 array as 32-bit integers; an element out of range raises ERangeError.
std::vector<int> EntiersDepuisTableau64(const Int64Array* Tableau);

}   // namespace oxa
