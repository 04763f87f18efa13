// Benchmark of the IN interchange file writer: 100,000 entry lines, each with one analytic
// record, laid out and appended as 100 entries of 1,000 lines (TFichierIN::Bloc, then
// TFichierIN::AjouterBloc: locked, synced appends). Beside it, the lower bound: the same bytes
// written to a new file with one plain write. Prints the figures; never fails on a time.
// Usage: FichierINBench [lines] [lines per entry]
#include "accounting/ecritures/U_FichierIN.h"
#include "accounting/ecritures/U_IGenererEcriture.h"
#include "accounting/locale/U_ListesEcritureLocale.h"
#include "core/U_KWEDemarrage.h"
#include "platform/rtl/DateTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// Builds line i from its number alone, so that a run with the same arguments always lays out the
// same data.
TLigneFichierIN Ligne(int i)
{
    TLigneFichierIN l;
    // The day stays between 1 and 28, valid in any month: i = 27 gives 28 and i = 28 gives 1
    // again.
    l.Ligne.LE_JOUR = uint8_t(1 + i % 28);
    l.Ligne.LE_LIB = QStringLiteral("Facture fournisseur n° %1").arg(i);
    l.Ligne.LE_PIECE = QString::number(i);
    l.Ligne.CPT_CODE = i % 2 ? QStringLiteral("F0001") : QStringLiteral("607000");
    l.Ligne.LE_DEB_ORG = i % 2 ? Currency() : Currency::FromRaw(1000000 + i);
    l.Ligne.LE_CRE_ORG = i % 2 ? Currency::FromRaw(1000000 + i) : Currency();
    l.Ligne.LE_REGL = QLatin1Char('R');
    auto ana = std::make_shared<TListeAnalytiqueLocale>();
    // The analytic record repeats the amounts of its line, which therefore have to be set before
    // this call.
    ana->AjouterEnregCache({0, 0, QStringLiteral("ATELIER"), QStringLiteral("POSTE"), QString(), l.Ligne.LE_DEB_ORG,
                            l.Ligne.LE_CRE_ORG, l.Ligne.LE_DEB_ORG, l.Ligne.LE_CRE_ORG, Currency(), Currency()});
    l.Ligne.ListeAnalytique = ana;
    l.LibelleCompte = QStringLiteral("Achats de marchandises");
    l.NatureJournal = QLatin1Char('1');
    return l;
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    const int lignes = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int parEcriture = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dossier;
    // One header serves all the entries; only the lines change from one block to the next.
    TEcriture e;
    e.ECR_ANNEE = 2024;
    e.ECR_MOIS = 5;
    e.ECR_MON = QLatin1Char('E');
    e.JNL_CODE = QStringLiteral("AC");
    e.ECR_REF = QStringLiteral("BENCH");
    std::vector<std::vector<TLigneFichierIN>> ecritures;
    // The lines are cut into entries before any clock starts. The step must be at least 1, and the
    // last entry takes what is left: 2,500 lines by 1,000 give 1,000, 1,000 and 500.
    for (int i = 0; i < lignes; i += parEcriture) {
        ecritures.emplace_back();
        for (int j = i; j < std::min(lignes, i + parEcriture); ++j)
            ecritures.back().push_back(Ligne(j));
    }

    const QString fichier = dossier.filePath(QStringLiteral("ECR.IN"));
    // Collects the blocks as they are laid out, so that the lower bound writes exactly the bytes
    // given to the writer.
    QByteArray tout;
    double miseEnForme = 0, ajout = 0;
    for (const auto& lignesEcriture : ecritures) {
        auto debut = Horloge::now();
        const QByteArray bloc = TFichierIN::Bloc(e, lignesEcriture);
        miseEnForme += Secondes(debut);
        debut = Horloge::now();
        TFichierIN::AjouterBloc(fichier, bloc);
        ajout += Secondes(debut);
        // Done after the clock is read, so that growing this copy is not charged to the writer.
        tout += bloc;
    }
    const double ecrivain = miseEnForme + ajout;

    const QString brut = dossier.filePath(QStringLiteral("BRUT.IN"));
    auto debut = Horloge::now();
    {
        // The inner block closes the file, and so flushes it, before the time is taken; a failed
        // open or a short write ends the program with 1.
        QFile f(brut);
        if (!f.open(QIODevice::WriteOnly) || f.write(tout) != tout.size())
            return 1;
    }
    const double borne = Secondes(debut);
    // The line count is printed twice because each line has exactly one analytic record.
    std::printf("IN file: %d lines + %d analytic records in %zu entries, %lld bytes\n", lignes, lignes,
                ecritures.size(), static_cast<long long>(tout.size()));
    std::printf("  writer (layout, CP850, locked appends with fsync): %.3f s\n", ecrivain);
    std::printf("    of which layout and CP850: %.3f s, locked appends with fsync: %.3f s\n", miseEnForme, ajout);
    std::printf("  lower bound (same bytes, one plain write):         %.3f s\n", borne);
    std::printf("  ratio: %.2f\n", borne > 0 ? ecrivain / borne : 0.0);
    QFile::remove(fichier);
    QFile::remove(brut);
    return 0;
}
