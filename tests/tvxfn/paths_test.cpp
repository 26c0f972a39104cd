// The measurement paths behind the further functions, end to end on the card model: autorange in
// the capacitance and inductance groups, RMS readings of the AC paths, the DC source's readback
// correction, the open-terminal calibration, level triggers on the input, the read interval, the trim
// DAC at shutdown, and a DMM whose input comes from the bench file.
#include "bench.h"
#include "fn_card.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace tvxfn_test;

namespace {

using Paths = FnCard;

// Reads until autorange settles (one step per reading); the last reading.
double readSettled(int maxSteps = 8) {
    double v = 0;
    int code = -1;
    for (int i = 0; i < maxSteps && code != DMMGetFuncRange(0); ++i) {
        code = DMMGetFuncRange(0);
        DMMRead(0, &v);
    }
    return v;
}

// Waits (virtual time) for the acquisition to complete: true when it did.
bool waitReady(double seconds) {
    for (double t = 0; t < seconds; t += 0.01) {
        if (DMMReady(0) == 1) return true;
        qvclock::Delay(0.01);
    }
    return false;
}

} // namespace

TEST_F(Paths, AutorangeWithinTheCapacitanceAndInductanceGroups) {
    ASSERT_EQ(DMMSetAutoRange(0, 1), 0);
    extras().signal.capacitance = 4.7e-9;
    ASSERT_EQ(DMMSetFuncRange(0, 44), 0); // 1 nF: over range, one decade up
    EXPECT_NEAR(read(), 4.7, 1e-5);       // nF
    EXPECT_EQ(DMMGetFuncRange(0), 45);
    extras().signal.capacitance = 47e-12; // below a tenth of 10 nF: back down
    EXPECT_NEAR(read(), 47.0, 1e-3);      // pF
    EXPECT_EQ(DMMGetFuncRange(0), 44);

    extras().signal.inductance = 3.3e-3;
    ASSERT_EQ(DMMSetFuncRange(0, 68), 0); // 10 uH range: three decades too low
    EXPECT_NEAR(readSettled(), 3.3 * 1.0004, 1e-4);
    EXPECT_EQ(DMMGetFuncRange(0), 71);
    EXPECT_EQ(DMMGetFunction(0), 68);
}

TEST_F(Paths, AcPathsReadTheRmsOfTheInput) {
    struct Case {
        int code;
        bool current;
        double input, expected; // base unit in, display unit out
    };
    const Case cases[] = {
        {5, false, 0.1, 100.0},   {6, false, 1.0, 1.0},     {7, false, 10.0, 10.0},
        {8, false, 100.0, 100.0}, {9, false, 300.0, 300.0}, {10, true, 1e-3, 1.0},
        {11, true, 0.02, 20.0},   {12, true, 0.2, 200.0},   {13, true, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        (c.current ? extras().signal.acAmps : extras().signal.acVolts) = c.input;
        ASSERT_EQ(DMMSetFuncRange(0, c.code), 0);
        EXPECT_NEAR(read(), c.expected, c.expected * 1e-6);
    }
    extras().signal.acVolts = 0.0;
    ASSERT_EQ(DMMSetFuncRange(0, 5), 0);
    EXPECT_NEAR(read(), 0.0, 1e-9);
    extras().signal.acVolts = 1.0; // 1 V on the 240 mV range
    EXPECT_EQ(read(116), 1e12);
}

TEST_F(Paths, ReadbackCorrectionBringsTheSourceToItsLevel) {
    dmm.adc().setSourceError(0.98, 0.01); // the source's output: 0.98 x level + 10 mV
    ASSERT_EQ(DMMSetFuncRange(0, 57), 0);
    ASSERT_EQ(DMMSetDCVSource(0, 5.0), 0);
    EXPECT_NEAR(read(), 4.91, 1e-3);
    EXPECT_NEAR(read(), 4.91, 1e-3); // mode 'V': left as it is

    ASSERT_EQ(DMMSetSourceMode(0, 'C'), 0);
    read(); // sees the error and corrects the level
    for (int i = 0; i < 3; ++i)
        read();
    EXPECT_NEAR(read(), 5.0, 1e-3);
    ASSERT_EQ(DMMSetDCVSource(0, -2.0), 0); // a new level starts uncorrected
    EXPECT_NEAR(read(), -1.95, 1e-3);
    read();
    read();
    EXPECT_NEAR(read(), -2.0, 1e-3);
}

TEST_F(Paths, OpenTerminalCalibrationTakesTheRangeOffset) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    dmm.adc().setInput(0.002); // what the open terminals show
    EXPECT_NEAR(read(), 0.002, 1e-7);
    ASSERT_EQ(DMMOpenTerminalCal(0), 0);
    EXPECT_NEAR(read(), 0.0, 1e-7);
    double offset = 0;
    ASSERT_EQ(GetOffset(0, &offset), 0);
    EXPECT_NEAR(offset, 0.002 / 2.5 * 2147483648.0, 8); // the slow reader resolves 8 counts
    dmm.adc().setInput(1.0);
    EXPECT_NEAR(read(), 0.998, 1e-6);

    // Open terminals on an ohms range read over range: the range keeps its offset.
    ASSERT_EQ(DMMSetFuncRange(0, 23), 0);
    dmm.adc().setInput(INFINITY);
    ASSERT_EQ(DMMOpenTerminalCal(0), 0);
    ASSERT_EQ(GetOffset(0, &offset), 0);
    EXPECT_EQ(offset, 0.0);
}

TEST_F(Paths, LevelTriggersFireWhenTheInputCrossesTheLevel) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        dmm.adc().setInput(mode == 0 ? 0.5 : 1.5); // on the side the level is crossed from
        ASSERT_EQ(DMMArmAnalogTrigger(0, mode, 1.0, 2), 0);
        EXPECT_FALSE(waitReady(0.5)); // no crossing yet
        int state = -1, count = 0, stored = -1;
        ASSERT_EQ(DMMGetTriggerInfo(0, &state, &count, &stored), 0);
        EXPECT_EQ(state, 1); // still armed
        dmm.adc().setInput(mode == 0 ? 1.5 : 0.5);
        ASSERT_TRUE(waitReady(2.0));
        double v = 0;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(DMMReadBuffer(0, &v), 0);
            EXPECT_NEAR(v, mode == 0 ? 1.5 : 0.5, 1e-6);
        }
    }
}

TEST_F(Paths, ReadIntervalAroundTheCapacitanceGroupAndFastMode) {
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    ASSERT_EQ(DMMSetReadInterval(0, 0.25), 0);
    ASSERT_EQ(DMMSetFuncRange(0, 45), 0);
    EXPECT_EQ(extras().readInterval(), 0.0); // the capacitance acquisition paces itself
    double s = 0;
    ASSERT_EQ(DMMGetReadInterval(0, &s), 0);
    EXPECT_DOUBLE_EQ(s, 0.25); // the setting is kept
    EXPECT_EQ(DMMSetReadInterval(0, 0.5), 106);
    ASSERT_EQ(DMMSetFuncRange(0, 1), 0);
    EXPECT_NEAR(extras().readInterval(), 0.25, 1e-9);

    // A fast aperture re-applies the interval only when the card next leaves fast mode.
    auto sent = [this](std::size_t from, std::uint8_t command) {
        for (auto i = from; i < mcu().log.size(); ++i)
            if (mcu().log[i].command == command) return static_cast<long>(i);
        return -1L;
    };
    const auto before = mcu().log.size();
    ASSERT_EQ(DMMSetAperture(0, 17), 0);
    EXPECT_TRUE(mcu().fastMode());
    read();
    EXPECT_TRUE(mcu().fastMode());
    EXPECT_EQ(sent(before, 'i'), -1);
    ASSERT_EQ(DMMTrigger(0, 2), 0);
    const long interval = sent(before, 'i');
    ASSERT_GE(interval, 0);
    EXPECT_LT(interval, sent(before, 'A')); // the acquisition runs at the interval set
    EXPECT_NEAR(extras().readInterval(), 0.25, 1e-9);
    EXPECT_EQ(DMMDisArmTrigger(0), 0);
}

TEST_F(Paths, TerminateSwitchesTheTrimDacOff) {
    ASSERT_EQ(DMMSetTrimDAC(0, 1200), 0);
    EXPECT_TRUE(extras().trimDacOn());
    EXPECT_EQ(DMMTerminate(0), 1);
    EXPECT_FALSE(extras().trimDacOn());
}

// A bench file whose DMM reads a fixed input instead of the switch module's terminals.
TEST(BenchFileInput, ReadsThroughTheDriver) {
    qvclock::UseVirtualTime(true);
    qvpci::UseVirtualBus(true);
    const auto dir = std::filesystem::temp_directory_path() / ("tvxfn_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto calFile = dir / "cal.dat";
    std::ofstream(calFile) << tvxread_test::calRecord(4660, 880) << "\n";
    struct Case {
        const char* input;
        int code;
        double expected;
    };
    const Case cases[] = {{R"({"dc_volts": 1.25})", 1, 1.25},
                          {R"({"resistance": 1500})", 24, 1.5},
                          {R"({"ac_volts": 2.0, "frequency": 400})", 6, 2.0},
                          {R"({"current": 0.02})", 11, 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto benchFile = dir / "bench.json";
        std::ofstream(benchFile) << R"({"dmms": [{"family": "A", "card_id": 4660, "type": 880, "input": )"
                                 << c.input << "}]}";
        qvpci::ClearVirtualBus();
        std::string error;
        ASSERT_EQ(tvxsim::populateBench(benchFile.string(), error), 1) << error;
        ASSERT_EQ(DMMInit(0, calFile.c_str()), 0);
        ASSERT_EQ(DMMSetFuncRange(0, c.code), 0);
        double v = 0;
        EXPECT_EQ(DMMRead(0, &v), 0);
        EXPECT_NEAR(v, c.expected, c.expected * 1e-6);
        if (c.code == 6) {
            double f = 0;
            ASSERT_EQ(DMMReadFrequency(0, &f), 0);
            EXPECT_NEAR(f, 400.0, 1e-3);
            ASSERT_EQ(DMMReadPeriod(0, &f), 0);
            EXPECT_NEAR(f, 2.5e-3, 1e-9);
        }
        DMMTerminate(0);
    }
    qvpci::ClearVirtualBus();
    std::filesystem::remove_all(dir);
}
