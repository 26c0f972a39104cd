// The trend report over the history: one module or the whole floor, as HTML with a chart per
// drifting path, and as JSON.
#pragma once

#include <string>
#include <vector>

#include "history/history_drift.h"

struct TrendModule {
    std::string serial, model, station, last_run;
    double last_at = 0;
    int runs = 0;
    std::vector<DriftWarning> drifting;
    std::vector<PathSeries> charts; // the drifting paths' readings over the runs
};
struct TrendPath {
    std::string serial, label, relays;
    double reading = 0, limit = 0;
    double used = 0; // share of the path's range used: reading over the contact limit, or into the window
};
struct TrendClosures {
    std::string serial, relay;
    long long closures = 0;
};
struct TrendReport {
    std::string scope; // "module SERIAL" or "floor"
    double generated_at = 0;
    int stale_days = 30;
    DriftSettings settings;
    std::vector<TrendModule> modules;  // every module in scope
    std::vector<TrendPath> closest;    // closed paths nearest their limit at their latest run
    std::vector<TrendClosures> closed; // relays closed most often over all runs
    std::vector<std::string> stale;    // serials not tested for stale_days
};

struct TrendOptions {
    std::string serial; // "" = the whole floor
    int stale_days = 30;
    int top = 20;
    DriftSettings settings;
    double now = 0; // seconds since the epoch; 0 = the clock
};
TrendReport build_trend_report(HistoryDb& db, const TrendOptions& options);

std::string trend_report_json(const TrendReport& report);
std::string trend_report_html(const TrendReport& report);
// Text from the history in an HTML page: whatever bytes it holds, the page stays well-formed.
std::string history_html_text(const std::string& s);
// A chart of one path's readings over its runs with baseline, drift threshold and limit.
std::string path_chart_svg(const PathSeries& series, const PathAssessment& a);
