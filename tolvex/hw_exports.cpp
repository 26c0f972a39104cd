// The hardware-access exports: the session guard, then the core.
#include "core/card.h"
#include "core/diag.h"
#include "core/eeprom.h"
#include "core/session.h"
#include "tolvex/tolvex_hw.h"

namespace {
// Only the trigger routing gives sessionGuard this value; every other export in this file passes
// 0.
constexpr int kTriggerType = 860;
} // namespace

int DMMSetPXITrigger(int nDmm, int inLine, int outLine) {
    // Each export runs the session guard first and returns its nonzero result as is; the core
    // function is called only when the guard yields 0.
    if (int g = tolcore::sessionGuard(nDmm, kTriggerType)) return g;
    return tolcore::setTriggerRouting(nDmm, inLine, outLine);
}

int GrdXingTest(int nDmm, int count, int mode) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return tolcore::GrdXingTest(nDmm, count, mode);
}

int RD_PageFromE2P(int nDmm, int page) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return tolcore::RD_PageFromE2P(nDmm, page);
}

int WR_PageToE2P(int nDmm, int page) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return tolcore::WR_PageToE2P(nDmm, page);
}

int WriteSPR(int nDmm, int value) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return tolcore::WriteSPR(nDmm, value);
}

int ReadSPR(int nDmm) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return tolcore::ReadSPR(nDmm);
}

int GetBAR0(int nDmm) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    // The core's BAR value is converted to int by static_cast for the C return type; the three BAR
    // exports differ only in the core call.
    return static_cast<int>(tolcore::GetBAR0(nDmm));
}

int GetBAR1(int nDmm) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return static_cast<int>(tolcore::GetBAR1(nDmm));
}

int GetBAR2(int nDmm) {
    if (int g = tolcore::sessionGuard(nDmm, 0)) return g;
    return static_cast<int>(tolcore::GetBAR2(nDmm));
}
