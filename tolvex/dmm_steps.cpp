#include "dmm_steps.h"

#include "core/config.h"
#include "core/reading.h"
#include "dmm_record.h"

#include <array>

namespace tvx {

namespace {

MeasurementSteps steps;

// The start-up self-test reads the internal input of setting 55.
constexpr int kSelfTestCode = 55;
constexpr int kIdleCode = 3; // function 0 (DC volts), range 3

// Type K thermocouple EMF in microvolts over the cold-junction range, coefficients of T^0..T^5.
constexpr std::array<double, 6> kTypeK{0.0, 39.845, -0.023, 1.528e-3, -1.67e-5, 3e-9};

double polynomial(const std::array<double, 6>& c, double t) {
    double sum = 0.0;
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        sum = sum * t + *it;
    return sum;
}

} // namespace

void installMeasurementSteps(const MeasurementSteps& s) {
    steps = s;
}

void reapplyFuncRange(int nDmm) {
    if (steps.reapplyFuncRange)
        steps.reapplyFuncRange(nDmm);
    else
        tolcore::selectFuncRange(nDmm, tolcore::measureState(nDmm).funcRange);
}

int selfCalibrate(int nDmm, int samples) {
    return steps.selfCal ? steps.selfCal(nDmm, samples) : tolcore::selfCal(nDmm, samples);
}

int setInitAperture(int nDmm, int code) {
    return steps.selectAperture ? steps.selectAperture(nDmm, code) : tolcore::selectAperture(nDmm, code);
}

bool selfTestReading(int nDmm, double* value) {
    if (steps.selfTest) return steps.selfTest(nDmm, value) == 0;
    const int previous = tolcore::measureState(nDmm).funcRange;
    tolcore::selectFuncRange(nDmm, kSelfTestCode);
    double v = 0.0;
    const int r = tolcore::takeReading(nDmm, v);
    tolcore::selectFuncRange(nDmm, previous);
    if (r != 0) return false;
    *value = v;
    return true;
}

void restoreIdleRange(int nDmm) {
    if (steps.idleRange)
        steps.idleRange(nDmm);
    else
        tolcore::selectFuncRange(nDmm, kIdleCode);
}

void trimDacOff(int nDmm) {
    if (steps.trimDacOff) steps.trimDacOff(nDmm);
}

void recomputeColdJunction(int nDmm) {
    if (steps.coldJunction) return steps.coldJunction(nDmm);
    const DmmRecord* rec = recordAt(nDmm);
    if (rec && rec->tcType == 'K') tolcore::measureState(nDmm).cjVolts = polynomial(kTypeK, rec->cjTemp);
}

} // namespace tvx
