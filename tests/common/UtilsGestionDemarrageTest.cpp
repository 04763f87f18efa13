// The start-up checks: date format and screen width warnings, the printer log line, and the
// program's formats fixed without touching the SQL literals.
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_KWELog.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DemarrageGestion, AvertissementsDuFormatDeDateEtDeLEcran)
{
    kwetest::RepondeurBoites boites;
    ControlerFormatDateCourte(QStringLiteral("dd/MM/yyyy"));
    ControlerFormatDateCourte(QStringLiteral("M/d/yyyy"));
    ControlerLargeurEcran(1024);   // a 1024x500 screen: only the width counts
    EXPECT_TRUE(boites.Messages.isEmpty());
    ControlerFormatDateCourte(QStringLiteral("yyyy-MM-dd"));
    ControlerLargeurEcran(640);
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_TRUE(boites.Messages.at(0).contains(QStringLiteral("doit être \"jj/mm/aaaa\"")));
    EXPECT_EQ(boites.Messages.at(1), QStringLiteral("ATTENTION : votre affichage doit être configuré en 800x600 pixels "
                                                    "pour que l'application fonctionne correctement !"));
}

TEST(DemarrageGestion, SansImprimanteUneLigneDeJournalSeulement)
{
    QTemporaryDir dossier;
    KWELog::CreerFichierLog(dossier.path(), QStringLiteral("erreurs_demarrage.rpt"));
    kwetest::RepondeurBoites boites;
    ControlerImprimantes([] { return QStringList{QStringLiteral("PDF")}; });
    ControlerImprimantes([] { return QStringList(); });
    EXPECT_TRUE(boites.Messages.isEmpty());
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    EXPECT_EQ(journal.count(QStringLiteral("Aucune imprimante installée !")), 1);
    ControlerImprimantes([]() -> QStringList { throw Exception(QStringLiteral("Spouleur arrêté")); });
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Spouleur arrêté")});
}

TEST(DemarrageGestion, LesFormatsDuProgrammeLaissentLesLitterauxSQL)
{
    ScopedFormatSettings garde(TFormatSettings::French());
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    FormatSettings().ShortDateFormat = QStringLiteral("m/d/yyyy");
    FixerFormatsProgramme();
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(FormatSettings().ThousandSeparator, QLatin1Char(' '));
    EXPECT_TRUE(FormatSettings().CurrencyString.isEmpty());
    EXPECT_EQ(FormatSettings().CurrencyFormat, 1);
    EXPECT_EQ(FormatSettings().NegCurrFormat, 5);
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(KWEValSQLJet::Dialecte().Reel(1.5), QStringLiteral("1.5"));
}

}   // namespace
