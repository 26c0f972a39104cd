// The temperature groups of the TPXNN cards: the thermocouple input (35), the RTD ranges (43..47)
// and the internal sensor (56) show degrees in the slot's unit.
#pragma once

#include "core/rtd.h"

namespace tpx {

inline constexpr int kThermocoupleGroup = 35;
inline constexpr int kRtdGroup = 43;
inline constexpr int kInternalSensorGroup = 56;

// The curve of an RTD range 43..47: pt385, pt3916 (twice), cupt3926, cu.
tolcore::RtdCurve rtdCurveOf(int code);

// A finished value of the selected range (display unit, before relative mode): in a temperature
// group the EMF in microvolts, the resistance in ohms or the sensor voltage x 100 turned into
// degrees; any other group's value unchanged.
double temperatureOf(int nDmm, double value);

} // namespace tpx
