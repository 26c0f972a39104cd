// A run as the history keeps it: what the run record holds, flattened into plain data so that the
// store, the spool and the tests need nothing of the executive.
#pragma once

#include <string>
#include <vector>

struct HistoryModule {
    std::string model, serial, revision, resource;
    std::string sizes;          // "X 8, Y 4, banks 2"
    std::string daughter_cards; // the KORA module's daughter cards, "" for others
};

struct HistoryStep {
    std::string name, function;
    int pass = 1;
    std::string outcome; // "passed", "failed", "errored", "not run"
    int result = 0;
    double seconds = 0;
};

struct HistoryReading {
    int module = 0;     // index into HistoryRun::modules
    int step = 0;       // index into HistoryRun::steps
    std::string label;  // the step text that names the path
    std::string relays; // the relays commanded closed, "K1 K17"
    std::string expect; // "closed", "open" or "window"
    int mode = 0;       // verdict mode: 0 lower limit, 1 window, 2 upper limit
    double reading = 0, low = 0, high = 0;
    bool passed = false;
};

struct HistoryRelay {
    int module = 0;
    std::string relay;      // "DC1 K35", as the fault summary names it
    std::string cls;        // its classification
    long long closures = 0; // closures the program commanded in this run
};

struct HistoryRun {
    std::string uuid;
    std::string station, program;
    double started_at = 0, finished_at = 0; // seconds since the epoch
    bool virtual_bench = false;
    std::string dmm_kind, dmm_resource, dmm_identity;
    std::string limits;  // the parameter settings summary, one line each
    std::string outcome; // "passed", "failed", "errored", "stopped"
    bool stopped = false;
    long long verdicts_passed = 0, verdicts_failed = 0;
    std::vector<HistoryModule> modules;
    std::vector<HistoryStep> steps;
    std::vector<HistoryReading> readings;
    std::vector<HistoryRelay> relays;
};

// A fresh random UUID (version 4), the run's key in every database it reaches.
std::string new_run_uuid();
// "2026-12-13T12:52:21Z"
std::string iso_time(double epoch_seconds);
