// The application zoom: four steps from 100 % to 125 %, the current one kept per user in the
// registry ("ZoomAppli" under Software\MERIL-TASKA\Global), and TKWEForm, the base form that
// takes its zoom from there. Every form reads the zoom when it is shown.
#pragma once
#include "forms/u_KWEFormAbstraite.h"

#include <QString>
#include <array>

struct TValeurZoom {
    int Valeur;      // density, in dots per inch at a 96 dpi screen, of this step
    QString Texte;   // percentage shown to the user and stored in the registry
};

class KWEZoom {
public:
    KWEZoom() = delete;

    // The steps in order; the first is the default.
    static const std::array<TValeurZoom, 4>& Table();
    // The step whose Texte equals "ZoomAppli" (default "100"); an unknown text gives the first.
    static TValeurZoom ObtenirZoomEnCours();
    // One step up (nothing at the last), down (nothing at the first), or back to the first. The
    // new step is stored, then Form, when given, is scaled at once for its screen's density.
    static void Zoomer(TKWEFormAbstraite* Form);
    static void DeZoomer(TKWEFormAbstraite* Form);
    static void Reinitialiser(TKWEFormAbstraite* Form);

private:
    static void Appliquer(const TValeurZoom& Valeur, TKWEFormAbstraite* Form);
};

class TKWEForm : public TKWEFormAbstraite {
    Q_OBJECT
public:
    explicit TKWEForm(QWidget* parent = nullptr);
    ~TKWEForm() override;

    // KWEZoom::ObtenirZoomEnCours().Valeur.
    double ObtenirZoomEnCours() const override;
};
