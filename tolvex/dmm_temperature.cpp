// The temperature family and the finishing steps of readings: units, thermocouple type and cold junction, the
// external cold-junction sensor, the internal sensor (group 43), RTD curves (group 52) and thermocouples
// (group 81). The readings of the three groups (and offset-compensated ohms) are finished here: the shared
// pipeline hands over the resistance, the EMF or the sensor voltage, and this file turns it into degrees.
#include "core/card.h"
#include "core/config.h"
#include "core/convert.h"
#include "core/further_mcu.h"
#include "core/further_temperature.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "core/rtd.h"
#include "core/tables.h"
#include "core/thermocouple.h"
#include "dmm_further.h"
#include "dmm_record.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>
#include <cstdio>

using namespace tolcore;

namespace tvx {
namespace {

constexpr double kOverRange = 1e10;

RtdCurve curveOf(int code) {
    switch (code) {
    case 52:
        return RtdCurve::Pt385;
    case 53:
    case 54:
        return RtdCurve::Pt3916;
    case 55:
        return RtdCurve::Pt3926;
    default:
        return RtdCurve::Copper427;
    }
}

// The four 4-wire bands an RTD may fall in (core/rtd.h): the 4-wire ranges 22..25 with their gain
// settings.
struct RtdBand {
    char gain, gainStep;
};
constexpr RtdBand kBands[4] = {{'H', '3'}, {'H', '0'}, {'L', '0'}, {'L', '1'}};

void applyRtdBand(int nDmm) {
    MeasureState& s = measureState(nDmm);
    const int band = furtherState(nDmm).rtdBand;
    const OffsetGain og = tolcore::calTableOf(nDmm)->ohm4w[static_cast<std::size_t>(band)];
    s.rangeScale = 2.5 * og.gain;
    s.rangeOffset = og.offset;
    s.displayScale = rtdBandDisplay(band);
    mcuSetGain(nDmm, kBands[band].gain);
    mcuSetGainStep(nDmm, kBands[band].gainStep);
}

void refreshColdJunction(int nDmm) {
    if (const DmmRecord* r = recordAt(nDmm)) tempColdJunction(nDmm, r->tcType, r->cjTemp);
}

void onRange(int nDmm, int code) {
    const RangeEntry* e = rangeEntry(code);
    if (!e) return;
    // Leaving a source group switches the trim DAC off with the sources.
    FurtherState& f = furtherState(nDmm);
    const bool fromSource = f.lastGroup == 57 || f.lastGroup == 58 || f.lastGroup == 88;
    if (fromSource && e->group != f.lastGroup) trimDacOffStep(nDmm);
    f.lastGroup = e->group;
    if (e->group == 52) applyRtdBand(nDmm);
    if (e->group == 44) capacitanceStep(nDmm);
    // These ranges measure through the source: its level goes out again with them.
    if (code == 60 || code == 95 || code == 96) mcuSetSourceLevel(nDmm, furtherState(nDmm).dcSource);
    if (e->group == 81) {
        // Thermocouple EMFs are read behind the x10 preamplifier: the display scale 1e5 then shows
        // microvolts.
        mcuSetGain(nDmm, 'H');
        refreshColdJunction(nDmm);
    }
}

double overRangeOf(double x) {
    return x > 0 ? 1e12 : -1e12;
}

// Offset-compensated ohms: the same conversion with the ohms current off shows the thermal EMFs
// in the loop, which are taken off.
double offsetCompensated(int nDmm, double value) {
    MeasureState& s = measureState(nDmm);
    if (std::fabs(value) >= kOverRange) return value;
    const std::uint8_t off = '0', on = '1';
    if (mcuSimple(nDmm, cmd::kOhmsCurrent, {&off, 1}) != 0) return value;
    const Counts c = readCounts(nDmm);
    mcuSimple(nDmm, cmd::kOhmsCurrent, {&on, 1});
    if (c.status != 0) return value;
    const bool fast = cardAt(nDmm)->apertureCode == kApertureFast;
    const double emf =
        convertDc(c.counts, s.rangeOffset, s.rangeScale, fast, tolcore::calTableOf(nDmm)->fastGain);
    s.lastReading = value - emf * s.displayScale;
    return s.lastReading;
}

double finishReading(int nDmm, double value) {
    MeasureState& s = measureState(nDmm);
    if ((s.function == 22 || s.function == 29) && furtherState(nDmm).offsetOhms)
        return offsetCompensated(nDmm, value);
    if (s.function != 43 && s.function != 52 && s.function != 81) return value;
    if (std::fabs(value) >= kOverRange || std::isnan(value)) return value;
    const double shown = s.relative ? value + s.rangeReference : value;
    switch (s.function) {
    case 43:
        return tempInternal(nDmm, shown / s.displayScale);
    case 52: {
        const RtdCurve curve = curveOf(s.funcRange);
        const double r0 = furtherState(nDmm).rtdR0;
        double t = 0;
        if (!rtdTemperature(curve, shown / r0, t)) return overRangeOf(shown / r0 - 1.0);
        if (!s.relative) return tempInUnit(s, t);
        double tr = 0;
        if (!rtdTemperature(curve, s.rangeReference / r0, tr))
            return overRangeOf(s.rangeReference / r0 - 1.0);
        return tempDeltaInUnit(s, t - tr);
    }
    default: {
        // Microvolts at the terminals plus the cold junction's EMF.
        const DmmRecord* r = recordAt(nDmm);
        return r ? tempThermocouple(nDmm, r->tcType, value) : overRangeOf(value);
    }
    }
}

[[maybe_unused]] const bool hooksInstalled =
    (installRangeHook(onRange), installReadingHook(finishReading), true);

} // namespace

void coldJunctionStep(int nDmm) {
    refreshColdJunction(nDmm);
}

} // namespace tvx

using namespace tvx;

int DMMSetTempUnits(int nDmm, int unit) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (unit != 'C' && unit != 'F') return kParamError;
    MeasureState& s = measureState(nDmm);
    s.tempUnits = static_cast<char>(unit);
    if (s.function == 43 || s.function == 52 || s.function == 81)
        std::snprintf(s.unitString, sizeof s.unitString, "\xB0%c ", unit);
    return kOk;
}

int DMMSetTCType(int nDmm, int letter) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    DmmRecord& r = *recordAt(nDmm);
    return tempSetTCType(nDmm, letter, r.tcType, r.cjTemp);
}

int DMMGetTCType(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    return recordAt(nDmm)->tcType;
}

int DMMSetCJTemp(int nDmm, double temperature) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    DmmRecord& r = *recordAt(nDmm);
    return tempSetCJTemp(nDmm, temperature, r.tcType, r.cjTemp);
}

int DMMReadCJTemp(int nDmm, double* temperature) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    if (!temperature) return kParamError;
    MeasureState& s = measureState(nDmm);
    const int previous = s.funcRange;
    int rc = selectFuncRange(nDmm, 1);
    double v = 0;
    for (int i = 0; i < 5 && rc >= 0; ++i)
        rc = takeReading(nDmm, v);
    const int restore = selectFuncRange(nDmm, previous);
    if (rc < 0) return rc;
    if (restore < 0) return restore;
    if (rc != 0) return rc;
    DmmRecord& r = *recordAt(nDmm);
    return tempFromSensor(nDmm, v, r.tcType, r.cjTemp, temperature);
}

int DMMGetCJTemp(int nDmm, double* temperature) {
    return DMMReadCJTemp(nDmm, temperature);
}

int DMMSetSensorParams(int nDmm, double offset, double slope, double tempOffset) {
    if (!recordAt(nDmm)) return kParamError;
    return tempSetSensorParams(nDmm, offset, slope, tempOffset);
}

int DMMSetRTD(int nDmm, double r0) {
    if (int g = furtherGuard(nDmm, 870, {52})) return g;
    const double r = rtdTopResistance(curveOf(measureState(nDmm).funcRange), r0);
    if (!(r >= 2.0 && r <= 33000.0)) return kParamError;
    FurtherState& f = furtherState(nDmm);
    f.rtdR0 = r0;
    f.rtdBand = rtdBandOf(r);
    applyRtdBand(nDmm);
    // The sensor's excitation current stays on until another input is selected.
    const std::uint8_t excite = 'R';
    return mcuSimple(nDmm, cmd::kOhmsCurrent, {&excite, 1});
}
