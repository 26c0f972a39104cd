// The diagnosis of the largest module's full run: a KORA module of 12 daughter cards of 8 x 46
// crosspoints and 96 isolation relays (4,512 relays), about 10,000 judged readings as its
// contact scans take them, one contact open.
#include <benchmark/benchmark.h>

#include "diag/diagnosis.h"

namespace {

constexpr int kCards = 12, kRows = 8, kColumns = 46;

RelayId place(RelayRole role, int bank, int row, int column) {
    RelayId r;
    r.role = role;
    r.sub = 1;
    r.bank = static_cast<std::int16_t>(bank);
    r.row = static_cast<std::int16_t>(row);
    r.column = static_cast<std::int16_t>(column);
    r.k = 1;
    return r;
}

void reading(RunRecord& run, PathExpect expect, bool passed, double ohms,
             const std::vector<RelayId>& closed) {
    JudgedReading r;
    r.expect = expect;
    r.passed = passed;
    r.reading = ohms;
    r.high = expect == PathExpect::Closed ? 0.9 : 0;
    r.low = expect == PathExpect::Open ? 1e35 : 0;
    r.label = "CLOSE";
    r.relays_first = static_cast<std::uint32_t>(run.closed_relays.size());
    run.closed_relays.insert(run.closed_relays.end(), closed.begin(), closed.end());
    r.relays_count = static_cast<std::uint32_t>(closed.size());
    run.readings.push_back(r);
}

// Per card, column and row pair: the closed path through both rows, each contact of the column
// opened alone, and both opened. The contact at card 5, row 3, column 20 never closes.
RunRecord largest_run() {
    RunRecord run;
    for (int d = 1; d <= kCards; ++d)
        for (int x = 3; x <= kColumns; ++x)
            for (int y = 1; y < kRows; y += 2) {
                const RelayId dmmHi = place(RelayRole::Crosspoint, d, y, 1),
                              dmmLo = place(RelayRole::Crosspoint, d, y + 1, 2);
                const RelayId a = place(RelayRole::Crosspoint, d, y, x),
                              b = place(RelayRole::Crosspoint, d, y + 1, x);
                const RelayId isoA = place(RelayRole::Isolation, d, 0, y),
                              isoB = place(RelayRole::Isolation, d, 0, y + 1);
                const bool broken = d == 5 && y == 3 && x == 20;
                reading(run, PathExpect::Closed, !broken, broken ? 1e99 : 0.2,
                        {dmmHi, a, dmmLo, b, isoA, isoB});
                reading(run, PathExpect::Open, true, 1e99, {dmmHi, dmmLo, b, isoA, isoB});
                reading(run, PathExpect::Open, true, 1e99, {dmmHi, a, dmmLo, isoA, isoB});
                reading(run, PathExpect::Open, true, 1e99, {dmmHi, dmmLo, isoA, isoB});
            }
    return run;
}

void BM_DiagnoseLargestModuleRun(benchmark::State& state) {
    const Network net =
        build_network(ModuleFamily::Kora, kRows, kColumns, kCards, [](int, int, int) { return 1; });
    const RunRecord run = largest_run();
    std::size_t faulty = 0;
    for (auto _ : state) {
        const DiagnosisResult result = diagnose(run, net);
        faulty = 0;
        for (const auto& d : result.relays)
            faulty += d.cls == DiagClass::Faulty || d.cls == DiagClass::Suspect;
        benchmark::DoNotOptimize(faulty);
    }
    state.counters["readings"] = static_cast<double>(run.readings.size());
    state.counters["relays"] = static_cast<double>(net.relays.size());
    state.counters["named"] = static_cast<double>(faulty);
}
BENCHMARK(BM_DiagnoseLargestModuleRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
