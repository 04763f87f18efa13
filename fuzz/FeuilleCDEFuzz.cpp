// A layout file opened in the report sheet and in the state entry window is outside input: the
// bytes are loaded into a sheet, saved and read again (what was read must be writable), then
// opened in an entry window, whose start places the fields, moves the selection with Tab and the
// arrows, and computes the formulas. Any failure must be an EMoteurImpression (or, for the
// formulas, a marker in the field).
#include "printing/miseenpage/U_CreationComposants_Modification.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> GDossier;

class Feuille : public TCFenetre {
public:
    void ChangerSelection(TCComposant*, bool) override {}
};

class Saisie : public TCModification {
protected:
    void ValiderModifications() override {}
};

void Ecrire(const QString& Chemin, const QByteArray& Octets)
{
    QFile f(Chemin);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Octets);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    GDossier = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(GDossier->path() + QStringLiteral("/tmp")));
    QDir().mkpath(GDossier->path() + QStringLiteral("/tmp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString Fichier = GDossier->path() + QStringLiteral("/etat.cde");
    const QString Copie = GDossier->path() + QStringLiteral("/copie.cde");
    Ecrire(Fichier, QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    {
        Feuille F;
        try {
            F.RecupererSurFeuille(Fichier);
            F.Indexer = true;
            F.EnregistrerFeuille(Copie);
            Feuille Relue;
            Relue.RecupererSurFeuille(Copie);
        } catch (const EMoteurImpression&) {
        }
    }
    {
        Saisie S;
        try {
            S.RecupererSurFeuille(Fichier);
            S.LancerCalculs();
            TCComposant* C = S.Selecteur() ? S.Selecteur()->Rubrique() : nullptr;
            for (int i = 0; i < 4 && C; ++i) {
                C = S.FocaliserAvecTabulation(C, S.ListeRubriques(), ntModif, i % 2 == 1);
                if (C)
                    S.FocaliserComposant(C, S.ListeRubriques(), Qt::Key_Left + i);
            }
        } catch (const EMoteurImpression&) {
        }
    }
    return 0;
}
