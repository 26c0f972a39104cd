// The demo scan (scan_all of the demo KM-247, three daughter cards) through each DMM kind that
// measures on the card models: the bench DMM plug-in for comparison, the KD-473 (tolwrap, tolpix,
// TPX830 model) and the KD-837 (tolvex, TVX880 model). Headless, DMMWAIT 0, virtual time, the
// results window written as in a run.
// Reported per kind: verdicts per second (of the benchmark thread's CPU time, so a loaded machine
// does not blur the figure), verdicts per scan, and the share of the scan's wall time spent in the
// DMM (driver and card model, or the plug-in and the chassis) against the program's own.
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_program.h"

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/inhouse_drivers.h"
#include "dmm/test_customDMMdll.h"
#include "exec/param_setup.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "relay/relay_common.h"
#include "switch/close_instruments.h"
#include "ui/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration dmm_time{}; // inside the DMM: driver and card model, or the plug-in

// A driver slot timed: the original is called through and its time added to dmm_time. Id keeps
// the slots apart.
template <int Id, class... A> struct Timed {
    static inline int (*original)(A...) = nullptr;
    static int call(A... a) {
        const auto t0 = Clock::now();
        const int r = original(a...);
        dmm_time += Clock::now() - t0;
        return r;
    }
};

template <int Id, class... A> void time_slot(int (*&slot)(A...)) {
    Timed<Id, A...>::original = slot;
    slot = &Timed<Id, A...>::call;
}

int timed_plugin_read(int dmm, double* value) {
    const auto t0 = Clock::now();
    const int r = call_read_DMM_custom(dmm, value);
    dmm_time += Clock::now() - t0;
    return r;
}

void time_the_dmms() {
    auto& tw = tw_imports();
    time_slot<1>(tw.DMMRead);
    time_slot<2>(tw.DMMSetFuncRange);
    time_slot<3>(tw.DMMSetRate);
    time_slot<4>(tw.DMMSetAutoRange);
    time_slot<5>(tw.DMMSetFunction);
    auto& tvx = tvx_imports();
    time_slot<11>(tvx.DMMRead);
    time_slot<12>(tvx.DMMSetFuncRange);
    time_slot<13>(tvx.DMMSetAperture);
    time_slot<14>(tvx.DMMSetAutoRange);
    set_dmm_reader(DMM_KIND_CUSTOM, timed_plugin_read);
}

bool start_program() {
    static const bool started = start_bench_program("kinds", "demo") && (time_the_dmms(), true);
    return started;
}

constexpr const char* kKinds[] = {"custom:bench", "kd473:0", "kd837:0"};

// The kind chosen and the demo KORA initialised with it (the previous kind closed first).
bool use_kind(int index) {
    static int current = -1;
    if (!start_program()) return false;
    if (current == index) return true;
    if (current >= 0) close_instruments();
    current = -1;
    if (!select_dmm_by_name(kKinds[index]).empty() || !use_bench_module("PXI0::10::INSTR")) return false;
    PauseOnFail = 0;
    current = index;
    return true;
}

void BM_DemoScan(benchmark::State& state) {
    if (!use_kind(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the kind could not be initialised on the demo bench");
        return;
    }
    const StepFunction scan = find_step("scan_all");
    const long v0 = relay_verdicts();
    dmm_time = {};
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (scan() != 1) state.SkipWithError("the scan did not pass");
        total += Clock::now() - t0;
        state.PauseTiming();
        ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
        state.ResumeTiming();
    }
    const double verdicts = static_cast<double>(relay_verdicts() - v0);
    state.SetLabel(kKinds[state.range(0)]);
    state.counters["verdicts/scan"] = verdicts / static_cast<double>(state.iterations());
    state.counters["verdicts/s"] = benchmark::Counter(verdicts, benchmark::Counter::kIsRate);
    const double share = std::chrono::duration<double>(dmm_time) / std::chrono::duration<double>(total);
    state.counters["dmm_share"] = share;
    state.counters["program_share"] = 1.0 - share;
}

BENCHMARK(BM_DemoScan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
