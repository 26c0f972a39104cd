/*
 * Counter and totalizer readings come from the MCU as 32-bit tick or count words through
 * mcuWord32. Times are ticks of 100 ns scaled by the calibration table's counter gain. Each figure
 * is read into a local first and copied out only on success. furtherState holds a counter lock
 * that is set while a range change is in progress; every reading checks it first. The text
 * variants format the same figures into a 64-byte buffer with a unit suffix, and the totalizer
 * calls record in furtherState whether counting is on.
 */
#include "further_counter.h"

#include "config.h"
#include "further_mcu.h"
#include "further_state.h"
#include "mcu.h"

#include <cstdio>

namespace tolcore {

namespace {

// One tick is 1e-7 s, so 12345 ticks at gain 1.0 give 1.2345e-3 s.
constexpr double kTick = 1e-7; // the counter's 10 MHz time base

const FurtherFamily& codes() {
    return furtherFamily();
}

// A time from the counter: ticks of the time base, corrected by the calibration's counter gain.
// No edge within the counter's window answers 0 ticks: still ranging.
int counterTime(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw, double& seconds) {
    std::uint32_t ticks = 0;
    if (int rc = mcuWord32(nDmm, command, ticks, raw)) return rc;
    // Zero ticks means no edge was seen, which is reported as ranging, not as a zero time.
    if (ticks == 0) return codes().counterRanging;
    seconds = ticks * kTick * calTableOf(nDmm)->counter;
    // A non-positive result, for example from a zero or negative gain, is also reported as
    // ranging, so callers may divide by the time.
    return seconds > 0 ? 0 : codes().counterRanging;
}

int width(int nDmm, int polarity, double& seconds) {
    const std::uint8_t edge = polarity ? '+' : '-';
    const int rc = counterTime(nDmm, cmd::kWidth, {&edge, 1}, seconds);
    // Only a positive-polarity width is remembered in furtherState; a negative width is returned
    // but not stored.
    if (rc == 0 && polarity) furtherState(nDmm).positiveWidth = seconds;
    return rc;
}

int timeText(double seconds, char* text) {
    // Chooses the unit by size: 0.0005 s gives "500.00 uS" and 0.0012 s gives "001.20 mS"; the
    // return is snprintf's length, and the caller's buffer must hold 64 bytes.
    if (seconds < 1e-3) return std::snprintf(text, 64, "%06.2f uS", seconds * 1e6);
    if (seconds < 1.0) return std::snprintf(text, 64, "%06.2f mS", seconds * 1e3);
    return std::snprintf(text, 64, "%06.2f S", seconds);
}

// A figure read into a local and handed out only when it was read.
template <class Read> int readInto(int nDmm, double* out, Read read) {
    // The lock is checked before the null pointer, so a locked counter reports ranging even for a
    // null output.
    if (int g = counterLockStatus(nDmm)) return g;
    if (!out) return codes().paramError;
    double v = 0;
    if (int rc = read(v)) return rc;
    *out = v;
    return 0;
}

} // namespace

int counterLockStatus(int nDmm) {
    return furtherState(nDmm).counterLocked ? codes().counterRanging : 0;
}

int counterPeriod(int nDmm, double* seconds) {
    return readInto(nDmm, seconds, [nDmm](double& t) { return counterTime(nDmm, cmd::kPeriod, {}, t); });
}

int counterFrequency(int nDmm, double* hertz) {
    return readInto(nDmm, hertz, [nDmm](double& f) {
        double t = 0;
        if (int rc = counterTime(nDmm, cmd::kPeriod, {}, t)) return rc;
        // t is always positive here because counterTime reports ranging otherwise.
        f = 1.0 / t;
        return 0;
    });
}

int counterWidth(int nDmm, int polarity, double* seconds) {
    if (polarity != 0 && polarity != 1) {
        // A bad polarity still reports the lock first, keeping the same order of checks as
        // readInto.
        if (int g = counterLockStatus(nDmm)) return g;
        return codes().paramError;
    }
    return readInto(nDmm, seconds, [nDmm, polarity](double& t) { return width(nDmm, polarity, t); });
}

int counterDutyCycle(int nDmm, double* percent) {
    return readInto(nDmm, percent, [nDmm](double& d) {
        double high = 0, period = 0;
        if (int rc = width(nDmm, 1, high)) return rc;
        if (int rc = counterTime(nDmm, cmd::kPeriod, {}, period)) return rc;
        // Two separate exchanges, width then period: a 2 ms high time over a 5 ms period gives 40
        // %.
        d = 100.0 * high / period;
        return 0;
    });
}

int counterPeriodText(int nDmm, char* text) {
    // A null buffer gives the lock status when locked, otherwise paramError.
    if (!text) return counterLockStatus(nDmm) ? counterLockStatus(nDmm) : codes().paramError;
    double t = 0;
    if (int rc = counterPeriod(nDmm, &t)) return rc;
    return timeText(t, text);
}

int counterFrequencyText(int nDmm, char* text) {
    if (!text) return counterLockStatus(nDmm) ? counterLockStatus(nDmm) : codes().paramError;
    double f = 0;
    if (int rc = counterFrequency(nDmm, &f)) return rc;
    if (f < 1e3) return std::snprintf(text, 64, "%06.2f Hz", f);
    // 1500 Hz gives "001.50 KHz"; from 1e6 Hz on the unit is MHz.
    if (f < 1e6) return std::snprintf(text, 64, "%06.2f KHz", f * 1e-3);
    return std::snprintf(text, 64, "%06.2f MHz", f * 1e-6);
}

int counterWidthText(int nDmm, int polarity, char* text) {
    if (!text) return counterLockStatus(nDmm) ? counterLockStatus(nDmm) : codes().paramError;
    double t = 0;
    if (int rc = counterWidth(nDmm, polarity, &t)) return rc;
    return timeText(t, text);
}

int counterDutyCycleText(int nDmm, char* text) {
    if (!text) return counterLockStatus(nDmm) ? counterLockStatus(nDmm) : codes().paramError;
    double d = 0;
    if (int rc = counterDutyCycle(nDmm, &d)) return rc;
    // 40 % gives "40.000 %".
    return std::snprintf(text, 64, "%06.3f %%", d);
}

int counterSetRange(int nDmm, int range) {
    if (range < 0 || range > 7) return codes().paramError;
    FurtherState& f = furtherState(nDmm);
    // Readings taken while the input range moves would be of neither range.
    f.counterLocked = 1;
    const int rc = mcuSetCounterRange(nDmm, range);
    // The lock is cleared only on success, so after a failed change every counter reading reports
    // ranging until a later range change succeeds.
    if (rc == 0) f.counterLocked = 0;
    return rc;
}

int totalizerStart(int nDmm, int mode) {
    if (mode != 0 && mode != 1) return codes().paramError;
    // Mode 0 sends '0' (rising edges) and mode 1 sends '1' (falling edges).
    const std::uint8_t edge = static_cast<std::uint8_t>('0' + mode);
    const int rc = mcuSimple(nDmm, cmd::kTotalStart, {&edge, 1});
    if (rc == 0) furtherState(nDmm).totalizerOn = 1;
    return rc;
}

int totalizerRead(int nDmm, unsigned* count) {
    if (!count) return codes().paramError;
    std::uint32_t n = 0;
    if (int rc = mcuWord32(nDmm, cmd::kTotalRead, n)) return rc;
    *count = n;
    return 0;
}

int totalizerStop(int nDmm) {
    const int rc = mcuSimple(nDmm, cmd::kTotalStop);
    if (rc == 0) furtherState(nDmm).totalizerOn = 0;
    return rc;
}

int totalizerDivider(int nDmm, int divider) {
    if (divider < 1 || divider > 0xFFFF) return codes().paramError;
    // Sent high byte first: a divider of 1000 goes out as 0x03, 0xE8.
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(divider >> 8),
                                        static_cast<std::uint8_t>(divider)};
    return mcuSimple(nDmm, cmd::kTotalDivider, {}, p);
}

} // namespace tolcore
