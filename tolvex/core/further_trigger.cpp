/*
 * Runs buffered acquisitions on the card. arm sends the count and a 16-bit argument with a trigger
 * source letter, then marks the slot running or armed and sets MeasureState::busy. queryState
 * pulls the card's trigger state and stored count into the slot's FurtherState. Readings are then
 * fetched by index through the family's convertAnswer, while readIndex walks up to trigCount.
 * endAcquisition returns the slot to idle and frees the card. With forget it also clears the
 * counters. Without forget, triggerReady keeps reporting a finished acquisition. A new arming is
 * refused while trigState is not idle, except in the long and triggered-measurement paths, which
 * re-arm after the buffer is read out.
 */
#include "further_trigger.h"

#include "card.h"
#include "config.h"
#include "family.h"
#include "further_mcu.h"
#include "further_state.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <qvclock/clock.h>

namespace tolcore {

namespace {

// This bit of the card's mcuConfig selects the 16-bit A/D format. In that format bufferSize
// returns 120 instead of 80.
constexpr std::uint32_t kTwoByteFormat = 0x40; // 16-bit A/D answers: more readings fit the buffer
// The interval is sent as 24 bits of 10 us units. 167.77 s is 16777000 units, just under 2^24.
constexpr double kMaxInterval = 167.77;        // 24 bits of 10 us
// This slack is added to waitStored's deadline beyond the per-reading time.
constexpr double kWaitSlack = 2.0;             // seconds beyond the acquisition's own length
// This is the upper limit on the total readings of one long acquisition.
constexpr long kMaxLongCount = 1000000;

const FurtherFamily& codes() {
    return furtherFamily();
}

// Without forget, trigCount and readIndex survive. nextReading then answers noReading, and
// triggerReady answers 1 for the finished acquisition.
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
    // The count must fit the card's buffer (80 or 120). That also keeps it within the single byte
    // it is sent as.
    if (count < 1 || count > bufferSize(nDmm)) return codes().sampleCount;
    // The family can send a setting the card still owes before arming. A null hook is skipped.
    if (codes().beforeArm) codes().beforeArm(nDmm);
    const auto c = static_cast<std::uint8_t>(count);
    // The argument goes high byte first. A 5 s delay, 5000 ms, is sent as 0x13, 0x88.
    std::array<std::uint8_t, 3> hex{c, static_cast<std::uint8_t>(argument >> 8),
                                    static_cast<std::uint8_t>(argument)};
    const int rc = mcuSimple(nDmm, cmd::kArm, {&source, 1}, hex);
    if (rc != 0) return rc;
    // Software, delayed and burst sources start at once, so they are marked running. External and
    // level sources wait for their event and are marked armed.
    f.trigState = source == 'S' || source == 'D' || source == 'B' ? kTrigRunning : kTrigArmed;
    f.trigCount = count;
    f.readIndex = 0;
    f.stored = 0;
    // Busy makes the plain reading refuse while the acquisition owns the card. It is cleared by
    // endAcquisition or by a registration change.
    measureState(nDmm).busy = 1;
    return 0;
}

// A new acquisition may not start over a pending one.
int idle(int nDmm) {
    // This check is on the host's record only and does not ask the card.
    return furtherState(nDmm).trigState != kTrigIdle ? codes().busy : 0;
}

int queryState(int nDmm) {
    int state = 0, stored = 0;
    if (int rc = mcuTriggerState(nDmm, state, stored)) return rc;
    FurtherState& f = furtherState(nDmm);
    // A slot the host has already ended stays idle even if the card still reports a state. The
    // stored count is always taken.
    if (f.trigState != kTrigIdle) f.trigState = state;
    f.stored = stored;
    return 0;
}

// Waits until reading `index` is in the buffer, bounded by the acquisition's own length.
int waitStored(int nDmm, int index) {
    FurtherState& f = furtherState(nDmm);
    // Each reading is allowed its conversion time or the read interval, whichever is longer, plus
    // 1 ms. With 20 ms conversions and no interval, waiting for index 9 allows 10 x 0.021 + 2 =
    // 2.21 s.
    const double perReading = std::fmax(codes().conversionSeconds(nDmm), f.readInterval) + 0.001;
    const double limit = qvclock::Seconds() + perReading * (index + 1) + kWaitSlack;
    // The card is polled every 1 ms until the reading is stored, the link fails, or the deadline
    // passes.
    while (f.stored <= index) {
        if (int rc = queryState(nDmm)) return rc;
        if (f.stored > index) break;
        if (qvclock::Seconds() > limit) return codes().triggerTimeout;
        qvclock::Delay(0.001);
    }
    return 0;
}

// Reading `index` of the card's buffer through the family's conversion.
int bufferValue(int nDmm, int index, double& value) {
    // The index is sent as one byte, which holds any index within the 120-reading buffer.
    const std::uint8_t i = static_cast<std::uint8_t>(index);
    const RawCounts raw = mcuSlowFormat(nDmm, cmd::kBufferReading, {}, {&i, 1});
    if (raw.status < 0) return raw.status;
    return codes().convertAnswer(nDmm, raw, value);
}

// Only values beyond +-1e10 count as over range. Exactly 1e10 is treated as in range.
int classify(double v) {
    return v > 1e10 ? codes().overRangePos : v < -1e10 ? codes().overRangeNeg : 0;
}

// The next reading of the running acquisition.
int nextReading(int nDmm, double& value) {
    FurtherState& f = furtherState(nDmm);
    // This answers noReading when nothing was asked for, or when every reading has been handed
    // out.
    if (f.trigCount == 0 || f.readIndex >= f.trigCount) return codes().noReading;
    if (f.stored <= f.readIndex) {
        if (int rc = queryState(nDmm)) return rc;
        // Unlike waitStored, this does not block. A reading not yet stored answers busy, and the
        // caller may retry.
        if (f.stored <= f.readIndex) return codes().busy;
    }
    if (int rc = bufferValue(nDmm, f.readIndex, value)) return rc;
    // After the last reading the card is freed but the counters are kept. The next call answers
    // noReading until a new arming.
    if (++f.readIndex == f.trigCount) endAcquisition(nDmm, false);
    return 0;
}

int setInterval(int nDmm, double seconds) {
    // Seconds become 10 us units, so 0.5 s is 50000, sent as 3 bytes. The slot records the
    // interval only when the card accepts it.
    const auto units = static_cast<std::uint32_t>(std::lround(seconds * 1e5));
    const auto p = bytesOf<3>(units);
    const int rc = mcuSimple(nDmm, cmd::kReadInterval, {}, p);
    if (rc == 0) furtherState(nDmm).readInterval = seconds;
    return rc;
}

bool intervalInRange(double seconds) {
    return seconds >= 0 && seconds <= kMaxInterval;
}

} // namespace

int bufferSize(int nDmm) {
    // cardAt must return a card here, because it is dereferenced without a check.
    return (cardAt(nDmm)->mcuConfig & kTwoByteFormat) ? 120 : 80;
}

int triggerSoftware(int nDmm, int count) {
    if (int b = idle(nDmm)) return b;
    return arm(nDmm, 'S', count, 0);
}

int triggerExternal(int nDmm, int count) {
    if (int b = idle(nDmm)) return b;
    return arm(nDmm, 'E', count, 0);
}

int triggerLevel(int nDmm, int falling, double level, int count) {
    if (int b = idle(nDmm)) return b;
    if (falling != 0 && falling != 1) return codes().paramError;
    // The level is taken as a fraction of 2.4 display units scaled by displayScale. With a scale
    // of 1, 1.2 is 0.5, which gives code 16384.
    const double fraction = level / measureState(nDmm).displayScale / 2.4;
    if (!(std::fabs(fraction) <= 1.0)) return codes().paramError;
    // The signed code is passed as its 16-bit pattern, so -16384 travels as 49152.
    const auto code = static_cast<std::int16_t>(std::lround(fraction * 32767));
    return arm(nDmm, falling ? 'l' : 'L', count, static_cast<std::uint16_t>(code));
}

int triggerDelayed(int nDmm, double delaySeconds, int count) {
    if (int b = idle(nDmm)) return b;
    // The delay is sent in milliseconds as 16 bits, so 65.535 s is the most it can hold.
    if (!(delaySeconds >= 0 && delaySeconds <= 65.535)) return codes().paramError;
    return arm(nDmm, 'D', count, static_cast<int>(std::lround(delaySeconds * 1000)));
}

int triggerBurst(int nDmm, int bursts, int count, double intervalSeconds) {
    if (int b = idle(nDmm)) return b;
    // The product is taken in long before comparing with the buffer. For example, 4 bursts of 30
    // fit only the 120-reading format.
    if (bursts < 1 || count < 1 || bursts * static_cast<long>(count) > bufferSize(nDmm))
        return codes().samplingParam;
    if (!intervalInRange(intervalSeconds)) return codes().samplingParam;
    if (int rc = setInterval(nDmm, intervalSeconds)) return rc;
    // burstSize is stored before arming, and burstRead and burstReading depend on it. It is also
    // kept if arming then fails.
    furtherState(nDmm).burstSize = count;
    return arm(nDmm, 'B', bursts * count, count);
}

int triggerLong(int nDmm, int mode, int count, double intervalSeconds) {
    if (int b = idle(nDmm)) return b;
    if ((mode != 0 && mode != 1) || count < 1 || count > kMaxLongCount) return codes().paramError;
    if (!intervalInRange(intervalSeconds)) return codes().samplingParam;
    if (int rc = setInterval(nDmm, intervalSeconds)) return rc;
    FurtherState& f = furtherState(nDmm);
    // The first chunk is the smaller of the count and the buffer. For 300 readings with an
    // 80-reading buffer, 80 are armed while longRemaining starts at 300.
    const int chunk = count < bufferSize(nDmm) ? count : bufferSize(nDmm);
    if (int rc = arm(nDmm, mode ? 'E' : 'S', chunk, 0)) return rc;
    f.longMode = mode;
    f.longRemaining = count;
    return 0;
}

int triggerReady(int nDmm) {
    const FurtherState& f = furtherState(nDmm);
    // An idle slot answers 1 if it finished an acquisition whose counters are still kept, and 0 if
    // nothing was asked for.
    if (f.trigState == kTrigIdle) return f.trigCount > 0 ? 1 : 0;
    if (int rc = queryState(nDmm)) return rc;
    return f.stored >= f.trigCount ? 1 : 0;
}

int bufferRead(int nDmm, double* value) {
    if (!value) return codes().paramError;
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    *value = v;
    return classify(v);
}

int bufferReadText(int nDmm, char* text) {
    if (!text) return codes().paramError;
    // The text is emptied first, so a failed reading leaves an empty string.
    text[0] = '\0';
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    const MeasureState& s = measureState(nDmm);
    // Over range prints a signed marker with the unit, and returns the over-range code instead of
    // a character count.
    if (std::fabs(v) > 1e10) {
        std::snprintf(text, 64, "%s%s", v > 0 ? "+OverRange " : "-OverRange ", s.unitString);
        return classify(v);
    }
    char number[48];
    std::snprintf(number, sizeof number, s.formatString, v);
    return std::snprintf(text, 64, "%s %s", number, s.unitString);
}

int burstRead(int nDmm, int burst, double* values) {
    const FurtherState& f = furtherState(nDmm);
    // values must hold burstSize entries, and the burst must lie wholly within the readings asked
    // for.
    if (!values || f.burstSize < 1 || burst < 0 || (burst + 1) * f.burstSize > f.trigCount)
        return codes().paramError;
    const int first = burst * f.burstSize;
    // This waits only for the burst's last reading. Readings arrive in order, so the earlier ones
    // are stored too.
    if (int rc = waitStored(nDmm, first + f.burstSize - 1)) return rc;
    int status = 0;
    for (int i = 0; i < f.burstSize; ++i) {
        if (int rc = bufferValue(nDmm, first + i, values[i])) return rc;
        // The first over-range code is kept, but every value of the burst is still filled in. A
        // conversion failure stops early and leaves the rest unwritten.
        if (status == 0) status = classify(values[i]);
    }
    return status;
}

int burstReading(int nDmm, int index, double* value) {
    const FurtherState& f = furtherState(nDmm);
    if (!value || index < 0 || index >= f.trigCount) return codes().paramError;
    if (int rc = waitStored(nDmm, index)) return rc;
    double v = 0;
    if (int rc = bufferValue(nDmm, index, v)) return rc;
    *value = v;
    return classify(v);
}

int longTriggerRead(int nDmm, double* value) {
    if (!value) return codes().paramError;
    FurtherState& f = furtherState(nDmm);
    // noReading is the answer once no long acquisition is pending, or once its count has been
    // handed out.
    if (f.longRemaining <= 0) return codes().noReading;
    if (f.readIndex >= f.trigCount) {
        // The buffer is used up: the acquisition goes on with the next part.
        const long chunk = f.longRemaining < bufferSize(nDmm) ? f.longRemaining : bufferSize(nDmm);
        if (int rc = arm(nDmm, 'S', static_cast<int>(chunk), 0)) return rc;
    }
    if (int rc = waitStored(nDmm, f.readIndex)) return rc;
    double v = 0;
    if (int rc = nextReading(nDmm, v)) return rc;
    // Only after the last reading of the whole count are the counters cleared. Between chunks,
    // nextReading leaves the slot idle but keeps readIndex at trigCount, which triggers the next
    // re-arm.
    if (--f.longRemaining == 0) endAcquisition(nDmm, true);
    *value = v;
    return classify(v);
}

int triggerDisarm(int nDmm) {
    const int rc = mcuSimple(nDmm, cmd::kDisarm);
    // The host's side is ended whatever the card answers, so the slot never stays busy after a
    // disarm.
    endAcquisition(nDmm, true);
    // An MCU failure is reported as the family's disarmFailed code when that code is nonzero.
    // Otherwise the card's own code is passed on.
    if (rc == family().codes.mcuFail && codes().disarmFailed) return codes().disarmFailed;
    return rc;
}

int triggerSetup(int nDmm, int source, int count, int polarity, bool buffered) {
    if (source < 0 || source > 2) return codes().paramError;
    if (count < 1 || count > bufferSize(nDmm)) return codes().sampleCount;
    // The polarity is sent to the card first. If the card refuses it, none of the setup is stored.
    if (int rc = triggerSetPolarity(nDmm, polarity)) return rc;
    FurtherState& f = furtherState(nDmm);
    f.trigSource = source;
    f.trigPresetCount = count;
    f.trigBuffered = buffered ? 1 : 0;
    return 0;
}

int triggerMeasurement(int nDmm, double* value) {
    if (!value) return codes().paramError;
    FurtherState& f = furtherState(nDmm);
    // This arms only when nothing is pending and nothing is left to read. Otherwise it keeps
    // handing out the readings of the current acquisition.
    if (f.trigState == kTrigIdle && (f.trigCount == 0 || f.readIndex >= f.trigCount)) {
        const int count = f.trigBuffered ? f.trigPresetCount : 1;
        const std::uint8_t source = f.trigSource == 0   ? 'S'
                                    : f.trigSource == 1 ? 'E'
                                                        : (f.trigPolarity ? 'l' : 'L');
        if (int rc = arm(nDmm, source, count, 0)) return rc;
    }
    // This blocks, bounded by waitStored's deadline, so bufferRead's busy answer does not occur
    // here.
    if (int rc = waitStored(nDmm, f.readIndex)) return rc;
    return bufferRead(nDmm, value);
}

int triggerInfo(int nDmm, int* state, int* count, int* stored) {
    if (!state || !count || !stored) return codes().paramError;
    int cardState = 0, cardStored = 0;
    // The card's state and stored count are returned as reported, without updating the slot's
    // FurtherState.
    if (int rc = mcuTriggerState(nDmm, cardState, cardStored)) return rc;
    *state = cardState;
    *count = furtherState(nDmm).trigCount;
    *stored = cardStored;
    return 0;
}

int triggerSetSync(int nDmm, int mode, int line) {
    if (mode < 0 || mode > 2 || line < 0 || line > 7) return codes().paramError;
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>('0' + mode),
                                        static_cast<std::uint8_t>('0' + line)};
    return mcuSimple(nDmm, cmd::kSync, p);
}

int triggerSetPolarity(int nDmm, int polarity) {
    if (polarity != 0 && polarity != 1) return codes().paramError;
    const std::uint8_t edge = polarity ? '-' : '+';
    const int rc = mcuSimple(nDmm, cmd::kTrigPolarity, {&edge, 1});
    if (rc == 0) furtherState(nDmm).trigPolarity = polarity;
    return rc;
}

int readIntervalSet(int nDmm, double seconds) {
    if (!intervalInRange(seconds)) return codes().samplingParam;
    // An interval of 0 means no pacing. A nonzero interval shorter than one conversion at the
    // present setting is refused.
    if (seconds > 0 && seconds < codes().conversionSeconds(nDmm)) return codes().readInterval;
    return setInterval(nDmm, seconds);
}

int readIntervalGet(int nDmm, double* seconds) {
    if (!seconds) return codes().paramError;
    *seconds = furtherState(nDmm).readInterval;
    return 0;
}

} // namespace tolcore
