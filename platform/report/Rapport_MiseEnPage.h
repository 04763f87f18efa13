// Lays a band report out page by page and records the pages (internal to the report engine; the
// elements draw through it). Inside a recorded page the unit is the decipoint (1/720 inch), so
// that fonts can be given in whole pixels and still keep a tenth of a point of precision; the
// page picture itself is in points, as TPagesEnregistrees promises.
#pragma once
#include "platform/report/Rapport.h"
#include "platform/rtl/DateTime.h"
#include <QFontMetricsF>
#include <QHash>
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
// A font's internal form and its metrics, worked out once per font and kept for the process:
// a report uses a handful of fonts for thousands of texts. The reference stays valid until the
// next call for a font not seen yet.
struct TMetriquesPolice {
    explicit TMetriquesPolice(const QFont& police);
    QFont Police;          // as given (the key)
    QFont Interne;         // PoliceInterne(Police)
    QFontMetricsF Fm;      // of Interne, in decipoints
    double LigneMm;        // HauteurLigne
    double TexteMm;        // HauteurTexte
    // Fm.horizontalAdvance(texte), each text measured once (a text is measured to be fitted,
    // then to be aligned).
    double Largeur(const QString& texte) const;

private:
    mutable QHash<QString, double> FLargeurs;
};
const TMetriquesPolice& Metriques(const QFont& police);
// Height of one line of text (from one line's top to the next one's), in millimetres.
double HauteurLigne(const QFont& police);
// Height of the glyphs of one line (ascent and descent), in millimetres.
double HauteurTexte(const QFont& police);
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
    // is always drawn), and records each line for the text export. While a band is drawn in
    // slices over several pages, only the whole lines of the current slice are drawn. With
    // elider, a line wider than r ends with "…" where it stops fitting.
    void EcrireLignes(const QRectF& r, const QFont& police, const QColor& couleur,
                      TAlignementTexte alignement, const QStringList& lignes, bool elider = false);
    // Rectangle in millimetres to decipoints.
    static QRectF EnInterne(const QRectF& mm);
    // The element is drawn once the page count is known (page count system data).
    void Differer(const TElementRapport* element, const QRectF& r);

private:
    struct TDiffere {
        const TElementRapport* Element;
        QRectF Rect;
        double TrancheHaut, TrancheBas;
    };
    void DebutPage();
    void FinPage(bool derniere);
    void SautDePage();
    double HauteurBande(const TBande& b) const;
    // Height of the body of a page after this one (page header printed), in millimetres.
    double HauteurCorpsPageSuivante() const;
    // Draws the part [debut, fin] (mm from the band's top) of a band h high whose top is at y on
    // the page (above the page's top for the later parts of a split band).
    void DessinerTranche(TBande& b, double y, double debut, double fin, double h);
    // Where the part of the band that starts at debut ends at the latest at fin: moved up to the
    // top of any line (or element) the cut would go through, when it fits on a page.
    double Coupure(const TBande& b, double debut, double fin) const;
    // Draws a band that does not fit on the rest of the page: its part that fits, then the rest
    // over the next pages.
    void DessinerBandeDecoupee(TBande& b, double h);
    // Reports the progress of the data (fait out of total) to the report.
    void Progression(qsizetype fait, qsizetype total);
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
    double FTrancheHaut = -1e9;  // the part of the page where text lines may go (mm), while a
    double FTrancheBas = 1e9;    // band is drawn
    int FProgression = -1;       // last share of the data reported
    TBande* FHautDePage = nullptr;
    TBande* FBasDePage = nullptr;
};
