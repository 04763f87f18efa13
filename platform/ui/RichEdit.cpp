/*
 * Passes each cursorPositionChanged signal on to OnSelectionChange, with the control as Sender.
 */
#include "platform/ui/RichEdit.h"

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (OnSelectionChange)
            OnSelectionChange(this);
    });
}
