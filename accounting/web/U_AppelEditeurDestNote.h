// The review notes in the rich-text editor: one editor window per recipient note (recipient and
// year) or per cycle note, found again by its name; a recipient note is saved into the dossier's
// DESTINATAIRE_NOTE when its window closes (years N and N+1 only). Beside it the editor's tools:
// the recipient's model text, the dynamic-field picker, and the comment codes filled at print time
// (a system field, or "BALANCE;from:to", a table of the balance lines of those accounts).
#pragma once
#include "printing/editeur/F_EditeurRTFEtendu.h"

#include <QString>
#include <memory>
#include <vector>

class TWPRichText;

// Inserts the recipient's model text at the start of the note, after a confirmation.
class TOutilsEditeurRTFGR : public TOutilsEditeurRTF {
public:
    TOutilsEditeurRTFGR() = default;
    QString FFichierModele;
    QString FTexteModele;
    // FTexteModele = the model file's text (empty when the file does not exist).
    void LireFichierModele();
    void Executer(TFormEditeurRTFEtendu* Sender) override;
};

// Inserts "[CODE]" of a dynamic field chosen in the picker at the editor's cursor.
class TOutilSelectionChampDyna : public TOutilsEditeurRTF {
public:
    TOutilSelectionChampDyna();
    void Executer(TFormEditeurRTFEtendu* Sender) override;
};

// The editor's comment-code handler: a system field's value, or a balance table inserted at the
// code's place ("BALANCE;from:to"; "#REF" without both bounds).
class TOutilsEditeurRTFTraiterCommentaire {
public:
    QString TraiterCommentaire(TWPRichText* RichText, int Position, const QString& Code);
};

class TAppelEditeurDestNote {
public:
    TAppelEditeurDestNote();
    ~TAppelEditeurDestNote();
    TAppelEditeurDestNote(const TAppelEditeurDestNote&) = delete;
    TAppelEditeurDestNote& operator=(const TAppelEditeurDestNote&) = delete;

    // Opens (or brings forward) the note of recipient DnCode for the year code Exercice (0: N,
    // 10: N+1, 1 to 9: N-1 to N-9); Texte, when given, becomes the text; CopierClipBoard pastes
    // the clipboard at the end.
    void AppelerEditeurRTF(const QString& DnCode, const QString& Texte, int Exercice, bool CopierClipBoard);
    // Opens (or refreshes) the note of a cycle, non-modal when Multifenetrable.
    void AppelerEditeurRTFNoteCycle(const QString& Cycle, int Exercice, bool Multifenetrable);
    // Closes every visible window opened here; LiberationFiches also frees them.
    void FermetureFiches();
    void LiberationFiches();

    // "FormEditeurRTFEtendu" + recipient + "_SEPW_" + year code, every blank as "_ESPW_"; and
    // the cycle-note name "FormEditeurRTFEtendu_" + cycle.
    static QString NomFenetreDestinataire(const QString& DnCode, int Exercice);
    static QString NomFenetreCycle(const QString& Cycle);
    // The DESTINATAIRE_NOTE column of a year code: DN_N, DN_NP1, DN_NM<code>.
    static QString ColonneNote(int Exercice);
    // Saves the recipient note of a closing editor (its name gives recipient and year).
    static void SurFermetureEditeur(QObject* Sender);

    const std::vector<std::unique_ptr<TFormEditeurRTFEtendu>>& ListeFiches() const { return FListeFiches; }
    TOutilsEditeurRTFTraiterCommentaire& OutilCommentaire() { return *FOutilCommentaire; }

private:
    // The window of that name, made (hidden) when there is none; Trouve tells which.
    TFormEditeurRTFEtendu* ObtenirFiche(const QString& Nom, bool& Trouve);
    void AmenerDevant();
    void BrancherCommentaire(TFormEditeurRTFEtendu& Editeur);

    std::vector<std::unique_ptr<TFormEditeurRTFEtendu>> FListeFiches;
    std::unique_ptr<TOutilsEditeurRTFTraiterCommentaire> FOutilCommentaire;
};

// The program's launcher, made on first use; LibererAppelEditeurDestNote frees it and its windows
// (also done when the application object goes).
TAppelEditeurDestNote& AppelEditeurDestNote();
void LibererAppelEditeurDestNote();
