#include "forms/u_KWEFormAbstraite.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {
int Densite(const QScreen* ecran)
{
    if (!ecran)
        ecran = QGuiApplication::primaryScreen();
    return ecran ? int(std::lround(ecran->logicalDotsPerInch())) : 96;
}
}  // namespace

TKWEFormAbstraite::TKWEFormAbstraite(QWidget* parent) : TForm(parent) {}

TKWEFormAbstraite::~TKWEFormAbstraite() = default;

double TKWEFormAbstraite::RecupererZoom() const
{
    return ObtenirZoomEnCours() * DensiteEcran() / 96.0 / 100.0;
}

int TKWEFormAbstraite::DensiteEcran() const
{
    return Densite(screen());
}

void TKWEFormAbstraite::ScaleForPPI(int NewPPI)
{
    const int cible = int(std::lround(ObtenirZoomEnCours() * NewPPI / 96.0));
    if (cible <= 0 || cible == FPixelsPerInch)
        return;
    // A maximised form keeps the size of its screen: only its content is scaled.
    const bool maximisee = windowState() & Qt::WindowMaximized;
    ScaleBy(cible, FPixelsPerInch);
    FPixelsPerInch = cible;
    if (maximisee)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TKWEFormAbstraite::setVisible(bool visible)
{
    if (visible && !isVisible())
        ScaleForPPI(DensiteEcran());
    TForm::setVisible(visible);
    if (visible && !FSuiviEcran && windowHandle()) {
        // A form moved to a monitor of another density is scaled again for it.
        FSuiviEcran = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TKWEFormAbstraite::SurChangementEcran);
    }
}

void TKWEFormAbstraite::SurChangementEcran(QScreen* ecran)
{
    ScaleForPPI(Densite(ecran));
}
