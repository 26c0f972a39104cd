// Never lose a run, never block one: a run the history database cannot take is kept in a local
// SQLite spool and sent later, once; its UUID makes a repeated send harmless.
#pragma once

#include <map>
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
    int sent = 0;    // runs now in the target (also ones a lost answer had already delivered)
    int waiting = 0; // runs still in the spool
    // Of those, the runs meant for another history: that history's text -> how many.
    std::map<std::string, int> elsewhere;
    std::string error; // why the rest could not be sent
};
// Sends the spooled runs meant for the target (and those a spool of an earlier version kept
// without saying where they were meant to go) and removes each from the spool once the target has
// it. A run meant for another history stays for a flush to that history.
FlushOutcome flush_spool(const HistoryTarget& target, const std::string& spool = spool_path());
