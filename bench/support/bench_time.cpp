/*
 * Sums the lifetime of every BenchTime into one process-wide total.
 */
#include "bench_time.h"

namespace {

double g_benchSeconds = 0.0;

} // namespace

double bench_seconds() {
    return g_benchSeconds;
}

BenchTime::~BenchTime() {
    g_benchSeconds += seconds_since(t0);
}
