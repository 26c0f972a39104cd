// The session record of each DMM slot, as both families keep it beside the card and the reading
// state, and the table of a family's slots. Every slot starts from the template: the table is
// constant-initialised, so it holds the template before any code of the library runs.
#pragma once

#include "caltable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolcore {

struct DmmRecord {
    std::int32_t initialized = 0; // the slot has a session (the family says from when)
    std::int32_t tcType = 'K';    // thermocouple type letter
    double cjTemp = 20.0;         // cold-junction temperature, degrees C
    char calDate[12] = "00/00/2000";
};

inline constexpr DmmRecord kDmmTemplate{};

template <int MaxDmms> class DmmSlots {
public:
    constexpr DmmSlots() { records_.fill(kDmmTemplate); }

    // The record of a slot, or nullptr for a number outside 0..MaxDmms-1.
    DmmRecord* record(int nDmm) { return valid(nDmm) ? &records_[index(nDmm)] : nullptr; }
    // The calibration table of a slot, or nullptr for a number outside the slots.
    DmmCalTable* calTable(int nDmm) { return valid(nDmm) ? &calTables_[index(nDmm)] : nullptr; }

    // Calls shutdown for every initialised slot.
    void shutdownInitialised(void (*shutdown)(int)) {
        for (int n = 0; n < MaxDmms; ++n)
            if (records_[index(n)].initialized) shutdown(n);
    }

private:
    static constexpr bool valid(int nDmm) { return nDmm >= 0 && nDmm < MaxDmms; }
    static constexpr std::size_t index(int nDmm) { return static_cast<std::size_t>(nDmm); }

    std::array<DmmRecord, MaxDmms> records_{};
    std::array<DmmCalTable, MaxDmms> calTables_{};
};

} // namespace tolcore
