// Command objects created by registered class name.
#include "core/U_Executer.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// TCommandeEssai::Executer writes both globals, which outlive the command object. No test resets
// them, so a test must compare gExecutions with a value read beforehand, not with a fixed count.
QString gDernierParam;
int gExecutions = 0;

class TCommandeEssai : public TExecuter {
public:
    void Executer() override
    {
        gDernierParam = Param();
        ++gExecutions;
    }
};

class TCommandeEnErreur : public TExecuter {
public:
    // Throws unconditionally, so the test can check that an exception raised inside a command
    // passes through the Executer call unchanged.
    void Executer() override { throw EConvertError(QStringLiteral("valeur refusée")); }
};
}  // namespace

TEST(Executer, CreatedByNameIgnoringCaseWithItsParameter)
{
    TExecuter::RegisterClass<TCommandeEssai>(QStringLiteral("TCommandeEssai"));
    // Three spellings of the one name registered above; the last row also shows that an empty
    // parameter is accepted.
    struct Cas { const char* nom; const char* param; };
    for (const Cas& c : {Cas{"TCommandeEssai", "a;b"}, Cas{"TCOMMANDEESSAI", "X"},
                         Cas{"tcommandeessai", ""}}) {
        SCOPED_TRACE(c.nom);
        const int avant = gExecutions;
        std::unique_ptr<TExecuter> cmd = TExecuter::Creer(QString::fromUtf8(c.nom), QString::fromUtf8(c.param));
        ASSERT_NE(cmd, nullptr);
        // A non-null result alone would not show which class was built; the cast proves that the
        // registered type was created.
        EXPECT_NE(dynamic_cast<TCommandeEssai*>(cmd.get()), nullptr);
        EXPECT_EQ(cmd->ParamObject(), nullptr);
        cmd->Executer();
        EXPECT_EQ(gExecutions, avant + 1);
        EXPECT_EQ(gDernierParam, QString::fromUtf8(c.param));
    }
}

TEST(Executer, UnknownNameGivesNothing)
{
    EXPECT_EQ(TExecuter::Creer(QStringLiteral("TCommandeJamaisEnregistree")), nullptr);
    EXPECT_FALSE(TExecuter::EstEnregistree(QStringLiteral("TCommandeJamaisEnregistree")));
    // Registered in mixed case, looked up in lower case and removed in upper case, so every step
    // has to ignore case.
    TExecuter::RegisterClass<TCommandeEssai>(QStringLiteral("TCommandeRetiree"));
    EXPECT_TRUE(TExecuter::EstEnregistree(QStringLiteral("tcommanderetiree")));
    TExecuter::UnRegisterClass(QStringLiteral("TCOMMANDERETIREE"));
    EXPECT_EQ(TExecuter::Creer(QStringLiteral("TCommandeRetiree")), nullptr);
}

TEST(Executer, BaseClassRaisesAbstractErrorAndCommandErrorsReachTheCaller)
{
    // TExecuter can be instantiated: its own Executer raises EAbstractError at run time instead of
    // being pure virtual.
    TExecuter base;
    EXPECT_TRUE(base.Param().isEmpty());
    EXPECT_THROW(base.Executer(), EAbstractError);

    TExecuter::RegisterClass<TCommandeEnErreur>(QStringLiteral("TCommandeEnErreur"));
    std::unique_ptr<TExecuter> cmd = TExecuter::Creer(QStringLiteral("TCommandeEnErreur"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_THROW(cmd->Executer(), EConvertError);
}

TEST(Executer, RegisteringWithoutNameOrFactoryIsRefused)
{
    // The factory is usable here, so only the blank name can cause the refusal; the next call
    // reverses this with a good name and a default-constructed factory.
    EXPECT_THROW(TExecuter::RegisterClass(QStringLiteral("  "), [] { return std::make_unique<TCommandeEssai>(); }),
                 EArgumentException);
    EXPECT_THROW(TExecuter::RegisterClass(QStringLiteral("TSansFabrique"), TExecuter::TFabrique()),
                 EArgumentException);
}
