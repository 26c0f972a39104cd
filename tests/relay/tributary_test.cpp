// Tributary daisy-chain modules on the virtual bench: a sound module of both channel counts
// passes the long and the quick test; each injected fault fails the path that runs through it,
// shows that path in the fault display and marks its relay in the summary.
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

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

INSTANTIATE_TEST_SUITE_P(Catalogue, SoundTributary, ::testing::Values("KM-435-1", "KM-379-1"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

struct TributaryFault {
    const char* name;
    const char* model;
    std::string fault;
    const char* step;
    const char* failText; // the first step reported with FAIL
    const char* label;
    std::vector<std::string> paths; // the fault display's "FAULT PATH" lines
    int sub, channel;               // the faulty relay, marked in the combined summary
};

std::vector<TributaryFault> fault_cases() {
    return {
        {"OpenRouteSub3",
         "KM-379-1",
         channel_fault("open", 3, 1),
         "TributaryDaisyChain",
         "TTEST#1: RXsel_1 - TXsel_2\nclose sub4-CH2 Relay(s) K111, K110, K108",
         "#42",
         {"FAULT PATH chGroup:1, RXsel_1 - TXsel_2", "FAULT PATH chGroup:1, RXsel_1 - loopback_2 - TXsel_1"},
         3,
         1},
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
    const std::string text = results();
    const std::string failed = std::string(f.failText) + "\n********** FAIL **********\n";
    const auto at = text.find(failed);
    ASSERT_NE(at, std::string::npos) << failed << "\n" << text.substr(0, 4000);
    EXPECT_EQ(text.find("********** FAIL"), at + std::string(f.failText).size() + 1) << "an earlier FAIL";
    const auto label = text.find('#', at + failed.size());
    EXPECT_EQ(text.substr(label, std::string(f.label).size() + 1), std::string(f.label) + "\n");
    EXPECT_EQ(step("display_matrix"), 1);
    const std::string picture = console();
    EXPECT_EQ(fault_paths(picture), f.paths) << picture;
    EXPECT_EQ(summary_mark(picture, 0, f.sub, f.channel), '*') << picture;
}

INSTANTIATE_TEST_SUITE_P(Bench, TributaryFaultTest, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
