/*
 * Moves HistoryRun values in and out of the history tables and answers the listing, baseline and
 * per-path queries. A run is written in one transaction: first its runs row, whose UUID key alone
 * decides whether anything else is written, then its modules, steps, readings and relay results,
 * each keyed by the run UUID and a position or name. Readings and relay results store a module by
 * its serial, not its index, and loading maps each serial back to an index among the already
 * loaded modules. Deleting removes child rows explicitly before the run row.
 */
#include "history/history_store.h"

#include <ctime>
#include <map>

#include "history/history_db.h"

namespace {

// For example, tv_sec 100 and tv_nsec 500000000 give 100.5.
double now_epoch() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// An index outside the modules gives an empty serial rather than throwing.
std::string serial_of(const HistoryRun& run, int module) {
    return module >= 0 && module < static_cast<int>(run.modules.size()) ? run.modules[module].serial : "";
}

// Returns the first module with that serial. A serial matching no module maps to 0.
int index_of(const HistoryRun& run, const std::string& serial) {
    for (std::size_t i = 0; i < run.modules.size(); ++i)
        if (run.modules[i].serial == serial) return static_cast<int>(i);
    return 0;
}

} // namespace

// Returns false, writing nothing, when a run with this UUID is already stored. Any throw leaves
// the transaction uncommitted.
bool record_history_run(HistoryDb& db, const HistoryRun& run) {
    DbTransaction tx(db);
    // The key decides: a second send of the same run changes nothing. Under PostgreSQL a
    // concurrent send of the same UUID waits here for the first one's commit.
    const long long inserted = db.exec(
        "INSERT INTO runs (uuid, station, program, started_at, finished_at, started, finished, "
        "virtual_bench, "
        "dmm_kind, dmm_resource, dmm_identity, limits, outcome, stopped, verdicts_passed, verdicts_failed, "
        "recorded_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uuid) DO "
        "NOTHING",
        {run.uuid, run.station, run.program, run.started_at, run.finished_at, iso_time(run.started_at),
         iso_time(run.finished_at), run.virtual_bench ? 1 : 0, run.dmm_kind, run.dmm_resource,
         run.dmm_identity, run.limits, run.outcome, run.stopped ? 1 : 0, run.verdicts_passed,
         run.verdicts_failed, now_epoch()});
    if (inserted == 0) return false; // the transaction rolls back; nothing else was written

    // One row buffer is refilled for each child table. insert_rows is called even when the buffer
    // is empty.
    DbRows rows;
    for (std::size_t i = 0; i < run.modules.size(); ++i) {
        const auto& m = run.modules[i];
        // idx keeps the vector position, so loading with ORDER BY idx restores module order and
        // the indexes readings refer to.
        rows.push_back({run.uuid, static_cast<long long>(i), m.model, m.serial, m.revision, m.resource,
                        m.sizes, m.daughter_cards});
    }
    db.insert_rows("run_modules",
                   {"run_uuid", "idx", "model", "serial", "revision", "resource", "sizes", "daughter_cards"},
                   rows);
    rows.clear();
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
        const auto& s = run.steps[i];
        // seq is the step's position. Readings point at it through step_seq.
        rows.push_back({run.uuid, static_cast<long long>(i), s.name, s.function, s.pass, s.outcome, s.result,
                        s.seconds});
    }
    db.insert_rows("run_steps",
                   {"run_uuid", "seq", "name", "function", "pass", "outcome", "result", "seconds"}, rows);
    rows.clear();
    rows.reserve(run.readings.size());
    for (std::size_t i = 0; i < run.readings.size(); ++i) {
        const auto& r = run.readings[i];
        // The module index is stored as the module's serial. For example, a reading of module 1
        // whose serial is "A7" is stored with serial "A7".
        rows.push_back({run.uuid, static_cast<long long>(i), serial_of(run, r.module), r.step, r.label,
                        r.relays, r.expect, r.mode, r.reading, r.low, r.high, r.passed ? 1 : 0});
    }
    db.insert_rows("readings",
                   {"run_uuid", "seq", "serial", "step_seq", "label", "relays", "expect", "mode", "reading",
                    "low", "high", "passed"},
                   rows);
    rows.clear();
    // relay_results has no seq column. Its key is run, serial and relay, and loading returns rows
    // sorted by serial and relay rather than in their recorded order.
    for (const auto& r : run.relays)
        rows.push_back({run.uuid, serial_of(run, r.module), r.relay, r.cls, r.closures});
    db.insert_rows("relay_results", {"run_uuid", "serial", "relay", "class", "closures"}, rows);
    tx.commit();
    return true;
}

// Fills a local run and moves it into *run only at the end, so *run is left untouched when the
// UUID is not found.
bool load_history_run(HistoryDb& db, const std::string& uuid, HistoryRun* run) {
    const DbRows head =
        db.query("SELECT station, program, started_at, finished_at, virtual_bench, dmm_kind, dmm_resource, "
                 "dmm_identity, "
                 "limits, outcome, stopped, verdicts_passed, verdicts_failed FROM runs WHERE uuid = ?",
                 {uuid});
    if (head.empty()) return false;
    HistoryRun r;
    const DbRow& h = head[0];
    r.uuid = uuid;
    r.station = h[0].as_text();
    r.program = h[1].as_text();
    r.started_at = h[2].as_double();
    r.finished_at = h[3].as_double();
    r.virtual_bench = h[4].as_int() != 0;
    r.dmm_kind = h[5].as_text();
    r.dmm_resource = h[6].as_text();
    r.dmm_identity = h[7].as_text();
    r.limits = h[8].as_text();
    r.outcome = h[9].as_text();
    r.stopped = h[10].as_int() != 0;
    r.verdicts_passed = h[11].as_int();
    r.verdicts_failed = h[12].as_int();
    // Modules must be loaded before readings and relays, because index_of searches r.modules.
    for (const auto& m :
         db.query("SELECT model, serial, revision, resource, sizes, daughter_cards FROM run_modules "
                  "WHERE run_uuid = ? ORDER BY idx",
                  {uuid}))
        r.modules.push_back(
            {m[0].as_text(), m[1].as_text(), m[2].as_text(), m[3].as_text(), m[4].as_text(), m[5].as_text()});
    for (const auto& s : db.query("SELECT name, function, pass, outcome, result, seconds FROM run_steps "
                                  "WHERE run_uuid = ? ORDER BY seq",
                                  {uuid}))
        r.steps.push_back({s[0].as_text(), s[1].as_text(), static_cast<int>(s[2].as_int()), s[3].as_text(),
                           static_cast<int>(s[4].as_int()), s[5].as_double()});
    // The module index is recomputed from the serial. For two modules that share a serial, both
    // map to the first.
    for (const auto& x :
         db.query("SELECT serial, step_seq, label, relays, expect, mode, reading, low, high, passed "
                  "FROM readings WHERE run_uuid = ? ORDER BY seq",
                  {uuid}))
        r.readings.push_back({index_of(r, x[0].as_text()), static_cast<int>(x[1].as_int()), x[2].as_text(),
                              x[3].as_text(), x[4].as_text(), static_cast<int>(x[5].as_int()),
                              x[6].as_double(), x[7].as_double(), x[8].as_double(), x[9].as_int() != 0});
    for (const auto& x :
         db.query("SELECT serial, relay, class, closures FROM relay_results WHERE run_uuid = ? "
                  "ORDER BY serial, relay",
                  {uuid}))
        r.relays.push_back({index_of(r, x[0].as_text()), x[1].as_text(), x[2].as_text(), x[3].as_int()});
    *run = std::move(r);
    return true;
}

// Oldest first. The UUID breaks ties in start time so the order is stable.
std::vector<std::string> history_run_uuids(HistoryDb& db) {
    std::vector<std::string> out;
    for (const auto& row : db.query("SELECT uuid FROM runs ORDER BY started_at, uuid"))
        out.push_back(row[0].as_text());
    return out;
}

// Child rows go first, then the runs row. baseline_marks is included, so deleting a run also drops
// its baseline marks.
void delete_history_run(HistoryDb& db, const std::string& uuid) {
    DbTransaction tx(db);
    // Children first: the key cascade is not switched on in every SQLite connection.
    for (const char* table : {"readings", "run_steps", "run_modules", "relay_results", "baseline_marks"})
        db.exec(std::string("DELETE FROM ") + table + " WHERE run_uuid = ?", {uuid});
    db.exec("DELETE FROM runs WHERE uuid = ?", {uuid});
    tx.commit();
}

std::vector<RunSummary> list_history_runs(HistoryDb& db, const RunFilter& filter) {
    // The LEFT JOIN on idx 0 gives one row per run, carrying only its first module's model and
    // serial.
    std::string sql =
        "SELECT r.uuid, r.station, r.program, r.started_at, r.outcome, r.virtual_bench, m.model, m.serial, "
        "r.verdicts_passed, r.verdicts_failed, "
        "(SELECT COUNT(*) FROM baseline_marks b WHERE b.run_uuid = r.uuid) "
        "FROM runs r LEFT JOIN run_modules m ON m.run_uuid = r.uuid AND m.idx = 0 WHERE 1 = 1";
    std::vector<DbValue> params;
    if (!filter.serial.empty()) {
        // The module's runs as one set: a correlated EXISTS would walk all of the module's rows for each run.
        sql += " AND r.uuid IN (SELECT s.run_uuid FROM run_modules s WHERE s.serial = ?)";
        params.emplace_back(filter.serial);
    }
    if (!filter.station.empty()) {
        sql += " AND r.station = ?";
        params.emplace_back(filter.station);
    }
    sql += " ORDER BY r.started_at DESC, r.uuid";
    // A limit of 0 or less means no limit. The number goes into the SQL text, not a bound
    // parameter.
    if (filter.limit > 0) sql += " LIMIT " + std::to_string(filter.limit);
    std::vector<RunSummary> out;
    for (const auto& x : db.query(sql, params)) {
        RunSummary s;
        s.uuid = x[0].as_text();
        s.station = x[1].as_text();
        s.program = x[2].as_text();
        s.started_at = x[3].as_double();
        s.started = iso_time(s.started_at);
        s.outcome = x[4].as_text();
        s.virtual_bench = x[5].as_int() != 0;
        s.model = x[6].as_text();
        s.serial = x[7].as_text();
        s.verdicts_passed = x[8].as_int();
        s.verdicts_failed = x[9].as_int();
        // True when any module of the run has a mark.
        s.baseline = x[10].as_int() > 0;
        out.push_back(std::move(s));
    }
    return out;
}

// An empty serial marks every module of the run. Returns false when the run is unknown, has no
// modules, or has no module with that serial; the early return leaves the transaction uncommitted.
bool mark_history_baseline(HistoryDb& db, const std::string& uuid, const std::string& serial) {
    DbTransaction tx(db);
    std::string sql = "SELECT serial FROM run_modules WHERE run_uuid = ?";
    std::vector<DbValue> params{uuid};
    if (!serial.empty()) {
        sql += " AND serial = ?";
        params.emplace_back(serial);
    }
    const DbRows modules = db.query(sql, params);
    if (modules.empty()) return false;
    // Marking again keeps the first marked_at, because a conflict does nothing.
    for (const auto& m : modules)
        db.exec("INSERT INTO baseline_marks (serial, run_uuid, marked_at) VALUES (?, ?, ?) "
                "ON CONFLICT (serial, run_uuid) DO NOTHING",
                {m[0].as_text(), uuid, now_epoch()});
    tx.commit();
    return true;
}

// Collects one path's readings for one module across runs, oldest run first, one point per run.
PathSeries history_path_series(HistoryDb& db, const std::string& serial, const std::string& label) {
    PathSeries series;
    series.label = label;
    const DbRows rows = db.query(
        "SELECT x.run_uuid, r.started_at, x.reading, x.high, x.passed, x.relays, "
        "(SELECT COUNT(*) FROM baseline_marks b WHERE b.run_uuid = x.run_uuid AND b.serial = x.serial) "
        "FROM readings x JOIN runs r ON r.uuid = x.run_uuid WHERE x.serial = ? AND x.label = ? "
        "ORDER BY r.started_at, x.run_uuid, x.seq",
        {serial, label});
    for (const auto& x : rows) {
        PathPoint p{x[0].as_text(),   x[1].as_double(),   x[2].as_double(),
                    x[3].as_double(), x[4].as_int() != 0, x[6].as_int() > 0};
        // Overwritten on each row, so the series ends up with the relays of the last reading.
        series.relays = x[5].as_text();
        // A looped run judges a path once per pass: its last reading stands for the run.
        if (!series.points.empty() && series.points.back().run == p.run) {
            series.points.back() = std::move(p);
        } else {
            series.points.push_back(std::move(p));
        }
    }
    return series;
}
