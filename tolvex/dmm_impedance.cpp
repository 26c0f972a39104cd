// Capacitance (group 44, and the AC method of group 82) and inductance (group 68) readings: the card
// measures them on its own and answers the value as a fraction of the range's nominal full scale
// in the slow reader's format; the range's calibration gain scales it.
#include "core/card.h"
#include "core/config.h"
#include "core/convert.h"
#include "core/further_mcu.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "core/tables.h"
#include "dmm_further.h"
#include "dmm_interval.h"
#include "tvx_codes.h"

#include <algorithm>
#include <cmath>

using namespace tolcore;

namespace tvx {
namespace {

constexpr double kFullScale = 2.4;

struct Method {
    std::uint8_t kind; // 'C' charge (group 44), 'A' AC method (82), 'L' inductance (68)
    double firstNominal;
};

bool methodOf(int group, Method& m) {
    switch (group) {
    case 44:
        m = {'C', 1e-9};
        return true;
    case 82:
        m = {'A', 33e-9};
        return true;
    case 68:
        m = {'L', 1e-5};
        return true;
    default:
        return false;
    }
}

double gainOf(int nDmm, int group, int index) {
    const DmmCalTable& t = *tolcore::calTableOf(nDmm);
    const auto i = static_cast<std::size_t>(index);
    if (group == 44) return t.caps[i];
    if (group == 68) return t.inductors[i];
    return 1.0;
}

// One answer of the card for the selected range: 0 with the fraction of the range's nominal (over
// range: +-3), or the failure (link error, interrupted conversion).
int impedanceFraction(int nDmm, const Method& m, double& fraction) {
    const MeasureState& s = measureState(nDmm);
    const int index = s.funcRange - s.function;
    const auto range = static_cast<std::uint8_t>(index);
    const RawCounts raw = mcuSlowFormat(nDmm, cmd::kImpedance, {&m.kind, 1}, {&range, 1});
    if (raw.status < 0 || raw.status == kAdInterrupted) return raw.status;
    if (raw.status != 0) {
        fraction = raw.status == kOverRangePos ? 3.0 : -3.0;
        return 0;
    }
    const Counts c = zeroCorrect(nDmm, raw);
    fraction = convertDc(c.counts, 0.0, 2.5 * gainOf(nDmm, s.function, index), false, 1.0);
    return 0;
}

bool impedanceReading(int nDmm, double& value, int& status) {
    MeasureState& s = measureState(nDmm);
    Method m{};
    if (!methodOf(s.function, m)) return false;
    double fraction = 0;
    status = impedanceFraction(nDmm, m, fraction);
    if (status == 0 && s.autoRange) {
        // The groups range like the others on the 2.4 full scale: a decade up at 2.39, down below 0.24.
        const int next = autorangeStep(s.funcRange, fraction, cardAt(nDmm)->dmmType);
        if (next != s.funcRange) {
            status = selectFuncRange(nDmm, next);
            if (status >= 0) {
                double settle = 0;
                (void)impedanceFraction(nDmm, m, settle);
                status = impedanceFraction(nDmm, m, fraction);
            }
        }
    }
    if (status != 0) return true;
    double v = 0;
    if (std::fabs(fraction) >= kFullScale) {
        v = fraction > 0 ? 1e12 : -1e12;
    } else {
        const int index = s.funcRange - s.function;
        v = fraction * m.firstNominal * std::pow(10.0, index) / toBaseUnit(s.unitString, 1.0);
        if (s.relative) v -= s.rangeReference;
    }
    s.lastReading = v;
    s.maxReading = std::max(s.maxReading, v);
    s.minReading = std::min(s.minReading, v);
    value = v;
    return true;
}

[[maybe_unused]] const bool installed = (installBranchHook(impedanceReading), true);

} // namespace

// The charge method runs on the card's internal source and paces its own acquisition.
void capacitanceStep(int nDmm) {
    mcuInternalSource(nDmm, true);
    holdIntervalForCapacitance(nDmm);
}

} // namespace tvx
