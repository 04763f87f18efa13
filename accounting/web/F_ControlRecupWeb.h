// TFormControlRecupWeb: the balances of the dossier and of its online copy compared account by
// account after a web integration; shown when they differ or when the caller asks, with the
// publication mode, the totals of both sides and the printout of the differing accounts.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Currency.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;
class TAttente;
class TKWEMemTable;
class TFormEditionControlRecupWeb;
namespace U_FicheBDD {
class TDBGrid;
}

class TFormControlRecupWeb : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormControlRecupWeb(QWidget* parent = nullptr);
    ~TFormControlRecupWeb() override;

    // Runs the check (entries up to DerEcrBrivola online when it is above 0), shows the window
    // modally when ForcerAffichage or a difference was found; the verdict.
    bool Verifier(int DerEcrBrivola, bool ForcerAffichage);
    bool ControlOK() const { return FControlOK; }
    int DerEcritureBrivola() const { return FDerEcritureBrivola; }
    // The state image: 67 without difference, 5 with.
    int ImageMsg() const { return FImageMsg; }

    TKWEMemTable& KbmMemTableCtrl() { return *FKbmMemTableCtrl; }
    U_FicheBDD::TDBGrid* DBGridCtrl() const { return FGrille; }
    QLabel* LabelMsg() const { return FLabelMsg; }
    QLabel* LabelModePub() const { return FLabelModePub; }
    QLabel* LabelConseil() const { return FLabelConseil; }
    QWidget* PanelConseil() const { return FPanelConseil; }
    QCheckBox* CheckBoxEcart() const { return FCheckBoxEcart; }
    QCheckBox* CheckBoxMasse() const { return FCheckBoxMasse; }
    QPushButton* XPBitBtnEdition() const { return FEdition; }
    QPushButton* XPBitBtnFermer() const { return FFermer; }
    // The nine totals: local, online and differences, each debit, credit and balance.
    QLabel* LabelTotal(int Ligne, int Colonne) const { return FTotaux[Ligne][Colonne]; }
    // The printout, once "&Edition" made it.
    static TFormEditionControlRecupWeb* FormEdition();

    void CheckBoxEcartClick();
    void CheckBoxMasseClick();
    void XPBitBtnEditionClick();

protected:
    bool eventFilter(QObject* Objet, QEvent* Event) override;

private:
    void Controler();
    void AttenteCtrlSurTraitement();
    void AfficherModePublication();
    void PanelCentreResize();

    std::unique_ptr<TKWEMemTable> FKbmMemTableCtrl;
    TDataSource FDataSourceCtrl;
    TAttente* FAttenteCtrl = nullptr;
    U_FicheBDD::TDBGrid* FGrille = nullptr;
    QLabel* FLabelMsg = nullptr;
    QLabel* FImage = nullptr;
    QLabel* FLabelConseil = nullptr;
    QLabel* FLabelModePub = nullptr;
    QWidget* FPanelConseil = nullptr;
    QCheckBox* FCheckBoxEcart = nullptr;
    QCheckBox* FCheckBoxMasse = nullptr;
    QPushButton* FEdition = nullptr;
    QPushButton* FFermer = nullptr;
    QLabel* FTotaux[3][3] = {};
    // The totals those labels show, handed to the printout.
    Currency FValeursTotaux[3][3] = {};
    int FDerEcritureBrivola = -1;
    bool FControlOK = false;
    int FImageMsg = -1;
};
