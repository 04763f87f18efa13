// The window "Gestion des unités": the dossier's quantity units one at a time (label, number of
// decimals of quantities, allowed ranges of quantity and unit price), with their checks before
// every move; a unit used by an entry line cannot be deleted. When a unit was posted or deleted
// the online copy's UNITE table is rewritten once, on closing, in one transaction.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QString>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TChoixEnreg;
class TDBEdit;
class TKWETable;

class TFormUnite : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormUnite(QWidget* parent = nullptr);
    ~TFormUnite() override;

    // Shows the window without its navigation buttons, runs the keyed add with Code proposed;
    // the new unit's code once posted, or empty when the user gave up.
    QString AjouterUnite(const QString& Code);

    bool DonneesModifiees = false;
    TKWETable& TableUNITE() { return *FTableUNITE; }

    // The checks of the current unit, then its save when it changed; false (after its warning)
    // when a check fails.
    bool ControlerUnite();
    // The number of decimals of quantities (0, 2 or 4): the quantity edits shown with it, a zero
    // turned into the smallest value it allows.
    void ChoisirDecimales(int Decimales);
    void Ajouter();
    void Supprimer();
    void Naviguer(int Bouton);
    void Transferer();
    void Chercher();

protected:
    void DoShow() override;
    bool DoCloseQuery() override;

private:
    void AfficherUnite();
    // The add dialog with Propose as code: a new unit with the default ranges, or false (a code
    // that exists is refused with "Code déjà existant !" and shown).
    bool NouvelleUnite(const QString& Propose);
    void ValeursParDefaut();
    void CopierEnLigne();
    int Decimales() const;
    QLineEdit* EditMontant(const QString& Nom);

    std::unique_ptr<TKWETable> FTableUNITE;
    TDataSource FDataSource;
    std::unique_ptr<TChoixEnreg> FChoix;
    TDBEdit* FCode = nullptr;
    TDBEdit* FLibelle = nullptr;
    QLineEdit* FPrixMin = nullptr;
    QLineEdit* FPrixMax = nullptr;
    QLineEdit* FQteMin = nullptr;
    QLineEdit* FQteMax = nullptr;
    QRadioButton* FDec0 = nullptr;
    QRadioButton* FDec2 = nullptr;
    QRadioButton* FDec4 = nullptr;
    QWidget* FNavigateur = nullptr;
    QPushButton* FChercher = nullptr;
    QPushButton* FAjouter = nullptr;
    QPushButton* FSupprimer = nullptr;
    QPushButton* FAnnuler = nullptr;
    QPushButton* FTransfert = nullptr;
    QPushButton* FFermer = nullptr;
    QString FCodePropose;
    QString FCodeAjoute;
    // The code of the unit being added, until posted.
    QString FCodeNouveau;
    bool FAffichage = false;
};

// The window "Transfert d'unité": moves every entry line from one unit to another of at least as
// many decimals, on the dossier base and its online copy; the lines' second unit is kept.
class TFormTrfUnite : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormTrfUnite(QWidget* parent = nullptr);
    ~TFormTrfUnite() override;

    // The unit to transfer, given by the caller.
    const QString& CptTrf() const { return FCptTrf; }
    void SetCptTrf(const QString& Valeur);

    QLineEdit* EditSource() const { return FSource; }
    QLineEdit* EditDestination() const { return FDestination; }
    QPushButton* BitBtnOk() const { return FOk; }
    bool AvertissementVisible() const;
    // Looks both codes up, shows their labels and the warning, enables "&OK".
    void MAJ();
    // Asks, then moves the lines; false when the user said No.
    bool Transferer();

private:
    QString FCptTrf;
    QLineEdit* FSource = nullptr;
    QLineEdit* FDestination = nullptr;
    QLabel* FLibSource = nullptr;
    QLabel* FLibDestination = nullptr;
    QCheckBox* FHistorique = nullptr;
    QLabel* FAvertissement = nullptr;
    QLabel* FAideAvertissement = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FAnnuler = nullptr;
};
