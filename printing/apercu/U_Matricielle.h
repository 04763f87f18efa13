// Text export of a report: every text of a page, with its position, becomes a double-quoted,
// semicolon-separated cell; cells are gathered into lines by their vertical position (texts less
// than 6 units apart vertically share a line, ordered left to right). The file is Windows-1252
// text with CR LF line ends. Used by the preview window to copy a report as text or to export it
// to a text file. The file is made in memory and saved through TFichierSur at Finish: it replaces
// the file of its name only once whole, never through a link.
#pragma once
#include <QByteArray>
#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class TFichierSur;
class TPagesEnregistrees;

// One printed text of the current page, in the report's export coordinates (points from the
// paper's top-left corner; Y is the top of the text line).
struct TTexteExport {
    QString Texte;
    double X = 0;
    double Y = 0;
};

class TTexteExportFilter {
public:
    explicit TTexteExportFilter(const QString& FileName);
    ~TTexteExportFilter();
    TTexteExportFilter(const TTexteExportFilter&) = delete;
    TTexteExportFilter& operator=(const TTexteExportFilter&) = delete;

    // Vertical distance (export units) under which two texts are on the same line.
    static constexpr double ToleranceLigne = 6;

    // Prepares the file (it replaces the one of that name at Finish) and counts no page yet.
    // EInOutError, with the cause, when it cannot be made there.
    void Start(double PaperWidth, double PaperHeight, const QFont& Font);
    // Starts a page: one more page, no text yet.
    void NewPage();
    // Keeps a text of the current page; no-break spaces, "ÿ" and ";" become blanks.
    void TextOut(double X, double Y, const QFont& Font, const QColor& BGColor, Qt::Alignment Alignment,
                 const QString& Text);
    // Writes the current page's texts as lines.
    void EndPage();
    // Saves the file. EInOutError with the cause when it cannot (the file of that name stays as
    // it was).
    void Finish();

    // Runs the filter over recorded pages: Start, then NewPage, TextOut of each text and EndPage
    // for every page, then Finish.
    void Exporter(const TPagesEnregistrees& Pages);

    int NombrePages() const { return FNombrePages; }

private:
    void Ecrire(const QByteArray& octets);

    QString FFileName;
    std::unique_ptr<TFichierSur> FFichier;
    QByteArray FContenu;
    int FNombrePages = 0;
    std::vector<TTexteExport> FTextes;
};
