// Grid cell drawing into an image.
#include "forms/U_KWEDessiner.h"
#include "forms/U_KWEUtilsStyle.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 120 x 24 grey canvas on which the drawing routines paint one cell, and whose pixels the tests
// then read back. The grey differs from the brushes and text colours in use, so a pixel that is
// still grey was not painted. Compter accepts near matches to measure how much of a colour is
// present, whereas DroiteDe wants an exact match to locate the edge of the text.
struct Cellule {
    QImage image{120, 24, QImage::Format_RGB32};
    Cellule() { image.fill(QColor(0x80, 0x80, 0x80)); }
    // Pixels whose colour is close to c (text is anti-aliased: its core keeps the colour).
    int Compter(const QColor& c) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p(image.pixel(x, y));
                // The tolerance holds for each channel separately: grey 0x80 is 127 away from
                // white on all three and is never counted as white.
                if (qAbs(p.red() - c.red()) < 40 && qAbs(p.green() - c.green()) < 40 &&
                    qAbs(p.blue() - c.blue()) < 40)
                    ++n;
            }
        return n;
    }
    // Rightmost column holding a pixel of colour c; -1 when none.
    int DroiteDe(const QColor& c) const
    {
        // Columns are scanned from the right, so the first hit is the answer. Blended edge pixels
        // do not match exactly and are passed over.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)) == c)
                    return x;
        return -1;
    }
};

// Leaves 10 grey pixels at the left and right and 2 above and below, to reveal painting outside
// the cell. Its edge is computed as x() + width() = 110, because QRect::right() returns 109.
const QRect KRect(10, 2, 100, 20);

}

TEST(Dessiner, AmountCellByValueAndSelection)
{
    struct Cas {
        const char* nom;
        const char* s;
        bool affZeros;
        QColor brosse;
        QColor attendue;   // colour that must appear; invalid: only the brush
        QColor absente;
    };
    const QColor surligne = CouleurVCL(clHighlight);
    const Cas cas[] = {
        {"positif", "12,5", false, Qt::white, Qt::blue, Qt::red},
        {"negatif", "-12,5", false, Qt::white, Qt::red, Qt::blue},
        {"negatifSurligne", "-12,5", false, surligne, Qt::white, Qt::red},
        {"zeroCache", "0", false, Qt::white, QColor(), Qt::black},
        {"zeroAffiche", "0", true, Qt::white, Qt::blue, Qt::red},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Cellule cell;
        {
            // The painter lives only in this block, so painting has ended before the pixels are
            // examined.
            QPainter p(&cell.image);
            p.setBrush(c.brosse);
            KWEDessiner::Monnaie(p, KRect, QString::fromLatin1(c.s), c.affZeros, atcMonnetaire, 2);
            EXPECT_EQ(p.pen().color(), QColor(Qt::black));
        }
        // The corner pixel has the brush colour, so the background is filled right up to the
        // cell's edge.
        EXPECT_EQ(QColor(cell.image.pixel(KRect.left(), KRect.top())), c.brosse);
        EXPECT_EQ(QColor(cell.image.pixel(0, 0)), QColor(0x80, 0x80, 0x80));   // outside the cell
        if (c.attendue.isValid()) {
            EXPECT_GT(cell.Compter(c.attendue), 5);
            // Right-aligned 2 pixels inside the right edge.
            const int droite = cell.DroiteDe(c.attendue);
            EXPECT_LE(droite, KRect.x() + KRect.width() - 2);
            // The last fully coloured column must lie between 104 and 108. The slack of 4 allows
            // for blended pixels and the blank space beside the last glyph.
            EXPECT_GE(droite, KRect.x() + KRect.width() - 6);
        } else {
            // A hidden zero still gets its background: all 100 * 20 = 2000 pixels of the cell have
            // the brush colour.
            EXPECT_EQ(cell.Compter(c.brosse), KRect.width() * KRect.height());
        }
        EXPECT_EQ(cell.Compter(c.absente), 0);
    }
}

TEST(Dessiner, AmountCellEmptyDrawsNothingAndBadTextRaises)
{
    Cellule cell;
    QPainter p(&cell.image);
    p.setBrush(Qt::white);
    KWEDessiner::Monnaie(p, KRect, QString(), true, atcMonnetaire, 2);
    // An empty text leaves even the background unpainted, although zeros are to be shown: the
    // centre is still grey.
    EXPECT_EQ(QColor(cell.image.pixel(KRect.center())), QColor(0x80, 0x80, 0x80));
    p.setPen(Qt::green);
    EXPECT_THROW(KWEDessiner::Monnaie(p, KRect, QStringLiteral("abc"), true, atcMonnetaire, 2), EConvertError);
    // The pen was green before the call, so it is set to black rather than restored, and this
    // holds even when the conversion throws.
    EXPECT_EQ(p.pen().color(), QColor(Qt::black));
}

TEST(Dessiner, RateText)
{
    struct Cas {
        double taux;
        int decimales;
        const char* texte;
    };
    // The number of decimals is a minimum: 1.2345 asked with 2 keeps all four, while 5 is padded
    // to "5,00". With 0 decimals the comma remains, as in "5,".
    for (const Cas& c : {Cas{5, 2, "5,00"}, Cas{1.2345, 2, "1,2345"}, Cas{5, 0, "5,"}, Cas{-0.5, 3, "-0,500"}}) {
        EXPECT_EQ(KWEDessiner::TexteTaux(c.taux, c.decimales), QString::fromLatin1(c.texte));
    }
}

TEST(Dessiner, RateAndTextCellsColoursAndAlignment)
{
    {
        Cellule cell;
        QPainter p(&cell.image);
        p.setBrush(Qt::white);
        KWEDessiner::Taux(p, KRect, -2.5, false, taRightJustify, 2);
        p.end();
        EXPECT_GT(cell.Compter(Qt::red), 5);
        const int droite = cell.DroiteDe(Qt::red);
        EXPECT_LE(droite, KRect.x() + KRect.width() - 2);
    }
    {
        Cellule cell;
        QPainter p(&cell.image);
        p.setBrush(CouleurVCL(clHighlight));
        KWEDessiner::Texte(p, KRect, QStringLiteral("Salaire"), true, taLeftJustify, QColor(Qt::red), false);
        p.end();
        // On a highlighted cell the selection text colour wins unless the colour is forced.
        EXPECT_GT(cell.Compter(Qt::white), 5);
        EXPECT_EQ(cell.Compter(Qt::red), 0);
    }
    {
        Cellule cell;
        QPainter p(&cell.image);
        p.setBrush(CouleurVCL(clHighlight));
        // Only the last argument differs from the previous block: it makes the given red win over
        // the selection colour.
        KWEDessiner::Texte(p, KRect, QStringLiteral("Salaire"), true, taLeftJustify, QColor(Qt::red), true);
        p.end();
        EXPECT_GT(cell.Compter(Qt::red), 5);
    }
    {
        // A text wider than the cell, centred, is drawn from the left and clipped to the cell.
        Cellule cell;
        QPainter p(&cell.image);
        p.setBrush(Qt::white);
        KWEDessiner::Texte(p, QRect(10, 2, 30, 20), QStringLiteral("Texte bien trop long"), false, taCenter);
        p.end();
        // The cell ends at x = 40, so this pixel lies 5 columns beyond it and must still be grey.
        EXPECT_EQ(QColor(cell.image.pixel(45, 12)), QColor(0x80, 0x80, 0x80));
        EXPECT_GT(cell.Compter(Qt::black), 5);
        cell.image.save(kwetest::OutputDir() + QStringLiteral("/cellule.png"));
    }
}

TEST(Dessiner, RoundedEditCorners)
{
    QLineEdit edit;
    edit.resize(100, 24);
    // A widget mask is a fixed region in Qt and does not follow later size changes, hence the
    // resize beforehand. The corner pixel falls outside the mask and the centre stays inside.
    KWEDessiner::ArrondirAngleControl(&edit, 10);
    EXPECT_FALSE(edit.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(edit.mask().contains(QPoint(50, 12)));
    EXPECT_EQ(edit.textMargins(), QMargins(4, 4, 4, 4));
}
