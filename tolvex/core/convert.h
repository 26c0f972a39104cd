// Turning A/D answers into values: decoding the three reader formats with their checksums and
// over-range markers, the DC and AC conversions, A/D linearity and the over-range rules. Pure
// arithmetic over counts and constants, so it is the same for every card and easy to check.
#pragma once

#include <cstdint>
#include <span>

namespace tolcore {

inline constexpr double kCountScale = 4.656612875245797e-10; // 2^-31
inline constexpr std::int32_t kPositiveMarker = 0x7FFFFFFF;
inline constexpr std::int32_t kNegativeMarker = INT32_MIN;
inline constexpr std::int32_t kFastPositiveMarker = 0x7FFFF000;
inline constexpr int kAdError = -7;        // checksum of an A/D answer wrong
inline constexpr int kAdHardware = -24;    // A/D answer with an unknown condition
inline constexpr int kAdInterrupted = 115; // conversion interrupted

// Raw counts of one conversion, before the zero value is taken off, and the reader's status:
// 0, 116 or 117 (counts hold the marker), or -7, -24, 115 (counts are meaningless).
struct RawCounts {
    std::int32_t counts;
    int status;
};

// Slow reader: b0 b1 b2 b3 and the checksum byte.
RawCounts decodeSlow(std::span<const std::uint8_t, 5> answer);
// Medium reader: two or three data bytes followed by the checksum byte.
RawCounts decodeMedium(std::span<const std::uint8_t> answer);
// Fast channel: the first word and, except on the 2.5 us aperture, the second (w2 < 0: none).
RawCounts decodeFast(std::uint16_t w1, int w2);

bool isMarker(std::int32_t counts);

// Index 0..3 of the zero value (zeroA..zeroD) the reading rests on.
int zeroIndex(char gain, int modeBits);

// DC and other non-AC conversion of zero-corrected counts to the range value (full scale 2.4).
double convertDc(std::int32_t counts, double rangeOffset, double rangeScale, bool fastAperture,
                 double fastGain);
// AC conversion (RMS offset removal and the low-level correction).
double convertAc(std::int32_t counts, double rangeOffset, double rangeScale, bool acZero, bool lowestRange,
                 bool fastAperture, double fastGain);

// A/D linearity correction with the "ad" constants a0 a1 a2.
double linearity(double x, double a0, double a1, double a2);

// Full-scale limit of the range value on the cards that use 2.4 full scale.
double overRangeLimit(int code);

} // namespace tolcore
