// The further commands of the card's firmware (see further.h).
#include "further.h"

#include "adc.h"
#include "tvx_card.h"
#include "tvx_mcu.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace tvxsim {
namespace {

// Single-byte status replies: 0 when a command is accepted, 1 when its parameters are refused.
constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kRefused = 1;
// Counter results are in 100 ns ticks, so 1 kHz gives a 1 ms period of 10000 ticks.
constexpr double kTick = 1e-7; // counter time base

// The '?' command sends these numbers as the state byte.
enum State { kIdle = 0, kArmed = 1, kRunning = 2, kDone3 = 3 };

// The trigger system: `count` readings, the first one period after the start. A level trigger
// waits for the input to cross `level` (on the 2.4 full scale) in its direction.
struct Acquisition {
    int count = 0;
    double startAt = 0.0;
    std::vector<std::vector<std::uint8_t>> readings;
    int levelSource = 0; // 'L' rising, 'l' falling, 0 none
    double level = 0.0;
    double lastSeen = 0.0; // the input when last looked at
};

// The per-card record. pub is what extrasOf hands out; the rest is only reached through the
// command handlers installed for the card.
struct Extras {
    CardExtras pub;
    Acquisition acq;
    bool totalizing = false;
    unsigned long totalStartEvents = 0, totalFrozen = 0;
    double totalStartAt = 0.0;
    unsigned long totalDivider = 1; // input events per count
    int acSourceMv = 0, acSourceHz = 0;
    Converter converter; // empty: this model's A/D
};

// Keyed by the card's address; externalTrigger finds a record by comparing its pub with the
// CardExtras it was called on.
std::map<const TvxCard*, std::shared_ptr<Extras>>& registry() {
    static std::map<const TvxCard*, std::shared_ptr<Extras>> map;
    return map;
}

// Four bytes, most significant first, then a 7-bit checksum of their sum; 0x01020304 gives {1, 2,
// 3, 4, 0x0A}.
std::vector<std::uint8_t> word32(std::uint32_t w) {
    std::vector<std::uint8_t> a{static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
    a.push_back(static_cast<std::uint8_t>((a[0] + a[1] + a[2] + a[3]) & 0x7F));
    return a;
}

std::uint32_t clampWord(double v) {
    // !(v > 0) sends negatives, zero and NaN to 0; values at or beyond the 32-bit maximum
    // saturate.
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::llround(v));
}

// A reading takes the longer of one conversion and the interval set by 'i', so a zero interval
// means back-to-back conversions.
double periodOf(TvxMcu& m, const Extras& x) {
    const double conversion =
        x.converter.seconds ? x.converter.seconds(m) : adcOf(m.card()).conversionSeconds(m.configWord);
    return std::fmax(conversion, x.pub.interval_);
}

std::vector<std::uint8_t> sample(TvxMcu& m, const Extras& x) {
    return x.converter.answer ? x.converter.answer(m) : adcOf(m.card()).slowAnswer(routeOf(m));
}

// The input on the 2.4 full scale (out of reach: +-3 beyond full scale).
double inputLevel(TvxMcu& m, const Extras& x) {
    if (x.converter.level) return x.converter.level(m);
    const auto v = adcOf(m.card()).fullScaleValue(routeOf(m));
    return v ? *v : 3.0;
}

// An armed level trigger fires when the input has crossed the level since it was last looked at.
void watchLevel(TvxMcu& m, Extras& x) {
    Acquisition& a = x.acq;
    if (x.pub.state_ != kArmed || a.levelSource == 0) return;
    const double now = inputLevel(m, x);
    // Rising needs the last look below the level and this one at or above it; falling is the
    // mirror case. An input already past the level when armed does not fire until it goes back and
    // crosses again.
    const bool crossed = a.levelSource == 'L' ? a.lastSeen < a.level && now >= a.level
                                              : a.lastSeen > a.level && now <= a.level;
    a.lastSeen = now;
    if (crossed) {
        // The run starts when the crossing is noticed, which is at a poll, not at the instant the
        // input crossed.
        a.startAt = m.now();
        x.pub.state_ = kRunning;
    }
}

// Takes the readings that are due by now.
void advance(TvxMcu& m, Extras& x) {
    Acquisition& a = x.acq;
    watchLevel(m, x);
    if (x.pub.state_ != kRunning) return;
    const double period = periodOf(m, x);
    while (static_cast<int>(a.readings.size()) < a.count &&
           a.startAt + period * static_cast<double>(a.readings.size() + 1) <= m.now())
        a.readings.push_back(sample(m, x));
    if (static_cast<int>(a.readings.size()) >= a.count) x.pub.state_ = kDone3;
}

// Counts events added through addEvents plus whole cycles of the signal's frequency since 'T',
// divided by the divider set by 'd'. For example, 10 events plus 1 kHz over 0.5 s with divider 1
// gives 510. After 'U' the frozen count is returned.
unsigned long totalCount(TvxMcu& m, const Extras& x) {
    if (!x.totalizing) return x.totalFrozen;
    const double elapsed = m.now() - x.totalStartAt;
    return (x.pub.events_ - x.totalStartEvents +
            static_cast<unsigned long>(std::floor(std::fmax(0.0, elapsed) * x.pub.signal.frequency))) /
           x.totalDivider;
}

// Makes the card's record and registers its commands on the card's MCU. Each handler holds the
// shared record, so the record lives as long as the handlers do. The number after each command
// letter matches how many parameter characters the handler reads.
void install(TvxCard& card) {
    auto x = std::make_shared<Extras>();
    registry()[&card] = x;
    using P = std::span<const std::uint8_t>;
    TvxMcu& mcu = card.mcu();
    // Four hex characters from i as one 16-bit value: "1F40" gives 8000; -1 when either byte is
    // not hex.
    auto hex16 = [](P p, std::size_t i) {
        const int hi = TvxMcu::hexByte(p, i), lo = TvxMcu::hexByte(p, i + 2);
        return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
    };
    auto status = [](TvxMcu& m, bool ok) { m.reply({ok ? kDone : kRefused}); };

    // Counter.
    mcu.registerCommand('q', 0, [x](TvxMcu& m, P) {
        const double f = x->pub.signal.frequency;
        m.reply(word32(f > 0 ? clampWord(1.0 / f / kTick) : 0));
    });
    mcu.registerCommand('w', 1, [x](TvxMcu& m, P p) {
        const double f = x->pub.signal.frequency, d = x->pub.signal.dutyPercent / 100.0;
        // '+' times the high part of the cycle and any other character the low part: at 1 kHz with
        // 25% duty, '+' gives 0.25 / 1000 / 1e-7 = 2500 ticks.
        const double part = p[0] == '+' ? d : 1.0 - d;
        m.reply(word32(f > 0 && part > 0 ? clampWord(part / f / kTick) : 0));
    });
    mcu.registerCommand('T', 1, [x, status](TvxMcu& m, P p) {
        // '0' and '1' are both accepted and start the totalizer the same way, from the current
        // event count and time.
        const bool ok = p[0] == '0' || p[0] == '1';
        if (ok) {
            x->totalizing = true;
            x->totalStartEvents = x->pub.events_;
            x->totalStartAt = m.now();
        }
        status(m, ok);
    });
    mcu.registerCommand(
        't', 0, [x](TvxMcu& m, P) { m.reply(word32(static_cast<std::uint32_t>(totalCount(m, *x)))); });
    mcu.registerCommand('U', 0, [x](TvxMcu& m, P) {
        // Freezing keeps 't' answering the count reached at 'U'.
        x->totalFrozen = totalCount(m, *x);
        x->totalizing = false;
        m.reply({kDone});
    });
    mcu.registerCommand('d', 4, [x, hex16, status](TvxMcu& m, P p) {
        const int divider = hex16(p, 0);
        // A zero or non-hex divider is refused and the previous divider is kept, so the division
        // in totalCount never sees 0.
        if (divider > 0) x->totalDivider = static_cast<unsigned long>(divider);
        status(m, divider > 0);
    });
    mcu.registerCommand('j', 4, [hex16, status](TvxMcu& m, P p) { status(m, hex16(p, 0) >= 0); });

    // Trigger system and reading buffer.
    mcu.registerCommand('A', 7, [x, hex16, status](TvxMcu& m, P p) {
        // Parameters: p[0] the trigger source, p[1..2] the reading count in hex (1 to 120),
        // p[3..6] a 16-bit argument.
        const int count = TvxMcu::hexByte(p, 1), arg = hex16(p, 3);
        const std::uint8_t source = p[0];
        const bool known = source == 'S' || source == 'E' || source == 'L' || source == 'l' ||
                           source == 'D' || source == 'B';
        if (!known || count < 1 || count > 120 || arg < 0) return status(m, false);
        // A fresh Acquisition also clears the readings and level settings of any earlier run.
        x->acq = Acquisition{count, m.now(), {}};
        // For 'D' the argument is a delay in milliseconds: 0x01F4 starts the run 0.5 s later.
        if (source == 'D') x->acq.startAt = m.now() + arg * 1e-3;
        if (source == 'L' || source == 'l') {
            x->acq.levelSource = source;
            // The argument is read as signed 16 bits on the 2.4 full scale: 0x4000 gives about 1.2
            // and 0xC000 about -1.2.
            x->acq.level = static_cast<std::int16_t>(arg) / 32767.0 * 2.4;
            x->acq.lastSeen = inputLevel(m, *x);
        }
        // External and level triggers wait in kArmed; every other source starts at once.
        x->pub.state_ = source == 'E' || source == 'L' || source == 'l' ? kArmed : kRunning;
        status(m, true);
    });
    mcu.registerCommand('?', 0, [x](TvxMcu& m, P) {
        advance(m, *x);
        m.reply(
            {static_cast<std::uint8_t>(x->pub.state_), static_cast<std::uint8_t>(x->acq.readings.size())});
    });
    mcu.registerCommand('b', 2, [x](TvxMcu& m, P p) {
        advance(m, *x);
        const int i = TvxMcu::hexByte(p, 0);
        // An index beyond the readings taken so far gets a fixed five-byte answer instead of a
        // reading.
        if (i < 0 || i >= static_cast<int>(x->acq.readings.size())) return m.reply({0, 0, 0, 0, 0x90});
        m.reply(x->acq.readings[static_cast<std::size_t>(i)]);
    });
    mcu.registerCommand('K', 0, [x](TvxMcu& m, P) {
        // Readings already taken stay readable with 'b'; advance adds no more until a new 'A'.
        x->pub.state_ = kIdle;
        m.reply({kDone});
    });
    mcu.registerCommand('h', 1, [status](TvxMcu& m, P p) { status(m, p[0] == '+' || p[0] == '-'); });
    mcu.registerCommand('y', 2, [status](TvxMcu& m, P p) {
        status(m, p[0] >= '0' && p[0] <= '2' && p[1] >= '0' && p[1] <= '7');
    });
    mcu.registerCommand('i', 6, [x, status](TvxMcu& m, P p) {
        const int a = TvxMcu::hexByte(p, 0), b = TvxMcu::hexByte(p, 2), c = TvxMcu::hexByte(p, 4);
        const bool ok = a >= 0 && b >= 0 && c >= 0;
        // A 24-bit count of 10 µs units: 0x0003E8 (1000) gives 0.01 s.
        if (ok) x->pub.interval_ = (a << 16 | b << 8 | c) * 1e-5;
        status(m, ok);
    });

    // Sense terminals and the AC waveform figures.
    mcu.registerCommand('v', 1, [x](TvxMcu& m, P p) {
        const CardSignal& s = x->pub.signal;
        // 'H' and 'L' give one sense terminal, 'D' their difference, and any other character the
        // test voltage.
        const double v = p[0] == 'H'   ? s.hiSense
                         : p[0] == 'L' ? s.loSense
                         : p[0] == 'D' ? s.hiSense - s.loSense
                                       : s.testVolts;
        m.reply(adcOf(m.card()).voltsAnswer(routeOf(m), v));
    });
    mcu.registerCommand('a', 1, [x](TvxMcu& m, P p) {
        const double rms = x->pub.signal.acVolts;
        // Answered in microvolts: 'P' is 2√2 times the RMS (1 V RMS gives 2828427), 'C' the
        // constant √2, and any other character the RMS itself.
        const double v = p[0] == 'P' ? rms * 2.0 * std::sqrt(2.0) : p[0] == 'C' ? std::sqrt(2.0) : rms;
        m.reply(word32(clampWord(v * 1e6)));
    });

    // Relay cleaning: the relay bits (6-7) of the A/D mode value close a relay set.
    mcu.registerCommand('I', 2, [x](TvxMcu& m, P p) {
        const int v = TvxMcu::hexByte(p, 0);
        if (v < 0) return m.reply({kRefused});
        m.adMode = v;
        const int relay = v >> 6 & 3;
        // A set counts only when it is closed after a different value: 0x40 then 0x40 counts once,
        // while 0x40, 0x00, 0x40 counts twice because the zero resets lastRelay_.
        if (relay != 0 && relay != x->pub.lastRelay_) ++x->pub.relayCycles_[relay];
        x->pub.lastRelay_ = relay;
        m.reply({kDone});
    });

    // Trim DAC, ohms current, sources.
    mcu.registerCommand('M', 4, [x, hex16, status](TvxMcu& m, P p) {
        const int v = hex16(p, 0);
        if (v >= 0) {
            // The four hex characters are kept as a signed 16-bit value, so 0xFFFF is -1.
            x->pub.trimDac_ = static_cast<std::int16_t>(v);
            x->pub.trimDacOn_ = true;
        }
        status(m, v >= 0);
    });
    mcu.registerCommand('m', 0, [x](TvxMcu& m, P) {
        x->pub.trimDacOn_ = false;
        m.reply({kDone});
    });
    mcu.registerCommand('O', 1, [status](TvxMcu& m, P p) {
        const bool ok = p[0] == '0' || p[0] == '1' || p[0] == 'R';
        // '1' and 'R' both switch the ohms current on; 'R' also sets RTD excitation, which no
        // command here clears.
        if (ok) m.ohmsCurrentOff = p[0] == '0';
        if (p[0] == 'R') m.rtdExcitation = true;
        status(m, ok);
    });
    mcu.registerCommand('W', 8, [x, hex16, status](TvxMcu& m, P p) {
        const int mv = hex16(p, 0), hz = hex16(p, 4);
        // Zero millivolts is allowed, but the frequency must be above zero.
        const bool ok = mv >= 0 && hz > 0;
        if (ok) {
            x->acSourceMv = mv;
            x->acSourceHz = hz;
        }
        status(m, ok);
    });
    mcu.registerCommand('J', 8, [status](TvxMcu& m, P p) {
        status(m, TvxMcu::hexByte(p, 0) >= 0 && TvxMcu::hexByte(p, 6) >= 0);
    });
    mcu.registerCommand('Q', 10, [hex16, status](TvxMcu& m, P p) {
        const int period = hex16(p, 2), width = hex16(p, 6);
        status(m, TvxMcu::hexByte(p, 0) >= 0 && period > width && width > 0);
    });
    // The source frequency: 'F' on the TVX cards, 'S' on the TPX cards (whose 'F' sets the range).
    for (std::uint8_t command : {'F', 'S'})
        mcu.registerCommand(command, 0, [x](TvxMcu& m, P) {
            // The stored frequency in hertz, multiplied by 1000 for the reply.
            m.reply(word32(static_cast<std::uint32_t>(x->acSourceHz) * 1000u));
        });

    // Capacitance and inductance.
    mcu.registerCommand('C', 4, [status](TvxMcu& m, P p) { status(m, TvxMcu::hexByte(p, 2) > 0); });
    mcu.registerCommand('X', 2, [status](TvxMcu& m, P p) { status(m, TvxMcu::hexByte(p, 0) > 0); });
    mcu.registerCommand('e', 0,
                        [x](TvxMcu& m, P) { m.reply({x->pub.signal.capacitance > 0 ? kRefused : kDone}); });
    // The parallel resistance: 'R' on the TVX cards, 'B' on the TPX cards (whose 'R' sets the rate).
    for (std::uint8_t command : {'R', 'B'})
        mcu.registerCommand(
            command, 0, [x](TvxMcu& m, P) { m.reply(word32(clampWord(x->pub.signal.parallelR / 10.0))); });
    mcu.registerCommand('f', 4, [hex16, status](TvxMcu& m, P p) { status(m, hex16(p, 0) > 0); });
    // Capacitance ('C' charge method, 'A' AC method) and inductance ('L') as a fraction of the
    // range's nominal full scale.
    mcu.registerCommand('N', 3, [x](TvxMcu& m, P p) {
        const int range = TvxMcu::hexByte(p, 1);
        const CardSignal& s = x->pub.signal;
        double nominal = 0, quantity = 0;
        // The range multiplies the nominal by 10^range: 'C' with range 2 is 100 nF full scale, so
        // 47 nF reads as 0.47. A letter or range outside the listed ones gets the fixed five-byte
        // answer.
        if (p[0] == 'C' && range >= 0 && range <= 7) {
            nominal = 1e-9, quantity = s.capacitance;
        } else if (p[0] == 'A' && range >= 0 && range <= 5) {
            nominal = 33e-9, quantity = s.capacitance;
        } else if (p[0] == 'L' && range >= 0 && range <= 5) {
            nominal = 1e-5, quantity = s.inductance;
        } else {
            return m.reply({0, 0, 0, 0, 0x90});
        }
        m.reply(adcOf(m.card()).voltsAnswer(routeOf(m), quantity / (nominal * std::pow(10.0, range)), false));
    });
    // The quality factor times 1000, so Q 2.5 gives 2500.
    mcu.registerCommand('u', 0, [x](TvxMcu& m, P) { m.reply(word32(clampWord(x->pub.signal.q * 1000.0))); });
}

// Registering here makes each TvxCard constructed later run install on itself.
[[maybe_unused]] const bool installed = registerCardExtension(&install);

// An absent key leaves out untouched; a non-number or non-finite value fails with the key named.
bool finite(const nlohmann::json& j, const char* key, double& out, std::string& error) {
    if (!j.contains(key)) return true;
    if (!j.at(key).is_number()) return error = std::string("\"") + key + "\" is not a number", false;
    out = j.at(key).get<double>();
    if (!std::isfinite(out)) return error = std::string("\"") + key + "\" is not finite", false;
    return true;
}

} // namespace

// Only an armed run starts, with its first reading one period after the given time; other states
// ignore the edge.
void CardExtras::externalTrigger(double at) {
    for (auto& [card, x] : registry()) {
        if (&x->pub != this || state_ != kArmed) continue;
        x->acq.startAt = at;
        state_ = kRunning;
    }
}

namespace {

// A card not yet in the registry gets its record, and its commands, installed on first use.
Extras& extrasRecord(TvxCard& card) {
    auto it = registry().find(&card);
    if (it == registry().end()) {
        install(card);
        it = registry().find(&card);
    }
    return *it->second;
}

} // namespace

CardExtras& extrasOf(TvxCard& card) {
    return extrasRecord(card).pub;
}

void setConverter(TvxCard& card, Converter converter) {
    extrasRecord(card).converter = std::move(converter);
}

// Resistance, DC volts and current fall to true (current through its case, the others through
// default) and are also given to the A/D; the AC, capacitance, inductance and None kinds only
// change the signal.
bool applySignal(CardSignal& s, const CardInput& in) {
    switch (in.kind) {
    case CardInput::AcVolts:
        s.acVolts = in.value;
        s.frequency = in.frequency;
        return false;
    case CardInput::Capacitance:
        s.capacitance = in.value;
        s.parallelR = in.parallelR;
        return false;
    case CardInput::Inductance:
        s.inductance = in.value;
        s.q = in.q;
        return false;
    case CardInput::Current:
        s.acAmps = in.value; // a steady current shows its magnitude on the AC path
        return true;
    case CardInput::None:
        return false;
    default:
        return true;
    }
}

void applyInput(TvxCard& card, const CardInput& in) {
    // Only inputs the A/D itself reads go on; the other kinds have already been put on the signal.
    if (!applySignal(extrasOf(card).signal, in)) return;
    Adc& adc = adcOf(card);
    // Empties the A/D's input source before setting the fixed value.
    adc.setInputSource({});
    adc.setInput(in.value);
}

bool parseInput(const nlohmann::json& entry, CardInput& input, std::string& error) {
    // Resets input, so no field from the caller survives, whether or not "input" is present.
    input = CardInput{};
    if (!entry.contains("input")) return true;
    const nlohmann::json& j = entry.at("input");
    if (!j.is_object()) return error = "\"input\" is not an object", false;
    static const std::set<std::string> kKeys{"resistance", "dc_volts",    "ac_volts",
                                             "current",    "capacitance", "inductance",
                                             "frequency",  "parallel_r",  "q"};
    for (const auto& [key, value] : j.items())
        if (!kKeys.count(key)) return error = "\"input\" has an unknown key \"" + key + "\"", false;
    static const std::pair<const char*, CardInput::Kind> kKinds[] = {
        {"resistance", CardInput::Resistance},   {"dc_volts", CardInput::DcVolts},
        {"ac_volts", CardInput::AcVolts},        {"current", CardInput::Current},
        {"capacitance", CardInput::Capacitance}, {"inductance", CardInput::Inductance}};
    // Exactly one quantity key must be present: "resistance" with "dc_volts" counts 2 and fails,
    // and so does none at all.
    int kinds = 0;
    for (const auto& [key, kind] : kKinds)
        if (j.contains(key)) {
            ++kinds;
            input.kind = kind;
            if (!finite(j, key, input.value, error)) return false;
        }
    if (kinds != 1) return error = "\"input\" names not exactly one quantity", false;
    // The companion keys are read for every kind, so "frequency" next to "resistance" is accepted.
    if (!finite(j, "frequency", input.frequency, error) || !finite(j, "parallel_r", input.parallelR, error) ||
        !finite(j, "q", input.q, error))
        return false;
    if (input.kind == CardInput::Resistance && input.value < 0)
        return error = "\"resistance\" is negative", false;
    // A zero resistance is allowed, but parallel_r must stay above zero; its default 1e10 passes.
    if (input.frequency < 0 || input.parallelR <= 0 || input.q < 0)
        return error = "\"input\" has a negative frequency, resistance or q", false;
    return true;
}

} // namespace tvxsim
