/*
 * Tracks, per slot, whether the read interval is still owed to the card and whether the
 * capacitance group holds it aside. reapplyOrDefer sends the interval or, in fast mode, defers it.
 * applyDeferredInterval is installed as the deferred hook at static initialisation and sends
 * furtherState's readInterval. Holding the interval sends a zero interval. Each entry first calls
 * release, which turns a hold into a deferral once function 44 is left.
 */
#include "dmm_interval.h"

#include "core/card.h"
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/reading.h"
#include "dmm_further.h"
#include "dmm_record.h"

#include <array>
#include <cmath>

using namespace tolcore;

namespace tvx {
namespace {

constexpr int kCapacitanceGroup = 44;

struct IntervalSlot {
    bool deferred = false; // the setting has not reached the card yet
    bool held = false;     // set aside by the capacitance group
};
std::array<IntervalSlot, MAX_DMMS> gSlots{};

int send(int nDmm, double seconds) {
    // The interval goes out in units of 10 µs, rounded: 0.25 s becomes 25000, packed into three
    // bytes.
    const auto units = static_cast<std::uint32_t>(std::lround(seconds * 1e5));
    const auto p = bytesOf<3>(units);
    return mcuSimple(nDmm, cmd::kReadInterval, {}, p);
}

// A group left since the capacitance group set the interval aside: the setting is due again.
void release(int nDmm) {
    IntervalSlot& slot = gSlots[static_cast<std::size_t>(nDmm)];
    if (slot.held && measureState(nDmm).function != kCapacitanceGroup) {
        slot.held = false;
        slot.deferred = true;
    }
}

[[maybe_unused]] const bool hookInstalled = (installDeferredHook(applyDeferredInterval), true);

} // namespace

int reapplyOrDefer(int nDmm, double seconds) {
    release(nDmm);
    IntervalSlot& slot = gSlots[static_cast<std::size_t>(nDmm)];
    const Card* card = cardAt(nDmm);
    // This is checked after release, so a hold blocks the send only while function 44 is still
    // selected.
    if (slot.held) return 0;
    if (card && card->fastMode) {
        slot.deferred = true;
        return 0;
    }
    // Clearing the flag keeps a later applyDeferredInterval from sending the same setting again.
    slot.deferred = false;
    return send(nDmm, seconds);
}

void applyDeferredInterval(int nDmm) {
    if (nDmm < 0 || nDmm >= MAX_DMMS) return;
    release(nDmm);
    IntervalSlot& slot = gSlots[static_cast<std::size_t>(nDmm)];
    if (!slot.deferred || slot.held) return;
    slot.deferred = false;
    send(nDmm, furtherState(nDmm).readInterval);
}

void holdIntervalForCapacitance(int nDmm) {
    IntervalSlot& slot = gSlots[static_cast<std::size_t>(nDmm)];
    if (slot.held) return;
    slot.held = true;
    slot.deferred = false;
    // A card with no interval set is already running without one, so no command is sent.
    if (furtherState(nDmm).readInterval > 0) send(nDmm, 0.0);
}

} // namespace tvx
