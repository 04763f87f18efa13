// Payroll-parameter update lines: the update file "SeqRub.mjp" (seven fields separated by ";",
// Windows-1252, CR LF), the nine domains with their one-letter codes, the rule deciding which lines
// are carried, and the conversion of the legacy fixed-width update files (CP850) into update
// lines through the record layouts of U_IntMeril.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>

// One update line. Code is not carried by the file.
struct TypeMajPaie {
    int Code = 0;
    int Version = 0;
    QString Lib;
    QString Domaine;
    QString Commande;
    QString Cle;
    QString Options;
    QString Valeur;
};

// ---- Fixed-width layouts (U_IntMeril) ----
enum class TTypeValeurChamp { tvcAlphaNumerique, tvcNumerique, tvcDate };

struct TChamp {
    const char* Src;
    const char* Dest;
    int Taille;
    TTypeValeurChamp TypeValeur = TTypeValeurChamp::tvcAlphaNumerique;
    const char* Fmt = "";
    const char* ValDef = "";
    const char* Regexp = "";
    bool Obligatoire = false;
    const char* ObligatoireSaufSi = "";
};
using TDispositionChamps = std::span<const TChamp>;

// The legacy update layouts: the common head, then the record and value layout of each type.
namespace DispositionsMRL {
TDispositionChamps Commune();
TDispositionChamps LignePlan();
TDispositionChamps ValeurLignePlan();
TDispositionChamps ParametreOD();
TDispositionChamps ValeurParametreOD();
TDispositionChamps Libelle();
TDispositionChamps ValeurLibelle();
TDispositionChamps LibelleDucs();
TDispositionChamps ValeurLibelleDucs();
TDispositionChamps Variable();
TDispositionChamps ValeurVariable();
TDispositionChamps LigneRubrique();
TDispositionChamps ValeurLigneRubrique();
} // namespace DispositionsMRL

// Field number Indice (from 0) of a fixed-width record: Taille characters from the end of the
// fields before it (fewer when the record is shorter), right-trimmed; with Oem the text is turned
// from the OEM code page to ANSI.
QString ExtraireChamp(const QString& Enreg, int Indice, TDispositionChamps Disposition, bool Oem);
// The first field whose Src is Nom exactly; empty when none.
QString ExtraireChampParNom(const QString& Enreg, const QString& Nom, TDispositionChamps Disposition, bool Oem);

// An integer of an update file: decimal, or hexadecimal after "$" or "0x" (a bare "x" is not a
// prefix: "x7" is no integer). TryLireEntierMaj gives false, LireEntierMaj raises EConvertError
// "'%s' n'est pas une valeur entière correcte" for what does not read.
bool TryLireEntierMaj(const QString& Texte, int& Valeur);
int LireEntierMaj(const QString& Texte);

// Splits an update line; Version is VersionForcee when not 0, else the seventh field as an integer
// (EConvertError when it is not one). Code is left as it was.
void LireLigneMJP(const QString& Ligne, int VersionForcee, TypeMajPaie& MajPaie);
// The update line of the seven fields in file order, separated by ";".
QString TexteLigneMJP(const TypeMajPaie& MajPaie);
// "RUB" -> 'R', "PLP" -> 'P', "POD" -> 'O', "LIB" -> 'L', "LOD" -> 'B', "VAR" -> 'V', "FIC" -> 'F',
// "SRU" -> 'S', "CAI" -> 'C'; anything else: the null character.
QChar CodeDomaine(const QString& Domaine);
// The domain of the first character (B, C, L, O, P, R, S, V); anything else gives "".
QString DomaineDepuisCode(const QString& Code);

// The counters and the remembered rubric of the acceptance rule and the legacy conversion. The
// passes that need the reference base and the windows build on it.
class TImportationSeqRubLignes {
public:
    // The acceptance rule; Ligne is read only for legacy rubric lines (whose number or order not
    // being an integer raises EConvertError).
    bool EstLigneReprise(QChar Code, const QString& Commande, const QString& Options, const QString& Ligne,
                         bool Ancien);
    // One legacy line (already in ANSI) of type Type turned into an update line, "" for a type
    // other than B, L, O, P, R, V.
    QString ConvertirLigneMRL(const QString& Ligne, QChar Type) const;
    // Counters to 0.
    void ReinitialiserCompteurs();
    // Counts a line of domain code Code among the elements seen.
    void CompterElement(QChar Code);
    // Pre-scan report of a legacy file, and the conversion pass over its lines (OEM text read as
    // ANSI characters): the update lines to write.
    QStringList RapportPreexamen(const QString& NomFichier) const;
    void PreexaminerMRL(const QStringList& Lignes);
    // SurLigne (when given) is called after each line.
    QStringList ConvertirLignesMRL(QStringList Lignes, const std::function<void()>& SurLigne = {});

    int VersionMAJ() const { return FVersionMAJ; }
    void SetVersionMAJ(int Valeur) { FVersionMAJ = Valeur; }
    QString LibelleMaj() const { return FLibelleMaj; }
    void SetLibelleMaj(const QString& Valeur) { FLibelleMaj = Valeur; }

    int NbLigneFichierMRL = 0;
    int NbEnregRUB = 0, NbEnregPLP = 0, NbEnregPOD = 0, NbEnregLIB = 0, NbEnregLOD = 0;
    int NbEnregRUBOK = 0, NbEnregPLPOk = 0, NbEnregPODOK = 0, NbEnregLIBOK = 0, NbEnregLODOK = 0;
    int NbEnregVAR = 0, NbEnregVAROK = 0, NbEnregFic = 0, NbEnregFicOK = 0;
    int RubCodeComplette = 0;

protected:
    int FVersionMAJ = 0;
    QString FLibelleMaj;
};

class TAttente;
class TKWEDataBase;

// The update-file converter: export of the reference base's update lines above a version into the
// update file, import of an update file into MAJ_PAIE, conversion of a legacy file. Each pass runs
// in the waiting window; the reports go to the shared error-list window. Main thread.
class TImportationSeqRub : public TImportationSeqRubLignes {
public:
    // Makes the shared error-list window when it does not exist yet and empties its list.
    TImportationSeqRub();
    ~TImportationSeqRub();
    TImportationSeqRub(const TImportationSeqRub&) = delete;
    TImportationSeqRub& operator=(const TImportationSeqRub&) = delete;

    QString FichierMRL() const { return FFichierMRL; }
    void SetFichierMRL(const QString& Valeur) { FFichierMRL = Valeur; }
    QString FichierMJP() const { return FFichierMJP; }
    void SetFichierMJP(const QString& Valeur) { FFichierMJP = Valeur; }

    // The environment's temporary folder, a backslash and "SeqRub.mjp".
    static QString FichierMJPParDefaut();

    // Converts FichierMRL into FichierMJP with VersionMAJ and LibelleMaj.
    void ConvertirMRLtoMJP();
    // Imports FichierMJP into MAJ_PAIE of the reference base.
    void ImporterFichierMJP();
    // Writes the accepted MAJ_PAIE lines above Version into the default update file; false (no
    // file written) when there are none.
    bool ExporterFichierMJP(int Version);

    QStringList RapportMRL;
    QStringList RapportMJP;
    QStringList RapportVersion;
    TAttente* Attente() const { return FAttente.get(); }

private:
    // Reads the lines and inserts those carried into MAJ_PAIE of the base, moving the waiting window.
    void ImporterLignesMJP(TKWEDataBase& Base, const QStringList& Lignes);

    std::unique_ptr<TAttente> FAttente;
    QString FFichierMRL;
    QString FFichierMJP;
};
