// Speed of a full Rcard_Calibration of the largest resistor card variant (KM-958-1: 18 channels of
// 36 points) on the virtual bench, headless, DMMWAIT 0, virtual time. Reported: points per
// second, the share of the time spent inside the bench (resistor set and get through qvsw, DMM
// readings), and the program's own time per point beside the 50 ms a real card settles per point.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/test_customDMMdll.h"
#include "exec/param_setup.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "qvclock/clock.h"
#include "switch/init_instruments.h"
#include "switch/module_menu.h"
#include "ui/ui.h"

namespace {

using Clock = std::chrono::steady_clock;
double g_bench = 0.0; // seconds inside the bench
long g_points = 0;

// Adds the time of its scope to the bench's share.
struct BenchTime {
    Clock::time_point t0 = Clock::now();
    ~BenchTime() { g_bench += std::chrono::duration<double>(Clock::now() - t0).count(); }
};

template <typename Fn> Fn driver(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) std::abort();
    Fn fn;
    std::memcpy(&fn, &p, sizeof fn);
    return fn;
}

int bench_read(int dmm, double* value) {
    BenchTime t;
    return call_read_DMM_custom(dmm, value);
}

} // namespace

// The resistor operations of the calibration, timed on their way to the switch driver.
extern "C" {
int qvsw_resSetResistance(int h, int s, int mode, double ohms) {
    static auto fn = driver<int (*)(int, int, int, double)>("qvsw_resSetResistance");
    BenchTime t;
    ++g_points;
    return fn(h, s, mode, ohms);
}
int qvsw_resGetResistance(int h, int s, double* ohms) {
    static auto fn = driver<int (*)(int, int, double*)>("qvsw_resGetResistance");
    BenchTime t;
    return fn(h, s, ohms);
}
}

namespace {

bool start_program() {
    qvclock::UseVirtualTime(true);
    std::string dir = (std::filesystem::temp_directory_path() / "qvrlx-rcard-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return false;
    std::filesystem::current_path(dir);
    std::ofstream("bench.json") << R"({"modules": [{"resource": "PXI1::11::INSTR", "model": "KM-958-1"}],
        "dmms": [{"kind": "bench"}]})";
    setenv("QVRLX_BENCH", (std::filesystem::current_path() / "bench.json").c_str(), 1);
    InitCVIRTE(0, nullptr, UiBackend::Headless);
    ui_headless::AddPopupRule("Calibration", "no"); // no date update
    ui_headless::AddPopupRule("", "ok");
    std::ofstream("qv-rlx.ruv") << "Initialize init_instruments\n";
    ruv_startup(RuvLaunch{(std::filesystem::current_path() / "qv-rlx").string(), "", false, false});
    if (!select_dmm_by_name("custom:bench").empty() || !select_module_by_text("PXI1::11::INSTR").empty())
        return false;
    if (init_instruments() != 1) return false;
    DMMWAIT = 0;
    set_dmm_reader(DMM_KIND_CUSTOM, bench_read);
    return true;
}

void BM_CalibrationLargestVariant(benchmark::State& state) {
    static const bool ready = start_program();
    if (!ready) {
        state.SkipWithError("the card could not be initialised");
        return;
    }
    StepFunction calibration = find_step("Rcard_Calibration");
    double total = 0.0, bench = 0.0;
    long points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
        const double b0 = g_bench;
        const long p0 = g_points;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        if (calibration() != 1) state.SkipWithError("the calibration did not pass");
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        bench += g_bench - b0;
        points += g_points - p0;
    }
    const double own = total - bench;
    state.counters["points/run"] = static_cast<double>(points) / state.iterations();
    state.counters["points/s"] = points / total;
    state.counters["bench_share_%"] = 100.0 * bench / total;
    state.counters["own_us/point"] = 1e6 * own / points;
    // Against the 50 ms settle wait a real card takes per point.
    state.counters["own_share_at_50ms_%"] = 100.0 * own / (own + points * 0.05);
}

BENCHMARK(BM_CalibrationLargestVariant)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
