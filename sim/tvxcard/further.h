// The card model's further machinery: the counter and totalizer on the input signal, the trigger
// system with its reading buffer, the sources, the trim DAC, the capacitance and inductance
// figures, the sense terminals and the relay-cleaning counter. The commands it answers are those
// of tolvex/further_design.md; the signal it measures is set by tests or by the bench file.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tvxsim {

class TvxCard;

// What is connected to the DMM's input besides the value the A/D reads.
struct CardSignal {
    double acVolts = 0.0;   // RMS of a sine on the input
    double acAmps = 0.0;    // RMS of the current through the current input
    double frequency = 0.0; // hertz; 0 = no signal for the counter
    double dutyPercent = 50.0;
    double capacitance = 0.0; // farads (0: terminals open)
    double parallelR = 1e10;  // ohms across the capacitance
    double inductance = 0.0;  // henries
    double q = 0.0;           // quality factor of the inductance
    double hiSense = 0.0, loSense = 0.0, testVolts = 1.2;
};

// A DMM input given in the bench file instead of the switch module's terminals.
struct CardInput {
    enum Kind { None, Resistance, DcVolts, AcVolts, Current, Capacitance, Inductance } kind = None;
    double value = 0.0;     // ohms, volts, amperes, farads or henries
    double frequency = 0.0; // AC volts
    double parallelR = 1e10;
    double q = 0.0;
};

class CardExtras {
public:
    CardSignal signal;
    // Input events for the totalizer (edges of the counted signal).
    void addEvents(unsigned long n) { events_ += n; }
    // An edge on the external trigger line (also the level comparator's crossing).
    void externalTrigger(double at);
    // Times relay set 1..3 was closed by the relay-cleaning bits.
    long relayCycles(int set) const { return set >= 1 && set <= 3 ? relayCycles_[set] : 0; }
    int triggerState() const { return state_; }
    double readInterval() const { return interval_; }
    int trimDac() const { return trimDac_; }
    bool trimDacOn() const { return trimDacOn_; }

    // For the command handlers.
    unsigned long events_ = 0;
    long relayCycles_[4] = {};
    int lastRelay_ = 0;
    int state_ = 0;
    double interval_ = 0.0;
    int trimDac_ = 0;
    bool trimDacOn_ = false;
};

CardExtras& extrasOf(TvxCard& card);

// The A/D behind the trigger system: its answer to one conversion (the slow reader's format), the
// seconds one conversion takes and the input as the level trigger compares it (the converter's
// value; the driver scales the level by 2.4). A card of another family with a converter of its own installs
// it here; without one the buffer fills from this model's A/D.
class TvxMcu;
struct Converter {
    std::function<std::vector<std::uint8_t>(TvxMcu&)> answer;
    std::function<double(TvxMcu&)> seconds;
    std::function<double(TvxMcu&)> level;
};
void setConverter(TvxCard& card, Converter converter);
// Puts the parts of a bench-file input that the card's further machinery measures (AC volts and
// frequency, the current's magnitude on the AC path, capacitance, inductance) on the signal; true
// when the input is also a value for the A/D itself (resistance, DC volts, current).
bool applySignal(CardSignal& signal, const CardInput& input);
// Connects a bench-file input to the card: the A/D reads it in place of the terminals.
void applyInput(TvxCard& card, const CardInput& input);
// Reads "input" of a bench-file DMM entry ({"resistance": 100} or one of "dc_volts", "ac_volts" with
// "frequency", "current", "capacitance" with "parallel_r", "inductance" with "q"). False with a reason
// on anything else, an unknown key included.
bool parseInput(const nlohmann::json& entry, CardInput& input, std::string& error);

} // namespace tvxsim
