/*
 * Keeps the global LastRunRecord of the run in progress for the reports. run_record_begin replaces
 * it with one built from the panel, each step is bracketed by run_record_step_begin and
 * run_record_step_end or written by run_record_not_run, and verdicts arriving in between add
 * counts, fault lines and judged readings. Past kMaxSteps kept steps the oldest are folded into
 * per-test tallies, so a reading's step index counts every step ever begun and is mapped back
 * through step_of. Readings share one closed_relays buffer, each holding a first/count slice of
 * it, and observers registered by order are called at each step end and at run end.
 */
#include "exec/run_record.h"

#include <algorithm>
#include <ctime>
#include <sstream>

#include <fmt/format.h>

#include "qvclock/clock.h"

#include "exec/log_file.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "ui/ui.h"

// Set by every verdict, inside a run or not; run_record_begin clears it.
RunRecord LastRunRecord;
VerdictRecord LastVerdict;

namespace {

// Returns empty text without touching the panel when UI_Handle is not positive.
std::string panel_text(int control) {
    std::string text;
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, control, &text);
    return text;
}

// Steps kept in full; past it the oldest tenth is folded per test. The results window, too, keeps
// only the latest lines of a long run.
constexpr std::size_t kMaxSteps = 2000;
// 200 steps are folded at a time, so once 2000 are kept the next begin folds the oldest 200 and
// leaves 1800 before adding its own.
constexpr std::size_t kFoldAtOnce = kMaxSteps / 10;

// Steps are grouped by name and function; a group keeps the pass of its first folded step and the
// pass of its latest, sums seconds and fault line counts, and tallies outcomes.
void fold_oldest_steps(RunRecord& r) {
    for (std::size_t i = 0; i < kFoldAtOnce && i < r.steps.size(); ++i) {
        const StepRecord& s = r.steps[i];
        auto f = std::find_if(r.folded.begin(), r.folded.end(), [&](const FoldedSteps& e) {
            return e.name == s.name && e.function == s.function;
        });
        if (f == r.folded.end()) {
            // New groups are added at the end, so groups stay in the order their tests were first
            // folded.
            f = r.folded.insert(r.folded.end(), FoldedSteps{s.name, s.function, s.pass, s.pass, {}, 0, 0});
        }
        f->last_pass = s.pass;
        f->counts.add(s.outcome);
        f->seconds += s.seconds;
        f->fault_lines += static_cast<long>(s.faults.size());
    }
    // Erases only as many steps as were folded, which is all of them when fewer than 200 are kept.
    r.steps.erase(r.steps.begin(),
                  r.steps.begin() + static_cast<std::ptrdiff_t>(std::min(kFoldAtOnce, r.steps.size())));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are dropped, so blank lines in the settings summary give no limit entries.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

CommandedRelaysSource& commanded_source() {
    // A single source: a later registration replaces an earlier one, and while it is null no
    // relays are recorded for readings.
    static CommandedRelaysSource source = nullptr;
    return source;
}

// 1 + the reading the current step's limits were set from; 0 = none.
std::uint32_t g_baseline = 0;

std::vector<RunObserver>& observers() {
    static std::vector<RunObserver> list;
    return list;
}

// Mode 0 is open, 1 is window, and any other value is taken as closed.
PathExpect expect_of(short mode) {
    return mode == 0 ? PathExpect::Open : mode == 1 ? PathExpect::Window : PathExpect::Closed;
}

void keep_reading(short mode, double measured, double low, double high, bool passed,
                  const std::string& description) {
    RunRecord& run = LastRunRecord;
    // A verdict given before the first step of the run is not kept as a reading.
    if (run.steps.empty()) return;
    if (run.readings.size() >= kMaxJudgedReadings) {
        ++run.readings_dropped;
        return;
    }
    JudgedReading r;
    // The index is among all steps ever begun, folded ones included, so it stays valid after
    // folding and is resolved by step_of.
    r.step = static_cast<std::uint32_t>(run.steps_begun - 1);
    r.expect = expect_of(mode);
    r.passed = passed;
    r.mode = mode;
    r.reading = measured;
    r.low = low;
    r.high = high;
    r.label = description;
    // This reading's relays are appended to the shared buffer; relays_first and relays_count mark
    // its slice of it.
    r.relays_first = static_cast<std::uint32_t>(run.closed_relays.size());
    if (commanded_source()) {
        // Kept static so its capacity is reused from call to call; it is cleared before each fill.
        static std::vector<RelayId> closed;
        closed.clear();
        int sub = 0;
        commanded_source()(&closed, &sub);
        r.addressed_sub = static_cast<std::int16_t>(sub);
        run.closed_relays.insert(run.closed_relays.end(), closed.begin(), closed.end());
    }
    r.relays_count = static_cast<std::uint32_t>(run.closed_relays.size() - r.relays_first);
    // Copies the baseline that run_record_limits_from_last_reading set for this step, or 0.
    r.baseline = g_baseline;
    run.readings.push_back(std::move(r));
}

} // namespace

const char* relay_role_name(RelayRole role) {
    switch (role) {
    case RelayRole::Crosspoint:
        return "crosspoint";
    case RelayRole::Isolation:
        return "isolation";
    case RelayRole::Channel:
        return "channel";
    case RelayRole::Chain:
        break;
    }
    // A value outside the enum also falls through to the last name; the other name functions below
    // work the same way.
    return "chain";
}

std::uint64_t relay_key(const RelayId& r) {
    const auto u16 = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
    // Bank, row and column are each cut to 16 bits: bank 1, row 2, column 3 give (1 << 32) | (2 <<
    // 16) | 3, and −1 becomes 0xFFFF. Role and k are not in the key, so operator== compares only
    // the position.
    return (u16(r.bank) << 32) | (u16(r.row) << 16) | u16(r.column);
}

bool operator==(const RelayId& a, const RelayId& b) {
    return relay_key(a) == relay_key(b);
}

std::string relay_id_text(const RelayId& r, const std::string& bank_word) {
    // Chain relays are named by sub-unit and channel whatever bank_word is.
    if (r.role == RelayRole::Chain) return fmt::format("sub-unit {} channel {}", r.bank, r.column);
    const std::string bank = r.role == RelayRole::Isolation ? "DC" : bank_word;
    const std::string name = r.k                              ? fmt::format("K{}", r.k)
                             : r.role == RelayRole::Isolation ? fmt::format("isolation {}", r.column)
                                                              : fmt::format("Y{} X{}", r.row, r.column);
    // With bank_word "B", bank 2, row 3, column 4 and k 0 the text is "B2 Y3 X4"; an isolation
    // relay in bank 1, column 5 gives "DC1 isolation 5"; a nonzero k replaces the position with
    // "K" and k.
    return bank.empty() ? name : fmt::format("{}{} {}", bank, r.bank, name);
}

const char* path_expect_name(PathExpect e) {
    switch (e) {
    case PathExpect::Closed:
        return "closed";
    case PathExpect::Open:
        return "open";
    case PathExpect::Window:
        break;
    }
    return "window";
}

const char* diag_class_name(DiagClass c) {
    switch (c) {
    case DiagClass::Unverified:
        return "unverified";
    case DiagClass::Functional:
        return "functional";
    case DiagClass::Faulty:
        return "faulty";
    case DiagClass::Suspect:
        return "suspect";
    case DiagClass::Drifting:
        break;
    }
    return "drifting";
}

CommandedRelaysRegistration::CommandedRelaysRegistration(CommandedRelaysSource source) {
    commanded_source() = source;
}

RunObserverRegistration::RunObserverRegistration(const RunObserver& observer) {
    auto& list = observers();
    // upper_bound places the new observer after those of equal order, so equal orders run in
    // registration order.
    const auto at = std::upper_bound(list.begin(), list.end(), observer.order,
                                     [](int order, const RunObserver& o) { return order < o.order; });
    list.insert(at, observer);
}

const StepRecord* step_of(const RunRecord& run, const JudgedReading& reading) {
    // Steps_begun counts every step ever pushed and folding removes steps from the front, so the
    // difference is the number folded: with 2150 begun and 1950 kept, step 150 is folded (null)
    // and step 300 is steps[100].
    const std::size_t folded = run.steps_begun - run.steps.size();
    if (reading.step < folded) return nullptr;
    const std::size_t at = reading.step - folded;
    return at < run.steps.size() ? &run.steps[at] : nullptr;
}

ClosedRelays closed_relays_of(const RunRecord& run, const JudgedReading& reading) {
    // Both ends are clamped to the buffer, so a slice outside it comes back empty.
    const std::size_t first = std::min<std::size_t>(reading.relays_first, run.closed_relays.size());
    const std::size_t last = std::min<std::size_t>(first + reading.relays_count, run.closed_relays.size());
    return {run.closed_relays.data() + first, run.closed_relays.data() + last};
}

const char* step_outcome_name(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::Passed:
        return "passed";
    case StepOutcome::Failed:
        return "failed";
    case StepOutcome::Errored:
        return "errored";
    case StepOutcome::Stopped:
        return "stopped";
    case StepOutcome::NotRun:
        break;
    }
    return "not run";
}

std::string iso8601_now() {
    std::tm t = qvclock::LocalTime();
    std::tm zone = t;
    zone.tm_isdst = -1;
    // tm_isdst −1 lets mktime decide whether daylight saving applies on that date before the
    // offset is read.
    std::mktime(&zone); // fills in the zone's offset for that date
    const long offset = zone.tm_gmtoff / 60;
    // The sign is written separately from the magnitude: an offset of −330 minutes gives 5 hours
    // and 30 minutes, written "-05:30".
    const long hours = (offset < 0 ? -offset : offset) / 60, minutes = (offset < 0 ? -offset : offset) % 60;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1,
                       t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+', hours, minutes);
}

void StepCounts::add(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::Passed:
        ++passed;
        break;
    case StepOutcome::Failed:
        ++failed;
        break;
    case StepOutcome::Errored:
        ++errored;
        break;
    case StepOutcome::NotRun:
        ++not_run;
        break;
    case StepOutcome::Stopped:
        ++stopped;
        break;
    }
}

void run_record_begin() {
    RunRecord r;
    r.started = true;
    r.release = panel_text(IVPUI_RELEASE);
    r.date = DateStr();
    r.start = TimeStr();
    r.started_at = iso8601_now();
    r.virtual_bench = virtual_bench_active();
    r.dmm = panel_text(IVPUI_SEL_DMM);
    r.dmm_resource = panel_text(IVPUI_RSC_DMM);
    r.module = panel_text(IVPUI_SEL_KORA);
    r.module_resource = panel_text(IVPUI_RSC_KORA);
    r.limits = lines_of(parameter_settings_summary());
    LastRunRecord = std::move(r);
    LastVerdict = {};
    g_baseline = 0;
}

void run_record_step_begin(const std::string& name, const std::string& function, int pass) {
    if (LastRunRecord.steps.size() >= kMaxSteps) fold_oldest_steps(LastRunRecord);
    StepRecord s;
    s.name = name;
    s.function = function;
    s.pass = pass;
    // seconds holds the start time until run_record_step_end replaces it with the duration.
    s.seconds = Timer();
    LastRunRecord.steps.push_back(std::move(s));
    ++LastRunRecord.steps_begun;
    LastRunRecord.passes = pass;
    // Each step starts without a baseline; only a call during the step sets one.
    g_baseline = 0;
}

void run_record_step_end(int result, bool interrupted) {
    if (LastRunRecord.steps.empty()) return;
    StepRecord& s = LastRunRecord.steps.back();
    s.result = result;
    // Same mapping as the run loop's outcome_of: a stop wins over any result, then 1 is passed, 2
    // is errored, and every other value is failed.
    s.outcome = interrupted   ? StepOutcome::Stopped
                : result == 1 ? StepOutcome::Passed
                : result == 2 ? StepOutcome::Errored
                              : StepOutcome::Failed;
    s.seconds = Timer() - s.seconds;
    const std::size_t index = LastRunRecord.steps.size() - 1;
    // Observers get the index in the kept steps, which folding at the next begin can shift.
    for (const auto& o : observers())
        if (o.step_end) o.step_end(LastRunRecord, index);
}

void run_record_not_run(const std::string& name, const std::string& function, int pass) {
    if (LastRunRecord.steps.size() >= kMaxSteps) fold_oldest_steps(LastRunRecord);
    StepRecord s;
    s.name = name;
    s.function = function;
    s.pass = pass;
    // A not-run step gets no start time and no observer call, and it does not raise passes.
    LastRunRecord.steps.push_back(std::move(s));
    ++LastRunRecord.steps_begun;
}

void run_record_end(bool stopped, double elapsed) {
    LastRunRecord.stopped = stopped;
    LastRunRecord.elapsed = elapsed;
    LastRunRecord.finish = TimeStr();
    LastRunRecord.finished_at = iso8601_now();
    // The limits in force at the end: a step may have chosen the other limit set (selectAorB).
    LastRunRecord.limits = lines_of(parameter_settings_summary());
    for (const auto& o : observers())
        if (o.run_end) o.run_end(LastRunRecord);
}

void run_record_verdict(short mode, double measured, double low, double high, bool passed,
                        const std::string& description, const std::string& limits) {
    // LastVerdict is updated before the running check, so a verdict outside a run still shows;
    // only counts and readings wait for a run.
    LastVerdict = {true, mode, measured, low, high, passed, description};
    if (!isRunning) return;
    ++(passed ? LastRunRecord.verdicts_passed : LastRunRecord.verdicts_failed);
    keep_reading(mode, measured, low, high, passed, description);
    if (passed || LastRunRecord.steps.empty()) return;
    auto& faults = LastRunRecord.steps.back().faults;
    // A scan over a broken module could fail thousands of times; the report keeps the first.
    constexpr std::size_t kMaxFaultLines = 200;
    // The first 200 failures are kept; the 201st adds the note, which makes the size 201, so later
    // failures add nothing.
    if (faults.size() < kMaxFaultLines) {
        faults.push_back(description + "\n********** FAIL **********\n" + limits);
    } else if (faults.size() == kMaxFaultLines) {
        faults.push_back("(further failures of this step are in the log)");
    }
}

void run_record_limits_from_last_reading() {
    const RunRecord& run = LastRunRecord;
    g_baseline = 0;
    // No baseline when no run is going, no reading was kept, any reading was dropped, or no step
    // has begun.
    if (!isRunning || run.readings.empty() || run.readings_dropped > 0 || run.steps_begun == 0) return;
    // Only a reading of this step: another step's state is not what the limits came from.
    if (run.readings.back().step != run.steps_begun - 1) return;
    // readings.size() is one more than the index of the last reading, matching the 1-based
    // encoding in g_baseline.
    g_baseline = static_cast<std::uint32_t>(run.readings.size());
}

void run_record_limits_own() {
    g_baseline = 0;
}

// Adds kept steps and folded tallies, so the totals cover every step the run recorded.
StepCounts count_steps(const RunRecord& run) {
    StepCounts c;
    for (const auto& s : run.steps)
        c.add(s.outcome);
    for (const auto& f : run.folded) {
        c.passed += f.counts.passed;
        c.failed += f.counts.failed;
        c.errored += f.counts.errored;
        c.not_run += f.counts.not_run;
        c.stopped += f.counts.stopped;
    }
    return c;
}
