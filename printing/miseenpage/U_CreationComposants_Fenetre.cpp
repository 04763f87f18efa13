/*
 * Shows a page layout in a scrolling window and loads and saves it. The view paints the components
 * and passes mouse and key events to the window, which finds the component concerned and acts on
 * it. Bands live in FFondDePage, each with its list of children, and a component placed while
 * there is no band goes to FSansBande. Positions are kept in unscaled sheet units: FEchelle is
 * applied when painting or scrolling and divided out when a mouse point comes in. Loading shifts
 * positions from file to sheet coordinates and saving shifts them back for the time of writing.
 */
#include "printing/miseenpage/U_CreationComposants_Fenetre.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_Zip.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/miseenpage/U_UtilsEditeur.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Sheet coordinates are file coordinates plus 20 on both axes: a component read at 0,0 stands at
// 20,20. MAJVue leaves the same margin after the last band.
constexpr int kDecalageFeuille = 20;
// Tops at most this far apart count as one row for tabulation: 100 and 105 share a row, 100 and
// 106 do not.
constexpr int kToleranceLigne = 5;
// Distance of the fictive points, far outside the sheet, from which tabulation starts again at the
// first or last field.
constexpr int kPointDepart = 10240;

// The dot counts only after the last separator, so "a.b/c" comes back whole. With neither dot nor
// separator both positions are -1 and the name is also returned as is.
QString SansExtension(const QString& Fichier)
{
    const int Point = Fichier.lastIndexOf(QLatin1Char('.'));
    const int Sep = std::max(Fichier.lastIndexOf(QLatin1Char('/')), Fichier.lastIndexOf(QLatin1Char('\\')));
    return Point > Sep ? Fichier.left(Point) : Fichier;
}

// Without a separator Sep is -1 and the whole name is returned; a path ending in a separator gives
// an empty name.
QString NomSansDossier(const QString& Fichier)
{
    const int Sep = std::max(Fichier.lastIndexOf(QLatin1Char('/')), Fichier.lastIndexOf(QLatin1Char('\\')));
    return Fichier.mid(Sep + 1);
}

// The additions are made in 64 bits, so a coordinate near the int limit does not overflow before
// SetBounds receives it.
void Decaler(TCComposant& C, int D)
{
    C.SetBounds(int64_t(C.Left) + D, int64_t(C.Top) + D, C.Width, C.Height);
}

// Moves a component to file coordinates for the time of its writing.
class TDecalageFichier {
public:
    explicit TDecalageFichier(TCComposant& C) : FC(C) { Decaler(FC, -kDecalageFeuille); }
    // Runs at the end of the scope, also when writing throws, so the component on the sheet gets
    // its place back.
    ~TDecalageFichier() { Decaler(FC, kDecalageFeuille); }

private:
    TCComposant& FC;
};


}  // namespace

// ---------------------------------------------------------------------------------------------
TCFeuilleVue::TCFeuilleVue(TCFenetre& Fenetre) : QWidget(nullptr), FFenetre(Fenetre)
{
    setObjectName(QStringLiteral("FeuilleVue"));
    // Needed for key events to reach the view, whose keyPressEvent hands them to the window.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would be reported only while a button is held and the cursor would
    // not follow the component hovered over.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
}

void TCFeuilleVue::paintEvent(QPaintEvent*)
{
    QPainter Canvas(this);
    Canvas.setRenderHint(QPainter::TextAntialiasing);
    // Set once for the whole sheet: components then draw in sheet units and know nothing of the
    // scale.
    Canvas.scale(FFenetre.Echelle(), FFenetre.Echelle());
    auto Peindre = [&](TCComposant& C) {
        if (!C.Visible)
            return;
        Canvas.save();
        // Paint draws from 0,0, so the origin is moved to the component and drawing is clipped to
        // its size. The surrounding save and restore stop both from adding up from one component
        // to the next.
        Canvas.translate(C.Left, C.Top);
        Canvas.setClipRect(QRect(0, 0, C.Width, C.Height));
        C.Paint(Canvas);
        Canvas.restore();
    };
    TListeBandes& Bandes = FFenetre.FondDePage();
    for (int i = 1; i <= Bandes.NbComposants(); ++i)
        Peindre(*Bandes.Bande(i));
    // A second pass, after all the bands, so that a child reaching over the next band is not
    // covered by it.
    for (int i = 1; i <= Bandes.NbComposants(); ++i) {
        TListeComposants& Enfants = Bandes.Bande(i)->ComposantsEnfants();
        for (int j = 1; j <= Enfants.NbComposants(); ++j)
            Peindre(*Enfants.LComposant(j));
    }
    for (const auto& C : FFenetre.FSansBande)
        Peindre(*C);
}

void TCFeuilleVue::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint P = e->position().toPoint();
    TCComposant* C = FFenetre.ComposantEn(P);
    // The band test comes first because a band is also a TCComposant and would otherwise be
    // treated as an ordinary component.
    if (auto* Bande = dynamic_cast<TCBande*>(C))
        FFenetre.BandeMouseDown(Bande, e->button(), e->modifiers(), P);
    else if (C)
        FFenetre.CreationComposantMouseDown(C, e->button(), e->modifiers(), P);
}

void TCFeuilleVue::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint P = e->position().toPoint();
    // The band is the one under the pointer at release, which can differ from the one that was
    // pressed.
    if (auto* Bande = dynamic_cast<TCBande*>(FFenetre.ComposantEn(P)))
        FFenetre.BandeMouseUp(Bande, e->button(), e->modifiers(), P);
}

void TCFeuilleVue::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint P = e->position().toPoint();
    TCComposant* C = FFenetre.ComposantEn(P);
    Qt::CursorShape Forme = Qt::ArrowCursor;
    // ntDispo is the level ClasserComposants gives to the rubriques of a TCRupture band.
    if (auto* R = dynamic_cast<TCRubrique*>(C))
        Forme = R->NiveauTab == ntDispo ? Qt::ForbiddenCursor : Qt::PointingHandCursor;
    else if (C && !dynamic_cast<TCBande*>(C))
        Forme = Qt::CrossCursor;
    setCursor(Forme);
    // C is null when the pointer is over no component; the call is made all the same.
    FFenetre.FondDePageMouseMove(C, P);
}

void TCFeuilleVue::keyPressEvent(QKeyEvent* e)
{
    FFenetre.TraiterTouche(e);
}

// ---------------------------------------------------------------------------------------------
TCFenetre::TCFenetre(QWidget* AOwner) : TForm(AOwner)
{
    Informations._NomEtat = QStringLiteral("Sans titre");
    Informations._Auteur = QStringLiteral("Auteur inconnu");
    Informations._TypeAcces = taEnreg;
    Informations._UtiliserMDP = false;
    Informations._Orientation = 0;
    Informations._TailleGrille = 1;
    FNomFichier = QStringLiteral("SANSTITRE.CDE");
    FDefilement = new QScrollArea(this);
    FDefilement->setObjectName(QStringLiteral("Defilement"));
    // The scroll area must not take the focus, or it would handle the keys itself instead of the
    // view.
    FDefilement->setFocusPolicy(Qt::NoFocus);
    FVue = new TCFeuilleVue(*this);
    FVue->resize(1500, 1500);
    // The view was created without a parent; the scroll area becomes its owner here.
    FDefilement->setWidget(FVue);
    auto* Disposition = new QVBoxLayout(this);
    Disposition->setContentsMargins(0, 0, 0, 0);
    Disposition->addWidget(FDefilement);
    resize(820, 700);
    // Comes after the name and Informations are filled, since the title is built from them.
    MAJTitre();
}

TCFenetre::~TCFenetre()
{
    FSansBande.clear();
    FFondDePage.DetruireComposants();
}

void TCFenetre::SetNomFichier(const QString& Valeur)
{
    // The stored name is in upper case. Loading and saving therefore use the path they were given,
    // which matters where file names are case-sensitive.
    FNomFichier = Valeur.toUpper();
    MAJTitre();
}

void TCFenetre::SetBandeActive(TCBande* Valeur)
{
    // FBandeActive does not own the band. It is touched only if the sheet still lists it, because
    // a band that has been removed may already be destroyed.
    if (FBandeActive && FFondDePage.RechercherComposant(FBandeActive) > 0)
        FBandeActive->SetActive(false);
    FBandeActive = Valeur;
    if (FBandeActive)
        FBandeActive->SetActive(true);
    FVue->update();
}

void TCFenetre::SetTailleGrille(int Valeur)
{
    // Clamped before narrowing: 70000 becomes 65535, where a bare conversion would wrap to 4464,
    // and a negative value becomes 0.
    Informations._TailleGrille = uint16_t(std::clamp(Valeur, 0, 65535));
}

void TCFenetre::SetEchelle(double Valeur)
{
    // Must be above zero, as ComposantEn divides by it.
    FEchelle = Valeur;
    MAJVue();
}

QRect TCFenetre::VersEcran(const TRectangle& R) const
{
    // Edges are rounded, not widths, so neighbours stay joined. At scale 1.5 a span from 3 to 5
    // covers pixels 5 to 7 and one starting at 5 begins at pixel 8. The -1 is there because Right
    // and Bottom are exclusive while QRect takes inclusive corners.
    const auto Pixel = [this](int v) { return int(std::lround(v * FEchelle)); };
    return QRect(QPoint(Pixel(R.Left), Pixel(R.Top)), QPoint(Pixel(R.Right) - 1, Pixel(R.Bottom) - 1));
}

TCComposant* TCFenetre::ComposantEn(const QPoint& PointVue) const
{
    // Rounds down rather than towards zero: at scale 2, pixels 10 and 11 both give 5, and pixel -1
    // gives -1, outside the sheet, instead of 0.
    const QPoint P(int(std::floor(PointVue.x() / FEchelle)), int(std::floor(PointVue.y() / FEchelle)));
    auto Contient = [&](const TCComposant& C) {
        // Left and top edges belong to the component, right and bottom edges do not, so a point on
        // a shared edge has a single owner.
        return C.Visible && P.x() >= C.Left && P.x() < C.Left + C.Width && P.y() >= C.Top && P.y() < C.Top + C.Height;
    };
    // Children are searched before bands and both from the last to the first, the reverse of the
    // painting order, so the one drawn on top is found.
    for (int i = FFondDePage.NbComposants(); i >= 1; --i) {
        TListeComposants& Enfants = FFondDePage.Bande(i)->ComposantsEnfants();
        for (int j = Enfants.NbComposants(); j >= 1; --j)
            if (Contient(*Enfants.LComposant(j)))
                return Enfants.LComposant(j);
    }
    for (int i = FFondDePage.NbComposants(); i >= 1; --i)
        if (Contient(*FFondDePage.Bande(i)))
            return FFondDePage.Bande(i);
    return nullptr;
}

void TCFenetre::MAJVue()
{
    int Droite = 1500, Bas = 1500;
    if (FFondDePage.NbComposants() > 0) {
        // The extent comes from the last band alone, which is taken to be the lowest. With Left 20
        // and Width 800 the sheet is 840 wide, or 1260 pixels at scale 1.5.
        const TCBande* Derniere = FFondDePage.Bande(FFondDePage.NbComposants());
        Droite = Derniere->Left + Derniere->Width + kDecalageFeuille;
        Bas = Derniere->Top + Derniere->Height + kDecalageFeuille;
    }
    FVue->resize(int(std::lround(Droite * FEchelle)), int(std::lround(Bas * FEchelle)));
    FVue->update();
}

void TCFenetre::MAJTitre()
{
    SetCaption(RaccourcirChemin(FNomFichier) + QStringLiteral(" [") + Informations._NomEtat + QStringLiteral(" (")
               + Informations._Auteur + QStringLiteral(")]"));
}

void TCFenetre::ScrollingXY(int X, int Y)
{
    // The point is turned into a one-unit rectangle to reuse the scaling, then scrolled into view
    // with a margin of 40 pixels.
    const QRect R = VersEcran({X, Y, X + 1, Y + 1});
    FDefilement->ensureVisible(R.center().x(), R.center().y(), 40, 40);
}

// ---- Navigation ------------------------------------------------------------------------------
TCComposant* TCFenetre::FocaliserAvecTabulation(TCComposant* Courant, TListeComposants& Liste, TNiveauTab Niveau,
                                                 bool Shift)
{
    // With no current component the search starts beyond the top left corner, so going forward the
    // first field in reading order is found.
    QPoint P = Courant ? QPoint(Courant->Left, Courant->Top) : QPoint(-kPointDepart, -kPointDepart);
    const QPoint Depart = Shift ? QPoint(kPointDepart, kPointDepart) : QPoint(-kPointDepart, -kPointDepart);
    // The first pass searches onward from the current component, the second from the far end,
    // which makes tabulation wrap round. A lone field finds no other: nullptr is returned and the
    // selection is not changed.
    for (int Passe = 0; Passe < 2; ++Passe) {
        TCComposant* Meilleur = nullptr;
        bool MemeLigneTrouve = false;
        for (int i = 1; i <= Liste.NbComposants(); ++i) {
            TCComposant* C = Liste.LComposant(i);
            auto* Champ = dynamic_cast<TCChampDynamique*>(C);
            if (C == Courant || !Champ || Champ->NiveauTab != Niveau)
                continue;
            const bool MemeLigne = std::abs(C->Top - P.y()) <= kToleranceLigne;
            // A field further along the same row beats those of other rows, and the nearest one
            // wins. From Left 50, Top 100, fields at 200,103 and 120,98 lead to the one at 120.
            if (MemeLigne && (Shift ? C->Left < P.x() : C->Left > P.x())) {
                if (!MemeLigneTrouve || (Shift ? C->Left > Meilleur->Left : C->Left < Meilleur->Left))
                    Meilleur = C;
                MemeLigneTrouve = true;
            } else if (!MemeLigneTrouve && !MemeLigne && (Shift ? C->Top < P.y() : C->Top > P.y())) {
                // Used only while the row has nothing further to offer. The nearest row wins, and
                // within it the leftmost field, or the rightmost with Shift: of 80,130 and 10,133
                // the second is taken, although it is lower.
                if (!Meilleur) {
                    Meilleur = C;
                } else if (std::abs(C->Top - Meilleur->Top) <= kToleranceLigne) {
                    if (Shift ? C->Left > Meilleur->Left : C->Left < Meilleur->Left)
                        Meilleur = C;
                } else if (Shift ? C->Top > Meilleur->Top : C->Top < Meilleur->Top) {
                    Meilleur = C;
                }
            }
        }
        if (Meilleur) {
            ChangerSelection(Meilleur, false);
            return Meilleur;
        }
        // The search has already been made from the far end, so another pass would find nothing
        // more.
        if (P == Depart)
            break;
        P = Depart;
    }
    return nullptr;
}

TCComposant* TCFenetre::FocaliserComposant(TCComposant* Courant, TListeComposants& Liste, int Key)
{
    if (!Courant)
        return nullptr;
    // For the current component, gives the middle of the side it is left by; for a candidate, the
    // middle of the side facing it. Going right, that is the right side of the first and the left
    // side of the second.
    auto PointFace = [Key](const TCComposant& C, bool Reference) {
        const int MiH = C.Top + C.Height / 2, MiL = C.Left + C.Width / 2;
        switch (Key) {
        case Qt::Key_Left: return Reference ? QPoint(C.Left, MiH) : QPoint(C.Left + C.Width, MiH);
        case Qt::Key_Right: return Reference ? QPoint(C.Left + C.Width, MiH) : QPoint(C.Left, MiH);
        case Qt::Key_Up: return Reference ? QPoint(MiL, C.Top) : QPoint(MiL, C.Top + C.Height);
        default: return Reference ? QPoint(MiL, C.Top + C.Height) : QPoint(MiL, C.Top);
        }
    };
    if (Key != Qt::Key_Left && Key != Qt::Key_Right && Key != Qt::Key_Up && Key != Qt::Key_Down)
        return nullptr;
    const bool Horizontal = Key == Qt::Key_Left || Key == Qt::Key_Right;
    QPoint R = PointFace(*Courant, true);
    // The axis across the movement is doubled here and for each candidate, so a sideways offset of
    // 10 counts as 20 and components in line are preferred.
    if (Horizontal)
        R.setY(R.y() * 2);
    else
        R.setX(R.x() * 2);
    TCComposant* Meilleur = nullptr;
    float Distance = 0;
    for (int i = 1; i <= Liste.NbComposants(); ++i) {
        TCComposant* C = Liste.LComposant(i);
        if (C == Courant)
            continue;
        QPoint F = PointFace(*C, false);
        // Compares only the axis of movement, strictly: a candidate whose facing side touches or
        // overlaps the current one is left out.
        const bool Direction = Key == Qt::Key_Left    ? F.x() < PointFace(*Courant, true).x()
                               : Key == Qt::Key_Right ? F.x() > PointFace(*Courant, true).x()
                               : Key == Qt::Key_Up    ? F.y() < PointFace(*Courant, true).y()
                                                      : F.y() > PointFace(*Courant, true).y();
        if (!Direction)
            continue;
        if (Horizontal)
            F.setY(F.y() * 2);
        else
            F.setX(F.x() * 2);
        const float D = DistancePoints(R, F);
        // The first candidate is taken whatever its distance; at equal distances the earlier one
        // in the list stays.
        if (D > 0 && (!Meilleur || D < Distance)) {
            Meilleur = C;
            Distance = D;
        }
    }
    if (Meilleur)
        ChangerSelection(Meilleur, false);
    return Meilleur;
}

// ---- Keys ------------------------------------------------------------------------------------
void TCFenetre::TraiterTouche(QKeyEvent* e)
{
    int Key = e->key();
    Qt::KeyboardModifiers Shift = e->modifiers();
    // Qt reports Shift+Tab as a key of its own; it is brought back to Tab with Shift so that
    // handlers know a single form.
    if (Key == Qt::Key_Backtab) {
        Key = Qt::Key_Tab;
        Shift |= Qt::ShiftModifier;
    }
    if (Key == Qt::Key_Tab)
        FormShortCut(Key, Shift);
    FormKeyDown(Key, Shift);
    // Key is passed by reference: a handler that sets it to 0 has consumed the key, and no
    // character follows.
    if (Key == 0)
        return;
    const QString Texte = e->text();
    // Tab also carries a one-character text, hence its exclusion.
    if (Texte.size() == 1 && Key != Qt::Key_Tab) {
        QChar c = Texte[0];
        FormKeyPress(c);
    }
}

void TCFenetre::TraiterToucheBas(int Key, Qt::KeyboardModifiers Shift)
{
    // Key is a local copy here, so a handler's change does not reach the caller, and no character
    // is sent on.
    FormKeyDown(Key, Shift);
}

void TCFenetre::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // Only one handler runs, Ctrl before Shift before Alt. Ctrl+Shift goes to TouchesCtrl, which
    // can still see Shift in the modifiers.
    if (Shift & Qt::ControlModifier)
        TouchesCtrl(Key, Shift);
    else if (Shift & Qt::ShiftModifier)
        TouchesShift(Key, Shift);
    else if (Shift & Qt::AltModifier)
        TouchesAlt(Key, Shift);
    else
        TouchesSimples(Key, Shift);
}

void TCFenetre::TouchesCtrl(int&, Qt::KeyboardModifiers) {}
void TCFenetre::TouchesShift(int&, Qt::KeyboardModifiers) {}
void TCFenetre::TouchesAlt(int&, Qt::KeyboardModifiers) {}

void TCFenetre::TouchesSimples(int& Key, Qt::KeyboardModifiers)
{
    QScrollBar* V = FDefilement->verticalScrollBar();
    switch (Key) {
    // The scroll bar keeps the value within its range, so no test is needed at either end.
    case Qt::Key_PageUp: V->setValue(V->value() - 32); break;
    case Qt::Key_PageDown: V->setValue(V->value() + 32); break;
    case Qt::Key_End: V->setValue(V->maximum()); break;
    case Qt::Key_Home:
        V->setValue(0);
        FDefilement->horizontalScrollBar()->setValue(0);
        break;
    default: break;
    }
}

void TCFenetre::BandeMouseDown(TCBande* Bande, Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    SetBandeActive(Bande);
}

void TCFenetre::CreationComposantMouseDown(TCComposant* Sender, Qt::MouseButton, Qt::KeyboardModifiers Shift, QPoint)
{
    ChangerSelection(Sender, Shift.testFlag(Qt::ShiftModifier));
}

void TCFenetre::DoShow()
{
    TForm::DoShow();
    FormShow();
}

void TCFenetre::DoActivate()
{
    TForm::DoActivate();
    FormActivate();
}

void TCFenetre::DoClose(TCloseAction& Action)
{
    // The base class runs first and FormClose receives the Action it leaves.
    TForm::DoClose(Action);
    FormClose(Action);
}

// ---- Placing components --------------------------------------------------------------------
void TCFenetre::AffilierComposant(std::shared_ptr<TCComposant> Composant)
{
    if (!Composant)
        return;
    if (std::dynamic_pointer_cast<TCBande>(Composant)) {
        FFondDePage.Ajoute(std::move(Composant), true);
    } else if (!Composant->GetBandeMere()) {
        // A component that already has a band is not filed again; only the view is refreshed.
        TCBande* Bande = FFondDePage.TrouverBandeMere(*Composant);
        // A component lying on no band falls back to the first one.
        if (!Bande && FFondDePage.NbComposants() > 0)
            Bande = FFondDePage.Bande(1);
        if (Bande) {
            // Done before the pointer is moved into the list, after which Composant is empty.
            Composant->SetBandeMere(Bande);
            Bande->ComposantsEnfants().Ajoute(std::move(Composant));
        } else {
            FSansBande.push_back(std::move(Composant));
        }
    }
    MAJVue();
}

TCComposant* TCFenetre::CreerComposantSurFeuille(int X, int Y, TTypeEnreg TypeEnreg)
{
    std::shared_ptr<TCComposant> C = CreerComposant(TypeEnreg);
    if (!C)
        return nullptr;
    C->SetBounds(X, Y, C->Width, C->Height);
    // Taken before C is moved away. The caller gets a plain pointer and does not own the
    // component.
    TCComposant* Resultat = C.get();
    AffilierComposant(std::move(C));
    return Resultat;
}

void TCFenetre::ClasserComposants(TListeComposants& Liste, bool Bandes)
{
    Liste.ToutEffacer();
    // Formulas and charts are held back until every band has been walked. A first band with A,
    // formula F and chart G, then a second with B, give: band 1, A, band 2, B, F, G.
    std::vector<std::shared_ptr<TCComposant>> Formules, Graphiques;
    for (int i = 1; i <= FFondDePage.NbComposants(); ++i) {
        TCBande* Bande = FFondDePage.Bande(i);
        if (Bandes)
            Liste.Ajoute(FFondDePage.Partage(i));
        TListeComposants& Enfants = Bande->ComposantsEnfants();
        for (int j = 1; j <= Enfants.NbComposants(); ++j) {
            std::shared_ptr<TCComposant> C = Enfants.Partage(j);
            if (dynamic_cast<TCCalcul*>(C.get())) {
                Formules.push_back(C);
                continue;
            }
            if (dynamic_cast<TCChart*>(C.get())) {
                Graphiques.push_back(C);
                continue;
            }
            // The list shares the components of the sheet, so this level stays set on them after
            // the call.
            if (auto* R = dynamic_cast<TCRubrique*>(C.get()); R && dynamic_cast<TCRupture*>(Bande))
                R->NiveauTab = ntDispo;
            Liste.Ajoute(C);
        }
    }
    for (auto& C : Formules)
        Liste.Ajoute(C);
    for (auto& C : Graphiques)
        Liste.Ajoute(C);
}

void TCFenetre::RecalculerYComposants(int Y, int Pas)
{
    const int Minimum = FFondDePage.DebutY();
    for (int i = 1; i <= FFondDePage.NbComposants(); ++i) {
        TListeComposants& Enfants = FFondDePage.Bande(i)->ComposantsEnfants();
        for (int j = 1; j <= Enfants.NbComposants(); ++j) {
            TCComposant* C = Enfants.LComposant(j);
            // Only children move, not the bands. A negative Pas cannot lift one above the start of
            // the sheet: with a Minimum of 60, a Top of 90 and a Pas of -50 give 60, not 40.
            if (C->Top >= Y)
                C->SetBounds(C->Left, std::max<int64_t>(int64_t(C->Top) + Pas, Minimum), C->Width, C->Height);
        }
    }
    FVue->update();
}

// ---- Files ------------------------------------------------------------------------------------
void TCFenetre::RecupererSurFeuille(const QString& NomFichierPhysique)
{
    // Reading goes into local lists, so a failure adds no component to the sheet. Components
    // already there are kept; FeuilleVierge empties it.
    TListeBandes Bandes;
    TListeComposants Composants;
    try {
        ChargerFichierCDE(NomFichierPhysique, Informations, Bandes, Composants);
    } catch (...) {
        // What was read before the failure is not shown.
        Bandes.DetruireComposants();
        Composants.DetruireComposants();
        throw;
    }
    SetNomFichier(NomFichierPhysique);
    // Bands go first, because AffilierComposant looks among them for the one that will hold each
    // component. The shift precedes the filing so that both are compared in sheet coordinates.
    for (int i = 1; i <= Bandes.NbComposants(); ++i) {
        Decaler(*Bandes.Bande(i), kDecalageFeuille);
        AffilierComposant(Bandes.Partage(i));
    }
    for (int i = 1; i <= Composants.NbComposants(); ++i) {
        Decaler(*Composants.LComposant(i), kDecalageFeuille);
        AffilierComposant(Composants.Partage(i));
    }
    SetBandeActive(FFondDePage.NbComposants() > 0 ? FFondDePage.Bande(1) : nullptr);
    MAJVue();
}

void TCFenetre::EnregistrerFeuille(const QString& NomFichierPhysique)
{
    // An index is made only for a layout with exactly one band.
    const bool IndexVoulu = Indexer && FFondDePage.NbComposants() == 1;
    SetNomFichier(NomFichierPhysique);
    // When compressing, the layout is first written under the same name in the temporary folder
    // and then archived to the requested path.
    const QString Cible = CompresserCDE
                              ? KWEChemin::GetCheminTemp() + QLatin1Char('/') + NomSansDossier(NomFichierPhysique)
                              : NomFichierPhysique;
    // Stands beside the requested file, never in the temporary folder: "dir/a.cde" gives
    // "dir/a.idx".
    const QString FichierIndex = SansExtension(NomFichierPhysique) + QStringLiteral(".idx");
    try {
        // Both files are written beside their target (through TFichierSur) and take its place
        // only once complete; the layout is made in memory first.
        TFichierSur Fichier(Cible);
        QByteArray Contenu;
        QBuffer Tampon(&Contenu);
        Tampon.open(QIODevice::WriteOnly);
        QByteArray Index;
        TFichierCDE Flux(Tampon);
        EcrireHeaderCDE(Flux, Informations);
        TListeComposants Liste;
        ClasserComposants(Liste, true);
        for (int i = 1; i <= Liste.NbComposants(); ++i) {
            TCComposant* C = Liste.LComposant(i);
            if (IndexVoulu) {
                // The first matching type decides the line, so the order of the tests counts. Line
                // breaks are taken out of a formula's rule to keep one line per component:
                // "A\r\nB" becomes "AB". Other types leave Ligne empty and are not indexed.
                QString Ligne;
                if (auto* R = dynamic_cast<TCRubrique*>(C))
                    Ligne = QStringLiteral("TCRUBRIQUE=%1").arg(R->Code());
                else if (auto* D = dynamic_cast<TCDyna*>(C))
                    Ligne = QStringLiteral("TCDYNA=%1").arg(D->Code());
                else if (auto* O = dynamic_cast<TCOle*>(C))
                    Ligne = QStringLiteral("TCOLE=%1").arg(O->NomFichier());
                else if (auto* CD = dynamic_cast<TCCalculDyna*>(C))
                    Ligne = QStringLiteral("TCCALCULDYNA=%1").arg(CD->Code());
                else if (auto* F = dynamic_cast<TCCalcul*>(C))
                    Ligne = QStringLiteral("TCCALCUL=%1=%2")
                                .arg(F->Code(), QString(F->Regle()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
                if (!Ligne.isEmpty())
                    Index += StringToAnsi(Ligne) + "\r\n";
            }
            // Lasts for one turn of the loop, so each component is back in place before the next
            // is written.
            TDecalageFichier Decalage(*C);
            C->Ecrire(Flux);
        }
        Liste.ToutEffacer();
        Fichier.Ecrire(Contenu);
        Fichier.Valider();
        // The index follows the validated layout: if writing the layout fails, the previous index
        // is left alone.
        if (!Index.isEmpty())
            TFichierSur::EnregistrerOuLever(FichierIndex, Index);
        else if (QFileInfo(FichierIndex).isSymLink() || QFileInfo::exists(FichierIndex)) {
            // An index left by an earlier save would no longer match the layout. The link test
            // above also catches a symbolic link whose target is gone, for which exists() answers
            // false.
            if (!QFile::remove(FichierIndex))
                throw EInOutError(QStringLiteral("Suppression de \"%1\" impossible").arg(FichierIndex));
        }
    } catch (const EMoteurImpression&) {
        // Callers see the same error code for both kinds of failure, with the requested name; only
        // the other kind is logged here.
        throw EMoteurImpression(ceEcritureImpossible, NomFichierPhysique);
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("EnregistrerFeuille \"%1\" : %2").arg(NomFichierPhysique, e.Message()));
        throw EMoteurImpression(ceEcritureImpossible, NomFichierPhysique);
    }
    if (!CompresserCDE)
        return;
    // The archive is built beside the file and put in its place (KWEZip writes through
    // TFichierSur): the previous file stays untouched until the new one is complete.
    bool Reussi = false;
    try {
        Reussi = KWEZip::ArchiverFichier(NomFichierPhysique, Cible, QString(), QString(), QString(), true);
    } catch (const Exception& e) {
        // An exception is logged and then treated like a false result, so the temporary file is
        // still removed below.
        KWELog::Signaler(e.Message());
    }
    // Comes before the throw, so the temporary layout goes whether or not the archive was made.
    QFile::remove(Cible);
    if (!Reussi)
        throw EMoteurImpression(ceCompressionImpossible, NomFichierPhysique);
}

void TCFenetre::FeuilleVierge()
{
    // Must precede the destruction: the active band is deselected while it still exists, and
    // FBandeActive is not left pointing to a destroyed one.
    SetBandeActive(nullptr);
    FSansBande.clear();
    FFondDePage.DetruireComposants();
    FDefilement->horizontalScrollBar()->setValue(0);
    FDefilement->verticalScrollBar()->setValue(0);
    // With no band left, the view returns to 1500 by 1500 units, scaled.
    MAJVue();
}
