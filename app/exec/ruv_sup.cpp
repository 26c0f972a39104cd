/*
 * Reports test results to the results window and the log file, and judges resistance readings
 * against their limits. ReturnMessage is the one output path for text: the step banners and the
 * verdicts go through it, while UIpopup drives the main panel's status line directly.
 * ReturnSwitchResult keeps file-level state across its calls within a run (tick_cnt,
 * REPEAT_ACTIVE, RepeatTime, IGNORE_PAUSE_ON_FAIL), and reset_reporting_for_run clears most of it
 * at a run's start. checkDisableResults keeps the two "Disable Results" boxes from both being
 * checked.
 */
#include "exec/ruv_sup.h"
#include "exec/shared_state.h"

#include <string>

#include <fmt/format.h>

#include "exec/log_file.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_format.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

// Holds the last read of the "All" box; ReturnMessage refreshes it on every call.
int disable_val = 0;
int PauseOnFail = 0;
int IGNORE_PAUSE_ON_FAIL = 0;
int REPEAT_ACTIVE = 0;
double RepeatTime = 0;
int tick_cnt = 0;
short pass_fail = 0;

namespace {

// After this many short-form dashes in a row, ReturnSwitchResult ends the line.
constexpr int dashes_per_line = 50;
// Any mode outside these three fails in judge and prints the "unknown verdict mode" text.
enum : short { mode_gt = 0, mode_ir = 1, mode_lt = 2 };

// Yields 0 while no main panel is loaded, so the short form stays off without a window.
int panel_check(int control) {
    int value = 0;
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, control, &value);
    return value;
}

// Pass rules written so that a reading that is not a number never passes.
bool judge(short mode, double measured, double lo, double hi) {
    // Limits are inclusive: in mode_gt with lo 62, a reading of 62.0 passes and 61.99 fails.
    switch (mode) {
    case mode_gt:
        return measured >= lo;
    case mode_ir:
        return lo <= measured && measured <= hi;
    case mode_lt:
        return measured <= hi;
    default:
        return false;
    }
}

// isRcard switches modes 1 and 2 to a one-line form with three decimals instead of two.
std::string limits_text(short mode, double measured, double lo, double hi) {
    auto p2 = [](double v) { return format_fixed(v, 2); };
    auto p3 = [](double v) { return format_fixed(v, 3); };
    switch (mode) {
    case mode_gt:
        // A lower limit of exactly 1e35 is printed in scientific notation, and so is a reading
        // from 1000 up: 1e35 with 2500 reads "1.00e+35" and "2.50e+03", while 850 stays "850.00".
        if (lo == 1e35) {
            return measured >= 1000
                       ? fmt::format("(GT)LoLimit: {:.2e} Ohm\nMeas: {:.2e} Ohm\n", lo, measured)
                       : fmt::format("(GT)LoLimit: {:.2e} Ohm\nMeas: {} Ohm\n", lo, p2(measured));
        }
        return fmt::format("(GT)LoLimit: {} Ohm\nMeas: {} Ohm\n", p2(lo), p2(measured));
    case mode_ir:
        if (isRcard)
            return fmt::format("LoLimit:{}  HiLimit:{}  Meas:{} Ohm\n", p3(lo), p3(hi), p3(measured));
        return fmt::format("(IR)LoLimit: {} Ohm\n     HiLimit: {} Ohm\nMeas: {} Ohm\n", p2(lo), p2(hi),
                           p2(measured));
    case mode_lt:
        if (isRcard) return fmt::format("HiLimit:{}  Meas:{} Ohm\n", p3(hi), p3(measured));
        return fmt::format("(LT)HiLimit: {} Ohm\nMeas: {} Ohm\n", p2(hi), p2(measured));
    default:
        return fmt::format("(unknown verdict mode {})\nMeas: {} Ohm\n", mode, p2(measured));
    }
}

} // namespace

// Reads the "All" box on every call, so checking it mid-run takes effect at the next message; the
// log write does not depend on that box.
void ReturnMessage(std::string_view text) {
    if (UI_Handle > 0) {
        GetCtrlVal(UI_Handle, IVPUI_DISABLE_RESULTS, &disable_val);
        if (!disable_val) SetCtrlVal(UI_Handle, IVPUI_RESULT_DISP, std::string(text));
    }
    if (Logging_Enabled) log_write(text);
}

void ReturnMessageLogged(std::string_view text) {
    ReturnMessage(text);
}

// The banner also names activeTest, whatever the caller passes as the name.
int begin_border(std::string_view name) {
    ReturnMessage(fmt::format("\n*****  BEGIN {} TEST  *****\ncalling test step:{}\n\n", name, activeTest));
    return 0;
}

int end_border(std::string_view name) {
    ReturnMessage(fmt::format("\n*****   END {} TEST   *****\n", name));
    return 0;
}

// Does nothing while no main panel is loaded.
void UIpopup(std::string_view text, int visible) {
    if (UI_Handle <= 0) return;
    SetCtrlVal(UI_Handle, IVPUI_POPUP, std::string(text));
    SetCtrlAttribute(UI_Handle, IVPUI_POPUP, ATTR_VISIBLE, visible);
}

int ReturnSwitchResult(short mode, double measured, double loLimit, double hiLimit,
                       std::string_view description, std::string_view tag, short* passFail) {
    // Short form (one dash per pass) only while the "PASS" box under "Disable Results" is checked.
    int short_mode = panel_check(IVPUI_DISABLE_PASS_RESULTS);
    // A repeat prints the seconds since the previous call's time stamp and turns the short form
    // off, so the repeated verdict is always shown in full.
    if (REPEAT_ACTIVE) {
        short_mode = 0;
        ReturnMessage(fmt::format("\n----- REPEATED MEASUREMENT -----\n({} s since last pause)\n",
                                  format_fixed(Timer() - RepeatTime, 2)));
        RepeatTime = 0;
    }
    // Stamped on every call, so a later repeat can show the time between the two measurements.
    RepeatTime = Timer();

    const bool pass = judge(mode, measured, loLimit, hiLimit);
    // passFail may be null; the verdict is stored before anything is reported.
    if (passFail) *passFail = pass ? 1 : 0;
    run_record_verdict(mode, measured, loLimit, hiLimit, pass, std::string(description),
                       pass ? std::string() : limits_text(mode, measured, loLimit, hiLimit));

    if (pass && short_mode) {
        // The 50th short pass in a row prints "-\n" and restarts the count at 0.
        if (++tick_cnt >= dashes_per_line) {
            tick_cnt = 0;
            ReturnMessage("-\n");
        } else {
            ReturnMessage("-");
        }
        return 0; // a repeated measurement never takes the short form
    }
    const std::string limits = limits_text(mode, measured, loLimit, hiLimit);
    const std::string verdict =
        fmt::format("{}\n{}\n", description, pass ? "PASS" : "********** FAIL **********");
    std::string line = verdict;
    line += limits;
    line += tag;
    line += '\n';
    ReturnMessage(line);
    // A pass under REPEAT_ACTIVE goes on, so with pausing on the operator is asked again under the
    // "REPEAT ACTIVE" title.
    if (pass && !REPEAT_ACTIVE) return 0;

    // Button 1 (YES) keeps pausing; 2 (NO) stops pausing until reset_reporting_for_run; 3 (REPEAT)
    // returns 1 so the caller measures again.
    if (PauseOnFail && !IGNORE_PAUSE_ON_FAIL) {
        const std::string message = fmt::format("{}\n{}\n{}\n", verdict, limits,
                                                "\ncontinue PAUSE on FAIL?\n\n(NO disables PAUSE on FAIL)");
        const int button = GenericMessagePopup(REPEAT_ACTIVE ? "REPEAT ACTIVE" : "FAIL detected",
                                               message.c_str(), "YES", "NO", "REPEAT", 1, 3);
        if (button == 2) IGNORE_PAUSE_ON_FAIL = 1;
        if (button == 3) {
            REPEAT_ACTIVE = 1;
            return 1;
        }
    }
    // Every other outcome ends a repeat, for example a fail while pausing is off.
    REPEAT_ACTIVE = 0;
    return 0;
}

// Shared by both boxes: checking one unchecks the other; unchecking leaves the other as it is.
int checkDisableResults(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (on) {
        SetCtrlVal(panel,
                   control == IVPUI_DISABLE_RESULTS ? IVPUI_DISABLE_PASS_RESULTS : IVPUI_DISABLE_RESULTS, 0);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(checkDisableResults);

// PauseOnFail and RepeatTime are left as they are.
void reset_reporting_for_run() {
    tick_cnt = 0;
    IGNORE_PAUSE_ON_FAIL = 0;
    REPEAT_ACTIVE = 0;
}
