// DMMRead on the card model at the slow aperture (code 9), through the fast channel (17) and at
// the 2.5 us aperture (30). Reported per reading: the port operations the driver makes, the
// model's bus time (virtual time: every port access 1 us, UART bytes at the line rate) and the
// host time the driver and the model take.
#include "bench_card.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DMMRead(benchmark::State& state) {
    const int aperture = static_cast<int>(state.range(0));
    tvxread_test::BenchCard dmm;
    if (dmm.initStatus != 0 || DMMSetFuncRange(0, 34) != 0 || DMMSetAperture(0, aperture) != 0) {
        state.SkipWithError("the card did not start");
        return;
    }
    dmm.adc().setInput(1.0e6);
    double v = 0;
    DMMRead(0, &v); // settles the path (fast mode entered)
    const long ports = dmm.counter->ports;
    const long polls = dmm.counter->statusPolls;
    const double start = qvclock::Seconds();
    for (auto _ : state) {
        if (DMMRead(0, &v) != 0) state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(v);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ports_per_reading"] = static_cast<double>(dmm.counter->ports - ports) / n;
    state.counters["status_polls_per_reading"] = static_cast<double>(dmm.counter->statusPolls - polls) / n;
    state.counters["readings_per_s_bus"] = n / (qvclock::Seconds() - start);
    state.counters["bus_us_per_reading"] = (qvclock::Seconds() - start) / n * 1e6;
}

} // namespace

BENCHMARK(BM_DMMRead)->Arg(9)->Arg(17)->Arg(30);
BENCHMARK_MAIN();
