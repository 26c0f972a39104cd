/*
 * Turns VISA statuses from the instrument kinds into operator messages and reads an instrument's
 * error queue once after configuring. A namespace-scope initialiser installs operator_stopped as
 * the VISA layer's abort check during static initialisation, and visa_dmm_cause refers to that
 * variable so the object stays referenced.
 */
#include "dmm/visa_dmm_errors.h"

#include <array>

#include <fmt/format.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/hp34401a.h"
#include "exec/ruv_eng.h"
#include "ui/ui.h"

namespace {

// STOP, Ctrl-C and TERM reach the program through its event processing; a read that waits for
// an instrument keeps processing events and ends when the operator stopped the run.
int operator_stopped() {
    ProcessSystemEvents();
    // Events are processed first so that a pending STOP can change the flags before they are
    // tested; the result is 1 only when isRunning and SDR are both nonzero.
    return isRunning && SDR ? 1 : 0;
}

const bool abort_check_installed = [] {
    qvvisa::set_abort_check(operator_stopped);
    return true;
}();

} // namespace

bool visa_dmm_connection_lost(ViStatus status) {
    return status == VI_ERROR_CONN_LOST;
}

std::string visa_dmm_cause(ViSession vi, ViStatus status, const char* description) {
    (void)abort_check_installed;
    switch (status) {
    case VI_ERROR_CONN_LOST:
        return "the instrument closed the connection";
    case VI_ERROR_TMO: {
        ViUInt32 ms = 0;
        // An unreadable or zero time-out falls back to the generic text; 10000 ms prints as "no
        // answer within 10 s" through {:g}.
        if (viGetAttribute(vi, VI_ATTR_TMO_VALUE, &ms) != VI_SUCCESS || ms == 0) return "no answer in time";
        return fmt::format("no answer within {:g} s", ms / 1000.0);
    }
    case VI_ERROR_ABORT:
        return "stopped by the operator";
    case HP34401A_ERROR_REPLY_TOO_LONG: // the Keithley driver uses the same code
        return "the instrument sent a reply without end";
    case HP34401A_ERROR_INTERPRET:
        return "the reply is not a reading";
    default:
        return description ? description : "";
    }
}

int visa_dmm_check_errors(ViSession vi, ErrorQuery query, const char* step) {
    int code = 0;
    std::array<char, 256> text{};
    const ViStatus status = query(vi, &code, text.data());
    // A successful query with code 0 means the queue was empty and the settings were accepted.
    if (status == VI_SUCCESS && code == 0) return 0;
    const std::string what =
        status != VI_SUCCESS
            ? "the error queue cannot be read: " + visa_dmm_cause(vi, status, "no valid reply")
            : fmt::format("instrument error {}, \"{}\"", code, text.data());
    const std::string popup = std::string(step) + ": " + what;
    // The caller gets dmm_init_error's return value, with `step` leading both the popup and the
    // logged line.
    return dmm_init_error(popup.c_str(), ("Init DMM Error " + popup + "\n").c_str());
}
