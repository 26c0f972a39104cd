/*
 * Holds the history schema as an append-only list of migrations and brings a database up to date
 * with it. prepare_history_schema reads the stored version from schema_version, refuses a newer
 * one, runs each missing migration statement by statement, then rewrites the stored version. All
 * of it happens inside one write transaction with the schema lock taken first, so two processes
 * starting together migrate one after the other and the second finds nothing left to do.
 */
#include "history/history_schema.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "history/history_db.h"

namespace {

// Migration i brings version i to version i + 1; a new version only ever appends a migration.
// SQL that both databases take: TEXT, BIGINT, DOUBLE PRECISION, no auto-increment keys (a run is
// keyed by its UUID, so a retried send cannot make a second copy).
constexpr std::array<std::string_view, 1> kMigrations = {
    R"SQL(
CREATE TABLE runs (
  uuid TEXT PRIMARY KEY,
  station TEXT NOT NULL,
  program TEXT NOT NULL,
  started_at DOUBLE PRECISION NOT NULL,
  finished_at DOUBLE PRECISION NOT NULL,
  started TEXT NOT NULL,
  finished TEXT NOT NULL,
  virtual_bench BIGINT NOT NULL,
  dmm_kind TEXT NOT NULL,
  dmm_resource TEXT NOT NULL,
  dmm_identity TEXT NOT NULL,
  limits TEXT NOT NULL,
  outcome TEXT NOT NULL,
  stopped BIGINT NOT NULL,
  verdicts_passed BIGINT NOT NULL,
  verdicts_failed BIGINT NOT NULL,
  recorded_at DOUBLE PRECISION NOT NULL
);
CREATE INDEX runs_station ON runs (station, started_at);
CREATE TABLE run_modules (
  run_uuid TEXT NOT NULL REFERENCES runs (uuid) ON DELETE CASCADE,
  idx BIGINT NOT NULL,
  model TEXT NOT NULL,
  serial TEXT NOT NULL,
  revision TEXT NOT NULL,
  resource TEXT NOT NULL,
  sizes TEXT NOT NULL,
  daughter_cards TEXT NOT NULL,
  PRIMARY KEY (run_uuid, idx)
);
CREATE INDEX run_modules_serial ON run_modules (serial);
CREATE TABLE run_steps (
  run_uuid TEXT NOT NULL REFERENCES runs (uuid) ON DELETE CASCADE,
  seq BIGINT NOT NULL,
  name TEXT NOT NULL,
  function TEXT NOT NULL,
  pass BIGINT NOT NULL,
  outcome TEXT NOT NULL,
  result BIGINT NOT NULL,
  seconds DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (run_uuid, seq)
);
CREATE TABLE readings (
  run_uuid TEXT NOT NULL REFERENCES runs (uuid) ON DELETE CASCADE,
  seq BIGINT NOT NULL,
  serial TEXT NOT NULL,
  step_seq BIGINT NOT NULL,
  label TEXT NOT NULL,
  relays TEXT NOT NULL,
  expect TEXT NOT NULL,
  mode BIGINT NOT NULL,
  reading DOUBLE PRECISION NOT NULL,
  low DOUBLE PRECISION NOT NULL,
  high DOUBLE PRECISION NOT NULL,
  passed BIGINT NOT NULL,
  PRIMARY KEY (run_uuid, seq)
);
CREATE INDEX readings_path ON readings (serial, label);
CREATE TABLE relay_results (
  run_uuid TEXT NOT NULL REFERENCES runs (uuid) ON DELETE CASCADE,
  serial TEXT NOT NULL,
  relay TEXT NOT NULL,
  class TEXT NOT NULL,
  closures BIGINT NOT NULL,
  PRIMARY KEY (run_uuid, serial, relay)
);
CREATE INDEX relay_results_serial ON relay_results (serial, relay);
CREATE TABLE baseline_marks (
  serial TEXT NOT NULL,
  run_uuid TEXT NOT NULL REFERENCES runs (uuid) ON DELETE CASCADE,
  marked_at DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (serial, run_uuid)
);
)SQL",
};

// Splits a migration into statements (the SQL above has no ';' inside a statement).
template <typename F> void for_each_statement(std::string_view sql, F f) {
    while (!sql.empty()) {
        // Text after the last ';' ends at npos, so it is still handed on as one more statement
        // when it is not blank.
        const auto end = sql.find(';');
        std::string_view stmt = sql.substr(0, end);
        // Only newlines and spaces are stripped. This lets the trailing "\n" after the last ';'
        // come out empty and be skipped, not executed.
        while (!stmt.empty() && (stmt.front() == '\n' || stmt.front() == ' '))
            stmt.remove_prefix(1);
        if (!stmt.empty()) f(stmt);
        if (end == std::string_view::npos) break;
        sql.remove_prefix(end + 1);
    }
}

} // namespace

int history_schema_version() {
    // The version is the count of migrations, so with one migration this program writes version 1,
    // and a fresh database at 0 runs all of them.
    return static_cast<int>(kMigrations.size());
}

int stored_schema_version(HistoryDb& db) {
    // Creating the table first lets the query below work on a database that has never been
    // prepared.
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    const DbRows rows = db.query("SELECT MAX(version) FROM schema_version");
    // MAX over an empty table gives one row holding NULL, which reads as version 0.
    return rows.empty() || rows[0].empty() || rows[0][0].is_null() ? 0
                                                                   : static_cast<int>(rows[0][0].as_int());
}

void prepare_history_schema(HistoryDb& db) {
    // The lock is taken inside the transaction so it lasts until the commit. A throw below leaves
    // the transaction uncommitted.
    DbTransaction tx(db);
    db.lock_schema();
    const int stored = stored_schema_version(db);
    const int mine = history_schema_version();
    // Checked before any migration runs, so a newer database is left as it was.
    if (stored > mine)
        throw HistoryError(
            fmt::format("the history database has schema version {}, newer than this program's "
                        "version {}; this program writes nothing there (update qv-rlx)",
                        stored, mine));
    // For example, stored 0 and mine 1 runs only kMigrations[0]. When stored equals mine the loop
    // runs nothing.
    for (int v = stored; v < mine; ++v)
        for_each_statement(kMigrations[v], [&](std::string_view stmt) { db.exec(stmt); });
    // Delete-then-insert keeps exactly one row. An up-to-date database gets no write here.
    if (stored < mine) {
        db.exec("DELETE FROM schema_version");
        db.exec("INSERT INTO schema_version (version) VALUES (?)", {mine});
    }
    tx.commit();
}
