// Function-range and rate selection of the TPXNN cards.
#pragma once

namespace tpx {

inline constexpr int kTemplateRate = 10; // A/D readings per second of a fresh slot

// Installs the conversion constants and texts of `code` into the slot's reading state (no card
// traffic).
void applyRangeConstants(int nDmm, int code);
// Selects function-range `code` (validated by the caller) on the card and installs its constants.
// 0 or a link error; the card's refusal of the range is not reported, as on family A.
int selectRange(int nDmm, int code);
// Programs the slot's A/D rate on the card. 0 or a link error.
int programRate(int nDmm);
// Tells the card the 4-wire band of the RTD ranges (the gain step '0'..'3'). 0 or a link error.
int sendRtdBand(int nDmm);

// The inductance group, whose ranges take their offset and gain from the record's inductor pairs.
inline constexpr int kInductanceGroup = 57;

// MCU commands of this family's measurement path (the shared command set has no equivalent).
inline constexpr unsigned char kSelectRangeCommand = 'F'; // function-range code as 2 hex digits
inline constexpr unsigned char kRateCommand = 'R';        // readings per second as 4 hex digits

} // namespace tpx
