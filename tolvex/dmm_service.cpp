// Calibration service functions of the calibration station, the trim DAC, fast RMS, offset ohms and
// relay cleaning: they reach single settings of the card below the function-range selection.
#include "core/card.h"
#include "core/config.h"
#include "core/further_mcu.h"
#include "core/mcu.h"
#include "core/reading.h"
#include "core/tables.h"
#include "dmm_further.h"
#include "dmm_record.h"
#include "dmm_steps.h"
#include "tolvex/tolvex_further.h"
#include "tvx_codes.h"

#include <cmath>

using namespace tolcore;
using namespace tvx;

namespace {

constexpr std::uint32_t kFcompShift = 12; // bits 12-16 of the configuration word
constexpr std::uint32_t kFcompMask = 0x1Fu << kFcompShift;
constexpr int kRelayShift = 6; // relay set in bits 6-7 of the 'I' value
constexpr int kAdModeMask = 0x3F;

// A slot whose card may be addressed by the functions without an initialisation guard.
bool cardReady(int nDmm) {
    return recordAt(nDmm) && isCardOpen(nDmm);
}

// The calibration constants of the current range in the slot's table, or null when the range has
// none (the caps ranges keep a gain only).
struct CalSlot {
    double* offset = nullptr;
    double* gain = nullptr;
};

CalSlot calSlot(int nDmm) {
    DmmCalTable& t = *tolcore::calTableOf(nDmm);
    const MeasureState& s = measureState(nDmm);
    const RangeEntry* e = rangeEntry(s.funcRange);
    if (!e) return {};
    const auto i = static_cast<std::size_t>(e->calIndex);
    auto pair = [](OffsetGain& og) { return CalSlot{&og.offset, &og.gain}; };
    switch (e->cal) {
    case CalSection::Vdc:
        return pair(t.vdc[i]);
    case CalSection::Vac:
        return pair(t.vac[i]);
    case CalSection::Idc:
        return pair(t.idc[i]);
    case CalSection::Iac:
        return pair(t.iac[i]);
    case CalSection::Ohm4w:
        return pair(t.ohm4w[i]);
    case CalSection::Ohm2w:
        return pair(t.ohm2w[i]);
    case CalSection::Caps:
        return {nullptr, &t.caps[i]};
    case CalSection::None:
        break;
    }
    return {};
}

// The range's constants as the selection installs them, after one of them changed.
void reinstall(int nDmm, double offset, double gain) {
    MeasureState& s = measureState(nDmm);
    const RangeEntry* e = rangeEntry(s.funcRange);
    s.rangeOffset = offset;
    s.rangeScale = 2.5 * gain * rangeFactor(*e, static_cast<int>(cardAt(nDmm)->hwWord & 0xF));
}

int relaySetting(int nDmm, int set, bool select) {
    const Card& card = *cardAt(nDmm);
    const int base =
        (card.adMode < 0 ? rangeEntry(measureState(nDmm).funcRange)->adMode : card.adMode) & kAdModeMask;
    return mcuSetAdMode(nDmm, select ? base | set << kRelayShift : base);
}

} // namespace

int SetFcomp(int nDmm, int code) {
    if (!cardReady(nDmm)) return kErrUninitialized;
    const Card& card = *cardAt(nDmm);
    const auto bits = (static_cast<std::uint32_t>(~code) & 31u) << kFcompShift;
    return mcuSetConfig(nDmm, (card.mcuConfig & ~kFcompMask) | bits);
}

int SelectRelays(int nDmm, int set, int mode) {
    if (!cardReady(nDmm)) return kErrUninitialized;
    if (set < 1 || set > 3) return kParamError;
    return relaySetting(nDmm, set, mode == 'S');
}

int SetPreAmpGain(int nDmm, int gain) {
    if (!cardReady(nDmm)) return kErrUninitialized;
    if (gain != 1 && gain != 10) return kParamError;
    mcuSetGain(nDmm, gain == 1 ? 'L' : 'H');
    return kOk;
}

int SelectADInput(int nDmm, int code) {
    if (!cardReady(nDmm)) return kErrUninitialized;
    const int selector = code >= 0 && code <= 7 ? '0' + code : code;
    if (selector < '0' || selector > '7') return kParamError;
    mcuSetInput(nDmm, static_cast<char>(selector));
    return kOk;
}

int SetXPort(int nDmm, unsigned word) {
    if (!cardReady(nDmm)) return kErrUninitialized;
    return mcuSetConfig(nDmm, word);
}

int SetOffset(int nDmm, double offset) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!std::isfinite(offset)) return kParamError;
    if (measureState(nDmm).function == 43) {
        tolcore::calTableOf(nDmm)->temp = offset * 4.0;
        return kOk;
    }
    const CalSlot c = calSlot(nDmm);
    if (!c.offset) return kNotAvailable;
    *c.offset = offset;
    reinstall(nDmm, offset, *c.gain);
    return kOk;
}

int GetOffset(int nDmm, double* offset) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!offset) return kParamError;
    if (measureState(nDmm).function == 43) {
        *offset = tolcore::calTableOf(nDmm)->temp / 4.0;
        return kOk;
    }
    const CalSlot c = calSlot(nDmm);
    *offset = c.offset ? *c.offset : 0.0;
    return kOk;
}

int SetGain(int nDmm, double gain) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (!(gain > 0) || !std::isfinite(gain)) return kParamError;
    const CalSlot c = calSlot(nDmm);
    if (!c.gain) return kNotAvailable;
    *c.gain = gain;
    reinstall(nDmm, c.offset ? *c.offset : 0.0, gain);
    return kOk;
}

int GetGain(int nDmm, double* gain) {
    if (!recordAt(nDmm) || !gain) return kParamError;
    const CalSlot c = calSlot(nDmm);
    *gain = c.gain ? *c.gain : 1.0;
    return kOk;
}

int IntToStr(int nDmm, int value, char* text) {
    (void)nDmm;
    if (!text) return kParamError;
    for (int bit = 7; bit >= 0; --bit)
        *text++ = (value >> bit) & 1 ? '1' : '0';
    *text = '\0';
    return kOk;
}

int DMMSetTrimDAC(int nDmm, int value) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (value < -32768 || value > 32767) return kParamError;
    const auto p = bytesOf<2>(static_cast<std::uint16_t>(value));
    const int rc = mcuSimple(nDmm, cmd::kTrimDac, {}, p);
    if (rc == 0) furtherState(nDmm).trimDac = value;
    return rc;
}

void tvx::trimDacOffStep(int nDmm) {
    if (cardReady(nDmm)) mcuSimple(nDmm, cmd::kTrimDacOff);
}

namespace {
// Shutdown switches the trim DAC off, and start-up computes the cold-junction EMF of whichever
// thermocouple type the slot holds.
[[maybe_unused]] const bool stepsInstalled =
    (installMeasurementSteps({.trimDacOff = trimDacOffStep, .coldJunction = coldJunctionStep}), true);
} // namespace

int DMMDisableTrimDAC(int nDmm) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    return mcuSimple(nDmm, cmd::kTrimDacOff);
}

int DMMSetFastRMS(int nDmm, int on) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    measureState(nDmm).fastRms = on != 0;
    // The word is the card's own; installing it again sets bit 17 from the new choice.
    const int rc = installConfigWord(nDmm, cardAt(nDmm)->mcuConfig);
    return rc < 0 ? rc : kOk;
}

int DMMSetOffsetOhms(int nDmm, int on) {
    if (int g = furtherGuard(nDmm, 860)) return g;
    furtherState(nDmm).offsetOhms = on != 0;
    return kOk;
}

int DMMOpenTerminalCal(int nDmm) {
    if (int g = furtherGuard(nDmm, 880)) return g;
    if (measureState(nDmm).busy) return kBusy;
    // With the terminals open, what the range still reads is its own offset: the mean of a few
    // conversions becomes the range's calibration offset. Ranges without an offset of their own, AC
    // ranges and ranges that read open terminals as over range keep theirs.
    const CalSlot c = calSlot(nDmm);
    const RangeEntry* e = rangeEntry(measureState(nDmm).funcRange);
    if (!c.offset || e->cal == CalSection::Vac || e->cal == CalSection::Iac) return kOk;
    constexpr int kSamples = 8;
    std::int64_t sum = 0;
    for (int i = 0; i < kSamples; ++i) {
        const Counts counts = readCounts(nDmm);
        if (counts.status < 0) return counts.status;
        if (counts.status != 0) return kOk;
        sum += counts.counts;
    }
    const double offset = std::trunc(*c.offset) + static_cast<double>(sum / kSamples);
    *c.offset = offset;
    reinstall(nDmm, offset, *c.gain);
    return kOk;
}

int DMMCleanRelay(int nDmm, int relay, int count) {
    if (int g = furtherGuard(nDmm, 0)) return g;
    if (relay < 1 || relay > 3 || count < 1 || count > 1000) return kParamError;
    const Card& card = *cardAt(nDmm);
    const int previous = card.adMode;
    int rc = 0;
    for (int i = 0; i < count && rc >= 0; ++i) {
        rc = relaySetting(nDmm, relay, true);
        if (rc >= 0) rc = relaySetting(nDmm, relay, false);
    }
    if (previous >= 0) mcuSetAdMode(nDmm, previous);
    return rc < 0 ? rc : kOk;
}
