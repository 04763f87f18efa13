// The "Ajout d'un environnement" dialog: the name, programs folder and data root of a new
// environment, checked before it closes with OK.
#pragma once
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class TXPBitBtn;

class TFormAjoutEnvironnement : public TForm {
    Q_OBJECT
public:
    explicit TFormAjoutEnvironnement(QWidget* parent = nullptr);
    ~TFormAjoutEnvironnement() override;

    // A specific programs folder applies: the programs field shows it, read-only.
    bool EstRepSpecProgrammesAffiche = false;
    QString RepSpecProgrammes;

    // An empty field: "Tous les champs doivent être renseignés !"; with VerifierLecteur, a path
    // that names no drive, share or absolute folder: "Le chemin spécifié n'est pas valide (%s) !".
    // Either way the field takes the focus and the answer is false.
    bool VerifierChamp(QLineEdit* Champ, bool VerifierLecteur);
    // The checks in order (name, data root, programs folder unless the specific one applies);
    // when they pass, the dialog closes with OK.
    void BitBtnOkClick();

    QLabel* LabelRepProgrammes = nullptr;
    QLabel* ImageAideRacine = nullptr;
    QLineEdit* EditNom = nullptr;
    QLineEdit* EditRepProgrammes = nullptr;
    QLineEdit* EditRepRacineDonnees = nullptr;
    TXPBitBtn* XPBitBtnRepProgrammes = nullptr;
    TXPBitBtn* XPBitBtnRepRacineDonnees = nullptr;
    TXPBitBtn* BitBtnOk = nullptr;
    TXPBitBtn* BitBtnAnnuler = nullptr;

protected:
    void DoShow() override;

private:
    void ChoisirRepertoireProgrammes(TXPBitBtn* Bouton);
    void ChoisirRacineDonnees();
};
