#include "history/history_observer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "exec/fault_map.h"
#include "exec/log_file.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/shared_state.h"
#include "history/history_config.h"
#include "history/history_db.h"
#include "history/history_spool.h"
#include "history/history_store.h"
#include "history/history_target.h"
#include "switch/module_id.h"

namespace {

std::vector<DriftWarning> drift;
HistoryRun pending; // the run as judged before the reports, recorded after them
// Work beside the UI thread that must end before the process does: a std::thread still
// joinable at exit would abort it, and batch mode runs no finish hooks.
struct Background {
    std::thread thread;
    void join() {
        if (thread.joinable()) thread.join();
    }
    ~Background() { join(); }
};
Background startup_flush;
// The last run's recording: the operator gets the window (and a script its summary line) back
// at once; the next run's drift check waits for it, so it sees that run.
Background recording;
std::atomic<bool> recording_busy{false};
std::mutex recording_mutex;
std::string recording_message; // what the recording had to say, shown by the UI thread later

// The module's history as the drift check needs it, read beside the run once the module has told
// its serial, so that the check at the run's end reads only what changed since (one small query).
// Only the read-ahead thread touches it while that runs; the run's end joins it first.
struct ReadAhead {
    HistoryTarget::Kind kind = HistoryTarget::Off;
    std::string where;             // the database it was read from
    DriftReadAhead data;           // of one module
    std::unique_ptr<HistoryDb> db; // the connection, kept for the check at the run's end
    std::string error;             // why this run's read-ahead failed, "" when it did not
    std::chrono::steady_clock::time_point failed_at{};
};
ReadAhead ahead;
constexpr std::chrono::seconds kAskAgainAfter{60};
Background reading_ahead; // declared after `ahead`: destroyed, so joined, before it
std::atomic<bool> reading_ahead_busy{false};
std::string ahead_serial; // the module this run's history was read ahead for

double now_epoch() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool target_now(HistoryTarget* target) {
    std::string error;
    return parse_history_target(history_text_in_force(), target, &error) &&
           target->kind != HistoryTarget::Off;
}

// A run on the virtual bench goes only into a history named for it, never into a station's or a
// floor's record by default, where a simulated pass could pass for a real one.
bool records(const RunRecord& run, HistoryTarget* target) {
    return run.started && (!run.virtual_bench || history_named_explicitly()) && target_now(target);
}

std::string station_name() {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) return "unknown";
    return host;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

HistoryModule module_of(const RunRecord& run) {
    HistoryModule m;
    // The identification the module gave: "MAKER,MODEL,SERIAL,REVISION".
    if (!parse_card_id(qvsw_card_ID, &m.model, &m.serial)) m.model = run.module;
    const auto fields = split(qvsw_card_ID, ',');
    if (fields.size() > 3) m.revision = trim(fields.back());
    m.model = trim(m.model);
    m.serial = trim(m.serial);
    if (m.model.empty()) m.model = run.module;
    m.resource = run.module_resource;
    m.sizes = fmt::format("X {}, Y {}, banks {}, sub-units {}", MAX_X, MAX_Y, MAX_DC, MAX_SUB);
    if (isKORA) m.daughter_cards = fmt::format("{}", MAX_DC);
    return m;
}

std::string outcome_of(const RunRecord& run) {
    if (run.stopped) return "stopped";
    const StepCounts c = count_steps(run);
    return c.errored ? "errored" : c.failed ? "failed" : c.passed ? "passed" : "not run";
}

// Relays closed for each reading; a relay counts a closure each time it is closed again after
// a reading without it (what the readings can tell of the commands in between).
std::unordered_map<std::uint64_t, long long> closures_of(const RunRecord& run) {
    std::unordered_map<std::uint64_t, long long> count;
    std::unordered_set<std::uint64_t> before, now;
    for (const auto& r : run.readings) {
        now.clear();
        for (const RelayId& id : closed_relays_of(run, r)) {
            const auto key = relay_key(id);
            now.insert(key);
            if (!before.count(key)) ++count[key];
        }
        before.swap(now);
    }
    return count;
}

void append_to_log(const std::string& text) {
    if (!Logging_Enabled || !Log_File[0]) return;
    if (FILE* f = std::fopen(Log_File, "ae")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

void show_recording_message() {
    std::string message;
    {
        std::lock_guard<std::mutex> lock(recording_mutex);
        message.swap(recording_message);
    }
    if (!message.empty()) ReturnMessage(fmt::format("\nhistory (last run): {}\n", message));
}

// What was read ahead from another database is of no use.
void use_ahead_for(const HistoryTarget& target) {
    if (ahead.kind != target.kind || ahead.where != target.where) ahead = {};
    ahead.kind = target.kind;
    ahead.where = target.where;
}

// After a step: once the module has told its serial, its history is read beside the run.
void read_ahead(const RunRecord& run, std::size_t) {
    // The previous run's recording first, so that it is read too; a later step tries again.
    if (recording_busy || reading_ahead_busy) return;
    const std::string serial = module_of(run).serial;
    if (serial.empty() || serial == ahead_serial) return;
    HistoryTarget target;
    if (!records(run, &target)) return;
    reading_ahead.join();
    ahead_serial = serial;
    reading_ahead_busy = true;
    try {
        reading_ahead.thread = std::thread([target, serial, settings = history_drift_settings()] {
            try {
                use_ahead_for(target);
                ahead.error.clear();
                std::erase_if(ahead.data.modules, [&](const auto& m) { return m.first != serial; });
                ahead.db = open_history(target);
                read_drift_ahead(*ahead.db, serial, settings, &ahead.data);
            } catch (const std::exception& e) {
                ahead.db.reset();
                ahead.error = e.what();
                ahead.failed_at = std::chrono::steady_clock::now();
            }
            reading_ahead_busy = false;
        });
    } catch (const std::system_error&) {
        reading_ahead_busy = false; // no thread to spare: the check at the run's end reads for itself
    }
}

// The check at the run's end: what changed since the history was read ahead (another station's
// run, a baseline marked, this station's last run recorded), then a comparison in memory.
std::vector<DriftWarning> check_drift(const HistoryTarget& target, const HistoryRun& run) {
    use_ahead_for(target);
    // A database that failed the read-ahead moments ago is not asked again: a floor server that
    // is down would hold up the end of the run for its whole connect time-out once more.
    const std::string failed = std::exchange(ahead.error, {});
    if (!failed.empty() && std::chrono::steady_clock::now() - ahead.failed_at < kAskAgainAfter)
        throw HistoryError(failed);
    const auto db = std::move(ahead.db);
    if (db) {
        try {
            return find_run_drift(*db, run, history_drift_settings(), &ahead.data);
        } catch (const std::exception&) {
            // The connection was lost during the run: once more on a new one.
        }
    }
    return find_run_drift(*open_history(target), run, history_drift_settings(), &ahead.data);
}

// Before the reports: judge the run's closed paths against the module's history.
void judge_drift(RunRecord& run) {
    recording.join();
    reading_ahead.join();
    ahead_serial.clear();
    show_recording_message();
    drift.clear();
    pending = {};
    HistoryTarget target;
    if (!records(run, &target)) return;
    pending = history_run_of(run);
    try {
        drift = check_drift(target, pending);
    } catch (const std::exception& e) {
        ReturnMessage(fmt::format("\nhistory: drift not checked: {}\n", e.what()));
        return;
    }
    if (drift.empty()) return;
    // The relays of drifting paths that the diagnosis found sound are "drifting"; a faulty or
    // suspect relay keeps its class, and no verdict changes.
    std::unordered_set<std::string> drifting_paths;
    for (const auto& w : drift)
        drifting_paths.insert(w.label);
    // The verdicts on drifting paths are what decided each relay drifting.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> evidence;
    for (std::size_t i = 0; i < run.readings.size(); ++i)
        if (drifting_paths.count(run.readings[i].label))
            for (const RelayId& id : closed_relays_of(run, run.readings[i]))
                evidence[relay_key(id)].push_back(static_cast<std::uint32_t>(i));
    for (auto& d : run.diagnosis) {
        const auto it = evidence.find(relay_key(d.relay));
        if (it == evidence.end()) continue;
        if (d.cls == DiagClass::Functional || d.cls == DiagClass::Unverified) {
            d.cls = DiagClass::Drifting;
            d.evidence = it->second;
        }
        evidence.erase(it);
    }
    // Relays the diagnosis did not class (none ran) are named drifting all the same.
    for (const auto& r : run.readings)
        if (drifting_paths.count(r.label))
            for (const RelayId& id : closed_relays_of(run, r)) {
                const auto it = evidence.find(relay_key(id));
                if (it == evidence.end()) continue;
                run.diagnosis.push_back({id, DiagClass::Drifting, {}, 0, std::move(it->second)});
                evidence.erase(it);
            }
    const std::string text = drift_warning_text(drift);
    ReturnMessage(text);
    append_to_log(text);
}

// After the reports: the run goes into the history, or waits in the spool.
void record_run(RunRecord& run) {
    HistoryTarget target;
    if (pending.uuid.empty() || !records(run, &target)) return;
    recording.join();
    recording_busy = true;
    recording.thread = std::thread([target, run = std::move(pending)] {
        const RecordOutcome out = record_or_spool(target, run);
        if (!out.message.empty()) {
            std::fprintf(stderr, "qv-rlx: history: %s\n", out.message.c_str());
            std::lock_guard<std::mutex> lock(recording_mutex);
            recording_message = out.message;
        }
        recording_busy = false;
    });
    pending = {};
}

const RunObserverRegistration judge_registration({"history drift", kObserveHistory, read_ahead, judge_drift});
const RunObserverRegistration record_registration({"history record", kObserveReports + 100, nullptr,
                                                   record_run});

// Runs spooled earlier are sent at start-up, beside the window, so a floor server that is down
// costs the operator no wait.
void flush_at_startup() {
    if (!std::filesystem::exists(spool_path())) return;
    HistoryTarget target;
    if (!target_now(&target)) return;
    startup_flush.thread = std::thread([target] {
        const FlushOutcome f = flush_spool(target);
        if (f.sent)
            std::fprintf(stderr, "qv-rlx: history: %d spooled run(s) sent to %s\n", f.sent,
                         target.shown.c_str());
        for (const auto& [meant, n] : f.elsewhere)
            std::fprintf(stderr, "qv-rlx: history: %d spooled run(s) wait for the history %s\n", n,
                         meant.c_str());
    });
}
void join_startup_flush() {
    startup_flush.join();
    recording.join();
    reading_ahead.join();
}
const StartupHookRegistration flush_hook(90, "history spool", flush_at_startup);
const FinishHookRegistration join_hook("history spool", join_startup_flush);

} // namespace

const std::vector<DriftWarning>& last_run_drift() {
    return drift;
}

HistoryRun history_run_of(const RunRecord& run) {
    HistoryRun h;
    h.uuid = new_run_uuid();
    h.station = station_name();
    h.program = run.release;
    h.finished_at = now_epoch();
    h.started_at = h.finished_at - run.elapsed;
    h.virtual_bench = run.virtual_bench;
    h.dmm_kind = run.dmm;
    h.dmm_resource = run.dmm_resource;
    for (const auto& l : run.limits)
        h.limits += l + "\n";
    h.outcome = outcome_of(run);
    h.stopped = run.stopped;
    h.verdicts_passed = run.verdicts_passed;
    h.verdicts_failed = run.verdicts_failed;
    h.modules.push_back(module_of(run));
    for (const auto& s : run.steps)
        h.steps.push_back({s.name, s.function, s.pass, step_outcome_name(s.outcome), s.result, s.seconds});
    const std::string bank_word = collect_fault_map().bank_word;
    h.readings.reserve(run.readings.size());
    for (const auto& r : run.readings) {
        std::string relays;
        for (const RelayId& id : closed_relays_of(run, r))
            relays += (relays.empty() ? "" : " ") + relay_id_text(id, bank_word);
        h.readings.push_back({0, static_cast<int>(r.step), r.label, relays, path_expect_name(r.expect),
                              r.mode, r.reading, r.low, r.high, r.passed});
    }
    const auto closures = closures_of(run);
    for (const auto& d : run.diagnosis) {
        const auto c = closures.find(relay_key(d.relay));
        h.relays.push_back({0, relay_id_text(d.relay, bank_word), diag_class_name(d.cls),
                            c == closures.end() ? 0 : c->second});
    }
    return h;
}
