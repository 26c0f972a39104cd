// A small panel resource and a fixture that starts the headless run-time fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace uitest {

// Panel and menu bar resource numbers are looked up separately, so MAIN and MENUBAR can both be 1.
// BROKEN_CALLBACK, DUPLICATE and BAD_MENUBAR name the tables built to fail loading.
enum { MAIN = 1, BROKEN_CALLBACK = 2, DUPLICATE = 3, MENUBAR = 1, BAD_MENUBAR = 2 };
enum {
    MAIN_RUN = 2,
    MAIN_COUNT = 3,
    MAIN_NAME = 4,
    MAIN_LOG = 5,
    MAIN_LIST = 6,
    MAIN_RESULTS = 7,
    MAIN_TIMER = 8,
    MAIN_MODE = 9,
    MAIN_LED = 10,
    MAIN_CHOICE = 11,
};
enum { MENU_FILE = 2, MENU_EXIT = 3, MENU_MODULES = 4, MENU_NONE = 5 };

// Every callback records what it was given.
struct Call {
    int panel, control, event, data1;
};
// A function-local static gives one record shared by every test in the binary. SetUp clears it, so
// each test sees only its own calls.
inline std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}
// Matches the control callback signature but keeps only panel, control, event and the first event
// datum, and always returns 0.
inline int record_call(int panel, int control, int event, void*, int d1, int) {
    calls().push_back({panel, control, event, d1});
    return 0;
}
inline std::vector<int>& menu_calls() {
    static std::vector<int> c;
    return c;
}
inline void record_menu(int, int item, void*, int) {
    menu_calls().push_back(item);
}

// Controls naming T_Record are bound to record_call when the panel loads; controls with nullptr
// have no recorded events. The tests rely on these values: the count starts at 1 within 1 to 100,
// the string starts as none, the check box starts at 1, the timer runs every 0.5 s, and R__UN and
// log|log is ON carry shortcut and two-state label markup.
inline const std::array<ControlDef, 10> kMainControls{{
    {MAIN_RUN, "RUNBUTTON", CtrlKind::Button, "R__UN", nullptr, 0, "T_Record", 10, 10, 30, 80},
    {MAIN_COUNT, "LOOPCOUNT", CtrlKind::Numeric, "Count", nullptr, 1, "T_Record", 50, 10, 20, 60, 1, 100},
    {MAIN_NAME, "LOGFILENAME", CtrlKind::String, "", "none", 0, nullptr, 80, 10, 20, 200},
    {MAIN_LOG, "LOGONOFF", CtrlKind::Toggle, "log|log is ON", nullptr, 0, "T_Record", 110, 10, 24, 80},
    {MAIN_LIST, "TEST_NAM", CtrlKind::ListBox, "", nullptr, 0, "T_Record", 10, 300, 200, 200},
    {MAIN_RESULTS, "RESULT_DISP", CtrlKind::TextBox, "", nullptr, 0, nullptr, 220, 10, 200, 490},
    {MAIN_TIMER, "TIMER", CtrlKind::Timer, "", nullptr, 0, "T_Record", 0, 0, 0, 0, 0, 0, 0, 0.5},
    {MAIN_MODE, "STOPONFAIL", CtrlKind::CheckBox, "Stop on FAIL", nullptr, 1, nullptr, 140, 10, 20, 120},
    {MAIN_LED, "RESULTINDICATOR", CtrlKind::Led, "", nullptr, 0, nullptr, 140, 150, 20, 20},
    {MAIN_CHOICE, "CHOICE", CtrlKind::Ring, "Range", nullptr, 0, nullptr, 170, 10, 20, 100},
}};
// RUV_Run is not registered by SetUp, so loading this panel fails until a test registers it.
inline const std::array<ControlDef, 1> kBrokenControls{{
    {32, "RUNBUTTON", CtrlKind::Button, "R__UN", nullptr, 0, "RUV_Run", 10, 10, 30, 80},
}};
// Both entries use control number 4, which makes the whole panel refused.
inline const std::array<ControlDef, 2> kDuplicateControls{{
    {4, "OVER_APPND", CtrlKind::CheckBox, "Append", nullptr, 0, nullptr, 10, 10, 20, 80},
    {4, "CONTINUE", CtrlKind::CheckBox, "Continuous", nullptr, 0, nullptr, 40, 10, 20, 80},
}};
// Geometry is top, left, height and width. The main panel's left 50, height 430 and width 520 are
// what a restore falls back to.
inline const std::array<PanelDef, 3> kPanels{{
    {MAIN, "IVPUI", "Main", 40, 50, 430, 520, kMainControls},
    {BROKEN_CALLBACK, "IVPUI", "Broken", 0, 0, 100, 100, kBrokenControls},
    {DUPLICATE, "DUPS", "Dups", 0, 0, 100, 100, kDuplicateControls},
}};
// Each entry names its parent by number: parent 0 puts FILE on the bar itself, and NONE is a
// placeholder item inside MODULES.
inline const std::array<MenuDef, 4> kMenu{{
    {MENU_FILE, 0, MenuKind::Menu, "FILE", "__File", nullptr},
    {MENU_EXIT, MENU_FILE, MenuKind::Item, "EXIT", "Exit", "T_Menu"},
    {MENU_MODULES, MENU_FILE, MenuKind::Menu, "MODULES", "Modules", nullptr},
    {MENU_NONE, MENU_MODULES, MenuKind::Item, "NONE", "no modules available", "T_Menu"},
}};
// Its callback IVPMENU_RSC is never registered, so this bar is refused at load.
inline const std::array<MenuDef, 1> kBadMenu{{
    {11, 0, MenuKind::Item, "QVKD", "QV KD-473", "IVPMENU_RSC"},
}};
inline const std::array<MenuBarDef, 2> kMenuBars{
    {{MENUBAR, "RUV_MENU", kMenu}, {BAD_MENUBAR, "BAD_MENU", kBadMenu}}};

class Headless : public ::testing::Test {
protected:
    // Callbacks and the resource are registered before InitCVIRTE, and the records are cleared
    // after it, just before the panel loads. The Fail policy makes any popup without an answer
    // show up in UnansweredPopups. An ASSERT failure here skips the test body.
    void SetUp() override {
        RegisterCtrlCallback("T_Record", record_call);
        RegisterMenuCallback("T_Menu", record_menu);
        RegisterUIResource("test.uir", kPanels, kMenuBars);
        ASSERT_EQ(InitCVIRTE(0, nullptr, UiBackend::Headless), 0);
        ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::Fail);
        calls().clear();
        menu_calls().clear();
        panel = LoadPanel(0, "test.uir", MAIN);
        ASSERT_GT(panel, 0) << GetUILastErrorText();
    }
    // Googletest runs TearDown even after a fatal failure in SetUp, so the run-time is always
    // closed.
    void TearDown() override { CloseCVIRTE(); }
    // Handle of the main panel. Tests that discard and reload the panel write the new handle back
    // here.
    int panel = 0;
};

} // namespace uitest
