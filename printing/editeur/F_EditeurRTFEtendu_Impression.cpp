// Print, preview and page setup of the rich-text editor: the comment codes replaced on the printed
// copy only, the synthesis notes composed before the document.
#include "core/U_KWERTF.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/moteur/U_Impression.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <functional>
#include <memory>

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

namespace {

// Lays the document out on the document's page at the device's resolution and paints it page
// after page with the painter (NouvellePage between two pages). The painter's origin is the
// device's printable area: the text keeps the document's margins from the paper's edge.
void PeindreDocumentEditeur(const QTextDocument& Document, const QPageLayout& MiseEnPage, QPainter& Peintre,
                            QPaintDevice& Peripherique, const std::function<void()>& NouvellePage)
{
    std::unique_ptr<QTextDocument> copie(Document.clone());
    QAbstractTextDocumentLayout* mise = copie->documentLayout();
    mise->setPaintDevice(&Peripherique);
    const int resolution = Peripherique.logicalDpiY();
    const QRect corps = MiseEnPage.paintRectPixels(resolution);
    QPoint origine = corps.topLeft();
    if (auto* imprimante = dynamic_cast<QPrinter*>(&Peripherique)) {
        const QRect zone = imprimante->pageLayout().paintRectPixels(resolution);
        origine -= zone.topLeft();
    }
    copie->setPageSize(QSizeF(corps.size()));
    const int pages = std::max(1, copie->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            NouvellePage();
        Peintre.save();
        Peintre.translate(origine.x(), origine.y() - double(i) * corps.height());
        const QRectF vue(0, double(i) * corps.height(), corps.width(), corps.height());
        Peintre.setClipRect(vue);
        QAbstractTextDocumentLayout::PaintContext contexte;
        contexte.clip = vue;
        contexte.palette.setColor(QPalette::Text, Qt::black);
        mise->draw(&Peintre, contexte);
        Peintre.restore();
    }
}

} // namespace

QPrinter* TFormEditeurRTFEtendu::Imprimante() const
{
    return &::Imprimante().Printer();
}

QPageLayout TFormEditeurRTFEtendu::MiseEnPageDocument() const
{
    return FMiseEnPage->pageLayout();
}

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
    // The codes come back whatever happens to the print.
    const std::unique_ptr<void, std::function<void(void*)>> restaurer(this, [this, &etat](void*) { RestaurerImpression(etat); });
    QTextDocument* document = FAfficherNoteAuto ? ComposerDocumentTotal() : WPRichText->document();
    // Through the program's printer: its device and copies are chosen in the print dialog, or,
    // with a job already open there, the text joins that job on a page of its own.
    TSpecialPrinterWrapper& wrapper = WrapperImprimante();
    if (!wrapper.Printing()) {
        QPrintDialog dialogue(Imprimante(), this);
        if (!ExecuterDialogueImpression(dialogue))
            return;
        wrapper.SetTitle(WPRichText->TitreImpression());
    }
    wrapper.BeginDoc();
    if (!wrapper.ImpressionSeparee)
        wrapper.NewPage();
    PeindreDocumentEditeur(*document, MiseEnPageDocument(), *wrapper.GetCanvas(), *wrapper.GetHandle(),
                           [&wrapper] { wrapper.NewPage(); });
    wrapper.EndDoc();
}

void TFormEditeurRTFEtendu::Apercu()
{
    // The composed document is built first, so it holds the codes as they are.
    QTextDocument* document = FAfficherNoteAuto ? ComposerDocumentTotal() : WPRichText->document();
    const TEtatImpression etat = PreparerImpression();
    // The program's printer, unless a job is open on it (its pages then stay untouched).
    QPrinter* imprimante = ::Imprimante().Printing() ? FMiseEnPage.get() : Imprimante();
    QPrintPreviewDialog dialogue(imprimante, this);
    dialogue.setObjectName(QStringLiteral("DialogueApercu"));
    dialogue.setWindowTitle(QStringLiteral("Aperçu avant impression"));
    dialogue.resize(800, 578);
    const QPageLayout page = MiseEnPageDocument();
    connect(&dialogue, &QPrintPreviewDialog::paintRequested, this, [document, page](QPrinter* p) {
        QPainter peintre(p);
        PeindreDocumentEditeur(*document, page, peintre, *p, [p] { p->newPage(); });
    });
    if (auto* vue = dialogue.findChild<QPrintPreviewWidget*>())
        vue->setZoomFactor(1.0);
    dialogue.exec();
    RestaurerImpression(etat);
}

void TFormEditeurRTFEtendu::MiseEnPage()
{
    QPageSetupDialog dialogue(FMiseEnPage.get(), this);
    dialogue.exec();
}
