// The session record of each DMM slot and the guard every export applies.
//
// As in tolvex, a slot's state is kept in three places: the card (identification, link state,
// MCU caches: tolcore::Card), the function-range and reading state (tolcore::MeasureState), and the
// session fields below with the calibration table. All slots start from one template when the
// library loads; at unload every initialised slot is shut down as by DMMTerminate.
#pragma once

#include "core/caltable.h"
#include "core/slots.h"

namespace tpx {

inline constexpr int MAX_DMMS = 10;

// A slot's record is marked initialised before its calibration record is loaded (see DMMInit).
using tolcore::DmmRecord;
using tolcore::kDmmTemplate;

// The record of a slot, or nullptr for a number outside 0..9.
DmmRecord* recordAt(int nDmm);
tolcore::DmmCalTable& calTableOf(int nDmm);

// The one guard of this family: -10 unless the slot is initialised.
int dmmGuard(int nDmm);

// Puts the reading state of a slot to the template (function-range 3, 10 readings per second).
void resetSlotState(int nDmm);
// Shuts a slot down: function 0 range 3, source off, not initialised, card released.
void shutdownSlot(int nDmm);
// Arranges for initialised slots to be shut down when the library is unloaded (or the program ends).
void shutdownAtUnload();

} // namespace tpx
