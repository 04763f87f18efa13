// The lowest base form: every form is laid out for a density of 96 pixels per inch and is scaled,
// before it is shown, to the application zoom (ObtenirZoomEnCours, supplied by TKWEForm) times
// the density of its screen. Scaling goes through TForm::ScaleBy (fonts and geometry).
#pragma once
#include "platform/ui/Form.h"

class QScreen;

class TKWEFormAbstraite : public TForm {
    Q_OBJECT
public:
    explicit TKWEFormAbstraite(QWidget* parent = nullptr);
    ~TKWEFormAbstraite() override;

    // The density, in dots per inch at a 96 dpi screen, of the current zoom step.
    virtual double ObtenirZoomEnCours() const = 0;
    // ObtenirZoomEnCours × the screen's pixels per inch / 96 / 100 (0.96 for the first step on a
    // 96 dpi screen, 1.06 for the second).
    double RecupererZoom() const;

    // Scales the form for the density NewPPI: to ObtenirZoomEnCours × NewPPI / 96, rounded, from
    // the density it is currently drawn at.
    virtual void ScaleForPPI(int NewPPI);
    // The density the form is currently drawn at (96 until it is first scaled).
    int PixelsPerInch() const { return FPixelsPerInch; }
    // The logical density of the form's screen, rounded (96 without a screen).
    int DensiteEcran() const;

    void setVisible(bool visible) override;

private:
    void SurChangementEcran(QScreen* ecran);

    int FPixelsPerInch = 96;
    bool FSuiviEcran = false;
};
