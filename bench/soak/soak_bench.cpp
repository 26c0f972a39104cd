// Memory over a long loop: the demo bench's KM-101 multiplexer initialised, scanned, drawn and
// closed pass after pass (as --continuous runs it) with each DMM kind of the demo bench. After a
// warm-up the growth of the resident set is reported per 100 passes, beside the malloc figures
// that tell where it went (the main heap, mmapped blocks, the arenas of other threads) and the
// number of threads. The results window is switched off ("Disable Results: All"), as a full one
// would be: its lines are capped and would only blur the figure while it fills.
#include <malloc.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_program.h"

#include "dmm/dmm_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "switch/module_menu.h"
#include "ui/ui.h"

namespace {

constexpr const char* kKinds[] = {"custom:bench",
                                  "kd473:0",
                                  "kd837:0",
                                  "ni:Dev1",
                                  "hp34401:TCPIP0::127.0.0.1::5025::SOCKET",
                                  "hp34401:TCPIP0::127.0.0.1::5026::SOCKET",
                                  "ke20xx:ASRL1::INSTR"};

struct Sample {
    double rss_kb = 0, heap_kb = 0, mmap_kb = 0, threads = 0;
};

Sample sample() {
    Sample s;
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    s.rss_kb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
    const struct mallinfo2 m = mallinfo2();
    s.heap_kb = static_cast<double>(m.uordblks) / 1024.0; // in use, all arenas
    s.mmap_kb = static_cast<double>(m.hblkhd) / 1024.0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) s.threads = std::stod(line.substr(8));
    return s;
}

// The last step of every pass: samples after the warm-up and at the end.
int soak_pass = 0, soak_warm_up = 0, soak_end = 0;
Sample at_warm_up, at_end;
int soak_probe() {
    ++soak_pass;
    if (soak_pass == soak_warm_up) at_warm_up = sample();
    if (soak_pass == soak_end) at_end = sample();
    return 1;
}
REGISTER_STEP(soak_probe);

bool start_program() {
    static const bool started = start_bench_program("soak", "demo", {},
                                                    "Initialize init_instruments\n"
                                                    "Scan scan_mux_bank1\n"
                                                    "Summary display_matrix\n"
                                                    "Close close_instruments\n"
                                                    "Probe soak_probe\n");
    return started;
}

void BM_Soak(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int warm_up = static_cast<int>(state.range(1));
    const int measured = static_cast<int>(state.range(2));
    if (!start_program() || !select_dmm_by_name(kKinds[kind]).empty() ||
        !select_module_by_text("PXI0::12::INSTR").empty()) {
        state.SkipWithError("the kind or the module could not be selected on the demo bench");
        return;
    }
    ui_headless::PressButton(UI_Handle, IVPUI_RUNALL);
    ui_headless::CommitValue(UI_Handle, IVPUI_DISABLE_RESULTS, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_RUNMODE, 1.0);
    ui_headless::CommitValue(UI_Handle, IVPUI_LOOPCOUNT, static_cast<double>(warm_up + measured));
    for (auto _ : state) {
        soak_pass = 0;
        soak_warm_up = warm_up;
        soak_end = warm_up + measured;
        ui_headless::PressButton(UI_Handle, IVPUI_RUNBUTTON);
        ProcessSystemEvents();
    }
    if (soak_pass != soak_end || LastRun.errors || LastRun.failed) {
        state.SkipWithError("the loop did not run every pass clean");
        return;
    }
    const double per100 = 100.0 / measured;
    state.SetLabel(kKinds[kind]);
    state.counters["rss_kB_per_100"] = (at_end.rss_kb - at_warm_up.rss_kb) * per100;
    state.counters["heap_kB_per_100"] = (at_end.heap_kb - at_warm_up.heap_kb) * per100;
    state.counters["mmap_kB_per_100"] = (at_end.mmap_kb - at_warm_up.mmap_kb) * per100;
    state.counters["rss_MB"] = at_end.rss_kb / 1024.0;
    state.counters["threads"] = at_end.threads;
}

// The warm-up fills what is capped: the run record (2000 steps, 400 passes) and the console window
// that the fault map is drawn in (10000 lines, about 1000 passes). The serial Keithley line runs
// at 9600 baud in real time (about 2 s a pass): it gets a short warm-up and fewer passes, so its
// figure still holds the record and the console filling up.
BENCHMARK(BM_Soak)
    ->Args({0, 1100, 300})
    ->Args({1, 1100, 300})
    ->Args({2, 1100, 300})
    ->Args({3, 1100, 300})
    ->Args({4, 1100, 300})
    ->Args({5, 1100, 300})
    ->Args({6, 30, 30})
    ->ArgNames({"kind", "warm_up", "passes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
