// Triggered and buffered acquisition, the counter and the totalizer on the card model.
#include "fn_card.h"

#include <cstring>
#include <gtest/gtest.h>
#include <qvclock/clock.h>
#include <vector>

using namespace tvxfn_test;

namespace {

class Acquisition : public FnCard {
protected:
    void SetUp() override {
        FnCard::SetUp();
        ASSERT_EQ(DMMSetFuncRange(0, 1), 0); // 2.4 V DC
        // Every conversion shows a larger input, so the readings tell their order.
        dmm.adc().setInputSource([this] { return 0.01 * ++conversions; });
    }
    // The card shuts down after this object is gone: it must not call back into it.
    ~Acquisition() override { dmm.adc().setInputSource(nullptr); }
    int conversions = 0;
};

} // namespace

TEST_F(Acquisition, TriggeredReadingsComeBackInOrder) {
    ASSERT_EQ(DMMSetReadInterval(0, 0.5), 0);
    const int before = conversions;
    ASSERT_EQ(DMMTrigger(0, 10), 0);
    EXPECT_EQ(DMMReady(0), 0); // the first reading is half a second away
    double v = 0;
    EXPECT_EQ(DMMRead(0, &v), 118); // the acquisition owns the card
    EXPECT_EQ(DMMSetAperture(0, 10), 118);
    EXPECT_EQ(DMMReadBuffer(0, &v), 118); // not taken yet
    qvclock::Delay(6.0);
    EXPECT_EQ(DMMReady(0), 1);
    int state = 0, count = 0, stored = 0;
    ASSERT_EQ(DMMGetTriggerInfo(0, &state, &count, &stored), 0);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(stored, 10);
    for (int i = 1; i <= 9; ++i) {
        ASSERT_EQ(DMMReadBuffer(0, &v), 0);
        EXPECT_NEAR(v, 0.01 * (before + i), 1e-6) << i;
    }
    char text[64] = {};
    EXPECT_GT(DMMReadBufferStr(0, text), 0);
    EXPECT_STREQ(text, "+0.1000000 V");
    EXPECT_EQ(DMMReadBuffer(0, &v), -11); // past the end
    EXPECT_EQ(DMMRead(0, &v), 0);         // the card is free again
}

TEST_F(Acquisition, DisarmedWhileRunning) {
    ASSERT_EQ(DMMSetReadInterval(0, 1.0), 0);
    ASSERT_EQ(DMMTrigger(0, 20), 0);
    qvclock::Delay(3.5);
    double v = 0;
    ASSERT_EQ(DMMReadBuffer(0, &v), 0);
    EXPECT_EQ(DMMDisArmTrigger(0), 0);
    EXPECT_EQ(DMMReadBuffer(0, &v), -11);
    EXPECT_EQ(DMMReady(0), 0);
    EXPECT_EQ(DMMRead(0, &v), 0);
    EXPECT_EQ(extras().triggerState(), 0);
}

TEST_F(Acquisition, ExternalTriggerBurstsAndMeasurements) {
    ASSERT_EQ(DMMArmTrigger(0, 3), 0);
    EXPECT_EQ(DMMTrigger(0, 3), 118); // one acquisition at a time
    qvclock::Delay(1.0);
    EXPECT_EQ(DMMReady(0), 0); // nothing happens until the trigger line moves
    extras().externalTrigger(qvclock::Seconds());
    qvclock::Delay(1.0);
    EXPECT_EQ(DMMReady(0), 1);
    double v = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DMMReadBuffer(0, &v), 0);

    ASSERT_EQ(DMMTriggerBurst(0, 2, 3, 0.0), 0);
    double burst[3] = {};
    ASSERT_EQ(DMMBurstRead(0, 1, burst), 0);
    EXPECT_LT(burst[0], burst[1]);
    EXPECT_LT(burst[1], burst[2]);
    double first = 0;
    ASSERT_EQ(DMMBurstBuffRead(0, 0, &first), 0);
    EXPECT_LT(first, burst[0]);
    EXPECT_EQ(DMMBurstRead(0, 2, burst), 110);
    EXPECT_EQ(DMMBurstBuffRead(0, 6, &v), 110);
    ASSERT_EQ(DMMDisArmTrigger(0), 0);

    ASSERT_EQ(DMMSetTrigRead(0, 0, 1, 0), 0);
    double a = 0, b = 0;
    ASSERT_EQ(DMMReadMeasurement(0, &a), 0);
    ASSERT_EQ(DMMReadMeasurement(0, &b), 0);
    EXPECT_LT(a, b);
    // An external trigger that never comes ends in a trigger error, not a hang.
    ASSERT_EQ(DMMSetTrigRead(0, 1, 1, 1), 0);
    EXPECT_EQ(DMMReadMeasurement(0, &a), -11);
    ASSERT_EQ(DMMDisArmTrigger(0), 0);
}

TEST_F(Acquisition, LongAcquisitionGoesBeyondTheBuffer) {
    ASSERT_EQ(DMMLongTrigger(0, 0, 100, 0.0), 0);
    double last = -1, v = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(DMMLongTrigRead(0, &v), 0) << i;
        EXPECT_GT(v, last);
        last = v;
    }
    EXPECT_EQ(DMMLongTrigRead(0, &v), -11);
    EXPECT_EQ(DMMRead(0, &v), 0);
}

TEST_F(Acquisition, BufferSizeAndReadInterval) {
    int size = 0;
    ASSERT_EQ(DMMGetBufferSize(0, &size), 0);
    EXPECT_EQ(size, 80);
    EXPECT_EQ(DMMTrigger(0, 81), 110);
    ASSERT_EQ(SetXPort(0, dmm.card->mcu().configWord | 0x40), 0); // 16-bit A/D answers
    ASSERT_EQ(DMMGetBufferSize(0, &size), 0);
    EXPECT_EQ(size, 120);
    EXPECT_EQ(DMMTrigger(0, 121), 110);

    double s = -1;
    EXPECT_EQ(DMMSetReadInterval(0, 0.01), 121); // shorter than the 0.16 s aperture
    ASSERT_EQ(DMMSetReadInterval(0, 0.25), 0);
    ASSERT_EQ(DMMGetReadInterval(0, &s), 0);
    EXPECT_DOUBLE_EQ(s, 0.25);
    EXPECT_NEAR(extras().readInterval(), 0.25, 1e-9);
    EXPECT_EQ(DMMSetAperture(0, 5), 121); // 0.96 s no longer fits a 0.25 s interval
    ASSERT_EQ(DMMSetReadInterval(0, 0.0), 0);
    EXPECT_EQ(DMMSetAperture(0, 9), 0);
}

TEST_F(Acquisition, FrequencyPeriodAndDutyCycleOfTheAcInput) {
    ASSERT_EQ(DMMSetFuncRange(0, 6), 0); // 2.4 V AC
    extras().signal.frequency = 50.0;
    extras().signal.dutyPercent = 25.0;
    double f = 0, t = 0, d = 0, w = 0;
    ASSERT_EQ(DMMReadFrequency(0, &f), 0);
    EXPECT_NEAR(f, 50.0, 1e-9);
    ASSERT_EQ(DMMReadPeriod(0, &t), 0);
    EXPECT_NEAR(t, 0.02, 1e-12);
    char text[64] = {};
    EXPECT_GT(DMMFrequencyStr(0, text), 0);
    EXPECT_STREQ(text, "050.00 Hz");
    EXPECT_GT(DMMPeriodStr(0, text), 0);
    EXPECT_STREQ(text, "020.00 mS");
    ASSERT_EQ(DMMReadDutyCycle(0, &d), 0);
    EXPECT_NEAR(d, 25.0, 1e-6);
    EXPECT_GT(DMMDutyCycleStr(0, text), 0);
    EXPECT_STREQ(text, "25.000 %");
    ASSERT_EQ(DMMPositiveWidth(0, &w), 0);
    EXPECT_NEAR(w, 0.005, 1e-12);
    ASSERT_EQ(DMMReadWidth(0, 0, &w), 0);
    EXPECT_NEAR(w, 0.015, 1e-12);
    EXPECT_EQ(DMMReadWidth(0, 2, &w), 110);

    extras().signal.frequency = 0.0; // nothing to count
    EXPECT_EQ(DMMReadPeriod(0, &t), 104);
    EXPECT_EQ(DMMReadFrequency(0, &f), 104);
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    EXPECT_EQ(DMMReadFrequency(0, &f), 119);
}

TEST_F(Acquisition, TotalizerCountsInputEvents) {
    ASSERT_EQ(DMMStartTotalizer(0, 0), 0);
    extras().addEvents(17);
    unsigned n = 0;
    ASSERT_EQ(DMMReadTotalizer(0, &n), 0);
    EXPECT_EQ(n, 17u);
    extras().addEvents(3);
    ASSERT_EQ(DMMStopTotalizer(0), 0);
    extras().addEvents(5); // after the stop: not counted
    ASSERT_EQ(DMMReadTotalizer(0, &n), 0);
    EXPECT_EQ(n, 20u);
    ASSERT_EQ(DMMStartTotalizer(0, 1), 0);
    ASSERT_EQ(DMMReadTotalizer(0, &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(DMMStartTotalizer(0, 2), 110);
}

TEST_F(Acquisition, ANewSessionStartsFree) {
    ASSERT_EQ(DMMSetReadInterval(0, 1.0), 0);
    ASSERT_EQ(DMMTrigger(0, 5), 0);
    ASSERT_EQ(DMMTerminate(0), 1);
    ASSERT_EQ(DMMInit(0, dmm.calFile.c_str()), 0);
    double v = 0, s = -1;
    EXPECT_EQ(DMMRead(0, &v), 0); // the old acquisition does not hold the card
    EXPECT_EQ(DMMReadBuffer(0, &v), -11);
    ASSERT_EQ(DMMGetReadInterval(0, &s), 0);
    EXPECT_EQ(s, 0.0);
}
