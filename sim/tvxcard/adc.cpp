#include "adc.h"

#include "further.h"
#include "tvx_card.h"
#include "tvx_mcu.h"

#ifdef TVXSIM_HAS_QVBENCH
#include <cstdlib>
#include <string>
#include <switchbench/bench.h>
#endif

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>

namespace tvxsim {
namespace {

constexpr double kFullCounts = 2147483648.0; // 2^31

// What one external configuration measures: its calibration slot and how the input (base unit)
// maps onto the converter's 2.4 full scale.
struct ExternalRange {
    char section; // 'v' DC volts, '4' 4-wire ohms, '2' 2-wire ohms
    int index;
    double perUnit; // input in base units x perUnit = value on the 2.4 full scale
};

// The external configurations the 'Z' numbers 5..24 select.
std::optional<ExternalRange> externalRange(int z) {
    static constexpr double kDcVolts[5] = {1e3 / 100, 1, 0.1, 0.01, 0.01};
    static constexpr double k4w[7] = {0.1, 0.01, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
    static constexpr double k2w[8] = {0.1, 0.01, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    if (z >= 5 && z <= 9) return ExternalRange{'v', z - 5, kDcVolts[z - 5]};
    if (z >= 10 && z <= 17) return ExternalRange{'2', z - 10, k2w[z - 10]};
    if (z >= 18 && z <= 24) return ExternalRange{'4', z - 18, k4w[z - 18]};
    return std::nullopt;
}

// 4-wire ranges 22..28 by their gain-step and gain settings, and ohms -> 2.4 full scale.
constexpr double kFourWirePerOhm[7] = {0.1, 0.01, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
int fourWireIndex(char gainStep, char gain, char high) {
    if (gainStep == '3') return gain == 'H' ? 0 : high == 'L' ? 6 : 5;
    if (gainStep == '0') return gain == 'H' ? 1 : 2;
    return gainStep == '1' ? 3 : 4;
}
// Configuration-word bit of the internal sensor's path (0x480990, against 0x880990).
constexpr std::uint32_t kSensorPath = 0x400000;

// The DC current paths: the shunt the route selects, its calibration-free factor (the range factor
// of the code the route is named after) and input (A) x perAmp = the driver's value before
// linearity on that code. Codes that share a route differ only in the driver's range factor, so
// the counts are the same for all of them.
struct CurrentPath {
    double factor;
    double perAmp;
};

std::optional<CurrentPath> currentPathOf(const AdcRoute& route) {
    if (route.zConfig != 0) return std::nullopt;
    if (route.input == '6') {
        // Low-current shunts, told apart by bits 27-28 of the word: 240 nA, 2.4 uA, 24 uA.
        switch (route.word & 0x18000000) {
        case 0x18000000:
            return CurrentPath{-1.0, 1e7};
        case 0x10000000:
            return CurrentPath{-1.0, 1e6};
        case 0x08000000:
            return CurrentPath{-1.0, 1e5};
        default:
            return std::nullopt;
        }
    }
    if (route.input == '3' && route.adMode == 38) return CurrentPath{10.0, 1e3};  // 240 uA .. 24 mA
    if (route.input == '3' && route.adMode == 41) return CurrentPath{10.0, 10.0}; // 240 mA, 2.4 A
    if ((route.input == '3' || route.input == '4') && route.adMode == 22 && !route.rtdExcitation)
        return CurrentPath{1.0, 100.0}; // the single 30 mA and 2.4 mA ranges
    return std::nullopt;
}

// Inverse of the driver's linearity correction, so that the corrected reading equals the input.
double unlinearize(double v, const AdcCalibration& c) {
    auto lin = [&](double x) {
        if (x < 0) return c.a0 * x - (x + 1) * x * 1e-6 * c.a1;
        if (x < 1) return x * (1 - (1 - c.a2) * (x - 0.9));
        return (x - 1) * c.a2 + 1;
    };
    double x = v;
    for (int i = 0; i < 50; ++i) {
        const double f = lin(x) - v;
        if (std::fabs(f) < 1e-15) break;
        const double h = 1e-7;
        const double d = (lin(x + h) - lin(x - h)) / (2 * h);
        if (d == 0) break;
        x -= f / d;
    }
    return x;
}

// Configuration-word bit of the source paths (the DC source read back on input '0').
constexpr std::uint32_t kSourcePath = 0x2000000;
// Configuration-word bits that tell the AC paths apart: bit 25 the current shunts, bit 11 the odd
// current ranges, bit 23 the AC volts' low input divider, bit 26 the 330 V divider.
constexpr std::uint32_t kAcCurrentPath = 0x2000000;

bool isAcRoute(const AdcRoute& route) {
    return route.input == '5' && route.zConfig == 0;
}

// An AC range as the route selects it: its calibration slot, the range factor the driver scales
// with, and input (base unit) x perUnit = the value on the 2.4 full scale after linearity.
struct AcRange {
    bool current;
    std::size_t index;
    double factor;
    double perUnit;
};

AcRange acRangeOf(const AdcRoute& route) {
    if (route.word & kAcCurrentPath) {
        const std::size_t i = (route.adMode == 37 ? 2 : 0) + ((route.word & 0x800) ? 1 : 0);
        static constexpr double kNew[4] = {1.347, 1.167, 1.282, 1.11};
        static constexpr double kOld[4] = {2.3989, 2.0792, 2.431, 2.1};
        static constexpr double kPerAmp[4] = {1000, 100, 10, 1};
        return {true, i, route.hardwareVersion >= 4 ? kNew[i] : kOld[i], kPerAmp[i]};
    }
    std::size_t i = 3;
    if (route.word & 0x4000000)
        i = 4;
    else if (route.word & 0x800000)
        i = route.gain == 'H' ? 0 : 1;
    else if (route.gain == 'H')
        i = 2;
    static constexpr double kFactor[5] = {1.178, 1, 1.178, 1, 1.8042};
    static constexpr double kPerVolt[5] = {10, 1, 0.1, 0.01, 0.01};
    return {false, i, kFactor[i], kPerVolt[i]};
}

std::uint8_t sum7(const std::vector<std::uint8_t>& bytes) {
    unsigned s = 0;
    for (std::uint8_t b : bytes)
        s += b;
    return static_cast<std::uint8_t>(s & 0x7F);
}

} // namespace

bool Adc::pointOf(const AdcRoute& route, Point& p) const {
    double& x = p.x;
    double& scale = p.scale;
    double& offset = p.offset;
    if (route.input == '2') {
        x = 0.0;
    } else if (route.input == '7' && route.zConfig == 0) {
        x = unlinearize(selfTest_, cal_);
    } else if (route.sourceOn && route.input == '1') {
        x = unlinearize(sourceVolts_, cal_);
        scale = 2.5 * cal_.vdcGain[1];
        offset = cal_.vdcOffset[1];
    } else if (route.input == '1' && route.adMode == 42 && (route.word & kSensorPath)) {
        // The internal temperature sensor.
        x = unlinearize((chipTemperature_ - 20.0) / 500.0 - cal_.temp, cal_);
    } else if (route.input == '4' && (route.rtdExcitation || (route.zConfig >= 18 && route.zConfig <= 24))) {
        // The 4-wire path: the range follows the gain settings (a 'Z' sets them; the RTD bands set
        // them one by one, with the RTD excitation switched on).
        const int i = fourWireIndex(route.gainStep, route.gain, route.high);
        double in = source_ ? source_() : input_;
        if (route.ohmsCurrentOff) in = 0.0;
        if (!std::isfinite(in)) return false;
        x = unlinearize(in * kFourWirePerOhm[i], cal_);
        scale = 2.5 * cal_.ohm4wGain[static_cast<std::size_t>(i)];
        offset = cal_.ohm4wOffset[static_cast<std::size_t>(i)];
    } else if (route.input == '1' && route.adMode == 42 && route.gain == 'H' && route.zConfig != 5) {
        // The thermocouple input: the 2.4 V path behind the x10 preamplifier.
        const double in = source_ ? source_() : input_;
        if (!std::isfinite(in)) return false;
        x = unlinearize(in * 10.0, cal_);
        scale = 2.5 * cal_.vdcGain[1];
        offset = cal_.vdcOffset[1];
    } else if (auto c = currentPathOf(route)) {
        // The switch module's terminals carry only a resistance: no current flows there.
        const double amps = source_ ? 0.0 : input_;
        if (!std::isfinite(amps)) return false;
        x = unlinearize(amps * c->perAmp, cal_);
        scale = 2.5 * c->factor;
    } else if (route.input == '0' && (route.word & kSourcePath)) {
        // The DC voltage source read back on its own path (24 V full scale).
        const double out =
            route.dcSource ? route.sourceLevel * 10.0 / 32767.0 * sourceGain_ + sourceOffset_ : 0.0;
        x = unlinearize(out / 10.0, cal_);
    } else if (auto r = externalRange(route.zConfig)) {
        const double in = source_ ? source_() : input_;
        if (!std::isfinite(in)) return false;
        double gain = 1.0;
        switch (r->section) {
        case 'v':
            gain = cal_.vdcGain[r->index], offset = cal_.vdcOffset[r->index];
            break;
        case '4':
            gain = cal_.ohm4wGain[r->index], offset = cal_.ohm4wOffset[r->index];
            break;
        default:
            gain = cal_.ohm2wGain[r->index], offset = cal_.ohm2wOffset[r->index];
            break;
        }
        x = unlinearize(in * r->perUnit, cal_);
        if (route.ohmsCurrentOff && r->section != 'v') x = 0.0;
        scale = 2.5 * gain;
    }
    return true;
}

std::optional<std::int64_t> Adc::idealCounts(const AdcRoute& route, bool withOffset) const {
    if (isAcRoute(route)) return acCounts(route);
    Point p;
    if (!pointOf(route, p)) return std::nullopt;
    const double counts = std::round(p.x * kFullCounts / p.scale + (withOffset ? std::trunc(p.offset) : 0.0));
    if (!(std::fabs(counts) < kFullCounts - 4096)) return std::nullopt;
    return static_cast<std::int64_t>(counts);
}

std::optional<double> Adc::fullScaleValue(const AdcRoute& route) const {
    Point p;
    if (isAcRoute(route) || !pointOf(route, p)) return std::nullopt;
    return p.x;
}

// The AC paths: the RMS converter's output in counts, such that the driver's RMS offset removal, low
// level correction (taken as on), scale, linearity and display scale give the RMS of the input.
std::optional<std::int64_t> Adc::acCounts(const AdcRoute& route) const {
    const AcRange r = acRangeOf(route);
    const double gain = r.current ? cal_.iacGain[r.index] : cal_.vacGain[r.index];
    const double offset = r.current ? cal_.iacOffset[r.index] : cal_.vacOffset[r.index];
    const double rms = std::fabs(r.current ? route.acAmps : route.acVolts);
    if (!std::isfinite(rms)) return std::nullopt;
    double x = unlinearize(rms * r.perUnit, cal_) / (2.5 * gain * r.factor);
    const double below = r.index == 0 ? 0.01 : 0.005;
    if (x < below) x = (x + below) / 2;
    x = std::sqrt(x * x + offset * 1e-6);
    const double counts = std::round(x * kFullCounts - 0.5);
    if (!(counts < kFullCounts - 4096)) return std::nullopt;
    return static_cast<std::int64_t>(counts);
}

double Adc::conversionSeconds(std::uint32_t configWord) const {
    if (configWord & 0x1) return 2.5e-6; // the fast 2.5 us mode
    const std::uint32_t mode = configWord & 0x30;
    const double clock = mode == 0x10 ? 8192000.0 : mode == 0x30 ? 19660800.0 : 9830400.0;
    return std::ldexp(1.0, exponent_) / (clock * 0.025);
}

std::int32_t Adc::zeroFor(const AdcRoute& route) const {
    const bool odd = (route.word & 0x30) == 0x10;
    if (route.gain == 'L') return zeros_[odd ? 0 : 1];
    return zeros_[odd ? 2 : 3];
}

AdcFault Adc::takeFault() {
    if (faultCount_ <= 0) return AdcFault::None;
    if (--faultCount_ == 0) {
        const AdcFault f = fault_;
        fault_ = AdcFault::None;
        return f;
    }
    return fault_;
}

std::vector<std::uint8_t> slowAnswerBytes(std::optional<std::int64_t> counts) {
    std::uint32_t word = 0x30000000; // both marker bits: positive over-range
    if (counts) {
        const std::int64_t c = *counts;
        if (c >= INT32_MIN && c <= INT32_MAX) {
            word = (static_cast<std::uint32_t>(static_cast<std::int32_t>(c)) >> 3) & 0x1FFFFFFF;
            if ((word & 0x10000000) == 0) word |= 0x20000000;
        } else if (c < 0) {
            word = 0;
        }
    }
    std::vector<std::uint8_t> a{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    a.push_back(sum7(a));
    return a;
}

std::vector<std::uint8_t> Adc::slowAnswer(const AdcRoute& route) {
    ++conversions_;
    const AdcFault fault = takeFault();
    if (fault == AdcFault::Silent) return {};
    if (fault == AdcFault::Interrupted) return {0, 0, 0, 0, 0x90};
    auto ideal = idealCounts(route);
    std::vector<std::uint8_t> a =
        slowAnswerBytes(ideal ? std::optional<std::int64_t>(*ideal + zeroFor(route)) : std::nullopt);
    if (fault == AdcFault::BadChecksum) a.back() ^= 0x01;
    if (fault == AdcFault::Torn) a.resize(2);
    return a;
}

std::vector<std::uint8_t> Adc::voltsAnswer(const AdcRoute& route, double volts, bool calibrated) {
    const double gain = calibrated ? cal_.vdcGain[1] : 1.0;
    const double offset = calibrated ? std::trunc(cal_.vdcOffset[1]) : 0.0;
    const double counts = std::round(volts * kFullCounts / (2.5 * gain) + offset);
    std::uint32_t word = counts > 0 ? 0x30000000 : 0;
    if (std::fabs(counts) < kFullCounts - 4096) {
        const std::int64_t c = static_cast<std::int64_t>(counts) + zeroFor(route);
        word = (static_cast<std::uint32_t>(static_cast<std::int32_t>(c)) >> 3) & 0x1FFFFFFF;
        if ((word & 0x10000000) == 0) word |= 0x20000000;
    }
    std::vector<std::uint8_t> a{static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    a.push_back(sum7(a));
    return a;
}

std::vector<std::uint8_t> Adc::mediumAnswer(const AdcRoute& route) {
    ++conversions_;
    const AdcFault fault = takeFault();
    if (fault == AdcFault::Silent) return {};
    const bool twoBytes = (route.word & 0x40) != 0;
    std::vector<std::uint8_t> a;
    auto ideal = idealCounts(route);
    std::int64_t c = ideal ? *ideal + zeroFor(route) : 0;
    if (!ideal || c > INT32_MAX || c < INT32_MIN) {
        a.assign(twoBytes ? 2 : 3, 0);
        a.push_back(!ideal || c > 0 ? 0xB0 : 0xC0);
        return a;
    }
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(c));
    a = {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16)};
    if (!twoBytes) a.push_back(static_cast<std::uint8_t>(u >> 8));
    a.push_back(fault == AdcFault::Interrupted ? 0x90 : sum7(a));
    if (fault == AdcFault::BadChecksum) a.back() ^= 0x01;
    if (fault == AdcFault::Torn) a.resize(1);
    return a;
}

std::vector<std::uint16_t> Adc::fastWords(const AdcRoute& route, bool aperture25us) {
    ++conversions_;
    const AdcFault fault = takeFault();
    if (fault == AdcFault::Silent) return {};
    auto ideal = idealCounts(route, !aperture25us);
    if (aperture25us) {
        if (!ideal) return {0x7FFF};
        const double c = std::round(static_cast<double>(*ideal) * fastGain_) + fastZero_;
        const double clamped = std::fmax(-32768.0 * 65536, std::fmin(c, 32767.0 * 65536));
        const auto w = static_cast<std::int32_t>(clamped) >> 16;
        return {static_cast<std::uint16_t>(w & 0xFFFF)};
    }
    std::uint32_t v = 0x18000000; // positive over-range marker
    const std::int64_t c = ideal ? *ideal + zeroFor(route) : INT64_MAX;
    if (ideal && c >= INT32_MIN && c <= INT32_MAX) {
        v = (static_cast<std::uint32_t>(static_cast<std::int32_t>(c)) >> 4) & 0x0FFFFFFF;
        if ((v & 0x08000000) == 0) v |= 0x10000000;
    } else if (ideal && c < 0) {
        v = 0;
    }
    std::vector<std::uint16_t> w{static_cast<std::uint16_t>(v >> 16),
                                 static_cast<std::uint16_t>((v >> 8) & 0xFF)};
    if (fault == AdcFault::Torn) w.resize(1);
    return w;
}

namespace {

// The settings a 'Z' configuration applies along with the number.
struct ZSettings {
    char input, high, gainStep, gain;
    std::uint32_t word;
};
constexpr ZSettings kZ[20] = {
    {'1', 'L', '3', 'H', 0x880990},  {'1', 'L', '3', 'L', 0x880990},  {'0', 'L', '3', 'H', 0x480990},
    {'0', 'L', '3', 'L', 0x480990},  {'0', 'L', '3', 'L', 0x4480990}, {'1', 'H', '3', 'H', 0x8C0990},
    {'1', 'H', '0', 'H', 0x880990},  {'1', 'H', '0', 'L', 0x880990},  {'1', 'H', '1', 'L', 0x880990},
    {'1', 'H', '2', 'L', 0x880990},  {'1', 'H', '3', 'L', 0x880990},  {'1', 'L', '3', 'L', 0x880990},
    {'1', 'L', '3', 'L', 0x80990},   {'4', 'H', '3', 'H', 0x18C0990}, {'4', 'H', '0', 'H', 0x1880990},
    {'4', 'H', '0', 'L', 0x1880990}, {'4', 'H', '1', 'L', 0x1880990}, {'4', 'H', '2', 'L', 0x1880990},
    {'4', 'H', '3', 'L', 0x1880990}, {'4', 'L', '3', 'L', 0x1880990},
};
// Bits of the configuration word that a new configuration leaves as they were: 0-2, the A/D
// clock (4-5) and the RMS filter (17).
constexpr std::uint32_t kKeptBits = 0x20037;
constexpr std::uint32_t kFastAdMode = 0x1;
constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kRefused = 1;

std::map<const TvxCard*, std::weak_ptr<Adc>>& adcs() {
    static std::map<const TvxCard*, std::weak_ptr<Adc>> map;
    return map;
}

std::function<double()>& defaultSource() {
    static std::function<double()> source;
    return source;
}

#ifdef TVXSIM_HAS_QVBENCH
// On the virtual bench the card measures the resistance between the terminals of its entry in the
// bench file's DMM list (found by family and card id; the first DMM when none matches).
std::function<double()> benchSource(TvxCard& card) {
    if (const char* env = std::getenv("QVRLX_BENCH"); env == nullptr || *env == '\0') return {};
    int index = 0;
    const nlohmann::json dmms = qvbench::dmms();
    for (int i = 0; i < static_cast<int>(dmms.size()); ++i) {
        const auto& e = dmms[static_cast<std::size_t>(i)];
        if (!e.is_object() || !e.contains("family") || !e["family"].is_string()) continue;
        const std::string family = e["family"].get<std::string>();
        if (family != "A" && family != "a" && family != "tvx" && family != "TVX" && family != "TVX8xx")
            continue;
        long long id = 4660;
        if (e.contains("card_id") && e["card_id"].is_number_integer()) id = e["card_id"].get<long long>();
        if (e.contains("card_id") && e["card_id"].is_string())
            id = std::strtoll(e["card_id"].get<std::string>().c_str(), nullptr, 0);
        if (id == card.config().cardId) {
            index = i;
            break;
        }
    }
    return [index] {
        const double r = qvbench::dmm_reading(index);
        return r >= qvbench::kOpen ? std::numeric_limits<double>::infinity() : r;
    };
}
#else
std::function<double()> benchSource(TvxCard&) {
    return {};
}
#endif

} // namespace

AdcRoute routeOf(const TvxMcu& m) {
    AdcRoute r;
    r.zConfig = m.selectedConfig;
    r.input = static_cast<char>(m.input);
    r.high = static_cast<char>(m.hiLo);
    r.gainStep = static_cast<char>(m.gainStep);
    r.gain = static_cast<char>(m.gain);
    r.word = m.configWord;
    r.sourceOn = m.internalSource;
    r.adMode = m.adMode < 0 ? -1 : m.adMode & 0x3F;
    r.ohmsCurrentOff = m.ohmsCurrentOff;
    r.rtdExcitation = m.rtdExcitation;
    r.dcSource = m.dcSource;
    r.sourceLevel = m.sourceLevel;
    TvxCard& card = const_cast<TvxMcu&>(m).card();
    r.hardwareVersion = static_cast<int>(card.config().hwWord & 0xF);
    const CardSignal& signal = extrasOf(card).signal;
    r.acVolts = signal.acVolts;
    r.acAmps = signal.acAmps;
    return r;
}

namespace {

void installAdc(TvxCard& card) {
    auto adc = std::make_shared<Adc>();
    if (defaultSource())
        adc->setInputSource(defaultSource());
    else if (auto bench = benchSource(card))
        adc->setInputSource(std::move(bench));
    adcs()[&card] = adc;
    using P = std::span<const std::uint8_t>;
    TvxMcu& mcu = card.mcu();
    // A conversion answers when its integration is over.
    auto answer = [adc](TvxMcu& m, const std::vector<std::uint8_t>& a) {
        if (a.empty()) return;
        const double processing = m.processingSeconds;
        m.processingSeconds += adc->conversionSeconds(m.configWord);
        m.reply(a);
        m.processingSeconds = processing;
    };
    mcu.registerCommand('g', 0, [adc, answer](TvxMcu& m, P) { answer(m, adc->slowAnswer(routeOf(m))); });
    mcu.registerCommand('r', 0, [adc, answer](TvxMcu& m, P) { answer(m, adc->mediumAnswer(routeOf(m))); });
    mcu.registerCommand('E', 2, [adc](TvxMcu& m, P p) {
        const int e = TvxMcu::hexByte(p, 0);
        const bool valid = e >= 0 && e <= 31;
        if (valid) adc->setExponent(e);
        m.reply({valid ? kDone : kRefused});
    });
    mcu.registerCommand('Z', 1, [](TvxMcu& m, P p) {
        if (p[0] < 5 || p[0] > 24) return m.reply({kRefused});
        const ZSettings& z = kZ[p[0] - 5];
        m.selectedConfig = p[0];
        m.rtdExcitation = false;
        m.input = z.input;
        m.hiLo = z.high;
        m.gainStep = z.gainStep;
        m.gain = z.gain;
        m.configWord = (z.word & ~kKeptBits) | (m.configWord & kKeptBits);
        m.reply({kDone});
    });
    // A new input selection leaves the configuration the last 'Z' chose.
    mcu.registerCommand('o', 1, [](TvxMcu& m, P p) {
        const bool valid = p[0] >= '0' && p[0] <= '7';
        if (valid && p[0] != m.input) {
            m.input = p[0];
            m.selectedConfig = 0;
            m.rtdExcitation = false;
        }
        m.reply({valid ? kDone : kRefused});
    });
    // Fast mode: one conversion is one word on the 2.5 us mode, else a word and a byte. The word
    // that comes on entering fast mode stands alone; requests then start a new conversion.
    auto pending = std::make_shared<std::deque<std::uint16_t>>();
    mcu.setFastSource([adc, pending](TvxMcu& m) -> std::uint16_t {
        const bool requested = (m.card().mcr() & 0x08) != 0;
        if (!requested) pending->clear();
        if (pending->empty()) {
            const auto w = adc->fastWords(routeOf(m), (m.configWord & kFastAdMode) != 0);
            if (w.empty()) return 0;
            pending->assign(w.begin(), w.end());
        }
        const std::uint16_t word = pending->front();
        pending->pop_front();
        if (!requested) pending->clear();
        return word;
    });
}

[[maybe_unused]] const bool installed = registerCardExtension(&installAdc);

} // namespace

Adc& adcOf(TvxCard& card) {
    auto it = adcs().find(&card);
    std::shared_ptr<Adc> adc = it == adcs().end() ? nullptr : it->second.lock();
    if (!adc) {
        installAdc(card);
        adc = adcs()[&card].lock();
    }
    return *adc;
}

void setDefaultInputSource(std::function<double()> source) {
    defaultSource() = std::move(source);
}

} // namespace tvxsim
