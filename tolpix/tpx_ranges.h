// The function-range codes of the TPXNN cards (0..72): group, texts, display scale and the
// calibration constants each range takes.
#pragma once

#include "core/tables.h"

#include <cstdint>

namespace tpx {

struct TpxRange {
    std::uint8_t code;
    std::uint8_t group; // base code of the function group
    std::uint8_t groupSize;
    const char* label;   // ohm sign as byte 0xEA
    const char* unit;    // a leading "\xB0" marks a temperature unit
    double displayScale; // turns the converter's value (full scale 3.3) into the display unit
    tolcore::CalSection cal;
    std::int8_t calIndex;
    const char* format;
};

inline constexpr int kMaxCode = 72;       // highest code of the table
inline constexpr int kMaxFuncRange = 66;  // highest code DMMSetFuncRange accepts
inline constexpr int kIdleFuncRange = 3;  // the range a closed slot is left on
inline constexpr double kFullScale = 3.3; // converter value at which a range is over range
inline constexpr double kCountSpan = 3.5; // converter value of 2^31 counts with unit gain

// The entry of a code 0..72, or nullptr.
const TpxRange* tpxRange(int code);

// Codes a type does not have: DMMSetFuncRange refuses them.
bool refusedOnType(int code, int dmmType);
// Whether DMMSetFunction may select the group `base` on the type.
bool functionAllowed(int base, int dmmType);
// Range index DMMSetFunction starts a group at.
int startIndex(int base);

// The code autorange moves to from `code` with the converter value v, or `code` itself.
int autorangeStep(int code, double v);

} // namespace tpx
