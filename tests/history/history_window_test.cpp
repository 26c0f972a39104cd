// The History window on the virtual bench: two runs recorded by the program come back newest
// first, a relay clicked on the fault map shows its readings over them, and a history with
// nothing in it or out of reach says so in the window.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dmm/dmm_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/shared_state.h"
#include "exec_fixture.h"
#include "history/history_config.h"
#include "history/history_window.h"
#include "switch/init_instruments.h"
#include "switchbench/bench.h"
#include "test_name.h"
#include "ui/ui.h"

namespace {

// The switch driver picks its backend once per process, at its first call: name a bench before
// any test of the program starts up, each test then loads its own chassis.
const bool bench_named = setenv("QVRLX_BENCH", "demo", 0) == 0;

class HistoryWindow : public ExecFixture {
protected:
    void SetUp() override {
        ExecFixture::SetUp();
        // Channel 7 of bank 1 wears by 0.2 ohm a run.
        std::ofstream(dir / "bench.json")
            << R"({"modules": [{"resource": "PXI1::11::INSTR", "model": "KM-101-1",
            "serial": "1001", "revision": "A", "faults": [{"kind": "high", "subunit": 1, "channel": 7,
            "ohms": 0.05, "ohms_per_run": 0.2}]}], "dmms": [{"kind": "bench"}]})";
        history = "sqlite:" + (dir / "history.sqlite").string();
    }
    void TearDown() override {
        std::string error;
        configure_history("", "", &error);
        ExecFixture::TearDown();
    }

    // A run of the program itself on the bench, recorded in `history`.
    void record_run(int number) const {
        std::ofstream(dir / "mux.ruv") << "Initialize init_instruments\nMux_Bank1 scan_mux_bank1\n"
                                          "Close_Instruments close_instruments\n";
        const std::string cmd =
            fmt::format("XDG_DATA_HOME={0} QVRLX_BENCH_RUN={1} {2} --headless --testlist {0}/mux.ruv --bench "
                        "{0}/bench.json "
                        "--dmm custom:bench --module KM-101-1 --run all --history {3} >{0}/run{1}.out 2>&1",
                        dir.string(), number, QVRLX_BIN, history);
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0)
            << read_file(dir / fmt::format("run{}.out", number));
    }

    // The operator's window with the bench module initialised, the history set to `where`.
    void open_module(const std::string& where) {
        ASSERT_TRUE(bench_named);
        ASSERT_EQ(qvbench::load((dir / "bench.json").string()), "");
        start("Initialize init_instruments\n");
        ASSERT_EQ(select_dmm_by_name("custom:bench"), "");
        SetCtrlVal(UI_Handle, IVPUI_SEL_KORA, "KM-101-1");
        SetCtrlVal(UI_Handle, IVPUI_RSC_KORA, "PXI1::11::INSTR");
        ui_headless::AddPopupRule("Init", "ok");
        ASSERT_EQ(init_instruments(), 1) << results();
        std::string error;
        ASSERT_TRUE(configure_history(where, "", &error)) << error;
    }

    void open_window() const {
        ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_FILE_HISTORY);
        ASSERT_GT(history_window_panel(), 0);
        ASSERT_TRUE(history_window_settle());
    }

    // A relay clicked on the fault map, its readings shown.
    void pick_relay(const std::string& relay) const {
        ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_FILE_FAULTMAP);
        ASSERT_EQ(ui_headless::PickGridCell(relay), 0) << GetUILastErrorText();
        ASSERT_TRUE(history_window_settle());
    }

    std::string text(int control) const {
        std::string t;
        GetCtrlVal(history_window_panel(), control, &t);
        return t;
    }

    std::string history;
};

TEST_F(HistoryWindow, ShowsTheModulesRecordedRunsNewestFirst) {
    record_run(1);
    record_run(2);
    open_module(history);
    open_window();
    const int panel = history_window_panel();
    int runs = 0;
    GetNumListItems(panel, HISTWIN_RUNS, &runs);
    ASSERT_EQ(runs, 2) << text(HISTWIN_STATUS);
    std::string newest, oldest;
    GetLabelFromIndex(panel, HISTWIN_RUNS, 0, &newest);
    GetLabelFromIndex(panel, HISTWIN_RUNS, 1, &oldest);
    EXPECT_GE(newest.substr(0, 19), oldest.substr(0, 19)); // "YYYY-MM-DD HH:MM:SS"
    EXPECT_NE(newest.find("(virtual bench)"), std::string::npos) << newest;
    EXPECT_NE(newest.find("passed"), std::string::npos) << newest;
    EXPECT_NE(text(HISTWIN_STATUS).find("Module 1001: 2 runs"), std::string::npos) << text(HISTWIN_STATUS);
    // The trend report is still a page for the browser.
    ASSERT_EQ(ui_headless::PressButton(panel, HISTWIN_REPORT), 0);
    EXPECT_NE(read_file(UserDirectory + "history.html").find("Runs of module 1001"), std::string::npos);
}

TEST_F(HistoryWindow, TickingARunMakesItTheBaselineTheChartDraws) {
    record_run(1);
    record_run(2);
    open_module(history);
    ASSERT_NO_FATAL_FAILURE(pick_relay("BANK1 K7"));
    const int panel = history_window_panel();
    ui_headless::AddPopupRule("History", "yes");
    ASSERT_EQ(ui_headless::ClickListItem(panel, HISTWIN_RUNS, 0), 0); // the newest run
    ASSERT_TRUE(history_window_settle());
    int checked = 0;
    IsListItemChecked(panel, HISTWIN_RUNS, 0, &checked);
    EXPECT_EQ(checked, 1);
    IsListItemChecked(panel, HISTWIN_RUNS, 1, &checked);
    EXPECT_EQ(checked, 0);
    ChartData chart;
    ASSERT_EQ(GetChartData(panel, HISTWIN_CHART, &chart), 0);
    const auto baseline = std::find_if(chart.series.begin(), chart.series.end(),
                                       [](const ChartSeries& s) { return s.name == "baseline"; });
    ASSERT_NE(baseline, chart.series.end()) << text(HISTWIN_RELAY);
    // From the marked run on, at its reading.
    EXPECT_EQ(baseline->x.front(), 2);
    EXPECT_DOUBLE_EQ(baseline->y.front(), chart.series[0].y[1]);
    // Unticking the baseline keeps it: the mark is replaced by marking another run.
    ui_headless::AddPopupRule("History", "ok");
    ASSERT_EQ(ui_headless::ClickListItem(panel, HISTWIN_RUNS, 0), 0);
    IsListItemChecked(panel, HISTWIN_RUNS, 0, &checked);
    EXPECT_EQ(checked, 1);
}

TEST_F(HistoryWindow, ARelayClickedOnTheFaultMapShowsItsReadingPerRun) {
    record_run(1);
    record_run(2);
    open_module(history);
    ASSERT_NO_FATAL_FAILURE(pick_relay("BANK1 K7"));
    ChartData chart;
    ASSERT_EQ(GetChartData(history_window_panel(), HISTWIN_CHART, &chart), 0);
    ASSERT_GE(chart.series.size(), 2u);
    const ChartSeries& reading = chart.series[0];
    const ChartSeries& limit = chart.series[1];
    EXPECT_EQ(reading.name, "reading");
    ASSERT_EQ(reading.y.size(), 2u) << text(HISTWIN_RELAY);
    // Oldest first: the second run reads the wear of one run more.
    EXPECT_NEAR(reading.y[1] - reading.y[0], 0.2, 0.05);
    ASSERT_EQ(limit.y.size(), 2u);
    EXPECT_GT(limit.y[0], reading.y[1]);
    EXPECT_NE(text(HISTWIN_RELAY).find("Relay BANK1 K7: path"), std::string::npos) << text(HISTWIN_RELAY);
    int lines = 0;
    GetNumTextBoxLines(history_window_panel(), HISTWIN_NUMBERS, &lines);
    EXPECT_GE(lines, 3); // the heading and one line per run
}

struct NoRuns {
    std::string name, history, relay, message;
};

void PrintTo(const NoRuns& c, std::ostream* os) {
    *os << c.name;
}

class HistoryWindowWithoutRuns : public HistoryWindow, public ::testing::WithParamInterface<NoRuns> {};

TEST_P(HistoryWindowWithoutRuns, SaysSoInTheWindow) {
    const NoRuns& c = GetParam();
    open_module(c.history == "empty" ? history : c.history);
    open_window();
    if (!c.relay.empty()) {
        ASSERT_NO_FATAL_FAILURE(pick_relay(c.relay));
    }
    EXPECT_NE(text(HISTWIN_STATUS).find(c.message), std::string::npos) << text(HISTWIN_STATUS);
    int runs = -1;
    GetNumListItems(history_window_panel(), HISTWIN_RUNS, &runs);
    EXPECT_EQ(runs, 0);
    ChartData chart;
    ASSERT_EQ(GetChartData(history_window_panel(), HISTWIN_CHART, &chart), 0);
    for (const auto& s : chart.series)
        EXPECT_TRUE(s.y.empty()) << s.name;
    EXPECT_FALSE(chart.empty.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryWindowWithoutRuns,
    ::testing::Values(NoRuns{"empty history", "empty", "", "no runs recorded"},
                      NoRuns{"empty history, relay picked", "empty", "BANK1 K7", "no runs recorded"},
                      NoRuns{"server not there", "postgresql://nobody@127.0.0.1:1/history", "BANK1 K7",
                             "cannot be read:\ncannot connect"}),
    name_by([](const NoRuns& c) { return c.name; }));

} // namespace
