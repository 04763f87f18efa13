// The start-up checks: date format and screen width warnings, the printer log line, and the
// program's formats fixed without touching the SQL literals; then the layer's whole start-up run
// in a second process started on a screen of the row's size.
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "forms/U_KWELangue.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QPrinterInfo>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// The accepted values come first and must leave the box list empty, so the two boxes counted
// afterwards can come only from the ISO date pattern and the 640-pixel width.
TEST(DemarrageGestion, AvertissementsDuFormatDeDateEtDeLEcran)
{
    kwetest::RepondeurBoites boites;
    ControlerFormatDateCourte(QStringLiteral("dd/MM/yyyy"));
    ControlerFormatDateCourte(QStringLiteral("M/d/yyyy"));
    ControlerLargeurEcran(1024);   // a 1024x500 screen: only the width counts
    EXPECT_TRUE(boites.Messages.isEmpty());
    ControlerFormatDateCourte(QStringLiteral("yyyy-MM-dd"));
    ControlerLargeurEcran(640);
    // Fatal on purpose: at(0) and at(1) below must not be read from a shorter list.
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_TRUE(boites.Messages.at(0).contains(QStringLiteral("doit être \"jj/mm/aaaa\"")));
    EXPECT_EQ(boites.Messages.at(1), QStringLiteral("ATTENTION : votre affichage doit être configuré en 800x600 pixels "
                                                    "pour que l'application fonctionne correctement !"));
}

// The short date formats that need no warning: the two the programs were made for, and the
// day-first patterns the desktop gives in its own notation.
struct CasFormatDateCourte {
    const char* Nom;
    const char* Format;
    // Serves two checks: the answer expected from EstFormatDateCourteAccepte, and the number of
    // boxes, none when true and one when false.
    bool Accepte;
};
KWE_CAS_NOMME(CasFormatDateCourte, Nom)

class FormatDateCourteDemarrage : public ::testing::TestWithParam<CasFormatDateCourte> {};

// Runs the predicate and the check that shows the box on the same pattern, so the two cannot drift
// apart. For "M/d/yy" the predicate must say false and exactly one box must follow.
TEST_P(FormatDateCourteDemarrage, EstAccepteOuAverti)
{
    const CasFormatDateCourte& c = GetParam();
    EXPECT_EQ(EstFormatDateCourteAccepte(QString::fromLatin1(c.Format)), c.Accepte);
    kwetest::RepondeurBoites boites;
    ControlerFormatDateCourte(QString::fromLatin1(c.Format));
    EXPECT_EQ(boites.Messages.size(), c.Accepte ? 0 : 1);
}

// The letter case of the month does not matter for the French pattern: both "dd/MM/yyyy" and
// "dd/mm/yyyy" pass. Day-first patterns pass even with dots, a two-digit year or a month name.
// Month-first is accepted with four year digits and refused with two, so "M/d/yyyy" and "M/d/yy"
// part ways here.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatDateCourteDemarrage,
    ::testing::Values(CasFormatDateCourte{"francais_de_qt", "dd/MM/yyyy", true},
                      CasFormatDateCourte{"francais_en_minuscules", "dd/mm/yyyy", true},
                      CasFormatDateCourte{"americain_quatre_chiffres", "M/d/yyyy", true},
                      CasFormatDateCourte{"allemand_a_points", "dd.MM.yy", true},
                      CasFormatDateCourte{"locale_c_de_qt", "d MMM yyyy", true},
                      CasFormatDateCourte{"americain_de_qt", "M/d/yy", false},
                      CasFormatDateCourte{"iso", "yyyy-MM-dd", false},
                      CasFormatDateCourte{"sans_annee", "dd/MM", false},
                      CasFormatDateCourte{"vide", "", false}),
    kwetest::NomDuCas());

// The printer list is supplied by a function, so the three outcomes can be played without a real
// spooler: a printer present, no printer, and a listing that fails.
TEST(DemarrageGestion, SansImprimanteUneLigneDeJournalSeulement)
{
    QTemporaryDir dossier;
    // The log must exist before the checks run, because the missing printer is reported there and
    // not in a box.
    KWELog::CreerFichierLog(dossier.path(), QStringLiteral("erreurs_demarrage.rpt"));
    kwetest::RepondeurBoites boites;
    ControlerImprimantes([] { return QStringList{QStringLiteral("PDF")}; });
    ControlerImprimantes([] { return QStringList(); });
    EXPECT_TRUE(boites.Messages.isEmpty());
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    // Two calls were made and one line is expected: the list holding "PDF" writes no such line,
    // the empty list writes it once.
    EXPECT_EQ(journal.count(QStringLiteral("Aucune imprimante installée !")), 1);
    // A listing that throws must not escape from the check. Its message is shown in a box, which
    // is the sole box of the whole test.
    ControlerImprimantes([]() -> QStringList { throw Exception(QStringLiteral("Spouleur arrêté")); });
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Spouleur arrêté")});
}

TEST(DemarrageGestion, LesFormatsDuProgrammeLaissentLesLitterauxSQL)
{
    // French settings are the starting point, then the decimal separator and the date pattern are
    // spoiled, so the assertions on those two prove that FixerFormatsProgramme really writes them.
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
    // The same 1.5 is "1,5" on screen and "1.5" in a Jet literal. With a comma the SQL text would
    // read as two values.
    EXPECT_EQ(KWEValSQLJet::Dialecte().Reel(1.5), QStringLiteral("1.5"));
}

// Compared as whole strings, so a change of wording in the program must be repeated here. Both
// constants stand above the table that uses them, since objects of one file at namespace scope are
// initialised in the order of their definitions.
const QString KAvertissementDateDemarrage = QStringLiteral(
    "ATTENTION : le format de date courte dans le panneau de configuration/paramètres régionaux doit être "
    "\"jj/mm/aaaa\" pour que l'application fonctionne correctement !");
const QString KAvertissementEcranDemarrage = QStringLiteral(
    "ATTENTION : votre affichage doit être configuré en 800x600 pixels pour que l'application fonctionne correctement !");

// A screen and the user's regional settings -> the boxes the start-up shows, in order.
struct CasDemarrageUnite {
    std::string Nom;
    int Largeur, Hauteur;
    QByteArray Langue;   // LC_ALL of the second process
    QStringList Messages;
    bool SessionDistante = false;   // the advanced-settings key is then F12
};
KWE_CAS_NOMME(CasDemarrageUnite, Nom)

class DemarrageUnite : public ::testing::TestWithParam<CasDemarrageUnite> {};

// What stands before KWE_TEST_ISOLE prepares the environment the second process starts with: the
// Qt platform, the locale and the session variables. They have to be set by then because a Qt
// application picks its platform and locale while starting up.
TEST_P(DemarrageUnite, LeDemarrageDeLaCoucheDansSonOrdre)
{
    const CasDemarrageUnite& c = GetParam();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // The second process starts on the offscreen platform with one screen of the row's size.
    const QString ecran = dossier.filePath(QStringLiteral("ecran.json"));
    // With a logical DPI equal to its base and a pixel ratio of 1, no scaling comes in, and the
    // width read by the program is the row's own number.
    kwetest::WriteFile(ecran, QStringLiteral("{\"screens\":[{\"name\":\"Ecran\",\"x\":0,\"y\":0,\"width\":%1,"
                                             "\"height\":%2,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                                  .arg(c.Largeur)
                                  .arg(c.Hauteur)
                                  .toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + ecran.toLocal8Bit());
    qputenv("LC_ALL", c.Langue);
    // A developer may run the tests over SSH or a remote desktop. Without this clearing, the rows
    // for a local session would inherit that state and expect the wrong key.
    for (const char* distante : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
        qunsetenv(distante);
    if (c.SessionDistante)
        qputenv("SSH_CONNECTION", "10.0.0.1 50000 10.0.0.2 22");
    KWE_TEST_ISOLE();

    // Proves that the screen file was taken into account. If it was not, the expected boxes would
    // depend on some other screen, so the test stops here.
    ASSERT_EQ(LargeurEcranPrincipal(), c.Largeur);
    qputenv("KWE_REGISTRE", dossier.filePath(QStringLiteral("hkcu")).toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", dossier.filePath(QStringLiteral("hklm")).toLocal8Bit());
    const QString exe = dossier.filePath(QStringLiteral("programme"));
    kwetest::WriteFile(exe + QStringLiteral("/OxaClientCOM/KWEOxaClientCOM.kwe"), "Adresse=http://127.0.0.1:1/\r\n");
    KWEProgramme::DeclarerRepertoireExecutable(exe);
    // Emptied beforehand so that the path checked after the start-up can come only from the
    // start-up finding the file written under the program's folder.
    DefinirModuleOxaClientCOM(QString());
    KWELog::CreerFichierLog(dossier.path(), QStringLiteral("erreurs_demarrage_unite.rpt"));
    // Stale values are planted in the common settings and in the set of running applications. The
    // start-up has to clear them, which checks on untouched defaults could not show.
    ParametrageCommun().RepCommun = QStringLiteral("/ancien/commun");
    ParametrageCommun().BasesComparees = QStringList{QStringLiteral("DB_C_COMMUN")};
    ParametrageCommun().AvertissementStructureAffiche = true;
    DefinirApplisEnCours(TAppli{aCompta});
    // Copied into a std::string because the buffer returned by setlocale may be overwritten by a
    // later call.
    const std::string localeC = std::setlocale(LC_ALL, nullptr);

    // Must be in place before the start-up runs, since the boxes are raised during that call.
    kwetest::RepondeurBoites boites;
    InitialiserUtilsGestion();

    EXPECT_EQ(boites.Messages, c.Messages);
    const QString journal = QString::fromLatin1(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    // The real printers of the machine are used here, so the expected count follows them: one line
    // where there are none, no line otherwise.
    EXPECT_EQ(journal.count(QStringLiteral("Aucune imprimante installée !")),
              QPrinterInfo::availablePrinterNames().isEmpty() ? 1 : 0);
    // The program's formats, in the runtime's settings only.
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(KWEValSQLJet::Dialecte().Reel(1.5), QStringLiteral("1.5"));
    // The C locale must stay as it was: a French one would make C functions such as strtod and
    // printf use a decimal comma.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), localeC);
    EXPECT_EQ(ModeApplicatif, maApplicationWin32);
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), exe + QStringLiteral("/OxaClientCOM/KWEOxaClientCOM.kwe"));
    EXPECT_EQ(EtatDemarrageGestion().RepertoireSQLite, QString());
    // These are Windows virtual key codes: 123 is F12, 113 is F2.
    EXPECT_EQ(EtatDemarrageGestion().ToucheParametresAvances, c.SessionDistante ? 123 : 113);
    EXPECT_TRUE(ParametrageCommun().RepCommun.isEmpty());
    EXPECT_TRUE(ParametrageCommun().BasesComparees.isEmpty());
    EXPECT_FALSE(ParametrageCommun().AvertissementStructureAffiche);
    EXPECT_TRUE(ParametrageCommun().InfosVersionLues);
    EXPECT_TRUE(ApplisEnCours() == TAppli());
    EXPECT_TRUE(KWELangue::ChargementDefini());
}

// The en_US row fixes the order, date box first and screen box second. Its short pattern has a
// two-digit year, hence the warning. The 1024x500 row shows that a height under 600 raises
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cas, DemarrageUnite,
    ::testing::Values(CasDemarrageUnite{"Ecran640Averti", 640, 480, "fr_FR.UTF-8", {KAvertissementEcranDemarrage}},
                      CasDemarrageUnite{"Ecran1024x500SansAvertissement", 1024, 500, "fr_FR.UTF-8", {}},
                      // A day-first date ("dd.MM.yy") needs no warning; a month-first one does.
                      CasDemarrageUnite{"DateAllemandeAccepteeEcranEtroit", 640, 480, "de_DE.UTF-8",
                                        {KAvertissementEcranDemarrage}},
                      CasDemarrageUnite{"DateAmericainePuisEcranEtroit", 640, 480, "en_US.UTF-8",
                                        {KAvertissementDateDemarrage, KAvertissementEcranDemarrage}},
                      CasDemarrageUnite{"SessionDistanteToucheF12", 1024, 768, "fr_FR.UTF-8", {}, true}),
    kwetest::NomDuCas());

}   // namespace
