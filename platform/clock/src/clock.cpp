// Real time comes from the steady clock; virtual time is a nanosecond counter that only Delay and
// Advance move, so tests can wait minutes in no time. Atomics keep a stray second thread harmless.
#include "qvclock/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace qvclock {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point& start_point() {
    static const Clock::time_point start = Clock::now();
    return start;
}

std::int64_t real_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_point()).count();
}

std::atomic<bool> virtual_on{false};
std::atomic<std::int64_t> virtual_ns{0};      // the virtual clock's reading
std::atomic<std::int64_t> calendar_base{0};   // time_t of the calendar at calendar_ref_ns
std::atomic<std::int64_t> calendar_ref_ns{0}; // virtual reading when the calendar was set

std::int64_t now_ns() {
    return virtual_on.load() ? virtual_ns.load() : real_ns();
}

std::int64_t to_ns(double seconds) {
    if (!(seconds > 0)) return 0; // negative and NaN waits are no waits
    return static_cast<std::int64_t>(std::llround(std::min(seconds, 1e9) * 1e9));
}

} // namespace

void Delay(double seconds) {
    const std::int64_t ns = to_ns(seconds);
    if (ns == 0) return;
    if (virtual_on.load()) {
        virtual_ns.fetch_add(ns);
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

void SleepMs(unsigned milliseconds) {
    Delay(milliseconds / 1000.0);
}

std::uint32_t TickCount() {
    return static_cast<std::uint32_t>(now_ns() / 1'000'000);
}

double Seconds() {
    return static_cast<double>(now_ns()) * 1e-9;
}

std::tm LocalTime() {
    std::time_t t = std::time(nullptr);
    if (virtual_on.load())
        t = static_cast<std::time_t>(calendar_base.load() +
                                     (virtual_ns.load() - calendar_ref_ns.load()) / 1'000'000'000);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void UseVirtualTime(bool on) {
    if (on == virtual_on.load()) return;
    if (on) {
        // Start where real time is, so readings never jump backwards at the switch.
        // From the next whole tick: never backwards, and waits add up to exact tick counts.
        virtual_ns.store((real_ns() / 1'000'000 + 1) * 1'000'000);
        calendar_ref_ns.store(virtual_ns.load());
        calendar_base.store(static_cast<std::int64_t>(std::time(nullptr)));
    }
    virtual_on.store(on);
}

bool IsVirtualTime() {
    return virtual_on.load();
}

void Advance(double seconds) {
    if (virtual_on.load()) virtual_ns.fetch_add(to_ns(seconds));
}

void SetVirtualCalendar(int year, int month, int day, int hour, int minute, int second) {
    std::time_t base = std::time(nullptr);
    if (year != 0 || month != 0 || day != 0) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        base = std::mktime(&tm);
    }
    calendar_ref_ns.store(now_ns());
    calendar_base.store(static_cast<std::int64_t>(base));
}

} // namespace qvclock
