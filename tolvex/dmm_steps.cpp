#include "dmm_steps.h"

namespace tvx {

namespace {

MeasurementSteps steps;

} // namespace

void installMeasurementSteps(const MeasurementSteps& s) { steps = s; }

void reapplyFuncRange(int nDmm) {
    if (steps.reapplyFuncRange) steps.reapplyFuncRange(nDmm);
}

int selfCalibrate(int nDmm, int samples) { return steps.selfCal ? steps.selfCal(nDmm, samples) : 0; }

int setInitAperture(int nDmm, int code) { return steps.selectAperture ? steps.selectAperture(nDmm, code) : 0; }

bool selfTestReading(int nDmm, double* value) { return steps.selfTest && steps.selfTest(nDmm, value) == 0; }

void restoreIdleRange(int nDmm) {
    if (steps.idleRange) steps.idleRange(nDmm);
}

void trimDacOff(int nDmm) {
    if (steps.trimDacOff) steps.trimDacOff(nDmm);
}

void recomputeColdJunction(int nDmm) {
    if (steps.coldJunction) steps.coldJunction(nDmm);
}

} // namespace tvx
