/*
 * Checks the lookup tables for aperture codes, power-line-cycle settings and measurement ranges
 * through their accessor functions. Each test walks a list of cases under SCOPED_TRACE, so a
 * failure names its case. The aperture tests are linked: apertureSeconds times a code with a
 * sample count, and plcAperture turns a mains frequency and cycle count into such a code and
 * count. The range tests cover autorangeStep's moves between codes and each entry's texts, scales,
 * formats and words. They end by checking every code up to kMaxFuncRange against the MeasureState
 * buffer sizes and its group bounds.
 */
#include "config.h"
#include "tables.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tolcore;

TEST(ApertureTable, SecondsOfEachKindOfCode) {
    struct Case {
        int code;
        double seconds;
    };
    for (const Case c : {Case{0, 5.0667},
                         {1, 5.12},
                         {8, 0.2667},
                         {9, 0.16},
                         {10, 0.1333},
                         {13, 0.04},
                         {17, 0.01},
                         {18, 8.333e-3},
                         {25, 625e-6},
                         {28, 260.4e-6},
                         {29, 130.2e-6},
                         {30, 2.5e-6}}) {
        SCOPED_TRACE(c.code);
        // The tolerance is relative, 0.1% of the expected time, so 5.0667 s allows about ±0.0051 s
        // and 2.5e-6 s allows ±2.5e-9 s. Each code is timed with its own table sample count.
        EXPECT_NEAR(apertureSeconds(c.code, apertureEntry(c.code).samples), c.seconds, c.seconds * 1e-3);
    }
    EXPECT_EQ(apertureEntry(9).modeBits, 0x10);
    EXPECT_EQ(apertureEntry(10).modeBits, 0x20);
    EXPECT_EQ(apertureEntry(29).modeBits, 0x30);
}

TEST(ApertureTable, PowerLineCycles) {
    struct Case {
        int frequency, plc, code, samples;
    };
    // Each accepted case matches cycles divided by frequency. For example, 6 cycles at 50 Hz is
    // 0.12 s, three samples of code 13 at 0.04 s, and 8 cycles is 0.16 s, one sample of code 9.
    // Zero cycles, 51 cycles at 50 Hz, and the frequencies 55 and 0 all give code -1.
    for (const Case c : {Case{50, 6, 13, 3},
                         {60, 7, 16, 7},
                         {50, 1, 15, 1},
                         {50, 8, 9, 1},
                         {50, 50, 13, 25},
                         {60, 12, 12, 3},
                         {400, 32, 13, 2},
                         {400, 4, 17, 1},
                         {400, 3, 21, 3},
                         {50, 0, -1, 0},
                         {50, 51, -1, 0},
                         {55, 1, -1, 0},
                         {0, 2, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz " << c.plc);
        const PlcSetting p = plcAperture(c.frequency, c.plc);
        EXPECT_EQ(p.code, c.code);
        // Samples are checked only when a code was found, since a refused setting's sample count
        // is not part of the contract tested here.
        if (c.code >= 0) {
            EXPECT_EQ(p.samples, c.samples);
        }
    }
}

TEST(RangeTable, AutorangeSteps) {
    struct Case {
        int code;
        double v;
        int type, next;
    };
    // Code 1 steps up to 2 between 2.38 and 2.39, and -2.395 steps up too, so the magnitude is
    // what is compared. Codes at the ends of their run stay put (0 at 0.1, 4 at 1e12), and several
    // codes under type 860 do not move at all.
    for (const Case c : {Case{2, 0.1, 880, 1}, {1, 2.39, 880, 2},  {1, -2.395, 880, 2}, {1, 2.38, 880, 1},
                         {0, 0.1, 880, 0},     {4, 1e12, 880, 4},  {3, 2.4, 880, 4},    {36, 0.1, 880, 35},
                         {22, 3.0, 880, 23},   {28, 3.0, 880, 28}, {29, 0.0, 880, 29},  {14, 2.4, 880, 15},
                         {35, 2.4, 860, 35},   {23, 0.1, 860, 23}, {30, 0.1, 860, 30},  {18, 0.1, 860, 18},
                         {58, 2.4, 880, 59},   {59, 0.0, 880, 58}, {57, 0.0, 880, 57},  {34, 1.0, 880, 34}}) {
        SCOPED_TRACE(testing::Message() << c.code << " at " << c.v << " on " << c.type);
        EXPECT_EQ(autorangeStep(c.code, c.v, c.type), c.next);
    }
}

TEST(RangeTable, TextsScalesAndPaths) {
    const RangeEntry& r23 = *rangeEntry(23);
    EXPECT_STREQ(r23.unit, "Ohm");
    EXPECT_STREQ(r23.label, "300\xEA");
    EXPECT_EQ(r23.zConfig, 19);
    // The display scale depends on the second argument: the same entry gives 100 for 880 and 1000
    // for 850.
    EXPECT_EQ(rangeDisplayScale(r23, 880), 100);
    EXPECT_EQ(rangeDisplayScale(r23, 850), 1000);
    const RangeEntry& r34 = *rangeEntry(34);
    EXPECT_STREQ(r34.unit, "MOhm");
    EXPECT_EQ(r34.zConfig, 15);
    EXPECT_EQ(r34.refFactor, 1e-6);
    // rangeFormat yields a printf format whose width and precision change with the type, and
    // nullptr for entry 90.
    EXPECT_STREQ(rangeFormat(*rangeEntry(0), 880), "%+010.5f");
    EXPECT_STREQ(rangeFormat(*rangeEntry(0), 850), "%+07.3f");
    EXPECT_STREQ(rangeFormat(*rangeEntry(5), 840), "%+08.3f");
    EXPECT_EQ(rangeFormat(*rangeEntry(90), 880), nullptr);
    // The two words differ only in bit 0x4000000, which is set for argument 4 and clear for 3.
    EXPECT_EQ(rangeWord(*rangeEntry(11), 4), 0x6EFF990u);
    EXPECT_EQ(rangeWord(*rangeEntry(11), 3), 0x2EFF990u);
    EXPECT_DOUBLE_EQ(rangeFactor(*rangeEntry(12), 2), 2.431);
    // Codes outside the table, above it or below it, give nullptr rather than an entry.
    EXPECT_EQ(rangeEntry(99), nullptr);
    EXPECT_EQ(rangeEntry(-1), nullptr);
    // Strict less-than leaves room for the terminating NUL in the fixed-size MeasureState buffers.
    // The last check keeps each code inside the block that starts at its group; for example, group
    // 20 with size 5 allows codes 20 to 24.
    for (int code = 0; code <= kMaxFuncRange; ++code) {
        const RangeEntry& e = *rangeEntry(code);
        EXPECT_LT(std::strlen(e.unit), sizeof(MeasureState::unitString)) << code;
        EXPECT_LT(std::strlen(e.label), sizeof(MeasureState::rangeLabel)) << code;
        EXPECT_LT(code - e.group, e.groupSize) << code;
    }
}
