#include "tpx_card.h"

#include "adc.h"
#include "further.h"
#include "tvx_mcu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace tpxsim {

namespace {

constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kRefused = 1;
constexpr double kCountSpan = 3.5; // converter value of 2^31 counts
constexpr double kFullCounts = 2147483648.0;
constexpr int kThermocouple = 35;
constexpr int kInternalSensor = 56;
constexpr double kRecordTemp = 0.52; // the neutral record's "temp" 0.13, held times 4 by the driver

// Input (base unit) x factor = converter value, per function-range code of the measuring groups:
// the display unit per base unit over the range's display scale.
double perUnit(int code, int rtdBand) {
    static constexpr double kVolts[4] = {10, 1, 0.1, 0.01};
    static constexpr double kAmps[4] = {1e3, 1e2, 10, 1};
    if (code >= 0 && code <= 7) return kVolts[code % 4];
    if (code >= 8 && code <= 15) return kAmps[code % 4];
    if (code >= 16 && code <= 20) return std::pow(10.0, -(code - 15));
    if (code >= 21 && code <= 27) return std::pow(10.0, -(code - 20));
    if (code == kThermocouple) return 10.0; // the EMF behind the x10 preamplifier
    if (code >= 36 && code <= 42) return std::pow(10.0, 8 - (code - 36)); // farads: 10 nF .. 10 mF
    if (code >= 43 && code <= 47) return std::pow(10.0, -(std::clamp(rtdBand, 0, 3) + 1));
    if (code >= 57 && code <= 62) return std::pow(10.0, 5 - (code - 57)); // henries: 10 uH .. 1 H
    if (code >= 67 && code <= 72) return std::pow(10.0, 8 - (code - 67)); // farads: 33 nF .. 3.3 mF
    return 1.0;
}

// The group of a code as the card tells its inputs apart.
enum class Quantity { Volts, AcVolts, Amps, Ohms, Farads, Henries, None };

Quantity quantityOf(int code) {
    if (code <= 3 || code == kThermocouple || code == 66) return Quantity::Volts;
    if (code <= 7) return Quantity::AcVolts;
    if (code <= 15) return Quantity::Amps;
    if (code <= 28 || (code >= 43 && code <= 47)) return Quantity::Ohms;
    if ((code >= 36 && code <= 42) || (code >= 67 && code <= 72)) return Quantity::Farads;
    if (code >= 57 && code <= 62) return Quantity::Henries;
    return Quantity::None;
}

// What a bench-file input shows on a code: its value where the code's group measures it; elsewhere
// nothing (open terminals on the ohms ranges).
double fixedInput(const tvxsim::CardInput& in, int code) {
    using K = tvxsim::CardInput;
    const Quantity q = quantityOf(code);
    const K::Kind kind = q == Quantity::Volts     ? K::DcVolts
                         : q == Quantity::AcVolts ? K::AcVolts
                         : q == Quantity::Amps    ? K::Current
                         : q == Quantity::Ohms    ? K::Resistance
                         : q == Quantity::Farads  ? K::Capacitance
                         : q == Quantity::Henries ? K::Inductance
                                                  : K::None;
    if (kind != K::None && in.kind == kind) return code >= 12 && code <= 15 ? std::fabs(in.value) : in.value;
    return q == Quantity::Ohms ? std::numeric_limits<double>::infinity() : 0.0;
}

// The converter value of the input on the selected function-range.
double converterInput(const TpxMcuState& state, const tvxsim::TvxMcu& m) {
    const int code = state.funcRange;
    if (code == kInternalSensor) return (state.chipTemperature - 20.0) / 500.0 - kRecordTemp;
    const double input = state.fixed.kind != tvxsim::CardInput::None ? fixedInput(state.fixed, code)
                         : state.inputSource                         ? state.inputSource()
                                                                     : state.input;
    const int band = m.gainStep >= '0' && m.gainStep <= '3' ? m.gainStep - '0' : 1;
    return converterValue(code, input, band);
}

// One conversion of the A/D on the selected function-range, in the slow reader's format.
std::vector<std::uint8_t> conversion(TpxMcuState& state, const tvxsim::TvxMcu& m) {
    ++state.conversions;
    const double x = converterInput(state, m);
    std::optional<std::int64_t> counts;
    if (std::isfinite(x) && std::fabs(x) < kCountSpan)
        counts = static_cast<std::int64_t>(std::llround(x / kCountSpan * kFullCounts));
    std::vector<std::uint8_t> a = tvxsim::slowAnswerBytes(counts);
    if (state.faults.adcErrors > 0) {
        --state.faults.adcErrors;
        a.back() ^= 0x01;
    } else if (!state.faults.conditions.empty()) {
        a.back() = state.faults.conditions.front();
        state.faults.conditions.erase(state.faults.conditions.begin());
    }
    return a;
}

void installCommands(tvxsim::TvxCard& card, const std::shared_ptr<TpxMcuState>& state) {
    using P = std::span<const std::uint8_t>;
    tvxsim::TvxMcu& mcu = card.mcu();
    mcu.registerCommand('p', 0, [state](tvxsim::TvxMcu& m, P) {
        m.reply({0x55, 0xAA, 0x02, state->faults.wrongPing ? std::uint8_t{0x00} : std::uint8_t{0x01}});
    });
    mcu.registerCommand(0x03, 0, [state](tvxsim::TvxMcu& m, P) {
        m.reply({state->faults.refuseQuick ? std::uint8_t{1} : std::uint8_t{0}, 0});
    });
    mcu.registerCommand('F', 2, [state](tvxsim::TvxMcu& m, P p) {
        const int code = tvxsim::TvxMcu::hexByte(p, 0);
        const bool valid = code >= 0 && code <= 72;
        if (valid) state->funcRange = code;
        m.reply({valid ? kDone : kRefused});
    });
    mcu.registerCommand('R', 4, [state](tvxsim::TvxMcu& m, P p) {
        const int hi = tvxsim::TvxMcu::hexByte(p, 0), lo = tvxsim::TvxMcu::hexByte(p, 2);
        const int rate = hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
        const bool valid = rate >= 10 && rate <= 1000;
        if (valid) state->rate = rate;
        m.reply({valid ? kDone : kRefused});
    });
    mcu.registerCommand('g', 0, [state](tvxsim::TvxMcu& m, P) {
        m.busyFor(1.0 / state->rate);
        m.reply(conversion(*state, m));
    });
    // The trigger system and its buffer (the further commands of the family A model) take their
    // readings from this family's converter.
    tvxsim::setConverter(card, {[state](tvxsim::TvxMcu& m) { return conversion(*state, m); },
                                [state](tvxsim::TvxMcu&) { return 1.0 / state->rate; },
                                [state](tvxsim::TvxMcu& m) {
                                    const double x = converterInput(*state, m);
                                    return std::isfinite(x) ? x : kCountSpan;
                                }});
}

} // namespace

std::uint16_t subsystemOf(int type) {
    switch (type) {
    case 810:
        return 0x2136;
    case 820:
        return 0x2137;
    case 830:
        return 0x2139;
    default:
        return 0;
    }
}

double converterValue(int code, double input, int rtdBand) {
    if (!std::isfinite(input)) return std::numeric_limits<double>::infinity();
    if (code == 28) {
        // The 300 MOhm range reads against an internal reference: the driver turns v (0..1/32) into
        // 1e9 x 32v / (10 - 320v).
        const double f = input / 1e9;
        if (f < 0) return f;
        return 10 * f / (1 + 10 * f) / 32;
    }
    return input * perUnit(code, rtdBand);
}

void applyInput(tvxsim::TvxCard& card, TpxMcuState& state, const tvxsim::CardInput& input) {
    state.fixed = input;
    tvxsim::applySignal(tvxsim::extrasOf(card).signal, input);
}

std::shared_ptr<tvxsim::TvxCard> makeTpxCard(const TpxCardConfig& config,
                                             std::shared_ptr<TpxMcuState>& state) {
    tvxsim::TvxCardConfig c;
    c.type = config.type;
    c.subsystemId = config.subsystemId ? config.subsystemId : subsystemOf(config.type);
    if (c.subsystemId == 0) c.subsystemId = 0x2100; // a type the family does not know
    c.cardId = config.cardId;
    c.manufactured = config.manufactured;
    c.hwWord = config.hwWord;
    c.deviceId = kDeviceId;
    c.firmwareVersion = 0x21;
    auto card = std::make_shared<tvxsim::TvxCard>(c);
    if (!state) state = std::make_shared<TpxMcuState>();
    installCommands(*card, state);
    return card;
}

} // namespace tpxsim
