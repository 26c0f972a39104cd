// The calibration facts of each programmable resistor card variant: the points the check sets,
// its accuracy when the card holds none of its own, and how the card keeps its calibration values.
#pragma once

#include <array>

inline constexpr int RCARD_VARIANTS = 10;
inline constexpr int RCARD_MAX_POINTS = 59;
inline constexpr int RCARD_MAX_VALUES = 50; // calibration values per channel the program keeps

struct PrecisionResistor {
    char name[24];                               // model code of the variant
    std::array<double, RCARD_MAX_POINTS> points; // ohms; point 0 is 0.0 (the short check)
    double shortLimit;                           // highest reading accepted for point 0
    int channels;                                // channels checked, 1..channels
    int lastPoint;                               // index of the last point used
    double accuracyPercent, accuracyOhm;         // used when the card holds no accuracy data
    int routingSub;                              // sub-unit routing channel c to the DMM; 0 = none
    // The card's calibration store: valueCount values per channel; values firstA..lastA are
    // stored relative to value refA, firstB..lastB relative to value refB (none: firstB > lastB).
    int valueCount;
    int refA, firstA, lastA;
    int refB, firstB, lastB;
};

// One record per variant, index 1..10 (0 unused); filled by fill_precision_resistor.
extern PrecisionResistor precisionResistor[RCARD_VARIANTS + 1];

// Fills the record of `variant` and returns it; nullptr for a variant outside 1..10.
const PrecisionResistor* fill_precision_resistor(int variant);
