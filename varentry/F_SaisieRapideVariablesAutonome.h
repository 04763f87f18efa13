// The quick-entry window of payroll variables, the program's main window: picks the work file
// beside the program, loads it, shows the employees on the left and their variable columns on the
// right (two grids on one data source, following the same row), lets the user type amounts with
// the amount editor laid over the cell, edit labels, duplicate a value or apply a variation to a
// whole column, print the entry, and on "Valider" writes the file back and may mail it.
#pragma once
#include "forms/U_FicheBDD.h"
#include "platform/rtl/Currency.h"
#include "varentry/U_FichierTravail.h"

#include <QSet>
#include <memory>

class QAction;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QSplitter;
class TColumn;
class TDataSource;
class TEditMonnaie;
class TKWEMemTable;
class TFormSaisieVariationAppliqueAutonome;
class TFormSaisieRapideLibPiedBulletinAutonome;
class TFormEditionSaisieRapideVariableAutonome;
class TVerrouFichierTravail;
namespace U_FicheBDD {
class TDBGrid;
}

class TFormSaisieRapideVariablesAutonome : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormSaisieRapideVariablesAutonome(QWidget* parent = nullptr);
    ~TFormSaisieRapideVariablesAutonome() override;

    // The dialogs and the printout, created at start-up beside this window (not owned).
    void DefinirFiches(TFormSaisieVariationAppliqueAutonome* Variation,
                       TFormSaisieRapideLibPiedBulletinAutonome* LibPiedBulletin,
                       TFormEditionSaisieRapideVariableAutonome* Edition);

    // Folder searched for work files ("*.csv"): the executable's folder unless set.
    QString RepertoireFichiers;
    QString FichierTravail;

    bool ChoisirFichierTravail();
    bool ChargerFichierTravail(const QString& Fichier) { return FTravail->ChargerFichierTravail(Fichier); }
    bool EnregistrerFichierTravail(const QString& Fichier) { return FTravail->EnregistrerFichierTravail(Fichier); }
    void AfficherGrilleVariables();
    void AfficherInfosCellule();
    // Same row heights and same first row shown in the employees and the variables grids.
    void AlignerGrilles();

    // Column operations, as the popup menu runs them on the selected column.
    void DupliquerValeur();
    void AppliquerVariation();
    void Imprimer();

    TKWEMemTable& kbmMemTableSR() const { return *FTable; }
    TFichierTravail& Travail() const { return *FTravail; }
    bool ModeEtab() const { return FTravail->ModeEtab; }
    int NbColonne() const { return FTravail->NbColonne; }
    // The variable column shown by a field (nullptr for a fixed field).
    const TColonneVariable* ColonneVariable(const QString& NomChamp) const;
    // The variable column selected in DBGridVariables (nullptr when none).
    const TColonneVariable* ColonneSelectionnee() const;

    // The new amount of a variation: an amount added exactly, or a percentage of the amount
    // rounded to 1/10000, ties to even.
    static Currency Varier(Currency Montant, int TypeVariation, Currency Valeur);
    // What an amount cell shows of a formatted amount in Largeur pixels: the whole text, in the
    // font made smaller (down to 6 points) when needed; else its start, sign included, and "…".
    static QString TexteAffichableMontant(const QString& Texte, QFont& Police, int Largeur);

    // The work file is held by another program, or may not be written (a read-only file or
    // disk): it is shown, printed, never written.
    bool LectureSeule() const { return FLectureSeule; }
    // Said when the file chosen is held by another program (Detenteur: its user, empty when
    // unknown).
    static QString MessageFichierDetenu(const QString& Fichier, const QString& Detenteur);
    // Said when the file chosen may not be written (Erreur: EROFS for a read-only disk, else a
    // read-only file or no right to it).
    static QString MessageFichierLectureSeule(const QString& Fichier, int Erreur);
    // Said when an amount is typed in a cell that shows a text sent with the file.
    static QString MessageCelluleTexte(const QString& Texte);
    // Said after "Valider" with "Envoi par mail" ticked when the written file Fichier could not be
    // handed to a mail program (Cause: why, in the user's words).
    static QString MessageMailNonTransmis(const QString& Fichier, const QString& Cause);

protected:
    void DoShow() override;
    void DoHide() override;
    // Minimising and restoring the window (the window system's hide and show) is no new opening:
    // the file is neither chosen nor read again, and stays held.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool DoCloseQuery() override;

private:
    void ConstruireFenetre();
    void ConstruireColonnesActivites();
    void AjouterChampDBGrid(const TColonneVariable& Colonne);
    void TrierActivites(const QString& NomChamp);
    void DessinerCelluleVariable(QPainter& Canvas, const QRect& Rect, TColumn& Colonne, unsigned Etat);
    // The whole amount of the cell at a position of the variables grid's cells when it is too
    // wide to show whole in its cell; empty otherwise.
    QString TexteMontantCache(const QPoint& Position) const;
    void ToucheBasGrilleVariables(int& Key, Qt::KeyboardModifiers Shift);
    void ToucheGrilleVariables(QChar& Key);
    void EditerLibelleCourant();
    void PreparerEditMonnaie(const TColonneVariable& Colonne);
    void PositionnerEditMonnaie();
    void DemarrerSaisieMontant(const QString& Debut);
    bool ToucheEditMonnaie(int Touche, Qt::KeyboardModifiers Shift = Qt::NoModifier);
    void FiltrerToucheEditeurGrille(const TColonneVariable& Colonne, QChar& Key);
    // Ctrl+D and Ctrl+P where an editor has the focus: what the popup menu's entry does.
    void LancerCommandeColonne(bool Dupliquer);
    // A cell of an amount column showing a text sent with the file ("$G$", "$L$") takes no
    // amount: true, and said, when the current row's cell holds one.
    bool RefuserSaisieTexte(const TColonneVariable& Colonne);
    void FermerEditMonnaie(bool RendreFocus);
    void EditerLibelle(const TColonneVariable& Colonne);
    void CopierVersLigneSuivante();
    void ViderColonnes();
    void Valider();
    // Takes the work file before it is read; when another program holds it, says so and
    // shows it read-only.
    void PrendreFichierTravail();
    void AppliquerLectureSeule();

    std::unique_ptr<TKWEMemTable> FTable;
    std::unique_ptr<TDataSource> DataSourceTMPSR;
    std::unique_ptr<TFichierTravail> FTravail;
    std::unique_ptr<TVerrouFichierTravail> FVerrou;
    bool FLectureSeule = false;

    QSplitter* Separateur = nullptr;
    QFrame* PanelGauche = nullptr;
    U_FicheBDD::TDBGrid* DBGridActivites = nullptr;
    U_FicheBDD::TDBGrid* DBGridVariables = nullptr;
    TEditMonnaie* EditMonnaieSaisi = nullptr;
    QMenu* PopupMenuSR = nullptr;
    QAction* FActionDupliquer = nullptr;
    QAction* FActionVariation = nullptr;
    QLabel* LabelPlanPaie = nullptr;
    QLabel* LabelDateDebAct = nullptr;
    QLabel* LabelLibelleVar = nullptr;
    QLabel* LabelElt = nullptr;
    QPushButton* BitBtnValider = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
    QPushButton* BitBtnImpresSaisie = nullptr;
    QCheckBox* CheckBoxEnvoiParMail = nullptr;
    QFileDialog* OpenDialogImport = nullptr;   // made by DialogueImport when first needed
    QFileDialog& DialogueImport();

    TFormSaisieVariationAppliqueAutonome* FVariation = nullptr;
    TFormSaisieRapideLibPiedBulletinAutonome* FLibPiedBulletin = nullptr;
    TFormEditionSaisieRapideVariableAutonome* FEdition = nullptr;

    // Fields of the employees grid in bold (the sort of the list).
    QSet<QString> FChampsGras;
    bool FFermetureEditeur = false;
};
