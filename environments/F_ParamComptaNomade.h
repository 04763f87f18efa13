// The read-only "Paramètres de connexion" window: the folders and document-store settings of one
// environment, shown to a user (for example on a laptop away from the firm's network).
#pragma once
#include "platform/ui/Form.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TXPBitBtn;

class TFormParamComptaNomade : public TForm {
    Q_OBJECT
public:
    explicit TFormParamComptaNomade(QWidget* parent = nullptr);
    ~TFormParamComptaNomade() override;

    void SetProgramme(const QString& Valeur);
    void SetCommun(const QString& Valeur);
    void SetComptaImmo(const QString& Valeur);
    void SetPaie(const QString& Valeur);
    void SetTemporaire(const QString& Valeur);
    void SetEtat(const QString& Valeur);
    void SetImages(const QString& Valeur);
    void SetCheminTransfert(const QString& Valeur);
    void SetServeurOxa(const QString& Valeur);
    void SetBaseOxa(const QString& Valeur);
    void SetImageFond(const QString& Valeur);
    void SetFichierConnexion(const QString& Valeur);
    // "tpgGedorim" selects "Gedorim", anything else "Aucun".
    void SetProgrammeGed(const QString& Valeur);
    void SetTitreFichier(const QString& Valeur);
    // Accepted, shown nowhere.
    void SetAdresseSrvDonnees(const QString&) {}

    QLabel* LabelFichier = nullptr;
    QLineEdit *EditFichier = nullptr, *EditProgramme = nullptr, *EditCommun = nullptr, *EditComptaImmo = nullptr,
              *EditPaie = nullptr, *EditTemporaire = nullptr, *EditEtat = nullptr, *EditImages = nullptr,
              *EditServeurOxa = nullptr, *EditBaseOxa = nullptr, *EditCheminTransfert = nullptr, *EditImageFond = nullptr;
    QGroupBox* RadioGroupGed = nullptr;
    QRadioButton *RadioAucun = nullptr, *RadioGedorim = nullptr;
    TXPBitBtn* BitBtnFermer = nullptr;

protected:
    void DoShow() override;

private:
    void AfficherTexte(QLineEdit* Edit, const QString& Valeur);
};
