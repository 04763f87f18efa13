// The in-memory tables' process-wide state that every test of this binary gives back: the chunks
// the reserve keeps for later tables go back to the system, so that each test starts from the
// same memory.
#include "platform/db/KWEMemTable_Blocs.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatReserveMorceauxEnregistre = kwetest::EnregistrerEtatProcessus([] {
    return kwetest::TRestaurateur([] { kwememtable::TReserveMorceaux::Processus().Vider(); });
});
}
