#include "tpx_record.h"

#include "core/card.h"
#include "core/config.h"
#include "core/mcu.h"
#include "core/session.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_ranges.h"

#include <array>
#include <cstdlib>

namespace tpx {

namespace {

constexpr std::array<DmmRecord, MAX_DMMS> makeTable() {
    std::array<DmmRecord, MAX_DMMS> t{};
    t.fill(kDmmTemplate);
    return t;
}

// Constant-initialised, so every slot holds the template before any code of the library runs.
constinit std::array<DmmRecord, MAX_DMMS> DmmRecords = makeTable();
std::array<tolcore::DmmCalTable, MAX_DMMS> calTables{};

int sessionGuard(int nDmm, int) {
    return dmmGuard(nDmm);
}

tolcore::DmmCalTable* calLookup(int nDmm) {
    return recordAt(nDmm) ? &calTables[static_cast<std::size_t>(nDmm)] : nullptr;
}

[[maybe_unused]] const bool hooksInstalled = [] {
    tolcore::installSessionGuard(sessionGuard);
    tolcore::installCalTableLookup(calLookup);
    for (int n = 0; n < MAX_DMMS; ++n)
        resetSlotState(n);
    return true;
}();

void shutdownAll() {
    for (int n = 0; n < MAX_DMMS; ++n)
        if (DmmRecords[n].initialized) shutdownSlot(n);
}

} // namespace

DmmRecord* recordAt(int nDmm) {
    return nDmm >= 0 && nDmm < MAX_DMMS ? &DmmRecords[nDmm] : nullptr;
}

tolcore::DmmCalTable& calTableOf(int nDmm) {
    return calTables[static_cast<std::size_t>(nDmm)];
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
    DmmRecords[nDmm].initialized = 0;
    tolcore::releaseCard(nDmm);
    resetSlotState(nDmm);
}

void shutdownAtUnload() {
    // Registered after the PCI layer came up, so it runs before that layer is torn down.
    static const bool registered = (std::atexit(shutdownAll), true);
    (void)registered;
}

} // namespace tpx
