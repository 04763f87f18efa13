// Report layout files (".cde", possibly zipped) and style files are outside input: the bytes go
// through the layout loader as a state file, then as the style file of a small layout with an
// anchored component. Any failure must be an EMoteurImpression; nothing may read past a buffer.
#include "printing/miseenpage/U_FichiersEditeur.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> GDossier;

void Ecrire(const QString& Chemin, const QByteArray& Octets)
{
    QFile f(Chemin);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Octets);
}

void Charger(const QString& Fichier, const QString& Style)
{
    TListeBandes bandes;
    TListeComposants composants;
    TEnregHeader header;
    try {
        ChargerFichierCDE(Fichier, header, bandes, composants, Style);
    } catch (const EMoteurImpression&) {
    }
    for (int i = 1; i <= composants.NbComposants(); ++i)
        composants.LComposant(i)->Copier();   // what was read can be written again
    bandes.DetruireComposants();
    composants.DetruireComposants();
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    GDossier = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(GDossier->path() + QStringLiteral("/tmp")));
    QDir().mkpath(GDossier->path() + QStringLiteral("/tmp"));
    // A layout with one anchored label, so that the style file is read.
    QByteArray layout = QByteArray("\x03" "CDE\x0D", 5) + QByteArray(1522, '\0');
    QByteArray label(322, '\0');
    label[8] = 50;        // right
    label[12] = 20;       // bottom
    label[321] = 2;       // anchored as a title
    layout += char(1) + label;
    Ecrire(GDossier->path() + QStringLiteral("/ancre.cde"), layout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray octets(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const QString fichier = GDossier->path() + QStringLiteral("/etat.cde");
    Ecrire(fichier, octets);
    Charger(fichier, QString());
    Charger(GDossier->path() + QStringLiteral("/ancre.cde"), fichier);
    return 0;
}
