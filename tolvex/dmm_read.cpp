// Exports that take readings and shape them: the three readers, relative mode, autorange, the
// running extremes, the raw counts and the self-calibration.
#include "core/config.h"
#include "core/reading.h"
#include "core/session.h"
#include "tolvex/tolvex_measure.h"
#include "tvx_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace tolcore;

namespace {

// Magnitudes beyond this are reported through the over-range return codes rather than as plain
// values.
constexpr double kOverRange = 1e10;

// Guards shared by the readers: an initialised slot that no acquisition owns.
int guardReader(int nDmm) {
    // This applies the session guard with no minimum card type; a slot whose acquisition is
    // running is refused with kBusy.
    if (int g = sessionGuard(nDmm, 0)) return g;
    return measureState(nDmm).busy ? tvx::kBusy : 0;
}

void clearExtremes(MeasureState& s) {
    // The minimum starts at +4e7 and the maximum at -4e7, the reverse of each other, so the first
    // reading compared against them can replace both.
    s.minReading = 4.0e7;
    s.maxReading = -4.0e7;
}

// The relative reference in the base unit for a reading of the current range.
double referenceFor(const MeasureState& s, double reading) {
    // Functions 44 and 68 keep the reading unchanged, 81 adds cjVolts, and every other function is
    // converted to the base unit named by unitString.
    if (s.function == 44 || s.function == 68) return reading;
    if (s.function == 81) return reading + s.cjVolts;
    return toBaseUnit(s.unitString, reading);
}

} // namespace

int DMMRead(int nDmm, double* value) {
    if (int g = guardReader(nDmm)) return g;
    if (!value) return tvx::kParamError;
    double v = 0;
    if (int rc = takeReading(nDmm, v)) return rc;
    *value = v;
    // The value is stored even when over range; the code then tells the side, e.g. 2e10 gives
    // kOverRangePos.
    return v > kOverRange ? tvx::kOverRangePos : v < -kOverRange ? tvx::kOverRangeNeg : 0;
}

int DMMReadStr(int nDmm, char* text) {
    if (int g = guardReader(nDmm)) return g;
    if (!text) return tvx::kParamError;
    // The text is cleared first, so an error return from takeReading leaves an empty string.
    text[0] = '\0';
    double v = 0;
    if (int rc = takeReading(nDmm, v)) return rc;
    if (v >= kOverRange) {
        std::strcpy(text, "+OverRange");
        return tvx::kOverRangePos;
    }
    // A NaN reading is reported as negative over range.
    if (v <= -kOverRange || std::isnan(v)) {
        std::strcpy(text, "-OverRange");
        return tvx::kOverRangeNeg;
    }
    const MeasureState& s = measureState(nDmm);
    char number[48];
    // formatString shapes the number and the unit follows after a space; the caller's buffer must
    // hold 64 bytes, and snprintf's character count is returned.
    std::snprintf(number, sizeof number, s.formatString, v);
    return std::snprintf(text, 64, "%s %s", number, s.unitString);
}

int DMMReadNorm(int nDmm, double* value) {
    if (int g = guardReader(nDmm)) return g;
    if (!value) return tvx::kParamError;
    double v = 0;
    if (int rc = takeReading(nDmm, v)) return rc;
    // Unlike DMMRead, the over-range test is applied to the base-unit value.
    const double norm = toBaseUnit(measureState(nDmm).unitString, v);
    *value = norm;
    return norm >= kOverRange ? tvx::kOverRangePos : norm < -kOverRange ? tvx::kOverRangeNeg : 0;
}

int DMMPolledReadCmd(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    return tvx::kNotAvailable;
}

int DMMPolledRead(int nDmm, double* value) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    (void)value;
    return tvx::kNotAvailable;
}

int Read_ADcounts(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    const Counts c = readMedium(nDmm);
    // Over-range statuses still yield the raw counts; any other non-zero status is returned in
    // place of them.
    return c.status == 0 || c.status == tvx::kOverRangePos || c.status == tvx::kOverRangeNeg ? c.counts
                                                                                             : c.status;
}

int Linearize_AD(int nDmm, int on) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    measureState(nDmm).linearize = on != 0;
    return 0;
}

int AC_zero(int nDmm, int on) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    measureState(nDmm).acZero = on != 0;
    return 0;
}

int DMMCalibrate(int nDmm) {
    if (int g = guardReader(nDmm)) return g;
    return selfCal(nDmm, 10);
}

int DMMSetAutoRange(int nDmm, int on) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    measureState(nDmm).autoRange = on != 0;
    return 0;
}

int DMMIsAutoRange(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    return measureState(nDmm).autoRange;
}

int DMMSetRelative(int nDmm, int on) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    MeasureState& s = measureState(nDmm);
    s.relative = on != 0;
    // Turning relative mode on captures the last reading as the reference, and turning it off
    // clears it. The range reference is reset either way, and the extremes restart because they
    // were taken against the old reference.
    s.reference = on ? referenceFor(s, s.lastReading) : 0.0;
    s.rangeReference = 0.0;
    applyReference(nDmm);
    clearExtremes(s);
    return 0;
}

int DMMSetReference(int nDmm, double value) {
    // Unlike its neighbours, this setter needs card type 860 or above.
    if (int g = sessionGuard(nDmm, 860)) return g;
    MeasureState& s = measureState(nDmm);
    s.relative = 1;
    // Function 81 adds the cold-junction EMF, as referenceFor does; relative mode is switched on,
    // and the extremes are left as they are.
    s.reference = s.function == 81 ? value + s.cjVolts : value;
    applyReference(nDmm);
    return 0;
}

int DMMIsRelative(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    return measureState(nDmm).relative;
}

int DMMGetMin(int nDmm, double* value) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    if (!value) return tvx::kParamError;
    *value = measureState(nDmm).minReading;
    return 0;
}

int DMMGetMax(int nDmm, double* value) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    if (!value) return tvx::kParamError;
    *value = measureState(nDmm).maxReading;
    return 0;
}

int DMMClearMinMax(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    clearExtremes(measureState(nDmm));
    return 0;
}
