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

// The largest resistance an RTD of nominal r0 shows on the curve (at the top of its range).
double rtdTopResistance(RtdCurve curve, double r0);
// The 4-wire band (0..3, the 30, 300, 3k and 30k ohm ranges) that holds resistances up to `ohms`:
// split at 33, 330 and 3300 ohms.
int rtdBandOf(double ohms);
// The display scale that shows a band's reading in ohms.
double rtdBandDisplay(int band);

} // namespace tolcore
