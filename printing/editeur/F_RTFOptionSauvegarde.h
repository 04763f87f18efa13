// The word processor's save options, one record per option in its order, and their window
// (which no command of the editor opens).
#pragma once
#include "forms/U_Test.h"

#include <array>

enum TWPSaveOption {
    soNoColorTableInRTF, soNoPageFormatInRTF, soHardLineBreaks, soNoNULLChar,
    soNoNumberCompatibilityText, soOnlyNumberCompatibilityText, soNoOutlineStyleTable, soNoHeaderText,
    soNoFooterText, soWordwrapInformation, soPagebreakInformation, soNewParInTableCell,
    soNoShadingInformation, soNoStyleTable, soAllStylesInCollection, soANSIFormfeedCode,
    soWordHyperLinkFormat
};

struct TCheckOption {
    const char* Caption;
    TWPSaveOption Option;
};

extern const std::array<TCheckOption, 17> CheckOptions;

class QGroupBox;
class QPushButton;

class TFormRTFOptionSauvegarde : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFOptionSauvegarde(QWidget* parent = nullptr);
    ~TFormRTFOptionSauvegarde() override;

    QGroupBox* GroupBoxOptions = nullptr;
    QPushButton* BitBtnOK = nullptr;
};
