// One channel of a programmable resistor card: what its firmware keeps (the user and factory
// calibration stores, the dates, the stored accuracy) and the resistance it really takes.
//
// The card sets a value by its calibration points. The firmware believes point i measures what
// the user store says (values stored relative to a reference point decoded back to ohms); the
// elements measure what they physically are. The value a channel takes is the set value plus the
// difference between the two, interpolated between the points. A fresh card's user store equals
// its factory store, which holds the elements as built; a drifted channel is off by its drift
// until its points are measured and stored again.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qvbench {

class Module;

// The firmware's facts of a resistor card variant (1 to 10).
struct ResistorFirmware {
    int valueCount;          // calibration points, one stored value each
    int refA, firstA, lastA; // values firstA..lastA are stored relative to value refA
    int refB, firstB, lastB; // values firstB..lastB relative to value refB (none: firstB > lastB)
    int stepsPerOhm;         // resolution of a set value: 1 / stepsPerOhm ohms
};
const ResistorFirmware* resistor_firmware(int variant);

class ResistorChannel {
public:
    static constexpr int kStoreSize = 64; // values per store

    explicit ResistorChannel(int variant = 1);

    // Faults.
    void set_drift(double ohms) { drift_ = ohms; }
    void set_shorted(bool on) { shorted_ = on; }
    void set_open(bool on) { open_ = on; }
    void refuse_value(double ohms) { refused_.push_back(ohms); }
    void clear_accuracy() { noAccuracy_ = true; }

    int set(int mode, double ohms);
    int get(double* ohms) const;
    int info(double* minOhms, double* maxOhms, double* percent, double* ohms) const;
    int cal_read(int store, int offset, int count, double* values) const;
    int cal_write(int store, int offset, int count, const double* values);
    int cal_date_read(int store, int* year, int* day, int* interval) const;
    int cal_date_write(int store, int interval);
    int cal_point(int index);
    void clear() { value_ = 0.0, point_ = -1; }
    // At a calibration point the card routes the channel to its output itself.
    bool at_point() const { return point_ >= 0; }

    // Resistance between the channel's terminals, ohms (1e99 when open).
    double resistance() const;

private:
    double nominal(int index) const;
    double element(int index) const { return nominal(index) + drift_; }
    // The firmware's belief of each point, decoded from the user store.
    std::vector<double> believed() const;
    double error_at(double ohms, const std::vector<double>& values) const;

    int variant_;
    double value_ = 0.0; // set value as quantised by the card
    int point_ = -1;     // calibration point in use, -1 = a set value
    double drift_ = 0.0;
    bool shorted_ = false, open_ = false, noAccuracy_ = false;
    std::vector<double> refused_;
    std::array<std::array<double, kStoreSize>, 2> store_{};
    std::array<std::array<int, 3>, 2> date_{};
};

// The resistor faults of the bench file ("drift", "refuses", "no_accuracy"). True when `kind`
// is one of them; the fault is then checked and applied (throws through `fail` on bad input).
bool is_resistor_fault_kind(const nlohmann::json& kind);
void parse_resistor_fault(const nlohmann::json& f, const std::string& at, Module& module,
                          void (*fail)(const std::string& path, const std::string& what));

} // namespace qvbench
