/*
 * Implements furtherGuard and, during static initialisation, hands the shared further-function
 * code this family's status codes and three callbacks through installFurtherFamily. The
 * registration runs once, when the unused constant `installed` is initialised, so it is in place
 * before any export here can run. Of the callbacks, convertAnswer zero-corrects raw counts before
 * converting them, conversionSeconds reports the slot's current aperture, and
 * applyDeferredInterval runs before arming.
 */
#include "dmm_further.h"

#include "core/card.h"
#include "core/config.h"
#include "core/reading.h"
#include "dmm_interval.h"
#include "dmm_record.h"
#include "tvx_codes.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tvx {

int furtherGuard(int nDmm, int minType, std::initializer_list<int> groups) {
    // The type check comes first; an empty group list then accepts any function.
    if (int g = dmmGuard(nDmm, minType)) return g;
    if (groups.size() == 0) return kOk;
    const int function = tolcore::measureState(nDmm).function;
    // E.g. groups {5, 10} with function 44 selected gives kNotAvailable.
    return std::find(groups.begin(), groups.end(), function) != groups.end() ? kOk : kNotAvailable;
}

namespace {

int convertAnswer(int nDmm, tolcore::RawCounts raw, double& value) {
    // Raw counts are zero-corrected before conversion.
    return tolcore::convertCounts(nDmm, tolcore::zeroCorrect(nDmm, raw), value);
}

double conversionSeconds(int nDmm) {
    return tolcore::measureState(nDmm).apertureSeconds;
}

// Several cases share a code: noReading and triggerTimeout both map to kErrTrigger, sampleCount
// and samplingParam to kParamError, and disarmFailed is 0.
[[maybe_unused]] const bool installed =
    (tolcore::installFurtherFamily({.paramError = kParamError,
                                    .counterRanging = kCounterRanging,
                                    .busy = kBusy,
                                    .noReading = kErrTrigger,
                                    .triggerTimeout = kErrTrigger,
                                    .sampleCount = kParamError,
                                    .samplingParam = kParamError,
                                    .disarmFailed = 0,
                                    .overRangePos = kOverRangePos,
                                    .overRangeNeg = kOverRangeNeg,
                                    .readInterval = kReadInterval,
                                    .tempLow = kTempLow,
                                    .tempHigh = kTempHigh,
                                    .wrongThermocouple = kWrongThermocouple,
                                    .convertAnswer = convertAnswer,
                                    .conversionSeconds = conversionSeconds,
                                    .beforeArm = applyDeferredInterval}),
     true);

} // namespace

} // namespace tvx
