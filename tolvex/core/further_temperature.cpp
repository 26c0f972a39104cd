/*
 * Converts between degrees C and the slot's unit ('F' or otherwise Celsius). It keeps the
 * thermocouple's cold-junction EMF in MeasureState::cjVolts and turns readings into temperatures.
 * The setters validate their input and then recompute cjVolts through tempColdJunction, so each
 * change of letter or junction temperature updates the EMF added to later thermocouple readings.
 * The sensor path goes through the same setter, by way of the slot's FurtherState line parameters.
 */
#include "further_temperature.h"

#include "config.h"
#include "further_state.h"
#include "thermocouple.h"

#include <cmath>

namespace tolcore {

namespace {

// This is 5/9, for converting a Fahrenheit input back to Celsius.
constexpr double kFahrenheitToCelsius = 0.5555555555555556;

const FurtherFamily& codes() {
    return furtherFamily();
}

} // namespace

double tempInUnit(const MeasureState& s, double celsius) {
    // For example, 25 C in an 'F' slot gives 25 x 1.8 + 32 = 77.
    return s.tempUnits == 'F' ? celsius * 1.8 + 32.0 : celsius;
}

double tempDeltaInUnit(const MeasureState& s, double celsius) {
    // A difference has no 32-degree offset: a 10 C span is 18 F.
    return s.tempUnits == 'F' ? celsius * 1.8 : celsius;
}

bool tempColdJunction(int nDmm, int tcType, double cjTemp) {
    double uv = 0;
    if (!coldJunctionEmf(tcType, cjTemp, uv)) return false;
    measureState(nDmm).cjVolts = uv;
    return true;
}

int tempSetTCType(int nDmm, int letter, int& tcType, double cjTemp) {
    // A code outside 'B'..'T' is refused before anything is stored. A code inside that range is
    // stored even if the EMF lookup then refuses it.
    if (letter < 'B' || letter > 'T') return codes().wrongThermocouple;
    tcType = letter;
    return tempColdJunction(nDmm, letter, cjTemp) ? 0 : codes().wrongThermocouple;
}

int tempSetCJTemp(int nDmm, double temperature, int tcType, double& cjTemp) {
    const MeasureState& s = measureState(nDmm);
    // Input in F is turned back into C, so the -10..60 limits and the stored cjTemp are always in
    // Celsius. 77 F gives 25 C.
    const double c = s.tempUnits == 'F' ? (temperature - 32.0) * kFahrenheitToCelsius : temperature;
    if (std::isnan(c)) return codes().paramError;
    if (c < -10.0) return codes().tempLow;
    if (c > 60.0) return codes().tempHigh;
    cjTemp = c;
    return tempColdJunction(nDmm, tcType, c) ? 0 : codes().wrongThermocouple;
}

int tempSetSensorParams(int nDmm, double offset, double slope, double tempOffset) {
    if (!std::isfinite(offset) || !std::isfinite(slope) || !std::isfinite(tempOffset))
        return codes().paramError;
    FurtherState& f = furtherState(nDmm);
    f.sensorOffset = offset;
    f.sensorSlope = slope;
    f.sensorTempOffset = tempOffset;
    return 0;
}

int tempFromSensor(int nDmm, double v, int tcType, double& cjTemp, double* temperature) {
    if (!temperature) return codes().paramError;
    // The negated comparison also sends NaN to overRangePos.
    if (!(std::fabs(v) < 2.4)) return codes().overRangePos;
    const FurtherState& f = furtherState(nDmm);
    const double c =
        std::fabs(f.sensorSlope) < 1e-16 ? 1e6 : (v - f.sensorOffset) / f.sensorSlope + f.sensorTempOffset;
    const double t = tempInUnit(measureState(nDmm), c);
    // The temperature is handed over in the slot's unit, because tempSetCJTemp converts from that
    // unit. This stores 25 C whether the slot shows C or F.
    if (int set = tempSetCJTemp(nDmm, t, tcType, cjTemp)) return set;
    *temperature = t;
    return 0;
}

double tempThermocouple(int nDmm, int tcType, double microvolts) {
    const MeasureState& s = measureState(nDmm);
    // The cold-junction EMF is added before the table lookup. 1000 uV at the terminals plus 1000
    // uV of junction EMF is looked up as 2 mV.
    const double uv = microvolts + s.cjVolts;
    double t = 0;
    // When the EMF is outside the type's table, the sign of the total EMF picks +1e12 or -1e12.
    // These sentinels are not converted to the slot's unit.
    if (!thermocoupleTemperature(tcType, uv * 1e-3, t)) return uv > 0 ? 1e12 : -1e12;
    return tempInUnit(s, t);
}

double tempInternal(int nDmm, double volts) {
    // With a calibration constant of 0, 0 V reads 20 C and 0.01 V reads 25 C.
    return tempInUnit(measureState(nDmm), 500.0 * (volts + calTableOf(nDmm)->temp) + 20.0);
}

} // namespace tolcore
