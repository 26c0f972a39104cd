// The isolation scans on the virtual bench: a sound module of every KORA model with isolation
// relays passes every isolation step and leaves its isolation row all passed; each injected
// fault on an isolation relay fails the step designed for it, flags its cell (the B bus 8 columns
// to the right, the KM-992 front-panel bus in the second flag word) and is listed in the
// isolation fault summary; the steps refuse what they cannot test before any relay moves.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "relay/display_matrix.h"
#include "relay_fixture.h"
#include "switch/init_matrix.h"
#include "ui/ui.h"

namespace {

constexpr const char* kThreeCards = R"("daughter_cards": 3)";

std::string with_faults(const std::string& list) {
    return std::string(kThreeCards) + R"(, "faults": [)" + list + "]";
}
std::string iso_fault(const char* kind, int dc, int row, double ohms = 0) {
    return ohms > 0 ? fmt::format(R"({{"kind": "{}", "ohms": {}, "daughter_card": {}, "row": {}}})", kind,
                                  ohms, dc, row)
                    : fmt::format(R"({{"kind": "{}", "daughter_card": {}, "row": {}}})", kind, dc, row);
}

// Answers the DC selection panel with the pairs in order, one per showing; a pair of zeros
// presses Cancel.
void answer_dc_panel(std::vector<std::pair<int, int>> pairs) {
    auto next = std::make_shared<std::size_t>(0);
    ui_headless::SetProcessEventsHook([pairs, next] {
        int visible = 0;
        GetPanelAttribute(UI_DCselect_Handle, ATTR_VISIBLE, &visible);
        if (!visible || QUITPOP1 || CANCELPOP1 || *next >= pairs.size()) return;
        const auto [first, second] = pairs[(*next)++];
        if (first == 0) {
            ui_headless::PressButton(UI_DCselect_Handle, DCSELECT_CANCEL);
            return;
        }
        SetCtrlVal(UI_DCselect_Handle, DCSELECT_DC1ST, first);
        SetCtrlVal(UI_DCselect_Handle, DCSELECT_DC2ND, second);
        ui_headless::PressButton(UI_DCselect_Handle, DCSELECT_OK);
    });
}

std::vector<std::string> popup_texts() {
    std::vector<std::string> texts;
    for (const auto& p : ui_headless::PopupLog())
        texts.push_back(p.title + " | " + p.text);
    return texts;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// ---- sound modules -------------------------------------------------------------------------------

struct Sound {
    const char* code;
    bool selected; // the selection step applies (single-bus modules other than the KM-992)
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const Sound& c, std::ostream* os) {
    *os << c.code;
}

class IsolationBench : public RelayBench {
protected:
    // Every isolation step passes and leaves every isolation relay flagged good.
    void expect_sound(const Sound& m);
};

class SoundIsolation : public IsolationBench, public ::testing::WithParamInterface<Sound> {};

TEST_P(SoundIsolation, PassesWithEveryIsolationRelayFlaggedGood) {
    ASSERT_NO_FATAL_FAILURE(open(GetParam().code, kThreeCards));
    expect_sound(GetParam());
}

// The adapter's isolation resistors at the low end of their tolerance: the paths through them
// read below the window's middle, and a sound module must still pass.
struct LowAdapter {
    Sound module;
    const char* ohms;
};
void PrintTo(const LowAdapter& a, std::ostream* os) {
    *os << a.module.code << " " << a.ohms;
}
class SoundIsolationLowAdapter : public IsolationBench, public ::testing::WithParamInterface<LowAdapter> {};

TEST_P(SoundIsolationLowAdapter, PassesWithEveryIsolationRelayFlaggedGood) {
    const LowAdapter& a = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        open(a.module.code, std::string(kThreeCards) + R"(, "isolation_ohms": )" + a.ohms));
    expect_sound(a.module);
}

INSTANTIATE_TEST_SUITE_P(Bench, SoundIsolationLowAdapter,
                         ::testing::Values(LowAdapter{{"KM-247-1-x8", true}, "63.4"},
                                           LowAdapter{{"KM-247-2-x8", true}, "99.1"},
                                           LowAdapter{{"KM-398-1-M-x8", false}, "[63.4, 47.1]"},
                                           LowAdapter{{"KM-992-1-x4", false}, "[99.1, 99.1]"}),
                         [](const auto& info) { return model_test_name(info.param.module.code); });

void IsolationBench::expect_sound(const Sound& m) {
    EXPECT_EQ(step("scan_all_isolation"), 1) << results().substr(0, 4000);
    if (m.selected) {
        answer_dc_panel({{3, 2}, {1, 3}});
        EXPECT_EQ(step("scan_all_isolation_selected"), 1) << results().substr(0, 4000);
        EXPECT_EQ(step("scan_all_isolation_selected"), 1);
    }
    // Every isolation relay of every card (both buses) passed closed and open.
    const int sets = isDUAL ? 2 : 1;
    for (int dc = 1; dc <= 3; ++dc)
        for (int y = 1; y <= sets * MAX_Y; ++y) {
            EXPECT_EQ(flags(dc, 0, y), 12) << m.code << " DC" << dc << " Y" << y;
            if (is992) {
                EXPECT_EQ(MATRIX[dc][0][y].flags2, 12) << m.code << " DC" << dc << " Y" << y;
            }
        }
    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_EQ(results().find("FAULT SUMMARY"), std::string::npos) << results();
    // The isolation rows are drawn as passed, none as untested.
    const std::string picture = console();
    const auto iso = picture.find("Isolationrelays");
    ASSERT_NE(iso, std::string::npos);
    const std::string row0 = picture.substr(iso, picture.find("Daughtercard", iso) - iso);
    EXPECT_NE(row0.find(fmt::format("__K{:03}", MATRIX[1][0][1].relay)), std::string::npos) << row0;
    EXPECT_EQ(row0.find("  K"), std::string::npos) << row0;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, SoundIsolation,
    ::testing::Values(Sound{"KM-398-1-M-x8", false}, Sound{"KM-398-1-x4", true}, Sound{"KM-398-1-x8", true},
                      Sound{"KM-398-1-x16", true}, Sound{"KM-398-2-x4", true}, Sound{"KM-398-2-x8", true},
                      Sound{"KM-359-1-x8", true}, Sound{"KM-359-3-x8", true}, Sound{"KM-359-2-x8", true},
                      Sound{"KM-359-4-x8", true}, Sound{"KM-247-1-x4", true}, Sound{"KM-247-1-x8", true},
                      Sound{"KM-247-2-x4", true}, Sound{"KM-247-4-x4", true}, Sound{"KM-247-2-x8", true},
                      Sound{"KM-247A-2-d-x8", true}, Sound{"KM-247-3-x8", true}, Sound{"KM-474-1-x8", true},
                      Sound{"KM-328-1-x8", true}, Sound{"KM-328-2-x8", true}, Sound{"KM-992-1-x4", false},
                      Sound{"KM-992-2-x4", false}),
    name_by([](const Sound& s) { return s.code; }));

// ---- injected faults -----------------------------------------------------------------------------

struct Cell {
    int dc, column, flags;
    bool second = false; // the KM-992 front-panel flag word
};
struct IsoFault {
    const char* name;
    const char* model;
    std::string fault;
    const char* step;
    std::pair<int, int> dcs; // the selection step's answer
    const char* failText;    // the first step reported with FAIL
    const char* label;
    std::vector<Cell> cells;
    std::vector<std::string> summary;
    const char* adapter = ""; // further module members ("isolation_ohms")
};

std::vector<IsoFault> iso_faults() {
    const char* all = "scan_all_isolation";
    const char* sel = "scan_all_isolation_selected";
    return {
        // Single-bus KORA, isolation relays K177..K184 on every card.
        {"WeldedDC1",
         "KM-247-2-x8",
         iso_fault("welded", 1, 3),
         all,
         {},
         " OPEN  DC1  Isolation (3)-8",
         "#15",
         {{1, 3, 6}},
         {"DC1 K179"}},
        {"WeldedReferenceDC1",
         "KM-247-2-x8",
         iso_fault("welded", 1, 8),
         all,
         {},
         " OPEN  DC1  Isolation 7-(8)",
         "#16",
         {{1, 8, 6}},
         {"DC1 K184"}},
        {"WeldedDC2",
         "KM-247-2-x8",
         iso_fault("welded", 2, 3),
         all,
         {},
         " OPEN DC2  Isolation (3)-8",
         "#19",
         {{2, 3, 6}},
         {"DC2 K179"}},
        {"WeldedReferenceDC2",
         "KM-247-2-x8",
         iso_fault("welded", 2, 8),
         all,
         {},
         " OPEN DC2  Isolation 7-(8)",
         "#20",
         {{2, 8, 6}},
         {"DC2 K184"}},
        // A relay that never closes breaks the loop through its card; the reference row's relay,
        // in the same loop, is flagged with it.
        {"OpenDC3",
         "KM-247-2-x8",
         iso_fault("open", 3, 5),
         all,
         {},
         " CLOSE DC3  Isolation 5-8",
         "#18",
         {{3, 5, 13}, {3, 8, 13}},
         {"DC3 K181", "DC3 K184"}},
        {"HighDC2",
         "KM-247-1-x8",
         iso_fault("high", 2, 6, 5.0),
         all,
         {},
         " CLOSE DC2  Isolation 6-8",
         "#18",
         {{2, 6, 13}, {2, 8, 13}},
         {"DC2 K182", "DC2 K184"}},
        // On DC1 the same path is judged again (#17) before every further card.
        {"HighDC1",
         "KM-247-1-x8",
         iso_fault("high", 1, 2, 5.0),
         all,
         {},
         " CLOSE DC1  Isolation 2-8",
         "#14",
         {{1, 2, 9}, {1, 8, 13}, {2, 2, 9}},
         {"DC1 K178", "DC1 K184", "DC2 K178", "DC2 K184", "DC3 K178", "DC3 K184"}},
        // Dual bus: the B bus results lie 8 columns to the right (K369.. A bus, K377.. B bus).
        {"DualWeldedA",
         "KM-398-1-M-x8",
         iso_fault("welded", 1, 2),
         all,
         {},
         " OPEN  DC1  Isolation (2)-8  YA BUS",
         "#15",
         {{1, 2, 6}, {1, 10, 12}},
         {"DC1 K370"}},
        {"DualWeldedB",
         "KM-398-1-M-x8",
         iso_fault("welded", 2, 11),
         all,
         {},
         " OPEN DC2  Isolation (3)-8  YB BUS",
         "#19",
         {{2, 11, 6}, {2, 3, 12}},
         {"DC2 K379"}},
        {"DualOpenB",
         "KM-398-1-M-x8",
         iso_fault("open", 3, 12),
         all,
         {},
         " CLOSE DC3  Isolation 4-8  YB BUS",
         "#18",
         {{3, 12, 13}, {3, 16, 13}, {3, 4, 12}},
         {"DC3 K380", "DC3 K384"}},
        // KM-992: back plane in the first flag word (K109..K112), front panel in the second
        // (K113..K116).
        {"KM992WeldedFront",
         "KM-992-1-x4",
         iso_fault("welded", 2, 5),
         all,
         {},
         " OPEN  DC2  FRONT PANEL Iso (1)-4",
         "#48",
         {{2, 1, 6, true}, {2, 1, 12}},
         {"DC2 K113"}},
        {"KM992OpenBack",
         "KM-992-1-x4",
         iso_fault("open", 3, 2),
         all,
         {},
         " CLOSE DC3  BACK PLANE Iso 2-4",
         "#47",
         {{3, 2, 9}, {3, 4, 12}},
         {"DC3 K110"}},
        {"KM992HighFront",
         "KM-992-2-x4",
         iso_fault("high", 1, 7, 5.0),
         all,
         {},
         " CLOSE DC1  FRONT PANEL Iso 3-4",
         "#47",
         {{1, 3, 9, true}, {1, 4, 12, true}},
         {"DC1 K115"}},
        // #49 hands the last row's flags to the reference row's relay: the FAIL of #48 on the
        // row before the reference row is listed on both relays.
        {"KM992WeldedLastRow",
         "KM-992-1-x4",
         iso_fault("welded", 1, 3),
         all,
         {},
         " OPEN  DC1  BACK PLANE Iso (3)-4",
         "#48",
         {{1, 3, 6}, {1, 4, 14}},
         {"DC1 K111", "DC1 K112"}},
        {"KM992WeldedReference",
         "KM-992-1-x4",
         iso_fault("welded", 1, 4),
         all,
         {},
         " OPEN  DC1  BACK PLANE Iso 3-(4)",
         "#50",
         {{1, 4, 14}},
         {"DC1 K112"}},
        // Selected cards: DC1 carries the DMM, DC3 closes the loop.
        {"SelectedWeldedFirst",
         "KM-247-2-x8",
         iso_fault("welded", 1, 5),
         sel,
         {1, 3},
         "OPEN Isolationrelays Y5 on DC1",
         "#30",
         {{1, 5, 6}},
         {"DC1 K181"}},
        {"SelectedWeldedSecond",
         "KM-247-2-x8",
         iso_fault("welded", 3, 4),
         sel,
         {1, 3},
         "OPEN Isolationrelays Y4 on DC3",
         "#36",
         {{3, 4, 6}},
         {"DC3 K180"}},
        // The adapter's isolation resistor at the low end of its tolerance: a welded relay reads
        // its loop's contacts, far below the window's low limit.
        {"WeldedDC2LowAdapter",
         "KM-247-1-x8",
         iso_fault("welded", 2, 3),
         all,
         {},
         " OPEN DC2  Isolation (3)-8",
         "#19",
         {{2, 3, 6}},
         {"DC2 K179"},
         R"(, "isolation_ohms": 63.4)"},
        {"WeldedReferenceDC3LowAdapter",
         "KM-247-2-x8",
         iso_fault("welded", 3, 8),
         all,
         {},
         " OPEN DC3  Isolation 7-(8)",
         "#20",
         {{3, 8, 6}},
         {"DC3 K184"},
         R"(, "isolation_ohms": 99.1)"},
        {"SelectedWeldedSecondLowAdapter",
         "KM-247-1-x8",
         iso_fault("welded", 3, 4),
         sel,
         {1, 3},
         "OPEN Isolationrelays Y4 on DC3",
         "#36",
         {{3, 4, 6}},
         {"DC3 K180"},
         R"(, "isolation_ohms": 63.4)"},
        // A relay that never closes breaks the loop: every closed step of its row pair fails, on
        // both cards.
        {"SelectedOpenSecond",
         "KM-247-1-x8",
         iso_fault("open", 2, 6),
         sel,
         {3, 2},
         "CLOSE LOOP on DC2 (Y-X:Y-X) 5-1:6-1  (Xoffset:23)",
         "#29",
         {{2, 6, 9}, {2, 5, 9}, {3, 5, 9}, {2, 7, 12}},
         {"DC2 K181", "DC2 K182", "DC3 K181", "DC3 K182"}},
    };
}

void PrintTo(const IsoFault& f, std::ostream* os) {
    *os << f.name;
}

class IsolationFault : public RelayBench, public ::testing::WithParamInterface<IsoFault> {};

TEST_P(IsolationFault, IsCaughtByItsStepFlaggedAndListed) {
    const IsoFault& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(f.model, with_faults(f.fault) + f.adapter));
    if (f.dcs.first) answer_dc_panel({f.dcs});
    EXPECT_EQ(step(f.step), 0);
    expect_failed(f.failText, f.label, true);
    for (const Cell& c : f.cells)
        EXPECT_EQ(c.second ? MATRIX[c.dc][0][c.column].flags2 : flags(c.dc, 0, c.column), c.flags)
            << "DC" << c.dc << " column " << c.column << (c.second ? " (second)" : "");

    ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    EXPECT_EQ(step("display_matrix"), 1);
    EXPECT_NE(results().find("FAULT SUMMARY ISOLATION RELAYS\n"), std::string::npos);
    EXPECT_EQ(results().find("FAULT SUMMARY\n"), std::string::npos) << "no crosspoint is listed";
    EXPECT_EQ(summary_lines(), f.summary);
}

INSTANTIATE_TEST_SUITE_P(Bench, IsolationFault, ::testing::ValuesIn(iso_faults()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the scans' own rules ----------------------------------------------------------------------

TEST_F(RelayBench, ReferenceRowRelayIsJudgedOncePerCard) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", kThreeCards));
    ASSERT_EQ(step("scan_all_isolation"), 1);
    const std::string text = results();
    EXPECT_EQ(count(text, "#16\n"), 1u);
    EXPECT_EQ(count(text, "#20\n"), 2u);
    EXPECT_EQ(count(text, " OPEN  DC1  Isolation 7-(8)\n"), 1u);
    EXPECT_EQ(count(text, " OPEN DC3  Isolation 7-(8)\n"), 1u);
    // Seven rows per card, the reference row excepted; one idle check per card.
    EXPECT_EQ(count(text, "#14\n"), 7u);
    EXPECT_EQ(count(text, "#17\n"), 14u);
    EXPECT_EQ(count(text, "#13\n"), 3u);
    EXPECT_EQ(disp_mode, 0);
}

// A welded isolation relay of DC1 reads its closed path, just above the window's middle: only
// the open limit of #15 tells it from the open path of a sound module.
TEST_F(RelayBench, WeldedFirstCardRelayReadsItsClosedPathWhenOpened) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-1-x8", with_faults(iso_fault("welded", 1, 4))));
    EXPECT_EQ(step("scan_all_isolation"), 0);
    const std::string text = results();
    const std::string step15 = " OPEN  DC1  Isolation (4)-8\n********** FAIL **********\n";
    const auto at = text.find(step15);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 3000);
    const std::string limits = text.substr(at + step15.size(), text.find("#15", at) - at - step15.size());
    // The 64 ohm bus and four contacts, beside the adapter's identification resistor: above the
    // window's middle.
    EXPECT_NE(limits.find("Meas: 64.18 Ohm"), std::string::npos) << limits;
    EXPECT_NE(limits.find("1.00e+35"), std::string::npos) << limits;
}

struct Refusal {
    const char* name;
    const char* model;
    const char* dmm;
    const char* step;
    const char* popup;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class RefusedBeforeAnyRelayMoves : public RelayBench, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedBeforeAnyRelayMoves, WithItsPopup) {
    const Refusal& r = GetParam();
    const bool kora = std::string(r.model).rfind("KM-821", 0) != 0;
    ASSERT_NO_FATAL_FAILURE(open(r.model, kora ? kThreeCards : "", r.dmm));
    ui_headless::ClearPopupLog();
    ui_headless::AddPopupRule("error in function", "ok");
    disp_mode = 4;
    EXPECT_EQ(step(r.step), 2);
    EXPECT_EQ(popup_texts(), std::vector<std::string>{r.popup});
    EXPECT_EQ(results(), "");
    EXPECT_EQ(disp_mode, 4);
    for (int y = 0; y <= 16; ++y)
        EXPECT_EQ(flags(1, 0, y), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedBeforeAnyRelayMoves,
    ::testing::Values(
        Refusal{"NoIsolationRelays", "KM-247-1-x16", "custom:bench", "scan_all_isolation",
                "error in function | KORA type has no isolation relays fitted\n\n        TEST WILL ABORT"},
        Refusal{"NoIsolationRelaysSelected", "KM-247-1-x16", "custom:bench", "scan_all_isolation_selected",
                "error in function | KORA type has no isolation relays fitted\n\n        TEST WILL ABORT"},
        Refusal{"SimulatedDmm", "KM-247-2-x8", "simulate", "scan_all_isolation",
                "error in function | simulation for isolation relays not allowed\n\n        TEST WILL ABORT"},
        Refusal{"SimulatedDmmSelected", "KM-247-2-x8", "simulate", "scan_all_isolation_selected",
                "error in function | simulation for isolation relays not allowed\n\n        TEST WILL ABORT"},
        Refusal{
            "DualBusSelected", "KM-398-1-M-x8", "custom:bench", "scan_all_isolation_selected",
            "error in function call | function for DUAL KORA modules not implemented\n\n        TEST WILL "
            "ABORT"},
        Refusal{"KM992Selected", "KM-992-1-x4", "custom:bench", "scan_all_isolation_selected",
                "error in function call | function not for KORA KM-992 types applicable\n\n        TEST WILL "
                "ABORT"},
        Refusal{
            "NotKora", "KM-821-1-x4", "custom:bench", "scan_all_isolation",
            "error in function call | function only for KORA modules applicable\n\n        TEST WILL ABORT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayBench, SelectionPanelAsksAgainUntilTwoDifferentFittedCards) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", kThreeCards));
    ui_headless::ClearPopupLog();
    ui_headless::AddPopupRule("error in data entry", "ok");
    answer_dc_panel({{2, 2}, {4, 1}, {1, 12}, {3, 1}});
    EXPECT_EQ(step("scan_all_isolation_selected"), 1) << results().substr(0, 3000);
    const std::vector<std::string> expected = {
        "error in data entry | daughtercards must have different numbers",
        "error in data entry | card number exceeds maximum",
        "error in data entry | card number exceeds maximum",
    };
    EXPECT_EQ(popup_texts(), expected);
    EXPECT_NE(results().find("SCAN ISOLATION RELAYS, SELECTED DC3 to DC1"), std::string::npos);
    EXPECT_EQ(disp_mode, 1 | 4);
    EXPECT_EQ(flags(3, 0, 1), 12);
    EXPECT_EQ(flags(1, 0, 8), 12);
    EXPECT_EQ(flags(2, 0, 1), 0);
    // Run again on the same cards: their display bits stay as they are.
    answer_dc_panel({{1, 3}});
    EXPECT_EQ(step("scan_all_isolation_selected"), 1);
    EXPECT_EQ(disp_mode, 1 | 4);
}

TEST_F(RelayBench, SelectionPanelCancelOrStopEndsTheStepWithoutMovingARelay) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", kThreeCards));
    answer_dc_panel({{0, 0}});
    EXPECT_EQ(step("scan_all_isolation_selected"), 2);
    ui_headless::SetProcessEventsHook([] {
        int visible = 0;
        GetPanelAttribute(UI_DCselect_Handle, ATTR_VISIBLE, &visible);
        if (visible && !SDR) ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    Stop_Testing = 1;
    EXPECT_EQ(step("scan_all_isolation_selected"), 2);
    int visible = 1;
    GetPanelAttribute(UI_DCselect_Handle, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(results(), "");
    EXPECT_EQ(disp_mode, 0);
    SDR = 0; // the run takes the stop after the step
}

// STOP pressed while the adapter question is up: the step ends before its rows, and takes the
// stop with it.
class StopAtAdapterQuestion : public RelayBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopAtAdapterQuestion, EndsTheScanBeforeItsRows) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", kThreeCards));
    set_check(IVPUI_ASKFORADAPTER, true);
    ui_headless::AddPopupRule("verify selftest adapter", "yes");
    answer_dc_panel({{1, 2}});
    Stop_Testing = 1;
    SDR = 0;
    ui_headless::SetPopupObserver([](const ui_headless::PopupRecord& p) {
        if (p.title == "verify selftest adapter" && !SDR)
            ui_headless::PressButton(UI_Handle, IVPUI_STOPBUTTON);
    });
    const int r = step(GetParam());
    EXPECT_NE(r, 0);
    EXPECT_NE(r, -1);
    EXPECT_EQ(SDR, 0);
    EXPECT_EQ(Stop_Testing, 0);
    EXPECT_EQ(results().find("#14\n"), std::string::npos) << results();
    EXPECT_EQ(results().find("#28\n"), std::string::npos) << results();
}

INSTANTIATE_TEST_SUITE_P(Steps, StopAtAdapterQuestion,
                         ::testing::Values("scan_all_isolation", "scan_all_isolation_selected"),
                         name_by_text);

TEST_F(RelayBench, CardCountBeyondTheSizesIsRefusedBeforeAnyRelayMoves) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", kThreeCards));
    ui_headless::AddPopupRule("error daughtercard", "ok");
    MAX_DC = 2; // the module reports three cards, its sizes hold two
    EXPECT_EQ(step("scan_all_isolation"), 2);
    answer_dc_panel({{1, 2}});
    EXPECT_EQ(step("scan_all_isolation_selected"), 2);
    EXPECT_EQ(results(), "");
    ASSERT_EQ(ui_headless::PopupLog().size(), 2u);
    EXPECT_EQ(ui_headless::PopupLog()[0].text,
              "module reports 3 daughter cards, its sizes hold 2\n\n        TEST WILL ABORT");
    MAX_DC = 5; // sizes for more cards than fitted: the fitted ones are scanned
    EXPECT_EQ(step("scan_all_isolation"), 1);
    EXPECT_EQ(count(results(), "#13\n"), 3u);
}

TEST_F(RelayBench, StopOnFailEndsTheScanAtTheFailingStep) {
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", with_faults(iso_fault("welded", 1, 2))));
    SOF = 1;
    EXPECT_EQ(step("scan_all_isolation"), 0);
    SOF = 0;
    const std::string text = results();
    EXPECT_NE(text.find(" OPEN  DC1  Isolation (2)-8\n********** FAIL"), std::string::npos)
        << text.substr(0, 3000);
    EXPECT_EQ(text.find(" CLOSE DC1  Isolation 3-8"), std::string::npos);
    EXPECT_EQ(text.find("DC2"), std::string::npos);
}

TEST_F(RelayBench, IdleCheckThatFindsAPathAbortsTheScan) {
    // Welded crosspoints on the DMM columns of DC1 join the terminals with every relay open.
    ASSERT_NO_FATAL_FAILURE(open("KM-247-2-x8", with_faults(crosspoint_fault("welded", 1, 1, 1) + ", " +
                                                            crosspoint_fault("welded", 1, 1, 2))));
    ui_headless::AddPopupRule("FAIL detected", "ok");
    EXPECT_EQ(step("scan_all_isolation"), 2);
    EXPECT_EQ(popup_texts(), std::vector<std::string>{"FAIL detected | idle state not as expected (OPEN "
                                                      "CONTACTS)\n\n        TEST WILL ABORT"});
    EXPECT_EQ(results().find("#14"), std::string::npos);
}

} // namespace
