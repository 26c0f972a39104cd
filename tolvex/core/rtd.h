// RTD curves: resistance ratio R(t)/R0 of the curves the cards offer and its inverse. Platinum
// curves are Callendar-Van Dusen: R/R0 = 1 + A t + B t^2 (+ C (t - 100) t^3 below 0 degrees C).
// Pure arithmetic, shared by both card families; each family numbers the curves its own way.
#pragma once

namespace tolcore {

enum class RtdCurve {
    Pt385,    // IEC 60751, alpha 0.00385
    Pt3916,   // JIS C 1604-1981, alpha 0.003916
    Pt3926,   // alpha 0.003926
    Copper427 // copper, alpha 0.00427
};

struct RtdRange {
    double low, high; // degrees C
};
RtdRange rtdRange(RtdCurve curve);

// R(t) / R0.
double rtdRatio(RtdCurve curve, double t);
// Temperature of a ratio R / R0; false outside the curve's range.
bool rtdTemperature(RtdCurve curve, double ratio, double& t);

} // namespace tolcore
