// Refusals, module data the steps cannot use, and a switch driver that refuses every call.
#include <functional>
#include <iterator>

#include "dmm/all_dmm_functions.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "qvsw/qvsw.h"
#include "rcard_fixture.h"
#include "switch/find_modules.h"
#include "switch/init_instruments.h"
#include "switch/module_list.h"
#include "switchbench/bench.h"
#include "ui/ui.h"

namespace {

// One refusal: label names the test instance, setup runs after the card is opened, and title and
// text are the exact single popup the step must show.
struct RefusalCase {
    const char* label;
    const char* model;
    std::function<void()> setup;
    const char* title;
    const char* text;
};

const char* const kDmmRefusal = "calibration function not possible with KE2000 Series and Hand Held DMMs (so "
                                "far)\n\n        TEST WILL ABORT";

// Every case runs against both steps, so both must refuse in the same way.
const RefusalCase kRefusals[] = {
    {"handheld", "KM-555-2", []() { selectedDMM = DMM_KIND_HANDHELD; }, "error in function call",
     kDmmRefusal},
    {"keithley", "KM-555-2", []() { selectedDMM = DMM_KIND_KE2015; }, "error in function call", kDmmRefusal},
    {"not_initialised", "KM-555-2", []() { dmm_initialized = 0; }, "ERROR",
     "Nothing has been initialized or init was not successfully completed!\nPlease select step Initialize "
     "and "
     "start again..."},
    {"not_a_resistor_card", "KM-241-2", []() {}, "error in function call",
     "function only for resistor card modules applicable\n\n        TEST WILL ABORT"},
    {"cable_not_connected", "KM-555-1",
     []() {
         // Turning on the adapter question makes the step ask for the cable; the queued "no"
         // answers it and ends the step.
         SetCtrlVal(UI_Handle, IVPUI_ASKFORADAPTER, 1);
         ui_headless::QueuePopupAnswer("no");
     },
     "Calibration",
     "please connect Resistor Card with selected DMM using cable assembly KM-913-2 ...\n\n                   "
     "     "
     "...continue with YES, abort with NO"},
};

// The parameter is an index into kRefusals and the name of the step to run.
class Refusal : public RcardBench, public ::testing::WithParamInterface<std::tuple<int, const char*>> {
protected:
    // Some setups change the globals selectedDMM and dmm_initialized. Restoring them before the
    // fixture's own TearDown lets the next test start with the custom DMM initialised.
    void TearDown() override {
        selectedDMM = DMM_KIND_CUSTOM;
        dmm_initialized = 1;
        RcardBench::TearDown();
    }
};

TEST_P(Refusal, EndsTheStepWithItsPopup) {
    const RefusalCase& c = kRefusals[std::get<0>(GetParam())];
    open_card(c.model);
    c.setup();
    // "ok" dismisses the refusal popup; the cable case has already queued its "no" in setup, so it
    // gets nothing here.
    if (std::string(c.title) != "Calibration") answer({"ok"}); // the cable question has its answer
    EXPECT_EQ(step(std::get<1>(GetParam())), 2);
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].title, c.title);
    EXPECT_EQ(ui_headless::PopupLog()[0].text, c.text);
    // The refusal comes before any channel is touched.
    EXPECT_EQ(results().find("ch1"), std::string::npos) << "nothing measured";
}
INSTANTIATE_TEST_SUITE_P(Steps, Refusal,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kRefusals))),
                                            ::testing::Values("Rcard_Calibration", "Rcard_CalAdjustment")),
                         [](const auto& info) {
                             // Gives names such as "handheld_Rcard_Calibration".
                             return std::string(kRefusals[std::get<0>(info.param)].label) + "_" +
                                    std::get<1>(info.param);
                         });

using BadInput = RcardBench;

int failing_read(int, double* value) {
    *value = 0.0;
    return 2;
}

TEST_F(BadInput, FailedDmmReadPassesNoPoint) {
    open_card("KM-555-1");
    // The step's result is 0, a failed run rather than an aborted one, and every point fails,
    // including the short.
    set_dmm_reader(DMM_KIND_CUSTOM, failing_read); // a failed read leaves 0.0: it must not pass the short
    EXPECT_EQ(step("Rcard_Calibration"), 0);
    EXPECT_EQ(count(results(), "\nPASS\n"), 0);
    EXPECT_EQ(count(results(), "\n********** FAIL **********\n"), 18 * 11);
}

TEST_F(BadInput, VariantOutsideTheTableIsRefused) {
    open_card("KM-555-2");
    // The variants cover zero, just past the table, a negative value and a large value.
    for (int variant : {0, 11, -5, 1000}) {
        SCOPED_TRACE(variant);
        RLXmodules[usedRLXmodule].resistorVariant = variant;
        ui_headless::ClearPopupLog();
        // One "ok" for each of the two not-implemented popups.
        answer({"ok", "ok"});
        // The same refusal ends the calibration with 2 but the adjustment with 0; the test pins
        // both results.
        EXPECT_EQ(step("Rcard_Calibration"), 2);
        EXPECT_EQ(step("Rcard_CalAdjustment"), 0);
        ASSERT_EQ(ui_headless::PopupLog().size(), 2u);
        EXPECT_EQ(ui_headless::PopupLog()[0].text,
                  "calibration procedure for this module not implemented, \n     please contact Quorvel "
                  "Vuzuruziro!\n");
        EXPECT_EQ(ui_headless::PopupLog()[1].text,
                  "adjustement procedure for this module not implemented, \n     please contact Quorvel "
                  "Vuzuruziro!\n");
        // The refusal leaves the switch driver initialised.
        EXPECT_EQ(qvsw_initialized, 1);
    }
    // module_list still runs with the out-of-table variant in place and writes no channel lines.
    module_list();
    EXPECT_EQ(results().find("ch1"), std::string::npos);
}

TEST_F(BadInput, DriverRefusingEveryCallLosesNothing) {
    open_card("KM-555-2");
    const int session = qvsw_handle;
    // The step goes through qvsw_handle, so a handle with no open session makes every driver call
    // fail.
    qvsw_handle = 4242;    // no such session: every driver call is refused
    answer({"yes", "ok"}); // no accuracy data can be read either
    EXPECT_EQ(step("Rcard_Calibration"), 2);
    // The step gives up at the first refused SetResistance call, so it shows exactly one popup.
    EXPECT_EQ(popups("Set Resistance Error"),
              std::vector<std::string>{"\nERROR on SetResistance Call\ninvalid session handle"});
    EXPECT_EQ(results().find("PASS"), std::string::npos);
    EXPECT_NE(results().find("\n*****   END Calibration TEST   *****\n"), std::string::npos);
    // The DMM is back in its fixed low range for the steps that follow: a kilo-ohm is over range.
    ASSERT_EQ(qvsw_resSetResistance(session, 1, 0, 1000.0), 0);
    // Reading back on the real session shows the DMM's range was restored even though the step
    // failed.
    double reading = 0.0;
    read_DMM(nDmm, &reading);
    EXPECT_EQ(reading, 1e99);

    // Both the measuring choice and the restore choice must leave the stores unchanged.
    for (const char* choice : {"All Channels", "Factory Restore"}) {
        SCOPED_TRACE(choice);
        // Clearing the result box makes the counts below cover this choice only.
        ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
        answer({choice});
        EXPECT_EQ(step("Rcard_CalAdjustment"), 2);
        const std::string text = results();
        EXPECT_EQ(text.find("\n...data stored in User Store"), std::string::npos);
        EXPECT_EQ(text.find("data copied"), std::string::npos);
        // One refused call is reported per channel of the nine-channel card.
        EXPECT_EQ(count(text, "invalid session handle"), 9);
        for (int c = 1; c <= 9; ++c)
            EXPECT_EQ(store(c, QVSW_STORE_USER), store(c, QVSW_STORE_FACTORY)) << c;
        // Initialize runs again on the real session, so the next choice starts from the same
        // initialised state as the first.
        qvsw_handle = session; // Initialize again on the real session, then refuse once more
        // The rule answers Initialize's popup with "ok".
        ui_headless::AddPopupRule("Init", "ok");
        ASSERT_EQ(init_instruments(), 1);
        qvsw_handle = 4242;
    }
    qvsw_handle = 0;
}

} // namespace

namespace {

// Each bench-file error names the path of the offending key and why the card cannot have that
// fault.
TEST(ResistorBenchFile, FaultsTheCardCannotHaveAreNamed) {
    struct Case {
        const char* model;
        const char* fault;
        const char* error;
    };
    const Case cases[] = {
        {"KM-555-2", R"({"kind": "drift", "subunit": 1})",
         R"(modules[0].faults[0]: a "drift" fault needs "ohms")"},
        {"KM-241-2", R"({"kind": "drift", "subunit": 1, "ohms": 1})",
         "modules[0].faults[0].kind: KM-241-2 is no resistor card"},
        {"KM-555-2", R"({"kind": "refuses", "subunit": 3, "ohms": -1})",
         "modules[0].faults[0].ohms: -1 is not a resistance the card could take"},
        {"KM-958-3", R"({"kind": "drift", "subunit": 8, "ohms": 1})",
         "modules[0].faults[0].subunit: sub-unit 8 is no resistor channel"},
        {"KM-958-3", R"({"kind": "drift", "subunit": 9, "ohms": 1})",
         "modules[0].faults[0].subunit: 9 is outside 1..8"},
        {"KM-555-2", R"({"kind": "no_accuracy", "ohms": 1})",
         "modules[0].faults[0].ohms: no_accuracy takes no ohms"},
        {"KM-555-2", R"({"kind": "drift", "subunit": 1, "ohms": 1, "row": 2})",
         R"(modules[0].faults[0]: unknown key "row" for a resistor fault)"},
    };
    for (const Case& c : cases) {
        // Builds a bench of one module with the case's model and a single fault.
        const std::string bench = std::string(R"({"modules": [{"resource": "PXI1::5::INSTR", "model": ")") +
                                  c.model + R"(", "faults": [)" + c.fault + "]}]}";
        EXPECT_EQ(qvbench::load_text(bench), c.error) << c.fault;
    }
    // The demo bench must load without an error message.
    EXPECT_EQ(qvbench::load("demo"), "");
}

} // namespace
