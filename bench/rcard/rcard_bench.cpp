// Speed of a full Rcard_Calibration of the largest resistor card variant (KM-958-1: 18 channels of
// 36 points) on the virtual bench, headless, DMMWAIT 0, virtual time. Reported: points per
// second, the share of the time spent inside the bench (resistor set and get through qvsw, DMM
// readings), and the program's own time per point beside the 50 ms a real card settles per point.
#include <benchmark/benchmark.h>

#include "bench_program.h"
#include "bench_time.h"
#include "dmm/all_dmm_functions.h"
#include "dmm/test_customDMMdll.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_ui.h"
#include "exec/step_registry.h"
#include "ui/ui.h"

namespace {

long g_points = 0;

int bench_read(int dmm, double* value) {
    BenchTime t;
    return call_read_DMM_custom(dmm, value);
}

} // namespace

// The resistor operations of the calibration, timed on their way to the switch driver.
extern "C" {
int qvsw_resSetResistance(int h, int s, int mode, double ohms) {
    static auto fn = real_driver<int (*)(int, int, int, double)>("qvsw_resSetResistance");
    BenchTime t;
    ++g_points;
    return fn(h, s, mode, ohms);
}
int qvsw_resGetResistance(int h, int s, double* ohms) {
    static auto fn = real_driver<int (*)(int, int, double*)>("qvsw_resGetResistance");
    BenchTime t;
    return fn(h, s, ohms);
}
}

namespace {

bool start_program() {
    if (!start_bench_program("rcard", R"({"modules": [{"resource": "PXI1::11::INSTR", "model": "KM-958-1"}],
        "dmms": [{"kind": "bench"}]})",
                             {{"Calibration", "no"}}) || // no date update
        !use_bench_module("PXI1::11::INSTR"))
        return false;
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
        const double b0 = bench_seconds();
        const long p0 = g_points;
        state.ResumeTiming();
        const auto t0 = BenchClock::now();
        if (calibration() != 1) state.SkipWithError("the calibration did not pass");
        total += seconds_since(t0);
        bench += bench_seconds() - b0;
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
