// The window of the annualised Fillon reduction of 2012 ("Réduction Fillon annualisée 2012"),
// offered once per dossier payroll base by the schema update: it lists the employees whose
// activity started or ended in the first months of 2012 (December 2011 to January 2012 with
// shifted pay), prints that list, and on "Recalculer les bulletins" marks the period in progress of
// every establishment of the base "XX" so that its pay is calculated again. Bases of 2011 and
// before are left alone.
#pragma once
#include "forms/U_KWEForm.h"
#include "printing/apercu/E_QRTexte.h"

#include <QString>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class TKWEDataBase;
class TXPBitBtn;

class TFormMajFillon2011 : public TKWEForm {
    Q_OBJECT
public:
    explicit TFormMajFillon2011(QWidget* parent = nullptr);
    ~TFormMajFillon2011() override;

    // The dossier payroll base file, set by the caller before AfficherFeuille.
    QString FCheminBase;

    // Shows the window modally when the year of the base file (the four characters before the
    // first ".") is after 2011; EConvertError when they are not a number. The base is opened and
    // the list filled first: EGestion "Erreur de connexion à la base %s !" when it does not open.
    void AfficherFeuille();

    // "&Edition": the list printed under the group's two first texts.
    void BitBtnEditionClick();
    // "Recalculer les bulletins": every establishment's period in progress becomes "XX", then the
    // window closes with OK.
    void BitBtnRecalculerClick();

    TKWEDataBase* DBDPaie() const { return FDBDPaie.get(); }
    TQRTexte& QRTexte() { return FQRTexte; }

    QLabel *LabelTitre = nullptr, *LabelDecret = nullptr, *LabelAvertissement = nullptr;
    QGroupBox* GroupBoxSalaries = nullptr;
    QLabel *LabelSalaries = nullptr, *LabelVerifier = nullptr, *LabelRemuneration = nullptr, *LabelHeures = nullptr;
    QListWidget* ListBox = nullptr;
    TXPBitBtn *BitBtnEdition = nullptr, *BitBtnRecalculer = nullptr, *BitBtnAnnuler = nullptr;

protected:
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void DoClose(TCloseAction& Action) override;

private:
    void Ouvrir();
    void RemplirListe();

    std::unique_ptr<TKWEDataBase> FDBDPaie;
    TQRTexte FQRTexte;
};
