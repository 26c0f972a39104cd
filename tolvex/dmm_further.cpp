#include "dmm_further.h"

#include "core/card.h"
#include "core/config.h"
#include "dmm_record.h"
#include "tvx_codes.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tvx {

namespace {

// The state belongs to one opening of the card: a card opened again (a new session) starts from the
// template, and an acquisition of the old session no longer holds the card.
struct Slot {
    FurtherState state;
    std::uint32_t registration = 0;
};
std::array<Slot, MAX_DMMS> gFurther{};

} // namespace

FurtherState& furtherState(int nDmm) {
    Slot& slot = gFurther[static_cast<std::size_t>(nDmm)];
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    const std::uint32_t registration = card ? card->registration : 0;
    if (registration != 0 && registration != slot.registration) {
        if (slot.state.trigState != kTrigIdle) tolcore::measureState(nDmm).busy = 0;
        slot.state = FurtherState{};
        slot.registration = registration;
    }
    return slot.state;
}

int furtherGuard(int nDmm, int minType, std::initializer_list<int> groups) {
    if (int g = dmmGuard(nDmm, minType)) return g;
    if (groups.size() == 0) return kOk;
    const int function = tolcore::measureState(nDmm).function;
    return std::find(groups.begin(), groups.end(), function) != groups.end() ? kOk : kNotAvailable;
}

} // namespace tvx
