// The DSN component reached through TGestionDsn: the installation check with a real installer
// (a script carrying a version block, started as a program), the one shared component object on
// a registered fake, and the identity key filter.
#include "common/U_UtilsGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWEVersionFichier_Bloc.h"
#include "payroll/routines/U_GestionDsn.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder holding an installer script that notes its arguments in "appels.txt", exits
// with CodeSortie and carries the version block Version (none when empty); the Program Files
// folder beside it.
class TBancDsn {
public:
    // An empty Version still writes a script, one without a version block; AvecInstallateur =
    // false leaves the program folder with no installer at all. The tests need both cases, since
    // the check words them differently.
    explicit TBancDsn(const QByteArray& Version = "1.2.3.4", int CodeSortie = 0, bool AvecInstallateur = true)
    {
        // The tests may themselves be run over SSH. Left set, such a variable would make the check
        // answer true at once, and the installer cases would prove nothing.
        for (const char* v : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
            qunsetenv(v);
        QDir(FRep.path()).mkpath(QStringLiteral("Programme"));
        QDir(FRep.path()).mkpath(QStringLiteral("ProgramFiles"));
        ParametrageCommun().RepProgramme = Programme() + QStringLiteral("\\");
        qputenv("ProgramFiles", ProgramFiles().toLocal8Bit());
        // Clears the switches an earlier test may have given, such as /FORCERINSTALDSN, which
        // would make the installer run where none is expected.
        KWEParametre::Initialiser({});
        if (AvecInstallateur)
            EcrireInstallateur(Version, CodeSortie);
    }
    // The program folder and the switches are shared by the whole program, so they are emptied
    // here for the next test; the files go with FRep.
    ~TBancDsn()
    {
        ParametrageCommun().RepProgramme.clear();
        KWEParametre::Initialiser({});
    }
    void EcrireInstallateur(const QByteArray& Version, int CodeSortie)
    {
        // "dirname $0" puts appels.txt beside the script whatever the working directory, and ">>"
        // adds to it, so successive runs accumulate. The exit line comes before the version block,
        // so the shell stops there and does not try to run the block's lines as commands.
        QByteArray s = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/appels.txt\"\nexit " +
                       QByteArray::number(CodeSortie) + "\n";
        if (!Version.isEmpty())
            s += "# " + KWEInfosVersionBloc::Marqueur() + "#FIXE=" + Version + "\nFileDescription=KweInstallDSN\n#FIN" + QByteArray(1, '\0') + "\n";
        QFile f(Installateur());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(s);
        f.close();
        // Without the execute bit the script could not be started as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QString Programme() const { return FRep.path() + QStringLiteral("/Programme"); }
    QString ProgramFiles() const { return FRep.path() + QStringLiteral("/ProgramFiles"); }
    QString Installateur() const { return Programme() + QStringLiteral("/KweInstallDSN.exe"); }
    // The arguments of each run, one per line.
    QStringList Appels() const
    {
        // No file means the installer never ran, hence the empty list and no failure.
        QFile f(Programme() + QStringLiteral("/appels.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The file stays empty: its presence in the versioned folder is enough for the check to leave
    // the installer alone.
    void CreerComposant(const QString& Version) const
    {
        const QString rep = ProgramFiles() + QStringLiteral("/KWESuite/DSN/") + Version;
        QDir().mkpath(rep);
        QFile f(rep + QStringLiteral("/COMDsn.dll"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir FRep;
};

// Two arguments, so two lines in appels.txt for a run. The inner quotes belong to the second
// argument: the script receives /V"/qb!" with them.
const QStringList KArgumentsInstallateur{QStringLiteral("/s"), QStringLiteral("/V\"/qb!\"")};

TEST(GestionDsn, ARemoteSessionAnswersTrueWithoutLooking)
{
    TBancDsn banc(QByteArray(), 0, false);
    // Set after the bench is built, because its constructor removes this variable.
    qputenv("SSH_CONNECTION", "10.0.0.1 50000 10.0.0.2 22");
    kwetest::RepondeurBoites boites;
    // With no installer in the folder, true and no message can come only from stopping before the
    // search; the next test has the same bench without the variable and gets false.
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_TRUE(boites.Messages.isEmpty());
}

TEST(GestionDsn, AMissingInstallerIsSaidAndGivesFalse)
{
    TBancDsn banc(QByteArray(), 0, false);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Impossible de trouver le fichier \"%1\".").arg(banc.Installateur())});
    EXPECT_EQ(boites.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical});
}

// An installer that is there but whose version does not read is said as such, not as missing;
// it is not run.
TEST(GestionDsn, AnInstallerWhoseVersionDoesNotReadIsSaidAndGivesFalse)
{
    // Braces are needed: with parentheses the line would declare a function.
    TBancDsn banc{QByteArray()};
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Impossible de lire la version du fichier \"%1\".").arg(banc.Installateur())});
    EXPECT_EQ(boites.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical});
    EXPECT_TRUE(banc.Appels().isEmpty());
}

TEST(GestionDsn, TheComponentOfTheInstallersVersionIsLookedForInItsVersionedFolder)
{
    TBancDsn banc("1.2.3.4");
    EXPECT_EQ(TGestionDsn::CheminComposant(QStringLiteral("1.2.3.4")), banc.ProgramFiles() + QStringLiteral("/KWESuite/DSN/1.2.3.4/COMDsn.dll"));
    // Absent: the installer runs silently.
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(banc.Appels(), KArgumentsInstallateur);
    // Another version's folder does not count.
    banc.CreerComposant(QStringLiteral("1.2.3.3"));
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(banc.Appels().size(), 4);
    // Present: nothing runs.
    banc.CreerComposant(QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(banc.Appels().size(), 4);
}

TEST(GestionDsn, TheForcingSwitchRunsTheInstallerAtEveryCall)
{
    TBancDsn banc("1.2.3.4");
    // With the component of the right version present nothing would normally run, so the runs
    // counted below come from the switch alone.
    banc.CreerComposant(QStringLiteral("1.2.3.4"));
    KWEParametre::Initialiser({QStringLiteral("/FORCERINSTALDSN")});
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_TRUE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(banc.Appels(), KArgumentsInstallateur + KArgumentsInstallateur);
}

// Fault: the installer's end was not examined; a failure is now shown, logged and gives false.
TEST(GestionDsn, AFailingInstallerIsShownAndGivesFalse)
{
    TBancDsn banc("1.2.3.4", 3);
    kwetest::RepondeurBoites boites;
    EXPECT_FALSE(TGestionDsn::EnregistrerDllDsn());
    EXPECT_EQ(banc.Appels(), KArgumentsInstallateur);
    EXPECT_EQ(boites.Messages,
              QStringList{QStringLiteral("L'installation du module DSN \"%1\" a échoué (code 3).").arg(banc.Installateur())});
}

TEST(GestionDsn, AnInstallerThatDoesNotEndIsStoppedAfterItsDelay)
{
    TBancDsn banc("1.2.3.4");
    QFile f(banc.Installateur());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray s = f.readAll();
    // The default exit code is 0, so this text is in the script. The 30 second sleep outlasts both
    // the shortened delay and the 20 second limit checked below.
    s.replace("exit 0", "sleep 30\nexit 0");
    // Reading left the position at the end; emptying the file brings it back to 0. Rewriting in
    // place also keeps the execute bit.
    f.resize(0);
    f.write(s);
    f.close();
    const int delai = TGestionDsn::DelaiInstallationMs;
    TGestionDsn::DelaiInstallationMs = 300;
    kwetest::RepondeurBoites boites;
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_FALSE(TGestionDsn::EnregistrerDllDsn());
    // The delay is static and shared with the other tests, so it is put back before the ASSERT
    // below, which could leave the test early.
    TGestionDsn::DelaiInstallationMs = delai;
    // Well under the script's 30 seconds: the call did not wait for it to end by itself.
    EXPECT_LT(chrono.elapsed(), 20000);
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_TRUE(boites.Messages[0].contains(QStringLiteral("n'est pas terminée"))) << boites.Messages[0].toStdString();
}

class TDsnFactice : public IDsnCOM {
public:
    // The journal is held by reference and must outlive the component.
    explicit TDsnFactice(QStringList& Journal) : FJournal(Journal) {}
    void DefinirFenetreProprietaire(quintptr) override { FJournal << QStringLiteral("Fenetre"); }
    void ObtenirVersion(QString& Texte) override
    {
        FJournal << QStringLiteral("Version");
        // The call is noted before the throw, so a failed check still shows in the journal.
        if (EnPanne)
            throw EOleSysError(QStringLiteral("Le serveur RPC n'est pas disponible"));
        Texte = QStringLiteral("1.2.3.4");
    }
    bool EnPanne = false;

private:
    QStringList& FJournal;
};

// The same text is expected when no object can be created and when an existing one stops
// answering.
const QString KNonReference = QStringLiteral(
    "Erreur lors de l'ouverture du module DSN. Fichier \"COMDsn.dll\" non référencé.\r\nVeuillez relancer l'application et "
    "autoriser le programme à apporter des modifications à cet ordinateur");

TEST(GestionDsn, WithoutAComponentTheObjectIsNotReferenced)
{
    CoDsnCOM::DefinirFabrique(nullptr);
    // An object left by an earlier test would be handed out again and hide the missing factory.
    TGestionDsn::LibererObjetComDsn();
    try {
        TGestionDsn::GetObjetComDsn();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), KNonReference);
    }
    EXPECT_FALSE(TGestionDsn::ObjetComEstCree());
}

TEST(GestionDsn, OneObjectIsSharedUntilReleasedAndEachAccessChecksItAnswers)
{
    QStringList journal;
    int crees = 0;
    // Keeps a typed handle on the fake last created, so that the test can break it while
    // TGestionDsn holds it.
    std::shared_ptr<TDsnFactice> dernier;
    CoDsnCOM::DefinirFabrique([&]() -> std::shared_ptr<IDsnCOM> {
        ++crees;
        dernier = std::make_shared<TDsnFactice>(journal);
        return dernier;
    });
    TGestionDsn::LibererObjetComDsn();
    EXPECT_FALSE(TGestionDsn::ObjetComEstCree());
    const auto a = TGestionDsn::GetObjetComDsn();
    const auto b = TGestionDsn::GetObjetComDsn();
    EXPECT_EQ(a, b);
    EXPECT_EQ(crees, 1);
    // The window is set once, at creation, and the version is asked at both accesses: three
    // entries for two calls.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("Fenetre"), QStringLiteral("Version"), QStringLiteral("Version")}));
    EXPECT_TRUE(TGestionDsn::ObjetComEstCree());

    // An object that stops answering: the message, and the shared object stays.
    dernier->EnPanne = true;
    try {
        TGestionDsn::GetObjetComDsn();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), KNonReference);
    }
    EXPECT_TRUE(TGestionDsn::ObjetComEstCree());

    TGestionDsn::LibererObjetComDsn();
    EXPECT_FALSE(TGestionDsn::ObjetComEstCree());
    const auto c = TGestionDsn::GetObjetComDsn();
    // The variable a still holds the first object, so its address cannot be reused and the
    // comparison is reliable.
    EXPECT_NE(c, a);
    EXPECT_EQ(crees, 2);
    TGestionDsn::LibererObjetComDsn();
    // The factory captures this test's locals by reference and must not outlive them; the object,
    // which refers to the journal, is released just before.
    CoDsnCOM::DefinirFabrique(nullptr);
}

struct CasIdentiteDsn {
    const char* Nom;
    // One UTF-16 unit, as QChar takes it, so accented letters fit in a single value.
    char16_t Caractere;
    bool Accepte;
};
KWE_CAS_NOMME(CasIdentiteDsn, Nom)

class GestionDsnIdentite : public ::testing::TestWithParam<CasIdentiteDsn> {};

TEST_P(GestionDsnIdentite, KeyFilter)
{
    EXPECT_EQ(TGestionDsn::VerifierCaracterePourIdentite(QChar(GetParam().Caractere)), GetParam().Accepte);
}

// The accented letters accepted are not one plain range: ß (U+00DF) is refused though it lies
// between É (U+00C9) and é (U+00E9), and ÿ passes while its capital does not. Backspace must pass,
// or typed text could not be corrected.
const CasIdentiteDsn KCasIdentiteDsn[] = {
    {"SmallEAcute", u'é', true},  {"CapitalEAcute", u'É', true}, {"Apostrophe", u'\'', true}, {"Hyphen", u'-', true},
    {"Blank", u' ', true},        {"Backspace", u'\b', true},    {"SmallYDiaeresis", u'ÿ', true}, {"CapitalA", u'A', true},
    {"Digit", u'7', false},       {"Underscore", u'_', false},   {"SharpS", u'ß', false},     {"CapitalYDiaeresis", u'Ÿ', false},
    {"Dot", u'.', false}};
INSTANTIATE_TEST_SUITE_P(Cas, GestionDsnIdentite, ::testing::ValuesIn(KCasIdentiteDsn), kwetest::NomDuCas());

}   // namespace
