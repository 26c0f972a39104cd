// Delays, the millisecond tick count, the seconds clock and the calendar, through one
// interface: real time, or virtual time in which waits return at once and advance the clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace qvclock {

// Waits (real time) or advances the clock (virtual time).
void Delay(double seconds);
void SleepMs(unsigned milliseconds);

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick counter.
std::uint32_t TickCount();
// Seconds since an arbitrary start, with sub-millisecond resolution.
double Seconds();
// Local calendar time now.
std::tm LocalTime();

// Virtual time: Delay returns at once and moves the clock on. The calendar starts at the given
// local time (all zero = the real time at the switch) and moves with the clock.
void UseVirtualTime(bool on);
bool IsVirtualTime();
void Advance(double seconds);
void SetVirtualCalendar(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

} // namespace qvclock
