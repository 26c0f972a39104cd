// The session record of each DMM slot and the guards every export applies.
//
// A slot's state is kept in three places: the card (identification, link state, MCU caches:
// tolcore::Card), the function-range, aperture and reading state (tolcore::MeasureState), and the
// session fields below with the calibration table. All slots start from one template when
// the library loads; at unload every initialised slot is shut down as by DMMTerminate.
#pragma once

#include "core/caltable.h"
#include "core/slots.h"

namespace tvx {

inline constexpr int MAX_DMMS = 18;

// A slot's record is marked initialised once a calibration record has been loaded.
using tolcore::DmmRecord;
using tolcore::kDmmTemplate;

// The record of a slot, or nullptr for a number outside 0..17.
DmmRecord* recordAt(int nDmm);
// The calibration table of a slot (nDmm must be valid); the selections reach it through
// tolcore::calTableOf.
tolcore::DmmCalTable& calTableOf(int nDmm);

// Common guards, in order: slot not initialised -> -3; card type below minType (0: any) -> 119.
int dmmGuard(int nDmm, int minType = 0);

// Shuts a slot down: function 0 range 3, sources and trim DAC off, not initialised, card released.
void shutdownSlot(int nDmm);
// Arranges for initialised slots to be shut down when the library is unloaded (or the program ends).
void shutdownAtUnload();

} // namespace tvx
