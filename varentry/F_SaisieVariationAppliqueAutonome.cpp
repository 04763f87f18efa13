#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include "forms/U_EditMonnaie.h"
#include "varentry/U_FenetresSaisie.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString TitresTypes[] = {QStringLiteral("Montant"), QStringLiteral("Pourcentage")};
}

TFormSaisieVariationAppliqueAutonome::TFormSaisieVariationAppliqueAutonome(QWidget* parent)
    : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormSaisieVariationAppliqueAutonome"));
    SetCaption(QStringLiteral("Variation à appliquer à la colonne"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    RadioGroupTypeValeur = new QGroupBox(QStringLiteral(" Type variation saisie "), this);
    RadioGroupTypeValeur->setObjectName(QStringLiteral("RadioGroupTypeValeur"));
    FGroupeType = new QButtonGroup(this);
    auto* lType = new QHBoxLayout(RadioGroupTypeValeur);
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(TitresTypes[i], RadioGroupTypeValeur);
        r->setObjectName(QStringLiteral("RadioGroupTypeValeur%1").arg(i));
        FGroupeType->addButton(r, i);
        // Two columns; each choice only as wide as its text, so that a click beside the text
        // (which checks nothing) is seen as such.
        lType->addWidget(r);
        lType->addStretch(1);
    }
    connect(FGroupeType, &QButtonGroup::idClicked, this, [this](int id) { ChoisirType(id); });
    connect(FGroupeType, &QButtonGroup::idToggled, this, [this](int, bool) { FocaliserChoixCoche(); });

    GroupBoxVariation = new QGroupBox(QStringLiteral("Montant / Pourcentage"), this);
    GroupBoxVariation->setObjectName(QStringLiteral("GroupBoxVariation"));
    EditMonnaieVariation = new TEditMonnaie(GroupBoxVariation);
    EditMonnaieVariation->setObjectName(QStringLiteral("EditMonnaieVariation"));
    EditMonnaieVariation->setMaxLength(12);
    EditMonnaieVariation->SetVideAZero(false);
    EditMonnaieVariation->SetGestionVide(false);
    auto* lVar = new QVBoxLayout(GroupBoxVariation);
    lVar->addWidget(EditMonnaieVariation);

    BitBtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnAnnuler = new QPushButton(QStringLiteral("A&nnuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { Valider(); });

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOk);
    boutons->addWidget(BitBtnAnnuler);
    auto* l = new QVBoxLayout(this);
    l->addWidget(RadioGroupTypeValeur);
    l->addWidget(GroupBoxVariation);
    l->addLayout(boutons);
    // A dialog of fixed size, wide enough for its caption.
    FixerTailleDialogueSaisie(*this, 300);
}

void TFormSaisieVariationAppliqueAutonome::FocaliserChoixCoche()
{
    // Tab reaches the group on its checked choice only (the arrows move between the choices),
    // whichever choice had the focus the previous time.
    for (QAbstractButton* b : FGroupeType->buttons())
        b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

TFormSaisieVariationAppliqueAutonome::~TFormSaisieVariationAppliqueAutonome() = default;

void TFormSaisieVariationAppliqueAutonome::DoShow()
{
    // Every showing starts again on a percentage of 0.
    FGroupeType->button(1)->setChecked(true);
    FocaliserChoixCoche();
    ChoisirType(1);
    EditMonnaieVariation->SetMontant(Currency(0));
    EditMonnaieVariation->Valider();
    EditMonnaieVariation->setFocus();
    TFicheMacro::DoShow();
}

void TFormSaisieVariationAppliqueAutonome::keyPressEvent(QKeyEvent* e)
{
    // "Annuler" is the cancel button: Escape clicks it.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        BitBtnAnnuler->click();
        return;
    }
    TFicheMacro::keyPressEvent(e);
}

void TFormSaisieVariationAppliqueAutonome::ChoisirType(int Index)
{
    if (Index >= 0 && Index < 2)
        GroupBoxVariation->setTitle(TitresTypes[Index]);
}

void TFormSaisieVariationAppliqueAutonome::Valider()
{
    EditMonnaieVariation->Valider();
    FTypeVariation = FGroupeType->checkedId();
    FValeurApplique = EditMonnaieVariation->Montant();
    SetModalResult(mrOk);
}
