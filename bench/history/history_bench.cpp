// The run history on real databases: recording the largest module's run, one path's trend, the
// module's runs and one relay's readings over 1,000 runs, the drift check at the end of a large run
// (read ahead or not), and the floor report over 100 modules with 100 runs each. PostgreSQL is a
// local server on a Unix socket, started here.
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "history/history_db.h"
#include "history/history_drift.h"
#include "history/history_relay_trend.h"
#include "history/history_report.h"
#include "history/history_store.h"
#include "history/history_target.h"
#include "postgres_server.h"
#include "sample_runs.h"

namespace {

PostgresServer& server() {
    static PostgresServer pg;
    return pg;
}

const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/qvrlx-history-bench-XXXXXX";
        return std::filesystem::path(mkdtemp(tmpl));
    }();
    return dir;
}

// A database of each kind, by name, created once.
std::unique_ptr<HistoryDb> database(bool postgres, const std::string& name) {
    HistoryTarget t;
    if (postgres) {
        static std::map<std::string, std::string> made;
        if (!made.count(name)) made[name] = server().new_database(name);
        t = {HistoryTarget::Postgresql, made[name], name};
    } else {
        t = {HistoryTarget::Sqlite, (scratch() / (name + ".sqlite")).string(), name};
    }
    return open_history(t);
}

bool skip_without_server(benchmark::State& state, bool postgres) {
    if (!postgres || server().running()) return false;
    state.SkipWithError(("no PostgreSQL server: " + server().why_not()).c_str());
    return true;
}

// The largest module's run: about 10,000 judged readings and 4,512 relays.
SampleRunShape largest_run() {
    SampleRunShape s;
    s.contact_paths = 9000;
    s.isolation_paths = 1000;
    return s;
}

void BM_RecordLargestRun(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = database(pg, "record");
    HistoryRun run = sample_run(largest_run());
    run.relays.resize(4512, run.relays.back());
    for (std::size_t i = 0; i < run.relays.size(); ++i)
        run.relays[i].relay = fmt::format("DC{} K{}", i / 564 + 1, i + 1);
    for (auto _ : state) {
        run.uuid = new_run_uuid();
        run.started_at += 60;
        benchmark::DoNotOptimize(record_history_run(*db, run));
    }
    state.counters["readings"] = static_cast<double>(run.readings.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(run.readings.size()));
}
BENCHMARK(BM_RecordLargestRun)->Arg(0)->Arg(1)->ArgName("postgresql")->Unit(benchmark::kMillisecond);

// 1,000 runs of one module, each with 64 contact paths, path 1 wearing; made once per database.
std::unique_ptr<HistoryDb> thousand_runs(bool postgres) {
    auto db = database(postgres, "trend");
    if (list_history_runs(*db, {"SN1001", "", 1}).empty())
        for (int i = 0; i < 1000; ++i) {
            SampleRunShape s;
            s.contact_paths = 64;
            s.started_at = 1.8e9 + i * 600.0;
            s.rise_on_first = i * 0.0005;
            record_history_run(*db, sample_run(s));
        }
    return db;
}

// The History window asks for one path over all 1,000 runs.
void BM_TrendOfOneRelayOver1000Runs(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = thousand_runs(pg);
    const std::string label = sample_contact_label(0);
    for (auto _ : state) {
        const PathSeries s = history_path_series(*db, "SN1001", label);
        benchmark::DoNotOptimize(assess_path(s.points, {}));
        if (s.points.size() != 1000) state.SkipWithError("the trend lost runs");
    }
}
BENCHMARK(BM_TrendOfOneRelayOver1000Runs)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql")
    ->Unit(benchmark::kMillisecond);

// What the History window reads when it opens: the module's runs, as many as it lists.
void BM_RunsOfOneModuleOver1000(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = thousand_runs(pg);
    for (auto _ : state) {
        const auto runs = list_history_runs(*db, {"SN1001", "", 500});
        if (runs.size() != 500) state.SkipWithError("runs lost");
    }
}
BENCHMARK(BM_RunsOfOneModuleOver1000)->Arg(0)->Arg(1)->ArgName("postgresql")->Unit(benchmark::kMillisecond);

// A relay clicked on the fault map: its closed paths in the newest run, then the first one's
// readings over all 1,000 runs with baseline and limit.
void BM_ReadingsOfOneRelayOver1000Runs(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = thousand_runs(pg);
    for (auto _ : state) {
        const RelayTrend t = relay_trend(*db, "SN1001", "K1", "", {});
        if (t.series.points.size() != 1000) state.SkipWithError("the relay's readings lost runs");
    }
}
BENCHMARK(BM_ReadingsOfOneRelayOver1000Runs)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql")
    ->Unit(benchmark::kMillisecond);

// 20 earlier runs of the largest module.
std::unique_ptr<HistoryDb> drift_database(bool postgres) {
    auto db = database(postgres, "drift");
    if (list_history_runs(*db, {"SN1001", "", 1}).empty())
        for (int i = 0; i < 20; ++i) {
            SampleRunShape shape = largest_run();
            shape.started_at = 1.8e9 + i * 600.0;
            record_history_run(*db, sample_run(shape));
        }
    return db;
}

// The largest run, its first path drifting.
HistoryRun drifting_largest_run() {
    SampleRunShape shape = largest_run();
    shape.started_at = 1.9e9;
    shape.rise_on_first = 1.0;
    return sample_run(shape);
}

// The drift check of the largest run against 20 earlier runs of its module, reading all it needs
// then (what a check without a read-ahead costs).
void BM_DriftCheckOfLargestRun(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = drift_database(pg);
    const HistoryRun run = drifting_largest_run();
    for (auto _ : state) {
        const auto warnings = find_run_drift(*db, run, {});
        if (warnings.size() != 1) state.SkipWithError("the drifting path was not found");
    }
}
BENCHMARK(BM_DriftCheckOfLargestRun)->Arg(0)->Arg(1)->ArgName("postgresql")->Unit(benchmark::kMillisecond);

// What the end of the largest run waits for: the module's history was read ahead while the run
// was under way, on the connection the check then uses. With meanwhile=1 another station recorded
// a run of the module after the read-ahead, which the check must read and count.
void BM_DriftCheckAtRunEnd(benchmark::State& state) {
    const bool pg = state.range(0) == 1, meanwhile = state.range(1) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = drift_database(pg);
    const HistoryRun run = drifting_largest_run();
    SampleRunShape other = largest_run();
    other.station = "bench-2";
    other.started_at = 1.85e9;
    for (auto _ : state) {
        state.PauseTiming();
        DriftReadAhead ahead;
        read_drift_ahead(*db, "SN1001", {}, &ahead);
        HistoryRun recorded;
        if (meanwhile) {
            recorded = sample_run(other);
            record_history_run(*db, recorded);
        }
        state.ResumeTiming();
        const auto warnings = find_run_drift(*db, run, {}, &ahead);
        state.PauseTiming();
        if (warnings.size() != 1) state.SkipWithError("the drifting path was not found");
        if (meanwhile) delete_history_run(*db, recorded.uuid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DriftCheckAtRunEnd)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"postgresql", "meanwhile"})
    ->Unit(benchmark::kMillisecond);

// Opening the history (and checking its schema), which the check at a run's end used to do too.
void BM_OpenHistory(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    drift_database(pg);
    for (auto _ : state)
        benchmark::DoNotOptimize(database(pg, "drift"));
}
BENCHMARK(BM_OpenHistory)->Arg(0)->Arg(1)->ArgName("postgresql")->Unit(benchmark::kMillisecond);

// The floor: 100 modules with 100 runs each (32 contact paths a run); the report of all of them.
void BM_FloorReport100Modules100Runs(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    if (skip_without_server(state, pg)) return;
    auto db = database(pg, "floor");
    if (list_history_runs(*db, {"", "", 1}).empty())
        for (int run = 0; run < 100; ++run)
            for (int m = 0; m < 100; ++m) {
                SampleRunShape s;
                s.serial = fmt::format("SN{:04}", m);
                s.station = fmt::format("bench-{}", m % 8);
                s.contact_paths = 32;
                s.started_at = 1.8e9 + run * 86400.0 + m;
                s.rise_on_first = m % 10 == 0 && run > 3 ? 0.01 * run : 0;
                record_history_run(*db, sample_run(s));
            }
    TrendOptions o;
    o.now = 1.8e9 + 100 * 86400.0;
    for (auto _ : state) {
        const TrendReport r = build_trend_report(*db, o);
        benchmark::DoNotOptimize(trend_report_html(r));
        if (r.modules.size() != 100) state.SkipWithError("the report lost modules");
    }
}
BENCHMARK(BM_FloorReport100Modules100Runs)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
    return 0;
}
