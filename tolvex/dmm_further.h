// The further measurement functions of the family: their working state (core/further_state.h) and
// the guard they share.
#pragma once

#include "core/further_state.h"

#include <cstdint>
#include <initializer_list>

namespace tvx {

using tolcore::FurtherState;
using tolcore::furtherState;
using tolcore::kTrigArmed;
using tolcore::kTrigDone;
using tolcore::kTrigIdle;
using tolcore::kTrigRunning;

// The guard of a further function: -3 when not initialised, 119 below minType (0 any) or when the
// selected function group is not one of `groups` (none given: any group).
int furtherGuard(int nDmm, int minType, std::initializer_list<int> groups = {});

// Steps the session layer's shutdown and start-up take from here (MeasurementSteps of
// dmm_steps.h): the trim DAC off, and the cold-junction EMF of the slot's type from its cjTemp.
void trimDacOffStep(int nDmm);
void coldJunctionStep(int nDmm);
// Entering the capacitance group: its acquisition (the internal source) on.
void capacitanceStep(int nDmm);

} // namespace tvx
