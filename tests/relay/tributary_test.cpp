// Tributary daisy-chain modules on the virtual bench: a sound module of both channel counts
// passes the long and the quick test; each injected fault fails the path that runs through it,
// shows that path in the fault display and marks its relay in the summary.
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "relay/TributaryDaisyChain.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "ui/ui.h"

namespace {

// The "FAULT PATH ..." lines of the fault display.
std::vector<std::string> fault_paths(const std::string& console) {
    std::vector<std::string> paths;
    std::istringstream in(console);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("FAULT PATH", 0) == 0) paths.push_back(line);
    return paths;
}

// The summary mark of sub-unit `sub`, channel `ch` in the block of test `t` (0 = combined).
char summary_mark(const std::string& console, int t, int sub, int ch) {
    const std::string heading =
        t == 0 ? "ALL TESTS (combined results of test1 to test6)" : fmt::format("tributary tests {}", t);
    auto at = console.find("SUMMARY TRIBUTARY TESTS (TTESTS)   _=PASS  *=FAIL  SPACE=UNTESTED");
    at = console.find("\n" + heading + "\n", at);
    if (at == std::string::npos) return '?';
    at = console.find(fmt::format("\nsub{} ", sub), at);
    at = console.find(fmt::format(" ch{:2}:", ch), at);
    return at == std::string::npos ? '?' : console[at + 6];
}

class SoundTributary : public RelayBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundTributary, PassesLongAndQuickTestWithoutFaultPaths) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
    EXPECT_EQ(step("TributaryDaisyChain"), 1) << results().substr(0, 3000);
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), 1) << results().substr(0, 3000);
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string picture = console();
    EXPECT_TRUE(fault_paths(picture).empty()) << picture;
    for (int s = 1; s <= 5; ++s)
        for (int ch = 1; ch <= MAX_X; ++ch)
            ASSERT_EQ(summary_mark(picture, 0, s, ch), '_') << s << "/" << ch << "\n" << picture;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SoundTributary, ::testing::Values("KM-435-1", "KM-379-1"), name_by_text);

struct TributaryFault {
    const char* name;
    const char* model;
    std::string fault;
    const char* step;
    const char* failText; // the first step reported with FAIL
    const char* label;
    std::vector<std::string> paths; // the fault display's "FAULT PATH" lines
    int sub, channel;               // a relay of the failed path, marked in the combined summary
};

std::vector<TributaryFault> fault_cases() {
    const char* t1g4 = "FAULT PATH chGroup:4, RXsel_7 - TXsel_8";
    const char* t2g4 = "FAULT PATH chGroup:4, RXsel_7 - loopback_8 - TXsel_7";
    const char* t3g4 = "FAULT PATH chGroup:4, RXsel_8 - loopback_7 - TXsel_8";
    auto din = [](int g) { return fmt::format("FAULT PATH chGroup:{}, DIN - DOUT", g); };
    return {
        // A route relay that never closes breaks every path through it from that step on.
        {"OpenSub3Long",
         "KM-379-1",
         channel_fault("open", 3, 1),
         "TributaryDaisyChain",
         "TTEST#1: RXsel_1 - TXsel_2\nclose sub4-CH2 Relay(s) K111, K110, K108",
         "#42",
         {"FAULT PATH chGroup:1, RXsel_1 - TXsel_2", "FAULT PATH chGroup:1, RXsel_1 - loopback_2 - TXsel_1"},
         3,
         1},
        {"HighSub4Long",
         "KM-435-1",
         channel_fault("high", 4, 1, 20.0),
         "TributaryDaisyChain",
         "TTEST#2: RXsel_1 - loopback_2 - TXsel_1\nclose sub4-CH1 Relay(s) K110, K108, K104",
         "#42",
         {"FAULT PATH chGroup:1, RXsel_1 - loopback_2 - TXsel_1"},
         4,
         1},
        // A welded relay changes the idle chain and the paths of its own group.
        {"WeldedSub5Long",
         "KM-435-1",
         channel_fault("welded", 5, 8),
         "TributaryDaisyChain",
         "idle state",
         "#38",
         {t1g4, t2g4, t3g4},
         4,
         8},
        {"WeldedSub3Long",
         "KM-379-1",
         channel_fault("welded", 3, 9),
         "TributaryDaisyChain",
         "idle state",
         "#38",
         {"FAULT PATH chGroup:5, RXsel_9 - loopback_10 - TXsel_9",
          "FAULT PATH chGroup:5, RXsel_10 - loopback_9 - TXsel_10"},
         2,
         9},
        // The quick test and the data in/out test, whose relays stay closed to the end.
        {"OpenSub1Quick",
         "KM-435-1",
         channel_fault("open", 1, 3),
         "TributaryDaisyChainQuickTest",
         "TTEST#4: RXsel_3 - TXsel_3 Relay(s) K13, K14",
         "#45",
         {"FAULT PATH chGroup:2, RXsel_3 - TXsel_3", din(2), din(3), din(4)},
         1,
         3},
        {"HighSub2Quick",
         "KM-379-1",
         channel_fault("high", 2, 6, 10.0),
         "TributaryDaisyChainQuickTest",
         "TTEST#5: RXsel_6 - TXsel_6 Relay(s) K31, K32",
         "#45",
         {"FAULT PATH chGroup:3, RXsel_6 - TXsel_6", din(3), din(4), din(5), din(6), din(7), din(8)},
         2,
         6},
    };
}

void PrintTo(const TributaryFault& f, std::ostream* os) {
    *os << f.name;
}

class TributaryFaultTest : public RelayBench, public ::testing::WithParamInterface<TributaryFault> {};

TEST_P(TributaryFaultTest, FailsItsPathAndMarksItsRelay) {
    const TributaryFault& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(f.model, R"("faults": [)" + f.fault + "]"));
    EXPECT_EQ(step(f.step), 0);
    ASSERT_NO_FATAL_FAILURE(expect_failed(f.failText, f.label, true));
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string picture = console();
    EXPECT_EQ(fault_paths(picture), f.paths) << picture;
    EXPECT_EQ(summary_mark(picture, 0, f.sub, f.channel), '*') << picture;
}

INSTANTIATE_TEST_SUITE_P(Bench, TributaryFaultTest, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The last channel group closes T on sub-unit 3 in TTEST#1, except on the KM-435-1, where that
// path stays open; the 16-channel module names a path for each of its 8 groups.
TEST_F(RelayBench, LastGroupAndNameTable) {
    ASSERT_NO_FATAL_FAILURE(open("KM-379-1"));
    EXPECT_EQ(step("TributaryDaisyChain"), 1);
    EXPECT_NE(
        results().find("TTEST#1: RXsel_15 - TXsel_16\nclose sub3-CH15 Relay(s) K112\nPASS\n(IR)LoLimit: "
                       "103.17 Ohm\n     HiLimit: 114.03 Ohm\nMeas: 108.60 Ohm\n#41\n"),
        std::string::npos)
        << results().substr(results().size() - 3000);
    EXPECT_NE(results().find("TTEST#1: RXsel_13 - TXsel_14\nclose sub3-CH13 Relay(s) K120, K113\nPASS\n(GT)"),
              std::string::npos);
    EXPECT_EQ(TribR_offset, 5.0);
    // Only the long test ran: the quick tests' relays are untested.
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_EQ(summary_mark(console(), 4, 1, 1), ' ');
    EXPECT_EQ(summary_mark(console(), 6, 2, 16), ' ');
    EXPECT_EQ(summary_mark(console(), 0, 5, 16), '_');
    for (int g = 1; g <= 8; ++g) {
        EXPECT_EQ(std::string(tributary[1].name[g]), fmt::format("RXsel_{} - TXsel_{}", 2 * g - 1, 2 * g));
        EXPECT_EQ(std::string(tributary[3].name[g]),
                  fmt::format("RXsel_{} - loopback_{} - TXsel_{}", 2 * g, 2 * g - 1, 2 * g));
    }

    ASSERT_NO_FATAL_FAILURE(open("KM-435-1"));
    EXPECT_EQ(step("TributaryDaisyChain"), 1);
    EXPECT_NE(results().find("TTEST#1: RXsel_7 - TXsel_8\nclose sub3-CH7 Relay(s) K116\nPASS\n(GT)LoLimit: "
                             "1.00e+35 Ohm\n"),
              std::string::npos)
        << results().substr(results().size() - 3000);
    EXPECT_EQ(std::string(tributary[1].name[5]), "");
    EXPECT_EQ(TribR_offset, 2.5);
}

// The hand held DMM decides the last step of each long path without the reporter.
TEST_F(RelayBench, TributaryHandHeldLastStep) {
    ASSERT_NO_FATAL_FAILURE(open("KM-435-1", "", "handheld"));
    ui_headless::AddPopupRule("measure with hand held DMM", "TRUE");
    EXPECT_EQ(step("TributaryDaisyChain"), 1);
    EXPECT_NE(results().find("#42\n"), std::string::npos);
    EXPECT_EQ(results().find("#43\n"), std::string::npos);
    EXPECT_EQ(tributary[2].verdict[5][2], 1);
}

TEST_F(RelayBench, TributaryStepsRefuseOtherModulesAndOddSizes) {
    ASSERT_NO_FATAL_FAILURE(open("KM-241-1"));
    ui_headless::AddPopupRule("error in function call", "ok");
    EXPECT_EQ(step("TributaryDaisyChain"), 2);
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), 2);
    EXPECT_EQ(ui_headless::PopupLog().back().text,
              "function only for TRIBUTARY DAISY CHAIN modules applicable\n\n        TEST WILL ABORT");
    // Channels the catalogue entry does not name: no nominal value would hold.
    ASSERT_NO_FATAL_FAILURE(open("KM-379-1", R"("subunits": [{"columns": 8}, {"columns": 8}, {"columns": 8},
                                                            {"columns": 8}, {"columns": 8}])"));
    ui_headless::AddPopupRule("error in function call", "ok");
    EXPECT_EQ(step("TributaryDaisyChain"), 2);
    EXPECT_EQ(results().find("TTEST"), std::string::npos);
}

// STOP inside the group loop ends the test with what was found so far.
TEST_F(RelayBench, TributaryStopEndsTheGroupLoop) {
    ASSERT_NO_FATAL_FAILURE(open("KM-379-1"));
    ui_headless::SetProcessEventsHook([] {
        if (tributary[4].groupVerdict[2] != -1 && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), 1);
    EXPECT_EQ(tributary[4].groupVerdict[3], -1);
    EXPECT_EQ(tributary[6].verdict[1][1], -1); // nor the data in/out test
}

// STOP inside the data in/out loop ends it after the channel in hand.
TEST_F(RelayBench, TributaryStopEndsTheDataInOutLoop) {
    ASSERT_NO_FATAL_FAILURE(open("KM-435-1"));
    ui_headless::SetProcessEventsHook([] {
        if (tributary[6].verdict[2][2] != -1 && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), 1);
    EXPECT_EQ(tributary[6].verdict[2][2], 1);
    EXPECT_EQ(tributary[6].verdict[1][3], -1);
}

// A cancel at the hand held prompt ends the step at once, in every loop of the quick test.
TEST_F(RelayBench, TributaryCancelAtTheHandHeldPrompt) {
    ASSERT_NO_FATAL_FAILURE(open("KM-435-1", "", "handheld"));
    ui_headless::AddPopupRule("measure with hand held DMM", "CANCEL");
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), -1);
    EXPECT_EQ(results().find("TTEST#4"), std::string::npos);
    // The idle check and the 8 quick paths answered, then a cancel in the data in/out test.
    ui_headless::ClearPopupRules();
    for (int i = 0; i < 9; ++i)
        ui_headless::QueuePopupAnswer("TRUE");
    ui_headless::QueuePopupAnswer("CANCEL");
    EXPECT_EQ(step("TributaryDaisyChainQuickTest"), -1);
    EXPECT_EQ(tributary[5].groupVerdict[4], 1);
    EXPECT_EQ(tributary[6].verdict[1][1], -1);
}

} // namespace
