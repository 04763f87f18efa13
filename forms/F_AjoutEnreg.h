// The add-record dialog: asks the key of a new record. The key edit upper-cases letters, turns a
// blank into "_" and refuses anything but digits, letters and "_" ("#" only with CarDiese), unless
// the caller gives its own key filter. "&OK" is enabled only while the trimmed key is not empty.
// TFicheBDD::Ajouter prepares it, shows it and then tests the key for uniqueness.
#pragma once
#include "forms/U_FicheBDD.h"
#include "forms/U_Test.h"

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormAjoutEnreg : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormAjoutEnreg(QWidget* parent = nullptr);
    ~TFormAjoutEnreg() override;

    // "#" accepted in the key (false at creation).
    bool CarDiese() const { return FCarDiese; }
    void SetCarDiese(bool valeur) { FCarDiese = valeur; }
    // The key the edit shows when the dialog opens (empty at creation).
    void SetCode(const QString& valeur) { FCode = valeur; }

    // Character case of the key edit (the data-aware edit's CharCase).
    void SetCharCase(TEditCharCase valeur) { FCharCase = valeur; }
    // Replaces the dialog's own key filter (the caller's edit's OnKeyPress).
    void SetFiltreTouche(std::function<void(QChar& key)> filtre) { FFiltreTouche = std::move(filtre); }

    QLabel* LabelClePrimaire() const { return FLabel; }
    QLineEdit* MaskEditClePrimaire() const { return FEdit; }
    QPushButton* BitBtnOK() const { return FOK; }
    QPushButton* BitBtnAnnuler() const { return FAnnuler; }

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MettreAJourOK();

    QLabel* FLabel = nullptr;         // Qt parent: this
    QLineEdit* FEdit = nullptr;       // Qt parent: this
    QPushButton* FOK = nullptr;       // Qt parent: this
    QPushButton* FAnnuler = nullptr;  // Qt parent: this
    bool FCarDiese = false;
    QString FCode;
    TEditCharCase FCharCase = ecNormal;
    std::function<void(QChar& key)> FFiltreTouche;
};
