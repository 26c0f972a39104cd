// The MCU command set with its setting caches.
#include "mcu.h"
#include "card.h"
#include "fast.h"
#include "link.h"
#include "startup.h"

#include <array>
#include <cmath>
#include <qvclock/clock.h>

namespace tolcore {

namespace {

// Error codes of the current family.
const Codes& codes() {
    return family().codes;
}

// Status byte -> 0, a link error, or the given refusal code (after flushing the receiver).
int statusOr(int status, int refused) {
    return status < 0 ? status : (status ? refused : 0);
}

// A setting with a cache: nothing is sent when the value is the cached one.
int cachedSetting(int nDmm, int& cache, std::uint8_t command, std::uint8_t value, bool hex, int refused) {
    // The cache holds the last value the MCU accepted, or -1. Because value is 0..255, a cache of
    // -1 never matches, so an unknown setting is always sent.
    if (cache == value) return 0;
    const std::array<std::uint8_t, 1> p{value};
    // hex sends the value as two hex digits (used for the A/D mode); otherwise it goes as one raw
    // byte.
    int st = hex ? mcuCommandStatus(nDmm, command, {}, p) : mcuCommandStatus(nDmm, command, p);
    // A refusal or a link error both reset the cache to -1.
    cache = st == 0 ? value : -1;
    return statusOr(st, refused);
}

bool inByte(int v) {
    return v >= 0 && v <= 255;
}

} // namespace

int mcuCommand(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw,
               std::span<const std::uint8_t> hex) {
    Card* card = openCardAt(nDmm);
    if (!card) return codes().uninitialized;
    leaveFastIfOn(nDmm);
    if (card->linkError) {
        // What the failed exchange still sends is not this command's answer.
        flushReceive(nDmm);
        card->linkError = false;
    }
    if (int r = mcuSend(nDmm, command)) return r;
    for (auto b : raw)
        if (int r = mcuSend(nDmm, b)) return r;
    return mcuSendHex(nDmm, hex);
}

int mcuCommandStatus(int nDmm, std::uint8_t command, std::span<const std::uint8_t> raw,
                     std::span<const std::uint8_t> hex) {
    if (int r = mcuCommand(nDmm, command, raw, hex)) return r;
    int st = mcuReceive(nDmm);
    // Only a refusal is flushed here. A link error has already set linkError in mcuReceive, so the
    // next mcuCommand flushes instead.
    if (st > 0) flushReceive(nDmm);
    return st;
}

int mcuVersion(int nDmm) {
    if (int r = mcuCommand(nDmm, cmd::kVersion)) return r;
    std::array<std::uint8_t, 2> a{};
    if (int r = mcuReceiveN(nDmm, a.data(), 2)) return r;
    // The second byte is the first with bit 7 cleared: version 0x85 answers 0x85, 0x05. Any other
    // pair means the bytes are out of step.
    if (a[1] != (a[0] & 0x7F)) {
        flushReceive(nDmm);
        return codes().mcuFail;
    }
    return a[0];
}

int mcuQuickCheck(int nDmm) {
    return statusOr(mcuCommandStatus(nDmm, cmd::kQuickCheck), codes().ioError);
}

int mcuRecover(int nDmm) {
    int st = mcuCommandStatus(nDmm, cmd::kRecover);
    // Only a positive status repeats the UART set-up; a link error returns without it.
    if (st > 0) uartSetup(nDmm);
    return statusOr(st, codes().mcuFail);
}

int mcuSetConfig(int nDmm, std::uint32_t word) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    // A cleared configKnown forces a resend even of the same word, which rearmAcPath relies on.
    if (c->configKnown && c->mcuConfig == word) return 0;
    // The word goes most significant byte first as eight hex digits: 0xC80990 becomes "00C80990".
    const std::array<std::uint8_t, 4> p{
        static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
        static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    int st = mcuCommandStatus(nDmm, cmd::kConfig, {}, p);
    // mcuConfig takes the requested word even when the MCU refused it, and the readers test its
    // bits. configKnown false makes the next call send it again.
    c->mcuConfig = word;
    c->configKnown = st == 0;
    return statusOr(st, codes().mcuFail);
}

int mcuSelectConfig(int nDmm, int number) {
    // Out-of-range numbers return before any byte is sent.
    if (number < 5 || number > 24) return codes().paramError;
    const std::array<std::uint8_t, 1> p{static_cast<std::uint8_t>(number)};
    return statusOr(mcuCommandStatus(nDmm, cmd::kSelectConfig, p), codes().settingRefused);
}

int mcuSetAdMode(int nDmm, int value) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    // The A/D mode must fit one byte, since it is sent as two hex digits.
    if (!inByte(value)) return codes().paramError;
    return cachedSetting(nDmm, c->adMode, cmd::kAdMode, static_cast<std::uint8_t>(value), true,
                         codes().mcuFail);
}

int mcuSetInput(int nDmm, char selector) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    return cachedSetting(nDmm, c->input, cmd::kInput, static_cast<std::uint8_t>(selector), false,
                         codes().settingRefused);
}

int mcuSetHiLo(int nDmm, char setting) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    return cachedSetting(nDmm, c->hiLo, cmd::kHiLo, static_cast<std::uint8_t>(setting), false,
                         codes().settingRefused);
}

int mcuSetGainStep(int nDmm, char step) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    return cachedSetting(nDmm, c->gainStep, cmd::kGainStep, static_cast<std::uint8_t>(step), false,
                         codes().settingRefused);
}

int mcuSetGain(int nDmm, char setting) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    int r = cachedSetting(nDmm, c->gain, cmd::kGain, static_cast<std::uint8_t>(setting), false,
                          codes().settingRefused);
    // After a refusal the 0x04 recovery runs; its own result is discarded and the refusal is
    // returned. The cache is already -1.
    if (r == codes().settingRefused) mcuRecover(nDmm);
    return r;
}

int mcuCounterStart(int nDmm) {
    if (int r = mcuCommand(nDmm, cmd::kCounterStart)) return r;
    std::array<std::uint8_t, 2> a{};
    if (int r = mcuReceiveN(nDmm, a.data(), 2)) return r;
    // Only the first answer byte is checked; the second is read and ignored.
    if (a[0]) {
        flushReceive(nDmm);
        return codes().mcuFail;
    }
    return 0;
}

int mcuClearBuffer(int nDmm) {
    return statusOr(mcuCommandStatus(nDmm, cmd::kClearBuffer), codes().mcuFail);
}

int mcuInternalSource(int nDmm, bool on) {
    return statusOr(mcuCommandStatus(nDmm, on ? cmd::kSourceOn : cmd::kSourceOff), codes().mcuFail);
}

int mcuSetCounterRange(int nDmm, int range) {
    if (range < 0 || range > 7) return codes().paramError;
    // The range is sent as one ASCII digit: 3 becomes '3'.
    const std::array<std::uint8_t, 1> p{static_cast<std::uint8_t>('0' + range)};
    return statusOr(mcuCommandStatus(nDmm, cmd::kCounterRange, p), codes().mcuFail);
}

int mcuDcSource(int nDmm, bool on) {
    const std::array<std::uint8_t, 1> p{static_cast<std::uint8_t>(on ? '1' : '0')};
    return statusOr(mcuCommandStatus(nDmm, cmd::kDcSource, p), codes().mcuFail);
}

int mcuSetSourceLevel(int nDmm, double volts) {
    // ±10 V maps onto ±32767, clamped to the int16 range before rounding. 2.5 V gives 8191.75,
    // which rounds to 8192 (0x2000, sent "2000"); -10 V gives -32767, which is 0x8001.
    long code = std::lround(std::fmax(-32768.0, std::fmin(32767.0, volts / 10.0 * 32767.0)));
    // Going through int16_t gives negative codes their 16-bit two's-complement form.
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(code));
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
    return statusOr(mcuCommandStatus(nDmm, cmd::kSourceLevel, {}, p), codes().mcuFail);
}

int mcuPageRead(int nDmm, int page) {
    if (!inByte(page)) return codes().paramError;
    const std::array<std::uint8_t, 1> p{static_cast<std::uint8_t>(page)};
    return statusOr(mcuCommandStatus(nDmm, cmd::kPageRead, {}, p), codes().hwError);
}

int mcuPageWrite(int nDmm, int page) {
    if (!inByte(page)) return codes().paramError;
    const std::array<std::uint8_t, 1> p{static_cast<std::uint8_t>(page)};
    int r = statusOr(mcuCommandStatus(nDmm, cmd::kPageWrite, {}, p), codes().hwError);
    // Only a successful page write waits pageWritePauseMs before returning.
    if (r == 0) qvclock::SleepMs(family().times.pageWritePauseMs);
    return r;
}

int mcuBufferWrite(int nDmm, int bank, int offset, int value) {
    // All three parameters are checked before anything is sent.
    if (bank < 0 || bank > 3 || !inByte(offset) || !inByte(value)) return codes().paramError;
    const std::array<std::uint8_t, 3> p{static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>(offset),
                                        static_cast<std::uint8_t>(value)};
    return statusOr(mcuCommandStatus(nDmm, cmd::kBufferWrite, {}, p), codes().mcuFail);
}

int mcuBufferRead(int nDmm, int bank, int offset) {
    if (bank < 0 || bank > 3 || !inByte(offset)) return codes().paramError;
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(bank), static_cast<std::uint8_t>(offset)};
    if (int r = mcuCommand(nDmm, cmd::kBufferRead, {}, p)) return r;
    std::array<std::uint8_t, 2> a{};
    if (int r = mcuReceiveN(nDmm, a.data(), 2)) return r;
    // The same echo check as mcuVersion; a mismatch here is reported as codes.hwError.
    if (a[1] != (a[0] & 0x7F)) {
        flushReceive(nDmm);
        return codes().hwError;
    }
    return a[0];
}

} // namespace tolcore
