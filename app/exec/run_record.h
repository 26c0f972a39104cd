// The record of the last run that the reports are written from: the header the log shows, every
// checked step with its result, time and fault lines, and how the run ended.
#pragma once

#include <string>
#include <vector>

// Stopped: STOP reached the step while it ran, so whatever it returned it did not test all it was
// meant to.
enum class StepOutcome { Passed, Failed, Errored, NotRun, Stopped };
// "passed", "failed", "errored", "not run", "stopped"
const char* step_outcome_name(StepOutcome outcome);

// Counts of steps by outcome.
struct StepCounts {
    int passed = 0, failed = 0, errored = 0, not_run = 0, stopped = 0;
    void add(StepOutcome outcome);
};

struct StepRecord {
    std::string name;     // as shown in the test list
    std::string function; // the step function the line names
    int pass = 1;         // pass of a looped run, from 1
    StepOutcome outcome = StepOutcome::NotRun;
    int result = 0; // the step function's return value (NotRun: 0)
    double seconds = 0;
    std::vector<std::string> faults; // each failed verdict: step text, FAIL line and limits
};

// The steps of a long loop past the record's cap, folded per test: the record keeps the latest
// steps in full and these counts of the earlier ones, so its memory stays bounded however long
// the loop runs.
struct FoldedSteps {
    std::string name, function;
    int first_pass = 0, last_pass = 0;
    StepCounts counts;
    double seconds = 0;
    long fault_lines = 0;
};

// One verdict as ReturnSwitchResult judged it (the relay tests keep the reading that decided a
// relay's class from it).
struct VerdictRecord {
    bool valid = false;
    short mode = 0;
    double measured = 0, low = 0, high = 0;
    bool passed = false;
    std::string description;
};

struct RunRecord {
    bool started = false;
    std::string release; // program and revision (RELEASE)
    std::string date, start, finish;
    bool virtual_bench = false;
    std::string dmm, dmm_resource;
    std::string module, module_resource;
    std::vector<std::string> limits; // the parameter settings summary of the log, one line each
    std::vector<StepRecord> steps;
    std::vector<FoldedSteps> folded; // the earliest steps of a long loop, one entry per test
    int passes = 0;
    long verdicts_passed = 0, verdicts_failed = 0;
    bool stopped = false; // STOP (or Ctrl-C, TERM in batch mode) ended the run early
    double elapsed = 0;   // seconds
};

extern RunRecord LastRunRecord;
extern VerdictRecord LastVerdict;

// Called by the run control.
void run_record_begin();
void run_record_step_begin(const std::string& name, const std::string& function, int pass);
// interrupted: STOP reached the step while it ran.
void run_record_step_end(int result, bool interrupted = false);
// Checked entries the last pass did not reach (STOP, Stop on FAIL or ERROR).
void run_record_not_run(const std::string& name, const std::string& function, int pass);
void run_record_end(bool stopped, double elapsed);
// Called by ReturnSwitchResult for every verdict; failed ones become fault lines of the step.
void run_record_verdict(short mode, double measured, double low, double high, bool passed,
                        const std::string& description, const std::string& limits);

// Counts of the recorded steps by outcome, the folded ones included.
StepCounts count_steps(const RunRecord& run);
