// Macro playback: a script file (the "/MACRO=" switch) made of blocks "#FORMNAME" whose lines fill
// fields, click buttons and answer message boxes of that form; TFicheMacro, the base form that
// plays its block when it is activated; the routines dialogs call to take their answers from the
// script; the report of the run ("Compte-rendu multi-traitement"), printed by a FINCR line.
// "MACRO.LPS" in the user's temporary folder lets another program pause ("PAUSE", then
// "LECTURE") or stop ("STOP") a playback. The script state is process-wide and played on the
// main thread; EstMacroEnCours may be asked from any thread.
#pragma once
#include "forms/U_KWEForm.h"
#include "forms/U_Test_ComposantMacro.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QPrintDialog;

// Loads the script: notes the names mode ("/NOMS"), deletes the control file, starts at the
// first line; without Fichier takes the path of "/MACRO="; no path or no such file leaves no
// script. Lines are trimmed, blank and ";" lines dropped; DEBUT, FIN and MESSAGE lines keep the
// case of their text (cut to 255 characters), every other line is upper-cased. The values that
// are files or folders (LANCEPRG, IMPRIMERPDF, SAISIR into an edit declared a path) are taken
// from the line as written.
void ChargerMacros(const QString& Fichier = QString());
// True while a script is loaded and lines remain to be played.
bool EstMacroEnCours();
// When a macro runs and the first word of the current line is Mot: Valeur = the trimmed text
// after it up to the first ";", the line is consumed, true. Otherwise Valeur is emptied, false.
bool LireValeurMacro(const QString& Mot, QString& Valeur);
// The same for a line whose value is a file or a folder (IMPRIMERPDF): the value keeps the case
// the script wrote it in, file names depending on it here; the command word is compared in upper
// case as every other.
bool LireCheminMacro(const QString& Mot, QString& Chemin);
// Marks an edit whose text is a file or a folder: SAISIR gives it the value in the case the
// script wrote it in (any other control gets the upper-cased value).
void DeclarerSaisieChemin(QWidget* Champ);
// A current line "IMPRIMANTE" name ";" copies answers the print dialog without showing it (the
// printer of that name, else the first printer; the copies) and is consumed: true. Otherwise
// shows the dialog and returns whether it was accepted.
bool ExecuterDialogueImpression(QPrintDialog& Dialogue);
// Adds a line to the report with every double quote removed; an empty text adds nothing.
void AjouterCompteRenduMacro(const QString& Texte);
// The report's lines.
QStringList CompteRenduMacro();
// True when the command line holds "/NOMS" (noted by ChargerMacros).
bool EstModeNomsMacro();
// The control file "MACRO.LPS" in the user's temporary folder.
QString CheminFichierControleMacro();

// Runs the statement of a script line "SQL" base statement on the named database. Registered by
// the data layer; a SQL line met without it goes to the report and ends the playback.
using TExecuterSQLMacro = std::function<void(const QString& Base, const QString& Requete)>;
void EnregistrerExecuterSQLMacro(TExecuterSQLMacro Fonction);

class TFicheMacro : public TKWEForm {
    Q_OBJECT
public:
    explicit TFicheMacro(QWidget* parent = nullptr);
    ~TFicheMacro() override;

    // True at creation: the form plays its block when it is activated.
    bool GererMacros() const { return FGererMacros; }
    void SetGererMacros(bool valeur) { FGererMacros = valeur; }
    // True while the form plays its block.
    bool Activation() const { return FActivation; }

    // Plays the form's block when the current line is "#" + the form's name in upper case. A
    // process id in HandlePymMacro is terminated when the playback passes the end of the script.
    // Conversion errors of a command (INDEX, TIMER, numbers) reach the caller.
    void ExecuterMacro(int64_t HandlePymMacro = 0);

    // Applies the forced colour ("/COULEUR") and the names mode to the form and its controls.
    // Done once, before the form is first shown; a form that builds controls later may call it.
    void AdapterComposants();

    void setVisible(bool visible) override;

protected:
    void DoActivate() override;
    void DoKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    // Plays one component command; false when the command word is unknown.
    bool ExecuterCommande(QObject* composant, const QString& commande, const QString& argument);

    bool FGererMacros = true;
    bool FActivation = false;
    bool FComposantsAdaptes = false;
};
