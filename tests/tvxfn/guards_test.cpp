// The guards of the further functions (-3 not initialised, 119 type or function group, 106 during
// capacitance), null pointers, and arguments outside their ranges refused before anything is sent.
#include "fn_card.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace tvxfn_test;

namespace {

// Pairs a label with a call that takes only the slot number, so one list can be run against any
// slot and each failed expectation names the function that returned the wrong code.
struct Call {
    const char* name;
    std::function<int(int)> call;
};

// Output targets shared by the calls below, so each pointer argument is valid; no test reads what
// ends up in them.
double d;
int i1, i3;
char text[64];

// A few functions of every group.
std::vector<Call> someOfEachGroup() {
    // One or two functions from each group (counter, totalizer, trigger, buffer, statistics,
    // temperature, source, capacitance, inductance, relay, calibration), so a group whose guard is
    // missing shows up by name.
    return {
        {"ReadPeriod", [](int n) { return DMMReadPeriod(n, &d); }},
        {"StartTotalizer", [](int n) { return DMMStartTotalizer(n, 0); }},
        {"Trigger", [](int n) { return DMMTrigger(n, 1); }},
        {"ReadBuffer", [](int n) { return DMMReadBuffer(n, &d); }},
        {"GetBufferSize", [](int n) { return DMMGetBufferSize(n, &i1); }},
        {"GetMinStr", [](int n) { return DMMGetMinStr(n, text); }},
        {"GetdB", [](int n) { return DMMGetdB(n, &d); }},
        {"SetTempUnits", [](int n) { return DMMSetTempUnits(n, 'C'); }},
        {"SetCJTemp", [](int n) { return DMMSetCJTemp(n, 20.0); }},
        {"SetRTD", [](int n) { return DMMSetRTD(n, 100.0); }},
        {"SetDCVSource", [](int n) { return DMMSetDCVSource(n, 1.0); }},
        {"SetACCapsLevel", [](int n) { return DMMSetACCapsLevel(n, 1.0); }},
        {"SetInductFreq", [](int n) { return DMMSetInductFreq(n, 1000.0); }},
        {"CleanRelay", [](int n) { return DMMCleanRelay(n, 1, 1); }},
        {"SetOffset", [](int n) { return SetOffset(n, 0.0); }},
        {"SetTrimDAC", [](int n) { return DMMSetTrimDAC(n, 0); }},
    };
}

using Tvx880 = FnCard;

// Opens the model as a type 860 card, so the functions kept for the 880 meet the type guard; the
// rest of the setup is FnCard's.
class Tvx860 : public FnCard {
protected:
    Tvx860() : FnCard(CardSetup{.type = 860}) {}
};

} // namespace

// The fixture initialises only slot 0, so slot 1 was never passed to DMMInit and -1 is no slot at
// all; every listed function must answer -3 for both.
TEST_F(Tvx880, UninitialisedSlotsAreRefused) {
    for (const auto& c : someOfEachGroup())
        EXPECT_EQ(c.call(1), -3) << c.name;
    for (const auto& c : someOfEachGroup())
        EXPECT_EQ(c.call(-1), -3) << c.name;
}

TEST_F(Tvx860, TypeGuards) {
    // Functions that answer 119 on the 860, SetRTD among them, while the temperature setting
    // SetTCType below is still accepted.
    const std::vector<Call> k880 = {
        {"SetCompThreshold", [](int n) { return DMMSetCompThreshold(n, 0.5); }},
        {"ReadHiSense", [](int n) { return DMMReadHiSense(n, &d); }},
        {"SetPulseGen", [](int n) { return DMMSetPulseGen(n, 1, 10, 5); }},
        {"GetSourceFreq", [](int n) { return DMMGetSourceFreq(n, &d); }},
        {"SetCapsAveSamp", [](int n) { return DMMSetCapsAveSamp(n, 1, 1); }},
        {"OpenTerminalCal", [](int n) { return DMMOpenTerminalCal(n); }},
        {"SetSourceMode", [](int n) { return DMMSetSourceMode(n, 'V'); }},
        {"GetSourceMode", [](int n) { return DMMGetSourceMode(n); }},
        {"SetRTD", [](int n) { return DMMSetRTD(n, 100.0); }},
    };
    for (const auto& c : k880)
        EXPECT_EQ(c.call(0), 119) << c.name;
    int size = 0;
    // The 860 passes this guard, so 119 above comes from the type check and not from a refusal of
    // the whole card.
    EXPECT_EQ(DMMGetBufferSize(0, &size), 0); // from the TVX860 up
    EXPECT_EQ(DMMSetTCType(0, 'J'), 0);
}

TEST_F(Tvx880, FunctionGroupGuards) {
    // Code 1 is 2.4 V DC: the counter, width, duty cycle, inductor Q, AC capacitance calibration
    // and RTD functions all belong to other groups and answer 119.
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    EXPECT_EQ(DMMReadPeriod(0, &d), 119);
    EXPECT_EQ(DMMReadWidth(0, 1, &d), 119);
    EXPECT_EQ(DMMReadDutyCycle(0, &d), 119);
    EXPECT_EQ(DMMReadInductorQ(0, &d), 119);
    EXPECT_EQ(DMMOpenCalACCaps(0), 119);
    EXPECT_EQ(DMMSetRTD(0, 100.0), 119);
    // Code 44 is a capacitance range; there the read interval is refused with 106 rather than 119,
    // because the capacitance acquisition paces itself.
    ASSERT_EQ(DMMSetFuncRange(0, 44), 0);
    EXPECT_EQ(DMMSetReadInterval(0, 1.0), 106);
    // Code 10 is an AC current range, and the frequency counter accepts it as it does AC volts, so
    // a 1 kHz signal gives 0.
    ASSERT_EQ(DMMSetFuncRange(0, 10), 0);
    extras().signal.frequency = 1000;
    EXPECT_EQ(DMMReadFrequency(0, &d), 0); // AC current counts too
}

// Every null out-pointer or text buffer answers 110, GetTriggerInfo even when only its middle
// pointer is null.
TEST_F(Tvx880, NullPointersAreRefused) {
    const std::vector<Call> calls = {
        {"ReadPeriod", [](int n) { return DMMReadPeriod(n, nullptr); }},
        {"PeriodStr", [](int n) { return DMMPeriodStr(n, nullptr); }},
        {"ReadTotalizer", [](int n) { return DMMReadTotalizer(n, nullptr); }},
        {"ReadBuffer", [](int n) { return DMMReadBuffer(n, nullptr); }},
        {"ReadBufferStr", [](int n) { return DMMReadBufferStr(n, nullptr); }},
        {"GetTriggerInfo", [](int n) { return DMMGetTriggerInfo(n, &i1, nullptr, &i3); }},
        {"BurstRead", [](int n) { return DMMBurstRead(n, 0, nullptr); }},
        {"GetReadInterval", [](int n) { return DMMGetReadInterval(n, nullptr); }},
        {"GetBufferSize", [](int n) { return DMMGetBufferSize(n, nullptr); }},
        {"GetMaxStr", [](int n) { return DMMGetMaxStr(n, nullptr); }},
        {"GetDeviation", [](int n) { return DMMGetDeviation(n, nullptr); }},
        {"GetdBStr", [](int n) { return DMMGetdBStr(n, nullptr); }},
        {"ReadCrestFactor", [](int n) { return DMMReadCrestFactor(n, nullptr); }},
        {"ReadCJTemp", [](int n) { return DMMReadCJTemp(n, nullptr); }},
        {"GetACCapsR", [](int n) { return DMMGetACCapsR(n, nullptr); }},
        {"GetSourceFreq", [](int n) { return DMMGetSourceFreq(n, nullptr); }},
        {"GetOffset", [](int n) { return GetOffset(n, nullptr); }},
        {"GetGain", [](int n) { return GetGain(n, nullptr); }},
        {"IntToStr", [](int n) { return IntToStr(n, 1, nullptr); }},
        {"PositiveWidth", [](int n) { return DMMPositiveWidth(n, nullptr); }},
        {"LongTrigRead", [](int n) { return DMMLongTrigRead(n, nullptr); }},
    };
    // Code 6 (2.4 V AC) puts the card in the group the counter and width functions need, so their
    // 110 comes from the null check and not from the 119 group guard.
    ASSERT_EQ(DMMSetFuncRange(0, 6), 0);
    for (const auto& c : calls)
        EXPECT_EQ(c.call(0), 110) << c.name;
}

// Each call carries one argument beyond its range or a NaN, and must answer 110 with nothing
// reaching the card; Trigger 81 is one past the 80-reading buffer of this card.
TEST_F(Tvx880, ArgumentsOutsideTheirRangeSendNothing) {
    // NaN is neither below nor above any bound, so the NaN cases check that the range tests refuse
    // it as well as values past either end.
    const double nan = std::nan("");
    const std::vector<Call> calls = {
        {"SetCounterRng 8", [](int n) { return DMMSetCounterRng(n, 8); }},
        {"SetCounterRng -1", [](int n) { return DMMSetCounterRng(n, -1); }},
        {"StartTotalizer 2", [](int n) { return DMMStartTotalizer(n, 2); }},
        {"Trigger 0", [](int n) { return DMMTrigger(n, 0); }},
        {"Trigger 81", [](int n) { return DMMTrigger(n, 81); }},
        {"ArmAnalogTrigger mode", [](int n) { return DMMArmAnalogTrigger(n, 3, 0.0, 1); }},
        {"ArmAnalogTrigger level", [](int n) { return DMMArmAnalogTrigger(n, 0, 1e6, 1); }},
        {"DelayedTrigger", [](int n) { return DMMDelayedTrigger(n, -1.0, 1); }},
        {"DelayedTrigger nan", [nan](int n) { return DMMDelayedTrigger(n, nan, 1); }},
        {"LongTrigger", [](int n) { return DMMLongTrigger(n, 0, 0, 0.0); }},
        {"SetTrigRead", [](int n) { return DMMSetTrigRead(n, 3, 1, 0); }},
        {"TriggerBurst", [](int n) { return DMMTriggerBurst(n, 9, 9, 0.0); }},
        {"SetSync", [](int n) { return DMMSetSync(n, 3, 0); }},
        {"SetSync line", [](int n) { return DMMSetSync(n, 0, 8); }},
        {"SetTrigPolarity", [](int n) { return DMMSetTrigPolarity(n, 2); }},
        {"SetReadInterval", [](int n) { return DMMSetReadInterval(n, -1.0); }},
        {"SetReadInterval nan", [nan](int n) { return DMMSetReadInterval(n, nan); }},
        {"SetTempUnits", [](int n) { return DMMSetTempUnits(n, 'K'); }},
        {"SetCJTemp nan", [nan](int n) { return DMMSetCJTemp(n, nan); }},
        {"SetDCVSource", [](int n) { return DMMSetDCVSource(n, 11.0); }},
        {"SetACVSource", [](int n) { return DMMSetACVSource(n, 1.0, 0, 50); }},
        {"SetACVSource range", [](int n) { return DMMSetACVSource(n, 1.0, 2, 50); }},
        {"SetDCISource", [](int n) { return DMMSetDCISource(n, 1.0); }},
        {"SetSourceMode", [](int n) { return DMMSetSourceMode(n, 'X'); }},
        {"SetPulseGen", [](int n) { return DMMSetPulseGen(n, 1, 10, 10); }},
        {"SetDutyCycle", [](int n) { return DMMSetDutyCycle(n, 1e-3, 100.0); }},
        {"SetCapsAveSamp", [](int n) { return DMMSetCapsAveSamp(n, 0, 1); }},
        {"SetACCapsLevel nan", [nan](int n) { return DMMSetACCapsLevel(n, nan); }},
        {"SetInductFreq", [](int n) { return DMMSetInductFreq(n, 5.0); }},
        {"SetCompThreshold", [](int n) { return DMMSetCompThreshold(n, 100.0); }},
        {"SetTrimDAC", [](int n) { return DMMSetTrimDAC(n, 40000); }},
        {"CleanRelay", [](int n) { return DMMCleanRelay(n, 2, 0); }},
        {"SelectRelays", [](int n) { return SelectRelays(n, 0, 'S'); }},
        {"SetPreAmpGain", [](int n) { return SetPreAmpGain(n, 3); }},
        {"SelectADInput", [](int n) { return SelectADInput(n, 'x'); }},
        {"SetGain", [](int n) { return SetGain(n, 0.0); }},
        {"SetOffset nan", [nan](int n) { return SetOffset(n, nan); }},
    };
    for (const auto& c : calls) {
        // Counting the bytes sent before and after each call shows the refusal came before any
        // command was written, not after the card had been partly set up.
        const auto sent = dmm.bytesSent();
        EXPECT_EQ(c.call(0), 110) << c.name;
        EXPECT_EQ(dmm.bytesSent(), sent) << c.name;
    }
}
