/*
 * Writes recorded pages as lines of quoted texts, each followed by a semicolon. Exporter runs the
 * sequence: Start, then NewPage, TextOut and EndPage for each page, then Finish. TextOut just
 * collects texts with their positions; EndPage sorts them into lines. The bytes gather in memory
 * and are handed to the file in Finish.
 */
#include "printing/apercu/U_Matricielle.h"

#include "platform/report/PagesEnregistrees.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include <QColor>

namespace {
const QByteArray FinLigne("\r\n");
}

TTexteExportFilter::TTexteExportFilter(const QString& FileName) : FFileName(FileName) {}

TTexteExportFilter::~TTexteExportFilter() = default;

void TTexteExportFilter::Ecrire(const QByteArray& octets)
{
    // The file object also marks an export in progress: it is null before Start and after Finish.
    if (!FFichier)
        throw EInOutError(QStringLiteral("Erreur d'écriture dans le fichier \"%1\"").arg(FFileName));
    FContenu += octets;
}

void TTexteExportFilter::Start(double, double, const QFont&)
{
    // Drops what an unfinished export left before the file is opened again.
    FFichier.reset();
    FContenu.clear();
    try {
        FFichier = std::make_unique<TFichierSur>(FFileName);
    } catch (const Exception& e) {
        throw EInOutError(e.Message());
    }
    FNombrePages = 0;
    FTextes.clear();
}

void TTexteExportFilter::NewPage()
{
    ++FNombrePages;
    FTextes.clear();
}

void TTexteExportFilter::TextOut(double X, double Y, const QFont&, const QColor&, Qt::Alignment,
                                 const QString& Text)
{
    QString texte = Text;
    texte.replace(QChar(0x00A0), QLatin1Char(' '));
    texte.replace(QChar(0x00FF), QLatin1Char(' '));
    // The semicolon separates fields, so one inside a text would split it.
    texte.replace(QLatin1Char(';'), QLatin1Char(' '));
    FTextes.push_back({texte, X, Y});
}

void TTexteExportFilter::EndPage()
{
    std::vector<TTexteExport> reste = FTextes;
    bool precedent = false;
    double yPrecedent = 0;
    while (!reste.empty()) {
        // Topmost text, the leftmost of those within the tolerance of the candidate's line.
        size_t choix = 0;
        for (size_t i = 1; i < reste.size(); ++i) {
            const double yc = reste[choix].Y;
            const double y = reste[i].Y;
            // With a tolerance of 3, a text at Y 102, X 10 is taken before one at Y 100, X 50:
            // same line, further left.
            if (y <= yc - ToleranceLigne || (y > yc - ToleranceLigne && y <= yc + ToleranceLigne && reste[i].X < reste[choix].X))
                choix = i;
        }
        // Compared with the text just written, not the line's first: with a tolerance of 3, Y 100,
        // 102 and 104 can share a line.
        if (precedent && reste[choix].Y >= yPrecedent + ToleranceLigne)
            Ecrire(FinLigne);
        Ecrire(StringToAnsi(QLatin1Char('"') + reste[choix].Texte + QStringLiteral("\";")));
        precedent = true;
        yPrecedent = reste[choix].Y;
        reste.erase(reste.begin() + qsizetype(choix));
    }
    // Ends the page's last line; a page without text gives an empty line.
    if (FNombrePages > 0)
        Ecrire(FinLigne);
}

void TTexteExportFilter::Finish()
{
    if (!FFichier)
        return;
    // Moved out first, so the export is closed even if writing fails, and a second Finish does
    // nothing.
    const std::unique_ptr<TFichierSur> fichier = std::move(FFichier);
    try {
        fichier->Ecrire(FContenu);
        fichier->Valider();
    } catch (const Exception& e) {
        throw EInOutError(e.Message());
    }
    FContenu.clear();
}

void TTexteExportFilter::Exporter(const TPagesEnregistrees& Pages)
{
    const QSizeF taille = Pages.TaillePoints();
    const QFont police;
    Start(taille.width(), taille.height(), police);
    for (int i = 0; i < Pages.NombrePages(); ++i) {
        NewPage();
        // A page with no recorded text list still goes through EndPage.
        if (size_t(i) < Pages.Textes.size())
            for (const TTexteEnregistre& t : Pages.Textes[size_t(i)])
                TextOut(t.X, t.Y, police, Qt::transparent, Qt::AlignLeft, t.Texte);
        EndPage();
    }
    Finish();
}
