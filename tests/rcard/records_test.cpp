// The calibration records of the ten resistor card variants.
#include <cstring>

#include <gtest/gtest.h>

#include "rcard/precision_resistor.h"

namespace {

// Holds one expected record per variant, compared field by field with what fill_precision_resistor
// returns.
struct RecordCase {
    int variant;
    const char* name;
    int channels, lastPoint;
    double first, last, shortLimit, percent, ohm;
    int routing, valueCount;
};

constexpr RecordCase kRecords[] = {
    {1, "KM-555-2", 9, 18, 2.0, 13500.0, 0.5, 0.2, 0.25, 0, 18},
    {2, "KM-958-1", 18, 35, 90.0, 250.0, 0.2, 0.1, 0.0, 20, 30},
    {3, "KM-958-2", 6, 35, 900.0, 2500.0, 0.2, 0.1, 0.0, 8, 30},
    {4, "KM-765-1", 2, 42, 1.5, 2900.0, 0.1, 0.08, 0.07, 3, 47},
    {5, "KM-765-2", 2, 46, 10.0, 36000.0, 0.5, 0.08, 0.07, 3, 47},
    {6, "KM-173-1", 3, 58, 90.0, 8000.0, 0.3, 0.1, 0.0, 5, 45},
    {7, "KM-958-3", 6, 35, 90.0, 250.0, 0.2, 0.1, 0.0, 8, 30},
    {8, "KM-958-4", 6, 35, 900.0, 2500.0, 0.2, 0.1, 0.0, 8, 30},
    {9, "KM-555-1", 18, 10, 1.0, 230.0, 0.5, 0.2, 1.0, 0, 10},
    {10, "KM-555-3", 6, 26, 3.0, 1500000.0, 0.5, 0.2, 0.125, 0, 26},
};

TEST(PrecisionResistorRecords, EveryVariant) {
    for (const auto& c : kRecords) {
        // Tags any failure inside the loop with the variant number, so a failure points to its
        // table row.
        SCOPED_TRACE(c.variant);
        const PrecisionResistor* r = fill_precision_resistor(c.variant);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, c.name);
        EXPECT_EQ(r->channels, c.channels);
        EXPECT_EQ(r->lastPoint, c.lastPoint);
        EXPECT_EQ(r->points[0], 0.0);
        EXPECT_DOUBLE_EQ(r->points[1], c.first);
        EXPECT_DOUBLE_EQ(r->points[c.lastPoint], c.last);
        EXPECT_EQ(r->shortLimit, c.shortLimit);
        EXPECT_EQ(r->accuracyPercent, c.percent);
        EXPECT_EQ(r->accuracyOhm, c.ohm);
        EXPECT_EQ(r->routingSub, c.routing);
        EXPECT_EQ(r->valueCount, c.valueCount);
        // The last stored value closes the second relative range, or the first when there is none.
        EXPECT_EQ((r->firstB <= r->lastB ? r->lastB : r->lastA) + 1, r->valueCount);
        // Starts at 2 because points[0] and points[1] are checked above. Each later point must be
        // strictly above the one before it.
        for (int p = 2; p <= r->lastPoint; ++p) {
            // Variant 9, point 9 is left out of the ascent check. SeriesAndOddities pins it to
            // 17.5.
            if (!(c.variant == 9 && p == 9)) {
                EXPECT_GT(r->points[p], r->points[p - 1]) << p;
            }
        }
    }
}

TEST(PrecisionResistorRecords, SeriesAndOddities) {
    const PrecisionResistor v2 = *fill_precision_resistor(2);
    const PrecisionResistor v3 = *fill_precision_resistor(3);
    const PrecisionResistor v7 = *fill_precision_resistor(7);
    const PrecisionResistor v8 = *fill_precision_resistor(8);
    // Covers points 0 to 35, which is the lastPoint of all four of these variants.
    for (int p = 0; p <= 35; ++p) {
        // Variant 3 is variant 2 scaled by ten at every point; for example, point 25 gives 110 and
        // 1100. Variant 7 repeats 2 and variant 8 repeats 3, which matches their table rows
        // (90–250 and 900–2500).
        EXPECT_DOUBLE_EQ(v3.points[p], 10.0 * v2.points[p]) << p;
        EXPECT_EQ(v7.points[p], v2.points[p]);
        EXPECT_EQ(v8.points[p], v3.points[p]);
    }
    // These are spot values between the endpoints, which the table does not cover. The step is 0.2
    // between points 11 and 12.
    EXPECT_DOUBLE_EQ(v2.points[11], 90.2);
    EXPECT_DOUBLE_EQ(v2.points[12], 90.4);
    EXPECT_DOUBLE_EQ(v2.points[25], 110.0);
    EXPECT_DOUBLE_EQ(v2.points[30], 150.0);
    EXPECT_EQ(fill_precision_resistor(9)->points[9], 17.5);
    const PrecisionResistor* v6 = fill_precision_resistor(6);
    EXPECT_DOUBLE_EQ(v6->points[10], 90.09);
    EXPECT_DOUBLE_EQ(v6->points[44], 180.0);
    EXPECT_EQ(v6->points[58], 8000.0);
    EXPECT_EQ(fill_precision_resistor(4)->points[17], 4.0);
    EXPECT_EQ(fill_precision_resistor(5)->points[12], 17.0);
    EXPECT_EQ(fill_precision_resistor(10)->points[4], 3.375);
    // Only variants 1 to 10 have records. Zero, negative numbers and anything above 10, however
    // large, give nullptr.
    for (int bad : {0, -1, 11, 1000})
        EXPECT_EQ(fill_precision_resistor(bad), nullptr) << bad;
}

} // namespace
