// The window "Multi hors-taxe pour la saisie comptable": the net accounts used with one gross
// account, with their share of the uses, in the automatic (frequency) or manual order; rows are
// moved, added (manual mode), removed, or the whole list emptied. The chosen mode is read by the
// caller afterwards (CptHtAuto); account codes reach every statement as bound parameters.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QHash>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QGroupBox;
class TChoixEnreg;
class TDBGrid;
class TKWEQuery;

class TFormAutreCompteHT : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormAutreCompteHT(QWidget* parent = nullptr);
    ~TFormAutreCompteHT() override;

    // Fills the window for the gross account Compte and shows it modally.
    void AfficherFeuille(const QString& Compte, const QString& Libelle, bool Auto);
    // True when the frequency order (first radio item) is chosen.
    bool CptHtAuto() const;

    int SommeFrequence = 0;
    // Net account -> its label.
    QHash<QString, QString> LstIntitule;
    // The rows of the gross account in the mode's order, with the calculated Pourcentage and CPT_LIB.
    TKWEQuery& TableAutreCompteHT() { return *FTableAutreCompteHT; }
    TDBGrid* DBGridAutreCompteHT() const { return FGrille; }
    // The chooser of "Ajouter un compte HT" (its query: the accounts of classes 6 and 7).
    TChoixEnreg& ChoixEnregCompteHT() { return *FChoix; }

    // Swaps the current row with the one above (Sens -1) or below (Sens 1), manual mode.
    void Deplacer(int Sens);
    void Ajouter();
    void SupprimerCompte();
    void Reinitialiser();

private:
    void OuvrirTable(const QString& CompteSelectionne = QString());
    void MAJBoutons();
    void ChangerMode();
    void CalculerChamps();

    QString FCompte;
    bool FModeOuvert = true;
    std::unique_ptr<TKWEQuery> FTableAutreCompteHT;
    std::unique_ptr<TKWEQuery> FQueryCOMPTE_HT;
    TDataSource FDataSource;
    TDataSource FDataSourceChoix;
    std::unique_ptr<TChoixEnreg> FChoix;
    QLabel* FLabelCompte = nullptr;
    QLabel* FLabelLibelle = nullptr;
    QGroupBox* FRadioGroup = nullptr;
    QRadioButton* FRadioAuto = nullptr;
    QRadioButton* FRadioManuel = nullptr;
    TDBGrid* FGrille = nullptr;
    QPushButton* FHaut = nullptr;
    QPushButton* FBas = nullptr;
    QPushButton* FSupprimer = nullptr;
    QPushButton* FAjouter = nullptr;
    QPushButton* FFermer = nullptr;
    QPushButton* FReinitialiser = nullptr;
    QLabel* FAide = nullptr;
    bool FClicDetache = false;
};

// Empties the net accounts of a gross account on the dossier's online copy.
void SupprimerAutresComptesHTWeb(const QString& Compte);
