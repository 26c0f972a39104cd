// The fast guard-crossing channel.
#include "fast.h"
#include "card.h"
#include "link.h"
#include "mcu.h"

#include <array>
#include <qvclock/clock.h>

namespace tolcore {

namespace {

bool wordReady(int nDmm) {
    int msr = readReg(nDmm, kRegMsr);
    // A failed register read (negative) counts as not ready, so waitFor keeps polling until the
    // time-out.
    return msr >= 0 && (msr & 0x40) == 0;
}

// Gives up a set-up or echo the MCU did not complete: '0' answers two bytes.
void abandon(int nDmm) {
    // The two answer bytes are read only to drain them, and only when the send worked; their
    // content is not checked.
    if (mcuSend(nDmm, cmd::kFastAbandon) == 0) {
        std::array<std::uint8_t, 2> a{};
        mcuReceiveN(nDmm, a.data(), 2);
    }
}

// Requests a word, sends 'l' with the word, and returns the word that came back (or codes.fastFail).
int echoWord(int nDmm, std::uint16_t word, std::uint32_t timeoutMs) {
    fastRequest(nDmm);
    // Word 0xAA55 goes out as the hex parameter bytes 0xAA, 0x55, high byte first.
    const std::array<std::uint8_t, 2> p{static_cast<std::uint8_t>(word >> 8),
                                        static_cast<std::uint8_t>(word)};
    if (int r = mcuCommand(nDmm, cmd::kFastEcho, {}, p)) return r;
    int got = fastReadWord(nDmm, timeoutMs);
    // A failed read leaves the MCU mid-echo, so '0' is sent to end it before the error is
    // returned.
    if (got < 0) abandon(nDmm);
    return got;
}

} // namespace

void fastRequest(int nDmm) {
    setMcrBits(nDmm, kMcrStrobe, true);
    setMcrBits(nDmm, kMcrStrobe, false);
}

int fastReadWord(int nDmm, std::uint32_t timeoutMs) {
    if (!openCardAt(nDmm)) return family().codes.uninitialized;
    // A timeoutMs of 0 selects the family's per-word time-out.
    if (!waitFor([nDmm] { return wordReady(nDmm); }, timeoutMs ? timeoutMs : family().times.fastWordTimeoutMs,
                 0))
        return family().codes.fastFail;
    int high = readReg(nDmm, kRegFastHigh);
    int low = readReg(nDmm, kRegFastLow);
    // High byte first: 0xAA then 0x55 gives 43605 (0xAA55).
    return high * 256 + low;
}

int fastNextWord(int nDmm) {
    fastRequest(nDmm);
    return fastReadWord(nDmm);
}

int fastSetup(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    // Cleared before the test so that every failure path leaves the channel marked unavailable.
    c->fastAvailable = false;
    int got = echoWord(nDmm, 0xAA55, family().times.fastSetupTimeoutMs);
    // Link errors other than fastFail pass through unchanged; a time-out or any other word
    // returned gives fastFail.
    if (got != 0xAA55) return got < 0 && got != family().codes.fastFail ? got : family().codes.fastFail;
    c->fastAvailable = true;
    return 0;
}

int fastEcho(int nDmm, std::uint16_t word) {
    int got = echoWord(nDmm, word, family().times.fastWordTimeoutMs);
    // A word from 0 to 65535 compares directly with the promoted uint16_t; a different word gives
    // echoMismatch, and a link error other than fastFail passes through.
    if (got == word) return 0;
    return got < 0 && got != family().codes.fastFail ? got : family().codes.echoMismatch;
}

int fastEnter(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    if (!c->fastAvailable) return family().codes.fastFail;
    // Already in fast mode: no command is sent, so a repeated call is harmless.
    if (c->fastMode) return 0;
    if (int r = mcuCommand(nDmm, c->apertureCode == 30 ? cmd::kFastEnterShort : cmd::kFastEnter)) return r;
    // Set before the first word is read, so a failed read still leaves fast mode marked on and a
    // later leaveFastIfOn sends the leave command.
    c->fastMode = true;
    if (fastReadWord(nDmm) < 0) return family().codes.fastFail;
    qvclock::SleepMs(1);
    return 0;
}

int fastLeave(int nDmm) {
    Card* c = openCardAt(nDmm);
    if (!c) return family().codes.uninitialized;
    int r = mcuSend(nDmm, cmd::kFastLeave);
    // Cleared whether or not the send worked, so a failed leave is not retried by leaveFastIfOn.
    c->fastMode = false;
    if (r) return r;
    std::array<std::uint8_t, 2> a{};
    if (mcuReceiveN(nDmm, a.data(), 2) != 0 || a[0] != 0x90 || a[1] != 0x00) {
        // A wrong or missing answer is flushed so stray bytes cannot be taken for the next
        // command's reply.
        flushReceive(nDmm);
        return family().codes.leaveFastFail;
    }
    return 0;
}

int leaveFastIfOn(int nDmm) {
    Card* c = openCardAt(nDmm);
    // A slot with no open card answers 0 here rather than uninitialized.
    return c && c->fastMode ? fastLeave(nDmm) : 0;
}

} // namespace tolcore
