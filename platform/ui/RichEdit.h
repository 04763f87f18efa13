// Stands for the VCL's plain rich-edit control (TRichEdit): a QTextEdit with the control's
// selection-change event, raised once for every move of the caret or change of the selection.
// The data-aware rich edit derives from it.
#pragma once
#include <QTextEdit>
#include <functional>

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);
    std::function<void(QObject* Sender)> OnSelectionChange;
};
