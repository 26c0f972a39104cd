// Thermocouple EMF and temperature against the published ITS-90 table points (the subrange
// limits NIST gives with its inverse functions, in mV to three decimals).
#include "thermocouple.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace tolcore;

namespace {

struct TablePoint {
    char type;
    double t;   // degrees C
    double mv;  // table EMF, rounded to 1 uV
    double tol; // degrees C the rounding of the table EMF allows
};

// clang-format off
constexpr TablePoint kTable[] = {
    {'B', 250, 0.291, 0.25},  {'B', 700, 2.431, 0.1},  {'B', 1820, 13.820, 0.1},
    {'E', -200, -8.825, 0.05}, {'E', 1000, 76.373, 0.05},
    {'J', -210, -8.095, 0.05}, {'J', 760, 42.919, 0.05}, {'J', 1200, 69.553, 0.05},
    {'K', -200, -5.891, 0.05}, {'K', 500, 20.644, 0.05}, {'K', 1372, 54.886, 0.05},
    {'N', -200, -3.990, 0.05}, {'N', 600, 20.613, 0.05}, {'N', 1300, 47.513, 0.05},
    {'R', -50, -0.226, 0.15},  {'R', 250, 1.923, 0.1},  {'R', 1200, 13.228, 0.1}, {'R', 1768.1, 21.103, 0.1},
    {'S', -50, -0.235, 0.15},  {'S', 250, 1.874, 0.1},  {'S', 1200, 11.950, 0.1}, {'S', 1768.1, 18.693, 0.1},
    {'T', -200, -5.603, 0.05}, {'T', 400, 20.872, 0.05},
};
// clang-format on

} // namespace

TEST(Thermocouple, ReferenceFunctionMatchesTablePoints) {
    for (const auto& p : kTable) {
        double mv = 0;
        ASSERT_TRUE(thermocoupleEmf(p.type, p.t, mv)) << p.type << " " << p.t;
        EXPECT_NEAR(mv, p.mv, 0.0006) << p.type << " at " << p.t;
    }
}

TEST(Thermocouple, InverseMatchesTablePoints) {
    for (const auto& p : kTable) {
        double t = 0;
        ASSERT_TRUE(thermocoupleTemperature(p.type, p.mv, t)) << p.type << " " << p.mv;
        EXPECT_NEAR(t, p.t, p.tol) << p.type << " at " << p.mv << " mV";
    }
}

// Inside and outside the subranges of the published inverse polynomials (type K below -200 C,
// type B below 250 C), the inverse agrees with the reference function.
TEST(Thermocouple, InverseHoldsOverTheWholeRange) {
    struct Range {
        char type;
        double low, high;
    };
    constexpr Range kRanges[] = {{'B', 25, 1820},   {'E', -270, 1000},  {'J', -210, 1200},  {'K', -270, 1372},
                                 {'N', -270, 1300}, {'R', -50, 1768.1}, {'S', -50, 1768.1}, {'T', -270, 400}};
    for (const auto& r : kRanges) {
        for (int i = 0; i <= 200; ++i) {
            const double t = r.low + (r.high - r.low) * i / 200.0;
            double mv = 0, back = 0;
            ASSERT_TRUE(thermocoupleEmf(r.type, t, mv));
            ASSERT_TRUE(thermocoupleTemperature(r.type, mv, back)) << r.type << " " << t;
            // Near -270 C the EMF hardly changes with temperature; compare there by EMF.
            double again = 0;
            ASSERT_TRUE(thermocoupleEmf(r.type, std::clamp(back, r.low, r.high), again));
            EXPECT_NEAR(again, mv, 1e-7) << r.type << " at " << t;
            if (t > r.low + 5) {
                EXPECT_NEAR(back, t, 1e-3) << r.type << " at " << t;
            }
        }
    }
}

TEST(Thermocouple, OutsideTheRangeAndUnknownTypesAreRefused) {
    double x = 0;
    EXPECT_FALSE(thermocoupleTemperature('K', 60.0, x));
    EXPECT_FALSE(thermocoupleTemperature('K', -7.0, x));
    EXPECT_FALSE(thermocoupleTemperature('K', std::nan(""), x));
    EXPECT_FALSE(thermocoupleTemperature('X', 1.0, x));
    EXPECT_FALSE(thermocoupleEmf('T', 401, x));
    EXPECT_FALSE(isThermocoupleType('C'));
    EXPECT_TRUE(isThermocoupleType('N'));
}

// The cold junction's EMF: each type's reference set of the interval holding 0..60 C, in
// microvolts; type K the cards' short set, within 13 uV (0.3 C) of the reference function.
TEST(Thermocouple, ColdJunctionEmf) {
    for (char type : {'B', 'E', 'J', 'N', 'R', 'S', 'T'}) {
        for (double t : {0.0, 25.0, 60.0}) {
            double uv = 0, mv = 0;
            ASSERT_TRUE(coldJunctionEmf(type, t, uv));
            ASSERT_TRUE(thermocoupleEmf(type, t, mv) || type == 'B');
            if (type != 'B') {
                EXPECT_NEAR(uv, mv * 1000, 1e-6) << type << " " << t;
            }
        }
    }
    for (double t : {-10.0, 0.0, 25.0, 60.0}) {
        double uv = 0, mv = 0;
        ASSERT_TRUE(coldJunctionEmf('K', t, uv));
        ASSERT_TRUE(thermocoupleEmf('K', t, mv));
        EXPECT_NEAR(uv, mv * 1000, 13.0) << t;
    }
    double uv = 0;
    EXPECT_FALSE(coldJunctionEmf('C', 20, uv));
}
