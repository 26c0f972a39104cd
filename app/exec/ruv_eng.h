// The executive: start-up and restart, the panels' life, the run over the checked tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exec/step_registry.h"
#include "ui/ui.h"

// ---- test list -------------------------------------------------------------------------------

struct TestStep {
    short selected = 0;         // checked in the test list
    std::string name;           // test name as shown in the list (at most 81 characters)
    StepFunction function = {}; // nullptr: the line names no step this program holds
    int spare = 0;
    std::string function_name; // as written in the list (for the error report)
    std::string problem;       // why the line cannot run, empty when it can
};

extern std::vector<TestStep> TestSteps;

// ---- panels and state of the executive ------------------------------------------------------

extern int UI_Master_Handle;
extern int UI_Handle;
extern int UI_Param_Handle;
extern int UI_Popup_Handle;
extern int UI_Popup2_Handle;
extern int UI_DCselect_Handle;
extern int UI_MenuBarHandle;
extern int RADIVUD;
extern int SHOW_UNVERIFIED;
extern int run_after_launched;
extern double TstTime0;
extern double TstTime;
extern int UpdateTestlist;
extern int IndicatorColour;
extern int PARAMACTIVE;

// Directory of the program (with a trailing '/').
extern std::string ProgramDirectory;
// Directory of the shipped data: QV-RLX.INP, the default test list, the help pages (app_paths.h).
extern std::string DataDirectory;
// Directory of what the program writes: the defined test list and the panel state (app_paths.h).
extern std::string UserDirectory;
// The panel-state file "ruv_eng.state" as this life of the program reads and writes it.
const std::string& ruv_state_file();
// The defined test list this life of the program was started from.
extern std::string TestListPath;
// The help pages, relative to DataDirectory, opened in the default browser.
inline constexpr const char* HELP_PAGE = "Description/QV-RLX_help.html";
inline constexpr const char* PATH_RESISTANCE_PAGE = "Description/PathResistanceCalculation.htm";

// ---- run control -----------------------------------------------------------------------------

extern short Stop_Testing;
extern int SDR;
extern int isRunning;
// The operator closed the window during the run and chose to quit: the run's end quits.
extern int QuitAfterRun;
extern int SOF;
extern int SOE;
extern int LoopMode;
extern int LoopCount;
extern char activeTest[52];

// What the last run did, for batch mode and tests.
struct RunTally {
    int started = 0; // the run got past its checks and ran
    int passed = 0;
    int failed = 0;
    int errors = 0;
    int stopped = 0; // STOP (Ctrl-C, TERM in batch mode) ended the run before its end
};
extern RunTally LastRun;

int RUV_Run(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_Stop(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_SelectTest(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_SelAll(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_Clr(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_ClrResults(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_LoopOnOff(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_CountContinue(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_Finish(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_ProcSys(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RUV_PanelClose(int panel, int event, void* callbackData, int eventData1, int eventData2);
void IVPMENU_EXIT(int menuBar, int menuItem, void* callbackData, int panel);
void SetToRunning(int on);
void restore_scr();

// ---- hooks other modules register ------------------------------------------------------------

// Start-up runs, in order, what other modules register here: module discovery
// (Find_QVSW_Modules, order 10), the custom DMM probe (Find_DMM_custom, 20), the module
// catalogue (module_list, 30). RUV_Finish runs the finish hooks (closing the switch driver
// session). Register with a static StartupHookRegistration in the owning file.
enum StartupOrder { STARTUP_FIND_MODULES = 10, STARTUP_FIND_DMM_CUSTOM = 20, STARTUP_MODULE_LIST = 30 };
struct StartupHookRegistration {
    StartupHookRegistration(int order, const char* name, void (*fn)());
};
struct FinishHookRegistration {
    FinishHookRegistration(const char* name, void (*fn)());
};
void run_startup_hooks();
void run_finish_hooks();

// A fault a start-up hook found that leaves the program without its hardware (the switch driver
// or the virtual bench refused): written to the results window and to standard error, and kept
// until the next start-up; batch mode ends with 2 when there is one.
void report_startup_fault(const std::string& text);
const std::vector<std::string>& startup_faults();

// ---- life cycle ------------------------------------------------------------------------------

struct RuvLaunch {
    std::string program_path;  // the program file; the test list is this path + ".ruv"
    std::string testlist_path; // a test list to read instead (batch mode), or empty
    bool restore_state = true; // read "ruv_eng.state" and "qv-rlx.par" at start-up
    bool save_state = true;    // write them at shutdown
};

// Base path: the program path with a trailing extension of its file name removed.
std::string ruv_base_path(std::string_view program_path);

// Start-up from the (re)start point up to the event loop. 0, or -2 when the test list cannot be
// read (the operator was told).
int ruv_startup(const RuvLaunch& launch);
// Shutdown after the event loop: clears the results, saves the panel state, discards panels.
void ruv_shutdown(const RuvLaunch& launch);
// The whole life: start-up, event loop, shutdown, repeated while a new test list was saved.
int ruv_run_program(const RuvLaunch& launch);

// True when the virtual bench stands in for the hardware (QVRLX_BENCH is set).
bool virtual_bench_active();
