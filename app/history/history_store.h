// The history store: runs written once each, read back by module, station and path.
#pragma once

#include <string>
#include <vector>

#include "history/history_run.h"

class HistoryDb;

// Writes the run in one transaction. A run whose UUID is already there is left as it is (a
// retried send): returns false then, true when it was written.
bool record_history_run(HistoryDb& db, const HistoryRun& run);
// The whole run back; false when no run has that UUID.
bool load_history_run(HistoryDb& db, const std::string& uuid, HistoryRun* run);
std::vector<std::string> history_run_uuids(HistoryDb& db);
void delete_history_run(HistoryDb& db, const std::string& uuid);

struct RunSummary {
    std::string uuid, station, program, started, outcome;
    double started_at = 0;
    bool virtual_bench = false;
    std::string model, serial; // the first module of the run
    long long verdicts_passed = 0, verdicts_failed = 0;
    bool baseline = false; // the operator marked it as the module's baseline
};
struct RunFilter {
    std::string serial, station;
    int limit = 0; // newest first; 0 = all
};
std::vector<RunSummary> list_history_runs(HistoryDb& db, const RunFilter& filter);

// The operator marks a run as the module's new baseline (after a repair). False when the run is
// unknown or has no module of that serial ("" = every module of the run).
bool mark_history_baseline(HistoryDb& db, const std::string& uuid, const std::string& serial);

// One judged path of one module over its runs, oldest first: the last reading of the path in each run.
struct PathPoint {
    std::string run;
    double at = 0;
    double reading = 0, limit = 0;
    bool passed = false;
    bool baseline_mark = false; // the operator marked this run as the baseline
};
struct PathSeries {
    std::string label, relays;
    std::vector<PathPoint> points;
};
PathSeries history_path_series(HistoryDb& db, const std::string& serial, const std::string& label);
