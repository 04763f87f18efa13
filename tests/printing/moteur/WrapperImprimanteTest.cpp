// The printer wrapper of rich-text printing: it joins a job open on the application's printer
// (a text printed inside a report) and leaves it open, keeps a job of its own otherwise, and
// the number of copies cannot change during a job. The jobs go to PDF files read back.
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/TestSupport.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString SortieWrapperImprimante(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString InfoPDF(const QString& fichier, const QString& cle)
{
    for (const QString& l : SortieWrapperImprimante(QStringLiteral("pdfinfo"), {fichier}).split(QLatin1Char('\n')))
        if (l.startsWith(cle + QLatin1Char(':')))
            return l.mid(cle.size() + 1).trimmed();
    return QString();
}

class WrapperImprimante : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
        Imprimante().Printer().setOutputFileName(Chemin(QStringLiteral("travail.pdf")));
    }
    void TearDown() override { LibererImprimantes(); }
    QString Chemin(const QString& nom) const { return FDossier.filePath(nom); }
    void Ecrire(QPainter* p, const QString& texte) { p->drawText(QPoint(300, 300), texte); }
    QTemporaryDir FDossier;
};

}  // namespace

TEST_F(WrapperImprimante, RejointLeTravailOuvertSansLeTerminer)
{
    TSpecialPrinterWrapper& w = ::WrapperImprimante();
    Imprimante().BeginDoc(poPortrait, QStringLiteral("Plaquette"));
    Ecrire(Imprimante().Canvas(), QStringLiteral("Page du rapport"));
    w.SetCopies(4);   // a job is open: no effect
    EXPECT_EQ(w.GetCopies(), 1);

    w.BeginDoc();
    EXPECT_FALSE(w.ImpressionSeparee);
    EXPECT_TRUE(w.Printing());
    EXPECT_EQ(w.GetCanvas(), Imprimante().Canvas());
    EXPECT_EQ(w.GetTitle(), QStringLiteral("Plaquette"));
    EXPECT_EQ(w.PageWidth(), Imprimante().Printer().width());
    w.NewPage();
    Ecrire(w.GetCanvas(), QStringLiteral("Commentaire en texte riche"));
    w.EndDoc();
    EXPECT_TRUE(Imprimante().Printing()) << "the report's job goes on";
    Imprimante().NewPage();
    Ecrire(Imprimante().Canvas(), QStringLiteral("Suite du rapport"));
    Imprimante().EndDoc();

    const QString fichier = Chemin(QStringLiteral("travail.pdf"));
    EXPECT_EQ(InfoPDF(fichier, QStringLiteral("Pages")), QStringLiteral("3"));
    const QString texte = SortieWrapperImprimante(QStringLiteral("pdftotext"), {fichier, QStringLiteral("-")});
    EXPECT_LT(texte.indexOf(QStringLiteral("Page du rapport")), texte.indexOf(QStringLiteral("Commentaire en texte riche")));
    EXPECT_LT(texte.indexOf(QStringLiteral("Commentaire en texte riche")), texte.indexOf(QStringLiteral("Suite du rapport")));
}

TEST_F(WrapperImprimante, TravailSepareAvecSesCopiesEtSonTitre)
{
    TSpecialPrinterWrapper& w = ::WrapperImprimante();
    // The printer chosen for the text: a PDF file of its own, A5 landscape.
    TPeripheriqueImprimante choix;
    choix.PilotePDF = true;
    choix.Port = Chemin(QStringLiteral("note.pdf"));
    choix.ModePeripherique = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    w.SetPrinter(choix);
    const TPeripheriqueImprimante lu = w.GetPrinter();
    EXPECT_TRUE(lu.PilotePDF);
    EXPECT_EQ(lu.Port, choix.Port);
    EXPECT_TRUE(lu.ModePeripherique.isEquivalentTo(choix.ModePeripherique));
    EXPECT_EQ(lu.ModePeripherique.orientation(), QPageLayout::Landscape);

    w.SetCopies(2);   // no job open: taken
    EXPECT_EQ(w.GetCopies(), 2);
    w.SetTitle(QStringLiteral("Note de révision"));
    const TInfosMargesImp marges = Imprimante().InfosMargesImp;
    w.BeginDoc();
    EXPECT_TRUE(w.ImpressionSeparee);
    ASSERT_TRUE(w.Printing());
    EXPECT_GT(w.PageWidth(), w.PageHeight());   // landscape kept: no margin step, no orientation change
    EXPECT_EQ(Imprimante().InfosMargesImp.Page, marges.Page);
    w.SetCopies(5);   // during its own job: no effect either
    EXPECT_EQ(w.GetCopies(), 2);
    Ecrire(w.GetCanvas(), QStringLiteral("Texte de la note"));
    w.EndDoc();
    EXPECT_FALSE(Imprimante().Printing());
    EXPECT_FALSE(w.ImpressionSeparee);
    w.SetCopies(1);
    EXPECT_EQ(w.GetCopies(), 1);

    EXPECT_EQ(InfoPDF(choix.Port, QStringLiteral("Title")), QStringLiteral("Note de révision"));
    EXPECT_EQ(InfoPDF(choix.Port, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(SortieWrapperImprimante(QStringLiteral("pdftotext"), {choix.Port, QStringLiteral("-")}).contains(QStringLiteral("Texte de la note")));
}

TEST_F(WrapperImprimante, TravailAbandonne)
{
    TSpecialPrinterWrapper& w = ::WrapperImprimante();
    w.BeginDoc();
    ASSERT_TRUE(w.Printing());
    EXPECT_FALSE(w.Aborted());
    Imprimante().Abort();
    EXPECT_TRUE(w.Aborted());
    EXPECT_FALSE(w.Printing());
    w.EndDoc();   // nothing left to end
    w.BeginDoc();
    EXPECT_FALSE(w.Aborted());
    w.EndDoc();
    EXPECT_FALSE(w.Printing());
}
