// The entry tests play macros to read the messages of the window from the macro report: an
// answered message is shown for 50 milliseconds (more than the 20 ms poll of the tests' box
// watcher) instead of the 800 a user watching the macro sees, which the tests would otherwise
// spend waiting on each message. Given back after each test.
#include "forms/U_KweMessageDlg.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatVarentryEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const int avant = KweMessageDlg::DefinirDureeReponseMacro(50);
    return kwetest::TRestaurateur([avant] { KweMessageDlg::DefinirDureeReponseMacro(avant); });
});
}
