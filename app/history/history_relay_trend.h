// One relay of a module over its runs: the closed paths that run through it, and the readings of
// one of them, for the History window.
#pragma once

#include <string>
#include <vector>

#include "history/history_drift.h"

class HistoryDb;

struct RelayPath {
    std::string label, relays; // the path and every relay it closes, as the readings name them
};
// The closed paths (read below an upper limit or inside a window) through `relay` ("BANK1 K7", as a run's
// readings name what they closed) in the module's newest run that judged any; most particular first (fewest
// other relays), then by label. Only the newest `runs_searched` runs are looked at, so a relay never tested
// costs little.
std::vector<RelayPath> relay_closed_paths(HistoryDb& db, const std::string& serial, const std::string& relay,
                                          int runs_searched = 5);

struct RelayTrend {
    std::string relay;
    std::vector<RelayPath> paths; // every closed path through the relay
    PathSeries series;            // the chosen path over the runs, oldest first
    PathAssessment assessment;    // its baseline and limit as the drift check sees them
    // A path through a resistor is judged inside a window: its lower limit, at the latest run.
    bool window = false;
    double low = 0;
};
// The trend of `label` when it is one of the relay's paths, else of its most particular path.
RelayTrend relay_trend(HistoryDb& db, const std::string& serial, const std::string& relay,
                       const std::string& label, const DriftSettings& settings);
