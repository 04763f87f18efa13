// The label editor of the quick-entry window: edits the multi-line payslip footer label (two
// lines at most) or a complementary label of one cell. ";" can never be typed, since it would
// cut the work file's line.
#pragma once
#include "forms/U_FicheBDD.h"

class QPlainTextEdit;
class QPushButton;
class QGroupBox;

class TFormSaisieRapideLibPiedBulletinAutonome : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormSaisieRapideLibPiedBulletinAutonome(QWidget* parent = nullptr);
    ~TFormSaisieRapideLibPiedBulletinAutonome() override;

    // The label, lines separated by CR LF.
    QString LibPiedBul;
    // True for the payslip footer label (two lines at most), false for a complementary label.
    bool EstLibPiedBul = true;

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Null until the constructor makes them: the event filter sees events sent while it does.
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* MemoLibPiedBul = nullptr;
    QPushButton* BitBtnOk = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
};
