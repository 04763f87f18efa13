// The report engine takes a layout file and a scope from outside: the layout's bands are paired
// into breaks, its header and break fields make the data query, and the state is printed to page
// files over three rows. Input: the scope (up to the first line feed), then the layout's bytes.
// Any failure must be an EMoteurImpression; a query line of the scope must hold one literal.
#include "platform/db/KWEMemTable.h"
#include "printing/moteur/U_ImpressionCDE.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> GDossier;
std::unique_ptr<TKWEMemTable> GDonnees;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    GDossier = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(GDossier->path() + QStringLiteral("/tmp")));
    QDir().mkpath(GDossier->path() + QStringLiteral("/tmp"));
    GDonnees = std::make_unique<TKWEMemTable>();
    for (const char* c : {"F1", "F2", "F3", "V"})
        GDonnees->FieldDefs().Add(QString::fromLatin1(c), ftString, 20);
    GDonnees->Open();
    for (const char* v : {"a", "b", "c"}) {
        std::vector<TFieldValue> ligne{QString::fromLatin1(v), QStringLiteral("x"), QStringLiteral("y"), QString::fromLatin1(v)};
        GDonnees->AppendRecord(ligne);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray octets(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype fin = octets.indexOf('\n');
    const QString portee = QString::fromUtf8(fin < 0 ? QByteArray() : octets.left(fin));
    const QString fichier = GDossier->path() + QStringLiteral("/etat.cde");
    {
        QFile f(fichier);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(fin < 0 ? octets : octets.mid(fin + 1));
    }
    TImpressionCDE moteur;
    moteur.SetFichierSource(fichier);
    try {
        moteur.Charger();
    } catch (const EMoteurImpression&) {
        return 0;
    }
    moteur.SetPortee(portee);
    try {
        const QStringList lignes = moteur.TexteRequete();
        static const QRegularExpression valeur(QStringLiteral("^(WHERE|AND) (\\[[^\\]]*\\]|\\S+) = \"([^\"]|\"\")*\"$"));
        for (qsizetype i = 1; i < lignes.size(); ++i)
            if (lignes[i].contains(QLatin1String(" = ")) && !valeur.match(lignes[i]).hasMatch())
                std::abort();
    } catch (const EMoteurImpression&) {
    }
    moteur.SetDonnees(GDonnees.get());
    moteur.DestImp = diFichiers;
    moteur.FichierDestination = GDossier->path() + QStringLiteral("/PAGE");
    try {
        moteur.Imprimer();
    } catch (const EMoteurImpression&) {
    }
    return 0;
}
