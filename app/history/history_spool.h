// Never lose a run, never block one: a run the history database cannot take is kept in a local
// SQLite spool and sent later, once; its UUID makes a repeated send harmless.
#pragma once

#include <string>

#include "history/history_run.h"
#include "history/history_target.h"

struct RecordOutcome {
    bool recorded = false; // in the target database
    bool spooled = false;  // kept in the spool for a later send
    std::string message;   // what went wrong, for the operator; "" when recorded
};
// Writes the run to the target, else to the spool. Never throws.
RecordOutcome record_or_spool(const HistoryTarget& target, const HistoryRun& run,
                              const std::string& spool = spool_path());

struct FlushOutcome {
    int sent = 0;      // runs now in the target (also ones a lost answer had already delivered)
    int waiting = 0;   // runs still in the spool
    std::string error; // why the rest could not be sent
};
// Sends every spooled run to the target and removes it from the spool once the target has it.
FlushOutcome flush_spool(const HistoryTarget& target, const std::string& spool = spool_path());
