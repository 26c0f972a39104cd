// Configuration and readings through the exports, against the card model on the virtual bus.
#include "bench_card.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <tolvex/tolvex_hw.h>

using tvxread_test::BenchCard;
using tvxread_test::CardSetup;

namespace {

class Tvx880 : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dmm.initStatus, 0); }
    // v starts at -99, so a DMMRead that stores nothing shows up as -99; the status is checked
    // right here.
    double read(int expectStatus = 0) {
        double v = -99;
        EXPECT_EQ(DMMRead(0, &v), expectStatus);
        return v;
    }
    BenchCard dmm{CardSetup{.type = 880, .vdc4Gain = 2.0}};
};

} // namespace

// Func-range code 34 splits into function 29 and range index 5; repeating the selection already in
// force sends no bytes.
TEST_F(Tvx880, SameFuncRangeTwiceSendsNothing) {
    EXPECT_EQ(DMMSetFuncRange(0, 34), 0);
    const auto sent = dmm.bytesSent();
    EXPECT_EQ(DMMSetFuncRange(0, 34), 0);
    EXPECT_EQ(dmm.bytesSent(), sent);
    EXPECT_EQ(DMMGetFuncRange(0), 34);
    EXPECT_EQ(DMMGetFunction(0), 29);
    EXPECT_EQ(DMMGetRange(0), 5);
}

TEST_F(Tvx880, FunctionAndRangeSelection) {
    // Selecting a function picks a code in its group: 14 gives 18, and 22 gives 25.
    EXPECT_EQ(DMMSetFunction(0, 14), 0);
    EXPECT_EQ(DMMGetFuncRange(0), 18);
    EXPECT_EQ(DMMSetFunction(0, 22), 0);
    EXPECT_EQ(DMMGetFuncRange(0), 25);
    // DMMSetAutoRange turns autorange on; an explicit DMMSetRange turns it off again and, for
    // range 1 of the current function, lands on code 23.
    EXPECT_EQ(DMMSetAutoRange(0, 5), 0);
    EXPECT_EQ(DMMIsAutoRange(0), 1);
    EXPECT_EQ(DMMSetRange(0, 1), 0);
    EXPECT_EQ(DMMGetFuncRange(0), 23);
    EXPECT_EQ(DMMIsAutoRange(0), 0);
    const auto sent = dmm.bytesSent();
    // Range 7 is refused with 103 before anything is sent.
    EXPECT_EQ(DMMSetRange(0, 7), 103);
    EXPECT_EQ(dmm.bytesSent(), sent);
}

TEST_F(Tvx880, AperturesAndPowerLineCycles) {
    double s = -1;
    EXPECT_EQ(DMMGetAperture(0, &s), 0);
    EXPECT_NEAR(s, 0.16, 1e-9); // DMMInit leaves aperture code 9
    // Aperture codes map to seconds: 17 gives 0.01 s and 27 gives 312.5 µs.
    EXPECT_EQ(DMMSetAperture(0, 17), 0);
    EXPECT_EQ(DMMGetAperture(0, &s), 0);
    EXPECT_NEAR(s, 0.01, 1e-12);
    // DMMSetPLC sets the aperture to cycles divided by line frequency: 6/50 = 0.12 s and 7/60 s.
    EXPECT_EQ(DMMSetPLC(0, 50, 6), 0);
    EXPECT_EQ(DMMGetAperture(0, &s), 0);
    EXPECT_NEAR(s, 0.12, 1e-9);
    EXPECT_EQ(DMMSetPLC(0, 60, 7), 0);
    EXPECT_EQ(DMMGetAperture(0, &s), 0);
    EXPECT_NEAR(s, 7 / 60.0, 1e-9);
    EXPECT_EQ(DMMSetAperture(0, 27), 0);
    EXPECT_EQ(DMMGetAperture(0, &s), 0);
    EXPECT_NEAR(s, 312.5e-6, 1e-12);
}

TEST_F(Tvx880, KnownInputThroughEachReadPath) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(1.2345678);
    struct Case {
        int aperture;
        double tolerance; // the path's resolution on the 2.4 V range
    };
    // The same 1.2345678 V input is read at apertures 9, 3, 17 and 30, each within the resolution
    // of its path; 17 and 30 are coarser.
    for (const Case c : {Case{9, 1e-7}, {3, 1e-7}, {17, 1e-5}, {30, 2e-4}}) {
        SCOPED_TRACE(c.aperture);
        ASSERT_EQ(DMMSetAperture(0, c.aperture), 0);
        EXPECT_NEAR(read(), 1.2345678, c.tolerance);
    }
}

TEST_F(Tvx880, OverRangeAndTheHighVoltageRange) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(2.41);
    // Above range 1's 2.4 limit the reading is +1e12 with status 116, and the text form is
    // "+OverRange"; below -2.4 the reading is -1e12 with 117.
    EXPECT_EQ(read(116), 1e12);
    char text[64] = "";
    EXPECT_EQ(DMMReadStr(0, text), 116);
    EXPECT_STREQ(text, "+OverRange");
    dmm.adc().setInput(-2.45);
    EXPECT_EQ(read(117), -1e12);

    dmm.adc().setInput(1.0);
    // DMMReadStr returns the text length, and "+1.0000000 V" is 12 characters.
    EXPECT_EQ(DMMReadStr(0, text), 12);
    EXPECT_STREQ(text, "+1.0000000 V");

    // Code 4 is the range with the 2.0 gain; 300 V still reads back as 300.
    ASSERT_EQ(DMMSetFuncRange(0, 4), 0);
    dmm.adc().setInput(300.0);
    EXPECT_NEAR(read(), 300.0, 1e-4);
    dmm.adc().setInput(500.0); // beyond 4.8 on the 330 V range: scaled far out of range
    EXPECT_GT(read(116), 1e10);
}

// Starting on code 2 with autorange on, 2.0 V makes it step down to code 1 and read afresh there;
// 20 V then moves it back up to code 2.
TEST_F(Tvx880, AutorangeStepsDownAndReadsAfresh) {
    ASSERT_EQ(DMMSetFuncRange(0, 2), 0);
    ASSERT_EQ(DMMSetAutoRange(0, 1), 0);
    dmm.adc().setInput(2.0);
    EXPECT_NEAR(read(), 2.0, 1e-6);
    EXPECT_EQ(DMMGetFuncRange(0), 1);
    dmm.adc().setInput(20.0);
    EXPECT_NEAR(read(), 20.0, 1e-5);
    EXPECT_EQ(DMMGetFuncRange(0), 2);
}

TEST_F(Tvx880, OhmsNormalisedRelativeAndExtremes) {
    ASSERT_EQ(DMMSetFuncRange(0, 31), 0); // 2-wire 3 kOhm, read in kOhm
    dmm.adc().setInput(1500.0);
    double v = 0;
    // The normalised reading comes out as 1500 for the 1500 input, although this code reads in
    // kOhm.
    EXPECT_EQ(DMMReadNorm(0, &v), 0);
    EXPECT_NEAR(v, 1500.0, 1e-3);

    // After clearing, the single reading taken is both the minimum and the maximum.
    EXPECT_EQ(DMMClearMinMax(0), 0);
    const double r = read();
    double lo = 0, hi = 0;
    EXPECT_EQ(DMMGetMin(0, &lo), 0);
    EXPECT_EQ(DMMGetMax(0, &hi), 0);
    EXPECT_EQ(lo, r);
    EXPECT_EQ(hi, r);

    // The reference is the 1.5 kOhm already present, so 1.6 kOhm reads 0.1.
    EXPECT_EQ(DMMSetRelative(0, 1), 0);
    EXPECT_EQ(DMMIsRelative(0), 1);
    dmm.adc().setInput(1600.0);
    EXPECT_NEAR(read(), 0.1, 1e-6);       // kOhm
    ASSERT_EQ(DMMSetFuncRange(0, 32), 0); // same group: the reference follows into the new unit
    EXPECT_NEAR(read(), 0.1, 1e-5);
    ASSERT_EQ(DMMSetFuncRange(0, 23), 0); // another group: relative mode ends
    EXPECT_EQ(DMMIsRelative(0), 0);

    ASSERT_EQ(DMMSetFuncRange(0, 34), 0); // open terminals
    dmm.adc().setInput(INFINITY);
    // Infinite resistance reads +1e12 with status 116.
    EXPECT_EQ(read(116), 1e12);
}

TEST_F(Tvx880, AcZeroOnTheLowestRange) {
    ASSERT_EQ(DMMSetFuncRange(0, 5), 0);
    // With no input, code 5 reads exactly 0; after AC_zero the reading must stay non-negative.
    EXPECT_EQ(read(), 0.0);
    EXPECT_EQ(AC_zero(0, 0), 0);
    EXPECT_GE(read(), 0.0);
}

TEST_F(Tvx880, SelfCalibrationRemovesTheZeroOffsets) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(0.5);
    // Four zero offsets, a fast zero of 3<<16 and a fast gain of 1.03 move the 0.5 V reading off
    // by more than 1e-5; DMMCalibrate must take all of them out.
    dmm.adc().setZeroOffsets({40000, -30000, 25000, -15000});
    dmm.adc().setFastZero(3 << 16);
    dmm.adc().setFastGain(1.03);
    EXPECT_GT(std::fabs(read() - 0.5), 1e-5);
    EXPECT_EQ(DMMCalibrate(0), 0);
    EXPECT_EQ(DMMGetFuncRange(0), 1); // selection restored
    // Aperture 30 reads coarsely, so its tolerance is 2e-4.
    for (int aperture : {9, 10, 30}) {
        SCOPED_TRACE(aperture);
        ASSERT_EQ(DMMSetAperture(0, aperture), 0);
        EXPECT_NEAR(read(), 0.5, aperture == 30 ? 2e-4 : 1e-7);
    }
    ASSERT_EQ(DMMSetAperture(0, 10), 0);
    ASSERT_EQ(DMMSetFuncRange(0, 0), 0); // the 'H' gain zero
    dmm.adc().setInput(0.1);
    EXPECT_NEAR(read(), 100.0, 1e-4); // mV
}

TEST_F(Tvx880, FastApertureCalibrationChecksItsSource) {
    dmm.adc().setSourceVolts(-0.1); // the internal source far off: no gain can be trusted
    EXPECT_EQ(DMMCalibrate(0), 123);
    dmm.adc().setSourceVolts(-0.5);
    // At -0.5 V, the value the calibration record lists first under dci_source, calibration
    // passes.
    EXPECT_EQ(DMMCalibrate(0), 0);
    dmm.adc().setFastZero(200 << 16); // beyond the offset the fast mode may have
    EXPECT_EQ(DMMCalibrate(0), 123);
}

TEST_F(Tvx880, BrokenAnswersFailTheReading) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(1.0);
    double v = 7;
    dmm.adc().injectFault(tvxsim::AdcFault::BadChecksum);
    EXPECT_EQ(DMMRead(0, &v), -7);
    EXPECT_EQ(v, 7);                // nothing stored
    EXPECT_NEAR(read(), 1.0, 1e-6); // the next reading is sound again
    dmm.adc().injectFault(tvxsim::AdcFault::Interrupted);
    // An interrupted answer gives the marker status 115.
    EXPECT_EQ(DMMRead(0, &v), 115);

    const double start = qvclock::Seconds();
    // A torn or missing answer fails with -13 after a bounded wait, and the next reading recovers.
    for (auto fault : {tvxsim::AdcFault::Torn, tvxsim::AdcFault::Silent}) {
        dmm.adc().injectFault(fault);
        EXPECT_EQ(DMMRead(0, &v), -13);
        EXPECT_NEAR(read(), 1.0, 1e-6);
    }
    // An answer 10 s late also gives -13.
    dmm.card->faults.slowAnswerSeconds = 10.0;
    EXPECT_EQ(DMMRead(0, &v), -13);
    dmm.card->faults.slowAnswerSeconds = 0.0;
    EXPECT_LT(qvclock::Seconds() - start, 60.0); // bounded waits, in virtual time
    qvclock::Advance(5.0);                       // the late answer arrives; the next reading must not take it
    dmm.adc().setInput(2.0);
    EXPECT_NEAR(read(), 2.0, 1e-6);

    ASSERT_EQ(DMMSetAperture(0, 17), 0);
    dmm.card->faults.deadFastChannel = true;
    // At aperture 17 a dead fast channel fails the read with -25, the same code start-up gives for
    // that fault.
    EXPECT_EQ(DMMRead(0, &v), -25);
}

TEST_F(Tvx880, RefusedRequestsSendNothing) {
    struct Case {
        const char* what;
        int (*call)();
        int status;
    };
    // Status codes: 102 for a bad func-range code, 103 for a bad range, 107 for a bad function,
    // 108 for a bad aperture, 110 for a bad value, 119 for what this card lacks, and -3 for a DMM
    // not open. Every refusal must leave the sent-byte count unchanged.
    const Case cases[] = {
        {"code -1", [] { return DMMSetFuncRange(0, -1); }, 102},
        {"code 99", [] { return DMMSetFuncRange(0, 99); }, 102},
        {"group 92 without its option", [] { return DMMSetFuncRange(0, 93); }, 119},
        {"function 1 is no group", [] { return DMMSetFunction(0, 1); }, 107},
        {"function 90 is internal", [] { return DMMSetFunction(0, 90); }, 107},
        {"function 92 without its option", [] { return DMMSetFunction(0, 92); }, 107},
        {"range index 8 of DC volts", [] { return DMMSetRange(0, 5); }, 103},
        {"range index -1", [] { return DMMSetRange(0, -1); }, 103},
        {"aperture 31", [] { return DMMSetAperture(0, 31); }, 108},
        {"aperture -1", [] { return DMMSetAperture(0, -1); }, 108},
        {"rate on a TVX880", [] { return DMMSetRate(0, 100); }, 119},
        {"PLC 0", [] { return DMMSetPLC(0, 50, 0); }, 110},
        {"PLC 51", [] { return DMMSetPLC(0, 60, 51); }, 110},
        {"line 55 Hz", [] { return DMMSetPLC(0, 55, 1); }, 110},
        {"polled read", [] { return DMMPolledReadCmd(0); }, 119},
        {"DMM 18", [] { return DMMSetFuncRange(18, 1); }, -3},
        {"DMM 1 not initialised", [] { return DMMSetAperture(1, 9); }, -3},
    };
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sent = dmm.bytesSent();
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(dmm.bytesSent(), sent);
    }
    double v = 0;
    // Null output pointers are refused with 110; DMM 3 was never initialised, so it gives -3.
    EXPECT_EQ(DMMRead(0, nullptr), 110);
    EXPECT_EQ(DMMRead(3, &v), -3);
    EXPECT_EQ(DMMGetAperture(0, nullptr), 110);
}

TEST(Tvx860, GatesAndTheMediumPath) {
    BenchCard dmm(CardSetup{.type = 860});
    ASSERT_EQ(dmm.initStatus, 0);
    const auto sent = dmm.bytesSent();
    // On a TVX860, aperture 27, code 22 and function 57 are refused without any traffic.
    EXPECT_EQ(DMMSetAperture(0, 27), 110);
    EXPECT_EQ(DMMSetFuncRange(0, 22), 102);
    EXPECT_EQ(DMMSetFunction(0, 57), 107);
    EXPECT_EQ(dmm.bytesSent(), sent);
    ASSERT_EQ(DMMSetFunction(0, 14), 0);
    EXPECT_EQ(DMMSetRange(0, 2), 103); // the small DC current ranges are missing
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    // At aperture 17 the reading takes the medium path, which checks its checksum too, hence the
    // -7 below.
    ASSERT_EQ(DMMSetAperture(0, 17), 0); // no fast channel: the medium read
    dmm.adc().setInput(1.5);
    double v = 0;
    EXPECT_EQ(DMMRead(0, &v), 0);
    EXPECT_NEAR(v, 1.5, 1e-6);
    EXPECT_NE(Read_ADcounts(0), 0);
    dmm.adc().injectFault(tvxsim::AdcFault::BadChecksum);
    EXPECT_EQ(DMMRead(0, &v), -7);
}

TEST(Tvx850, RatesInsteadOfApertures) {
    BenchCard dmm(CardSetup{.type = 850});
    ASSERT_EQ(dmm.initStatus, 0);
    // A TVX850 takes rates, not apertures: aperture calls give 119, rate 5 is refused and rate 7
    // accepted.
    EXPECT_EQ(DMMSetAperture(0, 9), 119);
    EXPECT_EQ(DMMSetRate(0, 5), 110);
    EXPECT_EQ(DMMSetRate(0, 7), 0);
    double rate = 0;
    EXPECT_EQ(DMMGetRate(0, &rate), 0);
    // 0.16*8192000*1.1111e-7 ≈ 0.145636 s; adding 0.35 ms gives 0.145986 s, about 6.85 readings
    // per second.
    EXPECT_NEAR(rate, 1 / (0.16 * 8192000 * 1.1111111111111111e-7 + 0.00035), 1e-9);
}

#ifdef TVXSIM_HAS_QVBENCH
#include <cstdlib>
#include <switchbench/bench.h>

// Built only with the bench library: QVRLX_BENCH is set just while BenchCard is built, and the
// normalised reading must match the bench's own value to 1 ppm.
TEST(Tvx880OnTheBench, ReadsTheResistanceBetweenTheTerminals) {
    ::setenv("QVRLX_BENCH", "demo", 1);
    BenchCard dmm;
    ::unsetenv("QVRLX_BENCH");
    ASSERT_EQ(dmm.initStatus, 0);
    ASSERT_EQ(DMMSetFuncRange(0, 34), 0);
    const double ohms = qvbench::dmm_reading(0);
    ASSERT_LT(ohms, 2.4e6);
    double v = 0;
    EXPECT_EQ(DMMReadNorm(0, &v), 0);
    EXPECT_NEAR(v, ohms, ohms * 1e-6);
}
#endif

// Every TVX880 calibrates its fast aperture; one whose fast channel failed its test cannot.
TEST_F(Tvx880, FastApertureCalibrationNeedsTheFastChannel) {
    dmm.card->faults.deadFastChannel = true;
    // GrdXingTest reports the dead channel as -25, and calibration then fails with 123.
    EXPECT_EQ(GrdXingTest(0, 1, 5), -25);
    EXPECT_EQ(DMMCalibrate(0), 123);
}

// A reloaded record is loaded even when the fast aperture then fails its calibration.
TEST_F(Tvx880, ReloadingTheRecordReportsTheLoad) {
    // With the source at -0.1, which makes DMMCalibrate give 123, reloading the record still
    // returns 0.
    dmm.adc().setSourceVolts(-0.1);
    EXPECT_EQ(DMMLoadCalFile(0, dmm.calFile.c_str()), 0);
}

// A setting the MCU refuses does not stop the selection, but the caller learns of it.
TEST(SettingRefusals, ReachTheCallerAndTheSelectionStands) {
    struct Case {
        char command;
        int from; // a range whose settings differ from code 37's in this one
    };
    for (const Case c : {Case{'o', 3}, Case{'k', 30}, Case{'n', 30}, Case{'G', 30}}) {
        SCOPED_TRACE(c.command);
        // A fresh BenchCard per case clears the bus, so each command override stays with its own
        // card.
        BenchCard dmm{CardSetup{}};
        ASSERT_EQ(dmm.initStatus, 0);
        ASSERT_EQ(DMMSetFuncRange(0, c.from), 0);
        // The model's handler for this command answers with the single byte 1; the selection of
        // code 37 still takes effect, but the call returns 241.
        dmm.card->mcu().registerCommand(static_cast<std::uint8_t>(c.command), 1,
                                        [](tvxsim::TvxMcu& m, auto) { m.reply({1}); });
        EXPECT_EQ(DMMSetFuncRange(0, 37), 241);
        EXPECT_EQ(DMMGetFuncRange(0), 37);
    }
}

// The start-up self-test reads the internal input; a card showing more than 100 on it is given up.
TEST(SelfTest, ReadsTheInternalInputAndGivesUpABrokenCard) {
    struct Case {
        std::uint32_t hwWord;
        double input;
        int status;
    };
    // With hwWord 4, a self-test input of 2.0 (of 2.4 full scale) fails init with -24 and leaves
    // DMM 0 uninitialised; with hwWord 3 the same input passes.
    for (const Case c : {Case{0x0004, 0.0, 0}, Case{0x0004, 2.0, -24}, Case{0x0003, 2.0, 0}}) {
        SCOPED_TRACE(c.input);
        BenchCard dmm{CardSetup{.hwWord = c.hwWord, .selfTestInput = c.input}};
        EXPECT_EQ(dmm.initStatus, c.status);
        EXPECT_EQ(DMMIsInitialized(0), c.status == 0 ? 1 : 0);
    }
}
