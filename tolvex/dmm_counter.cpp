// The counter on the AC input: period, frequency, pulse widths and duty cycle, its input range and
// comparator threshold, and the totalizer.
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/mcu.h"
#include "dmm_further.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>
#include <cstdio>

using namespace tolcore;
using namespace tvx;

namespace {

constexpr double kTick = 1e-7; // the counter's 10 MHz time base

int counterGuard(int nDmm, int minType = 860) {
    if (int g = furtherGuard(nDmm, minType, {5, 10})) return g;
    return furtherState(nDmm).counterLocked ? kCounterRanging : kOk;
}

// A time from the counter: ticks of the time base, corrected by the calibration's counter gain.
// No edge within the counter's window answers 0 ticks: still ranging.
int counterTime(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw, double& seconds) {
    std::uint32_t ticks = 0;
    if (int rc = mcuWord32(nDmm, command, ticks, raw)) return rc;
    if (ticks == 0) return kCounterRanging;
    seconds = ticks * kTick * tolcore::calTableOf(nDmm)->counter;
    return seconds > 0 ? kOk : kCounterRanging;
}

int width(int nDmm, int polarity, double& seconds) {
    const std::uint8_t edge = polarity ? '+' : '-';
    const int rc = counterTime(nDmm, cmd::kWidth, {&edge, 1}, seconds);
    if (rc == kOk && polarity) furtherState(nDmm).positiveWidth = seconds;
    return rc;
}

int timeText(double seconds, char* text) {
    if (seconds < 1e-3) return std::snprintf(text, 64, "%06.2f uS", seconds * 1e6);
    if (seconds < 1.0) return std::snprintf(text, 64, "%06.2f mS", seconds * 1e3);
    return std::snprintf(text, 64, "%06.2f S", seconds);
}

// A text export given no buffer: its guard's refusal, else 110.
int nullText(int guard) {
    return guard ? guard : kParamError;
}

} // namespace

int DMMReadPeriod(int nDmm, double* seconds) {
    if (int g = counterGuard(nDmm)) return g;
    if (!seconds) return kParamError;
    double t = 0;
    if (int rc = counterTime(nDmm, cmd::kPeriod, {}, t)) return rc;
    *seconds = t;
    return kOk;
}

int DMMPeriodStr(int nDmm, char* text) {
    if (!text) return nullText(counterGuard(nDmm));
    double t = 0;
    if (int rc = DMMReadPeriod(nDmm, &t)) return rc;
    return timeText(t, text);
}

int DMMReadFrequency(int nDmm, double* hertz) {
    if (int g = counterGuard(nDmm)) return g;
    if (!hertz) return kParamError;
    double t = 0;
    if (int rc = counterTime(nDmm, cmd::kPeriod, {}, t)) return rc;
    *hertz = 1.0 / t;
    return kOk;
}

int DMMFrequencyStr(int nDmm, char* text) {
    if (!text) return nullText(counterGuard(nDmm));
    double f = 0;
    if (int rc = DMMReadFrequency(nDmm, &f)) return rc;
    if (f < 1e3) return std::snprintf(text, 64, "%06.2f Hz", f);
    if (f < 1e6) return std::snprintf(text, 64, "%06.2f KHz", f * 1e-3);
    return std::snprintf(text, 64, "%06.2f MHz", f * 1e-6);
}

int DMMReadWidth(int nDmm, int polarity, double* seconds) {
    if (int g = counterGuard(nDmm)) return g;
    if (!seconds) return kParamError;
    if (polarity != 0 && polarity != 1) return kParamError;
    double t = 0;
    if (int rc = width(nDmm, polarity, t)) return rc;
    *seconds = t;
    return kOk;
}

int DMMWidthStr(int nDmm, int polarity, char* text) {
    if (!text) return nullText(counterGuard(nDmm));
    double t = 0;
    if (int rc = DMMReadWidth(nDmm, polarity, &t)) return rc;
    return timeText(t, text);
}

int DMMPositiveWidth(int nDmm, double* seconds) {
    if (!seconds || nDmm < 0 || nDmm >= TVX_MAX_DMMS) return kParamError;
    *seconds = furtherState(nDmm).positiveWidth;
    return kOk;
}

int DMMReadDutyCycle(int nDmm, double* percent) {
    if (int g = counterGuard(nDmm, 0)) return g;
    if (!percent) return kParamError;
    double high = 0, period = 0;
    if (int rc = width(nDmm, 1, high)) return rc;
    if (int rc = counterTime(nDmm, cmd::kPeriod, {}, period)) return rc;
    *percent = 100.0 * high / period;
    return kOk;
}

int DMMDutyCycleStr(int nDmm, char* text) {
    if (!text) return nullText(counterGuard(nDmm, 0));
    double d = 0;
    if (int rc = DMMReadDutyCycle(nDmm, &d)) return rc;
    return std::snprintf(text, 64, "%06.3f %%", d);
}

int DMMSetCounterRng(int nDmm, int range) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (range < 0 || range > 7) return kParamError;
    FurtherState& f = furtherState(nDmm);
    // Readings taken while the input range moves would be of neither range.
    f.counterLocked = 1;
    const int rc = mcuSetCounterRange(nDmm, range);
    if (rc == 0) f.counterLocked = 0;
    return rc;
}

int DMMUnlockCounter(int nDmm) {
    if (nDmm < 0 || nDmm >= TVX_MAX_DMMS) return kParamError;
    furtherState(nDmm).counterLocked = 0;
    return kOk;
}

int DMMSetCompThreshold(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    if (!(std::fabs(volts) <= 32.0)) return kParamError;
    const auto mv = static_cast<std::int16_t>(std::lround(volts * 1000.0));
    const auto p = bytesOf<2>(static_cast<std::uint16_t>(mv));
    const int rc = mcuSimple(nDmm, cmd::kThreshold, {}, p);
    if (rc == 0) furtherState(nDmm).compThreshold = volts;
    return rc;
}

int DMMStartTotalizer(int nDmm, int mode) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (mode != 0 && mode != 1) return kParamError;
    const std::uint8_t edge = static_cast<std::uint8_t>('0' + mode);
    const int rc = mcuSimple(nDmm, cmd::kTotalStart, {&edge, 1});
    if (rc == 0) furtherState(nDmm).totalizerOn = 1;
    return rc;
}

int DMMReadTotalizer(int nDmm, unsigned* count) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!count) return kParamError;
    std::uint32_t n = 0;
    if (int rc = mcuWord32(nDmm, cmd::kTotalRead, n)) return rc;
    *count = n;
    return kOk;
}

int DMMStopTotalizer(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    const int rc = mcuSimple(nDmm, cmd::kTotalStop);
    if (rc == 0) furtherState(nDmm).totalizerOn = 0;
    return rc;
}
