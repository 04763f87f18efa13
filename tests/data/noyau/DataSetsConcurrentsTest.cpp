// Datasets made and freed on two threads at once on one database (the balance worker frees its
// queries while the main thread frees its own): the database's lists of datasets stay whole.
#include "data/noyau/U_KWEQuery.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include <atomic>
#include <thread>

using namespace daltest;

namespace {

class DataSetsConcurrents : public BaseTest {};

TEST_F(DataSetsConcurrents, RequetesCreeesEtLibereesSurDeuxFils)
{
    std::atomic<bool> partez{false};
    auto travail = [&] {
        while (!partez.load())
            std::this_thread::yield();
        for (int i = 0; i < 3000; ++i) {
            TKWEQuery q;
            q.SetDataBase(Base.get());
        }
    };
    std::thread a(travail), b(travail);
    partez = true;
    a.join();
    b.join();
    // Every query is gone: none is left for the database to tell when it is freed.
    auto derniere = std::make_unique<TKWEQuery>();
    derniere->SetDataBase(Base.get());
    Base.reset();
    EXPECT_EQ(derniere->DataBase(), nullptr);
}

}   // namespace
