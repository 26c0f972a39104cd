// The adapter check: which window each DMM kind judges the identification resistor in, what the
// operator is asked, and when no measurement is possible.
#include <ostream>
#include <string>

#include "dmm/all_dmm_functions.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "relay/selectAorB.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "ui/ui.h"

namespace {

double g_reading = 0.0;
int scripted_read(int, double* value) {
    *value = g_reading;
    return 1;
}

class Adapter : public RelayBench {
protected:
    // A module of catalogue entry `entry` in simulation (handle 0: every relay call is accepted),
    // measured by DMM kind `kind` whose readings the test gives.
    void with(int entry, int kind, double reading) {
        start_bare();
        module_list();
        usedRLXmodule = entry;
        isKORA = 0, isRcard = 0, isTRIBUTARY = std::string(RLXmodules[entry].kind) == "Tributary";
        selectedDMM = kind;
        set_dmm_reader(kind, scripted_read);
        g_reading = reading;
    }
    void TearDown() override {
        set_dmm_reader(selectedDMM, nullptr);
        RelayBench::TearDown();
    }
};

struct Window {
    const char* name;
    int entry, kind;
    double reading;
    int result;
    const char* limits; // as reported
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const Window& c, std::ostream* os) {
    *os << c.name;
}

class AdapterWindow : public Adapter, public ::testing::WithParamInterface<Window> {};

TEST_P(AdapterWindow, JudgesTheIdentificationResistor) {
    const Window& w = GetParam();
    with(w.entry, w.kind, w.reading);
    // The in-house kinds' range calls reach their drivers, which have no card open here.
    ui_headless::AddPopupRule("DMM Error", "ok");
    EXPECT_EQ(selectAorB(1, 2), w.result);
    const std::string text = results();
    EXPECT_NE(text.find(std::string("Adapter Resistor Check\n") +
                        (w.result == 1 ? "PASS\n" : "********** FAIL **********\n") + w.limits),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("on fail check adapter type\nor check on probable welded relays\n"),
              std::string::npos);
}

// Entry 51: KM-247-2-x8, adapter 230 kOhm. Entry 66: the 8-Tributary module, 0.1462 kOhm.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AdapterWindow,
    ::testing::Values(
        Window{"AgilentTwoPercentTop", 51, DMM_KIND_HP34401, 234600.0, 1,
               "(IR)LoLimit: 225400.00 Ohm\n     HiLimit: 234600.00 Ohm\nMeas: 234600.00 Ohm\n"},
        Window{"AgilentTwoPercentPast", 51, DMM_KIND_HP34401, 234700.0, 2,
               "(IR)LoLimit: 225400.00 Ohm\n     HiLimit: 234600.00 Ohm\n"},
        Window{"NiTwoPercentBottom", 51, DMM_KIND_NI4070, 225400.0, 1, "(IR)LoLimit: 225400.00 Ohm\n"},
        Window{"CustomFivePercent", 51, DMM_KIND_CUSTOM, 241000.0, 1,
               "(IR)LoLimit: 218500.00 Ohm\n     HiLimit: 241500.00 Ohm\n"},
        // The in-house cards read the megohm range: the reading is scaled to ohm.
        Window{"CardReadsMegohm", 51, DMM_KIND_QVKD1, 0.2301, 1, "(IR)LoLimit: 225400.00 Ohm\n"},
        Window{"TvxReadsMegohm", 51, DMM_KIND_TVX880, 0.2400, 2, "(IR)LoLimit: 225400.00 Ohm\n"},
        // Tributary modules: no range change, so 5 % and no scaling.
        Window{"TributaryAgilentFivePercent", 66, DMM_KIND_HP34401, 153.0, 1,
               "(IR)LoLimit: 138.89 Ohm\n     HiLimit: 153.51 Ohm\n"},
        Window{"TributaryCardUnscaled", 66, DMM_KIND_QVKD1, 146.2, 1, "(IR)LoLimit: 138.89 Ohm\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Adapter, SimulatedAndHandHeldDmmsCannotCheckTheAdapter) {
    for (int kind : {DMM_KIND_SIMULATE, DMM_KIND_HANDHELD}) {
        with(51, kind, 0.0);
        ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
        EXPECT_EQ(selectAorB(1, 2), 2);
        EXPECT_NE(results().find("NO DMM FOUND"), std::string::npos);
        RelayBench::TearDown();
        RelayBench::SetUp();
    }
}

TEST_F(Adapter, AskForAdapterNamesTheAdapterAndTheCard) {
    with(51, DMM_KIND_HP34401, 230000.0);
    isKORA = 1;
    set_check(IVPUI_ASKFORADAPTER, true);
    ui_headless::QueuePopupAnswer("no");
    EXPECT_EQ(selectAorB(3, 1), 2);
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].title, "verify selftest adapter");
    EXPECT_EQ(ui_headless::PopupLog()[0].text, "self test adapter KA-104 plugged into DC3?\n");
    EXPECT_EQ(results().find("Adapter Resistor Check"), std::string::npos);
}

TEST_F(Adapter, FormCModulesAreAlwaysAskedToUnplugAndReplugTheAdapter) {
    with(1, DMM_KIND_HP34401, 500000.0); // KM-918-1, Form C, adapter KA-983 of 500 kOhm
    set_check(IVPUI_ASKFORADAPTER, false);
    ui_headless::QueuePopupAnswer("yes");
    ui_headless::QueuePopupAnswer("yes");
    EXPECT_EQ(selectAorB(0, 0), 1);
    const auto& log = ui_headless::PopupLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text,
              "to verify the correct self test adapter is used, it has to be DISCONNECTED from the "
              "module!\n\n has adapter KA-983 been removed from the PXI module, but CONNECTED to the DMM?\n");
    EXPECT_EQ(log[1].text, "has self test adapter KA-983 been plugged back into module?\n");
}

TEST_F(Adapter, AdapterCheckStepNeedsInitialisedInstruments) {
    start_bare();
    ui_headless::AddPopupRule("ERROR", "ok");
    EXPECT_EQ(step("adapter_check"), 2);
    ASSERT_EQ(ui_headless::PopupLog().size(), 1u);
    EXPECT_EQ(ui_headless::PopupLog()[0].text,
              "Nothing has been initialized or init was not successfully "
              "completed!\nPlease select step Initialize and start again...");
}

TEST_F(RelayBench, AdapterCheckOnTheBenchPassesTheRightAdapter) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", R"("daughter_cards": 3)"));
    EXPECT_EQ(step("adapter_check"), 1);
    EXPECT_NE(results().find("Adapter Resistor Check\nPASS\n"), std::string::npos);
}

TEST_F(RelayBench, AdapterCheckOnTheBenchFailsWhenWeldedRelaysShortTheDmm) {
    // Row 1 welded to both DMM columns: the identification resistor reads as a short.
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", R"("daughter_cards": 3, "faults": [)" +
                                                    crosspoint_fault("welded", 1, 1, 1) + ", " +
                                                    crosspoint_fault("welded", 1, 1, 2) + "]"));
    EXPECT_EQ(step("adapter_check"), 2);
    EXPECT_NE(results().find("Adapter Resistor Check\n********** FAIL **********\n"), std::string::npos);
}

} // namespace
