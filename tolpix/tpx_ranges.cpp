/*
 * Holds the fixed table of the 73 function-range codes and the rules built on it: which codes a
 * card type refuses, which groups a type may select, where a group starts and how autorange steps.
 * Each entry's group is the code of the group's first entry and groupSize counts its members, so a
 * group spans group..group+groupSize-1 (43..47 for the RTD ranges). The lookup indexes the table
 * by code, which holds only while each row sits at its own code. The type checks compare only
 * group base codes and the card's numeric type.
 */
#include "tpx_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tpx {

namespace {

using tolcore::CalSection;

// These splice single bytes into the label and unit literals by string concatenation and are
// undefined after the table.
#define OHM "\xEA"
#define DEG "\xB0"

// Ohm ranges read in ohms, kilohms or megohms as their label says (the program scales the 3 MOhm
// range's reading by 1e6).
constexpr std::array<TpxRange, kMaxCode + 1> kRanges{{
    {0, 0, 4, "300mV", "mV", 100, CalSection::Vdc, 0, "%+08.3f"},
    {1, 0, 4, "3V", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {2, 0, 4, "30V", "V", 10, CalSection::Vdc, 2, "%+08.4f"},
    {3, 0, 4, "300V", "V", 100, CalSection::Vdc, 3, "%+08.3f"},
    {4, 4, 4, "300mV", "mV", 100, CalSection::Vac, 0, "%+08.3f"},
    {5, 4, 4, "3V", "V", 1, CalSection::Vac, 1, "%+08.5f"},
    {6, 4, 4, "30V", "V", 10, CalSection::Vac, 2, "%+08.4f"},
    {7, 4, 4, "300V", "V", 100, CalSection::Vac, 3, "%+08.3f"},
    {8, 8, 4, "3mA", "mA", 1, CalSection::Idc, 0, "%+08.5f"},
    {9, 8, 4, "30mA", "mA", 10, CalSection::Idc, 1, "%+08.4f"},
    {10, 8, 4, "300mA", "mA", 100, CalSection::Idc, 2, "%+08.3f"},
    {11, 8, 4, "2.5A", "A", 1, CalSection::Idc, 3, "%+08.5f"},
    {12, 12, 4, "3mA", "mA", 1, CalSection::Iac, 0, "%+08.5f"},
    {13, 12, 4, "30mA", "mA", 10, CalSection::Iac, 1, "%+08.4f"},
    {14, 12, 4, "300mA", "mA", 100, CalSection::Iac, 2, "%+08.3f"},
    {15, 12, 4, "2.5A", "A", 1, CalSection::Iac, 3, "%+08.5f"},
    {16, 16, 5, "30" OHM, "Ohm", 10, CalSection::Ohm4w, 0, "%+08.4f"},
    {17, 16, 5, "300" OHM, "Ohm", 100, CalSection::Ohm4w, 1, "%+08.3f"},
    {18, 16, 5, "3k" OHM, "kOhm", 1, CalSection::Ohm4w, 2, "%+08.5f"},
    {19, 16, 5, "30k" OHM, "kOhm", 10, CalSection::Ohm4w, 3, "%+08.4f"},
    {20, 16, 5, "300k" OHM, "kOhm", 100, CalSection::Ohm4w, 4, "%+08.3f"},
    {21, 21, 8, "30" OHM, "Ohm", 10, CalSection::Ohm2w, 0, "%+08.4f"},
    {22, 21, 8, "300" OHM, "Ohm", 100, CalSection::Ohm2w, 1, "%+08.3f"},
    {23, 21, 8, "3k" OHM, "kOhm", 1, CalSection::Ohm2w, 2, "%+08.5f"},
    {24, 21, 8, "30k" OHM, "kOhm", 10, CalSection::Ohm2w, 3, "%+08.4f"},
    {25, 21, 8, "300k" OHM, "kOhm", 100, CalSection::Ohm2w, 4, "%+08.3f"},
    {26, 21, 8, "3M" OHM, "MOhm", 1, CalSection::Ohm2w, 5, "%+08.5f"},
    {27, 21, 8, "30M" OHM, "MOhm", 10, CalSection::Ohm2w, 6, "%+08.4f"},
    {28, 21, 8, "300M" OHM, "MOhm", 1000, CalSection::Ohm2w, 7, "%+08.2f"},
    {29, 29, 6, "Aux 1", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {30, 29, 6, "Aux 2", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {31, 29, 6, "Aux 3", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {32, 29, 6, "Aux 4", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {33, 29, 6, "Aux 5", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {34, 29, 6, "Aux 6", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {35, 35, 1, "Degr.", DEG "C ", 1e5, CalSection::Vdc, 1, "%+07.2f"},
    {36, 36, 7, "10nF", "nF", 10, CalSection::Caps, 0, "%+07.3f"},
    {37, 36, 7, "100nF", "nF", 100, CalSection::Caps, 1, "%+07.2f"},
    {38, 36, 7, "1uF", "uF", 1, CalSection::Caps, 2, "%+07.4f"},
    {39, 36, 7, "10uF", "uF", 10, CalSection::Caps, 3, "%+07.3f"},
    {40, 36, 7, "100uF", "uF", 100, CalSection::Caps, 4, "%+07.2f"},
    {41, 36, 7, "1mF", "mF", 1, CalSection::Caps, 5, "%+07.4f"},
    {42, 36, 7, "10mF", "mF", 10, CalSection::Caps, 6, "%+07.3f"},
    {43, 43, 5, "pt385", DEG "C ", 100, CalSection::Ohm4w, 1, "%+07.2f"},
    {44, 43, 5, "pt3916", DEG "C ", 100, CalSection::Ohm4w, 1, "%+07.2f"},
    {45, 43, 5, "pt3916", DEG "C ", 100, CalSection::Ohm4w, 1, "%+07.2f"},
    {46, 43, 5, "cupt3926", DEG "C ", 100, CalSection::Ohm4w, 1, "%+07.2f"},
    {47, 43, 5, "cu", DEG "C ", 100, CalSection::Ohm4w, 1, "%+07.2f"},
    {48, 48, 1, "VDC Source", "V", 10, CalSection::None, 0, "%+09.5f"},
    {49, 49, 2, "900mV Source", "V", 1, CalSection::None, 0, "%06.5f"},
    {50, 49, 2, "8V Source", "V", 10, CalSection::None, 0, "%06.4f"},
    {51, 51, 5, "1.2uA", "V", 1, CalSection::None, 0, "%+08.5f"},
    {52, 51, 5, "12uA", "V", 1, CalSection::None, 0, "%+08.5f"},
    {53, 51, 5, "120uA", "V", 1, CalSection::None, 0, "%+08.5f"},
    {54, 51, 5, "1.2mA", "V", 1, CalSection::None, 0, "%+08.5f"},
    {55, 51, 5, "12mA", "V", 1, CalSection::None, 0, "%+08.5f"},
    {56, 56, 1, "Degr.", DEG "C ", 100, CalSection::None, 0, "%+07.2f"},
    {57, 57, 6, "Inductance", "uH", 10, CalSection::None, 0, "%06.3f"},
    {58, 57, 6, "Inductance", "uH", 100, CalSection::None, 0, "%06.2f"},
    {59, 57, 6, "Inductance", "mH", 1, CalSection::None, 0, "%06.4f"},
    {60, 57, 6, "Inductance", "mH", 10, CalSection::None, 0, "%06.3f"},
    {61, 57, 6, "Inductance", "mH", 100, CalSection::None, 0, "%06.2f"},
    {62, 57, 6, "Inductance", "H", 1, CalSection::None, 0, "%06.4f"},
    {63, 63, 1, "", "V", 1, CalSection::None, 0, "%+08.5f"},
    {64, 64, 1, "", "V", 1, CalSection::None, 0, "%+08.5f"},
    {65, 65, 1, "", "V", 1, CalSection::None, 0, "%+08.5f"},
    {66, 66, 1, "", "V", 1, CalSection::Vdc, 1, "%+08.5f"},
    {67, 67, 6, "33nF", "nF", 10, CalSection::None, 0, "%06.3f"},
    {68, 67, 6, "330nF", "nF", 100, CalSection::None, 0, "%05.1f"},
    {69, 67, 6, "3.3uF", "uF", 1, CalSection::None, 0, "%05.3f"},
    {70, 67, 6, "33uF", "uF", 10, CalSection::None, 0, "%06.3f"},
    {71, 67, 6, "330uF", "uF", 100, CalSection::None, 0, "%05.1f"},
    {72, 67, 6, "3.3mF", "mF", 1, CalSection::None, 0, "%05.3f"},
}};

#undef OHM
#undef DEG

// Groups autorange moves within (full scale 3.3).
bool autoranged(int group) {
    // Only the voltage, current and ohm groups autorange; every other group keeps the code it was
    // set to.
    return group == 0 || group == 4 || group == 8 || group == 12 || group == 16 || group == 21;
}

} // namespace

// The index equals the code because the rows are in code order; anything outside 0..72, negatives
// included, gives nullptr, which callers must check.
const TpxRange* tpxRange(int code) {
    return code >= 0 && code <= kMaxCode ? &kRanges[static_cast<std::size_t>(code)] : nullptr;
}

// Only type 810 refuses codes here: the first 4-wire and 2-wire ohm ranges (16, 21), the 300 MOhm
// range (28), Aux 6 (34) and all RTD ranges 43..47.
bool refusedOnType(int code, int dmmType) {
    if (dmmType != 810) return false;
    return code == 16 || code == 21 || code == 28 || code == 34 || (code >= 43 && code <= 47);
}

// The sets hold group bases, so a code inside a group (say 17) is never allowed. A type 820 adds
// 35, 36 and 43 to the common groups; only a type 830 also gets the sources, the internal sensor,
// inductance, the groups 63..65 and AC capacitance.
bool functionAllowed(int base, int dmmType) {
    static constexpr std::array kAll{0, 4, 8, 12, 16, 21, 29, 66};
    static constexpr std::array kAbove810{35, 36, 43};
    static constexpr std::array k830{48, 49, 51, 56, 57, 63, 64, 65, 67};
    auto in = [base](const auto& set) { return std::find(set.begin(), set.end(), base) != set.end(); };
    return in(kAll) || (dmmType > 810 && in(kAbove810)) || (dmmType == 830 && in(k830));
}

// The voltage, current and ohm groups start at their fourth entry: group 0 on code 3 (300V), group
// 21 on code 24 (30 kOhm). Every other group starts at its first entry.
int startIndex(int base) {
    return base == 0 || base == 4 || base == 8 || base == 12 || base == 16 || base == 21 ? 3 : 0;
}

// At most one step per call. It moves down when |v| is below 0.3 and the code is above its group's
// first, and up when |v| reaches 3.25, just under kFullScale, and the code is below the group's
// last. Example: code 2 (30V) with v 0.12 gives 1; code 3 with v 3.28 stays 3, since 3 is the last
// of group 0 (0+4-1). An unknown code comes back unchanged.
int autorangeStep(int code, double v) {
    const TpxRange* e = tpxRange(code);
    if (!e || !autoranged(e->group)) return code;
    const int last = e->group + e->groupSize - 1;
    if (std::fabs(v) < 0.3 && code > e->group) return code - 1;
    if (std::fabs(v) >= 3.25 && code < last) return code + 1;
    return code;
}

} // namespace tpx
