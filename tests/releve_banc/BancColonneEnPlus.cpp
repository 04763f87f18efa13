// A benchmark's set-up that describes one column the delivered descriptions lack: the dossier
// accounting base of the fixtures with COMPTE.CPT_COLONNE_EN_PLUS, built on the Jet stand-in as the
// benchmarks build theirs. ctest runs it as it runs the benchmarks, noting its bases into a folder
// of its own, and the check of the descriptions read on that folder must name the column (the
// check's own case for the benchmarks, in bench/CMakeLists.txt).
#include "tests/fixtures/BasesCommunes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        kwebases::TDescriptionBase d = kwebases::DescriptionComptaDossier();
        for (kwebases::TTableBase& t : d.Tables)
            if (t.Nom == QStringLiteral("COMPTE"))
                t.Colonnes += QStringLiteral(" CPT_COLONNE_EN_PLUS:L");
        QTemporaryDir dossier;
        kwebases::TBaseConstruite compta(d, kwebases::TMoteurBase::Jet, dossier.path());
        std::printf("built %s\n", qPrintable(compta.Fichier()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
