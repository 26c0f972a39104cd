#include "history/history_window.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "exec/ruv_eng.h"
#include "exec/shared_state.h"
#include "history/history_config.h"
#include "history/history_db.h"
#include "history/history_menu.h"
#include "history/history_relay_trend.h"
#include "history/history_store.h"
#include "switch/module_id.h"
#include "ui/ui.h"

namespace {

constexpr const char* kFile = "history_window.uir";
constexpr int kPanel = 1;
constexpr int kRunsShown = 500;

// What the window asks the database, and what comes back.
struct Ask {
    HistoryTarget target;
    std::string serial, relay, label;
    std::string mark; // a run to mark as the baseline first
    DriftSettings settings;
};
struct Answer {
    std::string error;
    std::vector<RunSummary> runs;
    RelayTrend trend;
    bool marked = false;
};

Answer answer(const Ask& q) {
    Answer a;
    try {
        auto db = open_history(q.target);
        if (!q.mark.empty()) a.marked = mark_history_baseline(*db, q.mark, q.serial);
        a.runs = list_history_runs(*db, {q.serial, "", kRunsShown});
        if (!q.relay.empty()) a.trend = relay_trend(*db, q.serial, q.relay, q.label, q.settings);
    } catch (const std::exception& e) {
        a.error = e.what();
    }
    return a;
}

// One reading in progress, on a thread of its own; the window takes its answer on a timer tick.
// A newer question replaces it, and its answer is dropped.
struct Reading {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    Answer answer;
};

struct WindowState {
    int panel = 0;
    Ask asked;
    std::shared_ptr<Reading> reading;
    std::vector<RunSummary> runs; // as shown
    std::vector<RelayPath> paths; // in the path ring
};
WindowState& state() {
    static WindowState s;
    return s;
}

std::string when(double epoch) {
    std::string t = iso_time(epoch); // "2026-12-13T12:52:21Z"
    if (t.size() == 20) {
        t[10] = ' ';
        t.pop_back();
    }
    return t;
}

// Step texts are indented for the results window.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// A database's message on the status line: its first line, not longer than the window is wide.
std::string one_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (line.size() > 150) line = line.substr(0, 147) + "...";
    return line;
}

void set_text(int control, const std::string& text) {
    SetCtrlVal(state().panel, control, text);
}

void set_loading(bool on) {
    WindowState& s = state();
    SetCtrlAttribute(s.panel, HISTWIN_TIMER, ATTR_ENABLED, on ? 1 : 0);
    SetCtrlAttribute(s.panel, HISTWIN_RUNS, ATTR_DIMMED, on ? 1 : 0);
    SetCtrlAttribute(s.panel, HISTWIN_PATH, ATTR_DIMMED, on ? 1 : 0);
}

void ask(const Ask& q) {
    WindowState& s = state();
    s.asked = q;
    s.asked.mark.clear();
    auto r = std::make_shared<Reading>();
    s.reading = r;
    set_text(HISTWIN_STATUS,
             fmt::format("Module {}: reading the runs from {} ...", q.serial, q.target.shown));
    set_loading(true);
    // Detached: a floor server that does not answer must not hold up the window, nor the exit.
    std::thread([r, q] {
        Answer a = answer(q);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->answer = std::move(a);
        r->done = true;
        r->done_cv.notify_all();
    }).detach();
}

void show_runs(const Answer& a) {
    WindowState& s = state();
    s.runs = a.runs;
    ClearListCtrl(s.panel, HISTWIN_RUNS);
    for (std::size_t i = 0; i < s.runs.size(); ++i) {
        const RunSummary& r = s.runs[i];
        const std::string station = r.virtual_bench ? r.station + " (virtual bench)" : r.station;
        InsertListItem(s.panel, HISTWIN_RUNS, -1,
                       fmt::format("{}\033p150l{}\033p400l{}\033p480l{} passed, {} failed\033p680l{}",
                                   when(r.started_at), station, r.outcome, r.verdicts_passed,
                                   r.verdicts_failed, r.baseline ? "baseline" : "")
                           .c_str(),
                       static_cast<int>(i));
        CheckListItem(s.panel, HISTWIN_RUNS, static_cast<int>(i), r.baseline ? 1 : 0);
    }
    const std::string where = s.asked.target.shown;
    if (!a.error.empty())
        set_text(HISTWIN_STATUS, fmt::format("Module {}: the history in {} cannot be read:\n{}",
                                             s.asked.serial, where, one_line(a.error)));
    else if (s.runs.empty())
        set_text(HISTWIN_STATUS,
                 fmt::format("Module {}: no runs recorded in {} yet.", s.asked.serial, where));
    else
        set_text(HISTWIN_STATUS,
                 fmt::format("Module {}: {}{} run{} in {}, newest first. Tick a run to make it the module's "
                             "baseline.",
                             s.asked.serial,
                             s.runs.size() == static_cast<std::size_t>(kRunsShown) ? "the last " : "",
                             s.runs.size(), s.runs.size() == 1 ? "" : "s", where));
}

ChartData chart_of(const RelayTrend& t) {
    ChartData c;
    c.xCaption = "runs, oldest left";
    c.yCaption = "Ohm";
    ChartSeries reading{"reading", 0x1F5FBF, true, false, true, {}, {}};
    ChartSeries failed{"failed", VAL_RED, false, false, true, {}, {}};
    ChartSeries limit{"limit", 0xC03030, true, true, false, {}, {}};
    ChartSeries baseline{"baseline", 0x2E8B57, true, true, false, {}, {}};
    const auto& points = t.series.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = static_cast<double>(i + 1);
        reading.x.push_back(x);
        reading.y.push_back(points[i].reading);
        limit.x.push_back(x);
        limit.y.push_back(points[i].limit);
        if (!points[i].passed) {
            failed.x.push_back(x);
            failed.y.push_back(points[i].reading);
        }
        c.xTicks.push_back({x, when(points[i].at).substr(5, 11)}); // "12-13 12:52"
    }
    if (t.window && !points.empty()) {
        ChartSeries low = limit;
        low.name.clear(); // the same kind of line as the upper limit: one legend entry for both
        low.x = {1, static_cast<double>(points.size())};
        low.y = {t.low, t.low};
        c.series.push_back(low);
    }
    if (t.assessment.has_baseline && !points.empty()) {
        // A marked baseline holds from its run on.
        std::size_t from = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].baseline_mark) from = i;
        baseline.x = {static_cast<double>(from + 1), static_cast<double>(points.size())};
        baseline.y = {t.assessment.baseline, t.assessment.baseline};
    }
    c.series.insert(c.series.begin(), {reading, limit});
    if (!failed.x.empty()) c.series.push_back(failed);
    if (!baseline.x.empty()) c.series.push_back(baseline);
    c.empty = t.relay.empty()
                  ? "Click a relay on the fault map (File > Fault Map...)\nto see its readings here."
                  : "No closed path through " + t.relay + " in the recent runs.";
    return c;
}

std::string numbers_of(const RelayTrend& t) {
    std::string text = fmt::format("{:<19} {:>9} {:>9}\n", "run started (UTC)", "reading", "limit");
    const auto& points = t.series.points;
    for (auto p = points.rbegin(); p != points.rend(); ++p)
        text += fmt::format("{:<19} {:>9.5g} {:>9}  {}{}\n", when(p->at), p->reading,
                            t.window ? fmt::format("{:.4g}..{:.4g}", t.low, p->limit)
                                     : fmt::format("{:.4g}", p->limit),
                            p->passed ? "" : "FAIL", p->baseline_mark ? " baseline" : "");
    return text;
}

void show_relay(const Answer& a) {
    WindowState& s = state();
    const RelayTrend& t = a.trend;
    s.paths = t.paths;
    ClearListCtrl(s.panel, HISTWIN_PATH);
    int shown = 0;
    for (std::size_t i = 0; i < t.paths.size(); ++i) {
        InsertListItem(s.panel, HISTWIN_PATH, -1,
                       fmt::format("{}  ({})", t.paths[i].label, t.paths[i].relays).c_str(),
                       static_cast<int>(i));
        if (t.paths[i].label == t.series.label) shown = static_cast<int>(i);
    }
    if (!t.paths.empty()) SetCtrlIndex(s.panel, HISTWIN_PATH, shown);
    SetCtrlAttribute(s.panel, HISTWIN_PATH, ATTR_VISIBLE, t.paths.size() > 1 ? 1 : 0);
    std::string relay;
    if (s.asked.relay.empty()) {
        relay =
            "Relay: click a relay on the fault map (File > Fault Map...) to see its readings over the runs.";
    } else if (!a.error.empty()) {
        relay = "Relay " + s.asked.relay + ": its readings cannot be read.";
    } else if (t.paths.empty()) {
        relay = "Relay " + s.asked.relay + ": no closed path through it in the module's recent runs.";
    } else {
        const PathAssessment& as = t.assessment;
        relay = fmt::format("Relay {}: path \"{}\" over {} run{}", s.asked.relay, trimmed(t.series.label),
                            t.series.points.size(), t.series.points.size() == 1 ? "" : "s");
        if (t.window)
            relay += fmt::format(", limits {:.4g}..{:.4g} Ohm", t.low, as.limit);
        else if (!t.series.points.empty())
            relay += fmt::format(", limit {:.4g} Ohm", as.limit);
        relay += as.has_baseline ? fmt::format(", baseline {:.4g} Ohm", as.baseline)
                                 : fmt::format(", no baseline yet (after {} passing runs, or a marked run)",
                                               s.asked.settings.baseline_runs);
        if (as.drifting) relay += ", DRIFTING";
        if (t.paths.size() > 1) relay += fmt::format("; {} paths close it, choose one:", t.paths.size());
    }
    set_text(HISTWIN_RELAY, relay);
    SetChartData(s.panel, HISTWIN_CHART, chart_of(t));
    ResetTextBox(s.panel, HISTWIN_NUMBERS, t.series.points.empty() ? "" : numbers_of(t).c_str());
}

// Takes the answer when it is there; true when it was.
bool take_answer(bool wait) {
    WindowState& s = state();
    const std::shared_ptr<Reading> r = s.reading;
    if (!r) return false;
    Answer a;
    {
        std::unique_lock<std::mutex> lock(r->mutex);
        if (wait) r->done_cv.wait(lock, [&] { return r->done; });
        if (!r->done) return false;
        a = std::move(r->answer);
    }
    s.reading.reset();
    set_loading(false);
    show_runs(a);
    show_relay(a);
    return true;
}

// Panels are numbered afresh when the run-time starts again: the handle must still be this window.
bool panel_alive(int panel) {
    std::string constant;
    return panel > 0 && GetPanelAttribute(panel, ATTR_CONSTANT_NAME, &constant) == 0 && constant == "HISTWIN";
}

int HistoryWindowTick(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK) take_answer(false);
    return 0;
}

int HistoryWindowClose(int panel, int event, void*, int, int) {
    if (event == EVENT_CLOSE) HidePanel(panel);
    return 0;
}

int HistoryWindowButton(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (control == HISTWIN_CLOSE) HidePanel(panel);
    if (control == HISTWIN_REPORT) show_module_report(state().asked.target, state().asked.serial);
    return 0;
}

// The check mark of a run is its baseline mark: ticking a run marks it, after asking.
int HistoryWindowRuns(int panel, int control, int event, void*, int index, int) {
    WindowState& s = state();
    if (event != EVENT_COMMIT || index < 0 || index >= static_cast<int>(s.runs.size())) return 0;
    const RunSummary& run = s.runs[static_cast<std::size_t>(index)];
    CheckListItem(panel, control, index, run.baseline ? 1 : 0);
    if (s.reading) return 0;
    if (run.baseline) {
        MessagePopup("History", "This run is marked as a baseline already. Tick another run to make it the "
                                "module's baseline.");
        return 0;
    }
    const std::string question =
        fmt::format("Make the run of {} (UTC) the baseline of module {}?\nDrift is judged from the "
                    "baseline run on; use this after a repair.",
                    when(run.started_at), s.asked.serial);
    if (!ConfirmPopup("History", question.c_str())) return 0;
    Ask q = s.asked;
    q.mark = run.uuid;
    ask(q);
    return 0;
}

int HistoryWindowPath(int, int, int event, void*, int, int) {
    WindowState& s = state();
    int index = -1;
    GetCtrlIndex(s.panel, HISTWIN_PATH, &index);
    if (event != EVENT_COMMIT || index < 0 || index >= static_cast<int>(s.paths.size())) return 0;
    Ask q = s.asked;
    q.label = s.paths[static_cast<std::size_t>(index)].label;
    ask(q);
    return 0;
}

using K = CtrlKind;
const std::array controls = std::to_array<ControlDef>({
    {HISTWIN_STATUS, "STATUS", K::TextMessage, "", "", 0, nullptr, 8, 10, 34, 940},
    {HISTWIN_RUNS, "RUNS", K::ListBox, "Runs", nullptr, 0, "HistoryWindowRuns", 64, 10, 178, 940},
    {HISTWIN_REPORT, "REPORT", K::Button, "Trend __Report in Browser", nullptr, 0, "HistoryWindowButton", 250,
     10, 28, 200},
    {HISTWIN_RELAY, "RELAY", K::TextMessage, "", "", 0, nullptr, 292, 10, 20, 940},
    {HISTWIN_PATH, "PATH", K::Ring, "", nullptr, 0, "HistoryWindowPath", 316, 10, 24, 600, 0, 0, 0, 0, 0, 0},
    {HISTWIN_CHART, "CHART", K::Chart, "", nullptr, 0, nullptr, 348, 10, 320, 560},
    {HISTWIN_NUMBERS, "NUMBERS", K::TextBox, "", "", 0, nullptr, 348, 580, 320, 370},
    {HISTWIN_CLOSE, "CLOSE", K::Button, "__Close", nullptr, 0, "HistoryWindowButton", 680, 850, 28, 100},
    {HISTWIN_TIMER, "TIMER", K::Timer, "", nullptr, 0, "HistoryWindowTick", 0, 0, 0, 0, 0, 0, 0, 0.1},
});
const std::array panels = std::to_array<PanelDef>({
    {kPanel, "HISTWIN", "QV-RLX History", 60, 80, 720, 960, controls, "HistoryWindowClose"},
});

int load_window() {
    static const bool registered = [] {
        RegisterCtrlCallback("HistoryWindowTick", HistoryWindowTick);
        RegisterCtrlCallback("HistoryWindowButton", HistoryWindowButton);
        RegisterCtrlCallback("HistoryWindowRuns", HistoryWindowRuns);
        RegisterCtrlCallback("HistoryWindowPath", HistoryWindowPath);
        RegisterPanelCallback("HistoryWindowClose", HistoryWindowClose);
        RegisterUIResource(kFile, panels, {});
        return true;
    }();
    (void)registered;
    const int panel = LoadPanel(0, kFile, kPanel);
    if (panel > 0) SetCtrlAttribute(panel, HISTWIN_TIMER, ATTR_ENABLED, 0);
    return panel;
}

// A click on a fault map cell: that relay's readings in the window.
void relay_picked(const std::string& key) {
    std::string model, serial;
    HistoryTarget target;
    std::string error;
    if (!parse_card_id(qvsw_card_ID, &model, &serial) || serial.empty()) return;
    if (!parse_history_target(history_text_in_force(), &target, &error) ||
        target.kind == HistoryTarget::Off) {
        MessagePopup("History", error.empty() ? "The history is off: no readings over earlier runs to show."
                                              : error.c_str());
        return;
    }
    history_window_open(target, serial, key);
}

void install_pick() {
    SetGridCellCallback(relay_picked);
}
const StartupHookRegistration pick_hook(86, "history relay pick", install_pick);

} // namespace

void history_window_open(const HistoryTarget& target, const std::string& serial, const std::string& relay) {
    WindowState& s = state();
    if (!panel_alive(s.panel)) {
        s = WindowState{};
        s.panel = load_window();
        if (s.panel <= 0) {
            MessagePopup("History", GetUILastErrorText());
            s.panel = 0;
            return;
        }
    }
    Ask q;
    q.target = target;
    q.serial = serial;
    q.settings = history_drift_settings();
    // The same module keeps the relay it showed when the menu opens the window again.
    const bool same = s.asked.serial == serial && s.asked.target.where == target.where;
    q.relay = !relay.empty() ? relay : same ? s.asked.relay : "";
    q.label = same && q.relay == s.asked.relay ? s.asked.label : "";
    SetPanelAttribute(s.panel, ATTR_TITLE, fmt::format("QV-RLX History: module {}", serial).c_str());
    DisplayPanel(s.panel);
    SetActivePanel(s.panel);
    ask(q);
}

int history_window_panel() {
    return panel_alive(state().panel) ? state().panel : 0;
}

bool history_window_settle() {
    if (!panel_alive(state().panel)) return false;
    take_answer(true);
    return true;
}
