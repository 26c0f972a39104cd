// The reading pipeline of the TPXNN cards: averaged conversions, over-range at full scale 3.3,
// range 28, the two-constant linearity correction, display scale, relative mode and extremes.
#include "tpx_reading.h"

#include "core/config.h"
#include "core/convert.h"
#include "core/reading.h"
#include "tpx_codes.h"
#include "tpx_config.h"
#include "tpx_ranges.h"
#include "tpx_temperature.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tpx {

namespace {

constexpr int kDcCurrentSource = 51;

bool isFailure(int status) {
    return status != 0 && status != 116 && status != 117;
}

// The converter value of one zero-corrected answer.
double converterValue(const tolcore::MeasureState& s, std::int64_t counts, int samples) {
    const double mean = static_cast<double>(counts) / samples - std::trunc(s.rangeOffset);
    return mean * tolcore::kCountScale * s.rangeScale;
}

// Converter value of one reading: the mean of the averaged conversions, less the range offset,
// scaled. A reader over-range gives +-kCountSpan at once.
int convertOne(int nDmm, double& v, bool& over) {
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    const int n = std::max(1, s.sampleCount);
    std::int64_t sum = 0;
    over = false;
    for (int i = 0; i < n; ++i) {
        const tolcore::Counts c = tolcore::readSlow(nDmm);
        if (isFailure(c.status)) return c.status;
        if (c.status != 0) {
            v = c.status == 116 ? kCountSpan : -kCountSpan;
            over = true;
            return 0;
        }
        sum += c.counts;
    }
    v = converterValue(s, sum, n);
    return 0;
}

// Linearity of the converter's outer thirds with the two "ad" constants.
double linearity(double v, double a0, double a1) {
    if (v >= 2.0) return v - (v - 2.0) * a0;
    if (v < -2.0) return v - (v + 2.0) * a1;
    return v;
}

double finishReading(int nDmm, double v, bool over) {
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    if (over || std::fabs(v) >= kFullScale) {
        if (s.function == kDcCurrentSource)
            v *= s.displayScale;
        else
            v = v > 0 ? 1e12 : -1e12;
    } else {
        if (s.funcRange == 28) {
            v = std::min(v * 32, 1.0);
            v = v / (10 - 10 * v + 1e-29);
        }
        if (s.linearize) {
            const auto& ad = tolcore::calTableOf(nDmm)->ad;
            v = linearity(v, ad[0], ad[1]);
        }
        v = temperatureOf(nDmm, v * s.displayScale);
        if (s.relative && std::fabs(v) < kOverRangeValue) v -= s.rangeReference;
    }
    s.lastReading = v;
    s.maxReading = std::max(s.maxReading, v);
    s.minReading = std::min(s.minReading, v);
    return v;
}

} // namespace

int convertAnswer(int nDmm, tolcore::RawCounts raw, double& value) {
    const tolcore::Counts c = tolcore::zeroCorrect(nDmm, raw);
    if (isFailure(c.status)) return c.status;
    const bool over = c.status != 0;
    const double v = over ? (c.status == 116 ? kCountSpan : -kCountSpan)
                          : converterValue(tolcore::measureState(nDmm), c.counts, 1);
    value = finishReading(nDmm, v, over);
    return 0;
}

int takeReading(int nDmm, double& value) {
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    // A triggered acquisition owns the converter until its readings are collected or it is disarmed.
    if (s.busy) return kErrTrigger;
    double v = 0;
    bool over = false;
    if (int rc = convertOne(nDmm, v, over); rc != 0) return rc;
    if (s.autoRange) {
        const int next = autorangeStep(s.funcRange, v);
        if (next != s.funcRange) {
            if (int rc = selectRange(nDmm, next); rc < 0) return rc;
            (void)tolcore::readSlow(nDmm); // the new range settles over one conversion
            if (int rc = convertOne(nDmm, v, over); rc != 0) return rc;
        }
    }
    value = finishReading(nDmm, v, over);
    return 0;
}

} // namespace tpx
