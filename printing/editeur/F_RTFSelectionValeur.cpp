/*
 * Asks for a whole number, by default a column width, in a modal window whose label can be
 * replaced. The caller presets the number with SetValeur, runs Executer and reads Valeur after a
 * true result. Input is checked twice: eventFilter drops unwanted characters as they are typed,
 * and DoCloseQuery tests the complete text when the window closes with OK.
 */
#include "printing/editeur/F_RTFSelectionValeur.h"
#include "forms/U_KweMessageDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormRTFSelectionValeur* FormRTFSelectionValeur = nullptr;

namespace {

// Backspace, the digits, and the two characters of codes 37 and 39 ("%" and "'").
bool EstToucheAcceptee(QChar c)
{
    return c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(37) || c == QChar(39);
}

// Fails on empty text, on stray characters as in "12a", and on numbers too large for an int; outer
// spaces are ignored.
bool EstEntier(const QString& texte)
{
    bool ok = false;
    texte.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TFormRTFSelectionValeur::TFormRTFSelectionValeur(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFSelectionValeur"));
    SetCaption(QStringLiteral("Largeur de colonne"));
    StaticTextLibelle = new QLabel(QStringLiteral("Largeur de colonne :"), this);
    StaticTextLibelle->setObjectName(QStringLiteral("StaticTextLibelle"));
    EditValeur = new QLineEdit(this);
    EditValeur->setObjectName(QStringLiteral("EditValeur"));
    EditValeur->installEventFilter(this);
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    SetButtonModalResult(BitBtnOK, mrOk);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);

    auto* ligne = new QHBoxLayout;
    ligne->addWidget(StaticTextLibelle);
    ligne->addWidget(EditValeur);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    boutons->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addLayout(ligne);
    l->addLayout(boutons);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

TFormRTFSelectionValeur::~TFormRTFSelectionValeur() = default;

void TFormRTFSelectionValeur::SetLibelle(const QString& Valeur)
{
    StaticTextLibelle->setText(Valeur);
}

int TFormRTFSelectionValeur::Valeur() const
{
    bool ok = false;
    const int v = EditValeur->text().trimmed().toInt(&ok);
    // Unreadable text gives 0, which a caller cannot tell from an entered 0; after OK the closing
    // check has already ruled that case out.
    return ok ? v : 0;
}

void TFormRTFSelectionValeur::SetValeur(int Valeur)
{
    EditValeur->setText(QString::number(Valeur));
}

bool TFormRTFSelectionValeur::Executer()
{
    return ShowModal() == mrOk;
}

void TFormRTFSelectionValeur::DoShow()
{
    EditValeur->setFocus();
    // With the preset number selected, the first digit typed replaces it instead of being added to
    // it.
    EditValeur->selectAll();
    TFicheMacro::DoShow();
}

bool TFormRTFSelectionValeur::DoCloseQuery()
{
    // Only OK is checked, so Cancel can close the window whatever the edit holds. Returning false
    // keeps the window open, with the focus back in the edit for a correction.
    if (ModalResult() == mrOk && !EstEntier(EditValeur->text())) {
        KweMessageDlg::Afficher(QStringLiteral("La valeur saisie est incorrecte!"), mtWarning, {mbOK}, 0, 0, this);
        EditValeur->setFocus();
        return false;
    }
    return TFicheMacro::DoCloseQuery();
}

bool TFormRTFSelectionValeur::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditValeur && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Only single printable characters can be dropped, so arrows and control shortcuts still
        // work. A letter or "-" stops here, while "7" goes on to the edit.
        if (k->key() != Qt::Key_Backspace && t.size() == 1 && t.at(0).isPrint() && !EstToucheAcceptee(t.at(0)))
            return true;   // swallowed
    }
    return TFicheMacro::eventFilter(watched, event);
}
