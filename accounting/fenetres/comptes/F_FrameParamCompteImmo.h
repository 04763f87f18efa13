// The default depreciation settings of a fixed-asset account (PARAM_COMPTE_IMMO, one row per
// account): an economic and a fiscal plan, each with its mode, duration, declining-balance
// coefficient and rate, shown on the account form's tab "Immobilisation". The routines below
// compute the French declining-balance coefficient and the yearly rate.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QFrame>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBEditMonnaieCalc;
class TKWETable;

// The two plans of a fixed-asset account; the name builds the column names ("PCI_ECO_MODE").
enum class TTypeImmo { ECO, FIS };

// The coefficient of the declining-balance mode for a duration in years at a reference date: by
// the date and the duration (0 beyond 99 years), plus 0.5 from 04/12/2008 to 31/12/2009 (the
// boundaries at midnight); 0 for the modes "L", "M" and "N", any other text keeps it.
Currency CoefficientDegressif(const QString& Mode, TDateTime DateReference, Currency Duree);
// The yearly rate in percent: 100 / duration ("L"), times the coefficient ("D"), 0 for any other
// letter; a duration of 0 counts as 1; at most 100.
double TauxAmortissement(QChar Mode, double Duree, Currency Coefficient);
// The same as an amount with four decimals (ties to even).
Currency TauxAmortissementMonnaie(QChar Mode, Currency Duree, Currency Coefficient);

class TFrameParamCompteImmo : public QFrame {
    Q_OBJECT
public:
    // Opens PARAM_COMPTE_IMMO of the dossier base (when the dossier has it).
    explicit TFrameParamCompteImmo(QWidget* parent = nullptr);
    ~TFrameParamCompteImmo() override;

    const QString& CompteCodeParamImmo() const { return FCompteCodeParamImmo; }
    // Positions the frame on the account's row, creating it when absent, and shows it.
    void SetCompteCodeParamImmo(const QString& Code);
    // Posts the pending row (the account's save); Annuler drops it.
    void Valider();
    void Annuler();
    // The duration typed for a side: its duration, coefficient and rate columns (nothing for 0
    // years and 0 months).
    void AppliquerDuree(int Annee, int Mois, TTypeImmo Cote);
    void DupliquerVersFiscal();
    TKWETable* TablePCI() const { return FTablePCI.get(); }

    // The date and time the coefficients are computed for (now, unless a caller fixes it).
    std::function<TDateTime()> Maintenant;

    // Controls of each side (component names end with Eco or Fis).
    struct TCote {
        QGroupBox* Groupe = nullptr;
        QGroupBox* GroupBoxMode = nullptr;
        std::array<QRadioButton*, 4> Modes{};   // "L", "D", "M", "N"
        QStackedWidget* Pages = nullptr;
        QGroupBox* GroupBoxDuree = nullptr;
        QLineEdit* EditAnnee = nullptr;
        QLineEdit* EditMois = nullptr;
        QLabel* LabelTaux = nullptr;
        TDBEdit* DBEditTaux = nullptr;
        QToolButton* BtnTx = nullptr;
        QLabel* LabelCoeff = nullptr;
        TDBEdit* DBEditCoeff = nullptr;
        TDBComboBox* DBComboBoxUO = nullptr;
        TDBEditMonnaieCalc* DBEditTotalUO = nullptr;
    };
    TCote& Cote(TTypeImmo C) { return FCotes[size_t(C)]; }
    QPushButton* BtnDupliquerVersFiscal = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConstruireCote(TTypeImmo C, QWidget* Parent, int X);
    // The mode chosen by the user: the controls that apply, then (straight-line and declining)
    // the coefficient and the rate for the stored duration.
    void ChangerMode(TTypeImmo C, int Index);
    // The controls that apply to the side's stored mode, without writing anything.
    void AfficherMode(TTypeImmo C);
    void AfficherDuree(TTypeImmo C);
    void DureeSaisie(TTypeImmo C);
    QString Colonne(TTypeImmo C, const char* Quoi) const;

    std::array<TCote, 2> FCotes;
    std::unique_ptr<TKWETable> FTablePCI;
    std::unique_ptr<TDataSource> FDataSourcePCI;
    QString FCompteCodeParamImmo;
};
