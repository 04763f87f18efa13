#include "environments/F_ListeSocieteOxa.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "forms/mdBUTTONS.h"
#include "platform/ui/Form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    ListViewSociete->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                                  "border-bottom: 1px solid palette(mid); }"));
    // The selection stays visible when the list loses the focus.
    QPalette palette = ListViewSociete->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListViewSociete->setPalette(palette);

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
    disposition->addLayout(boutons);
    resize(310, 260);
}

TFormListeSocieteOXA::~TFormListeSocieteOXA() = default;

bool TFormListeSocieteOXA::AfficherFeuille()
{
    ListViewSociete->clear();
    {
        auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
        if (connexion && connexion->MySqlAccessible() && connexion->Connecter())
            for (const TKWESociete& societe : connexion->ListeCabinetsAutorises())
                if (!societe.CodeProductionCompta.trimmed().isEmpty())
                    new QTreeWidgetItem(ListViewSociete, {societe.Code, societe.Nom});
    }
    if (ListViewSociete->topLevelItemCount() > 0)
        ListViewSociete->setCurrentItem(ListViewSociete->topLevelItem(0));
    if (QWidget* principale = TFicheBDD::FenetrePrincipale())
        move(principale->geometry().center() - rect().center());
    return ShowModal() == mrOk;
}

void TFormListeSocieteOXA::BitBtnOKClick()
{
    const QList<QTreeWidgetItem*> selection = ListViewSociete->selectedItems();
    if (!selection.isEmpty())
        CodeSocieteOxa() = selection.first()->text(0);
}
