// The A/D converter of the TVX8xx card model. It answers the slow ('g'), medium ('r') and
// fast-channel conversions for whatever input the MCU settings currently route to it: the
// external input (a value in volts, ohms or amperes that tests or the bench set), the internal
// zero input, or the internal source. The counts are those that the driver's conversion with
// the card's calibration constants turns back into the input, plus the zero offsets of a real
// converter, which only the driver's self-calibration removes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tvxsim {

class TvxCard;
class TvxMcu;

// The MCU settings the A/D looks at, as the card model holds them.
struct AdcRoute {
    int zConfig = 0;        // last 'Z' configuration number while it still applies, else 0
    char input = '0';       // 'o'
    char high = 'L';        // 'k'
    char gainStep = '3';    // 'n'
    char gain = 'L';        // 'G'
    std::uint32_t word = 0; // 'Y' configuration word
    bool sourceOn = false;  // internal source ('s' / 'x')
    int adMode = -1;        // 'I' (without the relay bits)
    bool ohmsCurrentOff = false;
    bool rtdExcitation = false;
    bool dcSource = false;   // DC voltage source on ('D')
    int sourceLevel = 0;     // its DAC code ('L'), 10 V full scale
    double acVolts = 0.0;    // RMS of the signal on the AC volts path
    double acAmps = 0.0;     // RMS of the current on the AC current path
    int hardwareVersion = 4; // bits 0-3 of the card's hardware word
};

// Calibration constants the card was calibrated with (they must match its record).
struct AdcCalibration {
    double a0 = 1.0, a1 = 42.0, a2 = 1.0;
    std::array<double, 5> vdcOffset{}, vdcGain{1, 1, 1, 1, 1};
    std::array<double, 7> ohm4wOffset{}, ohm4wGain{1, 1, 1, 1, 1, 1, 1};
    std::array<double, 8> ohm2wOffset{}, ohm2wGain{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<double, 5> vacOffset{}, vacGain{1, 1, 1, 1, 1};
    std::array<double, 4> iacOffset{}, iacGain{1, 1, 1, 1};
    // Internal sensor constant as the driver holds it (file value x 4): the neutral record's 0.13,
    // which the bench and the driver's default record both write.
    double temp = 0.52;
};

// How the next answer goes wrong, for tests of the driver's error paths.
enum class AdcFault { None, BadChecksum, Torn, Silent, Interrupted };

class Adc {
public:
    // External input in the base unit of the selected function (V, Ohm, A). Infinity = open.
    void setInput(double value) { input_ = value; }
    double input() const { return input_; }
    // Called for each conversion when set; the bench answers the resistance between the terminals.
    void setInputSource(std::function<double()> source) { source_ = std::move(source); }

    // Raw zero offsets in counts, by gain ('L'/'H') and clock (odd/even aperture), and of the
    // fast 2.5 us mode; and the fast mode's own gain error.
    void setZeroOffsets(std::array<std::int32_t, 4> zeros) { zeros_ = zeros; }
    void setFastZero(std::int32_t counts) { fastZero_ = counts; }
    void setFastGain(double gain) { fastGain_ = gain; }
    void setCalibration(const AdcCalibration& cal) { cal_ = cal; }
    const AdcCalibration& calibration() const { return cal_; }
    // Gain and offset (volts) of the DC voltage source's output against its level.
    void setSourceError(double gain, double offset) {
        sourceGain_ = gain;
        sourceOffset_ = offset;
    }
    // Volts the internal source shows on the 2.4 V path.
    void setSourceVolts(double v) { sourceVolts_ = v; }
    // What the internal self-test input (selector '7') shows, on the 2.4 full scale of whatever
    // range is selected; near 0 on a sound card.
    void setSelfTestInput(double fullScale) { selfTest_ = fullScale; }
    // Temperature of the card's internal sensor, degrees C.
    void setChipTemperature(double t) { chipTemperature_ = t; }
    // A slow-format answer for a voltage on the 2.4 V path (sense terminals, test voltage), or with
    // `calibrated` false for a value on the plain 2.4 full scale (the impedance readings).
    std::vector<std::uint8_t> voltsAnswer(const AdcRoute& route, double volts, bool calibrated = true);

    // The next `count` answers go wrong as given.
    void injectFault(AdcFault fault, int count = 1) {
        fault_ = fault;
        faultCount_ = count;
    }

    // Answer bytes of one slow or medium conversion (empty: the MCU stays silent).
    std::vector<std::uint8_t> slowAnswer(const AdcRoute& route);
    std::vector<std::uint8_t> mediumAnswer(const AdcRoute& route);
    // One fast-channel reading: one word on the 2.5 us mode, else a word and a byte.
    std::vector<std::uint16_t> fastWords(const AdcRoute& route, bool aperture25us);

    // Zero-corrected counts (before the zero offset is added) for the current route; nullopt
    // when the value is beyond what the converter can show. The 2.5 us mode takes no range offset.
    std::optional<std::int64_t> idealCounts(const AdcRoute& route, bool withOffset = true) const;
    // What the route shows on the converter's 2.4 full scale (the level trigger compares it); nullopt
    // beyond what the converter can show.
    std::optional<double> fullScaleValue(const AdcRoute& route) const;

    int conversions() const { return conversions_; }

    // Integration length set by the driver ('E'), and the time one conversion takes with the
    // A/D clock that bits 4-5 of the configuration word select.
    void setExponent(int exponent) { exponent_ = exponent; }
    double conversionSeconds(std::uint32_t configWord) const;

private:
    // The value on the 2.4 full scale before linearity, the rangeScale and the rangeOffset the
    // driver converts it with; false when out of the converter's reach.
    struct Point {
        double x = 0.0, scale = 2.5, offset = 0.0;
    };
    bool pointOf(const AdcRoute& route, Point& p) const;
    std::optional<std::int64_t> acCounts(const AdcRoute& route) const;
    std::int32_t zeroFor(const AdcRoute& route) const;
    AdcFault takeFault();

    double input_ = 0.0;
    std::function<double()> source_;
    std::array<std::int32_t, 4> zeros_{};
    std::int32_t fastZero_ = 0;
    double fastGain_ = 1.0;
    double sourceVolts_ = -0.5;
    double sourceGain_ = 1.0, sourceOffset_ = 0.0;
    double selfTest_ = 0.0;
    double chipTemperature_ = 35.0;
    AdcCalibration cal_;
    AdcFault fault_ = AdcFault::None;
    int faultCount_ = 0;
    int conversions_ = 0;
    int exponent_ = 15;
};

// The slow reader's answer (four data bytes and the checksum) for zero-corrected counts plus the
// converter's own zero; nullopt or counts beyond 32 bits give the over-range markers.
std::vector<std::uint8_t> slowAnswerBytes(std::optional<std::int64_t> counts);

// The A/D of a card built on the model (every TvxCard gets one; it answers 'g', 'r', the
// integration length 'E' and the fast channel, and applies the companion settings of 'Z').
Adc& adcOf(TvxCard& card);

// Where the A/D of cards built from now on takes its external input: the virtual bench installs
// the resistance between the DMM terminals here (empty: the value set by setInput).
void setDefaultInputSource(std::function<double()> source);

// The route the MCU's settings select.
AdcRoute routeOf(const TvxMcu& mcu);

} // namespace tvxsim
