// The program's panels and menu bar as resource tables ("ruv_ui.uir"). Geometry is absolute,
// in pixels, relative to the parent panel. Callback names are bound when a panel loads; a
// callback of another module that is not part of this build yet is left empty (nullptr) and
// its name is given in the comment beside it.
#include "exec/ruv_ui.h"

#include <array>

#include "ui/ui.h"

namespace {

using K = CtrlKind;

// id, constant, kind, label, text, value, callback, top, left, height, width,
// minimum, maximum, precision, interval, dimmed, visible, indicator, maxLength
const std::array<ControlDef, 0> master_controls{};

// Main panel. Rows that end early leave the later fields to ControlDef's defaults. The indicator
// flag is set on RELEASE, the DMM and switch names, POLE, RESULT_DISP, RESULTINDICATOR, TESTTIME,
// RUNS and POPUP. SEL_DMM_NUM and SEL_KORA share top 55 and left 400, with SEL_DMM_NUM given
// visible 0. POPUP also starts hidden, and UIpopup sets its text and visibility. The PASS and All
// boxes are the ones ReturnSwitchResult and ReturnMessage read. TIMER has no geometry and calls
// RUV_ProcSys at an interval of 0.25. LOGFILENAME and SUMFILENAME start dimmed and cap input at
// 259 characters. Toggle labels hold two texts split by '|'.
const std::array ivpui_controls = std::to_array<ControlDef>({
    {IVPUI_RELEASE, "RELEASE", K::String, "", RELEASE_TEXT, 0, nullptr, 8, 10, 22, 200, 0, 0, 0, 0, 0, 1, 1},
    {IVPUI_PICTURE, "PICTURE", K::Picture, "", nullptr, 0, nullptr, 4, 960, 40, 150, 0, 0, 0, 0, 0,
     0}, // no logo
    {IVPUI_SEL_DMM, "SEL_DMM", K::String, "DMM", "none", 0, nullptr, 55, 10, 22, 220, 0, 0, 0, 0, 0, 1, 1},
    {IVPUI_RSC_DMM, "RSC_DMM", K::String, "", "none", 0, nullptr, 55, 240, 22, 150, 0, 0, 0, 0, 0, 1, 1},
    {IVPUI_SEL_DMM_NUM, "SEL_DMM_NUM", K::Numeric, "", nullptr, 0, nullptr, 55, 400, 22, 50, 0, 0, 0, 0, 0, 0,
     1},
    {IVPUI_SEL_KORA, "SEL_KORA", K::String, "Switch", "none", 0, nullptr, 55, 400, 22, 300, 0, 0, 0, 0, 0, 1,
     1},
    {IVPUI_RSC_KORA, "RSC_KORA", K::String, "", "none", 0, nullptr, 55, 710, 22, 220, 0, 0, 0, 0, 0, 1, 1},
    {IVPUI_POLE, "POLE", K::Numeric, "pole", nullptr, 1, nullptr, 55, 940, 22, 45, 0, 0, 0, 0, 0, 1, 1},
    {IVPUI_SEL_DC, "SEL_DC", K::Numeric, "cards installed", nullptr, 0, nullptr, 55, 995, 22, 50, 0, 12},
    {IVPUI_IS_KORA, "IS_KORA", K::CheckBox, "KORA", nullptr, 0, "is_KORA", 58, 1055, 18, 60},
    {IVPUI_TEXTMSG, "TEXTMSG", K::TextMessage, "Test List", nullptr, 0, nullptr, 88, 10, 18, 120},
    {IVPUI_TEST_NAM, "TEST_NAM", K::ListBox, "", nullptr, 0, "RUV_SelectTest", 108, 10, 400, 320},
    {IVPUI_RESULT_DISP, "RESULT_DISP", K::TextBox, "", nullptr, 0, nullptr, 108, 340, 480, 770, 0, 0, 0, 0, 0,
     1, 1},
    {IVPUI_RUNALL, "RUNALL", K::Button, "select all", nullptr, 0, "RUV_SelAll", 518, 10, 26, 100},
    {IVPUI_CLRBUTTON, "CLRBUTTON", K::Button, "clear all", nullptr, 0, "RUV_Clr", 518, 120, 26, 100},
    {IVPUI_CLRRESULTS, "CLRRESULTS", K::Button, "clear results", nullptr, 0, "RUV_ClrResults", 518, 230, 26,
     100},
    {IVPUI_RUNBUTTON, "RUNBUTTON", K::Button, "R__UN", nullptr, 0, "RUV_Run", 552, 10, 40, 100},
    {IVPUI_STOPBUTTON, "STOPBUTTON", K::Button, "__STOP", nullptr, 0, "RUV_Stop", 552, 120, 40, 100},
    {IVPUI_EXITBUTTON, "EXITBUTTON", K::Button, "E__XIT", nullptr, 0, "RUV_Finish", 552, 230, 40, 100},
    {IVPUI_RESULTINDICATOR, "RESULTINDICATOR", K::Led, "", nullptr, 0, nullptr, 612, 10, 24, 24, 0, 0, 0, 0,
     0, 1, 1},
    {IVPUI_TESTTIME, "TESTTIME", K::NumericDisplay, "test time in s", nullptr, 0, nullptr, 614, 60, 22, 100,
     0, 0, 1, 0, 0, 1, 1},
    {IVPUI_PAUSEONFAIL, "PAUSEONFAIL", K::CheckBox, "Pause on FAIL", nullptr, 0, nullptr, 650, 10, 18, 150},
    {IVPUI_STOPONFAIL, "STOPONFAIL", K::CheckBox, "Stop on FAIL", nullptr, 0, nullptr, 672, 10, 18, 150},
    {IVPUI_STOPONERROR, "STOPONERROR", K::CheckBox, "Stop on ERROR", nullptr, 0, nullptr, 694, 10, 18, 150},
    {IVPUI_ASKFORADAPTER, "ASKFORADAPTER", K::CheckBox, "ask for adapter", nullptr, 0, nullptr, 716, 10, 18,
     150},
    {IVPUI_TEXTMSG_2, "TEXTMSG_2", K::TextMessage, "Disable Results", nullptr, 0, nullptr, 650, 180, 18, 140},
    {IVPUI_DISABLE_PASS_RESULTS, "DISABLE_PASS_RESULTS", K::CheckBox, "PASS", nullptr, 0,
     "checkDisableResults", 672, 180, 18, 120},
    {IVPUI_DISABLE_RESULTS, "DISABLE_RESULTS", K::CheckBox, "All", nullptr, 0, "checkDisableResults", 694,
     180, 18, 120},
    {IVPUI_TEXTMSG_3, "TEXTMSG_3", K::TextMessage, "Data Logging", nullptr, 0, nullptr, 598, 340, 18, 120},
    {IVPUI_LOGONOFF, "LOGONOFF", K::Toggle, "log|log is ON", nullptr, 0, "RUV_LogOnOff", 620, 340, 26, 90},
    {IVPUI_LOGFILENAME, "LOGFILENAME", K::String, "", "", 0, "RUV_LogFileName", 620, 440, 22, 320, 0, 0, 0, 0,
     1, 1, 0, 259},
    {IVPUI_SUMFILENAME, "SUMFILENAME", K::String, "", "", 0, "RUV_LogFileName", 648, 440, 22, 320, 0, 0, 0, 0,
     1, 1, 0, 259},
    {IVPUI_OVER_APPND, "OVER_APPND", K::CheckBox, "Append Log File", nullptr, 0, nullptr, 676, 440, 18, 160,
     0, 0, 0, 0, 1},
    {IVPUI_RUNMODE, "RUNMODE", K::Toggle, "loop|loop is ON", nullptr, 0, "RUV_LoopOnOff", 620, 780, 26, 90},
    {IVPUI_LOOPCOUNT, "LOOPCOUNT", K::Numeric, "Count", nullptr, 1, "RUV_CountContinue", 620, 880, 22, 80, 1,
     1e9, 0, 0, 1},
    {IVPUI_CONTINUE, "CONTINUE", K::CheckBox, "Continuous", nullptr, 0, "RUV_CountContinue", 650, 880, 18,
     110, 0, 0, 0, 0, 1},
    {IVPUI_RUNS, "RUNS", K::NumericDisplay, "Total Runs", nullptr, 0, nullptr, 620, 1000, 22, 90, 0, 0, 0, 0,
     1, 1, 1},
    {IVPUI_POPUP, "POPUP", K::String, "", "", 0, nullptr, 712, 340, 22, 600, 0, 0, 0, 0, 0, 0, 1},
    {IVPUI_TIMER, "TIMER", K::Timer, "", nullptr, 0, "RUV_ProcSys", 0, 0, 0, 0, 0, 0, 0, 0.25},
});

// Parameter panel. Contact rows read: base value, its default, module offset, "=", sum.
constexpr int row_top(int r) {
    // Rows are 48 pixels apart from 80: row 0 at 80 and row 3 at 224, whose 22-pixel fields end at
    // 246, above the isolation rows at 290.
    return 80 + r * 48;
}
// Right-hand rows start here: base at 420, offset at 645, "=" at 725 and sum at 740, ending at 815
// inside the panel's width of 830.
constexpr int pole2 = 420; // left edge of the 2-pole column

// Expands to five ControlDefs for one row, in this order. First the base value: it calls
// ParamUpdate, takes 0 to 1e6 with three decimals and starts at def. Then the default caption
// dtext at l+80, the module offset (-1e6 to 1e6) at l+225, the "=" at l+305, and an indicator sum
// starting at def at l+320. cap_def and cap_eq are numeric ids; cd_c and ce_c are their constant
// names. dtext is written by hand to match def, for example 0.5 with "(0.500) +". For row 2 at
// l=10: top 176, base 10, caption 90, offset 235, "=" 315, sum 330 to 405.
#define CONTACT_ROW(r, base, off, sum, base_c, off_c, sum_c, label, def, l, cap_def, cap_eq, cd_c, ce_c,     \
                    dtext)                                                                                   \
    {base, base_c, K::Numeric, label, nullptr, def, "ParamUpdate", row_top(r), l, 22, 75, 0, 1e6, 3},        \
        {cap_def, cd_c, K::TextMessage, dtext, nullptr, 0, nullptr, row_top(r) + 3, l + 80, 18, 70},         \
        {off,  off_c, K::Numeric, "Module Offset", nullptr, 0, nullptr, row_top(r), l + 225, 22, 75,         \
         -1e6, 1e6,   3},                                                                                    \
        {cap_eq, ce_c, K::TextMessage, "=", nullptr, 0, nullptr, row_top(r) + 3, l + 305, 18, 12}, {         \
        sum, sum_c, K::NumericDisplay, "", nullptr, def, nullptr, row_top(r), l + 320, 22, 75, 0, 0, 3, 0,   \
            0, 1, 1                                                                                          \
    }

// Parameter panel. Captions, the "=" signs and the splitter carry bare numeric ids (24 to 65)
// rather than named constants. The isolation limits start at 62/66 (A), 97/103 (B) and 45/50
// (KORA), each beside a hand-written caption of the same value. DMMwait takes 0 to 600000 ms with
// no decimals. The screen fields start at 5, 25, 1270 and 650, and width and height take at least
// 50. The splitter at left 410 runs from top 30 to 320, past the A/B isolation rows, which end at
// 312. HELP and OK both call PSetupOK.
const std::array param_controls = std::to_array<ControlDef>({
    {24, "TEXTMSG", K::TextMessage, "values in Ohm (default values)", nullptr, 0, nullptr, 8, 10, 18, 300},
    {25, "TEXTMSG_2", K::TextMessage, "1 POLE", nullptr, 0, nullptr, 34, 10, 18, 100},
    {26, "TEXTMSG_3", K::TextMessage, "2 POLE", nullptr, 0, nullptr, 34, pole2, 18, 100},
    CONTACT_ROW(0, PARAM_PNL_Rcontact1, PARAM_PNL_R1ModuleOffset, PARAM_PNL_R1sum, "Rcontact1",
                "R1ModuleOffset", "R1sum", "Rcontact1 (1 contact + residuals)", 0.5, 10, 27, 35, "TEXTMSG_4",
                "TEXTMSG_12", "(0.500) +"),
    CONTACT_ROW(1, PARAM_PNL_Rcontact2, PARAM_PNL_R2ModuleOffset, PARAM_PNL_R2sum, "Rcontact2",
                "R2ModuleOffset", "R2sum", "Rcontact2 (2 contacts + residuals)", 0.6, 10, 28, 48, "TEXTMSG_5",
                "TEXTMSG_13", "(0.600) +"),
    CONTACT_ROW(2, PARAM_PNL_Rcontact4, PARAM_PNL_R4ModuleOffset, PARAM_PNL_R4sum, "Rcontact4",
                "R4ModuleOffset", "R4sum", "Rcontact4 (4 contacts + residuals)", 0.9, 10, 29, 49, "TEXTMSG_6",
                "TEXTMSG_14", "(0.900) +"),
    CONTACT_ROW(3, PARAM_PNL_Rcontact8, PARAM_PNL_R8ModuleOffset, PARAM_PNL_R8sum, "Rcontact8",
                "R8ModuleOffset", "R8sum", "Rcontact8 (8 contacts + residuals)", 1.75, 10, 30, 50,
                "TEXTMSG_7", "TEXTMSG_15", "(1.750) +"),
    CONTACT_ROW(0, PARAM_PNL_Rcontact1_2, PARAM_PNL_R1ModuleOffset_2, PARAM_PNL_R1sum_2, "Rcontact1_2",
                "R1ModuleOffset_2", "R1sum_2", "Rcontact1 (1 contact + residuals)", 1.0, pole2, 31, 55,
                "TEXTMSG_8", "TEXTMSG_16", "(1.000) +"),
    CONTACT_ROW(1, PARAM_PNL_Rcontact2_2, PARAM_PNL_R2ModuleOffset_2, PARAM_PNL_R2sum_2, "Rcontact2_2",
                "R2ModuleOffset_2", "R2sum_2", "Rcontact2 (2 contacts + residuals)", 1.2, pole2, 32, 56,
                "TEXTMSG_9", "TEXTMSG_17", "(1.200) +"),
    CONTACT_ROW(2, PARAM_PNL_Rcontact4_2, PARAM_PNL_R4ModuleOffset_2, PARAM_PNL_R4sum_2, "Rcontact4_2",
                "R4ModuleOffset_2", "R4sum_2", "Rcontact4 (4 contacts + residuals)", 1.6, pole2, 33, 57,
                "TEXTMSG_10", "TEXTMSG_18", "(1.600) +"),
    CONTACT_ROW(3, PARAM_PNL_Rcontact8_2, PARAM_PNL_R8ModuleOffset_2, PARAM_PNL_R8sum_2, "Rcontact8_2",
                "R8ModuleOffset_2", "R8sum_2", "Rcontact8 (8 contacts + residuals)", 3.5, pole2, 34, 58,
                "TEXTMSG_11", "TEXTMSG_19", "(3.500) +"),
    {PARAM_PNL_MinRisolationA, "MinRisolationA", K::Numeric, "Min Risolation", nullptr, 62, nullptr, 290, 10,
     22, 75, 0, 1e12, 2},
    {59, "TEXTMSG_20", K::TextMessage, "(62.00)", nullptr, 0, nullptr, 293, 90, 18, 60},
    {PARAM_PNL_MaxRisolationA, "MaxRisolationA", K::Numeric, "Max Risolation", nullptr, 66, nullptr, 290, 225,
     22, 75, 0, 1e12, 2},
    {60, "TEXTMSG_21", K::TextMessage, "(66.00)", nullptr, 0, nullptr, 293, 305, 18, 60},
    {PARAM_PNL_MinRisolationB, "MinRisolationB", K::Numeric, "Min Risolation", nullptr, 97, nullptr, 290,
     pole2, 22, 75, 0, 1e12, 2},
    {61, "TEXTMSG_22", K::TextMessage, "(97.00)", nullptr, 0, nullptr, 293, pole2 + 80, 18, 60},
    {PARAM_PNL_MaxRisolationB, "MaxRisolationB", K::Numeric, "Max Risolation", nullptr, 103, nullptr, 290,
     pole2 + 225, 22, 75, 0, 1e12, 2},
    {62, "TEXTMSG_23", K::TextMessage, "(103.00)", nullptr, 0, nullptr, 293, pole2 + 305, 18, 60},
    {PARAM_PNL_MinRisolationDUAL, "MinRisolationDUAL", K::Numeric, "Min Risol -M KORA", nullptr, 45, nullptr,
     345, 10, 22, 75, 0, 1e12, 2},
    {63, "TEXTMSG_24", K::TextMessage, "(45.00)", nullptr, 0, nullptr, 348, 90, 18, 60},
    {PARAM_PNL_MaxRisolationDUAL, "MaxRisolationDUAL", K::Numeric, "Max Risol -M KORA", nullptr, 50, nullptr,
     345, 225, 22, 75, 0, 1e12, 2},
    {64, "TEXTMSG_25", K::TextMessage, "(50.00)", nullptr, 0, nullptr, 348, 305, 18, 60},
    {PARAM_PNL_DMMwait, "DMMwait", K::Numeric,
     "DMM to wait before measure (ms) \n   - not used during Calibration -", nullptr, 0, nullptr, 445, 10, 22,
     80, 0, 600000, 0},
    {PARAM_PNL_SEL_KORA, "SEL_KORA", K::String, "Used Switch Module", "none", 0, nullptr, 345, pole2, 22, 320,
     0, 0, 0, 0, 0, 1, 1},
    {PARAM_PNL_SCR_LEFT, "SCR_LEFT", K::Numeric, "scr left", nullptr, 5, nullptr, 505, 10, 22, 70, -10000,
     10000},
    {PARAM_PNL_SCR_TOP, "SCR_TOP", K::Numeric, "scr top", nullptr, 25, nullptr, 505, 90, 22, 70, -10000,
     10000},
    {PARAM_PNL_SCR_WIDTH, "SCR_WIDTH", K::Numeric, "scr width", nullptr, 1270, nullptr, 505, 170, 22, 70, 50,
     10000},
    {PARAM_PNL_SCR_HEIGHT, "SCR_HEIGHT", K::Numeric, "scr height", nullptr, 650, nullptr, 505, 250, 22, 70,
     50, 10000},
    {65, "SPLITTER", K::Decoration, "", nullptr, 0, nullptr, 30, pole2 - 10, 290, 2},
    {PARAM_PNL_PARAMHELP, "PARAMHELP", K::Button, "__HELP", nullptr, 0, "PSetupOK", 495, 560, 30, 100},
    {PARAM_PNL_PARAMOK, "PARAMOK", K::Button, "__OK", nullptr, 0, "PSetupOK", 495, 680, 30, 100},
});
#undef CONTACT_ROW

// Selection popups of the test steps; OK/CANCEL set the flags the waiting step polls.
const std::array popup1_controls = std::to_array<ControlDef>({
    {POPUP1_PNL_COLUMN, "COLUMN", K::Numeric, "COLUMN (X)", nullptr, 3, nullptr, 30, 20, 22, 80, 1, 528},
    {POPUP1_PNL_TEXTMSG, "TEXTMSG", K::TextMessage, "DMM connected \nto column 1 and 2", nullptr, 0, nullptr,
     28, 140, 36, 160},
    {POPUP1_PNL_ROW, "ROW", K::Numeric, "ROW (Y)", nullptr, 1, nullptr, 85, 20, 22, 80, 1, 16},
    {POPUP1_PNL_ROW_2, "ROW_2", K::Numeric, "ROW (Yc)", nullptr, 2, nullptr, 85, 140, 22, 80, 1, 16, 0, 0, 0,
     1, 1},
    {POPUP1_PNL_SUB, "SUB", K::Numeric, "SUBUNIT", nullptr, 1, nullptr, 140, 20, 22, 80, 1, 20},
    {POPUP1_PNL_DC, "DC", K::Numeric, "CARD", nullptr, 1, nullptr, 140, 140, 22, 80, 1, 12},
    {POPUP1_PNL_OK, "OK", K::Button, "__OK", nullptr, 0, "PopupOK", 190, 20, 28, 90},
    {POPUP1_PNL_CANCEL, "CANCEL", K::Button, "__CANCEL", nullptr, 0, "PopupOK", 190, 140, 28, 90},
});

// Five relay numbers from 0 to 99999; the label reads 0 as untested. OK and CANCEL both call
// Popup2OK.
const std::array popup2_controls = std::to_array<ControlDef>({
    {POPUP2_PNL_TEXTMSG, "TEXTMSG", K::TextMessage, "enter number of relay to be tested (0=untested)",
     nullptr, 0, nullptr, 10, 20, 18, 330},
    {POPUP2_PNL_K_1, "K_1", K::Numeric, "", nullptr, 0, nullptr, 40, 20, 22, 60, 0, 99999},
    {POPUP2_PNL_K_2, "K_2", K::Numeric, "", nullptr, 0, nullptr, 40, 85, 22, 60, 0, 99999},
    {POPUP2_PNL_K_3, "K_3", K::Numeric, "", nullptr, 0, nullptr, 40, 150, 22, 60, 0, 99999},
    {POPUP2_PNL_K_4, "K_4", K::Numeric, "", nullptr, 0, nullptr, 40, 215, 22, 60, 0, 99999},
    {POPUP2_PNL_K_5, "K_5", K::Numeric, "", nullptr, 0, nullptr, 40, 280, 22, 60, 0, 99999},
    {POPUP2_PNL_OK, "OK", K::Button, "__OK", nullptr, 0, "Popup2OK", 80, 60, 28, 90},
    {POPUP2_PNL_CANCEL, "CANCEL", K::Button, "__CANCEL", nullptr, 0, "Popup2OK", 80, 200, 28, 90},
});

// Two card numbers from 1 to 12, starting at 2 and 3; the same 1 to 12 range appears in
// POPUP1_PNL's CARD field and the main panel's SEL_DC. The buttons call PopupOK, as POPUP1_PNL's
// do, so the panel argument is what differs between the two callers.
const std::array dcselect_controls = std::to_array<ControlDef>({
    {DCSELECT_DC1ST, "DC1ST", K::Numeric, "first DC", nullptr, 2, nullptr, 30, 20, 22, 80, 1, 12},
    {DCSELECT_DC2ND, "DC2ND", K::Numeric, "second DC", nullptr, 3, nullptr, 30, 140, 22, 80, 1, 12},
    {DCSELECT_OK, "OK", K::Button, "__OK", nullptr, 0, "PopupOK", 80, 20, 28, 90},
    {DCSELECT_CANCEL, "CANCEL", K::Button, "__CANCEL", nullptr, 0, "PopupOK", 80, 140, 28, 90},
});

// Each PanelDef gives id, constant name, title, then top, left, height, width in the controls'
// order, the control table and, for some panels, a close callback. The fit checks out: DCSELECT's
// buttons end at 108 inside its height of 130, IVPUI's lowest controls end at 734 of 790, IS_KORA
// ends at 1115 of 1120, and PARAM_PNL's OK ends at 525 of 545. IVPUI, MASTER and PARAM_PNL close
// through RUV_PanelClose; the three popups name no close callback. MASTER has no controls and the
// same 790 by 1120 size as IVPUI.
const std::array panels = std::to_array<PanelDef>({
    {DCSELECT, "DCSELECT", "select DCs to test Isolation Relays against each other", 200, 300, 130, 360,
     dcselect_controls},
    {IVPUI, "IVPUI", "  Quorvel Vuzuruziro Matrix & Muliplexer Test Tool", 0, 0, 790, 1120, ivpui_controls,
     "RUV_PanelClose"},
    {MASTER, "MASTER", "QV-RLX", 30, 10, 790, 1120, master_controls, "RUV_PanelClose"},
    {PARAM_PNL, "PARAM_PNL", "QV-RLX Parameter Setup", 60, 120, 545, 830, param_controls, "RUV_PanelClose"},
    {POPUP1_PNL, "POPUP1_PNL", "selection to test single columns", 200, 300, 240, 320, popup1_controls},
    {POPUP2_PNL, "POPUP2_PNL", "selection to test single relays", 200, 300, 130, 370, popup2_controls},
});

using M = MenuKind;
// Each MenuDef gives id, parent id (0 for a top-level menu), kind, constant name, text and
// callback. Items under "Select DMM" and "Select Switch Modules" name the _SUBMENU constant as
// parent rather than the id of their Menu entry. All seven DMM items share IVPMENU_RSC and all
// three help items share IVPMENU_ABOUT, so the menuItem argument is what tells them apart. The
// switch submenu holds only the placeholder "no modules available", bound to IVPMENU_RSC_EMPTY.
const std::array menu_items = std::to_array<MenuDef>({
    {RUV_MENU_FILE, 0, M::Menu, "FILE", "__File", nullptr},
    {RUV_MENU_FILE_FAULTMAP, RUV_MENU_FILE, M::Item, "FAULTMAP", "Fault Map...", "IVPMENU_FaultMap"},
    {RUV_MENU_FILE_REPORT, RUV_MENU_FILE, M::Item, "REPORT", "Save Report...", "IVPMENU_SaveReport"},
    {RUV_MENU_FILE_HISTORY, RUV_MENU_FILE, M::Item, "HISTORY", "History...", "IVPMENU_History"},
    {RUV_MENU_FILE_EXIT, RUV_MENU_FILE, M::Item, "EXIT", "Exit", "IVPMENU_EXIT"},
    {RUV_MENU_OPTIONS, 0, M::Menu, "OPTIONS", "__Options", nullptr},
    {RUV_MENU_OPTIONS_LOGFILE, RUV_MENU_OPTIONS, M::Item, "LOGFILE", "Logfile", "IVPMENU_GetLogFileName"},
    {RUV_MENU_OPTIONS_PARAMSETUP, RUV_MENU_OPTIONS, M::Item, "PARAMSETUP", "Parameter Setup",
     "IVPMENU_ParamSetup"},
    {RUV_MENU_OPTIONS_TESTLIST, RUV_MENU_OPTIONS, M::Item, "TESTLIST", "Define Test List",
     "RUV_DefineTestlist"},
    {RUV_MENU_OPTIONS_HISTORY, RUV_MENU_OPTIONS, M::Item, "HISTORY", "History Database...",
     "IVPMENU_HistoryDatabase"},
    {RUV_MENU_RESOURCES, 0, M::Menu, "RESOURCES", "__Resources", nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM, RUV_MENU_RESOURCES, M::Menu, "SEL_DMM", "Select DMM", nullptr},
    {RUV_MENU_RESOURCES_SEL_DMM_KD473, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "KD473", "QV KD-473",
     "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_KD837, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "KD837",
     "QV KD-837  (7.5 digit)", "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_NI, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "NI",
     "NI 4065/4070/4071/4072", "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_AGILENT, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "AGILENT",
     "Agilent 34401A / 34410A", "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_KE20XX, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "KE20XX", "KE 20xx",
     "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_HANDHELD, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "HANDHELD",
     "hand held DMM", "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_DMM_SIMULATE, RUV_MENU_RESOURCES_SEL_DMM_SUBMENU, M::Item, "SIMULATE", "SIMULATE",
     "IVPMENU_RSC"},
    {RUV_MENU_RESOURCES_SEL_SWITCH, RUV_MENU_RESOURCES, M::Menu, "SEL_SWITCH", "Select Switch Modules",
     nullptr},
    {RUV_MENU_RESOURCES_SEL_SWITCH_NONE, RUV_MENU_RESOURCES_SEL_SWITCH_SUBMENU, M::Item, "NONE",
     "no modules available", "IVPMENU_RSC_EMPTY"},
    {RUV_MENU_HELP, 0, M::Menu, "HELP", "__Help", nullptr},
    {RUV_MENU_HELP_DESCRIPTION, RUV_MENU_HELP, M::Item, "DESCRIPTION", "Description", "IVPMENU_ABOUT"},
    {RUV_MENU_HELP_MODULELIST, RUV_MENU_HELP, M::Item, "MODULELIST", "Module List", "IVPMENU_ABOUT"},
    {RUV_MENU_HELP_ABOUT, RUV_MENU_HELP, M::Item, "ABOUT", "About", "IVPMENU_ABOUT"},
});

// One menu bar, RUV_MENU, holding every entry above.
const std::array menu_bars = std::to_array<MenuBarDef>({{RUV_MENU, "RUV_MENU", menu_items}});

} // namespace

// Registers the panels and the menu bar under RUV_UI_FILE once per process; repeated calls do not
// register them again.
void register_ruv_ui() {
    // A function-local static is initialised once; under C++11 and later, concurrent first calls
    // wait for that one initialisation.
    static const bool done = [] {
        // The tables have static storage duration, so they stay valid for the whole program,
        // whatever RegisterUIResource keeps of them.
        RegisterUIResource(RUV_UI_FILE, panels, menu_bars);
        return true;
    }();
    (void)done;
}
