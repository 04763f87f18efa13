// The rich-text language module: one instance, French texts for Qt's own dialogs after
// Initialiser, installed by the start-up hook.
#include "core/U_KWEDemarrage.h"
#include "printing/editeur/d_rtf.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString TexteAnnuler()
{
    QDialogButtonBox boite(QDialogButtonBox::Cancel);
    return boite.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

TEST(RTF, InstanceUniqueRecreeeApresLiberation)
{
    TDataModuleRTF* a = DataModuleRTF();
    EXPECT_EQ(DataModuleRTF(), a);
    EXPECT_EQ(TDataModuleRTF::ObtenirInstance(), a);
    TDataModuleRTF::LibererInstance();
    TDataModuleRTF* b = DataModuleRTF();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Langue(), QString());   // a fresh module, not yet initialised
    TDataModuleRTF::LibererInstance();
}

TEST(RTF, TextesFrancaisApresInitialisation)
{
    TDataModuleRTF::LibererInstance();
    EXPECT_EQ(TexteAnnuler(), QStringLiteral("Cancel"));
    DataModuleRTF()->Initialiser();
    EXPECT_EQ(DataModuleRTF()->Langue(), QStringLiteral("FR"));
    ASSERT_TRUE(DataModuleRTF()->EstTraduit());
    EXPECT_EQ(TexteAnnuler(), QStringLiteral("Annuler"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimer"));
    TDataModuleRTF::LibererInstance();   // the translator goes with the module
    EXPECT_EQ(TexteAnnuler(), QStringLiteral("Cancel"));
}

TEST(RTF, LeDemarrageInitialiseLeModule)
{
    TDataModuleRTF::LibererInstance();
    TDataModuleRTF::EnregistrerDemarrage();
    ASSERT_NE(CrochetsDemarrage().InitialiserModuleRTF, nullptr);
    CrochetsDemarrage().InitialiserModuleRTF();
    EXPECT_TRUE(DataModuleRTF()->EstTraduit());
    CrochetsDemarrage().InitialiserModuleRTF = nullptr;
    TDataModuleRTF::LibererInstance();
}

}  // namespace
