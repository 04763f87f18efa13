#include "forms/U_DBEditMonnaieCalc.h"

#include "core/U_Evaluateur.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QKeyEvent>

// ---- Calculator line ----

TEditMonnaieCalc::TEditMonnaieCalc(QWidget* parent) : TEditMonnaie(parent)
{
    setObjectName(QStringLiteral("EditMonnaieIncrust"));
    // Leaving the line closes it.
    OnExit = [this] { hide(); };
}

TEditMonnaieCalc::~TEditMonnaieCalc() = default;

// The line covers its parent.
void TEditMonnaieCalc::showEvent(QShowEvent* e)
{
    if (QWidget* p = parentWidget())
        setGeometry(0, 0, p->width(), p->height());
    TEditMonnaie::showEvent(e);
}

void TEditMonnaieCalc::keyPressEvent(QKeyEvent* e)
{
    const bool calcul = ModeOp();
    const int touche = e->key();
    const bool entree = touche == Qt::Key_Return || touche == Qt::Key_Enter;
    // A formula that does not evaluate gives its error and 0 in the line: that 0 is not a result.
    bool evaluable = true;
    if (calcul && entree && !text().trimmed().isEmpty()) {
        try {
            TEvaluateur evaluateur;
            evaluateur.SetFormule(text());
            evaluateur.Calculer();
        } catch (const std::exception&) {
            evaluable = false;
        }
    }
    TEditMonnaie::keyPressEvent(e);
    if (entree && calcul && evaluable && FSurValider)
        FSurValider(Montant());
}

// ---- Data-aware edit ----

TDBEditMonnaieCalc::TDBEditMonnaieCalc(QWidget* parent)
    : TDBEditMonnaie(parent), FEditMonnaieIncrust(std::make_unique<TEditMonnaieCalc>())
{
    FEditMonnaieIncrust->SetSurValider([this](Currency Montant) { ResultatCalcul(Montant); });
    FEditMonnaieIncrust->setParent(this);
    FEditMonnaieIncrust->hide();
}

// The line is freed first (it is owned here, not by its Qt parent).
TDBEditMonnaieCalc::~TDBEditMonnaieCalc()
{
    FEditMonnaieIncrust.reset();
}

void TDBEditMonnaieCalc::keyPressEvent(QKeyEvent* e)
{
    TDBEditMonnaie::keyPressEvent(e);
    if (e->key() != Qt::Key_F12)
        return;
    TEditMonnaieCalc& ligne = *FEditMonnaieIncrust;
    ligne.show();
    ligne.raise();
    Currency montant(0);
    try {
        montant = KWEChaine::ConvertirChaineEnCurr(text());
    } catch (const Exception&) {
        // A text that is not an amount starts the calculation from 0.
    }
    ligne.SetMontant(montant);
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(&ligne, &f12);
    ligne.selectAll();
    ligne.setFocus(Qt::OtherFocusReason);
}

void TDBEditMonnaieCalc::ResultatCalcul(Currency Montant)
{
    if (Montant >= Currency(0) || !FNegInterdit) {
        TDataSource* source = DataSource();
        TField* champ = Field();
        if (source && source->DataSet() && champ) {
            KWEBdd::EditerEnreg(*source->DataSet());
            champ->SetAsCurrency(Montant);
        }
    } else
        KweMessageDlg::Afficher(QStringLiteral("Montant négatif interdit."), mtInformation, TMsgDlgButtons{mbOK});
    // Back to the edit, which shows the field again.
    setFocus(Qt::OtherFocusReason);
    FEditMonnaieIncrust->hide();
}
