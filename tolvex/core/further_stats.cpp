/*
 * Derives display figures from the slot's MeasureState: the min/max/span text, the percentage
 * deviation from the range reference, and the last reading in dBV. It also asks the card's MCU for
 * AC waveform figures and sense-terminal voltages. Error codes come from the installed
 * FurtherFamily through codes(), so the family must be installed before any call. The text
 * functions write at most 64 bytes into the caller's buffer.
 */
#include "further_stats.h"

#include "config.h"
#include "family.h"
#include "further_mcu.h"
#include "further_state.h"
#include "reading.h"

#include <cmath>
#include <cstdio>

namespace tolcore {

namespace {

// dB of a reading against 1 V (dBV); the smallest magnitude shown is 1 uV.
constexpr double kDbReference = 1.0;
// 1 uV is clamped up to this floor, so a zero reading gives 20 log10(1e-6) = -120 dBV instead of
// minus infinity.
constexpr double kDbFloor = 1e-6;

const FurtherFamily& codes() {
    return furtherFamily();
}

// The deviation of the last reading from the reference, in the display unit; false without one.
bool deviation(const MeasureState& s, double& percent) {
    // A zero or non-finite reference means there is nothing to compare against, and the caller
    // reports paramError.
    if (s.rangeReference == 0.0 || !std::isfinite(s.rangeReference)) return false;
    // In relative mode lastReading is already the difference. For example, reference 2.0 and
    // reading 2.1 with relative off gives 0.1, which is 5 percent.
    const double difference = s.relative ? s.lastReading : s.lastReading - s.rangeReference;
    percent = 100.0 * difference / s.rangeReference;
    return true;
}

} // namespace

// On success this returns snprintf's character count, not 0. Only a null buffer gives paramError.
int statValueText(int nDmm, double v, char* text) {
    if (!text) return codes().paramError;
    const MeasureState& s = measureState(nDmm);
    char number[48];
    // The range's own printf format is applied to the number first. The unit is then appended
    // after a space.
    std::snprintf(number, sizeof number, s.formatString, v);
    return std::snprintf(text, 64, "%s %s", number, s.unitString);
}

int statMinText(int nDmm, char* text) {
    return statValueText(nDmm, measureState(nDmm).minReading, text);
}

int statMaxText(int nDmm, char* text) {
    return statValueText(nDmm, measureState(nDmm).maxReading, text);
}

// Span is maxReading minus minReading, formatted in the same unit as the readings.
int statSpanText(int nDmm, char* text) {
    const MeasureState& s = measureState(nDmm);
    return statValueText(nDmm, s.maxReading - s.minReading, text);
}

int statDeviation(int nDmm, double* percent) {
    if (!percent) return codes().paramError;
    double d = 0;
    if (!deviation(measureState(nDmm), d)) return codes().paramError;
    *percent = d;
    return 0;
}

int statDeviationText(int nDmm, char* text) {
    if (!text) return codes().paramError;
    double d = 0;
    if (!deviation(measureState(nDmm), d)) return codes().paramError;
    // The result is signed, zero-padded to 8 characters with 3 decimals; 5 percent prints as
    // "+005.000 %".
    return std::snprintf(text, 64, "%+08.3f %%", d);
}

int statDecibel(int nDmm, double* dB) {
    if (!dB) return codes().paramError;
    const MeasureState& s = measureState(nDmm);
    // A reading of magnitude 1e10 or more is taken as over range, and its sign picks the positive
    // or negative code without touching *dB.
    if (std::fabs(s.lastReading) >= 1e10)
        return s.lastReading > 0 ? codes().overRangePos : codes().overRangeNeg;
    const double v = std::fabs(toBaseUnit(s.unitString, s.lastReading));
    *dB = 20.0 * std::log10(std::fmax(v, kDbFloor) / kDbReference);
    return 0;
}

int statDecibelText(int nDmm, char* text) {
    if (!text) return codes().paramError;
    double dB = 0;
    const int rc = statDecibel(nDmm, &dB);
    // Over range still writes "Over-range" into the text and passes the over-range code up. Other
    // failures leave the text unwritten.
    if (rc == codes().overRangePos || rc == codes().overRangeNeg) {
        std::snprintf(text, 64, "Over-range");
        return rc;
    }
    if (rc != 0) return rc;
    return std::snprintf(text, 64, "%+07.2f dBV", dB);
}

int statAcFigure(int nDmm, char which, double* value) {
    if (!value) return codes().paramError;
    const auto w = static_cast<std::uint8_t>(which);
    std::uint32_t word = 0;
    if (int rc = mcuWord32(nDmm, cmd::kAcStatistic, word, {&w, 1})) return rc;
    *value = word * 1e-6;
    return 0;
}

int statSense(int nDmm, char which, double* volts) {
    if (!volts) return codes().paramError;
    const auto w = static_cast<std::uint8_t>(which);
    const RawCounts raw = mcuSlowFormat(nDmm, cmd::kSense, {&w, 1});
    // Link failures (negative status) and an interrupted A/D conversion are passed up unchanged.
    if (raw.status < 0 || raw.status == family().codes.adInterrupted) return raw.status;
    if (raw.status != 0) {
        *volts = raw.status == 116 ? 1e12 : -1e12;
        return raw.status == 116 ? codes().overRangePos : codes().overRangeNeg;
    }
    // The raw answer is zero-corrected first, then scaled with the first DC voltage calibration
    // entry, whose gain is multiplied by 2.5.
    const Counts c = zeroCorrect(nDmm, raw);
    *volts =
        convertDc(c.counts, calTableOf(nDmm)->vdc[1].offset, 2.5 * calTableOf(nDmm)->vdc[1].gain, false, 1.0);
    return 0;
}

} // namespace tolcore
