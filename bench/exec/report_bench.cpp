// The report and the fault map picture of the largest module after a full run, on the virtual
// bench (headless, DMMWAIT 0, virtual time): a KM-398-1-x8 with 12 daughter cards of 46 x 8
// (4416 crosspoints and 96 isolation relays), scanned once by scan_all with a few faults.
// Reported: the time to write each report file and its size; the time to build the picture;
// and scan_all of the demo KORA with the picture window open against closed.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench_program.h"
#include "exec/fault_map.h"
#include "exec/fault_map_window.h"
#include "exec/report.h"
#include "exec/run_record.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "relay/relay_common.h"
#include "ui/ui.h"

namespace {

constexpr const char* kLargest = "PXI1::11::INSTR";
constexpr const char* kDemo = "PXI1::12::INSTR";

// The program on a bench of the two modules, started once.
bool use_module(const char* resource) {
    static const bool started = [] {
        if (!start_bench_program("report", R"({"modules": [
        {"resource": "PXI1::11::INSTR", "model": "KM-398-1-x8", "serial": "1", "revision": "A", "daughter_cards": 12,
         "faults": [{"kind": "welded", "subunit": 1, "row": 3, "column": 5},
                    {"kind": "high", "ohms": 5.0, "subunit": 1, "row": 2, "column": 100},
                    {"kind": "open", "subunit": 1, "row": 5, "column": 300}]},
        {"resource": "PXI1::12::INSTR", "model": "KM-247-2-x8", "serial": "2", "revision": "A", "daughter_cards": 3}],
        "dmms": [{"kind": "bench"}]})"))
            return false;
        SetCtrlVal(UI_Handle, IVPUI_DISABLE_RESULTS, 1); // the results window is not what is measured
        return true;
    }();
    return started && use_bench_module(resource);
}

// The largest module after one full run, recorded as the run control records it.
bool largest_after_full_run() {
    static int done = 0;
    if (done) return done > 0;
    done = -1;
    if (!use_module(kLargest)) return false;
    run_record_begin();
    isRunning = 1;
    run_record_step_begin("scan all", "scan_all", 1);
    run_record_step_end(find_step("scan_all")());
    isRunning = 0;
    run_record_end(false, 1.0);
    done = 1;
    return true;
}

void write_report(benchmark::State& state, const char* name) {
    if (!largest_after_full_run()) {
        state.SkipWithError("the module could not be initialised");
        return;
    }
    for (auto _ : state) {
        if (!write_report_file(name).empty()) state.SkipWithError("the report was not written");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(name));
    state.counters["relays"] = static_cast<double>(collect_fault_map().relays.size());
}

void BM_ReportHtmlLargest(benchmark::State& state) {
    write_report(state, "report.html");
}
void BM_ReportJsonLargest(benchmark::State& state) {
    write_report(state, "report.json");
}
void BM_ReportJunitLargest(benchmark::State& state) {
    write_report(state, "report.xml");
}

// What one redraw of the window costs the program before Qt paints: the fault map and the
// picture built from MATRIX.
void BM_PictureBuildLargest(benchmark::State& state) {
    if (!largest_after_full_run()) {
        state.SkipWithError("the module could not be initialised");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(fault_map_picture(collect_fault_map()));
}

// scan_all of the demo KORA with the picture window closed (arg 0) and open (arg 1): an open
// window is redrawn at most four times a second of wall time while the scan sets its flags.
void BM_ScanAllWithPicture(benchmark::State& state) {
    if (!use_module(kDemo)) {
        state.SkipWithError("the module could not be initialised");
        return;
    }
    if (state.range(0)) {
        ShowGridWindow(fault_map_picture(collect_fault_map()));
    } else {
        HideGridWindow();
    }
    StepFunction fn = find_step("scan_all");
    const long v0 = relay_verdicts();
    for (auto _ : state)
        if (fn() != 1) state.SkipWithError("the scan did not pass");
    state.counters["verdicts/scan"] = static_cast<double>(relay_verdicts() - v0) / state.iterations();
    HideGridWindow();
}

BENCHMARK(BM_ReportHtmlLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportJsonLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportJunitLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureBuildLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAllWithPicture)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

BENCHMARK_MAIN();
