// The section picker of a dossier whose analytic levels are independent lists: a modal window
// with one grid of sections and one code field per level. TRechSectionAnaNonHierarchique drives
// it as TRechSectionAna drives the hierarchical picker. Main thread only; query errors propagate.
#pragma once
#include "forms/U_FicheBDD.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TDataSource;
class TEditListe;
class TKWETable;

class TFormRechSectionAnaNonHierarchique : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormRechSectionAnaNonHierarchique(QWidget* parent = nullptr);
    ~TFormRechSectionAnaNonHierarchique() override;

    // Stores the trimmed preset chain, the database (blank: "DB_D_COMPTA") and whether every
    // level must be filled, loads the grids, then shows the window modally; true for OK.
    bool AfficherFeuille(const QString& Niveau1, const QString& Niveau2, const QString& Niveau3, bool SelectDetail,
                         const QString& NomDataBase);
    // Fills the grid of one level (1 to 3) from its table.
    void ChargementAdvColumnGrid(int Niveau);
    // Selects the grid row of the level's preset code (none when it is not listed).
    void AffichageAdvColumnGrid(int Niveau);
    // What a click in a level grid does: positions the level's table on the code of the selected
    // row; EGestion "Compte \"%s\" non trouvé !" when the code is no longer in the table.
    void ChoisirLigneGrille(int Niveau);

    QString DatabaseName() const;
    void SetDatabaseName(const QString& Valeur);

    QString N1, N2, N3;
    int NbNiveauAna = 0;

    TEditListe* EditListeN1 = nullptr;
    TEditListe* EditListeN2 = nullptr;
    TEditListe* EditListeN3 = nullptr;
    QLabel* LabelN1 = nullptr;
    QLabel* LabelN2 = nullptr;
    QLabel* LabelN3 = nullptr;
    QPushButton* BitBtnEffacer = nullptr;
    QGroupBox* GroupBoxNiv1 = nullptr;
    QGroupBox* GroupBoxNiv2 = nullptr;
    QGroupBox* GroupBoxNiv3 = nullptr;
    QTableWidget* AdvColumnGridNiv1 = nullptr;
    QTableWidget* AdvColumnGridNiv2 = nullptr;
    QTableWidget* AdvColumnGridNiv3 = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
    // Owned by a child of the window, so that they outlive the base window's closing of its tables.
    TKWETable *TableSECTION_ANA = nullptr, *TableN1 = nullptr, *TableN2 = nullptr, *TableN3 = nullptr;
    TDataSource *DataSourceN1 = nullptr, *DataSourceN2 = nullptr, *DataSourceN3 = nullptr;

protected:
    void DoShow() override;

private:
    // "Le niveau d'analytique n'est pas correct." outside 1 to 3.
    TKWETable& TableNiveau(int Niveau) const;
    QTableWidget* GrilleNiveau(int Niveau) const;
    TEditListe* EditNiveau(int Niveau) const;
    QGroupBox* GroupeNiveau(int Niveau) const;
    QLabel* LabelNiveau(int Niveau) const;
    const QString& PresetNiveau(int Niveau) const;
    void SurSaisieNiveau(int Niveau);
    void SurDeplacementTable(int Niveau);
    void Valider();
    void Effacer();

    bool FDetail = false;
    bool FSansChange = false;
};

class TRechSectionAnaNonHierarchique : public QObject {
    Q_OBJECT
public:
    explicit TRechSectionAnaNonHierarchique(QObject* AOwner = nullptr);
    ~TRechSectionAnaNonHierarchique() override;

    // Builds, shows and frees the window; the chosen chain comes back into N1, N2, N3 (the
    // presets are kept when the user cancels). True when the window closed with OK.
    bool Executer();

    QString N1, N2, N3;
    // Logical database holding the sections; empty means "DB_D_COMPTA".
    QString DatabaseName;
    // Every level must be filled.
    bool Detail = false;
};
