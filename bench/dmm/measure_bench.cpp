// The path measurement on the virtual bench: the demo chassis' 44x4 matrix with crosspoints
// (1,1) and (1,2) closed joins the DMM terminals through two contacts, a settled path. Measured
// through the bench DMM plug-in, as the program does in bench mode, with DMMWAIT 0.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_program.h"

#include "dmm/all_dmm_functions.h"
#include "dmm/dmm_menu.h"
#include "dmm/measure_resistor.h"
#include "dmm/test_customDMMdll.h"
#include "exec/param_setup.h"
#include "exec/resources_menu.h"
#include "exec/ruv_eng.h"
#include "exec/ruv_sup.h"
#include "exec/ruv_ui.h"
#include "qvclock/clock.h"
#include "switch/find_modules.h"

namespace {

long readings = 0;

int counting_read(int dmm, double* value) {
    ++readings;
    return call_read_DMM_custom(dmm, value);
}

bool setup_bench(std::string* why) {
    if (!start_bench_program("dmm", "demo"))
        return *why = "the program did not start on the demo bench", false;
    if (!use_bench_module("PXI0::11::INSTR")) return *why = "Initialize failed", false;
    qvsw_setCrosspointState(qvsw_handle, 1, 1, 1, 1);
    qvsw_setCrosspointState(qvsw_handle, 1, 1, 2, 1);
    PauseOnFail = 0;
    set_dmm_reader(DMM_KIND_CUSTOM, counting_read);
    return true;
}

void report(benchmark::State& state, long before) {
    state.counters["readings_per_verdict"] =
        benchmark::Counter(static_cast<double>(readings - before) / static_cast<double>(state.iterations()));
    state.counters["verdicts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MeasureResistorSettledPath(benchmark::State& state) {
    long before = readings;
    double r = 0;
    for (auto _ : state) {
        r = measure_resistor(MEAS_ABOUT_3, 0.0);
        benchmark::DoNotOptimize(r);
    }
    state.counters["ohms"] = r;
    report(state, before);
}
BENCHMARK(BM_MeasureResistorSettledPath);

// The whole verdict of a step: measure, report in full in the results window, no repeat.
void BM_VerdictOnSettledPath(benchmark::State& state) {
    long before = readings;
    for (auto _ : state) {
        int v = measure_and_report(MEAS_ABOUT_3, 1.0, VERDICT_LT, 0.0, 10.0, "CLOSE K1, K45", "#1, #2\n");
        benchmark::DoNotOptimize(v);
        if (state.iterations() % 4096 == 0) ResetTextBox(UI_Handle, IVPUI_RESULT_DISP, "");
    }
    report(state, before);
}
BENCHMARK(BM_VerdictOnSettledPath);

} // namespace

int main(int argc, char** argv) {
    std::string why;
    if (!setup_bench(&why)) {
        fprintf(stderr, "dmm_bench: %s\n", why.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
