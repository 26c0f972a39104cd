#include "exec/run_record.h"

#include <algorithm>
#include <sstream>

#include "exec/log_file.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "ui/ui.h"

RunRecord LastRunRecord;
VerdictRecord LastVerdict;

namespace {

std::string panel_text(int control) {
    std::string text;
    if (UI_Handle > 0) GetCtrlVal(UI_Handle, control, &text);
    return text;
}

// Steps kept in full; past it the oldest tenth is folded per test. The results window, too, keeps
// only the latest lines of a long run.
constexpr std::size_t kMaxSteps = 2000;
constexpr std::size_t kFoldAtOnce = kMaxSteps / 10;

void fold_oldest_steps(RunRecord& r) {
    for (std::size_t i = 0; i < kFoldAtOnce && i < r.steps.size(); ++i) {
        const StepRecord& s = r.steps[i];
        auto f = std::find_if(r.folded.begin(), r.folded.end(), [&](const FoldedSteps& e) {
            return e.name == s.name && e.function == s.function;
        });
        if (f == r.folded.end()) {
            f = r.folded.insert(r.folded.end(), FoldedSteps{s.name, s.function, s.pass, s.pass, {}, 0, 0});
        }
        f->last_pass = s.pass;
        f->counts.add(s.outcome);
        f->seconds += s.seconds;
        f->fault_lines += static_cast<long>(s.faults.size());
    }
    r.steps.erase(r.steps.begin(),
                  r.steps.begin() + static_cast<std::ptrdiff_t>(std::min(kFoldAtOnce, r.steps.size())));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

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
    r.virtual_bench = virtual_bench_active();
    r.dmm = panel_text(IVPUI_SEL_DMM);
    r.dmm_resource = panel_text(IVPUI_RSC_DMM);
    r.module = panel_text(IVPUI_SEL_KORA);
    r.module_resource = panel_text(IVPUI_RSC_KORA);
    r.limits = lines_of(parameter_settings_summary());
    LastRunRecord = std::move(r);
    LastVerdict = {};
}

void run_record_step_begin(const std::string& name, const std::string& function, int pass) {
    if (LastRunRecord.steps.size() >= kMaxSteps) fold_oldest_steps(LastRunRecord);
    StepRecord s;
    s.name = name;
    s.function = function;
    s.pass = pass;
    s.seconds = Timer();
    LastRunRecord.steps.push_back(std::move(s));
    LastRunRecord.passes = pass;
}

void run_record_step_end(int result, bool interrupted) {
    if (LastRunRecord.steps.empty()) return;
    StepRecord& s = LastRunRecord.steps.back();
    s.result = result;
    s.outcome = interrupted   ? StepOutcome::Stopped
                : result == 1 ? StepOutcome::Passed
                : result == 2 ? StepOutcome::Errored
                              : StepOutcome::Failed;
    s.seconds = Timer() - s.seconds;
}

void run_record_not_run(const std::string& name, const std::string& function, int pass) {
    if (LastRunRecord.steps.size() >= kMaxSteps) fold_oldest_steps(LastRunRecord);
    StepRecord s;
    s.name = name;
    s.function = function;
    s.pass = pass;
    LastRunRecord.steps.push_back(std::move(s));
}

void run_record_end(bool stopped, double elapsed) {
    LastRunRecord.stopped = stopped;
    LastRunRecord.elapsed = elapsed;
    LastRunRecord.finish = TimeStr();
    // The limits in force at the end: a step may have chosen the other limit set (selectAorB).
    LastRunRecord.limits = lines_of(parameter_settings_summary());
}

void run_record_verdict(short mode, double measured, double low, double high, bool passed,
                        const std::string& description, const std::string& limits) {
    LastVerdict = {true, mode, measured, low, high, passed, description};
    if (!isRunning) return;
    ++(passed ? LastRunRecord.verdicts_passed : LastRunRecord.verdicts_failed);
    if (passed || LastRunRecord.steps.empty()) return;
    auto& faults = LastRunRecord.steps.back().faults;
    // A scan over a broken module could fail thousands of times; the report keeps the first.
    constexpr std::size_t kMaxFaultLines = 200;
    if (faults.size() < kMaxFaultLines) {
        faults.push_back(description + "\n********** FAIL **********\n" + limits);
    } else if (faults.size() == kMaxFaultLines) {
        faults.push_back("(further failures of this step are in the log)");
    }
}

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
