// The "Confirmer" dialog: the user types OUI before an environment is deployed on the
// workstations, saved while deployed, or withdrawn from deployment.
#pragma once
#include "platform/ui/Form.h"

class QLabel;
class QLineEdit;
class TXPBitBtn;

class TFormConfigurationConfirmation : public TForm {
    Q_OBJECT
public:
    explicit TFormConfigurationConfirmation(QWidget* parent = nullptr);
    ~TFormConfigurationConfirmation() override;

    // Each shows the dialog modally with its message and returns the modal result.
    int AfficherFenetreDeployer();
    int AfficherFenetreEnregistrer();
    int AfficherFenetreDesactiverDeploiement();

    QLabel* LabelTitre = nullptr;
    QLabel* LabelMessage = nullptr;
    QLineEdit* EditConfirmation = nullptr;
    TXPBitBtn* BitBtnConfirmer = nullptr;
    TXPBitBtn* BitBtnAnnuler = nullptr;

protected:
    void DoShow() override;

private:
    int Afficher(int Hauteur, int HauteurMessage, const QString& Message);
    void EditConfirmationChange();
};
