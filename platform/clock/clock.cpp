// Real time from the steady clock; virtual time as a counter that only waits move on.
#include "qvclock/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace qvclock {

namespace {

// One shared instance guarded by the mutex; virtualOn is atomic so that IsVirtualTime can read it
// without taking the lock.
struct State {
    std::mutex mutex;
    std::atomic<bool> virtualOn{false};
    double virtualSeconds = 0.0;
    std::time_t calendarStart = 0; // calendar time at virtual second 0
};

State& state() {
    static State s;
    return s;
}

// The start is captured on the first call, so real seconds count from then.
double realSeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

void Delay(double seconds) {
    if (seconds <= 0) return;
    if (IsVirtualTime()) {
        Advance(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SleepMs(unsigned milliseconds) { Delay(milliseconds / 1000.0); }

// The cast keeps the low 32 bits of the millisecond count, so the tick wraps to 0 after 2^32 ms,
// about 49.7 days.
std::uint32_t TickCount() { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Seconds() * 1000.0)); }

double Seconds() {
    if (!IsVirtualTime()) return realSeconds();
    std::lock_guard lock(state().mutex);
    return state().virtualSeconds;
}

std::tm LocalTime() {
    std::time_t t;
    if (IsVirtualTime()) {
        std::lock_guard lock(state().mutex);
        // The virtual calendar moves by whole virtual seconds from calendarStart.
        t = state().calendarStart + static_cast<std::time_t>(state().virtualSeconds);
    } else {
        t = std::time(nullptr);
    }
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void UseVirtualTime(bool on) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Only on a switch from off to on is the calendar anchored so that LocalTime equals the real
    // time. With virtualSeconds at 30, for example, calendarStart becomes now minus 30.
    // virtualSeconds is kept, so turning virtual time off and on again resumes the clock where it
    // stopped.
    if (on && !s.virtualOn) s.calendarStart = std::time(nullptr) - static_cast<std::time_t>(s.virtualSeconds);
    s.virtualOn = on;
}

bool IsVirtualTime() { return state().virtualOn.load(std::memory_order_relaxed); }

void Advance(double seconds) {
    if (seconds <= 0) return;
    std::lock_guard lock(state().mutex);
    state().virtualSeconds += seconds;
}

void SetVirtualCalendar(int year, int month, int day, int hour, int minute, int second) {
    // An all-zero date re-anchors the calendar to the real time at the current virtual reading.
    if (year == 0 && month == 0 && day == 0) {
        std::lock_guard lock(state().mutex);
        state().calendarStart = std::time(nullptr) - static_cast<std::time_t>(state().virtualSeconds);
        return;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A value of -1 lets mktime work out daylight saving itself; mktime also normalises
    // out-of-range fields, so month 13 becomes January of the next year.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Subtracting the elapsed virtual seconds places the given date at the current virtual
    // reading, not at virtual second 0.
    s.calendarStart = t - static_cast<std::time_t>(s.virtualSeconds);
}

} // namespace qvclock
