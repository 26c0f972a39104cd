/*
 * Builds a trend report from the history database and renders it as JSON or as an HTML page.
 * build_trend_report queries runs joined to run_modules and folds the rows into one TrendModule
 * per serial. For each module it gathers drift warnings through find_module_drift and a chart
 * series per warning. It also collects the passed closed paths of each module's last run that sit
 * nearest their limits, and the relays with the most summed closures. trend_report_json and
 * trend_report_html only format the finished TrendReport, and the HTML page embeds one
 * path_chart_svg per drifting path. Both renderers read the charts at the same index as their
 * warnings.
 */
#include "history/history_report.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "exec/report.h"
#include "history/history_db.h"

// The text is turned into valid UTF-8 before markup characters are escaped.
std::string history_html_text(const std::string& s) {
    return xml_escape(valid_utf8(s));
}

namespace {

std::string esc(const std::string& s) {
    return history_html_text(s);
}

// A chart stays readable and small however long the module's history: its latest runs.
constexpr std::size_t kChartPoints = 200;

} // namespace

TrendReport build_trend_report(HistoryDb& db, const TrendOptions& options) {
    TrendReport rep;
    rep.scope = options.serial.empty() ? "floor" : "module " + options.serial;
    rep.generated_at = options.now > 0 ? options.now : static_cast<double>(std::time(nullptr));
    rep.stale_days = options.stale_days;
    rep.settings = options.settings;

    // Rows come oldest first. Each row overwrites the module's fields, so the newest run's
    // station, uuid and start time remain, and each row adds one to runs. Runs that start at the
    // same second are ordered by uuid.
    std::string sql = "SELECT m.serial, m.model, r.station, r.uuid, r.started_at FROM run_modules m "
                      "JOIN runs r ON r.uuid = m.run_uuid";
    std::vector<DbValue> params;
    if (!options.serial.empty()) {
        sql += " WHERE m.serial = ?";
        params.emplace_back(options.serial);
    }
    sql += " ORDER BY r.started_at, r.uuid";
    std::map<std::string, TrendModule> modules;
    for (const auto& x : db.query(sql, params)) {
        // A std::map keyed by serial keeps the modules in serial order, which the final stable
        // sort relies on for ties.
        TrendModule& m = modules[x[0].as_text()];
        m.serial = x[0].as_text();
        m.model = x[1].as_text();
        m.station = x[2].as_text();
        m.last_run = x[3].as_text();
        m.last_at = x[4].as_double();
        ++m.runs;
    }
    for (auto& [serial, m] : modules) {
        // A module with an empty serial stays in the module list but gets no drift check, no
        // closest paths and no stale check.
        if (serial.empty()) continue;
        m.drifting = find_module_drift(db, serial, options.settings);
        for (const auto& w : m.drifting) {
            PathSeries s = history_path_series(db, serial, w.label);
            // The series is oldest first, so erasing from the front keeps the newest kChartPoints.
            // For example, 250 points lose their first 50.
            if (s.points.size() > kChartPoints)
                s.points.erase(s.points.begin(), s.points.end() - kChartPoints);
            m.charts.push_back(std::move(s));
        }
        // How far into its range: from 0 ohm to a contact limit, from the low end of a window.
        for (const auto& x :
             db.query("SELECT label, relays, reading, high, (reading - low) / (high - low) AS used "
                      "FROM readings WHERE run_uuid = ? AND serial = ? AND mode <> 0 AND passed = 1 "
                      "AND high > low ORDER BY used DESC LIMIT ?",
                      {m.last_run, serial, options.top}))
            rep.closest.push_back({serial, x[0].as_text(), x[1].as_text(), x[2].as_double(), x[3].as_double(),
                                   x[4].as_double()});
        // stale_days is in days and the times are in seconds. With 30 days, a module is stale when
        // its last run started more than 2,592,000 s before generated_at.
        if (rep.generated_at - m.last_at > options.stale_days * 86400.0) rep.stale.push_back(serial);
    }
    // Each module adds up to top paths. After merging, the list is sorted by used and cut to top,
    // which keeps the overall nearest paths.
    std::sort(rep.closest.begin(), rep.closest.end(),
              [](const TrendPath& a, const TrendPath& b) { return a.used > b.used; });
    if (rep.closest.size() > static_cast<std::size_t>(options.top)) rep.closest.resize(options.top);

    // Closures are summed over every run. Ties are broken by serial and then relay, and at most
    // top relays are kept.
    std::string closed_sql = "SELECT serial, relay, SUM(closures) FROM relay_results";
    if (!options.serial.empty()) closed_sql += " WHERE serial = ?";
    closed_sql += " GROUP BY serial, relay HAVING SUM(closures) > 0 ORDER BY 3 DESC, 1, 2 LIMIT ?";
    // The serial placeholder, when present, comes before LIMIT ?, so top is appended after the
    // serial parameter.
    std::vector<DbValue> closed_params = params;
    closed_params.emplace_back(options.top);
    for (const auto& x : db.query(closed_sql, closed_params))
        rep.closed.push_back({x[0].as_text(), x[1].as_text(), x[2].as_int()});

    // Modules with drifting paths first, then by serial.
    for (auto& [serial, m] : modules)
        rep.modules.push_back(std::move(m));
    // The sort is stable, so modules with the same number of drifting paths keep the map's serial
    // order.
    std::stable_sort(rep.modules.begin(), rep.modules.end(), [](const TrendModule& a, const TrendModule& b) {
        return a.drifting.size() > b.drifting.size();
    });
    return rep;
}

std::string trend_report_json(const TrendReport& r) {
    using nlohmann::json;
    json doc;
    doc["scope"] = r.scope;
    doc["generated"] = iso_time(r.generated_at);
    // Only one threshold is written: ohms when it is positive, otherwise the margin fraction.
    doc["drift_threshold"] = r.settings.ohms > 0 ? json{{"ohms", r.settings.ohms}}
                                                 : json{{"margin_fraction", r.settings.margin_fraction}};
    doc["modules"] = json::array();
    for (const auto& m : r.modules) {
        json jm{{"serial", m.serial}, {"model", m.model},       {"station", m.station},
                {"runs", m.runs},     {"last_run", m.last_run}, {"last_tested", iso_time(m.last_at)}};
        jm["drifting"] = json::array();
        for (std::size_t i = 0; i < m.drifting.size(); ++i) {
            const auto& w = m.drifting[i];
            json jd{{"path", w.label},
                    {"relays", w.relays},
                    {"baseline", w.a.baseline},
                    {"now", w.a.now},
                    {"limit", w.a.limit},
                    {"threshold", w.a.threshold},
                    {"runs_left", w.a.runs_left < 0 ? json(nullptr) : json(w.a.runs_left)}};
            json readings = json::array();
            // The guard keeps a module whose charts are fewer than its warnings from indexing past
            // the end. Such a warning gets an empty reading list.
            if (i < m.charts.size())
                for (const auto& p : m.charts[i].points)
                    readings.push_back({{"run", p.run},
                                        {"at", iso_time(p.at)},
                                        {"reading", p.reading},
                                        {"passed", p.passed}});
            jd["readings"] = std::move(readings);
            jm["drifting"].push_back(std::move(jd));
        }
        doc["modules"].push_back(std::move(jm));
    }
    doc["closest_to_limit"] = json::array();
    for (const auto& p : r.closest)
        doc["closest_to_limit"].push_back({{"serial", p.serial},
                                           {"path", p.label},
                                           {"relays", p.relays},
                                           {"reading", p.reading},
                                           {"limit", p.limit},
                                           {"margin_used", p.used}});
    doc["most_closed"] = json::array();
    for (const auto& c : r.closed)
        doc["most_closed"].push_back({{"serial", c.serial}, {"relay", c.relay}, {"closures", c.closures}});
    doc["not_tested_for_days"] = r.stale_days;
    doc["not_tested"] = r.stale;
    // With the replace handler, invalid UTF-8 in any string becomes U+FFFD instead of making dump
    // throw.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// The vertical range covers the baseline, the limit and every reading, plus 8 % on each side.
// Example: baseline 0.2, limit 1.0 and readings up to 0.5 give 0.2 to 1.0, a pad of 0.064, and a
// span of 0.136 to 1.064.
std::string path_chart_svg(const PathSeries& s, const PathAssessment& a) {
    constexpr double W = 640, H = 220, L = 60, R = 20, T = 16, B = 30;
    double lo = a.baseline, hi = a.limit;
    for (const auto& p : s.points) {
        lo = std::min(lo, p.reading);
        hi = std::max(hi, p.reading);
    }
    // A zero or inverted span, such as the limit at or below the baseline with no reading outside,
    // is widened to 1 ohm so ys never divides by zero.
    if (hi <= lo) hi = lo + 1;
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    const std::size_t n = s.points.size();
    auto xs = [&](std::size_t i) {
        // The points are spread evenly over the 560-unit plot width. A single point sits in the
        // middle, at x = 340.
        return L + (n > 1 ? (W - L - R) * static_cast<double>(i) / (n - 1) : (W - L - R) / 2);
    };
    // Larger readings are drawn higher: the value hi maps to the top edge T, and lo maps to H - B.
    auto ys = [&](double v) { return T + (H - T - B) * (hi - v) / (hi - lo); };
    std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" role="img">)"
        R"(<rect x="{2}" y="{3}" width="{4}" height="{5}" fill="#fafafa" stroke="#999"/>)",
        W, H, L, T, W - L - R, H - T - B);
    auto hline = [&](double v, const char* colour, const char* dash, const std::string& text) {
        svg +=
            fmt::format(R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="{}" stroke-dasharray="{}"/>)"
                        R"(<text x="{}" y="{:.1f}" font-size="11" text-anchor="end" fill="{}">{}</text>)",
                        L, ys(v), W - R, ys(v), colour, dash, L - 4, ys(v) + 4, colour, esc(text));
    };
    hline(a.limit, "#d00000", "", fmt::format("limit {:.2f}", a.limit));
    // The dashed orange line marks baseline plus threshold, where a reading counts as drifting.
    hline(a.baseline + a.threshold, "#e08000", "6,4", fmt::format("drift {:.2f}", a.baseline + a.threshold));
    hline(a.baseline, "#2060c0", "2,3", fmt::format("base {:.2f}", a.baseline));
    std::string pts;
    for (std::size_t i = 0; i < n; ++i)
        pts += fmt::format("{:.1f},{:.1f} ", xs(i), ys(s.points[i].reading));
    svg += fmt::format(R"(<polyline fill="none" stroke="#202020" stroke-width="1.5" points="{}"/>)", pts);
    for (std::size_t i = 0; i < n; ++i)
        svg += fmt::format(
            R"(<circle cx="{:.1f}" cy="{:.1f}" r="2.5" fill="{}"><title>{} {:.3f} Ohm</title></circle>)",
            xs(i), ys(s.points[i].reading), s.points[i].passed ? "#202020" : "#d00000",
            iso_time(s.points[i].at), s.points[i].reading);
    svg += fmt::format(R"(<text x="{}" y="{}" font-size="11">runs, oldest left ({} shown)</text></svg>)", L,
                       H - 8, n);
    return svg;
}

std::string trend_report_html(const TrendReport& r) {
    std::string h =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>QV-RLX relay trend report</title>"
        "<style>body{font-family:sans-serif;margin:20px}table{border-collapse:collapse}"
        "td,th{border:1px solid #bbb;padding:3px 8px;text-align:left}th{background:#eee}"
        ".drift{color:#b05000;font-weight:bold}</style></head><body>\n";
    h += fmt::format("<h1>Relay trend report: {}</h1>\n<p>Generated {}. Drift threshold: {}.</p>\n",
                     esc(r.scope), iso_time(r.generated_at),
                     r.settings.ohms > 0 ? fmt::format("{} Ohm over the baseline", r.settings.ohms)
                                         : fmt::format("{:g} of the margin between baseline and limit",
                                                       r.settings.margin_fraction));
    // Counts the modules with at least one warning, not the warnings themselves.
    std::size_t drifting = 0;
    for (const auto& m : r.modules)
        drifting += m.drifting.empty() ? 0 : 1;
    h += fmt::format("<h2>Modules with drifting relays ({} of {})</h2>\n", drifting, r.modules.size());
    if (!drifting) h += "<p>None.</p>\n";
    for (const auto& m : r.modules) {
        if (m.drifting.empty()) continue;
        h += fmt::format(
            "<h3>{} serial {} ({} runs, last {} at {})</h3>\n<table><tr><th>relays</th><th>path</th>"
            "<th>baseline</th><th>now</th><th>limit</th><th>runs left</th></tr>\n",
            esc(m.model), esc(m.serial), m.runs, iso_time(m.last_at), esc(m.station));
        for (const auto& w : m.drifting)
            h += fmt::format(
                "<tr class=\"drift\"><td>{}</td><td>{}</td><td>{:.3f}</td><td>{:.3f}</td><td>{:.2f}</td>"
                "<td>{}</td></tr>\n",
                esc(w.relays), esc(w.label), w.a.baseline, w.a.now, w.a.limit,
                w.a.runs_left < 0 ? "-" : std::to_string(w.a.runs_left));
        h += "</table>\n";
        // Only indices present in both lists are drawn, so a warning without a chart shows in the
        // table alone.
        for (std::size_t i = 0; i < m.drifting.size() && i < m.charts.size(); ++i)
            h += fmt::format("<figure><figcaption>{} {}</figcaption>{}</figure>\n", esc(m.drifting[i].relays),
                             esc(m.drifting[i].label), path_chart_svg(m.charts[i], m.drifting[i].a));
    }
    h += "<h2>Closed paths closest to their "
         "limits</h2>\n<table><tr><th>serial</th><th>relays</th><th>path</th>"
         "<th>reading</th><th>limit</th><th>margin used</th></tr>\n";
    for (const auto& p : r.closest)
        h += fmt::format(
            "<tr><td>{}</td><td>{}</td><td>{}</td><td>{:.3f}</td><td>{:.2f}</td><td>{:.0f} %</td></tr>\n",
            esc(p.serial), esc(p.relays), esc(p.label), p.reading, p.limit, 100 * p.used);
    h += "</table>\n<h2>Most-closed "
         "relays</h2>\n<table><tr><th>serial</th><th>relay</th><th>closures</th></tr>\n";
    for (const auto& c : r.closed)
        h += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td></tr>\n", esc(c.serial), esc(c.relay),
                         c.closures);
    h += fmt::format("</table>\n<h2>Modules not tested for {} days</h2>\n", r.stale_days);
    if (r.stale.empty()) h += "<p>None.</p>\n";
    for (const auto& s : r.stale)
        h += fmt::format("<p>{}</p>\n", esc(s));
    h += "<h2>All modules</h2>\n<table><tr><th>serial</th><th>model</th><th>runs</th><th>last tested</th>"
         "<th>station</th><th>drifting</th></tr>\n";
    for (const auto& m : r.modules)
        h += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                         esc(m.serial), esc(m.model), m.runs, iso_time(m.last_at), esc(m.station),
                         m.drifting.size());
    h += "</table>\n</body></html>\n";
    return h;
}
