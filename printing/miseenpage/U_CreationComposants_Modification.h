// The entry window of a state: the editable fields of a layout (merge fields at the levels
// "modifiable" and "interactive") are filled in through the entry selector, the formulas are
// recomputed, and on closing the user is asked whether to keep the changes. ValiderModifications
// is supplied by the window built on it.
#pragma once
#include "printing/miseenpage/U_CreationComposants_Fenetre.h"
#include "printing/miseenpage/U_CreationComposants_Saisie.h"

#include <QPointer>
#include <functional>

enum TFermeOp { foValider, foDemander, foJamaisValider };
enum TDirection { dAucune, dSuivant, dPrecedent };

class TCModification : public TCFenetre {
    Q_OBJECT
public:
    explicit TCModification(QWidget* AOwner = nullptr);
    ~TCModification() override;

    TFermeOp FermeOp = foDemander;
    TDirection Direction() const { return FDirection; }
    // A band of the sheet was marked modified.
    bool EtatModifie();
    bool Enregistre() const { return FEnregistre; }
    TListeComposants& ListeRubriques() { return FListeRubriques; }
    TListeComposants& ListeCalcul() { return FListeCalcul; }
    TListeComposants& ListeCalculDynas() { return FListeCalculDynas; }
    TCCase* Selecteur() const { return FSelecteur; }

    std::function<void(TCModification* Feuille)> SurRafraichissement;
    std::function<void(TCCase* Selecteur)> SurCaseDblClick;
    std::function<void(TCCase* Selecteur, QChar& Key)> SurCaseKeyPress;
    std::function<void(TCCase* Selecteur, int& Key, Qt::KeyboardModifiers Shift)> SurCaseKeyDown;
    std::function<void(TCCase* Selecteur, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>
        SurCaseMouseDown;
    std::function<void()> SurFormShow;
    std::function<void(TCModification* Feuille, TCloseAction& Action)> SurFormClose;
    std::function<void(TCModification* Feuille, TCRubrique* Composant)> SurAffilierRubrique;
    TCEditEvnt SurCaseValider;
    TCEditHintEvnt SurEditHint;
    std::function<void(TCBouton* Composant)> SurClickBoutons;

    // After loading: zoom to the window's width, lists sorted out, selection on the first
    // modifiable field (else the first interactive one).
    virtual void Initialisation();
    void LancerCalculs();
    // Codes may be written with their brackets ("[TOTAL]").
    double ValeurDecimalRubrique(QString CodeRub);
    void EnDecimalRubrique(QString CodeRub, double ValeurRub, bool Ajout);
    void EnChaineRubrique(QString CodeRub, const QString& ValeurRub);

    void AffilierComposant(std::shared_ptr<TCComposant> Composant) override;
    void RecupererSurFeuille(const QString& NomFichierPhysique) override;
    void ChangerSelection(TCComposant* CC, bool Multi) override;
    void MAJTitre() override;
    // A button of the layout was clicked.
    void CliquerBouton(TCBouton* Bouton);
    // Height of band 1 after the first fitting (the zoom reference).
    int HauteurModif() const { return FHauteurModif; }

protected:
    virtual void ValiderModifications() = 0;
    void CreationComposantMouseDown(TCComposant* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                    QPoint P) override;
    void BandeMouseDown(TCBande*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) override {}
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QChar& Key) override;
    void FormShortCut(int Key, Qt::KeyboardModifiers Shift) override;
    void TouchesSimples(int& Key, Qt::KeyboardModifiers Shift) override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
    void MAJVue() override;

private:
    void ClasserListes();
    // Fields of ListeRubriques whose code is CodeRub without brackets.
    std::vector<TCRubrique*> Rubriques(QString CodeRub);

    TDirection FDirection = dAucune;
    bool FEnregistre = false;
    TListeComposants FListeRubriques;
    TListeComposants FListeCalcul;
    TListeComposants FListeCalculDynas;
    QPointer<TCCase> FSelecteur;
    int FHauteurModif = 0;
};
