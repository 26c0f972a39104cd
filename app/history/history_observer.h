// The history as an observer of the run record: before the reports, each run's closed paths are
// judged against the module's earlier runs (drift warnings into the record, the results window and
// the log); after them, the run is recorded, or spooled when the database cannot take it.
#pragma once

#include <string>

#include "history/history_drift.h"

struct RunRecord;

// The drift warnings of the last run (empty when the history is off or could not be read).
const std::vector<DriftWarning>& last_run_drift();

// The run as the history keeps it (the module from its identification, the relays with their
// classification and closures).
HistoryRun history_run_of(const RunRecord& run);
