/*
 * Keeps one FurtherState per measurement slot, plus the FurtherFamily record that a driver
 * installs as a copy and reads back by reference. furtherState ties each record to the card's
 * registration. When the card reports a nonzero registration that differs from the one stored, the
 * record is reset to its defaults. If an acquisition was pending at that moment, the slot's busy
 * flag is cleared too.
 */
#include "further_state.h"

#include "card.h"
#include "config.h"

#include <array>

namespace tolcore {

namespace {

struct Slot {
    FurtherState state;
    std::uint32_t registration = 0;
};
std::array<Slot, kMeasureSlots> gFurther{};

FurtherFamily gFamily{};

} // namespace

FurtherState& furtherState(int nDmm) {
    // nDmm indexes the array unchecked, so it must be below kMeasureSlots.
    Slot& slot = gFurther[static_cast<std::size_t>(nDmm)];
    const Card* card = cardAt(nDmm);
    const std::uint32_t registration = card ? card->registration : 0;
    // A registration of 0 (no card, or none reported) leaves the record untouched. For example, a
    // card that goes from registration 5 to 6 gets a fresh record, while a repeat of 6 keeps the
    // old one.
    if (registration != 0 && registration != slot.registration) {
        // The busy flag is cleared here, before the reset, because the reset loses the old
        // trigState.
        if (slot.state.trigState != kTrigIdle) measureState(nDmm).busy = 0;
        slot.state = FurtherState{};
        slot.registration = registration;
    }
    return slot.state;
}

void installFurtherFamily(const FurtherFamily& family) {
    gFamily = family;
}

const FurtherFamily& furtherFamily() {
    return gFamily;
}

} // namespace tolcore
