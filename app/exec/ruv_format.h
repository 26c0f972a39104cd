// Numbers in the run-time's fixed-point format "%f[pN]", the one rule for every such text.
#pragma once

#include <string>

// `value` with `decimals` digits after the point. Values from 1e15 on (where a double no longer
// holds every digit before the point) are written in scientific notation with as many
// decimals, as the run-time writes them: the over-range reading 1e99 is "1.00e+99", not a
// hundred digits of noise. Not-a-number and infinities read "nan", "inf", "-inf".
std::string format_fixed(double value, int decimals);
