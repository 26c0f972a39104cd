#include "tpx_card.h"

#include "adc.h"
#include "further.h"
#include "tvx_mcu.h"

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

// Input (base unit) x factor = converter value, per function-range code of the measuring groups.
double perUnit(int code) {
    static constexpr double kVolts[4] = {10, 1, 0.1, 0.01};
    static constexpr double kAmps[4] = {1e3, 1e2, 10, 1};
    if (code >= 0 && code <= 7) return kVolts[code % 4];
    if (code >= 8 && code <= 15) return kAmps[code % 4];
    if (code >= 16 && code <= 20) return std::pow(10.0, -(code - 15));
    if (code >= 21 && code <= 27) return std::pow(10.0, -(code - 20));
    if (code == kThermocouple) return 10.0; // the EMF behind the x10 preamplifier
    return 1.0;
}

// The converter value of the input on the selected function-range.
double converterInput(const TpxMcuState& state) {
    return converterValue(state.funcRange, state.inputSource ? state.inputSource() : state.input);
}

// One conversion of the A/D on the selected function-range, in the slow reader's format.
std::vector<std::uint8_t> conversion(TpxMcuState& state) {
    ++state.conversions;
    const double x = converterInput(state);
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
        m.reply(conversion(*state));
    });
    // The trigger system and its buffer (the further commands of the family A model) take their
    // readings from this family's converter.
    tvxsim::setConverter(card, {[state](tvxsim::TvxMcu&) { return conversion(*state); },
                                [state](tvxsim::TvxMcu&) { return 1.0 / state->rate; },
                                [state](tvxsim::TvxMcu&) {
                                    const double x = converterInput(*state);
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

double converterValue(int code, double input) {
    if (!std::isfinite(input)) return std::numeric_limits<double>::infinity();
    if (code == 28) {
        // The 300 MOhm range reads against an internal reference: the driver turns v (0..1/32) into
        // 1e9 x 32v / (10 - 320v).
        const double f = input / 1e9;
        if (f < 0) return f;
        return 10 * f / (1 + 10 * f) / 32;
    }
    return input * perUnit(code);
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
