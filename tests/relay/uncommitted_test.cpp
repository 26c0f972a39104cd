// Uncommitted and Form C relay modules on the virtual bench: a sound module of every such model
// passes, each injected fault is caught on its own relay, the hand held DMM's verdicts, and the
// relay selection panel with what it refuses.
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "relay/relay_common.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "ui/ui.h"

namespace {

constexpr int kGood = PASSOPEN | PASSCLOSED;
constexpr int kFailedClosed = FAILCLOSED | PASSOPEN;

int popups_titled(const std::string& title) {
    int n = 0;
    for (const auto& p : ui_headless::PopupLog())
        n += p.title == title;
    return n;
}

bool welded_popup() {
    for (const auto& p : ui_headless::PopupLog())
        if (p.title == "FAIL detected" && p.text == "1 or more contacts are welded\n") return true;
    return false;
}

const char* const kModels[] = {"KM-918-1",  "KM-241-1", "KM-241-2", "KM-477-1", "KM-990A-1",   "KM-990A-2",
                               "KM-990A-3", "KM-990-1", "KM-990-2", "KM-990-3", "KM-575-1",    "KM-575-2",
                               "KM-867-1",  "KM-867-2", "KM-606-1", "KM-697-1", "KM-451-1-S1", "KM-451-2"};

class SoundUncommitted : public RelayBench, public ::testing::WithParamInterface<const char*> {};

// With "ask for adapter" on, Form C modules go through the identification check with the adapter
// off the module and back on; the others are asked and measured with it plugged in.
TEST_P(SoundUncommitted, PassesWithTheAdapterCheckAndListsNoFault) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    set_check(IVPUI_ASKFORADAPTER, true);
    ui_headless::AddPopupRule("verify selftest adapter", "yes");
    EXPECT_EQ(step("scan_uncommitted"), 1) << results().substr(0, 3000);
    for (int n = 1; n <= MAX_X; ++n)
        ASSERT_EQ(flags(1, 1, n), kGood) << n;
    EXPECT_FALSE(welded_popup());
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_TRUE(summary_lines().empty()) << results();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SoundUncommitted, ::testing::ValuesIn(kModels), name_by_text);

struct UncommittedFault {
    const char* name;
    const char* model;
    std::string fault;
    const char* failText; // the first step reported with FAIL
    const char* label;
    std::vector<std::pair<int, int>> cells; // relay, flags
    std::vector<std::string> summary;       // empty: not checked (every relay is listed)
    bool welded;                            // the idle check finds it
};

std::vector<UncommittedFault> fault_cases() {
    return {
        {"WeldedSimple",
         "KM-241-1",
         channel_fault("welded", 1, 5),
         " CLOSE CH5",
         "#26",
         {{5, kFailedClosed}, {4, kGood}, {16, kGood}},
         {"K5"},
         true},
        {"OpenSimple",
         "KM-990A-3",
         channel_fault("open", 1, 100),
         " CLOSE CH100",
         "#26",
         {{100, kFailedClosed}, {99, kGood}},
         {"K100"},
         false},
        {"HighSimple",
         "KM-241-2",
         channel_fault("high", 1, 17, 10.0),
         " CLOSE CH17",
         "#26",
         {{17, kFailedClosed}, {18, kGood}},
         {"K17"},
         false},
        {"OpenTwoPole",
         "KM-451-2",
         channel_fault("open", 1, 3),
         " CLOSE CH3",
         "#26",
         {{3, kFailedClosed}, {4, kGood}},
         {"K3"},
         false},
        {"WeldedTwoPole",
         "KM-697-1",
         channel_fault("welded", 1, 8),
         " CLOSE CH8",
         "#26",
         {{8, kFailedClosed}, {1, kGood}},
         {"K13"},
         true},
        {"OpenFormC",
         "KM-918-1",
         channel_fault("open", 1, 7),
         " ACTIVATE CH7",
         "#27",
         {{7, kFailedClosed}, {6, kGood}},
         {"K7"},
         false},
        {"HighFormC",
         "KM-575-2",
         channel_fault("high", 1, 64, 5.0),
         " ACTIVATE CH64",
         "#27",
         {{64, kFailedClosed}, {63, kGood}},
         {"K64"},
         false},
        // A welded changeover contact shorts the DMM: found at idle, and every release fails.
        {"WeldedFormC",
         "KM-606-1",
         channel_fault("welded", 1, 2),
         "idle state",
         "#25",
         {{2, PASSCLOSED | FAILOPEN}},
         {},
         true},
    };
}

void PrintTo(const UncommittedFault& f, std::ostream* os) {
    *os << f.name;
}

class UncommittedFaultTest : public RelayBench, public ::testing::WithParamInterface<UncommittedFault> {};

TEST_P(UncommittedFaultTest, IsCaughtOnItsRelayAndListed) {
    const UncommittedFault& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(f.model, R"("faults": [)" + f.fault + "]"));
    ui_headless::AddPopupRule("FAIL detected", "ok");
    EXPECT_EQ(step("scan_uncommitted"), 0);
    // After a weld found at idle, the step of the welded relay itself.
    ASSERT_NO_FATAL_FAILURE(expect_failed(f.failText, f.label, !f.welded));
    for (const auto& [relay, bits] : f.cells)
        EXPECT_EQ(flags(1, 1, relay), bits) << relay;
    EXPECT_EQ(welded_popup(), f.welded);
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    if (!f.summary.empty()) {
        EXPECT_EQ(summary_lines(), f.summary);
    }
}

INSTANTIATE_TEST_SUITE_P(Bench, UncommittedFaultTest, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// At rest the simple relays read open, and each is judged in the plain window; one welded relay
// of about 100 ohm halves the expected value, and every relay is judged in P +- 5 %.
TEST_F(RelayBench, WindowOfSimpleRelaysFollowsTheIdleReading) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    EXPECT_EQ(step("scan_uncommitted"), 1);
    EXPECT_NE(results().find(" CLOSE CH1\nPASS\n(IR)LoLimit: 98.00 Ohm\n     HiLimit: 102.00 Ohm\n"),
              std::string::npos)
        << results().substr(0, 2000);

    ASSERT_NO_FATAL_FAILURE(open("KM-241-1", R"("faults": [)" + channel_fault("welded", 1, 9) + "]"));
    ui_headless::AddPopupRule("FAIL detected", "ok");
    EXPECT_EQ(step("scan_uncommitted"), 0);
    // The welded relay reads 100.02 ohm: P = 1 / (1/100 + 1/100.02).
    EXPECT_NE(results().find(" CLOSE CH1\nPASS\n(IR)LoLimit: 47.50 Ohm\n     HiLimit: 52.50 Ohm\n"),
              std::string::npos)
        << results().substr(0, 2000);
    EXPECT_NE(results().find(" OPEN CH1\nPASS\n(GT)LoLimit: 50.00 Ohm\n"), std::string::npos);
}

// The hand held DMM gives the verdicts; the reporter never prints one.
TEST_F(RelayBench, HandHeldDmmVerdictsWithoutTheReporter) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1", "", "handheld"));
    ui_headless::AddPopupRule("measure with hand held DMM", "TRUE");
    EXPECT_EQ(step("scan_uncommitted"), 1);
    EXPECT_EQ(results().find("PASS"), std::string::npos) << results().substr(0, 2000);
    EXPECT_EQ(flags(1, 1, 16), kGood);

    ASSERT_NO_FATAL_FAILURE(open("KM-918-1", "", "handheld"));
    ui_headless::ClearPopupRules();
    ui_headless::AddPopupRule("measure with hand held DMM", "FALSE");
    ui_headless::AddPopupRule("hand held DMM result", "text:6.25");
    ui_headless::AddPopupRule("FAIL detected", "ok");
    EXPECT_EQ(step("scan_uncommitted"), 0);
    EXPECT_EQ(results().find("FAIL *"), std::string::npos) << results().substr(0, 2000);
    EXPECT_TRUE(welded_popup());
    EXPECT_EQ(flags(1, 1, 3), FAILCLOSED | FAILOPEN);
}

// A cancel at the hand held prompt ends the scan inside the relay loop.
TEST_F(RelayBench, HandHeldCancelEndsTheUncommittedScan) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-2", "", "handheld"));
    for (const char* answer : {"TRUE", "TRUE", "CANCEL"})
        ui_headless::QueuePopupAnswer(answer);
    EXPECT_EQ(step("scan_uncommitted"), -1);
    EXPECT_EQ(flags(1, 1, 1), PASSCLOSED);
    EXPECT_EQ(flags(1, 1, 2), 0);
}

// Answers the relay selection panel, one list of five numbers per showing (0 = unused).
void answer_relay_panel(std::vector<std::array<int, 5>> entries, bool ok = true) {
    auto next = std::make_shared<std::size_t>(0);
    ui_headless::SetProcessEventsHook([entries, next, ok] {
        int visible = 0;
        GetPanelAttribute(UI_Popup2_Handle, ATTR_VISIBLE, &visible);
        if (!visible || QUITPOP2 || CANCELPOP2 || *next >= entries.size()) return;
        const auto& e = entries[(*next)++];
        const int controls[] = {POPUP2_PNL_K_1, POPUP2_PNL_K_2, POPUP2_PNL_K_3, POPUP2_PNL_K_4,
                                POPUP2_PNL_K_5};
        for (int i = 0; i < 5; ++i)
            SetCtrlVal(UI_Popup2_Handle, controls[i], e[i]);
        ui_headless::PressButton(UI_Popup2_Handle, ok ? POPUP2_PNL_OK : POPUP2_PNL_CANCEL);
    });
}

TEST_F(RelayBench, SingleUncommittedTestsTheChosenRelaysInPanelOrder) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1", R"("faults": [)" + channel_fault("open", 1, 12) + "]"));
    ui_headless::AddPopupRule("error in data entry", "ok");
    answer_relay_panel({{3, 0, 12, 3, 0}, {0, 17, 0, 0, 0}, {3, 0, 12, 0, 7}});
    EXPECT_EQ(step("scan_single_uncommitted"), 0);
    EXPECT_EQ(popups_titled("error in data entry"), 2);
    const std::string text = results();
    const auto k3 = text.find(" CLOSE CH3\n"), k12 = text.find(" CLOSE CH12\n"),
               k7 = text.find(" CLOSE CH7\n");
    ASSERT_NE(k3, std::string::npos);
    EXPECT_LT(k3, k12);
    EXPECT_LT(k12, k7);
    EXPECT_EQ(flags(1, 1, 3), kGood);
    EXPECT_EQ(flags(1, 1, 12), kFailedClosed);
    EXPECT_EQ(flags(1, 1, 1), 0);
}

TEST_F(RelayBench, SingleUncommittedRefusesEqualNumbersBeforeAnyRelayMoves) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    ui_headless::AddPopupRule("error in data entry", "ok");
    answer_relay_panel({{4, 0, 0, 0, 4}}); // then nobody answers: the step ends
    EXPECT_EQ(step("scan_single_uncommitted"), 2);
    ASSERT_EQ(popups_titled("error in data entry"), 1);
    EXPECT_EQ(ui_headless::PopupLog().front().text, "one or more identical relay numbers selected");
    EXPECT_EQ(results().find("CH4"), std::string::npos);
    EXPECT_EQ(flags(1, 1, 4), 0);
}

// A cancel in one chosen relay ends the step as a cancel, not as the AND of the verdicts.
TEST_F(RelayBench, SingleUncommittedPassesACancelOn) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1", "", "handheld"));
    answer_relay_panel({{2, 5, 0, 0, 0}});
    for (const char* answer : {"TRUE", "TRUE", "TRUE", "CANCEL"})
        ui_headless::QueuePopupAnswer(answer);
    EXPECT_EQ(step("scan_single_uncommitted"), -1);
    EXPECT_EQ(flags(1, 1, 2), kGood);
    EXPECT_EQ(flags(1, 1, 5), 0);
}

TEST_F(RelayBench, StopWhileTheRelayPanelWaitsEndsTheStep) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    ui_headless::SetProcessEventsHook([] {
        int visible = 0;
        GetPanelAttribute(UI_Popup2_Handle, ATTR_VISIBLE, &visible);
        if (visible && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    EXPECT_EQ(step("scan_single_uncommitted"), 2);
    EXPECT_EQ(results(), "");
}

TEST_F(RelayBench, SingleUncommittedKeepsTheChoiceInTheStateFile) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    answer_relay_panel({{2, 5, 0, 0, 0}});
    EXPECT_EQ(step("scan_single_uncommitted"), 1);
    const std::string state = read_file(ruv_state_file());
    EXPECT_FALSE(state.empty());
    // Cancel keeps the file and tests nothing.
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_1, 0);
    answer_relay_panel({{9, 0, 0, 0, 0}}, false);
    EXPECT_EQ(step("scan_single_uncommitted"), 2);
    EXPECT_EQ(read_file(ruv_state_file()), state);
    EXPECT_EQ(flags(1, 1, 9), 0);
}

TEST_F(RelayBench, CorruptStateFileLeavesThePanelAsItIs) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    std::ofstream(ruv_state_file(), std::ios::trunc) << "{\"panels\": [1, 2, ";
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_1, 6);
    ui_headless::SetProcessEventsHook([] {
        int visible = 0;
        GetPanelAttribute(UI_Popup2_Handle, ATTR_VISIBLE, &visible);
        if (visible && !QUITPOP2) ui_headless::PressButton(UI_Popup2_Handle, POPUP2_PNL_OK);
    });
    EXPECT_EQ(step("scan_single_uncommitted"), 1);
    EXPECT_EQ(flags(1, 1, 6), kGood);
}

// Relay numbers no relay has, read back from the state file, are refused like typed ones.
TEST_F(RelayBench, SingleUncommittedRefusesNumbersFromTheStateFileOutOfRange) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_1, 4321);
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_2, 4322);
    ASSERT_EQ(SavePanelState(UI_Popup2_Handle, ruv_state_file().c_str(), 2), 0);
    std::string state = read_file(ruv_state_file());
    state.replace(state.find("4321"), 4, "-4");
    state.replace(state.find("4322"), 4, "500");
    std::ofstream(ruv_state_file(), std::ios::trunc) << state;
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_1, 0);
    SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_2, 0);
    ui_headless::AddPopupRule("error in data entry", "ok");
    auto shown = std::make_shared<int>(0);
    ui_headless::SetProcessEventsHook([shown] {
        int visible = 0;
        GetPanelAttribute(UI_Popup2_Handle, ATTR_VISIBLE, &visible);
        if (!visible || QUITPOP2 || CANCELPOP2) return;
        if (++*shown == 2) { // the second time the operator mends the numbers
            SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_1, 2);
            SetCtrlVal(UI_Popup2_Handle, POPUP2_PNL_K_2, 0);
        }
        ui_headless::PressButton(UI_Popup2_Handle, POPUP2_PNL_OK);
    });
    EXPECT_EQ(step("scan_single_uncommitted"), 1);
    ASSERT_EQ(popups_titled("error in data entry"), 1);
    EXPECT_EQ(ui_headless::PopupLog().front().text, "relay number exceeds maximum");
    EXPECT_EQ(flags(1, 1, 2), kGood);
    EXPECT_EQ(results().find("CH500"), std::string::npos);
}

TEST_F(RelayBench, UncommittedStepsRefuseOtherModules) {
    ASSERT_NO_FATAL_FAILURE(open("KM-821-1-x4"));
    ui_headless::AddPopupRule("error in function call", "ok");
    EXPECT_EQ(step("scan_uncommitted"), 2);
    EXPECT_EQ(step("scan_single_uncommitted"), 2);
    EXPECT_EQ(ui_headless::PopupLog().back().text,
              "function only for uncommitted relay modules applicable\n\n        TEST WILL ABORT");
    // A module reporting more relays than its catalogue entry names is not tested.
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1", R"("subunits": [{"columns": 20}])"));
    EXPECT_EQ(step("scan_uncommitted"), 2);
    EXPECT_EQ(results().find("CH1"), std::string::npos);
}

TEST_F(RelayBench, FormCAdapterRefusedToBeRemovedEndsTheScan) {
    ASSERT_NO_FATAL_FAILURE(open("KM-918-1"));
    set_check(IVPUI_ASKFORADAPTER, true);
    ui_headless::AddPopupRule("verify selftest adapter", "no");
    EXPECT_EQ(step("scan_uncommitted"), 2);
    EXPECT_EQ(flags(1, 1, 1), 0);
}

TEST_F(RelayBench, StopEndsTheRelayLoop) {
    ASSERT_NO_FATAL_FAILURE(open("KM-990A-3"));
    ui_headless::SetProcessEventsHook([] {
        if (MATRIX[1][1][10].flags != 0 && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    EXPECT_EQ(step("scan_uncommitted"), 1);
    EXPECT_EQ(flags(1, 1, 11), 0);
    EXPECT_EQ(SDR, 0); // cleared by the loop it ended
}

} // namespace
