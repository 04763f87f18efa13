// Filling the folders of a new or changed environment from a reference environment of the same
// workstation: the commons folder from the reference "Base" folder and common files, and the
// programs or reports folder from the entries of the reference's delivery list "livraison.kwe"
// or as a whole folder. Every copy reports its failures; names are found without case. Links are
// never followed: those of the reference are reported and skipped, those met in the environment
// being prepared are never written through.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// True when the folder and all its subfolders hold no file (a missing folder holds none).
bool RepertoireVide(const QString& Dossier);

// One line of a delivery list.
struct TEntreeLivraison {
    QString Ligne;        // as written
    QString Relatif;      // without its "*", with "/" separators; empty for "*"
    bool TousLesFichiers = false;   // the line is exactly "*": the files directly in the folder
};
// The entries of a delivery list (Windows-1252, empty lines ignored). An entry that leaves the
// folder (absolute, a drive or share, a ".." component) or that names nothing once its "*" are
// removed is refused: it goes to Refusees with the reason and is not among the entries.
QList<TEntreeLivraison> LireLivraison(const QByteArray& Octets, QStringList* Refusees = nullptr);

// The path Base + Relatif ("\" or "/" separators) with each component found without case in its
// folder; a component that does not exist keeps the given spelling.
QString TrouverCheminSansCasse(const QString& Base, const QString& Relatif);

// The progress of a copy: called with the number of steps done.
using TAvancerCopie = std::function<void(int Pas)>;

// What a copy did: its failures, one line each ("<what>: <why>").
struct TResultatCopie {
    QStringList Erreurs;
    int Fichiers = 0;
    bool Reussie() const { return Erreurs.isEmpty(); }
};

// Copies a file onto Destination through the saving routine's copy (replaced; written beside it
// and renamed over it): a link at either name, or as Destination's folder, is refused, never
// followed or written through.
bool CopierFichierRemplacer(const QString& Source, const QString& Destination, QString* Erreur);
// Copies a folder with all its content into Destination (created with its parents; existing
// files replaced). Links of the source are never followed: each is reported and skipped; a link
// met in the destination is never written through (reported).
void CopierArborescence(const QString& Source, const QString& Destination, TResultatCopie& Resultat);

// Delivery-list mode: each entry of Source's "livraison.kwe" is copied to the same place under
// Destination ("*": the files directly in Source), then the list itself. A missing list copies
// nothing. A = progress steps of a listed folder.
void CopierSelonLivraison(const QString& Source, const QString& Destination, int A, const TAvancerCopie& Avancer,
                          TResultatCopie& Resultat);
// Whole-folder mode: each subfolder of Source whole (A steps each), each file (1 step), and when
// RepCommunsSource is given the "C_Plaq*.mdb" files of that folder into RepCommunsDest.
void CopierRepertoireEntier(const QString& Source, const QString& Destination, int A, const QString& RepCommunsSource,
                            const QString& RepCommunsDest, const TAvancerCopie& Avancer, TResultatCopie& Resultat);
// Either mode, after the check that Source and Destination are not the same folder (case ignored).
void CopierRepertoire(const QString& Source, const QString& Destination, int A, bool EntierOuListe,
                      const QString& RepCommunsSource, const QString& RepCommunsDest, const TAvancerCopie& Avancer,
                      TResultatCopie& Resultat);

// The commons folder of an environment filled from the reference: the reference's Base folder
// (RepProgrammes/Base when it exists, else RepCommunsReference/Base) as the "Base" subfolder;
// with file bases, the common databases that the reference commons holds, taken from Base, and
// the payroll reference files of the reference commons.
void PreparerRepertoireCommuns(const QString& RepProgrammesReference, const QString& RepCommunsReference,
                               const QString& RepCommunsDest, bool BasesFichiers, TResultatCopie& Resultat);

// The step count of a copy and the average number of files of a listed folder.
struct TComptageCopie {
    int Total = 0;
    int MoyenneProgrammes = 0;
    int MoyenneEtats = 0;
};
TComptageCopie CompterFichiersACopier(const QString& RepProgrammesSource, bool CopierProgrammes, const QString& RepEtatsSource,
                                      bool CopierEtats, bool EtatsPersonnalises, bool BasesFichiers,
                                      const QString& RepCommunsSource);
