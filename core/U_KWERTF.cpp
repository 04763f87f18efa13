#include "core/U_KWERTF.h"
#include "platform/rtl/CodePage.h"
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

bool EstHexa(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

enum class Destination { Texte, TableFontes, TableCouleurs, Ignoree };

// What a group inherits from its parent and gets back when it closes.
struct Etat {
    Destination Dest = Destination::Texte;
    int Fonte = -1;          // index in the font table, -1 = default font
    int DemiPoints = 24;     // RTF's default size: 12 points
    bool Gras = false;
    bool Italique = false;
    bool Souligne = false;
    bool Barre = false;
    int Couleur = 0;         // index in the colour table, 0 = automatic
    Qt::Alignment Alignement = Qt::AlignLeft;
    int OctetsParUnicode = 1;   // \ucN: fallback characters that follow a \uN
};

class LecteurRTF {
public:
    LecteurRTF(const QString& rtf, QTextDocument& doc) : FRtf(rtf), FDoc(doc), FCurseur(&doc) {}

    void Lire()
    {
        FDoc.clear();
        FCurseur = QTextCursor(&FDoc);
        FPile.push_back(Etat());
        const qsizetype n = FRtf.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = FRtf.at(i);
            if (c == QLatin1Char('{')) {
                ViderTexte();
                FPile.push_back(FPile.back());
                FDestinationEtoilee = false;
                FASauter = 0;
                ++i;
            } else if (c == QLatin1Char('}')) {
                ViderTexte();
                FermerGroupe();
                ++i;
            } else if (c == QLatin1Char('\\')) {
                i = LireControle(i + 1);
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i;   // raw line breaks are not content
            } else {
                Caractere(c);
                ++i;
            }
        }
        ViderTexte();
        // A paragraph ended by the final \par keeps its format; text after the last \par forms
        // the last paragraph.
        if (!FParagraphePendant)
            FCurseur.setBlockFormat(FormatParagraphe(Courant()));
    }

private:
    Etat& Courant() { return FPile.back(); }

    void FermerGroupe()
    {
        if (Courant().Dest == Destination::TableFontes)
            ValiderFonte();
        // An extra closing brace never removes the document's own state.
        if (FPile.size() > 1)
            FPile.pop_back();
        FDestinationEtoilee = false;
        FASauter = 0;   // fallback characters of a \u never cross a group's end
    }

    // Reads a control word or symbol starting after the backslash; returns the next position.
    qsizetype LireControle(qsizetype i)
    {
        const qsizetype n = FRtf.size();
        if (i >= n)
            return i;
        const QChar c = FRtf.at(i);
        if (!c.isLetter() || c.unicode() > 0x7F)
            return LireSymbole(i);
        qsizetype j = i;
        while (j < n && FRtf.at(j).unicode() < 0x80 && FRtf.at(j).isLetter())
            ++j;
        const QString mot = FRtf.mid(i, j - i);
        bool aParam = false;
        int param = 0;
        if (j < n && (FRtf.at(j) == QLatin1Char('-') || FRtf.at(j).isDigit())) {
            qsizetype k = j + (FRtf.at(j) == QLatin1Char('-') ? 1 : 0);
            const qsizetype debut = k;
            while (k < n && FRtf.at(k).isDigit() && k - debut < 10)
                ++k;
            if (k > debut) {
                param = FRtf.mid(j, k - j).toInt();
                aParam = true;
                j = k;
            }
        }
        if (j < n && FRtf.at(j) == QLatin1Char(' '))
            ++j;   // the delimiting blank belongs to the control word
        if (mot == QLatin1String("bin") && aParam && param > 0)
            return std::min(n, j + param);   // raw binary data: never text
        MotControle(mot, aParam, param);
        return j;
    }

    qsizetype LireSymbole(qsizetype i)
    {
        const QChar c = FRtf.at(i);
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            Caractere(c);
            return i + 1;
        case u'~':
            Caractere(QChar(0x00A0));
            return i + 1;
        case u'_':
            Caractere(QChar(0x2011));
            return i + 1;
        case u'-':
            return i + 1;   // optional hyphen: not shown
        case u'*':
            FDestinationEtoilee = true;
            return i + 1;
        case u'\r':
        case u'\n':
            ViderTexte();
            Paragraphe();
            return i + 1;
        case u'\'': {
            const QString hex = FRtf.mid(i + 1, 2);
            bool ok = hex.size() == 2 && EstHexa(hex.at(0)) && EstHexa(hex.at(1));
            const int octet = ok ? hex.toInt(&ok, 16) : 0;
            if (ok) {
                Caractere(AnsiByteToChar(static_cast<unsigned char>(octet)));
                return i + 3;
            }
            return i + 1;
        }
        default:
            return i + 1;
        }
    }

    void MotControle(const QString& mot, bool aParam, int param)
    {
        Etat& e = Courant();
        // A word that follows \u replaces one fallback character.
        if (FASauter > 0 && mot != QLatin1String("u")) {
            --FASauter;
            return;
        }
        const bool active = !aParam || param != 0;
        if (mot == QLatin1String("fonttbl")) {
            e.Dest = Destination::TableFontes;
        } else if (mot == QLatin1String("colortbl")) {
            e.Dest = Destination::TableCouleurs;
        } else if (mot == QLatin1String("stylesheet") || mot == QLatin1String("info")
                   || mot == QLatin1String("pict") || mot == QLatin1String("header")
                   || mot == QLatin1String("footer") || mot == QLatin1String("headerl")
                   || mot == QLatin1String("headerr") || mot == QLatin1String("footerl")
                   || mot == QLatin1String("footerr") || mot == QLatin1String("footnote")
                   || mot == QLatin1String("object") || mot == QLatin1String("listtable")
                   || mot == QLatin1String("listoverridetable") || mot == QLatin1String("pntext")
                   || mot == QLatin1String("fldinst") || mot == QLatin1String("xe")
                   || mot == QLatin1String("tc")) {
            e.Dest = Destination::Ignoree;
        } else if (FDestinationEtoilee) {
            // An optional destination that this reader does not know: skip the whole group.
            e.Dest = Destination::Ignoree;
        } else if (e.Dest == Destination::TableFontes) {
            if (mot == QLatin1String("f") && aParam)
                FFonteEnCours = param;
        } else if (e.Dest == Destination::TableCouleurs) {
            if (mot == QLatin1String("red"))
                FRouge = param;
            else if (mot == QLatin1String("green"))
                FVert = param;
            else if (mot == QLatin1String("blue"))
                FBleu = param;
            FCouleurDefinie = true;
        } else if (e.Dest == Destination::Texte) {
            MotTexte(e, mot, aParam, param, active);
        }
        FDestinationEtoilee = false;
    }

    void MotTexte(Etat& e, const QString& mot, bool aParam, int param, bool active)
    {
        if (mot == QLatin1String("par")) {
            ViderTexte();
            Paragraphe();
        } else if (mot == QLatin1String("line")) {
            Texte(QChar(QChar::LineSeparator));
        } else if (mot == QLatin1String("tab")) {
            Texte(QLatin1Char('\t'));
        } else if (mot == QLatin1String("pard")) {
            ViderTexte();
            e.Alignement = Qt::AlignLeft;
        } else if (mot == QLatin1String("ql")) {
            e.Alignement = Qt::AlignLeft;
        } else if (mot == QLatin1String("qr")) {
            e.Alignement = Qt::AlignRight;
        } else if (mot == QLatin1String("qc")) {
            e.Alignement = Qt::AlignHCenter;
        } else if (mot == QLatin1String("qj")) {
            e.Alignement = Qt::AlignJustify;
        } else if (mot == QLatin1String("plain")) {
            ViderTexte();
            const Etat defaut;
            e.Fonte = defaut.Fonte;
            e.DemiPoints = defaut.DemiPoints;
            e.Gras = e.Italique = e.Souligne = e.Barre = false;
            e.Couleur = 0;
        } else if (mot == QLatin1String("b")) {
            ViderTexte();
            e.Gras = active;
        } else if (mot == QLatin1String("i")) {
            ViderTexte();
            e.Italique = active;
        } else if (mot == QLatin1String("ul")) {
            ViderTexte();
            e.Souligne = active;
        } else if (mot == QLatin1String("ulnone")) {
            ViderTexte();
            e.Souligne = false;
        } else if (mot == QLatin1String("strike")) {
            ViderTexte();
            e.Barre = active;
        } else if (mot == QLatin1String("fs") && aParam && param > 0) {
            ViderTexte();
            e.DemiPoints = param;
        } else if (mot == QLatin1String("f") && aParam) {
            ViderTexte();
            e.Fonte = param;
        } else if (mot == QLatin1String("cf") && aParam) {
            ViderTexte();
            e.Couleur = param;
        } else if (mot == QLatin1String("deff") && aParam) {
            FFonteDefaut = param;
        } else if (mot == QLatin1String("uc") && aParam && param >= 0) {
            e.OctetsParUnicode = param;
        } else if (mot == QLatin1String("u") && aParam) {
            Texte(QChar(char16_t(param < 0 ? param + 65536 : param)));
            FASauter = e.OctetsParUnicode;
        } else if (mot == QLatin1String("emdash")) {
            Texte(QChar(0x2014));
        } else if (mot == QLatin1String("endash")) {
            Texte(QChar(0x2013));
        } else if (mot == QLatin1String("lquote")) {
            Texte(QChar(0x2018));
        } else if (mot == QLatin1String("rquote")) {
            Texte(QChar(0x2019));
        } else if (mot == QLatin1String("ldblquote")) {
            Texte(QChar(0x201C));
        } else if (mot == QLatin1String("rdblquote")) {
            Texte(QChar(0x201D));
        } else if (mot == QLatin1String("bullet")) {
            Texte(QChar(0x2022));
        }
    }

    // A plain character of the RTF text.
    void Caractere(QChar c)
    {
        if (FASauter > 0) {
            --FASauter;
            return;
        }
        switch (Courant().Dest) {
        case Destination::Texte:
            Texte(c);
            break;
        case Destination::TableFontes:
            if (c == QLatin1Char(';'))
                ValiderFonte();
            else
                FNomFonte += c;
            break;
        case Destination::TableCouleurs:
            if (c == QLatin1Char(';')) {
                FCouleurs.append(FCouleurDefinie ? QColor(FRouge, FVert, FBleu) : QColor());
                FRouge = FVert = FBleu = 0;
                FCouleurDefinie = false;
            }
            break;
        case Destination::Ignoree:
            break;
        }
    }

    void ValiderFonte()
    {
        const QString nom = FNomFonte.trimmed();
        if (FFonteEnCours >= 0 && !nom.isEmpty())
            FFontes.insert(FFonteEnCours, nom);
        FNomFonte.clear();
        FFonteEnCours = -1;
    }

    // Text of the document, gathered until the format or the paragraph changes.
    void Texte(QChar c)
    {
        if (Courant().Dest != Destination::Texte)
            return;
        if (FParagraphePendant) {
            FCurseur.insertBlock();
            FParagraphePendant = false;
        }
        if (FTampon.isEmpty())
            FFormatTampon = FormatCaracteres(Courant());
        FTampon += c;
    }

    void ViderTexte()
    {
        if (FTampon.isEmpty())
            return;
        FCurseur.insertText(FTampon, FFormatTampon);
        FTampon.clear();
    }

    void Paragraphe()
    {
        if (Courant().Dest != Destination::Texte)
            return;
        if (FParagraphePendant)
            FCurseur.insertBlock();
        FCurseur.setBlockFormat(FormatParagraphe(Courant()));
        FParagraphePendant = true;
    }

    QTextCharFormat FormatCaracteres(const Etat& e) const
    {
        QTextCharFormat f;
        const int fonte = e.Fonte >= 0 ? e.Fonte : FFonteDefaut;
        const auto it = FFontes.constFind(fonte);
        if (it != FFontes.constEnd())
            f.setFontFamilies(QStringList{*it});
        f.setFontPointSize(e.DemiPoints / 2.0);
        f.setFontWeight(e.Gras ? QFont::Bold : QFont::Normal);
        f.setFontItalic(e.Italique);
        f.setFontUnderline(e.Souligne);
        f.setFontStrikeOut(e.Barre);
        if (e.Couleur > 0 && e.Couleur < FCouleurs.size() && FCouleurs.at(e.Couleur).isValid())
            f.setForeground(FCouleurs.at(e.Couleur));
        return f;
    }

    static QTextBlockFormat FormatParagraphe(const Etat& e)
    {
        QTextBlockFormat f;
        f.setAlignment(e.Alignement);
        return f;
    }

    const QString& FRtf;
    QTextDocument& FDoc;
    QTextCursor FCurseur;
    std::vector<Etat> FPile;
    bool FDestinationEtoilee = false;
    bool FParagraphePendant = false;
    int FASauter = 0;
    QString FTampon;
    QTextCharFormat FFormatTampon;
    QHash<int, QString> FFontes;
    int FFonteDefaut = 0;
    int FFonteEnCours = -1;
    QString FNomFonte;
    QList<QColor> FCouleurs;
    int FRouge = 0, FVert = 0, FBleu = 0;
    bool FCouleurDefinie = false;
};

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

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

QString FamilleDe(const QTextCharFormat& f, const QString& defaut)
{
    const QStringList familles = f.fontFamilies().toStringList();
    return familles.isEmpty() || familles.first().isEmpty() ? defaut : familles.first();
}

} // namespace

bool KWERTF::EstRTF(const QString& Texte)
{
    qsizetype i = 0;
    while (i < Texte.size() && Texte.at(i).isSpace())
        ++i;
    return QStringView(Texte).mid(i).startsWith(QLatin1String("{\\rtf"));
}

void KWERTF::Charger(const QString& Rtf, QTextDocument& Document)
{
    LecteurRTF(Rtf, Document).Lire();
}

QString KWERTF::Generer(const QTextDocument& Document)
{
    const QFont fonteDefaut = Document.defaultFont();
    const QString familleDefaut = fonteDefaut.family();
    const double tailleDefaut = fonteDefaut.pointSizeF() > 0 ? fonteDefaut.pointSizeF() : 12.0;

    // Font and colour tables from the fragments; font 0 is the document's default font.
    QStringList fontes{familleDefaut};
    QList<QColor> couleurs;
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString famille = FamilleDe(f, familleDefaut);
            if (!fontes.contains(famille))
                fontes.append(famille);
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                if (!couleurs.contains(c))
                    couleurs.append(c);
            }
        }
    }

    QString r = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    for (int i = 0; i < fontes.size(); ++i)
        r += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(Echapper(fontes.at(i)));
    r += QStringLiteral("}\r\n");
    if (!couleurs.isEmpty()) {
        r += QStringLiteral("{\\colortbl ;");
        for (const QColor& c : couleurs)
            r += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        r += QStringLiteral("}\r\n");
    }
    r += QStringLiteral("\\viewkind4\\uc1");

    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        r += QStringLiteral("\\pard");
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            r += QStringLiteral("\\qr");
        else if (a & Qt::AlignHCenter)
            r += QStringLiteral("\\qc");
        else if (a & Qt::AlignJustify)
            r += QStringLiteral("\\qj");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const double taille = f.fontPointSize() > 0 ? f.fontPointSize() : tailleDefaut;
            r += QStringLiteral("{\\f%1\\fs%2")
                     .arg(fontes.indexOf(FamilleDe(f, familleDefaut)))
                     .arg(qRound(taille * 2));
            if (f.fontWeight() >= QFont::DemiBold)
                r += QStringLiteral("\\b");
            if (f.fontItalic())
                r += QStringLiteral("\\i");
            if (f.fontUnderline())
                r += QStringLiteral("\\ul");
            if (f.fontStrikeOut())
                r += QStringLiteral("\\strike");
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                r += QStringLiteral("\\cf%1").arg(couleurs.indexOf(f.foreground().color()) + 1);
            r += QLatin1Char(' ') + Echapper(frag.text()) + QLatin1Char('}');
        }
        r += QStringLiteral("\\par\r\n");
    }
    r += QLatin1Char('}');
    return r;
}
