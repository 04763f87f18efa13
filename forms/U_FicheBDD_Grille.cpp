/*
 * Gives the data windows' grid a copy menu, opened from its top-left cell, that sends the rows to
 * the clipboard or to a spreadsheet file. The clipboard is also the channel of the export: the
 * grid is first copied there as tab-separated lines, which are then read back, cleared and written
 * cell by cell to a temporary .xlsx file that is opened at once. A flag shared by the copy and
 * Repaint holds back repainting while the rows are being read. The rest adapts mouse clicks,
 * scroll bars and cell drawing, and a free function offers the same clipboard copy for other
 * grids.
 */
#include "forms/U_FicheBDD_Grille.h"

#include "core/U_KWELog.h"
#include "forms/F_Attente.h"
#include "forms/U_KWEGrid.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"
#include "platform/win/Identite.h"

#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>

#include <xlsxwriter.h>

#include <memory>

namespace {

// A grid carrying this Tag swallows the right click: no row is selected and the click is reported
// as handled.
constexpr int TagSansBoutonDroit = 123;

// The export icon of the top-left cell: a small sheet with an arrow going out of it.
QIcon IconeExport()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x1D, 0x6F, 0x42));
    p.setBrush(Qt::white);
    p.drawRect(0, 2, 7, 9);
    p.drawLine(2, 5, 5, 5);
    p.drawLine(2, 8, 5, 8);
    p.setPen(QPen(QColor(0x1D, 0x6F, 0x42), 1.5));
    p.drawLine(5, 6, 11, 1);
    p.drawLine(8, 1, 11, 1);
    p.drawLine(11, 1, 11, 4);
    return QIcon(pm);
}

bool OuvrirParLeBureau(const QString& fichier)
{
    // True means only that xdg-open was started; whether it manages to open the document is not
    // known here.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fichier});
}

// A French number as the spreadsheet would read it on a paste ("-1 234,56"); a value with a
// leading zero ("0012") is a code and stays text.
bool LireNombre(const QString& texte, double& valeur)
{
    // Thousands groups must be complete: "1 234,56" and "1234,56" match, "12 34" does not. The
    // separator may be a plain, no-break or narrow no-break space.
    static const QRegularExpression nombre(
        QStringLiteral("^-?(\\d{1,3}([ \\x{00A0}\\x{202F}]\\d{3})+|\\d+)(,\\d+)?$"));
    if (!nombre.match(texte).hasMatch())
        return false;
    QString t = texte;
    t.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F)).replace(QLatin1Char(','), QLatin1Char('.'));
    // The sign is set aside so that "-012" stays text like "0012". A lone "0" passes, and so does
    // "0,5", whose zero is followed by the decimal point once the comma is replaced.
    const QString chiffres = t.startsWith(QLatin1Char('-')) ? t.mid(1) : t;
    if (chiffres.size() > 1 && chiffres[0] == QLatin1Char('0') && chiffres[1] != QLatin1Char('.'))
        return false;
    bool ok = false;
    valeur = t.toDouble(&ok);
    return ok;
}

// Frees the workbook when an exception leaves EcrireClasseur early. The close result is dropped
// here, since the first error is already on its way to the caller.
struct TFermerClasseur {
    void operator()(lxw_workbook* w) const
    {
        if (w)
            workbook_close(w);
    }
};

}   // namespace

namespace U_FicheBDD {

TDBGrid::TDBGrid(QWidget* parent) : ::TDBGrid(parent)
{
    FPopupMenuCopier = new QMenu(this);
    FPopupMenuCopier->setObjectName(QStringLiteral("PopupMenuCopier"));
    QAction* excel = FPopupMenuCopier->addAction(QStringLiteral("Copier dans Excel"));
    QAction* presse = FPopupMenuCopier->addAction(QStringLiteral("Copier dans presse papier"));
    connect(excel, &QAction::triggered, this, [this] { CopierVersExcel(); });
    connect(presse, &QAction::triggered, this, [this] { CopierDansPressePapier(); });
    FIcone = IconeExport();
    Loaded();
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::Loaded() { SetOptions(Options() | dgTitleClick); }

void TDBGrid::Repaint()
{
    // A repaint requested during a copy is skipped, not postponed.
    if (!FCopieEnCours)
        ::TDBGrid::Repaint();
}

void TDBGrid::SetCacherScrollBars(bool value)
{
    // Without this return, a second call with true would save the "always off" policies over the
    // real ones, and the scroll bars could not be restored.
    if (value == FCacherScrollBars)
        return;
    if (value) {
        FPolitiqueH = horizontalScrollBarPolicy();
        FPolitiqueV = verticalScrollBarPolicy();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setHorizontalScrollBarPolicy(FPolitiqueH);
        setVerticalScrollBarPolicy(FPolitiqueV);
    }
    FCacherScrollBars = value;
}

void TDBGrid::CopierDansPressePapier()
{
    // The flag must be reset on both ways out, since a grid left with it set would ignore every
    // later Repaint. The exception itself goes on to the caller.
    FCopieEnCours = true;
    try {
        TAttente attente;
        attente.SetTexte(QStringLiteral("Copie de la grille..."));
        attente.SurTraitement = [this](QObject*) { KWEGrid::CopierDBGridDansClipBoard(this, true); };
        attente.Executer();
    } catch (...) {
        FCopieEnCours = false;
        throw;
    }
    FCopieEnCours = false;
}

void TDBGrid::CopierVersExcel()
{
    try {
        // The copy has to come first, as ExporterClasseur takes its rows from the clipboard and
        // not from the grid. A failure in either step ends in the same warning, with the detail
        // going to the log when there is one.
        CopierDansPressePapier();
        TAttente attente;
        attente.SetTexte(QStringLiteral("Ouverture du document Excel..."));
        attente.SurTraitement = [this](QObject*) { ExporterClasseur(); };
        attente.Executer();
    } catch (const Exception& e) {
        if (!e.Message().isEmpty())
            KWELog::Signaler(e.Message());
        KweMessageDlg::Afficher(QStringLiteral("Echec de l'ouverture de l'application Excel !"), mtWarning, {mbOK});
    }
}

void TDBGrid::ExporterClasseur()
{
    QClipboard* presse = QGuiApplication::clipboard();
    QStringList lignes = presse->text().split(QStringLiteral("\r\n"));
    // Text ending in a line break splits into one empty item too many: "a\tb\r\n" gives two items,
    // of which only the first is a row.
    if (!lignes.isEmpty() && lignes.back().isEmpty())
        lignes.removeLast();
    // The clipboard served only as a carrier, so it is left empty after an export.
    presse->clear();
    const QString dossier = Win::RepertoireTemporaireUtilisateur();
    QDir().mkpath(dossier);
    // Milliseconds in the name keep successive exports apart. The file stays on disk because the
    // program that opens it reads it after this method has returned.
    const QString fichier = QDir(dossier).filePath(
        QStringLiteral("Grille_%1.xlsx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz"))));
    EcrireClasseur(fichier, lignes);
    // OuvrirClasseur, when set, replaces the desktop's opening and must return whether it
    // succeeded.
    const bool ouvert = OuvrirClasseur ? OuvrirClasseur(fichier) : OuvrirParLeBureau(fichier);
    if (!ouvert)
        throw Exception(QStringLiteral("Le document \"%1\" n'a pas pu être ouvert.").arg(fichier));
}

void TDBGrid::EcrireClasseur(const QString& fichier, const QStringList& lignes)
{
    if (lignes.size() > int(LXW_ROW_MAX))
        throw Exception(QStringLiteral("Trop de lignes pour une feuille de calcul : %1").arg(lignes.size()));
    const QByteArray chemin = QFile::encodeName(fichier);
    std::unique_ptr<lxw_workbook, TFermerClasseur> classeur(workbook_new(chemin.constData()));
    if (!classeur)
        throw Exception(QStringLiteral("Impossible de créer le fichier \"%1\".").arg(fichier));
    lxw_worksheet* feuille = workbook_add_worksheet(classeur.get(), nullptr);
    if (!feuille)
        throw Exception(QStringLiteral("Impossible de créer la feuille du fichier \"%1\".").arg(fichier));
    for (int r = 0; r < lignes.size(); ++r) {
        const QStringList cellules = lignes[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cellules.size() && c < LXW_COL_MAX; ++c) {
            const QString& v = cellules[c];
            // An empty cell is not written, but its column still counts, so the following values
            // keep their place.
            if (v.isEmpty())
                continue;
            double nombre = 0;
            lxw_error err = LireNombre(v, nombre)
                ? worksheet_write_number(feuille, lxw_row_t(r), lxw_col_t(c), nombre, nullptr)
                : worksheet_write_string(feuille, lxw_row_t(r), lxw_col_t(c), v.toUtf8().constData(), nullptr);
            if (err != LXW_NO_ERROR)
                throw Exception(QString::fromUtf8(lxw_strerror(err)));
        }
    }
    // Closing is what writes the file, so its result must be checked here. release() hands the
    // workbook over first: workbook_close frees it even on error, and the deleter would otherwise
    // close it a second time.
    const lxw_error err = workbook_close(classeur.release());
    if (err != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Erreur d'écriture du fichier \"%1\" : %2").arg(fichier, QString::fromUtf8(lxw_strerror(err))));
}

bool TDBGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& client)
{
    if (button == Qt::RightButton) {
        if (ComponentTag(this) == TagSansBoutonDroit)
            return true;
        // The right click first acts as a left click at the same point, so that a menu opened next
        // applies to the cell under the pointer.
        SimulerClic(Qt::LeftButton, client);
        return false;
    }
    // The active corner is 12 pixels wide and 18 high (x up to 11, y up to 17). It exists only
    // when titles and indicator are both displayed, which is also the condition for drawing the
    // export icon there.
    if (button == Qt::LeftButton && client.x() <= 11 && client.y() <= 17 && (Options() & dgTitles)
        && (Options() & dgIndicator) && DataSource() && DataSet()) {
        FPopupMenuCopier->popup(QCursor::pos());
        return true;
    }
    return ::TDBGrid::MouseDown(button, shift, client);
}

void TDBGrid::AfterDrawCell(QPainter& canvas, const QRect& rect, TGridCoord cell)
{
    ::TDBGrid::AfterDrawCell(canvas, rect, cell);
    const bool titres = Options() & dgTitles;
    const bool indicateur = Options() & dgIndicator;
    if (cell.X == 0 && cell.Y == 0 && titres && indicateur) {
        FIcone.paint(&canvas, QRect(rect.topLeft(), QSize(12, 12)));
        return;
    }
    // Grid columns include the indicator, data columns do not: with an offset of 1, grid column 3
    // is data column 2.
    if (titres && cell.Y == 0 && cell.X >= IndicatorOffset() && GestionIconeTrieAuto) {
        KWEGrid::AfficherIconeColonneTrie(*this, canvas, cell.X - IndicatorOffset(), true);
        return;
    }
    if (indicateur && cell.X == 0 && cell.Y >= (titres ? 1 : 0)) {
        // Without a theme the indicator column ends with a black line.
        canvas.setPen(Qt::black);
        // The line runs one pixel past the cell at the top and bottom to join those of the
        // neighbouring rows.
        canvas.drawLine(rect.right(), rect.top() - 1, rect.right(), rect.bottom() + 1);
    }
}

}   // namespace U_FicheBDD

void CopierGrillePressePapier(::TDBGrid* Grille)
{
    if (!Grille)
        return;
    // A grid of this unit's class goes through its own method, which also holds back its
    // repainting; any other grid gets the same copy without that.
    if (auto* grille = qobject_cast<U_FicheBDD::TDBGrid*>(Grille)) {
        grille->CopierDansPressePapier();
        return;
    }
    TAttente attente;
    attente.SetTexte(QStringLiteral("Copie de la grille..."));
    attente.SurTraitement = [Grille](QObject*) { KWEGrid::CopierDBGridDansClipBoard(Grille, true); };
    attente.Executer();
}
