// What the tests of the working environments share: private settings hives, an executable in
// <temp>/Suite/Exe, an empty parameter string, an exit hook that notes its code, and helpers to
// write and read the environment sections.
#pragma once
#include "common/U_Programme.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "platform/win/Registre.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

// Gives each test its own temporary folder and points process-wide state at it: SetUp sets the
// hive paths in the environment, declares the executable folder and installs the exit hook before
// the test body runs. The static section helpers then work through HKEY_CURRENT_USER, so they
// belong after SetUp. TearDown withdraws the hook and the executable folder.
class BancEnvironnementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp before anything is redirected; GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(FDossierBanc.isValid());
        qputenv("KWE_REGISTRE", FDossierBanc.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossierBanc.filePath(QStringLiteral("hklm")).toLocal8Bit());
        QDir().mkpath(RepertoireExe());
        KWEProgramme::DeclarerRepertoireExecutable(RepertoireExe());
        KWEProgramme::DefinirArret([this](int Code) { CodesArret << Code; });
        KWEParametre::ToutSupprimer();
    }
    void TearDown() override
    {
        // The hook captured this fixture's address, so it must go before the object is destroyed.
        KWEProgramme::DefinirArret({});
        KWEProgramme::DeclarerRepertoireExecutable(QString());
    }

    QString Dossier() const { return FDossierBanc.path(); }
    QString RepertoireSuite() const { return FDossierBanc.filePath(QStringLiteral("Suite")); }
    QString RepertoireExe() const { return RepertoireSuite() + QStringLiteral("/Exe"); }

    static QString CleSection(const QString& Section)
    {
        return QStringLiteral("Software\\MERIL-TASKA\\Global\\") + Section;
    }
    // Writes values into a section (created when missing).
    static void EcrireSection(const QString& Section, std::initializer_list<std::pair<const char*, QString>> Valeurs)
    {
        TRegistry r(HKEY_CURRENT_USER);
        // A fatal failure returns from this helper only; the calling test carries on.
        ASSERT_TRUE(r.OpenKey(CleSection(Section), true));
        for (const auto& [nom, valeur] : Valeurs)
            r.WriteString(QString::fromUtf8(nom), valeur);
    }
    static QString LireValeur(const QString& Section, const QString& Nom)
    {
        return KWERegistre::Lire(HKEY_CURRENT_USER, CleSection(Section), Nom);
    }
    static bool ValeurExiste(const QString& Section, const QString& Nom)
    {
        TRegistry r(HKEY_CURRENT_USER);
        // A missing section gives false without the value being looked up.
        return r.OpenKeyReadOnly(CleSection(Section)) && r.ValueExists(Nom);
    }
    static bool SectionExiste(const QString& Section)
    {
        TRegistry r(HKEY_CURRENT_USER);
        return r.KeyExists(CleSection(Section));
    }

    // Codes in the order received, duplicates kept.
    QList<int> CodesArret;

private:
    QTemporaryDir FDossierBanc;
};
