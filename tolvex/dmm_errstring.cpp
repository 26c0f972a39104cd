// Texts of the status codes.
#include "tolvex/tolvex.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// Index 0 is "No error", which is never handed out; then -1 .. -29.
constexpr std::array<std::string_view, 30> kFailureTexts{
    "No error",
    "Can't open Cal. file",
    "Fail High Speed Comm. Channel",
    "Uninitialized",
    "Fail Read/Write test",
    "PCI Device not found, or in use.",
    "Bad Record in Cal. file",
    "A/D Error",
    "Fail H/W access: I/O Error",
    "Can't find Cal record",
    "Can't read DMM ID",
    "Trigger Err.",
    "Fail MCU Communication",
    "Communication Timeout",
    "Guard crossing com",
    "MCU com. fail",
    "Comm. Overrun",
    "Comm. Frame",
    "Comm. Fifo",
    "Comm. Parity",
    "Wrong DMM type in Cal Record",
    "Operation not supported by Microcode",
    "Can't open PCI device",
    "Does not have all PCI items.",
    "General H/W Error.",
    "Fast Guard Crossing fail or unavail",
    "No Cal Record on DMM",
    "Can't Create Cal File",
    "Can't Open Cal File",
    "Can't Create local Cal Record",
};

// 101 .. 123.
constexpr std::array<std::string_view, 23> kRefusalTexts{
    "Aperture too high",
    "Invalid func. code",
    "Invalid Range code",
    "Counter ranging",
    "DMM is in Use",
    "Can't change during Caps.",
    "Wrong Function code",
    "Wrong Aperture or Rate value",
    "Wrong Samp. Param.",
    "Parameter Error",
    "Expired Calibration",
    "Temperature too low",
    "Temperature too high",
    "Wrong Type Thermocouple",
    "Operation Interrupted",
    "Positive Over Range",
    "Negative Over Range",
    "Busy; wait for Ready",
    "Function not available",
    "Terminals Not Open",
    "Read Interval incompatible with Aperture",
    "Failed Open-Cal operation",
    "Failed Auto Cal 2.5us Aperture",
};

std::string_view statusText(int code) {
    // Failures index by magnitude; e.g. -6 gives "Bad Record in Cal. file".
    if (code <= -1 && code >= -29) return kFailureTexts[static_cast<std::size_t>(-code)];
    // Refusals are offset by 101; e.g. 111 gives "Expired Calibration".
    if (code >= 101 && code <= 123) return kRefusalTexts[static_cast<std::size_t>(code - 101)];
    // Any other code, including 0 and 1..100, has no text.
    return {};
}

} // namespace

extern "C" TOLVEX_API int DMMErrString(int code, char* buffer, int size) {
    std::string_view text = statusText(code);
    // An unknown code returns 0 and leaves the buffer untouched.
    if (text.empty()) return 0;
    // Like strncpy: pads a short text with NULs and adds no terminator when the text fills `size`.
    if (buffer && size > 0) std::strncpy(buffer, text.data(), static_cast<std::size_t>(size));
    // The full text length is returned whatever `size` is, so a result of `size` or more tells the
    // caller the buffer was filled without a terminator.
    return static_cast<int>(text.size());
}
