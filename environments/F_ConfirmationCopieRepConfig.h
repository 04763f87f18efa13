// The "Confirmation de copie des répertoires" dialog: the empty programs or reports folder of an
// environment filled from a reference environment that the user picks, with a progress bar.
#pragma once
#include "common/U_DialogueOxaClientType.h"
#include "forms/U_KWEForm.h"

#include <QMap>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class TXPBitBtn;

class TFormConfirmationCopieRepConfig : public TKWEForm {
    Q_OBJECT
public:
    explicit TFormConfirmationCopieRepConfig(QWidget* parent = nullptr);
    ~TFormConfirmationCopieRepConfig() override;

    QString LibelleEnvEnCours;
    bool EstRepExeACopier = false;
    bool EstRepEtatsACopier = false;
    bool EstConfigAccess = false;
    QString RepProgrammeDest, RepEtatsDest, RepCommunsDest;

    // "&Oui": the copy, then OK; a copy that failed shows its failures and the dialog stays.
    void BitBtnOuiClick();
    // The failures of the last copy.
    QStringList ErreursCopie;

    QLabel* LabelEnvEnCours = nullptr;
    QLabel* LabelQuestion = nullptr;
    QCheckBox *CheckBoxCopierProgrammes = nullptr, *CheckBoxCopierEtats = nullptr, *CheckBoxCopierEtatsPerso = nullptr;
    QComboBox* ComboBoxEnvReference = nullptr;
    QLabel* LabelAvertissement = nullptr;
    QLabel* LabelProgression = nullptr;
    QProgressBar* ProgressBarCopie = nullptr;
    QLabel* LabelPourcentage = nullptr;
    TXPBitBtn *BitBtnOui = nullptr, *BitBtnNon = nullptr;

protected:
    void DoShow() override;

private:
    void ChoisirReference(const TKWEEnvironnement& Environnement);
    void ComboBoxEnvReferenceChange();
    void VerifierFichiersLivraison();
    void AvancerProgression(int Pas, const QString& Texte = QString());
    void ActiverControles(bool Valeur);

    QMap<QString, int> FListeEnvDisponibles;
    TKWEEnvironnement FEnvironnementDefaut;
    QString FRepProgrammeDefaut, FRepEtatsDefaut, FRepCommunsDefaut;
};
