// The step "Initialize" and its counterpart: the simulation, no module chosen, the failures of
// each part, the KM-996 channel count, and a real bench module measured by the bench DMM.
#include <cstdlib>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/measure_resistor.h"
#include "dmm_fixture.h"
#include "exec/resources_menu.h"
#include "exec/ruv_ui.h"
#include "relay/display_matrix.h"
#include "switch/close_instruments.h"
#include "switch/find_modules.h"
#include "switch/init_instruments.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "switch/module_menu.h"
#include "switchbench/bench.h"

// Adds to DmmFixture the switch-module cleanup and two shortcuts that set up the DMM and the
// module each test then initializes.
class InstrumentsTest : public DmmFixture {
protected:
    // Closes the switch session only when it is both flagged open and has a handle, because the
    // simulation marks it open with handle 0; both are then zeroed so the next test starts with no
    // module, and the base cleanup runs last.
    void TearDown() override {
        if (qvsw_initialized && qvsw_handle) qvsw_close(qvsw_handle);
        qvsw_initialized = 0;
        qvsw_handle = 0;
        DmmFixture::TearDown();
    }
    // Points the plug-in variable at the fake library built for `mode`, selects the custom DMM
    // kind and gives it the resource "Dev2", so init_instruments loads that fake as its DMM.
    void use_fake_dmm(int mode) {
        setenv("QVRLX_CUSTOM_DMM", fake_plugin(mode).c_str(), 1);
        selectedDMM = DMM_KIND_CUSTOM;
        snprintf(DMM_resource, sizeof DMM_resource, "Dev2");
    }
    // Writes the model and resource texts into the two module controls, which is where
    // init_instruments takes the module from in these tests.
    void choose_module(const char* model, const char* resource) const {
        SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, model);
        SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, resource);
    }
};

// Simulation opens the switch side with handle 0 and still fills the relay matrix, so the relay
// numbers checked below come from the simulated KM-247-2-x8 layout.
TEST_F(InstrumentsTest, SimulationNeedsNoModule) {
    start();
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_RESOURCES_SEL_DMM_SIMULATE);
    disp_mode = 4; // a fresh start-up shows every bank in the fault summary again
    EXPECT_EQ(init_instruments(), 1);
    EXPECT_EQ(disp_mode, 0);
    const std::string out = results();
    EXPECT_NE(
        out.find("init DMM...\nSIMULATE\n\nSIMULATION selected\nsimulates the use of KM-247-2-x8 X=22 by Y=8 "
                 "DC=3\n...done\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("*****   END Init Instruments TEST   *****"), std::string::npos);
    EXPECT_EQ(qvsw_initialized, 1);
    EXPECT_EQ(qvsw_handle, 0);
    // The same module index 51 as the real KM-247-2-x8 in FailingDmmWithAGoodModule, so simulation
    // and hardware share one layout.
    EXPECT_EQ(usedRLXmodule, 51);
    EXPECT_EQ(MATRIX[2][3][5].relay, 35);
    EXPECT_EQ(MATRIX[1][0][8].relay, 184);
    // The daughter-card control ends at 3, matching the "DC=3" printed above.
    EXPECT_EQ(ctrl_num(IVPUI_SEL_DC), 3);
}

// With "none" as the module the switch side aborts at once, but the step's result of 1 comes from
// the DMM, which the fake plug-in in mode 1 opens.
TEST_F(InstrumentsTest, NoModuleChosenGivesTheDmmStatus) {
    start();
    use_fake_dmm(1);
    choose_module("none", "none");
    EXPECT_EQ(init_instruments(), 1);
    EXPECT_NE(results().find("\ninit QVSW cards......no cards selected, abort init\n"), std::string::npos);
    EXPECT_EQ(dmm_initialized, 1);
    EXPECT_EQ(qvsw_initialized, 0);
}

// The NI kind fails here, and its error popup is answered "ok"; the step returns 2 for the DMM
// alone.
TEST_F(InstrumentsTest, FailingDmmWithAGoodModule) {
    start();
    choose_module("KM-247-2-x8", "PXI0::10::INSTR");
    selectedDMM = DMM_KIND_NI4070;
    ui_headless::AddPopupRule("Init DMM Error", "ok");
    EXPECT_EQ(init_instruments(), 2);
    EXPECT_EQ(qvsw_initialized, 1); // the module is fully set up all the same
    EXPECT_EQ(usedRLXmodule, 51);
    EXPECT_EQ(MATRIX[2][3][5].relay, 35);
    const std::string out = results();
    // Three daughter cards of 22 columns each make the 66 columns of the 66x8 matrix.
    EXPECT_NE(out.find("KORA configuration: 66x8   3 DCs 22x8 each\n...done\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SubUnit 1:Standard Matrix\nrows:8   columns:66 \n"), std::string::npos) << out;
}

// The bench lists two modules, so the first case picks a model that does not match the hardware at
// PXI0::10 and the second a model with no implementation.
TEST_F(InstrumentsTest, ModuleFailures) {
    start(R"({"modules": [
        {"resource": "PXI0::10::INSTR", "model": "KM-247-2-x8", "serial": "1", "revision": "1", "daughter_cards": 3},
        {"resource": "PXI0::20::INSTR", "model": "KM-996A-1-198/1", "serial": "2", "revision": "1"}]})");
    ui_headless::AddPopupRule("init QVSW", "ok");
    ui_headless::AddPopupRule("Init Switch Module Error", "ok");
    struct Case {
        const char* model;
        const char* resource;
        // The expected start of the only popup's text, written as "title | text".
        const char* popup; // "" = none
    };
    const Case cases[] = {
        {"KM-990-1", "PXI0::10::INSTR",
         "init QVSW | the selected module does not match the physical hardware,\nplease re-select the switch "
         "module resource appropriately!"},
        {"KM-247-2-x9", "PXI0::10::INSTR",
         "Init Switch Module Error | selected module KM-247-2-x9 not implemented\n\nplease contact Quorvel "
         "Vuzuruziro for implemenation"},
    };
    // Each case reloads the fake DMM and closes everything afterwards, so one failing case cannot
    // leave an open DMM or module to the next.
    for (const auto& c : cases) {
        ui_headless::ClearPopupLog();
        use_fake_dmm(1);
        choose_module(c.model, c.resource);
        EXPECT_EQ(init_instruments(), 2) << c.model;
        EXPECT_EQ(qvsw_initialized, 0);
        ASSERT_EQ(popups().size(), 1u) << c.model;
        // `rfind(prefix, 0) == 0` holds only when the popup text starts with the expected prefix.
        EXPECT_EQ(popups()[0].rfind(c.popup, 0), 0u) << popups()[0];
        close_instruments();
    }
    // One model text, two catalogue entries: the channel count picks the 198-channel one.
    choose_module("KM-996A-1", "PXI0::20::INSTR");
    ui_headless::ClearPopupLog();
    clear_results();
    // Prints the results and the last popup, if any, on failure to show why the 198-channel module
    // was refused.
    EXPECT_EQ(init_instruments(), 1) << results() << (popups().empty() ? "" : popups().back());
    EXPECT_EQ(usedRLXmodule, 65);
    EXPECT_EQ(MAX_X, 198);
}

// With nothing open, close_instruments returns 2 yet still clears the flags of every cell inside
// the dimensions set here, which take in both marked cells.
TEST_F(InstrumentsTest, CloseWithNothingOpenClearsTheFlags) {
    start();
    MAX_DC = 3;
    MAX_Y = 8;
    MAX_X = 22;
    MATRIX[2][3][5].flags = 1;
    MATRIX[3][0][8].flags2 = 16;
    EXPECT_EQ(close_instruments(), 2);
    EXPECT_EQ(MATRIX[2][3][5].flags, 0);
    EXPECT_EQ(MATRIX[3][0][8].flags2, 0);
    EXPECT_NE(results().find("close QVSW cards...\n*****   END Close Instruments TEST"), std::string::npos)
        << results();
}

// A shutdown that went well is a pass, whatever each DMM kind's close returns (the simulated
// DMM says 0, the hand held one has nothing to close); a looped run with Stop on ERROR goes on.
TEST_F(InstrumentsTest, SuccessfulShutdownPassesForEveryDmmKind) {
    // A successful init and close must give 1 for each pair, and the DMM must be marked closed
    // after each close.
    start();
    struct Case {
        int menuItem;
        const char* module;
    };
    for (const Case c : {Case{RUV_MENU_RESOURCES_SEL_DMM_SIMULATE, "none"},
                         Case{RUV_MENU_RESOURCES_SEL_DMM_HANDHELD, "none"},
                         Case{RUV_MENU_RESOURCES_SEL_DMM_HANDHELD, "PXI0::10::INSTR"}}) {
        ui_headless::PickMenuItem(UI_MenuBarHandle, c.menuItem);
        choose_module("KM-247-2-x8", c.module);
        // ASSERT stops the whole test at the first failing pair, because the close below would
        // check a DMM that never opened.
        ASSERT_EQ(init_instruments(), 1) << c.menuItem << " " << c.module;
        EXPECT_EQ(close_instruments(), 1) << c.menuItem << " " << c.module;
        EXPECT_EQ(dmm_initialized, 0);
    }
}

// select_dmm_by_name returns an empty string on success and sets the resource from the text after
// "custom:".
TEST_F(InstrumentsTest, BenchModuleThroughTheBenchDmm) {
    start();
    ASSERT_NE(CUSTOM_DMM_MENU_ITEM, 0); // the bench DMM was found beside the program
    EXPECT_EQ(select_dmm_by_name("custom:bench"), "");
    EXPECT_EQ(std::string(DMM_resource), "bench");
    choose_module("KM-247-2-x8", "PXI0::10::INSTR");
    SetCtrlVal(UI_Handle, IVPUI_SEL_DC, 0); // a stale count from before
    EXPECT_EQ(init_instruments(), 1);
    EXPECT_EQ(ctrl_num(IVPUI_SEL_DC), 3) << "the cards installed on the module";
    EXPECT_NE(results().find("\nCustom DMM\n\nVIRTUAL BENCH DMM 0...done\n"), std::string::npos) << results();
    // All relays open: over range in the low range, the adapter's check resistor in the high one.
    EXPECT_DOUBLE_EQ(measure_resistor(0, 1e35), 1e99);
    // Switches the bench DMM to its high range; the low range is restored before the close so the
    // DMM is left as found.
    EXPECT_EQ(autorange_DMM(nDmm, 1), 0);
    double high = 0;
    EXPECT_EQ(read_DMM(nDmm, &high), 1);
    EXPECT_GT(high, 1000.0);
    EXPECT_LT(high, 1e9);
    EXPECT_EQ(autorange_DMM(nDmm, 0), 0);
    EXPECT_EQ(close_instruments(), 1);
    EXPECT_EQ(qvsw_initialized, 0);
    EXPECT_EQ(dmm_initialized, 0);
}

// Mode 2 of the fake plug-in fails every read: the step returns 0 with the DMM error value 2.0 as
// its result and a "DMM Error" popup.
TEST_F(InstrumentsTest, PluginWhoseReadFailsFailsTheStep) {
    start();
    use_fake_dmm(2);
    choose_module("KM-247-2-x8", "PXI0::10::INSTR");
    ASSERT_EQ(init_instruments(), 1);
    ui_headless::AddPopupRule("DMM Error", "ok");
    EXPECT_EQ(measure_and_report(3, 1.0, VERDICT_LT, 0.0, 1.0, "CLOSE K1", "#1\n"), 0);
    EXPECT_DOUBLE_EQ(result, 2.0);
    EXPECT_EQ(ui_headless::PopupLog().back().title, "DMM Error");
}

// select_module_by_text returns "" when it sets both controls, and an error text naming the model
// when nothing matches.
TEST_F(InstrumentsTest, ModuleOptionPicksTheFirstDiscoveredMatch) {
    start();
    EXPECT_EQ(select_module_by_text("KM-"), ""); // the menu lists them last-found first
    EXPECT_EQ(ctrl_text(IVPUI_SEL_KORA), "KM-247-2-x8");
    EXPECT_EQ(ctrl_text(IVPUI_RSC_KORA), "PXI0::10::INSTR");
    EXPECT_EQ(select_module_by_text("KM-957"), "");
    EXPECT_EQ(ctrl_text(IVPUI_SEL_KORA), "KM-957-1-x4");
    EXPECT_EQ(ctrl_text(IVPUI_RSC_KORA), "PXI0::11::INSTR");
    EXPECT_EQ(select_module_by_text("KM-999"), "--module KM-999: no discovered module matches");
}

// The bench is reloaded empty after the module was chosen, so the switch driver itself refuses the
// open and its own message follows the popup title.
TEST_F(InstrumentsTest, ModuleGoneSinceDiscovery) {
    start();
    use_fake_dmm(1);
    EXPECT_EQ(select_module_by_text("KM-957"), "");
    ASSERT_EQ(qvbench::load_text(R"({"modules": []})"), ""); // unplugged after start-up
    ui_headless::AddPopupRule("init QVSW", "ok");
    EXPECT_EQ(init_instruments(), 2);
    EXPECT_EQ(qvsw_initialized, 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].rfind("init QVSW | ", 0), 0u);
    EXPECT_GT(popups()[0].size(), std::string("init QVSW | ").size()); // the driver's own text
}
