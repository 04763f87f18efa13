// Charts: the series text of the buffer, the values their points take from dynamic fields, and
// the drawing of bars, pies and lines with the house look (white chart, black axis texts, no
// grid, legend framed in black). The closing line is here too, with the other graphic rules.
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_KWELog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "printing/moteur/U_ImpressionCDE.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
// Opens each series in the buffer and is what NbSeries counts, so a series name or a point label
// must not contain this character.
const QChar kDebutSerie(0x00FF);   // "ÿ"
const QString kTypeIncorrect = QStringLiteral("Type de série graphique non correct !");

// Colours given to the series and to the slices of a pie, in turn.
const TColor kPalette[] = {0x0000FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000080, 0x808000, 0x008000,
                           0x800080, 0x808080, 0x008080, 0xC0C0C0};

// Wraps round the twelve colours, so index 12 takes the colour of index 0. The index must not be
// negative.
QColor CouleurAuto(int i)
{
    return CouleurVersQColor(kPalette[size_t(i) % std::size(kPalette)]);
}

QString TexteValeur(double v)
{
    return FloatToStr(v);
}
}

// ---------------------------------------------------------------------------------------------
TCChart::TCChart() = default;

// Stores the text as a byte buffer would hold it: converted to ANSI, cut at 4096 bytes, then at
// the first null byte. FSeries and FPoints are left as they were; the methods that edit the series
// call MAJSeries right after.
void TCChart::SetBuffer(const QString& Texte)
{
    QByteArray octets = StringToAnsi(Texte).left(4096);
    const int fin = int(octets.indexOf('\0'));
    if (fin >= 0)
        octets.truncate(fin);
    FBuffer = AnsiToString(octets);
}

void TCChart::SetListeComposants(TListeComposants* Liste)
{
    FListeComposants = Liste;
    MAJSeries();
}

// The band's children serve as the source of values only when no list was given before. Nothing is
// recomputed here; the next MAJSeries reads the list.
void TCChart::SetBandeMere(TCBande* Bande)
{
    TCComposant::SetBandeMere(Bande);
    if (Bande && !FListeComposants)
        FListeComposants = &Bande->ComposantsEnfants();
}

int TCChart::NbSeries() const
{
    return int(FBuffer.count(kDebutSerie));
}

// Finds series i, counted from 1, as its start and length, the opening mark included. With
// "ÿA;0;;0;xÿB;1;;0;y", series 1 is {0, 9} and series 2 is {9, 9}. A number out of range gives
// {-1, 0}, which the callers test before they touch the buffer.
std::pair<int, int> TCChart::PlageSerie(int i) const
{
    int debut = -1;
    for (int n = 0; n < i; ++n) {
        debut = int(FBuffer.indexOf(kDebutSerie, debut + 1));
        if (debut < 0)
            return {-1, 0};
    }
    // For a number of zero or less the loop has not run and debut is still -1.
    if (debut < 0)
        return {-1, 0};
    const int suivant = int(FBuffer.indexOf(kDebutSerie, debut + 1));
    return {debut, (suivant < 0 ? int(FBuffer.size()) : suivant) - debut};
}

// Reads name, type, mark, colour and points in that order. "ÿVentes;2;V;255;CA;N" gives type 2,
// mark V, colour 255 and "CA;N" as Champs, since the last part keeps its semicolons.
TCSerie TCChart::LSeries(int i) const
{
    TCSerie s;
    const auto [debut, longueur] = PlageSerie(i);
    if (debut < 0)
        return s;
    QString reste = FBuffer.mid(debut + 1, longueur - 1);
    // Takes the text up to the next semicolon off reste. Once reste is used up it gives empty
    // strings, so a series cut short by the buffer limit still reads, with zero for the missing
    // numbers.
    auto element = [&reste] {
        const int p = int(reste.indexOf(QLatin1Char(';')));
        const QString e = p < 0 ? reste : reste.left(p);
        reste = p < 0 ? QString() : reste.mid(p + 1);
        return e;
    };
    s.NomSerie = element();
    if (s.NomSerie.isEmpty())
        return s;
    // Clamping comes before the narrowing: 256 would otherwise wrap to 0 and pass for bars, while
    // 255 is refused by MAJSeries. A negative or unreadable type becomes 0.
    s.TypeSerie = uint8_t(std::clamp(StrToIntDef(element(), 0), 0, 255));
    const QString marques = element();
    s.Marques = marques.isEmpty() ? QChar() : marques[0];
    s.Couleur = StrToIntDef(element(), 0);
    s.Champs = reste;
    return s;
}

// Writes the parts in the order LSeries reads them back. A semicolon in the name would shift all
// the parts after it.
QString TCChart::TexteSerie(const TCSerie& Serie)
{
    return kDebutSerie + Serie.NomSerie + QLatin1Char(';') + QString::number(Serie.TypeSerie) + QLatin1Char(';')
         + (Serie.Marques.isNull() ? QString() : QString(Serie.Marques)) + QLatin1Char(';')
         + QString::number(Serie.Couleur) + QLatin1Char(';') + Serie.Champs;
}

// The new series goes last and takes the highest number. SetBuffer applies its limit to the whole
// text, so the end of a long series can be lost.
void TCChart::AjouterSerie(const TCSerie& Serie)
{
    SetBuffer(FBuffer + TexteSerie(Serie));
    MAJSeries();
}

// Replaces the text of series i where it stands, so the other series keep their numbers even if
// the new text has another length. An unknown number changes nothing.
void TCChart::ESeries(int i, const TCSerie& Serie)
{
    const auto [debut, longueur] = PlageSerie(i);
    if (debut < 0)
        return;
    SetBuffer(FBuffer.left(debut) + TexteSerie(Serie) + FBuffer.mid(debut + longueur));
    MAJSeries();
}

// The series after the removed one move down by one number, so numbers obtained earlier from
// RechercherSerie may no longer fit.
void TCChart::EffacerSerie(int Num)
{
    const auto [debut, longueur] = PlageSerie(Num);
    if (debut < 0)
        return;
    SetBuffer(FBuffer.left(debut) + FBuffer.mid(debut + longueur));
    MAJSeries();
}

// Gives the number, from 1, of the first series with exactly this name, letter case included, or
// -1.
int TCChart::RechercherSerie(const QString& Nom) const
{
    for (int i = 1; i <= NbSeries(); ++i)
        if (LSeries(i).NomSerie == Nom)
            return i;
    return -1;
}

// Rebuilds the two lists from the buffer and the current field values. FPoints[k] holds the points
// of FSeries[k], and Dessiner relies on both having the same size. Without a component list each
// series is kept with no points.
void TCChart::MAJSeries()
{
    FSeries.clear();
    FPoints.clear();
    for (int i = 1; i <= NbSeries(); ++i) {
        const TCSerie s = LSeries(i);
        // Dessiner knows 0 for bars, 1 for a pie and 2 for a line. The exception leaves the lists
        // with the series read before this one.
        if (s.TypeSerie > 2)
            throw EMoteurImpression(ceAutreErreur, kTypeIncorrect);
        std::vector<TPoint> points;
        if (FListeComposants) {
            // Points are separated by backslashes, each a field code with an optional label in
            // quotes. In CA1 "Jan" the quote is at position 4, so the code is the first 3
            // characters, "CA1", without the space, and the label is "Jan".
            for (const QString& point : s.Champs.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
                const int guillemet = int(point.indexOf(QLatin1Char('"')));
                const int dernier = int(point.lastIndexOf(QLatin1Char('"')));
                TPoint p;
                QString code = point;
                if (guillemet >= 0) {
                    code = point.left(std::max(guillemet - 1, 0));
                    // With a single quote both positions are equal and the length is held at 0,
                    // which gives an empty label; a negative length would make mid take the rest
                    // of the text.
                    p.Libelle = point.mid(guillemet + 1, std::max(dernier - guillemet - 1, 0));
                }
                // A code that matches no field still adds its point below, so the points after it
                // keep their place and label.
                if (TCChampDynamique* champ = FListeComposants->Champ(code)) {
                    // A field whose text is no number is logged and counts as 0, so one bad value
                    // does not stop the whole chart.
                    try {
                        p.Valeur = champ->EnDecimal();
                    } catch (const std::exception&) {
                        KWELog::Signaler(QStringLiteral("Rubrique %1 non convertible pour le graphique").arg(code));
                        p.Valeur = 0;
                    }
                }
                points.push_back(p);
            }
        }
        FSeries.push_back(s);
        FPoints.push_back(std::move(points));
    }
}

// ---------------------------------------------------------------------------------------------
void TCChart::Dessiner(QPainter& Canvas, const QSizeF& Taille) const
{
    // Each early return below has its own restore to match this save; a new exit needs one too.
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const QRectF tout(0, 0, Taille.width(), Taille.height());
    Canvas.fillRect(tout, CouleurVersQColor(CouleurFond));
    // Sizes follow the shorter side, with a floor of 1. A chart of 400 by 300 gives u = 1.5, hence
    // a title of 12 pixels and texts of 9.
    const double u = std::max(1.0, std::min(Taille.width(), Taille.height()) / 200.0);   // text unit

    // Title.
    TPolice police;
    police.Name = QStringLiteral("Arial");
    police.Size = 12;
    QFont titre = police.VersQFont(96);
    titre.setPixelSize(std::max(1, int(std::lround(8 * u))));
    Canvas.setFont(titre);
    Canvas.setPen(Qt::black);
    const double hTitre = QFontMetricsF(titre).height();
    Canvas.drawText(QRectF(0, 2, Taille.width(), hTitre), Qt::AlignHCenter | Qt::AlignTop, Titre);

    QFont texte = titre;
    texte.setPixelSize(std::max(1, int(std::lround(6 * u))));
    Canvas.setFont(texte);
    const QFontMetricsF fm(texte);
    QRectF trace(tout.left() + 4 * u, hTitre + 6 * u, tout.width() - 8 * u, tout.height() - hTitre - 10 * u);

    // The first series alone decides on a pie, and then its points are the only ones drawn.
    const bool camembert = !FSeries.empty() && FSeries.front().TypeSerie == 1;
    // Legend: the series (the slices for a pie), framed in black on the right.
    if (Legende && !FSeries.empty()) {
        QStringList noms;
        if (camembert)
            for (const TPoint& p : FPoints.front())
                noms << p.Libelle;
        else
            for (const TCSerie& s : FSeries)
                noms << s.NomSerie;
        double largeur = 0;
        for (const QString& n : noms)
            largeur = std::max(largeur, fm.horizontalAdvance(n));
        const double carre = fm.height() * 0.7;
        // The width adds the square, the widest name and three spaces of 2u: before the square,
        // between it and the name, and after the name.
        const QRectF cadre(trace.right() - largeur - carre - 8 * u, trace.top(), largeur + carre + 6 * u,
                           noms.size() * fm.height() + 4 * u);
        Canvas.setPen(Qt::black);
        Canvas.setBrush(Qt::white);
        Canvas.drawRect(cadre);
        for (int i = 0; i < noms.size(); ++i) {
            const double y = cadre.top() + 2 * u + i * fm.height();
            // Must match the colours used in the drawing below: a line has its own colour, while
            // bars and slices take the palette by their index.
            const QColor c = camembert ? CouleurAuto(i)
                           : FSeries[size_t(i)].TypeSerie == 2 ? CouleurVersQColor(FSeries[size_t(i)].Couleur)
                                                               : CouleurAuto(i);
            Canvas.fillRect(QRectF(cadre.left() + 2 * u, y + (fm.height() - carre) / 2, carre, carre), c);
            // drawText with a point places the baseline, so the ascent is added to the top of the
            // row.
            Canvas.drawText(QPointF(cadre.left() + 4 * u + carre, y + fm.ascent()), noms[i]);
        }
        // The plot gives up the width of the legend. Very long names can leave nothing, which the
        // next test catches.
        trace.setRight(cadre.left() - 4 * u);
    }
    if (trace.width() <= 1 || trace.height() <= 1 || FSeries.empty()) {
        Canvas.restore();
        return;
    }

    if (camembert) {
        const std::vector<TPoint>& points = FPoints.front();
        // Negative values count as nothing, both in the total and in their own slice. A total of
        // zero draws no disc and avoids the division.
        double total = 0;
        for (const TPoint& p : points)
            total += std::max(p.Valeur, 0.0);
        // Keeps one text height free on each side for the values written around the disc.
        const double d = std::min(trace.width(), trace.height()) - 2 * fm.height();
        const QRectF disque(trace.center().x() - d / 2, trace.center().y() - d / 2, d, d);
        if (total > 0 && d > 0) {
            // Slices start at twelve o'clock and turn counterclockwise, in sixteenths of a degree
            // as drawPie expects. Values 1 and 3 give a slice of 90 degrees, from 90 to 180, then
            // one of 270.
            double angle = 90;
            Canvas.setPen(Qt::black);
            for (size_t i = 0; i < points.size(); ++i) {
                const double part = std::max(points[i].Valeur, 0.0) / total * 360;
                Canvas.setBrush(CouleurAuto(int(i)));
                Canvas.drawPie(disque, int(std::lround(angle * 16)), int(std::lround(part * 16)));
                if (FSeries.front().Marques == QLatin1Char('V') && part > 0) {
                    const double milieu = (angle + part / 2) * M_PI / 180;
                    // The sine is subtracted because y grows downwards on the canvas. The text is
                    // centred half a text height outside the disc.
                    const QPointF pos(disque.center().x() + std::cos(milieu) * (d / 2 + fm.height() / 2),
                                      disque.center().y() - std::sin(milieu) * (d / 2 + fm.height() / 2));
                    const QString t = TexteValeur(points[i].Valeur);
                    Canvas.drawText(pos - QPointF(fm.horizontalAdvance(t) / 2, -fm.ascent() / 2), t);
                }
                angle += part;
            }
        }
        Canvas.restore();
        return;
    }

    // Bars and lines share the axes: values from min(0, lowest) to the highest.
    size_t nbPoints = 0;
    // Starting both at 0 keeps the zero line inside the axes: values 5 and 8 give 0 to 8, values
    // -3 and -1 give -3 to 0.
    double bas = 0, haut = 0;
    for (size_t s = 0; s < FSeries.size(); ++s) {
        nbPoints = std::max(nbPoints, FPoints[s].size());
        for (const TPoint& p : FPoints[s]) {
            bas = std::min(bas, p.Valeur);
            haut = std::max(haut, p.Valeur);
        }
    }
    // When all values are zero the range would be empty and the scale below would divide by zero,
    // so the axis goes from 0 to 1.
    if (haut == bas)
        haut = bas + 1;
    const QString texteHaut = TexteValeur(haut), texteBas = TexteValeur(bas);
    const double marge = std::max(fm.horizontalAdvance(texteHaut), fm.horizontalAdvance(texteBas)) + 3 * u;
    const QRectF axes(trace.left() + marge, trace.top() + fm.height() / 2, trace.width() - marge,
                      trace.height() - fm.height() * 1.5 - 2 * u);
    if (axes.width() <= 1 || axes.height() <= 1 || nbPoints == 0) {
        Canvas.restore();
        return;
    }
    Canvas.fillRect(axes, CouleurVersQColor(CouleurVolet));
    // Maps bas to the bottom edge and haut to the top. With a range of -5 to 15, the value 5 falls
    // halfway up.
    auto y = [&](double v) { return axes.bottom() - (v - bas) / (haut - bas) * axes.height(); };
    Canvas.setPen(Qt::black);
    Canvas.drawLine(axes.bottomLeft(), axes.topLeft());
    Canvas.drawLine(QPointF(axes.left(), y(0)), QPointF(axes.right(), y(0)));
    Canvas.drawText(QPointF(trace.left(), axes.top() + fm.ascent() / 2), texteHaut);
    Canvas.drawText(QPointF(trace.left(), axes.bottom() + fm.ascent() / 2), texteBas);

    const double pas = axes.width() / double(nbPoints);
    // Series may differ in length. The labels come from the last series that has the full number
    // of points, so each slot has one.
    const std::vector<TPoint>* libelles = nullptr;
    for (const auto& p : FPoints)
        if (p.size() == nbPoints)
            libelles = &p;
    for (size_t i = 0; libelles && i < nbPoints; ++i) {
        const QString& l = (*libelles)[i].Libelle;
        Canvas.drawText(QPointF(axes.left() + pas * (i + 0.5) - fm.horizontalAdvance(l) / 2, axes.bottom() + fm.ascent() + u), l);
    }

    size_t nbBarres = 0;
    for (const TCSerie& s : FSeries)
        nbBarres += s.TypeSerie == 0 ? 1 : 0;
    // The bars of one slot share 70 percent of it, after a margin of 15 percent. With slots of 100
    // and two bar series, each bar is 35 wide and the second starts at 50.
    const double largeurBarre = nbBarres ? pas * 0.7 / double(nbBarres) : 0;
    // Counts bar series only, so a line between two bar series leaves no gap. Colours still go by
    // s, as in the legend.
    size_t rangBarre = 0;
    for (size_t s = 0; s < FSeries.size(); ++s) {
        const TCSerie& serie = FSeries[s];
        const std::vector<TPoint>& points = FPoints[s];
        const bool marques = serie.Marques == QLatin1Char('V');
        if (serie.TypeSerie == 0) {
            for (size_t i = 0; i < points.size(); ++i) {
                const double x = axes.left() + pas * i + pas * 0.15 + largeurBarre * rangBarre;
                const double y0 = y(0), y1 = y(points[i].Valeur);
                // A negative value lies below the zero line; the minimum and the absolute height
                // keep the rectangle the right way up.
                const QRectF barre(x, std::min(y0, y1), largeurBarre, std::abs(y1 - y0));
                Canvas.setPen(Qt::black);
                Canvas.setBrush(CouleurAuto(int(s)));
                Canvas.drawRect(barre);
                if (marques) {
                    const QString t = TexteValeur(points[i].Valeur);
                    Canvas.drawText(QPointF(x + largeurBarre / 2 - fm.horizontalAdvance(t) / 2, barre.top() - u), t);
                }
            }
            ++rangBarre;
        } else {
            QPen stylo(CouleurVersQColor(serie.Couleur));
            stylo.setWidthF(u);
            Canvas.setPen(stylo);
            QPainterPath chemin;
            for (size_t i = 0; i < points.size(); ++i) {
                const QPointF p(axes.left() + pas * (i + 0.5), y(points[i].Valeur));
                if (i == 0)
                    chemin.moveTo(p);
                else
                    chemin.lineTo(p);
            }
            // Without this the brush left by the legend or the last bar would fill the area under
            // the line.
            Canvas.setBrush(Qt::NoBrush);
            Canvas.drawPath(chemin);
            if (marques) {
                Canvas.setPen(Qt::black);
                for (size_t i = 0; i < points.size(); ++i) {
                    const QString t = TexteValeur(points[i].Valeur);
                    Canvas.drawText(QPointF(axes.left() + pas * (i + 0.5) - fm.horizontalAdvance(t) / 2,
                                            y(points[i].Valeur) - 2 * u), t);
                }
            }
        }
    }
    Canvas.restore();
}

// The base class prints first and gives the rectangle, which is returned even if nothing more is
// drawn. Values are read again here, so each printing shows the current fields. A wrong series
// type throws to the caller, unlike in Paint.
TRectangle TCChart::Imprime(TDestinationImpression DestImp)
{
    const TRectangle r = TCComposant::Imprime(DestImp);
    QPainter* c = CanvasDestination(DestImp);
    if (!c || Width <= 0 || Height <= 0)
        return r;
    MAJSeries();
    // Drawn at 1.5 times the component's size, stretched into the destination rectangle.
    const QSizeF taille(Width * 1.5, Height * 1.5);
    c->save();
    c->translate(r.Left, r.Top);
    // Right and Bottom belong to the rectangle, hence the + 1. A width of 200 is drawn on 300
    // units; printed from 0 to 599 it is scaled by 2.
    c->scale((r.Right - r.Left + 1) / taille.width(), (r.Bottom - r.Top + 1) / taille.height());
    c->setClipRect(QRectF(QPointF(0, 0), taille));
    Dessiner(*c, taille);
    c->restore();
    return r;
}

// An error in the series must not leave a paint event: it is logged and an empty chart is drawn,
// so the component can still be seen and selected.
void TCChart::Paint(QPainter& Canvas)
{
    try {
        MAJSeries();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
        FSeries.clear();
        FPoints.clear();
    }
    Dessiner(Canvas, QSizeF(Width, Height));
    DessinerAncre(Canvas);
}

// ---------------------------------------------------------------------------------------------
TRectangle TCLigneDer::Imprime(TDestinationImpression DestImp)
{
    // In design mode the line prints wherever it stands; the conditions below apply to real
    // output.
    if (ModeConception())
        return TCShape::Imprime(DestImp);
    const TCBande* bande = GetBandeMere();
    if (!bande || bande->TypeBande() != tbDetail)
        return {0, 0, 0, 0};
    // The line closes the last detail band of a page: it prints when another band of the same
    // height, plus HauteurBDP, would not fit below it. With a page of 1078, a band of 40 and
    // HauteurBDP at 50, a bottom at 1000 prints (1090) and one at 900 does not (990). Otherwise an
    // empty rectangle is returned.
    const int hauteurPage = ImpressionCDE ? ImpressionCDE->HauteurPageOrg() : 1078;
    if (int64_t(hauteurPage) < int64_t(BoundsRect().Bottom) + bande->Height + HauteurBDP)
        return TCShape::Imprime(DestImp);
    return {0, 0, 0, 0};
}

// Whether the line is needed is known only when printing, so outside design mode the screen shows
// nothing.
void TCLigneDer::Paint(QPainter& Canvas)
{
    if (ModeConception())
        TCShape::Paint(Canvas);
}
