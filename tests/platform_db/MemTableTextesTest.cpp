// Texts decoded into shared blocks: each reads exactly as QString::fromUtf8 reads the same octets
// (well-formed or not), is cut as QString::truncate cuts, ends with the null QString keeps after
// its text, and behaves as any QString: a copy shares it, a change detaches it, and it outlives
// the blocks' carver and the other texts of its block.
#include "platform/db/KWEMemTable_Textes.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <vector>

namespace {

using kwememtable::TBlocTextes;

struct CasTexteEnBloc {
    const char* Nom;
    QByteArray Octets;
    int Taille;   // 0: no cut
};
KWE_CAS_NOMME(CasTexteEnBloc, Nom)

class TexteEnBloc : public ::testing::TestWithParam<CasTexteEnBloc> {};

// The text reads as QString::fromUtf8 (then truncate) gives it, among other texts of its block.
TEST_P(TexteEnBloc, CommeQStringFromUtf8)
{
    const CasTexteEnBloc& cas = GetParam();
    QString attendu = QString::fromUtf8(cas.Octets);
    if (cas.Taille > 0 && attendu.size() > cas.Taille)
        attendu.truncate(cas.Taille);
    TBlocTextes bloc;
    const QString avant = bloc.Decoder("avant", 5);
    const QString t = bloc.Decoder(cas.Octets.constData(), cas.Octets.size(), cas.Taille);
    const QString apres = bloc.Decoder("après", qsizetype(qstrlen("après")));
    EXPECT_EQ(t, attendu);
    EXPECT_EQ(t.size(), attendu.size());
    EXPECT_EQ(t.isNull(), attendu.isNull());
    // The null after the text, as C interfaces read it.
    EXPECT_EQ(t.utf16()[t.size()], 0);
    EXPECT_EQ(avant, QStringLiteral("avant"));
    EXPECT_EQ(apres, QStringLiteral("après"));
}

INSTANTIATE_TEST_SUITE_P(
    Octets, TexteEnBloc,
    ::testing::Values(
        CasTexteEnBloc{"Ascii", "MV000042", 0},
        CasTexteEnBloc{"Accents", "Opération réglée n° 4711", 0},
        CasTexteEnBloc{"TroisOctets", "Total \xE2\x82\xAC HT", 0},
        CasTexteEnBloc{"QuatreOctetsPaireDeSubstitution", "Pi\xF0\x9F\x98\x80" "ce", 0},
        CasTexteEnBloc{"MarqueDOrdreEnTete", "\xEF\xBB\xBFLibell\xC3\xA9", 0},
        CasTexteEnBloc{"MarqueDOrdreAuMilieu", "A\xEF\xBB\xBF" "B", 0},
        CasTexteEnBloc{"SuiteManquante", "caf\xC3", 0},
        CasTexteEnBloc{"OctetDeSuiteSeul", "a\x80" "b", 0},
        CasTexteEnBloc{"Latin1", "Soci\xE9t\xE9", 0},
        CasTexteEnBloc{"FormeTropLongue", "\xC0\xAF" "x", 0},
        CasTexteEnBloc{"FormeTropLongueDeTrois", "\xE0\x80\xAF", 0},
        CasTexteEnBloc{"SubstitutEncode", "\xED\xA0\x80", 0},
        CasTexteEnBloc{"AuDelaDe10FFFF", "\xF4\x90\x80\x80", 0},
        CasTexteEnBloc{"NonCaractereFFFE", "a\xEF\xBF\xBE", 0},
        CasTexteEnBloc{"NonCaractereFDD0", "\xEF\xB7\x90", 0},
        CasTexteEnBloc{"NulAuMilieu", QByteArray("a\0b", 3), 0},
        CasTexteEnBloc{"CoupeALaTaille", "Opération réglée n° 4711", 9},
        CasTexteEnBloc{"CoupeAuMilieuDUnePaire", "ab\xF0\x9F\x98\x80", 3},
        CasTexteEnBloc{"PlusCourtQueLaTaille", "Régul", 40},
        CasTexteEnBloc{"Vide", "", 0},
        CasTexteEnBloc{"Long", QByteArray(300, 'x') + "é", 0},
        CasTexteEnBloc{"LongCoupe", QByteArray(300, 'y'), 255}),
    kwetest::NomDuCas());

// A worked example: "é" is U+00E9, "€" U+20AC, and "😀" the pair D83D DE00.
TEST(TexteEnBloc, UnitesUtf16)
{
    TBlocTextes bloc;
    const QString t = bloc.Decoder("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 9);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t.at(0).unicode(), 0x00E9);
    EXPECT_EQ(t.at(1).unicode(), 0x20AC);
    EXPECT_EQ(t.at(2).unicode(), 0xD83D);
    EXPECT_EQ(t.at(3).unicode(), 0xDE00);
}

// Texts of one block: a copy shares its text; a change to one (append, replace, in place through
// data()) leaves every other text as it was, whether the carver still lives or not; and every text
// outlives the carver and the others (the address sanitizer checks the block's lifetime).
TEST(TexteEnBloc, PartageEtDetachement)
{
    std::vector<QString> textes;
    {
        TBlocTextes bloc;
        for (int i = 0; i < 200; ++i) {
            const QByteArray o = QStringLiteral("Libellé n° %1").arg(i).toUtf8();
            textes.push_back(bloc.Decoder(o.constData(), o.size()));
        }
        QString copie = textes[1];
        EXPECT_EQ(copie, textes[1]);
        copie += QStringLiteral(" modifié");
        textes[2].replace(0, 1, QStringLiteral("l"));
        textes[3].data()[0] = u'X';
        EXPECT_EQ(copie, QStringLiteral("Libellé n° 1 modifié"));
        EXPECT_EQ(textes[1], QStringLiteral("Libellé n° 1"));
        EXPECT_EQ(textes[2], QStringLiteral("libellé n° 2"));
        EXPECT_EQ(textes[3], QStringLiteral("Xibellé n° 3"));
        EXPECT_EQ(textes[4], QStringLiteral("Libellé n° 4"));
    }
    // The carver gone, the texts of a block still share it: growing one must not write over the
    // next one.
    textes[10] += QStringLiteral(" et une suite assez longue pour déborder sur le texte suivant");
    textes[10].squeeze();
    textes[20].resize(3);
    for (int i = 0; i < 200; ++i) {
        QString attendu = QStringLiteral("Libellé n° %1").arg(i);
        if (i == 2)
            attendu[0] = u'l';
        if (i == 3)
            attendu[0] = u'X';
        if (i == 10)
            attendu += QStringLiteral(" et une suite assez longue pour déborder sur le texte suivant");
        if (i == 20)
            attendu.truncate(3);
        EXPECT_EQ(textes[size_t(i)], attendu) << i;
    }
    // The last texts of their blocks, kept alone and changed in place.
    std::vector<QString> seuls{textes[0], textes[199]};
    textes.clear();
    seuls[0] += QStringLiteral(" suite");
    seuls[1].prepend(QStringLiteral("avant "));
    EXPECT_EQ(seuls[0], QStringLiteral("Libellé n° 0 suite"));
    EXPECT_EQ(seuls[1], QStringLiteral("avant Libellé n° 199"));
}

// A carver moved from hands its block over; the one it is moved into gives up its own.
TEST(TexteEnBloc, DeplacementDuCarveur)
{
    TBlocTextes a;
    const QString t1 = a.Decoder("un", 2);
    TBlocTextes b(std::move(a));
    const QString t2 = b.Decoder("deux", 4);
    TBlocTextes c;
    const QString t3 = c.Decoder("trois", 5);
    c = std::move(b);
    const QString t4 = c.Decoder("quatre", 6);
    const QString t5 = a.Decoder("cinq", 4);
    EXPECT_EQ(t1, QStringLiteral("un"));
    EXPECT_EQ(t2, QStringLiteral("deux"));
    EXPECT_EQ(t3, QStringLiteral("trois"));
    EXPECT_EQ(t4, QStringLiteral("quatre"));
    EXPECT_EQ(t5, QStringLiteral("cinq"));
}

}   // namespace
