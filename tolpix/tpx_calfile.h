// Calibration records of the TPXNN cards: the record layout, and loading a card's record from the
// calibration file into its table.
#pragma once

#include "core/caltable.h"

#include <string>

namespace tpx {

// The record layout: sections per type, no comment lines, the keyword always on the line after
// the previous section's values.
const tolcore::CalFormat& tpxCalFormat();

// Copies a parsed record into the table ("ad" values scaled by 1e-6, "temp" by 4.0, the inductance
// ranges' offset-gain pairs, the inductance reference constant plus 100.0).
void fillTpxCalTable(const tolcore::CalRecord& record, tolcore::DmmCalTable& table);

// Loads the card's record from the (local) file: 0, -1 (file does not open), -22, -42 or -16.
// On success the calibration date is kept and the current function-range applied again.
int loadCalRecord(int nDmm, const std::string& localPath);

} // namespace tpx
