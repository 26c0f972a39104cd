// One DMM reading on the largest KORA configuration, and the relay tables of the largest one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qvsw/qvsw.h"
#include "switch/init_matrix.h"
#include "switch/module_list.h"
#include "switchbench/bench.h"

namespace {

// 12 daughter cards of 46 columns by 16 rows; the DMM routed on DC1 and a dozen relays closed
// across the cards, as a contact test of a further card leaves them.
void BM_ReadingLargestKora(benchmark::State& state) {
    setenv("QVRLX_BENCH", "demo", 0); // the driver finds the bench through it
    qvbench::load_text(R"({"modules": [{"resource": "PXI1::1::INSTR", "model": "KM-398-1-x16",
        "daughter_cards": 12, "subunits": [{"rows": 16, "columns": 552}]}]})");
    int h = 0;
    qvsw_init("PXI1::1::INSTR", 1, 1, &h);
    int s = 0;
    qvsw_setCrosspointState(h, 1, 1, 1, 1);
    qvsw_setCrosspointState(h, 1, 2, 2, 1);
    for (int dc : {2, 5, 9, 12}) {
        int column = (dc - 1) * 46 + 7;
        qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, dc, 1, 1, QVSW_ACTION_CLOSE, &s);
        qvsw_operateSwitch(h, 1, QVSW_SWITCH_ISOLATION, dc, 2, 1, QVSW_ACTION_CLOSE, &s);
        qvsw_setCrosspointState(h, 1, 1, column, 1);
        qvsw_setCrosspointState(h, 1, 2, column, 1);
    }
    state.counters["ohms"] = qvbench::dmm_reading();
    for (auto _ : state)
        benchmark::DoNotOptimize(qvbench::dmm_reading());
    qvsw_close(h);
}
BENCHMARK(BM_ReadingLargestKora);

// Topology 3 (KORA 46 columns) at the matrix limits of 12 cards and 16 rows.
void BM_InitMatrixLargest(benchmark::State& state) {
    module_list();
    usedRLXmodule = 41; // KM-398-2-x8, topology 3
    MAX_X = 46, MAX_Y = 16, MAX_DC = 12, MAX_SUB = 1;
    for (auto _ : state) {
        init_matrix();
        benchmark::DoNotOptimize(MATRIX[12][16][46].relay);
    }
}
BENCHMARK(BM_InitMatrixLargest);

} // namespace
