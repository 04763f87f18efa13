/*
 * Four buttons move a dataset's cursor, and their enabled state is recomputed from that dataset's
 * position. A data link forwards the dataset's notices to MettreAJour, which reads Bof and Eof; a
 * click goes through BtnClick, which moves the cursor and then calls MettreAJour itself. The
 * button texts, the object names, the button array and TNavigateBtn must keep one order, since a
 * plain index is cast between them.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <QHBoxLayout>
#include <QToolButton>

class TDBNavigator::TLink : public TDataLink {
public:
    explicit TLink(TDBNavigator& navigator) : FNavigator(navigator) {}

protected:
    void ActiveChanged() override { FNavigator.MettreAJour(); }
    void DataSetChanged() override { FNavigator.MettreAJour(); }
    void EditingChanged() override { FNavigator.MettreAJour(); }

private:
    TDBNavigator& FNavigator;
};

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), FLink(std::make_unique<TLink>(*this))
{
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    static const char* const Textes[] = {"|<", "<", ">", ">|"};
    static const char* const Noms[] = {"First", "Prior", "Next", "Last"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromLatin1(Textes[i]));
        b->setObjectName(QString::fromLatin1(Noms[i]));
        b->setAutoRaise(FFlat);
        b->setFocusPolicy(Qt::NoFocus);
        disposition->addWidget(b);
        FButtons[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TNavigateBtn(i)); });
    }
    MettreAJour();
}

TDBNavigator::~TDBNavigator()
{
    // Detaches while the buttons still exist: a notice from the link ends in MettreAJour, which
    // dereferences them.
    FLink->SetDataSource(nullptr);
}

TDataSource* TDBNavigator::DataSource() const
{
    return FLink->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    FLink->SetDataSource(source);
    MettreAJour();
}

void TDBNavigator::SetHints(const QStringList& hints)
{
    FHints = hints;
    AppliquerHints();
}

void TDBNavigator::SetShowHint(bool value)
{
    FShowHint = value;
    AppliquerHints();
}

void TDBNavigator::SetFlat(bool value)
{
    FFlat = value;
    for (QToolButton* b : FButtons)
        b->setAutoRaise(value);
}

void TDBNavigator::AppliquerHints()
{
    // QStringList::value gives an empty string past the end, so with two hints Next and Last
    // simply get no tool tip.
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->setToolTip(FShowHint ? FHints.value(int(i)) : QString());
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* ds = FLink->DataSet();
    if (!ds || !FLink->Active() || !FButtons[size_t(button)]->isEnabled())
        return;
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    }
    MettreAJour();
}

void TDBNavigator::MettreAJour()
{
    TDataSet* ds = FLink->DataSet();
    const bool actif = ds && FLink->Active();
    // Without an active dataset both ends count as reached, which disables all four buttons and
    // avoids calling Bof or Eof on a null pointer.
    const bool debut = !actif || ds->Bof();
    const bool fin = !actif || ds->Eof();
    FButtons[nbFirst]->setEnabled(!debut);
    FButtons[nbPrior]->setEnabled(!debut);
    FButtons[nbNext]->setEnabled(!fin);
    FButtons[nbLast]->setEnabled(!fin);
}
