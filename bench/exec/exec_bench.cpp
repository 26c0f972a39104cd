// Verdicts per second through ReturnSwitchResult with the log file on (full and short form),
// and start-up up to the event loop, on the headless run-time.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "exec/log_file.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

namespace {

// Every test line in the scratch list names this step, and it always returns 1.
int bench_step() {
    return 1;
}
REGISTER_STEP(bench_step);

// A scratch directory with a test list of `tests` lines; the run-time started headless.
struct Scratch {
    std::filesystem::path dir;
    RuvLaunch launch;
    explicit Scratch(int tests) {
        // mkdtemp replaces the trailing XXXXXX in place, hence templ.data(); a failure aborts,
        // since every benchmark needs the directory.
        std::string templ = (std::filesystem::temp_directory_path() / "qvrlx-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        dir = templ;
        std::ofstream list(dir / "qv-rlx.ruv");
        list << "# benchmark list\n";
        for (int i = 0; i < tests; ++i)
            list << "Test_" << i << " bench_step\n";
        // The launch path is qv-rlx inside the scratch directory, beside the qv-rlx.ruv list
        // written above.
        launch = RuvLaunch{(dir / "qv-rlx").string(), "", false, false};
        InitCVIRTE(0, nullptr, UiBackend::Headless);
        ui_headless::SetUnansweredPolicy(ui_headless::Unanswered::TakeDefault);
    }
    // The run-time is closed before the directory is removed; remove_all reports errors through
    // ec, so the destructor does not throw.
    ~Scratch() {
        CloseCVIRTE();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void verdicts(benchmark::State& state, bool short_form) {
    Scratch scratch(10);
    if (ruv_startup(scratch.launch) != 0) std::abort();
    // Passing true selects the short form by setting this control to 1.
    SetCtrlVal(UI_Handle, IVPUI_DISABLE_PASS_RESULTS, short_form ? 1 : 0);
    set_log_file_name((scratch.dir / "bench.log").string());
    apply_logging(1);
    if (!log_open_for_run()) std::abort();
    PauseOnFail = 0;
    short cell = 0;
    double reading = 0.25;
    for (auto _ : state) {
        ReturnSwitchResult(2, reading, 0.0, 0.5, "X12-Y3 (K0123)", "#16\n", &cell);
        benchmark::DoNotOptimize(cell);
        // The reading climbs from 0.25 by 0.001 and goes back to 0.25 once it reaches 0.45, so it
        // stays between 0.25 and about 0.451, inside the 0.0 to 0.5 passed to ReturnSwitchResult.
        reading = reading < 0.45 ? reading + 0.001 : 0.25;
    }
    log_close_run();
    state.SetItemsProcessed(state.iterations());
    // The log is measured after log_close_run, so the figure covers every iteration in the chosen
    // form.
    state.counters["log_bytes"] = static_cast<double>(std::filesystem::file_size(scratch.dir / "bench.log"));
    ruv_shutdown(scratch.launch);
}

void BM_VerdictFullFormLogged(benchmark::State& state) {
    verdicts(state, false);
}
void BM_VerdictShortFormLogged(benchmark::State& state) {
    verdicts(state, true);
}

void BM_StartupToEventLoop(benchmark::State& state) {
    Scratch scratch(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Only ruv_startup is timed; shutdown runs with timing paused so that each iteration
        // starts again from a stopped run-time.
        if (ruv_startup(scratch.launch) != 0) std::abort();
        state.PauseTiming();
        ruv_shutdown(scratch.launch);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_VerdictFullFormLogged);
BENCHMARK(BM_VerdictShortFormLogged);
// The argument is the number of test lines in the list, so start-up is compared at 40 and 400
// tests.
BENCHMARK(BM_StartupToEventLoop)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
