/*
 * Lists the bookmarks of one rich-text document and lets the user visit, add or delete them.
 * AfficherFeuille must come first, since it stores the document that the other actions work on; it
 * is held in a QPointer, which turns null if the document is destroyed, hence the tests before
 * use. After an addition or a deletion the list is read again from the document and the buttons
 * are refreshed from its count. The check box state drives whether bookmarks are shown, and its
 * toggled signal applies each change at once.
 */
#include "printing/editeur/F_RTFGestionSignet.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu_Signets.h"
#include "printing/editeur/F_RTFAjoutSignet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TFormRTFGestionSignet* FormRTFGestionSignet = nullptr;

TFormRTFGestionSignet::TFormRTFGestionSignet(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFGestionSignet"));
    SetCaption(QStringLiteral("Gestion des signets"));
    auto* libelle = new QLabel(QStringLiteral("Liste des signets"), this);
    ListBoxSignet = new QListWidget(this);
    ListBoxSignet->setObjectName(QStringLiteral("ListBoxSignet"));
    ListBoxSignet->installEventFilter(this);
    CheckBoxAffSignet = new QCheckBox(QStringLiteral("Afficher les signets"), this);
    CheckBoxAffSignet->setObjectName(QStringLiteral("CheckBoxAffSignet"));
    CheckBoxAffSignet->setChecked(true);
    BitBtnAjouter = new QPushButton(QStringLiteral("&Ajouter"), this);
    BitBtnAjouter->setObjectName(QStringLiteral("BitBtnAjouter"));
    BitBtnSupprimer = new QPushButton(QStringLiteral("&Supprimer"), this);
    BitBtnSupprimer->setObjectName(QStringLiteral("BitBtnSupprimer"));
    BitBtnAller = new QPushButton(QStringLiteral("A&ller au signet"), this);
    BitBtnAller->setObjectName(QStringLiteral("BitBtnAller"));
    BitBtnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    BitBtnFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    SetButtonModalResult(BitBtnFermer, mrCancel);

    auto* l = new QGridLayout(this);
    l->addWidget(libelle, 0, 0);
    l->addWidget(ListBoxSignet, 1, 0, 5, 1);
    l->addWidget(BitBtnAjouter, 1, 1);
    l->addWidget(BitBtnSupprimer, 2, 1);
    l->addWidget(BitBtnAller, 3, 1);
    l->addWidget(BitBtnFermer, 4, 1);
    l->addWidget(CheckBoxAffSignet, 6, 0, 1, 2);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // A mouse click moves to the bookmark and leaves the window open, unlike the button, which
    // also closes it. Selecting a row from code does not emit itemClicked, so refilling the list
    // does not move the document.
    connect(ListBoxSignet, &QListWidget::itemClicked, this, [this] {
        if (FRichText && ListBoxSignet->currentItem())
            FRichText->AllerAuSignet(ListBoxSignet->currentItem()->text());
    });
    connect(BitBtnAller, &QPushButton::clicked, this, [this] { AllerAuSignet(); });
    connect(BitBtnAjouter, &QPushButton::clicked, this, [this] { Ajouter(); });
    connect(BitBtnSupprimer, &QPushButton::clicked, this, [this] { Supprimer(); });
    connect(CheckBoxAffSignet, &QCheckBox::toggled, this, [this](bool coche) {
        AfficherSignetsRTF(FRichText, coche);
    });
}

TFormRTFGestionSignet::~TFormRTFGestionSignet() = default;

bool TFormRTFGestionSignet::SignetVisible() const
{
    return CheckBoxAffSignet->isChecked();
}

void TFormRTFGestionSignet::SetSignetVisible(bool Valeur)
{
    CheckBoxAffSignet->setChecked(Valeur);
}

bool TFormRTFGestionSignet::AfficherFeuille(TWPRichText* RichText)
{
    FRichText = RichText;
    Remplir();
    MajBoutons();
    // Applied explicitly because toggled fires only when the state changes; a box already ticked
    // would otherwise have no effect on a newly given document.
    AfficherSignetsRTF(FRichText, CheckBoxAffSignet->isChecked());
    return ShowModal() == mrOk;
}

void TFormRTFGestionSignet::DoShow()
{
    if (ListBoxSignet->count() > 0)
        ListBoxSignet->setCurrentRow(0);
    TFicheMacro::DoShow();
}

void TFormRTFGestionSignet::Remplir()
{
    ListBoxSignet->clear();
    // Without a document the list stays empty, and MajBoutons then disables deleting and going to
    // a bookmark.
    if (FRichText)
        ListBoxSignet->addItems(FRichText->ListeSignets());
}

void TFormRTFGestionSignet::MajBoutons()
{
    const bool liste = ListBoxSignet->count() > 0;
    BitBtnSupprimer->setEnabled(liste);
    BitBtnAller->setEnabled(liste);
}

void TFormRTFGestionSignet::AllerAuSignet()
{
    if (FRichText && ListBoxSignet->currentItem())
        FRichText->AllerAuSignet(ListBoxSignet->currentItem()->text());
    // mrOk ends the modal run, which is how AfficherFeuille comes to return true; the close button
    // gives mrCancel and so false.
    SetModalResult(mrOk);
}

void TFormRTFGestionSignet::Ajouter()
{
    if (!FRichText)
        return;
    const QString propose = NomSignetSelectionRTF(FRichText);
    // The global form pointer is dereferenced on the next line, so this call has to leave it set.
    KWECreerFiches().CreerFiche(FormRTFAjoutSignet);
    FormRTFAjoutSignet->SetSignet(propose);
    // Cancelling returns before the document or the list is touched.
    if (!FormRTFAjoutSignet->AfficherFeuille())
        return;
    InsererSignetRTF(FRichText, FormRTFAjoutSignet->Signet(), CheckBoxAffSignet->isChecked());
    Remplir();
    MajBoutons();
    if (ListBoxSignet->count() > 0)
        ListBoxSignet->setCurrentRow(ListBoxSignet->count() - 1);
}

void TFormRTFGestionSignet::Supprimer()
{
    QListWidgetItem* item = ListBoxSignet->currentItem();
    if (!FRichText || !item)
        return;
    const QString nom = item->text();
    if (KweMessageDlg::AfficherFMT(QStringLiteral("Etes-vous sûr de vouloir supprimer le signet \"%s\" ?"), {nom},
                                   mtConfirmation, mbYesNo, 0, 0, this)
        != mrYes)
        return;
    // Row and check box state are saved before the steps below: refilling clears the current row,
    // and the box is unticked for the deletion.
    const int position = ListBoxSignet->currentRow();
    const bool visible = CheckBoxAffSignet->isChecked();
    // Unticking emits toggled, which hides the bookmarks in the document before one is removed. If
    // the box was already clear, no signal is sent here or when the state is restored.
    CheckBoxAffSignet->setChecked(false);
    FRichText->SupprimerSignet(nom);
    Remplir();
    MajBoutons();
    // The same row number now holds the following bookmark. With three rows, deleting row 0
    // selects the new row 0; deleting row 2 leaves two rows, so the last one, row 1, is selected.
    if (position < ListBoxSignet->count())
        ListBoxSignet->setCurrentRow(position);
    else if (ListBoxSignet->count() > 0)
        ListBoxSignet->setCurrentRow(ListBoxSignet->count() - 1);
    CheckBoxAffSignet->setChecked(visible);
}

bool TFormRTFGestionSignet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBoxSignet && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Space acts as the go-to button and respects its disabled state. The key is consumed
        // either way, so the list does not handle it as well.
        if (BitBtnAller->isEnabled())
            AllerAuSignet();
        return true;
    }
    return TFicheMacro::eventFilter(watched, event);
}
