/*
 * Converts between thermocouple temperature and EMF using the ITS-90 coefficient sets below,
 * grouped per type in kTypes into reference pieces (temperature intervals, degrees C to mV) and
 * inverse pieces (EMF intervals, mV to degrees C). typeOf finds a type's entry by letter, and
 * polynomial evaluates every set. emfOf picks the reference piece for a temperature, and
 * thermocoupleTemperature seeds from an inverse piece before refining against emfOf.
 * coldJunctionEmf picks a single set per letter and returns microvolts instead of millivolts.
 */
#include "thermocouple.h"

#include <array>
#include <cmath>
#include <span>

namespace tolcore {
namespace {

// NIST ITS-90 coefficients (temperature in degrees C, EMF in mV), constant term first.
constexpr double kBRef0[] = {0.000000000000E+00, -0.246508183460E-03, 0.590404211710E-05, -0.132579316360E-08,
                             0.156682919010E-11, -0.169445292400E-14, 0.629903470940E-18};
// The suffix number follows the order of the pieces in kTypes: the Ref sets are per temperature
// interval and the Inv sets are per EMF interval.
constexpr double kBRef1[] = {-0.389381686210E+01, 0.285717474700E-01,  -0.848851047850E-04,
                             0.157852801640E-06,  -0.168353448640E-09, 0.111097940130E-12,
                             -0.445154310330E-16, 0.989756408210E-20,  -0.937913302890E-24};
constexpr double kBInv0[] = {9.8423321E+01, 6.9971500E+02,  -8.4765304E+02, 1.0052644E+03, -8.3345952E+02,
                             4.5508542E+02, -1.5523037E+02, 2.9886750E+01,  -2.4742860E+00};
constexpr double kBInv1[] = {2.1315071E+02, 2.8510504E+02,  -5.2742887E+01, 9.9160804E+00, -1.2965303E+00,
                             1.1195870E-01, -6.0625199E-03, 1.8661696E-04,  -2.4878585E-06};
constexpr double kERef0[] = {
    0.000000000000E+00,  0.586655087080E-01,  0.454109771240E-04,  -0.779980486860E-06, -0.258001608430E-07,
    -0.594525830570E-09, -0.932140586670E-11, -0.102876055340E-12, -0.803701236210E-15, -0.439794973910E-17,
    -0.164147763550E-19, -0.396736195160E-22, -0.558273287210E-25, -0.346578420130E-28};
constexpr double kERef1[] = {0.000000000000E+00,  0.586655087100E-01,  0.450322755820E-04,
                             0.289084072120E-07,  -0.330568966520E-09, 0.650244032700E-12,
                             -0.191974955040E-15, -0.125366004970E-17, 0.214892175690E-20,
                             -0.143880417820E-23, 0.359608994810E-27};
constexpr double kEInv0[] = {0.0000000E+00,  1.6977288E+01,  -4.3514970E-01, -1.5859697E-01, -9.2502871E-02,
                             -2.6084314E-02, -4.1360199E-03, -3.4034030E-04, -1.1564890E-05, 0.0000000E+00};
constexpr double kEInv1[] = {0.0000000E+00,  1.7057035E+01, -2.3301759E-01, 6.5435585E-03, -7.3562749E-05,
                             -1.7896001E-06, 8.4036165E-08, -1.3735879E-09, 1.0629823E-11, -3.2447087E-14};
constexpr double kJRef0[] = {0.000000000000E+00,  0.503811878150E-01,  0.304758369300E-04,
                             -0.856810657200E-07, 0.132281952950E-09,  -0.170529583370E-12,
                             0.209480906970E-15,  -0.125383953360E-18, 0.156317256970E-22};
constexpr double kJRef1[] = {0.296456256810E+03,  -0.149761277860E+01, 0.317871039240E-02,
                             -0.318476867010E-05, 0.157208190040E-08,  -0.306913690560E-12};
constexpr double kJInv0[] = {0.0000000E+00,  1.9528268E+01,  -1.2286185E+00, -1.0752178E+00, -5.9086933E-01,
                             -1.7256713E-01, -2.8131513E-02, -2.3963370E-03, -8.3823321E-05};
constexpr double kJInv1[] = {0.000000E+00, 1.978425E+01,  -2.001204E-01, 1.036969E-02, -2.549687E-04,
                             3.585153E-06, -5.344285E-08, 5.099890E-10,  0.000000E+00};
// Trailing zero coefficients change nothing in polynomial, since each adds zero before the next
// multiplication.
constexpr double kJInv2[] = {-3.11358187E+03, 3.00543684E+02,  -9.94773230E+00,
                             1.70276630E-01,  -1.43033468E-03, 4.73886084E-06,
                             0.00000000E+00,  0.00000000E+00,  0.00000000E+00};
constexpr double kKRef0[] = {0.000000000000E+00,  0.394501280250E-01,  0.236223735980E-04,
                             -0.328589067840E-06, -0.499048287770E-08, -0.675090591730E-10,
                             -0.574103274280E-12, -0.310888728940E-14, -0.104516093650E-16,
                             -0.198892668780E-19, -0.163226974860E-22};
constexpr double kKRef1[] = {
    -0.176004136860E-01, 0.389212049750E-01, 0.185587700320E-04,  -0.994575928740E-07, 0.318409457190E-09,
    -0.560728448890E-12, 0.560750590590E-15, -0.320207200030E-18, 0.971511471520E-22,  -0.121047212750E-25};
constexpr double kKInv0[] = {0.0000000E+00,  2.5173462E+01,  -1.1662878E+00, -1.0833638E+00, -8.9773540E-01,
                             -3.7342377E-01, -8.6632643E-02, -1.0450598E-02, -5.1920577E-04, 0.0000000E+00};
constexpr double kKInv1[] = {0.000000E+00,  2.508355E+01, 7.860106E-02,  -2.503131E-01, 8.315270E-02,
                             -1.228034E-02, 9.804036E-04, -4.413030E-05, 1.057734E-06,  -1.052755E-08};
constexpr double kKInv2[] = {-1.318058E+02, 4.830222E+01,  -1.646031E+00, 5.464731E-02, -9.650715E-04,
                             8.802193E-06,  -3.110810E-08, 0.000000E+00,  0.000000E+00, 0.000000E+00};
constexpr double kNRef0[] = {0.000000000000E+00,  0.261591059620E-01,  0.109574842280E-04,
                             -0.938411115540E-07, -0.464120397590E-10, -0.263033577160E-11,
                             -0.226534380030E-13, -0.760893007910E-16, -0.934196678350E-19};
constexpr double kNRef1[] = {0.000000000000E+00,  0.259293946010E-01, 0.157101418800E-04,  0.438256272370E-07,
                             -0.252611697940E-09, 0.643118193390E-12, -0.100634715190E-14, 0.997453389920E-18,
                             -0.608632456070E-21, 0.208492293390E-24, -0.306821961510E-28};
constexpr double kNInv0[] = {0.0000000E+00, 3.8436847E+01, 1.1010485E+00, 5.2229312E+00, 7.2060525E+00,
                             5.8488586E+00, 2.7754916E+00, 7.7075166E-01, 1.1582665E-01, 7.3138868E-03};
constexpr double kNInv1[] = {0.00000E+00,  3.86896E+01, -1.08267E+00, 4.70205E-02, -2.12169E-06,
                             -1.17272E-04, 5.39280E-06, -7.98156E-08, 0.00000E+00, 0.00000E+00};
constexpr double kNInv2[] = {1.972485E+01, 3.300943E+01, -3.915159E-01, 9.855391E-03, -1.274371E-04,
                             7.767022E-07, 0.000000E+00, 0.000000E+00,  0.000000E+00, 0.000000E+00};
constexpr double kRRef0[] = {0.000000000000E+00, 0.528961729765E-02,  0.139166589782E-04, -0.238855693017E-07,
                             0.356916001063E-10, -0.462347666298E-13, 0.500777441034E-16, -0.373105886191E-19,
                             0.157716482367E-22, -0.281038625251E-26};
constexpr double kRRef1[] = {0.295157925316E+01,  -0.252061251332E-02, 0.159564501865E-04,
                             -0.764085947576E-08, 0.205305291024E-11,  -0.293359668173E-15};
constexpr double kRRef2[] = {0.152232118209E+03, -0.268819888545E+00, 0.171280280471E-03, -0.345895706453E-07,
                             -0.934633971046E-14};
constexpr double kRInv0[] = {0.0000000E+00,  1.8891380E+02, -9.3835290E+01, 1.3068619E+02,
                             -2.2703580E+02, 3.5145659E+02, -3.8953900E+02, 2.8239471E+02,
                             -1.2607281E+02, 3.1353611E+01, -3.3187769E+00};
constexpr double kRInv1[] = {1.334584505E+01,  1.472644573E+02, -1.844024844E+01, 4.031129726E+00,
                             -6.249428360E-01, 6.468412046E-02, -4.458750426E-03, 1.994710149E-04,
                             -5.313401790E-06, 6.481976217E-08, 0.000000000E+00};
constexpr double kRInv2[] = {-8.199599416E+01, 1.553962042E+02, -8.342197663E+00, 4.279433549E-01,
                             -1.191577910E-02, 1.492290091E-04, 0.000000000E+00,  0.000000000E+00,
                             0.000000000E+00,  0.000000000E+00, 0.000000000E+00};
constexpr double kRInv3[] = {3.406177836E+04, -7.023729171E+03, 5.582903813E+02, -1.952394635E+01,
                             2.560740231E-01, 0.000000000E+00,  0.000000000E+00, 0.000000000E+00,
                             0.000000000E+00, 0.000000000E+00,  0.000000000E+00};
constexpr double kSRef0[] = {0.000000000000E+00,  0.540313308631E-02,  0.125934289740E-04,
                             -0.232477968689E-07, 0.322028823036E-10,  -0.331465196389E-13,
                             0.255744251786E-16,  -0.125068871393E-19, 0.271443176145E-23};
constexpr double kSRef1[] = {0.132900444085E+01, 0.334509311344E-02, 0.654805192818E-05, -0.164856259209E-08,
                             0.129989605174E-13};
constexpr double kSRef2[] = {0.146628232636E+03, -0.258430516752E+00, 0.163693574641E-03, -0.330439046987E-07,
                             -0.943223690612E-14};
constexpr double kSInv0[] = {0.00000000E+00,  1.84949460E+02, -8.00504062E+01, 1.02237430E+02,
                             -1.52248592E+02, 1.88821343E+02, -1.59085941E+02, 8.23027880E+01,
                             -2.34181944E+01, 2.79786260E+00};
constexpr double kSInv1[] = {1.291507177E+01,  1.466298863E+02, -1.534713402E+01, 3.145945973E+00,
                             -4.163257839E-01, 3.187963771E-02, -1.291637500E-03, 2.183475087E-05,
                             -1.447379511E-07, 8.211272125E-09};
constexpr double kSInv2[] = {-8.087801117E+01, 1.621573104E+02, -8.536869453E+00, 4.719686976E-01,
                             -1.441693666E-02, 2.081618890E-04, 0.000000000E+00,  0.000000000E+00,
                             0.000000000E+00,  0.000000000E+00};
constexpr double kSInv3[] = {5.333875126E+04, -1.235892298E+04, 1.092657613E+03, -4.265693686E+01,
                             6.247205420E-01, 0.000000000E+00,  0.000000000E+00, 0.000000000E+00,
                             0.000000000E+00, 0.000000000E+00};
constexpr double kTRef0[] = {0.000000000000E+00, 0.387481063640E-01, 0.441944343470E-04, 0.118443231050E-06,
                             0.200329735540E-07, 0.901380195590E-09, 0.226511565930E-10, 0.360711542050E-12,
                             0.384939398830E-14, 0.282135219250E-16, 0.142515947790E-18, 0.487686622860E-21,
                             0.107955392700E-23, 0.139450270620E-26, 0.797951539270E-30};
constexpr double kTRef1[] = {0.000000000000E+00,  0.387481063640E-01,  0.332922278800E-04,
                             0.206182434040E-06,  -0.218822568460E-08, 0.109968809280E-10,
                             -0.308157587720E-13, 0.454791352900E-16,  -0.275129016730E-19};
constexpr double kTInv0[] = {0.0000000E+00, 2.5949192E+01, -2.1316967E-01, 7.9018692E-01,
                             4.2527777E-01, 1.3304473E-01, 2.0241446E-02,  1.2668171E-03};
constexpr double kTInv1[] = {0.000000E+00,  2.592800E+01, -7.602961E-01, 4.637791E-02,
                             -2.165394E-03, 6.048144E-05, -7.293422E-07, 0.000000E+00};

// Type K above 0 degrees C adds a0 exp(a1 (t - a2)^2).
constexpr double kKExpA0 = 0.118597600000E+00;
constexpr double kKExpA1 = -0.118343200000E-03;
constexpr double kKExpA2 = 0.126968600000E+03;

// A default-constructed Piece has bounds of zero and an empty span, and emfOf and the inverse
// search skip it. The span refers to the static coefficient arrays above.
struct Piece {
    double low, high; // temperature (reference) or EMF (inverse) interval
    std::span<const double> c;
};

// Reference pieces are listed in ascending, touching intervals. The inverse pieces of R and S
// overlap (11.361 lies below 13.228), and the first matching piece in list order is the one used.
struct Type {
    char letter;
    std::array<Piece, 3> reference; // unused pieces have an empty span
    std::array<Piece, 4> inverse;
    // Only type B's entry lies above its first reference bound (21 against 0). For the other types
    // it equals reference[0].low.
    double lowest; // lowest temperature the inverse returns
};

// clang-format off
const std::array<Type, 8> kTypes{{
    {'B', {{{0.000, 630.615, kBRef0}, {630.615, 1820.000, kBRef1}, {}}},
          {{{0.291, 2.431, kBInv0}, {2.431, 13.820, kBInv1}, {}, {}}}, 21.0},
    {'E', {{{-270.000, 0.000, kERef0}, {0.000, 1000.000, kERef1}, {}}},
          {{{-8.825, 0.000, kEInv0}, {0.000, 76.373, kEInv1}, {}, {}}}, -270.0},
    {'J', {{{-210.000, 760.000, kJRef0}, {760.000, 1200.000, kJRef1}, {}}},
          {{{-8.095, 0.000, kJInv0}, {0.000, 42.919, kJInv1}, {42.919, 69.553, kJInv2}, {}}}, -210.0},
    {'K', {{{-270.000, 0.000, kKRef0}, {0.000, 1372.000, kKRef1}, {}}},
          {{{-5.891, 0.000, kKInv0}, {0.000, 20.644, kKInv1}, {20.644, 54.886, kKInv2}, {}}}, -270.0},
    {'N', {{{-270.000, 0.000, kNRef0}, {0.0, 1300.0, kNRef1}, {}}},
          {{{-3.990, 0.000, kNInv0}, {0.000, 20.613, kNInv1}, {20.613, 47.513, kNInv2}, {}}}, -270.0},
    {'R', {{{-50.000, 1064.180, kRRef0}, {1064.180, 1664.500, kRRef1}, {1664.5, 1768.1, kRRef2}}},
          {{{-0.226, 1.923, kRInv0}, {1.923, 13.228, kRInv1}, {11.361, 19.739, kRInv2}, {19.739, 21.103, kRInv3}}}, -50.0},
    {'S', {{{-50.000, 1064.180, kSRef0}, {1064.180, 1664.500, kSRef1}, {1664.5, 1768.1, kSRef2}}},
          {{{-0.235, 1.874, kSInv0}, {1.874, 11.950, kSInv1}, {10.332, 17.536, kSInv2}, {17.536, 18.693, kSInv3}}}, -50.0},
    {'T', {{{-270.000, 0.000, kTRef0}, {0.000, 400.000, kTRef1}, {}}},
          {{{-5.603, 0.000, kTInv0}, {0.000, 20.872, kTInv1}, {}, {}}}, -270.0},
}};
// clang-format on

// The type K set the cards use for the cold junction, microvolts.
constexpr double kKColdJunction[] = {0.0, 39.845, -0.023, 1.528e-3, -1.67e-5, 3e-9};

// Linear search over the eight entries; a char letter compares as its integer value, and an
// unknown letter gives nullptr.
const Type* typeOf(int letter) {
    for (const Type& t : kTypes)
        if (t.letter == letter) return &t;
    return nullptr;
}

// Horner's scheme from the highest coefficient down. For example, with c = {1, 2, 3} and x = 2 the
// sum goes 3, then 3*2+2 = 8, then 8*2+1 = 17, which is 1 + 2*2 + 3*4. An empty span gives 0.
double polynomial(std::span<const double> c, double x) {
    double sum = 0.0;
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        sum = sum * x + *it;
    return sum;
}

// Upper bound of the last non-empty reference piece: 1820 for B, 1768.1 for R and S, 400 for T.
double highest(const Type& type) {
    double h = type.reference[0].high;
    for (const Piece& p : type.reference)
        if (!p.c.empty()) h = p.high;
    return h;
}

// Uses the first non-empty piece whose upper bound exceeds t. A t at or above the top falls to the
// last non-empty piece, and a t below the first lower bound still uses the first piece. Both ends
// therefore extrapolate, which the one-degree margin in thermocoupleTemperature depends on. For K
// at exactly 0, 0 < 0 fails, so the second piece and the exponential term apply.
double emfOf(const Type& type, double t) {
    for (std::size_t i = 0; i < type.reference.size(); ++i) {
        const Piece& p = type.reference[i];
        if (p.c.empty()) continue;
        // A piece counts as last when it ends the array or the next piece is empty, so R and S
        // reach their third piece and the others stop at their second.
        const bool last = i + 1 == type.reference.size() || type.reference[i + 1].c.empty();
        if (t < p.high || last) {
            double e = polynomial(p.c, t);
            // Matches the piece choice: for K, t >= 0 always selects kKRef1, the set this term
            // belongs to.
            if (type.letter == 'K' && t >= 0.0)
                e += kKExpA0 * std::exp(kKExpA1 * (t - kKExpA2) * (t - kKExpA2));
            return e;
        }
    }
    // Every entry in kTypes has a non-empty first reference piece, so this return is not reached
    // for the eight types.
    return 0.0;
}

} // namespace

bool isThermocoupleType(int letter) {
    return typeOf(letter) != nullptr;
}

bool thermocoupleEmf(int letter, double t, double& mv) {
    const Type* type = typeOf(letter);
    // The negated range test also rejects a NaN t, because both comparisons are false for NaN.
    if (!type || !(t >= type->reference[0].low && t <= highest(*type))) return false;
    mv = emfOf(*type, t);
    return true;
}

bool thermocoupleTemperature(int letter, double mv, double& t) {
    const Type* type = typeOf(letter);
    // Rejects NaN and infinities before they enter the bracket comparisons.
    if (!type || !std::isfinite(mv)) return false;
    // A degree beyond each end, so that table EMFs rounded outward still convert.
    double lo = type->letter == 'B' ? type->lowest : type->lowest - 1.0, hi = highest(*type) + 1.0;
    double elo = emfOf(*type, lo), ehi = emfOf(*type, hi);
    // The EMF at the widened ends bounds what can be converted. The test relies on EMF increasing
    // with temperature across the bracket.
    if (mv < elo || mv > ehi) return false;
    // Start from the published inverse where one covers the EMF, else from the middle.
    double x = 0.5 * (lo + hi);
    // Pieces are tried in list order and the first whose interval holds mv wins. The estimate is
    // clamped into [lo, hi] so Newton starts inside the bracket.
    for (const Piece& p : type->inverse)
        if (!p.c.empty() && mv >= p.low && mv <= p.high) {
            x = std::fmin(std::fmax(polynomial(p.c, mv), lo), hi);
            break;
        }
    // Newton on the reference function, kept inside a shrinking bracket (bisection as fall-back).
    for (int i = 0; i < 100; ++i) {
        const double f = emfOf(*type, x) - mv;
        if (std::fabs(f) < 1e-12) break;
        // Since EMF rises with temperature, a negative residual puts the root above x, so x
        // becomes the new lower end; otherwise it becomes the upper end.
        if (f < 0)
            lo = x;
        else
            hi = x;
        const double h = 1e-4;
        // Central difference with a step of 1e-4 degrees. Near a piece boundary the two samples
        // can come from different polynomials.
        const double slope = (emfOf(*type, x + h) - emfOf(*type, x - h)) / (2 * h);
        // A non-positive slope would send Newton the wrong way or divide by zero, so the midpoint
        // is taken instead.
        double next = slope > 0 ? x - f / slope : 0.5 * (lo + hi);
        // A step that leaves the open bracket is replaced by the midpoint, which keeps the root
        // inside the shrinking interval.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - x) < 1e-10) {
            x = next;
            break;
        }
        x = next;
    }
    // Receives the last iterate whether the loop ended by convergence or by reaching 100 passes.
    t = x;
    return true;
}

// For each letter the chosen set is the reference piece that covers 0 to 60 degrees C. For B, J, R
// and S that is the first piece. For E, N and T it is the piece starting at 0. K uses
// kKColdJunction, which is already in microvolts. The value of t is not checked against any range
// here.
bool coldJunctionEmf(int letter, double t, double& uv) {
    std::span<const double> c;
    switch (letter) {
    case 'B':
        c = kBRef0;
        break;
    case 'E':
        c = kERef1;
        break;
    case 'J':
        c = kJRef0;
        break;
    case 'K':
        c = kKColdJunction;
        break;
    case 'N':
        c = kNRef1;
        break;
    case 'R':
        c = kRRef0;
        break;
    case 'S':
        c = kSRef0;
        break;
    case 'T':
        c = kTRef1;
        break;
    default:
        return false;
    }
    // At most eleven terms (c_0..c_10); the reference sets are in mV, the cards work in uV.
    const std::size_t n = c.size() < 11 ? c.size() : 11;
    // The reference sets give mV, hence the factor 1000. For example, J at 25 degrees C gives
    // about 1.2773 mV from kJRef0, so uv is about 1277.3.
    const double scale = letter == 'K' ? 1.0 : 1000.0;
    uv = scale * polynomial(c.first(n), t);
    return true;
}

} // namespace tolcore
