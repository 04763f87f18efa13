// Stands for the VCL's TDBNavigator, reduced to the moves the framework's windows use: four
// buttons (first, prior, next, last record) over a data source's dataset, enabled as the dataset
// allows. Hints holds one line per button in that order, shown as the buttons' tool tips when
// ShowHint is on; Flat gives flat buttons.
#pragma once
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QToolButton;
class TDataSource;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast };

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    const QStringList& Hints() const { return FHints; }
    void SetHints(const QStringList& hints);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    QToolButton* Button(TNavigateBtn button) const { return FButtons[size_t(button)]; }
    // Clicks a button as the user would (nothing when it is disabled).
    void BtnClick(TNavigateBtn button);

private:
    class TLink;
    void MettreAJour();
    void AppliquerHints();

    std::unique_ptr<TLink> FLink;
    std::array<QToolButton*, 4> FButtons{};
    QStringList FHints;
    bool FShowHint = false;
    bool FFlat = true;
};
