// Print, preview and page setup of the rich-text editor: the comment codes replaced on the printed
// copy only, the synthesis notes composed before the document.
#include "core/U_KWERTF.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

void TFormEditeurRTFEtendu::RemplacerCodesCommentaire(TWPRichText* RichText)
{
    if (!SurCodeCommentaire)
        return;
    QTextDocument* d = RichText->document();
    static const QRegularExpression motif(QStringLiteral("\\[[^\\]]*\\]"));
    QTextCursor c = d->find(motif, 0);
    while (!c.isNull()) {
        const QString trouve = c.selectedText();
        const QString code = trouve.mid(1, trouve.size() - 2);
        RichText->setTextCursor(c);
        const int position = c.selectionStart() - c.block().position();
        QString remplacement = SurCodeCommentaire(RichText, position, code);
        remplacement.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        c.insertText(remplacement);
        c = d->find(motif, c.position());
    }
    RichText->Reformater();
}

TFormEditeurRTFEtendu::TEtatImpression TFormEditeurRTFEtendu::PreparerImpression()
{
    TEtatImpression e;
    e.Rtf = TexteRTF();
    e.Position = WPRichText->textCursor().position();
    e.SignetsVisibles = WPRichText->SignetsVisibles();
    if (e.SignetsVisibles)
        WPRichText->SetSignetsVisibles(false);
    RemplacerCodesCommentaire(WPRichText);
    return e;
}

void TFormEditeurRTFEtendu::RestaurerImpression(const TEtatImpression& Etat)
{
    KWERTF::Charger(Etat.Rtf, *WPRichText->document());
    if (Etat.SignetsVisibles)
        WPRichText->SetSignetsVisibles(true);
    WPRichText->Reformater();
    QTextCursor c(WPRichText->document());
    c.setPosition(std::min(Etat.Position, WPRichText->document()->characterCount() - 1));
    WPRichText->setTextCursor(c);
}

QTextDocument* TFormEditeurRTFEtendu::ComposerDocumentTotal()
{
    KWERTF::Charger(KWERTF::Generer(*WPRichTextAuto->document()), *WPRichTextTotal->document());
    QTextCursor c(WPRichTextTotal->document());
    c.movePosition(QTextCursor::End);
    // The document follows the notes as a new section, from a new page.
    QTextBlockFormat section;
    section.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(section);
    c.insertFragment(QTextDocumentFragment(WPRichText->document()));
    return WPRichTextTotal->document();
}

void TFormEditeurRTFEtendu::Imprimer()
{
    if (KweMessageDlg::Afficher(QStringLiteral("Etes-vous sûr de vouloir imprimer ?"), mtConfirmation, mbOKCancel, 0,
                                0, this)
        != mrOk)
        return;
    const TEtatImpression etat = PreparerImpression();
    QTextDocument* document = FAfficherNoteAuto ? ComposerDocumentTotal() : WPRichText->document();
    FImprimante->setDocName(WPRichText->TitreImpression());
    QPrintDialog dialogue(FImprimante.get(), this);
    if (ExecuterDialogueImpression(dialogue))
        document->print(FImprimante.get());
    RestaurerImpression(etat);
}

void TFormEditeurRTFEtendu::Apercu()
{
    // The composed document is built first, so it holds the codes as they are.
    QTextDocument* document = FAfficherNoteAuto ? ComposerDocumentTotal() : WPRichText->document();
    const TEtatImpression etat = PreparerImpression();
    QPrintPreviewDialog dialogue(FImprimante.get(), this);
    dialogue.setObjectName(QStringLiteral("DialogueApercu"));
    dialogue.setWindowTitle(QStringLiteral("Aperçu avant impression"));
    dialogue.resize(800, 578);
    connect(&dialogue, &QPrintPreviewDialog::paintRequested, this, [document](QPrinter* p) { document->print(p); });
    if (auto* vue = dialogue.findChild<QPrintPreviewWidget*>())
        vue->setZoomFactor(1.0);
    dialogue.exec();
    RestaurerImpression(etat);
}

void TFormEditeurRTFEtendu::MiseEnPage()
{
    QPageSetupDialog dialogue(FImprimante.get(), this);
    dialogue.exec();
}
