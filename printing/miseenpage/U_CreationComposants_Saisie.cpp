/*
 * Lets the user type a value over a field of the sheet and carries it to whatever depends on it.
 * The frame opens its edit; gaining the focus loads the field's text and keeps the raw value in
 * AncienneValeur. Leaving keys store the text in the field, then hide the edit, and handing the
 * focus back to the sheet triggers the exit step. That step evaluates a calculator formula,
 * compares the field with AncienneValeur and, if they differ, notifies the window, updates the
 * fields of the same code and corrects the calculations. It reads the field, not the edit, so
 * storing must come first.
 */
#include "printing/miseenpage/U_CreationComposants_Saisie.h"

#include "core/U_Evaluateur.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "printing/miseenpage/U_CreationComposants_Modification.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// A TColor holds blue in its high byte and red in its low one, so 0x00FFFF is full green plus full
// red.
constexpr TColor kJaune = 0x00FFFF;
constexpr TColor kCalculatrice = 0x80FF00;
constexpr int kMarge = 3;

void Colorer(QWidget& W, TColor Couleur)
{
    // Base is the palette role a line edit paints its background with.
    QPalette p = W.palette();
    p.setColor(QPalette::Base, CouleurVersQColor(Couleur));
    W.setPalette(p);
}

// The margin is added in sheet units, before the zoom: a field spanning 10 to 50 gives 7 to 53.
// The frame and the edit both use this rectangle, which keeps them aligned.
TRectangle Agrandi(const TCComposant& C)
{
    TRectangle R = C.BoundsRect();
    return {R.Left - kMarge, R.Top - kMarge, R.Right + kMarge, R.Bottom + kMarge};
}

bool EstTypeDate(const TCChampDynamique& F)
{
    return KWEFormater::EstFormatDate(TKWETypeChamp(F.TypeChamp), F.FormatPerso);
}

bool EstTypeNombreCalculatrice(TTypeChamp T)
{
    // The range test relies on the declaration order of TTypeChamp: a type inserted between the
    // two bounds becomes a calculator type.
    return (T >= tcNumerique && T <= tcMonnetaireSansCtsCpt) || T == tc5Decimales;
}

// The running totals' correction works in 1/10000.
Currency EnDixMilliemes(double Valeur)
{
    return Currency::FromDouble(Valeur);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TCEdit::TCEdit(TCModification& Feuille, QWidget* Parent) : QLineEdit(Parent), FFeuille(Feuille)
{
    setObjectName(QStringLiteral("EditSaisie"));
    hide();
    setFrame(false);
    Colorer(*this, kJaune);
    setToolTip(QStringLiteral("Saisissez vos informations"));
    setAutoFillBackground(true);
}

TCEdit::~TCEdit()
{
    // The hint label is a child of the edit's parent, so Qt does not delete it along with the
    // edit. The QPointer is null if the parent has already destroyed it.
    delete FFenetreHint.data();
}

bool TCEdit::EstListeChoix() const
{
    return FFils && FFils->TypeChamp == tcPersonnalise && FFils->FormatPerso.startsWith(QLatin1Char('@'));
}

void TCEdit::SetFils(TCRubrique* Valeur)
{
    FFils = Valeur;
    if (!FFils)
        return;
    // A size of zero or less means no limit of its own; 32767 is the default maximum of QLineEdit.
    setMaxLength(FFils->TailleChamp > 0 ? FFils->TailleChamp : 32767);
    if (EstListeChoix())
        setToolTip(QStringLiteral("Pour accéder à la liste des choix possible appuyer sur la barre d'espacement"));
    Placer();
}

void TCEdit::Placer()
{
    if (!FFils)
        return;
    setGeometry(FFeuille.VersEcran(Agrandi(*FFils)));
    QFont Police = FFils->Font.VersQFont(96);
    // The font is sized for 96 dpi and then follows the window's zoom. Qt refuses a pixel size of
    // zero or less, hence the minimum of 1 at small zooms.
    Police.setPixelSize(std::max(1, int(std::lround(Police.pixelSize() * FFeuille.Echelle()))));
    setFont(Police);
}

bool TCEdit::event(QEvent* e)
{
    // The edit takes Tab itself.
    if (e->type() == QEvent::KeyPress) {
        // Left to QWidget, Tab would move the focus by Qt's own order before keyPressEvent saw it,
        // and the text would not be stored.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TCEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Coming back from a message box or a popup must not reload the field, which would overwrite
    // the text being typed.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoEnter();
}

void TCEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A message box or the choice list opened over the window is not a leaving.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        DoExit();
}

void TCEdit::DoEnter()
{
    if (!FFils)
        return;
    if (SurHint) {
        const QString Texte = SurHint(FFils);
        if (!Texte.isEmpty()) {
            if (!FFenetreHint) {
                FFenetreHint = new QLabel(parentWidget());
                FFenetreHint->setObjectName(QStringLiteral("FenetreHint"));
                FFenetreHint->setWordWrap(true);
                FFenetreHint->setStyleSheet(QStringLiteral("background: #FFFFE1; border: 1px solid black; padding: 2px"));
            }
            FFenetreHint->setText(Texte);
            FFenetreHint->setMaximumWidth(800);
            FFenetreHint->adjustSize();
            FFenetreHint->move(x(), y() - 6 - FFenetreHint->height());
            FFenetreHint->show();
            FFenetreHint->raise();
        }
    }
    // The raw value is kept even when the formatted one is displayed: the exit step compares raw
    // with raw, and a failed conversion restores it.
    AncienneValeur = FFils->EnChaine();
    setText(EstTypeDate(*FFils) ? FFils->EnChaineFormatee() : FFils->EnChaine());
    selectAll();
}

// Car may be replaced, so the caller must insert the character it gets back, not the one typed. In
// a choice list a printable key opens the list and is itself dropped.
bool TCEdit::FiltrerCaractere(QChar& Car)
{
    if (!FFils)
        return false;
    const ushort c = Car.unicode();
    if (EstListeChoix()) {
        if (c == 8 || c == 27)
            return true;
        if (c == 13)
            return false;
        OuvrirListeChoix(Car);
        return false;
    }
    if (FFils->TypeChamp == tcAlphaNum)
        return c != 13;
    const bool Date = EstTypeDate(*FFils);
    const QChar Separateur = FormatSettings().DecimalSeparator;
    if (c == 8)
        return true;
    // Operators pass in calculator mode alone. The minus is tested apart because it is also the
    // sign of an ordinary number.
    if (QStringLiteral("()*+/").contains(Car))
        return ModeCalc;
    if (Car == QLatin1Char('-'))
        return !Date;
    if (Car == QLatin1Char('.')) {
        if (Date)
            return false;
        // The dot, as typed on a numeric keypad, becomes the decimal separator of the current
        // settings.
        Car = Separateur;
        return true;
    }
    if (Car >= QLatin1Char('0') && Car <= QLatin1Char('9')) {
        // The slashes of a date come by themselves. With "1" in the edit, typing 2 sets "12" here
        // and returns "/" for the caller to add, giving "12/". At length 4, "12/0" and a typed 5
        // give "12/05/" in the same way.
        if (Date && (text().size() == 1 || text().size() == 4)) {
            setText(text() + Car);
            setCursorPosition(text().size());
            Car = QLatin1Char('/');
        }
        return true;
    }
    return Car == Separateur;
}

void TCEdit::keyPressEvent(QKeyEvent* e)
{
    if (!FFils) {
        e->accept();
        return;
    }
    const int Key = e->key();
    e->accept();
    // A choice is taken or dropped as a whole, so either erasing key empties the text.
    if (EstListeChoix() && (Key == Qt::Key_Backspace || Key == Qt::Key_Delete)) {
        clear();
        return;
    }
    switch (Key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The value must be in the field before Cacher, since losing the focus runs DoExit, which
        // works from the field.
        Stocker();
        TCModification& Feuille = FFeuille;
        TCRubrique* Champ = FFils;
        const Qt::KeyboardModifiers Shift = e->modifiers();
        Cacher();
        // This edit may be gone once the window moves the selection: only locals from here.
        if (Key == Qt::Key_Up || Key == Qt::Key_Down)
            Feuille.TraiterToucheBas(Key, Shift);
        else if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab)
            Feuille.FocaliserAvecTabulation(Champ, Feuille.ListeRubriques(), ntModif,
                                            Key == Qt::Key_Backtab || Shift.testFlag(Qt::ShiftModifier));
        return;
    }
    // Nothing is stored here, so the typed text is dropped and the field keeps its value.
    case Qt::Key_Escape: Cacher(); return;
    default: break;
    }
    const QString Texte = e->text();
    if (Texte.size() == 1 && (Texte[0].unicode() >= 32 || Texte[0].unicode() == 8 || Texte[0].unicode() == 13)) {
        QChar Car = Texte[0];
        if (!FiltrerCaractere(Car))
            return;
        // The filter accepts the backspace, but erasing is the base class's work; inserting it
        // would add a control character.
        if (Car.unicode() == 8) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // insert replaces the selection, so the first key typed after entering the field
        // overwrites the old value, which DoEnter selected.
        insert(QString(Car));
        return;
    }
    if (Texte.size() == 1 && Texte[0].unicode() < 32 && FFils->TypeChamp != tcAlphaNum && !EstListeChoix())
        return;   // control characters (paste, cut...) are refused in a number
    QLineEdit::keyPressEvent(e);
}

// Converts the text by the field's type. Dates go in as a number through SetEnDecimal, the other
// types as text. An empty date is stored as 0 and an empty number as "0".
void TCEdit::Stocker()
{
    const QString T = text();
    const TTypeChamp Type = FFils->TypeChamp;
    try {
        if (Type == tcAlphaNum) {
            FFils->SetEnChaine(T);
        } else if ((Type == tcPersonnalise && KWEFormater::EstFormatDatePerso(FFils->FormatPerso)) || Type == tcDate1
                   || Type == tcDate2) {
            FFils->SetEnDecimal(T.isEmpty() ? 0.0 : StrToDate(T));
        } else if (Type == tcPersonnalise) {
            FFils->SetEnChaine(T);
        } else {
            const QString Nombre = T.isEmpty() ? QStringLiteral("0") : T;
            // Called for its exception alone; the result is not used. In calculator mode the text
            // may be a formula such as "2*3", which DoExit evaluates later.
            if (!ModeCalc)
                StrToFloat(Nombre);
            FFils->SetEnChaine(Nombre);
        }
    } catch (const Exception&) {
        KweMessageDlg::Afficher(Format(QStringLiteral("Erreur de conversion (%s) !"), {T}), mtError, {mbOK}, 0, 0,
                                &FFeuille);
        FFils->SetEnChaine(AncienneValeur);
    }
    FFils->SetModifie(true);
}

void TCEdit::Valider()
{
    // A hidden edit holds no entry in progress, and storing its text would overwrite the field
    // with an old one.
    if (!FFils || !isVisible())
        return;
    Stocker();
    Cacher();
}

// The focus moves before the edit is hidden, so the exit step runs while the edit is still in
// place, instead of Qt choosing the next widget itself.
void TCEdit::Cacher()
{
    // Also when a chooser has the activation: the sheet gets the focus back with its window.
    if (hasFocus() || window()->focusWidget() == this)
        FFeuille.Vue()->setFocus(Qt::OtherFocusReason);
    hide();
    FFeuille.Vue()->update();
}

void TCEdit::DoExit()
{
    if (!FFils)
        return;
    if (SurHint && FFenetreHint)
        FFenetreHint->hide();
    // The field holds the formula at this point. "2*3" is evaluated, rounded as an amount and
    // written back as "6", so the comparison below and the totals see a number.
    if (ModeCalc && EstTypeNombreCalculatrice(FFils->TypeChamp) && !Trim(FFils->EnChaine()).isEmpty()) {
        try {
            TEvaluateur Calcul;
            Calcul.SetFormule(FFils->EnChaine());
            FFils->SetEnChaine(CurrToStr(KWEFormater::ArrondiMonnetaire(Calcul.Calculer())));
        } catch (const Exception&) {
            KweMessageDlg::Afficher(Format(QStringLiteral("Erreur de conversion (%s) !"), {FFils->EnChaine()}), mtError,
                                    {mbOK}, 0, 0, &FFeuille);
            // With the old value back, the comparison below finds no change and nothing is
            // propagated.
            FFils->SetEnChaine(AncienneValeur);
        }
    }
    ModeCalc = false;
    if (FFils->EnChaine() != AncienneValeur) {
        // The handler runs before the copies and totals are updated, while AncienneValeur still
        // holds the previous value.
        if (SurValider)
            SurValider(FFils, AncienneValeur);
        PropagerValeur();
        if (FFils->TypeChamp != tcAlphaNum)
            RecalculerApresSaisie();
        // The new value becomes the reference, so another exit without a change does not correct
        // the totals twice.
        AncienneValeur = FFils->EnChaine();
    }
    FFeuille.Vue()->update();
}

// Goes through every band, as the same code may be printed in several places. Bands and components
// are numbered from 1.
void TCEdit::PropagerValeur()
{
    TListeBandes& Bandes = FFeuille.FondDePage();
    for (int i = 1; i <= Bandes.NbComposants(); ++i) {
        TListeComposants& Enfants = Bandes.Bande(i)->ComposantsEnfants();
        for (int j = 1; j <= Enfants.NbComposants(); ++j) {
            auto* R = dynamic_cast<TCRubrique*>(Enfants.LComposant(j));
            if (R && R != FFils && R->Code() == FFils->Code())
                R->SetEnChaine(FFils->EnChaine());
        }
    }
}

// Brings charts, running totals and formulas into line with the new value. The edited field must
// still be FFils and AncienneValeur must still be its former value, because both are used to work
// out the difference.
void TCEdit::RecalculerApresSaisie()
{
    TCBande* BandeEditee = FFils->GetBandeMere();
    const QString Nouvelle = FFils->EnChaine();
    QString NouvelleArrondie = Nouvelle;
    try {
        NouvelleArrondie = CurrToStr(EnDixMilliemes(FFils->EnDecimal()));
    } catch (const Exception&) {
        // Not a number: the totals see the text as it stands.
    }
    TListeBandes& Bandes = FFeuille.FondDePage();
    for (int i = 1; i <= Bandes.NbComposants(); ++i) {
        TListeComposants& Enfants = Bandes.Bande(i)->ComposantsEnfants();
        // A pass of its own, so all the calculations of the band are invalidated before the first
        // of them is recomputed.
        for (int j = 1; j <= Enfants.NbComposants(); ++j)
            if (auto* K = dynamic_cast<TCCalcul*>(Enfants.LComposant(j)))
                K->InvaliderResultat();
        for (int j = 1; j <= Enfants.NbComposants(); ++j) {
            if (auto* G = dynamic_cast<TCChart*>(Enfants.LComposant(j))) {
                try {
                    G->MAJSeries();
                } catch (const Exception& e) {
                    KWELog::Signaler(e.Message());
                }
                continue;
            }
            auto* K = dynamic_cast<TCCalcul*>(Enfants.LComposant(j));
            if (!K)
                continue;
            if (K->TypeCalcul == tcSomme || K->TypeCalcul == tcDifference) {
                if (BandeEditee)
                    K->ListeComposants = &BandeEditee->ComposantsEnfants();
                try {
                    // The displayed total may include more than this band now holds, so it is
                    // shifted by the difference instead of being recomputed. Showing 100, with a
                    // band worth 30 under the old value and 35 under the new one, it becomes 100 +
                    // 35 - 30 = 105. The old value is put in first so that the field ends with the
                    // new one.
                    const Currency Affiche = EnDixMilliemes(K->EnDecimal());
                    FFils->SetEnChaine(AncienneValeur);
                    K->SetEnDecimal(0);
                    K->Calculer(true);
                    const Currency Ancien = EnDixMilliemes(K->EnDecimal());
                    FFils->SetEnChaine(NouvelleArrondie);
                    K->SetEnDecimal(0);
                    K->Calculer(true);
                    const Currency Nouveau = EnDixMilliemes(K->EnDecimal());
                    K->SetEnDecimal((Affiche + Nouveau - Ancien).ToDouble());
                } catch (const Exception& e) {
                    // A total showing a marker ("#CALCUL", "#DPZ") is left as it is.
                    KWELog::Signaler(QStringLiteral("Correction du cumul \"%1\" impossible (%2)").arg(K->Code(), e.Message()));
                    // The failure may have come while the field held its old value, so the new one
                    // is put back.
                    FFils->SetEnChaine(NouvelleArrondie);
                }
            } else if (K->TypeCalcul == tcAucun && K->GetBandeMere() == BandeEditee) {
                K->Calculer(false);
            }
        }
    }
}

void TCEdit::OuvrirListeChoix(QChar Premier)
{
    // "@base;table;column": names only, never a piece of statement.
    const QStringList Parties = FFils->FormatPerso.mid(1).split(QLatin1Char(';'));
    if (Parties.size() < 3)
        throw EConvertError(QStringLiteral("Liste de choix incorrecte (%1)").arg(FFils->FormatPerso));
    const QString Base = Parties[0], Table = Parties[1], Colonne = Parties[2];
    // Identifiers cannot be bound as parameters, so both names are checked before they are joined
    // into the SELECT text.
    KWEBdd::VerifierIdentifiant(Table);
    KWEBdd::VerifierIdentifiant(Colonne);
    // Declared before Source and Choix so that it is destroyed after them: Source points to this
    // query, and Choix to Source.
    std::unique_ptr<TKWEQuery> Requete =
        KWEBdd::CreerRequete(Base, QStringLiteral("SELECT %1 FROM %2").arg(Colonne, Table));
    if (Requete->FieldCount() > 0)
        Requete->Fields().Fields(0)->SetDisplayWidth(84);
    TDataSource Source;
    Source.SetDataSet(Requete.get());
    TChoixEnreg Choix;
    Choix.DataSource = &Source;
    Choix.Titre = QStringLiteral("Choix possibles");
    Choix.NomChamp = Colonne;
    Choix.ChampRech = Colonne;
    Choix.PremierCar = Premier;
    if (Choix.Executer()) {
        // The choice takes the same path as a typed text: into the edit, then stored and hidden by
        // Valider. If the dialog is cancelled, the text stays as it was.
        setText(Requete->FieldByName(Colonne)->AsString());
        selectAll();
        Valider();
    }
}

// ---------------------------------------------------------------------------------------------
TCCellule::TCCellule(TCModification& Feuille, TCComposant* Contenu)
    : QWidget(Feuille.Vue()), FFeuille(Feuille), FContenu(Contenu)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void TCCellule::paintEvent(QPaintEvent*)
{
    QPainter Canvas(this);
    QPen Stylo(FCouleur, FEpaisseur, FStyle);
    Stylo.setJoinStyle(Qt::MiterJoin);
    Canvas.setPen(Stylo);
    Canvas.setBrush(Qt::NoBrush);
    // The pen is centred on the line, so the rectangle is pulled in by half its width to stay
    // inside the widget. drawRect also reaches one pixel further right and down, hence the extra
    // 1: a thickness of 3 gives 1 at the left and top, 2 at the right and bottom.
    const int m = FEpaisseur / 2;
    Canvas.drawRect(rect().adjusted(m, m, -m - 1, -m - 1));
}

TCCase::TCCase(TCModification& Feuille, TCRubrique* Contenu) : TCCellule(Feuille, Contenu)
{
    setObjectName(QStringLiteral("Selecteur"));
    FStyle = Qt::SolidLine;
    FEpaisseur = 3;
    FCouleur = Contenu->NiveauTab == ntInter ? QColor(0xFF, 0, 0) : QColor(0, 0x80, 0);
    // The edit is a child of the sheet's view, not of this frame, so both are placed in the same
    // coordinates. The destructor must therefore delete it.
    FEdit = new TCEdit(Feuille, Feuille.Vue());
    FEdit->SetFils(Contenu);
    MAJPosEdition();
}

TCCase::~TCCase()
{
    delete FEdit.data();
}

// To be called again whenever the zoom or the field's bounds change, as neither widget follows
// them by itself.
void TCCase::MAJPosEdition()
{
    setGeometry(FFeuille.VersEcran(Agrandi(*FContenu)));
    if (FEdit)
        FEdit->Placer();
    update();
}

void TCCase::Edition(QChar Car)
{
    if (Rubrique()->NiveauTab != ntModif)
        return;
    Colorer(*FEdit, kJaune);
    FEdit->show();
    FEdit->raise();
    FEdit->setFocus(Qt::OtherFocusReason);
    if (!Car.isNull()) {
        // Emptied after the focus has loaded the old value, so the typed character replaces the
        // whole text and the date rule counts from length 0.
        FEdit->setText(QString());
        // The filter can open the choice list, which hides the edit once a choice is stored; hence
        // the second test.
        if (FEdit->FiltrerCaractere(Car) && FEdit->isVisible()) {
            FEdit->setText(FEdit->text() + Car);
            FEdit->setCursorPosition(FEdit->text().size());
        }
    }
}

void TCCase::Calculatrice()
{
    if (Rubrique()->NiveauTab != ntModif)
        return;
    // Set before the edit opens so that operators are accepted from the first key; DoExit resets
    // it.
    FEdit->ModeCalc = true;
    Colorer(*FEdit, kCalculatrice);
    FEdit->show();
    FEdit->raise();
    FEdit->setFocus(Qt::OtherFocusReason);
}

void TCCase::mouseDoubleClickEvent(QMouseEvent*)
{
    // A handler set by the window replaces the default opening of the edit.
    if (FFeuille.SurCaseDblClick)
        FFeuille.SurCaseDblClick(this);
    else
        Edition(QChar());
}

void TCCase::mousePressEvent(QMouseEvent* e)
{
    if (FFeuille.SurCaseMouseDown)
        FFeuille.SurCaseMouseDown(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}
