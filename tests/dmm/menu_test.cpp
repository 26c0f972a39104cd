// The Resources and Help menus, the selection popups, and the batch-mode selectors.
#include <cstdlib>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm_fixture.h"
#include "exec/resources_menu.h"
#include "exec/ruv_ui.h"
#include "relay/display_matrix.h"
#include "switch/find_modules.h"
#include "switch/init_matrix.h"
#include "switch/module_menu.h"

// `pick` acts as a click on a menu item; `pick_with` first queues a text answer for the prompt
// that item opens.
class MenuTest : public DmmFixture {
protected:
    void pick(int item) const { ui_headless::PickMenuItem(UI_MenuBarHandle, item); }
    void pick_with(int item, const std::string& answer) const {
        ui_headless::QueuePopupAnswer("text:" + answer);
        pick(item);
    }
};

// The resource carries from one case to the next: KD-837's empty answer keeps the "1" given to
// KD-473, and Keithley's keeps "GPIB::22", trimmed from the Agilent answer, so the order of the
// cases matters.
TEST_F(MenuTest, DmmItemsWithPromptAnswers) {
    start();
    struct Case {
        int item;
        // nullptr marks an item that opens no prompt.
        const char* answer; // nullptr: the item asks nothing
        int kind;
        const char* selText;
        const char* resource; // RSC_DMM afterwards
        const char* promptTitle;
    };
    const Case cases[] = {
        {RUV_MENU_RESOURCES_SEL_DMM_KD473, "1", 2, "QV KD-473", "1", "QV KD-473 Resource Setup"},
        {RUV_MENU_RESOURCES_SEL_DMM_KD837, "", 32, "QV KD-837 (7.5 digit)", "1", "QV KD-837 Resource Setup"},
        {RUV_MENU_RESOURCES_SEL_DMM_NI, "DAQ::1::INSTR", 4, "NI 4065/4070/4071/4072", "DAQ::1::INSTR",
         "NI 4065/4070/4071/4072 Resource Setup"},
        {RUV_MENU_RESOURCES_SEL_DMM_AGILENT, "  GPIB::22  ", 8, "Agilent 34401A/34410A", "GPIB::22",
         "Agilent 34401A (GPIB) / 34410A (GPIB+LXI) Resource Setup"},
        {RUV_MENU_RESOURCES_SEL_DMM_KE20XX, "", 64, "Keithley 20xx (GPIB)", "GPIB::22",
         "Keithley 20xx (GPIB) Resource Setup"},
        {RUV_MENU_RESOURCES_SEL_DMM_HANDHELD, nullptr, 16, "hand held DMM", "hand held DMM", nullptr},
        {RUV_MENU_RESOURCES_SEL_DMM_SIMULATE, nullptr, 1, "SIMULATE", "SIMULATE", nullptr},
    };
    for (const auto& c : cases) {
        ui_headless::ClearPopupLog();
        if (c.answer)
            pick_with(c.item, c.answer);
        else
            pick(c.item);
        EXPECT_EQ(selectedDMM, c.kind) << c.selText;
        EXPECT_EQ(ctrl_text(IVPUI_SEL_DMM), c.selText);
        EXPECT_EQ(ctrl_text(IVPUI_RSC_DMM), c.resource) << c.selText;
        EXPECT_EQ(ctrl_num(IVPUI_SEL_DMM_NUM), c.kind);
        if (c.promptTitle) {
            EXPECT_EQ(std::string(DMM_resource), c.resource);
            ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
            EXPECT_EQ(ui_headless::PopupLog()[0].title, c.promptTitle);
        } else {
            EXPECT_TRUE(ui_headless::PopupLog().empty());
        }
    }
    // The KD-473 answer "1" set the DMM number, and later answers left it as it was.
    EXPECT_EQ(nDmm, 1);
    // the in-house prompt shows the current resource
    ui_headless::ClearPopupLog();
    // The prompt shows "SIMULATE", the resource left by the last case, and the answer "0" sets the
    // DMM number to 0.
    pick_with(RUV_MENU_RESOURCES_SEL_DMM_KD473, "0");
    EXPECT_EQ(
        ui_headless::PopupLog()[0].text,
        "enter new resource name\n\n current: SIMULATE\nexample: 0=1st DMM 1=2nd DMM\n\n - if no input the "
        "current value will be used -");
    EXPECT_EQ(nDmm, 0);
}

// After a valid "1", each bad answer (letters, trailing text, a negative or a number too long)
// leaves resource and DMM number as they were and adds a second popup saying so.
TEST_F(MenuTest, BadResourceAnswersKeepTheCurrentResource) {
    start();
    pick_with(RUV_MENU_RESOURCES_SEL_DMM_KD473, "1");
    const char* bad[] = {"abc", "1x", "-1", "12345678901234567890"};
    for (const char* answer : bad) {
        ui_headless::ClearPopupLog();
        ui_headless::AddPopupRule("QV KD-473 Resource Setup", "ok");
        pick_with(RUV_MENU_RESOURCES_SEL_DMM_KD473, answer);
        EXPECT_EQ(ctrl_text(IVPUI_RSC_DMM), "1") << answer;
        EXPECT_EQ(nDmm, 1);
        ASSERT_EQ(ui_headless::PopupLog().size(), 2u) << answer;
        EXPECT_NE(ui_headless::PopupLog()[1].text.find("is kept"), std::string::npos);
        // Rules are cleared each round so the next round registers its own answer.
        ui_headless::ClearPopupRules();
    }
    // a VISA resource longer than the original's 19 characters is taken whole
    ui_headless::AddPopupRule("Agilent", "ok");
    // The answer must come back whole in DMM_resource.
    pick_with(RUV_MENU_RESOURCES_SEL_DMM_AGILENT, "TCPIP0::192.168.100.200::inst0::INSTR");
    EXPECT_EQ(std::string(DMM_resource), "TCPIP0::192.168.100.200::inst0::INSTR");
}

// Picking another DMM while the simulated one is open must close both the DMM and the switch side
// it opened.
TEST_F(MenuTest, NewSelectionClosesTheOpenDmm) {
    start();
    pick(RUV_MENU_RESOURCES_SEL_DMM_SIMULATE);
    selectedDMM = DMM_KIND_SIMULATE;
    ASSERT_EQ(init_DMM(), 1);
    pick(RUV_MENU_RESOURCES_SEL_DMM_HANDHELD);
    EXPECT_EQ(dmm_initialized, 0);
    EXPECT_EQ(qvsw_initialized, 0); // the simulated DMM had opened the switch side too
}

// OK on the first popup sets QUITPOP1 and hides it; Cancel on the DC selection sets CANCELPOP1;
// Cancel on the second popup sets CANCELPOP2 and leaves QUITPOP2 at 0.
TEST_F(MenuTest, SelectionPopupsSetTheirFlags) {
    start();
    QUITPOP1 = CANCELPOP1 = QUITPOP2 = CANCELPOP2 = 0;
    DisplayPanel(UI_Popup_Handle);
    ui_headless::PressButton(UI_Popup_Handle, POPUP1_PNL_OK);
    EXPECT_EQ(QUITPOP1, 1);
    int visible = 1;
    GetPanelAttribute(UI_Popup_Handle, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
    ui_headless::PressButton(UI_DCselect_Handle, DCSELECT_CANCEL);
    EXPECT_EQ(CANCELPOP1, 1);
    ui_headless::PressButton(UI_Popup2_Handle, POPUP2_PNL_CANCEL);
    EXPECT_EQ(CANCELPOP2, 1);
    EXPECT_EQ(QUITPOP2, 0);
}

// With an empty bench, the "none" switch item must clear both module controls.
TEST_F(MenuTest, NoModulesItemEmptiesTheSelection) {
    start(R"({"modules": []})");
    SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, "KM-247-2-x8");
    pick(RUV_MENU_RESOURCES_SEL_SWITCH_NONE);
    EXPECT_EQ(ctrl_text(IVPUI_SEL_KORA), "");
    EXPECT_EQ(ctrl_text(IVPUI_RSC_KORA), "");
}

// Two module pages per listing, without marks when SHOW_UNVERIFIED is 0 and with them when it is
// 1, then About: five popups in all.
TEST_F(MenuTest, ModuleListPagesAndAbout) {
    start();
    ui_headless::AddPopupRule("QV-RLX Module List", "ok");
    ui_headless::AddPopupRule("Matrix & Muliplexer", "ok");
    SHOW_UNVERIFIED = 0;
    pick(RUV_MENU_HELP_MODULELIST);
    SHOW_UNVERIFIED = 1;
    pick(RUV_MENU_HELP_MODULELIST);
    pick(RUV_MENU_HELP_ABOUT);
    const auto& log = ui_headless::PopupLog();
    ASSERT_EQ(log.size(), 5u);
    const std::string& page1 = log[0].text;
    EXPECT_EQ(page1.rfind(
                  "Last Update: Version 2.4.2 August 2013\n\n( 1)    KA-983     KM-918-1\n( 2)    KA-525     "
                  "KM-241-1\n",
                  0),
              0u)
        << page1;
    EXPECT_NE(page1.find("\n(30)   KA-245     KM-345A-1-x4\n\nPAGE 1 of 2"), std::string::npos);
    // With SHOW_UNVERIFIED at 0 no entry carries the mark.
    EXPECT_EQ(page1.find("***"), std::string::npos);
    EXPECT_NE(log[1].text.find("\n\n(31)   KA-284     KM-712A-1-x4\n"), std::string::npos);
    EXPECT_NE(log[1].text.find("(79)   KM-913-2     KM-555-3\n\nPAGE 2 of 2"), std::string::npos);
    // unverified entries marked, and the note at the end of each page
    EXPECT_NE(log[2].text.find("( 1)    KA-983     KM-918-1 ***\n( 2)    KA-525     KM-241-1\n"),
              std::string::npos);
    EXPECT_NE(log[2].text.find("\n\n  *** to be verified with hardware\n\nPAGE 1 of 2"), std::string::npos);
    EXPECT_NE(log[3].text.find("(76)   KM-913-1     KM-958-2 ***\n"), std::string::npos);
    EXPECT_EQ(log[4].title, "  Quorvel Vuzuruziro Matrix & Muliplexer Test Tool");
    EXPECT_EQ(log[4].text, std::string(36, ' ') +
                               "QV-RLX   Rev 2.4.2\n\n                             used driver "
                               "QVSW 3.52.005");
}

// RET_ERR passes the code through; 0 writes nothing, while -7 writes an error line followed by the
// driver's message.
TEST_F(MenuTest, RetErrShowsTheDriverText) {
    start();
    EXPECT_EQ(RET_ERR(0), 0);
    EXPECT_EQ(results(), "");
    EXPECT_EQ(RET_ERR(-7), -7);
    EXPECT_EQ(results().rfind("\n---ERROR:-7 ---MESSAGE:", 0), 0u);
    EXPECT_GT(results().size(), std::string("\n---ERROR:-7 ---MESSAGE:").size());
}

// The variable names a library that is not there, so only "custom:bench" fails for that reason.
TEST_F(MenuTest, BatchSelectors) {
    setenv("QVRLX_CUSTOM_DMM", (dir / "libcustomDMM.so").c_str(), 1); // no plug-in there
    start();
    // "kd837:2" selects kind 32 with DMM number 2.
    EXPECT_EQ(select_dmm_by_name("kd837:2"), "");
    EXPECT_EQ(selectedDMM, 32);
    EXPECT_EQ(nDmm, 2);
    EXPECT_EQ(select_dmm_by_name("simulate"), "");
    EXPECT_EQ(selectedDMM, 1);
    // An error is any non-empty answer: an unknown name, an argument to "simulate", and an NI
    // resource one character over DMM_RESOURCE_MAX.
    EXPECT_NE(select_dmm_by_name("fluke"), "");
    EXPECT_NE(select_dmm_by_name("simulate:x"), "");
    EXPECT_NE(select_dmm_by_name("ni:" + std::string(DMM_RESOURCE_MAX + 1, '1')),
              ""); // longer than VISA allows
    ui_headless::AddPopupRule("Resource Setup", "ok");
    // A non-numeric KD-473 number gives a "not a DMM number" error.
    EXPECT_NE(select_dmm_by_name("kd473:first").find("not a DMM number"), std::string::npos);
    EXPECT_NE(select_dmm_by_name("custom:bench").find("no plug-in DMM library"), std::string::npos);
    EXPECT_NE(select_module_by_text("KM-999"), "");
}
