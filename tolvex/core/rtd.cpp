#include "rtd.h"

#include <cmath>

namespace tolcore {
namespace {

struct Cvd {
    double a, b, c;
};

// IEC 60751 (Ed. 2 2008-07).
constexpr Cvd kPt385{3.9083E-3, -5.775E-7, -4.183E-12};
// JIS C 1604-1981.
constexpr Cvd kPt3916{3.9739E-3, -5.870E-7, -4.4E-12};
// No published constants for alpha 0.003926 are at hand: the curve keeps the IEC curve's shape
// (its Callendar-Van Dusen delta = -1e4 B / alpha and beta = -1e8 C / alpha) at its own alpha, with
// A = alpha (1 + delta / 100), B = -1e-4 alpha delta, C = -1e-8 alpha beta.
constexpr double kIecAlpha = kPt385.a + 100 * kPt385.b;
constexpr double kIecDelta = -1e4 * kPt385.b / kIecAlpha;
constexpr double kIecBeta = -1e8 * kPt385.c / kIecAlpha;
constexpr double kAlpha3926 = 0.003926;
constexpr Cvd kPt3926{kAlpha3926 * (1 + kIecDelta / 100), -1e-4 * kAlpha3926* kIecDelta,
                      -1e-8 * kAlpha3926* kIecBeta};
// Copper: linear in temperature with alpha 0.00427 (no published polynomial at hand).
constexpr Cvd kCopper{0.00427, 0.0, 0.0};

const Cvd& cvd(RtdCurve curve) {
    switch (curve) {
    case RtdCurve::Pt385:
        return kPt385;
    case RtdCurve::Pt3916:
        return kPt3916;
    case RtdCurve::Pt3926:
        return kPt3926;
    default:
        return kCopper;
    }
}

} // namespace

RtdRange rtdRange(RtdCurve curve) {
    return curve == RtdCurve::Copper427 ? RtdRange{-200.0, 260.0} : RtdRange{-200.0, 850.0};
}

double rtdRatio(RtdCurve curve, double t) {
    const Cvd& k = cvd(curve);
    double r = 1 + k.a * t + k.b * t * t;
    if (t < 0) r += k.c * (t - 100) * t * t * t;
    return r;
}

bool rtdTemperature(RtdCurve curve, double ratio, double& t) {
    const RtdRange range = rtdRange(curve);
    // Half a degree beyond each end, so that table values rounded outward still convert.
    if (!std::isfinite(ratio) || ratio < rtdRatio(curve, range.low - 0.5) ||
        ratio > rtdRatio(curve, range.high + 0.5))
        return false;
    const Cvd& k = cvd(curve);
    // At and above 0 degrees C the quadratic solves exactly; below, Newton from the quadratic's root.
    double x =
        k.b == 0.0 ? (ratio - 1) / k.a : (-k.a + std::sqrt(k.a * k.a - 4 * k.b * (1 - ratio))) / (2 * k.b);
    if (ratio < 1.0) {
        for (int i = 0; i < 50; ++i) {
            const double f = rtdRatio(curve, x) - ratio;
            const double d = k.a + 2 * k.b * x + k.c * (4 * x * x * x - 300 * x * x);
            const double step = f / d;
            x -= step;
            if (std::fabs(step) < 1e-12) break;
        }
    }
    t = x;
    return true;
}

double rtdTopResistance(RtdCurve curve, double r0) {
    return r0 * rtdRatio(curve, rtdRange(curve).high);
}

int rtdBandOf(double ohms) {
    return ohms < 33 ? 0 : ohms < 330 ? 1 : ohms < 3300 ? 2 : 3;
}

double rtdBandDisplay(int band) {
    static constexpr double kDisplay[4] = {10, 100, 1000, 10000};
    return kDisplay[band < 0 ? 0 : band > 3 ? 3 : band];
}

} // namespace tolcore
