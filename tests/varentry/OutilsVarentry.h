// Helpers of the payroll-variable entry tests: a macro script that keeps playback "running" so
// that every OK-only message goes to the macro report, and files written in Windows-1252.
#pragma once
#include "forms/U_Test.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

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

}   // namespace vetest
