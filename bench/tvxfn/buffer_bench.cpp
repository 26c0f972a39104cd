// Triggered buffered acquisition on the card model beside single DMMRead calls, at the slow
// aperture (code 9, 160 ms) and a fast one (code 17, 10 ms): readings per second of bus time
// (virtual time: every port access 1 us, UART bytes at the line rate, conversions their
// aperture) and port operations per reading. One iteration is one full buffer of 80 readings
// (triggered, waited for, read back) or 80 single readings.
#include "bench_card.h"

#include <benchmark/benchmark.h>
#include <tolvex/tolvex_further.h>

namespace {

constexpr int kReadings = 80;

struct Measure {
    long ports = 0;
    double start = 0;
};

void report(benchmark::State& state, tvxread_test::BenchCard& dmm, const Measure& m) {
    const double n = static_cast<double>(state.iterations()) * kReadings;
    const double seconds = qvclock::Seconds() - m.start;
    state.counters["ports_per_reading"] = static_cast<double>(dmm.counter->ports - m.ports) / n;
    state.counters["readings_per_s_bus"] = n / seconds;
}

bool setUp(benchmark::State& state, tvxread_test::BenchCard& dmm) {
    if (dmm.initStatus != 0 || DMMSetFuncRange(0, 1) != 0 ||
        DMMSetAperture(0, static_cast<int>(state.range(0))) != 0) {
        state.SkipWithError("the card did not start");
        return false;
    }
    dmm.adc().setInput(1.0);
    double v = 0;
    DMMRead(0, &v); // settles the path
    return true;
}

void BM_TriggeredBuffer(benchmark::State& state) {
    tvxread_test::BenchCard dmm;
    if (!setUp(state, dmm)) return;
    const Measure m{dmm.counter->ports, qvclock::Seconds()};
    double v = 0;
    for (auto _ : state) {
        if (DMMTrigger(0, kReadings) != 0) state.SkipWithError("trigger refused");
        while (DMMReady(0) == 0)
            qvclock::Delay(0.01);
        for (int i = 0; i < kReadings; ++i)
            if (DMMReadBuffer(0, &v) != 0) state.SkipWithError("buffer reading failed");
        benchmark::DoNotOptimize(v);
    }
    report(state, dmm, m);
}

void BM_SingleReads(benchmark::State& state) {
    tvxread_test::BenchCard dmm;
    if (!setUp(state, dmm)) return;
    const Measure m{dmm.counter->ports, qvclock::Seconds()};
    double v = 0;
    for (auto _ : state) {
        for (int i = 0; i < kReadings; ++i)
            if (DMMRead(0, &v) != 0) state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(v);
    }
    report(state, dmm, m);
}

} // namespace

BENCHMARK(BM_TriggeredBuffer)->Arg(9)->Arg(17);
BENCHMARK(BM_SingleReads)->Arg(9)->Arg(17);
BENCHMARK_MAIN();
