// The record of the last run that the reports are written from: the header the log shows, every
// checked step with its result, time and fault lines, and how the run ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exec/fault_map.h"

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

// A relay of the module under test, as the relay grid and the fault map place it. Row 0 holds
// the isolation relays (column = the Y line; a second isolation relay of the line, on the second
// bus or the KM-992's relay2, at MAX_Y + the line). A Tributary channel closes a chain of relays
// (its K numbers are in the module's relay-name table): one entry, bank = sub-unit, row 1,
// column = channel, k = 0.
enum class RelayRole : std::uint8_t { Crosspoint, Isolation, Channel, Chain };
const char* relay_role_name(RelayRole role); // "crosspoint", "isolation", "channel", "chain"
struct RelayId {
    RelayRole role = RelayRole::Crosspoint;
    std::int16_t sub = 0;    // driver sub-unit it is commanded through
    std::int16_t bank = 0;   // daughter card, bank or sub-unit (the grid's plane)
    std::int16_t row = 0;    // Y line; 0 for isolation relays; 1 for channels
    std::int16_t column = 0; // X line within the bank, channel, or isolation entry
    std::int32_t k = 0;      // K number; 0 where the module numbers none
};
// One relay, one key: its place.
std::uint64_t relay_key(const RelayId& r);
bool operator==(const RelayId& a, const RelayId& b);
// "DC2 K35", "BANK1 K7", "K12", "sub-unit 3 channel 1", or the place when there is no K number.
std::string relay_id_text(const RelayId& r, const std::string& bank_word);

// What the path had to be when the reading was judged: closed (below the upper limit), open
// (above the lower limit), or through a resistor (inside the window).
enum class PathExpect : std::uint8_t { Closed, Open, Window };
const char* path_expect_name(PathExpect e); // "closed", "open", "window"

// Every judged reading of the run, with the relays commanded closed when it was taken.
struct JudgedReading {
    std::uint32_t step = 0; // the run's step it belongs to, counted from 0 (see step_of)
    PathExpect expect = PathExpect::Closed;
    bool passed = false;
    short mode = 0; // verdict mode as ReturnSwitchResult took it
    double reading = 0, low = 0, high = 0;
    std::int16_t addressed_sub = 0; // sub-unit addressed last (a multiplexer's DMM follows it)
    std::string label;              // the step text the results window shows
    std::uint32_t relays_first = 0; // in RunRecord::closed_relays
    std::uint32_t relays_count = 0;
    // Limits the step set from one of its own readings (the idle state a welded contact left
    // conducting): 1 + that reading's index; 0 = limits of their own.
    std::uint32_t baseline = 0;
};

// The per-relay classification of the diagnosis over the whole run.
enum class DiagClass : std::uint8_t { Unverified, Functional, Faulty, Suspect, Drifting };
const char* diag_class_name(DiagClass c); // "unverified", "functional", "faulty", "suspect", "drifting"
struct RelayDiagnosis {
    RelayId relay;
    DiagClass cls = DiagClass::Unverified;
    RelayClass fault = RelayClass::Untested; // faulty and suspect: stuck open, stuck closed, high contact
    int group = 0;                           // suspects that explain the same verdicts share a group
    std::vector<std::uint32_t> evidence;     // the judged readings that decided it
};

struct RunRecord {
    bool started = false;
    std::string release;                 // program and revision (RELEASE)
    std::string date, start, finish;     // as the log writes them (month-day-year, 24-hour time)
    std::string started_at, finished_at; // ISO 8601 with the zone: "2026-12-13T10:50:59+01:00"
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

    // Judged readings and, per reading, the relays commanded closed (one pool, in order). A
    // looped run keeps the first kMaxJudgedReadings and counts the rest.
    std::vector<JudgedReading> readings;
    std::vector<RelayId> closed_relays;
    long readings_dropped = 0;
    std::size_t steps_begun = 0; // steps recorded, the folded ones included
    // Filled at run end by the diagnosis (observers registered before the reports).
    bool diagnosed = false;
    std::vector<RelayDiagnosis> diagnosis;
};
inline constexpr std::size_t kMaxJudgedReadings = 100000;

// The calendar time now (the run-time's clock) in ISO 8601, with the zone's offset.
std::string iso8601_now();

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
// The step's further verdicts are judged against the reading just taken (their limits were set
// from it), until the step ends or sets limits of its own again.
void run_record_limits_from_last_reading();
void run_record_limits_own();

// The relays commanded closed right now and the sub-unit addressed last; installed at start-up by
// the switch model, which keeps track of what the program commands. Without one, readings carry
// no relays.
using CommandedRelaysSource = void (*)(std::vector<RelayId>* closed, int* addressed_sub);
struct CommandedRelaysRegistration {
    explicit CommandedRelaysRegistration(CommandedRelaysSource source);
};

// Observers of the record (diagnosis, history, reports): registered at start-up, called in
// `order` (lower first) after each step and at the end of the run. step_end gets the index of the
// step just ended; run_end may add to the record (classification, warnings) for later observers.
struct RunObserver {
    const char* name = "";
    int order = 0;
    void (*step_end)(const RunRecord& run, std::size_t step) = nullptr;
    void (*run_end)(RunRecord& run) = nullptr;
};
inline constexpr int kObserveDiagnosis = 100, kObserveHistory = 200, kObserveReports = 300;
struct RunObserverRegistration {
    explicit RunObserverRegistration(const RunObserver& observer);
};

// The judged readings of a record and the relays closed for one of them.
struct ClosedRelays {
    const RelayId* first;
    const RelayId* last;
    const RelayId* begin() const { return first; }
    const RelayId* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
};
ClosedRelays closed_relays_of(const RunRecord& run, const JudgedReading& reading);
// The step a reading was taken in; nullptr once a long loop folded it.
const StepRecord* step_of(const RunRecord& run, const JudgedReading& reading);

// Counts of the recorded steps by outcome, the folded ones included.
StepCounts count_steps(const RunRecord& run);
