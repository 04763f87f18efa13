/*
 * Builds formatting buttons from a table and makes them act on one rich edit. A change of the
 * wanted set walks the table, creating or dropping buttons by component name. A click travels from
 * the button to its parent bar and on to the edit bound there. In the other direction the bar puts
 * its own handler on the edit's OnSelectionChange, sets the checked states from the selection,
 * then calls the handler it replaced. That saved handler has to be given back when another edit is
 * bound or the bar is destroyed.
 */
#include "printing/editeur/U_BarreMiseEnPage.h"
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/ui/Form.h"
#include "platform/ui/RichEdit.h"

#include <QFontDialog>
#include <QPainter>
#include <QTextCursor>

namespace {

// The 16 x 16 pictures of the buttons, drawn once per name.
QPixmap DessinBouton(const QString& nom)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor encre(30, 30, 30);
    g.setPen(encre);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    // Sets the three style flags on each call, since the font object is shared by reference
    // between calls.
    auto lettre = [&](const QString& t, bool gras, bool italique, bool souligne) {
        f.setBold(gras);
        f.setItalic(italique);
        f.setUnderline(souligne);
        g.setFont(f);
        g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, t);
    };
    // Four lines at y = 3, 6, 9 and 12, alternately 14 and 9 pixels long. The short ones show the
    // alignment: they start at x = 1 for left, 15 - 9 = 6 for right and (16 - 9) / 2 = 3 for
    // centred.
    auto lignes = [&](Qt::Alignment a) {
        for (int i = 0; i < 4; ++i) {
            const int l = i % 2 ? 9 : 14;
            const int x = a == Qt::AlignLeft ? 1 : a == Qt::AlignRight ? 15 - l : (16 - l) / 2;
            g.drawLine(x, 3 + i * 3, x + l, 3 + i * 3);
        }
    };
    // A name that matches no branch leaves the picture fully transparent.
    if (nom == QLatin1String("GRAS"))
        lettre(QStringLiteral("G"), true, false, false);
    else if (nom == QLatin1String("ITALIQUE"))
        lettre(QStringLiteral("I"), false, true, false);
    else if (nom == QLatin1String("SOULIGNE"))
        lettre(QStringLiteral("S"), false, false, true);
    else if (nom == QLatin1String("GAUCHE"))
        lignes(Qt::AlignLeft);
    else if (nom == QLatin1String("CENTRER"))
        lignes(Qt::AlignHCenter);
    else if (nom == QLatin1String("DROITE"))
        lignes(Qt::AlignRight);
    else if (nom == QLatin1String("POLICE"))
        lettre(QStringLiteral("A"), false, false, false);
    else if (nom == QLatin1String("ANNULER")) {
        // Qt counts arc angles in sixteenths of a degree: this one starts at 30 degrees and sweeps
        // 200 counter-clockwise.
        g.drawArc(QRect(3, 4, 10, 9), 30 * 16, 200 * 16);
        g.drawLine(3, 8, 1, 5);
        g.drawLine(3, 8, 6, 6);
    } else if (nom == QLatin1String("COUPER")) {
        g.drawEllipse(QRect(2, 10, 4, 4));
        g.drawEllipse(QRect(10, 10, 4, 4));
        g.drawLine(5, 10, 11, 1);
        g.drawLine(11, 10, 5, 1);
    } else if (nom == QLatin1String("COPIER")) {
        g.drawRect(QRect(2, 2, 8, 9));
        g.drawRect(QRect(6, 5, 8, 9));
    } else if (nom == QLatin1String("COLLER")) {
        g.drawRect(QRect(2, 3, 10, 12));
        g.drawRect(QRect(5, 1, 4, 3));
        // The white fill hides the part of the clipboard that lies under the sheet, so it must
        // come before the sheet's outline.
        g.fillRect(QRect(7, 7, 8, 8), QColor(255, 255, 255));
        g.drawRect(QRect(7, 7, 8, 8));
    }
    return p;
}

// A button whose click runs Action on the bound rich edit.
class TBoutonAction : public TBoutonMiseEnPage {
public:
    TBoutonAction(QWidget* parent, const QString& bitmap, const QString& conseil, bool cochable,
                  std::function<void(TBoutonAction*, TRichEdit*)> action)
        : TBoutonMiseEnPage(parent, bitmap, conseil, cochable), FAction(std::move(action))
    {
    }

protected:
    void Executer(TRichEdit* RichEdit) override { FAction(this, RichEdit); }

private:
    std::function<void(TBoutonAction*, TRichEdit*)> FAction;
};

// Qt toggles a checkable button before it emits clicked, so isChecked() is already the new state.
// A click that releases the button therefore leaves the paragraph's alignment as it is.
void Aligner(TBoutonAction* b, TRichEdit* r, Qt::Alignment a)
{
    if (b->isChecked())
        r->setAlignment(a);
}

// A separator is a disabled button without a picture, so that it can sit in the same table and be
// found by name like the others. The width of 8 replaces the constructor's 23 and the height of 22
// stays.
TBoutonMiseEnPage* Separateur(QWidget* parent)
{
    auto* b = new TBoutonMiseEnPage(parent, QString(), QString(), false);
    b->setFixedWidth(8);
    b->setEnabled(false);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Each class of the table: its picture, hint, style and click.
#define KWE_BOUTON(Classe, Bitmap, Conseil, Cochable, ...)                                            \
    static TBoutonMiseEnPage* Classe(QWidget* parent)                                                 \
    {                                                                                                 \
        return new TBoutonAction(parent, QStringLiteral(Bitmap), QStringLiteral(Conseil), Cochable,   \
                                 [](TBoutonAction* b, TRichEdit* r) { Q_UNUSED(b); Q_UNUSED(r); __VA_ARGS__ }); \
    }

// The format carries just the one property being changed, so merging it keeps the font, size and
// other styles of the selected text. The same holds for italic and underline.
KWE_BOUTON(TBoutonGras, "GRAS", "Gras", true, {
    QTextCharFormat f;
    f.setFontWeight(b->isChecked() ? QFont::Bold : QFont::Normal);
    r->mergeCurrentCharFormat(f);
})
KWE_BOUTON(TBoutonItalique, "ITALIQUE", "Italique", true, {
    QTextCharFormat f;
    f.setFontItalic(b->isChecked());
    r->mergeCurrentCharFormat(f);
})
KWE_BOUTON(TBoutonSouligne, "SOULIGNE", "Souligné", true, {
    QTextCharFormat f;
    f.setFontUnderline(b->isChecked());
    r->mergeCurrentCharFormat(f);
})
KWE_BOUTON(TBoutonGauche, "GAUCHE", "Gauche", true, { Aligner(b, r, Qt::AlignLeft); })
KWE_BOUTON(TBoutonCentrer, "CENTRER", "Centrer", true, { Aligner(b, r, Qt::AlignHCenter); })
KWE_BOUTON(TBoutonDroite, "DROITE", "Droite", true, { Aligner(b, r, Qt::AlignRight); })
KWE_BOUTON(TBoutonPolice, "POLICE", "Police", false, {
    QFontDialog dialogue(r->currentFont(), b->Barre() ? b->Barre()->Proprietaire() : nullptr);
    dialogue.setObjectName(QStringLiteral("FontDialog"));
    if (dialogue.exec() == QDialog::Accepted) {
        // Copies the properties explicitly set in the chosen font, leaving the others out of the
        // merge.
        QTextCharFormat f;
        f.setFont(dialogue.selectedFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        r->mergeCurrentCharFormat(f);
    }
    r->setFocus();
})
KWE_BOUTON(TBoutonAnnuler, "ANNULER", "Annuler", false, {
    if (r->document()->isUndoAvailable())
        r->undo();
})
KWE_BOUTON(TBoutonCouper, "COUPER", "Couper", false, { r->cut(); })
KWE_BOUTON(TBoutonCopier, "COPIER", "Copier", false, { r->copy(); })
KWE_BOUTON(TBoutonColler, "COLLER", "Coller", false, { r->paste(); })

#undef KWE_BOUTON

const std::array<TEnregInfo, 14> InfosBoutons{{
    {"BitBtnGras", BtGras, TBoutonGras},
    {"BitBtnItalique", BtItalique, TBoutonItalique},
    {"BitBtnSouligne", BtSouligne, TBoutonSouligne},
    {"BitBtnSeparateur1", BtSeparateur1, Separateur},
    {"BitBtnGauche", BtGauche, TBoutonGauche},
    {"BitBtnCentrer", BtCentrer, TBoutonCentrer},
    {"BitBtnDroite", BtDroite, TBoutonDroite},
    {"BitBtnSeparateur2", BtSeparateur2, Separateur},
    {"BitBtnPolice", BtPolice, TBoutonPolice},
    {"BitBtnAnnuler", BtAnnuler, TBoutonAnnuler},
    {"BitBtnSeparateur3", BtSeparateur3, Separateur},
    {"BitBtnCouper", BtCouper, TBoutonCouper},
    {"BitBtnCopier", BtCopier, TBoutonCopier},
    {"BitBtnColler", BtColler, TBoutonColler},
}};

// ---------------------------------------------------------------------------------------------

TBoutonMiseEnPage::TBoutonMiseEnPage(QWidget* Parent, const QString& Bitmap, const QString& Conseil, bool Cochable)
    : QToolButton(Parent)
{
    // Separators pass an empty name and keep a null picture, which paintEvent then skips.
    if (!Bitmap.isEmpty())
        FBitmap = DessinBouton(Bitmap);
    setToolTip(Conseil);
    setCheckable(Cochable);
    setAutoRaise(true);
    setFixedSize(23, 22);
    // The bar and its edit are looked up at the time of the click. A button taken out of its bar,
    // or a bar with no rich edit bound, makes the click do nothing.
    connect(this, &QToolButton::clicked, this, [this] {
        TBarreMiseEnPage* barre = Barre();
        if (auto* r = barre ? barre->RichEdit() : nullptr)
            Executer(r);
    });
}

// The parent link is still valid here because the QWidget part is destroyed later. A button
// detached beforehand finds no bar, so the set keeps its kind.
TBoutonMiseEnPage::~TBoutonMiseEnPage()
{
    if (TBarreMiseEnPage* barre = Barre())
        barre->RetirerBouton(objectName());
}

TBarreMiseEnPage* TBoutonMiseEnPage::Barre() const
{
    return qobject_cast<TBarreMiseEnPage*>(parentWidget());
}

// Does nothing by default, which is what the separators use.
void TBoutonMiseEnPage::Executer(TRichEdit*) {}

void TBoutonMiseEnPage::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    // The picture is painted over the finished button, and an icon set on the button takes its
    // place. With the 23 x 22 size the 16 pixel picture lands at 2 + 3 / 2 = 3 across and 2 + 2 /
    // 2 = 3 down.
    if (icon().isNull() && !FBitmap.isNull()) {
        QPainter p(this);
        p.drawPixmap(2 + (width() - 20) / 2, 2 + (height() - 20) / 2, FBitmap);
    }
}

// ---------------------------------------------------------------------------------------------

TBarreMiseEnPage::TBarreMiseEnPage(QWidget* AOwner) : QToolBar(AOwner)
{
    setMovable(false);
    setFloatable(false);
    setStyleSheet(QStringLiteral("QToolBar { border-top: 0px; }"));
}

// The rich edit may outlive the bar, so it gets its former handler back. An edit destroyed earlier
// has already reset the QPointer and is skipped.
TBarreMiseEnPage::~TBarreMiseEnPage()
{
    FEnDestruction = true;
    if (auto* r = qobject_cast<TRichEdit*>(FRichEdit.data()))
        r->OnSelectionChange = FAncienGestionnaire;
    // The buttons go first, while the bar is whole.
    const auto boutons = findChildren<TBoutonMiseEnPage*>(Qt::FindDirectChildrenOnly);
    // Detaching comes first, so that the delayed destructor no longer finds this bar as its
    // parent. The comma keeps both calls in the loop body.
    for (TBoutonMiseEnPage* b : boutons)
        b->setParent(nullptr), b->deleteLater();
}

// A bar that has no parent is its own window, and so its own answer.
QWidget* TBarreMiseEnPage::Proprietaire() const
{
    return window();
}

void TBarreMiseEnPage::SetListeBouton(const TListeBouton& Valeur)
{
    if (Valeur == FListeBouton)
        return;
    FListeBouton = Valeur;
    Reconstruire();
}

// The buttons are searched by name in the whole window instead of being kept in a list. Those
// already present keep their place, and new ones are appended in table order.
void TBarreMiseEnPage::Reconstruire()
{
    QWidget* proprietaire = Proprietaire();
    for (const TEnregInfo& info : InfosBoutons) {
        const QString nom = QLatin1String(info.Nom);
        QObject* existant = FindComponent(proprietaire, nom);
        if (FListeBouton.Contient(info.TypeBt)) {
            if (existant)
                continue;
            // The object name must be set: the next rebuild, the selection handler and the
            // button's destructor identify the button by it.
            TBoutonMiseEnPage* b = info.Classe(this);
            b->setObjectName(nom);
            addWidget(b);
        } else if (existant) {
            // Out of the bar first, so that its destruction leaves the set alone.
            if (auto* w = qobject_cast<QWidget*>(existant))
                w->setParent(nullptr);
            existant->deleteLater();
        }
    }
}

// Changes the set without a rebuild, since the button is already going. While the bar itself is
// being destroyed the call is ignored.
void TBarreMiseEnPage::RetirerBouton(const QString& Nom)
{
    if (FEnDestruction)
        return;
    for (const TEnregInfo& info : InfosBoutons)
        if (Nom.compare(QLatin1String(info.Nom), Qt::CaseInsensitive) == 0)
            FListeBouton.Exclure(info.TypeBt);
}

// Null when nothing is bound, when the control has been destroyed, or when it is of another class.
TRichEdit* TBarreMiseEnPage::RichEdit() const
{
    return qobject_cast<TRichEdit*>(FRichEdit.data());
}

// The previous edit gets its handler back before the new control is stored. Binding the same edit
// twice must stop before the handler is saved again: the bar would otherwise save its own handler
// as the old one and call itself without end.
void TBarreMiseEnPage::SetRichEditValide(QWidget* Valeur)
{
    if (auto* ancien = RichEdit(); ancien && ancien != Valeur)
        ancien->OnSelectionChange = FAncienGestionnaire;
    const bool memeControle = Valeur && Valeur == FRichEdit;
    FRichEdit = Valeur;
    if (!Valeur)
        return;
    auto* r = qobject_cast<TRichEdit*>(Valeur);
    if (!r)
        throw EInvalidCast(QStringLiteral("Seules les classes \"TRichEdit\" et \"TDBRichEdit\" sont gérées..."));
    if (memeControle)
        return;   // bound already: its own handler is kept once
    FAncienGestionnaire = r->OnSelectionChange;
    // The handler is stored in the edit and may be called after the bar has gone, hence the
    // guarded pointer instead of a plain this.
    QPointer<TBarreMiseEnPage> barre(this);
    r->OnSelectionChange = [barre](QObject* Sender) {
        if (barre)
            barre->SurChangementSelection(Sender);
    };
}

// The buttons are looked up by name in the edit's window, and those not present are passed over.
// setChecked does not emit clicked, so updating a button does not apply its format back to the
// text.
void TBarreMiseEnPage::SurChangementSelection(QObject* Sender)
{
    TRichEdit* r = RichEdit();
    if (r) {
        QWidget* proprietaire = r->window();
        const QTextCharFormat f = r->currentCharFormat();
        const Qt::Alignment a = r->alignment() & Qt::AlignHorizontal_Mask;
        auto poser = [proprietaire](const char* nom, bool bas) {
            if (auto* b = FindComponentAs<QToolButton>(proprietaire, QLatin1String(nom)))
                b->setChecked(bas);
        };
        poser("BitBtnGras", f.fontWeight() >= QFont::Bold);
        poser("BitBtnItalique", f.fontItalic());
        poser("BitBtnSouligne", f.fontUnderline());
        // Justified text matches none of the three tests and leaves the alignment buttons up.
        poser("BitBtnGauche", a == Qt::AlignLeft || a == Qt::AlignLeading);
        poser("BitBtnCentrer", a == Qt::AlignHCenter);
        poser("BitBtnDroite", a == Qt::AlignRight || a == Qt::AlignTrailing);
    }
    // Runs after the update, so the form's handler sees the buttons in their new state.
    if (FAncienGestionnaire)
        FAncienGestionnaire(Sender);
}
