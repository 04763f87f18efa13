// The window "Affectation compte de stock": the dossier's purchase accounts (60 but not 603) with
// the stock accounts each is already assigned to; the ticked ones are assigned to one stock
// account, and the differences written to COMPTE_STOCK on confirmation (one transaction, the
// removals by blocks of 150 accounts). The display filter is evaluated in code, so a typed search
// is only ever compared as text.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TAttente;
class TChoixEnreg;
class TDBGrid;
class TKWEMemTable;

class TFormAffectationCompteStock : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormAffectationCompteStock(QWidget* parent = nullptr);
    ~TFormAffectationCompteStock() override;

    // Loads the purchase accounts for the stock account CptCode and shows the window modally;
    // warns "Aucun compte disponible pour l'affectation" instead when there is none.
    void AfficherFeuille(const QString& CptCode);

    QString CompteStock;
    TKWEMemTable& kbmMemTableAffectCompte() { return *FAffectCompte; }
    TDBGrid* DBGridCompte() const { return FGrille; }
    QCheckBox* CheckBoxCoches() const { return FCoches; }
    QCheckBox* CheckBoxAffectes() const { return FAffectes; }
    QLineEdit* EditRacine() const { return FRacine; }

    // Loads the accounts (false when there is none).
    bool Charger(const QString& CptCode);
    void Filtrer();
    // Toggles CPT_SELECT of the selected rows (or of the current row when none is selected).
    void Cocher();
    // Writes the additions and the removals; the number of statements run.
    int Valider();

    // The most accounts one removal statement names.
    static constexpr int KComptesParSuppression = 150;

private:
    void Chercher();
    // Widens "Intitulé" into the room "Affectation" leaves, from the widest texts loaded.
    void AjusterColonnes(int LargeurIntitule, int LargeurAffectation);

    std::unique_ptr<TKWEMemTable> FAffectCompte;
    // Purchase account -> its stock accounts, in the order read (the copy of COMPTE_STOCK).
    QHash<QString, QStringList> FCompteStock;
    TDataSource FDataSource;
    std::unique_ptr<TChoixEnreg> FChoix;
    TAttente* FAttenteChargement = nullptr;
    TAttente* FAttenteValidation = nullptr;
    QGroupBox* FGroupe = nullptr;
    TDBGrid* FGrille = nullptr;
    QCheckBox* FCoches = nullptr;
    QCheckBox* FAffectes = nullptr;
    QLineEdit* FRacine = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FAnnuler = nullptr;
    QPushButton* FChercher = nullptr;
};
