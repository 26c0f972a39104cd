#include "history/history_drift.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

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

using Module = DriftReadAhead::Module;
using RunRef = DriftReadAhead::RunRef;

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

// The path's index in the module's table, added when new; its relays as first named.
template <typename Relays> int path_index(Module& m, const std::string& label, const Relays& relays) {
    const auto [it, added] = m.path_of.try_emplace(label, static_cast<int>(m.paths.size()));
    if (added) m.paths.push_back({label, {}});
    auto& path = m.paths[it->second];
    if (path.relays.empty()) {
        if constexpr (std::is_same_v<Relays, DbValue>)
            path.relays = relays.as_text();
        else
            path.relays = relays;
    }
    return it->second;
}

void take(std::vector<DriftReadAhead::Reading>& run, int path, double reading, double limit, bool passed) {
    if (run.size() <= static_cast<std::size_t>(path)) run.resize(path + 1);
    // A looped run judges a path once per pass: its last reading stands for the run.
    run[path] = {reading, limit, passed, true};
}

// The closed-path readings of runs not read yet, one query a run (by the readings' key: a
// query for many runs at once leads SQLite to the path index and a sort). Nothing is kept
// unless every query succeeds: a run kept empty would never be read again.
void read_runs(HistoryDb& db, const std::string& serial, const std::vector<std::string>& uuids, Module& m) {
    std::unordered_map<std::string, std::vector<DriftReadAhead::Reading>> fresh;
    for (const auto& uuid : uuids) {
        const DbRows rows = db.query("SELECT label, relays, reading, high, passed FROM readings "
                                     "WHERE run_uuid = ? AND serial = ? AND mode <> ? ORDER BY seq",
                                     {uuid, serial, kLowerLimitOnly});
        auto& run = fresh[uuid]; // even a run without a closed path is read now
        for (const auto& x : rows)
            take(run, path_index(m, std::get<std::string>(x[0].v), x[1]), x[2].as_double(), x[3].as_double(),
                 x[4].as_int() != 0);
    }
    m.readings.merge(fresh);
}

struct Judged {
    int path;
    PathAssessment a;
};

// Judges the paths the run judged (`own`, by path index) against the module's picked runs, that
// run itself left out.
std::vector<Judged> judge(const Module& m, const std::string& own_uuid,
                          const std::vector<DriftReadAhead::Reading>& own, const DriftSettings& settings) {
    std::vector<const RunRef*> refs;
    std::vector<const std::vector<DriftReadAhead::Reading>*> runs;
    bool own_marked = false;
    for (const RunRef& ref : m.picked) {
        if (ref.uuid == own_uuid) { // a run judged again after it was recorded
            own_marked = ref.baseline_mark;
            continue;
        }
        const auto readings = m.readings.find(ref.uuid);
        if (readings == m.readings.end()) continue;
        refs.push_back(&ref);
        runs.push_back(&readings->second);
    }
    std::vector<Judged> out;
    std::vector<PathPoint> points;
    points.reserve(runs.size() + 1);
    for (std::size_t path = 0; path < own.size(); ++path) {
        if (!own[path].taken) continue; // a path this run did not judge has nothing to say now
        points.clear();
        // The runs' UUIDs are not needed to judge.
        for (std::size_t k = 0; k < runs.size(); ++k)
            if (path < runs[k]->size() && (*runs[k])[path].taken) {
                const auto& r = (*runs[k])[path];
                points.push_back({{}, refs[k]->at, r.reading, r.limit, r.passed, refs[k]->baseline_mark});
            }
        const auto& r = own[path];
        points.push_back({{}, 0, r.reading, r.limit, r.passed, own_marked});
        const PathAssessment a = assess_path(points, settings);
        if (a.drifting) out.push_back({static_cast<int>(path), a});
    }
    return out;
}

// Closest to its limit first.
void sort_warnings(std::vector<DriftWarning>& warnings) {
    std::sort(warnings.begin(), warnings.end(), [](const DriftWarning& x, const DriftWarning& y) {
        return (x.a.limit - x.a.now) < (y.a.limit - y.a.now);
    });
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

void read_drift_ahead(HistoryDb& db, const std::string& serial, const DriftSettings& settings,
                      DriftReadAhead* ahead) {
    Module& m = ahead->modules[serial];
    m.picked = runs_to_read(db, serial, settings);
    std::unordered_set<std::string> wanted;
    std::vector<std::string> unread;
    for (const auto& ref : m.picked) {
        wanted.insert(ref.uuid);
        if (!m.readings.count(ref.uuid)) unread.push_back(ref.uuid);
    }
    std::erase_if(m.readings, [&](const auto& run) { return !wanted.count(run.first); });
    read_runs(db, serial, unread, m);
}

std::vector<DriftWarning> find_run_drift(HistoryDb& db, const HistoryRun& run, const DriftSettings& settings,
                                         DriftReadAhead* ahead) {
    DriftReadAhead here;
    DriftReadAhead& read = ahead ? *ahead : here;
    std::vector<DriftWarning> all;
    for (std::size_t i = 0; i < run.modules.size(); ++i) {
        const std::string& serial = run.modules[i].serial;
        if (serial.empty()) continue; // a module without a serial cannot be followed over runs
        read_drift_ahead(db, serial, settings, &read);
        Module& m = read.modules[serial];
        std::vector<DriftReadAhead::Reading> own;
        std::vector<const HistoryReading*> last_of; // by path index
        for (const auto& r : run.readings) {
            if (r.module != static_cast<int>(i) || r.mode == kLowerLimitOnly) continue;
            const int path = path_index(m, r.label, r.relays);
            take(own, path, r.reading, r.high, r.passed);
            if (last_of.size() <= static_cast<std::size_t>(path)) last_of.resize(path + 1);
            last_of[path] = &r;
        }
        std::vector<DriftWarning> found;
        for (const auto& j : judge(m, run.uuid, own, settings))
            found.push_back({serial, last_of[j.path]->label, last_of[j.path]->relays, j.a});
        sort_warnings(found);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

std::vector<DriftWarning> find_module_drift(HistoryDb& db, const std::string& serial,
                                            const DriftSettings& settings) {
    DriftReadAhead read;
    read_drift_ahead(db, serial, settings, &read);
    const Module& m = read.modules[serial];
    if (m.picked.empty()) return {};
    // Judged at the latest run: only the paths it judged speak of the module as it is now.
    const std::string& latest = m.picked.back().uuid;
    std::vector<DriftWarning> out;
    for (const auto& j : judge(m, latest, m.readings.at(latest), settings))
        out.push_back({serial, m.paths[j.path].label, m.paths[j.path].relays, j.a});
    sort_warnings(out);
    return out;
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
