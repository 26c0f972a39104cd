// The steps of the session calls that belong to the configuration, reading and temperature code:
// re-applying the function-range after a record is loaded, self-calibration, the aperture and the
// self-test reading of start-up, the idle range and trim DAC at shutdown, the cold-junction value.
#pragma once

namespace tvx {

// Re-applies the current function-range so it takes its constants from the loaded table.
void reapplyFuncRange(int nDmm);
// Self-calibration with `samples` readings per zero value: 0, 123 or a link error.
int selfCalibrate(int nDmm, int samples);
// Selects an aperture code: 0 or an error.
int setInitAperture(int nDmm, int code);
// The start-up self-test: one reading on the internal input, the previous range restored.
// True with the reading in *value when it was taken.
bool selfTestReading(int nDmm, double* value);
// Function 0, range 3: the range a slot rests in; relative mode and autorange off.
void restoreIdleRange(int nDmm);
// Switches the trim DAC off.
void trimDacOff(int nDmm);
// Recomputes the cold-junction EMF of the slot's thermocouple type from its cjTemp.
void recomputeColdJunction(int nDmm);

// Code that brings its own versions of these steps installs them here (the members it sets; the
// others stay); without them the steps call the selections directly. The trim DAC and the
// thermocouple tables come with the temperature and source functions, which install them here;
// without them the trim DAC is left alone and only the type K cold-junction EMF is computed.
struct MeasurementSteps {
    int (*reapplyFuncRange)(int nDmm) = nullptr;
    int (*idleRange)(int nDmm) = nullptr;
    int (*selfCal)(int nDmm, int samples) = nullptr;
    int (*selectAperture)(int nDmm, int code) = nullptr;
    int (*selfTest)(int nDmm, double* value) = nullptr;
    void (*trimDacOff)(int nDmm) = nullptr;
    void (*coldJunction)(int nDmm) = nullptr;
};
void installMeasurementSteps(const MeasurementSteps& steps);

} // namespace tvx
