// The relay tests on the virtual bench: a sound module of every matrix, KORA and multiplexer
// model passes every step that applies to it, and each injected fault is caught by the step
// designed for it, flagged on its cell and listed by its K number.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "relay_fixture.h"
#include "ui/ui.h"

namespace {

// One catalogue model: its code, extra bench JSON, and the steps expected to pass on it in order.
struct Model {
    const char* code;
    const char* extra; // bench JSON members (daughter cards)
    std::vector<const char*> steps;
};

// The step lists differ by kind. matrix1 scans one bank and matrix2 two. mux includes bank 2 and
// mux1 does not. kora992 omits scan_all, and every KORA model is opened with two daughter cards.
std::vector<Model> sound_models() {
    const std::vector<const char*> matrix1 = {"adapter_check", "scan_matrix_bank1", "display_matrix"};
    const std::vector<const char*> matrix2 = {"adapter_check", "scan_matrix_bank1", "scan_matrix_bank2",
                                              "display_matrix"};
    const std::vector<const char*> mux = {"adapter_check", "scan_mux_bank1", "scan_mux_bank2",
                                          "scan_mux_bank3tobankn", "display_matrix"};
    const std::vector<const char*> mux1 = {"adapter_check", "scan_mux_bank1", "scan_mux_bank3tobankn",
                                           "display_matrix"};
    const std::vector<const char*> kora = {"adapter_check", "scan_DC1", "scan_DC2", "scan_all",
                                           "display_matrix"};
    const std::vector<const char*> kora992 = {"adapter_check", "scan_DC1", "scan_DC2", "display_matrix"};
    const char* dc2 = R"("daughter_cards": 2)";
    return {
        {"KM-777-1-x4", "", matrix2},  {"KM-777-2-x4", "", matrix2},  {"KM-821-1-x4", "", matrix1},
        {"KM-821-2-x4", "", matrix1},  {"KM-966-1-x4", "", matrix1},  {"KM-578-1-x8", "", matrix2},
        {"KM-957-2-x4", "", matrix1},  {"KM-957-1-x4", "", matrix1},  {"KM-964-1-x8", "", matrix1},
        {"KM-345A-1-x4", "", matrix1}, {"KM-712A-1-x4", "", matrix2}, {"KM-829-1-x8", "", matrix1},
        {"KM-557-1-x4", "", matrix1},  {"KM-707-1-x16", "", matrix1}, {"KM-399-1-x4", "", matrix1},
        {"KM-683-1-x4", "", matrix1},  {"KM-398-1-M-x8", dc2, kora},  {"KM-398-1-x4", dc2, kora},
        {"KM-398-1-x8", dc2, kora},    {"KM-398-1-x16", dc2, kora},   {"KM-359-1-x8", dc2, kora},
        {"KM-359-2-x8", dc2, kora},    {"KM-247-1-x4", dc2, kora},    {"KM-247-1-x8", dc2, kora},
        {"KM-247-1-x16", dc2, kora},   {"KM-247-2-x4", dc2, kora},    {"KM-247-2-x8", dc2, kora},
        {"KM-474-1-x8", dc2, kora},    {"KM-328-1-x8", dc2, kora},    {"KM-992-1-x4", dc2, kora992},
        {"KM-621-1-10/8/2", "", mux},  {"KM-621-1-20/4/2", "", mux},  {"KM-848-1-D/16/2", "", mux},
        {"KM-101-1", "", mux1},        {"KM-802-1", "", mux1},        {"KM-996A-1-99/2", "", mux1},
        {"KM-996A-1-198/1", "", mux1},
    };
}

void PrintTo(const Model& m, std::ostream* os) {
    *os << m.code;
}

class SoundModule : public RelayBench, public ::testing::WithParamInterface<Model> {};

TEST_P(SoundModule, PassesEveryApplicableStep) {
    const Model& m = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(m.code, m.extra));
    // The adapter question is answered yes so that no step waits.
    ui_headless::AddPopupRule("verify selftest adapter", "yes");
    for (const char* s : m.steps)
        EXPECT_EQ(step(s), 1) << m.code << " " << s << "\n" << results().substr(0, 4000);
    EXPECT_TRUE(summary_lines().empty())
        << results().substr(results().size() > 3000 ? results().size() - 3000 : 0);
    EXPECT_EQ(results().find("FAULT SUMMARY"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SoundModule, ::testing::ValuesIn(sound_models()),
                         name_by([](const auto& m) { return m.code; }));

// One fault, the step that must catch it, and what it must leave behind.
struct Cell {
    // slot is the daughter card for KORA cases and the bank for matrix and multiplexer cases.
    int slot, row, column, flags;
};
struct FaultCase {
    const char* name;
    const char* model;
    std::string extra;
    const char* step;
    // The expected FAIL text is checked together with the label printed after it.
    const char* failText; // the step text reported with the FAIL
    const char* label;    // the step label after it
    std::vector<Cell> cells;
    std::vector<std::string> summary;
    // The step's expected return: 0 when it ran and found a FAIL, 2 when it aborted.
    int result = 0; // of the step
};

// KORA cases also get three daughter cards, with the trailing comma keeping the JSON valid.
std::string faults(const std::string& list, bool kora = false) {
    return std::string(kora ? R"("daughter_cards": 3, )" : "") + R"("faults": [)" + list + "]";
}

// Fault columns count across cards, 22 per card: column 28 is DC2 column 6, and column 48 is DC3
// column 4. KORA relays are numbered (column - 1) * 8 + row, so DC1 row 3 column 5 is K35. On the
// KM-821-2-x4, numbering runs row by row in steps of 24: row 3 column 9 is K57, and row 4 is K81.
std::vector<FaultCase> fault_cases() {
    // W is the flag set every welded case expects and F the set for high or open contacts. A cell
    // expected at 0 marks a relay the scan never reached.
    const int W = 4 | 8 | 16, F = 1 | 8;
    return {
        // A welded crosspoint of the DMM columns fails #5; the route takes the other diagonal.
        {"WeldedDmmColumn",
         "KM-247-2-x8",
         faults(crosspoint_fault("welded", 1, 1, 2), true),
         "scan_DC1",
         "connect DMM DC1  (1-1):1-2  (Xoffset:1)",
         "#5",
         {{1, 1, 2, W}},
         {"DC1 K9"}},
        {"WeldedFirstContact",
         "KM-247-2-x8",
         faults(crosspoint_fault("welded", 1, 3, 5), true),
         "scan_DC1",
         "OPEN 1st contact DC1  3-(5):4-5  (Xoffset:5)",
         "#10",
         {{1, 3, 5, W}},
         {"DC1 K35"}},
        {"WeldedSecondContact",
         "KM-247-2-x8",
         faults(crosspoint_fault("welded", 1, 4, 5), true),
         "scan_DC1",
         "OPEN 2nd contact DC1  3-5:4-(5)  (Xoffset:5)",
         "#11",
         {{1, 4, 5, W}},
         {"DC1 K36"}},
        {"HighContact",
         "KM-247-2-x8",
         faults(crosspoint_fault("high", 1, 2, 7, 5.0), true),
         "scan_DC1",
         " CLOSE DC1 (Y-X:Y-X) 1-7:2-7  (Xoffset:7)",
         "#9",
         {{1, 1, 7, F}, {1, 2, 7, F}},
         {"DC1 K49", "DC1 K50"}},
        // A bad DMM-column contact of the partner row: either route would run through one of
        // the row's two, so the scan ends there rather than fail every relay of the pair.
        {"HighDmmColumn",
         "KM-247-2-x8",
         faults(crosspoint_fault("high", 1, 2, 1, 5.0), true),
         "scan_DC1",
         "CLOSE DC1  2-1:2-2  (Xoffset:1)",
         "#1, #2",
         {{1, 2, 1, F}, {1, 2, 2, F}},
         {"DC1 K2", "DC1 K10"},
         2},
        {"HighDmmColumnOnTheRoute",
         "KM-247-2-x8",
         faults(crosspoint_fault("high", 1, 2, 2, 5.0), true),
         "scan_DC1",
         "CLOSE DC1  2-1:2-2  (Xoffset:1)",
         "#1, #2",
         {{1, 2, 1, F}, {1, 2, 2, F}, {1, 1, 3, 0}},
         {"DC1 K2", "DC1 K10"},
         2},
        {"HighDmmColumnOfTheLastRow",
         "KM-957-1-x4",
         faults(crosspoint_fault("high", 1, 4, 2, 5.0)),
         "scan_matrix_bank1",
         "CLOSE BANK1  4-1:4-2",
         "#1, #2",
         {{1, 4, 1, F}, {1, 4, 2, F}},
         {"BANK1 K133", "BANK1 K134"},
         2},
        {"OpenCrosspoint",
         "KM-247-2-x8",
         faults(crosspoint_fault("open", 1, 5, 10), true),
         "scan_DC1",
         " CLOSE DC1 (Y-X:Y-X) 5-10:6-10  (Xoffset:10)",
         "#9",
         {{1, 5, 10, F}, {1, 6, 10, F}},
         {"DC1 K77", "DC1 K78"}},
        // Further cards, reached from DC1 over the Y bus: eight contacts in series.
        {"HighOnDC2",
         "KM-247-2-x8",
         faults(crosspoint_fault("high", 1, 3, 28, 5.0), true),
         "scan_all",
         " CLOSE DC2 (Y-X:Y-X) 3-6:4-6  (Xoffset:28)",
         "#21",
         {{2, 3, 6, F}, {2, 4, 6, F}},
         {"DC2 K43", "DC2 K44"}},
        {"WeldedOnDC3",
         "KM-247-2-x8",
         faults(crosspoint_fault("welded", 1, 1, 48), true),
         "scan_all",
         "OPEN 1st contact DC3  1-(4):2-4  (Xoffset:48)",
         "#22",
         {{3, 1, 4, W}},
         {"DC3 K25"}},
        // Matrix banks.
        {"WeldedBank2",
         "KM-777-2-x4",
         faults(crosspoint_fault("welded", 2, 1, 5)),
         "scan_matrix_bank2",
         "OPEN 1st contact BANK2  1-(5):2-5",
         "#10",
         {{2, 1, 5, W}},
         {"BANK2 K5"}},
        {"OpenMatrix",
         "KM-821-2-x4",
         faults(crosspoint_fault("open", 1, 3, 9)),
         "scan_matrix_bank1",
         " CLOSE BANK1 (Y-X:Y-X) 3-9:4-9",
         "#9",
         {{1, 3, 9, F}, {1, 4, 9, F}},
         {"BANK1 K57", "BANK1 K81"}},
        // Multiplexer channels: a stuck one fails the idle check and is found by the weld search.
        {"StuckChannel",
         "KM-101-1",
         faults(channel_fault("welded", 1, 3)),
         "scan_mux_bank1",
         "WELD TEST:CLOSE bank1 ch3",
         "#24",
         {{1, 1, 3, 16 | 8}},
         {"BANK1 K9"}},
        {"OpenChannel",
         "KM-101-1",
         faults(channel_fault("open", 1, 5)),
         "scan_mux_bank1",
         " CLOSE bank1 ch5",
         "#22",
         {{1, 1, 5, F}},
         {"BANK1 K8"}},
        {"HighChannel",
         "KM-101-1",
         faults(channel_fault("high", 1, 7, 10.0)),
         "scan_mux_bank1",
         " CLOSE bank1 ch7",
         "#22",
         {{1, 1, 7, F}},
         {"BANK1 K7"}},
    };
}

void PrintTo(const FaultCase& f, std::ostream* os) {
    *os << f.name;
}

class InjectedFault : public RelayBench, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFault, IsCaughtFlaggedDrawnAndListed) {
    const FaultCase& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(f.model, f.extra));
    // Only the aborting cases raise the popup, which must be answered so the run does not wait.
    if (f.result == 2) ui_headless::AddPopupRule("FAIL detected", "ok"); // no connection to the DMM
    EXPECT_EQ(step(f.step), f.result);
    ASSERT_NO_FATAL_FAILURE(expect_failed(f.failText, f.label));
    for (const Cell& c : f.cells)
        EXPECT_EQ(flags(c.slot, c.row, c.column), c.flags) << c.slot << "/" << c.row << "/" << c.column;

    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_EQ(summary_lines(), f.summary);
    // Every faulty relay carries the fail marker in the picture.
    const std::string picture = console();
    for (const std::string& line : f.summary) {
        // The number is read after the last 'K', because "BANK1 K133" has an earlier K; here it
        // gives 133.
        const int k = std::stoi(line.substr(line.rfind('K') + 1));
        // The cell shows at least three digits, so K9 is searched for as "*K009".
        EXPECT_NE(picture.find(fmt::format("*K{:03}", k)), std::string::npos) << line;
    }
}

// The case's own name is used as the test name.
INSTANTIATE_TEST_SUITE_P(Bench, InjectedFault, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
