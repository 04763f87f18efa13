// "Détail connexions": the users connected to the common base "DB_C_COMMUN", one row per row of
// its table UTILISATEUR (key: workstation, "@", Windows login), with their count. Reached from the
// about box, and in base-update mode it explains why a structure update of a shared base could
// not run (the users of that base's program are listed). Clicking a title sorts on its column.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DataSource.h"

#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class TKWEQuery;
namespace U_FicheBDD {
class TDBGrid;
}

class TFormAProposDetailsConnexions : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormAProposDetailsConnexions(QWidget* parent = nullptr);
    ~TFormAProposDetailsConnexions() override;

    // The base whose update was refused (empty by default).
    const QString& NomBase() const { return FNomBase; }
    void SetNomBase(const QString& Valeur) { FNomBase = Valeur; }
    // Base-update mode (false by default).
    bool ModeMajBase() const { return FModeMajBase; }
    void SetModeMajBase(bool Valeur) { FModeMajBase = Valeur; }

    TKWEQuery& QueryUTILISATEUR() const { return *FQuery; }
    U_FicheBDD::TDBGrid* DBGridDetailsConnexions() const { return FGrille; }
    QLabel* StaticTextNbrUtilisateurs() const { return FNombre; }
    QFrame* PanelHaut() const { return FPanelHaut; }
    QLabel* LabelMaj1() const { return FLabelMaj1; }
    QLabel* LabelMaj3() const { return FLabelMaj3; }
    QPushButton* BitBtnRafraichir() const { return FRafraichir; }
    QPushButton* BitBtnFermer() const { return FFermer; }

    // The filter of the rows: none outside base-update mode and for "C_COMMUN", the payroll
    // program's users for a "C_PAIE..." base, the accounting program's for any other.
    static QString ClauseFiltre(bool ModeMajBase, const QString& NomBase);
    // The programs named in base-update mode, followed by " - Liaison Excel".
    static QString LibelleApplications(const QString& NomBase);
    // The order clause of a title click on column 0 to 3.
    static QString ClauseTri(int Colonne);

    // Refreshes the list and the count ("&Rafraichir").
    void Rafraichir();
    // Sorts on the column (0 to 3) as a click on its title does.
    void TrierSurColonne(int Colonne);

protected:
    void DoShow() override;
    void DoHide() override;

private:
    void OuvrirRequete();
    void AfficherNombre();
    void CalculerChamps();

    QString FNomBase;
    bool FModeMajBase = false;
    QString FOrdre;
    std::unique_ptr<TKWEQuery> FQuery;
    TDataSource FDataSource;
    U_FicheBDD::TDBGrid* FGrille = nullptr;
    QLabel* FNombre = nullptr;
    QFrame* FPanelHaut = nullptr;
    QLabel* FLabelMaj1 = nullptr;
    QLabel* FLabelMaj2 = nullptr;
    QLabel* FLabelMaj3 = nullptr;
    QPushButton* FRafraichir = nullptr;
    QPushButton* FFermer = nullptr;
};
