// Statistics on readings (extremes as text, deviation from the reference, dB), the AC input's
// waveform figures, and the TVX880's sense-terminal and test-voltage readings.
#include "core/config.h"
#include "core/convert.h"
#include "core/further_mcu.h"
#include "core/reading.h"
#include "dmm_further.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>
#include <cstdio>

using namespace tolcore;
using namespace tvx;

namespace {

// dB of a reading against 1 V (dBV); the smallest magnitude shown is 1 uV.
constexpr double kDbReference = 1.0;
constexpr double kDbFloor = 1e-6;

int valueText(int nDmm, double v, char* text) {
    const MeasureState& s = measureState(nDmm);
    char number[48];
    std::snprintf(number, sizeof number, s.formatString, v);
    return std::snprintf(text, 64, "%s %s", number, s.unitString);
}

// The reference the deviation is taken from, in the display unit; false when there is none.
bool deviation(const MeasureState& s, double& percent) {
    if (s.rangeReference == 0.0 || !std::isfinite(s.rangeReference)) return false;
    const double difference = s.relative ? s.lastReading : s.lastReading - s.rangeReference;
    percent = 100.0 * difference / s.rangeReference;
    return true;
}

int acStatistic(int nDmm, std::uint8_t which, double* value) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!value) return kParamError;
    std::uint32_t word = 0;
    if (int rc = mcuWord32(nDmm, cmd::kAcStatistic, word, {&which, 1})) return rc;
    *value = word * 1e-6;
    return kOk;
}

int sense(int nDmm, std::uint8_t which, double* volts) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    if (!volts) return kParamError;
    const RawCounts raw = mcuSlowFormat(nDmm, cmd::kSense, {&which, 1});
    if (raw.status < 0 || raw.status == kAdInterrupted) return raw.status;
    if (raw.status != 0) {
        *volts = raw.status == kOverRangePos ? 1e12 : -1e12;
        return raw.status;
    }
    const Counts c = zeroCorrect(nDmm, raw);
    *volts = convertDc(c.counts, tolcore::calTableOf(nDmm)->vdc[1].offset,
                       2.5 * tolcore::calTableOf(nDmm)->vdc[1].gain, false, 1.0);
    return kOk;
}

} // namespace

int DMMGetMinStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!text) return kParamError;
    return valueText(nDmm, measureState(nDmm).minReading, text);
}

int DMMGetMaxStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!text) return kParamError;
    return valueText(nDmm, measureState(nDmm).maxReading, text);
}

int DMMGetDiffMnMxStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!text) return kParamError;
    const MeasureState& s = measureState(nDmm);
    return valueText(nDmm, s.maxReading - s.minReading, text);
}

int DMMGetDeviation(int nDmm, double* percent) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!percent) return kParamError;
    double d = 0;
    if (!deviation(measureState(nDmm), d)) return kParamError;
    *percent = d;
    return kOk;
}

int DMMGetDeviatStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!text) return kParamError;
    double d = 0;
    if (!deviation(measureState(nDmm), d)) return kParamError;
    return std::snprintf(text, 64, "%+08.3f %%", d);
}

int DMMGetdB(int nDmm, double* dB) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!dB) return kParamError;
    const MeasureState& s = measureState(nDmm);
    if (std::fabs(s.lastReading) >= 1e10) return s.lastReading > 0 ? kOverRangePos : kOverRangeNeg;
    const double v = std::fabs(toBaseUnit(s.unitString, s.lastReading));
    *dB = 20.0 * std::log10(std::fmax(v, kDbFloor) / kDbReference);
    return kOk;
}

int DMMGetdBStr(int nDmm, char* text) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!text) return kParamError;
    double dB = 0;
    const int rc = DMMGetdB(nDmm, &dB);
    if (rc == kOverRangePos || rc == kOverRangeNeg) {
        std::snprintf(text, 64, "Over-range");
        return rc;
    }
    return std::snprintf(text, 64, "%+07.2f dBV", dB);
}

int DMMReadPeakToPeak(int nDmm, double* value) {
    return acStatistic(nDmm, 'P', value);
}

int DMMReadCrestFactor(int nDmm, double* value) {
    return acStatistic(nDmm, 'C', value);
}

int DMMReadMedian(int nDmm, double* value) {
    return acStatistic(nDmm, 'M', value);
}

int DMMReadHiSense(int nDmm, double* volts) {
    return sense(nDmm, 'H', volts);
}

int DMMReadLoSense(int nDmm, double* volts) {
    return sense(nDmm, 'L', volts);
}

int DMMReadHiLoSense(int nDmm, double* volts) {
    return sense(nDmm, 'D', volts);
}

int DMMReadTestV(int nDmm, double* volts) {
    return sense(nDmm, 'T', volts);
}
