/*
 * Turns a finished reading into degrees when the slot's selected group is the thermocouple,
 * internal-sensor or RTD group, using the shared conversions; values of every other group pass
 * through unchanged.
 */
#include "tpx_temperature.h"

#include "core/config.h"
#include "core/further_state.h"
#include "core/further_temperature.h"
#include "tpx_reading.h"
#include "tpx_record.h"

#include <cmath>

namespace tpx {

namespace {

// An RTD ratio that the curve cannot convert becomes the over-range marker: a ratio above 1
// (resistance above R0) gives +1e12, otherwise -1e12.
double overRange(double x) {
    return x > 0 ? 1e12 : -1e12;
}

} // namespace

tolcore::RtdCurve rtdCurveOf(int code) {
    switch (code) {
    case 43:
        return tolcore::RtdCurve::Pt385;
    case 44:
    case 45:
        return tolcore::RtdCurve::Pt3916;
    case 46:
        return tolcore::RtdCurve::Pt3926;
    default:
        return tolcore::RtdCurve::Copper427;
    }
}

double temperatureOf(int nDmm, double value) {
    const tolcore::MeasureState& s = tolcore::measureState(nDmm);
    // Over-range and NaN values return untouched, so their markers survive.
    if (std::fabs(value) >= kOverRangeValue || std::isnan(value)) return value;
    switch (s.function) {
    case kThermocoupleGroup:
        return tolcore::tempThermocouple(nDmm, recordAt(nDmm)->tcType, value);
    case kInternalSensorGroup:
        return tolcore::tempInternal(nDmm, value / s.displayScale);
    case kRtdGroup: {
        const double ratio = value / tolcore::furtherState(nDmm).rtdR0;
        double t = 0;
        if (!tolcore::rtdTemperature(rtdCurveOf(s.funcRange), ratio, t)) return overRange(ratio - 1.0);
        return tolcore::tempInUnit(s, t);
    }
    default:
        return value;
    }
}

} // namespace tpx
