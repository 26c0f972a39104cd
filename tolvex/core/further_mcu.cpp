/*
 * Thin helpers over mcuCommand, mcuCommandStatus and mcuReceiveN that turn the further commands'
 * answers into return codes: a status byte, a checksummed 32-bit word, a slow-format reading, or
 * the two trigger-state bytes. Negative results are link errors and always pass through unchanged.
 */
#include "further_mcu.h"

#include "family.h"
#include "link.h"
#include "mcu.h"
#include "reading.h"

namespace tolcore {

int mcuSimple(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw,
              std::span<const std::uint8_t> hex) {
    const int st = mcuCommandStatus(nDmm, command, raw, hex);
    // A negative status is a link error and is returned as is; any nonzero status byte becomes
    // mcuFail.
    return st < 0 ? st : st ? family().codes.mcuFail : 0;
}

int mcuWord32(int nDmm, std::uint8_t command, std::uint32_t& word, std::span<const std::uint8_t> raw,
              std::span<const std::uint8_t> hex) {
    int rc = mcuCommand(nDmm, command, raw, hex);
    std::uint8_t a[5] = {};
    if (rc == 0) rc = mcuReceiveN(nDmm, a, 5);
    if (rc < 0) return rc;
    // The checksum is the 7-bit sum of the four data bytes: 0x00 0x00 0x30 0x39 sum to 0x69, which
    // must equal a[4], and give the word 12345.
    if (((a[0] + a[1] + a[2] + a[3]) & 0x7F) != a[4]) {
        flushReceive(nDmm);
        return family().codes.adChecksum;
    }
    word = std::uint32_t{a[0]} << 24 | std::uint32_t{a[1]} << 16 | std::uint32_t{a[2]} << 8 | a[3];
    return 0;
}

RawCounts mcuSlowFormat(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw,
                        std::span<const std::uint8_t> hex) {
    int rc = mcuCommand(nDmm, command, raw, hex);
    std::array<std::uint8_t, 5> a{};
    if (rc == 0) rc = mcuReceiveN(nDmm, a.data(), 5);
    if (rc < 0) return {0, rc};
    const RawCounts r = decodeSlow(a);
    // A bad checksum or an unknown condition can leave answer bytes waiting, so the receiver is
    // flushed before the status is mapped to the family's numbers.
    if (r.status == kAdError || r.status == kAdHardware) flushReceive(nDmm);
    return {r.counts, readerStatus(r.status)};
}

int mcuTriggerState(int nDmm, int& state, int& stored) {
    int rc = mcuCommand(nDmm, cmd::kTriggerState);
    std::uint8_t a[2] = {};
    if (rc == 0) rc = mcuReceiveN(nDmm, a, 2);
    if (rc < 0) return rc;
    // state and stored are written only after both bytes arrived.
    state = a[0];
    stored = a[1];
    return 0;
}

} // namespace tolcore
