// What the relay tests (contact test, bank and daughter-card scans, adapter check, fault map)
// share: the verdict of one relay step, the flags it leaves in MATRIX, the entry check of a
// test-list step, the stop poll inside the loops and the texts they print.
#pragma once

#include <functional>
#include <string>

#include <fmt/printf.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/measure_resistor.h"
#include "exec/param_setup.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "switch/relay_commands.h"

// Relay result flags OR-ed into MATRIX (their meaning and display belong to display_matrix).
enum RelayFlag : int {
    FAILCLOSED = 1,
    FAILOPEN = 2,
    PASSCLOSED = 4,
    PASSOPEN = 8,
    WELDED = 16,
};

// Step results of the relay tests.
enum RelayResult : int { RES_FAIL = 0, RES_PASS = 1, RES_ABORT = 2, RES_CANCEL = -1 };

// printf-style formatting into a std::string (the system's formats, %i included).
template <typename... Args> std::string relay_fmt(const char* format, const Args&... args) {
    return fmt::sprintf(format, args...);
}

// One measured relay step: measure with `mode` and `expected`, report against the limits with
// verdict `kind` (0 lower limit, 1 window, 2 upper limit), repeat while the operator asks.
// Returns 1 PASS, 0 FAIL, -1 operator cancel. `scale` multiplies the reading before it is judged
// (a DMM that reports the range in megohm).
int relay_verdict(short kind, int mode, double expected, double low, double high, const std::string& text,
                  const char* label, double scale = 1.0);
// Verdicts given since the program started (speed measurements).
long relay_verdicts();
// A closed path ("contact"): kind 2, low 0.0, measured with mode 3, expected = the limit.
int relay_closed_step(double high, const std::string& text, const char* label);
// An open path ("isolation"): kind 0, high 0.0, measured with mode 3, expected = the limit.
int relay_open_step(double low, const std::string& text, const char* label);
// A reading that is not judged; only a cancel counts (returns -1, else 1).
int relay_unjudged_reading(int mode, double expected);

// OR `bits` into the flags of MATRIX cell (slot, row, column); positions outside the grid are
// ignored (a module larger than the grid never writes past it).
void relay_flag(int slot, int row, int column, int bits);
// Set the flags of a cell to exactly `bits`.
void relay_flag_set(int slot, int row, int column, int bits);
int relay_flags(int slot, int row, int column);

// Entry check of every measuring test-list step: both the switch module session and the DMM
// open, else the "ERROR" popup; true when the step may go on.
bool relay_initialized();
// "ask for adapter" on the main panel.
bool relay_ask_for_adapter();
// Stop on FAIL / Stop on ERROR of the run in progress.
bool relay_stop_on_fail();
bool relay_stop_on_error();
// Lets pending operator actions in (STOP, pause popups, the timer) and tells whether STOP was
// pressed; SDR stays set, the caller decides who clears it.
bool relay_stop_requested();
// Whether the selected DMM is the simulated one.
bool relay_simulated_dmm();
// Fills SWITCHSTR1 / SWITCHSTR2 (80-character buffers, cut to fit).
void relay_set_switchstr1(const std::string& text);
void relay_set_switchstr2(const std::string& text);
// "1 POLE" or "2 POLE".
const char* relay_pole_text();

// Popup with the usual abort texts of the relay tests.
void relay_popup(const char* title, const std::string& text);
// "error in function call", "function only for ... modules applicable\n\n        TEST WILL ABORT".
void relay_error_call(const char* what);

// Processes events until `done` returns true; false when STOP was pressed or (without a window
// system) no operator action is left that could ever end the wait.
bool relay_wait_for(const std::function<bool()>& done);

// Number of daughter cards reported by the module (attribute 256 of `subUnit`).
int relay_dc_count(int subUnit);
// Output sub-unit count (banks of a multiplexer or matrix).
int relay_bank_count();
