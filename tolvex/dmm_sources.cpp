// The TVX880 sources (DC and AC voltage, DC current, pulse generator) and the set-up of the
// capacitance and inductance measurements (shared code: core/further_sources).
#include "core/card.h"
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/further_sources.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "dmm_further.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <array>
#include <cmath>

using namespace tolcore;
using namespace tvx;

namespace {

constexpr double kDcSourceMax = 10.0; // volts
constexpr double kAcSourceMax[2] = {0.9, 8.0};
constexpr int kPulseLevel = 128; // level code when only the timing is given

// The level last sent to the DC source: the level set, moved by the readback correction.
std::array<double, TVX_MAX_DMMS> gSentLevel{};
constexpr double kLevelStep = kDcSourceMax / 32767.0; // one step of the source's DAC

// Readback correction (source mode 'C'): a reading of the DC source group is the source's output
// read back. When it is more than a DAC step off the level set, the level sent is moved by the
// difference, so the output follows the level set in spite of the source's own gain and offset.
void readbackCorrection(int nDmm, double value) {
    const MeasureState& s = measureState(nDmm);
    if (s.function != 57 || cardAt(nDmm)->dmmType < 870) return;
    FurtherState& f = furtherState(nDmm);
    if (f.sourceMode != 'C' || std::fabs(value) >= 2.4) return;
    const auto& ad = calTableOf(nDmm)->ad;
    const double output = (s.linearize ? linearity(value, ad[0], ad[1], ad[2]) : value) * s.displayScale;
    const double error = f.dcSource - output;
    if (!(std::fabs(error) > kLevelStep)) return;
    const double level = std::fmin(std::fmax(gSentLevel[nDmm] + error, -kDcSourceMax), kDcSourceMax);
    if (mcuSetSourceLevel(nDmm, level) == 0) gSentLevel[nDmm] = level;
}

[[maybe_unused]] const bool readbackInstalled = (installReadbackHook(readbackCorrection), true);

int pulse(int nDmm, int level, int periodUs, int widthUs) {
    if (level < 0 || level > 255 || periodUs < 2 || periodUs > 65535 || widthUs < 1 || widthUs >= periodUs)
        return kParamError;
    const std::array<std::uint8_t, 5> p{
        static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(periodUs >> 8),
        static_cast<std::uint8_t>(periodUs), static_cast<std::uint8_t>(widthUs >> 8),
        static_cast<std::uint8_t>(widthUs)};
    return mcuSimple(nDmm, cmd::kPulse, {}, p);
}

} // namespace

int DMMSetDCVSource(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (measureState(nDmm).function == 68) return kNotAvailable;
    const int rc = sourceDcVolts(nDmm, volts);
    if (rc == 0) gSentLevel[nDmm] = volts;
    return rc;
}

int DMMSetACVSource(int nDmm, double volts, int range, int hertz) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (range != 0 && range != 1) return kParamError;
    return sourceAcVolts(nDmm, volts, kAcSourceMax[range], hertz);
}

int DMMSetDCISource(int nDmm, double amperes) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return sourceDcCurrent(nDmm, amperes);
}

int DMMGetSourceFreq(int nDmm, double* hertz) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return sourceFrequency(nDmm, cmd::kSourceFreq, hertz);
}

int DMMSetSourceMode(int nDmm, int mode) {
    if (int g = furtherGuard(nDmm, 870)) return g;
    return sourceSetMode(nDmm, mode);
}

int DMMGetSourceMode(int nDmm) {
    if (int g = furtherGuard(nDmm, 870)) return g;
    return furtherState(nDmm).sourceMode;
}

int DMMSetPulseGen(int nDmm, int level, int periodUs, int widthUs) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return pulse(nDmm, level, periodUs, widthUs);
}

int DMMSetDutyCycle(int nDmm, double periodSeconds, double dutyPercent) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    if (!(periodSeconds >= 2e-6 && periodSeconds <= 65535e-6) || !(dutyPercent > 0 && dutyPercent < 100))
        return kParamError;
    const int period = static_cast<int>(std::lround(periodSeconds * 1e6));
    const int width = static_cast<int>(std::lround(period * dutyPercent / 100.0));
    return pulse(nDmm, kPulseLevel, period, width < 1 ? 1 : width >= period ? period - 1 : width);
}

int DMMSetCapsAveSamp(int nDmm, int average, int samples) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return capsAveraging(nDmm, average, samples);
}

int DMMSetACCapsLevel(int nDmm, double volts) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return capsTestLevel(nDmm, volts);
}

int DMMOpenCalACCaps(int nDmm) {
    if (int g = furtherGuard(nDmm, 880, {82})) return g;
    return capsOpenCal(nDmm, kTerminalsNotOpen, kOpenCalFailed);
}

int DMMGetACCapsR(int nDmm, double* ohms) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    return capsParallelR(nDmm, cmd::kCapsParallelR, ohms);
}

int DMMSetInductFreq(int nDmm, double hertz) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    return inductFrequency(nDmm, hertz);
}

int DMMReadInductorQ(int nDmm, double* q) {
    if (int g = furtherGuard(nDmm, 0, {68})) return g;
    return inductQ(nDmm, q);
}
