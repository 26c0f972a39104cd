// tolpix through tolwrap on the TPXNN card model: DMMInit, _twDMMRead at 100 and 50 readings per
// second on the 4-wire 300 ohm range, and a buffered acquisition of 80 readings collected with
// _twDMMReadBuffer. Reported per operation: the port operations the driver
// makes, the model's bus time (virtual time: every port access 1 us, UART bytes at the line rate,
// one conversion per 1/rate s) and, as the benchmark's own time, the host CPU the driver and the
// model take.
#include "counting_card.h"
#include "tolpix/tolpix_table.h"
#include "tolwrap/tolwrap.h"
#include "tpx_bench.h"
#include "tpx_card.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>

namespace {

constexpr const char* kCalFile = "C:\\vxcacal.dat";

void quietBox(int, const char*, const char*) {}

struct BenchDmm {
    std::shared_ptr<tpxsim::TpxMcuState> mcu;
    std::shared_ptr<tvxsim::CountingCard> counter;

    BenchDmm() {
        qvclock::UseVirtualTime(true);
        qvclock::SetVirtualCalendar(2024, 1, 10);
        qvpci::UseVirtualBus(true);
        qvpci::ClearVirtualBus();
        const auto dir = std::filesystem::temp_directory_path() / "tpxdrv_bench";
        std::filesystem::create_directories(dir);
        setenv("QVRLX_CAL_DIR", dir.c_str(), 1);
        TpxSetMessageBoxHook(quietBox);
        tpxsim::BenchCard card;
        card.calDate = "01/02/2024";
        std::filesystem::remove(dir / "vxcacal.dat");
        std::string error;
        tpxsim::supplyCalRecord((dir / "vxcacal.dat").string(), card, error);
        counter = std::make_shared<tvxsim::CountingCard>(tpxsim::makeTpxCard(card.config, mcu));
        qvpci::AttachVirtualCard(counter);
        mcu->input = 120.0;
    }
    ~BenchDmm() {
        _twDMMTerminate(0);
        qvpci::ClearVirtualBus();
    }
};

void BM_TwDMMInit(benchmark::State& state) {
    BenchDmm dmm;
    long ports = 0;
    double bus = 0;
    for (auto _ : state) {
        const long p = dmm.counter->ports;
        const double t = qvclock::Seconds();
        if (_twDMMInit(0, kCalFile) != 0) state.SkipWithError("DMMInit failed");
        bus += qvclock::Seconds() - t;
        ports += dmm.counter->ports - p;
        state.PauseTiming();
        _twDMMTerminate(0);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ports_per_init"] = static_cast<double>(ports) / n;
    state.counters["bus_ms_per_init"] = bus / n * 1e3;
}

// Starts the card on the 4-wire 300 ohm range at the rate; false (the benchmark skipped) when it does
// not start.
bool startReading(benchmark::State& state, int rate) {
    if (_twDMMInit(0, kCalFile) == 0 && _twDMMSetRate(0, rate) == 0 && _twDMMSetFuncRange(0, 17) == 0)
        return true;
    state.SkipWithError("the card did not start");
    return false;
}

// Port operations per reading and readings per second of bus time, for n readings since start.
void countReadings(benchmark::State& state, double n, long ports, double start) {
    state.counters["ports_per_reading"] = static_cast<double>(ports) / n;
    state.counters["readings_per_s_bus"] = n / (qvclock::Seconds() - start);
}

void BM_TwDMMRead(benchmark::State& state) {
    BenchDmm dmm;
    const int rate = static_cast<int>(state.range(0));
    if (!startReading(state, rate)) return;
    double v = 0;
    const long ports = dmm.counter->ports;
    const double start = qvclock::Seconds();
    for (auto _ : state) {
        if (_twDMMRead(0, &v) != 0) state.SkipWithError("reading failed");
        benchmark::DoNotOptimize(v);
    }
    countReadings(state, static_cast<double>(state.iterations()), dmm.counter->ports - ports, start);
}

// One acquisition of 80 readings at 100 per second: armed by software, waited for with DMMReady,
// read back one by one. Counted per reading handed out.
void BM_TwBufferedAcquisition(benchmark::State& state) {
    BenchDmm dmm;
    constexpr int kCount = 80;
    if (!startReading(state, 100)) return;
    double v = 0;
    const long ports = dmm.counter->ports;
    const double start = qvclock::Seconds();
    for (auto _ : state) {
        if (_twDMMTrigger(0, kCount) != 0) state.SkipWithError("arming failed");
        while (_twDMMReady(0) == 0)
            qvclock::Delay(0.01);
        for (int i = 0; i < kCount; ++i)
            if (_twDMMReadBuffer(0, &v) != 0) state.SkipWithError("buffer reading failed");
        benchmark::DoNotOptimize(v);
    }
    countReadings(state, static_cast<double>(state.iterations()) * kCount, dmm.counter->ports - ports, start);
}

} // namespace

BENCHMARK(BM_TwDMMInit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwDMMRead)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwBufferedAcquisition)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
