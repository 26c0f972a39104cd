// The temperature family shared by both drivers: units, thermocouple letter and cold junction, the
// external cold-junction sensor, and the conversions of a thermocouple EMF and of the internal
// sensor's voltage into degrees. The thermocouple letter and the cold-junction temperature live in
// each family's session record and are passed in; the codes are the family's (further_state.h).
#pragma once

namespace tolcore {

struct MeasureState;

// Degrees C in the slot's unit, as a temperature and as a difference of two.
double tempInUnit(const MeasureState& s, double celsius);
double tempDeltaInUnit(const MeasureState& s, double celsius);

// Recomputes the cold-junction EMF (MeasureState::cjVolts) for the letter and temperature; false
// when the letter is not one of the eight thermocouple types.
bool tempColdJunction(int nDmm, int tcType, double cjTemp);

// The thermocouple letter: a code outside 'B'..'T' is refused; a letter inside that is not one of
// the types is stored and then refused (wrongThermocouple).
int tempSetTCType(int nDmm, int letter, int& tcType, double cjTemp);
// The cold-junction temperature in the slot's unit: -10..60 degrees C (tempLow, tempHigh).
int tempSetCJTemp(int nDmm, double temperature, int tcType, double& cjTemp);
// The external sensor's line: T = (v - offset) / slope + tempOffset.
int tempSetSensorParams(int nDmm, double offset, double slope, double tempOffset);
// The cold junction from the sensor's voltage v (read on the family's 2.4 V DC path), stored as by
// tempSetCJTemp and handed out in the slot's unit.
int tempFromSensor(int nDmm, double v, int tcType, double& cjTemp, double* temperature);

// A thermocouple reading: microvolts at the terminals plus the cold junction's EMF, in the slot's
// unit (+-1e12 when the EMF is outside the type's table).
double tempThermocouple(int nDmm, int tcType, double microvolts);
// The internal sensor: T = 500 x (v + t) + 20 degrees C, t the calibration's "temp" constant.
double tempInternal(int nDmm, double volts);

} // namespace tolcore
