// Exports that choose the function, the range and the A/D aperture.
#include "core/card.h"
#include "core/config.h"
#include "core/session.h"
#include "core/tables.h"
#include "tolvex/tolvex_measure.h"
#include "tvx_codes.h"

#include <array>

using namespace tolcore;

namespace {

// Compared with the hardware-option byte of hwWord.
constexpr int kHardwareOption92 = 18; // enables the resistance group 92

int hardwareOption(const Card& card) {
    // Bits 8..15 of hwWord; e.g. hwWord 0x1203 gives 0x12 = 18, which enables group 92.
    return static_cast<int>((card.hwWord >> 8) & 0xFF);
}

// A new function-range: relative mode belongs to the function group it was set in.
int changeFuncRange(int nDmm, int code) {
    // Relative mode and both references are cleared only when the new code lies in another group;
    // a range change inside the current group keeps them.
    MeasureState& s = measureState(nDmm);
    const RangeEntry* e = rangeEntry(code);
    if (e->group != s.function) {
        s.relative = 0;
        s.reference = 0.0;
        s.rangeReference = 0.0;
    }
    return selectFuncRange(nDmm, code);
}

int guardAperture(int nDmm) {
    // Passes 860 to sessionGuard where the other exports pass 0; with capacitance (group 44)
    // selected the aperture cannot be changed.
    if (int g = sessionGuard(nDmm, 860)) return g;
    return measureState(nDmm).function == 44 ? tvx::kCapsActive : 0;
}

} // namespace

int DMMSetFuncRange(int nDmm, int code) {
    // Checks run in order: session, code range 0..kMaxFuncRange, group 92..96 needing type 880 and
    // option 18, codes refused below 880, then an unchanged code returns 0 without touching the
    // card.
    if (int g = sessionGuard(nDmm, 0)) return g;
    const Card& card = *cardAt(nDmm);
    if (code < 0 || code > kMaxFuncRange) return tvx::kInvalidFunc;
    if (code >= 92 && code <= 96 && (card.dmmType < 880 || hardwareOption(card) != kHardwareOption92))
        return tvx::kNotAvailable;
    if (card.dmmType < 880 && refusedBelow880(code)) return tvx::kInvalidFunc;
    if (code == measureState(nDmm).funcRange) return 0;
    return changeFuncRange(nDmm, code);
}

int DMMGetFuncRange(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    return measureState(nDmm).funcRange;
}

int DMMSetFunction(int nDmm, int base) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    const Card& card = *cardAt(nDmm);
    const RangeEntry* e = rangeEntry(base);
    // Only the first code of a group is accepted as a function, e.g. 5 but not 6.
    if (!e || e->group != base) return tvx::kWrongFunction;
    const int minType = groupMinType(base);
    // A group with minimum type 0 is offered on no card.
    if (minType == 0 || card.dmmType < minType) return tvx::kWrongFunction;
    if (base == 92 && hardwareOption(card) != kHardwareOption92) return tvx::kWrongFunction;
    if (base == measureState(nDmm).function) return 0;
    int index = 0;
    // Start range of the new function: index 3 for groups 0, 5, 10, 22 and 29, 4 for group 14,
    // otherwise 0; e.g. base 5 selects code 8.
    if (base == 0 || base == 5 || base == 10 || base == 22 || base == 29) index = 3;
    if (base == 14) index = 4; // 2.4 mA
    return changeFuncRange(nDmm, base + index);
}

int DMMGetFunction(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    return measureState(nDmm).function;
}

int DMMSetRange(int nDmm, int index) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    MeasureState& s = measureState(nDmm);
    const RangeEntry* e = rangeEntry(s.function);
    if (!e || index < 0 || index >= e->groupSize) return tvx::kInvalidRange;
    // The index is relative to the current function; e.g. function 10 with index 2 gives code 12.
    const int code = s.function + index;
    // Below 880 codes 14..17 are refused here as well, in addition to refusedBelow880.
    if (cardAt(nDmm)->dmmType < 880 && (refusedBelow880(code) || (code >= 14 && code <= 17)))
        return tvx::kInvalidRange;
    if (code == s.funcRange) return 0;
    // A manual range turns autoranging off; selectFuncRange is called directly because the group
    // does not change, so relative mode stays.
    s.autoRange = 0;
    return selectFuncRange(nDmm, code);
}

int DMMGetRange(int nDmm) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    const MeasureState& s = measureState(nDmm);
    return s.funcRange - s.function;
}

int DMMSetAperture(int nDmm, int code) {
    if (int g = guardAperture(nDmm)) return g;
    const Card& card = *cardAt(nDmm);
    if (measureState(nDmm).busy) return tvx::kBusy;
    // The current code is accepted before validation, so it returns 0 even while other checks
    // would refuse it.
    if (code == card.apertureCode) return 0;
    if (code < 0 || code >= kApertureCount) return tvx::kWrongAperture;
    if (code >= 26 && card.dmmType < 880) return tvx::kParamError;
    return selectAperture(nDmm, code);
}

int DMMGetAperture(int nDmm, double* seconds) {
    // Zeroed first, so a guard failure still leaves a defined 0.
    if (seconds) *seconds = 0.0;
    if (int g = guardAperture(nDmm)) return g;
    if (!seconds) return tvx::kParamError;
    *seconds = measureState(nDmm).apertureSeconds;
    return 0;
}

int DMMSetRate(int nDmm, int rate) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    // Rates exist only on types below 860.
    if (cardAt(nDmm)->dmmType >= 860) return tvx::kNotAvailable;
    MeasureState& s = measureState(nDmm);
    if (s.function == 44) return tvx::kCapsActive;
    static constexpr std::array<std::array<int, 2>, 8> kRates{
        {{1, 5}, {2, 7}, {3, 8}, {7, 9}, {14, 11}, {27, 13}, {55, 15}, {100, 17}}};
    // The rate must match one of the eight values exactly, e.g. 14 selects aperture code 11;
    // rateValue is stored before selectAperture, so it stays even when that fails.
    for (const auto& [r, code] : kRates) {
        if (r != rate) continue;
        s.rateValue = rate;
        return selectAperture(nDmm, code);
    }
    return tvx::kParamError;
}

int DMMGetRate(int nDmm, double* rate) {
    if (int g = sessionGuard(nDmm, 0)) return g;
    if (cardAt(nDmm)->dmmType >= 860) return tvx::kNotAvailable;
    if (!rate) return tvx::kParamError;
    const MeasureState& s = measureState(nDmm);
    *rate = 1.0 / (s.apertureSeconds * s.adClock * 1.1111111111111111e-7 + 0.00035);
    return 0;
}

int DMMSetPLC(int nDmm, int lineFrequency, int plc) {
    if (int g = guardAperture(nDmm)) return g;
    const PlcSetting p = plcAperture(lineFrequency, plc);
    if (p.code < 0) return tvx::kParamError;
    const int rc = selectAperture(nDmm, p.code);
    MeasureState& s = measureState(nDmm);
    // Samples and seconds are stored even when selectAperture failed; the seconds are one sample's
    // aperture times the sample count.
    s.sampleCount = p.samples;
    s.apertureSeconds = apertureSeconds(p.code, 1) * p.samples;
    return rc;
}
