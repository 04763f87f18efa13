#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"

#include "core/U_KWEType.h"
#include "varentry/U_FenetresSaisie.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lines of the memo's text: the breaks typed with Enter and with Shift+Enter both count.
int NombreLignes(const QString& Texte)
{
    return int(Texte.count(u'\n')) + 1;
}

// The memo of the editor: ";" never enters, neither typed nor pasted, and with a limit of lines
// a pasted or dropped text brings no line beyond it (its extra line breaks become blanks).
class TMemoSansPointVirgule : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    int LignesMax = 0;   // 0: no limit

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        QString texte = source->text();
        texte.remove(u';');
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        texte.replace(u'\r', u'\n');
        if (LignesMax > 0) {
            // The selection is replaced: its line breaks do not count.
            const QString selection = textCursor().selectedText();
            const int coupuresSelection =
                int(selection.count(QChar::ParagraphSeparator) + selection.count(QChar::LineSeparator));
            int restantes = LignesMax - (NombreLignes(toPlainText()) - coupuresSelection);
            for (QChar& c : texte)
                if (c == u'\n' && restantes-- <= 0)
                    c = u' ';
        }
        insertPlainText(texte);
    }
};

}   // namespace

TFormSaisieRapideLibPiedBulletinAutonome::TFormSaisieRapideLibPiedBulletinAutonome(QWidget* parent)
    : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormSaisieRapideLibPiedBulletinAutonome"));
    SetCaption(QStringLiteral("Saisie rapide du libellé de pied de bulletin"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    GroupBox1 = new QGroupBox(QStringLiteral(" Saisir un libellé : "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    MemoLibPiedBul = new TMemoSansPointVirgule(GroupBox1);
    MemoLibPiedBul->setObjectName(QStringLiteral("MemoLibPiedBul"));
    MemoLibPiedBul->setTabChangesFocus(true);
    MemoLibPiedBul->installEventFilter(this);
    auto* lg = new QVBoxLayout(GroupBox1);
    lg->addWidget(MemoLibPiedBul);

    BitBtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setAutoDefault(false);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->setAutoDefault(false);
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        LibPiedBul = MemoLibPiedBul->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
        SetModalResult(mrOk);
    });

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOk);
    boutons->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(GroupBox1);
    l->addLayout(boutons);
    // A dialog of fixed size, wide enough for its caption (set again at each showing).
    FixerTailleDialogueSaisie(*this, 460, 200);
}

TFormSaisieRapideLibPiedBulletinAutonome::~TFormSaisieRapideLibPiedBulletinAutonome() = default;

void TFormSaisieRapideLibPiedBulletinAutonome::DoShow()
{
    FixerTailleDialogueSaisie(*this, 460, 200);
    MemoLibPiedBul->clear();
    static_cast<TMemoSansPointVirgule*>(MemoLibPiedBul)->LignesMax = EstLibPiedBul ? 2 : 0;
    if (!LibPiedBul.isEmpty()) {
        QString texte = KWEMemo::Formater(LibPiedBul);
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        MemoLibPiedBul->setPlainText(texte);
    }
    MemoLibPiedBul->setFocus();
    TFicheBDD::DoShow();
}

bool TFormSaisieRapideLibPiedBulletinAutonome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoLibPiedBul && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString texte = k->text();
        if (k->key() == Qt::Key_Escape || texte == QStringLiteral("\x1b")) {
            BitBtnAnnuler->click();
            return true;
        }
        if (texte.contains(u';'))
            return true;
        const bool entree = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // The footer label prints on two lines at most (Shift+Enter breaks a line too).
        if (entree && EstLibPiedBul && NombreLignes(MemoLibPiedBul->toPlainText()) >= 2)
            return true;
    }
    return TFicheBDD::eventFilter(watched, event);
}

void TFormSaisieRapideLibPiedBulletinAutonome::keyPressEvent(QKeyEvent* e)
{
    // "Annuler" is the cancel button: Escape clicks it wherever the focus is.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        BitBtnAnnuler->click();
        return;
    }
    TFicheBDD::keyPressEvent(e);
}
