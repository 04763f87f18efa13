// Writing a QTextDocument as RTF: the font and colour tables, then the root frame's paragraphs and
// tables in order, bookmarks opened and closed where their anchor names start and stop.
#include "core/U_KWERTF.h"
#include "platform/rtl/CodePage.h"
#include <QColor>
#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

namespace {

constexpr double TwipsParPixelRTFEcriture = 15.0;

// Text escaped for RTF: ASCII as is, other Windows-1252 characters as \'hh, the rest as \uN
// followed by "?" for readers without Unicode.
QString Echapper(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            r += QLatin1Char('\\');
            r += c;
        } else if (u == u'\t') {
            r += QLatin1String("\\tab ");
        } else if (u == QChar::LineSeparator) {
            r += QLatin1String("\\line ");
        } else if (u == 0x00A0) {
            r += QLatin1String("\\~");
        } else if (u >= 0x20 && u < 0x7F) {
            r += c;
        } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
            continue;   // control characters and embedded objects have no text form
        } else if (const int b = CharToAnsiByte(c); b >= 0) {
            r += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
        } else {
            r += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
        }
    }
    return r;
}

// The font name as the reader keeps it (without surrounding blanks); a blank name is no name and
// gives the default.
QString FamilleDe(const QTextCharFormat& f, const QString& defaut)
{
    const QStringList familles = f.fontFamilies().toStringList();
    const QString famille = familles.isEmpty() ? QString() : familles.first().trimmed();
    return famille.isEmpty() ? defaut : famille;
}

class EcrivainRTF {
public:
    explicit EcrivainRTF(const QTextDocument& doc) : FDoc(doc)
    {
        const QFont fonteDefaut = doc.defaultFont();
        FFamilleDefaut = fonteDefaut.family().trimmed();
        FTailleDefaut = fonteDefaut.pointSizeF() > 0 ? fonteDefaut.pointSizeF() : 12.0;
    }

    QString Ecrire()
    {
        // Font and colour tables from the fragments; font 0 is the document's default font.
        FFontes = QStringList{FFamilleDefaut};
        for (QTextBlock b = FDoc.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                const QString famille = FamilleDe(f, FFamilleDefaut);
                if (!FFontes.contains(famille))
                    FFontes.append(famille);
                if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                    const QColor c = f.foreground().color();
                    if (!FCouleurs.contains(c))
                        FCouleurs.append(c);
                }
            }
        }
        FR = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
        // A font without a name is not written: the reader would drop it.
        for (int i = 0; i < FFontes.size(); ++i)
            if (!FFontes.at(i).isEmpty())
                FR += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(Echapper(FFontes.at(i)));
        FR += QStringLiteral("}\r\n");
        if (!FCouleurs.isEmpty()) {
            FR += QStringLiteral("{\\colortbl ;");
            for (const QColor& c : FCouleurs)
                FR += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
            FR += QStringLiteral("}\r\n");
        }
        FR += QStringLiteral("\\viewkind4\\uc1");
        EcrireCadre(FDoc.rootFrame());
        Signets(QStringList());
        FR += QLatin1Char('}');
        return FR;
    }

private:
    void EcrireCadre(const QTextFrame* cadre)
    {
        for (auto it = cadre->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* enfant = it.currentFrame()) {
                if (const auto* table = qobject_cast<const QTextTable*>(enfant))
                    EcrireTable(*table);
                else
                    EcrireCadre(enfant);
            } else {
                EcrireBloc(it.currentBlock(), false, QStringLiteral("\\par\r\n"));
            }
        }
    }

    // Right edges of the columns in twips: fixed widths as they are, percentages of the text
    // width, the rest sharing what is left.
    QList<int> BordsColonnes(const QTextTable& t) const
    {
        const int n = t.columns();
        const QList<QTextLength> contraintes = t.format().columnWidthConstraints();
        QList<double> largeurs(n, 0.0);
        double pris = 0;
        int libres = 0;
        for (int c = 0; c < n; ++c) {
            const QTextLength l = c < contraintes.size() ? contraintes.at(c) : QTextLength();
            if (l.type() == QTextLength::FixedLength)
                largeurs[c] = l.rawValue() * TwipsParPixelRTFEcriture;
            else if (l.type() == QTextLength::PercentageLength)
                largeurs[c] = l.rawValue() * KWERTF::LargeurTexteTwips / 100.0;
            else
                ++libres;
            pris += largeurs[c];
        }
        const double reste = std::max(KWERTF::LargeurTexteTwips - pris, 0.0);
        QList<int> bords;
        double bord = 0;
        for (int c = 0; c < n; ++c) {
            double l = largeurs[c] > 0 ? largeurs[c] : (libres ? reste / libres : 0.0);
            bord += std::max(l, 1.0);
            bords.append(qRound(bord));
        }
        return bords;
    }

    void EcrireTable(const QTextTable& t)
    {
        const QList<int> bords = BordsColonnes(t);
        for (int r = 0; r < t.rows(); ++r) {
            FR += QStringLiteral("\\trowd\\trgaph70");
            for (int c = 0; c < t.columns(); ++c)
                FR += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                     "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx%1")
                          .arg(bords.at(c));
            FR += QStringLiteral("\r\n");
            for (int c = 0; c < t.columns(); ++c) {
                const QTextTableCell cellule = t.cellAt(r, c);
                if (cellule.row() != r || cellule.column() != c) {
                    FR += QStringLiteral("\\pard\\intbl\\cell\r\n");   // covered by a merged cell
                    continue;
                }
                QList<QTextBlock> blocs;
                for (QTextBlock b = t.document()->findBlock(cellule.firstPosition());
                     b.isValid() && b.position() <= cellule.lastPosition(); b = b.next())
                    blocs.append(b);
                for (int i = 0; i < blocs.size(); ++i)
                    EcrireBloc(blocs.at(i), true,
                               i + 1 < blocs.size() ? QStringLiteral("\\par\r\n") : QStringLiteral("\\cell\r\n"));
                if (blocs.isEmpty())
                    FR += QStringLiteral("\\pard\\intbl\\cell\r\n");
            }
            FR += QStringLiteral("\\row\r\n");
        }
    }

    void EcrireBloc(const QTextBlock& b, bool dansTable, const QString& fin)
    {
        const QTextBlockFormat bf = b.blockFormat();
        FR += QStringLiteral("\\pard");
        if (dansTable)
            FR += QStringLiteral("\\intbl");
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            FR += QStringLiteral("\\qr");
        else if (a & Qt::AlignHCenter)
            FR += QStringLiteral("\\qc");
        else if (a & Qt::AlignJustify)
            FR += QStringLiteral("\\qj");
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            FR += QStringLiteral("\\pagebb");
        if (bf.lineHeightType() == QTextBlockFormat::FixedHeight && bf.lineHeight() > 0)
            FR += QStringLiteral("\\sl-%1\\slmult0").arg(qRound(bf.lineHeight() * TwipsParPixelRTFEcriture));
        else if (bf.lineHeightType() == QTextBlockFormat::MinimumHeight && bf.lineHeight() > 0)
            FR += QStringLiteral("\\sl%1\\slmult0").arg(qRound(bf.lineHeight() * TwipsParPixelRTFEcriture));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            Signets(f.anchorNames());
            const double taille = f.fontPointSize() > 0 ? f.fontPointSize() : FTailleDefaut;
            // Text of no font of its own keeps the default font (\deff0) without naming one.
            FR += QStringLiteral("{\\fs%1").arg(qRound(taille * 2));
            if (!f.fontFamilies().toStringList().isEmpty() && !FamilleDe(f, FFamilleDefaut).isEmpty())
                FR += QStringLiteral("\\f%1").arg(FFontes.indexOf(FamilleDe(f, FFamilleDefaut)));
            if (f.fontWeight() >= QFont::DemiBold)
                FR += QStringLiteral("\\b");
            if (f.fontItalic())
                FR += QStringLiteral("\\i");
            if (f.fontUnderline())
                FR += QStringLiteral("\\ul");
            if (f.fontStrikeOut())
                FR += QStringLiteral("\\strike");
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                FR += QStringLiteral("\\cf%1").arg(FCouleurs.indexOf(f.foreground().color()) + 1);
            FR += QLatin1Char(' ') + Echapper(frag.text()) + QLatin1Char('}');
        }
        FR += fin;
    }

    // Closes the bookmarks that stop before the next text and opens those that start with it.
    // Names are written as the reader keeps them (without surrounding blanks); a blank name is
    // not written at all.
    void Signets(const QStringList& Ancres)
    {
        QStringList noms;
        for (const QString& a : Ancres)
            if (const QString n = a.trimmed(); !n.isEmpty() && !noms.contains(n))
                noms.append(n);
        for (int i = FOuverts.size() - 1; i >= 0; --i) {
            if (!noms.contains(FOuverts.at(i))) {
                FR += QStringLiteral("{\\*\\bkmkend %1}").arg(Echapper(FOuverts.at(i)));
                FOuverts.removeAt(i);
            }
        }
        for (const QString& nom : noms) {
            if (!FOuverts.contains(nom)) {
                FR += QStringLiteral("{\\*\\bkmkstart %1}").arg(Echapper(nom));
                FOuverts.append(nom);
            }
        }
    }

    const QTextDocument& FDoc;
    QString FFamilleDefaut;
    double FTailleDefaut = 12.0;
    QStringList FFontes;
    QList<QColor> FCouleurs;
    QStringList FOuverts;
    QString FR;
};

} // namespace

QString KWERTF::Generer(const QTextDocument& Document)
{
    return EcrivainRTF(Document).Ecrire();
}
