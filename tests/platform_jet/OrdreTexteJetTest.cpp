// The Jet text order of a base's connection: two texts compare there as the French collator
// compares them (letter case ignored), plain codes of letters and digits included, and a text
// column sorts and groups in that order.
#include "platform/jet/JetBase.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The sign of the comparison of a and b in the base's JET collation.
int SigneOrdreJet(TJetBase& base, const QString& a, const QString& b)
{
    // A failed preparation leaves st null. SQLite then answers the binds and the step with an
    // error code and ignores the finalize, so the function still returns, with 2.
    sqlite3_stmt* st = nullptr;
    // Bound parameters carry no collation of their own and would compare byte by byte, so each
    // comparison names JET on its left operand, which governs it. Column 0 answers "less", column
    // 1 "equal", each as 0 or 1.
    EXPECT_EQ(sqlite3_prepare_v2(base.Connexion(), "SELECT (?1 COLLATE JET) < ?2, (?1 COLLATE JET) = ?2", -1, &st, nullptr),
              SQLITE_OK);
    // An empty QString still gives a non-null pointer with size 0, so it is bound as an empty
    // text. A null pointer would bind SQL NULL, and both comparisons would then yield NULL instead
    // of 0 or 1.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    sqlite3_bind_text(st, 1, ua.constData(), int(ua.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, ub.constData(), int(ub.size()), SQLITE_TRANSIENT);
    // 2 is none of the three signs, so a query that returns no row cannot pass for a comparison
    // result.
    int signe = 2;
    // "411" against "4110", a prefix sorting first, gives column 0 = 1 and so -1. When both
    // columns are 0 the first text is the greater one, and the answer is 1.
    if (sqlite3_step(st) == SQLITE_ROW)
        signe = sqlite3_column_int(st, 0) ? -1 : (sqlite3_column_int(st, 1) ? 0 : 1);
    sqlite3_finalize(st);
    return signe;
}

// Not itself a gtest fixture, so that it can be combined with either testing::Test or
// TestWithParam. The base is declared after its folder and therefore released before it, so the
// fixture no longer holds the file when the folder is deleted.
class OrdreTexteJetBase {
protected:
    QTemporaryDir DossierOrdreJet;
    std::shared_ptr<TJetBase> BaseOrdreJet;
    // Creer has to come first, since Ouvrir is given the path of the file it makes. As each SetUp
    // calls this, a test starts on a new base and never sees the rows of another.
    void OuvrirBaseOrdreJet()
    {
        const QString fichier = QDir(DossierOrdreJet.path()).filePath(QStringLiteral("ORDRE.MDB"));
        TJetBase::Creer(fichier);
        BaseOrdreJet = TJetBase::Ouvrir(fichier);
    }
};

struct CasOrdreTexteJet {
    std::string Nom;
    QString A, B;
};
KWE_CAS_NOMME(CasOrdreTexteJet, Nom)

class OrdreTexteJet : public OrdreTexteJetBase, public ::testing::TestWithParam<CasOrdreTexteJet> {
protected:
    void SetUp() override { OuvrirBaseOrdreJet(); }
};

// Both directions are checked, because a collation that answered "less" for (A, B) and for (B, A)
// would leave sorts inconsistent. The values are compared for equality, not just by sign, so the
// test relies on AnsiCompareText returning exactly -1, 0 or 1.
TEST_P(OrdreTexteJet, CommeLeCollateur)
{
    const CasOrdreTexteJet& c = GetParam();
    EXPECT_EQ(SigneOrdreJet(*BaseOrdreJet, c.A, c.B), AnsiCompareText(c.A, c.B));
    EXPECT_EQ(SigneOrdreJet(*BaseOrdreJet, c.B, c.A), AnsiCompareText(c.B, c.A));
}

// No expected sign is written down: a case only chooses a pair, and the collator's answer at run
// time is the reference. "10" against "9" checks that digits compare as text rather than as
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Cas, OrdreTexteJet,
    ::testing::Values(CasOrdreTexteJet{"MemesChiffres", QStringLiteral("41120"), QStringLiteral("41120")},
                      CasOrdreTexteJet{"ChiffresDifferents", QStringLiteral("41120"), QStringLiteral("41119")},
                      CasOrdreTexteJet{"ChiffresPlusLongsApres", QStringLiteral("411"), QStringLiteral("4110")},
                      CasOrdreTexteJet{"DixApresNeufEnTexte", QStringLiteral("10"), QStringLiteral("9")},
                      CasOrdreTexteJet{"CasseIgnoree", QStringLiteral("Client"), QStringLiteral("CLIENT")},
                      CasOrdreTexteJet{"CasseEtLettreDifferente", QStringLiteral("abc"), QStringLiteral("ABD")},
                      CasOrdreTexteJet{"ChiffreAvantLettre", QStringLiteral("Z9"), QStringLiteral("ZA")},
                      CasOrdreTexteJet{"MinusculeContreChiffre", QStringLiteral("a"), QStringLiteral("0")},
                      CasOrdreTexteJet{"VideContreTexte", QString(), QStringLiteral("A")},
                      CasOrdreTexteJet{"DeuxVides", QString(), QString()},
                      CasOrdreTexteJet{"AccentEtSansAccent", QStringLiteral("élève"), QStringLiteral("eleve")},
                      CasOrdreTexteJet{"AccentApresPrefixe", QStringLiteral("E1"), QStringLiteral("É2")},
                      CasOrdreTexteJet{"MemesOctetsAccentues", QStringLiteral("Noël"), QStringLiteral("Noël")},
                      CasOrdreTexteJet{"TiretEtChiffre", QStringLiteral("A-1"), QStringLiteral("A1")},
                      CasOrdreTexteJet{"BlancFinal", QStringLiteral("AB "), QStringLiteral("AB")},
                      CasOrdreTexteJet{"BlancAvantChiffre", QStringLiteral("Client 12"), QStringLiteral("Client1")},
                      CasOrdreTexteJet{"BlancsPuisNombres", QStringLiteral("Client 12"), QStringLiteral("Client 2")},
                      CasOrdreTexteJet{"BlancInitial", QStringLiteral(" A"), QStringLiteral("A")},
                      CasOrdreTexteJet{"DeuxBlancsContreUn", QStringLiteral("a  b"), QStringLiteral("A B")},
                      CasOrdreTexteJet{"BlancEtCasse", QStringLiteral("client 7"), QStringLiteral("CLIENT 7")},
                      CasOrdreTexteJet{"BlancEtAccent", QStringLiteral("Éa b"), QStringLiteral("Ea b")},
                      CasOrdreTexteJet{"SoulignementContreLettre", QStringLiteral("A_B"), QStringLiteral("AZB")},
                      CasOrdreTexteJet{"PointContreChiffre", QStringLiteral("1.5"), QStringLiteral("15")}),
    kwetest::NomDuCas());

class OrdreTexteJetTirage : public OrdreTexteJetBase, public ::testing::Test {
protected:
    void SetUp() override { OuvrirBaseOrdreJet(); }
};

// Texts drawn from blanks, letters of both cases and digits (many sharing a start, some a prefix
// of the other): the base compares each pair as the collator does.
TEST_F(OrdreTexteJetTirage, BlancsLettresEtChiffresCommeLeCollateur)
{
    // Only ten characters, with both cases of three letters, so that equal texts, common starts
    // and differences of case alone come up often among short draws.
    const QString alphabet = QStringLiteral(" aAbBzZ019");
    // The seed is fixed, so every run tests the same 3000 pairs and a failure can be reproduced.
    quint32 graine = 12345;
    const auto tirer = [&](quint32 n) {
        // The unsigned arithmetic wraps modulo 2^32, as the generator needs. The low bits of such
        // a generator repeat with short periods, hence the shift: the first step gives 3554416254,
        // whose high half is 54236, and tirer(6) returns 54236 % 6 = 2.
        graine = graine * 1103515245u + 12345u;
        return (graine >> 16) % n;
    };
    for (int k = 0; k < 3000; ++k) {
        QString a, b;
        // The length is drawn once, from 0 to 5, so empty texts are part of the test.
        for (quint32 i = 0, n = tirer(6); i < n; ++i)
            a += alphabet[int(tirer(quint32(alphabet.size())))];
        // About half of the non-empty texts get a b derived from a, which independent draws would
        // seldom give. The emptiness test must stay first: tirer(b.size()) on an empty text would
        // be a modulo by zero.
        if (!a.isEmpty() && tirer(2) == 0) {
            b = a;
            // The character drawn may be the one already there, in which case b equals a, or has a
            // as its prefix once a character is appended below.
            b[int(tirer(quint32(b.size())))] = alphabet[int(tirer(quint32(alphabet.size())))];
            if (tirer(3) == 0)
                b += alphabet[int(tirer(quint32(alphabet.size())))];
        } else
            for (quint32 i = 0, n = tirer(6); i < n; ++i)
                b += alphabet[int(tirer(quint32(alphabet.size())))];
        // The first pair that differs ends the test. The brackets in the message make leading and
        // trailing blanks visible.
        ASSERT_EQ(SigneOrdreJet(*BaseOrdreJet, a, b), AnsiCompareText(a, b)) << '[' << a.toStdString() << "] [" << b.toStdString() << ']';
    }
}

class OrdreTexteJetColonne : public OrdreTexteJetBase, public ::testing::Test {
protected:
    void SetUp() override { OuvrirBaseOrdreJet(); }
};

// Codes of every kind sorted and grouped by a text column: the order of the collator.
TEST_F(OrdreTexteJetColonne, TriEtRegroupementSuiventLeCollateur)
{
    BaseOrdreJet->Executer(QStringLiteral("CREATE TABLE CODES (CODE TEXT(20))"));
    const QStringList codes = {QStringLiteral("411"),   QStringLiteral("4110"),  QStringLiteral("41100"), QStringLiteral("412"),
                               QStringLiteral("9"),     QStringLiteral("10"),    QStringLiteral("abc"),   QStringLiteral("ABC"),
                               QStringLiteral("Abd"),   QStringLiteral("a1"),    QStringLiteral("A10"),   QStringLiteral("a2"),
                               QStringLiteral("Zz"),    QStringLiteral("z0"),    QStringLiteral("élan"),  QStringLiteral("Elan"),
                               QStringLiteral("e-lan"), QStringLiteral("E lan"), QStringLiteral("0"),     QStringLiteral("00")};
    // The rows go in unsorted, so an ordered result has to come from the query and not from the
    // order of insertion.
    for (const QString& c : codes)
        BaseOrdreJet->Executer(QStringLiteral("INSERT INTO CODES VALUES (:C)"), {{QStringLiteral("C"), c}});

    QStringList attendu = codes;
    // The sort brings texts that the collator finds equal next to each other, which the count of
    // classes below depends on.
    std::stable_sort(attendu.begin(), attendu.end(),
                     [](const QString& a, const QString& b) { return AnsiCompareText(a, b) < 0; });
    const TJetResultat tri = BaseOrdreJet->Lire(QStringLiteral("SELECT CODE FROM CODES ORDER BY CODE"));
    // Fatal on purpose: the loop below compares neighbours only and would not notice missing rows.
    ASSERT_EQ(tri.Lignes.size(), size_t(codes.size()));
    // The rows are not compared with attendu one by one, because equal texts such as "abc" and
    // "ABC" may come back in either order. Checking that no row is greater than its successor
    // accepts both. Writing i + 1 < size also avoids the unsigned wrap of size - 1 on an empty
    // result.
    for (size_t i = 0; i + 1 < tri.Lignes.size(); ++i)
        EXPECT_LE(AnsiCompareText(tri.Lignes[i].at(0).toString(), tri.Lignes[i + 1].at(0).toString()), 0)
            << tri.Lignes[i].at(0).toString().toStdString() << " avant " << tri.Lignes[i + 1].at(0).toString().toStdString();

    // One group per class of texts the collator finds equal.
    int classes = 0;
    // The condition reads (first element or different from the previous one) ? 1 : 0, and i == 0
    // short-circuits the access to index -1. For "abc", "ABC", "Abd" it adds 1, 0 and 1, hence two
    // classes.
    for (qsizetype i = 0; i < attendu.size(); ++i)
        classes += i == 0 || AnsiCompareText(attendu[i - 1], attendu[i]) != 0 ? 1 : 0;
    // Only the number of groups is compared, as the text chosen to represent a group of equal
    // codes is not fixed.
    const TJetResultat groupes = BaseOrdreJet->Lire(QStringLiteral("SELECT CODE, COUNT(*) AS N FROM CODES GROUP BY CODE"));
    EXPECT_EQ(int(groupes.Lignes.size()), classes);
}

}   // namespace
