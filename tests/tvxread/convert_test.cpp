/*
 * Checks the reading path's pure decoders and conversions, with no card involved. decodeSlow,
 * decodeMedium and decodeFast turn answer bytes or words into signed counts plus a status: 0 for a
 * value, 115, 116 or 117 for markers, -7 for a bad checksum and -24 for other answers. convertDc,
 * convertAc, linearity, overRangeLimit and zeroIndex then scale counts into readings. The expected
 * numbers pin down the bit layouts and the rounding exactly.
 */
#include "convert.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace tolcore;

namespace {

// Builds a five-byte slow answer whose last byte is the 7-bit sum of the four data bytes, for
// example 0x20+0+0+1 = 0x21.
std::array<std::uint8_t, 5> slow(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return {b0, b1, b2, b3, static_cast<std::uint8_t>((b0 + b1 + b2 + b3) & 0x7F)};
}

} // namespace

TEST(SlowAnswer, ValueMarkersAndFaults) {
    // 0x20 in b0 (bit 5 only) is a positive value; the bits above bit 4 fall off in the x8.
    EXPECT_EQ(decodeSlow(slow(0x20, 0x00, 0x00, 0x01)).counts, 8);
    EXPECT_EQ(decodeSlow(slow(0x20, 0x00, 0x00, 0x01)).status, 0);
    // Only the low five bits of b0 count, so the body is 0x1FFFFFFF; times 8 this wraps to
    // 0xFFFFFFF8 = -8, the mirror of the +8 above.
    EXPECT_EQ(decodeSlow(slow(0x1F, 0xFF, 0xFF, 0xFF)).counts, -8);
    // With bits 5 and 4 of b0 both set the answer is the positive over-range marker, and with both
    // clear it is the negative one, whatever follows.
    const RawCounts pos = decodeSlow(slow(0x30, 0, 0, 0));
    EXPECT_EQ(pos.status, 116);
    EXPECT_EQ(pos.counts, 0x7FFFFFFF);
    const RawCounts neg = decodeSlow(slow(0x00, 0x12, 0, 0));
    EXPECT_EQ(neg.status, 117);
    EXPECT_EQ(neg.counts, INT32_MIN);

    auto bad = slow(0x20, 1, 2, 3);
    // Flipping the lowest bit of the checksum byte gives -7.
    bad[4] ^= 0x01;
    EXPECT_EQ(decodeSlow(bad).status, -7);
    struct Case {
        std::uint8_t c;
        int status;
    };
    // A fifth byte with bit 7 set is read as a status, not a checksum: 0x90, 0xB0 and 0xC0 give
    // 115, 116 and 117, while 0x81 and 0xFF give -24.
    for (const Case c : {Case{0x90, 115}, {0xB0, 116}, {0xC0, 117}, {0x81, -24}, {0xFF, -24}}) {
        const std::array<std::uint8_t, 5> a{0x20, 0, 0, 0, c.c};
        EXPECT_EQ(decodeSlow(a).status, c.status) << int(c.c);
    }
}

TEST(MediumAnswer, ThreeOrTwoBytesWithChecksum) {
    // Data bytes fill the counts from the top: three bytes 0x12, 0x34, 0x56 give 0x12345600, and
    // two bytes 0xFF, 0xFE give 0xFFFE0000, a negative count.
    const std::array<std::uint8_t, 4> three{0x12, 0x34, 0x56, (0x12 + 0x34 + 0x56) & 0x7F};
    EXPECT_EQ(decodeMedium(three).counts, 0x12345600);
    const std::array<std::uint8_t, 3> two{0xFF, 0xFE, (0xFF + 0xFE) & 0x7F};
    EXPECT_EQ(decodeMedium(two).counts, static_cast<std::int32_t>(0xFFFE0000));
    std::array<std::uint8_t, 4> bad = three;
    bad[3] ^= 0x40;
    EXPECT_EQ(decodeMedium(bad).status, -7);
    // A single byte is too short to carry data and checksum, which gives -24.
    EXPECT_EQ(decodeMedium(std::span<const std::uint8_t>(three.data(), 1)).status, -24);
}

TEST(FastWords, ValueMarkersAndShortAperture) {
    EXPECT_EQ(decodeFast(0x1000, 0x01).counts, 0x10 << 8); // bit 28 set, bit 27 clear: positive
    // In the first word, bits 12 and 11 both set (0x1800) mark positive over-range, with counts
    // 0x7FFFF000; both clear (0x0000) mark negative over-range whatever the second word holds.
    EXPECT_EQ(decodeFast(0x1800, 0).status, 116);
    EXPECT_EQ(decodeFast(0x1800, 0).counts, 0x7FFFF000);
    EXPECT_EQ(decodeFast(0x0000, 0x55).status, 117);
    // 0x0800 alone is a valid value, the most negative count.
    EXPECT_EQ(decodeFast(0x0800, 0).counts, static_cast<std::int32_t>(0x80000000));
    EXPECT_EQ(decodeFast(0x0800, 0).status, 0);
    EXPECT_EQ(decodeFast(0xFFFF, -1).counts, -65536);
}

TEST(Conversion, DcAndAc) {
    // 1<<30 is half of 2^31, the full-scale count, so on the 2.5 scale it converts to 1.25.
    const std::int32_t half = 1 << 30; // 0.5 of full scale
    EXPECT_NEAR(convertDc(half, 0.0, 2.5, false, 1.0), 1.25, 1e-8);
    EXPECT_NEAR(convertDc(half + 100, 100.7, 2.5, false, 1.0), 1.25, 1e-8); // offset truncated
    EXPECT_NEAR(convertDc(half, 1e6, 2.5, true, 2.0), 2.5, 1e-8);           // fast: no offset, gain
    // A zero AC reading on the lowest range with the low-level correction stays zero.
    EXPECT_EQ(convertAc(0, 0.0, 2.5, true, true, false, 1.0), 0.0);
    EXPECT_EQ(convertAc(-1000, 0.0, 2.5, true, true, false, 1.0), 0.0);
    // at(x) turns a fraction of full scale into counts by multiplying by 2^31.
    const auto at = [](double x) { return static_cast<std::int32_t>(x * 2147483648.0); };
    // With the first two flags set, 0.008 becomes 0.006 but stays 0.008 with only the first; 0.004
    // becomes 0.003 with only the first, and is unchanged when the first is false.
    EXPECT_NEAR(convertAc(at(0.008), 0.0, 1.0, true, true, false, 1.0), 0.006, 1e-9);
    EXPECT_NEAR(convertAc(at(0.008), 0.0, 1.0, true, false, false, 1.0), 0.008, 1e-9);
    EXPECT_NEAR(convertAc(at(0.004), 0.0, 1.0, true, false, false, 1.0), 0.003, 1e-9);
    EXPECT_NEAR(convertAc(at(0.004), 0.0, 1.0, false, true, false, 1.0), 0.004, 1e-9);
    // RMS offset: sqrt(x^2 - offset * 1e-6), nothing left when the offset is larger.
    EXPECT_NEAR(convertAc(at(0.5), 0.09e6, 1.0, false, false, false, 1.0), 0.4, 1e-6);
    EXPECT_EQ(convertAc(at(0.1), 1e6, 1.0, false, false, false, 1.0), 0.0);
}

TEST(Conversion, LinearityAndLimits) {
    // With these settings 0.5 and 0.9 pass unchanged and 2.0 becomes 2.01; the negative -0.5 gains
    // 0.5*0.5*42e-6, its square times 42 ppm.
    EXPECT_DOUBLE_EQ(linearity(0.5, 1, 42, 1), 0.5);
    EXPECT_DOUBLE_EQ(linearity(2.0, 1, 42, 1.01), 2.01);
    EXPECT_NEAR(linearity(0.9, 1, 42, 1.01), 0.9, 1e-15);
    EXPECT_NEAR(linearity(-0.5, 1, 42, 1), -0.5 + 0.5 * 0.5 * 42e-6, 1e-15);
    // The limits depend on the range code: 2.4 for 1, 4.8 for 4 and 3.5 for 9.
    EXPECT_EQ(overRangeLimit(1), 2.4);
    EXPECT_EQ(overRangeLimit(4), 4.8);
    EXPECT_EQ(overRangeLimit(9), 3.5);
    // zeroIndex picks one of four zero offsets: 'L' gives 0 or 1 and 'H' gives 2 or 3, depending
    // on the second argument.
    EXPECT_EQ(zeroIndex('L', 0x10), 0);
    EXPECT_EQ(zeroIndex('L', 0x20), 1);
    EXPECT_EQ(zeroIndex('H', 0x10), 2);
    EXPECT_EQ(zeroIndex('H', 0x30), 3);
}
