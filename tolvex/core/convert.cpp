/*
 * Decodes the three reader answer formats into signed counts and a status, then turns corrected
 * counts into range values. Each decoder first checks the final byte: with bit 7 set it is a
 * status code, and otherwise it is a 7-bit checksum of the data bytes. Over-range marks in the top
 * bits then give the marker counts with status 116 or 117. convertDc and convertAc scale by 2^-31
 * and the range constants, and linearity applies the A/D correction. None of these functions keeps
 * state.
 */
#include "convert.h"

#include <cmath>

namespace tolcore {
namespace {

// The checksum byte's own status: bit 7 set carries a reader condition instead of a sum.
bool checkByteStatus(std::uint8_t c, RawCounts& out) {
    if ((c & 0x80) == 0) return false;
    // 0x90 means interrupted, 0xB0 gives the positive marker, 0xC0 gives the negative marker, and
    // any other byte with bit 7 set is a hardware condition.
    switch (c) {
    case 0x90:
        out = {0, kAdInterrupted};
        break;
    case 0xB0:
        out = {kPositiveMarker, 116};
        break;
    case 0xC0:
        out = {kNegativeMarker, 117};
        break;
    default:
        out = {0, kAdHardware};
        break;
    }
    return true;
}

bool checksumOk(std::span<const std::uint8_t> data, std::uint8_t c) {
    unsigned sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    // For example, bytes 0x40, 0x50, 0x60 and 0x70 sum to 0x160, which becomes 0x60 after the low
    // byte is taken and bit 7 is dropped.
    return ((sum & 0xFF) & 0x7F) == c;
}

std::int32_t asSigned(std::uint32_t u) {
    return static_cast<std::int32_t>(u);
}

} // namespace

RawCounts decodeSlow(std::span<const std::uint8_t, 5> a) {
    RawCounts out{0, 0};
    if (checkByteStatus(a[4], out)) return out;
    if (!checksumOk(a.first<4>(), a[4])) return {0, kAdError};
    // Bits 4-5 of the first byte both set mean positive over-range, and both clear mean negative
    // over-range. The shift by 3 makes bit 28 the sign bit.
    const unsigned marks = (a[0] >> 4) & 3;
    if (marks == 3) return {kPositiveMarker, 116};
    if (marks == 0) return {kNegativeMarker, 117};
    const std::uint32_t word =
        (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
    return {asSigned(word << 3), 0};
}

RawCounts decodeMedium(std::span<const std::uint8_t> a) {
    if (a.size() < 3 || a.size() > 4) return {0, kAdHardware};
    RawCounts out{0, 0};
    const std::uint8_t c = a.back();
    if (checkByteStatus(c, out)) return out;
    const auto data = a.first(a.size() - 1);
    if (!checksumOk(data, c)) return {0, kAdError};
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        word |= std::uint32_t{data[i]} << (24 - 8 * i);
    return {asSigned(word), 0};
}

RawCounts decodeFast(std::uint16_t w1, int w2) {
    // When there is only one word, it goes to the top 16 bits with no marker check.
    if (w2 < 0) return {asSigned(std::uint32_t{w1} << 16), 0};
    const std::uint32_t v = (std::uint32_t{w1} << 16) | (static_cast<std::uint32_t>(w2 & 0xFFFF) << 8);
    const unsigned marks = (v >> 27) & 3;
    if (marks == 3) return {kFastPositiveMarker, 116};
    if (marks == 0) return {kNegativeMarker, 117};
    return {asSigned(v << 4), 0};
}

bool isMarker(std::int32_t counts) {
    return counts == kPositiveMarker || counts == kNegativeMarker || counts == kFastPositiveMarker;
}

// For example, gain 'L' with mode bits 0x10 gives 0 and 'L' otherwise gives 1. Any other gain
// gives 2 with mode 0x10 and 3 otherwise.
int zeroIndex(char gain, int modeBits) {
    const bool mode10 = (modeBits & 0x30) == 0x10;
    if (gain == 'L') return mode10 ? 0 : 1;
    return mode10 ? 2 : 3;
}

double convertDc(std::int32_t counts, double rangeOffset, double rangeScale, bool fastAperture,
                 double fastGain) {
    double c = counts;
    // Only slow apertures subtract the offset, truncated toward zero. Fast apertures use fastGain
    // instead.
    if (!fastAperture) c -= std::trunc(rangeOffset);
    double v = c * kCountScale * rangeScale;
    if (fastAperture) v *= fastGain;
    return v;
}

double convertAc(std::int32_t counts, double rangeOffset, double rangeScale, bool acZero, bool lowestRange,
                 bool fastAperture, double fastGain) {
    double x = (counts + 0.5) * kCountScale;
    if (x < 0) x = 0;
    const double y = x * x - rangeOffset * 1e-6;
    x = y > 0 ? std::sqrt(y) : 0.0;
    if (acZero) {
        const double knee = lowestRange ? 0.01 : 0.005;
        // For example, on the lowest range the knee is 0.01, so x = 0.008 becomes 0.006, while x =
        // 0.004 gives -0.002, which is clamped to 0.
        if (x < knee) x = 2 * x - knee;
        if (x < 0) x = 0;
    }
    double v = x * rangeScale;
    if (fastAperture) v *= fastGain;
    return v;
}

double linearity(double x, double a0, double a1, double a2) {
    if (x < 0) return a0 * x - (x + 1) * x * 1e-6 * a1;
    // With a2 = 1 this piece and the one above 1 both return x unchanged.
    if (x < 1) return x * (1 - (1 - a2) * (x - 0.9));
    return (x - 1) * a2 + 1;
}

double overRangeLimit(int code) {
    if (code == 4) return 4.8;
    if (code == 9) return 3.5;
    return 2.4;
}

} // namespace tolcore
