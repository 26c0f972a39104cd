// The run over the checked tests: RUN, STOP, the list, loop mode, the result indicator.
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "exec/log_file.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/shared_state.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "ui/ui.h"

short Stop_Testing = 0;
int SDR = 0;
int isRunning = 0;
int SOF = 0;
int SOE = 0;
int LoopMode = 0;
int LoopCount = 0;
char activeTest[52] = {};
RunTally LastRun;

namespace {

constexpr const char* colour_running = "\033fgFFFFFF\033bg0000FF";
constexpr const char* colour_pass = "\033bg00FF00";
constexpr const char* colour_error = "\033bgFFFF00";
constexpr const char* colour_fail = "\033fgFFFFFF\033bgFF0000";
constexpr const char* colour_reset = "\033bgdefault\033fgdefault";

enum class Outcome { Pass, Error, Fail, Stopped };
Outcome outcome_of(int result, bool interrupted) {
    if (interrupted) return Outcome::Stopped;
    return result == 1 ? Outcome::Pass : result == 2 ? Outcome::Error : Outcome::Fail;
}

void show_entry(std::size_t i, const char* colour) {
    const std::string label = colour + TestSteps[i].name;
    ReplaceListItem(UI_Handle, IVPUI_TEST_NAM, static_cast<int>(i), label.c_str(), static_cast<int>(i));
    CheckListItem(UI_Handle, IVPUI_TEST_NAM, static_cast<int>(i), TestSteps[i].selected);
}

void set_indicator(int colour) {
    SetCtrlAttribute(UI_Handle, IVPUI_RESULTINDICATOR, ATTR_ON_COLOR, colour);
    SetCtrlVal(UI_Handle, IVPUI_RESULTINDICATOR, 1);
}

// A line that names no step this program holds is kept in the list and reported here.
int run_entry(const TestStep& step) {
    if (!step.function) {
        ReturnMessage(fmt::format("\nERROR: test \"{}\" cannot run: {}\n", step.name, step.problem));
        return 2;
    }
    return step.function();
}

void set_activeTest(const std::string& name) {
    const std::size_t n = std::min(name.size(), sizeof activeTest - 1);
    name.copy(activeTest, n);
    activeTest[n] = '\0';
}

int pass_number = 0; // pass of the run in progress, from 1
// STOP was pressed during the run; the steps clear SDR when they see it, so it is kept here.
bool stopped_by_operator = false;
bool initialize_failed = false; // in the pass in progress
bool keep_looping = false;      // the operator chose to go on looping after a failed Initialize

// Seconds a loop that goes on after a failed Initialize waits before the next pass: an
// instrument that is not there must not be hammered thousands of times a second.
constexpr double kWaitAfterFailedInitialize = 10.0;
constexpr const char* kInitializeFunction = "init_instruments";

// Runs the checked entries once, in list order. false when the run is to end (STOP, or Stop
// on FAIL / ERROR).
bool run_pass() {
    for (std::size_t i = 0; i < TestSteps.size(); ++i) {
        if (TestSteps[i].selected == 1) {
            const bool stop_before = stopped_by_operator;
            show_entry(i, colour_running);
            ProcessSystemEvents();
            set_activeTest(TestSteps[i].name);
            run_record_step_begin(TestSteps[i].name, TestSteps[i].function_name, pass_number);
            const int result = run_entry(TestSteps[i]);
            // STOP during the step (or while it was being started): a scan returns its result so
            // far, which is no verdict on what it did not reach.
            const bool interrupted = !stop_before && stopped_by_operator;
            run_record_step_end(result, interrupted);
            const Outcome outcome = outcome_of(result, interrupted);
            if (outcome != Outcome::Pass && TestSteps[i].function_name == kInitializeFunction)
                initialize_failed = true;
            switch (outcome) {
            case Outcome::Pass:
                show_entry(i, colour_pass);
                ++LastRun.passed;
                break;
            case Outcome::Error:
                show_entry(i, colour_error);
                set_indicator(VAL_YELLOW);
                ++LastRun.errors;
                if (SOE) Stop_Testing = 0;
                break;
            case Outcome::Fail:
                show_entry(i, colour_fail);
                set_indicator(VAL_RED);
                ++LastRun.failed;
                if (SOF) Stop_Testing = 0;
                break;
            case Outcome::Stopped:
                show_entry(i, colour_error);
                set_indicator(VAL_YELLOW);
                break;
            }
        }
        if (Stop_Testing == 0) {
            SDR = 0;
            for (std::size_t j = i + 1; j < TestSteps.size(); ++j)
                if (TestSteps[j].selected == 1)
                    run_record_not_run(TestSteps[j].name, TestSteps[j].function_name, pass_number);
            return false;
        }
    }
    return true;
}

int check(int control) {
    int value = 0;
    GetCtrlVal(UI_Handle, control, &value);
    return value;
}

// A loop whose Initialize failed ends there, unless the operator chooses to go on; going on, it
// waits before each further pass (STOP ends the wait). true: run the next pass.
bool go_on_after_failed_initialize() {
    if (!keep_looping) {
        const std::string text = fmt::format(
            "Initialize failed in pass {}.\n\nGo on looping?\n(YES: every pass whose Initialize fails is "
            "followed by a wait of {:.0f} s; NO ends the run)",
            pass_number, kWaitAfterFailedInitialize);
        if (ConfirmPopup("Loop Mode", text.c_str()) != 1) return false;
        keep_looping = true;
    }
    const double until = Timer() + kWaitAfterFailedInitialize;
    while (Timer() < until) {
        ProcessSystemEvents();
        if (Stop_Testing == 0) {
            SDR = 0;
            return false;
        }
        qvclock::Delay(0.05);
    }
    return true;
}

} // namespace

void SetToRunning(int on) {
    for (int control :
         {IVPUI_CLRBUTTON, IVPUI_RUNALL, IVPUI_RUNMODE, IVPUI_LOGONOFF, IVPUI_CLRRESULTS, IVPUI_STOPONERROR,
          IVPUI_STOPONFAIL, IVPUI_PAUSEONFAIL, IVPUI_EXITBUTTON, IVPUI_TESTTIME}) {
        SetCtrlAttribute(UI_Handle, control, ATTR_DIMMED, on);
    }
    // The menus would change the run's inputs under it (log file, instruments, test list) or end
    // the program in the middle of a step; they wait for the run to end. The fault map picture
    // stays at hand: it follows the run.
    for (int menu : {RUV_MENU_FILE_EXIT, RUV_MENU_FILE_REPORT, RUV_MENU_OPTIONS, RUV_MENU_RESOURCES}) {
        SetMenuBarAttribute(UI_MenuBarHandle, menu, ATTR_DIMMED, on);
    }
    if (on) {
        TstTime0 = Timer();
    } else {
        TstTime = Timer() - TstTime0;
        SetCtrlVal(UI_Handle, IVPUI_TESTTIME, TstTime);
    }
}

int RUV_Run(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || isRunning) return 0;
    Stop_Testing = 1;
    SetCtrlVal(panel, IVPUI_RUNS, 0);
    restore_scr();
    tick_cnt = 0;
    int passes = 0;
    LastRun = {};
    SetCtrlAttribute(panel, IVPUI_RUNBUTTON, ATTR_DIMMED, 1);

    int checked = 0;
    GetNumCheckedItems(panel, IVPUI_TEST_NAM, &checked);
    if (checked == 0) {
        MessagePopup("INFORMATION:", "      NO Tests Selected");
        SetCtrlAttribute(panel, IVPUI_RUNBUTTON, ATTR_DIMMED, 0);
        return 0;
    }
    const bool logging = Logging_Enabled != 0;
    clear_records_lost();
    if (logging && !log_open_for_run()) {
        SetCtrlAttribute(panel, IVPUI_RUNBUTTON, ATTR_DIMMED, 0);
        return 0;
    }
    PauseOnFail = check(IVPUI_PAUSEONFAIL);
    SOF = check(IVPUI_STOPONFAIL);
    SOE = check(IVPUI_STOPONERROR);
    SetToRunning(1);
    set_indicator(VAL_GREEN);
    reset_reporting_for_run();
    isRunning = 1;
    SDR = 0;
    LastRun.started = 1;
    run_record_begin();
    pass_number = 0;
    stopped_by_operator = false;
    keep_looping = false;

    for (bool again = true; again;) {
        ++pass_number;
        initialize_failed = false;
        if (logging) log_pass_header();
        again = run_pass();
        if (LoopMode) {
            ++passes;
            SetActivePanel(UI_Master_Handle);
            SetActivePanel(UI_Handle);
            SetCtrlVal(panel, IVPUI_RUNS, passes);
            // -1 runs until STOP; a count below 1 is taken as one pass.
            if (LoopCount != -1 && passes >= std::max(LoopCount, 1)) again = false;
        } else {
            again = false;
        }
        if (logging) log_pass_trailer();
        if (again && initialize_failed) again = go_on_after_failed_initialize();
    }
    if (logging) log_close_run();
    // Records that could not be written whole make the run's outcome an error, whatever it found.
    if (!records_lost().empty()) set_indicator(VAL_YELLOW);
    SetToRunning(0);
    run_record_end(stopped_by_operator, TstTime);
    LastRun.stopped = stopped_by_operator ? 1 : 0;
    SetCtrlAttribute(panel, IVPUI_RUNBUTTON, ATTR_DIMMED, 0);
    isRunning = 0;
    if (QuitAfterRun) RUV_Finish(UI_Handle, IVPUI_EXITBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_Run);

int RUV_Stop(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    Stop_Testing = 0;
    SDR = 1;
    if (isRunning) stopped_by_operator = true;
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_Stop);

// The list's check marks follow the operator's clicks, except during a run, when every mark is
// put back to what the run started with.
int RUV_SelectTest(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    for (std::size_t i = 0; i < TestSteps.size(); ++i) {
        int checked = 0;
        IsListItemChecked(panel, control, static_cast<int>(i), &checked);
        if (isRunning) {
            if (checked != TestSteps[i].selected) {
                CheckListItem(panel, control, static_cast<int>(i), TestSteps[i].selected);
            }
        } else {
            TestSteps[i].selected = checked ? 1 : 0;
        }
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_SelectTest);

int RUV_SelAll(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || isRunning) return 0;
    for (std::size_t i = 0; i < TestSteps.size(); ++i) {
        TestSteps[i].selected = 1;
        CheckListItem(panel, IVPUI_TEST_NAM, static_cast<int>(i), 1);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_SelAll);

int RUV_Clr(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || isRunning) return 0;
    SetCtrlVal(panel, IVPUI_RUNS, 0);
    for (std::size_t i = 0; i < TestSteps.size(); ++i) {
        TestSteps[i].selected = 0;
        show_entry(i, colour_reset);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_Clr);

int RUV_ClrResults(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    SetCtrlAttribute(panel, IVPUI_RESULTINDICATOR, ATTR_ON_COLOR, IndicatorColour);
    ResetTextBox(panel, IVPUI_RESULT_DISP, "");
    if (run_display_matrix) {
        int visible = 0;
        GetStdioWindowVisibility(&visible);
        SetStdioWindowVisibility(!visible);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_ClrResults);

int RUV_LoopOnOff(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    double count = 0;
    GetCtrlVal(panel, IVPUI_LOOPCOUNT, &count);
    LoopCount = static_cast<int>(count);
    SetCtrlVal(panel, IVPUI_RUNS, 0);
    GetCtrlVal(panel, control, &LoopMode);
    LoopMode = LoopMode ? 1 : 0;
    if (LoopMode) SetCtrlVal(panel, IVPUI_CONTINUE, 0);
    for (int c : {IVPUI_LOOPCOUNT, IVPUI_CONTINUE, IVPUI_RUNS})
        SetCtrlAttribute(panel, c, ATTR_DIMMED, !LoopMode);
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_LoopOnOff);

int RUV_CountContinue(int panel, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int continuous = 0;
    GetCtrlVal(panel, IVPUI_CONTINUE, &continuous);
    SetCtrlAttribute(panel, IVPUI_LOOPCOUNT, ATTR_DIMMED, continuous);
    if (continuous) {
        LoopCount = -1;
    } else {
        double count = 0;
        GetCtrlVal(panel, IVPUI_LOOPCOUNT, &count);
        LoopCount = static_cast<int>(count);
    }
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_CountContinue);
