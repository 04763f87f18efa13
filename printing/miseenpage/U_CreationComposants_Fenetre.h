// The report sheet: a window showing a layout's bands and components in scrollable page
// coordinates (the page 20 pixels from the corner), at a zoom. It loads and saves layout files
// (zipped on demand, with the field index), and moves between fields with Tab (reading order)
// and the arrow keys (nearest field in the key's direction). The entry window of a state derives
// from it (U_CreationComposants_Modification).
#pragma once
#include "platform/ui/Form.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include <QWidget>
#include <memory>
#include <vector>

class QScrollArea;
class TCFenetre;

// The drawing surface of a sheet: paints the bands and their components at the window's zoom and
// hands mouse and keys to the window.
class TCFeuilleVue : public QWidget {
    Q_OBJECT
public:
    explicit TCFeuilleVue(TCFenetre& Fenetre);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Tab reaches the window's key handling.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TCFenetre& FFenetre;
};

class TCFenetre : public TForm {
    Q_OBJECT
public:
    explicit TCFenetre(QWidget* AOwner = nullptr);
    ~TCFenetre() override;

    QString NomFichier() const { return FNomFichier; }
    // Stored in capitals; the title follows.
    void SetNomFichier(const QString& Valeur);
    TEnregHeader Informations;
    TCBande* BandeActive() const { return FBandeActive; }
    void SetBandeActive(TCBande* Valeur);
    TListeBandes& FondDePage() { return FFondDePage; }
    bool CompresserCDE = false;
    bool Indexer = false;
    int TailleGrille() const { return Informations._TailleGrille; }
    // 0 to 65535.
    virtual void SetTailleGrille(int Valeur);
    uint8_t Orientation() const { return Informations._Orientation; }
    void SetOrientation(uint8_t Valeur) { Informations._Orientation = Valeur; }
    // The sheet holds exactly one band (a page-background layout).
    bool FDP() const { return FFondDePage.NbComposants() == 1; }

    // Next component of Liste at level Niveau in reading order (rows within 5 pixels), wrapping
    // round; it becomes the selection. nullptr when none qualifies.
    TCComposant* FocaliserAvecTabulation(TCComposant* Courant, TListeComposants& Liste, TNiveauTab Niveau,
                                         bool Shift);
    // Nearest component of Liste in the direction of an arrow key (Qt::Key_Left .. Qt::Key_Down);
    // it becomes the selection.
    TCComposant* FocaliserComposant(TCComposant* Courant, TListeComposants& Liste, int Key);
    // Scrolls so that the sheet point (X, Y) is in view.
    virtual void ScrollingXY(int X, int Y);
    virtual void MAJTitre();
    virtual void ChangerSelection(TCComposant* CC, bool Multi) = 0;
    // Places a component on the sheet (a band at the end of the page, any other component on its
    // band).
    virtual void AffilierComposant(std::shared_ptr<TCComposant> Composant);
    virtual TCComposant* CreerComposantSurFeuille(int X, int Y, TTypeEnreg TypeEnreg);
    // The saving order: each band (with Bandes) and its components, then every formula, then
    // every chart.
    void ClasserComposants(TListeComposants& Liste, bool Bandes);
    void RecalculerYComposants(int Y, int Pas);
    virtual void RecupererSurFeuille(const QString& NomFichierPhysique);
    // EMoteurImpression ceEcritureImpossible when the file cannot be written,
    // ceCompressionImpossible when it cannot be zipped; the previous file stays in both cases.
    virtual void EnregistrerFeuille(const QString& NomFichierPhysique);
    void FeuilleVierge();

    // The view: zoom factor, sheet to view coordinates, the component under a view point.
    double Echelle() const { return FEchelle; }
    void SetEchelle(double Valeur);
    QRect VersEcran(const TRectangle& R) const;
    TCFeuilleVue* Vue() const { return FVue; }
    QScrollArea* Defilement() const { return FDefilement; }
    TCComposant* ComposantEn(const QPoint& PointVue) const;
    // A key from the sheet: the shortcut step, then FormKeyDown and FormKeyPress.
    void TraiterTouche(QKeyEvent* e);
    // The key-down handling alone (an edit passes Up and Down on).
    void TraiterToucheBas(int Key, Qt::KeyboardModifiers Shift);

protected:
    virtual void TouchesCtrl(int& Key, Qt::KeyboardModifiers Shift);
    virtual void TouchesShift(int& Key, Qt::KeyboardModifiers Shift);
    virtual void TouchesAlt(int& Key, Qt::KeyboardModifiers Shift);
    virtual void TouchesSimples(int& Key, Qt::KeyboardModifiers Shift);
    virtual void BandeMouseDown(TCBande* Bande, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint P);
    virtual void BandeMouseUp(TCBande*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {}
    virtual void CreationComposantMouseDown(TCComposant* Sender, Qt::MouseButton Button,
                                            Qt::KeyboardModifiers Shift, QPoint P);
    virtual void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void FormKeyPress(QChar&) {}
    virtual void FormShortCut(int, Qt::KeyboardModifiers) {}
    virtual void FormActivate() {}
    virtual void FormShow() {}
    virtual void FormClose(TCloseAction&) {}
    virtual void FondDePageMouseMove(TCComposant*, QPoint) {}
    // Sizes the view to the bands and repaints; moves the cells with the zoom.
    virtual void MAJVue();

    void DoShow() override;
    void DoActivate() override;
    void DoClose(TCloseAction& Action) override;

private:
    friend class TCFeuilleVue;
    QString FNomFichier;
    TCBande* FBandeActive = nullptr;
    TListeBandes FFondDePage;
    // Components placed while the sheet has no band.
    std::vector<std::shared_ptr<TCComposant>> FSansBande;
    double FEchelle = 1.0;
    TCFeuilleVue* FVue = nullptr;
    QScrollArea* FDefilement = nullptr;
};
