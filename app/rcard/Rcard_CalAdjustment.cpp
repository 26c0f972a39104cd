#include "rcard/Rcard_CalAdjustment.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "dmm/all_dmm_functions.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_format.h"
#include "exec/ruv_sup.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "rcard/rcard_common.h"
#include "switch/close_instruments.h"
#include "switch/find_modules.h"

namespace {

// Enough for any operator; a scripted answer that is never a channel must not ask for ever.
constexpr int kMaxQuestions = 100;

enum class Outcome { Done, Stopped, Failed };

using Values = std::array<double, RCARD_MAX_VALUES>;

struct ChannelRange {
    int first = 0, last = -1;
    bool factoryRestore = false;
};

// A whole number typed by the operator, blanks around it allowed; 0 when it is none.
int typed_channel(const std::string& typed) {
    auto begin = typed.find_first_not_of(" \t");
    auto end = typed.find_last_not_of(" \t");
    if (begin == std::string::npos) return 0;
    int channel = 0;
    const char* first = typed.data() + begin;
    const char* last = typed.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, channel);
    return ec == std::errc() && ptr == last ? channel : 0;
}

// The channel question; false when the operator gave no answer that names channels.
bool choose_channels(const PrecisionResistor& pr, ChannelRange* range) {
    const std::string question =
        rcard_fmt("Which channel to adjust?\n\nEnter channel number (1..%i) or select All", pr.channels);
    for (int asked = 0; asked < kMaxQuestions; ++asked) {
        const int button = GenericMessagePopup("Calibration", question.c_str(), "Single Channel",
                                               "All Channels", "Factory Restore", 1, 0);
        if (button == 2) {
            *range = {1, pr.channels, false};
            return true;
        }
        if (button == 3) {
            *range = {1, pr.channels, true};
            return true;
        }
        std::string typed;
        if (PromptPopup("Calibration", question.c_str(), &typed, 10) != 0) return false;
        const int channel = typed_channel(typed);
        if (channel >= 1 && channel <= pr.channels) {
            *range = {channel, channel, false};
            return true;
        }
    }
    ReturnMessage("no valid channel number entered\n");
    return false;
}

Outcome factory_restore(const PrecisionResistor& pr) {
    Outcome outcome = Outcome::Done;
    const int count = std::min(pr.valueCount, RCARD_MAX_VALUES);
    for (int c = 1; c <= pr.channels; ++c) {
        Values values{};
        int status = qvsw_readCalibrationFP(qvsw_handle, c, QVSW_STORE_FACTORY, 0, count, values.data());
        // A store that could not be read is never copied: the user store keeps what it has.
        if (status == QVSW_SUCCESS)
            status = qvsw_writeCalibrationFP(qvsw_handle, c, QVSW_STORE_USER, 0, count, values.data());
        qvsw_status = status;
        if (status != QVSW_SUCCESS) {
            ReturnMessage(rcard_fmt("ch%i %s\n", c, rcard_driver_message(status)));
            outcome = Outcome::Failed;
            continue;
        }
        ReturnMessage(rcard_fmt("ch%i data copied from Factory Store to User Store\n", c));
    }
    return outcome;
}

// The reference point of point i where the card keeps it relative to one, else -1.
int reference_of(const PrecisionResistor& pr, int i) {
    if (i >= pr.firstA && i <= pr.lastA && pr.refA >= 0 && pr.refA < i) return pr.refA;
    if (i >= pr.firstB && i <= pr.lastB && pr.refB >= 0 && pr.refB < i) return pr.refB;
    return -1;
}

// The value to store for point i, relative to its reference point where the card keeps it so.
double stored_value(const PrecisionResistor& pr, const Values& values, int i, double raw) {
    const int ref = reference_of(pr, i);
    return ref >= 0 ? raw - values[ref] : raw;
}

// The factory's value of point i in ohms, its reference point's added back: what the point
// measures near enough to tell ohms from kilo-ohms.
double factory_ohms(const PrecisionResistor& pr, const Values& factory, const Values& absolute, int i) {
    const int ref = reference_of(pr, i);
    return ref >= 0 ? factory[i] + absolute[ref] : factory[i];
}

Outcome adjust_channel(const PrecisionResistor& pr, int c) {
    qvsw_status = qvsw_clearSub(qvsw_handle, c);
    rcard_write_dates(c);
    Values factory{}, previous{}, values{}, expected{};
    ReturnMessage(rcard_fmt(
        "\nCalibrating ch%i... all values in Ohm\n *factory data | #previous data | raw data | store data",
        c));
    const int count = std::min(pr.valueCount, RCARD_MAX_VALUES);
    qvsw_status = qvsw_readCalibrationFP(qvsw_handle, c, QVSW_STORE_FACTORY, 0, count, factory.data());
    qvsw_status = qvsw_readCalibrationFP(qvsw_handle, c, QVSW_STORE_USER, 0, count, previous.data());
    ResFunction_DMM(nDmm, 4);
    qvclock::Delay(0.05);

    int i = 0;
    int status = QVSW_SUCCESS;
    for (; i < RCARD_MAX_VALUES; ++i) {
        status = qvsw_setCalibrationPoint(qvsw_handle, c, i);
        if (status != QVSW_SUCCESS) break; // past the card's last point: the normal end
        qvclock::Delay(0.5);
        double reading = 0.0;
        expected[i] = factory_ohms(pr, factory, expected, i);
        if (!rcard_read(&reading)) {
            // A point without a true reading leaves the whole channel as it was: the card computes
            // its settings from all its points, one wrong value spoils every value near it.
            ReturnMessage(rcard_fmt("\nidx%.2i    *%s | #%s | no valid DMM reading", i,
                                    format_fixed(factory[i], 3), format_fixed(previous[i], 3)));
            ReturnMessage("\n...NO data stored in User Store\n");
            return rcard_stopped() ? Outcome::Stopped : Outcome::Failed;
        }
        // An autoranging DMM gives the upper points in kilo-ohms; the card takes ohms.
        reading = rcard_in_ohms(reading, expected[i]);
        // With the marker file the card gets flat data: every relative value becomes 0.
        std::error_code ec;
        const double raw = std::filesystem::exists("forceCalData", ec) ? 1.0 : reading;
        values[i] = stored_value(pr, values, i, raw);
        ReturnMessage(rcard_fmt("\nidx%.2i    *%s | #%s | %s | %s", i, format_fixed(factory[i], 3),
                                format_fixed(previous[i], 3), format_fixed(reading, 3),
                                format_fixed(values[i], 3)));
        if (rcard_stopped()) {
            ReturnMessage("\n...NO data stored in User Store\n");
            return Outcome::Stopped;
        }
    }
    // Every value measured is stored: the last point of the card is a calibration value too.
    status = qvsw_writeCalibrationFP(qvsw_handle, c, QVSW_STORE_USER, 0, i, values.data());
    qvsw_status = status;
    if (status != QVSW_SUCCESS) {
        ReturnMessage(rcard_fmt("\n%s\n...NO data stored in User Store\n", rcard_driver_message(status)));
        return Outcome::Failed;
    }
    ReturnMessage("\n...data stored in User Store\n");
    return Outcome::Done;
}

Outcome adjust(const PrecisionResistor& pr) {
    ChannelRange range;
    if (!choose_channels(pr, &range)) return Outcome::Failed;
    if (range.factoryRestore) return factory_restore(pr);
    Outcome outcome = Outcome::Done;
    for (int c = range.first; c <= range.last; ++c) {
        if (rcard_stopped()) return Outcome::Stopped;
        const Outcome channel = adjust_channel(pr, c);
        if (channel == Outcome::Stopped) return channel;
        if (channel == Outcome::Failed) outcome = channel;
    }
    return outcome;
}

} // namespace

int Rcard_CalAdjustment() {
    if (int refused = rcard_refusal(); refused != 0) return refused;
    const PrecisionResistor* pr = rcard_variant_record();
    begin_border("Calibration Adjustment");
    if (pr == nullptr) {
        MessagePopup("Calibration",
                     "adjustement procedure for this module not implemented, \n     please contact "
                     "Quorvel Vuzuruziro!\n");
        end_border("Calibration Adjustment");
        return 0;
    }
    if (!rcard_cable_connected()) return 2;
    autorange_DMM(nDmm, 1);
    ReturnMessage(rcard_fmt("calibration cable assembly %s\n", rcard_adapter()));

    const Outcome outcome = adjust(*pr);

    autorange_DMM(nDmm, 0);
    end_border("Calibration Adjustment");
    close_instruments();
    if (outcome == Outcome::Stopped || SDR) {
        ReturnMessage("\n***** Calibration STOPPED on user request *****\n");
        return 2;
    }
    if (outcome == Outcome::Failed) {
        // Not "finished": a channel kept its old data, and a re-verification would not show why.
        ReturnMessage("\n***** Calibration Adjustment ended with an ERROR *****\n");
        return 2;
    }
    MessagePopup("Calibration", "Adjustment procedure finished,\n         please perform a re-verification!");
    return 1;
}
REGISTER_STEP(Rcard_CalAdjustment);
