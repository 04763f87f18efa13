// KWERichText: rich-text memos and the rich-edit controls (QTextEdit) that show them.
#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include <QObject>
#include <QTextDocument>
#include <QVariant>

namespace {

// The document of a rich-edit control. The core does not link the widgets: a QTextEdit (or a
// subclass) is recognised by its class name and answers its "document" property.
QTextDocument& DocumentDe(QObject* objetRichEdit)
{
    if (auto* doc = qobject_cast<QTextDocument*>(objetRichEdit))
        return *doc;
    if (objetRichEdit && objetRichEdit->inherits("QTextEdit")) {
        if (auto* doc = objetRichEdit->property("document").value<QTextDocument*>())
            return *doc;
    }
    throw EInvalidCast(QStringLiteral("Transtypage de classe incorrect"));
}

} // namespace

QString KWERichText::Formater(const QString& RichText)
{
    return KWEMemo::Formater(RichText) + QStringLiteral("\r\n");
}

bool KWERichText::VerifierTailleRichText(const QString& RichTextAVerifier)
{
    return RichTextAVerifier.size() <= TailleMaxRichText;
}

void KWERichText::ChargerRichEdit(const QString& Texte, QObject* ObjetRichEdit)
{
    QTextDocument& doc = DocumentDe(ObjetRichEdit);
    const QString texte = Formater(Texte);
    if (KWERTF::EstRTF(texte)) {
        KWERTF::Charger(texte, doc);
        return;
    }
    // Plain text: the line break added by Formater ends the last line, it opens no new one.
    QString lignes = texte.chopped(2);
    lignes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lignes.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setPlainText(lignes);
}

QString KWERichText::DechargerRichEdit(QObject* ObjetRichEdit)
{
    return KWERTF::Generer(DocumentDe(ObjetRichEdit));
}
