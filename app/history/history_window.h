// File > History...: a window with the runs of the module under test, newest first, and the
// readings over those runs of a relay the operator picks on the fault map, as a chart and as
// numbers. The database is read beside the window, which says "loading" meanwhile, so a slow
// floor server never holds up the operator.
#pragma once

#include <string>

#include "history/history_target.h"

enum HistoryWindowControl {
    HISTWIN_STATUS = 1,
    HISTWIN_RUNS,    // one item per run; the check mark is the module's baseline mark
    HISTWIN_REPORT,  // the trend report in the browser
    HISTWIN_RELAY,   // which relay and path the chart shows, or how to choose one
    HISTWIN_PATH,    // the relay's closed paths when there are several
    HISTWIN_CHART,   // reading, limit and baseline over the runs
    HISTWIN_NUMBERS, // the same as a table, newest first
    HISTWIN_CLOSE,
    HISTWIN_TIMER, // takes the answer of the database when it is there
};

// Shows the window for module `serial` in `target` and starts reading its runs; `relay` ("" = none
// yet) as a fault map cell names it. An open window keeps its relay when `relay` is empty.
void history_window_open(const HistoryTarget& target, const std::string& serial, const std::string& relay);
// The window's panel, 0 when none is loaded.
int history_window_panel();
// Waits for the database's answer being read, if any, and shows it; false when no window is open.
bool history_window_settle();
