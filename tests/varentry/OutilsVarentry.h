// Helpers of the payroll-variable entry tests: a macro script that keeps playback "running" so
// that every OK-only message goes to the macro report, and files written in Windows-1252.
#pragma once
#include "forms/U_Test.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/TestSupport.h"
#include "varentry/U_FichierTravail.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vetest {

// Loads a script made of the given lines (a "#RIEN" block never played keeps it in progress).
inline void ChargerScript(const QString& dossier, const QStringList& lignes)
{
    const QString chemin = QDir(dossier).filePath(QStringLiteral("script.mac"));
    kwetest::WriteFile(chemin, (lignes + QStringList{QStringLiteral("#RIEN")}).join(QStringLiteral("\r\n")).toUtf8());
    ChargerMacros(chemin);
}

// The last line of the macro report (empty when none).
inline QString DernierMessage()
{
    const QStringList cr = CompteRenduMacro();
    return cr.isEmpty() ? QString() : cr.last();
}

// How many lines the macro report holds (a message shown adds one).
inline int NombreMessages() { return int(CompteRenduMacro().size()); }

inline void EcrireAnsi(const QString& chemin, const QStringList& lignes)
{
    QByteArray octets;
    for (const QString& l : lignes)
        octets += StringToAnsi(l) + "\r\n";
    kwetest::WriteFile(chemin, octets);
}

inline QString Fixture(const QString& nom)
{
    return QDir(kwetest::FixturesDir()).filePath(QStringLiteral("varentry/") + nom);
}

// A case on a work file of its own: a temporary folder, its messages in the macro report, a work
// table and the work file's reader and writer on it.
class TFichierTravailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        ChargerScript(FDossier.path(), {});
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }

    QTemporaryDir FDossier;
    TKWEMemTable FTable;
    TFichierTravail FTravail{FTable};
};

}   // namespace vetest
