// The fixed tables behind function-range and aperture selection of the TVX8xx cards: what each
// function-range code sets up on the card (configuration number or explicit settings), which
// calibration constants it takes, how its readings are shown, and what each aperture code means.
// The reading pipeline and the selection code look everything up here, so a family with other
// ranges brings its own table and the code stays the same.
#pragma once

#include <cstdint>
#include <span>

namespace tolcore {

// Calibration section that supplies a range's gain and offset.
enum class CalSection : std::uint8_t { None, Vdc, Vac, Idc, Iac, Ohm4w, Ohm2w, Caps };

// One function-range code.
struct RangeEntry {
    std::uint8_t code;
    std::uint8_t group; // base code of the function group
    std::uint8_t groupSize;
    const char* label;    // range label, ohm sign as byte 0xEA
    const char* unit;     // unit text; a leading "\xB0" marks a temperature unit
    double displayScale;  // power of ten that turns the full-scale 2.4 into the display unit
    std::uint8_t zConfig; // 'Z' configuration number, 0 when the settings are sent one by one
    std::uint32_t word;   // configuration word ('Y' or the one 'Z' implies); 0 leaves the word
    char input;           // 'o' input selector, 0 = not sent
    char high;            // 'k' high/low setting ('L' when not sent by a 'Z' code)
    char gainStep;        // 'n' gain step ('3' by default)
    char gain;            // 'G' gain setting ('L' by default)
    std::uint8_t adMode;  // 'I' value
    double rangeFactor;   // third factor of rangeScale
    CalSection cal;
    std::int8_t calIndex;  // index of the range within its calibration section
    const char* format;    // display format for types 860 and up; nullptr = left as it is
    const char* formatLow; // display format for lower types; nullptr = same as format
    double refFactor;      // reference (base unit) -> display unit; 0 = kept as it is
};

inline constexpr int kMaxFuncRange = 98;

// The entry of a code 0..98, or nullptr for a code outside the table.
const RangeEntry* rangeEntry(int code);

// Values that depend on the card, not just on the code.
double rangeDisplayScale(const RangeEntry& e, int dmmType);
std::uint32_t rangeWord(const RangeEntry& e, int hwVersion);
double rangeFactor(const RangeEntry& e, int hwVersion);
const char* rangeFormat(const RangeEntry& e, int dmmType);

// Codes the cards below the TVX880 do not have.
bool refusedBelow880(int code);

// Types whose DMMSetFunction may select a group (0 for internal groups no caller may select).
int groupMinType(int group);

// Aperture codes 0..30.
inline constexpr int kApertureCount = 31;
inline constexpr int kApertureFast = 30; // fixed 2.5 us aperture on the fast A/D mode
struct ApertureEntry {
    double clock;          // A/D clock in Hz
    std::uint8_t modeBits; // A/D mode bits (bits 4-5 of the configuration word)
    std::uint8_t exponent; // integration length is 2^exponent clock periods / 0.025
    std::uint8_t samples;  // readings averaged per reading
};
const ApertureEntry& apertureEntry(int code);
// Aperture in seconds of `code` with `samples` readings averaged.
double apertureSeconds(int code, int samples);

// Aperture code and averaging for `plc` power-line cycles at `lineFrequency` (50, 60, 400 Hz);
// code -1 when either is outside what the card can do.
struct PlcSetting {
    int code;
    int samples;
};
PlcSetting plcAperture(int lineFrequency, int plc);

// The next range autorange moves to, or `code` when it stays (full scale 2.4 units).
int autorangeStep(int code, double v, int dmmType);

} // namespace tolcore
