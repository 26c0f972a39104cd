// The bench's share of a benchmark: the calls that go into the virtual bench (relay and resistor
// operations on their way to the switch driver, DMM readings) are timed apart from the program's
// own work.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

using BenchClock = std::chrono::steady_clock;

// Seconds spent inside the bench so far, by every BenchTime.
double bench_seconds();

// Adds the time of its scope to bench_seconds().
struct BenchTime {
    BenchClock::time_point t0 = BenchClock::now();
    BenchTime() = default;
    BenchTime(const BenchTime&) = delete;
    BenchTime& operator=(const BenchTime&) = delete;
    ~BenchTime();
};

// Seconds since t0.
inline double seconds_since(BenchClock::time_point t0) {
    return std::chrono::duration<double>(BenchClock::now() - t0).count();
}

// The switch driver's own function of the name, for a benchmark that wraps it to time it.
template <typename Fn> Fn real_driver(const char* name) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) std::abort();
    Fn fn;
    std::memcpy(&fn, &p, sizeof fn);
    return fn;
}
