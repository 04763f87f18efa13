// The information note: size from the text, placement, closing, copy and preview.
#include "forms/F_HintFenetre.h"
#include "forms/U_ServicesImpression.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(HintFenetreTaille, SelonLeTexte)
{
    QFont police = QApplication::font();
    const QFontMetrics fm(police);
    const int h = fm.height();
    // A line exactly 600 pixels wide: repeat a character and check its width.
    QString ligne600;
    while (fm.horizontalAdvance(ligne600) < 600)
        ligne600 += QLatin1Char('m');
    const int w600 = fm.horizontalAdvance(ligne600);

    struct Cas {
        const char* nom;
        QString texte;
        QSize attendu;
    };
    const QString court = QStringLiteral("Un\r\nDeux\r\nTrois");
    auto plusLarge = [&fm](const QStringList& l) {
        int m = 0;
        for (const QString& x : l)
            m = qMax(m, fm.horizontalAdvance(x));
        return m;
    };
    const int largeurCourt =
        plusLarge({QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")}) + 48;
    QStringList vingt;
    for (int i = 0; i < 20; ++i)
        vingt << QStringLiteral("Ligne numéro %1 de l'aide").arg(i);
    const int largeurVingt = plusLarge(vingt) + 48;
    const std::vector<Cas> cas = {
        {"trois_lignes", court, QSize(qMax(largeurCourt, 80), 3 * h + 36)},
        {"vingt_lignes_plafonnees", vingt.join(QStringLiteral("\r\n")), QSize(largeurVingt, 170)},
        {"ligne_longue_compte_double", ligne600, QSize(550, (w600 / 502 + 1) * h + 36)},
        {"tres_court_80", QStringLiteral("i"), QSize(80, h + 36)},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TFormHintFenetre::CalculerTaille(c.texte, police), c.attendu) << c.nom;
}

TEST(HintFenetre, PlaceAuCoinDuControleEtRestaSurLeBureau)
{
    QWidget fenetre;
    fenetre.setGeometry(100, 100, 300, 200);
    auto* champ = new QWidget(&fenetre);
    champ->setGeometry(10, 20, 50, 30);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));

    QPointer<TFormHintFenetre> note = AfficherHintFenetre(champ, QStringLiteral("Aide du champ"));
    ASSERT_TRUE(note);
    const QPoint coin = champ->mapToGlobal(QPoint(champ->width(), champ->height()));
    EXPECT_EQ(note->pos(), coin);
    EXPECT_EQ(note->LeftSave(), coin.x());
    EXPECT_EQ(note->TopSave(), coin.y());
    EXPECT_EQ(note->MemoHint()->toPlainText(), QStringLiteral("Aide du champ"));
    note->close();
    (void)QTest::qWaitFor([&] { return note.isNull(); }, 2000);
    EXPECT_TRUE(note.isNull()) << "the note frees itself when closed";

    // Against the right edge of the desktop: moved left to stay inside.
    const QRect bureau = QGuiApplication::primaryScreen()->geometry();
    QPointer<TFormHintFenetre> bord =
        AfficherHintFenetre(nullptr, bureau.width() - 10, 5, QStringLiteral("Aide au bord"));
    ASSERT_TRUE(bord);
    EXPECT_EQ(bord->x() + bord->width(), bureau.width());
    EXPECT_EQ(bord->y(), 5);
    // Centred on the control (its own Left/Top, as given).
    QPointer<TFormHintFenetre> centre = AfficherHintFenetre(champ, -1, -1, QStringLiteral("x"));
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->x(), champ->x() - (centre->width() - champ->width()) / 2);
    EXPECT_EQ(centre->y(), champ->y() - (centre->height() - champ->height()) / 2);
    delete bord.data();
    delete centre.data();
}

TEST(HintFenetre, UneToucheFerme)
{
    QPointer<TFormHintFenetre> note = AfficherHintFenetre(nullptr, 50, 50, QStringLiteral("Texte"));
    ASSERT_TRUE(note);
    ASSERT_TRUE(QTest::qWaitForWindowActive(note));
    QTest::keyClick(note->MemoHint(), Qt::Key_A);
    (void)QTest::qWaitFor([&] { return note.isNull(); }, 2000);
    EXPECT_TRUE(note.isNull());
}

TEST(HintFenetre, CopierEtApercu)
{
    QString titre, cadre1;
    QStringList lignes;
    ServicesImpression::EnregistrerImprimerTexte(
        [&](const QString& t, const QString& c1, const QString&, const QStringList& l, bool) {
            titre = t;
            cadre1 = c1;
            lignes = l;
        });
    QPointer<TFormHintFenetre> note =
        new TFormHintFenetre(nullptr, QStringLiteral("L1\r\nL2"), true, QStringLiteral("Titre"),
                             QStringLiteral("Cadre"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(note));
    QTest::mouseClick(note->findChild<QPushButton*>(QStringLiteral("XPBitBtnCopier")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("L1\nL2"));
    QTest::mouseClick(note->findChild<QPushButton*>(QStringLiteral("XPBitBtnApercu")), Qt::LeftButton);
    EXPECT_EQ(titre, QStringLiteral("Titre"));
    EXPECT_EQ(cadre1, QStringLiteral("Cadre"));
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
    (void)QTest::qWaitFor([&] { return note.isNull(); }, 2000);
    EXPECT_TRUE(note.isNull()) << "the note closes after the preview";
    ServicesImpression::EnregistrerImprimerTexte({});

    // The preview event replaces the built-in preview.
    int appels = 0;
    QPointer<TFormHintFenetre> autre = new TFormHintFenetre(nullptr, QStringLiteral("x"), true, {}, {}, {},
                                                            [&appels] { ++appels; });
    QTest::mouseClick(autre->findChild<QPushButton*>(QStringLiteral("XPBitBtnApercu")), Qt::LeftButton);
    EXPECT_EQ(appels, 1);
}

}   // namespace
