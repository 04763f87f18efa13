/*
 * Holds the table that pairs each save option with its caption, and builds a window with one check
 * box per record above an OK button. The constructor walks the table, so a record's position there
 * decides its box's place in the group.
 */
#include "printing/editeur/F_RTFOptionSauvegarde.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

// Records stand in the order of TWPSaveOption, so a record's index equals its enum value:
// soHardLineBreaks is 2 in both. An option added to the enum needs a record at the same position
// and a larger array size here and in the header.
const std::array<TCheckOption, 17> CheckOptions{{
    {"soNoColorTableInRTF", soNoColorTableInRTF},
    {"soNoPageFormatInRTF", soNoPageFormatInRTF},
    {"soHardLineBreaks", soHardLineBreaks},
    {"soNoNULLChar", soNoNULLChar},
    {"soNoNumberCompatibilityText", soNoNumberCompatibilityText},
    {"soOnlyNumberCompatibilityText", soOnlyNumberCompatibilityText},
    {"soNoOutlineStyleTable", soNoOutlineStyleTable},
    {"soNoHeaderText", soNoHeaderText},
    {"soNoFooterText", soNoFooterText},
    {"soWordwrapInformation", soWordwrapInformation},
    {"soPagebreakInformation", soPagebreakInformation},
    {"soNewParInTableCell", soNewParInTableCell},
    {"soNoShadingInformation", soNoShadingInformation},
    {"soNoStyleTable", soNoStyleTable},
    {"soAllStylesInCollection", soAllStylesInCollection},
    {"soANSIFormfeedCode", soANSIFormfeedCode},
    {"soWordHyperLinkFormat", soWordHyperLinkFormat},
}};

TFormRTFOptionSauvegarde::TFormRTFOptionSauvegarde(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFOptionSauvegarde"));
    SetCaption(QStringLiteral("Options de sauvegarde"));
    GroupBoxOptions = new QGroupBox(QStringLiteral("Options"), this);
    GroupBoxOptions->setObjectName(QStringLiteral("GroupBoxOptions"));
    auto* lg = new QVBoxLayout(GroupBoxOptions);
    // The boxes are not kept in fields; they belong to GroupBoxOptions and can be reached as its
    // children.
    for (const TCheckOption& o : CheckOptions)
        lg->addWidget(new QCheckBox(QLatin1String(o.Caption), GroupBoxOptions));
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    SetButtonModalResult(BitBtnOK, mrOk);
    auto* l = new QVBoxLayout(this);
    l->addWidget(GroupBoxOptions);
    l->addWidget(BitBtnOK);
}

TFormRTFOptionSauvegarde::~TFormRTFOptionSauvegarde() = default;
