// The further functions of tolpix through tolwrap on the card model: guards and refusals per type,
// triggered and buffered acquisition, the counter, and temperature through a thermocouple.
#include "tpx_fixture.h"

#include "further.h"

#include <cstring>
#include <functional>
#include <qvclock/clock.h>
#include <string>

namespace {

constexpr int kNotInitialised = -10;
constexpr int kWrongFunction = -23;
constexpr int kFunctionCode = -6;
constexpr int kTriggerErr = -27;
constexpr int kInactive = -31;
constexpr int kSampleCount = -13;

// One export of each group, called on slot 0.
struct Call {
    const char* name;
    std::function<int()> call;
};

std::vector<Call> groupCalls() {
    static double d = 0;
    static unsigned u = 0;
    static char text[64];
    return {
        {"counter", [] { return _twDMMReadFrequency(0, &d); }},
        {"counter text", [] { return _twDMMPeriodStr(0, text); }},
        {"duty cycle", [] { return _twDMMReadDutyCycle(0, &d); }},
        {"counter range", [] { return _twDMMSetCounterRng(0, 4); }},
        {"totalizer", [] { return _twDMMReadTotalizer(0, &u); }},
        {"totalizer divider", [] { return _twDMMSetOffsetOhms(0, 10); }}, // tolpix 96 SetTotalizerDivider
        {"AC figures", [] { return _twDMMReadPeakToPeak(0, &d); }},
        {"thermocouple", [] { return _twDMMSetTCType(0, 'K'); }},
        {"cold junction", [] { return _twDMMSetCJTemp(0, 20.0); }},
        {"sensor line", [] { return _twDMMSetSensorParams(0, 0.0, 0.01, 0.0); }},
        {"RTD", [] { return _twDMMSetRTD(0, 100.0); }},
        {"DC voltage source", [] { return _twDMMSetDCVSource(0, 1.0); }},
        {"capacitance averaging", [] { return _twDMMSetCapsAveSamp(0, 4, 4); }},
        {"DC current source", [] { return _twDMMSetDCISource(0, 1e-3); }},
        {"source frequency", [] { return _twDMMGetSourceFreq(0, &d); }},
        {"parallel resistance", [] { return _twDMMGetACCapsR(0, &d); }},
        {"inductance", [] { return _twDMMSetInductFreq(0, 1000.0); }},
    };
}

std::vector<Call> sessionCalls() {
    static double d = 0;
    static char text[64];
    return {
        {"trigger", [] { return _twDMMTrigger(0, 1); }},
        {"buffer", [] { return _twDMMReadBuffer(0, &d); }},
        {"burst reading", [] { return _twDMMBurstBuffRead(0, 0, &d); }},
        {"polled", [] { return _twDMMPolledReadCmd(0); }},
        {"measurement", [] { return _twDMMReadMeasurement(0, &d); }},
        {"deviation", [] { return _twDMMGetDeviation(0, &d); }},
        {"dB text", [] { return _twDMMGetdBStr(0, text); }},
        {"units", [] { return _twDMMSetTempUnits(0, 'C'); }},
    };
}

// Lets the card take readings in virtual time until the acquisition is complete.
bool waitReady(int nDmm) {
    for (int i = 0; i < 200; ++i) {
        const int r = _twDMMReady(nDmm);
        if (r != 0) return r == 1;
        qvclock::Delay(0.01);
    }
    return false;
}

} // namespace

TEST_F(TpxSession, EveryFurtherGroupAnswersMinusTenBeforeInit) {
    addCard(830);
    auto calls = groupCalls();
    for (const Call& c : sessionCalls())
        calls.push_back(c);
    for (const Call& c : calls)
        EXPECT_EQ(c.call(), kNotInitialised) << c.name;
}

TEST_F(TpxSession, TypeEightTenRefusesTheGroupsItLacksAndKeepsTheRest) {
    addCard(810);
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetFunction(0, 4), 0); // AC volts: the counter's input on larger types
    for (const Call& c : groupCalls())
        EXPECT_EQ(c.call(), kWrongFunction) << c.name;
    EXPECT_EQ(_twDMMSetFunction(0, 35), kFunctionCode);
    EXPECT_EQ(_twDMMSetFunction(0, 43), kFunctionCode);
    // The trigger system and the statistics need no group.
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(_twDMMTrigger(0, 2), 0);
    EXPECT_EQ(_twDMMDisArmTrigger(0), 0);
    EXPECT_EQ(_twDMMSetTempUnits(0, 'F'), 0);
}

TEST_F(TpxSession, CounterNeedsAnAcInputAndReadsTheSignal) {
    TpxDmm d = addCard(830);
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    tvxsim::CardSignal& signal = tvxsim::extrasOf(*d.card).signal;
    signal.frequency = 2500.0;
    signal.dutyPercent = 25.0;
    double v = 0;
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(_twDMMReadFrequency(0, &v), kWrongFunction);
    ASSERT_EQ(_twDMMSetFunction(0, 4), 0);
    ASSERT_EQ(_twDMMSetCounterRng(0, 4), 0);
    ASSERT_EQ(_twDMMReadFrequency(0, &v), 0);
    EXPECT_NEAR(v, 2500.0, 0.01);
    ASSERT_EQ(_twDMMReadPeriod(0, &v), 0);
    EXPECT_NEAR(v, 4e-4, 1e-9);
    ASSERT_EQ(_twDMMReadDutyCycle(0, &v), 0);
    EXPECT_NEAR(v, 25.0, 0.01);
    char text[64];
    ASSERT_GT(_twDMMFrequencyStr(0, text), 0);
    EXPECT_STREQ(text, "002.50 KHz");
    ASSERT_GT(_twDMMWidthStr(0, 1, text), 0);
    EXPECT_STREQ(text, "100.00 uS");
    EXPECT_EQ(_twDMMSetCounterRng(0, 8), -29);
    EXPECT_EQ(_twDMMReadWidth(0, 2, &v), -29);
    // No edges: the counter is still ranging.
    signal.frequency = 0.0;
    EXPECT_EQ(_twDMMReadFrequency(0, &v), -12);
    // The totalizer counts the signal's edges from its start.
    signal.frequency = 100.0;
    unsigned count = 0;
    ASSERT_EQ(_twDMMStartTotalizer(0, 0), 0);
    qvclock::Delay(0.5);
    ASSERT_EQ(_twDMMReadTotalizer(0, &count), 0);
    EXPECT_NEAR(count, 50u, 2u);
    EXPECT_EQ(_twDMMStopTotalizer(0), 0);
    // With a divider the count goes up once per ten events (tolwrap's ordinal 96 is tolpix's
    // SetTotalizerDivider).
    ASSERT_EQ(_twDMMSetOffsetOhms(0, 10), 0);
    ASSERT_EQ(_twDMMStartTotalizer(0, 0), 0);
    qvclock::Delay(0.5);
    ASSERT_EQ(_twDMMReadTotalizer(0, &count), 0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(_twDMMSetOffsetOhms(0, 0), -29);
    EXPECT_EQ(_twDMMSetOffsetOhms(0, 65536), -29);
}

TEST_F(TpxSession, TriggeredBufferedAcquisitionEndToEnd) {
    TpxDmm d = addCard(830);
    d.mcu->input = 120.0;
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetRate(0, 100), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    EXPECT_EQ(_twDMMTrigger(0, 0), kSampleCount);
    EXPECT_EQ(_twDMMTrigger(0, 500), kSampleCount);

    ASSERT_EQ(_twDMMTrigger(0, 4), 0);
    double v = 0;
    EXPECT_EQ(_twDMMRead(0, &v), kTriggerErr) << "the acquisition owns the converter";
    EXPECT_EQ(_twDMMTrigger(0, 1), kTriggerErr) << "no second acquisition over a pending one";
    ASSERT_TRUE(waitReady(0));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(_twDMMReadBuffer(0, &v), 0) << i;
        EXPECT_NEAR(v, 120.0, 1e-3);
    }
    char text[64];
    ASSERT_GT(_twDMMReadBufferStr(0, text), 0);
    EXPECT_NE(std::string(text).find("120.0"), std::string::npos) << text;
    EXPECT_EQ(_twDMMReadBuffer(0, &v), kInactive) << "past the last reading";
    ASSERT_EQ(_twDMMRead(0, &v), 0) << "the converter is free again";

    // A reading over range in the buffer: its code and the over-range value.
    d.mcu->input = 1e6;
    ASSERT_EQ(_twDMMTrigger(0, 1), 0);
    ASSERT_TRUE(waitReady(0));
    EXPECT_EQ(_twDMMReadBuffer(0, &v), -40);
    EXPECT_EQ(v, 1e12);

    // Set up once, then each measurement arms and waits for itself.
    d.mcu->input = 80.0;
    ASSERT_EQ(_twDMMSetBuffTrigRead(0, 0, 3, 0), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(_twDMMReadMeasurement(0, &v), 0) << i;
        EXPECT_NEAR(v, 80.0, 1e-3);
    }
    // A level trigger waits for the input to rise through its level.
    d.mcu->input = 50.0;
    ASSERT_EQ(_twDMMArmAnalogTrigger(0, 0, 100.0, 2), 0);
    qvclock::Delay(0.5);
    EXPECT_EQ(_twDMMReady(0), 0);
    d.mcu->input = 150.0;
    ASSERT_TRUE(waitReady(0));
    ASSERT_EQ(_twDMMReadBuffer(0, &v), 0);
    EXPECT_NEAR(v, 150.0, 1e-3);
    ASSERT_EQ(_twDMMDisArmTrigger(0), 0);
    d.mcu->input = 80.0;

    // A polled reading; a disarmed acquisition gives the converter back.
    ASSERT_EQ(_twDMMPolledReadCmd(0), 0);
    ASSERT_TRUE(waitReady(0));
    ASSERT_EQ(_twDMMPolledRead(0, &v), 0);
    EXPECT_NEAR(v, 80.0, 1e-3);
    ASSERT_EQ(_twDMMArmTrigger(0, 2), 0);
    EXPECT_EQ(_twDMMDisArmTrigger(0), 0);
    EXPECT_EQ(_twDMMReadBuffer(0, &v), kInactive);
    EXPECT_EQ(_twDMMRead(0, &v), 0);
}

TEST_F(TpxSession, BurstReadingsByIndex) {
    TpxDmm d = addCard(830);
    d.mcu->input = 60.0;
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetRate(0, 100), 0);
    ASSERT_EQ(_twDMMSetFuncRange(0, 17), 0);
    double v = 0;
    EXPECT_EQ(_twDMMBurstBuffRead(0, 0, &v), -29) << "no burst taken";
    ASSERT_EQ(_twDMMBurstRead(0, 2, 3), 0);
    // Any reading, in any order; each waits until the card has taken it.
    for (int index : {4, 0, 5}) {
        v = 0;
        ASSERT_EQ(_twDMMBurstBuffRead(0, index, &v), 0) << index;
        EXPECT_NEAR(v, 60.0, 1e-3) << index;
    }
    EXPECT_EQ(_twDMMBurstBuffRead(0, 6, &v), -29);
    EXPECT_EQ(_twDMMBurstBuffRead(0, -1, &v), -29);
    EXPECT_EQ(_twDMMBurstBuffRead(0, 1, nullptr), -29);
    EXPECT_EQ(_twDMMDisArmTrigger(0), 0);
}

TEST_F(TpxSession, ThermocoupleTemperatureOnTypeEightThirty) {
    TpxDmm d = addCard(830);
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMSetFunction(0, 35), 0);
    ASSERT_EQ(_twDMMSetTCType(0, 'K'), 0);
    EXPECT_EQ(_twDMMGetTCType(0), 'K');
    ASSERT_EQ(_twDMMSetCJTemp(0, 0.0), 0);
    // Type K: 4.096 mV between 100 and 0 degrees C.
    d.mcu->input = 4.096e-3;
    double t = 0;
    ASSERT_EQ(_twDMMRead(0, &t), 0);
    EXPECT_NEAR(t, 100.0, 0.1);
    // A warmer cold junction adds its EMF (1.000 mV at 25 degrees C).
    ASSERT_EQ(_twDMMSetCJTemp(0, 25.0), 0);
    d.mcu->input = 3.096e-3;
    ASSERT_EQ(_twDMMRead(0, &t), 0);
    EXPECT_NEAR(t, 100.0, 0.1);
    char text[64];
    ASSERT_EQ(_twDMMSetTempUnits(0, 'F'), 0);
    ASSERT_EQ(_twDMMRead(0, &t), 0);
    EXPECT_NEAR(t, 212.0, 0.2);
    ASSERT_GT(_twDMMReadStr(0, text), 0);
    EXPECT_NE(std::string(text).find("\xB0"
                                     "F"),
              std::string::npos)
        << text;
    // Refusals: the cold junction's limits, in the unit; a letter that is no type.
    EXPECT_EQ(_twDMMSetCJTemp(0, 131.0), 0); // 55 degrees C
    EXPECT_EQ(_twDMMSetCJTemp(0, 141.0), -48);
    ASSERT_EQ(_twDMMSetTempUnits(0, 'C'), 0);
    EXPECT_EQ(_twDMMSetCJTemp(0, 61.0), -48);
    EXPECT_EQ(_twDMMSetCJTemp(0, -11.0), -47);
    EXPECT_EQ(_twDMMSetTCType(0, 'A'), -49);
    EXPECT_EQ(_twDMMSetTCType(0, 'Z'), -49);
    EXPECT_EQ(_twDMMSetTempUnits(0, 'X'), -29);
}

TEST_F(TpxSession, SourcesAndInductanceOnTheTypesThatHaveThem) {
    TpxDmm d = addCard(830);
    addCard(820, kCardId + 1);
    ASSERT_EQ(_twDMMInit(0, kCalFile), 0);
    ASSERT_EQ(_twDMMInit(1, kCalFile), 0);
    EXPECT_EQ(_twDMMSetDCVSource(0, 5.0), 0);
    EXPECT_EQ(_twDMMSetDCVSource(0, 10.5), -29);
    EXPECT_EQ(_twDMMSetDCISource(0, 1e-3), 0);
    EXPECT_EQ(_twDMMSetDCISource(0, 0.02), -29);
    EXPECT_EQ(_twDMMSetACVSource(0, 2.0, 1000.0, 1), 0);
    EXPECT_EQ(_twDMMSetACVSource(0, 2.0, 1000.0, 0), -29); // the low range ends at 0.9 V
    EXPECT_EQ(_twDMMSetSourceMode(0, 'C'), 0);
    EXPECT_EQ(_twDMMSetSourceMode(0, 'X'), -29);
    // The TPX820 has the DC voltage source but neither the current source nor inductance.
    EXPECT_EQ(_twDMMSetDCVSource(1, 5.0), 0);
    EXPECT_EQ(_twDMMSetDCISource(1, 1e-3), kWrongFunction);
    EXPECT_EQ(_twDMMSetFunction(1, 57), kFunctionCode);
    // The AC source's frequency as the card reports it; only the TPX830 has the source.
    double hertz = 0;
    ASSERT_EQ(_twDMMGetSourceFreq(0, &hertz), 0);
    EXPECT_DOUBLE_EQ(hertz, 1000.0);
    EXPECT_EQ(_twDMMGetSourceFreq(0, nullptr), -29);
    EXPECT_EQ(_twDMMGetSourceFreq(1, &hertz), kWrongFunction);

    // The parallel resistance found by the AC-capacitance method; none found is "Over-Range".
    double ohms = 0;
    tvxsim::extrasOf(*d.card).signal.parallelR = 2.5e6;
    ASSERT_EQ(_twDMMGetACCapsR(0, &ohms), 0);
    EXPECT_DOUBLE_EQ(ohms, 2.5e6);
    tvxsim::extrasOf(*d.card).signal.parallelR = 1e10;
    EXPECT_EQ(_twDMMGetACCapsR(0, &ohms), -40);
    EXPECT_DOUBLE_EQ(ohms, 1e10);
    EXPECT_EQ(_twDMMGetACCapsR(1, &ohms), kWrongFunction);

    double q = 0;
    EXPECT_EQ(_twDMMReadInductorQ(0, &q), kWrongFunction);
    ASSERT_EQ(_twDMMSetFunction(0, 57), 0);
    EXPECT_EQ(_twDMMSetInductFreq(0, 5.0), -29);
    ASSERT_EQ(_twDMMSetInductFreq(0, 10000.0), 0);
    tvxsim::extrasOf(*d.card).signal.q = 12.5;
    ASSERT_EQ(_twDMMReadInductorQ(0, &q), 0);
    EXPECT_DOUBLE_EQ(q, 12.5);
}
