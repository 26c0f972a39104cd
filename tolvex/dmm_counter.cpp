// The counter on the AC input: period, frequency, pulse widths and duty cycle, its input range and
// comparator threshold, and the totalizer (shared code: core/further_counter).
#include "core/further_counter.h"
#include "core/further_mcu.h"
#include "dmm_further.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>

using namespace tolcore;
using namespace tvx;

namespace {

// The counter reads the AC volts or AC current input.
int counterGuard(int nDmm, int minType = 860) {
    // Types from 860 by default, and only while group 5 or 10 is selected; duty cycle passes 0 to
    // allow any type.
    return furtherGuard(nDmm, minType, {5, 10});
}

} // namespace

int DMMReadPeriod(int nDmm, double* seconds) {
    if (int g = counterGuard(nDmm)) return g;
    return counterPeriod(nDmm, seconds);
}

int DMMPeriodStr(int nDmm, char* text) {
    if (int g = counterGuard(nDmm)) return g;
    return counterPeriodText(nDmm, text);
}

int DMMReadFrequency(int nDmm, double* hertz) {
    if (int g = counterGuard(nDmm)) return g;
    return counterFrequency(nDmm, hertz);
}

int DMMFrequencyStr(int nDmm, char* text) {
    if (int g = counterGuard(nDmm)) return g;
    return counterFrequencyText(nDmm, text);
}

int DMMReadWidth(int nDmm, int polarity, double* seconds) {
    if (int g = counterGuard(nDmm)) return g;
    return counterWidth(nDmm, polarity, seconds);
}

int DMMWidthStr(int nDmm, int polarity, char* text) {
    if (int g = counterGuard(nDmm)) return g;
    return counterWidthText(nDmm, polarity, text);
}

int DMMPositiveWidth(int nDmm, double* seconds) {
    // Checks only the slot index, not initialisation, and returns the stored positiveWidth without
    // asking the card.
    if (!seconds || nDmm < 0 || nDmm >= TVX_MAX_DMMS) return kParamError;
    *seconds = furtherState(nDmm).positiveWidth;
    return kOk;
}

int DMMReadDutyCycle(int nDmm, double* percent) {
    if (int g = counterGuard(nDmm, 0)) return g;
    return counterDutyCycle(nDmm, percent);
}

int DMMDutyCycleStr(int nDmm, char* text) {
    if (int g = counterGuard(nDmm, 0)) return g;
    return counterDutyCycleText(nDmm, text);
}

int DMMSetCounterRng(int nDmm, int range) {
    // Needs type 860 but, unlike the readings, any function group.
    if (int g = furtherGuard(nDmm, 860)) return g;
    return counterSetRange(nDmm, range);
}

int DMMUnlockCounter(int nDmm) {
    // Only clears the lock flag; no initialisation check.
    if (nDmm < 0 || nDmm >= TVX_MAX_DMMS) return kParamError;
    furtherState(nDmm).counterLocked = 0;
    return kOk;
}

int DMMSetCompThreshold(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    // Written as a negated comparison so NaN is rejected too; the limit is ±32 V.
    if (!(std::fabs(volts) <= 32.0)) return kParamError;
    // Millivolts rounded half away from zero; e.g. -1.2345 V gives -1235, sent as the 16-bit
    // pattern 0xFB2D.
    const auto mv = static_cast<std::int16_t>(std::lround(volts * 1000.0));
    const auto p = bytesOf<2>(static_cast<std::uint16_t>(mv));
    const int rc = mcuSimple(nDmm, cmd::kThreshold, {}, p);
    // The threshold is cached only when the card accepted it.
    if (rc == 0) furtherState(nDmm).compThreshold = volts;
    return rc;
}

int DMMStartTotalizer(int nDmm, int mode) {
    // The totalizer needs type 860 but no particular function group.
    if (int g = furtherGuard(nDmm, 860)) return g;
    return totalizerStart(nDmm, mode);
}

int DMMReadTotalizer(int nDmm, unsigned* count) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    return totalizerRead(nDmm, count);
}

int DMMStopTotalizer(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    return totalizerStop(nDmm);
}
