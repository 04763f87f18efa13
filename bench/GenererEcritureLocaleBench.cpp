// Benchmark of the memory entry builder in multi mode: 10,000 entries of 10 lines each (header,
// lines with their controls, pivot amounts and pending balance movements, validation with the
// reordering of lines) built on a dossier made by the test fixtures (Jet stand-in D_COMPTA).
// Beside it, the lower bound measured in the same run: two bare in-memory tables of the same
// structure and indexes filled with the very rows the builder produced, through the bulk path.
// Prints the figures; never fails on a time.
// Usage: GenererEcritureLocaleBench [entries] [lines per entry]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancGenererEcritureLocale.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

using THorloge = std::chrono::steady_clock;
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

int NbEcritures = 10000, NbLignesParEcriture = 10;

const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

// Every row of a table as stored values, one per data column.
std::vector<std::vector<TFieldValue>> Lignes(TKWEMemTable& t)
{
    std::vector<std::vector<TFieldValue>> r;
    r.reserve(size_t(t.RecordCount()));
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<TFieldValue> v(size_t(t.Fields().Count()));
        for (int i = 0; i < t.Fields().Count(); ++i) {
            const TField* f = t.Fields()[i];
            v[size_t(f->FieldNo() - 1)] = f->GetData();
        }
        r.push_back(std::move(v));
    }
    return r;
}

// Two bare tables shaped like the builder's, with the same indexes, filled with its rows through
// the bulk path: the time of the fill (rows prepared beforehand).
double RemplirEnBloc(TGenererEcritureLocale& G)
{
    auto ecr = Lignes(G.TableEcritureLocale());
    auto lignes = Lignes(G.TableLigneEcritureLocale());
    TKWEMemTable e, l;
    e.CreateTableAs(G.TableEcritureLocale(), mtcpoStructure);
    l.CreateTableAs(G.TableLigneEcritureLocale(), mtcpoStructure);
    e.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("ECR_CODE"), ixPrimary | ixUnique);
    e.SetIndexName(QStringLiteral("PrimaryKey"));
    l.AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("LE_CODE"), ixPrimary | ixUnique);
    l.AddIndex(QStringLiteral("INDEX_TRI"), QStringLiteral("ECR_CODE:D;LE_JOUR;LE_ORDRE;LE_CODE:D"));
    l.SetIndexName(QStringLiteral("PrimaryKey"));
    const auto debut = THorloge::now();
    for (auto* paire : {&e, &l}) {
        auto& rows = paire == &e ? ecr : lignes;
        paire->BeginBulkLoad();
        for (auto& r : rows)
            paire->AppendRecord(r);
        paire->EndBulkLoad();
    }
    const double s = Secondes(debut);
    if (e.RecordCount() != G.TableEcritureLocale().RecordCount()
        || l.RecordCount() != G.TableLigneEcritureLocale().RecordCount())
        throw std::runtime_error("the bulk-filled tables do not hold the builder's rows");
    return s;
}

void Mesurer()
{
    using namespace kwecompta;
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales());
    banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
    TGenererEcritureLocale g(tmgeMultiEcriture);
    int refus = 0;
    g.SetMethodeErreurEcriture([&refus](TErreurEcriture&) { ++refus; });
    const auto debut = THorloge::now();
    for (int i = 0; i < NbEcritures; ++i) {
        const int mois = 3 + i % 10;
        if (g.InitEcriture(2022, uint8_t(mois), QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                           TEcrStatut::tesDefaut, 0, 0) != eeOk)
            throw std::runtime_error("InitEcriture refused");
        for (int j = 0; j < NbLignesParEcriture; ++j) {
            // Pairs of lines: a debit, then the same amount in credit.
            const Currency montant = Currency::FromDouble(double((i + j / 2) % 500) + 0.25);
            const bool debit = j % 2 == 0;
            if (g._AjouterLigne(uint8_t(1 + (i + j) % 28), QStringLiteral("P%1").arg(i), QString(),
                                QStringLiteral("Ligne %1").arg(j), debit ? montant : Currency(),
                                debit ? Currency() : montant, QString::fromLatin1(KComptes[j % 5]), QString(), 1, 0,
                                QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                                QString(), QString())
                != eeOk)
                throw std::runtime_error("line refused");
        }
        if (g.Valider(false) != eeOk)
            throw std::runtime_error("entry refused");
    }
    const double generateur = Secondes(debut);
    const double borne = RemplirEnBloc(g);
    std::printf("  %d entries of %d lines, multi mode: %.3f s (%d refusals)\n", NbEcritures, NbLignesParEcriture,
                generateur, refus);
    std::printf("  lower bound, the same %d + %d rows bulk-loaded into two bare tables: %.3f s\n",
                g.TableEcritureLocale().RecordCount(), g.TableLigneEcritureLocale().RecordCount(), borne);
    std::printf("  ratio: %.1f (aim: 3 or less)\n", borne > 0 ? generateur / borne : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc > 1)
        NbEcritures = std::atoi(argv[1]);
    if (argc > 2)
        NbLignesParEcriture = std::max(2, std::atoi(argv[2]) / 2 * 2);
    try {
        std::printf("Memory entry builder\n");
        Mesurer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
