// A statement for the online copy: its values reach the parameters of the text typed, each
// placeholder through what the synchroniser gives for it; a name given twice or a parameter
// without value is refused.
#include "accounting/ecritures/U_RequeteSelvo.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(RequeteSelvo, ValeursEtMarqueursAffectes)
{
    TRequeteSelvo r(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LIB = :LE_LIB, LE_DEB_PIV = :LE_DEB_PIV, "
                                   "ECR_CODE = :ECR_CODE WHERE (LE_CODE_MDB = :LE_CODE_MDB) AND (T = :T)"));
    // The apostrophe, accent and double quotes would break or alter the statement if the value
    // were pasted into the SQL; as a parameter it must come back unchanged.
    r.Texte(QStringLiteral("LE_LIB"), QStringLiteral("l'été \"x\""))
        .Monnaie(QStringLiteral("LE_DEB_PIV"), Currency::FromRaw(125000))
        .Marqueur(QStringLiteral("ECR_CODE"), tmsCodeEcriture, -4)
        .Marqueur(QStringLiteral("LE_CODE_MDB"), tmsCodeLigne, -7)
        .Marqueur(QStringLiteral("T"), tmsThread);
    TParams p;
    // Parsing creates the parameters named in the text, so it must come before AffecterParametres,
    // which fills them by name.
    p.ParseSQL(r.Texte(), true);
    std::vector<std::pair<TMarqueurSelvo, int>> demandes;
    r.AffecterParametres(p, [&](TMarqueurSelvo M, int Code) {
        demandes.emplace_back(M, Code);
        // Each answer depends on what was asked: -4 gives 1000 - (-4) = 1004, -7 gives 1007 and
        // the thread gives 99, so a swapped placeholder or code would show.
        return M == tmsThread ? 99 : 1000 - Code;
    });
    EXPECT_EQ(p.ParamByName(QStringLiteral("LE_LIB")).AsString(), QStringLiteral("l'été \"x\""));
    EXPECT_EQ(p.ParamByName(QStringLiteral("LE_DEB_PIV")).DataType(), ftCurrency);
    EXPECT_EQ(p.ParamByName(QStringLiteral("LE_DEB_PIV")).AsCurrency(), Currency::FromRaw(125000));
    EXPECT_EQ(p.ParamByName(QStringLiteral("ECR_CODE")).AsInteger(), 1004);
    EXPECT_EQ(p.ParamByName(QStringLiteral("LE_CODE_MDB")).AsInteger(), 1007);
    EXPECT_EQ(p.ParamByName(QStringLiteral("T")).AsInteger(), 99);
    // The callback is asked in the order the placeholders were added, and T, added without a code,
    // is asked with 0.
    const std::vector<std::pair<TMarqueurSelvo, int>> attendues{{tmsCodeEcriture, -4}, {tmsCodeLigne, -7}, {tmsThread, 0}};
    EXPECT_EQ(demandes, attendues);
}

TEST(RequeteSelvo, NomEnDoubleRefuse)
{
    TRequeteSelvo r(QStringLiteral("UPDATE X SET A = :A"));
    r.Entier(QStringLiteral("A"), 1);
    // "a" clashes with "A": names are compared without regard to case, and the refused value
    // leaves the list at one entry.
    EXPECT_THROW(r.Texte(QStringLiteral("a"), QStringLiteral("2")), EInvalidOperation);
    EXPECT_EQ(r.Valeurs().size(), 1u);
}

TEST(RequeteSelvo, ParametreSansValeurRefuse)
{
    TRequeteSelvo r(QStringLiteral("UPDATE X SET A = :A, B = :B"));
    r.Entier(QStringLiteral("A"), 1);
    TParams p;
    p.ParseSQL(r.Texte(), true);
    // B has neither a value nor a placeholder, so the callback's 0 cannot stand in for it.
    EXPECT_THROW(r.AffecterParametres(p, [](TMarqueurSelvo, int) { return 0; }), EInvalidOperation);
}

}  // namespace
