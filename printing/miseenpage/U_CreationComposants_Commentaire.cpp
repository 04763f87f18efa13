// The rich-text comment zone: loading of its RTF file, field codes replaced by values, printing
// line after line with the continuation carried from page to page, or as whole pages.
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_KWELog.h"
#include "core/U_KWERTF.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/miseenpage/U_UtilsEditeur.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QByteArray kDocumentVide =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1036{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New "
    "Roman;}}\\viewkind4\\uc1\\pard\\lang1036\\f0\\fs20\\par}";

// Units of the document's layout: the screen's 96 pixels per inch.
constexpr double kResolutionDocument = 96.0;

// Rounds to the nearest integer, halves away from zero, and gives -1 for a zero divisor. The
// product is made in long double so that it does not overflow an int: 12 * 1440 / 96 gives 180.
int MulDivCreationComposantsCommentaire(int a, int b, int c)
{
    if (c == 0)
        return -1;
    return int(std::llround(static_cast<long double>(a) * b / c));
}

// Folder + "\" + name, with the separators of this system.
QString CheminFichier(const QString& Chemin, const QString& Fichier)
{
    QString f = Fichier;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (Chemin.isEmpty())
        return f;
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!c.endsWith(QLatin1Char('/')))
        c += QLatin1Char('/');
    return c + f;
}

// Creates a missing comment file holding the empty document: only a plain name directly inside
// the comment folder the layout gives, never through a link (a dangling one included) and never
// over a file that is there. False with the reason otherwise.
bool CreerFichierCommentaireVide(const QString& Chemin, const QString& Fichier, QString& Erreur)
{
    QString nom = Fichier;
    // Backslashes are converted first, so that "sub\x.rtf" is refused just like "sub/x.rtf".
    nom.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (nom.isEmpty() || nom.contains(QLatin1Char('/')) || nom == QLatin1String(".") || nom == QLatin1String("..")) {
        Erreur = QStringLiteral("le nom ne désigne pas un fichier du dossier des commentaires");
        return false;
    }
    QString dossier = Chemin;
    dossier.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder means the current directory, the same place the bare name from CheminFichier
    // resolves to.
    if (dossier.isEmpty())
        dossier = QStringLiteral(".");
    // Holding the folder open makes the creation and any later removal act on the same folder,
    // even if its path is renamed in between.
    const int d = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) {
        Erreur = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray nomFichier = QFile::encodeName(nom);
    const int f = ::openat(d, nomFichier.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f < 0) {
        Erreur = TFichierSur::Cause(errno);
        ::close(d);
        return false;
    }
    // A file that cannot be written whole (a full disk) is removed: it is this call's own (made
    // with O_EXCL), and a partial document must not be left for the next reader.
    const auto echec = [&](int numero) {
        // The error number is taken as a parameter and turned into text first, since the clean-up
        // calls below may change errno.
        Erreur = TFichierSur::Cause(numero);
        ::unlinkat(d, nomFichier.constData(), 0);
        ::close(d);
        return false;
    };
    qsizetype ecrit = 0;
    while (ecrit < kDocumentVide.size()) {
        // A write may take only part of the bytes, so each pass resumes at the count already
        // written. An interrupted call is retried, and a write of zero bytes counts as an I/O
        // error so that the loop cannot spin for ever.
        const ssize_t n = ::write(f, kDocumentVide.constData() + ecrit, size_t(kDocumentVide.size() - ecrit));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int numero = n < 0 ? errno : EIO;
            ::close(f);
            return echec(numero);
        }
        ecrit += n;
    }
    // EINVAL means that this kind of file cannot be synchronised, which is not a failed write.
    if (::fsync(f) != 0 && errno != EINVAL) {
        const int numero = errno;
        ::close(f);
        return echec(numero);
    }
    // Closing can still report a delayed write error, so its result decides whether the file is
    // kept.
    if (::close(f) != 0)
        return echec(errno);
    ::close(d);
    return true;
}

// An unknown letter returns false and leaves Type as it was.
bool TypeParLettre(QChar Lettre, TTypeChamp& Type)
{
    switch (Lettre.unicode()) {
    case u'A': Type = tcAlphaNum; return true;
    case u'N': Type = tcNumerique; return true;
    case u'M': Type = tcMonnetaire; return true;
    case u'P': Type = tcPourcentage; return true;
    case u'Z': Type = tcMonnetaireSansZeroEtCts; return true;
    case u'W': Type = tcMonnetaireSansZero; return true;
    case u'V': Type = tcMonnetaireSansCts; return true;
    case u'C': Type = tcDate1; return true;
    case u'L': Type = tcDate2; return true;
    default: return false;
    }
}

// One printed line of the document: its top and bottom in the layout's units. The lines of the
// cells of one table row that start at the same height are one line.
struct TLigne {
    double Haut, Bas;
};

std::vector<TLigne> Lignes(QTextDocument& Document)
{
    std::vector<TLigne> lignes;
    QAbstractTextDocumentLayout* mise = Document.documentLayout();
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        if (!l)
            continue;
        const QRectF cadre = mise->blockBoundingRect(b);
        // Line positions are relative to their block's layout, so the block's place in the
        // document is added: a block at 100 whose layout starts at 0, with a line at 14 of height
        // 14, gives 114 to 128.
        const double origine = cadre.top() - l->boundingRect().top();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine ligne = l->lineAt(i);
            lignes.push_back({origine + ligne.y(), origine + ligne.y() + ligne.height()});
        }
    }
    // Blocks are walked cell by cell, so the lines of a table row do not come out in order of
    // height; the merge below only compares neighbours and needs them sorted.
    std::stable_sort(lignes.begin(), lignes.end(), [](const TLigne& a, const TLigne& b) { return a.Haut < b.Haut; });
    std::vector<TLigne> fusion;
    for (const TLigne& l : lignes) {
        // Tops less than half a unit apart are one line: 40 and 40.3 merge, keeping the lower of
        // the two bottoms. LgnDebut is an index into this merged list.
        if (!fusion.empty() && std::abs(fusion.back().Haut - l.Haut) < 0.5)
            fusion.back().Bas = std::max(fusion.back().Bas, l.Bas);
        else
            fusion.push_back(l);
    }
    return fusion;
}
}

// ---------------------------------------------------------------------------------------------
TCCommentaire::TCCommentaire() : FDocument(std::make_unique<QTextDocument>())
{
    Font = TPolice();
    SetBounds(0, 0, 256, 128);
}

TCCommentaire::~TCCommentaire() = default;

void TCCommentaire::SetPageComplete(bool Valeur)
{
    FPageComplete = Valeur;
    if (!Valeur)
        return;
    // The zone takes the band's bounds and loses its fill and outline; switching the mode off
    // again does not bring the earlier ones back.
    if (TCBande* b = GetBandeMere())
        SetBoundsRect(b->BoundsRect());
    StylePinceau = bsClear;
    SetContour(0);
}

void TCCommentaire::ChargerFichierRTF()
{
    const QString nom = CheminFichier(Chemin, Fichier);
    // Cleared before anything can fail, so a missing or unreadable file leaves an empty document,
    // not the previous text.
    FDocument->clear();
    if (!QFileInfo::exists(nom)) {
        // A failed creation is only logged and the zone stays empty, whereas a file that exists
        // but cannot be opened raises an exception below.
        QString erreur;
        if (!CreerFichierCommentaireVide(Chemin, Fichier, erreur))
            KWELog::Signaler(QStringLiteral("Création du fichier \"%1\" impossible (%2)").arg(nom, erreur));
        return;
    }
    QFile f(nom);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Lecture du fichier \"%1\" impossible (%2)").arg(nom, f.errorString()));
    KWERTF::Charger(AnsiToString(f.readAll()), *FDocument);
    if (ImpressionCDE && !ImpressionCDE->FichierStyle.isEmpty() && ImpressionCDE->FontZoneCommentaire()) {
        const TPolice& p = *ImpressionCDE->FontZoneCommentaire();
        QTextCharFormat format;
        format.setFontFamilies({p.Name});
        format.setFontPointSize(p.Size);
        format.setForeground(CouleurVersQColor(p.Color));
        QTextCursor c(FDocument.get());
        c.select(QTextCursor::Document);
        // Merging overrides only family, size and colour; bold, italic and other attributes from
        // the file remain.
        c.mergeCharFormat(format);
    }
    // Codes are replaced before the final blanks are removed, so blanks left in front of a closing
    // code with an empty value go too.
    if (SurCodeCommentaire)
        RemplacerCodes();
    if (RetirerDerLgnVierges)
        RetirerBlancsFinaux();
}

void TCCommentaire::RemplacerCodes()
{
    static const QRegularExpression code(QStringLiteral("\\[[^\\]]*\\]"));
    int depuis = 0;
    for (;;) {
        QTextCursor c = FDocument->find(code, depuis);
        if (c.isNull())
            break;
        const QString trouve = c.selectedText();
        QString valeur = ValeurCodeCommentaire(trouve.mid(1, trouve.size() - 2));
        // Brackets are taken out of the value, and the search resumes after the inserted text, so
        // a value is not itself read as a code.
        valeur.remove(QLatin1Char('['));
        valeur.remove(QLatin1Char(']'));
        c.insertText(valeur);
        depuis = c.position();
    }
}

void TCCommentaire::RetirerBlancsFinaux()
{
    QTextCursor c(FDocument.get());
    c.movePosition(QTextCursor::End);
    while (c.position() > 0) {
        // Paragraph separators count as spaces, so empty closing paragraphs are removed as well.
        const QChar avant = FDocument->characterAt(c.position() - 1);
        // Frame markers (tables) stay: the text ends at the table.
        if (!avant.isSpace() || avant.unicode() == 0xFDD0 || avant.unicode() == 0xFDD1)
            break;
        const int position = c.position();
        c.deletePreviousChar();
        // A deletion that moves nothing would otherwise repeat without end.
        if (c.position() == position)
            break;
    }
}

// A code may end in "#" and two or three letters: R for a data column or D for a dynamic field,
// then the type letter, then an optional D for right alignment. "total#RMD" gives a TCRubrique
// with code TOTAL, monetary and right-aligned. Without "#" it is an alphanumeric dynamic field. An
// exception yields #VALEUR, so one bad code does not stop the others.
QString TCCommentaire::ValeurCodeCommentaire(const QString& Code)
{
    try {
        const QString code = Code.toUpper();
        const int p = int(code.indexOf(QLatin1Char('#')));
        std::unique_ptr<TCChampDynamique> champ;
        bool droite = false;
        if (p < 0) {
            auto dyna = std::make_unique<TCDyna>();
            dyna->TypeChamp = tcAlphaNum;
            dyna->SetCode(code);
            champ = std::move(dyna);
        } else {
            const QString suite = code.mid(p + 1);
            TTypeChamp type = tcAlphaNum;
            if (suite.size() < 2 || suite.size() > 3 || (suite[0] != QLatin1Char('R') && suite[0] != QLatin1Char('D'))
                || !TypeParLettre(suite[1], type) || (suite.size() == 3 && suite[2] != QLatin1Char('D')))
                throw EMoteurImpression(ceErreurFormatage, code);
            droite = suite.size() == 3;
            if (suite[0] == QLatin1Char('R'))
                champ = std::make_unique<TCRubrique>();
            else
                champ = std::make_unique<TCDyna>();
            champ->TypeChamp = type;
            champ->SetCode(code.left(p));
        }
        // Data columns are read from Donnees and are not passed to the handler; the other fields
        // get their value from it.
        if (auto* rubrique = dynamic_cast<TCRubrique*>(champ.get())) {
            if (Donnees) {
                rubrique->Donnees = Donnees;
                // The data set is closed again only if it was opened here, so one that was already
                // open stays open for its user.
                const bool ferme = !Donnees->Active();
                if (ferme)
                    Donnees->Open();
                rubrique->Fusion();
                if (ferme)
                    Donnees->Close();
                // Fusion reports failure through the caption instead of throwing, so this text
                // must stay equal to the marker it sets.
                if (rubrique->Caption == QLatin1String("#CHAMP"))
                    return QStringLiteral("#VALEUR");
            }
        } else if (SurCodeCommentaire) {
            SurCodeCommentaire(champ.get());
        }
        QString valeur = champ->Caption;
        // Padding fills to 12 characters: "125,00" gets six spaces in front, and a longer value is
        // kept whole.
        if (droite)
            valeur = valeur.rightJustified(12, QLatin1Char(' '));
        return valeur;
    } catch (const std::exception&) {
        return QStringLiteral("#VALEUR");
    }
}

void TCCommentaire::MesurerPage()
{
    const int ppp = PixelsParPouceEcran();
    // At 96 pixels per inch with no outline, the margin is 12 pixels, or 180 twips, or 12 layout
    // units. A zone 256 pixels wide is 3840 twips, which gives a page width of (3840 - 180) / 15 =
    // 244 units.
    const int m = MulDivCreationComposantsCommentaire(std::max(Contour(), 0) + 12, 1440, ppp);   // twips
    const double twipsVersUnites = kResolutionDocument / 1440.0;
    const double largeur = (MulDivCreationComposantsCommentaire(Width, 1440, ppp) - m) * twipsVersUnites;
    const double hauteur = (MulDivCreationComposantsCommentaire(Height, 1440, ppp) - m) * twipsVersUnites;
    FDocument->setDocumentMargin(m * twipsVersUnites);
    // The lower bound of 1 keeps the page size positive for a very small zone.
    FDocument->setPageSize(QSizeF(std::max(largeur, 1.0), std::max(hauteur, 1.0)));
}

void TCCommentaire::Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination)
{
    TCShape::Dessiner(Canvas, R, Destination);
    // The edit window gets only the shape; the text is not drawn and LgnDebut does not move.
    if (Destination == diFenModif)
        return;
    const QPaintDevice* appareil = Canvas.device();
    // The layout stays in 96ths of an inch and the painter is scaled to the device: 600 dots per
    // inch gives a factor of 6.25.
    const double ex = (appareil ? appareil->logicalDpiX() : 96) / kResolutionDocument;
    const double ey = (appareil ? appareil->logicalDpiY() : 96) / kResolutionDocument;

    if (FPageComplete) {
        MesurerPage();
        const int pages = FDocument->pageCount();
        const int page = NumeroDePageLocal;
        if (page >= 1 && page <= pages) {
            const QSizeF taille = FDocument->pageSize();
            // Pages lie one below the other in the layout: with a height of 1000, page 3 is the
            // strip from 2000 to 3000, which the second translation brings up to the zone's top.
            const QRectF zone(0, (page - 1) * taille.height(), taille.width(), taille.height());
            Canvas.save();
            Canvas.translate(R.Left, R.Top);
            Canvas.scale(ex, ey);
            Canvas.translate(0, -zone.top());
            Canvas.setClipRect(zone);
            FDocument->drawContents(&Canvas, zone);
            Canvas.restore();
        }
        // In this mode LgnDebut is a flag, not a line index: 1 while the local page is not the
        // document's last, 0 when it is.
        LgnDebut = pages > 0 && pages != page ? 1 : 0;
        return;
    }

    const int contour = std::max(Contour(), 0);
    int m;
    if (Destination == diImprimante) {
        const int h = Imprimante().InfosMargesImp.Hauteur;
        // On the printer, margin and outline grow with Hauteur: 12 stays 12 at 1078 and becomes 24
        // at 2156.
        m = MulDivCreationComposantsCommentaire(12, h, 1078) + MulDivCreationComposantsCommentaire(contour, h, 1078);
    } else {
        m = contour + 12;
    }
    // The rectangle's bounds are inclusive, hence the + 1: from 0 to 255 with m = 12 and a scale
    // of 1, 256 - 24 leaves 232 units.
    const double hauteur = ((R.Bottom - R.Top + 1) - 2.0 * m) / ey;
    const double largeur = std::max(((R.Right - R.Left + 1) - 2.0 * m) / ex, 1.0);
    FDocument->setDocumentMargin(0);
    // A height of -1 lays the text out as one continuous column, so line positions can be compared
    // without page breaks. The margin is zero because the translation below applies it.
    FDocument->setPageSize(QSizeF(largeur, -1));
    const std::vector<TLigne> lignes = Lignes(*FDocument);
    const int debut = std::max(LgnDebut, 0);
    // Nothing left to print, or no room at all: the reset to 0 means that no continuation is
    // pending.
    if (debut >= int(lignes.size()) || hauteur <= 0) {
        LgnDebut = 0;
        return;
    }
    // The first portion starts at the very top of the document, which keeps any space above the
    // first line.
    const double haut = debut == 0 ? 0.0 : lignes[size_t(debut)].Haut;
    // The lines that fit; at least one, so that a line higher than the zone cannot stop the text.
    size_t fin = size_t(debut) + 1;
    while (fin < lignes.size() && lignes[fin].Bas - haut <= hauteur)
        ++fin;
    const double bas = lignes[fin - 1].Bas;
    Canvas.save();
    Canvas.translate(R.Left + m, R.Top + m);
    Canvas.scale(ex, ey);
    Canvas.translate(0, -haut);
    const QRectF zone(0, haut, largeur, bas - haut);
    // Clipping at the last fitting line hides the start of the next one, which belongs to the
    // following portion.
    Canvas.setClipRect(zone);
    FDocument->drawContents(&Canvas, zone);
    Canvas.restore();
    // Drawing moves the continuation on, so portions must be drawn in order and once each; 0 means
    // that the text is finished, and a further call starts again from the top.
    LgnDebut = fin < lignes.size() ? int(fin) : 0;
}
