/*
 * Asks for a bookmark name in a small modal window. The caller may preset the name with SetSignet,
 * runs AfficherFeuille and, when that returns true, reads the name with Signet. Typed keys reach
 * eventFilter before the edit does and are converted or dropped there, while each text change
 * leads to MajBoutons, which keeps OK in step with the edit.
 */
#include "printing/editeur/F_RTFAjoutSignet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormRTFAjoutSignet* FormRTFAjoutSignet = nullptr;

TFormRTFAjoutSignet::TFormRTFAjoutSignet(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFAjoutSignet"));
    SetCaption(QStringLiteral("Ajout d'un signet"));
    auto* libelle = new QLabel(QStringLiteral("Nom du signet :"), this);
    libelle->setObjectName(QStringLiteral("StaticTextLibelle"));
    EditValeur = new QLineEdit(this);
    EditValeur->setObjectName(QStringLiteral("EditValeur"));
    EditValeur->setMaxLength(68);
    EditValeur->installEventFilter(this);
    connect(EditValeur, &QLineEdit::textChanged, this, [this] { MajBoutons(); });
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    SetButtonModalResult(BitBtnOK, mrOk);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);

    auto* l = new QVBoxLayout(this);
    l->addWidget(libelle);
    l->addWidget(EditValeur);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    boutons->addWidget(BitBtnAnnuler);
    l->addLayout(boutons);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    EditValeur->clear();
    // Called directly because clearing an edit that is already empty need not emit textChanged; OK
    // would then start enabled with no name.
    MajBoutons();
}

TFormRTFAjoutSignet::~TFormRTFAjoutSignet() = default;

QString TFormRTFAjoutSignet::Signet() const
{
    return EditValeur->text().trimmed();
}

void TFormRTFAjoutSignet::SetSignet(const QString& Valeur)
{
    // Text set from code does not pass through the key filter, so case and outer spaces are
    // handled here: " abc " becomes "ABC".
    EditValeur->setText(Valeur.toUpper().trimmed());
}

bool TFormRTFAjoutSignet::AfficherFeuille()
{
    return ShowModal() == mrOk;
}

void TFormRTFAjoutSignet::DoShow()
{
    MajBoutons();
    EditValeur->setFocus();
    TFicheMacro::DoShow();
}

void TFormRTFAjoutSignet::MajBoutons()
{
    BitBtnOK->setEnabled(!EditValeur->text().isEmpty());
}

bool TFormRTFAjoutSignet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditValeur && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Arrow keys carry no text and control shortcuts carry an unprintable character, so both
        // go on to normal handling; only single printable characters are checked below.
        if (k->key() == Qt::Key_Backspace || t.size() != 1 || !t.at(0).isPrint())
            return TFicheMacro::eventFilter(watched, event);
        QChar c = t.at(0);
        if (c == QLatin1Char(' '))
            c = QLatin1Char('_');
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        const bool accepte = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                             || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
        if (accepte && c != t.at(0))
            EditValeur->insert(QString(c));
        // True swallows the key. "a" is inserted above as "A" and the original dropped; "A"
        // returns false and the edit inserts it itself; "-" or "é" is dropped with nothing
        // inserted.
        return !accepte || c != t.at(0);
    }
    return TFicheMacro::eventFilter(watched, event);
}
