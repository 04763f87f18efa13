/*
 * Lets the user pick a company and keeps its code in a process-wide string that outlives the
 * window. AfficherFeuille refills the list through a client connection, preselects a row and runs
 * the window modally. The OK button both stores the selected code and ends the window with mrOk,
 * while Escape or the close box leaves the stored code as it was.
 */
#include "environments/F_ListeSocieteOxa.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "forms/mdBUTTONS.h"
#include "platform/ui/Form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Returns a reference to a function-local static, created at the first call, so callers read and
// assign the same string. No lock protects its content.
QString& CodeSocieteOxa()
{
    static QString code;
    return code;
}

TFormListeSocieteOXA::TFormListeSocieteOXA(QWidget* parent) : TFicheBDD(parent)
{
    setObjectName(QStringLiteral("FormListeSocieteOXA"));
    SetCaption(QStringLiteral("Liste sociétés"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    ListViewSociete = new QTreeWidget(this);
    ListViewSociete->setObjectName(QStringLiteral("ListViewSociete"));
    ListViewSociete->setColumnCount(2);
    ListViewSociete->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Nom")});
    ListViewSociete->setColumnWidth(0, 84);
    ListViewSociete->setColumnWidth(1, 197);
    ListViewSociete->setRootIsDecorated(false);
    ListViewSociete->setItemsExpandable(false);
    ListViewSociete->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewSociete->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewSociete->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Grid lines drawn by the item rule; a rule that draws the item box also draws its selection
    // (the style would otherwise paint the selected text without its background), the same with
    // and without the focus.
    const QPalette palette = ListViewSociete->palette();
    ListViewSociete->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"
                       "QTreeView::item:selected { background: %1; color: %2; }")
            .arg(palette.color(QPalette::Active, QPalette::Highlight).name(),
                 palette.color(QPalette::Active, QPalette::HighlightedText).name()));
    // Both columns fit in the list: a click in "Nom" has nothing to bring into view sideways.
    ListViewSociete->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // "Nom" takes up whatever width is left, so its 197 pixels are a starting size.
    ListViewSociete->header()->setStretchLastSection(true);

    LabelAucuneSociete = new QLabel(
        QStringLiteral("Aucune société : OxaClient n'a pas pu être joint ou ne donne accès à aucune société."), this);
    LabelAucuneSociete->setObjectName(QStringLiteral("LabelAucuneSociete"));
    LabelAucuneSociete->setWordWrap(true);
    LabelAucuneSociete->hide();

    BitBtnOK = new TXPBitBtn(this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->SetCaption(QStringLiteral("&OK"));
    BitBtnOK->setDefault(true);
    connect(BitBtnOK, &QAbstractButton::clicked, this, [this] { BitBtnOKClick(); });
    SetButtonModalResult(BitBtnOK, mrOk);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOK);
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(ListViewSociete);
    disposition->addWidget(LabelAucuneSociete);
    disposition->addLayout(boutons);
    // Room for the vertical scroll bar is reserved, so that its appearance doesn't cut into the
    // columns. With a frame of 1, side margins of 9 and a bar of 17, the width is 281 + 2 + 18 +
    // 17 = 318.
    resize(84 + 197 + 2 * ListViewSociete->frameWidth() + disposition->contentsMargins().left() +
               disposition->contentsMargins().right() + ListViewSociete->verticalScrollBar()->sizeHint().width(),
           260);
}

TFormListeSocieteOXA::~TFormListeSocieteOXA() = default;

bool TFormListeSocieteOXA::AfficherFeuille()
{
    ListViewSociete->clear();
    {
        // The inner block ends the scope of connexion before the modal window opens.
        auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
        // The tests run from left to right and stop at the first failure: no object, database not
        // reachable, connection refused. Each of these leaves the list empty. Companies whose
        // production code is blank or just spaces are skipped too.
        if (connexion && connexion->MySqlAccessible() && connexion->Connecter())
            for (const TKWESociete& societe : connexion->ListeCabinetsAutorises())
                if (!societe.CodeProductionCompta.trimmed().isEmpty())
                    new QTreeWidgetItem(ListViewSociete, {societe.Code, societe.Nom});
    }
    // In single selection the current row is also the selected one, so OK works straight away
    // without a click in the list.
    if (ListViewSociete->topLevelItemCount() > 0)
        ListViewSociete->setCurrentItem(ListViewSociete->topLevelItem(0));
    LabelAucuneSociete->setVisible(ListViewSociete->topLevelItemCount() == 0);
    // Centres on the main window when there is one. With its centre at (960, 540) and a window of
    // 318 by 260, whose own centre is (158, 129), the window moves to (802, 411).
    if (QWidget* principale = TFicheBDD::FenetrePrincipale())
        move(principale->geometry().center() - rect().center());
    // True means OK was pressed, not that a new code was stored: with an empty list, OK still
    // returns true and CodeSocieteOxa keeps its earlier value.
    return ShowModal() == mrOk;
}

void TFormListeSocieteOXA::keyPressEvent(QKeyEvent* Event)
{
    // The window has no cancel button: Escape closes it as its close box does (nothing stored).
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // Returns without calling the base class, so this key press is handled once; Escape with a
        // modifier goes on to the base class.
        close();
        return;
    }
    TFicheBDD::keyPressEvent(Event);
}

void TFormListeSocieteOXA::BitBtnOKClick()
{
    // Single selection yields at most one row, and its column 0 holds the code.
    const QList<QTreeWidgetItem*> selection = ListViewSociete->selectedItems();
    if (!selection.isEmpty())
        CodeSocieteOxa() = selection.first()->text(0);
}
