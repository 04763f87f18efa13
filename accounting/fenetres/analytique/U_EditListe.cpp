/*
 * Implements a line edit with a drop-down list of codes, labels or both, which narrows as the user
 * types. Codes, labels and attached objects sit in parallel lists sharing one index; from them the
 * display texts are built, and opening the list fills the list box and records which index each
 * visible row stands for. Choosing a row goes back through that record to set the current code,
 * label and object. Text written by the program passes through one method that mutes the change
 * signal, otherwise each choice would reopen the list. Anything that reorders or rebuilds the
 * lists closes the drop-down first or as part of the rebuild.
 */
#include "accounting/fenetres/analytique/U_EditListe.h"

#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Stands between code and label in the displayed rows; the prefix search runs on that whole text,
// so "A1 - Pa" still finds "A1 - Paris".
const QString KSeparateurEditListe = QStringLiteral(" - ");

// The owner drawing of the list's rows: the edit's handler paints each row; the row height is the
// one the list's font gives, the same for every row.
class TDessinLigneEditListe : public QStyledItemDelegate {
public:
    TDessinLigneEditListe(QListWidget* Liste, TEditListe::TSurDessinerLigneEvent Dessin)
        : QStyledItemDelegate(Liste), FListe(Liste), FDessin(std::move(Dessin))
    {
    }
    // The painter is saved and restored around the handler, so a pen, brush or font it changes
    // does not carry over to the next row.
    void paint(QPainter* Canvas, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        Canvas->save();
        FDessin(FListe, Index.row(), Canvas, Option.rect, Option.state);
        Canvas->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The width stays the one the standard delegate computes; only the height is imposed,
        // which agrees with the uniform item sizes set on the list.
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), QFontMetrics(FListe->font()).height() + 2);
    }

private:
    QListWidget* FListe;
    // A copy of the handler: a later change of handler needs a new delegate, which
    // SetSurListBoxOnDrawItem creates.
    TEditListe::TSurDessinerLigneEvent FDessin;
};

}  // namespace

TEditListe::TEditListe(QWidget* Owner) : QLineEdit(Owner)
{
    // The list box needs this owner as its parent, and AfficherListe places it in the owner's
    // coordinates.
    if (!Owner)
        throw Exception(QStringLiteral("Le parent doit être un \"TWinControl\" !"));
    // The list is the owner's child, over the other controls when shown.
    FListBox = new QListWidget(Owner);
    FListBox->hide();
    FListBox->setFrameShape(QFrame::Box);
    FListBox->setLineWidth(1);
    // A click in the list must not take the focus from the edit: focusOutEvent would otherwise
    // come into play before the click is handled.
    FListBox->setFocusPolicy(Qt::NoFocus);
    FListBox->setGeometry(0, 0, FListBox->width(), FListBox->height());
    FListBox->setUniformItemSizes(true);
    FListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is translated before the list closes, because FermerListe empties the row record.
    // Closing comes last for another reason too: setFocus can trigger focusInEvent, which may open
    // the list again.
    connect(FListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
        const int ligne = FListBox->row(Item);
        EcrireTexteProgramme(ValeurLigne(ligne));
        selectAll();
        setFocus();
        FermerListe();
    });
    // Typing reopens and refilters the list; FaireChange is false while the program itself writes
    // the text.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (FaireChange)
            AfficherListe();
    });
    setToolTip(QStringLiteral("F4 pour ouvrir ou fermer la liste"));
}

TEditListe::~TEditListe()
{
    LibererData();
    // The list goes with its parent, or after the edit when the edit goes alone.
    if (FListBox)
        FListBox->deleteLater();
}

// Objects are kept by position, not by code, so the codes are to be set before SetObjetCode
// attaches anything to them.
void TEditListe::SetListeCode(const QStringList& Value)
{
    FListeCode = Value;
    FObjets.resize(FListeCode.size());
    ConstruireTextes();
}

void TEditListe::SetListeLibelle(const QStringList& Value)
{
    FListeLibelle = Value;
    ConstruireTextes();
}

// The edit takes ownership of the object. An index outside the code list is ignored, and the
// object is then destroyed with the parameter.
void TEditListe::SetObjetCode(int Index, std::unique_ptr<QObject> Objet)
{
    if (Index < 0 || Index >= FListeCode.size())
        return;
    FObjets.resize(FListeCode.size());
    // FData is only a borrowed pointer: it has to follow the replacement before the assignment
    // below destroys the old object.
    if (FData == FObjets[Index].get())
        FData = Objet.get();
    FObjets[Index] = std::move(Objet);
}

QObject* TEditListe::ObjetCode(int Index) const
{
    return Index >= 0 && Index < int(FObjets.size()) ? FObjets[Index].get() : nullptr;
}

// Destroys the attached objects but keeps their slots, so the indices still match the codes. FData
// must be cleared as well, since it points into them.
void TEditListe::LibererData()
{
    for (auto& o : FObjets)
        o.reset();
    FData = nullptr;
}

// Rebuilds the displayed texts, with entry i matching index i of the source lists. Code "A1" and
// label "Paris" give "A1 - Paris", "A1" alone when labels are off or missing at that index, and
// "Paris" when codes are off. With neither shown there are no rows. The list is closed first
// because its rows refer to the old texts.
void TEditListe::ConstruireTextes()
{
    FermerListe();
    FListeCodeLib.clear();
    if (FAfficherCode) {
        for (int i = 0; i < FListeCode.size(); ++i)
            FListeCodeLib << (FAfficherLibelle && i < FListeLibelle.size() ? FListeCode[i] + KSeparateurEditListe + FListeLibelle[i]
                                                                            : FListeCode[i]);
    } else if (FAfficherLibelle)
        FListeCodeLib = FListeLibelle;
}

// Sorts by what the user reads first: the code when it is shown, or when nothing is, otherwise the
// label. The texts are rebuilt at the end since they follow the order of the lists.
void TEditListe::Ordonner()
{
    const bool parCode = FAfficherCode || !FAfficherLibelle;
    FObjets.resize(FListeCode.size());
    if (FSurOrdonnerListes) {
        if (parCode)
            FSurOrdonnerListes(FListeCode, FListeLibelle);
        else
            FSurOrdonnerListes(FListeLibelle, FListeCode);
    } else {
        QStringList& l1 = parCode ? FListeCode : FListeLibelle;
        QStringList& l2 = parCode ? FListeLibelle : FListeCode;
        for (int i = 0; i < l1.size(); ++i)
            for (int j = i + 1; j < l1.size(); ++j)
                if (QString::compare(l1[j], l1[i], Qt::CaseSensitive) < 0) {
                    // Code, label and object move together so that one index still names all
                    // three. The comparison is case-sensitive: "Z" comes before "a".
                    l1.swapItemsAt(i, j);
                    if (j < l2.size() && i < l2.size())
                        l2.swapItemsAt(i, j);
                    std::swap(FObjets[i], FObjets[j]);
                }
    }
    ConstruireTextes();
}

// An empty handler brings back the standard drawing. The view does not own its delegate, hence the
// list box given as parent to each new one.
void TEditListe::SetSurListBoxOnDrawItem(TSurDessinerLigneEvent Value)
{
    FSurListBoxOnDrawItem = std::move(Value);
    QAbstractItemDelegate* ancien = FListBox->itemDelegate();
    if (FSurListBoxOnDrawItem)
        FListBox->setItemDelegate(new TDessinLigneEditListe(FListBox, FSurListBoxOnDrawItem));
    else
        FListBox->setItemDelegate(new QStyledItemDelegate(FListBox));
    // The list's own delegate is its child; the replaced one goes with the next event loop turn.
    if (ancien && ancien->parent() == FListBox)
        ancien->deleteLater();
}

// Searching by label requires labels on display. Hiding them switches the search off, and showing
// them again does not switch it back on.
void TEditListe::SetRechercheParLib(bool Value) { FRechercheParLib = Value && FAfficherLibelle; }

void TEditListe::SetMaxCarCode(int Value)
{
    FMaxCarCode = Value;
    // Zero or less means no limit of our own: 32767 is the default length of a QLineEdit.
    setMaxLength(Value > 0 ? Value : 32767);
}

void TEditListe::SetAfficherCode(bool Value)
{
    FAfficherCode = Value;
    if (!FAfficherLibelle)
        FRechercheParLib = false;
    Ordonner();
}

void TEditListe::SetAfficherLibelle(bool Value)
{
    FAfficherLibelle = Value;
    if (!Value)
        FRechercheParLib = false;
    Ordonner();
}

// Writes the text without opening the list: textChanged is emitted during setText, while
// FaireChange is false. The former value is restored rather than true, so a call nested in another
// muted section does not unmute it.
void TEditListe::EcrireTexteProgramme(const QString& Value)
{
    const bool avant = FaireChange;
    FaireChange = false;
    if (text() != Value)
        QLineEdit::setText(Value);
    FaireChange = avant;
}

// Writes the text and looks for the entry it designates, by code or by label according to the
// display. The search ignores case and takes the first match; the code kept is the list's
// spelling, so "ab1" selects "AB1" while the edit still shows "ab1". Without a match the text
// stays, but code, label and object are cleared.
void TEditListe::SetText(const QString& Value)
{
    EcrireTexteProgramme(Value);
    if (CodesAffiches()) {
        // The code is already current: its label and object are kept without a new search. Unlike
        // the search below, this test is case-sensitive.
        if (Value == FCode)
            return;
        int trouve = -1;
        for (int k = 0; k < FListeCode.size() && trouve < 0; ++k)
            if (QString::compare(FListeCode[k], Value, Qt::CaseInsensitive) == 0)
                trouve = k;
        if (trouve < 0) {
            FCode.clear();
            FLibelle.clear();
            FData = nullptr;
        } else {
            FCode = FListeCode[trouve];
            FData = ObjetCode(trouve);
            if (trouve < FListeLibelle.size())
                FLibelle = FListeLibelle[trouve];
        }
    } else {
        int trouve = -1;
        for (int k = 0; k < FListeLibelle.size() && trouve < 0; ++k)
            if (QString::compare(FListeLibelle[k], Value, Qt::CaseInsensitive) == 0)
                trouve = k;
        if (trouve < 0) {
            FCode.clear();
            FLibelle.clear();
            FData = nullptr;
        } else {
            FLibelle = FListeLibelle[trouve];
            FCode = trouve < FListeCode.size() ? FListeCode[trouve] : QString();
            FData = ObjetCode(trouve);
        }
    }
}

void TEditListe::SetCode(const QString& Value)
{
    // An exact, case-sensitive search, stricter than the one in SetText.
    const int i = FListeCode.indexOf(Value);
    if (i < 0) {
        EcrireTexteProgramme(QString());
        return;
    }
    EcrireTexteProgramme(FAfficherCode || !FAfficherLibelle ? FListeCode[i] : FListeLibelle.value(i));
    FCode = FListeCode[i];
    FData = ObjetCode(i);
    FLibelle = FListeLibelle.value(i);
}

// Switches between typing a code and searching by label. Label mode lifts the length limit, which
// is meant for codes and would cut the search text short.
void TEditListe::MettreCodeLibelle(bool ParLibelle)
{
    FModeLibelle = ParLibelle;
    if (ParLibelle) {
        setMaxLength(32767);
        setCursorPosition(text().size());
    } else
        setMaxLength(FMaxCarCode > 0 ? FMaxCarCode : 32767);
    const bool sauve = FAfficherCode;
    // Sorted by label in label mode, by code otherwise.
    if (ParLibelle && FAfficherCode) {
        // Codes are hidden just long enough for Ordonner to sort by label. It also builds the
        // texts without codes, so they have to be built again once the setting is restored.
        FAfficherCode = false;
        Ordonner();
        FAfficherCode = sauve;
        ConstruireTextes();
    } else
        Ordonner();
}

// Returns a row of the visible list, not an index of the full lists, or -1 for an empty text or no
// match. The current row wins when it starts with the text in the same case, so among several
// matching rows the user's position is not lost.
int TEditListe::LigneSelonTexte() const
{
    const QString t = text();
    if (t.isEmpty())
        return -1;
    const int courante = FListBox->currentRow();
    if (courante >= 0 && FListBox->item(courante)->text().startsWith(t, Qt::CaseSensitive))
        return courante;
    for (int i = 0; i < FListBox->count(); ++i)
        if (FListBox->item(i)->text().startsWith(t, Qt::CaseInsensitive))
            return i;
    return -1;
}

// Refills, selects, places and shows the list for the current text. It runs again at each change
// typed by the user, so it starts from an empty list every time.
void TEditListe::AfficherListe()
{
    if (FListeCode.isEmpty())
        return;
    const QString t = text();
    // A lone "*" enters label mode and emptying the text leaves it. This has to come before the
    // filling, because the switch re-sorts the lists and empties the list box.
    if (FRechercheParLib) {
        if (FAfficherCode) {
            if (t == QStringLiteral("*") && !FModeLibelle)
                MettreCodeLibelle(true);
            else if (t.isEmpty() && FModeLibelle)
                MettreCodeLibelle(false);
        } else if (t.isEmpty())
            FModeLibelle = true;
    }
    FListBox->clear();
    FIndexCode.clear();
    FListBox->setFont(font());
    const QFontMetrics fm(font());
    int plusLarge = 0;
    for (int i = 0; i < FListeCodeLib.size(); ++i) {
        const QString& s = FListeCodeLib[i];
        bool garde = true;
        // With label search, "*" alone keeps everything and "*ar" keeps the labels containing
        // "ar", such as "Paris". Any other text must begin the displayed row, and an empty text
        // keeps them all.
        if (FFiltrer) {
            if (FRechercheParLib && t.startsWith(QLatin1Char('*')))
                garde = t.size() == 1 || FListeLibelle.value(i).contains(t.mid(1), Qt::CaseInsensitive);
            else
                garde = s.startsWith(t, Qt::CaseInsensitive);
        }
        if (!garde)
            continue;
        FListBox->addItem(s);
        // Added in step with the visible row: position n here gives the full-list index of row n,
        // which ValeurLigne depends on.
        FIndexCode.push_back(i);
        FLargeurMin = fm.horizontalAdvance(s);
        plusLarge = std::max(plusLarge, FLargeurMin);
    }
    const int lignes = FListBox->count();
    // No row is selected after the whole text has been erased; otherwise Enter would put back the
    // first entry the user has just removed. When filtering, the first kept row is the natural
    // choice; when not, the row matching the text is looked for.
    if (lignes == 0 || !FPreSelectionAuto)
        FListBox->setCurrentRow(-1);
    else if (FFiltrer)
        FListBox->setCurrentRow(0);
    else {
        const int l = LigneSelonTexte();
        FListBox->setCurrentRow(l >= 0 ? l : 0);
    }
    if (lignes == 0 || !FPreSelectionAuto)
        FListBox->clearSelection();

    QWidget* parent = FListBox->parentWidget();
    const QRect edit(mapTo(parent, QPoint(0, 0)), size());
    const int largeur = plusLarge < width() ? width() : plusLarge + 32;
    const int hauteurLigne = std::max(1, lignes > 0 ? FListBox->sizeHintForRow(0) : fm.height());
    // At most 15 rows are shown, the rest scroll: 20 rows of 18 pixels give 15 * 18 + 4 = 274.
    int hauteur = std::min(lignes, 15) * hauteurLigne + 4;
    int haut = edit.bottom() + 1 - 1;
    int gauche = edit.left();
    // When the list would overflow the parent's bottom, it goes above the edit if it fits there;
    // otherwise it stays below, cut down to the room left, with 0 as the minimum.
    if (haut + hauteur > parent->height()) {
        if (edit.top() >= hauteur + 3)
            haut = edit.top() - 2 - hauteur;
        else {
            const int place = parent->height() - haut - hauteurLigne;
            hauteur = place < 1 ? 0 : place;
        }
    }
    // Aligns the right edges when the list would leave the parent on the right and enough room
    // exists on the left. For a parent of 400, an edit from 250 to 349 and a list of 200, the left
    // edge moves to 150.
    if (FPositionnementAutoListe && gauche + largeur > parent->width() && edit.right() + 1 >= largeur)
        gauche = edit.right() + 1 - largeur;
    FListBox->setGeometry(gauche, haut, largeur, hauteur);
    if (lignes > 0) {
        FListBox->show();
        FListBox->raise();
    } else
        FListBox->hide();
}

// Also drops the row record, so any row must be translated with ValeurLigne before this call.
void TEditListe::FermerListe()
{
    if (!FListBox)
        return;
    FListBox->hide();
    FListBox->clear();
    FIndexCode.clear();
}

int TEditListe::IndexListeComplete(int Index) const
{
    return Index >= 0 && Index < int(FIndexCode.size()) ? FIndexCode[Index] : -1;
}

bool TEditListe::ListBoxFocused() const { return FListBox && FListBox->hasFocus(); }

// More than a getter: it makes the row's entry the current code, label and object, and returns the
// text for the edit. That is the code alone even when the row shows "A1 - Paris". An unknown row
// clears all three and returns an empty string.
QString TEditListe::ValeurLigne(int Ligne)
{
    const int i = IndexListeComplete(Ligne);
    FCode = i >= 0 && i < FListeCode.size() ? FListeCode[i] : QString();
    FData = ObjetCode(i);
    FLibelle = i >= 0 && i < FListeLibelle.size() ? FListeLibelle[i] : QString();
    return FAfficherCode ? FCode : FAfficherLibelle ? FLibelle : QString();
}

// Used by the arrow keys. The text is written muted, so the list is not filtered down to the
// chosen entry and the user can keep moving through the same rows.
void TEditListe::ChoisirLigne(int Ligne)
{
    FListBox->setCurrentRow(Ligne);
    EcrireTexteProgramme(ValeurLigne(Ligne));
}

void TEditListe::keyPressEvent(QKeyEvent* Event)
{
    const int k = Event->key();
    const bool shift = Event->modifiers() & Qt::ShiftModifier;
    // Decided before the key is processed, since erasing the text emits textChanged and
    // AfficherListe reads this flag at once.
    FPreSelectionAuto = !((k == Qt::Key_Delete || k == Qt::Key_Backspace) && !text().isEmpty()
                          && selectedText() == text());
    // Remembered now because the branches below may close the list, and the later test on Enter
    // needs the state from before the key.
    const bool ouverte = FListBox->isVisible();
    if (ouverte) {
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && FListBox->currentRow() >= 0) {
            // A filtered list takes the highlighted row. An unfiltered one takes the row matching
            // the typed text, and leaves the text as it is when none matches.
            if (FFiltrer)
                EcrireTexteProgramme(ValeurLigne(FListBox->currentRow()));
            else {
                const int l = LigneSelonTexte();
                if (l >= 0 && l < FListBox->count())
                    ChoisirLigne(l);
            }
            FermerListe();
        } else if (k == Qt::Key_Up && !shift) {
            // Up on the first row, or with no row selected, closes the list. Down from no
            // selection reaches row 0 and stops at the last row.
            const int l = FListBox->currentRow();
            if (l <= 0)
                FermerListe();
            else
                ChoisirLigne(l - 1);
            return;
        } else if (k == Qt::Key_Down && !shift) {
            const int l = FListBox->currentRow();
            if (l < FListBox->count() - 1)
                ChoisirLigne(l + 1);
            return;
        } else if ((k == Qt::Key_F4 && !shift) || k == Qt::Key_Escape) {
            // Escape closes the open list first; the next one reaches the window.
            FermerListe();
            return;
        }
    } else if (!shift && (k == Qt::Key_Down || k == Qt::Key_F4)) {
        // The text is emptied so that the filter keeps every row: opening by key shows the full
        // list.
        if (FFiltrer)
            EcrireTexteProgramme(QString());
        AfficherListe();
        return;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
        // Never typed; with the list closed the window gets them (its default or cancel button).
        if (!ouverte)
            Event->ignore();
        return;
    }
    const QString s = Event->text();
    // Editing keys, shortcuts and label entry follow the normal course; only single printable
    // characters typed as a code are checked below.
    if (s.size() != 1 || !s.at(0).isPrint() || !CodesAffiches() || !FAfficherCode) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    QChar c = s.at(0);
    // A star counts as leading when typed at position 0 or over a fully selected text. From then
    // on the characters belong to a label search and skip the check on code characters.
    const bool etoileAuDebut = c == QLatin1Char('*') && (cursorPosition() == 0 || selectedText() == text());
    if (FRechercheParLib && (etoileAuDebut || text().startsWith(QLatin1Char('*')))) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    // The call may alter the character; a null one means it is refused and the key is dropped.
    KWEChaine::CaracteresCodeAutorise(c, false, FAutoriserMeta);
    if (c.isNull() || c == QChar(0))
        return;
    // Replaces any selection and respects the maximum length, then emits textChanged, which
    // refreshes the list.
    insert(QString(c));
}

void TEditListe::focusInEvent(QFocusEvent* Event)
{
    QLineEdit::focusInEvent(Event);
    // Entering a filtered edit that already holds a text does not open the list; an empty or
    // unfiltered one opens it at once.
    if (text().isEmpty() || !FFiltrer)
        AfficherListe();
}

void TEditListe::focusOutEvent(QFocusEvent* Event)
{
    QLineEdit::focusOutEvent(Event);
    if (FListBox && !FListBox->hasFocus())
        FermerListe();
}

void TEditListe::resizeEvent(QResizeEvent* Event)
{
    QLineEdit::resizeEvent(Event);
    // Only the width follows the edit; height and position remain those AfficherListe computed.
    if (FListBox)
        FListBox->resize(FLargeurMin >= width() ? FLargeurMin + 32 : width(), FListBox->height());
}
