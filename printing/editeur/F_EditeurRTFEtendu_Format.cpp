// Character and paragraph commands of the rich-text editor: font, bullets, special characters.
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"

#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextList>

// These commands act on WPRichText at its cursor: the chosen font is merged into the current
// format, the bullet command branches on whether the cursor's block is in a list, and a modal grid
// inserts one character.
void TFormEditeurRTFEtendu::ChoisirPolice()
{
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, WPRichText->currentFont(), this, QStringLiteral("Police"));
    if (!ok)
        return;
    QTextCharFormat cf;
    // Copies only the properties set on the font, so the merge leaves others, such as colour,
    // untouched.
    cf.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly);
    WPRichText->mergeCurrentCharFormat(cf);
    WPRichText->setFocus();
}

void TFormEditeurRTFEtendu::BasculerPuces()
{
    QTextCursor c = WPRichText->textCursor();
    if (QTextList* liste = c.currentList()) {
        QTextBlockFormat bf = c.blockFormat();
        liste->remove(c.block());
        bf.setIndent(0);
        c.setBlockFormat(bf);
    } else {
        c.createList(QTextListFormat::ListDisc);
    }
}

void TFormEditeurRTFEtendu::InsererCaractereSpecial()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("DialogueCaracteres"));
    d.setWindowTitle(QStringLiteral("Caractères spéciaux"));
    auto* grille = new QGridLayout(&d);
    grille->setSpacing(1);
    QString caracteres = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    // Adds U+00A1 to U+00FF, 95 characters after the 27 above; U+00A0, a blank, is left out.
    for (char16_t u = 0xA1; u <= 0xFF; ++u)
        caracteres += QChar(u);
    for (int i = 0; i < caracteres.size(); ++i) {
        auto* b = new QPushButton(caracteres.mid(i, 1), &d);
        b->setFixedSize(26, 26);
        // The character is captured by value because the click comes after the loop; inserting it
        // replaces any selection.
        connect(b, &QPushButton::clicked, &d, [this, &d, ch = caracteres.at(i)] {
            WPRichText->textCursor().insertText(QString(ch));
            d.accept();
        });
        // Sixteen per row: index 20 lands in row 1, column 4.
        grille->addWidget(b, i / 16, i % 16);
    }
    d.exec();
}
