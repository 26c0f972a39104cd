// Runs made up for the history's tests and benchmarks: a module with contact paths whose
// readings the caller chooses, a few isolation paths and relay closures.
#pragma once

#include <string>

#include "history/history_run.h"

struct SampleRunShape {
    std::string serial = "SN1001";
    std::string model = "KM-398-1-x8";
    std::string station = "bench-1";
    int contact_paths = 16;    // closed paths with an upper limit
    int isolation_paths = 4;   // open paths with a lower limit
    double contact_ohms = 0.5; // reading of every contact path ...
    double rise_on_first = 0;  // ... plus this on path 1
    double limit = 2.0;
    double started_at = 1.8e9;
};
HistoryRun sample_run(const SampleRunShape& shape);
// The label of contact path i (from 0) of a sample run.
std::string sample_contact_label(int i);
