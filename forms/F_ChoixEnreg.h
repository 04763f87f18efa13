// The record chooser: TChoixEnreg opens TFormChoixEnreg over a caller's data source. The user
// types the beginning of a code (incremental search on the sort column), sorts by clicking a
// column title (the sorted title is bold and ends with ">"), or switches to an advanced mode that
// keeps the rows whose sort column holds every word of a filter, compared without case and French
// accents. OK positions the caller's dataset on the chosen record; cancelling puts it back.
// Sorting works on an in-memory copy with one index per visible sortable field.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/db/DB.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDBGrid;
class TColumn;
namespace U_FicheBDD {
class TDBGrid;
}

// Lower-case accented French letters lose their accent (à â ç é è ê ë ï î ù û ô); other
// characters are kept. Meant for lower-cased text.
QString SupprimerAccents(const QString& S);

class TFormChoixEnreg : public TFicheBDD {
    Q_OBJECT
    Q_PROPERTY(bool PremierEnreg READ PremierEnreg WRITE SetPremierEnreg)
    Q_PROPERTY(bool Dimensionnable READ Dimensionnable WRITE SetDimensionnable)
    Q_PROPERTY(QString ChampRech READ ChampRech WRITE SetChampRech)
    Q_PROPERTY(QString ChampAffZoneDeSaisie READ ChampAffZoneDeSaisie WRITE SetChampAffZoneDeSaisie)
    Q_PROPERTY(QString ChampInfo READ ChampInfo WRITE SetChampInfo)
    Q_PROPERTY(bool TriColonne READ TriColonne WRITE SetTriColonne)
    Q_PROPERTY(int ColonneAvancee READ ColonneAvancee WRITE SetColonneAvancee)
    Q_PROPERTY(int ColonneDimensionnable READ ColonneDimensionnable WRITE SetColonneDimensionnable)
    Q_PROPERTY(QString CptSelect READ CptSelect WRITE SetCptSelect)
public:
    explicit TFormChoixEnreg(QWidget* parent = nullptr);
    ~TFormChoixEnreg() override;

    bool PremierEnreg() const { return FPremierEnreg; }
    void SetPremierEnreg(bool v) { FPremierEnreg = v; }
    bool Dimensionnable() const { return FDimensionnable; }
    // True: a sizeable border; false: a dialog border (the window keeps its current size).
    void SetDimensionnable(bool v);
    QString ChampRech() const { return FChampRech; }
    void SetChampRech(const QString& v) { FChampRech = v; }
    QString ChampAffZoneDeSaisie() const { return FChampAffZoneDeSaisie; }
    void SetChampAffZoneDeSaisie(const QString& v) { FChampAffZoneDeSaisie = v; }
    QString ChampInfo() const { return FChampInfo; }
    void SetChampInfo(const QString& v) { FChampInfo = v; }
    bool TriColonne() const { return FTriColonne; }
    void SetTriColonne(bool v) { FTriColonne = v; }
    int ColonneAvancee() const { return FColonneAvancee; }
    void SetColonneAvancee(int v) { FColonneAvancee = v; }
    int ColonneDimensionnable() const { return FColonneDim; }
    void SetColonneDimensionnable(int v) { FColonneDim = v; }
    // Registry section (under Software\MERIL-TASKA) keeping the mode and the filter text.
    void SetCleFenetre(const QString& v) { FCleFenetre = v; }
    QString CptSelect() const { return FCptSelect; }
    void SetCptSelect(const QString& v) { FCptSelect = v; }

    // Filters the caller's dataset itself (used when there is no sortable copy): its own filter
    // handler is kept and runs first, and is put back when the window closes.
    void FiltrerDataSetAppelant(TDataSet& DataSet);
    // Character case of the search edit.
    void SetCharCaseRecherche(TEditCharCase v) { FCharCase = v; }

    QGroupBox* GroupBoxNomChamp() const { return FGroupBox; }
    QLineEdit* EditIdent() const { return FEditIdent; }
    QPushButton* XPBitBtnAvance() const { return FBoutonAvance; }
    QWidget* PanelFiltre() const { return FPanelFiltre; }
    QPlainTextEdit* MemoFiltre() const { return FMemoFiltre; }
    QWidget* PanelResultat() const { return FPanelResultat; }
    TDBGrid* DBGrid() const { return FGrille; }
    QPushButton* BitBtnOK() const { return FOK; }
    QPushButton* BitBtnAnnuler() const { return FAnnuler; }
    TKWEMemTable& KbmMemTable() { return FKbmTable; }
    TDataSource& DataSourceKbmTable() { return FDataSourceKbm; }
    // 1 simple, 0 advanced.
    int Mode() const;
    // Index of the sort column.
    int ColonneTri() const { return FColonneTri; }

protected:
    void DoShow() override;
    void DoHide() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDataSet* DataSetGrille() const;
    TField* ChampRecherche() const;
    TField* ChampFiltre() const;
    void Charger();
    void ChoisirColonneTri(int Colonne);
    void AppliquerMode(int Mode);
    void Rechercher();
    void FiltrerEnregistrement(TDataSet& DataSet, bool& Accept);
    void RafraichirFiltre();
    void ClicCellule();
    void MontrerInfo(const QPoint& Global);
    void Valider();
    void DessinerCellule(QPainter& canvas, const QRect& rect, int dataCol, TColumn& column, unsigned state);
    void DimensionnerColonne();
    bool ToucheRecherche(QChar& c);
    void MettreAJourOK();

    QGroupBox* FGroupBox = nullptr;            // Qt parent: this
    QLineEdit* FEditIdent = nullptr;
    QPushButton* FBoutonAvance = nullptr;
    QWidget* FPanelFiltre = nullptr;
    QPlainTextEdit* FMemoFiltre = nullptr;
    QWidget* FPanelResultat = nullptr;
    TDBGrid* FGrille = nullptr;                // the data-window grid below, as the platform grid
    U_FicheBDD::TDBGrid* FGrilleFiche = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FAnnuler = nullptr;
    TKWEMemTable FKbmTable;
    TDataSource FDataSourceKbm;

    QString FChampRech;
    QString FChampInfo;
    QString FChampAffZoneDeSaisie;
    QString FCleFenetre;
    QString FCptSelect;
    bool FPremierEnreg = true;
    bool FTriColonne = true;
    bool FDimensionnable = false;
    int FColonneAvancee = 1;
    int FColonneDim = -1;

    QString CleOrg;
    TDataSet* DataSetOrg = nullptr;
    TBookmark Signet = NoBookmark;
    bool FSignetPris = false;
    TFilterRecordEvent FormFilterOrigine;
    bool FFiltreAppelant = false;
    bool FDejaPasse = false;
    int FColonneTri = 0;
    TEditCharCase FCharCase = ecNormal;
};

class TChoixEnreg : public QObject {
    Q_OBJECT
public:
    using TFabriqueFenetre = std::function<std::unique_ptr<TFormChoixEnreg>()>;

    explicit TChoixEnreg(QObject* AOwner = nullptr);
    ~TChoixEnreg() override;

    // The window to open (TFormChoixEnreg by default) and extra window settings as name=value
    // lines (names of the window's properties; others are skipped).
    void AffecterFormClass(TFabriqueFenetre FormClass, const QStringList& ValeursProps);
    // Opens the chooser modally; true when the user confirmed with OK.
    bool Executer();

    TDataSource* DataSource = nullptr;
    QString Titre = QStringLiteral("Sélection");
    QString NomChamp;
    QString ChampRech;
    QString ChampAffZoneDeSaisie;
    QString ChampInfo;
    TEditCharCase Majuscule = ecNormal;
    int NbCar = 0;
    bool TitreGrille = true;
    QChar PremierCar = QLatin1Char(' ');
    bool PremierEnreg = true;
    bool TriColonne = true;
    int ColonneAvancee = 1;
    int ColonneDimensionnable = -1;
    bool Dimensionnable = false;
    QString CleFenetre;
    QString CptSelect;

private:
    TFabriqueFenetre FFormClass;
    QStringList FValeursProps;
};
