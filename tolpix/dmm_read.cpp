// The reading exports: DMMRead, DMMReadStr, DMMReadNorm, autorange, relative mode and the
// running extremes.
#include "core/config.h"
#include "core/reading.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_reading.h"
#include "tpx_record.h"

#include <cstdio>
#include <cstring>

namespace tpx {

namespace {

// A value counts as over range unless it lies in the band from -kOverRangeValue (included) up to
// kOverRangeValue (excluded). NaN counts as over range too, since every comparison with it is
// false.
bool overRange(double v) {
    return !(v < kOverRangeValue && v >= -kOverRangeValue);
}

// The value with the range's format and unit; the caller's buffer holds at least 32 bytes.
int formatValue(int nDmm, double v, char* text) {
    // The format and the unit come from the slot's measure state, so the text follows the range
    // last applied.
    const tolcore::MeasureState& s = tolcore::measureState(nDmm);
    char number[64];
    std::snprintf(number, sizeof number, s.formatString, v);
    // The number is cut to 20 characters and the whole text to 31 plus a terminator. snprintf
    // returns the length it would have written, so a cut text still reports the longer count.
    return std::snprintf(text, 32, "%.20s %s", number, s.unitString);
}

// DMMGetMin and DMMGetMax share this helper. After a clear and before any reading, the stored
// extremes hold the sentinels 4.0e7 for the minimum and -4.0e7 for the maximum.
int minMax(int nDmm, double* out, bool max) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!out) return kErrParameter;
    const tolcore::MeasureState& s = tolcore::measureState(nDmm);
    *out = max ? s.maxReading : s.minReading;
    return kOk;
}

int minMaxStr(int nDmm, char* text, bool max) {
    double v = 0;
    // The guard runs first, so a null text on a slot that fails the guard reports the guard's
    // code, not kErrParameter.
    if (int r = minMax(nDmm, &v, max); r != kOk) return r;
    if (!text) return kErrParameter;
    return formatValue(nDmm, v, text);
}

} // namespace

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMRead(int nDmm, double* value) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!value) return kErrParameter;
    double v = 0;
    // If takeReading fails, its code is returned as is and *value keeps its old content.
    if (int r = takeReading(nDmm, v); r != kOk) return r;
    *value = v;
    // An over-range value is still stored in *value before kErrOverrange is returned.
    return overRange(v) ? kErrOverrange : kOk;
}

extern "C" TOLPIX_API int DMMReadStr(int nDmm, char* text) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!text) return kErrParameter;
    double v = 0;
    if (int r = takeReading(nDmm, v); r != kOk) return r;
    if (overRange(v)) {
        // The sign picks the text; NaN fails v > 0 and shows as -OverRange.
        std::strcpy(text, v > 0 ? "+OverRange" : "-OverRange");
        return kErrOverrange;
    }
    return formatValue(nDmm, v, text);
}

extern "C" TOLPIX_API int DMMReadNorm(int nDmm, double* value) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!value) return kErrParameter;
    double v = 0;
    if (int r = takeReading(nDmm, v); r != kOk) return r;
    *value = tolcore::toBaseUnit(tolcore::measureState(nDmm).unitString, v);
    return overRange(*value) ? kErrOverrange : kOk;
}

// Any nonzero on counts as on, and it is stored as 1.
extern "C" TOLPIX_API int DMMSetAutoRange(int nDmm, int on) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::measureState(nDmm).autoRange = on ? 1 : 0;
    return kOk;
}

extern "C" TOLPIX_API int DMMIsAutoRange(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return tolcore::measureState(nDmm).autoRange;
}

extern "C" TOLPIX_API int DMMSetRelative(int nDmm, int on) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.relative = on ? 1 : 0;
    // Turning relative mode on takes the last reading as the reference, once in base units and
    // once in range units; turning it off zeroes both. Either way the extremes restart at the
    // sentinels.
    s.reference = on ? tolcore::toBaseUnit(s.unitString, s.lastReading) : 0.0;
    s.rangeReference = on ? s.lastReading : 0.0;
    s.minReading = 4.0e7;
    s.maxReading = -4.0e7;
    return kOk;
}

extern "C" TOLPIX_API int DMMIsRelative(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return tolcore::measureState(nDmm).relative;
}

extern "C" TOLPIX_API int DMMClearMinMax(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    s.minReading = 4.0e7;
    s.maxReading = -4.0e7;
    return kOk;
}

extern "C" TOLPIX_API int DMMGetMin(int nDmm, double* value) {
    return minMax(nDmm, value, false);
}

extern "C" TOLPIX_API int DMMGetMax(int nDmm, double* value) {
    return minMax(nDmm, value, true);
}

extern "C" TOLPIX_API int DMMGetMinStr(int nDmm, char* text) {
    return minMaxStr(nDmm, text, false);
}

extern "C" TOLPIX_API int DMMGetMaxStr(int nDmm, char* text) {
    return minMaxStr(nDmm, text, true);
}
