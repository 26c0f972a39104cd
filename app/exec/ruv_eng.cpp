// Start-up, restart and shutdown of the executive, and the panel callbacks of its outer life.
#include "exec/ruv_eng.h"
#include "exec/shared_state.h"

#include "exec/app_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "exec/log_file.h"
#include "exec/param_setup.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/testlist_file.h"
#include "seqlist/testlist_file.h"

// Filled from the test list by each start and emptied at shutdown; the list control stores each
// step's index here as its item value.
std::vector<TestStep> TestSteps;

// A handle of 0 means the panel is not loaded; load_panels sets them, ruv_shutdown discards what
// is loaded and sets them all back to 0.
int UI_Master_Handle = 0;
int UI_Handle = 0;
int UI_Param_Handle = 0;
int UI_Popup_Handle = 0;
int UI_Popup2_Handle = 0;
int UI_DCselect_Handle = 0;
int UI_MenuBarHandle = 0;
// Both are set to 1 when the computer's name contains "RADIVUD", otherwise to 0.
int RADIVUD = 0;
int SHOW_UNVERIFIED = 0;
// Set to 1 by each start so that the next restore_scr applies the stdio window geometry kept in
// the parameter panel instead of recording the current one.
int run_after_launched = 0;
double TstTime0 = 0;
double TstTime = 0;
// ruv_run_program restarts the whole program while this is nonzero after the user interface
// returns; each start resets it to 0, so only a change made during the session causes a restart.
int UpdateTestlist = 0;
int IndicatorColour = 0;
// While nonzero, every timer tick brings the parameter panel to the front; shutdown clears it.
int PARAMACTIVE = 0;
// These are joined directly to file names, so each is used as a prefix; ProgramDirectory always
// ends in '/'.
std::string ProgramDirectory;
std::string DataDirectory;
std::string UserDirectory;
std::string TestListPath;

namespace {

constexpr const char* state_file_name = "ruv_eng.state";
constexpr const char* param_file_name = "qv-rlx.par";
// Panel state lives in the current directory, as it always has, unless the program is installed:
// then in the user's own directory (app_paths.h).
std::string state_file;
std::string param_file;

struct Hook {
    const char* name;
    void (*fn)();
};
// A function-local static, so registration objects built during static initialisation in other
// files find the map already constructed. Keyed by order, the hooks run lower order first, and
// equal orders in the order they were registered.
std::multimap<int, Hook>& startup_hooks() {
    static std::multimap<int, Hook> hooks;
    return hooks;
}
// Finish hooks have no order and run in registration order.
std::vector<Hook>& finish_hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}

// Truncates to fit and always terminates: with N = 8 and a 10-character text, 7 characters are
// copied and dest[7] becomes '\0'; an empty text leaves just the terminator.
template <std::size_t N> void copy_text(char (&dest)[N], const std::string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    text.copy(dest, n);
    dest[n] = '\0';
}

// The value starts at 0, so 0 is returned if GetCtrlVal does not write it.
int ctrl_int(int panel, int control) {
    int value = 0;
    GetCtrlVal(panel, control, &value);
    return value;
}

// Loads the panels and the menu bar; false with a popup naming what the run-time refused.
bool load_panels() {
    register_ruv_ui();
    // The master panel is top-level; the others are loaded as its children, and only when it
    // loaded.
    UI_Master_Handle = LoadPanel(0, RUV_UI_FILE, MASTER);
    if (UI_Master_Handle > 0) {
        UI_Handle = LoadPanel(UI_Master_Handle, RUV_UI_FILE, IVPUI);
        UI_Param_Handle = LoadPanel(UI_Master_Handle, RUV_UI_FILE, PARAM_PNL);
        UI_Popup_Handle = LoadPanel(UI_Master_Handle, RUV_UI_FILE, POPUP1_PNL);
        UI_Popup2_Handle = LoadPanel(UI_Master_Handle, RUV_UI_FILE, POPUP2_PNL);
        UI_DCselect_Handle = LoadPanel(UI_Master_Handle, RUV_UI_FILE, DCSELECT);
    }
    if (UI_Handle > 0) UI_MenuBarHandle = LoadMenuBar(UI_Handle, RUV_UI_FILE, RUV_MENU);
    // Any handle still 0 or negative fails the load. Panels already loaded stay in the globals,
    // and ruv_shutdown discards them because it checks each handle.
    for (int handle : {UI_Master_Handle, UI_Handle, UI_Param_Handle, UI_Popup_Handle, UI_Popup2_Handle,
                       UI_DCselect_Handle, UI_MenuBarHandle}) {
        if (handle <= 0) {
            MessagePopup(
                "QV-RLX Engine Error",
                fmt::format("ERROR: the panels cannot be loaded:\n{}", GetUILastErrorText()).c_str());
            return false;
        }
    }
    return true;
}

// The base path goes in front of the title the main panel was designed with, separated by four
// spaces: base "/opt/qv/ruv" and title "Relays" give "/opt/qv/ruv    Relays". Both panels get the
// same title.
void set_titles(const std::string& base) {
    // The main panel fills the window, whose frame already carries the title.
    SetPanelAttribute(UI_Handle, ATTR_TITLEBAR_VISIBLE, 0);
    std::string title;
    GetPanelAttribute(UI_Handle, ATTR_TITLE, &title);
    title = fmt::format("{}    {}", base, title);
    if (virtual_bench_active()) title += "    [VIRTUAL BENCH]";
    SetPanelAttribute(UI_Handle, ATTR_TITLE, title.c_str());
    SetPanelAttribute(UI_Master_Handle, ATTR_TITLE, title.c_str());
}

void fill_test_list() {
    ClearListCtrl(UI_Handle, IVPUI_TEST_NAM);
    for (std::size_t i = 0; i < TestSteps.size(); ++i) {
        InsertListItem(UI_Handle, IVPUI_TEST_NAM, -1, TestSteps[i].name.c_str(), static_cast<int>(i));
    }
    // Runs the clear button's callback as a commit, as if the operator had pressed it.
    RUV_Clr(UI_Handle, IVPUI_CLRBUTTON, EVENT_COMMIT, nullptr, 0, 0);
}

// Loop and logging start switched off, with the controls that belong to them dimmed.
void switch_off_loop_and_log() {
    SetCtrlVal(UI_Handle, IVPUI_RUNMODE, 0);
    // Runs the loop switch's own callback, so the controls it governs follow the value set just
    // above.
    RUV_LoopOnOff(UI_Handle, IVPUI_RUNMODE, EVENT_COMMIT, nullptr, 0, 0);
    apply_logging(0);
}

// Copies the DMM choice from the main panel into the shared globals; a resource longer than
// DMM_resource is cut short by copy_text. isKORA is normalised to 0 or 1, and its control is
// dimmed while it is 0.
void read_selection() {
    selectedDMM = ctrl_int(UI_Handle, IVPUI_SEL_DMM_NUM);
    std::string resource;
    GetCtrlVal(UI_Handle, IVPUI_RSC_DMM, &resource);
    copy_text(DMM_resource, resource);
    isKORA = ctrl_int(UI_Handle, IVPUI_IS_KORA) ? 1 : 0;
    SetCtrlAttribute(UI_Handle, IVPUI_SEL_DC, ATTR_DIMMED, 0);
    SetCtrlAttribute(UI_Handle, IVPUI_IS_KORA, ATTR_DIMMED, isKORA == 0);
}

// Problems of the test list, shown once the results window exists.
void report_test_list_problems(const std::vector<std::string>& notes) {
    // General notes come first, then one line for each step whose function could not be resolved,
    // with its problem text.
    for (const auto& note : notes)
        ReturnMessage(fmt::format("TEST LIST: {}\n", note));
    for (const auto& step : TestSteps) {
        if (!step.function)
            ReturnMessage(fmt::format("TEST LIST: test \"{}\": {}\n", step.name, step.problem));
    }
}

} // namespace

StartupHookRegistration::StartupHookRegistration(int order, const char* name, void (*fn)()) {
    startup_hooks().emplace(order, Hook{name, fn});
}
FinishHookRegistration::FinishHookRegistration(const char* name, void (*fn)()) {
    finish_hooks().push_back({name, fn});
}
namespace {
std::vector<std::string> faults_at_startup;
} // namespace

// Each fault is kept for startup_faults, shown in the results window and written to stderr with
// the prefix "qv-rlx: ".
void report_startup_fault(const std::string& text) {
    faults_at_startup.push_back(text);
    ReturnMessage(text + "\n");
    std::fprintf(stderr, "qv-rlx: %s\n", text.c_str());
}
const std::vector<std::string>& startup_faults() {
    return faults_at_startup;
}

void run_startup_hooks() {
    // Cleared first, so after a restart the list holds only the faults of the current start.
    faults_at_startup.clear();
    for (const auto& [order, hook] : startup_hooks())
        hook.fn();
}
void run_finish_hooks() {
    for (const auto& hook : finish_hooks())
        hook.fn();
}

// Set but empty counts as off.
bool virtual_bench_active() {
    const char* bench = std::getenv("QVRLX_BENCH");
    return bench && *bench;
}

// Strips an extension only from the last path component: "/opt/prog.exe" gives "/opt/prog",
// "/opt/a.b/prog" stays as it is, and "dir/.rc" keeps its name because the dot is the name's first
// character. Only '/' is taken as a separator.
std::string ruv_base_path(std::string_view program_path) {
    const auto slash = program_path.rfind('/');
    const auto name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = program_path.rfind('.');
    if (dot != std::string_view::npos && dot > name_start) program_path = program_path.substr(0, dot);
    return std::string(program_path);
}

const std::string& ruv_state_file() {
    return state_file;
}

namespace {

// The defined test list: beside the program (its path without extension plus ".ruv"), or for an
// installed program in the user's directory, started from the shipped default on first use.
std::string defined_list_path(const std::string& base, bool installed) {
    if (!installed) return base + ".ruv";
    const std::string name = std::filesystem::path(base).filename().string() + ".ruv";
    const std::string mine = UserDirectory + name;
    std::error_code ec;
    // An existing user copy is never overwritten. A failed copy is ignored through ec and the path
    // is returned anyway.
    if (!std::filesystem::exists(mine, ec))
        std::filesystem::copy_file(DataDirectory + name, mine,
                                   ec); // no default: the usual missing-list popup
    return mine;
}

} // namespace

// Returns 0 on success, -2 when the test list cannot be read and -3 when the panels cannot be
// loaded. The directories are set before the list is located, and the list is read before any
// panel exists.
int ruv_startup(const RuvLaunch& launch) {
    const std::string computer = GetComputerName();
    RADIVUD = SHOW_UNVERIFIED = computer.find("RADIVUD") != std::string::npos ? 1 : 0;
    Logging_Enabled = 0;

    const std::string base = ruv_base_path(launch.program_path);
    std::error_code ec;
    // A failure of absolute is ignored; an empty parent directory falls back to "./".
    const auto program_dir = std::filesystem::absolute(launch.program_path, ec).parent_path();
    ProgramDirectory = program_dir.empty() ? std::string("./") : program_dir.string() + "/";
    DataDirectory = data_directory_for(ProgramDirectory);
    UserDirectory = user_directory_for(ProgramDirectory);
    SetApplicationIdentity("qv-rlx", (DataDirectory + "qv-rlx.png").c_str());
    // Counts as installed when the user directory differs from the program's; the state and
    // parameter files then live in the user directory.
    const bool installed = UserDirectory != ProgramDirectory;
    state_file = installed ? UserDirectory + state_file_name : state_file_name;
    param_file = installed ? UserDirectory + param_file_name : param_file_name;

    const std::string list_path =
        launch.testlist_path.empty() ? defined_list_path(base, installed) : launch.testlist_path;
    TestListPath = list_path;
    // Asked before opening: a FIFO would block open() for ever, a directory reads as empty.
    std::string problem = InputFileProblem(list_path);
    std::ifstream in;
    if (problem.empty()) {
        in.open(list_path, std::ios::binary);
        if (!in) problem = "cannot be read";
    }
    if (!problem.empty()) {
        Beep();
        const auto shown = std::filesystem::absolute(list_path, ec).string();
        const std::string text =
            problem == "does not exist"
                ? fmt::format("ERROR: Cannot find the .RUV file:\n \" {} \"\n", shown)
                : fmt::format("ERROR: Cannot read the .RUV file:\n \" {} \"\n {}\n", shown, problem);
        MessagePopup("QV-RLX Engine Error", text.c_str());
        return -2;
    }
    TestListRead list = read_test_list(in);
    // The parser's notes stay in list and are reported only at the end, once the hooks have run.
    TestSteps = std::move(list.steps);

    if (!load_panels()) return -3;
    set_titles(base);
    DisplayPanel(UI_Master_Handle);
    DisplayPanel(UI_Handle);
    // Records the indicator's on colour as it was designed, before anything changes it.
    GetCtrlAttribute(UI_Handle, IVPUI_RESULTINDICATOR, ATTR_ON_COLOR, &IndicatorColour);

    // Recalled before the log file name and the DMM selection are read, so those come from the
    // restored state.
    if (launch.restore_state) {
        RecallPanelState(UI_Handle, state_file.c_str(), 0);
        RecallPanelState(UI_Master_Handle, state_file.c_str(), 1); // the window where the operator left it
    }
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    std::string log_name;
    GetCtrlVal(UI_Handle, IVPUI_LOGFILENAME, &log_name);
    if (!log_name.empty()) set_log_file_name(log_name);

    fill_test_list();
    // Follows the recall, so loop and logging start off whatever state was saved.
    switch_off_loop_and_log();
    read_selection();
    if (launch.restore_state) RecallPanelState(UI_Param_Handle, param_file.c_str(), 0);

    run_after_launched = 1;
    TstTime0 = 0;
    SetCtrlVal(UI_Handle, IVPUI_TESTTIME, TstTime);
    UpdateTestlist = 0;
    // The hooks run once the panels and steps exist; the parameter setup and the test list report
    // follow them.
    run_startup_hooks();
    IVPMENU_ParamSetup(UI_MenuBarHandle, 0, nullptr, UI_Handle);
    report_test_list_problems(list.notes);
    return 0;
}

void ruv_shutdown(const RuvLaunch& launch) {
    TestSteps.clear();
    // Clears the results through its own callback while the main panel still exists.
    if (UI_Handle > 0) RUV_ClrResults(UI_Handle, IVPUI_CLRRESULTS, EVENT_COMMIT, nullptr, 0, 0);
    // Panel states are saved before the panels are discarded; a failed start passes save_state
    // false, so it leaves the saved files as they were.
    if (launch.save_state && UI_Handle > 0) {
        SavePanelState(UI_Handle, state_file.c_str(), 0);
        SavePanelState(UI_Master_Handle, state_file.c_str(), 1);
        SavePanelState(UI_Popup2_Handle, state_file.c_str(), 2);
        SavePanelState(UI_Param_Handle, param_file.c_str(), 0);
    }
    if (UI_MenuBarHandle > 0) DiscardMenuBar(UI_MenuBarHandle);
    if (UI_Handle > 0) DiscardPanel(UI_Handle);
    if (UI_Master_Handle > 0) DiscardPanel(UI_Master_Handle);
    UI_Master_Handle = UI_Handle = UI_Param_Handle = UI_Popup_Handle = UI_Popup2_Handle = UI_DCselect_Handle =
        UI_MenuBarHandle = 0;
    PARAMACTIVE = 0;
}

int ruv_run_program(const RuvLaunch& launch) {
    // Each pass is a complete start, session and shutdown with the same launch settings, so a
    // restart rereads the test list and the panels.
    do {
        const int status = ruv_startup(launch);
        if (status != 0) {
            ruv_shutdown(RuvLaunch{launch.program_path, launch.testlist_path, false, false});
            return status;
        }
        RunUserInterface();
        ruv_shutdown(launch);
    } while (UpdateTestlist);
    return 0;
}

int RUV_Finish(int, int, int event, void*, int, int) {
    // Ignored while a run is in progress. Otherwise the finish hooks run, restore_scr either
    // applies or records the stdio geometry, and the user interface loop ends, which returns
    // control to ruv_run_program's shutdown.
    if (event != EVENT_COMMIT || isRunning) return 0;
    QuitAfterRun = 0;
    run_finish_hooks();
    restore_scr();
    QuitUserInterface(0);
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_Finish);

void IVPMENU_EXIT(int, int, void*, int) {
    // EXIT from the menu takes the same path as the exit button.
    RUV_Finish(UI_Handle, IVPUI_EXITBUTTON, EVENT_COMMIT, nullptr, 0, 0);
}
REGISTER_MENU_CALLBACK(IVPMENU_EXIT);

int RUV_ProcSys(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    ProcessDrawEvents();
    // Keeps the parameter panel in front on every tick while it is open.
    if (PARAMACTIVE) SetActivePanel(UI_Param_Handle);
    return 0;
}
REGISTER_CTRL_CALLBACK(RUV_ProcSys);

// Set once the operator has agreed to quit during a run; RUV_Finish clears it.
int QuitAfterRun = 0;

// The windows' close boxes: the main window ends the program as EXIT does; during a run it asks
// first and, on yes, stops the run and quits when the run has ended. The parameter panel closes
// without taking its values, as the operator expects of a close box (and of Esc).
int RUV_PanelClose(int panel, int event, void*, int, int) {
    if (event != EVENT_CLOSE) return 0;
    if (panel == UI_Param_Handle) {
        param_setup_cancel();
    } else if (panel == UI_Master_Handle || panel == UI_Handle) {
        if (!isRunning) {
            RUV_Finish(UI_Handle, IVPUI_EXITBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        } else if (!QuitAfterRun &&
                   ConfirmPopup("QV-RLX", "A test run is in progress.\n\nStop the run and quit?") == 1) {
            QuitAfterRun = 1;
            RUV_Stop(UI_Handle, IVPUI_STOPBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        }
    }
    return 0;
}
// Registered during static initialisation, before any panel is loaded.
static const bool panel_close_registered = [] {
    RegisterPanelCallback("RUV_PanelClose", RUV_PanelClose);
    return true;
}();

void restore_scr() {
    // With the parameter panel not loaded there is nowhere to read or keep the geometry.
    if (UI_Param_Handle <= 0) return;
    if (run_after_launched) {
        run_after_launched = 0;
        const int height = ctrl_int(UI_Param_Handle, PARAM_PNL_SCR_HEIGHT);
        const int width = ctrl_int(UI_Param_Handle, PARAM_PNL_SCR_WIDTH);
        const int top = ctrl_int(UI_Param_Handle, PARAM_PNL_SCR_TOP);
        const int left = ctrl_int(UI_Param_Handle, PARAM_PNL_SCR_LEFT);
        SetStdioWindowSize(height, width);
        SetStdioWindowPosition(top, left);
        SetStdioWindowOptions(10000, 1, 0);
        return;
    }
    // Every later call copies the stdio window's current size and position into the parameter
    // panel, whose state shutdown saves.
    int height = 0, width = 0, top = 0, left = 0;
    GetStdioWindowSize(&height, &width);
    GetStdioWindowPosition(&top, &left);
    SetCtrlVal(UI_Param_Handle, PARAM_PNL_SCR_HEIGHT, height);
    SetCtrlVal(UI_Param_Handle, PARAM_PNL_SCR_WIDTH, width);
    SetCtrlVal(UI_Param_Handle, PARAM_PNL_SCR_TOP, top);
    SetCtrlVal(UI_Param_Handle, PARAM_PNL_SCR_LEFT, left);
}
