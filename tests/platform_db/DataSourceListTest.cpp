// The dataset's list of data sources while an event runs through it: a handler may attach,
// detach or destroy data sources; the sources still attached are told, the others are not.
#include "MemTableFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/db/DataSource.h"
#include <gtest/gtest.h>
#include <array>
#include <memory>

using namespace dbtest;

namespace {

// What the first source's handler does to the list during the first field change.
enum class ActionListeSources { AjouterD, DetacherC, DetruireB, DetacherA, DetacherPuisRattacherB };

struct CasListeSources {
    const char* Nom;
    ActionListeSources Action;
    QStringList TenusPendant;   // sources told of the change during which the handler acted
    QStringList TenusApres;     // sources told of the next change
};
KWE_CAS_NOMME(CasListeSources, Nom)

class ListeSourcesDataSet : public ::testing::TestWithParam<CasListeSources> {};

TEST_P(ListeSourcesDataSet, TellsTheSourcesAttachedWhenTheEventReachesThem)
{
    const CasListeSources& cas = GetParam();
    auto t = CreerSalaries();
    const QStringList noms{"A", "B", "C", "D"};
    std::array<std::unique_ptr<TDataSource>, 4> sources;
    QStringList tenus;
    bool agir = false;
    for (int k = 0; k < 4; ++k) {
        sources[size_t(k)] = std::make_unique<TDataSource>();
        sources[size_t(k)]->OnDataChange = [&tenus, nom = noms[k]](TDataSource&, TField* f) {
            if (f)
                tenus << nom;
        };
    }
    for (int k = 0; k < 3; ++k)
        sources[size_t(k)]->SetDataSet(t.get());
    TDataChangeEvent noterA = sources[0]->OnDataChange;
    sources[0]->OnDataChange = [&, noterA](TDataSource& s, TField* f) {
        noterA(s, f);
        if (!f || !agir)
            return;
        agir = false;
        switch (cas.Action) {
        case ActionListeSources::AjouterD: sources[3]->SetDataSet(t.get()); break;
        case ActionListeSources::DetacherC: sources[2]->SetDataSet(nullptr); break;
        case ActionListeSources::DetruireB: sources[1].reset(); break;
        case ActionListeSources::DetacherA: sources[0]->SetDataSet(nullptr); break;
        case ActionListeSources::DetacherPuisRattacherB:
            sources[1]->SetDataSet(nullptr);
            sources[1]->SetDataSet(t.get());
            break;
        }
    };

    t->Edit();
    TField* nom = t->FieldByName("SAL_NOM");
    agir = true;
    nom->SetAsString(QStringLiteral("Premier"));
    EXPECT_EQ(tenus, cas.TenusPendant);
    tenus.clear();
    nom->SetAsString(QStringLiteral("Second"));
    EXPECT_EQ(tenus, cas.TenusApres);
    t->Cancel();
    for (auto& s : sources)
        if (s)
            s->SetDataSet(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ListeSourcesDataSet,
    ::testing::Values(
        CasListeSources{"AddedSourceWaitsForTheNextEvent", ActionListeSources::AjouterD, {"A", "B", "C"},
                        {"A", "B", "C", "D"}},
        CasListeSources{"DetachedLaterSourceIsNotTold", ActionListeSources::DetacherC, {"A", "B"}, {"A", "B"}},
        CasListeSources{"DestroyedLaterSourceIsNotTold", ActionListeSources::DetruireB, {"A", "C"}, {"A", "C"}},
        CasListeSources{"HandlerDetachingItsOwnSource", ActionListeSources::DetacherA, {"A", "B", "C"},
                        {"B", "C"}},
        CasListeSources{"DetachedThenReattachedSourceComesLast", ActionListeSources::DetacherPuisRattacherB,
                        {"A", "C"}, {"A", "C", "B"}}),
    kwetest::NomDuCas());

}   // namespace
