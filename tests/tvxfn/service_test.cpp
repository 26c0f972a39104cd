// Calibration service functions, relay cleaning, the trim DAC and the statistics texts.
#include "fn_card.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tvxfn_test;

namespace {
using Service = FnCard;
} // namespace

// Gain and offset are read and written for the range that DMMSetFuncRange last chose, here code 1,
// where a 1 V input reads 1 V at unit gain.
TEST_F(Service, OffsetAndGainOfTheCurrentRange) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(1.0);
    EXPECT_NEAR(read(), 1.0, 1e-6);
    double g = 0, o = -1;
    ASSERT_EQ(GetGain(0, &g), 0);
    EXPECT_DOUBLE_EQ(g, 1.0);
    ASSERT_EQ(SetGain(0, 2.0), 0);
    ASSERT_EQ(GetGain(0, &g), 0);
    EXPECT_DOUBLE_EQ(g, 2.0);
    EXPECT_NEAR(read(), 2.0, 1e-5); // the new gain is in use at once
    // Zero and negative gains are both refused with 110.
    EXPECT_EQ(SetGain(0, 0.0), 110);
    EXPECT_EQ(SetGain(0, -1.0), 110);
    ASSERT_EQ(SetOffset(0, 1000.0), 0);
    ASSERT_EQ(GetOffset(0, &o), 0);
    EXPECT_DOUBLE_EQ(o, 1000.0);
    // Gain 1 and offset 0 are put back, so the reading returns to the input; this also leaves the
    // fixture's range as it was found.
    ASSERT_EQ(SetGain(0, 1.0), 0);
    ASSERT_EQ(SetOffset(0, 0.0), 0);
    EXPECT_NEAR(read(), 1.0, 1e-6);
    ASSERT_EQ(DMMSetFuncRange(0, 57), 0); // a range without calibration constants
    // Range 57 has no calibration constants, so SetOffset on it returns 119 rather than 110.
    EXPECT_EQ(SetOffset(0, 1.0), 119);
}

TEST_F(Service, IntToStrWritesTheLowByte) {
    char text[16] = {};
    struct Case {
        int value;
        const char* bits;
    };
    // Only the low 8 bits are written, as '0'/'1' characters with the top bit first. 0x1A5 keeps
    // 0xA5 and gives "10100101". -1 gives all ones.
    for (const auto& c :
         {Case{0, "00000000"}, Case{0x1A5, "10100101"}, Case{-1, "11111111"}, Case{1, "00000001"}}) {
        EXPECT_EQ(IntToStr(0, c.value, text), 0);
        EXPECT_STREQ(text, c.bits);
    }
    // A null text buffer is refused with 110.
    EXPECT_EQ(IntToStr(0, 5, nullptr), 110);
}

TEST_F(Service, RelayCleaningCyclesAndRestores) {
    // The starting relay bits are kept so the test can confirm that cleaning restores them.
    const int adMode = mcu().adMode;
    // Relays 0 and 4, and cycle counts 0 and 1001, are refused. The valid call below cycles only
    // relay 2, exactly 25 times.
    EXPECT_EQ(DMMCleanRelay(0, 2, 0), 110);
    EXPECT_EQ(DMMCleanRelay(0, 2, 1001), 110);
    EXPECT_EQ(DMMCleanRelay(0, 0, 5), 110);
    EXPECT_EQ(DMMCleanRelay(0, 4, 5), 110);
    EXPECT_EQ(extras().relayCycles(2), 0);
    ASSERT_EQ(DMMCleanRelay(0, 2, 25), 0);
    EXPECT_EQ(extras().relayCycles(2), 25);
    EXPECT_EQ(extras().relayCycles(1), 0);
    EXPECT_EQ(mcu().adMode, adMode); // the previous 'I' setting is back
    ASSERT_EQ(SelectRelays(0, 3, 'S'), 0);
    // 'S' sets the relay bits and 'R' clears them; 3 << 6 is 0xC0, bits 6 and 7. The OR is applied
    // after the shift.
    EXPECT_EQ(mcu().adMode, adMode | 3 << 6);
    ASSERT_EQ(SelectRelays(0, 3, 'R'), 0);
    EXPECT_EQ(mcu().adMode, adMode);
    EXPECT_EQ(SelectRelays(0, 4, 'S'), 110);
}

TEST_F(Service, SettingsBelowTheSelection) {
    ASSERT_EQ(SetFcomp(0, 0x05), 0);
    // SetFcomp stores the inverted low five bits of its argument at bits 12..16 of the config
    // word; 0x05 is stored as 0x1A.
    EXPECT_EQ((mcu().configWord >> 12) & 31u, (~0x05u) & 31u);
    ASSERT_EQ(SetPreAmpGain(0, 10), 0);
    // Preamp gain 10 maps to 'H' and 1 maps to 'L'; any other value, such as 5, is refused.
    EXPECT_EQ(mcu().gain, 'H');
    ASSERT_EQ(SetPreAmpGain(0, 1), 0);
    EXPECT_EQ(mcu().gain, 'L');
    EXPECT_EQ(SetPreAmpGain(0, 5), 110);
    // The input is chosen by a character, so '6' works, while the plain number 9 is refused.
    ASSERT_EQ(SelectADInput(0, '6'), 0);
    EXPECT_EQ(mcu().input, '6');
    EXPECT_EQ(SelectADInput(0, 9), 110);
    // SetXPort replaces the whole config word, overwriting the Fcomp bits set above.
    ASSERT_EQ(SetXPort(0, 0x480990), 0);
    EXPECT_EQ(mcu().configWord, 0x480990u);

    // The trim DAC takes a signed value, and setting it also switches it on. 40000 is refused.
    ASSERT_EQ(DMMSetTrimDAC(0, -1234), 0);
    EXPECT_EQ(extras().trimDac(), -1234);
    EXPECT_TRUE(extras().trimDacOn());
    ASSERT_EQ(DMMDisableTrimDAC(0), 0);
    EXPECT_FALSE(extras().trimDacOn());
    EXPECT_EQ(DMMSetTrimDAC(0, 40000), 110);

    // Bit 17 is active low: enabling fast RMS clears it, and disabling fast RMS sets it.
    ASSERT_EQ(DMMSetFastRMS(0, 1), 0);
    EXPECT_EQ(mcu().configWord & (1u << 17), 0u);
    ASSERT_EQ(DMMSetFastRMS(0, 0), 0);
    EXPECT_NE(mcu().configWord & (1u << 17), 0u);
}

TEST_F(Service, StatisticsTexts) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    // Minimum and maximum are gathered only from readings taken after the clear. The inputs 1.0,
    // 0.5 and 2.0 give min 0.5, max 2.0 and a difference of 1.5.
    ASSERT_EQ(DMMClearMinMax(0), 0);
    for (double in : {1.0, 0.5, 2.0}) {
        dmm.adc().setInput(in);
        read();
    }
    char text[64] = {};
    EXPECT_GT(DMMGetMinStr(0, text), 0);
    EXPECT_STREQ(text, "+0.5000000 V");
    EXPECT_GT(DMMGetMaxStr(0, text), 0);
    EXPECT_STREQ(text, "+2.0000000 V");
    EXPECT_GT(DMMGetDiffMnMxStr(0, text), 0);
    EXPECT_STREQ(text, "+1.5000000 V");

    double dB = 0, dev = 0;
    ASSERT_EQ(DMMGetdB(0, &dB), 0);
    // The last reading is 2.0 V, and 20 * log10(2) is about 6.02 dBV.
    EXPECT_NEAR(dB, 20 * std::log10(2.0), 1e-4);
    EXPECT_GT(DMMGetdBStr(0, text), 0);
    EXPECT_STREQ(text, "+006.02 dBV");
    EXPECT_EQ(DMMGetDeviation(0, &dev), 110); // no reference yet
    ASSERT_EQ(DMMSetReference(0, 1.6), 0);
    dmm.adc().setInput(2.0);
    read();
    ASSERT_EQ(DMMGetDeviation(0, &dev), 0);
    // Deviation is taken as a percentage of the reference: (2.0 - 1.6) / 1.6 * 100 = 25.
    EXPECT_NEAR(dev, 25.0, 1e-3);
    EXPECT_GT(DMMGetDeviatStr(0, text), 0);
    EXPECT_STREQ(text, "+025.000 %");
    dmm.adc().setInput(3.0); // over range
    // read(116) expects the reading to fail with 116. The dB text then fails with the same code
    // and shows "Over-range".
    read(116);
    EXPECT_EQ(DMMGetdBStr(0, text), 116);
    EXPECT_STREQ(text, "Over-range");
}

TEST_F(Service, AcFiguresSenseAndSources) {
    extras().signal.acVolts = 1.0;
    double v = 0;
    ASSERT_EQ(DMMReadPeakToPeak(0, &v), 0);
    // For a 1 V RMS sine, peak-to-peak is 2 * sqrt(2), the crest factor is sqrt(2), and the median
    // equals the RMS value.
    EXPECT_NEAR(v, 2 * std::sqrt(2.0), 1e-5);
    ASSERT_EQ(DMMReadCrestFactor(0, &v), 0);
    EXPECT_NEAR(v, std::sqrt(2.0), 1e-5);
    ASSERT_EQ(DMMReadMedian(0, &v), 0);
    EXPECT_NEAR(v, 1.0, 1e-5);
    extras().signal.hiSense = 1.25;
    extras().signal.loSense = 0.25;
    ASSERT_EQ(DMMReadHiSense(0, &v), 0);
    EXPECT_NEAR(v, 1.25, 1e-6);
    // The hi-lo figure is the difference of the two sense lines: 1.25 - 0.25 = 1.0.
    ASSERT_EQ(DMMReadHiLoSense(0, &v), 0);
    EXPECT_NEAR(v, 1.0, 1e-6);
    ASSERT_EQ(DMMReadTestV(0, &v), 0);
    EXPECT_NEAR(v, 1.2, 1e-6);

    ASSERT_EQ(DMMSetDCVSource(0, 2.5), 0);
    EXPECT_TRUE(mcu().dcSource);
    // The source level is volts over 10, scaled to 32767, so 2.5 V becomes about 8192.
    EXPECT_NEAR(mcu().sourceLevel, 2.5 / 10 * 32767, 1);
    ASSERT_EQ(DMMSetACVSource(0, 0.5, 0, 2000), 0);
    ASSERT_EQ(DMMGetSourceFreq(0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 2000.0);
    EXPECT_EQ(mcu().configWord & (1u << 17), 0u); // 1500 Hz and up: fast RMS
    ASSERT_EQ(DMMSetSourceMode(0, 'C'), 0);
    EXPECT_EQ(DMMGetSourceMode(0), 'C');
    ASSERT_EQ(DMMSetDutyCycle(0, 1e-3, 30.0), 0);
    ASSERT_EQ(DMMSetPulseGen(0, 200, 100, 40), 0);
    ASSERT_EQ(DMMSetDCISource(0, 1e-3), 0);

    extras().signal.parallelR = 5e6;
    // A 5 Mohm parallel resistance is returned as is; at 1e12 ohm the call fails with 116.
    ASSERT_EQ(DMMGetACCapsR(0, &v), 0);
    EXPECT_DOUBLE_EQ(v, 5e6);
    extras().signal.parallelR = 1e12;
    EXPECT_EQ(DMMGetACCapsR(0, &v), 116);
    ASSERT_EQ(DMMSetFuncRange(0, 82), 0);
    // On range 82 the open calibration succeeds with nothing on the terminals, but fails with 120
    // once 1 nF is present.
    EXPECT_EQ(DMMOpenCalACCaps(0), 0);
    extras().signal.capacitance = 1e-9;
    EXPECT_EQ(DMMOpenCalACCaps(0), 120);
    ASSERT_EQ(DMMSetFuncRange(0, 68), 0);
    extras().signal.q = 12.5;
    ASSERT_EQ(DMMReadInductorQ(0, &v), 0);
    EXPECT_NEAR(v, 12.5, 1e-9);
    EXPECT_EQ(DMMSetDCVSource(0, 1.0), 119); // not while measuring inductance
}

TEST_F(Service, CapacitanceAndInductanceReadings) {
    extras().signal.capacitance = 4.7e-9;
    ASSERT_EQ(DMMSetFuncRange(0, 45), 0); // 10 nF
    // Readings are in the range's unit, so 4.7e-9 F on the 10 nF range reads 4.7.
    EXPECT_NEAR(read(), 4.7, 1e-5);       // nF
    EXPECT_TRUE(mcu().internalSource);
    ASSERT_EQ(DMMSetFuncRange(0, 44), 0); // 1 nF: beyond its 2.4 nF
    // A failed reading still returns 1e12.
    EXPECT_EQ(read(116), 1e12);
    ASSERT_EQ(DMMSetFuncRange(0, 82), 0); // AC method, 33 nF
    EXPECT_NEAR(read(), 4.7, 1e-5);
    EXPECT_FALSE(mcu().internalSource); // left the charge method
    extras().signal.inductance = 3.3e-3;
    ASSERT_EQ(DMMSetFuncRange(0, 71), 0);    // 24 mH
    // 3.3 mH times the range gain of 1.0004 is 3.30132, which the text below rounds to 03.301.
    EXPECT_NEAR(read(), 3.3 * 1.0004, 1e-4); // mH, with the range's calibration gain
    char text[64] = {};
    EXPECT_GT(DMMReadStr(0, text), 0);
    EXPECT_STREQ(text, "03.301 mH");
}

TEST_F(Service, OffsetCompensatedOhms) {
    ASSERT_EQ(DMMSetFuncRange(0, 23), 0);
    dmm.adc().setInput(100.0);
    EXPECT_NEAR(read(), 100.0, 1e-4);
    ASSERT_EQ(DMMSetOffsetOhms(0, 1), 0);
    // The log size is noted first so that only this reading's commands are counted.
    const auto before = mcu().log.size();
    EXPECT_NEAR(read(), 100.0, 1e-4);
    int switches = 0;
    for (auto i = before; i < mcu().log.size(); ++i)
        switches += mcu().log[i].command == 'O';
    EXPECT_EQ(switches, 2); // the current off for the EMF reading, then on again
    EXPECT_FALSE(mcu().ohmsCurrentOff);
}

// Commands the card saw from `from` on.
static int countSent(tvxsim::TvxMcu& mcu, std::size_t from, std::uint8_t command) {
    // The count starts at index from; if from is already past the end of the log, the result is 0.
    int n = 0;
    for (auto i = from; i < mcu.log.size(); ++i)
        n += mcu.log[i].command == command;
    return n;
}

TEST_F(Service, AcPathRearmedAndSourceLevelReapplied) {
    ASSERT_EQ(DMMSetFuncRange(0, 6), 0);
    auto from = mcu().log.size();
    read();
    // Range 6 sends no 'Y' while bit 3 of the config word is clear. Setting that bit through
    // SetXPort, with the other bits kept by the OR, makes each reading send one 'Y'.
    EXPECT_EQ(countSent(mcu(), from, 'Y'), 0);
    ASSERT_EQ(SetXPort(0, mcu().configWord | 0x8), 0); // the AC path asks to be armed again
    from = mcu().log.size();
    read();
    read();
    EXPECT_EQ(countSent(mcu(), from, 'Y'), 2); // once before each reading

    ASSERT_EQ(DMMSetDCVSource(0, 2.5), 0);
    from = mcu().log.size();
    ASSERT_EQ(DMMSetFuncRange(0, 60), 0);
    // Changing range re-sends the source level with exactly one 'L' command, keeping the 2.5 V
    // that was set before.
    EXPECT_EQ(countSent(mcu(), from, 'L'), 1);
    EXPECT_NEAR(mcu().sourceLevel, 2.5 / 10 * 32767, 1);

    ASSERT_EQ(DMMSetFuncRange(0, 57), 0);
    // The trim DAC is switched on while range 57 is selected, so that leaving the source can be
    // seen to turn it off.
    ASSERT_EQ(DMMSetTrimDAC(0, 100), 0);
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0); // leaving the source: trim DAC off
    EXPECT_FALSE(extras().trimDacOn());
}
