/*
 * Gives an amount edit two faces: with the focus, or without a field, the base edit draws and
 * edits the raw text; otherwise paintEvent draws the formatted, coloured amount itself. FFocalise,
 * set by the focus events, picks the face, and both events ask for a repaint after it. Typed
 * characters pass through FiltrerToucheMonnaie before the base edit sees them.
 */
#include "forms/U_EditMonnaie_DB.h"

#include "core/U_KWEFormater.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_KWEUtilsStyle.h"
#include "forms/U_KWEUtilsTheme.h"
#include "platform/db/Field.h"
#include "platform/rtl/FormatSettings.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
constexpr int KLongueurMaxi = 15;
// Where the amount is drawn: from the right and top edges of the text area.
constexpr int KMarge = 2;
}   // namespace

TDBEditMonnaie::TDBEditMonnaie(QWidget* parent) : TDBEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(KLongueurMaxi);
}

TDBEditMonnaie::~TDBEditMonnaie() = default;

void TDBEditMonnaie::SetQuatreDecimales(bool Value)
{
    FQuatreDecimales = Value;
    update();
}

// An empty field text gives an empty result, so a field without a value is not painted as a zero
// amount, while a stored 0 is formatted.
QString TDBEditMonnaie::TexteMontant() const
{
    TField* champ = Field();
    if (!champ || champ->Text().isEmpty())
        return QString();
    return KWEFormater::Nombre(champ->AsCurrency().ToDouble(), FQuatreDecimales ? atc4Decimales : atcMonnetaire);
}

// Disabled wins over the sign. An empty field and a 0 both get the positive colour.
QColor TDBEditMonnaie::CouleurMontant() const
{
    if (!isEnabled())
        return CouleurVCL(clInactiveCaption);
    TField* champ = Field();
    const bool negatif = champ && !champ->Text().isEmpty() && champ->AsCurrency() < Currency(0);
    return negatif ? KWEUtilsTheme::ObtenirCouleurMontantNegatif() : KWEUtilsTheme::ObtenirCouleurMontantPositif();
}

void TDBEditMonnaie::keyPressEvent(QKeyEvent* e)
{
    const QString saisi = e->text();
    // Backspace (8) and Escape (27) go through the filter along with the printable characters;
    // Ctrl or Alt combinations and keys such as the arrows go straight to the base edit.
    const bool caractere = saisi.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                           (saisi[0].isPrint() || saisi[0] == QChar(8) || saisi[0] == QChar(27));
    if (!caractere) {
        TDBEdit::keyPressEvent(e);
        return;
    }
    QChar c = saisi[0];
    if (c == QLatin1Char('.'))
        c = FormatSettings().DecimalSeparator;
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    QString nouveau;
    switch (FiltrerToucheMonnaie(c, text(), selStart, selLength, FQuatreDecimales, true, false, isReadOnly(),
                                 nouveau)) {
    case rfmRefuser:
        e->accept();
        return;
    case rfmRemplacer:
        // The typed text replaces the field's value: the dataset goes into edit state first.
        e->accept();
        // When Modifier() returns false the text stays as it was, and the key, already accepted,
        // is not typed either.
        if (Modifier()) {
            setText(nouveau);
            setCursorPosition(int(nouveau.size()));
        }
        return;
    case rfmAccepter:
        break;
    }
    if (c == saisi[0]) {
        TDBEdit::keyPressEvent(e);
        return;
    }
    // A line edit inserts the text carried by the event, so a changed character needs a new event:
    // with ',' as separator, a typed '.' goes on as ','. The accepted state is copied back so that
    // the original event propagates, or stops, as the new one would.
    QKeyEvent remplace(e->type(), e->key(), e->modifiers(), QString(c), e->isAutoRepeat(), ushort(e->count()));
    TDBEdit::keyPressEvent(&remplace);
    e->setAccepted(remplace.isAccepted());
}

void TDBEditMonnaie::focusInEvent(QFocusEvent* e)
{
    FFocalise = true;
    TDBEdit::focusInEvent(e);
    update();
}

void TDBEditMonnaie::focusOutEvent(QFocusEvent* e)
{
    // A window that only becomes inactive (a message box, a menu) does not leave the control.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        FFocalise = false;
    TDBEdit::focusOutEvent(e);
    update();
}

void TDBEditMonnaie::paintEvent(QPaintEvent* e)
{
    if (FFocalise || !Field()) {
        TDBEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QPalette::ColorGroup groupe = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor fond = KWEUtilsTheme::ObtenirCouleurFond(palette().color(groupe, QPalette::Base), afcEdit);
    // The panel is drawn from opt, so its Base colour has to match the fill below.
    opt.palette.setColor(QPalette::Base, fond);
    p.fillRect(rect(), fond);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QString texte = TexteMontant();
    if (texte.isEmpty())
        return;
    const QRect zone = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    p.setFont(font());
    p.setPen(CouleurMontant());
    p.drawText(zone.adjusted(0, KMarge, -KMarge, 0), Qt::AlignRight | Qt::AlignTop, texte);
}
