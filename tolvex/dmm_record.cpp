#include "dmm_record.h"

#include "core/card.h"
#include "core/config.h"
#include "core/mcu.h"
#include "core/session.h"
#include "dmm_steps.h"
#include "tvx_codes.h"

#include <cstdlib>

namespace tvx {

namespace {

// Constant-initialised, so every slot holds the template before any code of the library runs.
constinit tolcore::DmmSlots<MAX_DMMS> slots;

int sessionGuard(int nDmm, int minType) {
    return dmmGuard(nDmm, minType);
}

[[maybe_unused]] const bool guardInstalled = (tolcore::installSessionGuard(sessionGuard), true);

// The selections and readings take each slot's constants from the table its record was loaded into.
tolcore::DmmCalTable* slotCalTable(int nDmm) {
    return slots.calTable(nDmm);
}
[[maybe_unused]] const bool tablesInstalled = (tolcore::installCalTableLookup(slotCalTable), true);

void shutdownAll() {
    slots.shutdownInitialised(shutdownSlot);
}

} // namespace

tolcore::DmmCalTable& calTableOf(int nDmm) {
    return *slots.calTable(nDmm);
}

DmmRecord* recordAt(int nDmm) {
    return slots.record(nDmm);
}

int dmmGuard(int nDmm, int minType) {
    const DmmRecord* r = recordAt(nDmm);
    if (!r || !r->initialized) return kErrUninitialized;
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    if (minType && (!card || card->dmmType < minType)) return kNotAvailable;
    return kOk;
}

void shutdownSlot(int nDmm) {
    restoreIdleRange(nDmm);
    tolcore::mcuDcSource(nDmm, false);
    trimDacOff(nDmm);
    recordAt(nDmm)->initialized = 0;
    tolcore::releaseCard(nDmm);
}

void shutdownAtUnload() {
    // Registered after the PCI layer came up, so it runs before that layer is torn down.
    static const bool registered = (std::atexit(shutdownAll), true);
    (void)registered;
}

} // namespace tvx
