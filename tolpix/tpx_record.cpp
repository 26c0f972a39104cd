#include "tpx_record.h"

#include "core/card.h"
#include "core/config.h"
#include "core/mcu.h"
#include "core/session.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_ranges.h"

#include <cstdlib>

namespace tpx {

namespace {

// Constant-initialised, so every slot holds the template before any code of the library runs.
constinit tolcore::DmmSlots<MAX_DMMS> slots;

int sessionGuard(int nDmm, int) {
    return dmmGuard(nDmm);
}

tolcore::DmmCalTable* calLookup(int nDmm) {
    return slots.calTable(nDmm);
}

[[maybe_unused]] const bool hooksInstalled = [] {
    tolcore::installSessionGuard(sessionGuard);
    tolcore::installCalTableLookup(calLookup);
    for (int n = 0; n < MAX_DMMS; ++n)
        resetSlotState(n);
    return true;
}();

void shutdownAll() {
    slots.shutdownInitialised(shutdownSlot);
}

} // namespace

DmmRecord* recordAt(int nDmm) {
    return slots.record(nDmm);
}

tolcore::DmmCalTable& calTableOf(int nDmm) {
    return *slots.calTable(nDmm);
}

int dmmGuard(int nDmm) {
    const DmmRecord* r = recordAt(nDmm);
    return r && r->initialized ? kOk : kErrUninitialized;
}

void resetSlotState(int nDmm) {
    tolcore::resetMeasureState(nDmm);
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.rateValue = kTemplateRate;
    s.sampleCount = 1;
    applyRangeConstants(nDmm, s.funcRange);
}

void shutdownSlot(int nDmm) {
    if (tolcore::isCardOpen(nDmm)) {
        selectRange(nDmm, kIdleFuncRange);
        tolcore::mcuSetSourceLevel(nDmm, 0.0);
    }
    recordAt(nDmm)->initialized = 0;
    tolcore::releaseCard(nDmm);
    resetSlotState(nDmm);
}

void shutdownAtUnload() {
    // Registered after the PCI layer came up, so it runs before that layer is torn down.
    static const bool registered = (std::atexit(shutdownAll), true);
    (void)registered;
}

} // namespace tpx
