/*
 * The source and measurement set-up calls check their arguments, scale them to the integer units
 * the MCU expects, send them big-endian as hex parameters, and record each accepted setting in
 * furtherState only after the MCU accepted it. The AC source also switches the RMS converter speed
 * in measureState and resends the card's configuration word. The read-back calls (source
 * frequency, parallel resistance, Q) use mcuWord32 and scale the word into SI units.
 */
#include "further_sources.h"

#include "card.h"
#include "config.h"
#include "further_mcu.h"
#include "further_state.h"
#include "mcu.h"

#include <array>
#include <cmath>

namespace tolcore {

namespace {

constexpr double kDcSourceMax = 10.0;   // volts
constexpr double kDcCurrentMax = 0.012; // amperes
constexpr int kFastRmsFrom = 1500;      // hertz
constexpr double kOpenParallelR = 1e10; // ohms: no parallel resistance found

const FurtherFamily& codes() {
    return furtherFamily();
}

} // namespace

int sourceDcVolts(int nDmm, double volts) {
    // Written as a negated comparison so that NaN is also refused.
    if (!(std::fabs(volts) <= kDcSourceMax)) return codes().paramError;
    int rc = mcuSetSourceLevel(nDmm, volts);
    if (rc == 0) rc = mcuDcSource(nDmm, true);
    // Recorded only when both the level and the switch-on succeeded.
    if (rc == 0) furtherState(nDmm).dcSource = volts;
    return rc;
}

int sourceDcCurrent(int nDmm, double amperes) {
    if (!(std::fabs(amperes) <= kDcCurrentMax)) return codes().paramError;
    // Rounded to whole nanoamperes and sent as a 32-bit two's complement value: -1 mA gives
    // -1000000, sent as 0xFFF0BDC0.
    const auto na = static_cast<std::int32_t>(std::lround(amperes * 1e9));
    const auto p = bytesOf<4>(static_cast<std::uint32_t>(na));
    const int rc = mcuSimple(nDmm, cmd::kDcCurrentSource, {}, p);
    if (rc == 0) furtherState(nDmm).dcCurrent = amperes;
    return rc;
}

int sourceAcVolts(int nDmm, double volts, double maxVolts, double hertz) {
    if (!(volts >= 0 && volts <= maxVolts) || !(hertz >= 1 && hertz <= 65535)) return codes().paramError;
    const auto mv = static_cast<std::uint16_t>(std::lround(volts * 1000));
    const auto hz = static_cast<std::uint16_t>(std::lround(hertz));
    // 2.5 V at 1000 Hz goes out as 0x09, 0xC4, 0x03, 0xE8.
    const std::array<std::uint8_t, 4> p{static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv),
                                        static_cast<std::uint8_t>(hz >> 8), static_cast<std::uint8_t>(hz)};
    int rc = mcuSimple(nDmm, cmd::kAcSource, {}, p);
    if (rc != 0) return rc;
    FurtherState& f = furtherState(nDmm);
    f.acSource = volts;
    f.acFrequency = hz;
    // The RMS converter's slow filter cannot follow the higher source frequencies.
    measureState(nDmm).fastRms = hz >= kFastRmsFrom;
    // The configuration word is resent after fastRms changes; a positive result from this call is
    // reported as 0 and only negative errors reach the caller.
    rc = installConfigWord(nDmm, cardAt(nDmm)->mcuConfig);
    return rc < 0 ? rc : 0;
}

int sourceFrequency(int nDmm, std::uint8_t command, double* hertz) {
    if (!hertz) return codes().paramError;
    std::uint32_t mhz = 0;
    if (int rc = mcuWord32(nDmm, command, mhz)) return rc;
    *hertz = mhz * 1e-3;
    return 0;
}

int sourceSetMode(int nDmm, int mode) {
    if (mode != 'V' && mode != 'C') return codes().paramError;
    // Only stored; no exchange with the MCU happens here.
    furtherState(nDmm).sourceMode = mode;
    return 0;
}

int capsAveraging(int nDmm, int average, int samples) {
    if (average < 1 || average > 255 || samples < 1 || samples > 255) return codes().paramError;
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(average),
                                        static_cast<std::uint8_t>(samples)};
    const int rc = mcuSimple(nDmm, cmd::kCapsAverage, {}, p);
    if (rc == 0) {
        furtherState(nDmm).capsAverage = average;
        furtherState(nDmm).capsSamples = samples;
    }
    return rc;
}

int capsTestLevel(int nDmm, double volts) {
    // NaN is refused explicitly, because fmax would turn it into 0.1 and the clamp would hide it.
    if (std::isnan(volts)) return codes().paramError;
    const double level = std::fmin(std::fmax(volts, 0.1), 5.0);
    // The level is clamped first: 7 V becomes 5.0 V and is sent as 50, and 0.04 V becomes 0.1 V
    // and is sent as 1.
    const auto tenths = static_cast<std::uint8_t>(std::lround(level * 10));
    const int rc = mcuSimple(nDmm, cmd::kCapsLevel, {}, {&tenths, 1});
    if (rc == 0) furtherState(nDmm).capsLevel = level;
    return rc;
}

int capsOpenCal(int nDmm, int notOpen, int failed) {
    const int st = mcuCommandStatus(nDmm, cmd::kCapsOpenCal);
    if (st < 0) return st;
    // Status 1 maps to the caller's notOpen code, and any other nonzero status to failed.
    return st == 0 ? 0 : st == 1 ? notOpen : failed;
}

int capsParallelR(int nDmm, std::uint8_t command, double* ohms) {
    if (!ohms) return codes().paramError;
    std::uint32_t tens = 0;
    if (int rc = mcuWord32(nDmm, command, tens)) return rc;
    const double r = tens * 10.0;
    *ohms = r;
    // The resistance is stored and handed out even when it is over range.
    furtherState(nDmm).capsParallelR = r;
    // 1e9 tens of ohms gives 1e10 ohms, which reports overRangePos.
    return r >= kOpenParallelR ? codes().overRangePos : 0;
}

int inductFrequency(int nDmm, double hertz) {
    if (!(hertz >= 10 && hertz <= 65535)) return codes().paramError;
    const auto hz = static_cast<std::uint16_t>(std::lround(hertz));
    // Sent high byte first, for example 1000 Hz as 0x03, 0xE8.
    const auto p = bytesOf<2>(hz);
    const int rc = mcuSimple(nDmm, cmd::kInductFreq, {}, p);
    if (rc == 0) furtherState(nDmm).inductFrequency = hz;
    return rc;
}

int inductQ(int nDmm, double* q) {
    if (!q) return codes().paramError;
    std::uint32_t milli = 0;
    if (int rc = mcuWord32(nDmm, cmd::kInductQ, milli)) return rc;
    *q = milli * 1e-3;
    return 0;
}

} // namespace tolcore
