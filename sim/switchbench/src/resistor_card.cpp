/*
 * Models one resistor channel's firmware and the resistance it really takes, and parses the bench
 * file's resistor faults. The constructor fills both calibration stores from the nominal points,
 * in the relative form the variant's firmware entry prescribes. believed() decodes the user store
 * back to ohms, and resistance() corrects the set value by the gap between the drifted elements
 * and that belief, interpolated by error_at(). set() drops any calibration point chosen by
 * cal_point(), and a chosen point overrides the set value until the next set() or clear().
 * parse_resistor_fault checks a JSON fault and applies it to one channel or, for no_accuracy
 * without a sub-unit, to every resistor channel of the module.
 */
#include "resistor_card.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "models.h"
#include "module.h"
#include "qvsw/qvsw.h"

namespace qvbench {

namespace {

constexpr double kOpenOhms = 1e99;

// Per variant: points, the relative storage of the values, the resolution of a set value.
constexpr std::array<ResistorFirmware, 10> kFirmware{{
    {18, 1, 2, 17, 50, 50, 17, 8},
    {30, 1, 4, 13, 2, 14, 29, 100},
    {30, 1, 4, 13, 2, 14, 29, 10},
    {47, 2, 5, 12, 3, 13, 46, 100},
    {47, 2, 5, 12, 3, 13, 46, 20},
    {45, 2, 5, 10, 3, 11, 44, 100},
    {30, 1, 4, 13, 2, 14, 29, 100},
    {30, 1, 4, 13, 2, 14, 29, 10},
    {10, 1, 2, 9, 50, 50, 9, 2},
    {26, 1, 2, 25, 50, 50, 25, 8},
}};

bool in_range(int i, int first, int last) {
    return i >= first && i <= last;
}

bool valid_store(int store) {
    return store == QVSW_STORE_USER || store == QVSW_STORE_FACTORY;
}

} // namespace

// Variants outside 1..10 give nullptr; the methods below dereference the result unchecked, so a
// channel's variant must lie in that range.
const ResistorFirmware* resistor_firmware(int variant) {
    return variant >= 1 && variant <= static_cast<int>(kFirmware.size()) ? &kFirmware[variant - 1] : nullptr;
}

ResistorChannel::ResistorChannel(int variant) : variant_(variant) {
    const ResistorFirmware& fw = *resistor_firmware(variant_);
    // The factory measured the elements as built and stored them in the card's relative form.
    std::vector<double> absolute(fw.valueCount);
    // The relative values are taken from this untouched copy, so a reference point subtracts its
    // absolute value even when it is itself stored relative.
    for (int i = 0; i < fw.valueCount; ++i)
        absolute[i] = nominal(i);
    for (int i = 0; i < fw.valueCount; ++i) {
        double v = absolute[i];
        if (in_range(i, fw.firstA, fw.lastA)) v -= absolute[fw.refA];
        if (in_range(i, fw.firstB, fw.lastB)) v -= absolute[fw.refB];
        // Both stores get the same values, so a fresh card's user store equals its factory store;
        // entries past valueCount stay zero.
        store_[QVSW_STORE_FACTORY][i] = store_[QVSW_STORE_USER][i] = v;
    }
    date_[QVSW_STORE_FACTORY] = {2012, 150, 365};
    date_[QVSW_STORE_USER] = {2013, 200, 365};
}

// Point 0 is the channel shorted; the others spread over the range, finer at the bottom.
double ResistorChannel::nominal(int index) const {
    // Point 0, and any negative index, is the shorted channel.
    if (index <= 0) return 0.0;
    const ResistorVariant& v = *resistor_variant(variant_);
    const int count = resistor_firmware(variant_)->valueCount;
    // Geometric spread from minOhms at point 1 to maxOhms at the last point; with 10 to 1000 ohms
    // and 4 points the points are 0, 10, 100 and 1000 ohms.
    return v.minOhms * std::pow(v.maxOhms / v.minOhms, static_cast<double>(index - 1) / (count - 2));
}

std::vector<double> ResistorChannel::believed() const {
    const ResistorFirmware& fw = *resistor_firmware(variant_);
    std::vector<double> b(fw.valueCount);
    for (int i = 0; i < fw.valueCount; ++i) {
        b[i] = store_[QVSW_STORE_USER][i];
        // A reference below i was decoded earlier in this loop, so b[refA] is already in ohms; a
        // reference at or after i is not added back.
        if (in_range(i, fw.firstA, fw.lastA) && fw.refA < i) b[i] += b[fw.refA];
        if (in_range(i, fw.firstB, fw.lastB) && fw.refB < i) b[i] += b[fw.refB];
    }
    return b;
}

// How far `values` lie from the nominal points at `ohms`, interpolated between the points.
double ResistorChannel::error_at(double ohms, const std::vector<double>& values) const {
    const int n = static_cast<int>(values.size());
    // Below the first point and past the last one the error stays at that point's error.
    if (ohms <= nominal(0)) return values[0] - nominal(0);
    for (int i = 0; i + 1 < n; ++i) {
        const double lo = nominal(i), hi = nominal(i + 1);
        if (ohms <= hi) {
            const double t = (ohms - lo) / (hi - lo);
            // Linear blend of the two neighbouring errors: points 10 and 100 stored as 11 and 102
            // give, at 55 ohms (t = 0.5), 1 * 0.5 + 2 * 0.5 = 1.5.
            return (values[i] - lo) * (1.0 - t) + (values[i + 1] - hi) * t;
        }
    }
    return values[n - 1] - nominal(n - 1);
}

int ResistorChannel::set(int mode, double ohms) {
    if (mode != 0) return QVSW_ERR_BAD_MODE;
    const ResistorVariant& v = *resistor_variant(variant_);
    const double perOhm = resistor_firmware(variant_)->stepsPerOhm;
    // Zero, a short, is allowed even below minOhms; NaN and infinities are refused.
    if (!std::isfinite(ohms) || (ohms != 0.0 && (ohms < v.minOhms || ohms > v.maxOhms)))
        return QVSW_ERR_RES_VALUE;
    for (double r : refused_)
        if (std::fabs(ohms - r) * perOhm <= 0.5) return QVSW_ERR_RES_VALUE;
    // Whole steps divided back, so that a value on the grid reads back exactly as it was given.
    value_ = ohms == 0.0 ? 0.0 : std::clamp(std::round(ohms * perOhm) / perOhm, v.minOhms, v.maxOhms);
    point_ = -1;
    return QVSW_SUCCESS;
}

int ResistorChannel::get(double* ohms) const {
    *ohms = point_ >= 0 ? nominal(point_) : value_;
    return QVSW_SUCCESS;
}

int ResistorChannel::info(double* minOhms, double* maxOhms, double* percent, double* ohms) const {
    const ResistorVariant& v = *resistor_variant(variant_);
    *minOhms = v.minOhms, *maxOhms = v.maxOhms;
    *percent = noAccuracy_ ? 0.0 : v.accuracyPercent;
    *ohms = noAccuracy_ ? 0.0 : v.accuracyOhms;
    return QVSW_SUCCESS;
}

int ResistorChannel::cal_read(int store, int offset, int count, double* values) const {
    if (!valid_store(store)) return QVSW_ERR_BAD_STORE;
    // Written as offset > kStoreSize - count so the check cannot overflow; offset + count may
    // reach 64 exactly, and count 0 copies nothing.
    if (offset < 0 || count < 0 || offset > kStoreSize - count) return QVSW_ERR_BAD_OFFSET;
    std::copy_n(store_[store].begin() + offset, count, values);
    return QVSW_SUCCESS;
}

int ResistorChannel::cal_write(int store, int offset, int count, const double* values) {
    if (!valid_store(store)) return QVSW_ERR_BAD_STORE;
    if (offset < 0 || count < 0 || offset > kStoreSize - count) return QVSW_ERR_BAD_OFFSET;
    std::copy_n(values, count, store_[store].begin() + offset);
    return QVSW_SUCCESS;
}

int ResistorChannel::cal_date_read(int store, int* year, int* day, int* interval) const {
    if (!valid_store(store)) return QVSW_ERR_BAD_STORE;
    *year = date_[store][0], *day = date_[store][1], *interval = date_[store][2];
    return QVSW_SUCCESS;
}

int ResistorChannel::cal_date_write(int store, int interval) {
    if (!valid_store(store)) return QVSW_ERR_BAD_STORE;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_yday counts from 0, so +1 gives day 1 to 366; the stored values are left unchanged.
    date_[store] = {local.tm_year + 1900, local.tm_yday + 1, interval};
    return QVSW_SUCCESS;
}

int ResistorChannel::cal_point(int index) {
    if (index < 0 || index >= resistor_firmware(variant_)->valueCount) return QVSW_ERR_BAD_CAL_POINT;
    point_ = index;
    return QVSW_SUCCESS;
}

double ResistorChannel::resistance() const {
    // Open wins over shorted when both faults are set.
    if (open_) return kOpenOhms;
    if (shorted_) return 0.0;
    // No correction here: the reading is nominal plus drift.
    if (point_ >= 0) return element(point_); // a calibration point: the bare element
    const int n = resistor_firmware(variant_)->valueCount;
    std::vector<double> elements(n);
    for (int i = 0; i < n; ++i)
        elements[i] = element(i);
    // With drift 0.2 and a user store that decodes to the nominal points, every element is 0.2
    // above its point and the belief error is 0, so a set 100 reads 100.2; max() keeps a negative
    // drift near zero from going below 0 ohms.
    const double actual = value_ + error_at(value_, elements) - error_at(value_, believed());
    return std::max(0.0, actual);
}

// ---- bench file ----------------------------------------------------------------------------------

bool is_resistor_fault_kind(const nlohmann::json& kind) {
    // A kind that is not a string compares unequal to all three.
    return kind == "drift" || kind == "refuses" || kind == "no_accuracy";
}

//   {"kind": "drift", "subunit": s, "ohms": x}        the channel is off by x ohms (either sign)
//   {"kind": "refuses", "subunit": s, "ohms": v}      the channel cannot take the value v
//   {"kind": "no_accuracy"} or with "subunit": s      no stored accuracy data (all channels or one)
// "channel" may be given as 1 (a resistor sub-unit has one channel).
void parse_resistor_fault(const nlohmann::json& f, const std::string& at, Module& module,
                          void (*fail)(const std::string& path, const std::string& what)) {
    for (const auto& [key, value] : f.items())
        if (key != "kind" && key != "ohms" && key != "subunit" && key != "channel")
            fail(at, fmt::format("unknown key \"{}\" for a resistor fault", key));
    const bool accuracy = f.at("kind") == "no_accuracy";
    if (module.hw().family != Family::Resistor)
        fail(at + ".kind", fmt::format("{} is no resistor card", module.hw().code));
    // Any channel other than 1 is refused.
    if (f.contains("channel") && f.at("channel") != 1)
        fail(at + ".channel", "a resistor sub-unit has channel 1");

    double ohms = 0.0;
    if (accuracy) {
        if (f.contains("ohms")) fail(at + ".ohms", "no_accuracy takes no ohms");
    } else {
        if (!f.contains("ohms")) fail(at, fmt::format("a {} fault needs \"ohms\"", f.at("kind").dump()));
        const auto& o = f.at("ohms");
        // The || stops before get<double>() when ohms is no number; drift may be negative, but
        // refuses needs a positive value.
        if (!o.is_number() || !std::isfinite(o.get<double>()) || std::fabs(o.get<double>()) > 1e9 ||
            (f.at("kind") == "refuses" && o.get<double>() <= 0.0))
            fail(at + ".ohms", fmt::format("{} is not a resistance the card could take", o.dump()));
        ohms = o.get<double>();
    }

    std::vector<int> subs;
    if (f.contains("subunit")) {
        const auto& s = f.at("subunit");
        // Range is checked as long long before narrowing to int, so an oversized sub-unit cannot
        // wrap into range.
        if (!s.is_number_integer() || s.get<long long>() < 1 || s.get<long long>() > module.sub_count())
            fail(at + ".subunit", fmt::format("{} is outside 1..{}", s.dump(), module.sub_count()));
        const int sub = static_cast<int>(s.get<long long>());
        if (module.resistor(sub) == nullptr)
            fail(at + ".subunit", fmt::format("sub-unit {} is no resistor channel", sub));
        subs.push_back(sub);
    } else if (accuracy) {
        // No sub-unit given: every resistor channel of the module loses its accuracy data.
        for (int s = 1; s <= module.sub_count(); ++s)
            if (module.resistor(s) != nullptr) subs.push_back(s);
    } else {
        fail(at, "\"subunit\" is missing (the resistor channel)");
    }
    for (int s : subs) {
        ResistorChannel& r = *module.resistor(s);
        if (accuracy)
            r.clear_accuracy();
        else if (f.at("kind") == "drift")
            r.set_drift(ohms);
        else
            r.refuse_value(ohms);
    }
}

} // namespace qvbench
