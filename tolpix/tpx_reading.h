// Producing a reading on a TPXNN card.
#pragma once

#include "core/convert.h"

namespace tpx {

// One reading through the whole pipeline, in the display unit of the range: 0 (over-range
// readings carry +-1e12), or a failure of the reader or the link with `value` unset.
int takeReading(int nDmm, double& value);

// One answer in the slow reader's format taken elsewhere (the reading buffer) through the same
// pipeline without autorange: 0 or the reader's failure.
int convertAnswer(int nDmm, tolcore::RawCounts raw, double& value);

// The over-range limit of the readers' results (-3 "Overrange" beyond it).
inline constexpr double kOverRangeValue = 1e10;

} // namespace tpx
