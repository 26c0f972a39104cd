#include "history/history_relay_trend.h"

#include <algorithm>

#include "history/history_db.h"
#include "history/history_store.h"

namespace {

// The relays of a reading are their names one after the other, and a name has blanks of its own
// ("DC1 K3"): a whole name is one with a blank or the end on both sides ("DC1 K3" is not in
// "DC1 K35").
bool closes(const std::string& relays, const std::string& relay) {
    for (std::size_t at = relays.find(relay); at != std::string::npos; at = relays.find(relay, at + 1)) {
        const std::size_t end = at + relay.size();
        if ((at == 0 || relays[at - 1] == ' ') && (end == relays.size() || relays[end] == ' ')) return true;
    }
    return false;
}

} // namespace

std::vector<RelayPath> relay_closed_paths(HistoryDb& db, const std::string& serial, const std::string& relay,
                                          int runs_searched) {
    std::vector<RelayPath> out;
    if (relay.empty()) return out;
    for (const auto& run : list_history_runs(db, {serial, "", runs_searched})) {
        // Paths judged by an upper limit or a window conduct; a lower limit only is an open path.
        for (const auto& x : db.query("SELECT label, relays FROM readings WHERE run_uuid = ? AND serial = ? "
                                      "AND mode <> 0 ORDER BY seq",
                                      {run.uuid, serial})) {
            RelayPath p{x[0].as_text(), x[1].as_text()};
            if (!closes(p.relays, relay)) continue;
            if (std::none_of(out.begin(), out.end(), [&](const RelayPath& o) { return o.label == p.label; }))
                out.push_back(std::move(p));
        }
        if (!out.empty()) break;
    }
    std::stable_sort(out.begin(), out.end(), [](const RelayPath& a, const RelayPath& b) {
        return a.relays.size() != b.relays.size() ? a.relays.size() < b.relays.size() : a.label < b.label;
    });
    return out;
}

RelayTrend relay_trend(HistoryDb& db, const std::string& serial, const std::string& relay,
                       const std::string& label, const DriftSettings& settings) {
    RelayTrend t;
    t.relay = relay;
    t.paths = relay_closed_paths(db, serial, relay);
    if (t.paths.empty()) return t;
    const auto chosen =
        std::find_if(t.paths.begin(), t.paths.end(), [&](const RelayPath& p) { return p.label == label; });
    t.series =
        history_path_series(db, serial, chosen == t.paths.end() ? t.paths.front().label : chosen->label);
    if (t.series.points.empty()) return t;
    t.assessment = assess_path(t.series.points, settings);
    const DbRows last =
        db.query("SELECT mode, low FROM readings WHERE run_uuid = ? AND serial = ? AND label = ? "
                 "ORDER BY seq DESC LIMIT 1",
                 {t.series.points.back().run, serial, t.series.label});
    if (!last.empty() && last[0][0].as_int() == 1) {
        t.window = true;
        t.low = last[0][1].as_double();
    }
    return t;
}
