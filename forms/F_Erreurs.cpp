// TFormErreurs.
#include "forms/F_Erreurs.h"
#include "forms/U_AideEnLigne_Ouvrir.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_ServicesImpression.h"
#include "forms/U_Test.h"
#include "forms/mdBUTTONS.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

// Builds the list window with its three buttons. "Continuer" and "Fermer" end the modal run
// through their results, while "Imprimer" has none and leaves the window open.
TFormErreurs::TFormErreurs(QWidget* AOwner) : TKWEForm(AOwner)
{
    setObjectName(QStringLiteral("FormErreurs"));
    SetCaption(QStringLiteral("Contrôles"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    resize(609, 390);

    FListBoxErreurs = new QListWidget(this);
    FListBoxErreurs->setObjectName(QStringLiteral("ListBoxErreurs"));
    FListBoxErreurs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    FBitBtnImprimer = new TXPBitBtn(this);
    FBitBtnImprimer->setObjectName(QStringLiteral("BitBtnImprimer"));
    FBitBtnImprimer->SetCaption(QStringLiteral("&Imprimer..."));
    FBitBtnContinuer = new TXPBitBtn(this);
    FBitBtnContinuer->setObjectName(QStringLiteral("BitBtnContinuer"));
    FBitBtnContinuer->SetCaption(QStringLiteral("&Continuer"));
    FBitBtnFermer = new TXPBitBtn(this);
    FBitBtnFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    FBitBtnFermer->SetCaption(QStringLiteral("&Fermer"));
    for (TXPBitBtn* b : {FBitBtnImprimer, FBitBtnContinuer, FBitBtnFermer})
        b->setMinimumWidth(100);

    auto* boutons = new QHBoxLayout;
    boutons->addWidget(FBitBtnImprimer);
    boutons->addStretch(1);
    boutons->addWidget(FBitBtnContinuer);
    boutons->addWidget(FBitBtnFermer);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(8, 8, 8, 8);
    disposition->addWidget(FListBoxErreurs, 1);
    disposition->addLayout(boutons);

    // "&Continuer" is the default button (OK), "&Fermer" the cancel button (Escape).
    FBitBtnContinuer->setDefault(true);
    SetButtonModalResult(FBitBtnContinuer, mrOk);
    SetButtonModalResult(FBitBtnFermer, mrCancel);
    SetButtonCancel(FBitBtnFermer);
    connect(FBitBtnImprimer, &QPushButton::clicked, this, [this] { Imprimer(); });
    connect(FListBoxErreurs, &QListWidget::itemDoubleClicked, this, &TFormErreurs::SurDoubleClic);

    // Comes last because it touches both buttons; by default the window can only be closed, not
    // continued.
    SetBoutonContinuer(false);
}

TFormErreurs::~TFormErreurs() = default;

// Uses isHidden() and not isVisible(), because a child of a window that is not yet shown is never
// visible; this way the answer is right before the first showing too.
bool TFormErreurs::BoutonContinuer() const { return !FBitBtnContinuer->isHidden(); }

void TFormErreurs::SetBoutonContinuer(bool Valeur)
{
    FBitBtnContinuer->setVisible(Valeur);
    // Only the caption follows the choice: the button keeps mrCancel under both names.
    FBitBtnFermer->SetCaption(Valeur ? QStringLiteral("A&nnuler") : QStringLiteral("&Fermer"));
}

// Returns true when the caller may go on. In a normal run that takes a click on "Continuer", so
// with that button hidden, closing through "Fermer" gives false.
bool TFormErreurs::AfficherFeuille()
{
    // A running macro has nobody to answer, so the window is shown without being modal, its lines
    // are added to the macro's report, and the result depends on the list alone: true only if it
    // is empty.
    if (EstMacroEnCours()) {
        Show();
        repaint();
        for (int i = 0; i < FListBoxErreurs->count(); ++i)
            AjouterCompteRenduMacro(FListBoxErreurs->item(i)->text());
        // A local event loop keeps the window painted and responsive for the one second it stays
        // up, which a plain sleep would not.
        QEventLoop attente;
        QTimer::singleShot(1000, &attente, &QEventLoop::quit);
        attente.exec();
        hide();
        return FListBoxErreurs->count() == 0;
    }
    return ShowModal() == mrOk;
}

void TFormErreurs::AlimenterDictionnaireLienErreur(const QMap<int, QString>* DictionnaireLienErreur)
{
    // The links are copied, so the caller's map may change or go away afterwards. A null pointer
    // keeps the links already held; an empty map removes them.
    if (DictionnaireLienErreur)
        FDictionnaireLienErreur = *DictionnaireLienErreur;
}

void TFormErreurs::Imprimer()
{
    // With nothing listed, the user gets a warning and no print is started.
    if (FListBoxErreurs->count() == 0) {
        KweMessageDlg::Afficher(QStringLiteral("Aucune information à imprimer !"), mtWarning, {mbOK});
        return;
    }
    QStringList lignes;
    // Lines are gathered in display order, whatever the selection.
    for (int i = 0; i < FListBoxErreurs->count(); ++i)
        lignes << FListBoxErreurs->item(i)->text();
    ServicesImpression::ImprimerTexte(Caption(), QString(), QString(), lignes, true);
}

void TFormErreurs::SurDoubleClic(QListWidgetItem* Item)
{
    if (!Item)
        return;
    // Links are keyed by row number, counted from 0: the third line looks up key 2. Inserting,
    // removing or sorting rows after the map was given would therefore attach links to the wrong
    // lines.
    const auto it = FDictionnaireLienErreur.constFind(FListBoxErreurs->row(Item));
    // A row without an entry, or with an empty link, ignores the double click.
    if (it == FDictionnaireLienErreur.cend() || it->isEmpty())
        return;
    OuvrirLien(*it);
}
