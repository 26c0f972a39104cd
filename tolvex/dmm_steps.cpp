#include "dmm_steps.h"

#include "core/config.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "dmm_record.h"

#include <array>

namespace tvx {

namespace {

MeasurementSteps steps;

// The start-up self-test reads the internal input the input selector's setting 55 ('7') routes
// to the A/D, on the range in use; function-range 55 would be an RTD range on the 4-wire input,
// which is over range with open terminals and not there below the TVX880.
constexpr char kSelfTestInput = 55;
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
    // Each installer brings its own steps; the ones it leaves out stay as they are.
    auto take = [](auto& mine, auto theirs) {
        if (theirs) mine = theirs;
    };
    take(steps.reapplyFuncRange, s.reapplyFuncRange);
    take(steps.idleRange, s.idleRange);
    take(steps.selfCal, s.selfCal);
    take(steps.selectAperture, s.selectAperture);
    take(steps.selfTest, s.selfTest);
    take(steps.trimDacOff, s.trimDacOff);
    take(steps.coldJunction, s.coldJunction);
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
    tolcore::mcuSetInput(nDmm, kSelfTestInput);
    double v = 0.0;
    const int r = tolcore::takeReading(nDmm, v);
    // Selecting the range again restores its input and everything that came with it.
    tolcore::selectFuncRange(nDmm, tolcore::measureState(nDmm).funcRange);
    if (r != 0) return false;
    *value = v;
    return true;
}

void restoreIdleRange(int nDmm) {
    if (steps.idleRange) {
        steps.idleRange(nDmm);
        return;
    }
    // As DMMSetFunction(0) and DMMSetRange(3) would: the next session starts without a relative
    // reference or autorange left from this one.
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.relative = 0;
    s.reference = s.rangeReference = 0.0;
    s.autoRange = 0;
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
