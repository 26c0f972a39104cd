// MCU exchanges of the further measurement functions (counter, totalizer, trigger system and reading
// buffer, sense and AC statistics, sources, trim DAC, ohms current). None of these commands is
// fixed by the card's documented base set; the design and the card model's answers are written
// down in tolvex/further_design.md. Each returns 0 or the link error; a refused command gives
// codes.mcuFail (flushed like every refusal).
#pragma once

#include "convert.h"

#include <array>
#include <cstdint>
#include <span>

namespace tolcore {

namespace cmd {
inline constexpr std::uint8_t kPeriod = 'q';          // -> 4 bytes 10 MHz ticks, checksum
inline constexpr std::uint8_t kWidth = 'w';           // raw '+'/'-' -> 4 bytes ticks, checksum
inline constexpr std::uint8_t kTotalStart = 'T';      // raw '0' rising / '1' falling
inline constexpr std::uint8_t kTotalRead = 't';       // -> 4 bytes count, checksum
inline constexpr std::uint8_t kTotalStop = 'U';       //
inline constexpr std::uint8_t kTotalDivider = 'd';    // divider 4 hex digits
inline constexpr std::uint8_t kThreshold = 'j';       // signed millivolts, 4 hex digits
inline constexpr std::uint8_t kArm = 'A';             // raw source, count 2 hex, argument 4 hex
inline constexpr std::uint8_t kTriggerState = '?';    // -> state, stored readings
inline constexpr std::uint8_t kBufferReading = 'b';   // index 2 hex -> slow-format reading
inline constexpr std::uint8_t kDisarm = 'K';          //
inline constexpr std::uint8_t kTrigPolarity = 'h';    // raw '+'/'-'
inline constexpr std::uint8_t kSync = 'y';            // raw mode '0'..'2', raw line '0'..'7'
inline constexpr std::uint8_t kReadInterval = 'i';    // 10 us units, 6 hex digits
inline constexpr std::uint8_t kSense = 'v';           // raw 'H','L','D','T' -> slow-format reading
inline constexpr std::uint8_t kAcStatistic = 'a';     // raw 'P','C','M' -> 4 bytes x1e6, checksum
inline constexpr std::uint8_t kTrimDac = 'M';         // signed 16-bit, 4 hex digits
inline constexpr std::uint8_t kTrimDacOff = 'm';      //
inline constexpr std::uint8_t kOhmsCurrent = 'O';     // raw '0' off / '1' on / 'R' RTD excitation
inline constexpr std::uint8_t kAcSource = 'W';        // millivolts 4 hex, hertz 4 hex
inline constexpr std::uint8_t kDcCurrentSource = 'J'; // signed nanoamperes, 8 hex digits
inline constexpr std::uint8_t kPulse = 'Q';           // level 2 hex, period us 4 hex, width us 4 hex
inline constexpr std::uint8_t kSourceFreq = 'F';      // -> 4 bytes millihertz, checksum
inline constexpr std::uint8_t kCapsAverage = 'C';     // average 2 hex, samples 2 hex
inline constexpr std::uint8_t kCapsLevel = 'X';       // tenths of a volt, 2 hex
inline constexpr std::uint8_t kCapsOpenCal = 'e';     // status 0, or 1 when the terminals are not open
inline constexpr std::uint8_t kCapsParallelR = 'R';   // -> 4 bytes tens of ohms, checksum
inline constexpr std::uint8_t kInductFreq = 'f';      // hertz 4 hex
inline constexpr std::uint8_t kInductQ = 'u';         // -> 4 bytes Q x1000, checksum
// The same two questions on the TPX cards, whose 'F' and 'R' set the function-range and the rate.
inline constexpr std::uint8_t kSourceFreqTpx = 'S';    // -> 4 bytes millihertz, checksum
inline constexpr std::uint8_t kCapsParallelRTpx = 'B'; // -> 4 bytes tens of ohms, checksum
inline constexpr std::uint8_t kImpedance = 'N';        // raw 'C','A','L', range 2 hex -> slow-format reading
} // namespace cmd

// A command with raw and hex parameters answered by a status byte: 0, codes.mcuFail or link error.
int mcuSimple(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw = {},
              std::span<const std::uint8_t> hex = {});
// A command answered by four data bytes (most significant first) and their checksum (sum & 0x7F):
// 0 with the word, codes.adChecksum on a bad checksum (the receiver is flushed), or a link error.
int mcuWord32(int nDmm, std::uint8_t command, std::uint32_t& word, std::span<const std::uint8_t> raw = {},
              std::span<const std::uint8_t> hex = {});
// A command answered like the slow reader ('g'): the decoded counts before the zero value, with
// the reader's conditions in the family's numbers (readerStatus).
RawCounts mcuSlowFormat(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw = {},
                        std::span<const std::uint8_t> hex = {});
// The trigger system's state and the readings stored.
int mcuTriggerState(int nDmm, int& state, int& stored);

// Big-endian bytes of a value, for the hex parameters.
template <int N> std::array<std::uint8_t, N> bytesOf(std::uint64_t v) {
    std::array<std::uint8_t, N> b{};
    for (int i = N - 1; i >= 0; --i, v >>= 8)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    return b;
}

} // namespace tolcore
