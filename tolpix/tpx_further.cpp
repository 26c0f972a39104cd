// The guard of the further functions and this family's side of the shared code
// (core/further_state.h): its codes, its conversion of a buffered reading and its conversion time.
#include "tpx_further.h"

#include "core/card.h"
#include "core/config.h"
#include "core/further_state.h"
#include "tpx_codes.h"
#include "tpx_reading.h"
#include "tpx_record.h"

namespace tpx {

namespace {

// Group base codes that the guard compares with the slot's selected function; they match the group
// fields of the range table.
constexpr int kAcVolts = 4;
constexpr int kAcCurrent = 12;
constexpr int kRtd = 43;
constexpr int kInductance = 57;
constexpr int kAcCaps = 67;

// The shared further-function code uses this as the time of one conversion at the slot's A/D rate.
// A rate of 10 gives 0.1 s, and a rate of zero or below falls back to 0.1 s rather than dividing
// by zero.
double conversionSeconds(int nDmm) {
    const int rate = tolcore::measureState(nDmm).rateValue;
    return rate > 0 ? 1.0 / rate : 0.1;
}

// Hands this family's codes and its two callbacks to the shared code during static initialisation.
// busy and triggerTimeout share kErrTrigger, and samplingParam and readInterval share
// kErrSampling. No beforeArm hook is given.
[[maybe_unused]] const bool installed =
    (tolcore::installFurtherFamily({.paramError = kErrParameter,
                                    .counterRanging = kErrCounterRanging,
                                    .busy = kErrTrigger,
                                    .noReading = kErrInactive,
                                    .triggerTimeout = kErrTrigger,
                                    .sampleCount = kErrSampleCount,
                                    .samplingParam = kErrSampling,
                                    .disarmFailed = kErrDisarm,
                                    .overRangePos = kErrOverRangePos,
                                    .overRangeNeg = kErrOverRangeNeg,
                                    .readInterval = kErrSampling,
                                    .tempLow = kErrTempLow,
                                    .tempHigh = kErrTempHigh,
                                    .wrongThermocouple = kErrThermocouple,
                                    .convertAnswer = convertAnswer,
                                    .conversionSeconds = conversionSeconds,
                                    .beforeArm = nullptr}),
     true);

} // namespace

// dmmGuard runs first, so an uninitialised slot gets its code before any type or selection check.
// A missing card makes above810 and is830 false, which refuses the type-bound needs. Session,
// Inductance, AcCaps and Rtd depend only on the selected group.
int furtherGuard(int nDmm, Needs needs) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    const tolcore::Card* card = tolcore::cardAt(nDmm);
    const bool above810 = card && card->dmmType > 810;
    const bool is830 = card && card->dmmType == 830;
    const int group = tolcore::measureState(nDmm).function;
    switch (needs) {
    case Needs::Session:
        return kOk;
    case Needs::Counter:
        // Both conditions must hold: a type 820 on group 4 passes, while the same card on group 0
        // gets kErrWrongFunction.
        return above810 && (group == kAcVolts || group == kAcCurrent) ? kOk : kErrWrongFunction;
    case Needs::CounterCard:
    case Needs::AcFigures:
    case Needs::Temperature:
    case Needs::Above810:
        return above810 ? kOk : kErrWrongFunction;
    case Needs::Type830:
        return is830 ? kOk : kErrWrongFunction;
    case Needs::Inductance:
        return group == kInductance ? kOk : kErrWrongFunction;
    case Needs::AcCaps:
        return group == kAcCaps ? kOk : kErrWrongFunction;
    case Needs::Rtd:
        return group == kRtd ? kOk : kErrWrongFunction;
    }
    // Reached only by a Needs value outside the listed enumerators.
    return kErrWrongFunction;
}

} // namespace tpx
