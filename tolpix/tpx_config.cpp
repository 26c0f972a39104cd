// Function-range and rate selection: DMMSetFuncRange, DMMSetFunction, DMMSetRange, DMMSetRate and
// their getters.
#include "tpx_config.h"

#include "core/card.h"
#include "core/config.h"
#include "core/further_state.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "core/rtd.h"
#include "tolpix/tolpix.h"
#include "tpx_codes.h"
#include "tpx_ranges.h"
#include "tpx_record.h"
#include "tpx_temperature.h"

#include <array>
#include <cstdio>

namespace tpx {

namespace {

// Copies with snprintf, so a source longer than the array is cut at N - 1 characters and the
// result is always terminated; N comes from the array type.
template <std::size_t N> void copyText(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src);
}

// Picks the offset-gain pair for a range. Inductance ranges index inductorPairs by their place in
// the group (code minus group base), and other ranges index their calibration section by calIndex.
// Capacitance has only a gain, so its offset is 0, and CalSection::None yields a default-built
// pair.
tolcore::OffsetGain calibrationOf(const TpxRange& e, const tolcore::DmmCalTable& t) {
    if (e.group == kInductanceGroup) return t.inductorPairs[static_cast<std::size_t>(e.code - e.group)];
    const auto i = static_cast<std::size_t>(e.calIndex);
    switch (e.cal) {
    case tolcore::CalSection::Vdc:
        return t.vdc[i];
    case tolcore::CalSection::Vac:
        return t.vac[i];
    case tolcore::CalSection::Idc:
        return t.idc[i];
    case tolcore::CalSection::Iac:
        return t.iac[i];
    case tolcore::CalSection::Ohm4w:
        return t.ohm4w[i];
    case tolcore::CalSection::Ohm2w:
        return t.ohm2w[i];
    case tolcore::CalSection::Caps:
        return {0.0, t.caps[i]};
    case tolcore::CalSection::None:
        break;
    }
    return {};
}

// The card type, taken as 810 when no card is registered at nDmm.
int cardType(int nDmm) {
    const tolcore::Card* c = tolcore::cardAt(nDmm);
    return c ? c->dmmType : 810;
}

// Rates below 10 per second: the A/D runs at 10 and the driver averages.
constexpr std::array<int, 6> kAveraging{100, 50, 20, 10, 5, 2};

// Selecting the current code again returns 0 without a card command. Leaving the function group
// turns relative mode off. Callers range-check the code before tpxRange is used here.
int setCode(int nDmm, int code) {
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    if (code == s.funcRange) return kOk;
    const TpxRange* e = tpxRange(code);
    if (e->group != s.function) s.relative = 0;
    const int r = selectRange(nDmm, code);
    return r < 0 ? r : kOk;
}

} // namespace

// Copies the range's calibration and display data into the measure state; codes tpxRange does not
// know are ignored. rangeScale is kCountSpan times the calibration gain.
void applyRangeConstants(int nDmm, int code) {
    const TpxRange* e = tpxRange(code);
    if (!e) return;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    const tolcore::DmmCalTable& t = *tolcore::calTableOf(nDmm);
    tolcore::OffsetGain og = calibrationOf(*e, t);
    s.displayScale = e->displayScale;
    if (e->group == kRtdGroup) {
        // The band DMMSetRTD chose for the sensor: that 4-wire range's calibration, shown in ohms.
        const int band = tolcore::furtherState(nDmm).rtdBand;
        og = t.ohm4w[static_cast<std::size_t>(band)];
        s.displayScale = tolcore::rtdBandDisplay(band);
    }
    s.funcRange = code;
    s.function = e->group;
    s.rangeScale = kCountSpan * og.gain;
    s.rangeOffset = og.offset;
    // A unit starting with the degree sign follows the chosen temperature unit: F, or otherwise C.
    if (e->unit[0] == '\xB0')
        copyText(s.unitString, s.tempUnits == 'F' ? "\xB0"
                                                    "F "
                                                  : "\xB0"
                                                    "C ");
    else
        copyText(s.unitString, e->unit);
    copyText(s.rangeLabel, e->label);
    copyText(s.formatString, e->format);
    // Needs unitString set first, because the reference is expressed in the range's unit through
    // its base-unit factor.
    s.rangeReference = s.reference / tolcore::toBaseUnit(s.unitString, 1.0);
}

// The state is updated before the card is told, so it reflects the code even if the command fails.
// The code is sent as one byte. An RTD range also needs its band sent, and only after the select
// succeeded. Positive statuses become 0.
int selectRange(int nDmm, int code) {
    applyRangeConstants(nDmm, code);
    const auto c = static_cast<std::uint8_t>(code);
    int status = tolcore::mcuCommandStatus(nDmm, kSelectRangeCommand, {}, {&c, 1});
    if (status >= 0 && tpxRange(code)->group == kRtdGroup) status = sendRtdBand(nDmm);
    return status < 0 ? status : kOk;
}

// The band is sent as an ASCII digit; for example, band 2 sends '2'.
int sendRtdBand(int nDmm) {
    const int status =
        tolcore::mcuSetGainStep(nDmm, static_cast<char>('0' + tolcore::furtherState(nDmm).rtdBand));
    return status < 0 ? status : kOk;
}

// The rate is sent high byte first: 1000 goes as 0x03, 0xE8.
int programRate(int nDmm) {
    const int rate = tolcore::measureState(nDmm).rateValue;
    const std::array<std::uint8_t, 2> hex{static_cast<std::uint8_t>(rate >> 8),
                                          static_cast<std::uint8_t>(rate)};
    const int status = tolcore::mcuCommandStatus(nDmm, kRateCommand, {}, hex);
    return status < 0 ? status : kOk;
}

} // namespace tpx

using namespace tpx;

extern "C" TOLPIX_API int DMMSetFuncRange(int nDmm, int code) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    // Refused codes return -6 before any state changes.
    if (code < 0 || code > kMaxFuncRange || refusedOnType(code, cardType(nDmm))) return kErrFuncCode;
    return setCode(nDmm, code);
}

extern "C" TOLPIX_API int DMMGetFuncRange(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return tolcore::measureState(nDmm).funcRange;
}

extern "C" TOLPIX_API int DMMSetFunction(int nDmm, int base) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!functionAllowed(base, cardType(nDmm))) return kErrFuncCode;
    // Already in that function, so the current range is kept.
    if (tolcore::measureState(nDmm).function == base) return kOk;
    return setCode(nDmm, base + startIndex(base));
}

extern "C" TOLPIX_API int DMMGetFunction(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    return tolcore::measureState(nDmm).function;
}

extern "C" TOLPIX_API int DMMSetRange(int nDmm, int index) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    const TpxRange* group = tpxRange(s.function);
    if (index < 0 || index >= group->groupSize || refusedOnType(s.function + index, cardType(nDmm)))
        return kErrRangeCode;
    // An explicit range turns auto-ranging off, even when the code is unchanged.
    s.autoRange = 0;
    return setCode(nDmm, s.function + index);
}

extern "C" TOLPIX_API int DMMGetRange(int nDmm) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    const tolcore::MeasureState& s = tolcore::measureState(nDmm);
    // The range index within the function group.
    return s.funcRange - s.function;
}

extern "C" TOLPIX_API int DMMSetRate(int nDmm, int rate) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    tolcore::MeasureState& s = tolcore::measureState(nDmm);
    if (rate < 0 || rate > 1000 || s.function == 36) return kErrRate;
    // Rates of 10 and up are programmed directly with one sample per reading. Lower ones run at 10
    // and average; for example, rate 3 gives 10 samples and 1 reading per second. For rates 6 to 9
    // the sample count keeps its previous value.
    if (rate >= 10) {
        s.rateValue = rate;
        s.sampleCount = 1;
    } else {
        s.rateValue = 10;
        if (rate < static_cast<int>(kAveraging.size()))
            s.sampleCount = kAveraging[static_cast<std::size_t>(rate)];
    }
    if (int r = programRate(nDmm); r < 0) return r;
    // The current range is selected again after the rate is programmed, which reapplies its
    // constants and resends its command.
    const int r = selectRange(nDmm, s.funcRange);
    return r < 0 ? r : kOk;
}

extern "C" TOLPIX_API int DMMGetRate(int nDmm, double* rate) {
    if (int g = dmmGuard(nDmm); g != kOk) return g;
    if (!rate) return kErrParameter;
    const tolcore::MeasureState& s = tolcore::measureState(nDmm);
    *rate = static_cast<double>(s.rateValue) / s.sampleCount;
    return kOk;
}
