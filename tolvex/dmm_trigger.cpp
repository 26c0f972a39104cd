// Triggered and buffered acquisition: the card takes a number of readings into its own buffer on a
// software, external, level or delayed trigger, paced by the read interval, and the host reads them
// back one by one through the same conversion as a single reading. While an acquisition owns the
// card, the single reading and aperture changes are refused (busy).
#include "core/card.h"
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/reading.h"
#include "dmm_further.h"
#include "dmm_interval.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <qvclock/clock.h>

using namespace tolcore;
using namespace tvx;

namespace {

constexpr std::uint32_t kTwoByteFormat = 0x40; // 16-bit A/D answers: more readings fit the buffer
constexpr double kMaxInterval = 167.77;        // 24 bits of 10 us
constexpr double kWaitSlack = 2.0;             // seconds beyond the acquisition's own length
constexpr long kMaxLongCount = 1000000;

int bufferSize(int nDmm) {
    return (cardAt(nDmm)->mcuConfig & kTwoByteFormat) ? 120 : 80;
}

// Cached in the host: readings the card reported stored so far.
int gStored[TVX_MAX_DMMS] = {};

void endAcquisition(int nDmm, bool forget) {
    FurtherState& f = furtherState(nDmm);
    f.trigState = kTrigIdle;
    measureState(nDmm).busy = 0;
    if (forget) {
        f.trigCount = 0;
        f.readIndex = 0;
        f.longRemaining = 0;
    }
}

int arm(int nDmm, std::uint8_t source, int count, int argument) {
    FurtherState& f = furtherState(nDmm);
    if (count < 1 || count > bufferSize(nDmm)) return kParamError;
    applyDeferredInterval(nDmm);
    const auto c = static_cast<std::uint8_t>(count);
    std::array<std::uint8_t, 3> hex{c, static_cast<std::uint8_t>(argument >> 8),
                                    static_cast<std::uint8_t>(argument)};
    const int rc = mcuSimple(nDmm, cmd::kArm, {&source, 1}, hex);
    if (rc != 0) return rc;
    f.trigState = source == 'S' || source == 'D' || source == 'B' ? kTrigRunning : kTrigArmed;
    f.trigCount = count;
    f.readIndex = 0;
    gStored[nDmm] = 0;
    measureState(nDmm).busy = 1;
    return kOk;
}

// The guard of the arming functions: a new acquisition may not start over a pending one.
int armGuard(int nDmm, int minType = 860) {
    if (int g = furtherGuard(nDmm, minType)) return g;
    return furtherState(nDmm).trigState != kTrigIdle ? kBusy : kOk;
}

int queryState(int nDmm) {
    int state = 0, stored = 0;
    if (int rc = mcuTriggerState(nDmm, state, stored)) return rc;
    FurtherState& f = furtherState(nDmm);
    if (f.trigState != kTrigIdle) f.trigState = state;
    gStored[nDmm] = stored;
    return kOk;
}

// Waits until reading `index` is in the buffer, bounded by the acquisition's own length.
int waitStored(int nDmm, int index) {
    const MeasureState& s = measureState(nDmm);
    const FurtherState& f = furtherState(nDmm);
    const double perReading = std::fmax(s.apertureSeconds, f.readInterval) + 0.001;
    const double limit = qvclock::Seconds() + perReading * (index + 1) + kWaitSlack;
    while (gStored[nDmm] <= index) {
        if (int rc = queryState(nDmm)) return rc;
        if (gStored[nDmm] > index) break;
        if (qvclock::Seconds() > limit) return kErrTrigger;
        qvclock::Delay(0.001);
    }
    return kOk;
}

// Reading `index` of the card's buffer through the reading conversion.
int bufferValue(int nDmm, int index, double& value) {
    const std::uint8_t i = static_cast<std::uint8_t>(index);
    const RawCounts raw = mcuSlowFormat(nDmm, cmd::kBufferReading, {}, {&i, 1});
    if (raw.status < 0) return raw.status;
    return convertCounts(nDmm, zeroCorrect(nDmm, raw), value);
}

int classify(double v) {
    return v > 1e10 ? kOverRangePos : v < -1e10 ? kOverRangeNeg : kOk;
}

// The next reading of the running acquisition.
int nextReading(int nDmm, double& value) {
    FurtherState& f = furtherState(nDmm);
    if (f.trigCount == 0 || f.readIndex >= f.trigCount) return kErrTrigger;
    if (gStored[nDmm] <= f.readIndex) {
        if (int rc = queryState(nDmm)) return rc;
        if (gStored[nDmm] <= f.readIndex) return kBusy;
    }
    if (int rc = bufferValue(nDmm, f.readIndex, value)) return rc;
    if (++f.readIndex == f.trigCount) endAcquisition(nDmm, false);
    return kOk;
}

int overRangeText(double v, const MeasureState& s, char* text, int status) {
    return status == kOverRangePos || status == kOverRangeNeg
               ? std::snprintf(text, 64, "%s%s", v > 0 ? "+OverRange " : "-OverRange ", s.unitString)
               : -1;
}

int setInterval(int nDmm, double seconds) {
    const auto units = static_cast<std::uint32_t>(std::lround(seconds * 1e5));
    const auto p = bytesOf<3>(units);
    const int rc = mcuSimple(nDmm, cmd::kReadInterval, {}, p);
    if (rc == 0) furtherState(nDmm).readInterval = seconds;
    return rc;
}

// Every aperture change re-applies the read interval: 121 when it no longer fits the aperture.
int reapplyInterval(int nDmm) {
    const double interval = furtherState(nDmm).readInterval;
    if (interval <= 0) return kOk;
    if (interval < measureState(nDmm).apertureSeconds) return kReadInterval;
    return reapplyOrDefer(nDmm, interval);
}

[[maybe_unused]] const bool hookInstalled = (installApertureHook(reapplyInterval), true);

} // namespace

int DMMTrigger(int nDmm, int count) {
    if (int g = armGuard(nDmm)) return g;
    return arm(nDmm, 'S', count, 0);
}

int DMMArmTrigger(int nDmm, int count) {
    if (int g = armGuard(nDmm)) return g;
    return arm(nDmm, 'E', count, 0);
}

int DMMArmAnalogTrigger(int nDmm, int mode, double level, int count) {
    if (int g = armGuard(nDmm)) return g;
    if (mode != 0 && mode != 1) return kParamError;
    const double fraction = level / measureState(nDmm).displayScale / 2.4;
    if (!(std::fabs(fraction) <= 1.0)) return kParamError;
    const auto code = static_cast<std::int16_t>(std::lround(fraction * 32767));
    return arm(nDmm, mode ? 'l' : 'L', count, static_cast<std::uint16_t>(code));
}

int DMMDelayedTrigger(int nDmm, double delaySeconds, int count) {
    if (int g = armGuard(nDmm)) return g;
    if (!(delaySeconds >= 0 && delaySeconds <= 65.535)) return kParamError;
    return arm(nDmm, 'D', count, static_cast<int>(std::lround(delaySeconds * 1000)));
}

int DMMReady(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    const FurtherState& f = furtherState(nDmm);
    if (f.trigState == kTrigIdle) return f.trigCount > 0 ? 1 : 0;
    if (int rc = queryState(nDmm)) return rc;
    return gStored[nDmm] >= f.trigCount ? 1 : 0;
}

int DMMReadBuffer(int nDmm, double* value) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!value) return kParamError;
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    *value = v;
    return classify(v);
}

int DMMReadBufferStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!text) return kParamError;
    text[0] = '\0';
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    const MeasureState& s = measureState(nDmm);
    const int status = classify(v);
    if (status != kOk) {
        overRangeText(v, s, text, status);
        return status;
    }
    char number[48];
    std::snprintf(number, sizeof number, s.formatString, v);
    return std::snprintf(text, 64, "%s %s", number, s.unitString);
}

int DMMDisArmTrigger(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    const int rc = mcuSimple(nDmm, cmd::kDisarm);
    endAcquisition(nDmm, true);
    return rc < 0 ? rc : kOk;
}

int DMMSetTrigRead(int nDmm, int source, int count, int polarity) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (source < 0 || source > 2 || count < 1 || count > bufferSize(nDmm)) return kParamError;
    if (int rc = DMMSetTrigPolarity(nDmm, polarity)) return rc;
    FurtherState& f = furtherState(nDmm);
    f.trigSource = source;
    f.trigPresetCount = count;
    f.trigBuffered = 0;
    return kOk;
}

int DMMSetBuffTrigRead(int nDmm, int source, int count, int polarity) {
    if (int rc = DMMSetTrigRead(nDmm, source, count, polarity)) return rc;
    furtherState(nDmm).trigBuffered = 1;
    return kOk;
}

int DMMReadMeasurement(int nDmm, double* value) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!value) return kParamError;
    FurtherState& f = furtherState(nDmm);
    if (f.trigState == kTrigIdle && (f.trigCount == 0 || f.readIndex >= f.trigCount)) {
        const int count = f.trigBuffered ? f.trigPresetCount : 1;
        const std::uint8_t source = f.trigSource == 0   ? 'S'
                                    : f.trigSource == 1 ? 'E'
                                                        : (f.trigPolarity ? 'l' : 'L');
        if (int rc = arm(nDmm, source, count, 0)) return rc;
    }
    if (int rc = waitStored(nDmm, f.readIndex)) return rc;
    return DMMReadBuffer(nDmm, value);
}

int DMMTriggerBurst(int nDmm, int bursts, int count, double intervalSeconds) {
    if (int g = armGuard(nDmm)) return g;
    if (bursts < 1 || count < 1 || bursts * static_cast<long>(count) > bufferSize(nDmm)) return kParamError;
    if (!(intervalSeconds >= 0 && intervalSeconds <= kMaxInterval)) return kParamError;
    if (int rc = setInterval(nDmm, intervalSeconds)) return rc;
    furtherState(nDmm).burstSize = count;
    return arm(nDmm, 'B', bursts * count, count);
}

int DMMBurstRead(int nDmm, int burst, double* values) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    const FurtherState& f = furtherState(nDmm);
    if (!values || f.burstSize < 1 || burst < 0 || (burst + 1) * f.burstSize > f.trigCount)
        return kParamError;
    const int first = burst * f.burstSize;
    if (int rc = waitStored(nDmm, first + f.burstSize - 1)) return rc;
    int status = kOk;
    for (int i = 0; i < f.burstSize; ++i) {
        if (int rc = bufferValue(nDmm, first + i, values[i])) return rc;
        if (status == kOk) status = classify(values[i]);
    }
    return status;
}

int DMMBurstBuffRead(int nDmm, int index, double* value) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    const FurtherState& f = furtherState(nDmm);
    if (!value || index < 0 || index >= f.trigCount) return kParamError;
    if (int rc = waitStored(nDmm, index)) return rc;
    double v = 0;
    if (int rc = bufferValue(nDmm, index, v)) return rc;
    *value = v;
    return classify(v);
}

int DMMGetTriggerInfo(int nDmm, int* state, int* count, int* stored) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!state || !count || !stored) return kParamError;
    int cardState = 0, cardStored = 0;
    if (int rc = mcuTriggerState(nDmm, cardState, cardStored)) return rc;
    *state = cardState;
    *count = furtherState(nDmm).trigCount;
    *stored = cardStored;
    return kOk;
}

int DMMSetSync(int nDmm, int mode, int line) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (mode < 0 || mode > 2 || line < 0 || line > 7) return kParamError;
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>('0' + mode),
                                        static_cast<std::uint8_t>('0' + line)};
    return mcuSimple(nDmm, cmd::kSync, p);
}

int DMMSetTrigPolarity(int nDmm, int polarity) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (polarity != 0 && polarity != 1) return kParamError;
    const std::uint8_t edge = polarity ? '-' : '+';
    const int rc = mcuSimple(nDmm, cmd::kTrigPolarity, {&edge, 1});
    if (rc == 0) furtherState(nDmm).trigPolarity = polarity;
    return rc;
}

int DMMSetReadInterval(int nDmm, double seconds) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (measureState(nDmm).function == 44) return kCapsActive;
    if (!(seconds >= 0 && seconds <= kMaxInterval)) return kParamError;
    if (seconds > 0 && seconds < measureState(nDmm).apertureSeconds) return kReadInterval;
    return setInterval(nDmm, seconds);
}

int DMMGetReadInterval(int nDmm, double* seconds) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!seconds) return kParamError;
    *seconds = furtherState(nDmm).readInterval;
    return kOk;
}

int DMMGetBufferSize(int nDmm, int* size) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!size) return kParamError;
    *size = bufferSize(nDmm);
    return kOk;
}

int DMMLongTrigger(int nDmm, int mode, int count, double intervalSeconds) {
    if (int g = armGuard(nDmm, 0)) return g;
    if ((mode != 0 && mode != 1) || count < 1 || count > kMaxLongCount) return kParamError;
    if (!(intervalSeconds >= 0 && intervalSeconds <= kMaxInterval)) return kParamError;
    if (int rc = setInterval(nDmm, intervalSeconds)) return rc;
    FurtherState& f = furtherState(nDmm);
    const int chunk = count < bufferSize(nDmm) ? count : bufferSize(nDmm);
    if (int rc = arm(nDmm, mode ? 'E' : 'S', chunk, 0)) return rc;
    f.longMode = mode;
    f.longRemaining = count;
    return kOk;
}

int DMMLongTrigRead(int nDmm, double* value) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!value) return kParamError;
    FurtherState& f = furtherState(nDmm);
    if (f.longRemaining <= 0) return kErrTrigger;
    if (f.readIndex >= f.trigCount) {
        // The buffer is used up: the acquisition goes on with the next part.
        const long chunk = f.longRemaining < bufferSize(nDmm) ? f.longRemaining : bufferSize(nDmm);
        if (int rc = arm(nDmm, 'S', static_cast<int>(chunk), 0)) return rc;
    }
    if (int rc = waitStored(nDmm, f.readIndex)) return rc;
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    if (--f.longRemaining == 0) endAcquisition(nDmm, true);
    *value = v;
    return classify(v);
}
