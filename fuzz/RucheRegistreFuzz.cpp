// The settings store's hive files: any bytes at the user's hive are read (a hive that is not one
// reads as an empty one and is told once); a change then writes a hive, the damaged file kept
// aside byte for byte, and the value written reads back.
#include "fuzz/FuzzSupport.h"
#include "platform/win/Registre.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int Signalements = 0;
QString Copie;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString dossier = kwefuzz::Preparer();
    qputenv("KWE_REGISTRE", QFile::encodeName(dossier + QStringLiteral("/registre")));
    qputenv("KWE_REGISTRE_MACHINE", QFile::encodeName(dossier + QStringLiteral("/machine")));
    QDir().mkpath(dossier + QStringLiteral("/registre"));
    Win::DefinirSurRucheEndommagee([](const QString&, const QString&, const QString& CopieGardee) {
        ++Signalements;
        if (!CopieGardee.isEmpty())
            Copie = CopieGardee;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    const QString fichier = Win::FichierRuche(HKEY_CURRENT_USER);
    for (const QString& f : QDir(QFileInfo(fichier).path()).entryList(QDir::Files))
        QFile::remove(QFileInfo(fichier).path() + QLatin1Char('/') + f);
    QFile f(fichier);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
        abort();
    f.close();
    Signalements = 0;
    Copie.clear();
    TRegistry reg;
    const bool lue = reg.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA"));
    if (lue) {
        TStringList noms;
        reg.GetValueNames(noms);
        for (const QString& n : noms.ToQStringList())
            try {
                (void)reg.ReadString(n);
            } catch (const ERegistryException&) {
            }
    }
    const int signalementsLecture = Signalements;
    TRegistry ecriture;
    if (!ecriture.OpenKey(QStringLiteral("Software\\MERIL-TASKA\\Fuzz"), true))
        abort();
    ecriture.WriteString(QStringLiteral("Valeur"), QStringLiteral("écrite"));
    TRegistry relecture;
    if (!relecture.OpenKeyReadOnly(QStringLiteral("Software\\MERIL-TASKA\\Fuzz"))
        || relecture.ReadString(QStringLiteral("Valeur")) != QStringLiteral("écrite"))
        abort();
    // A damaged hive was told when read, and kept aside whole before the new one replaced it.
    if (signalementsLecture > 0) {
        QFile gardee(Copie);
        if (Copie.isEmpty() || !gardee.open(QIODevice::ReadOnly) || gardee.readAll() != octets)
            abort();
    }
    return 0;
}
