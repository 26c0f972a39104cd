// Baselines and drift: a closed path whose reading creeps towards its contact limit, run after
// run, is warned about while it still passes. Drift never changes a verdict.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/history_store.h"

struct DriftSettings {
    // The rise over the baseline that counts as drift, as a fraction of the margin between the
    // baseline and the path's contact limit ...
    double margin_fraction = 0.25;
    // ... or, when above 0, in ohms.
    double ohms = 0;
    int baseline_runs = 3; // passing runs whose median is the baseline
    int trend_runs = 5;    // recent runs the projection follows
};

struct PathAssessment {
    bool has_baseline = false;
    double baseline = 0, now = 0, limit = 0, threshold = 0;
    bool drifting = false;
    int runs_left = -1; // runs until the limit at the recent trend; -1: not rising
};

// The last point of the series is the run being judged. The baseline is the reading of the latest
// run the operator marked, else the median of the first passing runs.
PathAssessment assess_path(const std::vector<PathPoint>& points, const DriftSettings& settings);

struct DriftWarning {
    std::string serial, label, relays;
    PathAssessment a;
};

// What the drift check of a module reads from the database, kept between checks: the readings of
// a recorded run never change, so a later check reads only the module's list of runs (with its
// baseline marks) and the readings of runs recorded since. Read ahead while a run is under way,
// the check at its end is then one small query and a comparison in memory.
struct DriftReadAhead {
    // A run's last reading of a path.
    struct Reading {
        double reading = 0, limit = 0;
        bool passed = false;
        bool taken = false; // false: the run did not judge the path
    };
    struct RunRef {
        std::string uuid;
        double at = 0;
        bool baseline_mark = false;
    };
    struct Module {
        std::vector<RunRef> picked; // the runs a check needs, oldest first, as last read
        // Per run UUID, its closed paths' readings by index into `paths`.
        std::unordered_map<std::string, std::vector<Reading>> readings;
        std::unordered_map<std::string, int> path_of; // label -> index into paths
        struct Path {
            std::string label, relays;
        };
        std::vector<Path> paths;
    };
    std::map<std::string, Module> modules; // by serial
};

// Brings the module's part of `ahead` up to what a check needs now. Throws HistoryError.
void read_drift_ahead(HistoryDb& db, const std::string& serial, const DriftSettings& settings,
                      DriftReadAhead* ahead);

// Every drifting closed path of `run`, judged against the module's earlier runs in the database
// (the run itself need not be recorded yet). With `ahead`, only what changed since it was read
// is read again.
std::vector<DriftWarning> find_run_drift(HistoryDb& db, const HistoryRun& run, const DriftSettings& settings,
                                         DriftReadAhead* ahead = nullptr);
// Every drifting path of a module, judged at its latest recorded run.
std::vector<DriftWarning> find_module_drift(HistoryDb& db, const std::string& serial,
                                            const DriftSettings& settings);

// Reads "0.25" (a fraction of the margin) or "0.5ohm" (ohms); false for anything else.
bool parse_drift_threshold(const std::string& text, DriftSettings* settings);

// "RELAY DRIFT WARNINGS" block for the results window and the log; "" without warnings.
std::string drift_warning_text(const std::vector<DriftWarning>& warnings);
