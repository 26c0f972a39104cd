// RTD curves against published values: the IEC 60751 Pt100 table, and each curve's alpha (the
// mean slope between 0 and 100 degrees C that names it).
#include "rtd.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tolcore;

// Each table point is checked both ways. The forward ratio, scaled to 100 ohm, must land within
// 0.006 ohm, just over half of the table's last printed decimal. The inverse must give the
// temperature back within 0.02 C.
TEST(Rtd, Pt385MatchesTheIec60751Table) {
    struct Point {
        double t, ohms;
    };
    // Pt100, ohms to two decimals.
    constexpr Point kTable[] = {{-200, 18.52}, {-100, 60.26}, {0, 100.00},  {100, 138.51},
                                {200, 175.86}, {500, 280.98}, {850, 390.48}};
    for (const auto& p : kTable) {
        // rtdRatio returns R(t)/R0, so multiplying by 100 gives Pt100 ohms; for example, a ratio
        // of 1.3851 at 100 C becomes 138.51.
        EXPECT_NEAR(100 * rtdRatio(RtdCurve::Pt385, p.t), p.ohms, 0.006) << p.t;
        double t = 0;
        // The inverse also works on a ratio, hence the division by 100. ASSERT stops the test if
        // any table point is refused.
        ASSERT_TRUE(rtdTemperature(RtdCurve::Pt385, p.ohms / 100, t));
        EXPECT_NEAR(t, p.t, 0.02) << p.ohms;
    }
}

TEST(Rtd, EachCurveHasItsAlpha) {
    struct Curve {
        RtdCurve curve;
        double alpha;
    };
    constexpr Curve kCurves[] = {{RtdCurve::Pt385, 0.00385},
                                 {RtdCurve::Pt3916, 0.003916},
                                 {RtdCurve::Pt3926, 0.003926},
                                 {RtdCurve::Copper427, 0.00427}};
    for (const auto& c : kCurves) {
        // Alpha is the ratio gain over the first 100 C, divided by 100; for Pt385 a ratio of 1.385
        // at 100 C gives 0.385 / 100 = 0.00385.
        EXPECT_NEAR((rtdRatio(c.curve, 100) - 1) / 100, c.alpha, 1.5e-6);
        EXPECT_DOUBLE_EQ(rtdRatio(c.curve, 0), 1.0);
    }
}

TEST(Rtd, InverseHoldsOverEachCurve) {
    for (RtdCurve curve : {RtdCurve::Pt385, RtdCurve::Pt3916, RtdCurve::Pt3926, RtdCurve::Copper427}) {
        const RtdRange r = rtdRange(curve);
        for (int i = 0; i <= 100; ++i) {
            // There are 101 evenly spaced points, with both r.low and r.high included.
            const double t = r.low + (r.high - r.low) * i / 100.0;
            double back = 0;
            ASSERT_TRUE(rtdTemperature(curve, rtdRatio(curve, t), back));
            EXPECT_NEAR(back, t, 1e-6);
        }
        double x = 0;
        // Both a ratio 1% above the top of the curve and a zero ratio must be refused; the output
        // is not inspected.
        EXPECT_FALSE(rtdTemperature(curve, rtdRatio(curve, r.high) * 1.01, x));
        EXPECT_FALSE(rtdTemperature(curve, 0.0, x));
    }
}
