/*
 * Implements format_fixed with {fmt}, choosing the plain, scientific or fixed form by the value's
 * finiteness and size.
 */
#include "exec/ruv_format.h"

#include <cmath>

#include <fmt/format.h>

std::string format_fixed(double value, int decimals) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    if (std::fabs(value) >= 1e15) return fmt::format("{:.{}e}", value, decimals);
    return fmt::format("{:.{}f}", value, decimals);
}
