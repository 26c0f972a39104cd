// Speed of the relay scans on the virtual bench, headless, DMMWAIT 0, virtual time: a full
// scan_all and scan_all_isolation of the demo KORA module (3 cards of 22 x 8), a full bank scan of
// the largest plain matrix (132 x 4), scan_uncommitted of the largest uncommitted module (100 relays)
// and the long and quick test of the 16-channel daisy chain. Reported: verdicts and readings per
// second, and the program's own time per reading next to a bench whose relays and DMM would take
// 1 ms per reading.
//
// The bench physics (relay operations through qvsw, readings of the bench DMM) is timed by
// wrapping those calls here; everything else a scan spends is the program's own work.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/test_customDMMdll.h"
#include "exec/param_setup.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "relay/relay_common.h"
#include "switch/init_instruments.h"
#include "switch/init_matrix.h"
#include "switch/module_menu.h"
#include "switchbench/bench.h"
#include "ui/ui.h"

namespace {

using Clock = std::chrono::steady_clock;
double g_physics = 0.0; // seconds inside the bench
long g_readings = 0;

struct Timed {
    Clock::time_point t0 = Clock::now();
    ~Timed() { g_physics += std::chrono::duration<double>(Clock::now() - t0).count(); }
};

template <typename Fn> Fn real(const char* name) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) std::abort();
    Fn fn;
    std::memcpy(&fn, &p, sizeof fn);
    return fn;
}

int timed_read(int dmm, double* value) {
    Timed t;
    ++g_readings;
    return call_read_DMM_custom(dmm, value);
}

} // namespace

// The relay operations of the scans, timed on their way to the switch driver.
extern "C" {
int qvsw_clearCard(int h) {
    static auto fn = real<int (*)(int)>("qvsw_clearCard");
    Timed t;
    return fn(h);
}
int qvsw_clearSub(int h, int s) {
    static auto fn = real<int (*)(int, int)>("qvsw_clearSub");
    Timed t;
    return fn(h, s);
}
int qvsw_setCrosspointState(int h, int s, int r, int c, int st) {
    static auto fn = real<int (*)(int, int, int, int, int)>("qvsw_setCrosspointState");
    Timed t;
    return fn(h, s, r, c, st);
}
int qvsw_setChannelState(int h, int s, int ch, int st) {
    static auto fn = real<int (*)(int, int, int, int)>("qvsw_setChannelState");
    Timed t;
    return fn(h, s, ch, st);
}
int qvsw_operateSwitch(int h, int s, int f, int seg, int n, int sub, int a, int* st) {
    static auto fn = real<int (*)(int, int, int, int, int, int, int, int*)>("qvsw_operateSwitch");
    Timed t;
    return fn(h, s, f, seg, n, sub, a, st);
}
}

namespace {

constexpr const char* kKora = "PXI1::11::INSTR";
constexpr const char* kMatrix = "PXI1::12::INSTR";
constexpr const char* kUncommitted = "PXI1::13::INSTR";
constexpr const char* kTributary = "PXI1::14::INSTR";

// The program, headless on a bench of the two modules, started once.
void start_program() {
    static bool started = false;
    if (started) return;
    started = true;
    qvclock::UseVirtualTime(true);
    std::string templ = (std::filesystem::temp_directory_path() / "qvrlx-relay-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    std::filesystem::current_path(templ);
    std::ofstream("bench.json") << R"({"modules": [
        {"resource": "PXI1::11::INSTR", "model": "KM-247-2-x8", "serial": "1", "revision": "A", "daughter_cards": 3},
        {"resource": "PXI1::12::INSTR", "model": "KM-557-1-x4", "serial": "2", "revision": "A"},
        {"resource": "PXI1::13::INSTR", "model": "KM-990A-3", "serial": "3", "revision": "A"},
        {"resource": "PXI1::14::INSTR", "model": "KM-379-1", "serial": "4", "revision": "A"}],
        "dmms": [{"kind": "bench"}]})";
    setenv("QVRLX_BENCH", (std::filesystem::current_path() / "bench.json").c_str(), 1);
    InitCVIRTE(0, nullptr, UiBackend::Headless);
    ui_headless::AddPopupRule("", "ok");
    std::ofstream("qv-rlx.ruv") << "Initialize init_instruments\n";
    ruv_startup(RuvLaunch{(std::filesystem::current_path() / "qv-rlx").string(), "", false, false});
    select_dmm_by_name("custom:bench");
}

bool use_module(const char* resource) {
    start_program();
    if (!select_module_by_text(resource).empty() || init_instruments() != 1) return false;
    DMMWAIT = 0;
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
        const double p0 = g_physics;
        const long r0 = g_readings, v0 = relay_verdicts();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        if (fn() != 1) state.SkipWithError("the scan did not pass");
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        physics += g_physics - p0;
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

void BM_ScanAllDemoKora(benchmark::State& state) {
    run_scan(state, kKora, "scan_all");
}
void BM_ScanAllIsolationDemoKora(benchmark::State& state) {
    run_scan(state, kKora, "scan_all_isolation");
}
void BM_ScanLargestMatrix(benchmark::State& state) {
    run_scan(state, kMatrix, "scan_matrix_bank1");
}

// The largest uncommitted module (100 relays) and the 16-channel daisy chain.
void BM_ScanUncommittedLargest(benchmark::State& state) {
    run_scan(state, kUncommitted, "scan_uncommitted");
}
void BM_TributaryLong(benchmark::State& state) {
    run_scan(state, kTributary, "TributaryDaisyChain");
}
void BM_TributaryQuick(benchmark::State& state) {
    run_scan(state, kTributary, "TributaryDaisyChainQuickTest");
}

BENCHMARK(BM_ScanAllDemoKora)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanAllIsolationDemoKora)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanLargestMatrix)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanUncommittedLargest)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TributaryLong)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TributaryQuick)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
