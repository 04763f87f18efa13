// The work file of payroll variables: a ";"-separated Windows-1252 text file, one line per
// employee activity, loaded into the in-memory work table and written back from it. Holds the
// list of variable columns that describes the file; the quick-entry window owns one and mirrors
// the columns in its grid through SurAjoutColonne.
#pragma once
#include "core/U_KWEJournalEcriture.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TKWEMemTable;
class TField;

// What a variable column holds, from its element code.
enum class TTypeColonneVariable {
    Montant,                 // any element but "0" and "13"
    Taux,                    // an amount whose element starts with "2" or "5" (four decimals)
    LibelleVariable,         // element "0", rubric other than "0": one line of text
    LibellePiedBulletin,     // rubric "0": the payslip footer label, several lines
    LibelleComplementaire    // element "13": several lines
};

struct TColonneVariable {
    QString Rub, Elt, Lib, FT;
    QString NomChamp;   // Rub + "_" + Elt + FT
    QString Titre;      // Lib, or Rub + "(" + Elt + ")" + FT when Lib is empty
    TTypeColonneVariable Type = TTypeColonneVariable::Montant;

    bool EstMontant() const
    {
        return Type == TTypeColonneVariable::Montant || Type == TTypeColonneVariable::Taux;
    }
    bool EstMultiLigne() const
    {
        return Type == TTypeColonneVariable::LibellePiedBulletin
            || Type == TTypeColonneVariable::LibelleComplementaire;
    }
};

class TFichierTravail {
public:
    explicit TFichierTravail(TKWEMemTable& Table);

    // Loads the file into the work table and the column list; shows its own messages. The file
    // is read as CodageFichierTravail finds it (Windows-1252, or UTF-8 with or without its
    // byte-order mark); a file in another encoding is refused with MessageCodageInconnu. Lines
    // end at CR LF or LF (at CR in a file without LF); a file whose header has no variable column
    // but tabs or commas, with no ";" or with data lines, is refused with MessageSeparateur
    // before the table changes. A data line may leave out its last ";" and its last empty values, and
    // be followed by empty values after the last column; a value may be in double quotes. A
    // file that a write in place (another user's) left half written is not read; one that this
    // user's own write left so, with no journal to complete it, is opened as it stands after a
    // box that says so (MessageMarqueSansJournal), its start put back (RetablirDebutMarque).
    bool ChargerFichierTravail(const QString& Fichier);
    // Writes the work table back (below). A file that changed on disk since it was read (another
    // program wrote it) is never replaced: the work goes to a new file beside it, named after
    // it, FichierEnregistre gives that file and a message says so; the result is then true.
    // Writes the work table, in the order of its active index, to the file; shows its own
    // messages and logs why a write failed. Every file goes through the saving routine
    // (TFichierSur): written beside the target, checked and synced, renamed over it once
    // complete, so a failed write (a full disk) leaves the previous file byte for byte. A file
    // that may not be written (read-only, a read-only disk) is left as it is. In a folder where no
    // file may be created or replaced (the file itself writable), the file is written in place
    // through a journal in the user's own folder (KWEJournalEcriture): a write stopped at any
    // moment is completed at the next opening, before the file is read, and the user told so; a
    // journal that cannot be written leaves the file untouched. Until such a write ends, the
    // file's start holds its mark, naming this user: no other user reads it half written. A label that Windows-1252 cannot
    // hold stops the write before anything is written;
    // elsewhere (header, identities, texts standing for amounts) such a character is written
    // approached; a line break in a one-line text is written as a blank.
    bool EnregistrerFichierTravail(const QString& Fichier);
    // The file the last successful write went to.
    QString FichierEnregistre;

    // Empties the table (definitions included) and defines the fixed fields and indexes.
    void CreationBaseTable(TKWEMemTable& kbmMemTableC);
    // Adds the three fields of one variable column (TailleTexte: size of its string fields,
    // never below 20) and appends it to the column list.
    void AjouterChampTable(const QString& Rub, const QString& Elt, const QString& Lib,
                           const QString& FT, int TailleTexte = 20);

    static void DecoupageTitre(const QString& Texte, QString& Rub, QString& Elt, QString& Lib,
                               QString& FT);
    static void RetirerGuillemets(QString& Champ);
    // The column described by a header text or a field name.
    static TColonneVariable DecrireColonne(const QString& Texte);
    // Kind of a column from its rubric and element.
    static TTypeColonneVariable TypeColonne(const QString& Rub, const QString& Elt);
    // The label shown for an element code (" - Base salariale"...); empty for another code.
    static QString LibelleElement(const QString& Elt);

    bool ModeEtab = false;
    int NbColonne = 0;
    QStringList ListeColPR;
    const std::vector<TColonneVariable>& Colonnes() const { return FColonnes; }
    TKWEMemTable& Table() const { return FTable; }

    // The window adds its grid column here (AjouterChampDBGrid), and clears its columns.
    std::function<void(const TColonneVariable& Colonne)> SurAjoutColonne;
    std::function<void()> SurEffacementColonnes;

    // The writer's name in the mark of a write in place ("user (poste machine)", else "user
    // (machine)", else the user's name cut): short enough that the mark covers no more than the
    // fixed titles that begin every header the program writes, so that a file left under the mark
    // with no journal to complete it gets its start back whole at its writer's opening.
    static QString AuteurMarque();

    // A file left under the mark of a write in place stopped before its end, its start put back:
    // the start of a content that the bytes after the mark continue, taken from the journal set
    // aside for the file (JournalEcarte: the start of its new or previous content, up to the end
    // of its first line) or from the titles of the fixed columns, with which every header the
    // program writes begins. When none continues them (a mark longer than the fixed titles, with
    // no journal), the fixed titles stand for what the mark covers, and the first variable
    // column's title keeps only what follows the mark (PremierTitre). Bytes without a mark are
    // given back as they are.
    struct TDebutRetabli {
        QByteArray Octets;
        bool Complet = false;   // the bytes under the mark are known
        QString PremierTitre;   // when not: the first variable column's title as it now reads
        qsizetype Marque = 0;   // the mark's length (0 without a mark)
        qsizetype Decalage = 0; // the file's byte i (i >= Marque) is Octets[i + Decalage]
    };
    static TDebutRetabli RetablirDebutMarque(const QByteArray& Octets, const QString& JournalEcarte);

    // The messages, as shown.
    static QString MessageRepertoireAbsent();
    static QString MessageFichierAbsent();
    static QString MessageCheminAbsent();
    static QString MessageOuvertureImpossible();
    static QString MessageMauvaisFormat();
    // The format message with where the fault is: the line of the file (from 1) and the column's
    // header text when the fault is in one column.
    static QString MessageMauvaisFormat(int Ligne, const QString& Colonne);
    // A file that another user's write in place left half written (stopped before its end), and
    // one whose write in place runs: not opened. Auteur: that user, as the file's mark names them
    // (one line of printable characters). The box says what that user does to end it.
    static QString MessageEcritureInterrompue(const QString& Auteur);
    static QString MessageEcritureEnCours(const QString& Auteur);
    // This user's own write in place, stopped before its end, that no journal completes (it was
    // deleted, or set aside as Reprise says because the file changed since): the file is opened
    // as it stands, to be checked. Without DebutRetabli, the start of the header under the mark
    // could not be put back, and PremierTitre is the first variable column's title as it reads.
    // Lignes: the lines the write may have left half new, half previous (cut in two by a place
    // where a piece of the write began), as LignesACheval gives them; NonLues: their values that
    // did not read, left empty ("ligne N, colonne "title"").
    struct TLigneACheval;
    static QString MessageMarqueSansJournal(const QString& Fichier, const TReprise& Reprise, bool DebutRetabli = true,
                                            const QString& PremierTitre = QString(),
                                            const std::vector<TLigneACheval>& Lignes = {},
                                            const QStringList& NonLues = QStringList());
    // A line of a file that a place cuts in two: its number (from 1) and who it is, "code Nom
    // Prénom" (the establishment's code first in establishment mode), "ligne des titres" for the
    // header.
    struct TLigneACheval {
        int Ligne = 0;
        QString Salarie;
        bool operator==(const TLigneACheval&) const = default;
    };
    // The lines of a file (its bytes as read, its start put back) that one of the places Coupures
    // (offsets in Octets) cuts in two, blank lines left out.
    static std::vector<TLigneACheval> LignesACheval(const QByteArray& Octets, const std::vector<qsizetype>& Coupures);
    // The journal of this user's interrupted write set aside (the file changed since), said before
    // the box of a file that is not opened.
    static QString MessageJournalMisDeCote(const QString& Journal);
    static QString MessageEnregistrementImpossible();
    // The write message with the real cause of the failure in place of its second line.
    static QString MessageEnregistrementImpossible(const QString& Cause);
    // A character that the file's code page (Windows-1252) cannot hold: the write is refused.
    // Salarie is empty for a character of the header.
    static QString MessageCaractereInconnu(const QString& Caractere, const QString& Salarie, const QString& Colonne);
    // The file changed on disk since it was read: left as it is, the work written to Copie.
    // The format message for a file in an encoding that is read neither as Windows-1252 nor as
    // UTF-8 (Codage: its name, e.g. UTF-16).
    static QString MessageCodageInconnu(const QString& Codage);
    // The format message for a file whose line Ligne (from 1) has its fields separated by tabs or
    // commas (Separateur) instead of ";": refused before anything is read into the table.
    static QString MessageSeparateur(QChar Separateur, int Ligne);
    // The format message for a file whose line 1 is not the titles' line (a title above the
    // table): refused before anything is read into the table.
    static QString MessagePasUneEntete();
    // The format message for a file that is no text at all (it begins with a NUL byte).
    static QString MessagePasUnTexte();
    static QString MessageFichierModifie(const QString& Fichier, const QString& Copie);
    // Where the work goes when its file changed on disk: "<name> (saisie du <date> <time>).<ext>"
    // beside it, with " 2", " 3"... when that name is taken.
    static QString FichierCopie(const QString& Fichier, const class QDateTime& Moment);

    // Said at the opening of a file whose write in place did not end, by what its journal gave.
    // Empty for TRepriseJournal::Aucune.
    static QString MessageReprise(const QString& Fichier, const TReprise& Reprise);
    // What is wrong with a journal or the journals' folder that cannot be trusted (Erreur: the
    // error that kept it from being read).
    static QString MotifRefus(TMotifRefus Motif, int Erreur);
    // The first lines of the message of a file that is not opened because its write did not end.
    static QString MessageOuvertureImpossibleReprise(const QString& Fichier);
    // Added to the write message when a write in place failed and its previous content could not
    // be put back: the journal completes it at the next opening.
    static QString MessageAcheveeALOuverture();
    // Said when the file would be written in place but its previous content could not be saved
    // first (Cause: why): nothing is written.
    static QString MessageSauvegardeImpossible(const QString& Cause);
    // The cause of that message when the journals' folder or the journal cannot be trusted.
    static QString CauseJournalRefuse(const QString& Chemin, TMotifRefus Motif, int Erreur);
    // Why a file may not be written, from an error number (the routine's words, or the work
    // file's own ones for the rights and the files held by another program).
    static QString CauseEcriture(int Erreur, const QString& Fichier);

private:
    struct TChampsColonne {
        TField* Valeur = nullptr;
        TField* G = nullptr;
        TField* L = nullptr;
    };
    std::vector<TChampsColonne> ChampsColonnes() const;
    // Reads the text into the table. On the lines LignesTolerees (from 1), a date, an amount or a
    // value beyond the last column that does not read is left empty and noted in NonLues ("ligne
    // N, colonne "title"") instead of stopping the load.
    void Charger(const QString& Texte, const std::vector<int>& LignesTolerees = {}, QStringList* NonLues = nullptr);

    // Sizes of the fixed string fields: the usual ones, or larger when the file being loaded
    // holds longer texts, so that no code or name read is cut when written back.
    struct TTaillesFixes {
        int Eta = 6, Sal = 6, Nom = 30, Pre = 30, PP = 4;
    };
    TTaillesFixes FTaillesFixes;

    TKWEMemTable& FTable;
    std::vector<TColonneVariable> FColonnes;
    // The file last read or written, and its bytes then (known once a file was read or written).
    QString FFichierLu;
    QByteArray FContenu;
    bool FContenuConnu = false;
};

// The encoding a work file's bytes are read in: UTF-8 after its byte-order mark; UTF-16, with its
// byte-order mark or without (its first characters are ASCII), is not read. Otherwise the whole
// file decides: UTF-8 when it holds sequences that Windows-1252 text does not plausibly make
// (two or four bytes, or three that give a character Windows-1252 has: "é", "’", "€", "Ω"), at
// least as many as places that are no UTF-8 (runs of bytes that are no part of a well-formed
// sequence: a word typed in Windows-1252, a byte FF, a last character cut short), and no
// sequence that Windows-1252 text plausibly makes (an accented small letter followed by a no-break
// space or a Latin-1 symbol whose UTF-8 reading is a character Windows-1252 cannot write: "é£¤",
// "é »"); Windows-1252 otherwise.
enum class TCodageFichierTravail { Windows1252, Utf8, Utf8AvecMarque, Utf16 };
TCodageFichierTravail CodageFichierTravail(const QByteArray& Octets);
// The text of the bytes in that encoding (empty for UTF-16): in UTF-8, each byte that is no part
// of a well-formed sequence is its Windows-1252 character, so that nothing typed is lost.
QString TexteFichierTravail(const QByteArray& Octets, TCodageFichierTravail Codage);
// True when the bytes are well-formed UTF-8 (what the UTF-8 decoder reads without error).
bool EstUtf8Valide(QByteArrayView Octets);

// Reading of a value of an amount column: every blank removed, the locale decimal separator,
// no thousands separator. False when the text does not convert.
bool ConvertirMontantFichier(const QString& Texte, class Currency& Montant);
