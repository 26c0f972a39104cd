// The status texts of the family, -1 to -50.
#include "tolpix/tolpix.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// The table is indexed by the negated status code. Index 0 is unused, so -1 maps to index 1 and
// -50 to index 50, which makes 51 entries.
constexpr std::array<std::string_view, 51> kTexts{
    "",
    "Can't open Cal. file",
    "Invalid DMM number",
    "Overrange",
    "operation error",
    "Invalid reading rate",
    "Invalid func. code",
    "Invalid config. file",
    "Bad ID#: VXCACAL.DAT",
    "Invalid Range code",
    "DMM uninitialized",
    "Fail W/R to Comm. Controller",
    "Counter ranging",
    "Trigger sample count",
    "Trigg. Disarm Err.",
    "Device not found, or it is in use.",
    "Bad Calibration Record in file",
    "DMM is in Use",
    "H/W Init fail",
    "Cap.: can't set rate",
    "Open DMM.CFG file",
    "H/W access, I/O ?",
    "Can't find Cal record",
    "Wrong Function selected",
    "Wrong Range selected",
    "Wrong Rate Paramm",
    "Can't read DMM ID",
    "Trigger Err.",
    "Wrong Samp. Param.",
    "Parameter Error",
    "Communication",
    "Function inactive",
    "Cal. Checksum",
    "Comm. Timeout",
    "Guard crossing com.",
    "DMM Controller com. fail",
    "Comm. Overrun",
    "Comm. Frame",
    "Comm. Fifo",
    "Comm. Error",
    "Over-Range",
    "Under-Range",
    "Wrong Type TPXNN in Cal record",
    "Wrong Serial number in Cal File",
    "Func. not supported by Microcode",
    "Needs Calibration",
    "Can't open PCI device.",
    "Temperature too low",
    "Temperature too high",
    "Wrong Type Thermocouple.",
    "Card does not have all PCI items.",
};

} // namespace

extern "C" TOLPIX_API int DMMErrString(int code, char* buffer, int size) {
    // Codes of 0 and above, or below -50, return 0 and leave the buffer untouched; for example, 3
    // or -51 both give 0.
    if (code > -1 || code < -50) return 0;
    // For example, code -9 reads index 9, "Invalid Range code".
    const std::string_view text = kTexts[static_cast<std::size_t>(-code)];
    // Like strncpy: pads a short text with NULs and adds no terminator when the text fills `size`.
    if (buffer && size > 0) std::strncpy(buffer, text.data(), static_cast<std::size_t>(size));
    // The full text length is returned whatever size was, so a caller can tell that a short buffer
    // cut the text. For example, -15 returns 34 even with size 10.
    return static_cast<int>(text.size());
}
