// Bringing the link up: register test, UART set-up, loop-back and guard-crossing echoes, MCU ping,
// identification.
#include "startup.h"
#include "card.h"
#include "fast.h"
#include "link.h"
#include "mcu.h"

#include <array>
#include <qvclock/clock.h>

namespace tolcore {

namespace {

// Codes resolve through the current family, so every check below returns that family's own status
// numbers.
const Codes& codes() {
    return family().codes;
}

// Sends each byte and expects it back: 0, a send error (sendFailed set), the receive error, or the
// wrong byte's value. A wrong 0 would read as success, so it counts as a hardware error.
int echo(int nDmm, std::span<const std::uint8_t> bytes, bool& sendFailed) {
    // Reset on entry so that, after any return, the caller can tell a failed send from a bad
    // receive or a wrong echo.
    sendFailed = false;
    for (auto b : bytes) {
        if (int r = mcuSend(nDmm, b)) {
            sendFailed = true;
            return r;
        }
        int got = mcuReceive(nDmm);
        if (got < 0) return got;
        if (got != b) return got == 0 ? codes().hwError : got;
    }
    return 0;
}

} // namespace

int scratchTest(int nDmm, bool walkingOnes) {
    if (!openCardAt(nDmm)) return codes().uninitialized;
    // 0xAA and 0x55 set alternate bits each way; the eight walking-ones bytes each set a single
    // bit, so a data bit that will not change fails one of them.
    static constexpr std::array<std::uint8_t, 10> kPatterns{0xAA, 0x55, 1, 2, 4, 8, 16, 32, 64, 128};
    const std::size_t n = walkingOnes ? kPatterns.size() : 2;
    for (std::size_t i = 0; i < n; ++i) {
        writeReg(nDmm, kRegScratch, kPatterns[i]);
        if (readReg(nDmm, kRegScratch) != kPatterns[i]) return codes().scratchFail;
    }
    return 0;
}

void uartSetup(int nDmm) {
    const Card* c = openCardAt(nDmm);
    if (!c) return;
    const std::uint8_t lcr = family().lineControl;
    // Line-control bit 7 gates divisor access: it is cleared, then set while the divisor's high
    // byte and, through the data register, its low byte are written, and cleared again by
    // rewriting lcr.
    writeReg(nDmm, kRegLcr, readReg(nDmm, kRegLcr) & 0x7F);
    writeReg(nDmm, kRegLcr, lcr);
    writeReg(nDmm, kRegLcr, lcr | 0x80);
    writeReg(nDmm, kRegDivHigh, (c->divisor >> 8) & 0xFF);
    writeReg(nDmm, kRegData, c->divisor & 0xFF);
    writeReg(nDmm, kRegLcr, lcr);
    writeReg(nDmm, kRegMcr, 3);
    writeReg(nDmm, kRegFifo, 0x80);
    writeReg(nDmm, kRegFifo, 0x87);
    writeReg(nDmm, kRegMcr, 3);
    flushReceive(nDmm);
}

int loopbackEcho(int nDmm, const unsigned char* bytes, int n) {
    // Loop-back gets 0.1 s to settle and old receive bytes are flushed, so each byte read back
    // answers the byte just sent.
    setMcrBits(nDmm, kMcrLoopback, true);
    qvclock::Delay(0.1);
    flushReceive(nDmm);
    bool sendFailed = false;
    int r = echo(nDmm, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n)), sendFailed);
    // Loop-back is switched off whatever the echo returned; sendFailed is not consulted here, so a
    // send error is returned as it came.
    setMcrBits(nDmm, kMcrLoopback, false);
    return r;
}

int loopbackTest(int nDmm) {
    auto bytes = family().handshake.loopback;
    return loopbackEcho(nDmm, bytes.data(), static_cast<int>(bytes.size()));
}

int guardTest(int nDmm) {
    setMcrBits(nDmm, kMcrGuardLoop, true);
    qvclock::Delay(0.05);
    flushReceive(nDmm);
    bool sendFailed = false;
    int r = echo(nDmm, family().handshake.guardLoop, sendFailed);
    setMcrBits(nDmm, kMcrGuardLoop, false);
    // After a failure the link rests 1 s; a send error keeps its own code, while a receive error
    // or a wrong echo both become guardFail.
    if (r) {
        qvclock::Delay(1.0);
        return sendFailed ? r : codes().guardFail;
    }
    qvclock::Delay(0.1);
    flushReceive(nDmm);
    return 0;
}

int mcuPing(int nDmm) {
    if (int r = mcuCommand(nDmm, cmd::kPing)) return r;
    for (auto expected : family().handshake.pingAnswer) {
        int got = mcuReceive(nDmm);
        // The loop tests have just proved the link: silence here is the MCU's failure.
        const bool silent = got == codes().timeout && family().silentPingIsMcuFail;
        // A timeout under silentPingIsMcuFail is not returned; unless it equals the expected byte,
        // it falls through to the mcuFail branch.
        if (got < 0 && !silent) return got;
        if (got != expected) {
            flushReceive(nDmm);
            return codes().mcuFail;
        }
    }
    return 0;
}

int startupSequence(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    c->fastMode = false;
    if (int r = scratchTest(nDmm)) return r;
    uartSetup(nDmm);
    if (int r = loopbackTest(nDmm)) return r;
    if (int r = guardTest(nDmm)) return r;
    if (family().handshake.clearMcrBeforePing) writeReg(nDmm, kRegMcr, 0);
    if (int r = mcuPing(nDmm)) return r;

    qvclock::Delay(0.5);
    flushReceive(nDmm);
    // Skipped when the family has no quick answer; a receive error is never returned as such but
    // fails the byte match, giving ioError.
    if (auto quick = family().handshake.quickAnswer; !quick.empty()) {
        if (int r = mcuCommand(nDmm, cmd::kQuickCheck)) return r;
        for (auto expected : quick)
            if (mcuReceive(nDmm) != expected) {
                flushReceive(nDmm);
                return codes().ioError;
            }
    }
    int version = mcuVersion(nDmm);
    // Only a timeout aborts here; any other failure or a zero reading stores guard version 0 and
    // start-up goes on.
    if (version == codes().timeout) return version;
    c->guardVersion = version > 0 ? version : 0;
    c->dmmType = typeFromSubsystem(c->subsystem);
    if (int r = mcuSetConfig(nDmm, family().startupConfig)) return r;
    if (int r = mcuSetCounterRange(nDmm, family().startupCounterRange)) return r;
    if (int r = mcuInternalSource(nDmm, false)) return r;

    // A fastChannelType of 0 means no card type gets the fast channel; cards of every other type
    // have fastAvailable cleared.
    if (family().fastChannelType && c->dmmType == family().fastChannelType) {
        if (int r = mcuDcSource(nDmm, false)) return r;
        if (int r = fastSetup(nDmm)) return r;
    } else {
        c->fastAvailable = false;
    }
    return mcuSetSourceLevel(nDmm, 0.0);
}

// Skips the loop-back, guard and ping tests and the version read; the quick check's status is the
// result.
int quickStartup(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return codes().uninitialized;
    c->fastMode = false;
    if (int r = scratchTest(nDmm)) return r;
    uartSetup(nDmm);
    c->dmmType = typeFromSubsystem(c->subsystem);
    if (int r = mcuSetConfig(nDmm, family().startupConfig)) return r;
    return mcuQuickCheck(nDmm);
}

} // namespace tolcore
