// Speed of the relay scans on the virtual bench, headless, DMMWAIT 0, virtual time: a full
// scan_all and scan_all_isolation of the demo KORA module (3 cards of 22 x 8), a full bank scan of
// the largest plain matrix (132 x 4), scan_uncommitted of the largest uncommitted module (100 relays)
// and the long and quick test of the 16-channel daisy chain. Reported: verdicts and readings per
// second, and the program's own time per reading next to a bench whose relays and DMM would take
// 1 ms per reading.
//
// The bench physics (relay operations through qvsw, readings of the bench DMM) is timed by
// wrapping those calls here; everything else a scan spends is the program's own work.
#include <benchmark/benchmark.h>

#include "bench_program.h"
#include "bench_time.h"
#include "dmm/all_dmm_functions.h"
#include "dmm/test_customDMMdll.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "relay/relay_common.h"
#include "ui/ui.h"

namespace {

long g_readings = 0;

int timed_read(int dmm, double* value) {
    BenchTime t;
    ++g_readings;
    return call_read_DMM_custom(dmm, value);
}

} // namespace

// The relay operations of the scans, timed on their way to the switch driver.
extern "C" {
int qvsw_clearCard(int h) {
    static auto fn = real_driver<int (*)(int)>("qvsw_clearCard");
    BenchTime t;
    return fn(h);
}
int qvsw_clearSub(int h, int s) {
    static auto fn = real_driver<int (*)(int, int)>("qvsw_clearSub");
    BenchTime t;
    return fn(h, s);
}
int qvsw_setCrosspointState(int h, int s, int r, int c, int st) {
    static auto fn = real_driver<int (*)(int, int, int, int, int)>("qvsw_setCrosspointState");
    BenchTime t;
    return fn(h, s, r, c, st);
}
int qvsw_setChannelState(int h, int s, int ch, int st) {
    static auto fn = real_driver<int (*)(int, int, int, int)>("qvsw_setChannelState");
    BenchTime t;
    return fn(h, s, ch, st);
}
int qvsw_operateSwitch(int h, int s, int f, int seg, int n, int sub, int a, int* st) {
    static auto fn = real_driver<int (*)(int, int, int, int, int, int, int, int*)>("qvsw_operateSwitch");
    BenchTime t;
    return fn(h, s, f, seg, n, sub, a, st);
}
}

namespace {

constexpr const char* kKora = "PXI1::11::INSTR";
constexpr const char* kMatrix = "PXI1::12::INSTR";
constexpr const char* kUncommitted = "PXI1::13::INSTR";
constexpr const char* kTributary = "PXI1::14::INSTR";

// The program on a bench of the four modules, started once.
bool use_module(const char* resource) {
    static const bool started = start_bench_program("relay", R"({"modules": [
        {"resource": "PXI1::11::INSTR", "model": "KM-247-2-x8", "serial": "1", "revision": "A", "daughter_cards": 3},
        {"resource": "PXI1::12::INSTR", "model": "KM-557-1-x4", "serial": "2", "revision": "A"},
        {"resource": "PXI1::13::INSTR", "model": "KM-990A-3", "serial": "3", "revision": "A"},
        {"resource": "PXI1::14::INSTR", "model": "KM-379-1", "serial": "4", "revision": "A"}],
        "dmms": [{"kind": "bench"}]})");
    if (!started || !use_bench_module(resource)) return false;
    set_dmm_reader(DMM_KIND_CUSTOM, timed_read);
    return true;
}

void run_scan(benchmark::State& state, const char* resource, const char* stepName) {
    if (!use_module(resource)) {
        state.SkipWithError("module could not be initialised");
        return;
    }
    StepFunction fn = find_step(stepName);
    double total = 0.0, physics = 0.0;
    long readings = 0, verdicts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
        const double p0 = bench_seconds();
        const long r0 = g_readings, v0 = relay_verdicts();
        state.ResumeTiming();
        const auto t0 = BenchClock::now();
        if (fn() != 1) state.SkipWithError("the scan did not pass");
        total += seconds_since(t0);
        physics += bench_seconds() - p0;
        readings += g_readings - r0;
        verdicts += relay_verdicts() - v0;
    }
    const double own = total - physics;
    state.counters["verdicts/s"] = verdicts / total;
    state.counters["readings/s"] = readings / total;
    state.counters["verdicts/scan"] = static_cast<double>(verdicts) / state.iterations();
    state.counters["bench_share_%"] = 100.0 * physics / total;
    state.counters["own_us/reading"] = 1e6 * own / readings;
    // Against relays and DMM taking 1 ms per reading.
    state.counters["own_share_at_1ms_%"] = 100.0 * own / (own + readings * 1e-3);
}

// The scans measured: benchmark name, module, step.
struct Scan {
    const char* name;
    const char* resource;
    const char* step;
};
constexpr Scan kScans[] = {
    {"BM_ScanAllDemoKora", kKora, "scan_all"},
    {"BM_ScanAllIsolationDemoKora", kKora, "scan_all_isolation"},
    {"BM_ScanLargestMatrix", kMatrix, "scan_matrix_bank1"},
    // The largest uncommitted module (100 relays) and the 16-channel daisy chain.
    {"BM_ScanUncommittedLargest", kUncommitted, "scan_uncommitted"},
    {"BM_TributaryLong", kTributary, "TributaryDaisyChain"},
    {"BM_TributaryQuick", kTributary, "TributaryDaisyChainQuickTest"},
};

[[maybe_unused]] const bool registered = [] {
    for (const Scan& scan : kScans)
        benchmark::RegisterBenchmark(scan.name, run_scan, scan.resource, scan.step)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
