#include "history/history_drift.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "history/history_db.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Least-squares slope of the readings over the run index.
double slope_of(const std::vector<double>& y) {
    const double n = static_cast<double>(y.size());
    if (y.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

// Closed paths judged against an upper limit (contact) or inside a window (through an adapter
// resistor): a rise runs into their upper limit. Open paths (mode 0) have none.
constexpr int kLowerLimitOnly = 0;

using PathMap = std::unordered_map<std::string, PathSeries>;

struct RunRef {
    std::string uuid;
    double at = 0;
    bool baseline_mark = false;
};

// The runs of a module that a judgement needs: from the latest baseline mark (or the first run)
// enough runs for a baseline of paths that failed early, and the recent runs for the trend.
std::vector<RunRef> runs_to_read(HistoryDb& db, const std::string& serial, const DriftSettings& s) {
    const DbRows rows = db.query(
        "SELECT r.uuid, r.started_at, b.run_uuid FROM runs r JOIN run_modules m ON m.run_uuid = r.uuid "
        "LEFT JOIN baseline_marks b ON b.run_uuid = r.uuid AND b.serial = m.serial "
        "WHERE m.serial = ? ORDER BY r.started_at, r.uuid",
        {serial});
    std::size_t from = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i][2].is_null()) from = i;
    std::set<std::size_t> pick;
    for (std::size_t i = from; i < rows.size() && i < from + 2 * s.baseline_runs; ++i)
        pick.insert(i);
    for (std::size_t i = rows.size() > static_cast<std::size_t>(s.trend_runs) ? rows.size() - s.trend_runs
                                                                              : 0;
         i < rows.size(); ++i)
        pick.insert(i);
    std::vector<RunRef> out;
    for (std::size_t i : pick)
        out.push_back({rows[i][0].as_text(), rows[i][1].as_double(), !rows[i][2].is_null()});
    return out;
}

// Per path label: the points of the given runs, oldest first, one per run.
PathMap read_series(HistoryDb& db, const std::string& serial, const std::vector<RunRef>& runs) {
    PathMap out;
    for (const auto& run : runs) {
        const DbRows rows = db.query("SELECT label, relays, reading, high, passed FROM readings "
                                     "WHERE run_uuid = ? AND serial = ? AND mode <> ? ORDER BY seq",
                                     {run.uuid, serial, kLowerLimitOnly});
        if (out.empty()) out.reserve(rows.size());
        for (const auto& x : rows) {
            PathSeries& s = out[std::get<std::string>(x[0].v)];
            if (s.label.empty()) {
                s.label = x[0].as_text();
                s.relays = x[1].as_text();
            }
            PathPoint p{run.uuid,           run.at,           x[2].as_double(), x[3].as_double(),
                        x[4].as_int() != 0, run.baseline_mark};
            if (!s.points.empty() && s.points.back().run == run.uuid) {
                s.points.back() = std::move(p);
            } else {
                s.points.push_back(std::move(p));
            }
        }
    }
    return out;
}

std::vector<DriftWarning> drifting_of(const std::string& serial, PathMap& series,
                                      const DriftSettings& settings) {
    std::vector<DriftWarning> out;
    for (auto& [label, s] : series) {
        const PathAssessment a = assess_path(s.points, settings);
        if (a.drifting) out.push_back({serial, label, s.relays, a});
    }
    // Closest to its limit first.
    std::sort(out.begin(), out.end(), [](const DriftWarning& x, const DriftWarning& y) {
        return (x.a.limit - x.a.now) < (y.a.limit - y.a.now);
    });
    return out;
}

} // namespace

PathAssessment assess_path(const std::vector<PathPoint>& points, const DriftSettings& settings) {
    PathAssessment a;
    if (points.empty()) return a;
    const PathPoint& last = points.back();
    a.now = last.reading;
    a.limit = last.limit;
    std::size_t from = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].baseline_mark) from = i;
    if (points[from].baseline_mark) {
        a.has_baseline = true;
        a.baseline = points[from].reading;
    } else {
        std::vector<double> first;
        for (std::size_t i = from;
             i < points.size() && first.size() < static_cast<std::size_t>(settings.baseline_runs); ++i)
            if (points[i].passed) first.push_back(points[i].reading);
        if (first.size() < static_cast<std::size_t>(settings.baseline_runs) || first.empty()) return a;
        a.has_baseline = true;
        a.baseline = median(first);
    }
    a.threshold = settings.ohms > 0 ? settings.ohms : settings.margin_fraction * (a.limit - a.baseline);
    // A failing reading is the Parts' FAIL already; drift speaks only of paths that still pass.
    a.drifting = last.passed && a.threshold > 0 && a.now - a.baseline > a.threshold;

    if (!last.passed) {
        a.runs_left = 0;
        return a;
    }
    // The trend follows the recent passing runs since the baseline; a failed run is a fault of
    // its own (a repair came after it), not a step of the creep.
    std::vector<double> recent;
    for (std::size_t i = points.size();
         i-- > from && recent.size() < static_cast<std::size_t>(settings.trend_runs);)
        if (points[i].passed) recent.insert(recent.begin(), points[i].reading);
    const double slope = slope_of(recent);
    if (slope <= 0) return a;
    if (a.limit <= a.now) {
        a.runs_left = 0;
        return a;
    }
    // A rise of rounding size projects beyond any horizon: that path is not rising.
    constexpr double kHorizonRuns = 1e6;
    const double runs = std::ceil((a.limit - a.now) / slope);
    if (runs <= kHorizonRuns) a.runs_left = static_cast<int>(runs);
    return a;
}

std::vector<DriftWarning> find_run_drift(HistoryDb& db, const HistoryRun& run,
                                         const DriftSettings& settings) {
    std::vector<DriftWarning> all;
    for (std::size_t m = 0; m < run.modules.size(); ++m) {
        const std::string& serial = run.modules[m].serial;
        if (serial.empty()) continue; // a module without a serial cannot be followed over runs
        auto series = read_series(db, serial, runs_to_read(db, serial, settings));
        // This run's own readings, last (a run judged before it is recorded, or re-judged after).
        std::unordered_map<std::string, PathPoint> mine;
        for (const auto& r : run.readings) {
            if (r.module != static_cast<int>(m) || r.mode == kLowerLimitOnly) continue;
            mine[r.label] = PathPoint{run.uuid, run.started_at, r.reading, r.high, r.passed, false};
            series[r.label].label = r.label;
            series[r.label].relays = r.relays;
        }
        for (auto it = series.begin(); it != series.end();) {
            auto& pts = it->second.points;
            const auto own = mine.find(it->first);
            if (own == mine.end()) { // a path this run did not judge has nothing to say now
                it = series.erase(it);
                continue;
            }
            const bool marked = !pts.empty() && pts.back().run == run.uuid && pts.back().baseline_mark;
            if (!pts.empty() && pts.back().run == run.uuid) pts.pop_back();
            pts.push_back(own->second);
            pts.back().baseline_mark = marked;
            ++it;
        }
        auto found = drifting_of(serial, series, settings);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

std::vector<DriftWarning> find_module_drift(HistoryDb& db, const std::string& serial,
                                            const DriftSettings& settings) {
    const auto runs = runs_to_read(db, serial, settings);
    if (runs.empty()) return {};
    auto series = read_series(db, serial, runs);
    // Only paths the latest run judged speak of the module as it is now.
    for (auto it = series.begin(); it != series.end();)
        it = it->second.points.back().run == runs.back().uuid ? std::next(it) : series.erase(it);
    return drifting_of(serial, series, settings);
}

bool parse_drift_threshold(const std::string& text, DriftSettings* settings) {
    std::string number = text;
    bool ohms = false;
    for (const char* unit : {"ohms", "ohm", "Ohm", "R"}) {
        const std::string u = unit;
        if (number.size() > u.size() && number.compare(number.size() - u.size(), u.size(), u) == 0) {
            number.resize(number.size() - u.size());
            ohms = true;
            break;
        }
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v) || v <= 0)
        return false;
    if (!ohms && v >= 1) return false; // a fraction of the margin: 1 would be the limit itself
    settings->ohms = ohms ? v : 0;
    settings->margin_fraction = ohms ? settings->margin_fraction : v;
    return true;
}

std::string drift_warning_text(const std::vector<DriftWarning>& warnings) {
    if (warnings.empty()) return "";
    std::string text = "\n" + std::string(76, '*') + "\nRELAY DRIFT WARNINGS\n";
    text += "contact resistance rising towards its limit (the verdicts above are unchanged):";
    for (const auto& w : warnings) {
        const std::string left =
            w.a.runs_left < 0 ? "not rising now" : fmt::format("about {} runs left", w.a.runs_left);
        const auto from = w.label.find_first_not_of(' ');
        const std::string label = from == std::string::npos ? w.label : w.label.substr(from);
        text +=
            fmt::format("\n{} ({}): baseline {:.3f} Ohm, now {:.3f} Ohm, limit {:.2f} Ohm; {}",
                        w.relays.empty() ? label : w.relays, label, w.a.baseline, w.a.now, w.a.limit, left);
    }
    text += "\n" + std::string(76, '*') + "\n";
    return text;
}
