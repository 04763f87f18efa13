/*
 * Lets the user type an amount of money, or a formula in calculator mode, and shows amounts in an
 * edit or a label coloured by sign. In both controls FMontant is the value and the text is a view
 * of it, rewritten by SetMontant. In the edit, typed characters go through FiltrerToucheMonnaie,
 * and Valider turns the text into FMontant when the focus goes to another control or when Enter
 * ends a formula. On entry the formatted text gives way to a plain one that is easier to edit.
 */
#include "forms/U_EditMonnaie.h"

#include "core/U_Evaluateur.h"
#include "core/U_KWEFormater.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

namespace {

constexpr int KLongueurNormale = 15;
constexpr int KLongueurCalcul = 64;
// Background of the calculator mode (a light green).
constexpr uint32_t KCouleurModeOp = 8453888;

QChar SeparateurDecimal()
{
    return FormatSettings().DecimalSeparator;
}

// The disabled state is tested before the sign, so a disabled control shows one colour whatever
// its amount. Zero takes the positive colour.
QColor CouleurMontant(Currency m, bool actif)
{
    if (!actif)
        return CouleurVCL(clInactiveCaption);
    // The empty amount is the largest value: it counts as positive.
    return m >= Currency(0) ? KWEUtilsTheme::ObtenirCouleurMontantPositif()
                            : KWEUtilsTheme::ObtenirCouleurMontantNegatif();
}

void DefinirCouleurTexte(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    // Both roles are set because a line edit draws its text with Text and a label with WindowText;
    // this helper serves both.
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Where the runtime's Val stops on a decimal number ("." as decimal point, optional exponent):
// 0 when the whole text is a number, else the 1-based position of the first character refused
// (one past the end when the text ends too early).
int PositionErreurVal(const QString& s, double& valeur)
{
    valeur = 0;
    const int n = int(s.size());
    int i = 0;
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    const int debut = i;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    int chiffres = 0;
    // isDigit() alone also accepts the digits of other scripts, hence the test on the code.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++chiffres;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++chiffres;
        }
    }
    // Digits are counted on both sides of the point, so "5." and ".5" are numbers while "." alone
    // is not: it returns 2, one past its end.
    if (chiffres == 0)
        return i + 1;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        int exposant = 0;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++exposant;
        }
        if (exposant == 0)
            return i + 1;
    }
    if (i < n)
        return i + 1;
    bool ok = false;
    // A number too large for a double, such as "1e999", has a correct form but fails here; the
    // result is then past the end, as for a text that ends too early.
    valeur = s.mid(debut).toDouble(&ok);
    return ok ? 0 : n + 1;
}

}

// Decides on one typed character without touching the control. Texte and the selection describe
// the state before the key. Key may be changed on return, and NouveauTexte is filled only with
// rfmRemplacer, when the caller must replace the whole text itself.
TResultatFiltreMonnaie FiltrerToucheMonnaie(QChar& Key, const QString& Texte, int SelStart,
                                            int SelLength, bool QuatreDecimales, bool AffCentimes,
                                            bool ModeOp, bool LectureSeule, QString& NouveauTexte)
{
    if (LectureSeule)
        return rfmRefuser;
    const QChar sep = SeparateurDecimal();
    const int posSep = int(Texte.indexOf(sep));
    const bool toutSelectionne = !Texte.isEmpty() && SelStart == 0 && SelLength >= Texte.size();

    if (Key == QLatin1Char('.') || Key == sep) {
        // The point is turned into the current separator before the mode is looked at, so the
        // numeric keypad's "." also works in formulas when the separator is ",".
        Key = sep;
        if (ModeOp)
            return rfmAccepter;
        if (!AffCentimes)
            return rfmRefuser;
        // A separator typed first, or over the whole text, starts a new amount: with "," the text
        // becomes "0,".
        if (Texte.isEmpty() || toutSelectionne) {
            NouveauTexte = QStringLiteral("0") + sep;
            return rfmRemplacer;
        }
        if (posSep >= 0)
            return rfmRefuser;
        return rfmAccepter;
    }
    if (Key == QChar(8) || Key == QChar(27))
        return rfmAccepter;
    if (Key == QLatin1Char('(') || Key == QLatin1Char(')') || Key == QLatin1Char('*') ||
        Key == QLatin1Char('+') || Key == QLatin1Char('/'))
        return ModeOp ? rfmAccepter : rfmRefuser;
    if (Key == QLatin1Char('-')) {
        if (ModeOp)
            return rfmAccepter;
        // Outside calculator mode a minus is a sign, not an operator: with "12" it is accepted
        // with the cursor at 0 and refused with the cursor at 2.
        return (!Texte.isEmpty() && SelStart != 0) ? rfmRefuser : rfmAccepter;
    }
    if (Key >= QLatin1Char('0') && Key <= QLatin1Char('9')) {
        if (ModeOp)
            return rfmAccepter;
        // The decimals are limited only when the digit would be added after the separator. With
        // four decimals, "1,2345" gives 6 - 1 - 1 = 4, so one more is refused at the end, but a
        // digit before the "," is still accepted, as is one that replaces a selection.
        if (posSep >= 0 && SelStart > posSep && SelLength == 0) {
            const int decimales = QuatreDecimales ? 4 : KWEFormater::NbDecimalesMonetaires;
            if (int(Texte.size()) - posSep - 1 == decimales)
                return rfmRefuser;
        }
        return rfmAccepter;
    }
    return rfmRefuser;
}

// ---- TEditMonnaie ----

TEditMonnaie::TEditMonnaie(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(KLongueurNormale);
    // The line edit's own limit would cut the amounts shown: the limit is applied to the input.
    QLineEdit::setMaxLength(32767);
    setToolTip(QStringLiteral("Appuyez sur F12 pour activer le mode calculatrice"));
    SetMontant(Currency(0));
}

TEditMonnaie::~TEditMonnaie() = default;

// The amount is stored first because the colour and the text are computed from it. Setting an
// amount also ends calculator mode, so a caller that wants to calculate from an amount sets it
// before sending F12, as TDBEditMonnaieCalc does.
void TEditMonnaie::SetMontant(Currency Value)
{
    FMontant = Value;
    SetModeOp(false);
    AppliquerCouleurTexte();
    AfficherMontant();
}

void TEditMonnaie::AfficherMontant()
{
    if ((FMontant.IsEmpty() && FGestionVide) || (FMontant.IsZero() && FVideAZero)) {
        setText(QString());
        return;
    }
    // Hiding the centimes takes precedence over four decimals here.
    TKWETypeChamp fmt = atcMonnetaire;
    if (!FAffCentimes)
        fmt = atcMonnetaireSansCts;
    else if (FQuatreDecimales)
        fmt = atc4Decimales;
    setText(KWEFormater::Nombre(FMontant.ToDouble(), fmt));
}

void TEditMonnaie::AppliquerCouleurTexte()
{
    DefinirCouleurTexte(this, CouleurMontant(FMontant, isEnabled()));
}

QString TEditMonnaie::TexteSansFormat() const
{
    // Removes the spaces between thousands, which TryStrToCurr is not given: "1 234,50" becomes
    // "1234,50".
    return Trim(text()).remove(QLatin1Char(' '));
}

void TEditMonnaie::SetVideAZero(bool Value)
{
    FVideAZero = Value;
    if (Value && FMontant.IsZero())
        setText(QString());
}

void TEditMonnaie::SetAffCentimes(bool Value)
{
    if (Value == FAffCentimes)
        return;
    FAffCentimes = Value;
    // Four decimals cannot be kept once the centimes are hidden.
    if (!Value)
        FQuatreDecimales = false;
    AfficherMontant();
}

// Changes the length limit and the background but leaves the text alone, so the amount shown when
// F12 is pressed becomes the start of the formula.
void TEditMonnaie::SetModeOp(bool Value)
{
    if (Value == FModeOp)
        return;
    FModeOp = Value;
    setMaxLength(Value ? KLongueurCalcul : KLongueurNormale);
    QPalette p = palette();
    p.setColor(QPalette::Base, CouleurVCL(Value ? KCouleurModeOp : clWindow));
    setPalette(p);
    update();
}

// Reads the amount while it is being typed, leaving FMontant and the text shown as they are. Each
// pass deals with the character that stopped the reading: a separator becomes ".", another
// character is removed wherever it occurs. With ",", "1 234,50" becomes "1234,50", then "1234.50",
// and gives 1234.5. A lone "-" stops past its end, which leaves the loop with 0.
Currency TEditMonnaie::MontantEnCoursSaisie()
{
    QString texte = text();
    const QChar sep = SeparateurDecimal();
    double valeur = 0;
    int code = PositionErreurVal(texte, valeur);
    while (code > 0 && code <= texte.size()) {
        const QChar c = texte[code - 1];
        if (c == sep)
            texte.replace(c, QLatin1Char('.'));
        else
            texte.remove(c);
        code = PositionErreurVal(texte, valeur);
    }
    FTexteNumeriqueEnCoursSaisie = texte;
    if (code != 0)
        valeur = 0;
    return Currency::FromDouble(KWEFormater::ArrondiDecimal(valeur, 4));
}

// Commits the text to FMontant. The paths that succeed end in SetMontant, which also restores the
// formatted text and the normal mode.
void TEditMonnaie::Valider()
{
    if (FModeOp) {
        const QString formule = text();
        if (Trim(formule).isEmpty()) {
            SetMontant(Currency(0));
            return;
        }
        Currency resultat;
        try {
            TEvaluateur evaluateur;
            evaluateur.SetFormule(formule);
            const double valeur = evaluateur.Calculer();
            // The result is rounded to what the edit can hold: 10/3 gives 3.3333 with four
            // decimals.
            resultat = FQuatreDecimales ? Currency::FromDouble(KWEFormater::ArrondiDecimal(valeur, 4))
                                        : KWEFormater::ArrondiMonnetaire(valeur);
        } catch (const std::exception&) {
            KweMessageDlg::Afficher(QStringLiteral("Erreur de syntaxe !"), mtWarning, TMsgDlgButtons{mbOK});
            SetMontant(Currency(0));
            return;
        }
        SetMontant(resultat);
        return;
    }
    const QString texte = text();
    // The key filter lets a lone "-" through as the start of a negative amount, so it is treated
    // here as nothing typed rather than as an error.
    if (texte.isEmpty() || texte == QLatin1String("-")) {
        SetMontant(FGestionVide ? Currency::Empty() : Currency(0));
        return;
    }
    Currency valeur;
    if (!TryStrToCurr(TexteSansFormat(), valeur)) {
        KweMessageDlg::Afficher(QStringLiteral("Attention: montant incorrect !"), mtWarning,
                                TMsgDlgButtons{mbOK});
        // FMontant keeps its previous value and the refused text stays in place.
        return;
    }
    SetMontant(valeur);
}

void TEditMonnaie::SetEnabled(bool Value)
{
    setEnabled(Value);
    // The colour depends on isEnabled(), so it is applied after the change.
    AppliquerCouleurTexte();
}

void TEditMonnaie::MacroSaisir(const QString& Valeur)
{
    SetMontant(StrToCurr(Valeur));
}

template <typename F> void TEditMonnaie::LimiterLongueur(F&& saisie)
{
    // Used where the length of the input is not known beforehand. The input is carried out, then
    // undone as a whole if it went past the limit; cutting it would leave a different amount. Only
    // growth is undone, because a formatted amount may already exceed the limit and must still be
    // possible to shorten.
    const QString avant = text();
    const int curseur = cursorPosition();
    saisie();
    if (text().size() > FMaxLength && text().size() > avant.size()) {
        setText(avant);
        setCursorPosition(curseur);
    }
}

void TEditMonnaie::dropEvent(QDropEvent* e)
{
    LimiterLongueur([&] { QLineEdit::dropEvent(e); });
}

void TEditMonnaie::contextMenuEvent(QContextMenuEvent* e)
{
    LimiterLongueur([&] { QLineEdit::contextMenuEvent(e); });
}

void TEditMonnaie::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    if (OnKeyDown) {
        OnKeyDown(key, e->modifiers());
        // A handler swallows the key by setting it to 0; another value it sets is the one tested
        // below.
        if (key == 0) {
            e->accept();
            return;
        }
    }
    if (key == Qt::Key_F12) {
        SetModeOp(true);
        e->accept();
        return;
    }
    if (FModeOp && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Accepting the event keeps Enter from reaching the parent, where it could trigger a
        // dialog's default button. The text is selected after Valider, which has rewritten it.
        e->accept();
        Valider();
        selectAll();
        return;
    }
    const QString saisi = e->text();
    const bool caractere = saisi.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                           (saisi[0].isPrint() || saisi[0] == QChar(8) || saisi[0] == QChar(27));
    if (!caractere) {
        LimiterLongueur([&] { QLineEdit::keyPressEvent(e); });   // a paste among others
        return;
    }
    QChar c = saisi[0];
    if (OnKeyPress) {
        OnKeyPress(c);
        if (c.isNull()) {
            e->accept();
            return;
        }
    }
    // The cursor may be at either end of a selection, so the selection's own start is used.
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    QString nouveau;
    switch (FiltrerToucheMonnaie(c, text(), selStart, selLength, FQuatreDecimales, FAffCentimes,
                                 FModeOp, isReadOnly(), nouveau)) {
    case rfmRefuser:
        e->accept();
        return;
    case rfmRemplacer:
        setText(nouveau);
        setCursorPosition(int(nouveau.size()));
        e->accept();
        return;
    case rfmAccepter:
        break;
    }
    if (int(text().size()) - selLength + 1 > FMaxLength && selLength == 0) {
        e->accept();   // the text is full
        return;
    }
    if (c == saisi[0]) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // QLineEdit inserts the text of the event, so a character changed by OnKeyPress or by the
    // filter needs a new event. Its acceptance is copied back, since Qt looks at the original one
    // to decide whether the parent gets the key.
    QKeyEvent remplace(e->type(), key, e->modifiers(), QString(c), e->isAutoRepeat(), ushort(e->count()));
    QLineEdit::keyPressEvent(&remplace);
    e->setAccepted(remplace.isAccepted());
}

void TEditMonnaie::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Only an entry from another control counts: the window becoming active again does not.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (text() != QLatin1String("-")) {
        if (FMontant.IsEmpty() && FGestionVide)
            setText(QString());
        else
            setText(CurrToStr(FMontant));
    }
    // Selected after setText, which clears the selection, so that the first key typed replaces the
    // amount.
    selectAll();
    if (OnEnter)
        OnEnter();
}

void TEditMonnaie::focusOutEvent(QFocusEvent* e)
{
    // Leaving the control means the focus going to another control; a window that only becomes
    // inactive (a message box, a menu) is not a leave, so the text is not committed twice.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        // Committed before OnExit, so that the handler finds the new amount in FMontant.
        Valider();
        if (OnExit)
            OnExit();
    }
    QLineEdit::focusOutEvent(e);
}

// ---- TLabelMonnaie ----

TLabelMonnaie::TLabelMonnaie(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without this the label would not paint the white background set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    SetMontant(Currency(0));
}

TLabelMonnaie::~TLabelMonnaie() = default;

void TLabelMonnaie::AppliquerCouleurTexte()
{
    DefinirCouleurTexte(this, CouleurMontant(FMontant, isEnabled()));
}

void TLabelMonnaie::SetMontant(Currency Value)
{
    FMontant = Value;
    AppliquerCouleurTexte();
    // Setters below call this again with the same amount to refresh the text after an option
    // changes.
    if ((FMontant.IsEmpty() && FGestionVide) || (FMontant.IsZero() && !FAffZero)) {
        setText(QString());
        return;
    }
    const TKWETypeChamp fmt = FormatMontantAffiche(FQuatreDecimales, FAffCentimes);
    setText(QLatin1Char(' ') + KWEFormater::Nombre(FMontant.ToDouble(), fmt) + QLatin1Char(' '));
}

TKWETypeChamp FormatMontantAffiche(bool QuatreDecimales, bool AffCentimes)
{
    // Four decimals win over hidden centimes here; the label's setters keep the two options from
    // contradicting each other.
    if (QuatreDecimales)
        return atc4Decimales;
    return AffCentimes ? atcMonnetaire : atcMonnetaireSansCts;
}

void TLabelMonnaie::SetAffZero(bool Value)
{
    if (Value == FAffZero)
        return;
    FAffZero = Value;
    SetMontant(FMontant);
}

void TLabelMonnaie::SetAffCentimes(bool Value)
{
    if (Value == FAffCentimes)
        return;
    FAffCentimes = Value;
    if (!Value)
        FQuatreDecimales = false;
    SetMontant(FMontant);
}

void TLabelMonnaie::SetQuatreDecimales(bool Value)
{
    if (Value == FQuatreDecimales)
        return;
    FQuatreDecimales = Value;
    // The counterpart of SetAffCentimes: four decimals imply that the centimes are shown.
    if (Value)
        FAffCentimes = true;
    SetMontant(FMontant);
}

void TLabelMonnaie::SetBords(bool Value)
{
    if (Value == FBords)
        return;
    FBords = Value;
    update();
}

void TLabelMonnaie::SetCouleurBords(const QColor& Value)
{
    FCouleurBords = Value;
    update();
}

void TLabelMonnaie::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!FBords)
        return;
    QPainter p(this);
    p.setPen(FCouleurBords);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height. For a label of
    // 100 x 20 the rectangle is therefore 99 x 19, which keeps these lines inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TLabelMonnaie::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    // Qt also sends this event when a parent is enabled or disabled, so the colour follows in that
    // case too.
    if (e->type() == QEvent::EnabledChange)
        AppliquerCouleurTexte();
}
