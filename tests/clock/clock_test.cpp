/*
 * Checks qvclock's virtual time. Delay, SleepMs and Advance move Seconds and TickCount together
 * without waiting, and a calendar set by the test moves with the clock. In real time, Delay really
 * waits, and switching to virtual time keeps the reading continuous.
 */
#include <gtest/gtest.h>

#include "qvclock/clock.h"

namespace {

// Virtual time is switched off after each test so the real-time test finds it off.
struct VirtualTime : ::testing::Test {
    void SetUp() override { qvclock::UseVirtualTime(true); }
    void TearDown() override { qvclock::UseVirtualTime(false); }
};

TEST_F(VirtualTime, DelaysAdvanceAllClocksAtOnce) {
    const double s0 = qvclock::Seconds();
    const std::uint32_t t0 = qvclock::TickCount();
    qvclock::Delay(3600.0); // an hour, in no time
    qvclock::SleepMs(250);
    qvclock::Delay(-5); // a negative wait is no wait
    EXPECT_NEAR(qvclock::Seconds() - s0, 3600.25, 1e-6);
    // TickCount is in milliseconds: 3600.25 s gives 3600250. The unsigned subtraction stays right
    // across a wrap.
    EXPECT_EQ(static_cast<std::uint32_t>(qvclock::TickCount() - t0), 3600250u);
    qvclock::Advance(0.5);
    EXPECT_NEAR(qvclock::Seconds() - s0, 3600.75, 1e-6);
}

TEST_F(VirtualTime, CalendarStartsWhereToldAndMovesWithTheClock) {
    qvclock::SetVirtualCalendar(2024, 2, 28, 23, 59, 30);
    std::tm t = qvclock::LocalTime();
    EXPECT_EQ(t.tm_year + 1900, 2024);
    EXPECT_EQ(t.tm_mon + 1, 2);
    EXPECT_EQ(t.tm_mday, 28);
    qvclock::Delay(45); // across midnight into the leap day
    t = qvclock::LocalTime();
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_hour, 0);
    EXPECT_EQ(t.tm_min, 0);
    // 23:59:30 plus 45 seconds is 00:00:15 on the 29th.
    EXPECT_EQ(t.tm_sec, 15);
}

TEST(RealTime, DelayWaitsAndTheClockNeverRunsBackwards) {
    ASSERT_FALSE(qvclock::IsVirtualTime());
    const double s0 = qvclock::Seconds();
    qvclock::Delay(0.02);
    const double waited = qvclock::Seconds() - s0;
    EXPECT_GE(waited, 0.019);
    qvclock::UseVirtualTime(true); // switching keeps the reading continuous
    EXPECT_GE(qvclock::Seconds(), s0 + waited);
    qvclock::UseVirtualTime(false);
}

} // namespace
