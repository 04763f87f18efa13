/*
 * Implements the report model: bands own elements, and an element works out its text, the height
 * it needs, its unbreakable spans and its drawing. Preparing a report builds a TMiseEnPage on it
 * and runs it; elements draw through that object and read the report's current state back from it.
 * Measuring and drawing of labels and memos share one cached line cutting, so both work from the
 * same lines.
 */
#include "platform/report/Rapport.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/report/Rapport_MiseEnPage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include <QPageSize>
#include <QPen>
#include <algorithm>

namespace {

// Points per millimetre, for pen widths given in mm.
QPen Crayon(const QColor& couleur, double epaisseurMm)
{
    QPen pen(couleur);
    pen.setWidthF(epaisseurMm * MesureRapport::DpParMm);
    return pen;
}

// Text of a field for a label: the framework's formatting when a kind is given, else the field's
// display text.
QString TexteChamp(const TRapport& rapport, const QString& nom, int typeFormat, bool memo = false)
{
    if (!rapport.DataSet)
        return QString();
    const TField* champ = rapport.DataSet->FieldByName(nom);
    // A negative typeFormat means no kind was given; memos pass -1 and so never reach Formateur.
    if (typeFormat >= 0 && rapport.Formateur)
        return rapport.Formateur(*champ, typeFormat);
    // A memo shows its text, not the field's "(MEMO)" display.
    return memo ? champ->AsString() : champ->DisplayText();
}

// The spans of the text lines an element draws from its top (see TMiseEnPage::EcrireLignes: the
// first line always, the others while they fit in the element's height).
void SpansLignes(double haut, double hauteurElement, const QFont& police, qsizetype lignes,
                 std::vector<std::pair<double, double>>& spans)
{
    const double pas = MesureRapport::HauteurLigne(police);
    const double hauteur = MesureRapport::HauteurTexte(police);
    for (qsizetype i = 0; i < std::max<qsizetype>(1, lignes); ++i) {
        const double haute = haut + double(i) * pas;
        // With haut 10, an element height of 12, a step of 5 and a text height of 4, the lines end
        // at 14, 19 and 24: the third passes 22 and is dropped. The small tolerance keeps a line
        // that fits exactly from being lost to rounding.
        if (i > 0 && haute + hauteur > haut + hauteurElement + 1e-6)
            break;
        spans.emplace_back(haute, haute + hauteur);
    }
}

// Marks a report as being prepared for the time of a Prepare.
class TPreparationEnCours {
public:
    explicit TPreparationEnCours(bool& drapeau) : FDrapeau(drapeau) { FDrapeau = true; }
    // Runs on an exception too, so a failed preparation does not leave the report refusing later
    // ones.
    ~TPreparationEnCours() { FDrapeau = false; }
    TPreparationEnCours(const TPreparationEnCours&) = delete;
    TPreparationEnCours& operator=(const TPreparationEnCours&) = delete;

private:
    bool& FDrapeau;
};

}  // namespace

// ---- Elements ----

TElementRapport::~TElementRapport() = default;

const QStringList& TElementRapport::LignesCoupees(const QString& texte, bool retour) const
{
    // The cached lines are reused only while text, font, width and wrapping are all unchanged. The
    // returned reference points into the cache, so a later call on the same element with other
    // inputs changes what it shows.
    if (!FCoupe.Valide || FCoupe.Retour != retour || FCoupe.Largeur != Largeur || FCoupe.Texte != texte ||
        FCoupe.Police != Police) {
        FCoupe.Lignes = MesureRapport::Couper(texte, Police, Largeur, retour);
        FCoupe.Texte = texte;
        FCoupe.Police = Police;
        FCoupe.Largeur = Largeur;
        FCoupe.Retour = retour;
        FCoupe.Valide = true;
    }
    return FCoupe.Lignes;
}

double TElementRapport::HauteurNecessaire(const TRapport&) const
{
    return Hauteur;
}

void TElementRapport::Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const
{
    // By default the whole element is one block, from its top down to the larger of its set and
    // needed heights.
    spans.emplace_back(Haut, Haut + std::max(Hauteur, HauteurNecessaire(rapport)));
}

QString TEtiquetteRapport::TexteAImprimer(const TRapport& rapport) const
{
    switch (Source) {
    case TSource::Texte:
        return Texte;
    case TSource::Champ:
        return TexteChamp(rapport, Champ, TypeFormat);
    case TSource::LigneChaines:
        // FBande is set by TBande::Adopter; an element not yet in a band gives an empty text.
        return FBande ? FBande->LigneCourante() : QString();
    }
    return QString();
}

double TEtiquetteRapport::HauteurNecessaire(const TRapport& rapport) const
{
    if (!AutoEtirer)
        return Hauteur;
    const QStringList& lignes =
        LignesCoupees(TexteAImprimer(rapport), RetourALaLigne);
    // Grows but never shrinks: with a set height of 5 and a line height of 4, one line keeps 5 and
    // three lines give 12. An empty text counts as one line.
    return std::max(Hauteur, MesureRapport::HauteurLigne(Police) * std::max<qsizetype>(1, lignes.size()));
}

void TEtiquetteRapport::Dessiner(TMiseEnPage& mise, const QRectF& r) const
{
    const QStringList& lignes =
        LignesCoupees(TexteAImprimer(mise.Rapport()), RetourALaLigne);
    // Eliding applies only to text that does not wrap.
    mise.EcrireLignes(r, Police, Couleur, Alignement, lignes, Elider && !RetourALaLigne);
}

void TEtiquetteRapport::Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const
{
    const qsizetype lignes = LignesCoupees(TexteAImprimer(rapport), RetourALaLigne).size();
    // Gives one span per printed line instead of the base class's single block, measured against
    // the stretched height so that lines gained by AutoEtirer are included.
    SpansLignes(Haut, std::max(Hauteur, HauteurNecessaire(rapport)), Police, lignes, spans);
}

QString TMemoRapport::TexteAImprimer(const TRapport& rapport) const
{
    // A field name takes precedence over the fixed lines, even when the field's text turns out
    // empty.
    if (!Champ.isEmpty())
        return TexteChamp(rapport, Champ, -1, true);
    return Lignes.join(QLatin1Char('\n'));
}

double TMemoRapport::HauteurNecessaire(const TRapport& rapport) const
{
    if (!AutoEtirer)
        return Hauteur;
    const QStringList& lignes =
        LignesCoupees(TexteAImprimer(rapport), RetourALaLigne);
    return std::max(Hauteur, MesureRapport::HauteurLigne(Police) * std::max<qsizetype>(1, lignes.size()));
}

void TMemoRapport::Dessiner(TMiseEnPage& mise, const QRectF& r) const
{
    const QStringList& lignes =
        LignesCoupees(TexteAImprimer(mise.Rapport()), RetourALaLigne);
    mise.EcrireLignes(r, Police, Couleur, Alignement, lignes);
}

void TMemoRapport::Insecables(const TRapport& rapport, std::vector<std::pair<double, double>>& spans) const
{
    const qsizetype lignes = LignesCoupees(TexteAImprimer(rapport), RetourALaLigne).size();
    SpansLignes(Haut, std::max(Hauteur, HauteurNecessaire(rapport)), Police, lignes, spans);
}

void TFormeRapport::Dessiner(TMiseEnPage& mise, const QRectF& r) const
{
    QPainter& p = mise.Peintre();
    const QRectF ri = TMiseEnPage::EnInterne(r);
    p.save();
    p.setPen(Crayon(Couleur, EpaisseurTrait));
    // A fully transparent fill colour means no fill at all.
    p.setBrush(CouleurFond.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(CouleurFond));
    switch (Forme) {
    case TForme::Rectangle:
        p.drawRect(ri);
        break;
    case TForme::Ellipse:
        p.drawEllipse(ri);
        break;
    case TForme::LigneHorizontale:
        // Lines run through the middle of the rectangle, not along its edge: in one 4 units high,
        // the line lies 2 below the top.
        p.drawLine(QPointF(ri.left(), ri.center().y()), QPointF(ri.right(), ri.center().y()));
        break;
    case TForme::LigneVerticale:
        p.drawLine(QPointF(ri.center().x(), ri.top()), QPointF(ri.center().x(), ri.bottom()));
        break;
    }
    p.restore();
}

void TDonneeSystemeRapport::Dessiner(TMiseEnPage& mise, const QRectF& r) const
{
    QString valeur;
    switch (Donnee) {
    case TDonnee::Date:
        valeur = DateToStr(mise.MomentImpression());
        break;
    case TDonnee::Heure:
        valeur = TimeToStr(mise.MomentImpression());
        break;
    case TDonnee::DateHeure:
        valeur = DateToStr(mise.MomentImpression()) + QLatin1Char(' ') + TimeToStr(mise.MomentImpression());
        break;
    case TDonnee::NumeroPage:
        valeur = QString::number(mise.Rapport().NumeroPage());
        break;
    case TDonnee::NombrePages:
        // Fewer recorded pages than the current page number means the total is not final: drawing
        // page 3 with 2 pages recorded defers the element. Once 5 are recorded, the same test
        // fails and 5 is printed. The return keeps a provisional total from being drawn
        // underneath.
        if (mise.Rapport().Pages().NombrePages() < mise.Rapport().NumeroPage()) {
            // Still laying out: drawn again once every page is known.
            mise.Differer(this, r);
            return;
        }
        valeur = QString::number(mise.Rapport().Pages().NombrePages());
        break;
    }
    mise.EcrireLignes(r, Police, Couleur, Alignement, {Texte + valeur});
}

// ---- Bands ----

TBande::TBande(TRapport& rapport, TTypeBandeRapport type, const QString& nom)
    : Nom(nom), FRapport(rapport), FType(type)
{
}

TBande::~TBande() = default;

void TBande::Adopter(std::unique_ptr<TElementRapport> element)
{
    // The element must not be null. Its link to the band is set before the move, which leaves the
    // parameter empty.
    element->FBande = this;
    FElements.push_back(std::move(element));
}

bool TBande::AuPremierPlan(const TElementRapport* element)
{
    const auto it = std::find_if(FElements.begin(), FElements.end(),
                                 [element](const std::unique_ptr<TElementRapport>& e) { return e.get() == element; });
    if (it == FElements.end())
        return false;
    // Moves the element to the end and keeps the others in order: bringing B forward in A, B, C, D
    // gives A, C, D, B. Only the owning pointers move, so raw pointers to elements stay valid.
    std::rotate(it, it + 1, FElements.end());
    return true;
}

// ---- Report ----

TRapport::TRapport() = default;
TRapport::~TRapport() = default;

TBande* TRapport::AjouterBande(TTypeBandeRapport type, const QString& nom)
{
    // Each band is allocated on its own, so the returned pointer stays valid when the list grows.
    // The report keeps ownership.
    FBandes.push_back(std::make_unique<TBande>(*this, type, nom));
    return FBandes.back().get();
}

TElementRapport* TRapport::TrouverElement(const QString& nom) const
{
    // Searches bands in the order they were added and ignores case; when several elements share a
    // name, the first one found wins.
    for (const auto& b : FBandes)
        for (const auto& e : b->Elements())
            if (e->Nom.compare(nom, Qt::CaseInsensitive) == 0)
                return e.get();
    return nullptr;
}

TBande* TRapport::TrouverBande(const QString& nom) const
{
    for (const auto& b : FBandes)
        if (b->Nom.compare(nom, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

double TRapport::LargeurPage() const
{
    // The paper is always A4 here, so the width is 210 mm, or 297 mm in landscape; HauteurPage
    // makes the opposite choice.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return Paysage ? a4.height() : a4.width();
}

double TRapport::HauteurPage() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return Paysage ? a4.width() : a4.height();
}

void TRapport::Prepare()
{
    if (FEnPreparation)
        throw Exception(QStringLiteral("L'état \"%1\" est déjà en cours de préparation").arg(Titre.isEmpty() ? Nom : Titre));
    // Must come after the check above: a guard built before the throw would clear the flag of the
    // preparation still running. Being declared before mise, it also outlives it, so the flag
    // stays set until the layout object is destroyed.
    TPreparationEnCours enCours(FEnPreparation);
    TMiseEnPage mise(*this);
    mise.Executer();
}
