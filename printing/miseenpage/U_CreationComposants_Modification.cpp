/*
 * Runs the window in which the fields of a finished state are filled in and corrected. Loading a
 * state sorts its components into fields, calculations and dynamic calculations, sets the scale
 * and selects a first field. One TCCase at a time covers the selected field, and mouse, arrow and
 * Tab keys replace it through ChangerSelection. Values set by code mark their fields as modified,
 * and closing the window decides, from the bands' Modifie flags and FermeOp, whether the changes
 * are validated. The callbacks let the owner step in at each stage.
 */
#include "printing/miseenpage/U_CreationComposants_Modification.h"

#include "forms/U_KweMessageDlg.h"

#include <QScrollArea>

namespace {
constexpr int kLargeurPage = 788;   // 748 and twice 20
constexpr TColor kCouleurModifiable = 12571565;
constexpr TColor kCouleurInvisible = 32768;

// Lets callers name a field as "[CA]" or "CA" alike.
QString SansCrochets(QString Code)
{
    return Code.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}
}  // namespace

TCModification::TCModification(QWidget* AOwner) : TCFenetre(AOwner)
{
    setObjectName(QStringLiteral("FormModification"));
    MAJTitre();
}

// The selector holds a reference to this window, so it goes first, while the window is still
// whole. Without a selector the delete does nothing.
TCModification::~TCModification()
{
    delete FSelecteur.data();
}

void TCModification::MAJTitre()
{
    SetCaption(QStringLiteral("Modification d'état"));
}

// Looks at the bands alone and stops at the first one changed.
bool TCModification::EtatModifie()
{
    for (int i = 1; i <= FondDePage().NbComposants(); ++i)
        if (FondDePage().Bande(i)->Modifie)
            return true;
    return false;
}

void TCModification::AffilierComposant(std::shared_ptr<TCComposant> Composant)
{
    // The address is taken now because the shared pointer is moved away below.
    TCComposant* C = Composant.get();
    if (auto* Bande = dynamic_cast<TCBande*>(C))
        Bande->DansFenetreSaisie = true;
    TCFenetre::AffilierComposant(std::move(Composant));
    if (!C)
        return;
    auto* Rubrique = dynamic_cast<TCRubrique*>(C);
    // typeid matches these two classes exactly, so types derived from them are left out. A
    // TCRubrique gets in by its level ntModif alone.
    const bool LabelSimple = typeid(*C) == typeid(TCLabel) || typeid(*C) == typeid(TCLabelCourt);
    if (LabelSimple || (Rubrique && Rubrique->NiveauTab == ntModif)) {
        auto* Label = static_cast<TCLabel*>(C);
        if (Label->Invisible())
            Label->Font.Color = kCouleurInvisible;
    }
    if (auto* Bouton = dynamic_cast<TCBouton*>(C); Bouton && SurClickBoutons)
        Bouton->SurClick = SurClickBoutons;
    if (Rubrique) {
        if (Rubrique->NiveauTab == ntModif) {
            Rubrique->Transparent = false;
            Rubrique->Color = kCouleurModifiable;
        }
        // Called last, so the owner's callback can replace the colours just set.
        if (SurAffilierRubrique)
            SurAffilierRubrique(this, Rubrique);
    }
}

void TCModification::CliquerBouton(TCBouton* Bouton)
{
    Bouton->Click();
}

// Initialisation comes last because it measures the first band and sorts the components that have
// just been loaded.
void TCModification::RecupererSurFeuille(const QString& NomFichierPhysique)
{
    FeuilleVierge();
    TCFenetre::RecupererSurFeuille(NomFichierPhysique);
    Initialisation();
}

// Sorts the children of all bands by kind, the most derived type first: a TCCalculDyna is also a
// TCCalcul and would otherwise land in FListeCalcul. One without a response field goes into no
// list. Fields at level ntDispo are left out, so they can be neither selected nor found by code.
void TCModification::ClasserListes()
{
    FListeRubriques.ToutEffacer();
    FListeCalcul.ToutEffacer();
    FListeCalculDynas.ToutEffacer();
    for (int i = 1; i <= FondDePage().NbComposants(); ++i) {
        TListeComposants& Enfants = FondDePage().Bande(i)->ComposantsEnfants();
        for (int j = 1; j <= Enfants.NbComposants(); ++j) {
            std::shared_ptr<TCComposant> C = Enfants.Partage(j);
            if (auto* CD = dynamic_cast<TCCalculDyna*>(C.get())) {
                if (!CD->ChampDeReponse().isEmpty())
                    FListeCalculDynas.Ajoute(C);
            } else if (dynamic_cast<TCCalcul*>(C.get())) {
                FListeCalcul.Ajoute(C);
            } else if (auto* R = dynamic_cast<TCRubrique*>(C.get()); R && R->NiveauTab != ntDispo) {
                FListeRubriques.Ajoute(C);
            }
        }
    }
}

void TCModification::Initialisation()
{
    QFont Police = font();
    Police.setPointSize(8);
    setFont(Police);
    // Fits the page to the visible width, or to the window's width while the viewport has none. A
    // viewport of 985 gives a scale of 1.25.
    const int Largeur = Defilement()->viewport()->width() > 0 ? Defilement()->viewport()->width() : width();
    SetEchelle(double(Largeur) / kLargeurPage);
    // Height of the first band at the starting scale; F3 and F4 measure their zoom limits against
    // it.
    FHauteurModif = FondDePage().NbComposants() > 0 ? int(std::lround(FondDePage().Bande(1)->Height * Echelle())) : 0;
    ClasserListes();
    // A temporary field far above and to the left serves as the starting point, so that the search
    // moves forward to the first field. Editable fields are tried first, then those of level
    // ntInter.
    TCRubrique Depart;
    Depart.SetBounds(-10240, -10240, Depart.Width, Depart.Height);
    if (!FocaliserAvecTabulation(&Depart, FListeRubriques, ntModif, false))
        FocaliserAvecTabulation(&Depart, FListeRubriques, ntInter, false);
}

void TCModification::MAJVue()
{
    TCFenetre::MAJVue();
    if (FSelecteur)
        FSelecteur->MAJPosEdition();
}

// All results are invalidated before the first calculation runs; in a single pass, one calculation
// could read the old result of another.
void TCModification::LancerCalculs()
{
    for (TListeComposants* L : {&FListeCalcul, &FListeCalculDynas})
        for (int i = 1; i <= L->NbComposants(); ++i)
            static_cast<TCCalcul*>(L->LComposant(i))->InvaliderResultat();
    for (TListeComposants* L : {&FListeCalcul, &FListeCalculDynas})
        for (int i = 1; i <= L->NbComposants(); ++i)
            static_cast<TCCalcul*>(L->LComposant(i))->Calculer(false);
    Vue()->update();
}

// Several fields can share one code and all of them are returned. The cast holds because
// ClasserListes puts nothing but TCRubrique objects in this list.
std::vector<TCRubrique*> TCModification::Rubriques(QString CodeRub)
{
    CodeRub = SansCrochets(CodeRub);
    std::vector<TCRubrique*> R;
    for (int i = 1; i <= FListeRubriques.NbComposants(); ++i) {
        auto* Champ = static_cast<TCRubrique*>(FListeRubriques.LComposant(i));
        if (Champ->Code() == CodeRub)
            R.push_back(Champ);
    }
    return R;
}

// Reads the first field with this code, and gives 0 when there is none.
double TCModification::ValeurDecimalRubrique(QString CodeRub)
{
    const std::vector<TCRubrique*> R = Rubriques(std::move(CodeRub));
    return R.empty() ? 0.0 : R.front()->EnDecimal();
}

// With Ajout each field adds to its own value: fields at 10 and 4 that receive 5 become 15 and 9.
// Without it they all take the same value.
void TCModification::EnDecimalRubrique(QString CodeRub, double ValeurRub, bool Ajout)
{
    for (TCRubrique* R : Rubriques(std::move(CodeRub))) {
        R->SetEnDecimal(Ajout ? R->EnDecimal() + ValeurRub : ValeurRub);
        R->SetModifie(true);
    }
    Vue()->update();
}

void TCModification::EnChaineRubrique(QString CodeRub, const QString& ValeurRub)
{
    for (TCRubrique* R : Rubriques(std::move(CodeRub))) {
        R->SetEnChaine(ValeurRub);
        R->SetModifie(true);
    }
    Vue()->update();
}

// Moves the selection to CC. Null, or a component that is no field, just removes the current
// selector.
void TCModification::ChangerSelection(TCComposant* CC, bool)
{
    auto* Rubrique = dynamic_cast<TCRubrique*>(CC);
    if (FSelecteur) {
        // The previous selector may be the one whose key handling is running: it goes once the
        // event is over.
        FSelecteur->hide();
        FSelecteur->deleteLater();
        FSelecteur.clear();
    }
    if (!Rubrique)
        return;
    SetBandeActive(Rubrique->GetBandeMere());
    FSelecteur = new TCCase(*this, Rubrique);
    // Callbacks are set before the selector is shown, so they are in place for its first event.
    FSelecteur->Edit().SurValider = SurCaseValider;
    if (SurEditHint) {
        FSelecteur->Edit().SurHint = SurEditHint;
        const QString Hint = SurEditHint(Rubrique);
        if (!Hint.isEmpty())
            FSelecteur->setToolTip(Hint);
    }
    FSelecteur->show();
    // Asks for the top left corner, then the bottom right, to bring the whole field into view.
    ScrollingXY(Rubrique->Left, Rubrique->Top);
    ScrollingXY(Rubrique->Left + Rubrique->Width, Rubrique->Top + Rubrique->Height);
}

// A button reacts to the left click and leaves the selection as it is. Fields of level ntDispo
// ignore the mouse.
void TCModification::CreationComposantMouseDown(TCComposant* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers,
                                                QPoint)
{
    if (auto* Bouton = dynamic_cast<TCBouton*>(Sender)) {
        if (Button == Qt::LeftButton)
            CliquerBouton(Bouton);
        return;
    }
    auto* Rubrique = dynamic_cast<TCRubrique*>(Sender);
    if (Button == Qt::LeftButton && Rubrique && Rubrique->NiveauTab != ntDispo)
        ChangerSelection(Rubrique, false);
}

void TCModification::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // The key is passed by reference, so the callback can change it before the base class handles
    // it. The selector it receives may be null.
    if (SurCaseKeyDown)
        SurCaseKeyDown(FSelecteur, Key, Shift);
    TCFenetre::FormKeyDown(Key, Shift);
}

void TCModification::TouchesSimples(int& Key, Qt::KeyboardModifiers Shift)
{
    // Present height of the first band, used as a measure of the zoom. If it started at 100, F3
    // shrinks while it is above 50 and F4 enlarges while it is below 200. The factors 0.8 and 1.25
    // cancel each other out.
    const int Bande1 = FondDePage().NbComposants() > 0 ? int(std::lround(FondDePage().Bande(1)->Height * Echelle())) : 0;
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (FSelecteur)
            FocaliserComposant(FSelecteur->Rubrique(), FListeRubriques, Key);
        break;
    case Qt::Key_F2:
        if (FSelecteur)
            FSelecteur->Edition(QChar());
        break;
    case Qt::Key_F3:
        if (!(Bande1 <= FHauteurModif / 2))
            SetEchelle(Echelle() * 80 / 100);
        break;
    case Qt::Key_F4:
        if (Bande1 < 2 * FHauteurModif)
            SetEchelle(Echelle() * 125 / 100);
        break;
    case Qt::Key_F7:
        // Set before close so that the direction is already known when the closing callbacks run.
        FDirection = dPrecedent;
        close();
        break;
    case Qt::Key_F8:
        FDirection = dSuivant;
        close();
        break;
    case Qt::Key_F12:
        if (FSelecteur)
            FSelecteur->Calculatrice();
        break;
    default: TCFenetre::TouchesSimples(Key, Shift); break;
    }
}

// Return opens the field for editing with a null character, as F2 does, while a typed character is
// passed on to the editor. The callback comes first and may replace the key.
void TCModification::FormKeyPress(QChar& Key)
{
    if (SurCaseKeyPress)
        SurCaseKeyPress(FSelecteur, Key);
    if (Key == QLatin1Char('\r')) {
        if (FSelecteur)
            FSelecteur->Edition(QChar());
    } else if (Key == QChar(27)) {
        close();
    } else if (Key.unicode() >= 32 && Key.unicode() <= 231) {
        if (FSelecteur)
            FSelecteur->Edition(Key);
    }
}

// Tab moves between fields unless one is being edited. Plain Tab looks for level ntModif and tries
// ntInter only when the current field is itself ntInter; Ctrl+Tab goes straight to ntInter. Shift
// reverses the direction.
void TCModification::FormShortCut(int Key, Qt::KeyboardModifiers Shift)
{
    if (Key != Qt::Key_Tab || !FSelecteur || FSelecteur->ModeEdition())
        return;
    TCRubrique* Courant = FSelecteur->Rubrique();
    const bool Arriere = Shift.testFlag(Qt::ShiftModifier);
    if (!Shift.testFlag(Qt::ControlModifier)) {
        if (!FocaliserAvecTabulation(Courant, FListeRubriques, ntModif, Arriere) && Courant->NiveauTab == ntInter)
            FocaliserAvecTabulation(Courant, FListeRubriques, ntInter, Arriere);
    } else {
        FocaliserAvecTabulation(Courant, FListeRubriques, ntInter, Arriere);
    }
}

// Clears the direction of the previous showing, so closing with Escape is not taken for F7 or F8.
void TCModification::FormShow()
{
    FDirection = dAucune;
    if (SurFormShow)
        SurFormShow();
}

void TCModification::FormClose(TCloseAction& Action)
{
    // Stays false unless the changes are validated below, so refusing them or having none reads as
    // not saved.
    FEnregistre = false;
    bool Valider = false;
    if (EtatModifie()) {
        if (FermeOp == foDemander) {
            const int Reponse = KweMessageDlg::Afficher(QStringLiteral("Voulez-vous valider les modifications ?"),
                                                        mtConfirmation, mbYesNoCancel, 0, 0, this);
            // Cancel keeps the window open and returns before SurFormClose, so the owner is not
            // told of a closing that does not happen.
            if (Reponse == mrCancel) {
                Action = caNone;
                return;
            }
            Valider = Reponse == mrYes;
        } else {
            // No question is asked here: foValider validates, and other settings drop the changes.
            Valider = FermeOp == foValider;
        }
    }
    if (Valider) {
        // Validation comes first, then the flag, then the refresh, so SurRafraichissement finds
        // the changes validated and FEnregistre true.
        ValiderModifications();
        FEnregistre = true;
        if (SurRafraichissement)
            SurRafraichissement(this);
    }
    if (SurFormClose)
        SurFormClose(this, Action);
}
