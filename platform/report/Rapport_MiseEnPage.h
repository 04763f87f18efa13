// Lays a band report out page by page and records the pages (internal to the report engine; the
// elements draw through it). Inside a recorded page the unit is the decipoint (1/720 inch), so
// that fonts can be given in whole pixels and still keep a tenth of a point of precision; the
// page picture itself is in points, as TPagesEnregistrees promises.
#pragma once
#include "platform/report/Rapport.h"
#include "platform/rtl/DateTime.h"
#include <QPainter>
#include <QPicture>
#include <QRectF>
#include <QStringList>
#include <vector>

namespace MesureRapport {
// Decipoints per millimetre.
constexpr double DpParMm = 720.0 / 25.4;
// The element's font in decipoint pixels (hinting off, so widths scale with the device).
QFont PoliceInterne(const QFont& police);
// Height of one line of text, in millimetres.
double HauteurLigne(const QFont& police);
// Lines of a text: split on line breaks (CR LF, LF or CR), then, when retour, broken at blanks
// so that each fits in largeur millimetres (a word longer than the width is cut).
QStringList Couper(const QString& texte, const QFont& police, double largeur, bool retour);
}

class TMiseEnPage {
public:
    explicit TMiseEnPage(TRapport& rapport);
    ~TMiseEnPage();
    // Lays out the whole report into rapport.Pages().
    void Executer();

    // For the elements.
    QPainter& Peintre() { return FPeintre; }
    const TRapport& Rapport() const { return FRapport; }
    TDateTime MomentImpression() const { return FMoment; }
    // Draws lines of text from the top of r (mm), aligned, clipped at r's bottom (the first line
    // is always drawn), and records each line for the text export.
    void EcrireLignes(const QRectF& r, const QFont& police, const QColor& couleur,
                      TAlignementTexte alignement, const QStringList& lignes);
    // Rectangle in millimetres to decipoints.
    static QRectF EnInterne(const QRectF& mm);
    // The element is drawn once the page count is known (page count system data).
    void Differer(const TElementRapport* element, const QRectF& r);

private:
    struct TDiffere {
        const TElementRapport* Element;
        QRectF Rect;
    };
    void DebutPage();
    void FinPage(bool derniere);
    void SautDePage();
    double HauteurBande(const TBande& b) const;
    void DessinerBande(TBande& b, double y, double h);
    // Prints a band (events, page break, drawing), then its child; true when printed.
    bool ImprimerBande(TBande& b);
    void ImprimerDonnees();
    void ImprimerEnregistrements();
    void Terminer();

    TRapport& FRapport;
    QPainter FPeintre;
    std::unique_ptr<QPicture> FPage;
    std::vector<TTexteEnregistre> FTextes;
    std::vector<std::vector<TDiffere>> FDifferes;
    TDateTime FMoment = 0;
    double FY = 0;               // next free position on the page (mm from the paper's top)
    double FLimite = 0;          // where the body ends (top of the page footer)
    bool FCorpsVide = true;      // nothing printed yet below the page header
    bool FDansEntete = false;    // printing the page header or footer (no page break there)
    TBande* FHautDePage = nullptr;
    TBande* FBasDePage = nullptr;
};
