/*
 * Builds, on request, the record of one resistor card variant in the global precisionResistor
 * table. The fixed facts come from a constant row per variant, and PointWriter writes the point
 * list from explicit lists or stepped runs. Point 0 is always the short at 0.0 ohm, the variant's
 * points follow in order, and lastPoint holds the index of the last one written. Callers keep the
 * returned pointer; a later call for the same variant resets and refills that same record.
 */
#include "rcard/precision_resistor.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

PrecisionResistor precisionResistor[RCARD_VARIANTS + 1] = {};

namespace {

// A series of points: `from` to `to` in steps of `step`, each kept to a micro-ohm so that the
// steps do not pile up rounding errors.
struct Run {
    // All three are in ohms; `to` is included as the last point of the run.
    double from, to, step;
};

// The field order matches the initialisers of kFacts: name, channels, the three accuracy values,
// the routing sub-unit, then the layout of the calibration store.
struct VariantFacts {
    const char* name;
    int channels;
    double accuracyPercent, accuracyOhm, shortLimit;
    int routingSub;
    int valueCount, refA, firstA, lastA, refB, firstB, lastB;
};

// Row 0 is empty so that the variant number indexes the table directly, as it does
// precisionResistor.
constexpr VariantFacts kFacts[RCARD_VARIANTS + 1] = {
    {},
    {"KM-555-2", 9, 0.2, 0.25, 0.5, 0, 18, 1, 2, 17, 50, 50, 17},
    {"KM-958-1", 18, 0.1, 0.0, 0.2, 20, 30, 1, 4, 13, 2, 14, 29},
    {"KM-958-2", 6, 0.1, 0.0, 0.2, 8, 30, 1, 4, 13, 2, 14, 29},
    {"KM-765-1", 2, 0.08, 0.07, 0.1, 3, 47, 2, 5, 12, 3, 13, 46},
    {"KM-765-2", 2, 0.08, 0.07, 0.5, 3, 47, 2, 5, 12, 3, 13, 46},
    {"KM-173-1", 3, 0.1, 0.0, 0.3, 5, 45, 2, 5, 10, 3, 11, 44},
    {"KM-958-3", 6, 0.1, 0.0, 0.2, 8, 30, 1, 4, 13, 2, 14, 29},
    {"KM-958-4", 6, 0.1, 0.0, 0.2, 8, 30, 1, 4, 13, 2, 14, 29},
    {"KM-555-1", 18, 0.2, 1.0, 0.5, 0, 10, 1, 2, 9, 50, 50, 9},
    {"KM-555-3", 6, 0.2, 0.125, 0.5, 0, 26, 1, 2, 25, 50, 50, 25},
};

// Variants 2 and 7 (3 and 8 are the same series times ten).
constexpr Run kSeries958[] = {
    {90.0, 90.2, 0.02}, {90.4, 91.0, 0.2}, {92.0, 110.0, 2.0}, {115.0, 130.0, 5.0}, {150.0, 250.0, 20.0}};
constexpr Run kSeries173[] = {{90.0, 90.1, 0.01}, {90.2, 91.0, 0.1},   {91.5, 95.0, 0.5},
                              {96.0, 100.0, 1.0}, {104.0, 120.0, 4.0}, {130.0, 180.0, 10.0}};

const std::initializer_list<double> kPoints555_2 = {2.0,   2.15,   2.4,    2.75,   3.75,   5.75,
                                                    9.75,  17.75,  33.75,  65.75,  129.75, 256.0,
                                                    512.0, 1024.0, 2048.0, 4096.0, 8000.0, 13500.0};
const std::initializer_list<double> kPoints765_1 = {
    1.5,   1.52,  1.54,  1.56,  1.58,  1.6,   1.62,  1.64,  1.66,  1.68,   1.7,    1.8,    1.9,    2.0,
    2.5,   3.0,   4.0,   6.0,   8.0,   10.0,  15.0,  20.0,  25.0,  30.0,   50.0,   70.0,   90.0,   110.0,
    130.0, 150.0, 200.0, 250.0, 300.0, 400.0, 500.0, 700.0, 800.0, 1000.0, 1300.0, 1800.0, 2300.0, 2900.0};
const std::initializer_list<double> kPoints765_2 = {
    10.0,   15.0,   15.2,    15.4,    15.6,    15.8,    16.0,    16.2,    16.4,    16.6,   16.8,   17.0,
    18.0,   19.0,   20.0,    25.0,    30.0,    40.0,    60.0,    80.0,    100.0,   150.0,  200.0,  250.0,
    300.0,  500.0,  700.0,   900.0,   1100.0,  1300.0,  1500.0,  2000.0,  2500.0,  3000.0, 4000.0, 5000.0,
    6000.0, 8000.0, 10000.0, 12000.0, 15000.0, 18000.0, 22000.0, 26000.0, 30000.0, 36000.0};
const std::initializer_list<double> kPoints173Top = {200.0, 220.0,  240.0,  260.0,  310.0,  400.0,  600.0,
                                                     800.0, 1000.0, 1500.0, 2000.0, 3000.0, 5000.0, 8000.0};
// The ninth point of this card is 17.5 as its calibration sheet has it, not 127.5.
const std::initializer_list<double> kPoints555_1 = {1.0, 1.5, 2.5, 3.5, 7.5, 15.5, 31.5, 63.5, 17.5, 230.0};
const std::initializer_list<double> kPoints555_3 = {
    3.0,     3.06,    3.2,     3.375,    4.875,    5.875,    7.875,     11.875,   19.875,
    35.875,  67.875,  128.0,   256.0,    512.0,    1024.0,   2048.0,    4096.0,   8000.0,
    16000.0, 32000.0, 64000.0, 128000.0, 256000.0, 512000.0, 1024000.0, 1500000.0};

class PointWriter {
public:
    // Writes point 0, the short, first, so every variant's own values start at index 1.
    explicit PointWriter(PrecisionResistor& r) : r_(r) { add(0.0); }
    void add(double ohms) {
        // Points beyond RCARD_MAX_POINTS are dropped without notice; lastPoint then names the last
        // point actually stored.
        if (n_ < RCARD_MAX_POINTS) r_.points[n_++] = ohms;
    }
    void add(std::initializer_list<double> list) {
        for (double v : list)
            add(v);
    }
    void add_runs(const Run* runs, int count, double scale) {
        for (int i = 0; i < count; ++i) {
            // The step count is rounded to the nearest whole number, so a quotient such as
            // 9.999999 still gives 10, and the run holds steps + 1 points. Example: {90.0, 90.2,
            // 0.02} gives 10 steps and 11 points, 90.00 to 90.20; with scale 10 they become 900.0
            // to 902.0.
            const int steps = static_cast<int>(std::lround((runs[i].to - runs[i].from) / runs[i].step));
            for (int k = 0; k <= steps; ++k)
                add(std::round((runs[i].from + k * runs[i].step) * scale * 1e6) / 1e6);
        }
    }
    // The index of the last point; 0 when only the short was written.
    int last() const { return n_ - 1; }

private:
    PrecisionResistor& r_;
    int n_ = 0;
};

} // namespace

const PrecisionResistor* fill_precision_resistor(int variant) {
    if (variant < 1 || variant > RCARD_VARIANTS) return nullptr;
    const VariantFacts& f = kFacts[variant];
    PrecisionResistor& r = precisionResistor[variant];
    // Zeroing first clears the points and name of an earlier fill. It also keeps the name
    // terminated, since strncpy copies at most size - 1 characters.
    r = PrecisionResistor{};
    std::strncpy(r.name, f.name, sizeof r.name - 1);
    r.channels = f.channels;
    r.accuracyPercent = f.accuracyPercent, r.accuracyOhm = f.accuracyOhm, r.shortLimit = f.shortLimit;
    r.routingSub = f.routingSub;
    r.valueCount = f.valueCount;
    r.refA = f.refA, r.firstA = f.firstA, r.lastA = f.lastA;
    r.refB = f.refB, r.firstB = f.firstB, r.lastB = f.lastB;

    PointWriter points(r);
    switch (variant) {
    case 1:
        points.add(kPoints555_2);
        break;
    case 2:
    case 7:
        points.add_runs(kSeries958, 5, 1.0);
        break;
    case 3:
    case 8:
        points.add_runs(kSeries958, 5, 10.0);
        break;
    case 4:
        points.add(kPoints765_1);
        break;
    case 5:
        points.add(kPoints765_2);
        break;
    case 6:
        // The 44 run points, the 14 top points and the short make 59, exactly RCARD_MAX_POINTS, so
        // lastPoint is 58; any further point here would be dropped.
        points.add_runs(kSeries173, 6, 1.0);
        points.add(kPoints173Top);
        break;
    case 9:
        points.add(kPoints555_1);
        break;
    // Only variant 10 reaches this case, since the range check above lets no other number through.
    default:
        points.add(kPoints555_3);
        break;
    }
    r.lastPoint = points.last();
    return &r;
}
