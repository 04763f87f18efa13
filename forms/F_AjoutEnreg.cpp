/*
 * Asks for a record key in a small modal dialog, correcting it as it is typed. An event filter on
 * the edit sees a key press before the edit does and lets it through, replaces it or swallows it.
 * Each text change then recomputes whether "&OK" is enabled, and DoShow loads the code given by
 * the caller.
 */
#include "forms/F_AjoutEnreg.h"

#include "core/U_KWEType.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {
// A VCL colour (0x00BBGGRR) as a QColor.
QColor CouleurVclAjoutEnreg(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
}   // namespace

TFormAjoutEnreg::TFormAjoutEnreg(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormAjoutEnreg"));
    setWindowTitle(QStringLiteral("Ajouter"));
    setFixedSize(269, 101);

    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("LabelClePrimaire"));
    FLabel->setGeometry(8, 12, 253, 16);

    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("MaskEditClePrimaire"));
    FEdit->setGeometry(8, 32, 253, 21);
    QPalette palette = FEdit->palette();
    // 8454143 is 0x80FFFF, read as blue 0x80, green 0xFF, red 0xFF: a pale yellow (255, 255, 128).
    palette.setColor(QPalette::Base, CouleurVclAjoutEnreg(8454143));
    FEdit->setPalette(palette);
    FEdit->installEventFilter(this);
    FLabel->setBuddy(FEdit);

    FOK = new QPushButton(QStringLiteral("&OK"), this);
    FOK->setObjectName(QStringLiteral("BitBtnOK"));
    FOK->setGeometry(56, 66, 75, 25);
    FOK->setDefault(true);
    SetButtonModalResult(FOK, mrOk);

    FAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    FAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    FAnnuler->setGeometry(140, 66, 75, 25);
    SetButtonModalResult(FAnnuler, mrCancel);

    connect(FEdit, &QLineEdit::textChanged, this, [this] { MettreAJourOK(); });
    // The edit starts empty without emitting textChanged, so the button's first state is set here.
    MettreAJourOK();
}

TFormAjoutEnreg::~TFormAjoutEnreg() = default;

void TFormAjoutEnreg::MettreAJourOK()
{
    FOK->setEnabled(!FEdit->text().trimmed().isEmpty());
}

void TFormAjoutEnreg::DoShow()
{
    FEdit->setText(FCode);
    FEdit->setFocus();
    FEdit->selectAll();
    // setText emits no textChanged when the text is unchanged, hence the explicit call.
    MettreAJourOK();
    TFicheMacro::DoShow();
}

bool TFormAjoutEnreg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const QString texte = e->text();
        // Keys without a single printable character, such as the arrows, skip the filter;
        // backspace (8) goes through it.
        if (texte.size() == 1 && (texte[0].isPrint() || texte[0] == QChar(8))) {
            QChar c = texte[0];
            // A caller's filter replaces the blank-to-"_" rule too, but the character case is
            // still applied to its result. A null character means refused.
            if (FFiltreTouche) {
                FFiltreTouche(c);
            } else if (c == QLatin1Char(' ')) {
                c = QLatin1Char('_');
            } else {
                KWEChaine::CaracteresCodeAutorise(c, FCarDiese, false);
            }
            if (!c.isNull() && FCharCase == ecUpperCase)
                c = c.toUpper();
            else if (!c.isNull() && FCharCase == ecLowerCase)
                c = c.toLower();
            if (c.isNull())
                return true;   // refused
            // An unchanged character is left to the edit. A changed one is inserted here and the
            // event swallowed, or both would appear: "a" in upper case inserts "A" only.
            if (c != texte[0]) {
                if (c == QChar(8))
                    return false;
                FEdit->insert(QString(c));
                return true;
            }
        }
    }
    return TFicheMacro::eventFilter(watched, event);
}
